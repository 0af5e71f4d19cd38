/*
 * Runs real shell scripts through RunToolProcess and checks the two ways output comes back:
 * complete lines handed to a callback, and the text left in the output slot when a run fails. The
 * fixture gives each test its own folder, where Script writes an executable file that Command
 * wraps for the call. Scripts whose captured text matters end in failure, because success empties
 * the slot. The last tests cover finding a tool, building the post-processor's command and wording
 * a failure.
 */
#include "tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"

namespace tw::compiler {
namespace {

// A folder of small shell-script tools, made fresh for each test.
class ToolsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(os::makeTempFolder("tw-tools-test", dir_)); }
  void TearDown() override { os::deleteFolder(dir_); }

  std::string Script(const std::string& name, const std::string& body) {
    std::string path = dir_ + "/" + name;
    // EXPECT, not ASSERT, because ASSERT returns without a value and this function has to return
    // the path. The tables below pass the same name again, and each call replaces the earlier
    // script.
    EXPECT_TRUE(os::writeFileAtomic(path, "#!/bin/sh\n" + body + "\n"));
    ::chmod(path.c_str(), 0755);
    return path;
  }

  ToolCommand Command(const std::string& program, std::vector<std::string> args = {}) {
    ToolCommand c;
    c.program = program;
    c.arguments = std::move(args);
    return c;
  }

  std::string dir_;
};

TEST_F(ToolsTest, OutputLinesAndCapture) {
  struct Case {
    const char* name;
    const char* body;
    bool ok;
    std::vector<std::string> lines;  // what the callback saw
    std::string captured;            // the output slot (empty on success)
  };
  // The callback's lines lose their LF but keep a CR before it. In the NUL case the callback gets
  // the raw zero byte, while the slot gets a blank in its place.
  const Case cases[] = {
      {"success discards the output", "printf 'a\\nb\\n'", true, {"a", "b"}, ""},
      // The last line has no line end: captured, never passed on.
      {"no final line end", "printf 'a\\r\\nb'; exit 1", false, {"a\r"}, "a\r\nb"},
      {"CR LF mix", "printf 'x\\r\\ny\\nz\\r\\n'; exit 2", false, {"x\r", "y", "z\r"}, "x\r\ny\nz\r\n"},
      {"NUL bytes become blanks", "printf 'a\\000b\\n'; exit 1", false, {std::string("a\0b", 3)}, "a b\n"},
      {"both streams on one pipe", "echo out; echo err >&2; exit 3", false, {"out", "err"}, "out\nerr\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    std::string output = "stale";
    bool ok = RunToolProcess(Command(Script("tool", c.body)), &output,
                             [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(output, c.captured) << c.name;
  }
}

TEST_F(ToolsTest, LongOutputWithoutLineEndIsCapturedWholeAndNeverPassedOn) {
  int calls = 0;
  std::string output;
  EXPECT_FALSE(RunToolProcess(Command(Script("tool", "head -c 10000 /dev/zero | tr '\\000' x; exit 1")),
                              &output, [&](std::string_view) { ++calls; }));
  EXPECT_EQ(output, std::string(10000, 'x'));
  // The text is longer than kToolLineLimit, yet reaching the limit does not trigger the callback
  // without an LF.
  EXPECT_EQ(calls, 0);
}

TEST_F(ToolsTest, LongLinesAreCutForTheCallbackOnly) {
  std::vector<std::size_t> sizes;
  std::string output;
  EXPECT_FALSE(RunToolProcess(Command(Script("tool", "head -c 5000 /dev/zero | tr '\\000' y; echo; exit 1")),
                              &output, [&](std::string_view line) { sizes.push_back(line.size()); }));
  // One call only: the rest of the line is dropped, not sent as a second line. The slot keeps all
  // 5,000 characters and the LF from echo.
  EXPECT_EQ(sizes, std::vector<std::size_t>{kToolLineLimit});
  EXPECT_EQ(output.size(), 5001u);
}

TEST_F(ToolsTest, FailuresWithoutOutputStillSayWhy) {
  struct Case {
    const char* name;
    const char* body;
    int timeoutMs;
    const char* expected;
  };
  // In the last case exec makes sleep take over the shell's process, so stopping the tool leaves
  // no child that holds the output pipe open. The reason is added after what the tool had already
  // printed.
  const Case cases[] = {
      {"silent non-zero exit", "exit 4", kToolTimeoutMs, "'tool' ended with exit code 4."},
      {"killed by a signal", "kill -9 $$", kToolTimeoutMs, "'tool' was stopped by signal 9."},
      {"hung at its time limit", "echo started; exec sleep 30", 300,
       "started\n'tool' did not end within 300 ms and was stopped."},
  };
  for (const Case& c : cases) {
    ToolCommand command = Command(Script("tool", c.body));
    command.timeoutMs = c.timeoutMs;
    std::string output;
    EXPECT_FALSE(RunToolProcess(command, &output)) << c.name;
    EXPECT_EQ(output, c.expected) << c.name;
  }
}

TEST_F(ToolsTest, AProgramThatCannotStart) {
  std::string notExecutable = dir_ + "/plain";
  ASSERT_TRUE(os::writeFileAtomic(notExecutable, "text"));
  for (const std::string& program : {dir_ + "/missing", notExecutable}) {
    ToolCommand command = Command(program, {"--input", "a b.js"});
    std::string output;
    EXPECT_FALSE(RunToolProcess(command, &output)) << program;
    EXPECT_EQ(output, "Can't execute: \"" + program + "\" --input \"a b.js\"");
  }
  std::string output = "stale";
  // Without a program name the run fails with no message, but the stale text is still cleared.
  EXPECT_FALSE(RunToolProcess(ToolCommand{}, &output));
  EXPECT_EQ(output, "");
}

TEST_F(ToolsTest, ToolRunsInItsWorkingFolderWithItsArguments) {
  std::string work = dir_ + "/work";
  ASSERT_TRUE(os::createFolderChain(work));
  // $HOME and a;b must come back unchanged: a shell between the caller and the tool would expand
  // the one and split the other.
  ToolCommand command = Command(Script("tool", "pwd; for a in \"$@\"; do echo \"[$a]\"; done; exit 1"),
                                {"one", "two words", "$HOME", "a;b"});
  command.workingDirectory = work;
  std::string output;
  EXPECT_FALSE(RunToolProcess(command, &output));
  EXPECT_EQ(output, os::absolutePath(work) + "\n[one]\n[two words]\n[$HOME]\n[a;b]\n");
}

TEST_F(ToolsTest, ToolsAreFoundInTheCompilerFolderOrOnPathButNeverHere) {
  std::string compilerFolder = dir_ + "/compilers/";
  ASSERT_TRUE(os::createFolderChain(compilerFolder));
  std::string local = compilerFolder + "twpostprocessor";
  ASSERT_TRUE(os::writeFileAtomic(local, "#!/bin/sh\n"));
  ::chmod(local.c_str(), 0755);
  EXPECT_EQ(FindTool("twpostprocessor", compilerFolder), local);
  EXPECT_EQ(FindTool("sh", compilerFolder), os::findProgram("sh"));

  // A tool in the current folder only is not found.
  std::string here = os::currentDirectory();
  // The current folder belongs to the whole process. The two checks below are EXPECT, so a failure
  // there still reaches the line that goes back.
  ASSERT_TRUE(os::setCurrentDirectory(compilerFolder));
  EXPECT_EQ(FindTool("twpostprocessor", ""), std::nullopt);
  EXPECT_EQ(FindTool("twpostprocessor", "."), std::nullopt);
  ASSERT_TRUE(os::setCurrentDirectory(here));
}

TEST_F(ToolsTest, PostProcessorCommandLine) {
  std::string compilerFolder = dir_ + "/";
  // The tool is absent, yet the command names its place in the compiler folder, so the failure
  // message can show that path.
  ToolCommand missing = PostProcessorCommand(compilerFolder, "tarnwick.js", "/work/");
  EXPECT_EQ(missing.program, dir_ + "/twpostprocessor");
  EXPECT_EQ(missing.arguments, (std::vector<std::string>{"--input", "tarnwick.js", "--output", "tarnwick.js"}));
  EXPECT_EQ(missing.workingDirectory, "/work/");
  std::string output;
  EXPECT_FALSE(RunToolProcess(missing, &output));
  EXPECT_EQ(output, "Can't execute: \"" + dir_ + "/twpostprocessor\" --input \"tarnwick.js\" --output \"tarnwick.js\"");
}

TEST(ToolFailureTextTest, StandbyAndCommandLineForms) {
  // With false the text keeps its line ends and gains an LF only where the last one is missing.
  // With true CR LF becomes LF and a closing OUTPUT line follows.
  EXPECT_EQ(ToolFailureText("line 1\r\nline 2\r\n", false), "Error: java optimizer\nline 1\r\nline 2\r\n");
  EXPECT_EQ(ToolFailureText("no end", false), "Error: java optimizer\nno end\n");
  EXPECT_EQ(ToolFailureText("line 1\r\nline 2", true), "ERROR\tJAVAOPTIMIZER\nline 1\nline 2\nOUTPUT\tCOMPLETE\n");
}

}  // namespace
}  // namespace tw::compiler
