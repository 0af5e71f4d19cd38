// Statements end to end: a source compiled by the staged compiler, its JavaScript checked by
// `node --check` and run by the Node.js runner, the Debug lines compared.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "compilerconstants.h"
#include "emit.h"
#include "expressions.h"
#include "memory.h"
#include "messages.h"
#include "output.h"
#include "phases.h"
#include "statements.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "program_fixture.h"
#include "state.h"

namespace tw::compiler {
namespace {

using programs::Compiled;

// Runs small programs through the compiler in three ways: whole programs whose printed Debug lines
// are compared, single pieces of the generated JavaScript, and error lines for sources that must
// be refused. Most rows live in tables that feed one parameterized test body each, all built on
// this fixture. Run chains compile, syntax check and execution and expects success, so tests of
// errors or of the generated text call Compile directly. The last part leaves the fixture and
// Node.js behind: it drives the parser in process, where the shared gState has to be reset between
// texts.
class StatementProgram : public programs::ScratchProgram {
 protected:
  // node --check, then the run; returns the standard output lines.
  std::vector<std::string> Run(const std::string& source, std::vector<std::string> options = {"/DEBUGGER"}) {
    // The default option /DEBUGGER is what makes Debug print at all; a test that passes an empty
    // list gets a program without output.
    Compiled c = Compile(source, std::move(options));
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't stand in a function
    // that returns one. After a failed compile the remaining steps therefore still run and may add
    // failures of their own; the first one tells the cause.
    EXPECT_EQ(c.exitCode, 0) << c.messages;
    EXPECT_FALSE(c.javaScript.empty()) << c.messages;
    ExpectValidJavaScript(c.javaScript);
    return RunJavaScript(c.javaScript);
  }
};

using programs::RunCase;

// Zero or a negative n gives an empty text. The tables below call it while they are being
// initialised, mostly to build sources just at or just past a nesting limit.
std::string Times(int n, const std::string& line) {
  std::string text;
  for (int i = 0; i < n; ++i) text += line;
  return text;
}

// The deepest program the compiler accepts: 256 nested blocks, 1,024 open branches (Case after
// the first) and at the innermost point an expression nested as deep as expressions go.
const std::string kDeepestProgram = "x = 1\n" + Times(255, "If 1\n") + "Select x\nCase 0\n" + Times(1023, "Case 0\n") +
                                    "Case 1\nDebug " + Times(127, "Abs(") + Times(127, "(") + "x" + Times(254, ")") +
                                    "\nEndSelect\n" + Times(255, "EndIf\n");

// Joins the program fixture with a table row as parameter. Two tables are instantiated on it, so a
// new row in either needs no new test code.
class RunTest : public StatementProgram, public ::testing::WithParamInterface<RunCase> {};

// The source is streamed into the failure text because the test name alone does not show which
// program printed the wrong lines.
TEST_P(RunTest, PrintsTheExpectedDebugLines) {
  EXPECT_EQ(Run(GetParam().source), GetParam().expected) << GetParam().source;
}

// Has to stay below kDeepestProgram, which one row reads during initialisation: objects at
// namespace scope in one file are initialised from top to bottom. That program prints 1 because x
// is 1, so the 1,024 branches of Case 0 fail and the last one, Case 1, is taken. The For rows also
// print the counter after the loop: 10 To 1 Step -3 leaves -2, the first value to fail the test,
// and 5 To 1 leaves 5, since the counter is assigned before the first test.
const RunCase kRunCases[] = {
    {"Values", "Debug \"Hello\"\nDebug 7\nDebug 3.5\na = 6 * 7\nDebug a\nDebug -a + 2\n",
     {"Hello", "7", "3.5", "42", "-40"}},
    // Break leaves only the innermost loop; Continue skips to its next round.
    {"NestedLoopsBreakContinue",
     "For i = 1 To 3\n For j = 1 To 5\n  If j = 2\n   Continue\n  EndIf\n  If j = 4 : Break : EndIf\n"
     "  Debug i * 10 + j\n Next j\nNext i\n",
     {"11", "13", "21", "23", "31", "33"}},
    {"ForNegativeStep", "For i = 10 To 1 Step -3\n Debug i\nNext\nDebug i\n", {"10", "7", "4", "1", "-2"}},
    {"ForEmptyRange", "For i = 5 To 1\n Debug i\nNext\nDebug i\n", {"5"}},
    {"RepeatUntil", "x = 0\nRepeat\n x = x + 2\n Debug x\nUntil x >= 5\n", {"2", "4", "6"}},
    {"RepeatForeverBreak", "x = 0\nRepeat\n x = x + 1\n If x > 2\n  Break\n EndIf\nForever\nDebug x\n", {"3"}},
    {"WhileWend", "n = 3\nWhile n > 0\n Debug n\n n = n - 1\nWend\nDebug 99\n", {"3", "2", "1", "99"}},
    {"IfElseIfElse",
     "For i = 1 To 4\n If i = 1\n  Debug \"one\"\n ElseIf i = 2 Or i = 3\n  Debug \"two or three\"\n Else\n"
     "  Debug \"other\"\n EndIf\nNext\n",
     {"one", "two or three", "two or three", "other"}},
    {"SelectRangesAndLists",
     "For i = 0 To 7\n Select i\n  Case 1, 3 To 5\n   Debug i\n  Case 6\n   Debug 60\n"
     "  Default\n   Debug -1\n EndSelect\nNext\n",
     {"-1", "1", "-1", "3", "4", "5", "60", "-1"}},
    {"SelectStrings",
     "s$ = \"b\"\nSelect s$\n Case \"a\"\n  Debug 1\n Case \"b\", \"c\"\n  Debug 2\nEndSelect\n"
     "Select s$\n Case \"\"\n  Debug 3\nEndSelect\n",
     {"2"}},
    // A Case may share its line with the first statement of its branch.
    {"CaseSharesItsLine", "x = 1\nSelect x : Case 1 : Debug 10 : Case 2 : Debug 20 : EndSelect\n", {"10"}},
    // Continue inside a Select inside a Repeat goes to the loop's test.
    {"ContinueThroughSelect",
     "x = 0\nRepeat\n x = x + 1\n Select x\n  Case 2\n   Continue\n EndSelect\n Debug x\nUntil x = 3\n", {"1", "3"}},
    {"Swap", "a = 1 : b = 2\nSwap a, b\nDebug a\nDebug b\ns$ = \"x\" : t$ = \"y\"\nSwap s$, t$\nDebug s$ + t$\n",
     {"2", "1", "yx"}},
    {"DebugLevelFilters", "Debug 1, 1\nDebugLevel 1\nDebug 2, 1\nDebug 3, 2\nDebug 4\nDebugLevel 0\nDebug 5, 1\n",
     {"2", "4"}},
    {"DisableDebuggerSilences", "DisableDebugger\nDebug 1\nEnableDebugger\nDebug 2\n", {"2"}},
    // Neither ';' nor ':' ends an inline line.
    {"InlineJavaScript", "a = 5\n! tarn.debug.Print(\"js:\" + v_a); var q = {k: [1, 2]};\nDebug a : ! tarn.debug.Print(q.k[1]);\n",
     {"js:5", "5", "2"}},
    {"EndStopsTheProgram", "Debug 1\nEnd\nDebug 2\n", {"1"}},
    {"CompilerConstants", "Debug #QV_Compiler_Version\nDebug #QV_Compiler_Debugger\nDebug #QV_Compiler_64Bit\n",
     {"400", "1", "1"}},
    // Keywords of every length are found in any case; a name one byte away from a keyword, at
    // its start, middle or end, is a variable.
    {"KeywordsInAnyCaseNearMissesAreNames",
     "pROCEDURE.i Twice(v)\n  PROCEDURERETURN v * 2\nendprocedure\niF 1 : dEBUG Twice(2) : ENDIF\n"
     "Procedurf = 1 : ProcedureReturm = 2 : EndIg = 3 : Fxr = 4 : Iq = 5\n"
     "EnumerationBinarx = 6 : EnumeratxonBinary = 7 : Xlse = 8 : Ebd = 9\n"
     "Debug Procedurf + ProcedureReturm + EndIg + Fxr + Iq\nDebug EnumerationBinarx + EnumeratxonBinary + Xlse + Ebd\n",
     {"4", "15", "30"}},
    // What compiles must load: Node.js parses nesting by recursion.
    {"DeepestAcceptedNesting", kDeepestProgram.c_str(), {"1"}},
    // A float constant beyond the 64-bit range keeps its sign as an integer.
    {"FloatConstantsBeyondTheQuadRange",
     "#Big = 1e300\n#Small = -1e300\nx = #Big\ny = #Small\nIf x > 0 And y < 0\n Debug 1\nEndIf\n", {"1"}},
};

// The lambda turns the row's name into part of the test name, so GoogleTest needs it unique within
// the table and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Statements, RunTest, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// In a string opened by "~" a quote ends the string when an even number of backslashes stands
// before it (each pair is one escaped backslash) and not when the number is odd. Each row puts
// what follows such a string where a misread would show: a ':' and the next statement, a
// comment holding a quote, a continuation, a skipped branch, a macro.
const RunCase kEscapedQuoteCases[] = {
    {"ColonAfterEscapedBackslash", R"(a$ = ~"a\\" : Debug a$ : Debug Len(a$))", {"a\\", "2"}},
    {"CommentAfterEscapedBackslash", "a$ = ~\"a\\\\\" ; not code \"\nDebug a$\n", {"a\\"}},
    {"ContinuationAfterEscapedBackslash", "a$ = ~\"a\\\\\" +\n  \"b\"\nDebug a$\n", {"a\\b"}},
    {"EscapedQuoteAfterEscapedBackslash", R"(a$ = ~"a\\\"b" : Debug a$ ; c ")", {"a\\\"b"}},
    {"EscapedQuoteHidesColonAndSemicolon", R"(a$ = ~"x\":y;z" : Debug a$)", {"x\":y;z"}},
    {"RunsOfBackslashes", R"(a$ = ~"\\\\" : b$ = ~"\\\\\"" : Debug Len(a$) : Debug Len(b$))", {"2", "3"}},
    // Without "~" a backslash is a plain character and the quote after it ends the string.
    {"PlainStringBackslash", "a$ = \"a\\\" : Debug a$ ; c\nb$ = \"b\\\" +\n\"c\"\nDebug b$\n", {"a\\", "b\\c"}},
    {"SkippedBranchEscapedBackslash",
     "CompilerIf 0\n  x$ = ~\"s\\\\\" : CompilerElse : Debug \"else\"\nCompilerEndIf\n", {"else"}},
    {"SkippedBranchEscapedQuote",
     "CompilerIf 0\n  x$ = ~\"s\\\" : CompilerElse : y = 1\nCompilerElse\n  Debug \"right\"\nCompilerEndIf\n", {"right"}},
    {"MacroBody", "Macro Show\n  Debug ~\"m\\\\\" : Debug \"m2\" ; c \"\nEndMacro\nShow\n", {"m\\", "m2"}},
    {"OneLineMacro", R"(Macro One : Debug ~"o\\" : Debug "o2" : EndMacro)" "\nOne\n", {"o\\", "o2"}},
    {"MacroArguments",
     "Macro Pair(a, b)\n  Debug a + b\nEndMacro\nPair(~\"x\\\\\", \"y\")\nPair(~\"x\\\",\", \"y\")\n", {"x\\y", "x\",y"}},
    {"MacroDefault", "Macro Deflt(a = ~\"d\\\\\", b = 1)\n  Debug a + Str(b)\nEndMacro\nDeflt()\n", {"d\\1"}},
    {"DataAndCase",
     "DataSection\n  d:\n  Data.s ~\"d\\\\\", \"e\"\nEndDataSection\nRestore d\nRead.s a$ : Read.s b$ : Debug a$ + b$\n"
     "Select a$\n  Case ~\"d\\\\\" : Debug \"case\"\nEndSelect\n",
     {"d\\e", "case"}},
};

// A second instantiation of the same test needs its own prefix, here EscapedQuotes. For the rows
// themselves, count the backslashes before the quote: in RunsOfBackslashes, a$ has four, two
// pairs, so the string closes with length 2; b$ has five, so the fifth escapes the quote, the next
// quote closes, and the length is 3.
INSTANTIATE_TEST_SUITE_P(EscapedQuotes, RunTest, ::testing::ValuesIn(kEscapedQuoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The deepest accepted program loads in Chromium too, as the page the compiler writes.
TEST_F(StatementProgram, DeepestAcceptedNestingRunsInChromium) {
  // Chromium is optional on a test machine: without it the test is skipped and not failed, while
  // the Node.js run of the same program in kRunCases still covers the nesting.
  const std::optional<std::string> chromium = os::findProgram("chromium");
  if (!chromium) GTEST_SKIP() << "no chromium";
  // This compile also writes out/p.html below root_, the page handed to the browser script further
  // down, so it has to succeed before the script starts; hence the ASSERT on the next line.
  Compiled c = Compile(kDeepestProgram);
  ASSERT_EQ(c.exitCode, 0) << c.messages;
  os::ProcessOptions o;
  o.program = "node";
  // The script gets the browser's path, the home folder and the page to load. The arguments go as
  // a list, so the quotes in the last one need escaping for C++ only.
  o.arguments = {std::string(TW_SOURCE_DIR) + "/runtime/tests/browser-test.js", *chromium, TW_HOME_DIR, "--program",
                 root_ + "out/p.html", "{\"command\":5,\"text\":\"1\"}"};
  // In milliseconds, so two minutes. It is meant as a bound on a browser that hangs on the deep
  // program, which would otherwise hold up the whole test run.
  o.timeoutMs = 120000;
  const os::ProcessResult r = os::runProcess(o);
  EXPECT_TRUE(r.ok()) << r.output;
}

// Compares a longer program kept on disk with its recorded output. Both files are read with
// ASSERT, since a missing one would otherwise leave an empty text to compile or compare.
TEST_F(StatementProgram, FixtureProgramRuns) {
  std::string source, expected;
  ASSERT_TRUE(os::readFile(std::string(TW_TESTDATA_DIR) + "/compiler/statements/controlflow.tw", source));
  ASSERT_TRUE(os::readFile(std::string(TW_TESTDATA_DIR) + "/compiler/statements/controlflow.out", expected));
  std::string printed;
  for (const std::string& line : Run(source)) printed += line + "\n";
  EXPECT_EQ(printed, expected);
}

// The empty option list replaces the default /DEBUGGER of Run. The first program holds arguments
// that would be errors if they were compiled, and Run still expects exit code 0 and gets no lines.
TEST_F(StatementProgram, WithoutTheDebuggerNothingIsPrintedOrChecked) {
  // The argument of Debug is not even compiled, so an unknown procedure is no error.
  EXPECT_TRUE(Run("Debug \"x\"\nDebug UndefinedProc()\nDebug a b c\nFor i = 1 To 2 : Debug i : Next\n", {}).empty());
  // A second look at the generated text itself: empty output alone would not show that the line
  // markers and print calls were left out. FragmentTest relies on the opposite, since its markers
  // appear with the default options of Compile.
  Compiled c = Compile("Debug 1\n", {});
  EXPECT_EQ(c.javaScript.find("tarnLine="), std::string::npos);
  EXPECT_EQ(c.javaScript.find("tarn.debug.Print"), std::string::npos);
}

TEST_F(StatementProgram, ThePageTellsTheDebuggerItsIncludeFiles) {
  // The include files must be on disk before Run compiles the source that names them.
  ASSERT_TRUE(os::writeFileAtomic(root_ + "a.twi", "Debug \"a\"\n"));
  ASSERT_TRUE(os::writeFileAtomic(root_ + "b.twi", "Debug \"b\"\nXIncludeFile \"a.twi\"\n"));
  EXPECT_EQ(Run("IncludeFile \"b.twi\"\nIncludeFile \"a.twi\"\nDebug \"main\"\n"),
            (std::vector<std::string>{"b", "a", "a", "main"}));
  std::string page;
  // Read after Run, whose compile has just written the page.
  ASSERT_TRUE(os::readFile(root_ + "out/p.html", page));
  // The paths are absolute, below root_, and the separators and line ends are part of the
  // comparison, so a change in how the list is laid out fails here even if its content stays
  // right.
  const std::string includes = "tarn.debugIncludes=[\n\"" + root_ + "b.twi\"\n,\"" + root_ + "a.twi\"\n,\"" +
                               root_ + "a.twi\"\n];\n";
  EXPECT_NE(page.find(includes), std::string::npos) << page;
}

// The built-in constants of the source position follow the line and file being compiled.
TEST_F(StatementProgram, PositionConstantsFollowTheSource) {
  // The subfolder has to exist before a file is written into it. An include file in another folder
  // than the main source makes the file path constant differ between the two.
  ASSERT_TRUE(os::createFolderChain(root_ + "sub"));
  ASSERT_TRUE(os::writeFileAtomic(
      root_ + "sub/inc.twi",
      "Debug #QV_Compiler_Line\nDebug #QV_Compiler_Filename\nDebug #QV_Compiler_FilePath\n"
      "Debug #QV_Compiler_File\nDebug #QV_Compiler_IsIncludeFile + #QV_Compiler_IsMainFile * 10\nM\n"));
  std::string source =
      "Debug #QV_Compiler_Line\nDebug #QV_Compiler_Line\n"                       // 1, 2
      "Macro M\n  Debug #QV_Compiler_Line\nEndMacro\n"                            // 3-5
      "Procedure P()\n  Debug #QV_Compiler_Line\nEndProcedure\n"                  // 6-8
      "P()\nM\n"                                                                  // 9, 10
      "CompilerIf #QV_Compiler_Line = 11\n  Debug \"eleven\"\nCompilerEndIf\n"    // 11-13
      "Debug #QV_Compiler_Line +\n  0\n"                                          // 14-15
      "Debug #QV_Compiler_Filename\nDebug #QV_Compiler_IsIncludeFile + #QV_Compiler_IsMainFile * 10\n"  // 16, 17
      "IncludeFile \"sub/inc.twi\"\n"                                             // 18
      "Debug #QV_Compiler_Line\nDebug #QV_Compiler_Filename\n"                    // 19, 20
      "Debug #QV_Compiler_IsIncludeFile + #QV_Compiler_IsMainFile * 10\n";        // 21
  for (int line = 22; line < 40; ++line) source += "\n";
  source += "Debug #QV_Compiler_Line\nDebug #QV_Compiler_File\nDebug #QV_Compiler_FilePath\n";  // 40-42
  // The six values from "1" with "inc.twi" to "6" come from the include file. The "19" and "p.tw"
  // after them show that line and file are restored when the main source goes on.
  EXPECT_EQ(Run(source),
            (std::vector<std::string>{"1", "2", "7", "10", "eleven", "14", "p.tw", "10", "1", "inc.twi",
                                      root_ + "sub/", root_ + "sub/inc.twi", "1", "6", "19", "p.tw", "10", "40",
                                      root_ + "p.tw", root_}));
}

// One value of each kind: 5000000000 does not fit 32 bits and must stay an exact integer, -2.5 is
// a float, and 1.2.3 has two points and so arrives as a string. The option names the constant
// without the # the program uses.
TEST_F(StatementProgram, CommandLineConstantsReachTheProgram) {
  EXPECT_EQ(Run("Debug #BIG\nDebug #F\nDebug #S\n", {"/DEBUGGER", "/CONSTANT", "BIG=5000000000", "/CONSTANT",
                                                     "F=-2.5", "/CONSTANT", "S=1.2.3"}),
            (std::vector<std::string>{"5000000000", "-2.5", "1.2.3"}));
}

// A leading Not after each condition keyword, in every form, with variables and with
// constants (folded); each form prints "yes" or "no".
struct NotForm {
  const char* condition;  // $A and $C stand for the operands, 4 and 1
  const char* printed;
};
// With 4 and 1 as operands, the rows tell the possible readings apart. Not 4 = 5 must be Not (4 =
// 5), so "yes"; if Not took the 4 alone, 0 = 5 would give "no". Not 4 = 4 Or 1 = 1 must be (Not 4
// = 4) Or 1 = 1, so "yes"; if Not covered the whole condition, it would be "no".
const NotForm kNotForms[] = {
    {"Not $A = 5", "yes"},           {"Not ($A = 4)", "no"},         {"Not($A = 5)", "yes"},
    {"Not $A = 5 And $C = 1", "yes"}, {"Not $A = 4 And $C = 1", "no"}, {"Not $A = 4 Or $C = 1", "yes"},
    {"Not Not $A = 4", "yes"},       {"$C = 1 And Not $A = 4", "no"},
};

// A program prints exactly one line, "yes" or "no", for the condition put into it. It must also
// leave a and c alone and reset the variables it uses, because the copies for all forms run one
// after another in a single source.
struct NotKeyword {
  const char* name;
  const char* program;  // %C is the condition
  bool directive;       // the operands are constants only
};

// One test for each keyword; the forms are not parameters but a loop inside the test, which saves
// a compile and a Node.js run for each form.
class NotConditionTest : public StatementProgram, public ::testing::WithParamInterface<NotKeyword> {};

// Replaces each occurrence of what, which must not be empty: an empty text is found at every
// position and the loop would not end.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  // The search goes on behind the inserted text, so a replacement that contains what is not
  // replaced again and the loop ends.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// Builds one program from all eight forms and compares all its lines at once: 16 lines for an
// ordinary keyword, 8 for a compiler directive. A wrong line is found by its position in the list,
// variables first and then constants, in the order of kNotForms.
TEST_P(NotConditionTest, NegatesTheWholeComparison) {
  // Variables and constants get the same values, so one expected answer serves both: the variables
  // are compared when the program runs, the constants can be folded by the compiler.
  std::string source = "a = 4 : c = 1\n#A = 4 : #C = 1\n";
  std::vector<std::string> expected;
  for (const char* operands : {"variables", "constants"}) {
    // The first letter is enough to tell "constants" from "variables".
    const bool constants = operands[0] == 'c';
    // A directive is decided during compilation, when a variable has no value yet.
    if (GetParam().directive && !constants) continue;
    for (const NotForm& form : kNotForms) {
      // Fills in the operands: "Not $A = 4 And $C = 1" becomes "Not a = 4 And c = 1" or "Not #A =
      // 4 And #C = 1".
      std::string condition = Replaced(Replaced(form.condition, "$A", constants ? "#A" : "a"), "$C", constants ? "#C" : "c");
      source += Replaced(GetParam().program, "%C", condition);
      expected.push_back(form.printed);
    }
  }
  EXPECT_EQ(Run(source), expected) << source;
}

// The loops need care to print one line. While sets r$ to "yes" and breaks, so a true condition
// runs the body once. Until starts from k = 0: a true condition ends the loop after one round with
// k = 1, "yes", and a false one goes on to k = 2, where Break leaves it, "no". The ElseIf rows
// first open a branch that is false, so the tested condition is the one that decides.
INSTANTIATE_TEST_SUITE_P(
    Statements, NotConditionTest,
    ::testing::Values(
        NotKeyword{"If", "If %C\n Debug \"yes\"\nElse\n Debug \"no\"\nEndIf\n", false},
        NotKeyword{"ElseIf", "If a = 0\n Debug \"wrong\"\nElseIf %C\n Debug \"yes\"\nElse\n Debug \"no\"\nEndIf\n", false},
        NotKeyword{"While", "r$ = \"no\"\nWhile %C\n r$ = \"yes\"\n Break\nWend\nDebug r$\n", false},
        NotKeyword{"Until",
                   "k = 0\nRepeat\n k + 1\n If k = 2 : Break : EndIf\nUntil %C\n"
                   "If k = 1 : Debug \"yes\" : Else : Debug \"no\" : EndIf\n",
                   false},
        NotKeyword{"CompilerIf", "CompilerIf %C\n Debug \"yes\"\nCompilerElse\n Debug \"no\"\nCompilerEndIf\n", true},
        NotKeyword{"CompilerElseIf",
                   "CompilerIf #A = 0\n Debug \"wrong\"\nCompilerElseIf %C\n Debug \"yes\"\nCompilerElse\n Debug \"no\"\n"
                   "CompilerEndIf\n",
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// The fragment is compared byte for byte, line ends included. One that starts with a newline is
// thereby tied to the start of a generated line.
struct FragmentCase {
  const char* name;
  const char* source;
  const char* fragment;
};

class FragmentTest : public StatementProgram, public ::testing::WithParamInterface<FragmentCase> {};

// Only compiles and searches the text; nothing is run here. The whole JavaScript is printed on a
// failure, since the line usually is there in another form.
TEST_P(FragmentTest, GeneratedJavaScriptHoldsTheLine) {
  Compiled c = Compile(GetParam().source);
  ASSERT_EQ(c.exitCode, 0) << c.messages;
  EXPECT_NE(c.javaScript.find(GetParam().fragment), std::string::npos) << c.javaScript;
}

// In a For, the sign of the step picks the comparison: up to 10 it is 10>=v_i, down to 1 with Step
// -1 it is 1<=v_i. In the marker row the If stands on the third line, so its id is 2. Until
// negates its condition, because JavaScript's do loop goes on while the test is true. The last two
// rows differ in the operands: with a variable the Not stays as !(...), with constants Not 1 = 2
// is folded to 1.
INSTANTIATE_TEST_SUITE_P(
    Statements, FragmentTest,
    ::testing::Values(
        FragmentCase{"ForPositiveStep", "For i = 1 To 10\nNext\n", "\nv_i=1;\nfor (;10>=v_i;v_i+=1) {\n"},
        FragmentCase{"ForNegativeStep", "For i = 10 To 1 Step -1\nNext\n", "\nfor (;1<=v_i;v_i+=-1) {\n"},
        FragmentCase{"CaseValueAndRange", "x = 2\nSelect x\nCase 1, 3 To 5\nEndSelect\n",
                     "\nif (tw_select1==1 || (tw_select1>=3 && tw_select1<=5)) {\n"},
        // The line id of a statement is the 0-based line on which it ends.
        FragmentCase{"MarkerNamesTheStatementsLine", "a = 1\n\nIf a = 1\nEndIf\n", "\ntarnLine=2;\nif (v_a==1) {\n"},
        FragmentCase{"WendLabel", "While 0\nWend\n", "\n}\nil_wend1:;\n"},
        FragmentCase{"RepeatUntil", "Repeat\nUntil 1\n", "\ndo {\ntarnLine=0;\ntarnLine=1;\n} while (!(1));\n"},
        FragmentCase{"PoolEscapes", "s$ = \"a\tb\\c\"\n", "var _S2=\"a\\tb\\\\c\";"},
        FragmentCase{"Swap", "a = 1 : b = 2\nSwap a, b\n", "tarn_Swap=v_a; v_a=v_b; v_b=tarn_Swap;"},
        FragmentCase{"End", "End\n", "\nwindow.close();\n"},
        FragmentCase{"LeadingNotNegates", "a = 1\nWhile Not a = 3\nWend\n", "while (!(v_a==3)) {"},
        FragmentCase{"LeadingNotFolds", "If Not 1 = 2\nEndIf\n", "if (1) {"}),
    [](const auto& info) { return std::string(info.param.name); });

// A row whose error text leaves out the "Error: Line" start still matches, because the text is
// searched for within the messages; it then pins the wording but not the line.
struct ErrorCase {
  const char* name;
  // A std::string and not a plain pointer, because some sources hold zero bytes. Those rows give
  // the length themselves, without the literal's own closing zero: a$ = "x\0y" with its newline is
  // 11 bytes. Some literals are split in two, since in "\xFE" "D" the D would otherwise be read as
  // another hex digit of the escape.
  std::string source;
  const char* error;  // the whole error line
};

// Uses the compiler as a whole, so the rows check the message as it is printed, with its line
// number, and not only an internal error number.
class BlockErrorTest : public StatementProgram, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(BlockErrorTest, ReportsTheError) {
  Compiled c = Compile(GetParam().source);
  EXPECT_NE(c.exitCode, 0);
  // Adding the newline pins the end of the message, so a longer text that merely starts with the
  // expected one does not pass.
  const std::string error = GetParam().error;
  // A row that ends in " - " pins only the line of an error the expression compiler words.
  const std::string wanted = error.ends_with(" - ") ? error : error + "\n";
  EXPECT_NE(c.messages.find(wanted), std::string::npos) << c.messages;
}

const ErrorCase kErrorCases[] = {
    // An unclosed block names its end keyword at the line where it opened.
    {"UnclosedIf", "a = 1\nIf a = 1\n Debug a\n", "Error: Line 2 - The following end condition keyword is missing: EndIf."},
    {"UnclosedInnermostNamed", "While 1\n Repeat\n", "Error: Line 2 - The following end condition keyword is missing: Until."},
    {"UnclosedSelect", "Select 1\nCase 1\n", "The following end condition keyword is missing: EndSelect."},
    {"UnclosedFor", "For i = 1 To 2\n", "The following end condition keyword is missing: Next."},
    // A region or With left open at the end names the last line.
    {"UnclosedWith", "With a\n", "Error: Line 1 - 'EndWith' is missing."},
    {"UnclosedProcedure", "Procedure P()\n  a = 1\n\n", "Error: Line 3 - 'EndProcedure' is missing."},
    {"UnclosedStructure", "Structure Pt\n  x.i\n", "Error: Line 2 - 'EndStructure' is missing."},
    {"UnclosedInterface", "Interface Shape\n  M()\n", "Error: Line 2 - 'EndInterface' is missing."},
    {"UnclosedModule", "DeclareModule A\nEndDeclareModule\nModule A\n", "Error: Line 3 - 'EndModule' is missing."},
    {"DefaultBeforeCase", "Select 1\nDefault\nEndSelect\n", "Error: Line 2 - 'Default' without 'Case'."},
    {"SecondDefault", "Select 1\nCase 1\nDefault\nDefault\nEndSelect\n", "Error: Line 4 - 'Default' without 'Select'."},
    {"CaseAfterDefault", "Select 1\nCase 1\nDefault\nCase 2\nEndSelect\n",
     "Error: Line 4 - 'Default' has to be the last case of Select/EndSelect."},
    {"StatementBeforeFirstCase", "Select 1\na = 1\nCase 1\nEndSelect\n",
     "Error: Line 2 - Only 'Case', 'Default' or 'EndSelect' are expected after 'Select'."},
    {"CaseWithoutSelect", "Case 1\n", "Error: Line 1 - 'Case' without 'Select'."},
    {"BreakOutsideLoop", "If 1\n Break\nEndIf\n", "Error: Line 2 - 'Break' level is too high (higher than loop number)."},
    {"BreakWithLevel", "While 1\n Break 2\nWend\n", "Error: Line 2 - 'Break' doesn't accept any parameter."},
    {"ContinueOutsideLoop", "Select 1\nCase 1\n Continue\nEndSelect\n",
     "Error: Line 3 - 'Continue' can not be used outside a loop."},
    {"TwoStatementsWithoutColon", "a = 1 b = 2\n", "Error: Line 1 - 'b' is not a valid operator."},
    {"ElseIfAfterElse", "If 1\nElse\nElseIf 0\nEndIf\n", "Error: Line 3 - 'ElseIf' can't be used after 'Else'."},
    {"ElseInsideWhileInsideIf", "If 1\nWhile 1\nElse\n", "Error: Line 3 - Another 'End Condition' operand is expected here."},
    {"EndIfWithoutIf", "EndIf\n", "Error: Line 1 - 'EndIf' without 'If'."},
    {"WendWithoutWhile", "Repeat\nWend\n", "Error: Line 2 - Another 'End Condition' operand is expected here."},
    {"NextWithoutFor", "Next\n", "Error: Line 1 - 'Next' without 'For'."},
    {"WrongNextVariable", "For i = 1 To 2\nNext j\n", "Error: Line 2 - Wrong variable for this 'Next'."},
    {"ForWithoutTo", "For i = 1\nNext\n", "Error: Line 1 - After 'For' must come 'To'."},
    {"StepNotConstant", "n = 1\nFor i = 1 To 5 Step n\nNext\n",
     "Error: Line 2 - An integer numeric constant is expected after 'Step'."},
    {"FloatCounter", "For f.f = 1 To 2\nNext\n", "Error: Line 1 - An integer assignment is expected after 'For'."},
    {"LiteralCondition", "If \"a\"\nEndIf\n", "Error: Line 1 - Use of a literal string as an expression is not allowed."},
    {"NumberInStringSelect", "s$ = \"\"\nSelect s$\nCase 1\nEndSelect\n",
     "Error: Line 3 - 'Case' expects a string, not a numerical value."},
    {"LogicInCase", "Select 1\nCase 1 Or 2\nEndSelect\n", "Error: Line 2 - "},
    {"SwapMixedTypes", "a.l = 1\nq.q = 2\nSwap a, q\n",
     "Error: Line 3 - 'Swap' only works with 2 elements of the same native type (not structured)."},
    {"LabelOutsideDataSection", "MyLabel:\n", "Error: Line 1 - Labels are only supported in 'DataSection'."},
    {"LabelWithBlank", "MyLabel :\n", "Error: Line 1 - Syntax error."},
    {"ExplicitRefusesUndeclared", "DisableExplicit\na = 1\nEnableExplicit\nx = 1\n", "Error: Line 4 - "},
    {"ConditionStartsWithComparison", "If = 1\nEndIf\n", "Error: Line 1 - Syntax error."},
    {"LaterKeywordNotSupportedYet", "ImportC \"x\"\n", "Error: Line 1 - 'ImportC' is not supported yet."},
    {"GarbageAfterStatement", "Repeat x\nForever\n", "Error: Line 1 - Garbage at the end of the line."},
    // One block past what the JavaScript engines parse, of every kind, and one branch past it.
    {"NestedIfs", Times(257, "If 1\n"), "Error: Line 257 - Blocks are nested too deeply (256 levels at most)."},
    {"NestedWhile", Times(256, "If 1\n") + "While 1\n", "Error: Line 257 - Blocks are nested too deeply (256 levels at most)."},
    {"NestedRepeat", Times(256, "While 1\n") + "Repeat\n", "Error: Line 257 - Blocks are nested too deeply (256 levels at most)."},
    {"NestedFor", Times(256, "Repeat\n") + "For i = 1 To 2\n",
     "Error: Line 257 - Blocks are nested too deeply (256 levels at most)."},
    {"NestedSelect", Times(256, "If 1\n") + "Select 1\n",
     "Error: Line 257 - Blocks are nested too deeply (256 levels at most)."},
    {"NestedForEach", "NewList l.i()\n" + Times(256, "Select 1\nCase 1\n") + "ForEach l()\n",
     "Error: Line 514 - Blocks are nested too deeply (256 levels at most)."},
    {"ElseIfBranches", "If 0\n" + Times(1025, "ElseIf 0\n"),
     "Error: Line 1026 - Blocks are nested too deeply (1024 ElseIf, Else, Case and Default in the open blocks at most)."},
    {"ElseBranch", "If 0\n" + Times(1024, "ElseIf 0\n") + "Else\n",
     "Error: Line 1026 - Blocks are nested too deeply (1024 ElseIf, Else, Case and Default in the open blocks at most)."},
    {"CaseBranches", "Select 1\nCase 0\n" + Times(1025, "Case 0\n"),
     "Error: Line 1027 - Blocks are nested too deeply (1024 ElseIf, Else, Case and Default in the open blocks at most)."},
    {"DefaultBranch", "Select 1\nCase 0\n" + Times(1024, "Case 0\n") + "Default\n",
     "Error: Line 1027 - Blocks are nested too deeply (1024 ElseIf, Else, Case and Default in the open blocks at most)."},
    // The branches of every open block count; a closed block's no longer do.
    {"BranchesAddUpOverOpenBlocks",
     "If 0\n" + Times(600, "ElseIf 0\n") + "EndIf\nIf 0\n" + Times(512, "ElseIf 0\n") + "Else\nIf 0\n" +
         Times(512, "ElseIf 0\n"),
     "Error: Line 1629 - Blocks are nested too deeply (1024 ElseIf, Else, Case and Default in the open blocks at most)."},
    // A NUL byte would end its line early: it is refused wherever it stands.
    {"NulInALine", std::string("Debug 1\nDebug 2 \0 Debug 3\nDebug 4\n", 34),
     "Error: Line 2 - NUL character (byte 0) in the source line: a source can't contain it."},
    {"NulInAString", std::string("a$ = \"x\0y\"\n", 11),
     "Error: Line 1 - NUL character (byte 0) in the source line: a source can't contain it."},
    {"NulInACharacter", std::string("a = 'x\0'\n", 9),
     "Error: Line 1 - NUL character (byte 0) in the source line: a source can't contain it."},
    {"NulInAComment", std::string("Debug 1\n; a\0b\n", 14),
     "Error: Line 2 - NUL character (byte 0) in the source line: a source can't contain it."},
    {"NulOnAContinuationLine", std::string("a = 1 +\n 2\0\nDebug a\n", 20),
     "Error: Line 2 - NUL character (byte 0) in the source line: a source can't contain it."},
    {"NulInInlineJavaScript", std::string("! var q = 1;\0\n", 14),
     "Error: Line 1 - NUL character (byte 0) in the source line: a source can't contain it."},
    {"NulInSkippedCode", std::string("CompilerIf 0\n x\0\nCompilerEndIf\n", 31),
     "Error: Line 2 - NUL character (byte 0) in the source line: a source can't contain it."},
    {"NulAtTheEnd", std::string("Debug 1\n\0", 9),
     "Error: Line 2 - NUL character (byte 0) in the source line: a source can't contain it."},
    // A source saved in another Unicode form names it.
    {"Utf16LittleEndian", std::string("\xFF\xFE" "D\0e\0b\0u\0g\0 \0" "1\0\n\0", 18),
     "Error: Line 1 - The source is encoded in UTF-16 LE: save it as UTF-8."},
    {"Utf16BigEndian", std::string("\xFE\xFF\0D\0e\0b\0u\0g", 12),
     "Error: Line 1 - The source is encoded in UTF-16 BE: save it as UTF-8."},
    {"Utf32LittleEndian", std::string("\xFF\xFE\0\0" "D\0\0\0", 8),
     "Error: Line 1 - The source is encoded in UTF-32 LE: save it as UTF-8."},
};

INSTANTIATE_TEST_SUITE_P(Statements, BlockErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// /CONSTANT values: numbers after an optional sign with at most one '.', else strings.
TEST(CommandLineConstant, TypesTheValue) {
  // All fields are compared for each kind, so the ones that do not belong to it are pinned too:
  // -2.5 also gives the integer -2, cut toward zero, an integer also gives its value as a double,
  // and a string leaves both numbers 0. A value with too many digits for 64 bits, or a sign
  // without digits, becomes a string and not an error.
  struct Case {
    const char* value;
    BuiltinConstant::Kind kind;
    std::int64_t integer;
    double real;
    const char* text;
  } cases[] = {
      {"1", BuiltinConstant::Integer, 1, 1, ""},
      {"-2.5", BuiltinConstant::Float, -2, -2.5, ""},
      {"abc", BuiltinConstant::String, 0, 0, "abc"},
      {"", BuiltinConstant::String, 0, 0, ""},
      {"1.2.3", BuiltinConstant::String, 0, 0, "1.2.3"},
      {"5000000000", BuiltinConstant::Integer, 5000000000LL, 5e9, ""},
      {"-9223372036854775808", BuiltinConstant::Integer, INT64_MIN, -9223372036854775808.0, ""},
      {"99999999999999999999", BuiltinConstant::String, 0, 0, "99999999999999999999"},
      {"+", BuiltinConstant::String, 0, 0, "+"},
  };
  for (const Case& c : cases) {
    BuiltinConstant v = CommandLineConstantValue("X", c.value);
    EXPECT_EQ(v.kind, c.kind) << c.value;
    EXPECT_EQ(v.integer, c.integer) << c.value;
    // An exact comparison of doubles is right here, because the expected values, among them -2.5,
    // 5e9 and the negative power of two at the lower 64-bit end, are all represented exactly.
    EXPECT_EQ(v.real, c.real) << c.value;
    EXPECT_EQ(v.text, c.text) << c.value;
  }
}

TEST(CommandLineConstant, RefusesExactlyTheProtectedBuiltins) {
  // The test changes the shared state, so it works on top of a full copy that is put back at the
  // end.
  CompilerState saved = gState;
  gState.commandLineConstants.clear();
  // A temporary file stands in for standard output, so the refusals can be read back and compared
  // word for word.
  std::FILE* sink = std::tmpfile();
  gState.streams.standard = sink;
  // A result of 0 means refused and 1 means defined. The lower case spelling shows that built-in
  // names are compared without regard to case.
  EXPECT_EQ(DefineCommandLineConstant("/CONSTANT", "qv_compiler_os=1", 1), 0);
  EXPECT_EQ(DefineCommandLineConstant("/CONSTANT", "NULL$=1", 1), 0);
  // Defined by every compilation, so a value from outside could only collide with it.
  EXPECT_EQ(DefineCommandLineConstant("/CONSTANT", "QV_Compiler_App=1", 1), 0);
  // Not a built-in here, so free to define.
  EXPECT_EQ(DefineCommandLineConstant("/CONSTANT", "QV_Compiler_Unicode=1", 1), 1);
  // An empty name gets a message of its own, the last one in the expected text below.
  EXPECT_EQ(DefineCommandLineConstant("/CONSTANT", "=5", 1), 0);
  // A stream opened for both writing and reading needs a repositioning call in between; this one
  // also moves back to the first message.
  std::rewind(sink);
  char buffer[512] = {};
  std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, sink);
  std::fclose(sink);
  // The whole output is compared, so the accepted constant must not have printed anything.
  EXPECT_EQ(std::string(buffer, n),
            "Can't define a value for a built-in constant: qv_compiler_os\n"
            "Can't define a value for a built-in constant: NULL$\n"
            "Can't define a value for a built-in constant: QV_Compiler_App\n"
            "A constant name must be specified after /CONSTANT.\n");
  // ASSERT, because the next line reads the first element. The refused names must have left no
  // entry behind.
  ASSERT_EQ(gState.commandLineConstants.size(), 1u);
  EXPECT_EQ(gState.commandLineConstants[0].name, "QV_Compiler_Unicode");
  // Also replaces the stream pointer, which still names the file closed above.
  gState = saved;
}

TEST(CompilerDate, IsTheLocalWallClockReadAsUniversalTime) {
  // Half-hour zones and daylight saving time both keep the wall clock's own reading.
  const char* saved = std::getenv("TZ");
  // A copy, because the pointer from getenv may become invalid once setenv changes the same
  // variable.
  std::string previous = saved ? saved : "";
  // The sign in a POSIX TZ text runs the other way from the offset: IST-5:30 is 5.5 hours ahead,
  // 19800 seconds. EST5EDT is five hours behind in winter but four in July, when daylight saving
  // time applies.
  struct Zone {
    const char* tz;
    std::int64_t offset;  // seconds the wall clock is ahead of universal time
  } zones[] = {{"UTC0", 0}, {"IST-5:30", 19800}, {"EST5EDT,M3.2.0,M11.1.0", -4 * 3600}};
  // Noon in universal time. In the second zone the wall clock then shows 17:30, so the expected
  // value is the moment that reads 17:30 in universal time, july + 19800; in the third it reads
  // 08:00.
  const std::time_t july = 1751371200;  // 2025-07-01 12:00:00 UTC
  for (const Zone& z : zones) {
    setenv("TZ", z.tz, 1);
    // Makes the C library take up the changed variable before the next conversion.
    tzset();
    EXPECT_EQ(CompilerDateValue(july), july + z.offset) << z.tz;
  }
  // An unset variable is removed again and not set to an empty text, because the two don't mean
  // the same to the C library.
  if (saved) setenv("TZ", previous.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// In-process compilations of whole texts through the source reader and the parser.
class StatementParserTest : public ::testing::Test {
 protected:
  // Prepares once for each test what the in-process compiler expects to find: memory pools, output
  // buffers, a stream for its messages and the parser as statement compiler. GoogleTest builds a
  // new fixture object for each test, so this test's own parser_ has to be registered anew.
  void SetUp() override {
    saved_ = gState.settings;
    InitMemoryPools();
    InitOutputBuffers();
    // With the debugger on, the arguments of Debug are compiled as well, so the random texts reach
    // that code too.
    gState.settings.DEBUGGER = true;
    gState.streams.standard = sink_ = std::tmpfile();
    SetStatementCompiler(parser_);
  }
  // Clears the compile state first, then restores the settings. The stream pointer is dropped
  // before the file is closed, so gState is not left with a closed stream.
  void TearDown() override {
    Fresh();
    gState.settings = saved_;
    gState.streams.standard = nullptr;
    std::fclose(sink_);
  }
  // Brings the shared state back to that of a new compilation. Many texts are compiled in one
  // process, and without it an error, an open block or collected output from one text would carry
  // over into the next. The settings and the registered parser are kept.
  void Fresh() {
    gState.error = ErrorState{};
    gState.noOutputCounter = 0;
    ResetCompilePool();
    ResetOutputBuffers();
    ResetExpressionCompiler();
    ResetSourceState();
    CurrentToken() = TokenState{};
    CurrentOutput().text.clear();
    Statements().lineMarkers = true;
  }
  // The error number after the text and the end-of-source check (0: none).
  int CompileText(std::string text) {
    // Resets before and not after the compile, so a test can still look at the error and the open
    // blocks when CompileText has returned.
    Fresh();
    // The terminating zero is in the buffer but not in the size passed on: counted as source, it
    // would be refused as a NUL character. The text is taken by value because it is changed here.
    text.push_back('\0');
    MainSourceReader().ProcessSourceBuffer(text.data(), text.size() - 1, "/nowhere/p.tw", false);
    // Open blocks can be known as missing their end only after the whole text is read. In the test
    // with 20,000 blocks the earlier nesting error is still the one returned.
    CheckUnclosedBlocks();
    return gState.error.number;
  }

  // A copy of the settings alone; the rest of the state is reset by Fresh and not restored.
  CompilerSettings saved_;
  // Owned by the fixture: opened in SetUp, closed in TearDown, and only lent to gState in between.
  std::FILE* sink_ = nullptr;
  StatementParser parser_;
};

// Deep blocks compile up to the bound the JavaScript engines load, and report past it; never overflow.
TEST_F(StatementParserTest, DeepNestingCompilesOrReports) {
  // Cycles through If, While and Repeat by i % 3. The closing loop counts down with the same rule,
  // so each end keyword meets its own block: depth 4 opens If, While, Repeat, If and closes EndIf,
  // Forever, Wend, EndIf.
  const auto nest = [](int depth, bool close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += (i % 3 == 0) ? "If 1\n" : (i % 3 == 1) ? "While 1\n" : "Repeat\n";
    if (close)
      for (int i = depth - 1; i >= 0; --i) text += (i % 3 == 0) ? "EndIf\n" : (i % 3 == 1) ? "Wend\n" : "Forever\n";
    return text;
  };
  // Exactly at the bound of 256: compiles without an error, and the closing keywords have emptied
  // the block stack again.
  EXPECT_EQ(CompileText(nest(256, true)), 0) << gState.error.message;
  EXPECT_TRUE(Statements().blocks.empty());
  // Far past the bound, to show that the depth is stopped by the count and not by the call stack.
  EXPECT_EQ(CompileText(nest(20000, true)), 372);
  EXPECT_EQ(gState.error.message, "Blocks are nested too deeply (256 levels at most).");
  // The innermost of the 200 open blocks has index 199, and 199 % 3 is 1, a While, so Wend is the
  // keyword reported as missing.
  EXPECT_EQ(CompileText(nest(200, false)), 177);
  EXPECT_EQ(gState.error.message, "The following end condition keyword is missing: Wend.");
}

// Statement soup ends in compiled code or one error, and leaves the shared state balanced.
TEST_F(StatementParserTest, RandomStatementsNeverBreakTheState) {
  // Whole tokens and not random bytes, so that many lines get past the tokenizer and into the
  // statement code. Block starts and ends, unpaired brackets and a lone "_" are in the mix to
  // break off statements halfway.
  static const char* const kPieces[] = {
      "If", "ElseIf", "Else", "EndIf", "While", "Wend", "Repeat", "Until", "Forever", "For", "Next",
      "To", "Step", "Select", "Case", "Default", "EndSelect", "Break", "Continue", "Swap", "Debug",
      "DebugLevel", "DisableDebugger", "EnableDebugger", "With", "EndWith", "End", "a", "b$", "i",
      "1", "-2", "\"s\"", "=", "<", "+", ",", "(", ")", ":", "!x;", "#C", "L:", "_", "*p", "Not", "Or",
  };
  // A fixed seed repeats the same texts on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 random(20261216);
  // Both bounds of the distribution are included, hence the - 1.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(1, 4);
  // Each round compiles a text of eight lines with one to four pieces each. The piece count is
  // drawn once, in the start of the inner loop.
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int line = 0; line < 8; ++line) {
      for (int n = length(random); n > 0; --n) text += std::string(kPieces[pick(random)]) + " ";
      text += "\n";
    }
    // The result is ignored on purpose, as both an error and a clean compile are acceptable. The
    // state has to be checked right here, since the next round starts by resetting part of it.
    CompileText(text);
    // ASSERT stops at the first text that leaves a counter or flag standing, and prints it. These
    // values are raised while an expression, a Debug or a silent section is compiled, and an error
    // that breaks off in the middle must still bring them back.
    ASSERT_EQ(Expr().scanDepth, 0) << text;
    ASSERT_EQ(gState.noOutputCounter, 0) << text;
    ASSERT_FALSE(gState.error.inactiveBranch) << text;
    ASSERT_FALSE(Statements().debugMark) << text;
    ASSERT_FALSE(Expr().inDebug) << text;
  }
}

}  // namespace
}  // namespace tw::compiler
