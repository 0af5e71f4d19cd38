// The staged Tarnwick with the web view in its tools panel, driven by a step file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <sys/stat.h>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/loopback.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

// One start of the program: why names the case, and held says whether the web view must be found
// in the panel.
struct Panel {
  const char* why;
  const char* preferences;  // the preferences file before the start
  bool held;
};

// Without it the framework would print the bytes of the struct; this way a failed case shows its
// reason.
void PrintTo(const Panel& c, std::ostream* os) { *os << c.why; }

class ProgramPanelTest : public testing::TestWithParam<Panel> {};

TEST_P(ProgramPanelTest, HoldsTheToolAsActiveToolsSays) {
  QTemporaryDir config, data, dir;
  ASSERT_TRUE(QDir().mkpath(config.path() + "/tarnwick"));
  {
    // The file lives in a block of its own, so it is closed and its contents are on disk before
    // the program starts. The step file below is handled the same way.
    QFile prefs(config.path() + "/tarnwick/Tarnwick.prefs");
    ASSERT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write(GetParam().preferences);
  }
  const QString before = dir.path() + "/before.txt", after = dir.path() + "/after.txt";
  {
    QFile steps(dir.path() + "/steps");
    ASSERT_TRUE(steps.open(QIODevice::WriteOnly));
    // 68 (Kill) empties the tool; 97 brings it forward.
    steps.write(("wait-window 2\ndump 2 " + before + "\ncommand 68\ncommand 97\ndump 2 " + after + "\nclose\n").toUtf8());
  }
  os::ProcessOptions o = test::IdeProcessOptions({config.path().toStdString(), data.path().toStdString(),
                                                  (dir.path() + "/steps").toStdString(), {"/NOEXT"}});
  // Two minutes at most, so a program that hangs ends in a failed check and not in a test that
  // never returns.
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  std::string first, second;
  ASSERT_TRUE(os::readFile(before.toStdString(), first));
  ASSERT_TRUE(os::readFile(after.toStdString(), second));
  // Comparing the search result with held tests both directions: the gadgets must be there when
  // the tool is in the panel and must not be there when it is left out.
  EXPECT_EQ(first.find("\n      string 71 ") != std::string::npos, GetParam().held) << first;
  EXPECT_EQ(first.find("\n      webview 73 ") != std::string::npos, GetParam().held) << first;
  if (GetParam().held) {
    EXPECT_NE(first.find("panel 2 "), std::string::npos);
    // Killing leaves the gadget in place and only empties it, so the second dump still has the web
    // view, now on the blank page.
    EXPECT_NE(second.find("\n      webview 73 "), std::string::npos) << second;
    EXPECT_NE(second.find("\"about:blank\""), std::string::npos) << second;
  }
}

// The empty file relies on the default tools, while ActiveTools = 0 is a stored choice and leaves
// the panel without the web view.
INSTANTIATE_TEST_SUITE_P(Table, ProgramPanelTest, testing::Values(
    Panel{"the default", "", true},
    Panel{"named among the panel's tools", "[ToolsPanel]\nActiveTools = 1\nTool_1 = WebView\n", true},
    Panel{"left out", "[ToolsPanel]\nActiveTools = 0\n", false}));

// Without a preferences file the panel holds the default tools; closing writes them and every
// tool's window keys, and a second run writes the same bytes.
TEST(ProgramTools, TheDefaultPanelIsWrittenAndWrittenAgainTheSame) {
  test::TempFolder home;
  const std::string prefs = home / "config/tarnwick/Tarnwick.prefs";
  std::string first;
  // Both runs share one home folder, so the second one reads the preferences that the first wrote
  // on closing.
  for (int run = 0; run < 2; ++run) {
    test::writeBytes(home / "steps", "wait-window 2\ndump 2 " + home / "main.txt" + "\nclose\n");
    os::ProcessOptions o = test::IdeProcessOptions({home / "config", home / "data", home / "steps", {"/NOEXT"}});
    o.timeoutMs = 120000;
    const os::ProcessResult r = os::runProcess(o);
    ASSERT_TRUE(r.ok()) << r.output;
    const std::string dump = test::readBytes(home / "main.txt");
    // The first tab is the selected one. The text is matched as a single block, so the order of
    // the tabs counts too.
    EXPECT_NE(dump.find("gadget 2 item 0 0 \"Procedures\" image 0 selected\ngadget 2 item 1 0 \"Project\" image 0\n"
                        "gadget 2 item 2 0 \"Explorer\" image 0\ngadget 2 item 3 0 \"WebView\" image 0\n"),
              std::string::npos)
        << dump;
    const std::string text = test::readBytes(prefs);
    // The second run only has to reproduce the bytes; the contents were already checked in the
    // first.
    if (run == 1) {
      EXPECT_EQ(text, first);
      break;
    }
    first = text;
    // The program writes out the default tools by name, so from now on the file has an explicit
    // list of four. Lines end with a carriage return and a newline.
    EXPECT_NE(text.find("ActiveTools = 4\r\nTool_1 = ProcedureBrowser\r\nTool_2 = ProjectPanel\r\nTool_3 = Explorer\r\n"
                        "Tool_4 = WebView\r\n"),
              std::string::npos)
        << text;
    // These are names, not tool keys. Each search starts with a line end, so a key can't match as
    // the tail of a longer one, and it expects the untouched values: place 0, 0, size 250 by 460,
    // not on top.
    for (const char* name : {"AsciiTable", "Explorer", "ProjectPanelLong", "ColorPicker", "ProcedureBrowserLong",
                             "VariableViewerLong", "HelpToolLong", "IssuesLong", "WebViewLong", "TemplatesLong"})
      EXPECT_NE(text.find(std::string("\r\n") + name + "_X = 0\r\n" + name + "_Y = 0\r\n" + name + "_Width = 250\r\n" + name +
                          "_Height = 460\r\n" + name + "_Top = 0\r\n"),
                std::string::npos)
          << name;
    // The project panel is filed under "ProjectPanelLong", so its plain key must not appear as a
    // second spelling.
    EXPECT_EQ(text.find("ProjectPanel_X"), std::string::npos);
    for (const char* group : {"[AsciiTable]", "[ProcedureBrowser]", "[VariableViewer]"}) {
      ASSERT_NE(text.find(group), std::string::npos) << group;
      EXPECT_GT(text.find(group), text.find("[ToolsPanelMetrics]")) << group;
    }
  }
}

// A tool added on the preferences page is in the panel once Ok is pressed, after the one it
// had, and in the file.
TEST(ProgramTools, ThePreferencesPagesToolOrderTakesEffectOnOk) {
  test::TempFolder home;
  std::filesystem::create_directories(home / "config/tarnwick");
  const std::string prefs = home / "config/tarnwick/Tarnwick.prefs";
  // Starting with one named tool makes it visible whether the new one is appended or replaces it.
  test::writeBytes(prefs, "[ToolsPanel]\nActiveTools = 1\nTool_1 = AsciiTable\n");
  // Row 7 of the available tools is the issue browser (registration order).
  test::writeBytes(home / "steps", "wait-window 2\ncommand 15\nwait-window 4 10000\ngadget 4 215 0 7\ngadget 4 217 0\n"
                                   "dump 4 " + home / "page.txt" + "\ngadget 4 84 0\npause 500\ndump 2 " + home / "main.txt" +
                                   "\nclose\n");
  os::ProcessOptions o = test::IdeProcessOptions({home / "config", home / "data", home / "steps", {"/NOEXT"}});
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  // The page lists the long name "Issue Browser", while the tab checked below has the short title
  // "Issues". Item 1 places it after the character table.
  EXPECT_NE(test::readBytes(home / "page.txt").find("gadget 216 item 1 0 \"Issue Browser\""), std::string::npos)
      << test::readBytes(home / "page.txt");
  const std::string dump = test::readBytes(home / "main.txt");
  EXPECT_NE(dump.find("gadget 2 item 0 0 \"Character Table\" image 0 selected\ngadget 2 item 1 0 \"Issues\" image 0\n"),
            std::string::npos)
      << dump;
  // The order must have reached the file as well, written as tool keys and not as the titles shown
  // on the page.
  EXPECT_NE(test::readBytes(prefs).find("ActiveTools = 2\r\nTool_1 = AsciiTable\r\nTool_2 = Issues\r\n"), std::string::npos)
      << test::readBytes(prefs);
}

// With the web view out of the panel, its menu item opens its window, and a run shows its
// page there instead of in the browser.
TEST(ProgramTools, OutOfThePanelTheWebViewsWindowShowsTheRunPage) {
  test::TempFolder home, tmp;
  const std::string browser = home / "browser";
  test::writeBytes(browser, "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.got\"\n");
  ::chmod(browser.c_str(), 0755);
  // A port that is free at this moment, so the program's web server doesn't collide with another
  // one on the machine. The same number goes into the preferences and into the expected address.
  const int port = test::freeLoopbackPort();
  std::filesystem::create_directories(home / "config/tarnwick");
  test::writeBytes(home / "config/tarnwick/Tarnwick.prefs",
                   "[ToolsPanel]\nActiveTools = 1\nTool_1 = Issues\n[CompilerDefaults]\nWebBrowser = " + browser +
                       "\nWebServerPort = " + std::to_string(port) + "\n");
  // The window layer numbers the first window it is asked to choose 100000.
  const std::string page = "127.0.0.1:" + std::to_string(port) + "/Tarnwick_Compilation0.html?t=";
  // The window is opened from the menu first and dumped while it has no run page. Then F5 starts
  // the run, and the script waits up to 60 seconds for the page's address to appear in that same
  // window.
  test::writeBytes(home / "steps", "answer 1\ntext Debug 7\nwait-text 2 60000 Tarnwick 4.00 (\ncommand 97\n"
                                   "wait-window 100000 10000\ndump 100000 " + home / "before.txt" +
                                   "\nkey F5\nwait-text 100000 60000 " + page + "\ndump 100000 " + home / "after.txt" +
                                   "\ngrab 100000 " + TW_BINARY_DIR + "/ide/tools/webview-window.png\nanswer 7\nclose\n");
  os::ProcessOptions o = test::IdeProcessOptions({home / "config", home / "data", home / "steps", {"/NOEXT"}});
  o.timeoutMs = 120000;
  // Gives the run a temporary folder of its own, which goes away with the test.
  o.setEnvironment.push_back({"TMPDIR", tmp.path()});
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string before = test::readBytes(home / "before.txt"), after = test::readBytes(home / "after.txt");
  // rfind() with position 0 can only match at the very start, so this checks that the dump begins
  // with the window's title and its size of 250 by 460.
  EXPECT_EQ(before.rfind("window 100000 \"WebView\" 250x460", 0), 0u) << before;
  // The box for staying on top belongs to a separate tool window, so finding it shows that the
  // tool wasn't put into the panel.
  EXPECT_NE(before.find("\n  checkbox "), std::string::npos) << before;
  EXPECT_NE(after.find("\"http://" + page), std::string::npos) << after;
  // The page showing in the window isn't enough: the external browser must not have been started
  // as well.
  EXPECT_FALSE(os::pathExists(browser + ".got"));
}

}  // namespace
}  // namespace tw::ide
