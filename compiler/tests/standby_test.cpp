// The standby protocol as the IDE sees it: the staged compiler started with /STANDBY and
// driven over pipes, every read with a time limit so that a missing answer fails the test
// instead of hanging it. The list formats are checked over fixture tables in-process.
#include "standby.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "constants.h"
#include "driver.h"
#include "phases.h"
#include "state.h"
#include "types.h"

namespace tw::compiler {
namespace {

const std::string kCompiler = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
const std::string kFixtures = std::string(TW_TESTDATA_DIR) + "/compiler/standby";
const std::string kStarting = "STARTING\t4.00\tTarnwick 4.00 (Linux - x64)";
constexpr int kReadLimitMs = 60000;  // a hang guard, not a timing check
const std::string kTimedOut = "<no line in time>";
const std::string kEnded = "<output ended>";

// One standby compiler working on a private copy of the fixtures.
class StandbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(os::makeTempFolder("tw-standby-", root_));
    root_ += "/";
    ASSERT_TRUE(os::copyFolder(kFixtures, root_ + "src"));
    ASSERT_TRUE(os::createFolderChain(root_ + "out"));
  }
  void TearDown() override {
    child_.kill();
    os::deleteFolder(root_);
  }

  // Starts the compiler and takes its greeting.
  void Start(std::vector<std::string> extra = {}) {
    os::ProcessOptions options;
    options.program = kCompiler;
    options.arguments = {"/STANDBY"};
    options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
    options.workingDirectory = root_;
    std::string error;
    ASSERT_TRUE(child_.start(options, &error)) << error;
    ASSERT_EQ(Line(), kStarting);
    ASSERT_EQ(Line(), "READY");
  }
  void Send(const std::string& text) { ASSERT_TRUE(child_.write(text)); }
  std::string Line() {
    std::string line;
    if (child_.readLine(line, kReadLimitMs)) return line;
    return child_.ended() ? kEnded : kTimedOut;
  }
  // Every line up to and including the first that is one of `last`.
  std::vector<std::string> LinesThrough(std::initializer_list<std::string> last) {
    std::vector<std::string> lines;
    for (;;) {
      lines.push_back(Line());
      const std::string& l = lines.back();
      if (l == kTimedOut || l == kEnded) return lines;
      for (const std::string& end : last)
        if (l == end) return lines;
    }
  }
  std::vector<std::string> Compile(const std::string& source, const std::string& flags = "") {
    Send("SOURCE\t" + Src(source) + "\nTARGET\t" + root_ + "out/page.html\nCOMPILE" + flags + "\n");
    return LinesThrough({"SUCCESS", "OUTPUT\tCOMPLETE"});
  }
  // The next answer is the one to this request: nothing sent before it wrote a line.
  void ExpectQuiet() {
    Send("STRUCTURE\tNoSuchName\n");
    EXPECT_EQ(Line(), "OUTPUT\tCOMPLETE");
  }
  std::optional<int> End() {
    child_.closeInput();
    EXPECT_EQ(Line(), kEnded);
    return child_.wait(kReadLimitMs);
  }
  std::string Src(const std::string& name) const { return root_ + "src/" + name; }

  std::string root_;
  os::ChildProcess child_;
};

using Lines = std::vector<std::string>;

TEST_F(StandbyTest, EndsWithEndOrEndOfInput) {
  Start();
  Send("END\n");
  EXPECT_EQ(Line(), kEnded);
  EXPECT_EQ(child_.wait(kReadLimitMs), 0);

  Start();
  EXPECT_EQ(End(), 0);
}

TEST_F(StandbyTest, MissingSubsystemEndsTheProcess) {
  os::ProcessOptions options;
  options.program = kCompiler;
  options.arguments = {"/STANDBY", "/SUBSYSTEM", "nothere"};
  ASSERT_TRUE(child_.start(options));
  EXPECT_EQ(Line(), kStarting);
  EXPECT_EQ(Line(), "ERROR\tSUBSYSTEM\tnothere");
  EXPECT_EQ(Line(), kEnded);
  EXPECT_EQ(child_.wait(kReadLimitMs), 1);
}

TEST_F(StandbyTest, IgnoredLinesAndOptionLinesWriteNothing) {
  Start();
  // Words are compared exactly, and a CR is part of the word.
  Send("compile\nSource\t/x.tw\nNOSUCHWORD\tvalue\n\n\tCOMPILE\nCOMPILE\r\nEND\r\n");
  for (const char* option :
       {"SOURCE", "SOURCEALIAS", "INCLUDEPATH", "RESOURCE", "ICON", "TARGET", "LINKER", "JAVASCRIPTNAME",
        "JAVASCRIPTLIBRARYPATH", "COPYJAVASCRIPTLIBRARYPATH", "WINDOWTHEME", "GADGETTHEME", "APPNAME",
        "APPVERSION", "APPCODE", "PACKAGEID", "IAPKEY", "STARTUPIMAGE", "STARTUPCOLOR", "ORIENTATION",
        "RESOURCEDIRECTORY"})
    Send(std::string(option) + "\tvalue\n");
  Send("CONSTANT\tA=1\nCONSTANT\tbroken\nCONSTANT\t=1\nCONSTANT\tQV_Compiler_OS=1\n");
  ExpectQuiet();
  EXPECT_EQ(End(), 0);
}

TEST_F(StandbyTest, GoodSourceWithProgress) {
  // 2,500 logical lines; the first is continued, so the counts are physical lines.
  std::string text = "a = 1 +\n  2\n";
  for (int i = 1; i < 2500; ++i) text += "b = " + std::to_string(i) + "\n";
  text += "XIncludeFile \"inc/part.twi\"\n";
  ASSERT_TRUE(os::writeFileAtomic(Src("long.tw"), text));
  Start();
  EXPECT_EQ(Compile("long.tw", "\tPROGRESS\tWARNINGS"),
            (Lines{"PROGRESS\tLINES\t1001", "PROGRESS\tLINES\t2001", "PROGRESS\tINCLUDES\t" + Src("inc/part.twi"),
                   "PROGRESS\tLINES\t2504", "SUCCESS"}));
  std::string page;
  EXPECT_TRUE(os::readFile(root_ + "out/page.html", page));
  EXPECT_TRUE(os::isRegularFile(root_ + "out/tarnwick.js"));

  // Without flags, or after an empty field, no progress is written.
  EXPECT_EQ(Compile("main.tw"), (Lines{"SUCCESS"}));
  EXPECT_EQ(Compile("main.tw", "\t\tPROGRESS"), (Lines{"SUCCESS"}));
  EXPECT_EQ(End(), 0);
}

TEST_F(StandbyTest, ErrorBlocks) {
  Start();
  EXPECT_EQ(Compile("missing.tw", "\tPROGRESS"),
            (Lines{"ERROR\tSYNTAX\t3", "MESSAGE\tFile not found (" + Src("nothere.twi") + ").", "OUTPUT\tCOMPLETE"}));
  EXPECT_EQ(Compile("badinclude.tw"),
            (Lines{"ERROR\tSYNTAX\t-1", "MESSAGE\tOnly a literal string can be put after 'IncludeFile'.",
                   "INCLUDEFILE\t" + Src("inc/bad.twi") + "\t3", "OUTPUT\tCOMPLETE"}));
  EXPECT_EQ(Compile("no such file.tw"),
            (Lines{"ERROR\tSYNTAX\t-1", "MESSAGE\tFile not found (" + Src("no such file.tw") + ").",
                   "OUTPUT\tCOMPLETE"}));
  ExpectQuiet();  // no SUCCESS after an error block
  EXPECT_EQ(End(), 0);
}

TEST_F(StandbyTest, WarningBlocksOnlyWithTheWarningsFlag) {
  // The warning lies in an include file on the statement's first physical line; the program
  // still compiles, so the block is followed by SUCCESS.
  ASSERT_TRUE(os::writeFileAtomic(Src("inc/warn.twi"), "x = 1\ny = 2 +\n  3 : CompilerWarning \"check y\"\n"));
  ASSERT_TRUE(os::writeFileAtomic(Src("warn.tw"), "CompilerWarning \"first\"\nXIncludeFile \"inc/warn.twi\"\n"));
  Start();
  EXPECT_EQ(Compile("warn.tw"), (Lines{"SUCCESS"}));
  EXPECT_EQ(Compile("warn.tw", "\t\tWARNINGS"), (Lines{"SUCCESS"}));
  Send("SOURCE\t" + Src("warn.tw") + "\nTARGET\t" + root_ + "out/page.html\nCOMPILE\tWARNINGS\n");
  EXPECT_EQ(LinesThrough({"SUCCESS"}),
            (Lines{"WARNING\t1", "MESSAGE\tfirst", "OUTPUT\tCOMPLETE", "WARNING\t2", "MESSAGE\tcheck y",
                   "INCLUDEFILE\t" + Src("inc/warn.twi") + "\t2", "OUTPUT\tCOMPLETE", "SUCCESS"}));
  EXPECT_TRUE(os::isRegularFile(root_ + "out/tarnwick.js"));
  // The flag belongs to that compilation only.
  EXPECT_EQ(Compile("warn.tw"), (Lines{"SUCCESS"}));
  EXPECT_EQ(End(), 0);
}

// A CONSTANTLIST answer less the built-in compiler constants, which every listing defines
// first; the count line is checked against the items, and the rest is sorted because the
// table's order is its own.
Lines WithoutBuiltins(const Lines& answer) {
  Lines kept;
  EXPECT_GE(answer.size(), 2u);
  if (answer.size() < 2) return kept;
  EXPECT_EQ(answer.front(), std::to_string(answer.size() - 2));
  EXPECT_EQ(answer.back(), "OUTPUT\tCOMPLETE");
  EXPECT_NE(std::find(answer.begin(), answer.end(), "2\tNull$\t"), answer.end());
  for (std::size_t i = 1; i + 1 < answer.size(); ++i) {
    const std::string& line = answer[i];
    const std::string name = line.substr(2, line.find('\t', 2) - 2);
    if (name.rfind("QV_Compiler_", 0) == 0 || name == "Null$") continue;
    // The staged installation's resident constants.
    if (name == "True" || name == "False" || name.rfind("QV_", 0) == 0) continue;
    kept.push_back(line);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

TEST_F(StandbyTest, CompilationsAreIndependent) {
  Start();
  Send("CONSTANT\tONCE=1\n");
  EXPECT_EQ(Compile("main.tw", "\tPROGRESS"), (Lines{"PROGRESS\tINCLUDES\t" + Src("inc/part.twi"),
                                                     "PROGRESS\tLINES\t6", "SUCCESS"}));
  // SOURCE, TARGET, the flags and the CONSTANT line were this compilation's only.
  Send("CONSTANTLIST\n");
  EXPECT_EQ(WithoutBuiltins(LinesThrough({"OUTPUT\tCOMPLETE"})), Lines{});
  Send("COMPILE\n");
  EXPECT_EQ(LinesThrough({"SUCCESS", "OUTPUT\tCOMPLETE"}),
            (Lines{"ERROR\tSYNTAX\t-1", "MESSAGE\tFile not found ().", "OUTPUT\tCOMPLETE"}));
  Send("COMPILE\n");
  EXPECT_EQ(LinesThrough({"SUCCESS", "OUTPUT\tCOMPLETE"}),
            (Lines{"ERROR\tSYNTAX\t-1", "MESSAGE\tFile not found ().", "OUTPUT\tCOMPLETE"}));

  // Without TARGET the page goes beside the source, not where the last one went.
  ASSERT_TRUE(os::deleteFile(root_ + "out/page.html"));
  Send("SOURCE\t" + Src("includer.tw") + "\nCOMPILE\n");
  EXPECT_EQ(Line(), "SUCCESS");
  EXPECT_TRUE(os::isRegularFile(Src("tarnwick.html")));
  EXPECT_FALSE(os::isRegularFile(root_ + "out/page.html"));
  EXPECT_EQ(End(), 0);
}

TEST_F(StandbyTest, RedirectReplacesThePaths) {
  // The IDE's unsaved buffers: the main file and the include file as the editor holds them.
  ASSERT_TRUE(os::createFolderChain(root_ + "buffers"));
  ASSERT_TRUE(os::writeFileAtomic(root_ + "buffers/main", "x = 1\nXIncludeFile \"inc/part.twi\"\n"));
  ASSERT_TRUE(os::writeFileAtomic(root_ + "buffers/part", "y = 1\nIncludeFile 7\n"));
  Start();
  // The alias names the file the buffer stands for: include files are found beside it.
  Send("SOURCE\t" + Src("missing.tw") + "\nSOURCEALIAS\t" + Src("missing.tw") + "\nTARGET\t" + root_ +
       "out/page.html\nCOMPILE\tREDIRECT\n");
  EXPECT_EQ(Line(), "REDIRECT\tMAINFILE\t" + Src("missing.tw"));
  Send(root_ + "buffers/main\tignored\n");
  EXPECT_EQ(Line(), "REDIRECT\tINCLUDEFILE\t" + Src("inc/part.twi"));
  Send(root_ + "buffers/part\n");
  // The error lies in the redirected text and is reported under the include file's name.
  EXPECT_EQ(LinesThrough({"OUTPUT\tCOMPLETE"}),
            (Lines{"ERROR\tSYNTAX\t-1", "MESSAGE\tOnly a literal string can be put after 'IncludeFile'.",
                   "INCLUDEFILE\t" + Src("inc/part.twi") + "\t2", "OUTPUT\tCOMPLETE"}));

  // Without the flag nothing is asked.
  EXPECT_EQ(Compile("main.tw"), (Lines{"SUCCESS"}));

  // With the IDE gone the paths stay as they are; nothing waits for an answer.
  Send("SOURCE\t" + Src("main.tw") + "\nTARGET\t" + root_ + "out/page.html\nCOMPILE\tREDIRECT\n");
  EXPECT_EQ(Line(), "REDIRECT\tMAINFILE\t" + Src("main.tw"));
  child_.closeInput();
  EXPECT_EQ(LinesThrough({"SUCCESS"}), (Lines{"REDIRECT\tINCLUDEFILE\t" + Src("inc/part.twi"), "SUCCESS"}));
  EXPECT_EQ(Line(), kEnded);
  EXPECT_EQ(child_.wait(kReadLimitMs), 0);
}

TEST_F(StandbyTest, LongLinesAreReadWhole) {
  // A path far longer than any line buffer comes back whole in the REDIRECT question.
  std::string longPath = root_ + "src/";
  while (longPath.size() < 5000) longPath += "deep-folder-name/";
  longPath += "main.tw";
  Start();
  Send("SOURCE\t" + longPath + "\nTARGET\t" + root_ + "out/page.html\nCOMPILE\tREDIRECT\n");
  EXPECT_EQ(Line(), "REDIRECT\tMAINFILE\t" + longPath);
  // So does a long answer; what follows its first TAB never acts as a command, wherever a
  // short line buffer would have cut it.
  std::string answer = Src("includer.tw") + "\t";
  while (answer.size() < 4000) answer += "HELPDIRECTORY\tspill\t";
  Send(answer + "\n");
  EXPECT_EQ(Line(), "REDIRECT\tINCLUDEFILE\t" + Src("inc/part.twi"));
  Send(Src("inc/part.twi") + "\n");
  EXPECT_EQ(Line(), "SUCCESS");

  for (std::size_t cut : {259u, 1022u}) {
    std::string line = "LINKER\t";
    line.resize(cut, 'x');
    Send(line + "HELPDIRECTORY\tspill\n");
  }
  ExpectQuiet();
  EXPECT_EQ(End(), 0);
}

TEST_F(StandbyTest, ListAnswers) {
  Start();
  // The staged installation's libraries: the count line counts the item lines.
  Send("FUNCTIONLIST\n");
  Lines functions = LinesThrough({"OUTPUT\tCOMPLETE"});
  ASSERT_GE(functions.size(), 3u);
  EXPECT_EQ(functions.front(), std::to_string(functions.size() - 2));
  EXPECT_NE(std::find(functions.begin(), functions.end(), "Len (Text$) - The number of characters."), functions.end());
  Send("HELPDIRECTORY\tLen\nHELPDIRECTORY\tlen\n");
  EXPECT_EQ(Line(), "String");
  EXPECT_EQ(Line(), "String");

  for (const char* request : {"IMPORTLIST", "STRUCTURELIST", "INTERFACELIST"}) {
    Send(std::string(request) + "\n");
    // The staged GUI resident brings the one structure.
    const Lines none = {"0", "OUTPUT\tCOMPLETE"}, gui = {"1", "SCNotification", "OUTPUT\tCOMPLETE"};
    EXPECT_EQ(LinesThrough({"OUTPUT\tCOMPLETE"}), std::string(request) == "STRUCTURELIST" ? gui : none) << request;
  }
  Send("STRUCTURE\tNoSuchName\nINTERFACE\tNoSuchName\n");
  EXPECT_EQ(Line(), "OUTPUT\tCOMPLETE");
  EXPECT_EQ(Line(), "OUTPUT\tCOMPLETE");
  // One line and nothing after it.
  Send("HELPDIRECTORY\tNoSuchWord\n");
  EXPECT_EQ(Line(), "UNKNOWN");
  ExpectQuiet();
  EXPECT_EQ(End(), 0);
}

TEST_F(StandbyTest, ConstantLinesStayForTheNextCompilation) {
  Start({"/CONSTANT", "KEPT=7"});
  Send("CONSTANT\tX=1\nCONSTANT\tF=-2.5\nCONSTANT\tS=two words\nCONSTANT\tQV_Compiler_OS=3\nCONSTANTLIST\n");
  // A built-in keeps its own value: QV_Compiler_OS is not replaced by the line.
  const Lines listed{"0\tKEPT\t7", "0\tX\t1", "1\tF\t-2.5000000000000000", "2\tS\ttwo words"};
  const Lines first = LinesThrough({"OUTPUT\tCOMPLETE"});
  EXPECT_EQ(WithoutBuiltins(first), listed);
  EXPECT_NE(std::find(first.begin(), first.end(), "0\tQV_Compiler_OS\t5"), first.end());
  // Listing changed nothing: the same list again.
  Send("CONSTANTLIST\n");
  EXPECT_EQ(LinesThrough({"OUTPUT\tCOMPLETE"}), first);
  EXPECT_EQ(Compile("main.tw"), (Lines{"SUCCESS"}));
  // The command line's constant stays for every compilation; the lines were for one.
  Send("CONSTANTLIST\n");
  EXPECT_EQ(WithoutBuiltins(LinesThrough({"OUTPUT\tCOMPLETE"})), (Lines{"0\tKEPT\t7"}));
  EXPECT_EQ(End(), 0);
}

// The loop in-process: what a COMPILE leaves of the settings for the next one.
TEST(StandbyLoop, CompileClearsItsOwnSettingsOnly) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  ASSERT_TRUE(in && out);
  std::string script;
  for (const char* option :
       {"SOURCEALIAS", "INCLUDEPATH", "ICON", "TARGET", "JAVASCRIPTNAME", "JAVASCRIPTLIBRARYPATH",
        "COPYJAVASCRIPTLIBRARYPATH", "WINDOWTHEME", "GADGETTHEME", "APPNAME", "APPVERSION", "APPCODE", "PACKAGEID",
        "IAPKEY", "STARTUPIMAGE", "STARTUPCOLOR", "ORIENTATION", "RESOURCEDIRECTORY"})
    script += std::string(option) + "\tvalue\n";
  script += "SOURCE\t/no/such/folder/main.tw\nCOMPILE";
  for (const char* flag : {"DEBUGGER", "DLL", "DPIAWARE", "ONERROR", "PROGRESS", "WARNINGS", "CHECKSYNTAX",
                           "OPTIMIZER", "ANDROID", "IOS", "KEEPAPPDIR", "INSECUREFILEMODE", "DEPLOY", "FULLSCREEN"})
    script += std::string("\t") + flag;
  script += "\n";
  std::fputs(script.c_str(), in);
  std::rewind(in);

  InitCompilerTables();
  const CompilerState saved = gState;
  CompilerSettings& s = gState.settings;
  s = CompilerSettings{};
  s.STANDBY = true;
  s.COMMENTED = true;
  s.VERBOSE = true;
  s.JDK = "/jdk";
  s.CUSTOMAPPDIR = "/apps";
  s.APPLETEAMID = "TEAM";
  gState.streams.standard = out;
  StandbyInput() = in;
  EXPECT_EQ(RunStandbyLoop(), 0);
  StandbyInput() = nullptr;
  const CompilerSettings after = s;
  gState = saved;

  std::fflush(out);
  std::rewind(out);
  std::string written(4096, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), out));
  std::fclose(in);
  std::fclose(out);
  EXPECT_EQ(written, "READY\nERROR\tSYNTAX\t-1\nMESSAGE\tFile not found (/no/such/folder/main.tw).\nOUTPUT\tCOMPLETE\n");

  EXPECT_EQ(after.SOURCE, "");
  EXPECT_EQ(after.INCLUDEPATH, "");
  for (const TextSetting* t :
       {&after.SOURCEALIAS, &after.ICON, &after.OUTPUT, &after.JAVASCRIPT, &after.LIBRARYPATH, &after.COPYLIBRARIES,
        &after.WINDOWTHEME, &after.GADGETTHEME, &after.APPNAME, &after.ORIENTATION, &after.RESOURCEDIRECTORY,
        &after.STARTUPIMAGE, &after.STARTUPCOLOR, &after.PACKAGEID, &after.IAPKEY, &after.APPVERSION,
        &after.APPVERSIONCODE})
    EXPECT_FALSE(t->has_value()) << **t;
  for (bool f : {after.DPIAWARE, after.DEBUGGER, after.DLL, after.ONERROR, after.PROGRESS, after.WARNINGS,
                 after.REDIRECT, after.CHECK, after.OPTIMIZEJS, after.DEPLOY, after.FULLSCREEN, after.ANDROID,
                 after.KEEPAPPDIR, after.INSECUREFILEMODE, after.IOS})
    EXPECT_FALSE(f);
  // The command line's settings hold for every compilation.
  EXPECT_TRUE(after.STANDBY && after.COMMENTED && after.VERBOSE);
  EXPECT_EQ(after.JDK, "/jdk");
  EXPECT_EQ(after.CUSTOMAPPDIR, "/apps");
  EXPECT_EQ(after.APPLETEAMID, "TEAM");
}

// Command lines split into fields at TAB and LF, a CR being an ordinary character.
TEST(StandbyLines, Fields) {
  struct Case {
    std::string line;
    std::vector<std::string_view> fields;
  } cases[] = {
      {"END\n", {"END", ""}},
      {"END", {"END"}},
      {"END\r\n", {"END\r", ""}},
      {"COMPILE\tPROGRESS\t\tWARNINGS\n", {"COMPILE", "PROGRESS", "", "WARNINGS", ""}},
      {"\n", {"", ""}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandFields(c.line), c.fields) << c.line;
}

TEST(StandbyLines, ReadWhole) {
  std::string text = std::string(3000, 'a') + "\nlast\r";
  text.push_back('\0');
  text += "x";
  std::FILE* in = std::tmpfile();
  ASSERT_NE(in, nullptr);
  std::fwrite(text.data(), 1, text.size(), in);
  std::rewind(in);
  std::string line;
  ASSERT_TRUE(ReadCommandLine(in, line));
  EXPECT_EQ(line, std::string(3000, 'a') + "\n");
  ASSERT_TRUE(ReadCommandLine(in, line));  // the last line needs no LF; a NUL is kept
  EXPECT_EQ(line, text.substr(3001));
  EXPECT_FALSE(ReadCommandLine(in, line));
  std::fclose(in);
}

TEST(StandbyAnswers, FunctionListLeavesOutInitEndVariantAndDeprecatedCommands) {
  const std::vector<ListedFunction> commands{
      {"OpenWindow", "(#Window, x, y)", 0x1},
      {"InitSprite", "", 0x200},
      {"EndSprite", "", 0x400},
      {"Str2", "(Value)", 0x2000},
      {"OldCommand", "()", 0x80000000u},
      {"Random", "", 0x100},
  };
  EXPECT_EQ(FunctionListAnswer(commands), "2\nOpenWindow (#Window, x, y)\nRandom\nOUTPUT\tCOMPLETE\n");
}

TEST(StandbyAnswers, ImportAndStructureLists) {
  EXPECT_EQ(ImportListAnswer({{"alert", "message"}, {"now", std::nullopt}, {"noArgs", ""}}),
            "3\nalert(message)\nnow\nnoArgs()\nOUTPUT\tCOMPLETE\n");
  const std::vector<ListedStructure> tables{{"Point", false, {}, {}}, {"IUnknown", true, {}, {}}, {"Rect", false, {}, {}}};
  EXPECT_EQ(StructureListAnswer(tables, false), "2\nPoint\nRect\nOUTPUT\tCOMPLETE\n");
  EXPECT_EQ(StructureListAnswer(tables, true), "1\nIUnknown\nOUTPUT\tCOMPLETE\n");
}

TEST(StandbyAnswers, StructureFieldsAndUnions) {
  ListedStructure s{"Shape", false, {}, {}};
  s.fields = {
      {"kind", "", false, -1, 0},    // a union of the first two fields
      {"tag", "", false, -1, 0},
      {"origin", "Point", false, -1, 8},
      {"next", "Shape", true, -1, 16},
      {"corners", "Point", false, 4, 24},
      {"a", "", false, -1, 56},  // a union that ends the structure
      {"b", "", true, -1, 56},
      {"c", "", false, 2, 56},
  };
  EXPECT_EQ(StructureAnswer(s),
            "StructureUnion\n    kind\n    tag\nEndStructureUnion\norigin.Point\n*next.Shape\ncorners.Point[4]\n"
            "StructureUnion\n    a\n    *b\n    c[2]\nEndStructureUnion\nOUTPUT\tCOMPLETE\n");
  EXPECT_EQ(StructureAnswer(std::nullopt), "OUTPUT\tCOMPLETE\n");
}

TEST(StandbyAnswers, InterfaceMethods) {
  ListedStructure i{"IStream", true, {}, {}};
  i.methods = {
      {"Release", TypeInteger, {}},
      {"Name", TypeString, {TypeInteger, TypeString}},
      {"Scale", TypeFloat, {TypeFloat, TypeDouble, TypeQuad, TypePointerUnicode, TypeStructure}},
      {"Wide", TypeDouble, {TypeByte, TypeWord, TypeCharacter, TypeAsciiCharacter, TypeUnicodeCharacter}},
  };
  const std::string methods =
      "Release()\nName.s(a.i, b)\nScale.f(a.f, b.d, c.q, d.p-unicode, e)\nWide(a.b, b.w, c.c, d.a, e.u)\n"
      "OUTPUT\tCOMPLETE\n";
  EXPECT_EQ(InterfaceAnswer(i), methods);
  EXPECT_EQ(StructureAnswer(i), methods);  // STRUCTURE of an interface answers its methods
}

TEST(StandbyAnswers, ConstantList) {
  const std::string longText(3000, 'x');
  const std::string longBreaks = std::string(2046, 'y') + "\n";
  const std::string longUtf8 = std::string(2046, 'z') + "\xC3\xA9";
  const std::vector<ListedConstant> constants{
      {ListedConstant::Integer, "Negative", -9000000000LL, 0, {}},
      {ListedConstant::Float, "Pi", 0, 3.25, {}},
      {ListedConstant::String, "Lines", 0, 0, "one\r\ntwo\\n"},
      {ListedConstant::String, "Null$", 0, 0, "!_QV_NullConstant_!"},
      {ListedConstant::String, "Long", 0, 0, longText},
      {ListedConstant::String, "LongBreak", 0, 0, longBreaks},
      {ListedConstant::String, "LongUtf8", 0, 0, longUtf8},
  };
  EXPECT_EQ(ConstantListAnswer(constants),
            "7\n0\tNegative\t-9000000000\n1\tPi\t3.2500000000000000\n2\tLines\tone\\r\\ntwo\\n\n2\tNull$\t\n"
            "2\tLong\t" + std::string(2047, 'x') + "\n"
            // Neither an escape nor a character is cut in two.
            "2\tLongBreak\t" + std::string(2046, 'y') + "\n"
            "2\tLongUtf8\t" + std::string(2046, 'z') + "\n"
            "OUTPUT\tCOMPLETE\n");
}

// CONSTANTLIST over the constants table: what the request defines goes again, the rest stays.
TEST(StandbyConstantTable, ListsTheTableAndRemovesWhatTheListAdded) {
  InitCompilerTables();
  const std::vector<CommandLineConstant> savedPending = gState.commandLineConstants;
  ConstantRecord* resident = DefineConstant("Greeting$", {ConstantValue::String, 0, 0, "two\nlines"});
  ASSERT_NE(resident, nullptr);
  resident->flags |= ConstResident;
  ASSERT_NE(DefineConstant("Answer", {ConstantValue::Integer, 42, 0, ""}), nullptr);
  // Given from outside; the one the table already holds is listed once.
  gState.commandLineConstants = {{"Pending", "7", CommandLineConstant::Integer},
                                 {"Answer", "42", CommandLineConstant::Integer}};
  const ConstantSnapshot kept = SnapshotConstants();
  ASSERT_NE(DefineConstant("ListOnly", {ConstantValue::Float, 0, 1.5, ""}), nullptr);

  std::vector<ListedConstant> listed;
  VisitConstants([&](const ListedConstant& c) { listed.push_back(c); });
  const std::string answer = ConstantListAnswer(listed);
  EXPECT_EQ(answer.substr(0, 2), "4\n") << answer;
  for (const char* line : {"\n2\tGreeting$\ttwo\\nlines\n", "\n0\tAnswer\t42\n", "\n1\tListOnly\t1.5000000000000000\n"})
    EXPECT_NE(answer.find(line), std::string::npos) << line << answer;
  EXPECT_NE(answer.find("\n0\tPending\t7\nOUTPUT\tCOMPLETE\n"), std::string::npos) << answer;

  RemoveConstantsNotIn(kept);
  EXPECT_EQ(FindConstant("ListOnly"), nullptr);
  EXPECT_NE(FindConstant("Answer"), nullptr);
  EXPECT_NE(FindConstant("Greeting$"), nullptr);

  TableRemove(GlobalConstants(), resident);
  RemoveCompilationConstants();
  gState.commandLineConstants = savedPending;
}

// The list answers over the loaded command table of a fixture installation.
using StandbyCommandTable = test::LibraryHome;

TEST_F(StandbyCommandTable, FunctionListAndHelpDirectory) {
  Put({"Gfx",
       {{"Plot", {}, 0}, {"InitGfx", {}, 0x200}, {"EndGfx", {}, 0x400}, {"OldPlot", {}, 0x80000000u}}});
  LoadInstallation();
  ASSERT_FALSE(CompileErrorIsSet()) << gState.error.message;
  SymbolList* list = LibraryCommandList();
  ListResetWalk(list);
  ListNextElement(list);
  ListElement* cursor = list->current;

  std::vector<ListedFunction> commands;
  VisitCommandList([&](const ListedFunction& f) { commands.push_back(f); });
  const std::string answer = FunctionListAnswer(commands);
  EXPECT_NE(answer.find("\nPlot (Plot) - test\n"), std::string::npos) << answer;
  for (const char* hidden : {"InitGfx", "EndGfx", "OldPlot"})
    EXPECT_EQ(answer.find(std::string("\n") + hidden), std::string::npos) << hidden;
  EXPECT_EQ(list->current, cursor);  // listing leaves the table's cursor alone

  EXPECT_EQ(HelpDirectoryAnswer("plot"), "GfxHelp\n");
  EXPECT_EQ(HelpDirectoryAnswer("OldPlot"), "UNKNOWN\n");
  EXPECT_EQ(HelpDirectoryAnswer("InitGfx"), "UNKNOWN\n");
  DisableLibrary("Gfx");
  EXPECT_EQ(HelpDirectoryAnswer("Plot"), "UNKNOWN\n");
}

}  // namespace
}  // namespace tw::compiler
