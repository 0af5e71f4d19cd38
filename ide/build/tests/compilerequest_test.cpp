// Compile requests against the staged standby compiler: the lines sent are compared with
// golden transcripts (folders written as <tmp> and <src>), and the pages made are run.
#include "compilerequest.h"
#include "targetfile.h"
#include "buildtargets.h"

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

#include <csignal>

namespace tw::ide {
namespace {

using fakes::RecordingHost;
using fakes::RecordingOutput;

// One bound, in milliseconds, for starting the compiler, for a node run and for a direct query, so
// a hung process ends a test after a minute instead of blocking the suite.
constexpr int kGuardMs = 60000;
// Expected messages are looked up by key, so a reworded text does not break a test; only the
// choice of message and its filled-in values are checked.
QString C(const char* key) { return Language("Compiler", key); }

// Stands in for the editor. Most calls are only noted in calls, in the order they come, while
// writing the source copy and reading or appending settings do real work on disk, because the
// compiler and the later checks need those files.
class FakeSources : public CompileRequestHost {
 public:
  CompileTarget* activeSource() override { return active; }
  // Writes text, not the file named by the active source, so a test sets text to decide what is
  // compiled from the editor.
  bool saveSourceCopy(const QString& path) override {
    calls << "save copy";
    return os::writeFileAtomic(path.toStdString(), text.toStdString());
  }
  void runToolsForTrigger(int trigger, CompileTarget&) override { calls << "tools " + QString::number(trigger); }
  // Opening the window marks the session busy and closeCompilerWindow in Output clears it again.
  // The tests' checks that CompilerBusy is false afterwards depend on this pair.
  void openCompilerWindow() override {
    calls << "open window";
    session->CompilerBusy = true;
  }
  CompileOutput& output() override { return out; }
  void setActiveSourceModified() override { calls << "modified"; }
  void registerTempFile(const QString& path) override { temps << path; }
  // Nothing is started here: the page is only noted, and a test that wants its output passes the
  // page to Run itself.
  void runCompiledApp(CompileTarget& t, int compiled) override { calls << "run " + t.RunOutputFile; }
  QString temporaryFolder() override { return tmp; }
  // A single variable exists. A constant given as $TW_TEST must therefore arrive at the compiler
  // as "hello from the test", and any other name gives an empty string.
  QString environment(const QString& name) override { return name == "TW_TEST" ? "hello from the test" : QString(); }
  // The real parser is used with the mode under test, so the settings must have been written where
  // that mode looks for them.
  bool readSourceSettings(CompileTarget& target, const QByteArray& bytes) override {
    return ReadMainFileSettings(target, bytes, settingsMode);
  }
  bool appendSourceSettings(const CompileTarget& target, const QString& path) override {
    calls << "append settings";
    return AppendMainFileSettings(target, path, settingsMode);
  }
  int saveSettingsMode() override { return settingsMode; }
  // Answers only for exactly openPath. With the defaults every path counts as not open, and the
  // main file's settings have to come from disk.
  CompileTarget* openSource(const QString& path) override { return path == openPath ? openTarget : nullptr; }
  void markSourceCounted(CompileTarget&) override { calls << "counted"; }

  // Where settings are kept: 0 in the source itself, 1 in a .cfg file beside it named after the
  // source, 2 in the folder's project.cfg.
  int settingsMode = 0;
  QString openPath;
  CompileTarget* openTarget = nullptr;

  // Borrowed, like the pointers in this class generally; the fixture sets it before any compile,
  // and openCompilerWindow uses it without a check.
  CompilerSession* session = nullptr;
  CompileTarget* active = nullptr;
  QString text;
  QString tmp;
  QString project;
  QString projectFolder() override { return project; }
  QStringList calls, temps;
  // Adds to the recorder the effects on the session that a compile relies on. It has its own
  // session pointer, which must be set again whenever out is replaced by a new object.
  struct Output : RecordingOutput {
    CompilerSession* session = nullptr;
    void closeCompilerWindow() override {
      RecordingOutput::closeCompilerWindow();
      session->CompilerBusy = false;
    }
    void clearCompilerBusy() override { session->CompilerBusy = false; }
    int addBuildWarning(const QString& file, int line, int isWarning) override {
      // The base class notes the call for the tests; the entry is also put in the shared warning
      // list, since the caller is given its index there: the first entry yields 0.
      RecordingOutput::addBuildWarning(file, line, isWarning);
      BuildWarnings().push_back({file, line, isWarning});
      return int(BuildWarnings().size()) - 1;
    }
  } out;
};

// Each test gets its own running compiler, two empty folders and a source with no file name. The
// session talks to the real process, and what it sends is kept in sent for comparison.
class Requests : public testing::Test {
 protected:
  void SetUp() override {
    session.host = &host;
    session.installationFolder = QString(TW_HOME_DIR) + "/";
    session.waits.startMs = kGuardMs;
    // The session writes through this pointer, so sent must live as long as lines can be sent.
    session.transcript = &sent;
    sources.session = &session;
    sources.out.session = &session;
    // The trailing slash is part of the value: file names are joined to the folder directly, as in
    // sources.tmp + "QV_EditorOutput.qv".
    sources.tmp = QString::fromStdString(tmp.path()) + "/";
    sources.active = &source;
    // A new source's options, as the preferences give them.
    source.EnableDebugger = source.EnableXP = source.DPIAware = 1;
    session.StartCompiler(session.DefaultCompiler);
    // A fatal failure in SetUp makes the test body be skipped, so no test goes on with a compiler
    // that never became ready.
    ASSERT_TRUE(session.WaitCompilerReady(true));
  }
  // Ends the process while sent and host still exist. The session keeps pointers to both, and
  // sent, declared after it, is destroyed first.
  void TearDown() override { session.StopCompiler(); }

  // The lines sent, with the test's folders named.
  QStringList Transcript() {
    QStringList lines;
    // Taken by value, because the folder names are replaced in the copy. The random folder paths
    // would otherwise make the golden lines differ on each run.
    for (QString l : sent) {
      l.replace(QString::fromStdString(tmp.path()), "<tmp>");
      l.replace(QString::fromStdString(src.path()), "<src>");
      lines << l;
    }
    // Reading empties the record, so a second call returns just the lines sent since the first. A
    // test that needs the lines twice must keep the list.
    sent.clear();
    return lines;
  }
  // Runs the script that belongs to a page: the five characters of ".html" are cut and ".js" is
  // added, so "page.html" gives "page.js". It works only where the script has the page's base name
  // and folder.
  std::string Run(const QString& html) {
    os::ProcessOptions o;
    o.program = "node";
    o.arguments = {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js",
                   (html.left(html.size() - 5) + ".js").toStdString()};
    o.timeoutMs = kGuardMs;
    return os::runProcess(o).output;
  }
  QString Src(const char* name) { return QString::fromStdString(src / name); }

  // tmp takes the source copy and temporary pages; src plays the user's source or project folder.
  // Keeping them apart lets a transcript show which of the two a path was built from.
  test::TempFolder tmp, src;
  RecordingHost host;
  CompilerSession session;
  QStringList sent;
  CompileTarget source;
  FakeSources sources;
};

TEST_F(Requests, UnsavedSourceCompilesIntoTheTemporaryFolderAndRuns) {
  sources.text = "Debug 1\nDebug \"two\"\n";
  // The third argument asks for a syntax check; false compiles fully and runs the result.
  CompileRunActiveSource(sources, session, false);
  EXPECT_EQ(Transcript(), (QStringList{"SOURCE\t<tmp>/QV_EditorOutput.qv", "TARGET\t<tmp>/Tarnwick_Compilation0.html",
                                       "JAVASCRIPTNAME\tTarnwick_Compilation0.js",
                                       "COMPILE\tPROGRESS\tWARNINGS\tDEBUGGER\tDPIAWARE\tXPSKIN"}));
  const QString html = sources.tmp + "Tarnwick_Compilation0.html";
  // The order matters here: the copy must exist before the tools of trigger 3 can work on it, and
  // trigger 4 comes after the compile but before the run.
  EXPECT_EQ(sources.calls, (QStringList{"save copy", "tools 3", "open window", "tools 4", "run " + html}));
  EXPECT_EQ(source.RunOutputFile, html);
  EXPECT_EQ(source.RunCompilerFolder, QString(TW_HOME_DIR) + "/compilers/");
  EXPECT_EQ(compileResults().LastOutputFile, html);
  EXPECT_EQ(compileResults().CompileFile, sources.tmp + "QV_EditorOutput.qv");
  // Both the page and its script are registered as temporary; registering the page alone would
  // leave the script behind.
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
  // Moves the output beside the source: TARGET is expected under <src>, while the compiled copy
  // stays under <tmp>.
  source.CompileSourceDirectory = 1;
  source.ConstantCount = 2;
  source.Constants[0] = "#GREETING = $TW_TEST";
  source.ConstantEnabled[0] = 1;
  // The second constant is not switched on, and the transcript must hold no line for OFF even
  // though ConstantCount includes it.
  source.Constants[1] = "#OFF = 1";
  source.EnableCompileCount = 1;
  // The compile sends the count as it stands and raises it afterwards: 4 goes into the constant
  // and into %COMPILECOUNT, giving "1.0.4", and the field holds 5 at the end.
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
  // The position in this list is the index in VersionField, so fields 0 and 3 set above belong to
  // FileVersionNumeric and ProductName. It is also the order in which the lines are sent.
  const char* names[] = {"FileVersionNumeric", "ProductVersionNumeric", "CompanyName", "ProductName", "ProductVersion",
                         "FileVersion", "FileDescription", "InternalName", "OriginalFilename", "LegalCopyright",
                         "LegalTrademarks", "PrivateBuild", "SpecialBuild", "Email", "Website"};
  // All fifteen fields are sent once version info is on; the thirteen left empty still give a line
  // ending in "=". Both values go into one arg call, so a percent sign in a value cannot be taken
  // for a place marker.
  for (int i = 0; i < 15; ++i)
    expected << QString("CONSTANT\tQV_Editor_%1=%2").arg(names[i], i == 0 ? "1.0.4" : i == 3 ? "game.tw for Linux" : "");
  // The user's own constants follow the editor's. "#GREETING = $TW_TEST" loses its "#" and the
  // blanks around "=", and its value is replaced by the environment's answer.
  expected << "CONSTANT\tGREETING=hello from the test" << "COMPILE\tPROGRESS\tWARNINGS\tDEBUGGER\tDPIAWARE\tXPSKIN";
  EXPECT_EQ(Transcript(), expected);
  EXPECT_EQ(Run(Src("Tarnwick_Compilation0.html")), "hello from the test\ngame.tw for Linux\n4\n");
  // The compile was counted; the source is marked modified, not saved.
  EXPECT_EQ(source.CompileCount, 5);
  // Being last also shows that the change is marked after the run, not before the compile.
  EXPECT_EQ(sources.calls.last(), "modified");
}

struct DebuggerCase {
  const char* why;
  bool enabled;
  // Two flags that override the source's own setting: {true, false} turns the debugger on, {false,
  // true} turns it off, and {} leaves the decision to the source.
  DebuggerChoice choice;
  bool sent;
};

// Found by googletest through the type's namespace, so a failure names the case instead of
// printing the struct's bytes.
void PrintTo(const DebuggerCase& c, std::ostream* os) { *os << c.why; }

class DebuggerChoiceTest : public Requests, public testing::WithParamInterface<DebuggerCase> {};
TEST_P(DebuggerChoiceTest, CompileLine) {
  source.EnableDebugger = GetParam().enabled;
  sources.text = "x = 1\n";
  CompileRunActiveSource(sources, session, false, GetParam().choice);
  // The COMPILE line is sent last and carries the options as tab-separated words, hence the tab in
  // the search below.
  const QString line = Transcript().last();
  EXPECT_EQ(line.contains("\tDEBUGGER"), GetParam().sent) << line.toStdString();
}
// Tests are named by index because the labels hold blanks and commas, which googletest does not
// accept in test names.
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
  // Fatal, because the entries are read by index right after; with a shorter list those reads
  // would be out of range.
  ASSERT_GE(shown.size(), 3);
  EXPECT_EQ(shown[0], "close window");
  // The two blanks enclose an empty file name, meaning the source being edited; an error in
  // another file puts that file's path there, as in the include case below.
  EXPECT_EQ(shown[1], "goto  3");
  EXPECT_EQ(shown[2], "log [COMPILER] " + line + " 3: Syntax error.");
  EXPECT_TRUE(source.RunOutputFile.isEmpty());
  EXPECT_FALSE(session.CompilerBusy);

  // An error in an include file opens that file at its line.
  test::writeBytes(src / "inc.twi", "x = 1\ny = = 2\n");
  // Giving the source a place in src is what lets the relative include be found, since the
  // compiled copy lies in another folder.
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
  // Both recorders only ever grow, so each further part of this test clears what it is about to
  // check.
  sources.out.calls.clear();
  CompileRunActiveSource(sources, session, false);
  EXPECT_TRUE(sources.out.calls.contains("log " + LanguagePattern("Compiler", "WarningTotals", "%warnings%", "1")))
      << sources.out.calls.join("\n").toStdString();

  // A syntax check runs nothing and logs the line count.
  sources.text = "a = 1\nb = 2\nc = 3\n";
  sources.out.calls.clear();
  sources.calls.clear();
  CompileRunActiveSource(sources, session, true);
  // Checking syntax sends the usual request with one more word at the end of the COMPILE line.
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
  // The settings are written by the same code that saves a source, so the test covers the way out
  // and back in. The block text goes behind the source and WriteSideFile is called in every mode;
  // the mode decides which file ends up holding the settings.
  const SettingsOutput block = SaveSourceSettings(main, true, false, settings, EditorSnapshot{});
  test::writeBytes(src / "main.tw", "Debug #GREETING\nDebug #QV_Editor_CompileCount\n" + block.block);
  QString error;
  ASSERT_TRUE(WriteSideFile(block, &error)) << error.toStdString();

  source.FileName = Src("part.twi");
  source.UseMainFile = 1;
  // Relative to the folder of the source that names it, so the alias below is expected as
  // <src>/main.tw.
  source.MainFile = "main.tw";
  source.EnableDebugger = 1;  // the active source's own choice counts, not the main file's
  CompileRunActiveSource(sources, session, false);
  // OPTIMIZER can only come from the main file and DEBUGGER only from the active source, so the
  // last line shows both sets of settings being combined. The output goes to <tmp>, as for a
  // source without CompileSourceDirectory.
  const QStringList expected = {"SOURCE\t<tmp>/QV_EditorOutput.qv", "TARGET\t<tmp>/Tarnwick_Compilation0.html",
                                "JAVASCRIPTNAME\tTarnwick_Compilation0.js", "INCLUDEPATH\t<src>/",
                                "SOURCEALIAS\t<src>/main.tw", "CONSTANT\tQV_Editor_CompileCount=6",
                                "CONSTANT\tGREETING=hello from the test",
                                "COMPILE\tPROGRESS\tWARNINGS\tOPTIMIZER\tDEBUGGER\tDPIAWARE\tXPSKIN"};
  EXPECT_EQ(Transcript(), expected);
  // In mode 0 the copied main file already carries its settings. In modes 1 and 2 they lie outside
  // it and are appended to the copy.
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
  // The message gives the name as the source states it, not the full path, and the focus returns
  // to the editor after the box. Nothing has been sent by then, so the compiler stays usable.
  EXPECT_EQ(sources.out.calls,
            (QStringList{"box Tarnwick [" + C("ReadMainError") + "\r\nmissing.tw] 16", "focus editor"}));
  EXPECT_TRUE(Transcript().isEmpty());
}

TEST_F(Requests, NotReadyOrBusyAnswersNotReady) {
  // Set by hand to look like a compile under way; the request has to be turned down before any
  // line reaches the compiler.
  session.CompilerBusy = true;
  sources.text = "x = 1\n";
  CompileRunActiveSource(sources, session, false);
  EXPECT_EQ(sources.out.calls, (QStringList{"box Tarnwick [" + C("NotReady") + "] 0", "focus editor"}));
  EXPECT_TRUE(Transcript().isEmpty());
  session.CompilerBusy = false;
  // The second way of not being ready: no process at all. It must give the same two steps, a box
  // and the focus.
  session.StopCompiler();
  sources.out.calls.clear();
  CompileRunActiveSource(sources, session, false);
  EXPECT_EQ(sources.out.calls.size(), 2);
}

TEST_F(Requests, AnOptionWithALineBreakIsNotSent) {
  // Sent as it is, this value would become two lines, the second being a COMPILE command of its
  // own.
  source.WindowTheme = "Blue\nCOMPILE";
  sources.text = "x = 1\n";
  CompileRunActiveSource(sources, session, false);
  // Empty, not merely lacking the bad line: an option that cannot be sent holds back the whole
  // request, so the compiler is not left with half of one.
  EXPECT_TRUE(Transcript().isEmpty());
  ASSERT_EQ(sources.out.calls.size(), 3);
  EXPECT_TRUE(sources.out.calls[1].contains("WINDOWTHEME"));
  EXPECT_FALSE(session.CompilerBusy);
  // The compiler is still in step.
  QStringList items;
  // An ordinary query still gets its answer, which it would not if stray lines had been left
  // unread on either side.
  EXPECT_TRUE(session.CompilerProcess.queryList("STRUCTURELIST", kGuardMs, items));
}


// ---- a target compiled into its own file ----------------------------------------------------

class TargetFiles : public Requests {
 protected:
  void SetUp() override {
    // Must come first, since it starts the compiler and sets active to the fixture's source, which
    // is then taken away below. A fatal failure in there leaves only that call; the rest of this
    // function still runs.
    Requests::SetUp();
    sources.project = QString::fromStdString(src.path()) + "/";
    // A project's target has to compile with no source open at all.
    sources.active = nullptr;
    target.IsProject = 1;
    target.Name = "web";
    target.MainFile = "main.tw";
    target.DPIAware = 1;
    test::writeBytes(src / "main.tw", "Debug 42\n");
  }
  CompileTarget target;
};

struct TargetFileCase {
  const char* name;
  // Applied to the fixture's target, which is new for each test, so each case lists only what
  // differs from a plain web target with DPIAware on.
  std::function<void(CompileTarget&)> set;
  int settingsMode;
  QStringList transcript;
};
void PrintTo(const TargetFileCase& c, std::ostream* os) { *os << c.name; }

class TargetFileTranscripts : public TargetFiles, public testing::WithParamInterface<TargetFileCase> {};
TEST_P(TargetFileTranscripts, SendTheLinesInOrder) {
  const TargetFileCase& c = GetParam();
  c.set(target);
  sources.settingsMode = c.settingsMode;
  // The last argument asks for a syntax check. OwnOutput writes to the file the target names,
  // TemporaryOutput to a free name in the temporary folder.
  CreateExecutable(sources, session, target, OwnOutput, true, false);
  EXPECT_EQ(Transcript(), c.transcript);
  // The copy that was compiled: the file as it is, with the target's block only when the
  // settings are kept outside the sources.
  const std::string copy = test::readBytes(tmp / "QV_EditorOutput.qv");
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // beginning of the file.
  EXPECT_EQ(copy.rfind("Debug 42\n", 0), 0u);
  // "Debug 42\n" is 9 bytes long: in mode 0 the copy is exactly that, and anything longer is the
  // appended settings block.
  EXPECT_EQ(copy.size() > 9, c.settingsMode != 0) << copy;
  EXPECT_EQ(sources.calls.contains("append settings"), c.settingsMode != 0);
  EXPECT_EQ(compileResults().CompileFile, sources.tmp + "QV_EditorOutput.qv");
}
INSTANTIATE_TEST_SUITE_P(
    Golden, TargetFileTranscripts,
    testing::Values(
        TargetFileCase{"web_library_copied",
                       [](CompileTarget& t) {
                         // A relative output belongs to the project folder and is expected as
                         // <src>/out/page.html; the next case has an absolute path, which is sent
                         // unchanged.
                         t.HtmlFilename = "out/page.html";
                         t.JavaScriptFilename = "page.js";
                         t.CopyJavaScriptLibrary = 1;
                         t.WebAppName = "Game";
                         t.WindowTheme = "Blue";
                         // For a web target this setting alone puts DEBUGGER on the COMPILE line;
                         // EnableDebugger is 0 here to prove it has no say.
                         t.WebAppEnableDebugger = 1;
                         t.EnableDebugger = 0;
                       },
                       0,
                       {"JAVASCRIPTNAME\tpage.js", "JAVASCRIPTLIBRARYPATH\ttarnwick",
                        "COPYJAVASCRIPTLIBRARYPATH\ttarnwick", "WINDOWTHEME\tBlue", "APPNAME\tGame",
                        "SOURCE\t<tmp>/QV_EditorOutput.qv", "TARGET\t<src>/out/page.html", "INCLUDEPATH\t<src>/",
                        "SOURCEALIAS\t<src>/main.tw", "COMPILE\tPROGRESS\tWARNINGS\tDEBUGGER\tDPIAWARE"}},
        TargetFileCase{"web_own_library_settings_outside",
                       [](CompileTarget& t) {
                         t.HtmlFilename = "/abs/page.html";
                         // Replaces the default library path "tarnwick". With no script name set,
                         // the JAVASCRIPTNAME line is left out too.
                         t.JavaScriptPath = "lib/";
                         t.EnableResourceDirectory = 1;
                         t.ResourceDirectory = "res";
                         // Made absolute from the project folder, whereas the resource directory
                         // above goes out as written.
                         t.LinkerOptions = "link.txt";
                         t.EnableExeConstant = 1;
                       },
                       1,
                       {"JAVASCRIPTLIBRARYPATH\tlib/", "RESOURCEDIRECTORY\tres", "SOURCE\t<tmp>/QV_EditorOutput.qv",
                        "TARGET\t/abs/page.html", "INCLUDEPATH\t<src>/", "SOURCEALIAS\t<src>/main.tw",
                        "LINKER\t<src>/link.txt", "CONSTANT\tQV_Editor_CreateExecutable=1",
                        "COMPILE\tPROGRESS\tWARNINGS\tDPIAWARE"}},
        TargetFileCase{"android",
                       [](CompileTarget& t) {
                         // With this kind the Android fields are used: the target becomes
                         // <src>/game.apk and the HtmlFilename set below must not show up in any
                         // line.
                         t.AppKind = 2;
                         t.AndroidAppOutput = "game.apk";
                         t.AndroidAppName = "Game";
                         t.AndroidAppIcon = "icon.png";
                         t.AndroidAppVersion = "1.2";
                         t.AndroidAppCode = 3;
                         t.AndroidAppPackageID = "com.example.game";
                         t.AndroidAppStartupColor = "#FFFFFF";
                         t.AndroidAppOrientation = 2;
                         // Its switch is not set, so no RESOURCEDIRECTORY line is expected.
                         t.AndroidAppResourceDirectory = "unused";
                         t.GadgetTheme = "claro";
                         t.HtmlFilename = "not/this.html";
                       },
                       0,
                       {"APPCODE\t3", "STARTUPCOLOR\t#FFFFFF", "GADGETTHEME\tclaro", "APPNAME\tGame", "ICON\ticon.png",
                        "APPVERSION\t1.2", "PACKAGEID\tcom.example.game", "ORIENTATION\tLANDSCAPE",
                        "SOURCE\t<tmp>/QV_EditorOutput.qv", "TARGET\t<src>/game.apk", "INCLUDEPATH\t<src>/",
                        "SOURCEALIAS\t<src>/main.tw", "COMPILE\tPROGRESS\tWARNINGS\tANDROID\tDPIAWARE"}},
        TargetFileCase{"shared_library_format",
                       [](CompileTarget& t) {
                         t.HtmlFilename = "lib.html";
                         // Adds DLL as the last word of the COMPILE line; the other lines are
                         // those of a plain web target.
                         t.ExecutableFormat = 2;
                         t.Optimizer = 1;
                       },
                       1,
                       {"JAVASCRIPTLIBRARYPATH\ttarnwick", "SOURCE\t<tmp>/QV_EditorOutput.qv", "TARGET\t<src>/lib.html",
                        "INCLUDEPATH\t<src>/", "SOURCEALIAS\t<src>/main.tw",
                        "COMPILE\tPROGRESS\tWARNINGS\tOPTIMIZER\tDPIAWARE\tDLL"}}));

TEST_F(TargetFiles, AWebExportMakesItsPageAndScript) {
  target.HtmlFilename = "page.html";
  target.JavaScriptFilename = "page.js";
  target.WebAppEnableDebugger = 1;  // Debug prints only with it
  const QString output = CreateExecutable(sources, session, target, OwnOutput, true, false);
  EXPECT_EQ(output, Src("page.html"));
  EXPECT_EQ(target.Executable, output);
  // No "save copy" here: the main file is copied from disk, not from an editor. Trigger 6 belongs
  // to an export, where a temporary compile uses 3.
  EXPECT_EQ(sources.calls, (QStringList{"tools 6", "open window"}));
  EXPECT_EQ(Run(output), "42\n");
  // A project target leaves the last output and the after-export tools to its caller.
  EXPECT_NE(compileResults().LastOutputFile, output);
}

TEST_F(TargetFiles, ATemporaryCompileRunsTheCompileTools) {
  target.HtmlFilename = "page.html";
  // Turns the fixture's target into a plain source's, which takes its input from FileName and also
  // records the last output itself.
  target.IsProject = 0;
  target.FileName = Src("main.tw");
  const QString output = CreateExecutable(sources, session, target, TemporaryOutput, false, true);
  EXPECT_EQ(output, sources.tmp + "Tarnwick_Compilation0.html");
  // Executable names a target's own output and stays empty for a temporary page, although
  // HtmlFilename is set.
  EXPECT_TRUE(target.Executable.isEmpty());
  EXPECT_EQ(sources.calls, (QStringList{"tools 3", "open window", "tools 7"}));
  EXPECT_EQ(compileResults().LastOutputFile, output);
  EXPECT_EQ(sources.out.shown().last(), "log [COMPILER] Syntax check finished (1 lines)");
  const QStringList sentLines = Transcript();
  EXPECT_EQ(sentLines.first(), "JAVASCRIPTNAME\tTarnwick_Compilation0.js");
  EXPECT_TRUE(sentLines.last().endsWith("\tCHECKSYNTAX"));
}

TEST_F(TargetFiles, TheProjectsCompileRunMakesATemporaryPageAndRunsIt) {
  target.EnableCompileCount = 1;
  target.EnableDebugger = 1;
  CompileRunProjectTarget(sources, session, target, false);
  const QString page = sources.tmp + "Tarnwick_Compilation0.html";
  EXPECT_EQ(target.RunOutputFile, page);
  EXPECT_EQ(target.RunCompilerFolder, QString(TW_HOME_DIR) + "/compilers/");
  EXPECT_EQ(target.CompileCount, 1);
  // Against a plain source's compile and run, trigger 5 comes in just before the run.
  EXPECT_EQ(sources.calls, (QStringList{"tools 3", "open window", "tools 4", "tools 5", "run " + page}));
  EXPECT_EQ(sources.temps, (QStringList{page, sources.tmp + "Tarnwick_Compilation0.js"}));
  EXPECT_EQ(Run(page), "42\n");

  // The next one deletes the last page first; a syntax check neither counts nor runs.
  sources.calls.clear();
  CompileRunProjectTarget(sources, session, target, true);
  // The page's name is recorded again even though nothing was run, and trigger 5 is absent along
  // with the run.
  EXPECT_EQ(target.RunOutputFile, page);
  EXPECT_EQ(target.CompileCount, 1);
  EXPECT_EQ(sources.calls, (QStringList{"tools 3", "open window", "tools 4"}));

  // A busy compiler compiles nothing.
  session.CompilerBusy = true;
  sources.out.calls.clear();
  CompileRunProjectTarget(sources, session, target, false);
  EXPECT_EQ(sources.out.calls, (QStringList{"box Tarnwick [" + C("NotReady") + "] 0", "focus editor"}));
  session.CompilerBusy = false;
}

// Its reasons go where a person sees them: a box in the IDE, the build log while a build runs,
// the console under /BUILD, which also opens no compile window.
TEST_F(TargetFiles, ReasonsGoToTheBoxTheBuildLogOrTheConsole) {
  using Mode = CompileOutput::Mode;
  struct Case {
    Mode mode;
    bool building;
    std::function<void(CompileTarget&)> set;
    QString call;
  };
  const QString noInput = C("NoInputFile").replace("%target%", "web");
  const QString noOutput = C("NoOutputFile").replace("%target%", "web");
  // Three cases lack the input file and two lack an output. AppKind 1 is given an HtmlFilename and
  // still counts as having no output, and AppKind 2 needs AndroidAppOutput, so the name must be in
  // the field of its own kind.
  const Case cases[] = {
      {Mode::Ide, false, [](CompileTarget& t) { t.MainFile.clear(); }, "box Tarnwick [" + noInput + "] 16"},
      {Mode::BuildLog, true, [](CompileTarget& t) { t.MainFile.clear(); }, "buildlog -1 " + noInput},
      {Mode::Console, false, [](CompileTarget& t) { t.MainFile.clear(); }, "print " + noInput},
      {Mode::Ide, false, [](CompileTarget& t) { t.AppKind = 1; t.HtmlFilename = "x.html"; }, "box Tarnwick [" + noOutput + "] 16"},
      {Mode::Console, false, [](CompileTarget& t) { t.AppKind = 2; }, "print " + noOutput},
  };
  for (const Case& c : cases) {
    // A copy for each case, so a cleared MainFile does not carry over into the next one or into
    // the compile at the end.
    CompileTarget t = target;
    c.set(t);
    sources.out.setMode(c.mode);
    sources.out.calls.clear();
    sources.calls.clear();
    session.BuildInProgress = c.building;
    EXPECT_TRUE(CreateExecutable(sources, session, t, OwnOutput, true, false).isEmpty()) << c.call.toStdString();
    EXPECT_EQ(sources.out.calls, QStringList{c.call});
    // Neither tools nor a window may have started: input and output are checked before anything
    // the user would notice.
    EXPECT_TRUE(sources.calls.isEmpty()) << sources.calls.join(',').toStdString();
    EXPECT_TRUE(Transcript().isEmpty());
  }
  session.BuildInProgress = false;
  // A build compiles without the compile window.
  sources.out.setMode(Mode::Console);
  target.HtmlFilename = "page.html";
  EXPECT_FALSE(CreateExecutable(sources, session, target, OwnOutput, true, false).isEmpty());
  EXPECT_EQ(sources.calls, QStringList{"tools 6"});
}

TEST_F(TargetFiles, AFailedCompileStillNamesTheOutput) {
  test::writeBytes(src / "main.tw", "Debug (\n");
  target.AppKind = 2;
  target.AndroidAppOutput = "apps/game.apk";
  EXPECT_TRUE(CreateExecutable(sources, session, target, OwnOutput, true, false).isEmpty());
  // The return value is empty on failure, so the caller can learn the intended file only from this
  // field.
  EXPECT_EQ(target.Executable, Src("apps/game.apk"));
}

// A value that would split into lines of its own fails the target before anything is sent, in
// every line the target's own fields make.
TEST_F(TargetFiles, AValueWithATabOrLineBreakFailsTheTarget) {
  const std::pair<std::function<void(CompileTarget&)>, const char*> cases[] = {
      {[](CompileTarget& t) { t.HtmlFilename = "a\tb.html"; }, "TARGET"},
      {[](CompileTarget& t) { t.JavaScriptPath = "lib\n"; }, "JAVASCRIPTLIBRARYPATH"},
      {[](CompileTarget& t) { t.LinkerOptions = "link\r.txt"; }, "LINKER"},
      {[](CompileTarget& t) { t.AppKind = 2; t.AndroidAppOutput = "g.apk"; t.AndroidAppIAPKey = "k\nCOMPILE"; }, "IAPKEY"},
  };
  for (const auto& [set, key] : cases) {
    CompileTarget t = target;
    // Set before the case's own change, so cases about other fields have a valid page and can fail
    // only for the value under test.
    t.HtmlFilename = "page.html";
    set(t);
    sources.out.calls.clear();
    EXPECT_TRUE(CreateExecutable(sources, session, t, OwnOutput, true, false).isEmpty()) << key;
    EXPECT_TRUE(Transcript().isEmpty()) << key;
    ASSERT_FALSE(sources.out.calls.isEmpty());
    // The blanks around the key make it match as a whole word, so the message must name the very
    // line that was held back.
    EXPECT_TRUE(sources.out.calls[0].contains(QString(" ") + key + " ")) << sources.out.calls[0].toStdString();
    EXPECT_FALSE(session.CompilerBusy);
  }
  QStringList items;
  EXPECT_TRUE(session.CompilerProcess.queryList("STRUCTURELIST", kGuardMs, items));
}


// ---- building targets ------------------------------------------------------------------------

class LinesSink : public BuildSink {
 public:
  void line(const QString& text) override { lines << text; }
  // The two hooks let a test act in the middle of a build, before a target compiles or once it is
  // done.
  void targetStarted(int index) override {
    if (onStart) onStart(index);
  }
  void targetDone(int index, int state, const QString& status) override {
    // One row is index, state and status, such as "1 2 Warnings: 2". State 3 is a success, 2 a
    // success with warnings and 1 a failure.
    rows << QString("%1 %2 %3").arg(index).arg(state).arg(status);
    if (onDone) onDone(index);
  }
  std::function<void(int)> onStart, onDone;
  QStringList lines, rows;
};

class Builds : public TargetFiles {
 protected:
  void SetUp() override {
    TargetFiles::SetUp();
    test::writeBytes(src / "ok.tw", "Debug 1\n");
    test::writeBytes(src / "warn.tw", "CompilerWarning \"one\"\nCompilerWarning \"two\"\n");
    test::writeBytes(src / "bad.tw", "a = = 1\n");
    for (const char* name : {"ok", "warn", "bad"}) {
      // Held by pointer, so the addresses collected in targets stay valid while owned grows. Each
      // is a copy of the fixture's web target with its own source and page.
      auto t = std::make_unique<CompileTarget>(target);
      t->Name = name;
      t->MainFile = QString(name) + ".tw";
      t->HtmlFilename = QString(name) + ".html";
      t->EnableBuildCount = 1;
      owned.push_back(std::move(t));
      targets.push_back(owned.back().get());
    }
  }
  std::vector<std::unique_ptr<CompileTarget>> owned;
  std::vector<CompileTarget*> targets;
  LinesSink sink;
};

TEST_F(Builds, ConsoleLinesRowsAndCounters) {
  host.build = true;
  sources.out.setMode(CompileOutput::Mode::Console);
  const BuildTotals totals = BuildTargets(sources, session, targets, sink, true, false);
  // A target with warnings counts as built: ok and warn make 2, bad is the single failure, and
  // both warnings come from warn.
  EXPECT_EQ(totals.built, 2);
  EXPECT_EQ(totals.failed, 1);
  EXPECT_EQ(totals.warnings, 2);
  EXPECT_EQ(sink.rows, (QStringList{"0 3 Ok", "1 2 Warnings: 2", "2 1 Error"}));
  EXPECT_EQ(targets[0]->BuildCount, 1);
  // Only a successful build raises the count, so it keeps its starting 0 here.
  EXPECT_EQ(targets[2]->BuildCount, 0);
  // The last target failed, so the one before it still provides the last output.
  EXPECT_EQ(compileResults().LastOutputFile, Src("warn.html"));
  // Two dashes fewer than in the window's log, which the test for that log expects to be 80 wide.
  const QString dashes(78, '-');
  QStringList expected;
  auto head = [&](const char* name) {
    expected << dashes << "  " + C("BuildStart").replace("%target%", name) << dashes;
  };
  head("ok");
  // The success text appears only for a build without warnings; after warn and bad there is just
  // the blank line.
  expected << C("BuildSuccess") << "";
  head("warn");
  expected << "";
  head("bad");
  expected << "" << dashes << "" << BuildResultLine("ok", "Ok") << BuildResultLine("warn", "Warnings: 2")
           << BuildResultLine("bad", "Error") << ""
           << "  " + C("BuildStatsNoError").replace("%count%", "2") << "  " + C("BuildStatsError").replace("%count%", "1")
           << "  " + C("BuildStatsWarning").replace("%count%", "2") << "";
  EXPECT_EQ(sink.lines, expected);
  // The compiler's own lines (the warnings, the error) are printed between them.
  EXPECT_EQ(sources.out.calls.filter("print ").size(), 5) << sources.out.calls.join("\n").toStdString();
}

TEST_F(Builds, QuietConsoleNamesOnlyTheFailedTargets) {
  host.build = true;
  sources.out = {};
  // The new Output above starts without a session, and closing the compile window would follow a
  // null pointer. The mode is lost in the same way and is set again below.
  sources.out.session = &session;
  sources.out.setMode(CompileOutput::Mode::Console);
  BuildTargets(sources, session, targets, sink, true, true);
  // Headers, totals and the warnings of warn are left out of the sink as well; one line remains,
  // for bad.
  EXPECT_EQ(sink.lines, QStringList{"-- " + C("TargetBuildError").replace("%target%", "bad")});
}

TEST_F(Builds, TheWindowsLogHasLongerLinesAndStopsOnAbort) {
  session.BuildInProgress = true;
  sources.out.setMode(CompileOutput::Mode::BuildLog);
  BuildTargets(sources, session, targets, sink, false, false);
  EXPECT_EQ(sink.lines.first(), QString(80, '-'));
  EXPECT_FALSE(sink.lines.join('\n').contains("[ Ok ]"));
  // Two warnings from warn and one error from bad, each handed to the warning list.
  EXPECT_EQ(sources.out.calls.filter("buildwarning ").size(), 3);

  // An abort asked for while the first target compiles ends the loop after it.
  sink.lines.clear();
  sink.rows.clear();
  sink.onDone = [this](int) { session.CompileAbortRequested = true; };
  // The failing target comes first, so the row and the totals show that its result is still
  // reported although the second target never starts.
  std::vector<CompileTarget*> two = {targets[2], targets[0]};
  const BuildTotals totals = BuildTargets(sources, session, two, sink, false, false);
  session.BuildInProgress = false;
  session.CompileAbortRequested = false;
  EXPECT_TRUE(totals.aborted);
  EXPECT_EQ(sink.rows, QStringList{"0 1 Error"});
  EXPECT_EQ(sink.lines.mid(sink.lines.size() - 3),
            (QStringList{"  " + C("BuildStatsError").replace("%count%", "1"), "  " + C("BuildStatsAborted"), ""}));
}

// A compiler that dies under /BUILD fails its target; the next target starts it again.
TEST_F(Builds, AConsoleBuildOutlivesACrashedCompiler) {
  host.build = true;
  sources.out.setMode(CompileOutput::Mode::Console);
  // Killed as a crash kills it: the connection still holds the ended process.
  sink.onStart = [this](int index) {
    // The check for a positive pid matters: kill with 0 or a negative number would signal a whole
    // group of processes, the test itself included. Only the first target is hit, so the later
    // ones show the recovery.
    if (const int pid = session.CompilerProcess.pid(); index == 0 && pid > 0) ::kill(pid, SIGKILL);
  };
  // The same good target three times, so a failure can only come from the compiler and not from
  // the source.
  std::vector<CompileTarget*> three = {targets[0], targets[0], targets[0]};
  const BuildTotals totals = BuildTargets(sources, session, three, sink, true, false);
  EXPECT_EQ(sink.rows, (QStringList{"0 1 Error", "1 3 Ok", "2 3 Ok"}))
      << (sink.lines + sources.out.calls + host.calls).join('\n').toStdString();
  EXPECT_EQ(totals.failed, 1);
  EXPECT_TRUE(session.CompilerReady);

  // A compiler that cannot start again fails the rest with the not-ready text.
  sink.rows.clear();
  sink.lines.clear();
  sink.onStart = [&](int index) {
    if (const int pid = session.CompilerProcess.pid(); index == 0 && pid > 0) {
      ::kill(pid, SIGKILL);
      // Changed after the kill, so the first target fails by the crash while the restart for the
      // second finds no compiler in this folder.
      session.installationFolder = Src("nowhere/");
    }
  };
  BuildTargets(sources, session, three, sink, true, false);
  EXPECT_EQ(sink.rows, (QStringList{"0 1 Error", "1 1 Error", "2 1 Error"})) << sink.rows.join('|').toStdString();
  // Targets 1 and 2 each give the not-ready text; target 0 failed in the middle of its compile and
  // does not.
  EXPECT_EQ(sink.lines.filter(C("NotReady")).size(), 2);
}

TEST(BuildLines, ResultNamesAreCutOrPaddedSoTheStatusLinesUp) {
  const QString sixty(60, 'n');
  // The name column is 58 wide after two blanks, so the status begins at column 60. A name of 60
  // is cut to 58, one of 10 gets 48 blanks, one of exactly 58 gets none, and an empty name is all
  // blanks.
  const std::pair<QString, QString> cases[] = {
      {sixty, "  " + sixty.left(58) + "[ Ok ]"},
      {"ten chars!", "  ten chars!" + QString(48, ' ') + "[ Ok ]"},
      {QString(58, 'e'), "  " + QString(58, 'e') + "[ Ok ]"},
      {"", "  " + QString(58, ' ') + "[ Ok ]"},
  };
  for (const auto& [name, line] : cases) {
    EXPECT_EQ(BuildResultLine(name, "Ok"), line);
    EXPECT_EQ(BuildResultLine(name, "Ok").indexOf("[ "), 60);
  }
}

}  // namespace
}  // namespace tw::ide
