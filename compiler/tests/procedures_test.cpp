// Procedures end to end: sources compiled by the staged compiler, their JavaScript checked
// by `node --check` and run by the Node.js runner; the errors of headers, Declare matching
// and calls; the return texts; the order of the procedures in the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"
#include "messages.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "program_fixture.h"
#include "phases.h"
#include "symbols.h"

namespace tw::compiler {
namespace {

// Ends in a slash because the names program.tw and program.out are appended to it directly.
const std::string kFixtures = std::string(TW_TESTDATA_DIR) + "/compiler/procedures/";

using programs::Compiled;
using programs::Lines;

// Shared base of the test classes below that take a source text and look at the result. Compile
// comes from ScratchProgram; Run adds the way from the generated JavaScript to the lines it
// prints.
class ProcedureProgram : public programs::ScratchProgram {
 protected:
  // Compiles, checks the syntax of the JavaScript, runs it and returns the printed lines. The
  // debugger is on unless a test passes other options.
  std::vector<std::string> Run(const std::string& source, std::vector<std::string> options = {"/DEBUGGER"}) {
    Compiled c = Compile(source, std::move(options));
    // A non-fatal check, because GoogleTest's ASSERT macros return without a value and can't be
    // used in a function that returns a vector.
    EXPECT_EQ(c.exitCode, 0) << c.messages;
    // Without JavaScript there is nothing to run. The messages are returned as the only line, so
    // the caller's comparison fails and shows what the compiler said.
    if (c.javaScript.empty()) return {c.messages};
    ExpectValidJavaScript(c.javaScript);
    return RunJavaScript(c.javaScript);
  }
};

using programs::RunCase;

// Takes its parameter through WithParamInterface because ProcedureProgram already is a GoogleTest
// fixture. TestWithParam would bring in a second Test base.
class ProcedureRunTest : public ProcedureProgram, public ::testing::WithParamInterface<RunCase> {};

// The lines are compared in the order they were printed, which is what some cases are about. In
// LocalsPerCall, Depth(2) calls Depth(1), which calls Depth(0), before any of them prints, so the
// innermost value comes first: 0, 10, 20. In ProtectedCounterInRecursion the calls print 30, 20
// and 10, then the caller prints the returned 10 and the untouched global 100.
TEST_P(ProcedureRunTest, PrintsTheExpectedDebugLines) {
  EXPECT_EQ(Run(GetParam().source), GetParam().expected) << GetParam().source;
}

// Some expected values need working out. A byte keeps the low eight bits with a sign: 300 becomes
// 44 and 200 becomes -56; a word turns 40000 into -25536. Halves round to the even neighbour, so
// 2.5 gives 2 and 3.5 gives 4, and R(2.4) + R(2.6) is 2 + 3. In ScopeKeywords the static goes from
// 5 to 7 in two calls, and 7 + 100 prints 107; the shared x becomes 7 + 3 + 50 = 60, while the
// main program's local stays 1. In Defaults, Add(1) is 1 + 10 + 0.5 * 2 = 12.
const RunCase kRunCases[] = {
    {"SquareSum",
     "Procedure.i Square(n.i)\n  ProcedureReturn n * n\nEndProcedure\ntotal = 0\nFor i = 1 To 5\n"
     "  total = total + Square(i)\nNext\nDebug \"total:\"\nDebug total\n",
     {"total:", "55"}},
    {"Recursion",
     "Procedure.i Fact(n)\n  If n <= 1\n    ProcedureReturn 1\n  EndIf\n  ProcedureReturn n * Fact(n - 1)\n"
     "EndProcedure\nProcedure Fib(n)\n  If n < 2 : ProcedureReturn n : EndIf\n"
     "  ProcedureReturn Fib(n - 1) + Fib(n - 2)\nEndProcedure\nDebug Fact(10)\nDebug Fib(15)\n",
     {"3628800", "610"}},
    // The omitted argument takes the default; a string default goes through the pool.
    {"Defaults",
     "Procedure.i Add(a, b = 10, c.d = 0.5)\n  ProcedureReturn a + b + c * 2\nEndProcedure\n"
     "Procedure.s Greet(name$ = \"you\")\n  ProcedureReturn \"hi \" + name$\nEndProcedure\n"
     "Debug Add(1)\nDebug Add(1, 2)\nDebug Add(1, 2, 3)\nDebug Greet()\nDebug Greet(\"Ann\")\n",
     {"12", "4", "9", "hi you", "hi Ann"}},
    // Called before its definition through the declaration.
    {"DeclareBeforeUse",
     "Declare.s Twice(s$, n = 2)\nDebug Twice(\"ab\")\nDebug Twice(\"x\", 3)\n"
     "Procedure.s Twice(s$, n = 2)\n  Protected r$, i\n  For i = 1 To n\n    r$ + s$\n  Next\n"
     "  ProcedureReturn r$\nEndProcedure\n",
     {"abab", "xxx"}},
    {"ScopeKeywords",
     "Global g = 100\nx = 7\nlocal = 1\n"
     "Procedure Counter()\n  Static calls = 5\n  calls = calls + 1\n  ProcedureReturn calls + g\nEndProcedure\n"
     "Procedure Use()\n  Shared x\n  Protected y = 3\n  local = 50\n  x = x + y + local\nEndProcedure\n"
     "Procedure MakeGlobal()\n  Global made = 4\nEndProcedure\n"
     "Counter()\nDebug Counter()\nUse()\nDebug x\nDebug local\nMakeGlobal()\nDebug made\n",
     {"107", "60", "1", "4"}},
    // Initial values are set once, in the static's own type; later calls see the last value.
    {"StaticValues",
     "Procedure P()\n  Static s$ = \"hi\", n.b = 300, f.f = 1.5, e$\n  s$ + \"!\"\n  f * 2\n"
     "  Debug s$ + e$\n  Debug n\n  Debug f\nEndProcedure\nP()\nP()\n",
     {"hi!", "44", "3", "hi!!", "44", "6"}},
    // Locals start afresh on every call; a recursive call keeps the caller's.
    {"LocalsPerCall",
     "Procedure Depth(n)\n  Protected mine = n * 10\n  If n > 0\n    Depth(n - 1)\n  EndIf\n  Debug mine\n"
     "EndProcedure\nDepth(2)\n",
     {"0", "10", "20"}},
    {"ReturnCasts",
     "Procedure.b B(v.f)\n  ProcedureReturn v\nEndProcedure\nProcedure.i R(v.f)\n  ProcedureReturn v\n"
     "EndProcedure\nProcedure.s Empty()\nEndProcedure\nProcedure.w W(v)\n  ProcedureReturn v\nEndProcedure\n"
     "Debug B(200)\nDebug R(2.5)\nDebug R(3.5)\nDebug \"[\" + Empty() + \"]\"\nDebug W(40000)\nDebug R(2.4) + R(2.6)\n",
     {"-56", "2", "4", "[]", "-25536", "5"}},
    {"FloatArgumentsRoundForIntegers",
     "Procedure.i Id(n)\n  ProcedureReturn n\nEndProcedure\nProcedure.f Half(v.f)\n  ProcedureReturn v / 2\n"
     "EndProcedure\nDebug Id(2.5)\nDebug Id(1.5)\nDebug Half(3)\n",
     {"2", "2", "1.5"}},
    {"PrototypeVariable",
     "Prototype.i Op(a.i, b.i)\nProcedure.i Mul(a.i, b.i)\n  ProcedureReturn a * b\nEndProcedure\n"
     "f.Op = @Mul()\nDebug f(6, 7)\n"
     "Procedure.i Apply(fn.Op, x)\n  ProcedureReturn fn(x, x + 1)\nEndProcedure\nDebug Apply(@Mul(), 4)\n",
     {"42", "20"}},
    {"ProcedureNameConstant",
     "Procedure Foo()\n  Debug #QV_Compiler_Procedure\nEndProcedure\nFoo()\n"
     "Debug \"[\" + #QV_Compiler_Procedure + \"]\"\n",
     {"Foo", "[]"}},
    // Registered under their runtime names, reachable by name at run time.
    {"RuntimeProcedures",
     "Runtime Procedure.i Run(a)\n  ProcedureReturn a * 2\nEndProcedure\nProcedure Other()\n"
     "  ProcedureReturn 5\nEndProcedure\nRuntime Other()\n"
     "!tarn.debug.Print(tarn_Runtime_GetProcedure(\"Run()\")(21) + tarn_Runtime_GetProcedure(\"Other()\")());\n",
     {"47"}},
    {"BesideLibraryCommands",
     "Procedure.s Pad(s$)\n  ProcedureReturn \"[\" + s$ + \"]\"\nEndProcedure\nDebug Pad(Str(Len(\"abc\")))\n",
     {"[3]"}},
    {"DefineItems", "Define.l a = 1, b = 2, c\nDebug a + b + c\nDefine s$ = \"q\"\nDebug s$\n", {"3", "q"}},
    {"DefineContainers",
     "Define Dim a.l(2)\na(2) = 5\nDefine NewList l.s()\nAddElement(l())\nl() = \"x\"\nDebug a(2)\nDebug l()\n",
     {"5", "x"}},
    // Containers pass by reference: the caller sees what the procedure changed.
    {"ContainerParameters",
     "Procedure Fill(Array a.i(1), List l.s(), Map m.i())\n  a(2) = a(1) * 10\n  AddElement(l())\n"
     "  l() = \"added\"\n  m(\"k\") = 7\nEndProcedure\n"
     "Dim v.i(3)\nv(1) = 4\nNewList names.s()\nNewMap counts.i()\nFill(v(), names(), counts())\n"
     "Debug v(2)\nDebug ListSize(names())\nFirstElement(names())\nDebug names()\nDebug counts(\"k\")\n",
     {"40", "1", "added", "7"}},
    {"ArrayParameterOfTwoDimensions",
     "Declare.i Sum(Array g.l(2))\nDim grid.l(1, 2)\ngrid(1, 2) = 5\ngrid(0, 1) = 3\nDebug Sum(grid())\n"
     "Procedure.i Sum(Array g.l(2))\n  Protected i, j, t\n  For i = 0 To 1\n    For j = 0 To 2\n"
     "      t + g(i, j)\n    Next\n  Next\n  ProcedureReturn t\nEndProcedure\n",
     {"8"}},
    // A parameter named like one of the main program's lists stands for the list passed.
    {"ParameterNamedLikeAMainList",
     "NewList items.l()\nNewList other.l()\nProcedure Count(List items.l())\n  AddElement(items())\n"
     "  ProcedureReturn ListSize(items())\nEndProcedure\nDebug Count(other())\nDebug Count(other())\n"
     "Debug ListSize(items())\n",
     {"1", "2", "0"}},
    // The parameter passes on to a recursive call and through a prototype variable.
    {"ContainersPassedOn",
     "Procedure P(Array a(1), n)\n  a(n) = n * 2\n  If n > 0\n    P(a(), n - 1)\n  EndIf\nEndProcedure\n"
     "Dim x(3)\nP(x(), 3)\nDebug x(0) + x(1) + x(2) + x(3)\nPrototype Pr(List l.s())\n"
     "Procedure Q(List l.s())\n  Debug ListSize(l())\nEndProcedure\nf.Pr = @Q()\nNewList w.s()\n"
     "AddElement(w())\nf(w())\n",
     {"12", "1"}},
    {"SharedArray",
     "Dim hits(2)\nProcedure Hit(n)\n  Shared hits()\n  hits(n) + 1\nEndProcedure\n"
     "Hit(1)\nHit(1)\nHit(2)\nDebug hits(1)\nDebug hits(2)\n",
     {"2", "1"}},
    // Protected and Static give the procedure its own variable over a Global of the name.
    {"ProtectedShadowsGlobalInteger",
     "Global level = 1\nProcedure P()\n  Protected level = 50\n  level + 1\n  Debug level\nEndProcedure\n"
     "P()\nDebug level\nP()\nDebug level\n",
     {"51", "1", "51", "1"}},
    {"ProtectedShadowsGlobalString",
     "Global name$ = \"main\"\nProcedure P()\n  Protected name$ = \"local\"\n  Debug name$\nEndProcedure\n"
     "P()\nDebug name$\nProcedure Q()\n  Protected.s name\n  Debug \"[\" + name + \"]\"\nEndProcedure\nQ()\n",
     {"local", "main", "[]"}},
    {"ProtectedShadowsGlobalStructure",
     "Structure Pt\n  x.i\nEndStructure\nGlobal pt.Pt\npt\\x = 7\n"
     "Procedure P()\n  Protected pt.Pt\n  Debug pt\\x\n  pt\\x = 9\n  Debug pt\\x\nEndProcedure\nP()\nDebug pt\\x\n",
     {"0", "9", "7"}},
    {"ProtectedWithoutValueStartsAtZero",
     "Global n = 5\nProcedure P()\n  Protected n\n  Debug n\n  n = 3\nEndProcedure\nP()\nP()\nDebug n\n",
     {"0", "0", "5"}},
    {"ProtectedCounterInRecursion",
     "Global count = 100\nProcedure R(n)\n  Protected count = n * 10\n  If n < 3\n    R(n + 1)\n  EndIf\n"
     "  Debug count\n  ProcedureReturn count\nEndProcedure\nDebug R(1)\nDebug count\n",
     {"30", "20", "10", "10", "100"}},
    {"StaticShadowsGlobal",
     "Global level = 7\nProcedure S()\n  Static level\n  level + 1\n  ProcedureReturn level\nEndProcedure\n"
     "S()\nDebug S()\nDebug level\n",
     {"2", "7"}},
};

// The case names are used as test names, so they have to be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Procedures, ProcedureRunTest, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each level of nested calls is looked over once more, not twice more: thirty levels would
// otherwise take about 2^30 argument compilations.
TEST_F(ProcedureProgram, DeeplyNestedCallsCompileInReasonableWork) {
  std::string calls = "1";
  // Wraps the text thirty times, from "1" to "Inc(1)" to "Inc(Inc(1))" and so on. Each level adds
  // one to the innermost 1, hence the 31 expected below.
  for (int i = 0; i < 30; ++i) calls = "Inc(" + calls + ")";
  EXPECT_EQ(Run("Procedure Inc(a)\n  ProcedureReturn a + 1\nEndProcedure\nDebug " + calls + "\n"),
            std::vector<std::string>{"31"});
}

// Program and expected output are kept in files next to each other. Both reads have to succeed
// before anything is compiled, or an empty source would be compared with an empty output.
TEST_F(ProcedureProgram, FixtureProgramRuns) {
  std::string source, expected;
  ASSERT_TRUE(os::readFile(kFixtures + "program.tw", source));
  ASSERT_TRUE(os::readFile(kFixtures + "program.out", expected));
  EXPECT_EQ(Run(source), Lines(expected));
}

// The debugger's line comes back after a call; without the debugger the call is plain.
TEST_F(ProcedureProgram, CallsRestoreTheLineOnlyWithTheDebugger) {
  // The call stands on the fifth line of this source. The generated code counts lines from zero,
  // which is why RestoreLine gets 4 below.
  const std::string source = "Procedure P(a)\n  ProcedureReturn a\nEndProcedure\n\nx = P(1)\n";
  Compiled debug = Compile(source);
  ASSERT_EQ(debug.exitCode, 0) << debug.messages;
  // The call's result is handed through RestoreLine, so the line number is put back after the
  // procedure has run and the value still reaches the assignment.
  EXPECT_NE(debug.javaScript.find("tarn.debug.RestoreLine(f_p(1),4)"), std::string::npos) << debug.javaScript;
  // An empty option list replaces the default one and so turns the debugger off.
  Compiled plain = Compile(source, {});
  ASSERT_EQ(plain.exitCode, 0) << plain.messages;
  EXPECT_EQ(plain.javaScript.find("RestoreLine"), std::string::npos) << plain.javaScript;
  EXPECT_NE(plain.javaScript.find("v_x=f_p(1)"), std::string::npos) << plain.javaScript;
}

// One source and a piece of the JavaScript it has to produce. The piece is searched for anywhere
// in the output, so it should be long enough not to turn up by chance.
struct FragmentCase {
  const char* name;
  const char* source;
  const char* fragment;
};

// Looks at the generated text instead of running it. A superfluous or wrong conversion could still
// print the right number for a given value, so the running cases above wouldn't notice it.
class ReturnTextTest : public ProcedureProgram, public ::testing::WithParamInterface<FragmentCase> {};

TEST_P(ReturnTextTest, GeneratedJavaScriptHoldsTheReturn) {
  // Compiled without the debugger, so that the returns and function heads aren't mixed with line
  // tracking.
  Compiled c = Compile(GetParam().source, {});
  ASSERT_EQ(c.exitCode, 0) << c.messages;
  EXPECT_NE(c.javaScript.find(GetParam().fragment), std::string::npos) << c.javaScript;
}

// A conversion appears only where the value's type and the return type call for one: a float
// returned as an integer is rounded and a byte return is cast, while a double from a float and an
// integer from an integer stay plain. The pooled literal is matched only up to "_S", which leaves
// its number open. A procedure without a return ends with "" or 0 by its type. In
// LocalsDeclaredInTheHeader nothing for the static k stands between v_n and the final return,
// because it isn't created anew on each call; StaticAtTheHead shows it as so_p$v_k, with the
// procedure's name in it.
INSTANTIATE_TEST_SUITE_P(
    Procedures, ReturnTextTest,
    ::testing::Values(
        FragmentCase{"IntegerFromFloat", "Procedure P(v.f)\n  ProcedureReturn v\nEndProcedure\n",
                     "if (1) return tarn_BankerRound(v_v);"},
        FragmentCase{"ByteCast", "Procedure.b P(v.f)\n  ProcedureReturn v\nEndProcedure\n",
                     "if (1) return tarn_CastByte(v_v);"},
        FragmentCase{"DoubleStaysPlain", "Procedure.d P(v.f)\n  ProcedureReturn v\nEndProcedure\n",
                     "if (1) return v_v;"},
        FragmentCase{"LiteralByPoolName", "Procedure.s P()\n  ProcedureReturn \"x\"\nEndProcedure\n",
                     "if (1) return _S"},
        FragmentCase{"LongCast", "Procedure.l P(a)\n  ProcedureReturn a\nEndProcedure\n",
                     "if (1) return tarn_CastLong(v_a);"},
        FragmentCase{"IntegerStaysPlain", "Procedure P(a)\n  ProcedureReturn a\nEndProcedure\n",
                     "if (1) return v_a;"},
        FragmentCase{"StringWithoutValue", "Procedure.s P()\n  ProcedureReturn\nEndProcedure\n",
                     "if (1) return \"\";"},
        FragmentCase{"StringEndsEmpty", "Procedure.s P()\nEndProcedure\n", "return \"\";\n}"},
        FragmentCase{"NumberEndsWithZero", "Procedure P()\nEndProcedure\n", "function f_p() {\nreturn 0;\n}"},
        FragmentCase{"LocalsDeclaredInTheHeader",
                     "Procedure P(a, *b)\n  Protected s$, n\n  Static k = 3\nEndProcedure\n",
                     "function f_p(v_a,p_b) {\nvar v_s$=\"\";\nvar v_n=0;\nreturn 0;"},
        FragmentCase{"StaticAtTheHead", "Procedure P()\n  Static k.l = 3\nEndProcedure\n", "var so_p$v_k=3;"}),
    [](const auto& info) { return std::string(info.param.name); });

// One faulty source and the message it has to cause. Where the message starts with a line number,
// the position is tested along with the wording.
struct ErrorCase {
  const char* name;
  const char* source;
  const char* message;  // the end of the compiler's error line
};

// One test body serves several groups of cases, each instantiated under its own prefix. GoogleTest
// needs the prefixes to differ, while a case name has to be unique only within its group. A new
// error case goes into the group of its subject and needs no new code.
class ProcedureErrorTest : public ProcedureProgram, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ProcedureErrorTest, ReportsTheError) {
  Compiled c = Compile(GetParam().source);
  // Both the exit code and the message are checked: a message alone could be a warning, and an
  // exit code alone could come from some other error in the source.
  EXPECT_NE(c.exitCode, 0);
  EXPECT_NE(c.messages.find(GetParam().message), std::string::npos) << c.messages;
}

// The Declare/definition match: defaults, counts and types must agree.
INSTANTIATE_TEST_SUITE_P(
    DeclareMatch, ProcedureErrorTest,
    ::testing::Values(
        ErrorCase{"OtherDefault", "Declare A(a, b = 1)\nProcedure A(a, b = 2)\nEndProcedure\n",
                  "Line 2 - Declare doesn't match with real Procedure."},
        ErrorCase{"ParameterLess", "Declare A(a, b = 1)\nProcedure A(a)\nEndProcedure\n",
                  "Line 2 - Declare doesn't match with real Procedure."},
        ErrorCase{"DefaultDropped", "Declare A(a, b = 1)\nProcedure A(a, b)\nEndProcedure\n",
                  "Line 2 - Declare doesn't match with real Procedure."},
        ErrorCase{"OtherType", "Declare A(a.l)\nProcedure A(a.s)\nEndProcedure\n",
                  "Line 2 - Declare doesn't match with real Procedure."},
        ErrorCase{"OtherReturnType", "Declare.s A()\nProcedure A()\nEndProcedure\n",
                  "Line 2 - Declare doesn't match with real Procedure."},
        ErrorCase{"OtherStringDefault", "Declare A(a$ = \"x\")\nProcedure A(a$ = \"y\")\nEndProcedure\n",
                  "Line 2 - Declare doesn't match with real Procedure."},
        ErrorCase{"OtherArrayDimensions", "Declare A(Array a(1))\nProcedure A(Array a(2))\nEndProcedure\n",
                  "Line 2 - Declare doesn't match with real Procedure."},
        ErrorCase{"OtherListElement", "Declare A(List a.l())\nProcedure A(List a.s())\nEndProcedure\n",
                  "Line 2 - Declare doesn't match with real Procedure."},
        ErrorCase{"DLLAttribute", "Declare A()\nProcedureDLL A()\nEndProcedure\n",
                  "Line 2 - Declaration doesn't match procedure definition (DLL attribute inconsistency)."}),
    [](const auto& info) { return std::string(info.param.name); });

// A type suffix a name may follow: the word after it is no error there, but it stays one
// wherever an operator is due, and errors inside the suffix are kept.
INSTANTIATE_TEST_SUITE_P(
    WordAfterTypeSuffix, ProcedureErrorTest,
    ::testing::Values(
        ErrorCase{"VariableThenWord", "a.i b = 1\n", "Line 1 - 'b' is not a valid operator."},
        ErrorCase{"DefineThenWord", "Define a.i b\n", "Line 1 - 'b' is not a valid operator."},
        ErrorCase{"LaterVariableThenWord", "Procedure.i  P()\nEndProcedure\nx.q y\n",
                  "Line 3 - 'y' is not a valid operator."},
        ErrorCase{"WordAfterHeader", "Procedure.i P() x\nEndProcedure\n", "Line 1 - 'x' is not a valid operator."},
        ErrorCase{"ParameterThenWord", "Procedure.i P(a.i b)\nEndProcedure\n",
                  "Line 1 - Syntax error in the procedure arguments."},
        ErrorCase{"UnknownParameterType", "Procedure.i P(a.Missing)\nEndProcedure\n",
                  "Line 1 - Structure not found: Missing."},
        ErrorCase{"FixedStringThenWord", "Define.s{8 x} y\n", "Line 1 - Illegal operator for 'Define'."},
        ErrorCase{"ArrayTypeThenWord", "Dim a.i b(3)\n", "Line 1 - 'Dim' syntax is: Dim Name(nb)."},
        ErrorCase{"ListOfUnknownThenWord", "NewList l.Unknown x()\n", "Line 1 - Syntax error."}),
    [](const auto& info) { return std::string(info.param.name); });

// What a container parameter accepts: a whole array, list or map of its kind and elements.
INSTANTIATE_TEST_SUITE_P(
    ContainerArguments, ProcedureErrorTest,
    ::testing::Values(
        ErrorCase{"NumberForAnArray", "Procedure A(Array a(1))\nEndProcedure\nx = 1\nA(x)\n",
                  "Line 4 - Bad parameter type: an array is expected."},
        ErrorCase{"ElementForAnArray", "Procedure A(Array a(1))\nEndProcedure\nDim v(2)\nA(v(1))\n",
                  "Line 4 - Bad parameter type: an array is expected."},
        ErrorCase{"ListForAnArray", "Procedure A(Array a(1))\nEndProcedure\nNewList v()\nA(v())\n",
                  "Line 4 - Bad parameter type: an array is expected."},
        ErrorCase{"ArrayOfOtherDimensions", "Procedure A(Array a(1))\nEndProcedure\nDim v(2, 2)\nA(v())\n",
                  "Line 4 - Array doesn't match with the procedure parameter."},
        ErrorCase{"ArrayOfOtherType", "Procedure A(Array a.s(1))\nEndProcedure\nDim v.l(2)\nA(v())\n",
                  "Line 4 - Array doesn't match with the procedure parameter."},
        ErrorCase{"MapForAList", "Procedure A(List a())\nEndProcedure\nNewMap v()\nA(v())\n",
                  "Line 4 - Bad parameter type: a list is expected."},
        ErrorCase{"ListOfOtherType", "Procedure A(List a.s())\nEndProcedure\nNewList v.l()\nA(v())\n",
                  "Line 4 - The list doesn't match with the procedure parameter."},
        ErrorCase{"ListForAMap", "Procedure A(Map a())\nEndProcedure\nNewList v()\nA(v())\n",
                  "Line 4 - Bad parameter type: a map is expected."},
        ErrorCase{"MapOfOtherType", "Procedure A(Map a.d())\nEndProcedure\nNewMap v.i()\nA(v())\n",
                  "Line 4 - Map doesn't match with the procedure parameter."},
        ErrorCase{"SharedUnknownArray", "Procedure A()\n  Shared nothing()\nEndProcedure\n",
                  "Line 2 - nothing() is not declared in the main scope."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcedureProgram, MatchingDeclareIsAccepted) {
  // The parameters are called a, b and s$ in the declaration but x, y and t$ in the definition, so
  // names take no part in the match; types and defaults do. The single printed line comes from
  // A(1), called through the declaration before the definition is read. Only the number of lines
  // is checked here.
  EXPECT_EQ(Run("Declare A(a, b = 1, s$ = \"z\")\nDebug A(1)\nProcedure A(x, y = 1, t$ = \"z\")\n"
                "  ProcedureReturn x + y\nEndProcedure\n")
                .size(),
            1u);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ProcedureErrorTest,
    ::testing::Values(
        ErrorCase{"DefaultsNotAtTheEnd", "Procedure A(a = 1, b)\nEndProcedure\n",
                  "Line 1 - All optional parameters must be grouped at the end."},
        ErrorCase{"DefaultBeforeAnArray", "Procedure A(a = 1, Array b(1))\nEndProcedure\n",
                  "Line 1 - All optional parameters must be grouped at the end."},
        ErrorCase{"ArrayWithoutDimensions", "Procedure A(Array b())\nEndProcedure\n",
                  "Line 1 - The array dimensions value needs to be between 1 and 255 for 'b()'."},
        ErrorCase{"ArrayOfTooManyDimensions", "Procedure A(Array b(256))\nEndProcedure\n",
                  "Line 1 - The array dimensions value needs to be between 1 and 255 for 'b()'."},
        ErrorCase{"ProcedureNamedLikeAnArray", "Dim A(2)\nProcedure A()\nEndProcedure\n",
                  "Line 2 - Invalid name: same as an array."},
        ErrorCase{"ProcedureNamedLikeAList", "NewList A()\nProcedure A()\nEndProcedure\n",
                  "Line 2 - Invalid name: same as a list."},
        ErrorCase{"ProcedureNamedLikeAMap", "NewMap A()\nProcedure A()\nEndProcedure\n",
                  "Line 2 - Invalid name: same as a map."},
        ErrorCase{"ListParameterRetypesAMainList", "NewList a.s()\nProcedure P(List a.l())\nEndProcedure\n",
                  "Line 2 - List already declared with a different type: a."},
        ErrorCase{"DefineDimTwice", "Dim a(2)\nDefine Dim a(3)\n", "Line 2 - Array already declared: a()."},
        ErrorCase{"DefineNewListTwice", "NewList a()\nDefine NewList a()\n", "Line 2 - List already declared: a()."},
        ErrorCase{"ListWithoutParentheses", "Procedure A(List b)\nEndProcedure\n", "Line 1 - Syntax error."},
        ErrorCase{"LibraryCommandName", "Procedure Len(a)\nEndProcedure\n",
                  "Line 1 - Invalid name: same as a command (from library 'String')."},
        ErrorCase{"PrototypeTwice", "Prototype Pa()\nPrototype Pa(b)\n", "Line 2 - Prototype already declared: Pa."},
        ErrorCase{"PrototypeOfANativeType", "Prototype l()\n",
                  "A 'Structure', 'Interface' or 'Prototype' can't have a native type name: l."},
        ErrorCase{"ProcedureNamedLikeAPrototypeVariable", "Prototype Op()\nf.Op = 0\nProcedure f()\nEndProcedure\n",
                  "Line 3 - Prototype variable already declared: f()."},
        ErrorCase{"KeywordName", "Procedure If()\nEndProcedure\n",
                  "A procedure can't have the same name as a keyword: If."},
        ErrorCase{"DigitName", "Procedure 1A()\nEndProcedure\n",
                  "A procedure name needs to start with a character (a-z or _)."},
        ErrorCase{"OperatorName", "Procedure + A()\nEndProcedure\n",
                  "A procedure can't have the same name as an operand: +."},
        ErrorCase{"NoParenthesis", "Procedure A\nEndProcedure\n", "A procedure must begin with a '('."},
        ErrorCase{"NotClosed", "Procedure A(a\nEndProcedure\n", "A ')' is expected to close the procedure."},
        ErrorCase{"BadSeparator", "Procedure A(a b)\nEndProcedure\n", "Syntax error in the procedure arguments."},
        ErrorCase{"TwiceAParameter", "Procedure A(a, a)\nEndProcedure\n",
                  "Procedure parameter can't be declared twice: a."},
        ErrorCase{"FixedStringParameter", "Procedure A(a.s{4})\nEndProcedure\n",
                  "Fixed strings can't be used as procedure arguments."},
        ErrorCase{"DefinedTwice", "Procedure A()\nEndProcedure\nProcedure A()\nEndProcedure\n",
                  "Line 3 - Procedure is already declared: A."},
        ErrorCase{"Nested", "Procedure A()\nProcedure B()\nEndProcedure\n",
                  "Line 2 - Can't define a procedure inside another procedure."},
        ErrorCase{"InsideABlock", "If 1\nProcedure A()\nEndProcedure\nEndIf\n",
                  "A procedure can't be declared inside an If, Repeat, While or For."},
        ErrorCase{"EndWithoutProcedure", "EndProcedure\n", "'EndProcedure' without 'Procedure'."},
        ErrorCase{"OpenBlockAtTheEnd", "Procedure A()\nIf 1\nEndProcedure\n",
                  "Line 3 - The following end condition keyword is missing: EndIf."},
        ErrorCase{"ReturnOutside", "ProcedureReturn 1\n", "'ProcedureReturn' can only be used inside a procedure."},
        ErrorCase{"StringFromNumberProcedure", "Procedure A()\nProcedureReturn \"x\"\nEndProcedure\n",
                  "Line 2 - 'ProcedureReturn' expects a numerical value, not a string."},
        ErrorCase{"NumberFromStringProcedure", "Procedure.s A()\nProcedureReturn 1\nEndProcedure\n",
                  "Line 2 - 'ProcedureReturn' expects a string, not a numerical value."}),
    [](const auto& info) { return std::string(info.param.name); });

// Errors at the place of a call. With one default, A(a, b = 1) takes one or two arguments, so A()
// is too few, and A(a) called with two is too many. A declared procedure that never gets a body is
// reported without a line number, since this can't be known before the whole source has been read.
// A prototype names a type, so calling it gives the same error as calling an unknown name; the
// call has to go through a variable of that type.
INSTANTIATE_TEST_SUITE_P(
    Calls, ProcedureErrorTest,
    ::testing::Values(
        ErrorCase{"DeclaredNeverDefined", "Declare A(a)\n\nA(1)\n",
                  "Error: The procedure 'A()' has been declared but not defined.\n"},
        ErrorCase{"TooMany", "Procedure A(a)\nEndProcedure\nA(1, 2)\n", "Line 3 - A(): Incorrect number of parameters."},
        ErrorCase{"TooFew", "Procedure A(a, b = 1)\nEndProcedure\nA()\n",
                  "Line 3 - A(): Incorrect number of parameters."},
        ErrorCase{"NumberForString", "Procedure A(a$)\nEndProcedure\nA(1)\n",
                  "Line 3 - Bad parameter type: a string is expected."},
        ErrorCase{"StringForNumber", "Procedure A(a)\nEndProcedure\nA(\"x\")\n",
                  "Line 3 - Bad parameter type, number expected instead of string."},
        ErrorCase{"UsedBeforeDefinition", "A(1)\nProcedure A(a)\nEndProcedure\n", "Line 1 - "},
        ErrorCase{"PrototypeIsNoProcedure", "Prototype Op()\nx = Op()\n",
                  "Line 2 - Op() is not a function, array, list, map or macro."},
        // Neither a procedure nor a command: the look-ups hand the name on and end.
        ErrorCase{"UnknownName", "Procedure A()\nEndProcedure\nx = Nothing(1)\n",
                  "Line 3 - Nothing() is not a function, array, list, map or macro."}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the scope keywords may stand and which names they may take. Protected, Shared and Static
// need a procedure around them. A parameter already is a local name, so Define can't declare it
// again, and Global can't take over a variable the main program has already used. Shared needs a
// list that exists in the main scope; for a plain variable the case here turns on EnableExplicit
// to get the error.
INSTANTIATE_TEST_SUITE_P(
    Scopes, ProcedureErrorTest,
    ::testing::Values(
        ErrorCase{"ProtectedOutside", "Protected x\n", "'Protected' can only be used inside a procedure."},
        ErrorCase{"SharedOutside", "Shared x\n", "'Shared' can only be used inside a procedure."},
        ErrorCase{"StaticOutside", "Static x\n", "'Static' can only be used inside a procedure."},
        ErrorCase{"ProtectedTwice", "Procedure A()\nProtected a, a\nEndProcedure\n",
                  "Local variable 'a' already declared."},
        ErrorCase{"DefineAParameter", "Procedure A(a)\nDefine a\nEndProcedure\n",
                  "Variable 'a' already declared as parameter."},
        ErrorCase{"GlobalOfAMainVariable", "x = 1\nProcedure A()\nGlobal x\nEndProcedure\n",
                  "Line 3 - Variable already declared with a different scope: x."},
        ErrorCase{"SharedUnknownList", "Procedure A()\nShared l()\nEndProcedure\n",
                  "Line 2 - l() is not declared in the main scope."},
        ErrorCase{"StaticFromVariable", "Procedure A()\nStatic a = b\nEndProcedure\n",
                  "Only literal expressions are valid for 'Static' or 'Threaded'."},
        ErrorCase{"SharedUnknownUnderExplicit", "EnableExplicit\nProcedure A()\nShared zz\nEndProcedure\n",
                  "With 'EnableExplicit', variables have to be declared: zz."}),
    [](const auto& info) { return std::string(info.param.name); });

// Names of one bucket are walked newest first, and the procedures stand in the file in the
// table's walk order, not in source order.
TEST_F(ProcedureProgram, ProceduresFollowTheTableWalkOrder) {
  std::vector<std::string> names = {"Alpha"};
  // The bucket comes from the compiler's own hash function, so the test keeps working if the hash
  // changes.
  const std::uint32_t bucket = TableBucket("Alpha");
  // Tries P0, P1, P2 and so on until two of them share Alpha's bucket. The limit makes a hash that
  // yields too few collisions end in the assertion below and not in an endless loop.
  for (int i = 0; names.size() < 3 && i < 1000000; ++i) {
    std::string n = "P" + std::to_string(i);
    if (TableBucket(n.c_str()) == bucket) names.push_back(n);
  }
  ASSERT_EQ(names.size(), 3u);
  std::string source;
  // The bodies print 11, 22 and 33 in source order, so each one can be recognised in the output by
  // its number.
  for (std::size_t k = 0; k < names.size(); ++k)
    source += "Procedure " + names[k] + "()\n  Debug " + std::to_string(11 * (k + 1)) + "\nEndProcedure\n";
  for (const std::string& n : names) source += n + "()\n";
  Compiled c = Compile(source);
  ASSERT_EQ(c.exitCode, 0) << c.messages;
  // Finds where a procedure's function starts. Generated names are in lower case with f_ in front,
  // so Alpha is looked up as "function f_alpha()". The parentheses belong to the search text:
  // without them P1 would also match P12.
  auto at = [&](const std::string& n) {
    std::string lower = n;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can have.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return c.javaScript.find("function f_" + lower + "()");
  };
  // The main program's code starts here, and the procedures have to stand before it.
  const std::size_t launch = c.javaScript.find("TarnLaunch = async function");
  ASSERT_NE(at(names[0]), std::string::npos);
  // The last one defined comes first in the file, the reverse of the source order. A function that
  // isn't found gives npos, the largest value, and fails as the left side of a comparison.
  EXPECT_LT(at(names[2]), at(names[1]));
  EXPECT_LT(at(names[1]), at(names[0]));
  EXPECT_LT(at(names[0]), launch);
  // Each body stays with its own header.
  const std::size_t body = c.javaScript.find("Print(22)");
  // 22 is printed by the second procedure, which stands in the middle of the file. Its body
  // therefore has to lie between its own header and that of Alpha, which follows it.
  EXPECT_GT(body, at(names[1]));
  EXPECT_LT(body, at(names[0]));
}

// Compilations in one process, as a standby compiler runs them: one that stops inside a
// procedure body leaves nothing to the next.
class RepeatedCompilation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The current directory belongs to the whole process, so it is remembered here and put back in
    // TearDown for the tests that follow.
    cwd_ = os::currentDirectory();
    ASSERT_TRUE(os::makeTempFolder("tw-proc-again-", root_));
    // The slash is added once here, because the paths below are built by appending to root_
    // directly.
    root_ += "/";
    // A failed ASSERT inside a helper function only leaves that function. This macro also ends
    // SetUp, so the test doesn't go on with a half-built home folder.
    ASSERT_NO_FATAL_FAILURE(programs::MakePrivateHome(root_, {"home/libraries/javascript", "src"}));
    programs::StartCompilerState();
    programs::UsePrivateHome(root_);
    programs::CaptureConsole(out_, 1);
  }
  // GoogleTest runs this even after a fatal failure in SetUp or in the test itself, so a failed
  // test doesn't pass its state on to the next one.
  void TearDown() override {
    ResetCompilation();
    // The settings are restored separately because ResetCompilation leaves them alone: the damage
    // test sets CHECK once and relies on it through all its compilations.
    gState.settings = CompilerSettings{};
    programs::ReleaseConsole(out_);
    // The old directory is restored before the folder is deleted, as some platforms refuse to
    // remove a folder that is a process's current directory.
    os::setCurrentDirectory(cwd_);
    os::deleteFolder(root_);
  }
  // Compiles and resets as the standby loop does; returns the JavaScript ("" after an error).
  std::string CompileOnce(const std::string& source) {
    // Every compilation uses the same path, so each source overwrites the one before it.
    const std::string path = root_ + "src/p.tw";
    EXPECT_TRUE(os::writeFileAtomic(path, source));
    // Removes the output of the previous run. Otherwise a compilation that wrote nothing could be
    // taken for a success, with the older JavaScript read in its place.
    os::deleteFile(root_ + "src/tarnwick.js");
    ReadMainSource(path);
    CompileProgram();
    // Asked before the reset, so that the answer is about this compilation whatever
    // ResetCompilation does to the error state.
    const bool failed = CompileErrorIsSet();
    ResetCompilation();
    std::string js;
    // Reads the output only when there should be one: a failed run has none and a syntax check
    // writes no files. A success without a file is a test failure, recorded with EXPECT because
    // this function returns a string.
    if (!failed && !gState.settings.CHECK) EXPECT_TRUE(os::readFile(root_ + "src/tarnwick.js", js));
    return js;
  }
  std::string root_, cwd_;
  // Null until CaptureConsole has set it; TearDown hands it back to ReleaseConsole.
  std::FILE* out_ = nullptr;
};

TEST_F(RepeatedCompilation, AnErrorInsideAProcedureLeavesNothingBehind) {
  // Stops in the middle of an expression, with the procedure open and the right side of the plus
  // not there.
  EXPECT_EQ(CompileOnce("Procedure Broken(a)\n  x = a +\nEndProcedure\n"), "");
  // Stops at the end of the source with EndProcedure still due, so the body is read completely but
  // never closed.
  EXPECT_EQ(CompileOnce("Procedure Half(a)\n  ProcedureReturn a / 2\n"), "");
  // The program that has to come out whole after both failures. It has a procedure and main code,
  // so leftovers in either place would show.
  const std::string js = CompileOnce("Procedure Fine(a)\n  ProcedureReturn a\nEndProcedure\nx = Fine(2)\n");
  // An empty text means an error or an empty output. The searches below would then pass or fail
  // for the wrong reason, so the test stops here.
  ASSERT_FALSE(js.empty()) << gState.error.message;
  // Even the name of an abandoned procedure must be gone, in the lower-case form the generated
  // code uses.
  EXPECT_EQ(js.find("f_broken"), std::string::npos) << js;
  EXPECT_EQ(js.find("f_half"), std::string::npos) << js;
  const std::size_t function = js.find("function f_fine(v_a) {");
  // The main code is looked for from this position on, so an assignment that ended up inside a
  // procedure before it doesn't count.
  const std::size_t launch = js.find("TarnLaunch = async function");
  ASSERT_NE(function, std::string::npos) << js;
  EXPECT_LT(function, launch);
  // The main code went to the main buffer, not into the procedure of the failed run.
  EXPECT_NE(js.find("v_x=f_fine(2)", launch), std::string::npos) << js;
  // A procedure name is free again in the next compilation.
  EXPECT_FALSE(CompileOnce("Procedure Fine()\nEndProcedure\nFine()\n").empty());
}

// Damaged headers, bodies and calls end in an error or a compiled program, never a crash or
// a hang; the compilation after each is unharmed.
TEST_F(RepeatedCompilation, DamagedProceduresFailCleanly) {
  // A correct program that uses much of the procedure syntax: a declaration with its definition, a
  // pointer, string and float defaults, a local, a static, a return and two calls. Damage at any
  // position therefore lands in a different part of the parser.
  const std::string good =
      "Declare.s Name(a.i, *p, s$ = \"x\", d.d = 1.5)\nProcedure.s Name(a.i, *p, s$ = \"x\", d.d = 1.5)\n"
      "  Protected t$ = s$, n = a\n  Static k = 2\n  ProcedureReturn t$ + s$\nEndProcedure\n"
      "x$ = Name(1, 2, \"y\") + Name(3, 4)\n";
  // The characters that separate or mark parts of a header, an expression or a string. Putting one
  // in the wrong place shifts where names, types and literals end.
  const std::string marks = ",()=.*$\" ";
  gState.settings.CHECK = true;  // syntax checks: no files, no post-processor
  // For every position there is one compilation without the character and nine with a mark in its
  // place, ten in all.
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string damaged = good;
    damaged.erase(i, 1);
    // The result is ignored on purpose, as some damage still leaves a valid program, such as one
    // space less in an indentation. What counts is that the call returns.
    CompileOnce(damaged);
    for (char c : marks) {
      damaged = good;
      // Where the mark equals the character already there, the source is unchanged, and a correct
      // program is compiled between the damaged ones.
      damaged[i] = c;
      CompileOnce(damaged);
    }
  }
  // Output is needed again, since CompileOnce returns an empty text for a syntax check even when
  // it succeeds.
  gState.settings.CHECK = false;
  // The undamaged program has to compile after all those runs. A declaration, procedure or open
  // block left over from one of them would clash with it here.
  EXPECT_FALSE(CompileOnce(good + "Debug x$\n").empty()) << gState.error.message;
}

}  // namespace
}  // namespace tw::compiler
