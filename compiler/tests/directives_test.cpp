// Conditional compilation, raw regions and macros: whole programs compiled by the staged
// compiler and run in Node.js, the errors they raise, and in-process tables of the directive
// state and of macro expansion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "directives.h"
#include "program_fixture.h"
#include "expressions.h"
#include "macros.h"
#include "memory.h"
#include "messages.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "output.h"
#include "phases.h"
#include "procedures.h"
#include "source.h"
#include "state.h"
#include "statements.h"

namespace tw::compiler {
namespace {

using programs::Lines;
using DirectiveProgram = programs::ProgramFixture;

// The program and its expected output are read from the test data folder, and a failed read ends
// the test at once, since comparing against an empty text would say nothing about the compiler.
// The same source is then built twice with different LEVEL values, so the condition depends on the
// command line and not on the text.
TEST_F(DirectiveProgram, FixtureProgramRuns) {
  std::string source, expected;
  const std::string dir = std::string(TW_TESTDATA_DIR) + "/compiler/directives/";
  ASSERT_TRUE(os::readFile(dir + "program.tw", source));
  ASSERT_TRUE(os::readFile(dir + "program.out", expected));
  EXPECT_EQ(Run(source, {"/DEBUGGER", "/CONSTANT", "LEVEL=2"}), Lines(expected));
  // The command-line value picks the other branches.
  std::vector<std::string> low = Run(source, {"/DEBUGGER", "/CONSTANT", "LEVEL=1"});
  // A different number of lines ends the test here, before the two indexed reads below. With equal
  // counts, positions 7 and 8 also name the same places in both runs.
  ASSERT_EQ(low.size(), Lines(expected).size());
  EXPECT_EQ(low[7], "low");
  EXPECT_EQ(low[8], "case one");
}

using programs::RunCase;

// The fixture brings Compile and Run, and the parameter interface brings one table row per test,
// so a new case needs only a new row in the table.
class DirectiveRun : public DirectiveProgram, public ::testing::WithParamInterface<RunCase> {};

// The source is added to the failure message because the row's name alone doesn't show which
// program printed the wrong lines.
TEST_P(DirectiveRun, PrintsTheExpectedLines) {
  EXPECT_EQ(Run(GetParam().source), GetParam().expected) << GetParam().source;
}

// Each row holds a name, a program and the lines it must print, in order. In
// ParameterMacroWithoutParenthesis, "F = 4" stays an assignment because no '(' follows. In "Debug
// F(F)" the outer F is the macro and the inner one the variable, so the text becomes (F + 1) and
// prints 5.
const RunCase kRunCases[] = {
    // Skipped branches may hold anything that reads as tokens.
    {"SkippedBranchesAreNotCompiled",
     "CompilerIf 0\n  Debug undefined(1, 2)\n  x = \n"
     "CompilerElseIf 1\n  Debug \"elseif\"\n"
     "CompilerElse\n  Debug nope(\nCompilerEndIf\n",
     {"elseif"}},
    // A CompilerIf inside a false branch is not evaluated: a variable there is no error.
    {"NestedInSkippedIsNotEvaluated",
     "v = 1\nCompilerIf 0\n  CompilerIf v\n    Debug 1\n  CompilerElse\n    Debug 2\n  CompilerEndIf\n"
     "CompilerElse\n  Debug 3\nCompilerEndIf\n",
     {"3"}},
    {"TakenBranchSkipsTheRest",
     "CompilerIf 1\n  Debug 1\nCompilerElseIf 1\n  Debug 2\nCompilerElse\n  Debug 3\nCompilerEndIf\nDebug 4\n",
     {"1", "4"}},
    {"SelectInsideSkippedBranchStaysSkipped",
     "CompilerIf 0\nCompilerSelect 1\nCompilerCase 1\nDebug 1\nCompilerDefault\nDebug 2\nCompilerEndSelect\n"
     "CompilerEndIf\nDebug 3\n",
     {"3"}},
    {"SelectDefault", "CompilerSelect 5\nCompilerCase 1\nDebug 1\nCompilerDefault\nDebug 9\nCompilerEndSelect\n",
     {"9"}},
    {"SimpleMacroAsAStatement",
     "Macro Show : Debug 7 : EndMacro\nShow\n", {"7"}},
    {"UndefineMacroFreesTheName",
     "Macro V : 1 : EndMacro\nDebug V\nUndefineMacro V\nMacro V : 2 : EndMacro\nDebug V\n", {"1", "2"}},
    {"MacroBodyWithCompilerIfIsNotCompiledAtDefinition",
     "Macro Pick(n)\nCompilerIf n = 1\nDebug \"one\"\nCompilerElse\nDebug \"other\"\nCompilerEndIf\nEndMacro\n"
     "Pick(1)\nPick(2)\n",
     {"one", "other"}},
    // A macro with parameters written without '(' leaves the name to a variable.
    {"ParameterMacroWithoutParenthesis", "Macro F(x) : (x + 1) : EndMacro\nF = 4\nDebug F(F)\n", {"5"}},
    // An unknown library name is ignored.
    {"DisableUnknownLibrary", "DisableQuorLibrary NoSuchLibrary\nDebug Len(\"abc\")\n", {"3"}},
    // Conditional compilation chooses raw lines too.
    {"ConditionalRawLines",
     "EnableJS\nCompilerIf 0\ntarn.debug.Print('no');\nCompilerElse\ntarn.debug.Print('yes');\nCompilerEndIf\n"
     "DisableJS\n",
     {"yes"}},
    {"RawLineKeepsItsSemicolonsAndColons",
     "EnableJS\nvar q = (1 > 0) ? [1, 2] : [];\nDisableJS\nDebug 1\n", {"1"}},
};

// The row's name becomes the end of the test's name. GoogleTest accepts only letters, digits and
// underscores there and wants each name once per suite, so a new row needs a unique name without
// spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Directives, DirectiveRun, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One program that must not compile, with its report. Line numbers in the report count from 1, and
// the text is compared whole, so rewording a compiler message means changing its row here too.
struct ErrorCase {
  const char* name;
  const char* source;
  const char* report;  // the first line the compiler prints
};

class DirectiveError : public DirectiveProgram, public ::testing::WithParamInterface<ErrorCase> {};

// The order matters: the check for an empty output must come before lines[0] is read. Only the
// first line is compared, and the full output is shown on failure for whatever follows it.
TEST_P(DirectiveError, ReportsTheError) {
  os::ProcessResult r = Compile(GetParam().source);
  EXPECT_EQ(r.exitCode, 1);
  std::vector<std::string> lines = Lines(r.output);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], GetParam().report) << r.output;
}

const ErrorCase kErrorCases[] = {
    {"NonConstantCondition", "x = 1\nCompilerIf x\nCompilerEndIf\n",
     "Error: Line 2 - Integer constant expression expected for compiler directives."},
    {"FloatCondition", "CompilerIf 1.5\nCompilerEndIf\n",
     "Error: Line 1 - Integer constant expression expected for compiler directives."},
    {"NonConstantCase", "CompilerSelect 1\nCompilerCase y\nCompilerEndSelect\n",
     "Error: Line 2 - Integer constant expression expected for compiler directives."},
    {"EndIfWithoutIf", "CompilerEndIf\n", "Error: Line 1 - 'CompilerEndIf' without 'CompilerIf'."},
    {"ElseWithoutIf", "CompilerElseIf 1\n", "Error: Line 1 - 'CompilerElse' without 'CompilerIf'."},
    {"CaseWithoutSelect", "CompilerCase 1\n", "Error: Line 1 - 'CompilerCase' without 'CompilerSelect'."},
    {"DefaultWithoutSelect", "CompilerDefault\n", "Error: Line 1 - 'CompilerDefault' without 'CompilerSelect'."},
    {"EndSelectWithoutSelect", "CompilerEndSelect\n",
     "Error: Line 1 - 'CompilerEndSelect' without 'CompilerSelect'."},
    // Structure errors are reported inside skipped regions too.
    {"TextAfterEndIfWhileSkipping", "CompilerIf 0\nCompilerEndIf 2\n", "Error: Line 2 - Syntax error."},
    {"ElseIfWithoutCondition", "CompilerIf 1\nCompilerElseIf\nCompilerEndIf\n", "Error: Line 2 - Syntax error."},
    // An unclosed block names the line where it opened.
    {"UnclosedIf", "CompilerIf 1\nCompilerIf 1\nCompilerEndIf\nDebug 1\n",
     "Error: Line 1 - 'CompilerIf' without 'CompilerEndIf'."},
    {"UnclosedSelect", "Debug 1\nCompilerSelect 1\n", "Error: Line 2 - 'CompilerSelect' without 'CompilerEndSelect'."},
    // The branch would flip again.
    {"SecondElse", "CompilerIf 1\nCompilerElse\nCompilerElse\nCompilerEndIf\n",
     "Error: Line 3 - 'CompilerElse' can't be used twice in one 'CompilerIf'."},
    {"ElseIfAfterElse", "CompilerIf 0\nCompilerElse\nCompilerElseIf 1\nCompilerEndIf\n",
     "Error: Line 3 - 'CompilerElseIf' can't be used after 'CompilerElse'."},
    {"UserError", "CompilerIf 1\nCompilerError \"stop here\"\nCompilerEndIf\n", "Error: Line 2 - stop here"},
    {"UserErrorNeedsALiteral", "CompilerError 1\n",
     "Error: Line 1 - Only a literal string can be put after 'CompilerError'."},
    {"EndHeaderSectionAlone", "EndHeaderSection\n",
     "Error: Line 1 - 'EndHeaderSection' without 'HeaderSection'."},
    {"DisabledLibraryHidesItsCommands", "DisableQuorLibrary string\nDebug Len(\"abc\")\n",
     "Error: Line 2 - Len() is not a function, array, list, map or macro."},
    // The page head would otherwise take the rest of the program.
    {"UnclosedHeaderSection", "HeaderSection\n<meta>\n", "Error: Line 2 - 'EndHeaderSection' is missing."},
    {"MacroNamedLikeAVariable", "abc = 1\nMacro abc : 1 : EndMacro\n",
     "Error: Line 2 - A macro can't have the same name as a variable: abc."},
    {"TooManyArguments", "Macro M(a, b = 2) : a : EndMacro\nM(1, 2, 3)\n",
     "Error: Line 2 - Too many parameters for M()."},
    {"TooFewArguments", "Macro M(a, b = 2) : a : EndMacro\nM()\n",
     "Error: Line 2 - Not enough parameters for the macro: M()."},
    {"EmptyArgument", "Macro M(a, b = 2) : a : EndMacro\nM(, 2)\n",
     "Error: Line 2 - Can't specify empty parameter for a macro."},
    {"DefaultsNotAtTheEnd", "Macro M(a = 1, b) : EndMacro\n",
     "Error: Line 1 - All optional parameters must be grouped at the end."},
    {"ParameterTwice", "Macro M(a, A) : EndMacro\n", "Error: Line 1 - Macro parameter can't be declared twice: A."},
    {"MissingDefault", "Macro M(a = ) : EndMacro\n", "Error: Line 1 - The default value for a parameter is missing."},
    {"MacroTwice", "Macro M : EndMacro\nMacro m : EndMacro\n", "Error: Line 2 - Macro already declared: m."},
    {"MacroNamedLikeAKeyword", "Macro While : EndMacro\n",
     "Error: Line 1 - A macro can't have the same name as a keyword: While."},
    {"Recursion", "Macro R : Debug R : EndMacro\nR\n", "Error: Line 2 - Endless recursivity detected in the Macro."},
    {"MutualRecursion", "Macro A : B : EndMacro\nMacro B : A : EndMacro\nA\n",
     "Error: Line 3 - Endless recursivity detected in the Macro."},
    {"UnclosedMacro", "Macro M\nDebug 1\n", "Error: Line 2 - 'EndMacro' is missing."},
};

INSTANTIATE_TEST_SUITE_P(Directives, DirectiveError, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins both sides of the nesting limit with one text: 63 open levels build and print, and one more
// wrapped around them is refused.
TEST_F(DirectiveProgram, SixtyThreeLevelsCompileTheSixtyFourthIsRefused) {
  std::string deep;
  for (int i = 0; i < 63; ++i) deep += "CompilerIf 1\n";
  deep += "Debug 63\n";
  for (int i = 0; i < 63; ++i) deep += "CompilerEndIf\n";
  EXPECT_EQ(Run(deep), std::vector<std::string>{"63"});
  std::string tooDeep = "CompilerIf 1\n" + deep + "CompilerEndIf\n";
  os::ProcessResult r = Compile(tooDeep);
  EXPECT_EQ(Lines(r.output).at(0),
            "Error: Line 64 - Too deeply nested CompilerIf (over 64 inclusions, may be an 'Include' recursivity ?).");
}

// A warning must not change the exit code. The text is searched for in the whole output because
// its position there is not part of the rule.
TEST_F(DirectiveProgram, WarningIsReportedAndTheProgramBuilt) {
  os::ProcessResult r = Compile("CompilerWarning \"look out\"\nDebug 1\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.output.find("Warning: Line 1 - look out"), std::string::npos) << r.output;
}

// The raw line has to land in the page and nowhere in the script, so both output files are read.
// The exit code is asserted first, as a failed build would otherwise show up as a confusing
// missing file.
TEST_F(DirectiveProgram, HeaderSectionGoesToThePageHead) {
  os::ProcessResult r = Compile("HeaderSection\n<meta name=\"tw-test\" content=\"1\">\nEndHeaderSection\nDebug 1\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string page, js;
  ASSERT_TRUE(os::readFile(root_ + "out/p.html", page));
  ASSERT_TRUE(os::readFile(root_ + "out/tarnwick.js", js));
  EXPECT_NE(page.find("<meta name=\"tw-test\" content=\"1\">"), std::string::npos) << page;
  EXPECT_EQ(js.find("tw-test"), std::string::npos);
}

TEST_F(DirectiveProgram, ErrorInMacroTextNamesItsLineInTheExpansion) {
  os::ProcessResult r = Compile("Macro Two(x)\nDebug 1\nDebug x +\nEndMacro\nDebug 0\nTwo(5)\n");
  std::vector<std::string> lines = Lines(r.output);
  ASSERT_GE(lines.size(), 2u) << r.output;
  EXPECT_EQ(lines[0].rfind("Error: Line 6 - ", 0), 0u) << r.output;
  EXPECT_EQ(lines[1], "at line 2 of the expanded macro (Macro.out)");
}

// The IDE's view of the same error: the standby compiler lists the expansion in a MACRO block.
TEST_F(DirectiveProgram, StandbyErrorInMacroTextSendsTheMacroBlock) {
  ASSERT_TRUE(os::writeFileAtomic(root_ + "m.tw", "Macro Two(x)\na = 1\nb = x +\nEndMacro\na = 0\nTwo(5)\n"));
  os::ChildProcess child;
  os::ProcessOptions options;
  options.program = programs::kCompiler;
  options.arguments = {"/STANDBY"};
  options.workingDirectory = root_;
  std::string error;
  ASSERT_TRUE(child.start(options, &error)) << error;
  // Returns the child's next line, or the marker "<no line>" when the read fails. The marker can't
  // equal an expected answer, so a silent compiler makes the comparisons fail and ends the loop
  // below.
  auto line = [&child]() {
    std::string l;
    return child.readLine(l, 60000) ? l : std::string("<no line>");
  };
  // The start-up lines must be taken off the pipe before the first command is sent; otherwise they
  // would be mixed into the lines collected for the first compilation.
  ASSERT_EQ(line().rfind("STARTING\t", 0), 0u);
  ASSERT_EQ(line(), "READY");
  // Sends one full request and gathers the answer. Source and target are sent again each time, so
  // both calls make the same request and their answers can be compared line by line.
  auto compile = [&]() {
    EXPECT_TRUE(child.write("SOURCE\t" + root_ + "m.tw\nTARGET\t" + root_ + "out/page.html\nCOMPILE\n"));
    std::vector<std::string> lines;
    // An answer ends with "OUTPUT COMPLETE" or "SUCCESS". The cap of 50 lines keeps a compiler
    // that never sends either from holding the test in this loop.
    while (lines.size() < 50) {
      lines.push_back(line());
      if (lines.back() == "OUTPUT\tCOMPLETE" || lines.back() == "SUCCESS" || lines.back() == "<no line>") break;
    }
    return lines;
  };
  const std::vector<std::string> lines = compile();
  // The next compilation starts without the macros of the last one.
  EXPECT_EQ(compile(), lines);
  child.kill();
  // Other lines may come before the error, so the block is looked up and checked from there to the
  // end.
  auto at = std::find(lines.begin(), lines.end(), "ERROR\tSYNTAX\t6");
  ASSERT_NE(at, lines.end()) << ::testing::PrintToString(lines);
  const std::vector<std::string> tail(at, lines.end());
  // The seven lines are the error, its message, the MACRO header, two lines of expansion and the
  // two COMPLETE lines. The count has to hold before tail[1] and the range from the third line on
  // are used.
  ASSERT_EQ(tail.size(), 7u) << ::testing::PrintToString(lines);
  EXPECT_EQ(tail[1].rfind("MESSAGE\t", 0), 0u);
  EXPECT_EQ(std::vector<std::string>(tail.begin() + 2, tail.end()),
            (std::vector<std::string>{"MACRO\t2\t2", "a = 1", "b = 5 +", "MACRO\tCOMPLETE", "OUTPUT\tCOMPLETE"}));
}

// ---- in process ------------------------------------------------------------------------

class DirectiveState : public ::testing::Test {
 protected:
  // The compiler keeps its state in globals shared by every test in this process, so settings and
  // paths are saved here for TearDown to put back. Console output goes to a temporary file, which
  // lets a test read back what the compiler printed.
  void SetUp() override {
    saved_ = gState.settings;
    savedPaths_ = gState.paths;
    InitMemoryPools();
    InitOutputBuffers();
    gState.settings.DEBUGGER = true;
    gState.streams.standard = sink_ = std::tmpfile();
    SetStatementCompiler(parser_);
  }
  // The stream pointer is cleared before the file is closed, so the global state never holds a
  // closed file. The loop flag is reset by hand because it is not part of the saved settings or
  // paths.
  void TearDown() override {
    Fresh();
    gState.settings = saved_;
    gState.paths = savedPaths_;
    gState.streams.standard = nullptr;
    gState.standbyLoopRunning = false;
    std::fclose(sink_);
  }
  // Brings the per-compilation state back to its start, so one test can compile many texts in a
  // row. Settings, paths, the output stream and the standby flag are left alone, which lets a test
  // set them before it calls CompileText.
  void Fresh() {
    gState.error = ErrorState{};
    gState.macro = MacroPosition{};
    gState.noOutputCounter = 0;
    ResetCompilePool();
    ResetOutputBuffers();
    ResetExpressionCompiler();
    ResetProcedures();
    ResetMacroExpansion();
    ResetSourceState();
    CurrentToken() = TokenState{};
    CurrentOutput().text.clear();
    Statements().lineMarkers = true;
  }
  // Returns the error number, 0 for none. The text is taken by value because a terminating zero is
  // appended and the reader gets a writable buffer; the length passed on leaves that zero out.
  // Since Fresh runs first and not last, the directive stacks and macros can still be inspected
  // afterwards. Pass checkEnd as false for a text that leaves a block open on purpose.
  int CompileText(std::string text, bool checkEnd = true) {
    Fresh();
    text.push_back('\0');
    MainSourceReader().ProcessSourceBuffer(text.data(), text.size() - 1, "/nowhere/p.tw", false);
    if (checkEnd) CheckUnclosedBlocks();
    return gState.error.number;
  }
  std::string Printed() {
    return programs::ReadConsole(sink_);
  }

  CompilerSettings saved_;
  CompilerPaths savedPaths_;
  std::FILE* sink_ = nullptr;
  StatementParser parser_;
};

// After the text (without the end check): the skip depth and the CompilerIf states, inner last.
struct StateCase {
  const char* name;
  const char* source;
  // Counts the levels that cause skipping, not the nested blocks. A CompilerIf inside a skipped
  // branch adds nothing, so NestedInSkipped stays at 1, while a false CompilerIf inside a raw
  // region adds to the region's own level and gives 2.
  int skipDepth;
  std::vector<int> states;
};

class DirectiveStateTable : public DirectiveState, public ::testing::WithParamInterface<StateCase> {};

// The end check is left out because most rows stop inside an open block, which it would report as
// an error. Comparing the whole list of states also checks how many CompilerIf blocks are still
// open.
TEST_P(DirectiveStateTable, LeavesTheStacksAsExpected) {
  ASSERT_EQ(CompileText(GetParam().source, false), 0) << gState.error.message;
  EXPECT_EQ(Directives().skipDepth, GetParam().skipDepth);
  std::vector<int> states;
  for (const CompilerIfLevel& l : Directives().ifs) states.push_back(l.state);
  EXPECT_EQ(states, GetParam().states);
}

// In the states, 1 is a branch being compiled and 0 one that is skipped; 2 marks a CompilerIf
// opened inside a skipped region, and 3 a CompilerElseIf reached after a branch was already taken.
// ElseAfterElseIfTaken therefore goes 0, 1, 3 and ends at 0 with depth 1. CompilerSelect blocks
// have no entry in this list, so their rows show only in the skip depth.
const StateCase kStateCases[] = {
    {"TrueBranch", "CompilerIf 1\n", 0, {1}},
    {"FalseBranch", "CompilerIf 0\n", 1, {0}},
    {"ElseIfTaken", "CompilerIf 0\nCompilerElseIf 1\n", 0, {1}},
    {"ElseIfAfterTaken", "CompilerIf 1\nCompilerElseIf 1\n", 1, {3}},
    {"ElseAfterTaken", "CompilerIf 1\nCompilerElseIf 0\nCompilerElse\n", 1, {0}},
    {"ElseAfterNone", "CompilerIf 0\nCompilerElseIf 0\nCompilerElse\n", 0, {1}},
    {"ElseAfterElseIfTaken", "CompilerIf 0\nCompilerElseIf 1\nCompilerElseIf 1\nCompilerElse\n", 1, {0}},
    // Nothing inside a skipped region is evaluated, and the region's depth holds.
    {"NestedInSkipped", "CompilerIf 0\nCompilerIf 1\nCompilerElse\n", 1, {0, 2}},
    {"NestedClosedInSkipped", "CompilerIf 0\nCompilerIf 1\nCompilerEndIf\nCompilerElse\n", 0, {1}},
    {"SelectMatched", "CompilerSelect 2\nCompilerCase 2\n", 0, {}},
    {"SelectSecondMatch", "CompilerSelect 2\nCompilerCase 2\nCompilerCase 2\n", 1, {}},
    {"SelectDefaultAfterMatch", "CompilerSelect 2\nCompilerCase 2\nCompilerDefault\n", 1, {}},
    {"SelectInSkipped", "CompilerIf 0\nCompilerSelect 1\nCompilerCase 1\n", 1, {0}},
    {"SelectClosed", "CompilerIf 0\nCompilerSelect 1\nCompilerCase 2\nCompilerEndSelect\nCompilerElse\n", 0, {1}},
    {"RawRegion", "EnableJS\n", 1, {}},
    {"RawRegionClosed", "EnableJS\nx = ; anything\nDisableJS\n", 0, {}},
    // The raw region's own level is no skipped region for the directives inside it.
    {"IfInsideRawRegion", "EnableJS\nCompilerIf 0\n", 2, {0}},
    {"ElseInsideRawRegion", "EnableJS\nCompilerIf 0\nCompilerElse\n", 1, {1}},
};

INSTANTIATE_TEST_SUITE_P(Directives, DirectiveStateTable, ::testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The definitions are compiled first, then the text is expanded on its own, without being
// compiled. This shows the exact text that a macro leaves behind, spaces included.
struct ExpansionCase {
  const char* name;
  const char* definitions;
  const char* text;
  const char* expanded;
};

class MacroExpansionTable : public DirectiveState, public ::testing::WithParamInterface<ExpansionCase> {};

// CompileText must come first and nothing may reset the state in between, since ExpandMacroText
// works with the macros that the compilation left behind.
TEST_P(MacroExpansionTable, ExpandsTheText) {
  ASSERT_EQ(CompileText(GetParam().definitions), 0) << gState.error.message;
  std::string out;
  ASSERT_TRUE(ExpandMacroText(GetParam().text, out)) << gState.error.message;
  std::string expected = GetParam().expanded;
  // The tables write '|' for the separator that replaces a line break between two statements of a
  // macro body. An expected text can therefore not contain a real '|'.
  for (char& c : expected)
    if (c == '|') c = kMacroSeparator;
  EXPECT_EQ(out, expected);
}

// Arguments are pasted as text, which is why Square puts its parameter in brackets. Commas inside
// round or square brackets or a string do not split arguments: F(g(1, 2), s[3, 4]) has two. The
// result is expanded again, so Cube(2) becomes Sq(2)*2 and then 2*2*2.
const ExpansionCase kExpansionCases[] = {
    {"Square", "Macro Square(x)\n((x)*(x))\nEndMacro\n", "y = Square(a + 1)", "y = ((a + 1)*(a + 1))"},
    {"Glue", "Macro Glue(a, b) : a#b : EndMacro\n", "Glue(x, 1)", "x1"},
    // Between two words that are no parameters the '#' stays.
    {"HashBetweenPlainWords", "Macro H(a) : p#q + a : EndMacro\n", "H(1)", "p#q + 1"},
    {"DefaultArgument", "Macro M(a, b = 2) : a + b : EndMacro\n", "M(1)", "1 + 2"},
    {"DefaultOverridden", "Macro M(a, b = 2) : a + b : EndMacro\n", "M(1, 5)", "1 + 5"},
    {"NestedArgumentBrackets", "Macro F(a, b) : b - a : EndMacro\n", "F(g(1, 2), s[3, 4])", "s[3, 4] - g(1, 2)"},
    {"StringArgumentKeepsItsComma", "Macro F(a) : a : EndMacro\n", "F(\"x, y)\")", "\"x, y)\""},
    {"StatementsSeparated", "Macro M\nDebug 1\nDebug 2\nEndMacro\n", "M : Debug 3", "Debug 1|Debug 2 : Debug 3"},
    {"OneLineDefinition", "Macro M : a = 1 : EndMacro\n", "M", "a = 1"},
    {"ArgumentsExpandedFirst", "Macro One : 1 : EndMacro\nMacro Twice(v) : v + v : EndMacro\n", "Twice(One)",
     "1 + 1"},
    {"MacroInsideMacro", "Macro Sq(x) : x*x : EndMacro\nMacro Cube(x) : Sq(x)*x : EndMacro\n", "Cube(2)",
     "2*2*2"},
    {"WithoutParenthesisLeftAlone", "Macro F(x) : x : EndMacro\n", "F = 1", "F = 1"},
    {"StringsAreNotExpanded", "Macro M : 1 : EndMacro\n", "a$ = \"M\" + 'M'", "a$ = \"M\" + 'M'"},
    {"NamesAreCaseBlind", "Macro Mac(Param) : param : EndMacro\n", "MAC(9)", "9"},
    {"NumberLettersAreNoWords", "Macro FF : 1 : EndMacro\n", "$FF + 2FF", "$FF + 2FF"},
};

INSTANTIATE_TEST_SUITE_P(Macros, MacroExpansionTable, ::testing::ValuesIn(kExpansionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The count carries on from one call to the next and rises from left to right: the first text uses
// number 1, and the two uses in "C + C" get 2 and 3. Defining the macro uses up no number.
TEST_F(DirectiveState, ExpandedCountGrowsWithEachExpansion) {
  ASSERT_EQ(CompileText("Macro C : MacroExpandedCount : EndMacro\n"), 0);
  std::string a, b;
  ASSERT_TRUE(ExpandMacroText("C", a));
  ASSERT_TRUE(ExpandMacroText("C + C", b));
  EXPECT_EQ(a, "1");
  EXPECT_EQ(b, "2 + 3");
}

// The With block stays open, so the end check is off. A backslash right after a name, as in a\y,
// already has its object and is left alone. One at the start, after a bracket or after a space
// gets the p, which turns "b \w" into "b p\w".
TEST_F(DirectiveState, WithTextGoesInFrontOfAField) {
  ASSERT_EQ(CompileText("With p\n", false), 0) << gState.error.message;
  std::string out;
  ASSERT_TRUE(ExpandMacroText("\\x = a\\y + (\\z) + b \\w", out));
  EXPECT_EQ(out, "p\\x = a\\y + (p\\z) + b p\\w");
}

// Arguments are expanded before they are pasted, so 5000 calls inside each other would nest the
// expansion just as deeply. The expansion has to give up with an error number instead of running
// out of stack.
TEST_F(DirectiveState, DeepArgumentNestingIsAnErrorNotACrash) {
  ASSERT_EQ(CompileText("Macro F(x) : x : EndMacro\n"), 0);
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "F(";
  text += "1";
  for (int i = 0; i < 5000; ++i) text += ")";
  std::string out;
  EXPECT_FALSE(ExpandMacroText(text, out));
  EXPECT_EQ(gState.error.number, 204);
}

TEST_F(DirectiveState, ExpansionBeyondTheLimitIsMacroTooBig) {
  // Each level doubles the text: 2^20 bytes is past the limit.
  std::string defs = "Macro L0 : xx : EndMacro\n";
  // Each macro holds the one before it twice with a space between, so the lengths run 2, 5, 11 and
  // so on, and L20 would reach 3 * 2^20 - 1 = 3145727 bytes.
  for (int i = 1; i <= 20; ++i)
    defs += "Macro L" + std::to_string(i) + " : L" + std::to_string(i - 1) + " L" + std::to_string(i - 1) +
            " : EndMacro\n";
  // The definitions alone must compile without an error: a macro body is stored unexpanded, so the
  // size limit is met only when L20 is used.
  ASSERT_EQ(CompileText(defs), 0) << gState.error.message;
  std::string out;
  EXPECT_FALSE(ExpandMacroText("L20", out));
  EXPECT_EQ(gState.error.number, 353);
}

// The standby form of an error inside expanded text: the MACRO block with the expansion,
// and Macro.out in the compiler's folder.
TEST_F(DirectiveState, StandbyErrorInMacroTextListsTheExpansion) {
  // A temporary folder stands in for the compiler's folder, so Macro.out is written there. The
  // trailing separator is needed because the file name is appended directly to the folder's path.
  std::string folder;
  ASSERT_TRUE(os::makeTempFolder("tw-macro-out", folder));
  gState.paths.compilerFolder = os::withTrailingSeparator(folder);
  gState.settings.STANDBY = true;
  gState.standbyLoopRunning = true;
  CompileText("Macro Two(x)\nDebug 1\nDebug x +\nEndMacro\nDebug 0\nTwo(5)\n");
  ReportCompileResult();
  // The message is taken from the error state, so this pins the layout of the block and not the
  // wording. The file checked below holds the same two lines of expansion, without a line break
  // after the last.
  EXPECT_EQ(Printed(),
            "ERROR\tSYNTAX\t6\nMESSAGE\t" + gState.error.message +
                "\nMACRO\t2\t2\nDebug 1\nDebug 5 +\nMACRO\tCOMPLETE\nOUTPUT\tCOMPLETE\n");
  std::string macroOut;
  EXPECT_TRUE(os::readFile(gState.paths.compilerFolder + "Macro.out", macroOut));
  EXPECT_EQ(macroOut, "Debug 1\nDebug 5 +");
  os::deleteFolder(folder);
}

// Statement soup with directives, macros and modules ends in one error or none, and never
// leaves a region skipped or an expansion in use.
TEST_F(DirectiveState, ArbitraryDirectivesKeepTheStateBalanced) {
  // Openers, closers and half-finished pieces such as "M(" are mixed so that blocks end up
  // unclosed, crossed or closed twice. Some pieces carry a name, which lets later ones refer to a
  // macro, module or procedure that may exist.
  static const char* const kPieces[] = {
      "CompilerIf", "CompilerElseIf", "CompilerElse", "CompilerEndIf", "CompilerSelect", "CompilerCase",
      "CompilerDefault", "CompilerEndSelect", "EnableJS", "DisableJS", "Macro", "EndMacro", "M", "M(",
      "1", "0", "x", ")", ",", ":", "#", "=", "\"s\"", "Debug", "DeclareModule M", "EndDeclareModule",
      "Module M", "EndModule", "UseModule M", "UnuseModule M", "M::", "Declare P()", "Procedure P()",
      "EndProcedure", "P()", "#C = 1", "#C",
  };
  // The seed is fixed, so each run builds the same 2000 texts and a failure can be repeated. The
  // arithmetic is unsigned and simply wraps around at 32 bits.
  std::uint32_t seed = 20261216;
  auto next = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int line = 0; line < 8; ++line) {
      // Each of the eight lines gets one to four pieces, as next() % 4 gives 0 to 3.
      for (int n = 1 + static_cast<int>(next() % 4); n > 0; --n) text += std::string(kPieces[next() % std::size(kPieces)]) + " ";
      text += "\n";
    }
    // The error number is ignored on purpose, since a text may compile or fail. What counts is the
    // state afterwards: no inactive branch noted in the error and no macro buffer still in use,
    // whichever way the compilation ended.
    CompileText(text);
    ASSERT_FALSE(gState.error.inactiveBranch) << text;
    ASSERT_EQ(MacroBufferMark(), 0u) << text;
  }
}

}  // namespace
}  // namespace tw::compiler
