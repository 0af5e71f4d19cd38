/*
 * Checks how a source's IDE options travel between a SourceFile record and text. Reading starts
 * from lines that FindInSourceBlock or a side-file reader delivers; ParseOptionLines spreads them
 * over the record and a ReadState, and ReadSourceSettings picks the place to read by mode and
 * returns the length of the code. Writing starts from BuildOptionLines, which SaveSourceSettings
 * turns into a comment block or side-file text that WriteSideFile puts on disk. The round-trip
 * suite chains both directions and compares bytes, and the last test hands a composed copy to the
 * real compiler. Modes 0 to 2 store in the source, in "<name>.cfg" and in "project.cfg"; mode 3
 * stores nothing.
 */
#include "optionsblock.h"

#include <gtest/gtest.h>

#include <memory>

#include <sys/stat.h>

#include <functional>

#include "filenames.h"
#include "sourcetext.h"
#include "os/files.h"
#include "os/process.h"
#include "sourceio.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::ide {
namespace {

using test::TempFolder;

// The lines come back without their semicolon but with the blank behind it, which is why expected
// lines here start with " IDE Options".
QStringList blockLines(std::string_view buffer, size_t* code = nullptr) {
  QStringList lines;
  const size_t n = FindInSourceBlock(buffer, lines);
  if (code) *code = n;
  return lines;
}

// Each line brings its break in front, so the result can be appended to text that has no break at
// its end.
std::string optionLines(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += "\r\n; EnableThread";
  return s;
}

struct FinderCase {
  const char* name;
  std::string buffer;
  // Length of the code in front of the block, not counting the break that leads to the head:
  // "a\r\nb\r\n; IDE Options" gives 4, the bytes a, CR, LF and b.
  size_t code;  // npos: no block
  int lines;
};
class Finder : public ::testing::TestWithParam<FinderCase> {};
TEST_P(Finder, FindsTheBlock) {
  size_t code = 0;
  const QStringList lines = blockLines(GetParam().buffer, &code);
  EXPECT_EQ(code, GetParam().code);
  EXPECT_EQ(lines.size(), GetParam().lines);
  // Without a block the list is empty, and first() must not be called on an empty list.
  if (code != std::string_view::npos) EXPECT_TRUE(lines.first().startsWith(" IDE Options"));
}
const size_t none = std::string_view::npos;
// A head needs a break in front of it: on the first line it is code, while a lone break before it
// gives a block with code length 0. Blank lines behind or inside the block are skipped, but one
// above it stays code, so "a\r\n\r\n; IDE" gives 3. Lines are walked with CR LF, LF or CR, and the
// head must match in case. The search accepts 300 options plus the head, 301 lines in total; one
// more option and the whole text counts as code.
INSTANTIATE_TEST_SUITE_P(
    Block, Finder,
    ::testing::Values(
        FinderCase{"plain", "a\r\nb\r\n; IDE Options = T\r\n; EnableXP", 4, 2},
        FinderCase{"blankLinesAfter", "a\r\n; IDE Options = T\r\n; EnableXP\r\n\r\n   \r\n\r\n", 1, 2},
        FinderCase{"blankLineBeforeKept", "a\r\n\r\n; IDE Options = T", 3, 1},
        FinderCase{"indented", "a\r\n   ; IDE Options = T\r\n  ; CPU = 1", 1, 2},
        FinderCase{"blankBetweenOptions", "a\r\n; IDE Options = T\r\n\r\n; CPU = 1", 1, 2},
        FinderCase{"headOnFirstLine", "; IDE Options = T\r\n; EnableXP", none, 0},
        FinderCase{"headInLowerCase", "a\r\n; ide options = T\r\n; EnableXP", none, 0},
        FinderCase{"codeBetween", "a\r\n; IDE Options = T\r\nx = 1\r\n; EnableXP", none, 0},
        FinderCase{"noHead", "a\r\n; EnableXP\r\n; CPU = 1", none, 0},
        FinderCase{"lfBuffer", "a\n; IDE Options = T\n; EnableXP", 1, 2},
        FinderCase{"crBuffer", "a\r; IDE Options = T\r; EnableXP", 1, 2},
        FinderCase{"emptyCode", "\r\n; IDE Options = T", 0, 1},
        FinderCase{"300OptionsAndHead", "a\r\n; IDE Options = T" + optionLines(300), 1, 301},
        FinderCase{"301OptionsAndHead", "a\r\n; IDE Options = T" + optionLines(301), none, 0},
        FinderCase{"300OptionsNoHead", "a\r\nb" + optionLines(300), none, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Order matters for keys that repeat: the parser fills Constants by position, so reversed lines
// would renumber them.
TEST(Block, FinderHandsLinesOverInFileOrder) {
  EXPECT_EQ(blockLines("a\r\n; IDE Options = T\r\n; Constant = #A=1\r\n; Constant = #B=2"),
            (QStringList{" IDE Options = T", " Constant = #A=1", " Constant = #B=2"}));
}

OptionsSettings settings(int mode = 0) {
  OptionsSettings s;
  s.SaveSettingsMode = mode;
  // A fixed text keeps the head line the same in each expected block, whatever program version
  // runs the tests.
  s.versionText = "Tarnwick 4.00 (Linux - x64)";
  return s;
}

// Records live on the heap: their scan data cannot be copied or moved.
std::unique_ptr<SourceFile> parsed(const QStringList& lines, ReadState* state = nullptr) {
  auto record = std::make_unique<SourceFile>();
  SourceFile& r = *record;
  // The folder of this name is the base for a relative Executable: "../out/a" seen from /src/dir
  // becomes "/src/out/a".
  r.FileName = "/src/dir/a.tw";
  ReadState s;
  ParseOptionLines(r, lines, s);
  if (state) *state = s;
  return record;
}

// The check gets both results because a line may land in either: compile options go to the record,
// while caret, first line, folds and markers go to the ReadState.
struct KeyCase {
  const char* line;
  std::function<bool(const SourceFile&, const ReadState&)> check;
};
class Keys : public ::testing::TestWithParam<KeyCase> {};
TEST_P(Keys, Parsed) {
  ReadState state;
  // One line without a head is enough, since the parser judges each line by its key and leaves
  // finding the block to its callers.
  const auto record = parsed({GetParam().line}, &state);
  const SourceFile& r = *record;
  EXPECT_TRUE(GetParam().check(r, state)) << GetParam().line;
}
// Keys match regardless of case, and blanks or tabs inside them are dropped, so "\tWindow\tTheme"
// is WindowTheme. The value starts after the first "=", is trimmed and may hold further "=" signs.
// Numbers take their leading digits: "42abc" is 42 and "x" is 0. A Disable key still stores its
// count or granularity. An unrecognised word picks a fallback, such as 1 for Debugger and for
// Warnings. Unknown lines are kept trimmed, but FoldLines, a VersionField number past 23 and a
// line without a key are dropped.
INSTANTIATE_TEST_SUITE_P(
    Block, Keys,
    ::testing::Values(
        KeyCase{" IDE Options = X", [](auto&, auto& s) { return s.found; }},
        KeyCase{"ide options", [](auto&, auto& s) { return s.found; }},
        KeyCase{"\tWindow\tTheme = \tdark \t", [](auto& r, auto&) { return r.WindowTheme == "dark"; }},
        KeyCase{"CommandLine = a = b", [](auto& r, auto&) { return r.CommandLine == "a = b"; }},
        KeyCase{"CurrentDirectory = C:\\work\\x", [](auto& r, auto&) { return r.CurrentDirectory == "C:/work/x"; }},
        KeyCase{"OptimizeJS", [](auto& r, auto&) { return r.Optimizer == 1; }},
        KeyCase{"optimizer = 0", [](auto& r, auto&) { return r.Optimizer == 1; }},  // flag values are ignored
        KeyCase{"AndroidAppInsecureFileMode", [](auto& r, auto&) { return r.AndroidAppInsecureFileMode == 1; }},
        KeyCase{"AndroidAppCode = 42abc", [](auto& r, auto&) { return r.AndroidAppCode == 42; }},
        KeyCase{"CPU = x", [](auto& r, auto&) { return r.CPU == 0; }},
        KeyCase{"EnableAsm", [](auto& r, auto&) { return r.EnableAsm == 1; }},
        KeyCase{"DisableDebugger", [](auto& r, auto&) { return r.EnableDebugger == 0; }},
        KeyCase{"HideErrorLog", [](auto& r, auto&) { return r.ErrorLog == 0; }},
        KeyCase{"Executable = ../out/a", [](auto& r, auto&) { return r.Executable == "/src/out/a"; }},
        KeyCase{"Executable = ..\\out\\a", [](auto& r, auto&) { return r.Executable == "/src/out/a"; }},
        KeyCase{"ExecutableFormat = console", [](auto& r, auto&) { return r.ExecutableFormat == 1; }},
        KeyCase{"ExecutableFormat = Shared .so", [](auto& r, auto&) { return r.ExecutableFormat == 2; }},
        KeyCase{"ExecutableFormat = Shared .dylib", [](auto& r, auto&) { return r.ExecutableFormat == 2; }},
        KeyCase{"ExecutableFormat = Windows", [](auto& r, auto&) { return r.ExecutableFormat == 0; }},
        KeyCase{"UseIcon = i.png", [](auto& r, auto&) { return r.UseIcon == 1 && r.Icon == "i.png"; }},
        KeyCase{"UseMainFile = /m.tw", [](auto& r, auto&) { return r.UseMainFile == 1 && r.MainFile == "/m.tw"; }},
        KeyCase{"CursorPosition = 7", [](auto&, auto& s) { return s.cursorPosition == 7; }},
        KeyCase{"CursorColumn = 3", [](auto&, auto& s) { return s.cursorColumn == 3; }},
        KeyCase{"FirstLine = 2", [](auto&, auto& s) { return s.firstLine == 2; }},
        KeyCase{"Folding = -A+", [](auto&, auto& s) { return s.foldStates == "-A+"; }},
        KeyCase{"Markers = 3, 5 ,9", [](auto&, auto& s) { return s.markers == "3,5,9"; }},
        KeyCase{"IncludeVersionInfo", [](auto& r, auto&) { return r.IncludeVersionInfo == 1; }},
        KeyCase{"CompileSourceDirectory", [](auto& r, auto&) { return r.CompileSourceDirectory == 1; }},
        KeyCase{"EnabledTools = my tool,B", [](auto& r, auto&) { return r.EnabledTools == "MYTOOL,B"; }},
        KeyCase{"EnableExeConstant", [](auto& r, auto&) { return r.EnableExeConstant == 1; }},
        KeyCase{"Compiler = Tarnwick 3", [](auto& r, auto&) { return r.CustomCompiler && r.CompilerVersion == "Tarnwick 3"; }},
        KeyCase{"EnableCompileCount = 12", [](auto& r, auto&) { return r.EnableCompileCount == 1 && r.CompileCount == 12; }},
        KeyCase{"DisableBuildCount = 4", [](auto& r, auto&) { return r.EnableBuildCount == 0 && r.BuildCount == 4; }},
        KeyCase{"Debugger = standalone", [](auto& r, auto&) { return r.CustomDebugger && r.DebuggerType == 2; }},
        KeyCase{"Debugger = Console", [](auto& r, auto&) { return r.DebuggerType == 3; }},
        KeyCase{"Debugger = other", [](auto& r, auto&) { return r.CustomDebugger && r.DebuggerType == 1; }},
        KeyCase{"Warnings = ignore", [](auto& r, auto&) { return r.CustomWarning && r.WarningMode == 0; }},
        KeyCase{"Warnings = Error", [](auto& r, auto&) { return r.WarningMode == 2; }},
        KeyCase{"Warnings = x", [](auto& r, auto&) { return r.WarningMode == 1; }},
        KeyCase{"EnablePurifier = 1,2", [](auto& r, auto&) { return r.EnablePurifier && r.PurifierGranularity == "1,2"; }},
        KeyCase{"DisablePurifier = 3", [](auto& r, auto&) { return !r.EnablePurifier && r.PurifierGranularity == "3"; }},
        KeyCase{"ConstantOff = #A=1", [](auto& r, auto&) { return r.ConstantCount == 1 && r.Constants[0] == "#A=1" && !r.ConstantEnabled[0]; }},
        KeyCase{"AddResource = a\\b.txt", [](auto& r, auto&) { return r.ResourceCount == 1 && r.Resources[0] == "a/b.txt"; }},
        KeyCase{"Watchlist = a; b ;c", [](auto& r, auto&) { return r.Watchlist == "a;b;c"; }},
        KeyCase{"VersionField7 = seven", [](auto& r, auto&) { return r.VersionField[7] == "seven"; }},
        KeyCase{"VersionField23 = last", [](auto& r, auto&) { return r.VersionField[23] == "last"; }},
        KeyCase{"VersionField24 = none", [](auto& r, auto&) { return r.UnknownIDEOptionsList.isEmpty() && r.VersionField[23].isEmpty(); }},
        KeyCase{"FoldLines = 1,2", [](auto& r, auto&) { return r.UnknownIDEOptionsList.isEmpty(); }},
        KeyCase{"= value", [](auto& r, auto&) { return r.UnknownIDEOptionsList.isEmpty(); }},
        KeyCase{"  Future = thing  ", [](auto& r, auto&) { return r.UnknownIDEOptionsList == QStringList{"Future = thing"}; }},
        // Kept, it would be written after the known lines and read back as the block's head.
        KeyCase{"IDE Optionsnwick 4.00", [](auto& r, auto&) { return r.UnknownIDEOptionsList.isEmpty(); }},
        // Kept, "; " and it would end the source and make the block read as the old format.
        KeyCase{"eof", [](auto& r, auto&) { return r.UnknownIDEOptionsList.isEmpty(); }},
        KeyCase{"EOF = 1", [](auto& r, auto&) { return r.UnknownIDEOptionsList.isEmpty(); }},
        KeyCase{"Thing ; Eof", [](auto& r, auto&) { return r.UnknownIDEOptionsList.isEmpty(); }},
        KeyCase{"Thing;eof", [](auto& r, auto&) { return r.UnknownIDEOptionsList == QStringList{"Thing;eof"}; }},
        // A side file's reader drops a stray mark, so a kept one would not read back.
        KeyCase{" \xEF\xBB\xBF Op = 1", [](auto& r, auto&) { return r.UnknownIDEOptionsList == QStringList{"Op = 1"}; }},
        // Kept without its mark, it would read back as the flag.
        KeyCase{"\xEF\xBB\xBF EnableXP", [](auto& r, auto&) { return r.EnableXP == 1 && r.UnknownIDEOptionsList.isEmpty(); }},
        KeyCase{"\xEF\xBB\xBF\xEF\xBB\xBF" "CPU = 3", [](auto& r, auto&) { return r.CPU == 3 && r.UnknownIDEOptionsList.isEmpty(); }}));

// The head is the one line passed in, so whatever is empty or zero afterwards was cleared by the
// parser itself. Without this, a second parse into the same record would mix two blocks.
TEST(Block, ParserResetsWhatTheBlockCarries) {
  SourceFile r;
  r.VersionField[20] = "old";
  r.VersionField[3] = "old";
  r.ResourceCount = 2;
  r.EnableXP = r.DPIAware = r.SharedUCRT = 1;
  r.UnknownIDEOptionsList << "Old";
  r.Watchlist = "w";
  r.ConstantCount = 1;
  r.Constants[0] = "#X=1";
  r.ConstantEnabled[0] = 1;
  ReadState state;
  // The ReadState is reused by callers as well, so stale markers must go along with the stale
  // record fields.
  state.markers = "1,2";
  ParseOptionLines(r, {" IDE Options = T"}, state);
  EXPECT_TRUE(r.VersionField[20].isEmpty());  // all 24 fields, not only the first 16
  EXPECT_TRUE(r.VersionField[3].isEmpty());
  EXPECT_EQ(r.ResourceCount, 0);
  EXPECT_EQ(r.EnableXP + r.DPIAware + r.SharedUCRT, 0);
  EXPECT_TRUE(r.UnknownIDEOptionsList.isEmpty());
  EXPECT_TRUE(r.Watchlist.isEmpty());
  EXPECT_EQ(r.ConstantCount, 0);
  EXPECT_TRUE(r.Constants[0].isEmpty());
  EXPECT_EQ(r.ConstantEnabled[0], 0);
  EXPECT_TRUE(state.markers.isEmpty());
}

TEST(Block, ParserLimitsConstantsAndResources) {
  QStringList lines;
  // arg() replaces both "%1" marks with the same number, so i = 3 gives "#C3=3".
  for (int i = 0; i < 40; ++i) lines << QString("Constant = #C%1=%1").arg(i) << QString("AddResource = r%1").arg(i);
  const auto record = parsed(lines);
  const SourceFile& r = *record;
  EXPECT_EQ(r.ConstantCount, 32);
  EXPECT_EQ(r.Constants[0], "#C0=0");  // file order
  EXPECT_EQ(r.Constants[31], "#C31=31");
  EXPECT_EQ(r.ResourceCount, 20);
  EXPECT_EQ(r.Resources[19], "r19");
  // Surplus lines are dropped, not treated as unknown; from the unknown list the writer would put
  // them back into the block on the next save.
  EXPECT_TRUE(r.UnknownIDEOptionsList.isEmpty());
}

// A record with every line kind of the writer set.
std::unique_ptr<SourceFile> everyLineKind() {
  auto record = std::make_unique<SourceFile>();
  SourceFile& s = *record;
  s.FileName = "/src/dir/a.tw";
  // save() passes this on as the switch between code and plain text, and compile options are
  // written for code only.
  s.IsCode = 1;
  s.ExecutableFormat = 2;
  s.CurrentLine = 12;
  s.CurrentColumnBytes = 5;
  int n = 0;
  // Each string gets its own number, from "text1" for WindowTheme to "text31" for
  // CurrentDirectory, so two fields swapped between writer and parser would show in the round
  // trip.
  for (QString* t : {&s.WindowTheme, &s.GadgetTheme, &s.WebServerAddress, &s.WebAppName, &s.WebAppIcon,
                     &s.HtmlFilename, &s.JavaScriptFilename, &s.JavaScriptPath, &s.ExportCommandLine,
                     &s.ExportArguments, &s.ResourceDirectory, &s.iOSAppName, &s.iOSAppIcon, &s.iOSAppVersion,
                     &s.iOSAppPackageID, &s.iOSAppStartupImage, &s.iOSAppOutput, &s.iOSAppResourceDirectory,
                     &s.AndroidAppName, &s.AndroidAppIcon, &s.AndroidAppVersion, &s.AndroidAppPackageID,
                     &s.AndroidAppIAPKey, &s.AndroidAppStartupImage, &s.AndroidAppStartupColor,
                     &s.AndroidAppOutput, &s.AndroidAppResourceDirectory, &s.SubSystem, &s.LinkerOptions,
                     &s.CommandLine, &s.CurrentDirectory})
    *t = QString("text%1").arg(++n);
  for (int* f : {&s.EnableResourceDirectory, &s.CopyJavaScriptLibrary, &s.WebAppEnableDebugger,
                 &s.iOSAppEnableResourceDirectory, &s.iOSAppFullScreen, &s.iOSAppAutoUpload, &s.iOSAppEnableDebugger,
                 &s.iOSAppKeepAppDirectory, &s.AndroidAppEnableResourceDirectory, &s.AndroidAppFullScreen,
                 &s.AndroidAppAutoUpload, &s.AndroidAppEnableDebugger, &s.AndroidAppKeepAppDirectory,
                 &s.AndroidAppInsecureFileMode, &s.Optimizer, &s.EnableAsm, &s.EnableThread, &s.EnableXP,
                 &s.EnableWayland, &s.EnableAdmin, &s.EnableUser, &s.DPIAware, &s.DllProtection, &s.SharedUCRT,
                 &s.EnableOnError, &s.CompileSourceDirectory, &s.EnableExeConstant, &s.IncludeVersionInfo})
    *f = 1;
  s.iOSAppOrientation = 2;
  s.AndroidAppCode = 7;
  s.AndroidAppOrientation = 1;
  s.UseIcon = 1;
  s.Icon = "/src/icon.png";
  s.UseMainFile = 1;
  s.MainFile = "/src/main.tw";
  // Absolute in the record, relative to the source's folder in the block: next to /src/dir/a.tw
  // this is written as "out/a.html". The icon and main file paths above are not shortened this
  // way.
  s.Executable = "/src/dir/out/a.html";
  s.CPU = 4;
  // These two work the other way round from the flags above: 0 produces a line, "DisableDebugger"
  // and "HideErrorLog", and 1 produces none.
  s.EnableDebugger = 0;
  s.ErrorLog = 0;
  s.EnabledTools = "TOOL_A,TOOL_B";
  s.CustomCompiler = 1;
  s.CompilerVersion = "Tarnwick 3.90";
  s.CustomDebugger = 1;
  s.DebuggerType = 3;
  s.CustomWarning = 1;
  // 0 is a real choice here, written as "Ignore", so it must not be mistaken for an unset value.
  s.WarningMode = 0;
  s.EnablePurifier = 1;
  s.PurifierGranularity = "1,1,1,1";
  s.EnableCompileCount = 1;
  s.CompileCount = 17;
  // The matching Enable flag stays off on purpose of the case: the line becomes "DisableBuildCount
  // = 3", so a count survives while counting is switched off.
  s.BuildCount = 3;
  s.ConstantCount = 3;
  s.Constants = {"#A=1", "#B=\"two\"", "#C=3"};
  // The state is part of the key: the middle constant is written as "ConstantOff", and its place
  // between the other two must be kept.
  s.ConstantEnabled = {1, 0, 1};
  // Filling only every third field leaves gaps, so a value must come back under its own number and
  // not simply the next free one. The accented letter takes two bytes in UTF-8 and shows whether
  // text is converted properly both ways.
  for (int k = 0; k < kVersionFields; k += 3) s.VersionField[k] = QString::fromUtf8("v\xC3\xA9%1").arg(k);
  s.Watchlist = "alpha;beta;gamma";
  s.ResourceCount = 2;
  s.Resources = {"r1.txt", "data/r2.bin"};
  s.UnknownIDEOptionsList = QStringList{"FutureOption = 1", "Another"};
  return record;
}

// Holds what only an open editor knows. The caret is not here; the writer takes it from the
// record's CurrentLine and CurrentColumnBytes.
EditorSnapshot activeEditor() {
  EditorSnapshot e;
  e.isActive = true;
  e.firstLine = 4;
  e.foldStates = "-A";
  e.markers = "2,9";
  return e;
}

TEST(Block, WriterEmitsEveryLineKindInOrder) {
  // The first switch says whether the source is code, the second whether the lines are for a copy.
  const QStringList lines = BuildOptionLines(*everyLineKind(), true, false, settings(), activeEditor());
  const QStringList expectedStart{"IDE Options = Tarnwick 4.00 (Linux - x64)", "ExecutableFormat = Shared dll",
                                  "CursorPosition = 11", "FirstLine = 4", "Folding = -A", "Markers = 2,9",
                                  "WindowTheme = text1"};
  // Exact order is compared for the first seven lines; the lines further down are looked up one by
  // one, except for the last.
  EXPECT_EQ(lines.mid(0, expectedStart.size()), expectedStart);
  for (const char* l : {"iOSAppOrientation = 2", "AndroidAppCode = 7", "EnableAsm", "UseIcon = /src/icon.png",
                        "Executable = out/a.html", "CPU = 4", "DisableDebugger", "HideErrorLog",
                        "CompileSourceDirectory", "Compiler = Tarnwick 3.90", "Debugger = Console",
                        "Warnings = Ignore", "EnablePurifier = 1,1,1,1", "EnableCompileCount = 17",
                        "DisableBuildCount = 3", "EnableExeConstant", "ConstantOff = #B=\"two\"",
                        "IncludeVersionInfo", "VersionField21 = v\u00e921", "Watchlist = alpha;beta;gamma",
                        "AddResource = data/r2.bin", "Another"})
    EXPECT_TRUE(lines.contains(QString::fromUtf8(l))) << l;
  EXPECT_FALSE(lines.contains("CursorColumn = 5"));  // only in copies
  EXPECT_EQ(lines.last(), "Another");
  const QStringList copy = BuildOptionLines(*everyLineKind(), true, true, settings(), activeEditor());
  EXPECT_TRUE(copy.contains("CursorColumn = 5"));
  EXPECT_FALSE(copy.contains("Another"));  // unrecognised lines stay out of copies
}

TEST(Block, WriterConditions) {
  SourceFile s;
  s.FileName = "/a.tw";
  // Debugger and error log are switched on because their zero values would add "DisableDebugger"
  // and "HideErrorLog". What remains is the shortest block for code: the head and three numbers
  // that are written even when they are 0.
  s.EnableDebugger = 1;
  s.ErrorLog = 1;
  s.CurrentLine = 1;
  OptionsSettings o = settings();
  EditorSnapshot inactive = activeEditor();
  inactive.isActive = false;
  // Caret on line 1: no position; inactive sources write no first line, folds or markers.
  EXPECT_EQ(BuildOptionLines(s, true, false, o, inactive),
            (QStringList{"IDE Options = Tarnwick 4.00 (Linux - x64)", "iOSAppOrientation = 0", "AndroidAppCode = 0",
                         "AndroidAppOrientation = 0"}));
  s.CurrentLine = 2;
  o.MemorizeCursor = 0;
  o.MemorizeMarkers = 0;
  o.EnableFolding = 0;
  EXPECT_EQ(BuildOptionLines(s, true, false, o, activeEditor()).size(), 4);
  // A copy carries caret, column, first line and markers even with the preferences off. Folds
  // still obey EnableFolding, which is why no "Folding" line stands between the first line and the
  // markers.
  EXPECT_EQ(BuildOptionLines(s, true, true, o, activeEditor()).mid(1, 4),
            (QStringList{"CursorPosition = 1", "CursorColumn = 1", "FirstLine = 4", "Markers = 2,9"}));
  // Build mode drops the markers even from a copy.
  o.buildMode = true;
  EXPECT_FALSE(BuildOptionLines(s, true, true, o, activeEditor()).contains("Markers = 2,9"));
  // Plain text: no compile options, no folds.
  o = settings();
  EXPECT_EQ(BuildOptionLines(s, false, false, o, activeEditor()),
            (QStringList{"IDE Options = Tarnwick 4.00 (Linux - x64)", "CursorPosition = 1", "FirstLine = 4",
                         "Markers = 2,9"}));
  // A project target has no caret and no error-log switch.
  CompileTarget t;
  t.EnableDebugger = 1;
  t.CPU = 2;
  // mid(4) skips the head and the three numbers that are written in any case. Only the CPU line
  // may follow, although ErrorLog does not exist here to be switched on.
  EXPECT_EQ(BuildOptionLines(t, true, o).mid(4), QStringList{"CPU = 2"});
}

// A line is closed once it has grown past 80 characters, so entries are never cut in two.
// "Watchlist = " has 12 characters and each entry 10: six entries with separators make 77, still
// short enough to go on, and the seventh brings the line to 88. The 30 entries thus fill four
// lines of seven and a last one of two.
TEST(Block, WatchlistWrapsAfterEightyCharacters) {
  SourceFile s;
  s.EnableDebugger = 1;
  s.ErrorLog = 1;
  QStringList entries;
  // Padding to two digits keeps the entries equally long, which the fixed seven per line depends
  // on.
  for (int i = 0; i < 30; ++i) entries << QString("entry%1___").arg(i, 2, 10, QChar('0'));
  s.Watchlist = entries.join(';') + ";;ignored";
  QStringList watch;
  for (const QString& l : BuildOptionLines(s, true, false, settings(), {}))
    if (l.startsWith("Watchlist = ")) watch << l;
  // Fatal on purpose: the checks below index the list up to watch[4].
  ASSERT_EQ(watch.size(), 5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(watch[i], "Watchlist = " + entries.mid(i * 7, 7).join(';'));
    EXPECT_GT(watch[i].size() + 1, 80);  // just over 80 with its ";" before the next entry
  }
  EXPECT_EQ(watch[4], "Watchlist = " + entries.mid(28).join(';'));
  // Read back, the parts join again (the split stopped at the empty entry).
  EXPECT_EQ(parsed(watch)->Watchlist, entries.join(';'));
}

TEST(Block, ThreeHundredLinesAtMost) {
  SourceFile s;
  s.EnableDebugger = 1;
  s.ErrorLog = 1;
  for (int i = 0; i < 400; ++i) s.UnknownIDEOptionsList << QString("Unknown%1").arg(i);
  s.ResourceCount = 20;
  // The limit covers the head too. With 300 lines, 4 fixed ones and 20 resources leave room for
  // 276 unknown lines, so the last is "Unknown275". The excess is cut from the end, so recognised
  // options win over unknown ones.
  const QStringList lines = BuildOptionLines(s, true, false, settings(), {});
  EXPECT_EQ(lines.size(), kMaxOptionLines);
  EXPECT_EQ(lines.last(), QString("Unknown%1").arg(kMaxOptionLines - 4 - 20 - 1));
}

TEST(Block, ValuesWithLineBreaksStayOneLine) {
  const auto record = everyLineKind();
  SourceFile& s = *record;
  s.CommandLine = "x\nDebug 42";
  s.CurrentDirectory = "a\r\nb\rc";
  // Each break character becomes one blank, so CR LF leaves two and a lone CR one. A break written
  // as it stands would end the comment and turn the rest of the value into code.
  const std::string block = SaveSourceSettings(s, true, true, settings(), {}).block;
  EXPECT_NE(block.find("\r\n; CommandLine = x Debug 42\r\n"), std::string::npos);
  EXPECT_NE(block.find("\r\n; CurrentDirectory = a  b c\r\n"), std::string::npos);
  std::string text = "Debug 1" + block;
  ReadState state;
  SourceFile r;
  // "Debug 1" has 7 characters. Any other length would mean that part of a value was taken for
  // code or that the block was missed.
  EXPECT_EQ(ReadSourceSettings(r, text, 0, settings(), state), 7u);
  EXPECT_EQ(r.CommandLine, "x Debug 42");
}

TEST(Block, OutputByMode) {
  SourceFile s;
  s.FileName = "/d/a.tw";
  s.NewLineType = 1;
  s.EnableDebugger = 1;
  s.ErrorLog = 1;
  // The block starts with a break and ends without one, so it can be appended straight to the
  // code. NewLineType 1 gives LF, 2 gives CR and 0 gives CR LF.
  EXPECT_EQ(SaveSourceSettings(s, true, false, settings(0), {}).block,
            "\n; IDE Options = Tarnwick 4.00 (Linux - x64)\n; iOSAppOrientation = 0\n; AndroidAppCode = 0\n"
            "; AndroidAppOrientation = 0");
  s.NewLineType = 2;
  EXPECT_EQ(SaveSourceSettings(s, true, false, settings(0), {}).block.substr(0, 3), "\r; ");
  // A copy always carries the block, with CR LF, whatever the mode.
  for (int mode : {0, 1, 2, 3}) {
    const SettingsOutput out = SaveSourceSettings(s, false, true, settings(mode), {});
    // Written as plain text, so the compile options are absent. "CursorColumn" appears although
    // the caret is on the first line, where "CursorPosition" is left out.
    EXPECT_EQ(out.block, "\r\n; IDE Options = Tarnwick 4.00 (Linux - x64)\r\n; CursorColumn = 1") << mode;
    EXPECT_TRUE(out.sideFilePath.isEmpty());
  }
  EXPECT_EQ(SaveSourceSettings(s, false, false, settings(0), {}).block, "");  // plain text in mode 0
  const SettingsOutput none = SaveSourceSettings(s, true, false, settings(3), {});
  EXPECT_TRUE(none.block.empty() && none.sideFilePath.isEmpty());
  // Plain text gets no block in mode 0 but does get a side file here. Its lines have no comment
  // mark and end in CR LF even though the source itself uses CR.
  const SettingsOutput cfg = SaveSourceSettings(s, false, false, settings(1), {});
  EXPECT_EQ(cfg.block, "");
  EXPECT_EQ(cfg.sideFilePath, "/d/a.tw.cfg");
  EXPECT_EQ(cfg.sideFileText, "IDE Options = Tarnwick 4.00 (Linux - x64)\r\n");
  EXPECT_EQ(SaveSourceSettings(s, true, false, settings(2), {}).sideFilePath, "/d/project.cfg");
}

// Writes a source the way the save does, loads it the way the loader does, and writes it again.
struct RoundTripCase {
  // Runs over 0 to 2; mode 3 writes nothing that could be read back.
  int mode;
  int newLineType;
  int mark;  // 0 none, 1 UTF-8 mark, 2 Windows-1252 bytes beside UTF-8 (no mark)
};
class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Raw bytes of both files after one save. The side text stays empty when the mode keeps the block
// in the source.
struct Saved {
  std::string file, side;
};

Saved save(const SourceFile& s, const std::string& code, const OptionsSettings& o, const EditorSnapshot& e) {
  const SettingsOutput out = SaveSourceSettings(s, s.IsCode, false, o, e);
  QString error;
  // In mode 0 there is no side file path, and the call must still report success. EXPECT is used
  // because the fatal ASSERT macros need a function that returns void.
  EXPECT_TRUE(WriteSideFile(out, &error)) << error.toStdString();
  std::string bytes = s.Parser.Encoding ? "\xEF\xBB\xBF" : "";
  // Only the code is converted here; the block already comes with the breaks of NewLineType.
  bytes += NormalizeNewlines(code, s.NewLineType) + out.block;
  return {bytes, out.sideFilePath.isEmpty() ? "" : test::readBytes(out.sideFilePath.toStdString())};
}

TEST_P(RoundTrip, WriteReadWrite) {
  const auto& c = GetParam();
  TempFolder t;
  const OptionsSettings o = settings(c.mode);
  const auto record = everyLineKind();
  SourceFile& s = *record;
  s.FileName = QString::fromStdString(t / "a.tw");
  // Has to lie under the folder of the source, so that it is written as "out/a.html" and can be
  // resolved back to the same path.
  s.Executable = QString::fromStdString(t / "out/a.html");
  s.NewLineType = c.newLineType;
  s.Parser.Encoding = c.mark == 1;
  // Both texts end in breaks of their own, so the cut may remove only the single break that
  // belongs to the block. The lone \xE9 is not valid UTF-8 and must come through unchanged next to
  // a letter that is.
  const std::string code = c.mark == 2 ? "If x\r\n  Debug \"caf\xE9 \xC3\xA9\"\r\nEndIf\r\n\r\n" : "If x\r\n  Debug 1\r\nEndIf\r\n";
  // Another file's section is already there, without a break at its end. Saving must keep it and
  // still start the new header on its own line.
  if (c.mode == 2) test::writeBytes(t / "project.cfg", "[b.tw]\r\n  IDE Options = Old\r\n  CPU = 1");
  const Saved first = save(s, code, o, activeEditor());

  // Load: the mark off, breaks to CR LF, the block read and cut.
  const MarkInfo mark = DetectByteOrderMark(first.file);
  EXPECT_EQ(mark.mark, c.mark == 1 ? ByteOrderMark::Utf8 : ByteOrderMark::None);
  const std::string content = first.file.substr(mark.length);
  SourceFile r;
  r.FileName = s.FileName;
  r.IsCode = 1;
  r.NewLineType = DetectNewlineType(content);
  r.Parser.Encoding = mark.mark == ByteOrderMark::Utf8;
  EXPECT_EQ(r.NewLineType, c.newLineType);
  // Reading works on CR LF text, so lengths refer to this buffer and not to the bytes on disk.
  const std::string crlf = NormalizeNewlines(content, 0);
  ReadState state;
  const size_t length = ReadSourceSettings(r, crlf, 0, o, state);
  // In mode 0 the block is cut off; in modes 1 and 2 nothing was appended, and the whole buffer
  // must come back.
  EXPECT_EQ(crlf.substr(0, length), code);
  EXPECT_TRUE(state.found);
  EXPECT_EQ(state.cursorPosition, 11);
  EXPECT_EQ(state.firstLine, 4);
  EXPECT_EQ(state.foldStates, "-A");
  EXPECT_EQ(state.markers, "2,9");
  // Resolved to an absolute path again from the relative one in the block.
  EXPECT_EQ(r.Executable, s.Executable);
  EXPECT_EQ(r.Constants, s.Constants);  // file order in every mode
  EXPECT_EQ(r.ConstantEnabled, s.ConstantEnabled);
  EXPECT_EQ(r.Resources, s.Resources);
  EXPECT_EQ(r.VersionField, s.VersionField);
  EXPECT_EQ(r.UnknownIDEOptionsList, s.UnknownIDEOptionsList);
  EXPECT_EQ(r.ErrorLog, 0);

  // Equal fields: the read record writes the same lines, and a second save the same bytes.
  r.CurrentLine = state.cursorPosition + 1;
  // An ordinary save writes no "CursorColumn", so the column cannot be read back. It is copied
  // over because the next comparison builds lines for a copy, which do include it.
  r.CurrentColumnBytes = s.CurrentColumnBytes;
  EditorSnapshot e{true, state.firstLine, state.foldStates, state.markers};
  EXPECT_EQ(BuildOptionLines(r, true, true, o, e), BuildOptionLines(s, true, true, o, activeEditor()));
  // Saves into the same folder, so in mode 2 this also checks that the file's own section is
  // replaced and not added a second time.
  const Saved second = save(r, crlf.substr(0, length), o, e);
  EXPECT_EQ(second.file, first.file);
  EXPECT_EQ(second.side, first.side);
  const std::string other = "[b.tw]\r\n  IDE Options = Old\r\n  CPU = 1\r\n[a.tw]";
  if (c.mode == 2) EXPECT_EQ(second.side.substr(0, other.size()), other);
}
// All combinations, 3 x 3 x 3 = 27 cases.
std::vector<RoundTripCase> roundTripCases() {
  std::vector<RoundTripCase> out;
  for (int mode : {0, 1, 2})
    for (int nl : {0, 1, 2})
      for (int mark : {0, 1, 2}) out.push_back({mode, nl, mark});
  return out;
}
// Names such as "mode2_nl1_mark0" keep to letters, digits and underscores, the characters that are
// accepted in a test name.
INSTANTIATE_TEST_SUITE_P(Block, RoundTrip, ::testing::ValuesIn(roundTripCases()), [](const auto& info) {
  return "mode" + std::to_string(info.param.mode) + "_nl" + std::to_string(info.param.newLineType) + "_mark" +
         std::to_string(info.param.mark);
});

TEST(SideFiles, ProjectCfgKeepsOneSectionPerFile) {
  TempFolder t;
  // "A.tw" and "a.tw" are different sections, because headers are compared with case. The repeated
  // CPU line belongs to another file and has to survive as it is.
  test::writeBytes(t / "project.cfg", "[A.tw]\r\n  IDE Options = Upper\r\n\r\n[b.tw]\r\n  CPU = 1\r\n  CPU = 2\r\n");
  SourceFile s;
  s.FileName = QString::fromStdString(t / "a.tw");
  s.EnableDebugger = 1;
  s.ErrorLog = 1;
  const OptionsSettings o = settings(2);
  // The second pass must replace the section written by the first, so just "CPU = 6" may be left
  // and no "CPU = 5".
  for (int i = 0; i < 2; ++i) {
    s.CPU = 5 + i;
    ASSERT_TRUE(WriteSideFile(SaveSourceSettings(s, true, false, o, {}), nullptr));
  }
  const std::string text = test::readBytes(t / "project.cfg");
  // Rewriting drops the blank line that followed the first section, indents the new lines by two
  // blanks and leaves no break at the end of the file.
  EXPECT_EQ(text,
            "[A.tw]\r\n  IDE Options = Upper\r\n[b.tw]\r\n  CPU = 1\r\n  CPU = 2\r\n[a.tw]\r\n"
            "  IDE Options = Tarnwick 4.00 (Linux - x64)\r\n  iOSAppOrientation = 0\r\n  AndroidAppCode = 0\r\n"
            "  AndroidAppOrientation = 0\r\n  CPU = 6");
  // Lines are returned with their indent; trimming is left to the parser.
  EXPECT_EQ(ReadProjectCfgSection(s.FileName).last(), "  CPU = 6");
  EXPECT_EQ(ReadProjectCfgSection(QString::fromStdString(t / "A.tw")), QStringList{"  IDE Options = Upper"});
  EXPECT_EQ(ReadProjectCfgSection(QString::fromStdString(t / "B.tw")), QStringList{});
  // The section of a file that is not last: its removal keeps the next header apart.
  s.FileName = QString::fromStdString(t / "b.tw");
  ASSERT_TRUE(WriteSideFile(SaveSourceSettings(s, true, false, o, {}), nullptr));
  const std::string start = "[A.tw]\r\n  IDE Options = Upper\r\n\r\n[a.tw]";
  EXPECT_EQ(test::readBytes(t / "project.cfg").substr(0, start.size()), start);
  EXPECT_EQ(test::namesIn(t.path()), std::vector<std::string>{"project.cfg"});  // no temporary left
}

TEST(SideFiles, ReadersTakeAtMostThreeHundredLines) {
  TempFolder t;
  // The head and 400 resources make 401 lines, well over the limit, for the plain side file and
  // again below for a section.
  std::string cfg = "IDE Options = x\r\n";
  for (int i = 0; i < 400; ++i) cfg += "AddResource = r\r\n";
  test::writeBytes(t / "a.tw.cfg", cfg);
  EXPECT_EQ(ReadCfgFile(QString::fromStdString(t / "a.tw")).size(), kMaxOptionLines);
  test::writeBytes(t / "e.tw.cfg", "\r\n  \r\n");
  // A file of blank lines gives an empty list, just like the missing file below, so both count as
  // having no options.
  EXPECT_TRUE(ReadCfgFile(QString::fromStdString(t / "e.tw")).isEmpty());
  EXPECT_TRUE(ReadCfgFile(QString::fromStdString(t / "none.tw")).isEmpty());
  test::writeBytes(t / "project.cfg", "[a.tw]\r\n" + cfg);
  EXPECT_EQ(ReadProjectCfgSection(QString::fromStdString(t / "a.tw")).size(), kMaxOptionLines);
}

// Which source of the block each mode reads, and the code length it leaves.
struct ModeCase {
  const char* name;
  int mode;
  bool inSource, cfg, projectCfg;
  int expectCpu;   // 1 in-source, 2 ".cfg", 3 "project.cfg", 0 none read
  bool wholeText;  // the buffer stays code
};
class Modes : public ::testing::TestWithParam<ModeCase> {};
// Each place holds a different CPU number, so the value in the record tells which one was read.
TEST_P(Modes, Precedence) {
  const auto& c = GetParam();
  TempFolder t;
  if (c.cfg) test::writeBytes(t / "a.tw.cfg", "IDE Options = T\r\nCPU = 2\r\n");
  if (c.projectCfg) test::writeBytes(t / "project.cfg", "[a.tw]\r\n  IDE Options = T\r\n  CPU = 3");
  const std::string text = std::string("Debug 1") + (c.inSource ? "\r\n; IDE Options = T\r\n; CPU = 1" : "");
  SourceFile r;
  r.FileName = QString::fromStdString(t / "a.tw");
  ReadState state;
  const size_t length = ReadSourceSettings(r, text, 0, settings(c.mode), state);
  EXPECT_EQ(r.CPU, c.expectCpu);
  EXPECT_EQ(state.found, c.expectCpu != 0);
  // A block in the source is cut off only when it is the one that was read. If a side file wins,
  // the block stays in the buffer as ordinary text and all of it counts as code.
  EXPECT_EQ(length, c.wholeText ? text.size() : 7u);
}
// Order of preference: mode 0 tries the source, then the ".cfg", then "project.cfg"; mode 1 the
// ".cfg", "project.cfg", then the source; mode 2 "project.cfg", the ".cfg", then the source. Mode
// 3 reads none of them, even if all three exist.
INSTANTIATE_TEST_SUITE_P(Block, Modes,
                         ::testing::Values(ModeCase{"m0Source", 0, true, true, true, 1, false},
                                           ModeCase{"m0Cfg", 0, false, true, true, 2, true},
                                           ModeCase{"m0Project", 0, false, false, true, 3, true},
                                           ModeCase{"m0None", 0, false, false, false, 0, true},
                                           ModeCase{"m1Cfg", 1, true, true, true, 2, true},
                                           ModeCase{"m1Project", 1, true, false, true, 3, true},
                                           ModeCase{"m1Source", 1, true, false, false, 1, false},
                                           ModeCase{"m2Project", 2, true, true, true, 3, true},
                                           ModeCase{"m2Cfg", 2, true, true, false, 2, true},
                                           ModeCase{"m2Source", 2, true, false, false, 1, false},
                                           ModeCase{"m3", 3, true, true, true, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Block, NoBlockGivesThePreferenceDefaults) {
  OptionsSettings o = settings();
  o.defaults.Debugger = 0;
  o.defaults.ShowErrorLog = 0;
  o.defaults.Thread = 1;
  o.defaults.SubSystem = "gtk";
  SourceFile r;
  ReadState state;
  state.markers = "1";  // left from an earlier load
  const std::string text = "a\r\nb" + optionLines(300);  // 300 option lines but no head: all code
  EXPECT_EQ(ReadSourceSettings(r, text, 0, o, state), text.size());
  EXPECT_FALSE(state.found);
  EXPECT_TRUE(state.markers.isEmpty());
  EXPECT_EQ(r.EnableDebugger, 0);
  EXPECT_EQ(r.ErrorLog, 0);
  EXPECT_EQ(r.EnableThread, 1);  // from the defaults, not from the lines
  EXPECT_EQ(r.SubSystem, "gtk");
  // On without any block, but off further down where a block exists and does not mention it.
  EXPECT_EQ(r.CompileSourceDirectory, 1);
  // With a block the start values hold where the block is silent, also for the options a
  // new source takes from the preferences.
  SourceFile b;
  ApplyNewSourceDefaults(b, o.defaults);
  // These values must not survive the read. When a block is found, options it leaves out fall back
  // to fixed start values and not to the preferences or to what the record held before.
  b.Optimizer = b.CPU = b.EnableCompileCount = 1;
  b.EnableDebugger = 0;
  b.WarningMode = 2;
  EXPECT_EQ(ReadSourceSettings(b, "a\r\n; IDE Options = T", 0, o, state), 1u);
  EXPECT_EQ(b.EnableDebugger, 1);
  EXPECT_EQ(b.WarningMode, 1);
  EXPECT_EQ(b.EnableThread, 0);
  EXPECT_EQ(b.Optimizer + b.CPU + b.EnableCompileCount + b.CompileSourceDirectory, 0);
  EXPECT_TRUE(b.SubSystem.isEmpty());
}

// The third argument of ReadSourceSettings tells a reload (1) from a first load (0).
TEST(Block, ReloadReadsTheTextAndKeepsOptions) {
  SourceFile r;
  r.EnableThread = 1;
  r.EnableDebugger = 0;
  ReadState state;
  // Mode 3 reads nothing on a load, but a reload reads the text a tool wrote.
  const std::string text = "a\r\n; IDE Options = T\r\n; CPU = 9";
  EXPECT_EQ(ReadSourceSettings(r, text, 0, settings(3), state), text.size());
  EXPECT_EQ(r.CPU, 0);
  EXPECT_EQ(ReadSourceSettings(r, text, 1, settings(3), state), 1u);
  EXPECT_EQ(r.CPU, 9);
  // The block names neither option, and a reload leaves them alone. A first load with a block
  // would have reset them to EnableThread 0 and EnableDebugger 1.
  EXPECT_EQ(r.EnableThread, 1);
  EXPECT_EQ(r.EnableDebugger, 0);
}

// This format has no head line: the closing "; EOF" marks the block, and its keys are written
// without blanks around "=".
TEST(Block, OldFormatEndsInEof) {
  SourceFile r;
  r.FileName = "/d/a.tw";
  OptionsSettings o = settings();
  o.defaults.SubSystem = "qt";
  ReadState state;
  const std::string text =
      "Debug 1\r\n\r\n; ExecutableFormat=Console\r\n; CursorPosition=4\r\n; FirstLine=2\r\n; Folding=-\r\n"
      "; EnableXP\r\n; SubSystem=old\r\n; UseIcon=x.ico\r\n; CommandLine=-v\r\n; EOF";
  EXPECT_EQ(ReadSourceSettings(r, text, 0, o, state), 9u);  // the empty line above ends the block
  EXPECT_TRUE(state.found);
  // One more than the 4 in the text, since this format counts the caret line differently; in the
  // newer one "CursorPosition = 7" is read as 7.
  EXPECT_EQ(state.cursorPosition, 5);
  EXPECT_EQ(state.firstLine, 2);
  EXPECT_EQ(state.foldStates, "-");
  EXPECT_EQ(r.ExecutableFormat, 1);
  EXPECT_EQ(r.EnableXP, 1);
  // The block's own "SubSystem=old" is not taken over, so the value comes from the preferences.
  EXPECT_EQ(r.SubSystem, "qt");
  EXPECT_EQ(r.Icon, "x.ico");
  EXPECT_EQ(r.CommandLine, "-v");
  // Only the lines themselves: "; eof" in other case is not the old block.
  SourceFile s;
  const std::string lower = "Debug 1\r\n; EnableXP\r\n; eof            ";
  EXPECT_EQ(ReadSourceSettings(s, lower, 0, o, state), lower.size());
  EXPECT_FALSE(state.found);
}

// A new block whose last lines hold "; eof" in a value is read as the new block, also when
// its last line is one the old format knows.
TEST(Block, EofInAValueIsNoOldBlock) {
  struct Case {
    const char* name;
    std::string text;
    // The two fields that may receive the value. The one a case does not use must stay empty,
    // which shows that no line was credited to the wrong key.
    const char* commandLine;
    const char* color;
  };
  const Case cases[] = {
      {"lastValue", "Debug 1\r\n; IDE Options = T\r\n; CommandLine = a; eof", "a; eof", ""},
      {"oldFlagBelow", "Debug 1\r\n; IDE Options = T\r\n; AndroidAppStartupColor = ; eof\r\n; EnableXP", "",
       "; eof"},
      {"oldValueBelow", "Debug 1\r\n; IDE Options = T\r\n; CommandLine = ; EOF\r\n; CPU=2", "; EOF", ""},
  };
  for (const Case& c : cases) {
    SourceFile r;
    ReadState state;
    EXPECT_EQ(ReadSourceSettings(r, c.text, 0, settings(), state), 7u) << c.name;
    EXPECT_TRUE(state.found) << c.name;
    EXPECT_EQ(r.CommandLine, c.commandLine) << c.name;
    EXPECT_EQ(r.AndroidAppStartupColor, c.color) << c.name;
  }
}

TEST(Block, DefaultCompileOptionsCopyThePreferences) {
  CompilerDefaults d;
  d.Debugger = 0;
  d.InlineASM = 1;
  d.ExeFormat = 1;
  d.CPU = 3;
  d.SubSystem = "s";
  d.UseCompileCount = 1;
  d.CustomCompiler = 1;
  d.CompilerVersion = "v";
  CompileTarget t;
  // Field names differ between the two sides: InlineASM fills EnableAsm, ExeFormat fills
  // ExecutableFormat and UseCompileCount fills EnableCompileCount.
  ApplyDefaultCompileOptions(t, d);
  EXPECT_EQ(t.EnableDebugger, 0);
  EXPECT_EQ(t.EnableAsm, 1);
  // Not set in the preferences above: a target comes out with this, DPIAware and
  // CompileSourceDirectory on when they are left untouched.
  EXPECT_EQ(t.EnableXP, 1);
  EXPECT_EQ(t.DPIAware, 1);
  EXPECT_EQ(t.ExecutableFormat, 1);
  EXPECT_EQ(t.CPU, 3);
  EXPECT_EQ(t.SubSystem, "s");
  EXPECT_EQ(t.EnableCompileCount, 1);
  EXPECT_EQ(t.CompileSourceDirectory, 1);
  EXPECT_EQ(t.CompilerVersion, "v");
}

// The compiler reads the copy's block as comments: only the source's own Debug lines print,
// also when a value held a line break that would have made "Debug 42" a line of code.
TEST(Block, CompileCopyWithEveryLineKindRunsOnlyItsCode) {
  TempFolder t;
  ASSERT_EQ(::chmod(t.path().c_str(), 0755), 0);
  const auto record = everyLineKind();
  SourceFile& s = *record;
  s.FileName = QString::fromStdString(t / "a.tw");
  s.Executable = QString::fromStdString(t / "out/a.html");
  s.CommandLine = "x\nDebug 42";
  // An unknown line that would print 43 if it ever reached the compiler as code.
  s.UnknownIDEOptionsList << "Debug 43";
  s.Parser.Encoding = 1;
  const std::string copy =
      ComposeSourceCopy(s, "Debug 1\r\nDebug \"two\"\r\n", settings(), activeEditor());
  // Makes sure that the risky value really is in the copy; if it were missing, the output check at
  // the end would prove nothing.
  ASSERT_NE(copy.find("; CommandLine = x Debug 42"), std::string::npos);
  test::writeBytes(t / "copy.tw", copy);
  os::ProcessOptions compile;
  compile.program = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
  // A relative name, resolved against the working directory set below.
  compile.arguments = {"copy.tw", "/DEBUGGER"};
  compile.workingDirectory = t.path();
  compile.timeoutMs = 60000;
  const os::ProcessResult c = os::runProcess(compile);
  ASSERT_EQ(c.exitCode, 0) << c.output << c.error;
  os::ProcessOptions node;
  node.program = "node";
  // The arguments name no output, and the script is taken from the working folder, not from the
  // "out/a.html" that the block mentions.
  node.arguments = {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js", t / "tarnwick.js"};
  node.timeoutMs = 60000;
  const os::ProcessResult run = os::runProcess(node);
  ASSERT_EQ(run.exitCode, 0) << run.output << run.error;
  // Compared exactly, so a 42 or 43 that slipped out of the block would show as an extra line.
  EXPECT_EQ(run.output, "1\ntwo\n");
}

}  // namespace
}  // namespace tw::ide
