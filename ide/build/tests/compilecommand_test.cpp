/*
 * Checks how a compile target becomes the text sent to the compiler, how the temporary output is
 * named, and how the compile counter is rewritten on disk. A CompileTarget is filled field by
 * field; BuildCompileCommand turns it and the CompileSwitches into one tab-separated line, while
 * SendCompilerConstants adds its lines to a CompilerLines, which keeps the accepted ones and
 * remembers a refusal. The environment lookup and the time are arguments, so expansions have fixed
 * results. The tests that touch files work in temporary folders and compare whole contents, so a
 * single changed byte fails.
 */
#include "compilecommand.h"

#include "compiletarget.h"
#include "os/files.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace tw::ide {
namespace {

// The words every compile command starts with. The flags of a case are appended as they stand, so
// each flag brings its own leading tab.
const QString kBase = "COMPILE\tPROGRESS\tWARNINGS";

struct FlagCase {
  const char* why;
  std::function<void(CompileTarget&)> set;
  CompileSwitches switches;
  QString flags;  // after the base
};
// GoogleTest finds this through the type's namespace and prints the case's text when a test fails.
// Without it the parameter would appear as raw bytes.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.why; }

std::vector<FlagCase> FlagCases() {
  CompileSwitches none, syntax, on, off, exporting;
  syntax.checkSyntax = true;
  on.debuggerForcedOn = true;
  off.debuggerForcedOff = true;
  exporting.exportMode = true;
  // The first case pins down that a default target adds no word, so every later case shows the
  // effect of its own setting alone.
  std::vector<FlagCase> cases = {
      {"nothing", [](CompileTarget&) {}, none, ""},
      {"thread", [](CompileTarget& t) { t.EnableThread = 1; }, none, "\tTHREAD"},
      {"optimizer", [](CompileTarget& t) { t.Optimizer = 1; }, none, "\tOPTIMIZER"},
      {"debugger", [](CompileTarget& t) { t.EnableDebugger = 1; }, none, "\tDEBUGGER"},
      {"on error", [](CompileTarget& t) { t.EnableOnError = 1; }, none, "\tONERROR"},
      {"dpi aware", [](CompileTarget& t) { t.DPIAware = 1; }, none, "\tDPIAWARE"},
      {"skin", [](CompileTarget& t) { t.EnableXP = 1; }, none, "\tXPSKIN"},
      {"dll protection", [](CompileTarget& t) { t.DllProtection = 1; }, none, "\tDLLPROTECTION"},
      {"shared runtime", [](CompileTarget& t) { t.SharedUCRT = 1; }, none, "\tSHAREDUCRT"},
      {"admin", [](CompileTarget& t) { t.EnableAdmin = 1; }, none, "\tADMINISTRATOR"},
      {"user", [](CompileTarget& t) { t.EnableUser = 1; }, none, "\tUSER"},
      {"administrator over user", [](CompileTarget& t) { t.EnableAdmin = t.EnableUser = 1; }, none, "\tADMINISTRATOR"},
      {"check syntax", [](CompileTarget&) {}, syntax, "\tCHECKSYNTAX"},
      {"iOS with every word",
       [](CompileTarget& t) {
         // An app target uses its own set of switches. The single DEBUGGER expected here comes
         // from iOSAppEnableDebugger, and the next case shows that even a debugger forced on adds
         // nothing to an app.
         t.AppKind = 1;
         t.iOSAppFullScreen = t.iOSAppAutoUpload = t.iOSAppEnableDebugger = t.iOSAppKeepAppDirectory = 1;
         t.EnableDebugger = 1;  // the web debugger does not count for an app
       },
       none, "\tIOS\tFULLSCREEN\tDEPLOY\tDEBUGGER\tKEEPAPPDIR"},
      {"iOS alone", [](CompileTarget& t) { t.AppKind = 1; }, on, "\tIOS"},
      {"Android with every word",
       [](CompileTarget& t) {
         // The same words in the same order as for iOS, with INSECUREFILEMODE as the last one.
         t.AppKind = 2;
         t.AndroidAppFullScreen = t.AndroidAppAutoUpload = t.AndroidAppEnableDebugger = 1;
         t.AndroidAppKeepAppDirectory = t.AndroidAppInsecureFileMode = 1;
       },
       none, "\tANDROID\tFULLSCREEN\tDEPLOY\tDEBUGGER\tKEEPAPPDIR\tINSECUREFILEMODE"},
      {"Android alone", [](CompileTarget& t) { t.AppKind = 2; }, none, "\tANDROID"},
      {"DebuggerCompile with the debugger off", [](CompileTarget&) {}, on, "\tDEBUGGER"},
      {"DebuggerCompile with the debugger on", [](CompileTarget& t) { t.EnableDebugger = 1; }, on, "\tDEBUGGER"},
      {"NoDebuggerCompile with the debugger on", [](CompileTarget& t) { t.EnableDebugger = 1; }, off, ""},
      {"NoDebuggerCompile with the debugger off", [](CompileTarget&) {}, off, ""},
      {"an export takes the web app's debugger", [](CompileTarget& t) { t.WebAppEnableDebugger = 1; }, exporting, "\tDEBUGGER"},
      {"an export ignores the compile debugger", [](CompileTarget& t) { t.EnableDebugger = 1; }, exporting, ""},
      {"all, in order",
       [](CompileTarget& t) {
         // Fixes the order of the words. EnableUser is set as well but gives way to ADMINISTRATOR,
         // and the processor word stands between that and CHECKSYNTAX.
         t.EnableThread = t.Optimizer = t.EnableDebugger = t.EnableOnError = t.DPIAware = t.EnableXP = 1;
         t.DllProtection = t.SharedUCRT = t.EnableAdmin = t.EnableUser = 1;
         t.CPU = 5;
       },
       syntax,
       "\tTHREAD\tOPTIMIZER\tDEBUGGER\tONERROR\tDPIAWARE\tXPSKIN\tDLLPROTECTION\tSHAREDUCRT\tADMINISTRATOR\tSSE2\tCHECKSYNTAX"},
  };
  // The index is the CPU value. Both 0 and 6 give no word, so a value past the last known one is
  // ignored.
  const char* cpus[] = {"", "\tDYNAMICCPU", "\tMMX", "\t3DNOW", "\tSSE", "\tSSE2", ""};
  // The lambda copies cpu because it runs long after the loop has ended; a reference would dangle.
  for (int cpu = 0; cpu <= 6; ++cpu)
    cases.push_back({"cpu", [cpu](CompileTarget& t) { t.CPU = cpu; }, none, cpus[cpu]});
  return cases;
}

class CompileLineTest : public testing::TestWithParam<FlagCase> {};
TEST_P(CompileLineTest, Flags) {
  CompileTarget t;
  GetParam().set(t);
  EXPECT_EQ(BuildCompileCommand(t, GetParam().switches), kBase + GetParam().flags);
}
// The cases are numbered by their position in the list, so inserting one renames the tests behind
// it.
INSTANTIATE_TEST_SUITE_P(Table, CompileLineTest, testing::ValuesIn(FlagCases()));

// Replaces the process environment for the $NAME expansion. MULTI and TAB hold the characters that
// separate lines and fields, and an unknown name gives an empty string.
QString Env(const QString& name) {
  if (name == "HOME") return "/home/ann";
  if (name == "MULTI") return "a\nb";
  if (name == "TAB") return "a\tb";
  if (name == "Ünï") return "latin";
  return {};
}

TEST(Constants, CustomConstants) {
  struct Case {
    const char* text;
    bool enabled;
    QStringList lines;
    QString refused;
  };
  // The name loses its # signs and blanks, and the text is split at the first equals sign, so "# G
  // # = x = y" gives G and "x = y". In "$NOSUCH.end" the name stops at the dot and expands to
  // nothing, leaving ".end". Quotes around a value go, even when the closing one is missing. An
  // entry that is disabled or has no equals sign is skipped without a refusal.
  const Case cases[] = {
      {"#A = $HOME/x", true, {"CONSTANT\tA=/home/ann/x"}, ""},
      {"#B = $HOME", false, {}, ""},
      {"C = a$ b$-c $", true, {"CONSTANT\tC=a b-c "}, ""},  // "$" before no identifier goes
      {"#D = $NOSUCH.end", true, {"CONSTANT\tD=.end"}, ""},
      {"#E =   \"quoted value\"", true, {"CONSTANT\tE=quoted value"}, ""},
      {"#F = \"half", true, {"CONSTANT\tF=half"}, ""},
      {"no equals sign", true, {}, ""},
      {"  # G # = x = y", true, {"CONSTANT\tG=x = y"}, ""},
      {"#H = $MULTI", true, {}, "CONSTANT"},
      {"#I = $TAB", true, {}, "CONSTANT"},
      {"#J = $Ünï", true, {"CONSTANT\tJ=latin"}, ""},
  };
  for (const Case& c : cases) {
    CompileTarget t;
    t.ConstantCount = 1;
    t.Constants[0] = c.text;
    t.ConstantEnabled[0] = c.enabled;
    CompilerLines lines;
    SendCompilerConstants(lines, t, false, Env, QDateTime::currentDateTime());
    EXPECT_EQ(lines.lines(), c.lines) << c.text;
    // What is remembered is the command word, not the name of the constant. A line break or tab
    // can enter through the environment, so the check has to come after the expansion.
    EXPECT_EQ(lines.refused(), c.refused) << c.text;
  }
}

TEST(Constants, EditorAndVersionConstantsInOrder) {
  CompileTarget t;
  t.FileName = "/src/game.tw";
  t.Executable = "/out/game.html";
  t.EnableExeConstant = t.EnableCompileCount = t.EnableBuildCount = t.IncludeVersionInfo = 1;
  t.CompileCount = 7;
  t.BuildCount = 3;
  // With the counters at 7 and 3 this becomes 1.7.3. The placeholders are replaced inside the
  // text, so the dots around them stay.
  t.VersionField[0] = "1.%COMPILECOUNT.%BUILDCOUNT";
  t.VersionField[3] = "%source on %os / %OS";
  // MM is the month and ii the minute, so the fixed time gives 03 and 06. The two-digit %yy gives
  // 26 and must not be taken for the start of %yyyy.
  t.VersionField[5] = "%yyyy-%MM-%dd %hh:%ii:%ss %yy";
  // %executable gives the file name without its folder. The lowercase %compilecount is not a
  // placeholder and stays as typed.
  t.VersionField[7] = "%executable %compilecount";
  // Only fields 0 to 14 are sent; this one must not show up in the expected lines.
  t.VersionField[15] = "stored only";
  t.ConstantCount = 1;
  t.Constants[0] = "#X = 1";
  t.ConstantEnabled[0] = 1;
  CompilerLines lines;
  SendCompilerConstants(lines, t, true, Env, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
  QStringList expected = {"CONSTANT\tQV_Editor_CreateExecutable=1", "CONSTANT\tQV_Editor_CompileCount=7",
                          "CONSTANT\tQV_Editor_BuildCount=3"};
  const char* names[] = {"FileVersionNumeric", "ProductVersionNumeric", "CompanyName", "ProductName", "ProductVersion",
                         "FileVersion", "FileDescription", "InternalName", "OriginalFilename", "LegalCopyright",
                         "LegalTrademarks", "PrivateBuild", "SpecialBuild", "Email", "Website"};
  // Entries not listed are empty strings. Empty version fields are still sent, with nothing after
  // the equals sign.
  const QString values[15] = {"1.7.3", "", "", "game.tw on Linux / Linux", "", "2026-03-04 05:06:07 26", "",
                              "game.html %compilecount"};
  for (int i = 0; i < 15; ++i) expected << QString("CONSTANT\tQV_Editor_%1=%2").arg(names[i], values[i]);
  // The user's own constants come last, after the editor's and the version fields.
  expected << "CONSTANT\tX=1";
  EXPECT_EQ(lines.lines(), expected);

  t.EnableExeConstant = 1;
  t.EnableCompileCount = t.EnableBuildCount = t.IncludeVersionInfo = 0;
  t.ConstantCount = 0;
  CompilerLines plain;
  // With the flag on but no executable being made, the constant is still sent, as 0, so a source
  // can test it either way.
  SendCompilerConstants(plain, t, false, Env, QDateTime::currentDateTime());
  EXPECT_EQ(plain.lines(), QStringList{"CONSTANT\tQV_Editor_CreateExecutable=0"});
}

// The two calls differ on empty values: setting drops the line, while line sends the word with its
// tab. After a refusal the accepted lines remain, and refused keeps the first word, GADGETTHEME,
// although ICON fails too.
TEST(OptionLines, EmptyValuesSendNothingAndLineBreaksAreRefused) {
  CompilerLines lines;
  lines.setting("APPNAME", "");
  lines.setting("WINDOWTHEME", "Blue");
  lines.line("TARGET", "");
  lines.setting("GADGETTHEME", "a\rb");
  lines.setting("ICON", "i\nj");
  EXPECT_EQ(lines.lines(), (QStringList{"WINDOWTHEME\tBlue", "TARGET\t"}));
  EXPECT_FALSE(lines.ok());
  EXPECT_EQ(lines.refused(), "GADGETTHEME");
}

TEST(TemporaryOutput, FirstFreeNumberInTheRightFolder) {
  test::TempFolder temp, src;
  CompileTarget t;
  const QString tempFolder = QString::fromStdString(temp.path()) + "/";
  EXPECT_EQ(TemporaryOutputPath(t, tempFolder), tempFolder + "Tarnwick_Compilation0.html");
  // An empty file is enough to occupy a number; only its existence counts.
  test::writeBytes(temp / "Tarnwick_Compilation0.html", "");
  test::writeBytes(temp / "Tarnwick_Compilation1.html", "");
  EXPECT_EQ(TemporaryOutputPath(t, tempFolder), tempFolder + "Tarnwick_Compilation2.html");
  t.CompileSourceDirectory = 1;  // without a file name the temporary folder still serves
  // The same number as before: the call only chooses a path and creates no file, so two calls in a
  // row agree.
  EXPECT_EQ(TemporaryOutputPath(t, tempFolder), tempFolder + "Tarnwick_Compilation2.html");
  t.FileName = QString::fromStdString(src / "game.tw");
  // The source's folder is searched by itself and starts at 0, although 0 and 1 are taken in the
  // temporary folder.
  EXPECT_EQ(TemporaryOutputPath(t, tempFolder), QString::fromStdString(src / "Tarnwick_Compilation0.html"));
  EXPECT_EQ(ScriptNameOf(tempFolder + "Tarnwick_Compilation12.html"), "Tarnwick_Compilation12.js");
}

// The count is rewritten in the file that holds the settings; every other byte stays.
TEST(CompileCount, OnlyTheEntryChanges) {
  struct Case {
    // Where the count is kept: 0 is the end of the source itself, 1 a settings file named after
    // the source, 2 a project.cfg shared by the folder with a section for each source.
    int mode;
    const char* file;  // "main" the source, else a name beside it
    std::string before, after;
  };
  std::vector<Case> cases;
  // Each layout is tried with all three line endings, which must survive unchanged.
  for (const std::string nl : {"\r\n", "\n", "\r"}) {
    // The entry is found regardless of case and written back in its standard spelling. The new
    // number is one digit longer, so the text behind it has to move without loss.
    cases.push_back({0, "main", "Debug 1" + nl + "; IDE Options = Tarnwick" + nl + "; enablecompilecount = 4" + nl + "; X",
                     "Debug 1" + nl + "; IDE Options = Tarnwick" + nl + "; EnableCompileCount = 12" + nl + "; X"});
    // An entry without a value, at the very end of the file, gets its number and no line break is
    // added.
    cases.push_back({0, "main", "A" + nl + "; IDE Options" + nl + "; EnableCompileCount",
                     "A" + nl + "; IDE Options" + nl + "; EnableCompileCount = 12"});
    // CompileCount on the next line is a different key although its name is the end of the
    // entry's, and it must keep its 3.
    cases.push_back({1, "main.tw.cfg", "Optimizer = 1" + nl + "EnableCompileCount = 3" + nl + "CompileCount = 3" + nl,
                     "Optimizer = 1" + nl + "EnableCompileCount = 12" + nl + "CompileCount = 3" + nl});
    // The section matches main.tw regardless of case. The same entry in the sections before and
    // after stays, and the indent is kept.
    cases.push_back({2, "project.cfg",
                     "[other.tw]" + nl + "  EnableCompileCount = 1" + nl + "[MAIN.tw]" + nl + "  Debugger = 1" + nl +
                         "  EnableCompileCount = 2" + nl + "[last.tw]" + nl + "  EnableCompileCount = 3",
                     "[other.tw]" + nl + "  EnableCompileCount = 1" + nl + "[MAIN.tw]" + nl + "  Debugger = 1" + nl +
                         "  EnableCompileCount = 12" + nl + "[last.tw]" + nl + "  EnableCompileCount = 3"});
  }
  for (const Case& c : cases) {
    test::TempFolder dir;
    const std::string main = dir / "main.tw";
    const std::string file = std::string(c.file) == "main" ? main : dir / c.file;
    if (file != main) test::writeBytes(main, "Debug 1\n");
    test::writeBytes(file, c.before);
    QString error;
    EXPECT_TRUE(WriteCompileCount(QString::fromStdString(main), c.mode, 12, &error)) << error.toStdString();
    EXPECT_EQ(test::readBytes(file), c.after) << c.mode;
  }
}

TEST(CompileCount, NothingWrittenWithoutMarkerEntryOrWritableFolder) {
  struct Case {
    int mode;
    const char* file;
    std::string bytes;
  };
  const Case cases[] = {
      {0, "main.tw", "Debug 1\n; EnableCompileCount = 4\n"},        // no settings marker
      {0, "main.tw", "Debug 1\n; IDE Options\n; Other = 1\n"},       // no entry
      {0, "main.tw", "; IDE Options = x\n; EnableCompileCount = 1"},  // the marker must follow a newline
      {1, "main.tw.cfg", "Optimizer = 1\n"},
      {2, "project.cfg", "[other.tw]\nEnableCompileCount = 1\n"},
  };
  for (const Case& c : cases) {
    test::TempFolder dir;
    const std::string main = dir / "main.tw";
    if (std::string(c.file) != "main.tw") test::writeBytes(main, "x\n");
    test::writeBytes(dir / c.file, c.bytes);
    QString error;
    EXPECT_FALSE(WriteCompileCount(QString::fromStdString(main), c.mode, 9, &error)) << c.bytes;
    EXPECT_FALSE(error.isEmpty());
    // A failed call must leave the file exactly as it was, besides giving a reason.
    EXPECT_EQ(test::readBytes(dir / c.file), c.bytes);
  }
  // Mode 3 keeps no count; a missing file is an error.
  test::TempFolder dir;
  // The file does not exist here, so success shows that mode 3 returns before touching the disk.
  EXPECT_TRUE(WriteCompileCount(QString::fromStdString(dir / "a.tw"), 3, 1));
  EXPECT_FALSE(WriteCompileCount(QString::fromStdString(dir / "a.tw"), 0, 1));
}

TEST(CompileCount, ReadOnlyFolderLeavesTheFileIntact) {
  // Root is not bound by the folder's permissions, so the write would succeed and the test would
  // prove nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  test::TempFolder dir;
  const std::string main = dir / "main.tw";
  const std::string bytes = "A\n; IDE Options\n; EnableCompileCount = 1\n";
  test::writeBytes(main, bytes);
  ::chmod(dir.path().c_str(), 0555);
  QString error;
  // The file itself may still be written; only the folder refuses new entries. The failure
  // therefore shows that the new content needs a second file in the folder and is not written over
  // the old one.
  EXPECT_FALSE(WriteCompileCount(QString::fromStdString(main), 0, 2, &error));
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(test::readBytes(main), bytes);
  // No half-made file may remain beside the source after the failure.
  EXPECT_EQ(test::namesIn(dir.path()), std::vector<std::string>{"main.tw"});
}

}  // namespace
}  // namespace tw::ide
