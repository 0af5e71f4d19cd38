// Procedures end to end: sources compiled by the staged compiler, their JavaScript checked
// by `node --check` and run by the Node.js runner; the errors of headers, Declare matching
// and calls; the return texts; the order of the procedures in the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "symbols.h"

namespace tw::compiler {
namespace {

const std::string kCompiler = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
const std::string kRunner = std::string(TW_SOURCE_DIR) + "/runtime/run-node.js";
const std::string kFixtures = std::string(TW_TESTDATA_DIR) + "/compiler/procedures/";

struct Compiled {
  int exitCode = -1;
  std::string messages;
  std::string javaScript;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class ProcedureProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(os::makeTempFolder("tw-proc", root_));
    root_ = os::withTrailingSeparator(root_);
    ASSERT_TRUE(os::createFolderChain(root_ + "out"));
  }
  void TearDown() override { os::deleteFolder(root_); }

  Compiled Compile(const std::string& source, std::vector<std::string> options = {"/DEBUGGER"}) {
    Compiled c;
    EXPECT_TRUE(os::writeFileAtomic(root_ + "p.tw", source));
    os::deleteFile(root_ + "out/tarnwick.js");
    os::ProcessOptions o;
    o.program = kCompiler;
    o.arguments = std::move(options);
    o.arguments.insert(o.arguments.end(), {"/OUTPUT", "out/p.html", "p.tw"});
    o.workingDirectory = root_;
    o.timeoutMs = 60000;
    os::ProcessResult r = os::runProcess(o);
    c.exitCode = r.exitCode;
    c.messages = r.output;
    if (!os::readFile(root_ + "out/tarnwick.js", c.javaScript)) c.javaScript.clear();
    return c;
  }

  std::vector<std::string> Run(const std::string& source, std::vector<std::string> options = {"/DEBUGGER"}) {
    Compiled c = Compile(source, std::move(options));
    EXPECT_EQ(c.exitCode, 0) << c.messages;
    if (c.javaScript.empty()) return {c.messages};
    os::ProcessOptions check;
    check.program = "node";
    check.arguments = {"--check", root_ + "out/tarnwick.js"};
    check.timeoutMs = 60000;
    os::ProcessResult checked = os::runProcess(check);
    EXPECT_TRUE(checked.ok()) << checked.output << "\n" << c.javaScript;
    os::ProcessOptions run;
    run.program = "node";
    run.arguments = {kRunner, root_ + "out/tarnwick.js"};
    run.timeoutMs = 60000;
    os::ProcessResult r = os::runProcess(run);
    EXPECT_TRUE(r.ok()) << r.output << "\n" << c.javaScript;
    return Lines(r.output);
  }

  std::string root_;
};

struct RunCase {
  const char* name;
  const char* source;
  std::vector<std::string> expected;
};

class ProcedureRunTest : public ProcedureProgram, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ProcedureRunTest, PrintsTheExpectedDebugLines) {
  EXPECT_EQ(Run(GetParam().source), GetParam().expected) << GetParam().source;
}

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
     "f.Op = @Mul()\nDebug f(6, 7)\n",
     {"42"}},
    {"DefineItems", "Define.l a = 1, b = 2, c\nDebug a + b + c\nDefine s$ = \"q\"\nDebug s$\n", {"3", "q"}},
};

INSTANTIATE_TEST_SUITE_P(Procedures, ProcedureRunTest, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcedureProgram, FixtureProgramRuns) {
  std::string source, expected;
  ASSERT_TRUE(os::readFile(kFixtures + "program.tw", source));
  ASSERT_TRUE(os::readFile(kFixtures + "program.out", expected));
  EXPECT_EQ(Run(source), Lines(expected));
}

// The debugger's line comes back after a call; without the debugger the call is plain.
TEST_F(ProcedureProgram, CallsRestoreTheLineOnlyWithTheDebugger) {
  const std::string source = "Procedure P(a)\n  ProcedureReturn a\nEndProcedure\n\nx = P(1)\n";
  Compiled debug = Compile(source);
  ASSERT_EQ(debug.exitCode, 0) << debug.messages;
  EXPECT_NE(debug.javaScript.find("tarn.debug.RestoreLine(f_p(1),4)"), std::string::npos) << debug.javaScript;
  Compiled plain = Compile(source, {});
  ASSERT_EQ(plain.exitCode, 0) << plain.messages;
  EXPECT_EQ(plain.javaScript.find("RestoreLine"), std::string::npos) << plain.javaScript;
  EXPECT_NE(plain.javaScript.find("v_x=f_p(1)"), std::string::npos) << plain.javaScript;
}

struct FragmentCase {
  const char* name;
  const char* source;
  const char* fragment;
};

class ReturnTextTest : public ProcedureProgram, public ::testing::WithParamInterface<FragmentCase> {};

TEST_P(ReturnTextTest, GeneratedJavaScriptHoldsTheReturn) {
  Compiled c = Compile(GetParam().source, {});
  ASSERT_EQ(c.exitCode, 0) << c.messages;
  EXPECT_NE(c.javaScript.find(GetParam().fragment), std::string::npos) << c.javaScript;
}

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

struct ErrorCase {
  const char* name;
  const char* source;
  const char* message;  // the end of the compiler's error line
};

class ProcedureErrorTest : public ProcedureProgram, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ProcedureErrorTest, ReportsTheError) {
  Compiled c = Compile(GetParam().source);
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
        ErrorCase{"DLLAttribute", "Declare A()\nProcedureDLL A()\nEndProcedure\n",
                  "Line 2 - Declaration doesn't match procedure definition (DLL attribute inconsistency)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcedureProgram, MatchingDeclareIsAccepted) {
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

INSTANTIATE_TEST_SUITE_P(
    Calls, ProcedureErrorTest,
    ::testing::Values(
        ErrorCase{"DeclaredNeverDefined", "Declare A(a)\n\nA(1)\n",
                  "Line 1 - The procedure 'A()' has been declared but not defined."},
        ErrorCase{"TooMany", "Procedure A(a)\nEndProcedure\nA(1, 2)\n", "Line 3 - A(): Incorrect number of parameters."},
        ErrorCase{"TooFew", "Procedure A(a, b = 1)\nEndProcedure\nA()\n",
                  "Line 3 - A(): Incorrect number of parameters."},
        ErrorCase{"NumberForString", "Procedure A(a$)\nEndProcedure\nA(1)\n",
                  "Line 3 - Bad parameter type: a string is expected."},
        ErrorCase{"StringForNumber", "Procedure A(a)\nEndProcedure\nA(\"x\")\n",
                  "Line 3 - Bad parameter type, number expected instead of string."},
        ErrorCase{"UsedBeforeDefinition", "A(1)\nProcedure A(a)\nEndProcedure\n", "Line 1 - "}),
    [](const auto& info) { return std::string(info.param.name); });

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
        ErrorCase{"StaticFromVariable", "Procedure A()\nStatic a = b\nEndProcedure\n",
                  "Only literal expressions are valid for 'Static' or 'Threaded'."},
        ErrorCase{"SharedUnknownUnderExplicit", "EnableExplicit\nProcedure A()\nShared zz\nEndProcedure\n",
                  "With 'EnableExplicit', variables have to be declared: zz."}),
    [](const auto& info) { return std::string(info.param.name); });

// Names of one bucket are walked newest first, and the procedures stand in the file in the
// table's walk order, not in source order.
TEST_F(ProcedureProgram, ProceduresFollowTheTableWalkOrder) {
  std::vector<std::string> names = {"Alpha"};
  const std::uint32_t bucket = TableBucket("Alpha");
  for (int i = 0; names.size() < 3 && i < 1000000; ++i) {
    std::string n = "P" + std::to_string(i);
    if (TableBucket(n.c_str()) == bucket) names.push_back(n);
  }
  ASSERT_EQ(names.size(), 3u);
  std::string source;
  for (std::size_t k = 0; k < names.size(); ++k)
    source += "Procedure " + names[k] + "()\n  Debug " + std::to_string(11 * (k + 1)) + "\nEndProcedure\n";
  for (const std::string& n : names) source += n + "()\n";
  Compiled c = Compile(source);
  ASSERT_EQ(c.exitCode, 0) << c.messages;
  auto at = [&](const std::string& n) {
    std::string lower = n;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return c.javaScript.find("function f_" + lower + "()");
  };
  const std::size_t launch = c.javaScript.find("TarnLaunch = async function");
  ASSERT_NE(at(names[0]), std::string::npos);
  EXPECT_LT(at(names[2]), at(names[1]));
  EXPECT_LT(at(names[1]), at(names[0]));
  EXPECT_LT(at(names[0]), launch);
  // Each body stays with its own header.
  const std::size_t body = c.javaScript.find("Print(22)");
  EXPECT_GT(body, at(names[1]));
  EXPECT_LT(body, at(names[0]));
}

}  // namespace
}  // namespace tw::compiler
