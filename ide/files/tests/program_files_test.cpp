// The staged Tarnwick opening, showing and closing sources, driven by its step file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

struct IdeRun {
  QTemporaryDir config, data, work;
  std::string dir() const { return work.path().toStdString(); }
  os::ProcessResult start(const std::vector<std::string>& arguments, const std::string& steps, bool xvfb) {
    writeBytes(dir() + "/steps.txt", steps);
    os::ProcessOptions o = test::IdeProcessOptions({config.path().toStdString(), data.path().toStdString(),
                                                    dir() + "/steps.txt", arguments, xvfb});
    o.timeoutMs = 90000;
    return os::runProcess(o);
  }
};

// What the default compiler says it is, as the IDE takes it from the compiler's start.
std::string compilerVersionText() {
  os::ProcessOptions o;
  o.program = TW_HOME_DIR "/compilers/twcompiler";
  o.arguments = {"/VERSION"};
  o.timeoutMs = 20000;
  std::string line = os::runProcess(o).output;
  line = line.substr(0, line.find_first_of("\r\n"));
  return line.substr(0, line.find(" - (c)"));
}

// Two files from the command line in two tabs; the close keeps the sources as they were and
// writes their options into ".cfg" files; the next start reopens both in tab order.
TEST(ProgramFiles, CommandLineFilesOpenCloseAndReopen) {
  IdeRun run;
  const std::string a = run.dir() + "/a.tw", b = run.dir() + "/b.tw", prefs = run.dir() + "/p.prefs";
  writeBytes(a, "Debug 1\nDebug 2\n");
  writeBytes(b, "Debug \"b\"\r\n");
  writeBytes(prefs, "[Global]\r\nSaveSettingsMode = 1\r\nNoSplashScreen = 1\r\n");
  const bool xvfb = test::HaveXvfb();
  const os::ProcessResult first =
      run.start({"/P", prefs, a, b},
                "wait-window 2\ndump 2 " + run.dir() + "/first.txt\ndump-editor " + run.dir() +
                    "/editor.txt\ngrab 2 " TW_BINARY_DIR "/ide-files-two-tabs.png\nclose\n",
                xvfb);
  ASSERT_TRUE(first.ok()) << first.output;
  const std::string dump = readBytes(run.dir() + "/first.txt");
  const size_t editorA = dump.find("scintilla"), editorB = dump.find("scintilla", editorA + 1);
  ASSERT_NE(editorB, std::string::npos) << dump;
  EXPECT_NE(dump.find("\"Debug 1\\r\\nDebug 2\\r\\n\" 0 hidden", editorA), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"Debug \\\"b\\\"\\r\\n\" 0", editorB), std::string::npos) << dump;
  EXPECT_EQ(readBytes(run.dir() + "/editor.txt").rfind("tab 2 of 2 \"b.tw\"\n", 0), 0u);
  EXPECT_EQ(readBytes(a), "Debug 1\nDebug 2\n");
  EXPECT_EQ(readBytes(b), "Debug \"b\"\r\n");
  const std::string cfg = readBytes(a + ".cfg");
  const std::string version = compilerVersionText();
  ASSERT_EQ(version.rfind("Tarnwick ", 0), 0u) << version;
  EXPECT_EQ(cfg.rfind("IDE Options = " + version + "\r\n", 0), 0u) << cfg;
  EXPECT_EQ(cfg.substr(cfg.size() - 2), "\r\n");
  EXPECT_EQ(cfg.find("\xEF\xBB\xBF"), std::string::npos);
  EXPECT_TRUE(QString::fromUtf8(cfg.data(), qsizetype(cfg.size())).toUtf8() == QByteArray::fromStdString(cfg));
  // Every line ends in CR LF: no lone LF, no lone CR.
  for (size_t i = 0; i < cfg.size(); ++i) {
    if (cfg[i] == '\n') EXPECT_TRUE(i > 0 && cfg[i - 1] == '\r') << i;
    if (cfg[i] == '\r') EXPECT_TRUE(i + 1 < cfg.size() && cfg[i + 1] == '\n') << i;
  }
  EXPECT_EQ(readBytes(b + ".cfg").rfind("IDE Options = " + version + "\r\n", 0), 0u);
  EXPECT_NE(readBytes(prefs).find("OpenedFile_1 = " + b + "\r\nOpenedFile_2 = " + a + "\r\n"), std::string::npos);

  const os::ProcessResult second =
      run.start({"/P", prefs},
                "wait-window 2\ndump 2 " + run.dir() + "/second.txt\ndump-editor " + run.dir() + "/editor2.txt\nclose\n",
                false);
  ASSERT_TRUE(second.ok()) << second.output;
  const std::string again = readBytes(run.dir() + "/second.txt");
  const size_t first1 = again.find("\"Debug 1"), first2 = again.find("\"Debug \\\"b");
  ASSERT_NE(first1, std::string::npos) << again;
  ASSERT_NE(first2, std::string::npos) << again;
  EXPECT_LT(first1, first2);  // a.tw's editor first: the tab order of the last run
  EXPECT_EQ(readBytes(run.dir() + "/editor2.txt").rfind("tab 2 of 2 \"b.tw\"\n", 0), 0u);
  EXPECT_EQ(readBytes(a), "Debug 1\nDebug 2\n");
}

// Three files opened are the first three recent items, the last opened first, and they come
// back with the next start.
TEST(ProgramFiles, RecentFilesSurviveARestart) {
  IdeRun run;
  const std::string prefs = run.dir() + "/p.prefs";
  writeBytes(prefs, "[Global]\r\nNoSplashScreen = 1\r\nAutoReload = 0\r\n");
  std::vector<std::string> args = {"/P", prefs};
  for (const char* n : {"a.tw", "b.tw", "c.tw"}) {
    writeBytes(run.dir() + "/" + n, "Debug 1\n");
    args.push_back(run.dir() + "/" + n);
  }
  const os::ProcessResult first = run.start(args, "wait-window 2\nclose\n", false);
  ASSERT_TRUE(first.ok()) << first.output;
  const os::ProcessResult second =
      run.start({"/P", prefs}, "wait-window 2\ndump 2 " + run.dir() + "/menu.txt\nclose\n", false);
  ASSERT_TRUE(second.ok()) << second.output;
  const std::string dump = readBytes(run.dir() + "/menu.txt");
  const std::string items = "menu     164  1)  " + run.dir() + "/c.tw\nmenu     165  2)  " + run.dir() +
                            "/b.tw\nmenu     166  3)  " + run.dir() + "/a.tw\n";
  EXPECT_NE(dump.find(items), std::string::npos) << dump;
}

// A file holding a line longer than the editor takes is refused with its message and leaves
// no tab, from the command line, through File/Open and when the session is restored; a file
// whose line is as long as the editor takes opens.
TEST(ProgramFiles, ALineLongerThanTheEditorTakesIsRefusedOnEveryRoad) {
  constexpr std::size_t kMaxSourceLineBytes = 64 << 10;  // the bound of ide/files/sources.h
  IdeRun run;
  const std::string over = run.dir() + "/over.tw", fits = run.dir() + "/fits.tw", prefs = run.dir() + "/p.prefs";
  const std::string overText = "Debug 1\n" + std::string(kMaxSourceLineBytes + 1, 'a') + "\n";
  const std::string fitsText = "Debug 1\n" + std::string(kMaxSourceLineBytes, 'b') + "\n";
  writeBytes(over, overText);
  writeBytes(fits, fitsText);
  writeBytes(prefs, "[Global]\r\nNoSplashScreen = 1\r\nAutoReload = 1\r\n");
  const std::string refusal = "Tarnwick\tThe file '" + over + "' is not opened: its line 2 holds " +
                              std::to_string(kMaxSourceLineBytes + 1) + " bytes, more than the " +
                              std::to_string(kMaxSourceLineBytes) + " bytes the editor takes in one line.\n";
  const bool xvfb = test::HaveXvfb();
  const os::ProcessResult first =
      run.start({"/P", prefs, over, fits},
                "answer 1 " + run.dir() + "/first.log\nwait-window 2\nanswer-file " + over + "\nkey Ctrl+O\n"
                "dump-editor " + run.dir() + "/first.txt\ngrab 2 " TW_BINARY_DIR "/ide-files-long-line-refused.png\nclose\n",
                xvfb);
  ASSERT_TRUE(first.ok()) << first.output;
  EXPECT_EQ(readBytes(run.dir() + "/first.log"), refusal + refusal);
  const std::string editor = readBytes(run.dir() + "/first.txt");
  EXPECT_EQ(editor.rfind("tab 1 of 1 \"fits.tw\"\n", 0), 0u) << editor.substr(0, 200);
  EXPECT_NE(editor.find("text \"Debug 1\\x0D\\x0Abbbb"), std::string::npos) << editor.substr(0, 200);
  EXPECT_EQ(readBytes(over), overText);
  // The restored session meets the line that fits.tw has grown since.
  writeBytes(fits, "Debug 1\n" + std::string(kMaxSourceLineBytes + 1, 'b'));
  const os::ProcessResult second =
      run.start({"/P", prefs}, "answer 1 " + run.dir() + "/second.log\nwait-window 2\ndump-editor " + run.dir() +
                                   "/second.txt\nclose\n",
                xvfb);
  ASSERT_TRUE(second.ok()) << second.output;
  EXPECT_NE(readBytes(run.dir() + "/second.log").find("The file '" + fits + "' is not opened: its line 2 holds "),
            std::string::npos);
  EXPECT_EQ(readBytes(run.dir() + "/second.txt").rfind("tab 1 of 1 \"<New>\"\n", 0), 0u);
}

// For a person to look at: the monitor's window over a file changed on disk, and the viewer.
TEST(ProgramFiles, MonitorWindowAndViewerPictures) {
  if (!test::HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
  IdeRun run;
  const std::string a = run.dir() + "/changed.tw", prefs = run.dir() + "/p.prefs";
  writeBytes(a, "Debug 1\n");
  writeBytes(prefs, "[Global]\r\nNoSplashScreen = 1\r\n");
  const os::ProcessResult r = run.start(
      {"/P", prefs, a},
      "wait-window 2\nwrite-file " + a + " Debug 1\\nDebug 2\\n\nwait-window 26 15000\ndump 26 " + run.dir() +
          "/monitor.txt\ngrab 26 " TW_BINARY_DIR "/ide-file-monitor.png\ngrab 2 " TW_BINARY_DIR
          "/ide-file-monitor-main.png\ngadget 26 528 0\ndump-editor " +
          run.dir() + "/editor.txt\ncommand 87\nwait-window 5\ngrab 5 " TW_BINARY_DIR "/ide-file-viewer.png\nclose 5\nclose\n",
      true);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string monitor = readBytes(run.dir() + "/monitor.txt");
  EXPECT_NE(monitor.find("The file 'changed.tw' has been modified on disk."), std::string::npos) << monitor;
  EXPECT_NE(readBytes(run.dir() + "/editor.txt").find("Debug 2"), std::string::npos);
}

}  // namespace
}  // namespace tw::ide
