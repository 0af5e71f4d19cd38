// Compile requests against the staged standby compiler: the lines sent are compared with
// golden transcripts (folders written as <tmp> and <src>), and the pages made are run.
#include "compilerequest.h"

#include "catalog.h"
#include "compiletarget.h"
#include "mainfilesettings.h"
#include "optionsblock.h"
#include "sourcefile.h"
#include "os/files.h"
#include "os/process.h"
#include "recording.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

using fakes::RecordingHost;
using fakes::RecordingOutput;

constexpr int kGuardMs = 60000;
QString C(const char* key) { return Language("Compiler", key); }

class FakeSources : public CompileRequestHost {
 public:
  CompileTarget* activeSource() override { return active; }
  bool saveSourceCopy(const QString& path) override {
    calls << "save copy";
    return os::writeFileAtomic(path.toStdString(), text.toStdString());
  }
  void runToolsForTrigger(int trigger, CompileTarget&) override { calls << "tools " + QString::number(trigger); }
  void openCompilerWindow() override {
    calls << "open window";
    session->CompilerBusy = true;
  }
  CompileOutput& output() override { return out; }
  void setActiveSourceModified() override { calls << "modified"; }
  void registerTempFile(const QString& path) override { temps << path; }
  void runCompiledApp(CompileTarget& t, int compiled) override { calls << "run " + t.RunOutputFile; }
  QString temporaryFolder() override { return tmp; }
  QString environment(const QString& name) override { return name == "TW_TEST" ? "hello from the test" : QString(); }
  bool readSourceSettings(CompileTarget& target, const QByteArray& bytes) override {
    return ReadMainFileSettings(target, bytes, settingsMode);
  }
  bool appendSourceSettings(const CompileTarget& target, const QString& path) override {
    calls << "append settings";
    return AppendMainFileSettings(target, path, settingsMode);
  }
  int saveSettingsMode() override { return settingsMode; }
  CompileTarget* openSource(const QString& path) override { return path == openPath ? openTarget : nullptr; }
  void markSourceCounted(CompileTarget&) override { calls << "counted"; }

  int settingsMode = 0;
  QString openPath;
  CompileTarget* openTarget = nullptr;

  CompilerSession* session = nullptr;
  CompileTarget* active = nullptr;
  QString text;
  QString tmp;
  QStringList calls, temps;
  struct Output : RecordingOutput {
    CompilerSession* session = nullptr;
    void closeCompilerWindow() override {
      RecordingOutput::closeCompilerWindow();
      session->CompilerBusy = false;
    }
    void clearCompilerBusy() override { session->CompilerBusy = false; }
  } out;
};

class Requests : public testing::Test {
 protected:
  void SetUp() override {
    session.host = &host;
    session.installationFolder = QString(TW_HOME_DIR) + "/";
    session.waits.startMs = kGuardMs;
    session.transcript = &sent;
    sources.session = &session;
    sources.out.session = &session;
    sources.tmp = QString::fromStdString(tmp.path()) + "/";
    sources.active = &source;
    // A new source's options, as the preferences give them.
    source.EnableDebugger = source.EnableXP = source.DPIAware = 1;
    session.StartCompiler(session.DefaultCompiler);
    ASSERT_TRUE(session.WaitCompilerReady(true));
  }
  void TearDown() override { session.StopCompiler(); }

  // The lines sent, with the test's folders named.
  QStringList Transcript() {
    QStringList lines;
    for (QString l : sent) {
      l.replace(QString::fromStdString(tmp.path()), "<tmp>");
      l.replace(QString::fromStdString(src.path()), "<src>");
      lines << l;
    }
    sent.clear();
    return lines;
  }
  std::string Run(const QString& html) {
    os::ProcessOptions o;
    o.program = "node";
    o.arguments = {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js",
                   (html.left(html.size() - 5) + ".js").toStdString()};
    o.timeoutMs = kGuardMs;
    return os::runProcess(o).output;
  }
  QString Src(const char* name) { return QString::fromStdString(src / name); }

  test::TempFolder tmp, src;
  RecordingHost host;
  CompilerSession session;
  QStringList sent;
  CompileTarget source;
  FakeSources sources;
};

TEST_F(Requests, UnsavedSourceCompilesIntoTheTemporaryFolderAndRuns) {
  sources.text = "Debug 1\nDebug \"two\"\n";
  CompileRunActiveSource(sources, session, false);
  EXPECT_EQ(Transcript(), (QStringList{"SOURCE\t<tmp>/QV_EditorOutput.qv", "TARGET\t<tmp>/Tarnwick_Compilation0.html",
                                       "JAVASCRIPTNAME\tTarnwick_Compilation0.js",
                                       "COMPILE\tPROGRESS\tWARNINGS\tDEBUGGER\tDPIAWARE\tXPSKIN"}));
  const QString html = sources.tmp + "Tarnwick_Compilation0.html";
  EXPECT_EQ(sources.calls, (QStringList{"save copy", "tools 3", "open window", "tools 4", "run " + html}));
  EXPECT_EQ(source.RunOutputFile, html);
  EXPECT_EQ(source.RunCompilerFolder, QString(TW_HOME_DIR) + "/compilers/");
  EXPECT_EQ(compileResults().LastOutputFile, html);
  EXPECT_EQ(compileResults().CompileFile, sources.tmp + "QV_EditorOutput.qv");
  EXPECT_EQ(sources.temps, (QStringList{html, sources.tmp + "Tarnwick_Compilation0.js"}));
  EXPECT_EQ(sources.out.shown(), QStringList{"close window"});
  EXPECT_EQ(Run(html), "1\ntwo\n");
  EXPECT_EQ(source.LineCount, 2);
  EXPECT_FALSE(session.CompilerBusy);

  // The next compile deletes the last output first and takes the free name again.
  sources.calls.clear();
  CompileRunActiveSource(sources, session, false);
  EXPECT_EQ(Transcript()[1], "TARGET\t<tmp>/Tarnwick_Compilation0.html");
  EXPECT_TRUE(os::isRegularFile(html.toStdString()));
}

TEST_F(Requests, SavedSourceWithConstantsAndVersionFields) {
  source.FileName = Src("game.tw");
  source.CompileSourceDirectory = 1;
  source.ConstantCount = 2;
  source.Constants[0] = "#GREETING = $TW_TEST";
  source.ConstantEnabled[0] = 1;
  source.Constants[1] = "#OFF = 1";
  source.EnableCompileCount = 1;
  source.CompileCount = 4;
  source.IncludeVersionInfo = 1;
  source.VersionField[0] = "1.0.%COMPILECOUNT";
  source.VersionField[3] = "%SOURCE for %OS";
  source.WebAppName = "Game";
  source.WindowTheme = "Blue";
  sources.text = "Debug #GREETING\nDebug #QV_Editor_ProductName\nDebug #QV_Editor_CompileCount\n";
  CompileRunActiveSource(sources, session, false);
  QStringList expected = {"SOURCE\t<tmp>/QV_EditorOutput.qv", "TARGET\t<src>/Tarnwick_Compilation0.html",
                          "JAVASCRIPTNAME\tTarnwick_Compilation0.js", "INCLUDEPATH\t<src>/",
                          "SOURCEALIAS\t<src>/game.tw", "APPNAME\tGame", "WINDOWTHEME\tBlue",
                          "CONSTANT\tQV_Editor_CompileCount=4"};
  const char* names[] = {"FileVersionNumeric", "ProductVersionNumeric", "CompanyName", "ProductName", "ProductVersion",
                         "FileVersion", "FileDescription", "InternalName", "OriginalFilename", "LegalCopyright",
                         "LegalTrademarks", "PrivateBuild", "SpecialBuild", "Email", "Website"};
  for (int i = 0; i < 15; ++i)
    expected << QString("CONSTANT\tQV_Editor_%1=%2").arg(names[i], i == 0 ? "1.0.4" : i == 3 ? "game.tw for Linux" : "");
  expected << "CONSTANT\tGREETING=hello from the test" << "COMPILE\tPROGRESS\tWARNINGS\tDEBUGGER\tDPIAWARE\tXPSKIN";
  EXPECT_EQ(Transcript(), expected);
  EXPECT_EQ(Run(Src("Tarnwick_Compilation0.html")), "hello from the test\ngame.tw for Linux\n4\n");
  // The compile was counted; the source is marked modified, not saved.
  EXPECT_EQ(source.CompileCount, 5);
  EXPECT_EQ(sources.calls.last(), "modified");
}

struct DebuggerCase {
  const char* why;
  bool enabled;
  DebuggerChoice choice;
  bool sent;
};

void PrintTo(const DebuggerCase& c, std::ostream* os) { *os << c.why; }

class DebuggerChoiceTest : public Requests, public testing::WithParamInterface<DebuggerCase> {};
TEST_P(DebuggerChoiceTest, CompileLine) {
  source.EnableDebugger = GetParam().enabled;
  sources.text = "x = 1\n";
  CompileRunActiveSource(sources, session, false, GetParam().choice);
  const QString line = Transcript().last();
  EXPECT_EQ(line.contains("\tDEBUGGER"), GetParam().sent) << line.toStdString();
}
INSTANTIATE_TEST_SUITE_P(Table, DebuggerChoiceTest,
                         testing::Values(DebuggerCase{"55, off", false, {true, false}, true},
                                         DebuggerCase{"55, on", true, {true, false}, true},
                                         DebuggerCase{"56, on", true, {false, true}, false},
                                         DebuggerCase{"56, off", false, {false, true}, false},
                                         DebuggerCase{"52, on", true, {}, true},
                                         DebuggerCase{"52, off", false, {}, false}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(Requests, ErrorsWarningsAndSyntaxCheck) {
  const QString line = C("ErrorLine");
  sources.text = "a = 1\nb = 2\nc = = 3\n";
  CompileRunActiveSource(sources, session, false);
  QStringList shown = sources.out.shown();
  ASSERT_GE(shown.size(), 3);
  EXPECT_EQ(shown[0], "close window");
  EXPECT_EQ(shown[1], "goto  3");
  EXPECT_EQ(shown[2], "log [COMPILER] " + line + " 3: Syntax error.");
  EXPECT_TRUE(source.RunOutputFile.isEmpty());
  EXPECT_FALSE(session.CompilerBusy);

  // An error in an include file opens that file at its line.
  test::writeBytes(src / "inc.twi", "x = 1\ny = = 2\n");
  source.FileName = Src("main.tw");
  sources.text = "XIncludeFile \"inc.twi\"\n";
  sources.out.calls.clear();
  CompileRunActiveSource(sources, session, false);
  shown = sources.out.shown();
  ASSERT_GE(shown.size(), 2);
  EXPECT_EQ(shown[0], "close window");
  EXPECT_EQ(shown[1], "goto " + Src("inc.twi") + " 2");

  // A warning: the totals line.
  sources.text = "CompilerWarning \"look\"\n";
  sources.out.calls.clear();
  CompileRunActiveSource(sources, session, false);
  EXPECT_TRUE(sources.out.calls.contains("log " + LanguagePattern("Compiler", "WarningTotals", "%warnings%", "1")))
      << sources.out.calls.join("\n").toStdString();

  // A syntax check runs nothing and logs the line count.
  sources.text = "a = 1\nb = 2\nc = 3\n";
  sources.out.calls.clear();
  sources.calls.clear();
  CompileRunActiveSource(sources, session, true);
  EXPECT_TRUE(Transcript().last().endsWith("\tCHECKSYNTAX"));
  EXPECT_EQ(sources.out.shown(), (QStringList{"close window", "log [COMPILER] Syntax check finished (3 lines)"}));
  EXPECT_FALSE(sources.calls.join(' ').contains("run "));
}

// A source that names a main file compiles the main file with the main file's settings, in
// each of the three places they can be kept.
class MainFileTest : public Requests, public testing::WithParamInterface<int> {};
TEST_P(MainFileTest, SettingsOfTheMainFile) {
  const int mode = GetParam();
  sources.settingsMode = mode;
  SourceFile main;
  main.FileName = Src("main.tw");
  main.Optimizer = main.EnableXP = main.DPIAware = 1;
  main.EnableCompileCount = 1;
  main.CompileCount = 6;
  main.ConstantCount = 1;
  main.Constants[0] = "#GREETING = $TW_TEST";
  main.ConstantEnabled[0] = 1;
  OptionsSettings settings;
  settings.SaveSettingsMode = mode;
  const SettingsOutput block = SaveSourceSettings(main, true, false, settings, EditorSnapshot{});
  test::writeBytes(src / "main.tw", "Debug #GREETING\nDebug #QV_Editor_CompileCount\n" + block.block);
  QString error;
  ASSERT_TRUE(WriteSideFile(block, &error)) << error.toStdString();

  source.FileName = Src("part.twi");
  source.UseMainFile = 1;
  source.MainFile = "main.tw";
  source.EnableDebugger = 1;  // the active source's own choice counts, not the main file's
  CompileRunActiveSource(sources, session, false);
  const QStringList expected = {"SOURCE\t<tmp>/QV_EditorOutput.qv", "TARGET\t<tmp>/Tarnwick_Compilation0.html",
                                "JAVASCRIPTNAME\tTarnwick_Compilation0.js", "INCLUDEPATH\t<src>/",
                                "SOURCEALIAS\t<src>/main.tw", "CONSTANT\tQV_Editor_CompileCount=6",
                                "CONSTANT\tGREETING=hello from the test",
                                "COMPILE\tPROGRESS\tWARNINGS\tOPTIMIZER\tDEBUGGER\tDPIAWARE\tXPSKIN"};
  EXPECT_EQ(Transcript(), expected);
  EXPECT_EQ(sources.calls.contains("append settings"), mode != 0);
  EXPECT_EQ(Run(sources.tmp + "Tarnwick_Compilation0.html"), "hello from the test\n6\n");
  // The count is written into the file that holds the main file's settings.
  const std::string holder = mode == 0 ? src / "main.tw" : mode == 1 ? src / "main.tw.cfg" : src / "project.cfg";
  EXPECT_NE(test::readBytes(holder).find("EnableCompileCount = 7"), std::string::npos) << test::readBytes(holder);
  EXPECT_EQ(source.RunOutputFile, sources.tmp + "Tarnwick_Compilation0.html");

  // Open in a tab, the main file's own record counts instead.
  CompileTarget open;
  sources.openPath = Src("main.tw");
  sources.openTarget = &open;
  CompileRunActiveSource(sources, session, false);
  EXPECT_EQ(open.CompileCount, 1);
  EXPECT_EQ(sources.calls.last(), "counted");
  // A syntax check never counts.
  CompileRunActiveSource(sources, session, true);
  EXPECT_EQ(open.CompileCount, 1);
}
INSTANTIATE_TEST_SUITE_P(Modes, MainFileTest, testing::Values(0, 1, 2));

TEST_F(Requests, UnreadableMainFile) {
  source.FileName = Src("part.twi");
  source.UseMainFile = 1;
  source.MainFile = "missing.tw";
  CompileRunActiveSource(sources, session, false);
  EXPECT_EQ(sources.out.calls,
            (QStringList{"box Tarnwick [" + C("ReadMainError") + "\r\nmissing.tw] 16", "focus editor"}));
  EXPECT_TRUE(Transcript().isEmpty());
}

TEST_F(Requests, NotReadyOrBusyAnswersNotReady) {
  session.CompilerBusy = true;
  sources.text = "x = 1\n";
  CompileRunActiveSource(sources, session, false);
  EXPECT_EQ(sources.out.calls, (QStringList{"box Tarnwick [" + C("NotReady") + "] 0", "focus editor"}));
  EXPECT_TRUE(Transcript().isEmpty());
  session.CompilerBusy = false;
  session.StopCompiler();
  sources.out.calls.clear();
  CompileRunActiveSource(sources, session, false);
  EXPECT_EQ(sources.out.calls.size(), 2);
}

TEST_F(Requests, AnOptionWithALineBreakIsNotSent) {
  source.WindowTheme = "Blue\nCOMPILE";
  sources.text = "x = 1\n";
  CompileRunActiveSource(sources, session, false);
  EXPECT_TRUE(Transcript().isEmpty());
  ASSERT_EQ(sources.out.calls.size(), 3);
  EXPECT_TRUE(sources.out.calls[1].contains("WINDOWTHEME"));
  EXPECT_FALSE(session.CompilerBusy);
  // The compiler is still in step.
  QStringList items;
  EXPECT_TRUE(session.CompilerProcess.queryList("STRUCTURELIST", kGuardMs, items));
}

}  // namespace
}  // namespace tw::ide
