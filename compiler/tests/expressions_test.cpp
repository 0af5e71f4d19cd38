/*
 * Tests the expression compiler both from inside and from outside. The fixture's tests call it in
 * this process and compare the JavaScript, error numbers and state it leaves, while the golden and
 * program tests start the built tools as child processes and compare what those print. The
 * in-process tests share the compiler's global state: Fresh() resets it around each test, and
 * between cases that must not affect each other. Without that call, output, variables and
 * constants carry over from one Statements() call to the next, which several tests use on purpose.
 * The program tests go one step further and run the compiled JavaScript in Node.js, so they check
 * computed values and not the wording of the code.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "constants.h"
#include "expressions.h"
#include "memory.h"
#include "messages.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "output.h"
#include "source.h"
#include "types.h"
#include "variables.h"

namespace tw::compiler {
namespace {

// Gives each test a clean compiler and two helpers that turn source text into its JavaScript or
// "error <n>". An error stays set until Fresh(), so a test that goes on after a failing line has
// to call it first.
class ExpressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMemoryPools();
    InitOutputBuffers();
    Fresh();
  }
  void TearDown() override { Fresh(); }

  static void Fresh() {
    gState.error = ErrorState{};
    RecreateCompilationHeap();
    ResetCompilePool();
    ResetOutputBuffers();
    ResetExpressionCompiler();
    CurrentToken() = TokenState{};
    CurrentOutput().text.clear();
  }

  // Compiles assignment lines; returns what they wrote, or "error <n>".
  static std::string Statements(const std::string& source) {
    // Copied to a static member because the token state points into the text, and tests still look
    // at the current token after the helper has returned.
    source_ = source;
    TokenState& t = CurrentToken();
    t.Begin(source_.c_str());
    do {
      CompileAssignmentStatement();
    } while (!CompileErrorIsSet() && t.kind == kTokenEndOfStatement && t.separator && *t.pos);
    if (CompileErrorIsSet()) return "error " + std::to_string(gState.error.number);
    // This is the whole buffer, not just the lines of this call. A second call without Fresh()
    // returns the earlier lines too, which is why expected texts in the tests below grow.
    return CurrentOutput().text;
  }

  // Flags are added to the two that start a statement, so a test names only what it checks. A scan
  // gives its result text as well.
  static std::string Expression(const std::string& source, std::uint32_t flags = 0,
                                std::int32_t mode = ModeInteger32) {
    source_ = source;
    CurrentToken().Begin(source_.c_str());
    CompileExpression(flags | ExprStatementStart | ExprResetSlots, mode);
    if (CompileErrorIsSet()) return "error " + std::to_string(gState.error.number);
    // Qualified, because the plain name would mean this helper and not the compiler's function.
    return tw::compiler::Expression().text;
  }

  static inline std::string source_;
};

// The operator and assignment tables of the driver, against their reviewed results.
// TW_UPDATE_GOLDEN=1 rewrites the expected files.
class ExpressionGolden : public ::testing::TestWithParam<const char*> {};

// Runs the driver on <name>.cases and compares all of its output with <name>.expected, so one
// changed result fails the whole table.
TEST_P(ExpressionGolden, MatchesExpected) {
  const std::string base = std::string(TW_TESTDATA_DIR) + "/compiler/expressions/" + GetParam();
  os::ProcessOptions options;
  options.program = TW_EXPRESSION_DUMP;
  options.arguments = {base + ".cases"};
  os::ProcessResult r = os::runProcess(options);
  ASSERT_EQ(r.exitCode, 0) << r.output << r.error;
  // The exit code has been checked by now, so a driver that failed cannot overwrite the expected
  // file. An updating run returns before the comparison.
  if (std::getenv("TW_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(os::writeFileAtomic(base + ".expected", r.output));
    return;
  }
  std::string expected;
  ASSERT_TRUE(os::readFile(base + ".expected", expected));
  EXPECT_EQ(r.output, expected);
}

INSTANTIATE_TEST_SUITE_P(Tables, ExpressionGolden, ::testing::Values("operators", "statements"));

// A program of assignments compiled to JavaScript and run in Node.js computes the values
// that the dialect gives (casts, banker's rounding, 64-bit division, concatenation).
TEST(ExpressionProgram, ComputesItsValuesInNode) {
  const std::string base = std::string(TW_TESTDATA_DIR) + "/compiler/expressions/program";
  std::string folder;
  ASSERT_TRUE(os::makeTempFolder("tw-expr", folder));
  const std::string js = os::combinePath(folder, "program.js");
  os::ProcessOptions compile;
  compile.program = TW_EXPRESSION_DUMP;
  // String.js is handed over as a library, and the driver puts its code into the head of the
  // program.
  compile.arguments = {"--program", base + ".tw", std::string(TW_SOURCE_DIR) + "/runtime/libraries/String.js"};
  os::ProcessResult c = os::runProcess(compile);
  ASSERT_EQ(c.exitCode, 0) << c.error;
  // The driver writes the program to its standard output, so the captured text is the JavaScript
  // file.
  ASSERT_TRUE(os::writeFileAtomic(js, c.output));

  os::ProcessOptions node;
  node.program = "node";
  node.arguments = {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js", js};
  node.timeoutMs = 60000;
  os::ProcessResult run = os::runProcess(node);
  // Deleted before the checks, since a failing ASSERT returns from the test at once and would
  // leave the folder behind.
  os::deleteFolder(folder);
  ASSERT_EQ(run.exitCode, 0) << run.output << run.error;
  std::string expected;
  ASSERT_TRUE(os::readFile(base + ".out", expected));
  EXPECT_EQ(run.output, expected);
}

// The same through the staged compiler's command line: the page's program computes the
// values, which the runner prints through its globals hook.
TEST(ExpressionProgram, CompiledByTheCommandLineRunsInNode) {
  std::string folder;
  ASSERT_TRUE(os::makeTempFolder("tw-expr-cli", folder));
  // The paths below are made by plain concatenation and need the separator at the end.
  folder = os::withTrailingSeparator(folder);
  std::string source;
  ASSERT_TRUE(os::readFile(std::string(TW_TESTDATA_DIR) + "/compiler/expressions/program.tw", source));
  // The compiler is run on a copy in the temporary folder, and the tarnwick.js it produces is
  // picked up there, apart from the test data.
  ASSERT_TRUE(os::writeFileAtomic(folder + "program.tw", source));
  os::ProcessOptions compile;
  compile.program = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
  compile.arguments = {"program.tw"};
  compile.workingDirectory = folder;
  compile.timeoutMs = 60000;
  os::ProcessResult c = os::runProcess(compile);
  ASSERT_EQ(c.exitCode, 0) << c.output;

  os::ProcessOptions node;
  node.program = "node";
  node.arguments = {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js", folder + "tarnwick.js"};
  // Names the globals to print. The expected text below lists them in the same order, one
  // name=value a line.
  node.setEnvironment = {{"TW_PRINT_GLOBALS", "v_small,v_word,v_long,v_odd,v_fromfloat,v_quadhalf,v_text$,v_scaled"}};
  node.timeoutMs = 60000;
  os::ProcessResult run = os::runProcess(node);
  os::deleteFolder(folder);
  ASSERT_EQ(run.exitCode, 0) << run.output << run.error;
  EXPECT_EQ(run.output,
            "v_small=44\nv_word=-25536\nv_long=-2147483648\nv_odd=4\nv_fromfloat=8\n"
            "v_quadhalf=1714285714\nv_text$=Hello, world 16 100!\nv_scaled=18\n");
}

// The fixture's Debug output, compiled with the debugger by the staged compiler and run in
// Node.js, is what the dialect computes where plain JavaScript templates would differ.
TEST(ExpressionProgram, MendedTemplatesComputeTheDialectsValues) {
  const std::string base = std::string(TW_TESTDATA_DIR) + "/compiler/expressions/mends";
  std::string folder;
  ASSERT_TRUE(os::makeTempFolder("tw-expr-mends", folder));
  folder = os::withTrailingSeparator(folder);
  std::string source, expected;
  ASSERT_TRUE(os::readFile(base + ".tw", source));
  ASSERT_TRUE(os::readFile(base + ".out", expected));
  ASSERT_TRUE(os::writeFileAtomic(folder + "mends.tw", source));
  os::ProcessOptions compile;
  compile.program = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
  // The values come from the program's own Debug output, so it is compiled with the debugger and
  // no globals are requested from the runner.
  compile.arguments = {"mends.tw", "/DEBUGGER"};
  compile.workingDirectory = folder;
  compile.timeoutMs = 60000;
  os::ProcessResult c = os::runProcess(compile);
  ASSERT_EQ(c.exitCode, 0) << c.output;
  os::ProcessOptions node;
  node.program = "node";
  node.arguments = {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js", folder + "tarnwick.js"};
  node.timeoutMs = 60000;
  os::ProcessResult run = os::runProcess(node);
  os::deleteFolder(folder);
  ASSERT_EQ(run.exitCode, 0) << run.output << run.error;
  EXPECT_EQ(run.output, expected);
}

TEST_F(ExpressionTest, AnAssignmentInsideAStatementStopsAtItsEnd) {
  source_ = "i.l = a + 1 To 10";
  TokenState& t = CurrentToken();
  t.Begin(source_.c_str());
  // The false argument allows text after the assignment. The expression ends before To, which
  // stays the current token for the caller to read.
  CompileAssignmentStatement(false);
  ASSERT_FALSE(CompileErrorIsSet()) << gState.error.message;
  // The .l suffix makes i a long, so the sum is wrapped in a cast; a plain integer target, as in
  // other tests here, gets none.
  EXPECT_EQ(CurrentOutput().text, "v_i=tarn_CastLong((v_a+1));\n");
  EXPECT_EQ(t.kind, kTokenTo);
  Fresh();
  // With the default argument the assignment must fill the statement, and what is left over is an
  // error.
  EXPECT_EQ(Statements("i = 1 )"), "error 4");
}

TEST_F(ExpressionTest, LiteralsThatFollowEachOtherArePooledOnce) {
  // "ab", 1 and "c" are joined while compiling, giving "ab1c". Only the joined text is interned,
  // as _S2, and the equal literal of the second statement gets the same number. The count of 2
  // includes the empty string.
  EXPECT_EQ(Statements("s$ = \"ab\" + 1 + \"c\" : t$ = \"ab1c\""), "v_s$=_S2;\nv_t$=_S2;\n");
  EXPECT_EQ(StringPoolCount(), 2);
  EXPECT_EQ(StringPoolDeclarations(), "var _S1=\"\";\nvar _S2=\"ab1c\";\n");
}

TEST_F(ExpressionTest, PoolKeepsTheEmptyStringFirstAndTellsCaseApart) {
  // The first text interned gets 2 because number 1 belongs to the empty string, even though that
  // is asked for only later. Asking again for a known text returns its old number.
  EXPECT_EQ(InternString("Abc"), 2);
  EXPECT_EQ(InternString("abc"), 3);
  EXPECT_EQ(InternString("Abc"), 2);
  EXPECT_EQ(InternString(""), 1);
  // The marker takes a number of its own, so that code can tell the null string from the empty
  // one.
  EXPECT_EQ(InternString(kNullStringMarker), 4);
  EXPECT_EQ(NullStringNumber(), 4);
  // The null string stands for "" and is never declared.
  EXPECT_EQ(StringPoolDeclarations(), "var _S1=\"\";\nvar _S2=\"Abc\";\nvar _S3=\"abc\";\n");
}

TEST_F(ExpressionTest, PoolDeclarationsEscapeWhatJavaScriptNeeds) {
  const struct {
    const char* text;
    const char* written;
  } cases[] = {
      {"a\tb", "a\\tb"},       {"a\nb", "a\\nb"},     {"a\rb", "a\\rb"},
      {"say \"hi\"", "say \\\"hi\\\""}, {"C:\\dir", "C:\\\\dir"}, {"\xC3\xA9 'x'", "\xC3\xA9 'x'"},
  };
  // The declarations put texts in double quotes, so those and backslashes are escaped and single
  // quotes are not. The UTF-8 bytes of the accented letter go through unchanged.
  for (const auto& c : cases) EXPECT_EQ(PoolLiteralText(c.text), c.written) << c.text;
}

TEST_F(ExpressionTest, ConstantsFoldIntoLaterExpressions) {
  // #A is 42 and #B is 42 + 0.5 = 42.5. The definitions write no line of their own; the values
  // appear where the constants are used.
  EXPECT_EQ(Statements("#A = 6 * 7 : #B = #A + 0.5 : x = #A : f.f = #B"), "v_x=42;\nv_f=42.5;\n");
  // An equal redefinition is accepted and keeps one record.
  EXPECT_EQ(Statements("#A = 42"), "v_x=42;\nv_f=42.5;\n");
  // Only a different value is refused: 42 was accepted just above, 43 is not.
  EXPECT_EQ(Statements("#A = 43"), "error 63");
}

TEST_F(ExpressionTest, ConstantsOfOneCompilationAreGoneInTheNext) {
  EXPECT_EQ(Statements("#Gone = 1"), "");
  Fresh();
  EXPECT_EQ(Statements("x = #Gone"), "error 60");
}

TEST_F(ExpressionTest, NamesFollowTheScheme) {
  // Variable names are lowered, so Count and COUNT are one variable. A statement such as COUNT + 1
  // adds to the variable it starts with.
  EXPECT_EQ(Statements("Count = 1 : COUNT + 1"), "v_count=1;\nv_count=(v_count+1);\n");
  // The keyword in force when a name is first met picks its prefix: v_ without one, g_ for Global.
  // A leading '*' adds a p, so *Total becomes gp_total beside g_total.
  Scope().keyword = ScopeKeyword::Global;
  EXPECT_EQ(Statements("Total = 1 : *Total = 2"), "v_count=1;\nv_count=(v_count+1);\ng_total=1;\ngp_total=2;\n");
  Scope().keyword = ScopeKeyword::None;
  EXPECT_EQ(GlobalVariableDeclarations(), "var v_count=0;\nvar g_total=0;\nvar gp_total=0;\n");
  EXPECT_EQ(StaticJavaScriptName("MyProc", "v_n"), "so_myproc$v_n");
  EXPECT_EQ(ProcedureJavaScriptName("Gui", "Open"), "gui$f_open");
  EXPECT_EQ(StructureJavaScriptName("", "Point"), "s_point");
  // Lists keep the case of their name, unlike the procedures, structures and labels around this
  // line.
  EXPECT_EQ(ListJavaScriptName("MyList", false), "t_MyList");
  EXPECT_EQ(LabelJavaScriptName("Data", "Start"), "data$l_start");
}

TEST_F(ExpressionTest, ProcedureSeesOnlySharedMainVariables) {
  EXPECT_EQ(Statements("a = 1"), "v_a=1;\n");
  Scope().keyword = ScopeKeyword::Global;
  EXPECT_EQ(Statements("g = 1"), "v_a=1;\ng_g=1;\n");
  Scope().keyword = ScopeKeyword::None;
  // Emptied so that the next result shows only what is written inside the procedure.
  CurrentOutput().text.clear();
  Scope().procedure = "Work";
  // a is a new local of the same JavaScript name; g is the global.
  EXPECT_EQ(Statements("a = 2 : g = 3"), "v_a=2;\ng_g=3;\n");
  VariableRecord* local = FindVariableInScope("a", false);
  ASSERT_NE(local, nullptr);
  EXPECT_TRUE(local->local);
  // Ends the scope while the procedure's name is still set. The local a goes with it, and the
  // lookup below finds the main program's variable again.
  EndProcedureScope();
  Scope().procedure.clear();
  EXPECT_EQ(FindVariableInScope("a", false)->local, false);
  // v_a is declared once: the procedure's local of the same name does not appear among the
  // globals.
  EXPECT_EQ(GlobalVariableDeclarations(), "var v_a=0;\nvar g_g=0;\n");
}

TEST_F(ExpressionTest, ListAndMapElementsAreOperands) {
  // DeclareList and DeclareMap have no type parameter and take the element type from this shared
  // suffix, so it has to be set before each call.
  SuffixState& type = TypeSuffix();
  type.type = TypeString;
  type.size = 8;
  ASSERT_NE(DeclareList("MyList", false), nullptr);
  type.type = TypeLong;
  type.size = 4;
  ASSERT_NE(DeclareMap("Ages", false), nullptr);
  // The suffix still says long here, yet the elements of a list declared with true are reached
  // through _i, and its name gets the prefix ll_.
  ASSERT_NE(DeclareList("Refs", true), nullptr);
  type.type = TypeInteger;
  type.size = 8;
  // The name keeps the case of its declaration.
  EXPECT_EQ(Statements("mylist() = \"x\" + Ages(\"bob\")"),
            "t_MyList.current._s=_S3+tarn_Str(tarn_GetMapElement(m_Ages,_S2)._l);\n");
  EXPECT_EQ(Statements("Ages() = n : Refs() + 1"),
            "t_MyList.current._s=_S3+tarn_Str(tarn_GetMapElement(m_Ages,_S2)._l);\n"
            "m_Ages.current._l=tarn_CastLong(v_n);\nll_Refs.current._i=(ll_Refs.current._i+1);\n");
  EXPECT_EQ(GlobalVariableDeclarations(), "var v_n=0;\nvar t_MyList;\nvar m_Ages={};\nvar ll_Refs;\n");
  // A list element is written with empty parentheses; an index is an error.
  EXPECT_EQ(Statements("x = MyList(1)"), "error 90");
  Fresh();
  // With the debugger on, the current element is read through a checking call in place of
  // t_L.current. The setting is switched off by hand below, as Fresh() does not touch it directly.
  gState.settings.DEBUGGER = true;
  type.type = TypeLong;
  type.size = 4;
  DeclareList("L", false);
  type.type = TypeInteger;
  type.size = 8;
  EXPECT_EQ(Statements("x = L()"), "v_x=tarn.debug.CheckListCurrentElement(t_L)._l;\n");
  gState.settings.DEBUGGER = false;
  // Lists and maps share their names: L is already a list, so declaring the map returns null and
  // sets the error.
  EXPECT_EQ(DeclareMap("L", false), nullptr);
  EXPECT_EQ(gState.error.number, 99);
}

TEST_F(ExpressionTest, StaticsKeepTheirRecordBeyondTheirProcedure) {
  Scope().procedure = "Counter";
  // The keyword is needed only for the declaration. The next statement runs without it and still
  // finds the static, with its long type, as the cast shows.
  Scope().keyword = ScopeKeyword::Static;
  EXPECT_EQ(Statements("calls.l = 0"), "so_counter$v_calls=0;\n");
  Scope().keyword = ScopeKeyword::None;
  EXPECT_EQ(Statements("calls + 1"), "so_counter$v_calls=0;\nso_counter$v_calls=tarn_CastLong((so_counter$v_calls+1));\n");
  EndProcedureScope();
  Scope().procedure.clear();
  // The record outlives EndProcedureScope() and keeps the procedure, type and JavaScript name,
  // while the variable itself can no longer be found by name.
  ASSERT_EQ(StaticRecords().size(), 1u);
  EXPECT_EQ(StaticRecords()[0].javaScriptName, "so_counter$v_calls");
  EXPECT_EQ(StaticRecords()[0].kind, TypeLong);
  EXPECT_EQ(StaticRecords()[0].procedure, "Counter");
  // Outside the procedure the name is a main-program variable of its own.
  EXPECT_EQ(FindVariableInScope("calls", false), nullptr);
  EXPECT_EQ(GlobalVariableDeclarations(), "");
}

TEST_F(ExpressionTest, EnableExplicitRefusesUndeclaredVariables) {
  EXPECT_EQ(Statements("known = 1"), "v_known=1;\n");
  // Switched on after known has been created, so the variable stays usable; only a name not met
  // before is refused.
  Scope().explicitMode = true;
  EXPECT_EQ(Statements("known = 2"), "v_known=1;\nv_known=2;\n");
  EXPECT_EQ(Statements("other = 3"), "error 38");
  EXPECT_NE(gState.error.message.find("other"), std::string::npos);
}

TEST_F(ExpressionTest, ScanModeWritesNothingAndLeavesNoTrace) {
  EXPECT_EQ(Expression("1 + 2", ExprScanOnly), "3");
  source_ = "x$ = \"new\"";
  // Raising the depth by hand does for a whole statement what ExprScanOnly does for one
  // expression. It is a counter, so each increment needs its decrement.
  ++Expr().scanDepth;
  CurrentToken().Begin(source_.c_str());
  CompileAssignmentStatement();
  --Expr().scanDepth;
  EXPECT_FALSE(CompileErrorIsSet());
  EXPECT_EQ(CurrentOutput().text, "");
  // The count is 0 and not 1: neither "new" nor the empty string that comes with the first
  // interned text has been added.
  EXPECT_EQ(StringPoolCount(), 0);
}

TEST_F(ExpressionTest, CallArgumentsAreScannedWithTheirStringMarks) {
  source_ = "(a + 1, \"lit\", s$ + \"x\", f.f) + 2";
  TokenState& t = CurrentToken();
  t.Begin(source_.c_str());
  // ScanCallArguments expects the opening parenthesis to be the current token already.
  ReadSourceToken(t);  // the "(" after a callee's name
  ASSERT_EQ(t.kind, '(');
  ScannedArguments args;
  ASSERT_TRUE(ScanCallArguments(args, "Call"));
  ASSERT_EQ(args.count, 4);
  // Only a string expression is marked. The lone literal "lit" is not, though it is a string as
  // well.
  EXPECT_EQ(std::vector<bool>(args.isString.begin(), args.isString.end()),
            (std::vector<bool>{false, false, true, false}));
  // The starts point into the source text, so an argument can be read again from its beginning.
  EXPECT_EQ(std::string(args.starts[1]).substr(0, 5), "\"lit\"");
  EXPECT_EQ(t.kind, '+');  // reading goes on after the closing parenthesis
  EXPECT_EQ(CurrentOutput().text, "");

  Fresh();
  source_ = "(a, b";
  t.Begin(source_.c_str());
  ReadSourceToken(t);
  EXPECT_FALSE(ScanCallArguments(args, "Call"));
  EXPECT_EQ(gState.error.number, 49);
  EXPECT_NE(gState.error.message.find("Call()"), std::string::npos);
}

// A lone number or short literal argument is read as its one token, anything longer is
// scanned as an expression: either way the count, the string marks, the token after the call
// and the errors are the same, and the result before the call is left as it was.
TEST_F(ExpressionTest, CallArgumentsOfOneTokenScanLikeExpressions) {
  const struct {
    const char* source;
    int count;
    const char* marks;  // 's' for a string expression
    std::int32_t after;
    int error;
  } cases[] = {
      {"(10, \"x\") * 2", 2, "--", '*', 0},
      {"( 7 , 8 )", 2, "--", kTokenEndOfStatement, 0},
      {"(10 + 1, s$, \"a\" + s$)", 3, "-ss", kTokenEndOfStatement, 0},
      {"(1.5, 2e3, $1F)", 3, "---", kTokenEndOfStatement, 0},
      {"(\"\u00e9\", \"a\")", 2, "--", kTokenEndOfStatement, 0},
      {"(99999999999999999999, 1)", 0, "", 0, 306},
      {"(12x, 1)", 0, "", 0, 56},
      {"(1 b)", 0, "", 0, 79},
      {"(1,", 0, "", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Fresh();
    // Leaves a known result behind, so the end of the loop can tell whether scanning the arguments
    // disturbed it.
    ASSERT_EQ(Expression("q + 1"), "(v_q+1)");
    source_ = c.source;
    TokenState& t = CurrentToken();
    t.Begin(source_.c_str());
    ReadSourceToken(t);
    ScannedArguments args;
    const bool ok = ScanCallArguments(args, "Call");
    EXPECT_EQ(gState.error.number, c.error);
    // For a failing row only the error number counts; its other columns are placeholders.
    if (!ok) continue;
    EXPECT_EQ(args.count, c.count);
    std::string marks;
    for (bool isString : args.isString) marks += isString ? 's' : '-';
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(t.kind, c.after);
    EXPECT_EQ(tw::compiler::Expression().text, "(v_q+1)");
    EXPECT_EQ(tw::compiler::Expression().kind, KindComputed);
  }
}

TEST_F(ExpressionTest, ExpressionFlagsCheckTheResult) {
  const struct {
    const char* source;
    std::uint32_t flags;
    const char* result;
  } cases[] = {
      {"1.5", ExprIntegerOnly, "error 146"},
      {"s$", ExprNoString, "error 146"},
      {"1", ExprStringRequired, "error 13"},
      {"a b", 0, "error 79"},
      {"a )", ExprWholeLine, "error 4"},
      {"(a", 0, "error 6"},
      {"a +", 0, "error 1"},
      {"", 0, "error 1"},
  };
  for (const auto& c : cases) {
    Fresh();
    EXPECT_EQ(Expression(c.source, c.flags), c.result) << c.source;
  }
}

TEST_F(ExpressionTest, DeepNestingIsAnErrorNotACrash) {
  // The parentheses match, so nothing but the nesting limit can cause the error. The row of minus
  // signs checks that prefix operators are limited too, as they nest without any parenthesis.
  std::string deep(5000, '(');
  deep += "1";
  deep += std::string(5000, ')');
  EXPECT_EQ(Expression(deep), "error 111");
  Fresh();
  std::string minus(5000, '-');
  EXPECT_EQ(Expression(minus + "1"), "error 111");
}

TEST_F(ExpressionTest, LongTextsStopAtTheExpressionLimit) {
  std::string source = "s$";
  // Here the nesting is flat and the length is what grows: 5000 further operands exceed the limit
  // on the expression's text, which reports the same error number.
  for (int i = 0; i < 5000; ++i) source += " + t$";
  const std::string result = Expression(source);
  // Cut to 40 characters so that a failure does not print the whole generated text.
  EXPECT_EQ(result.substr(0, 40), "error 111");
}

// Token soup must end in a result or an error, never in a crash, and leave the shared
// state balanced for the next statement.
TEST_F(ExpressionTest, RandomTokensNeverBreakTheState) {
  static const char* const kTokens[] = {
      "a", "b$", "q.q", "f.f", "1", "2.5", "3000000000", "\"s\"", "~\"\\t\"", "+", "-", "*", "/", "<<",
      ">>", "&", "|", "!", "%", "~", "(", ")", "=", "<", "<>", ">=", "And", "Or", "Not", "XOr", "#A",
      "#B$", "@", "$FF", "%101", ",", ".l", ".s{3}", "Chr(", "*p", ":", "L(", "M(", "\\", "0",
  };
  // The fixed seed repeats the same lines on each run, so a failing round can be reproduced. The
  // distributions are not fixed by the standard, so another standard library may produce other
  // lines.
  std::mt19937 random(20261216);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kTokens) - 1);
  std::uniform_int_distribution<int> length(1, 14);
  for (int round = 0; round < 3000; ++round) {
    Fresh();
    TypeSuffix().ResetDefaultType();
    // L and M exist in each round, so the tokens "L(" and "M(" can reach the code for elements and
    // not just fail as unknown names.
    DeclareList("L", false);
    DeclareMap("M", false);
    std::string line;
    for (int n = length(random); n > 0; --n) {
      line += kTokens[pick(random)];
      // The space is left out about half the time, so neighbours can fuse into new tokens: "1" and
      // "2.5" may be read as 12.5.
      line += (random() & 1) ? " " : "";
    }
    const bool asStatement = round % 2 == 0;
    if (asStatement) {
      // Even rounds define #A and #B$ first. Odd rounds compile a condition in which both are
      // undefined, which covers the error path as well.
      Statements("#A = 1 : #B$ = \"x\" : " + line);
    } else {
      Expression(line, ExprCondition | ExprWholeLine);
    }
    const ExpressionState& x = Expr();
    // Checked after errors too: a path that returns early without lowering its counter would make
    // the next statement scan, or reach the nesting limit, without cause.
    ASSERT_EQ(x.scanDepth, 0) << line;
    ASSERT_EQ(x.nesting, 0) << line;
    ASSERT_EQ(x.concatenationDepth, 0) << line;
    // The index must lie from 0 to kTemporarySlotCount - 1, also when the line failed halfway.
    ASSERT_GE(x.slots.index, 0) << line;
    ASSERT_LT(x.slots.index, kTemporarySlotCount) << line;
    // Only the expression rounds promise a result text; a statement may leave none.
    if (!CompileErrorIsSet() && !asStatement) {
      EXPECT_FALSE(tw::compiler::Expression().text.empty()) << line;
    }
  }
}

}  // namespace
}  // namespace tw::compiler
