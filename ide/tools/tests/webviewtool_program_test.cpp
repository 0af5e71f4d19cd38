// The staged Tarnwick with the web view in its tools panel, driven by a step file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/ide_process.h"

namespace tw::ide {
namespace {

struct Panel {
  const char* why;
  const char* preferences;  // the preferences file before the start
  bool held;
};

void PrintTo(const Panel& c, std::ostream* os) { *os << c.why; }

class ProgramPanelTest : public testing::TestWithParam<Panel> {};

TEST_P(ProgramPanelTest, HoldsTheToolAsActiveToolsSays) {
  QTemporaryDir config, data, dir;
  ASSERT_TRUE(QDir().mkpath(config.path() + "/tarnwick"));
  {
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
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  ASSERT_TRUE(r.ok()) << r.output;
  std::string first, second;
  ASSERT_TRUE(os::readFile(before.toStdString(), first));
  ASSERT_TRUE(os::readFile(after.toStdString(), second));
  EXPECT_EQ(first.find("\n      string 71 ") != std::string::npos, GetParam().held) << first;
  EXPECT_EQ(first.find("\n      webview 73 ") != std::string::npos, GetParam().held) << first;
  if (GetParam().held) {
    EXPECT_NE(first.find("panel 2 "), std::string::npos);
    EXPECT_NE(second.find("\n      webview 73 "), std::string::npos) << second;
    EXPECT_NE(second.find("\"about:blank\""), std::string::npos) << second;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramPanelTest, testing::Values(
    Panel{"the default", "", true},
    Panel{"named among the panel's tools", "[ToolsPanel]\nActiveTools = 1\nTool_1 = WebView\n", true},
    Panel{"left out", "[ToolsPanel]\nActiveTools = 0\n", false}));

}  // namespace
}  // namespace tw::ide
