// The real program under xvfb-run with openbox, ended by the session (SIGTERM, SIGHUP) as a
// log-off ends it: whatever dialog is open, at any moment of start-up, it exits 0, saves its
// preferences and keeps every modified text for the next start.
#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <thread>

namespace tw::ide {
namespace {

const std::string kProgram = TW_HOME_DIR "/Tarnwick";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What a sanitizer, the C library or the crash report print when the program goes wrong.
void expectCleanOutput(const std::string& output) {
  for (const char* fault : {"Sanitizer", "runtime error:", "double free", "corrupted", "free(): ", "Aborted",
                            "An Error has been detected", "QObject: shared QObject was deleted"})
    EXPECT_FALSE(has(output, fault)) << fault << "\n" << output;
}

// One user's folders, kept over several starts of the program.
class Session {
 public:
  test::TempFolder home;
  std::string config = home / "config", data = home / "data", pidFile = home / "pid";
  std::string output;
  std::unique_ptr<os::ChildProcess> child;

  std::string recoveryFolder() const { return data + "/tarnwick/recovery"; }
  std::vector<std::string> copies() const {
    std::vector<std::string> names;
    for (const std::string& n : test::namesIn(recoveryFolder()))
      if (n.ends_with(".twrecovery")) names.push_back(n);
    return names;
  }
  std::string prefsPath() const { return config + "/tarnwick/Tarnwick.prefs"; }

  // Starts the program with the steps, traced; the shell before it writes its process id.
  bool start(const std::string& steps, std::vector<std::string> arguments = {}) {
    ::mkdir(config.c_str(), 0700);
    ::mkdir(data.c_str(), 0700);
    os::deleteFile(pidFile);
    output.clear();
    test::writeBytes(home / "steps", steps);
    arguments.insert(arguments.begin(), "/NOEXT");
    test::IdeLaunch launch{config, data, home / "steps", arguments, true, "1024x768x24", true, {}};
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    for (std::size_t i = 0; i < o.arguments.size(); ++i)
      if (o.arguments[i] == kProgram) {
        o.arguments.insert(o.arguments.begin() + std::ptrdiff_t(i), {"sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", pidFile});
        break;
      }
    o.setEnvironment.push_back({"TW_TRACE_STARTUP", "1"});
    child = std::make_unique<os::ChildProcess>();
    return child->start(o);
  }
  // Reads the output until `done` holds or the time is up; true when it held.
  bool readUntil(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::string line;
      if (child->readLine(line, 50)) output += line + "\n";
      else if (child->ended()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  void readFor(int ms) {
    readUntil([] { return false; }, ms);
  }
  int pid() {
    std::string text;
    if (!readUntil([&] { return os::readFile(pidFile, text) && text.ends_with("\n"); }, 60000)) return -1;
    return std::stoi(text);
  }
  // The exit code once the output has ended; -1 when the program did not end in time.
  int finish(int ms = 120000) {
    readUntil([&] { return child->ended(); }, ms);
    return child->wait(30000).value_or(-1);
  }
  bool waitFile(const std::string& path, int ms = 90000) {
    return readUntil([&] { return os::pathExists(path); }, ms);
  }
  // True once the process catches SIGTERM: its own code runs. Before that the dynamic loader
  // is at work (a large part of a second in a sanitizer build) and a signal ends any program.
  bool catchesSignals(int pid, int ms = 60000) {
    return readUntil(
        [&] {
          std::string status;
          if (!os::readFile("/proc/" + std::to_string(pid) + "/status", status)) return false;
          const std::size_t at = status.find("SigCgt:");
          return at != std::string::npos && (std::stoull(status.substr(at + 7), nullptr, 16) >> (SIGTERM - 1)) & 1;
        },
        ms);
  }
  // How many requesters the session end found in their modal loops.
  int rejected() const {
    const std::size_t at = output.find("step SessionEnd rejected ");
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + 25);
  }
};

struct EndCase {
  const char* name;
  const char* source;     // the file opened on the command line; empty: none
  const char* steps;      // after the main window shows the compiler's version
  const char* trigger;    // the step that opens the dialog, after <home>/ready is written
  int killAfterMs;        // after <home>/ready
  std::vector<int> signals;
  int rejected;           // requesters open at the end
  std::vector<const char*> kept;  // a part of each text kept
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SessionEnd : public testing::TestWithParam<EndCase> {};

TEST_P(SessionEnd, ExitsZeroSavesAndKeepsTheText) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  const EndCase& c = GetParam();
  Session s;
  std::vector<std::string> files;
  if (*c.source) {
    test::writeBytes(s.home / "a.tw", c.source);
    files.push_back(s.home / "a.tw");
  }
  // A dialog's modal loop holds the steps: the ready mark comes before the step that opens it.
  std::string steps = std::string("wait-text 2 60000 Tarnwick 4.00 (\n") + c.steps + "\ndump 2 " + (s.home / "ready") +
                      "\n" + c.trigger + "\npause 120000\n";
  ASSERT_TRUE(s.start(steps, files));
  const int pid = s.pid();
  ASSERT_GT(pid, 0) << s.output;
  ASSERT_TRUE(s.waitFile(s.home / "ready")) << s.output;
  s.readFor(c.killAfterMs);
  for (int sig : c.signals) {
    ::kill(pid, sig);
    s.readFor(100);
  }
  EXPECT_EQ(s.finish(), 0) << s.output;
  expectCleanOutput(s.output);
  EXPECT_EQ(s.rejected(), c.rejected) << s.output;
  EXPECT_TRUE(has(s.output, "step SavePreferences")) << s.output;
  EXPECT_TRUE(os::isRegularFile(s.prefsPath()));
  // The file on disk is never written: the copies hold the text.
  if (*c.source) {
    EXPECT_EQ(test::readBytes(s.home / "a.tw"), c.source);
  }
  const std::vector<std::string> copies = s.copies();
  ASSERT_EQ(copies.size(), c.kept.size()) << s.output;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    struct stat st {};
    ASSERT_EQ(::stat((s.recoveryFolder() + "/" + copies[i]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << copies[i];
  }
  std::string all;
  for (const std::string& n : copies) all += test::readBytes(s.recoveryFolder() + "/" + n);
  for (const char* text : c.kept) EXPECT_TRUE(has(all, text)) << text << "\n" << all;

  // The next start is normal; it offers every copy, and Yes brings each text back.
  const std::string dump = s.home / "after.txt", grab = TW_BINARY_DIR "/session-end-" + std::string(c.name) + ".png";
  // The questions come during start-up: the pause holds the later steps until they are answered.
  ASSERT_TRUE(s.start("answer 6\npause 300\nwait-window 2\ndump-editor " + dump + "\ngrab 2 " + grab +
                      "\nanswer 7\nclose\n"));
  EXPECT_EQ(s.finish(), 0) << s.output;
  expectCleanOutput(s.output);
  const std::string after = test::readBytes(dump);
  for (const char* text : c.kept) EXPECT_TRUE(has(after, text)) << text << "\n" << after;
  EXPECT_TRUE(s.copies().empty());
}

// The source that fails to compile: its error's message box.
constexpr const char* kBadSource = "Debug 1\nDebug (\n";

// Twenty runs of a program whose runtime error marks its line and shows the debug output, then
// the completion list opened by typing.
const char* twentyRuns() {
  static const std::string steps = [] {
    std::string s;
    for (int i = 0; i < 20; ++i) s += "key F5\npause 700\n";
    return s + "wait-text 2 90000 [ERROR] The list does not have a current element.\n"
               "command 76\npause 300\ntext Deb";
  }();
  return steps.c_str();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SessionEnd,
    testing::Values(
        // The smallest reproduction: the compile error's message box is up.
        EndCase{"error_box", kBadSource, "", "key F5", 3000, {SIGTERM}, 1, {}},
        EndCase{"open_requester", "", "", "key Ctrl+O", 1500, {SIGTERM}, 1, {}},
        // Closing the modified tab asks; the text goes to a copy, not to the file.
        EndCase{"save_question", "Debug 1\n", "text Debug 42", "key Ctrl+W", 1500, {SIGTERM}, 1, {"Debug 42Debug 1"}},
        EndCase{"modified_no_dialog", "Debug 1\n", "text Debug 43", "", 500, {SIGTERM}, 0, {"Debug 43Debug 1"}},
        EndCase{"new_source_sighup", "", "text Debug 44", "", 500, {SIGHUP}, 0, {"Debug 44"}},
        EndCase{"find_window_twice", "Debug 1\n", "text Debug 45\nkey Ctrl+F\nwait-window 7", "", 500,
                {SIGTERM, SIGTERM}, 0, {"Debug 45Debug 1"}},
        EndCase{"debug_output_completion", "Debug 1\n", "command 76\ntext Deb", "", 500, {SIGTERM}, 0, {"DebDebug 1"}},
        EndCase{"compile_running", "Debug 1\n", "", "key F5", 150, {SIGTERM}, 0, {}},
        EndCase{"twenty_runs", "NewList l.l()\nDebug \"hello\"\nDebug l()\n", twentyRuns(), "", 500, {SIGTERM}, 0,
                {"Deb"}}));

// A named and a new source typed into, then the session ends: on Yes both texts come back,
// on No the copies go and the named file stays as it was on disk.
class SessionEndCopies : public testing::Test {
 protected:
  void typeIntoBothAndEnd() {
    ASSERT_TRUE(s.start("wait-text 2 60000 Tarnwick 4.00 (\ntext Debug 2\nkey Ctrl+N\ntext Debug 3\ndump 2 " +
                            (s.home / "ready") + "\npause 120000\n",
                        {s.home / "a.tw"}));
    const int pid = s.pid();
    ASSERT_TRUE(s.waitFile(s.home / "ready")) << s.output;
    os::deleteFile(s.home / "ready");
    s.readFor(500);
    ::kill(pid, SIGTERM);
    ASSERT_EQ(s.finish(), 0) << s.output;
    expectCleanOutput(s.output);
    ASSERT_EQ(s.copies().size(), 2u) << s.output;
    EXPECT_EQ(test::readBytes(s.home / "a.tw"), "Debug 1\n");
    struct stat st {};
    ASSERT_EQ(::stat(s.recoveryFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  Session s;
};

TEST_F(SessionEndCopies, YesBringsBothTextsBackAndNoLeavesTheFile) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  test::writeBytes(s.home / "a.tw", "Debug 1\n");
  typeIntoBothAndEnd();
  const std::string one = s.home / "one.txt", two = s.home / "two.txt";
  const std::string grab = TW_BINARY_DIR "/session-end-both-texts.png";
  // After Yes both are modified: the quit asks, and No there leaves no copy.
  ASSERT_TRUE(s.start("answer 6\npause 300\nwait-window 2\ndump-editor " + one + "\nkey Ctrl+Tab\ndump-editor " + two +
                      "\ngrab 2 " + grab + "\nanswer 7\nclose\n"));
  EXPECT_EQ(s.finish(), 0) << s.output;
  expectCleanOutput(s.output);
  const std::string both = test::readBytes(one) + test::readBytes(two);
  EXPECT_TRUE(has(both, "Debug 2Debug 1")) << both;
  EXPECT_TRUE(has(both, "Debug 3")) << both;
  EXPECT_TRUE(s.copies().empty());
  EXPECT_EQ(test::readBytes(s.home / "a.tw"), "Debug 1\n");

  typeIntoBothAndEnd();
  ASSERT_TRUE(s.start("answer 7\npause 300\nwait-window 2\ndump-editor " + one + "\nclose\n", {s.home / "a.tw"}));
  EXPECT_EQ(s.finish(), 0) << s.output;
  expectCleanOutput(s.output);
  EXPECT_TRUE(s.copies().empty());
  EXPECT_EQ(test::readBytes(s.home / "a.tw"), "Debug 1\n");
  EXPECT_FALSE(has(test::readBytes(one), "Debug 2")) << test::readBytes(one);
}

// SIGTERM at every tenth of a second of the first two seconds of start-up, and every fiftieth of
// the first fifth (a fast start is over by then), counted from the moment the program's own
// code runs.
TEST(SessionEndStartup, EveryMomentExitsZeroAndSaves) {
  if (!test::HaveXvfb() || !test::HaveOpenbox()) GTEST_SKIP() << "xvfb-run or openbox is not installed";
  std::vector<int> moments;
  for (int ms = 0; ms < 200; ms += 20) moments.push_back(ms);
  for (int ms = 200; ms <= 2000; ms += 100) moments.push_back(ms);
  int duringStartup = 0;
  for (const int ms : moments) {
    Session s;
    ASSERT_TRUE(s.start("wait-window 2\npause 120000\n"));
    const int pid = s.pid();
    ASSERT_GT(pid, 0) << s.output;
    ASSERT_TRUE(s.catchesSignals(pid)) << s.output;
    if (ms > 0) s.readFor(ms);
    ::kill(pid, SIGTERM);
    EXPECT_EQ(s.finish(), 0) << "at " << ms << " ms\n" << s.output;
    expectCleanOutput(s.output);
    EXPECT_TRUE(os::isRegularFile(s.prefsPath())) << "at " << ms << " ms\n" << s.output;
    EXPECT_TRUE(s.copies().empty());
    const std::size_t end = s.output.find("step SessionEnd"), last = s.output.find("step AddWelcomeLine");
    if (end != std::string::npos && (last == std::string::npos || end < last)) ++duringStartup;
  }
  // The early signals came while the start-up was still at work.
  EXPECT_GE(duringStartup, 3);
  std::printf("signals during start-up: %d of %zu\n", duringStartup, moments.size());
}

}  // namespace
}  // namespace tw::ide
