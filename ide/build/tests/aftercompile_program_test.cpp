// The staged Tarnwick program after a compile: warnings of a source and of its include file in
// the warnings window and the error log, the double click into the include file, the stored
// geometry; a syntax error in a macro in the macro-error window. Under xvfb-run when it is
// there, so the grabs show the real windows.
#include "os/files.h"
#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/loopback.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

struct IdeRun {
  QTemporaryDir config, data, work;
  std::string dir() const { return work.path().toStdString(); }
  std::string prefs() const { return dir() + "/p.prefs"; }
  os::ProcessResult start(const std::vector<std::string>& files, const std::string& steps) {
    writeBytes(dir() + "/steps.txt", steps);
    // A port of its own: tests that run at the same time each start a web server.
    if (!os::pathExists(prefs()))
      writeBytes(prefs(), "[Global]\r\nNoSplashScreen = 1\r\n[CompilerDefaults]\r\nWebServerPort = " +
                              std::to_string(test::freeLoopbackPort()) + "\r\n");
    std::vector<std::string> arguments = {"/NOEXT", "/P", prefs()};
    arguments.insert(arguments.end(), files.begin(), files.end());
    os::ProcessOptions o = test::IdeProcessOptions({config.path().toStdString(), data.path().toStdString(),
                                                    dir() + "/steps.txt", arguments, test::HaveXvfb()});
    o.timeoutMs = 180000;
    return os::runProcess(o);
  }
  QString dump(const std::string& name) const { return QString::fromStdString(readBytes(dir() + "/" + name)); }
};

// The line of a gadget in a window dump, and whether the main menu's item is disabled.
QString GadgetLine(const QString& dump, const QString& kindAndNumber) {
  for (const QString& line : dump.split('\n'))
    if (line.trimmed().startsWith(kindAndNumber + " ")) return line;
  return {};
}
bool ItemDisabled(const QString& dump, int item) {
  const QRegularExpression re(QStringLiteral("^menu +%1 .*").arg(item), QRegularExpression::MultilineOption);
  return re.match(dump).captured(0).contains("(disabled)");
}

const std::string kReady = "wait-text 2 60000 Tarnwick 4.00 (\n";

TEST(AfterCompileProgram, WarningsOfASourceAndItsIncludeFile) {
  IdeRun run;
  const std::string d = run.dir();
  writeBytes(d + "/main.tw", "x = ValF(\"1\")\nXIncludeFile \"inc.twi\"\n");
  writeBytes(d + "/inc.twi", "y = ValF(\"2\")\n");
  const os::ProcessResult r = run.start(
      {d + "/main.tw"},
      kReady + "command 52\nwait-window 19 60000\n"
               "dump 19 " + d + "/warnings.txt\ngrab 19 " TW_BINARY_DIR "/ide-warnings-window.png\n"
               "dump 2 " + d + "/main.txt\ngrab 2 " TW_BINARY_DIR "/ide-main-window-log.png\n"
               "gadget 19 834 2 1\nwait-text 2 10000 y = ValF\n"
               "dump-editor " + d + "/include.txt\ndump 2 " + d + "/include-main.txt\n"
               "close 19\nkey Ctrl+Shift+Tab\ndump 2 " + d + "/back.txt\nclose\n");
  ASSERT_TRUE(r.ok()) << r.output;

  const QString warnings = run.dump("warnings.txt");
  EXPECT_TRUE(warnings.startsWith("window 19 \"Compiler Warnings\" 470x180")) << warnings.toStdString();
  EXPECT_NE(GadgetLine(warnings, "listicon 834").indexOf("columns=3 items=2"), -1) << warnings.toStdString();
  EXPECT_NE(GadgetLine(warnings, "button 835").indexOf("\"Close\""), -1);

  // The log: the first warning, the include file's line and its warning, then the totals.
  const QString main = run.dump("main.txt");
  const QString log = GadgetLine(main, "listview 4");
  EXPECT_NE(log.indexOf("items=4"), -1) << main.toStdString();
  EXPECT_NE(log.indexOf("] Compilation succeeded with 2 warning(s).\""), -1) << log.toStdString();
  EXPECT_FALSE(ItemDisabled(main, 73)) << main.toStdString();
  EXPECT_FALSE(ItemDisabled(main, 74));

  // The double click opened the include file at its line 1, selected whole; its log is empty.
  const QString include = run.dump("include.txt");
  EXPECT_NE(include.indexOf("inc.twi"), -1) << include.toStdString();
  EXPECT_NE(include.indexOf("caret 1:14"), -1) << "at the end of the selected line\n" << include.toStdString();
  const QString includeMain = run.dump("include-main.txt");
  EXPECT_NE(GadgetLine(includeMain, "listview 4").indexOf("items=0"), -1) << includeMain.toStdString();
  EXPECT_TRUE(ItemDisabled(includeMain, 73));
  EXPECT_TRUE(ItemDisabled(includeMain, 74));
  EXPECT_FALSE(ItemDisabled(includeMain, 72));

  // Back on main.tw its own lines come back.
  EXPECT_NE(GadgetLine(run.dump("back.txt"), "listview 4").indexOf("items=4"), -1) << run.dump("back.txt").toStdString();

  // Closing stored the four keys.
  const std::string prefs = readBytes(run.prefs());
  for (const char* key : {"WarningX = ", "WarningY = ", "WarningWidth = 470", "WarningHeight = 180"})
    EXPECT_NE(prefs.find(key), std::string::npos) << key << "\n" << prefs;
}

TEST(AfterCompileProgram, MacroErrorWindow) {
  IdeRun run;
  const std::string d = run.dir();
  writeBytes(d + "/m.tw",
             "Macro Bad(v)\n  If v : x = 1 : EndIf\n  For i = 1 To 3\n    y = = v\n  Next\nEndMacro\n"
             "Procedure P()\nEndProcedure\nBad(2)\n");
  const os::ProcessResult r = run.start(
      {d + "/m.tw"}, kReady + "answer 1\ncommand 52\nwait-window 18 60000\n"
                              "dump 18 " + d + "/macro.txt\ngrab 18 " TW_BINARY_DIR "/ide-macro-error-window.png\n"
                              "command 791 18\ndump 2 " + d + "/after.txt\nclose\n");
  ASSERT_TRUE(r.ok()) << r.output;
  const QString macro = run.dump("macro.txt");
  EXPECT_TRUE(macro.startsWith("window 18 \"Macro Error\" 450x300")) << macro.toStdString();
  // The view's text as the dump escapes it, against the golden file (TW_UPDATE_GOLDEN=1 rewrites it).
  const QString view = GadgetLine(macro, "scintilla 832");
  const qsizetype open = view.indexOf('"'), close = view.lastIndexOf('"');
  ASSERT_GT(close, open) << macro.toStdString();
  const std::string text = view.mid(open + 1, close - open - 1).toStdString();
  const std::string golden = TW_TESTDATA_DIR "/build/aftercompile/macro-expansion.txt";
  if (qEnvironmentVariableIsSet("TW_UPDATE_GOLDEN")) writeBytes(golden, text);
  EXPECT_EQ(text, readBytes(golden));
  EXPECT_EQ(run.dump("after.txt").indexOf("window 18"), -1);
}

}  // namespace
}  // namespace tw::ide
