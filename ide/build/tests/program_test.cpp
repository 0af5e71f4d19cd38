// The staged Tarnwick program with the staged compiler: it starts the compiler, shows what
// the compiler says it is, compiles and runs its open sources, and leaves nothing behind in
// its temporary folder.
#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/loopback.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tw::ide {
namespace {

TEST(Program, StartsTheCompilerAndRemovesItsPrivateFolder) {
  test::TempFolder home, tmp;
  const std::string steps = home / "steps";
  const std::string dump = home / "main.txt";
  test::writeBytes(steps, "wait-text 2 60000 Tarnwick 4.00 (\ndump 2 " + dump + "\nclose\n");
  os::ProcessOptions o = test::IdeProcessOptions({home / "config", home / "data", steps, {"/NOEXT"}});
  o.timeoutMs = 120000;
  o.setEnvironment.push_back({"TMPDIR", tmp.path()});
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string text = test::readBytes(dump);
  const std::string first = text.substr(0, text.find('\n'));
  EXPECT_NE(first.find("\"Tarnwick 4.00 ("), std::string::npos) << first;
  // The private folder of the run (and the compile copies in it) is gone; Qt keeps its own.
  for (const std::string& name : test::namesIn(tmp.path())) EXPECT_NE(name.rfind("tarnwick-", 0), 0u) << name;
}

// A killed IDE leaves its private folder behind: the next start removes those whose IDE is
// gone, of this user, and nothing else of the temporary folder.
TEST(Program, RemovesThePrivateFoldersOfKilledRuns) {
  test::TempFolder home, tmp;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child), live = std::to_string(::getpid());
  const std::string stale = "tarnwick-" + dead + "-abcdef";
  ASSERT_TRUE(os::createFolderChain(tmp / stale + "/inner"));
  test::writeBytes(tmp / stale + "/inner/Tarnwick_Compilation0.html", "left behind");
  const std::vector<std::string> kept = {"tarnwick-" + live + "-abcdef", "tarnwick-abcdef", "tarnwickx-" + dead + "-abcdef",
                                         "tarnwick-" + dead + "-abc"};
  for (const std::string& name : kept) ASSERT_TRUE(os::createFolderChain(tmp / name));
  const std::string steps = home / "steps";
  test::writeBytes(steps, "close\n");
  os::ProcessOptions o = test::IdeProcessOptions({home / "config", home / "data", steps, {"/NOEXT"}});
  o.timeoutMs = 120000;
  o.setEnvironment.push_back({"TMPDIR", tmp.path()});
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_FALSE(os::pathExists(tmp / stale));
  for (const std::string& name : kept) EXPECT_TRUE(os::isFolder(tmp / name)) << name;
}

// The IDE's compile commands on its open sources, driven by a step file. Runs go to a
// browser stand-in, which keeps the URL and the compiled files it was shown.
class Road : public testing::Test {
 protected:
  void SetUp() override {
    port = test::freeLoopbackPort();
    browser = home / "browser";
    // The n-th call (from 0) leaves its URL in "url<n>", after the files it was shown.
    test::writeBytes(browser, "#!/bin/sh\ncd " + out.path() + "\nn=$(ls | grep -c '^url')\n"
                              "cp \"$TMPDIR\"/tarnwick-*/Tarnwick_Compilation* .\n"
                              "printf '%s\\n' \"$@\" > part\nmv part url$n\n");
    ::chmod(browser.c_str(), 0755);
    std::filesystem::create_directories(home / "config/tarnwick");
    test::writeBytes(home / "config/tarnwick/Tarnwick.prefs",
                     "[ToolsPanel]\nActiveTools = 0\n[CompilerDefaults]\nWebBrowser = " + browser +
                         "\nWebServerPort = " + std::to_string(port) + "\n");
  }
  // Runs the program on the files with the steps; every message box is answered at once.
  void Run(const std::string& steps, std::vector<std::string> files = {}) {
    test::writeBytes(home / "steps", "answer 1\n" + steps + "\nanswer 7\nclose\n");
    std::vector<std::string> arguments = {"/NOEXT"};
    for (const std::string& f : files) arguments.push_back(src / f);
    os::ProcessOptions o = test::IdeProcessOptions({home / "config", home / "data", home / "steps", arguments});
    o.timeoutMs = 120000;
    o.setEnvironment.insert(o.setEnvironment.end(), {{"TMPDIR", tmp.path()}, {"TW_TEST", "hello from the test"}});
    const os::ProcessResult r = os::runProcess(o);
    ASSERT_TRUE(r.ok()) << r.output;
  }
  std::string Node(const std::string& script) {
    os::ProcessOptions o;
    o.program = "node";
    o.arguments = {TW_SOURCE_DIR "/runtime/run-node.js", script};
    o.timeoutMs = 60000;
    return os::runProcess(o).output;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/Tarnwick_Compilation0.html?t="; }
  std::string Dump(const char* name) const { return test::readBytes(out / name); }

  test::TempFolder home, tmp, src, out;
  std::string browser;
  int port = 0;
};

TEST_F(Road, AnUnsavedSourceCompilesIntoThePrivateFolderAndRuns) {
  // Run (Shift+F5) shows the same page again, from the same server.
  Run("text Debug 7\nkey Return\ntext Debug 3.5\nkey F5\nwait-file 60000 " + out / "url0" +
      "\nkey Shift+F5\nwait-file 60000 " + out / "url1");
  EXPECT_EQ(Dump("url0").rfind(Url(), 0), 0u) << Dump("url0");
  EXPECT_EQ(Dump("url1").rfind(Url(), 0), 0u) << Dump("url1");
  EXPECT_TRUE(os::isRegularFile(out / "Tarnwick_Compilation0.html"));
  EXPECT_EQ(Node(out / "Tarnwick_Compilation0.js"), "7\n3.5\n");
}

TEST_F(Road, ASavedSourceSendsTheConstantsOfItsSettingsBlock) {
  test::writeBytes(src / "greet.tw",
                   "Debug #GREETING\n; IDE Options = Tarnwick 4.00 (Linux - x64)\n; Constant = #GREETING = $TW_TEST\n");
  Run("key F5\nwait-file 60000 " + out / "url0", {"greet.tw"});
  EXPECT_EQ(Dump("url0").rfind(Url(), 0), 0u) << Dump("url0");
  EXPECT_EQ(Node(out / "Tarnwick_Compilation0.js"), "hello from the test\n");
}

struct Report {
  const char* why;
  const char* file;       // in the source folder, opened at the start
  const char* inc;        // its include file "inc.twi", or null
  const char* command;    // the step that compiles
  const char* logLine;    // a line of the error log, waited for
  const char* editor;     // in the dump of the active editor after it
};

void PrintTo(const Report& c, std::ostream* os) { *os << c.why; }

class RoadReportTest : public Road, public testing::WithParamInterface<Report> {};

TEST_P(RoadReportTest, ShowsWhatTheCompilerSaid) {
  const Report& c = GetParam();
  test::writeBytes(src / "main.tw", c.file);
  if (c.inc) test::writeBytes(src / "inc.twi", c.inc);
  // After the log's time prefix "[hh:mm:ss]".
  const std::string logLine = "] " + std::string(c.logLine) + "\"";
  Run(std::string(c.command) + "\nwait-text 2 60000 " + logLine + "\ndump-editor " + (out / "editor") + "\ndump 2 " +
          (out / "main"),
      {"main.tw"});
  EXPECT_NE(Dump("main").find(logLine + "\n"), std::string::npos) << Dump("main");
  EXPECT_NE(Dump("editor").find(c.editor), std::string::npos) << Dump("editor");
}

INSTANTIATE_TEST_SUITE_P(Table, RoadReportTest, testing::Values(
    Report{"an error on line 3 selects line 3", "a = 1\nb = 2\nc = = 3\n", nullptr, "key F5",
           "[COMPILER] Line 3: Syntax error.", "tab 1 of 1 \"main.tw\"\nfocus 1 shown 1\ncaret 3:8\n"
           "text \"a = 1\\x0D\\x0Ab = 2\\x0D\\x0Ac = = 3\\x0D\\x0A\"\nselection 3:1-3:8\n"},
    Report{"an error in an include file opens it at its line", "XIncludeFile \"inc.twi\"\n", "x = 1\ny = = 2\n",
           "key F5", "[COMPILER] Line 2: Syntax error.", "tab 2 of 2 \"inc.twi\"\nfocus 1 shown 1\ncaret 2:8\n"
           "text \"x = 1\\x0D\\x0Ay = = 2\\x0D\\x0A\"\nselection 2:1-2:8\n"},
    Report{"a warning is counted", "CompilerWarning \"look\"\n", nullptr, "key F5",
           "Compilation succeeded with 1 warning(s).", "tab 1 of 1 \"main.tw\"\n"},
    Report{"a syntax check counts the lines", "a = 1\nb = 2\nc = 3\n", nullptr, "command 54",
           "[COMPILER] Syntax check finished (3 lines)", "tab 1 of 1 \"main.tw\"\n"}));

// The same road under a real X server, for a person to look at: an error shown in the editor,
// a page in the web view tool, and the compile window at work on a long source.
struct Picture {
  const char* name;   // of the PNG in the build folder
  const char* file;   // opened at the start
  std::string text;
  std::string steps;  // after F5; <png> and <out> are replaced
  const char* dumped; // expected in <out>/dump
};

void PrintTo(const Picture& c, std::ostream* os) { *os << c.name; }

std::string LongSource() {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "a = a + 1\n";
  return text + "Debug a\n";
}

class RoadPictureTest : public Road, public testing::WithParamInterface<Picture> {};

TEST_P(RoadPictureTest, UnderXvfb) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  const Picture& c = GetParam();
  // The web view tool holds the page.
  test::writeBytes(home / "config/tarnwick/Tarnwick.prefs",
                   "[CompilerDefaults]\nWebServerPort = " + std::to_string(port) + "\n");
  test::writeBytes(src / c.file, c.text);
  const std::string png = std::string(TW_BINARY_DIR "/") + c.name;
  os::deleteFile(png);
  std::string steps = c.steps;
  for (auto [key, value] : {std::pair<std::string, std::string>{"<png>", png}, {"<out>", out.path()}})
    for (size_t at; (at = steps.find(key)) != std::string::npos;) steps.replace(at, key.size(), value);
  test::writeBytes(home / "steps", "answer 1\nwait-window 2\nkey F5\n" + steps + "\nanswer 7\nclose\n");
  os::ProcessOptions o = test::IdeProcessOptions(
      {home / "config", home / "data", home / "steps", {"/NOEXT", src / c.file}, true, "1280x800x24"});
  o.timeoutMs = 300000;
  o.setEnvironment.push_back({"TMPDIR", tmp.path()});
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_TRUE(os::isRegularFile(png));
  EXPECT_NE(Dump("dump").find(c.dumped), std::string::npos) << Dump("dump");
}

INSTANTIATE_TEST_SUITE_P(Table, RoadPictureTest, testing::Values(
    Picture{"ide-road-error-line.png", "err.tw", "a = 1\nb = 2\nc = = 3\nd = 4\n",
            "wait-text 2 60000 ] [COMPILER] Line 3: Syntax error.\"\ndump-editor <out>/dump\ngrab 2 <png>",
            "\nselection 3:1-3:8\n"},
    Picture{"ide-road-web-view.png", "road.tw", "Debug 1\n! document.body.textContent = \"Hello from Tarnwick\"\n",
            "wait-text 2 60000 \"TarnApp\"\ndump 2 <out>/dump\npause 1500\ngrab 2 <png>",
            "/Tarnwick_Compilation0.html?t="},
    Picture{"ide-road-compile-window.png", "long.tw", LongSource(),
            "wait-window 9 60000\nwait-text 9 60000 lines)\ngrab 9 <png>\ndump 9 <out>/dump\n"
            "wait-text 2 300000 /Tarnwick_Compilation0.html?t=",
            "Compilation in progress...  ("}));

}  // namespace
}  // namespace tw::ide
