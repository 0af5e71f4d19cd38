// The runtime's libraries as the build stages them: loaded by the compiler, called through
// the command call path, linked into a program and run in Node.js.
#include <gtest/gtest.h>

#include "commands.h"
#include "constants.h"
#include "expressions.h"
#include "library_fixture.h"
#include "source.h"
#include "types.h"
#include "variables.h"
#include "os/paths.h"
#include "os/process.h"

namespace tw::compiler::test {
namespace {

// Each test starts from reset compiler state with the staged libraries loaded. Call or
// CompileProgram comes before Run, because compiling a call is what brings its library into the
// linked program. A test whose hand-written lines use runtime functions marks the libraries behind
// them itself.
class RuntimeLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(os::makeTempFolder("tw-runtime-libraries-", work_));
    // File names are appended to this path directly, so it carries its own separator.
    work_ += "/";
    InitCompilerTables();
    // gState is shared by the whole process: settings, an error or subsystem names left by an
    // earlier test would change how the next one compiles.
    gState.settings = CompilerSettings{};
    gState.error = ErrorState{};
    gState.subsystemNames.clear();
    gState.paths.home = std::string(TW_HOME_DIR) + "/";
    // A temporary file takes the place of the console, so that a test can read back what the
    // compiler reported, as the deprecation test does.
    out_ = std::tmpfile();
    gState.streams.standard = out_;
    gState.streams.consoleIsTerminal = 0;
    LoadLibraryDirectory("libraries/", LoadKind::Library, MsgBuiltinLibrariesMissing);
    // A fatal failure in SetUp keeps the test body from running, so a library that does not load
    // shows up as its own compile error and not as a row of failing calls.
    ASSERT_FALSE(CompileErrorIsSet()) << gState.error.message;
    InitOutputBuffers();
  }
  void TearDown() override {
    ResetCompilation();
    gState.settings = CompilerSettings{};
    // The global pointer is dropped before the file is closed, so gState never refers to a closed
    // stream.
    gState.streams.standard = nullptr;
    gState.streams.consoleIsTerminal = -1;
    std::fclose(out_);
    os::deleteFolder(work_);
  }

  // The call text of a command with arguments given as JavaScript texts ('"' starts a string).
  std::string Call(const char* name, std::initializer_list<const char*> arguments) {
    std::vector<CallArgument> written;
    // Both flags come from the text alone: "42" sets neither, "2.5" sets the last one, and a
    // quoted text with a dot in it, such as the "1.5" given to ValF, sets both. A JavaScript name
    // such as a_a sets neither.
    for (const char* a : arguments) written.push_back({a, a[0] == '"', std::string(a).find('.') != std::string::npos});
    LibraryCommand* command = FindLibraryCommand(name);
    // The ASSERT macros need a function returning void, so an unknown command is recorded as a
    // failure and replaced by undefined, which is valid JavaScript wherever a call may stand.
    EXPECT_NE(command, nullptr) << name;
    if (!command) return "undefined";
    std::string text;
    EXPECT_TRUE(CompileLibraryCommandCall(*command, written, text)) << name << ": " << gState.error.message;
    return text;
  }

  // Links the used libraries around the statement lines and runs the program.
  os::ProcessResult Run(const std::vector<std::string>& statements) {
    const bool debugger = gState.settings.DEBUGGER;
    // The statements follow the launch head in the main buffer, and the init functions are added
    // to the same buffer after them, so the two pushes must keep this order.
    PushOutputBuffer(Output().main);
    WriteLaunchHead(debugger);
    for (const std::string& s : statements) AppendOutputLine(s);
    AppendOutputLine("");
    PopOutputBuffer();
    PushOutputBuffer(Output().main);
    WriteInitFunctions();
    PopOutputBuffer();
    WriteJavaScriptHead();
    // An error while linking is recorded without stopping, so the result of the Node.js run can
    // still be compared by the test.
    EXPECT_FALSE(CompileErrorIsSet()) << gState.error.message;
    const std::string file = work_ + "program.js";
    EXPECT_TRUE(os::writeFileAtomic(file, JavaScriptFileText(false, debugger, false)));
    os::ProcessOptions options;
    options.program = "node";
    options.arguments = {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js", file};
    return os::runProcess(options);
  }

  // Compiles assignment lines into the launch function and prints every global variable
  // as name=value at the end; the error text when a line fails.
  std::string CompileProgram(const std::vector<std::string>& lines, std::vector<std::string> statements = {}) {
    // Only the first failing line is reported. The buffer is popped on that path too, and program_
    // keeps its former value, so Run(program_) makes sense only after an empty result.
    PushOutputBuffer(Output().main);
    for (const std::string& line : lines) {
      CurrentToken() = TokenState{};
      CurrentToken().Begin(line.c_str());
      CompileAssignmentStatement();
      if (CompileErrorIsSet()) {
        PopOutputBuffer();
        return "error " + std::to_string(gState.error.number) + ": " + gState.error.message;
      }
    }
    PopOutputBuffer();
    // The compiled text is taken out of the main buffer as one statement, because Run has to write
    // the launch head there first. It goes after the caller's statements, so lines that create
    // lists or structures run before the compiled code that uses them.
    statements.push_back(Output().main.text);
    Output().main.text.clear();
    const std::string globals = GlobalVariableDeclarations();
    // Each name is cut from behind "var " up to the next "=" or ";": "var v_n=0;" gives v_n and
    // the statement tarn.debug.Print("v_n="+v_n). The search resumes at the end of that name, so
    // values print in the order of declaration.
    for (std::size_t at = 0; (at = globals.find("var ", at)) != std::string::npos;) {
      const std::size_t end = globals.find_first_of("=;", at);
      const std::string name = globals.substr(at + 4, end - at - 4);
      statements.push_back("tarn.debug.Print(\"" + name + "=\"+" + name + ");");
      at = end;
    }
    program_ = statements;
    return "";
  }

  std::string work_;
  std::FILE* out_ = nullptr;
  // Set by a successful CompileProgram: the caller's statements, the compiled text, then one print
  // for each global found.
  std::vector<std::string> program_;
};

// Library calls written in the language: variants, float arguments to integer parameters,
// string results in concatenations, and only the used libraries linked.
TEST_F(RuntimeLibraries, AProgramCallingLibraryCommandsPrintsTheirResults) {
  ASSERT_EQ(CompileProgram({
                "t$ = Left(\"Tarnwick\", 4) + \"-\" + Mid(\"Tarnwick\", 5)",
                "n = Len(t$) * 2",
                "u$ = UCase(Mid(\"abcdef\", 2, 3))",
                "d.d = Sqr(16) + Pow(2, 3)",
                "s$ = StrD(3.14159, 2) + \"|\" + Str(n)",
                "r = Round(2.5, 2) + Len(Space(2.5))",
                "f = FindString(\"banana\", \"an\", 3)",
            }),
            "");
  // No line calls a map command, so the library stays unused and its functions must be missing
  // from the linked text checked below.
  EXPECT_FALSE(FindLibrary("Map")->used());
  os::ProcessResult result = Run(program_);
  EXPECT_TRUE(result.ok()) << result.output;
  // The string t$ has 9 characters, so n is 18; d is 4 + 8; Round gives 3 and Space(2.5) two
  // blanks, so r is 5. In "banana" the search for "an" starts at position 3 and finds the one at
  // 4, counted from 1.
  EXPECT_EQ(result.output, "v_t$=Tarn-wick\nv_n=18\nv_u$=BCD\nv_d=12\nv_s$=3.14|18\nv_r=5\nv_f=4\n");
  const std::string js = JavaScriptFileText(false, false, false);
  EXPECT_NE(js.find("function tarn_Len("), std::string::npos);
  EXPECT_EQ(js.find("function tarn_NewMap("), std::string::npos);
}

// Whole lists and maps are passed by their JavaScript names.
TEST_F(RuntimeLibraries, ListsAndMapsPassedToCommands) {
  // The setup lines call tarn_NewList and tarn_NewMap by hand, so the libraries behind them are
  // marked for linking here.
  MarkLibraryUsedByName("LinkedList");
  MarkLibraryUsedByName("Map");
  // DeclareList and DeclareMap are given no type, so it is set in the shared suffix state first.
  // Afterwards the state goes back to integer, so that the variables of the compiled lines are not
  // declared as longs.
  SuffixState& type = TypeSuffix();
  type.type = TypeLong;
  type.size = 4;
  ASSERT_NE(DeclareList("Scores", false), nullptr);
  ASSERT_NE(DeclareMap("Ages", false), nullptr);
  type.type = TypeInteger;
  type.size = 8;
  // The blank in "Scores( )" must not keep it from being read as the whole list. The last line
  // sets k to 0 because k held command results before, and its printed value has to be fixed.
  ASSERT_EQ(CompileProgram({"k = AddElement(Scores())", "Scores() = 5", "k = AddElement(Scores( ))", "Scores() = 7",
                            "k = FirstElement(Scores())", "first = Scores()", "c = ListSize(Scores()) * 10",
                            "k = AddMapElement(Ages(), \"bob\")", "Ages() = 42", "a = Ages(\"bob\") + MapSize(Ages())",
                            "k = 0"},
                           {"function s_long() { this._l = 0; }", "t_Scores=tarn_NewList(s_long,\"_l\",true);",
                            "m_Ages=tarn_NewMap(s_long,true);"}),
            "");
  os::ProcessResult result = Run(program_);
  EXPECT_TRUE(result.ok()) << result.output;
  // FirstElement returns to the 5 added first, two elements times 10 give 20, and 42 plus a map
  // size of 1 gives 43. The list and the map are globals too and print as plain objects.
  EXPECT_EQ(result.output, "v_k=0\nv_first=5\nv_c=20\nv_a=43\nt_Scores=[object Object]\nm_Ages=[object Object]\n");
}

// Nothing is run here, so L needs only its declaration and no JavaScript object. L() alone counts
// as a list, while L() + 1 is an expression and is refused where a list is expected.
TEST_F(RuntimeLibraries, ProgramErrorsOfLibraryCalls) {
  SuffixState& type = TypeSuffix();
  type.type = TypeLong;
  type.size = 4;
  ASSERT_NE(DeclareList("L", false), nullptr);
  type.type = TypeInteger;
  type.size = 8;
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"n = Len(\"a\", \"b\")", "error 49: Len(): Incorrect number of parameters."},
      {"n = Mid(\"a\")", "error 49: Mid(): Incorrect number of parameters."},
      {"n = Left(5, 1)", "error 14: Bad parameter type: a string is expected."},
      {"n = Sqr(\"x\")", "error 36: Bad parameter type, number expected instead of string."},
      {"n = ListSize(5)", "error 16: Bad parameter type: a list is expected."},
      {"n = ListSize(L() + 1)", "error 16: Bad parameter type: a list is expected."},
      {"n = MapSize(L())", "error 103: Bad parameter type: a map is expected."},
  };
  for (const Case& c : cases) {
    // CompileProgram stops on any error that is set, so one left by the previous case would be
    // reported for this line.
    gState.error = ErrorState{};
    EXPECT_EQ(CompileProgram({c.line}), c.error) << c.line;
  }
}

TEST_F(RuntimeLibraries, StringAndMathCommandsGiveTheirResults) {
  struct Case {
    std::string call;
    const char* expected;
  };
  // The calls are compiled while this table is built, so their libraries are known before Run
  // links them.
  const std::vector<Case> cases = {
      {Call("Len", {"\"h\\u00e9llo\""}), "5"},
      {Call("Left", {"\"Tarnwick\"", "4"}), "Tarn"},
      {Call("Right", {"\"Tarnwick\"", "4"}), "wick"},
      // Mid with and without its optional length (the variant calls the same function).
      {Call("Mid", {"\"Tarnwick\"", "2", "3"}), "arn"},
      {Call("Mid", {"\"Tarnwick\"", "5"}), "wick"},
      {Call("FindString", {"\"abcabc\"", "\"c\"", "4"}), "6"},
      {Call("UCase", {"\"abc\""}), "ABC"},
      {Call("Trim", {"\"  x  \""}), "x"},
      {Call("ReplaceString", {"\"a-b-c\"", "\"-\"", "\"+\""}), "a+b+c"},
      {Call("Str", {"42"}), "42"},
      {Call("StrD", {"3.14159", "2"}), "3.14"},
      {Call("StrD", {"3.5"}), "3.5"},
      // Floats joined to strings: up to six decimals, no trailing zeros, no negative zero.
      {Call("StrF", {"1.1"}), "1.1"},
      {Call("StrF", {"-0.0000001"}), "0"},
      {Call("StrF", {"2.25", "3"}), "2.250"},
      {Call("Val", {"\" -12abc\""}), "-12"},
      {Call("ValD", {"\"2.5e2x\""}), "250"},
      {Call("Chr", {"65"}), "A"},
      {Call("Asc", {"\"a\""}), "97"},
      {Call("Sqr", {"16"}), "4"},
      {Call("Pow", {"2", "10"}), "1024"},
      {Call("Abs", {"-2.5"}), "2.5"},
      {Call("Round", {"2.5", "2"}), "3"},
      {Call("Int", {"-2.7"}), "-2"},
  };
  std::vector<std::string> statements;
  std::string expected;
  // All results come from a single Node.js run, one line for each case, so expected grows in the
  // same order as the statements.
  for (const Case& c : cases) {
    statements.push_back("tarn.debug.Print(" + c.call + ");");
    expected += std::string(c.expected) + "\n";
  }
  os::ProcessResult result = Run(statements);
  EXPECT_TRUE(result.ok()) << result.output;
  EXPECT_EQ(result.output, expected);
}

TEST_F(RuntimeLibraries, ArraysListsAndMapsBehindDimNewListNewMapAndForEach) {
  // Most of these lines are written by hand as the compiler would emit them, so the three
  // libraries are marked used explicitly.
  MarkLibraryUsedByName("Array");
  MarkLibraryUsedByName("LinkedList");
  MarkLibraryUsedByName("Map");
  std::vector<std::string> s = {
      "function s_integer() { this._i = 0; }",
      // Dim a(3), a(2) = 7, ReDim a(5), and a two-dimensional b(1, 2).
      "var a_a = new tarn_SysArray(); tarn_Dim(a_a,21,[3],null); a_a[2] = 7;",
      "tarn.debug.Print(" + Call("ArraySize", {"a_a"}) + ");",
      "tarn_ReDim(a_a,5); tarn.debug.Print(a_a[2] + ',' + a_a[5] + ',' + " + Call("ArraySize", {"a_a"}) + ");",
      "var a_b = new tarn_SysArray(); tarn_Dim(a_b,8,[1,2],null); a_b.array[1][2] = 'x';",
      "tarn.debug.Print(" + Call("ArraySize", {"a_b", "2"}) + " + a_b.array[1][2] + a_b.array[0][0].length);",
      // NewList l.i(), three elements, ForEach.
      "var t_l = tarn_NewList(s_integer,\"_i\",true);",
      "for (var k = 1; k <= 3; k++) { " + Call("AddElement", {"t_l"}) + "; t_l.current._i = k * 10; }",
      Call("FirstElement", {"t_l"}) + "; " + Call("DeleteElement", {"t_l"}) + ";",
      "var sum = ''; tarn_ResetList(t_l); while (tarn_NextElement(t_l)) { sum += t_l.current._i + ';'; }",
      "tarn.debug.Print(sum + " + Call("ListSize", {"t_l"}) + ");",
      // NewMap m.i(), Map("b") = 2 creates the element, ForEach in insertion order.
      "var m_m = tarn_NewMap(s_integer,true);",
      Call("AddMapElement", {"m_m", "\"a\""}) + "; m_m.current._i = 1; tarn_GetMapElement(m_m,\"b\")._i = 2;",
      "var keys = ''; tarn_ResetMap(m_m); while (tarn_NextMapElement(m_m)) { keys += " + Call("MapKey", {"m_m"}) +
          " + '=' + m_m.current._i + ';'; }",
      "tarn.debug.Print(keys + " + Call("MapSize", {"m_m"}) + " + ',' + " + Call("FindMapElement", {"m_m", "\"z\""}) + ");",
  };
  os::ProcessResult result = Run(s);
  EXPECT_TRUE(result.ok()) << result.output;
  // ArraySize gives the highest index: 3 after Dim, 5 after ReDim, which keeps the 7 and fills
  // a(5) with 0. In b the untouched element has length 0. Deleting the first of 10, 20, 30 leaves
  // two, and the missing key "z" gives 0.
  EXPECT_EQ(result.output, "3\n7,0,5\n2x0\n20;30;2\na=1;b=2;2,0\n");
}

TEST_F(RuntimeLibraries, AnAsynchronousCommandIsAwaited) {
  const std::string delay = Call("Delay", {"5"});
  // The text check pins the await itself; the run then shows that the launch code accepts it and
  // continues after the delay.
  EXPECT_EQ(delay, "await tarn_Delay(5)");
  os::ProcessResult result = Run({"tarn.debug.Print('before');", delay + ";", "tarn.debug.Print('after');"});
  EXPECT_TRUE(result.ok()) << result.output;
  EXPECT_EQ(result.output, "before\nafter\n");
}

TEST_F(RuntimeLibraries, WithTheDebuggerACheckedCommandCallsItsDebugVariant) {
  // Set before the calls are compiled, since the _DEBUG variant is chosen there; Run reads the
  // same setting for the launch head and the file text.
  gState.settings.DEBUGGER = true;
  const std::string bad = Call("Left", {"\"abc\"", "-1"});
  EXPECT_EQ(bad, "tarn_Left_DEBUG(\"abc\",-1)");
  os::ProcessResult result = Run({"tarn.debug.Print(" + Call("Left", {"\"abc\"", "2"}) + ");", bad + ";"});
  // The negative length passes the compiler and is caught at run time: the valid call has printed
  // "ab" before the program ends with code 1.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "ab\nError: Left(): the length can't be negative (-1).\n");
}

TEST_F(RuntimeLibraries, ADeprecatedCommandWarns) {
  EXPECT_EQ(Call("ValF", {"\"1.5\""}), "tarn_ValF(\"1.5\")");
  // The file was being written, so it is flushed and rewound before it is read. The buffer starts
  // zeroed and one byte is held back, which keeps the text terminated.
  std::fflush(out_);
  std::rewind(out_);
  char buffer[256] = {};
  std::fread(buffer, 1, sizeof buffer - 1, out_);
  EXPECT_NE(std::string(buffer).find("Deprecated function 'ValF()' used."), std::string::npos) << buffer;
}

}  // namespace
}  // namespace tw::compiler::test
