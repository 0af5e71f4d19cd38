/*
 * Runs real programs, mostly small sh scripts, to check how child processes are started, fed,
 * read, timed out and killed. The runProcess tests make one call that collects the output and
 * returns a status. The ChildProcess tests drive a live child through write, readLine, closeInput
 * and wait, in an order their scripts depend on. Other tests cover program lookup, command line
 * splitting, detached starts and killing descendants by name. Some look at state of the whole
 * process, such as the environment or its unreaped children, so what one test leaves behind can
 * make another fail.
 */
#include "os/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/files.h"
#include "testsupport/temp_folder.h"

namespace tw::os {
namespace {

using test::TempFolder;

// Starts the program directly, with no shell between, so a failed start shows up as such and not
// as an exit code of sh.
ProcessOptions program(const std::string& path) {
  ProcessOptions o;
  o.program = path;
  return o;
}

// "sh" has no slash and is looked up in the search path, so a test that replaces searchPath can
// make even this start fail.
ProcessOptions shell(const std::string& script) {
  ProcessOptions o;
  o.program = "sh";
  o.arguments = {"-c", script};
  return o;
}

// One script with the exact bytes it should yield and the lines the callback should see. The bytes
// keep each LF, the lines do not.
struct Lines {
  const char* why;
  std::string script;
  // Goes to lineForFinalPartial: whether text after the last LF is reported as a line when the
  // output ends.
  bool finalPartial;
  // A std::string and not a char pointer, so that a row can hold a NUL byte.
  std::string output;
  std::vector<std::string> lines;
};

void PrintTo(const Lines& c, std::ostream* os) { *os << c.why; }

class ProcessLinesTest : public testing::TestWithParam<Lines> {};

TEST_P(ProcessLinesTest, CapturesAndSplits) {
  const Lines& c = GetParam();
  ProcessOptions o = shell(c.script);
  std::vector<std::string> lines;
  // Each view is copied into a string, so the check after the run does not depend on how long the
  // view stays valid.
  o.onLine = [&](std::string_view l) { lines.emplace_back(l); };
  o.lineForFinalPartial = c.finalPartial;
  ProcessResult r = runProcess(o);
  EXPECT_EQ(r.status, ProcessStatus::Exited) << c.why << ": " << r.error;
  EXPECT_TRUE(r.ok()) << c.why;
  EXPECT_EQ(r.output, c.output) << c.why;
  EXPECT_EQ(lines, c.lines) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Table, ProcessLinesTest, testing::Values(
    Lines{"CR stays, last line without LF is not a line", "printf 'a\\r\\nb'", false, "a\r\nb", {"a\r"}},
    Lines{"last line on request", "printf 'a\\r\\nb'", true, "a\r\nb", {"a\r", "b"}},
    Lines{"stderr shares the pipe", "echo out; echo err >&2", false, "out\nerr\n", {"out", "err"}},
    Lines{"NUL bytes kept", "printf 'x\\000y\\n'", false, std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
    Lines{"empty lines", "printf '\\n\\n'", true, "\n\n", {"", ""}},
    Lines{"no output", "true", true, "", {}}));

TEST(Process, LongOutputWithoutLineEndIsCapturedWhole) {
  int calls = 0;
  // A Linux pipe holds 64 KiB by default, so 300000 bytes arrive whole only if they are read while
  // the child still writes. They contain no LF, so the callback must stay silent.
  ProcessOptions o = shell("head -c 300000 /dev/zero | tr '\\0' x");
  o.onLine = [&](std::string_view) { ++calls; };
  ProcessResult r = runProcess(o);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.output, std::string(300000, 'x'));
  EXPECT_EQ(calls, 0);
}

TEST(Process, ExitCodeAndSignal) {
  ProcessResult r = runProcess(shell("echo failing; exit 3"));
  EXPECT_EQ(r.status, ProcessStatus::Exited);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.output, "failing\n");
  EXPECT_FALSE(r.ok());
  // $$ is the shell's own id, so the child itself dies by the signal. exitCode then holds the bare
  // signal number, 15, and not the 128 + n form that ChildProcess::wait gives.
  r = runProcess(shell("kill -TERM $$"));
  EXPECT_EQ(r.status, ProcessStatus::Signaled);
  EXPECT_EQ(r.exitCode, SIGTERM);
}

TEST(Process, CannotStartIsNotAnExitCode) {
  TempFolder t;
  // This file is not made executable, while "badformat" is and has to fail on its content.
  ASSERT_TRUE(writeFileAtomic(t / "plain", "#!/bin/sh\necho hi\n"));
  ASSERT_TRUE(writeFileAtomic(t / "badformat", "\x7f" "ELF garbage"));
  ASSERT_EQ(::chmod((t / "badformat").c_str(), 0755), 0);
  ProcessOptions inCurrent;  // a program in the current folder is not found without "/"
  inCurrent.program = "plain";
  inCurrent.workingDirectory = t.path();
  ProcessOptions badFolder = shell("true");
  // The folder does not exist, so the start must fail although sh can be found.
  badFolder.workingDirectory = t / "missing";
  ProcessOptions emptyPath = shell("true");
  // Neither entry is an absolute folder: "relative" is not, and the empty one after the colon
  // traditionally means the current folder. sh must not be found through them.
  emptyPath.searchPath = "relative:";
  ProcessOptions cases[] = {
      program("no-such-program-tw"), program(t / "plain"), program(t.path()),
      program(t / "badformat"),       program(""),         inCurrent,
      badFolder,                      emptyPath,
  };
  for (const ProcessOptions& o : cases) {
    ProcessResult r = runProcess(o);
    // A shell would report such cases as exit code 126 or 127, which a program could also return
    // by itself; the separate status removes that doubt.
    EXPECT_EQ(r.status, ProcessStatus::CannotStart) << o.program << " in " << o.workingDirectory;
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(r.ok());
  }
}

// Gone, or a zombie waiting for a parent that does not reap.
bool processEnded(int pid) {
  std::string stat;
  // Without a stat file the process has already been reaped.
  if (!readFile("/proc/" + std::to_string(pid) + "/stat", stat)) return true;
  // The program name stands in parentheses and may itself contain spaces or ')', so the state
  // letter is looked for after the last ')'. For "12 (a) b) Z 1" the compared text is ") Z ".
  size_t close = stat.rfind(')');
  return close != std::string::npos && stat.compare(close, 4, ") Z ") == 0;
}

// Only the processes of that name go, at any depth below this one; the shell between stays
// and ends by itself once its child is gone.
TEST(Process, DescendantsOfANameAreKilled) {
  // The deeper case: this sleep is a grandchild of the test, and its shell exits with 3 once wait
  // returns.
  const pid_t shell = ::fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    ::execl("/bin/sh", "sh", "-c", "sleep 60 & wait; exit 3", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // A sleep directly below the test, which has to be reaped as well as killed.
  const pid_t direct = ::fork();
  ASSERT_GE(direct, 0);
  if (direct == 0) {
    ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::usleep(300 * 1000);  // both have started their programs
  tw::os::killDescendants("sleep");
  // -1 means there is no such child any more. 0 would mean that it still runs, and its id that it
  // was left as a zombie.
  EXPECT_EQ(::waitpid(direct, nullptr, WNOHANG), -1) << "a direct child is reaped";
  int status = 0;
  // This blocks until the shell ends, which takes the full 60 seconds if its sleep was not killed.
  ASSERT_EQ(::waitpid(shell, &status, 0), shell);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the shell was left to end";
}

TEST(Process, KilledAtTimeLimitWithItsChildren) {
  // $! prints the id of the background sleep, which gives the test a hold on the grandchild. The
  // shell then sits in wait, so the run can end early only through the limit.
  ProcessOptions o = shell("sleep 30 & echo $!; echo started; wait; echo never");
  std::vector<std::string> lines;
  o.onLine = [&](std::string_view l) { lines.emplace_back(l); };
  o.timeoutMs = 300;
  ProcessResult r = runProcess(o);
  EXPECT_EQ(r.status, ProcessStatus::TimedOut);
  EXPECT_FALSE(r.ok());
  // What arrived before the limit is kept: the id and "started", but not "never".
  ASSERT_EQ(lines.size(), 2u) << r.output;
  EXPECT_EQ(lines[1], "started");
  EXPECT_EQ(r.output, lines[0] + "\nstarted\n");
  int grandchild = std::stoi(lines[0]);
  // The grandchild is not ours to reap, so its end is polled for, up to 500 times 10 ms.
  for (int i = 0; i < 500 && !processEnded(grandchild); ++i) ::usleep(10000);
  EXPECT_TRUE(processEnded(grandchild));
}

// A background grandchild holds the pipe open after the child ends; with a limit the
// run would time out if it waited for the end of the output.
TEST(Process, DoesNotWaitForGrandchildHoldingThePipe) {
  ProcessOptions o = shell("sleep 30 & echo $!; echo done");
  o.timeoutMs = 10000;
  ProcessResult r = runProcess(o);
  EXPECT_EQ(r.status, ProcessStatus::Exited);
  // stoi reads the id on the first line and stops at the LF, so the sleep can be killed and does
  // not linger for 30 seconds.
  ASSERT_NE(r.output.find("done\n"), std::string::npos) << r.output;
  ::kill(std::stoi(r.output), SIGKILL);
}

TEST(Process, InputWorkingFolderAndEnvironment) {
  TempFolder t;
  // ${X-unset} prints "unset" only if X is not set at all, which tells a removed variable from an
  // empty one.
  ProcessOptions o = shell("cat; pwd; echo \"$TW_A|${TW_B-unset}|$TW_C|${TW_D-unset}\"");
  o.input = std::string(200000, 'i') + "\n";  // more than a pipe holds: must not deadlock
  o.workingDirectory = t.path();
  setEnv("TW_B", "parent");
  setEnv("TW_C", "kept");
  // The later of two entries for one name wins, hence "two". A name with '=' in it must be
  // dropped: passed on as "TW_D=x=y", it would reach the child as TW_D.
  o.setEnvironment = {{"TW_A", "one"}, {"TW_A", "two"}, {"TW_D=x", "y"}};
  o.unsetEnvironment = {"TW_B"};
  ProcessResult r = runProcess(o);
  ASSERT_TRUE(r.ok()) << r.error;
  std::string expected = o.input + t.path() + "\ntwo|unset|kept|unset\n";
  EXPECT_EQ(r.output.size(), expected.size());
  // A plain comparison, so that a mismatch does not print two strings of 200 KB.
  EXPECT_TRUE(r.output == expected);
  EXPECT_EQ(getEnv("TW_A"), std::nullopt);  // the caller's environment is unchanged
  EXPECT_EQ(getEnv("TW_B"), "parent");
  // Later tests and their children would otherwise inherit these.
  unsetEnv("TW_B");
  unsetEnv("TW_C");
  EXPECT_EQ(getEnv("TW_B"), std::nullopt);
}

TEST(Process, ChildThatIgnoresInputStillEnds) {
  // The shell closes its input at once, so most of the 1 MiB has no reader. Neither the failed
  // write nor SIGPIPE may end the test or spoil the result.
  ProcessOptions o = shell("exec 0<&-; echo closed");
  o.input = std::string(1 << 20, 'z');
  ProcessResult r = runProcess(o);
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.output, "closed\n");
}

TEST(Process, FindProgramUsesPathOnly) {
  TempFolder t;
  ASSERT_TRUE(writeFileAtomic(t / "tool", "#!/bin/sh\necho tool \"$@\"\n"));
  ASSERT_EQ(::chmod((t / "tool").c_str(), 0755), 0);
  ASSERT_TRUE(writeFileAtomic(t / "data", ""));
  // The relative entry is passed over and the search goes on. "data" lies in a searched folder
  // too, but without the execute bit it is no program.
  EXPECT_EQ(findProgram("tool", "relative:" + t.path() + ":/bin"), t / "tool");
  EXPECT_EQ(findProgram("data", t.path()), std::nullopt);
  // A name with a slash is taken as a path and not searched for.
  EXPECT_EQ(findProgram(t / "tool"), t / "tool");
  EXPECT_EQ(findProgram(""), std::nullopt);
  EXPECT_TRUE(findProgram("sh").has_value());

  // The child's own PATH is searched when it is replaced.
  ProcessOptions o;
  o.program = "tool";
  o.arguments = {"a b", "$HOME", "*"};  // passed as they are, no shell in between
  o.setEnvironment = {{"PATH", t.path() + ":/usr/bin:/bin"}};
  ProcessResult r = runProcess(o);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.output, "tool a b $HOME *\n");
}

TEST(Process, SplitCommandLine) {
  // Quotes group, and may open inside a word. A backslash before an ordinary character or at the
  // end stays, so Windows paths survive, while \" gives a plain quote. In \\"t u" the pair gives
  // one backslash and the quote still opens, so the argument is \t u. An empty pair of quotes is
  // an empty argument, and an unclosed quote runs to the end.
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"a  b\tc", {"a", "b", "c"}},
      {"\"/home/x y/twpostprocessor\" --input \"a.js\"", {"/home/x y/twpostprocessor", "--input", "a.js"}},
      {"\"\"", {""}},
      {"pre\"mid dle\"post x", {"premid dlepost", "x"}},
      {"a\\b c:\\dir\\", {"a\\b", "c:\\dir\\"}},
      {"\\\"q\\\" \\\\\"t u\"", {"\"q\"", "\\t u"}},
      {"\"unclosed arg", {"unclosed arg"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

TEST(ChildProcess, LineProtocol) {
  ChildProcess child;
  std::string error;
  // The shell answers each line with CR LF and prints "tail" without LF when its input ends.
  // readLine strips the CR, which the onLine callback of runProcess keeps.
  ASSERT_TRUE(child.start(shell("while read l; do printf '%s\\r\\n' \"got $l\"; done; printf tail"), &error))
      << error;
  EXPECT_TRUE(child.running());
  std::string line;
  EXPECT_FALSE(child.readLine(line, 50));  // nothing yet
  // readLine returns false both on a timeout and at the end of the output; ended() tells the two
  // apart.
  EXPECT_FALSE(child.ended());
  ASSERT_TRUE(child.write("one\ntwo\n"));
  ASSERT_TRUE(child.readLine(line, 5000));
  EXPECT_EQ(line, "got one");
  ASSERT_TRUE(child.readLine(line, 5000));
  EXPECT_EQ(line, "got two");
  // End of input makes the script's read fail, so that it leaves the loop and prints the tail.
  // Without this the next readLine would time out.
  child.closeInput();
  ASSERT_TRUE(child.readLine(line, 5000));
  EXPECT_EQ(line, "tail");
  EXPECT_FALSE(child.readLine(line, 5000));
  EXPECT_TRUE(child.ended());
  EXPECT_EQ(child.wait(5000), 0);
  EXPECT_FALSE(child.running());
  EXPECT_FALSE(child.write("late\n"));

  // An ended child object can start the next one.
  ASSERT_TRUE(child.start(shell("echo again")));
  ASSERT_TRUE(child.readLine(line, 5000));
  EXPECT_EQ(line, "again");
  EXPECT_EQ(child.wait(5000), 0);
}

TEST(ChildProcess, KillAndStartFailure) {
  ChildProcess child;
  ASSERT_TRUE(child.start(shell("sleep 30")));
  // No value means that the child still ran when the 50 ms were over.
  EXPECT_EQ(child.wait(50), std::nullopt);
  child.kill();
  EXPECT_FALSE(child.running());
  // Death by a signal is given in the shell's form, here 128 + 9 = 137, and can still be asked for
  // after kill().
  EXPECT_EQ(child.wait(), 128 + SIGKILL);

  ChildProcess missing;
  std::string error;
  ProcessOptions o;
  o.program = "no-such-program-tw";
  EXPECT_FALSE(missing.start(o, &error));
  EXPECT_NE(error.find("no-such-program-tw"), std::string::npos);
  EXPECT_FALSE(missing.running());
}

// Standard error reaches the output pipe only when merged; kept apart it never splits a line.
TEST(ChildProcess, StandardErrorKeptOutOfTheOutput) {
  TempFolder dir;
  const std::string errors = dir / "errors";
  struct Case {
    ErrorOutput mode;
    std::vector<std::string> lines;
  };
  for (const Case& c : {Case{ErrorOutput::Merged, {"out1", "err", "out2"}}, Case{ErrorOutput::Inherited, {"out1", "out2"}},
                        Case{ErrorOutput::Discarded, {"out1", "out2"}}}) {
    ChildProcess child;
    // One shell makes the three writes in turn, so a shared pipe holds them in this order. "out2"
    // has no LF and is still returned as the last line.
    ProcessOptions o = shell("printf 'out1\\n'; sleep 0.05; printf 'err\\n' >&2; sleep 0.05; printf 'out2'");
    o.errorOutput = c.mode;
    ASSERT_TRUE(child.start(o));
    std::vector<std::string> lines;
    // The loop stops at the first false; the check of ended() below shows that this was the end
    // and not a timeout.
    for (std::string line; child.readLine(line, 5000);) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << static_cast<int>(c.mode);
    EXPECT_TRUE(child.ended());
    EXPECT_TRUE(child.lineReady());  // the end can be read at once
    EXPECT_EQ(child.wait(5000), 0);
  }
  ProcessOptions o = shell("echo out; echo err >&2");
  o.errorOutput = ErrorOutput::Discarded;
  EXPECT_EQ(runProcess(o).output, "out\n");
}

TEST(ChildProcess, LineReadyOnlyForWholeLines) {
  ChildProcess child;
  // Each read holds the shell back until the test acts, so the output comes in two known portions:
  // "part", then "ial", LF and "next".
  ASSERT_TRUE(child.start(shell("printf part; read x; printf 'ial\\nnext'; read y")));
  std::string line;
  // A call that times out must not lose "part": it comes back below as the start of "partial".
  EXPECT_FALSE(child.readLine(line, 100));
  EXPECT_FALSE(child.lineReady());  // "part" is no line yet
  ASSERT_TRUE(child.write("go\n"));
  for (int i = 0; i < 5000 && !child.lineReady(); ++i) ::usleep(1000);
  // After lineReady() has said yes, a call with no time to wait must deliver the line.
  ASSERT_TRUE(child.readLine(line, 0));
  EXPECT_EQ(line, "partial");
  child.closeInput();
  ASSERT_TRUE(child.readLine(line, 5000));
  EXPECT_EQ(line, "next");  // the last line without LF
  EXPECT_FALSE(child.readLine(line, 5000));
}

// A tool's child reads nothing (end of input at once) and writes where this process writes:
// no pipe that nobody drains.
TEST(ChildProcess, InheritedOutputReadsNothingAndHasNoPipes) {
  TempFolder dir;
  const std::string report = dir / "report";
  ChildProcess child;
  // With -c, the first argument after the script becomes $0, here the report file. $$ stays the id
  // of the main shell even inside $(...), so readlink sees the shell's own output and not the pipe
  // of the substitution.
  ProcessOptions o = shell("if read x; then echo input; else echo eof; fi > \"$0\"; out=$(readlink /proc/$$/fd/1); echo \"$out\" >> \"$0\"");
  o.arguments.push_back(report);
  o.inheritOutput = true;
  ASSERT_TRUE(child.start(o));
  // Without pipes there is no descriptor to hand out, the output counts as ended from the start,
  // and write has nowhere to go.
  EXPECT_EQ(child.outputFd(), -1);
  EXPECT_TRUE(child.ended());
  EXPECT_FALSE(child.write("x\n"));
  EXPECT_EQ(child.wait(5000), 0);
  char own[4096] = {};
  // readlink adds no terminator; the byte held back in the zeroed array supplies it.
  ASSERT_GT(::readlink("/proc/self/fd/1", own, sizeof own - 1), 0);
  std::string text;
  ASSERT_TRUE(readFile(report, text));
  EXPECT_EQ(text, std::string("eof\n") + own + "\n");
  EXPECT_EQ(runProcess(o).status, ProcessStatus::CannotStart);  // it reads output: refused
}

TEST(ChildProcess, DestructorKillsRunningChild) {
  int pid;
  {
    ChildProcess child;
    ASSERT_TRUE(child.start(shell("sleep 30")));
    pid = child.pid();
  }
  // Signal 0 only asks whether the process exists, and a zombie would still answer.
  EXPECT_NE(::kill(pid, 0), 0);  // reaped, so the id is gone
}


// A detached program gets each argument as it was given, runs in the given folder, and is
// not left as a child of ours; what cannot start says so.
TEST(Process, StartDetachedPassesArgumentsAndLeavesNoChild) {
  TempFolder t;
  const std::string log = t / "log";
  // The log is written under another name and renamed last, so the polling below finds either no
  // file or the complete text.
  ASSERT_TRUE(writeFileAtomic(t / "logger", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$TW_LOG.part\"\n"
                                            "pwd >> \"$TW_LOG.part\"\nmv \"$TW_LOG.part\" \"$TW_LOG\"\n"));
  ASSERT_EQ(::chmod((t / "logger").c_str(), 0755), 0);
  ProcessOptions o = program(t / "logger");
  // Passed through a shell unquoted, the second argument would create "x" and the empty one would
  // vanish.
  o.arguments = {"a b", "it's \"q\"; $(touch x)", ""};
  o.workingDirectory = t.path();
  o.setEnvironment = {{"TW_LOG", log}};
  std::string error;
  ASSERT_TRUE(startDetached(o, &error)) << error;
  std::string text;
  for (int i = 0; i < 500 && !readFile(log, text); ++i) ::usleep(10000);
  EXPECT_EQ(text, "[a b]\n[it's \"q\"; $(touch x)]\n[]\n" + t.path() + "\n");
  EXPECT_FALSE(pathExists(t / "x"));
  // 0 would mean that some child still runs, be it from this test or an earlier one.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // no child of ours to reap

  // The caller must hear of a failed start even though no child is left to wait for.
  for (const ProcessOptions& bad : {program("no-such-program-tw"), program(t.path()), program("")}) {
    std::string why;
    EXPECT_FALSE(startDetached(bad, &why)) << bad.program;
    EXPECT_FALSE(why.empty());
  }
  ProcessOptions badFolder = program(t / "logger");
  badFolder.workingDirectory = t / "missing";
  EXPECT_FALSE(startDetached(badFolder, &error));
}

}  // namespace
}  // namespace tw::os
