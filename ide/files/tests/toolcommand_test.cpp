// What one tool run starts: argument vectors, the steps that save and copy, the child's
// environment, the working folder and the private temporary copy.
#include "toolcommand.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <filesystem>
#include <functional>

#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

// Records the state-changing steps in the order the builder asks for them.
struct FakeSteps : ToolRunSteps {
  // Each call is logged before it answers, so a step that fails still shows here. The log grows
  // over several builds until a test clears it.
  QStringList log;
  // A test sets this to make the save fail or the source close.
  Saved saved = Saved::Yes;
  // An empty path stands for a copy that could not be written.
  QString copy = "/private/Tarnwick_TempFile4.tw";
  Saved SaveActiveSource() override {
    log << "save";
    return saved;
  }
  QString WriteTemporaryCopy() override {
    log << "copy";
    return copy;
  }
};

// An active source, open in the editor, with a file, a caret, a selection and a word.
struct World {
  // ide keeps pointers to these members, so a World must stay where it was built: in a copy they
  // would still point into the first one.
  SourceFile active, other;
  CompileTarget projectTarget;
  // Known by its address, through projectInfoSource, and not by anything it holds.
  SourceFile infoTab;
  ToolSnapshot ide;
  FakeSteps steps;
  ExternalTool tool;
  World() {
    active.FileName = "/t/a b.tw";
    active.CurrentLine = 3;
    active.CurrentColumnChars = 7;
    active.Executable = "/out/a";
    other.FileName = "/o/other.tw";
    projectTarget.IsProject = 1;
    projectTarget.FileName = "/p/main.tw";
    projectTarget.Executable = "/out/p";
    ide.activeSource = &active;
    ide.projectInfoSource = &infoTab;
    ide.installationFolder = "/opt/tw/";
    ide.idePath = "/opt/tw/Tarnwick";
    ide.preferencesPath = "/c/Tarnwick.prefs";
    ide.defaultCompilerPath = "/opt/tw/compilers/twcompiler";
    ide.toolCompileFile = "/tmp/p/compile.tw";
    // Differs from /out/a and /out/p, so an expected value shows which of the three executables
    // was taken.
    ide.toolExecutable = "/out/made";
    ide.triggerFileName = "/t/x y.dat";
    // Four different numbers, so that a swapped pair shows in the expected 2x4x5x1: start line,
    // start column, end line, end column.
    ide.selectionStartLine = 2, ide.selectionStartColumn = 4, ide.selectionEndLine = 5, ide.selectionEndColumn = 1;
    ide.word = "Word";
    tool.Command = "toolprobe";
  }
  // Overwrites the tool's arguments but keeps everything else a test has set on the tool, the
  // snapshot and the steps.
  ToolCommand build(const QString& arguments, int trigger, ToolObject object) {
    tool.Arguments = arguments;
    return BuildToolCommand(tool, trigger, object, ide, steps);
  }
  ToolCommand build(const QString& arguments, int trigger) { return build(arguments, trigger, ToolObject::Source(&active)); }
};

struct VectorCase {
  const char* name;
  const char* arguments;
  int trigger;
  std::function<void(World&)> setUp;  // may be empty
  std::vector<const char*> vector;
  std::vector<const char*> steps;  // save and copy, in order
  // The path expected in toolFile. It is set only where a save or a copy succeeded, and the copy
  // wins when there are both. After a failed save it is empty, although %FILE still gives the
  // path.
  const char* toolFile;
};

// Test messages print the case through this; without it gtest would show the struct as raw bytes.
std::ostream& operator<<(std::ostream& os, const VectorCase& c) { return os << c.name; }

class ArgumentVectors : public testing::TestWithParam<VectorCase> {};

TEST_P(ArgumentVectors, Built) {
  const VectorCase& c = GetParam();
  World w;
  ToolObject object = ToolObject::Source(&w.active);
  // May change the active source's fields after object was made, because object refers to that
  // same source.
  if (c.setUp) c.setUp(w);
  // A file trigger comes with no source: its file is ide.triggerFileName.
  if (IsFileTrigger(c.trigger)) object = ToolObject::None();
  const ToolCommand got = w.build(c.arguments, c.trigger, object);
  ASSERT_TRUE(got.run);
  EXPECT_EQ(got.program, "toolprobe");
  QStringList want, steps;
  for (const char* a : c.vector) want << QString::fromUtf8(a);
  for (const char* s : c.steps) steps << s;
  EXPECT_EQ(got.arguments, want);
  EXPECT_EQ(w.steps.log, steps);
  EXPECT_EQ(got.toolFile, c.toolFile);
}

// Spaces, quotes, a semicolon and a placeholder in one name. Put into the text before it is split,
// it would fall into several arguments; scanned once more after that, its %PATH would turn into
// /t/.
const char* const kHostile = "/t/a\"; touch canary; \"%PATH.tw";

// The same placeholder can depend on the trigger. %FILE on the active source saves at trigger 0
// but not at 8, 9 or 13, and on file triggers it is the trigger's file. An empty argument line
// becomes that file on a file trigger and stays empty at trigger 0. %EXECUTABLE is the source's
// own at 3 and ide.toolExecutable at 4, 5 and 7. A placeholder without a value leaves an empty
// argument, not a missing one, so later arguments keep their positions.
INSTANTIATE_TEST_SUITE_P(
    , ArgumentVectors,
    testing::Values(
        // The active, named source is saved first; the path goes in without quotes.
        VectorCase{"FileLowerCaseSavesFirst", "%file", 0, {}, {"/t/a b.tw"}, {"save"}, "/t/a b.tw"},
        VectorCase{"QuotedEmptyFileAndCursor", "\"%FILE\" %CURSOR", 0,
                   [](World& w) { w.active.FileName.clear(); }, {"", "3x7"}, {}, ""},
        VectorCase{"EmptyOnAFileTriggerIsTheFile", "", 15, {}, {"/t/x y.dat"}, {}, ""},
        VectorCase{"EmptyOnTrigger10", "", 10, {}, {"/t/x y.dat"}, {}, ""},
        VectorCase{"EmptyOnTrigger11", "", 11, {}, {"/t/x y.dat"}, {}, ""},
        VectorCase{"EmptyOnTrigger12", "", 12, {}, {"/t/x y.dat"}, {}, ""},
        VectorCase{"EmptyOnTrigger16", "", 16, {}, {"/t/x y.dat"}, {}, ""},
        VectorCase{"EmptyOnTrigger17", "", 17, {}, {"/t/x y.dat"}, {}, ""},
        VectorCase{"EmptyElsewhereIsNothing", "", 0, {}, {}, {}, ""},
        VectorCase{"FileOnAFileTrigger", "-v %FILE", 16, {}, {"-v", "/t/x y.dat"}, {}, ""},
        VectorCase{"PathOnAFileTrigger", "%PATH", 17, {}, {"/t/"}, {}, ""},
        // A file name that looks like more arguments and another placeholder stays one argument.
        VectorCase{"HostileNameOnLoad", "%FILE %PATH", 8, [](World& w) { w.active.FileName = kHostile; },
                   {kHostile, "/t/"}, {}, ""},
        VectorCase{"HostileNameSaved", "%FILE %PATH", 0, [](World& w) { w.active.FileName = kHostile; },
                   {kHostile, "/t/"}, {"save"}, kHostile},
        VectorCase{"HostileNameOnAFileTrigger", "%FILE", 15, [](World& w) { w.ide.triggerFileName = kHostile; },
                   {kHostile}, {}, ""},
        VectorCase{"LineBreakInAName", "%FILE", 9, [](World& w) { w.active.FileName = "/t/a\nb $(id).tw"; },
                   {"/t/a\nb $(id).tw"}, {}, ""},
        VectorCase{"QuotesGroupAndAreDropped", "\"%FILE x\" y", 13, {}, {"/t/a b.tw x", "y"}, {}, ""},
        VectorCase{"PlaceholderInsideAWord", "--in=%FILE;--at=%CURSOR", 9, {}, {"--in=/t/a b.tw;--at=3x7"}, {}, ""},
        VectorCase{"EveryOccurrence", "%FILE %file", 9, {}, {"/t/a b.tw", "/t/a b.tw"}, {}, ""},
        VectorCase{"TempFileInThePrivateFolder", "-o %TEMPFILE", 0, {}, {"-o", "/private/Tarnwick_TempFile4.tw"},
                   {"copy"}, "/private/Tarnwick_TempFile4.tw"},
        // The save comes before the copy, whatever the text's order; the copy is the tool file.
        VectorCase{"CopyAfterSave", "%TEMPFILE %FILE", 0, {}, {"/private/Tarnwick_TempFile4.tw", "/t/a b.tw"},
                   {"save", "copy"}, "/private/Tarnwick_TempFile4.tw"},
        VectorCase{"FailedCopyIsEmpty", "%TEMPFILE", 0, [](World& w) { w.steps.copy.clear(); }, {""}, {"copy"}, ""},
        VectorCase{"FailedSaveKeepsTheEditorText", "%FILE", 0,
                   [](World& w) { w.steps.saved = ToolRunSteps::Saved::Failed; }, {"/t/a b.tw"}, {"save"}, ""},
        VectorCase{"NoTempCopyOnAFileTrigger", "%TEMPFILE", 12, {}, {""}, {}, ""},
        VectorCase{"ExecutableBeforeCompile", "%EXECUTABLE", 3, {}, {"/out/a"}, {}, ""},
        VectorCase{"ExecutableAfterCompile", "%EXECUTABLE", 4, {}, {"/out/made"}, {}, ""},
        VectorCase{"ExecutableOnRun", "%EXECUTABLE", 5, {}, {"/out/made"}, {}, ""},
        VectorCase{"ExecutableAfterCreate", "%EXECUTABLE", 7, {}, {"/out/made"}, {}, ""},
        VectorCase{"CompileFileBefore", "%COMPILEFILE", 3, {}, {"/tmp/p/compile.tw"}, {}, ""},
        VectorCase{"CompileFileOtherwise", "%COMPILEFILE", 5, {}, {""}, {}, ""},
        VectorCase{"Selection", "%SELECTION", 0, {}, {"2x4x5x1"}, {}, ""},
        VectorCase{"Word", "%WORD", 0, {}, {"Word"}, {}, ""},
        VectorCase{"HomeAndNoProject", "%HOME %PROJECT", 0, {}, {"/opt/tw/", ""}, {}, ""},
        VectorCase{"Project", "%PROJECT", 0, [](World& w) { w.ide.projectFile = "/p/x y/game.twp"; }, {"/p/x y/"}, {},
                   ""},
        // Build mode has no editor: nothing is saved, the editor's values are empty.
        VectorCase{"BuildModeSavesNothing", "%FILE %CURSOR %TEMPFILE %WORD", 0,
                   [](World& w) { w.ide.buildMode = true; }, {"/t/a b.tw", "", "", ""}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever a value holds, it stays inside the one argument it stands in and is never read
// again: in every placeholder's place.
class HostileValues : public testing::TestWithParam<const char*> {};

TEST_P(HostileValues, StayInTheirArgument) {
  // Holds no slash, so that the folder of /t/ plus this text is still /t/ when %PATH is checked.
  const QString evil = "x%PATH.tw\" ; $(touch canary) %FILE\n%HOME 'a b'";
  World w;
  w.active.FileName = "/t/" + evil;
  w.active.Executable = evil;
  w.ide.toolCompileFile = evil;
  w.ide.word = evil;
  w.ide.installationFolder = evil;
  // %PROJECT is the folder of this file with its slash, so the file name at the end must drop out.
  w.ide.projectFile = evil + "/p.twp";
  w.steps.copy = evil;
  // In either case of the placeholder's letters.
  for (const QString& placeholder : {QString(GetParam()), QString(GetParam()).toLower()}) {
    // At trigger 3 %COMPILEFILE is filled and %EXECUTABLE is the source's own, so each placeholder
    // tested here has a value.
    w.steps.log.clear();
    // Every placeholder is present, so a rescan of the value would find some.
    const ToolCommand got = w.build(
        "before \"" + placeholder + "\" after %FILE%TEMPFILE%COMPILEFILE%EXECUTABLE%PATH%CURSOR%SELECTION%WORD%PROJECT%HOME", 3);
    // The fourth argument is the whole run of joined placeholders, which stays one word although
    // nearly all its values hold spaces and line breaks. The assertion stops the test before it
    // reads arguments that are not there.
    ASSERT_EQ(got.arguments.size(), 4) << got.arguments.join("|").toStdString();
    EXPECT_EQ(got.arguments[0], "before");
    EXPECT_EQ(got.arguments[2], "after");
    const QString upper = placeholder.toUpper();
    const QString expected = upper == "%FILE"      ? "/t/" + evil
                             : upper == "%PATH"    ? QString("/t/")
                             : upper == "%PROJECT" ? evil + "/"
                                                   : evil;
    EXPECT_EQ(got.arguments[1], expected) << placeholder.toStdString();
  }
}

// %CURSOR and %SELECTION are left out because they are made of numbers and cannot carry such text.
INSTANTIATE_TEST_SUITE_P(, HostileValues,
                         testing::Values("%FILE", "%TEMPFILE", "%COMPILEFILE", "%EXECUTABLE", "%PATH", "%WORD",
                                         "%PROJECT", "%HOME"));

// The open quote runs to the end of the line and gives one argument. The quote inside the file
// name is part of the value and does not close it.
TEST(ToolCommand, AQuoteLeftOpenByTheArgumentsStillKeepsValuesApart) {
  World w;
  w.active.FileName = "/t/a\" b";
  const ToolCommand got = w.build("\"%FILE x", 9);
  EXPECT_EQ(got.arguments, QStringList({"/t/a\" b x"}));
}

// A placeholder that quotes cut apart is not the placeholder.
TEST(ToolCommand, QuotesInsideAPlaceholderLeaveItAlone) {
  World w;
  // Placeholders are looked for while the quotes are still there. A search after they are dropped
  // would find %FILE and put the path in.
  EXPECT_EQ(w.build("%FI\"LE\"", 9).arguments, QStringList({"%FILE"}));
  EXPECT_TRUE(w.steps.log.isEmpty());
}

// Only the blanks at both ends are removed. Spaces and semicolons inside belong to the program's
// path, and arguments come from the tool's argument line alone.
TEST(ToolCommand, TheCommandIsOneProgramNeverSplit) {
  World w;
  w.tool.Command = "  /opt/my tools/run it; rm -rf x  ";
  const ToolCommand got = w.build("%WORD", 0);
  EXPECT_EQ(got.program, "/opt/my tools/run it; rm -rf x");
  EXPECT_EQ(got.arguments, QStringList({"Word"}));
}

// The command is checked first; otherwise the source would be saved and a copy written for a tool
// that never starts.
TEST(ToolCommand, SkippedWithoutACommandBeforeAnyStep) {
  World w;
  w.tool.Command = " \t ";
  EXPECT_FALSE(w.build("%FILE %TEMPFILE", 0).run);
  EXPECT_TRUE(w.steps.log.isEmpty());
}

// The log ends with the save although %TEMPFILE was asked for as well: once the source is gone
// there is nothing to copy.
TEST(ToolCommand, ASourceClosedDuringTheSaveStopsTheRun) {
  World w;
  w.steps.saved = ToolRunSteps::Saved::SourceClosed;
  EXPECT_FALSE(w.build("%FILE %TEMPFILE", 0).run);
  EXPECT_EQ(w.steps.log, QStringList({"save"}));
}

// name is the tool's menu name and enabledTools the source's list. withObject false runs the tool
// with no source to look the name up in.
struct SpecificRun {
  const char* name;
  const char* enabledTools;
  bool withObject;
  bool runs;
};

class SourceSpecificRuns : public testing::TestWithParam<SpecificRun> {};

TEST_P(SourceSpecificRuns, OnlyForSourcesThatEnableTheTool) {
  World w;
  w.tool.MenuItemName = GetParam().name;
  w.tool.SourceSpecific = 1;
  w.active.EnabledTools = GetParam().enabledTools;
  const ToolCommand got = w.build("%FILE", 0, GetParam().withObject ? ToolObject::Source(&w.active) : ToolObject::None());
  EXPECT_EQ(got.run, GetParam().runs);
  // The arguments hold %FILE at trigger 0, so a tool that does run always logs a save.
  EXPECT_EQ(w.steps.log.isEmpty(), !GetParam().runs);  // a skipped tool saves nothing
}

// For the lookup a name is trimmed, its case is ignored and a space inside equals an underscore,
// so " MY TOOL " matches MY_TOOL. Without the space, mytool is another name.
INSTANTIATE_TEST_SUITE_P(, SourceSpecificRuns,
                         testing::Values(SpecificRun{"my tool", "MY_TOOL,OTHER", true, true},
                                         SpecificRun{" MY TOOL ", "MY_TOOL,OTHER", true, true},
                                         SpecificRun{"mytool", "MY_TOOL,OTHER", true, false},
                                         SpecificRun{"my tool", "MY_TOOL,OTHER", false, false}));

// Saving and copying belong to the active source only. %TEMPFILE still holds its place as an empty
// argument, and the caret of a source that was given none is 1x1.
TEST(ToolCommand, AnotherSourceThanTheActiveOneGetsNoCopyAndNoSave) {
  World w;
  const ToolCommand got = w.build("%FILE %TEMPFILE %CURSOR", 0, ToolObject::Source(&w.other));
  EXPECT_EQ(got.arguments, QStringList({"/o/other.tw", "", "1x1"}));
  EXPECT_TRUE(w.steps.log.isEmpty());
}

// File, path and executable come from the target, while the caret and the word stay empty although
// the snapshot has an active source with both.
TEST(ToolCommand, AProjectTargetHasNoEditor) {
  World w;
  const ToolCommand got = w.build("%FILE %CURSOR %WORD %EXECUTABLE %PATH", 3, ToolObject::Target(&w.projectTarget));
  EXPECT_EQ(got.arguments, QStringList({"/p/main.tw", "", "", "/out/p", "/p/"}));
  EXPECT_EQ(got.editorSource, nullptr);
  EXPECT_TRUE(w.steps.log.isEmpty());
}

// The tab has a file name here and is even the active source, yet it gives no file, no caret and
// no save.
TEST(ToolCommand, TheInformationTabIsNoFile) {
  World w;
  w.infoTab.FileName = "/p/game.twp";
  w.ide.activeSource = &w.infoTab;
  const ToolCommand got = w.build("%FILE %CURSOR", 0, ToolObject::Source(&w.infoTab));
  EXPECT_EQ(got.arguments, QStringList({"", ""}));
  EXPECT_TRUE(w.steps.log.isEmpty());
}

// Keeps the order of the environment, which the tests compare as well.
QStringList Names(const ToolCommand& c) {
  QStringList names;
  for (const auto& [name, value] : c.environment) names << name;
  return names;
}

// The marker tells a variable that is missing from one that is there with an empty value, as
// FileList can be.
QString Value(const ToolCommand& c, const QString& name) {
  for (const auto& [n, value] : c.environment)
    if (n == "QV_TOOL_" + name) return value;
  return "<unset>";
}

// Unicode, Scintilla and Language are expected as 1, 0 and English although nothing here sets
// them. FileList puts a line feed between paths and none after the last.
TEST(ToolEnvironment, EveryVariableInOrderForAnEditorSource) {
  World w;
  w.ide.projectFile = "/p/game.twp";
  w.ide.openFiles = QStringList({"/t/a b.tw", "/o/other.tw"});
  w.ide.mainWindowId = "4194311";
  w.active.EnableAsm = 1, w.active.EnableThread = 1, w.active.EnableXP = 0, w.active.EnableOnError = 1;
  w.active.EnableDebugger = 1, w.active.SubSystem = "gtk";
  const ToolCommand got = w.build("", 0);
  QStringList want;
  for (const char* n : {"IDE", "Compiler", "Preferences", "MainWindow", "Project", "InlineASM", "Unicode", "Thread",
                        "XPSkin", "OnError", "Debugger", "SubSystem", "Executable", "Scintilla", "Cursor", "Selection",
                        "Word", "Language", "FileList"})
    want << QString("QV_TOOL_") + n;
  EXPECT_EQ(Names(got), want);
  const std::pair<const char*, const char*> values[] = {
      {"IDE", "/opt/tw/Tarnwick"}, {"Compiler", "/opt/tw/compilers/twcompiler"}, {"Preferences", "/c/Tarnwick.prefs"},
      {"MainWindow", "4194311"}, {"Project", "/p/game.twp"}, {"InlineASM", "1"}, {"Unicode", "1"}, {"Thread", "1"},
      {"XPSkin", "0"}, {"OnError", "1"}, {"Debugger", "1"}, {"SubSystem", "gtk"}, {"Executable", "/out/a"},
      {"Scintilla", "0"}, {"Cursor", "3x7"}, {"Selection", "2x4x5x1"}, {"Word", "Word"}, {"Language", "English"},
      {"FileList", "/t/a b.tw\n/o/other.tw"}};
  for (const auto& [name, value] : values) EXPECT_EQ(Value(got, name), value) << name;
}

// The window and the file list are still passed when they are unknown: the first as 0, the second
// empty.
TEST(ToolEnvironment, WithoutAnObjectOnlyTheIdesOwn) {
  World w;
  const ToolCommand got = w.build("", 1, ToolObject::None());
  EXPECT_EQ(Names(got), QStringList({"QV_TOOL_IDE", "QV_TOOL_Compiler", "QV_TOOL_Preferences", "QV_TOOL_MainWindow",
                                     "QV_TOOL_Language", "QV_TOOL_FileList"}));
  EXPECT_EQ(Value(got, "MainWindow"), "0");
  EXPECT_EQ(Value(got, "FileList"), "");
}

TEST(ToolEnvironment, AProjectTargetHasItsOptionsButNoEditor) {
  World w;
  const ToolCommand got = w.build("", 7, ToolObject::Target(&w.projectTarget));
  EXPECT_EQ(Value(got, "Executable"), "/out/p");  // trigger 7: the target's own, unlike %EXECUTABLE
  EXPECT_EQ(Value(got, "Cursor"), "<unset>");
  EXPECT_EQ(Value(got, "Scintilla"), "<unset>");
  // Trigger 4 changes the value of Executable, not the set of variables.
  EXPECT_EQ(w.build("", 4, ToolObject::Target(&w.projectTarget)).environment.size(), got.environment.size());
  EXPECT_EQ(Value(w.build("", 4, ToolObject::Target(&w.projectTarget)), "Executable"), "/out/made");
  EXPECT_EQ(Value(w.build("", 5, ToolObject::Target(&w.projectTarget)), "Executable"), "/out/made");
}

TEST(ToolEnvironment, ACustomCompilerWhenItIsKnown) {
  World w;
  // An empty answer means that the version is not known, and the default compiler is used.
  w.ide.compilerPath = [](const QString& v) { return v == "Tarnwick 4.10" ? QString("/opt/old/twcompiler") : QString(); };
  w.active.CustomCompiler = 1;
  w.active.CompilerVersion = "Tarnwick 4.10";
  EXPECT_EQ(Value(w.build("", 0), "Compiler"), "/opt/old/twcompiler");
  w.active.CompilerVersion = "Tarnwick 9.99";
  EXPECT_EQ(Value(w.build("", 0), "Compiler"), "/opt/tw/compilers/twcompiler");
  // With the flag off, even a version that is known is ignored.
  w.active.CustomCompiler = 0;
  w.active.CompilerVersion = "Tarnwick 4.10";
  EXPECT_EQ(Value(w.build("", 0), "Compiler"), "/opt/tw/compilers/twcompiler");
}

// The variables travel in ToolCommand::environment only. Set in this process, they would by
// default be inherited by every child it starts later. isNull tells unset from set but empty.
TEST(ToolEnvironment, NeverTheIdesOwn) {
  World w;
  w.build("%FILE", 0);
  EXPECT_TRUE(qgetenv("QV_TOOL_IDE").isNull());
  EXPECT_TRUE(qgetenv("QV_TOOL_FileList").isNull());
}

// The tool's folder is trimmed at its ends but keeps the space inside, and a blank one counts as
// not set. Next comes the folder of the object's file, and with neither the result is empty.
TEST(ToolWorkingFolder, TheToolsElseTheObjectsFolderElseTheIdes) {
  World w;
  w.tool.WorkingDir = "  /w/d ir/ ";
  EXPECT_EQ(w.build("", 0).workingFolder, "/w/d ir/");
  w.tool.WorkingDir = "  ";
  EXPECT_EQ(w.build("", 0).workingFolder, "/t/");
  EXPECT_EQ(w.build("", 3, ToolObject::Target(&w.projectTarget)).workingFolder, "/p/");
  // The trigger's file lies in /t/, but its folder is not used.
  EXPECT_EQ(w.build("", 15, ToolObject::None()).workingFolder, "");
  w.active.FileName.clear();
  EXPECT_EQ(w.build("", 0).workingFolder, "");
}

// An argument is quoted when it is empty or holds a space or a quote, and a quote inside gets a
// backslash. Unquoted, the empty one would vanish from the text.
TEST(ToolCommandLineText, QuotesWhatNeedsIt) {
  ToolCommand c;
  c.program = "toolprobe";
  c.arguments = QStringList({"-o", "a b", "", "q\"x"});
  EXPECT_EQ(ToolCommandLineText(c), "toolprobe -o \"a b\" \"\" \"q\\\"x\"");
}

// ---- the private temporary copy ----

TEST(ToolTempFile, TheFirstFreeNumberCreatedPrivately) {
  test::TempFolder dir;
  const QString folder = QString::fromStdString(dir.path()) + "/";
  for (int k = 0; k < 3; ++k) test::writeBytes(dir / ("Tarnwick_TempFile" + std::to_string(k) + ".tw"), "keep");
  // A folder and a dangling link count as taken too: nothing is written through them.
  QDir().mkdir(folder + "Tarnwick_TempFile3.tw");
  // The link's target does not exist, so a check that follows links would call number 4 free, and
  // opening it would then create the file elsewhere.
  ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (dir / "Tarnwick_TempFile4.tw").c_str()), 0);
  const QString made = CreateToolTempFile(folder);
  EXPECT_EQ(made, folder + "Tarnwick_TempFile5.tw");
  struct stat st {};
  // lstat looks at the entry itself, so a link could not pass for a regular file.
  ASSERT_EQ(::lstat(made.toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The mode has to be asked for: a file created with the usual 0666 under a umask of 022 would be
  // readable by others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The function only claims the name; the file starts empty.
  EXPECT_EQ(st.st_size, 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(test::readBytes(dir / ("Tarnwick_TempFile" + std::to_string(k) + ".tw")), "keep");
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
  // The file made above now takes number 5, so two calls in a row never give the same path.
  EXPECT_EQ(CreateToolTempFile(folder), folder + "Tarnwick_TempFile6.tw");
}

// Numbers start at 0, and an existing file counts as taken even when it is empty.
TEST(ToolTempFile, CopiesZeroToThreePresentGiveFour) {
  test::TempFolder dir;
  const QString folder = QString::fromStdString(dir.path()) + "/";
  for (int k = 0; k < 4; ++k) test::writeBytes(dir / ("Tarnwick_TempFile" + std::to_string(k) + ".tw"), "");
  EXPECT_EQ(CreateToolTempFile(folder), folder + "Tarnwick_TempFile4.tw");
}

// A missing folder must end the search with an empty path. Taking every failed creation for a
// number in use would go on through the numbers without finding one.
TEST(ToolTempFile, NoneInAFolderThatIsNotThere) {
  test::TempFolder dir;
  EXPECT_EQ(CreateToolTempFile(QString::fromStdString(dir / "missing") + "/"), "");
}

}  // namespace
}  // namespace tw::ide
