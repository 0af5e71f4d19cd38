#include "commands.h"

#include <gtest/gtest.h>

#include "expressions.h"
#include "library_fixture.h"
#include "source.h"

namespace tw::compiler::test {
namespace {

class CommandCalls : public LibraryHome {
 protected:
  void SetUp() override {
    LibraryHome::SetUp();
    std::vector<TestCommand> commands = {
        {"Foo", {4}}, {"Foo2", {4, 4}, CmdVariant}, {"Foo10", {4, 4, 64}, CmdVariant},
        {"Wait", {4}, CmdAsync}, {"Check", {64}, CmdDebuggerVariant}, {"OldOne", {}, CmdDeprecated}, {"OldOne2", {4}, CmdVariant | CmdDeprecated},
        {"Round", {4}}, {"Real", {65}}, {"Anything", {66}}, {"Text", {64}}, {"Place", {70, 79}},
        {"Num2", {4}}, {"Num22", {4, 4}, CmdVariant}, {"Size", {32}}, {"Sort", {71, 75, 4}}};
    // Check is checked by the debugger: the library brings its debugger function.
    Put({"Calls", commands, {}, "", {}, "function tarn_Check_DEBUG(t) { return tarn_Check(t); }"});
    Put({"DebuggerFunctions", {{"ShowDebug", {}}, {"ShowValue", {4}}}});
    LoadLibraryDirectory("libraries/", LoadKind::Library, MsgBuiltinLibrariesMissing);
    ASSERT_FALSE(CompileErrorIsSet()) << gState.error.message;
  }
  // The call text, or "error N: message".
  std::string Call(const char* name, std::vector<CallArgument> arguments) {
    gState.error = ErrorState{};
    LibraryCommand* command = FindLibraryCommand(name);
    if (!command) return "not found";
    std::string text;
    if (!CompileLibraryCommandCall(*command, arguments, text))
      return "error " + std::to_string(gState.error.number) + ": " + gState.error.message;
    return text;
  }
  // The JavaScript of one statement, or "error N".
  std::string Statement(const std::string& line, bool debugger = false) {
    gState.error = ErrorState{};
    gState.settings.DEBUGGER = debugger;
    ResetExpressionCompiler();
    Output().main.text.clear();
    PushOutputBuffer(Output().main);
    CurrentToken() = TokenState{};
    CurrentToken().Begin(line.c_str());
    CompileAssignmentStatement();
    PopOutputBuffer();
    gState.settings.DEBUGGER = false;
    return CompileErrorIsSet() ? "error " + std::to_string(gState.error.number) : Output().main.text;
  }
};

CallArgument Num(const char* text) { return {text}; }
CallArgument Str(const char* text) { return {text, true}; }
CallArgument Flt(const char* text) { return {text, false, true}; }

TEST_F(CommandCalls, CallTexts) {
  struct Case {
    const char* name;
    std::vector<CallArgument> arguments;
    bool debugger;
    const char* expected;
  };
  const Case cases[] = {
      {"Foo", {Num("1")}, false, "tarn_Foo(1)"},
      // A variant calls the command's own function, however long its number is.
      {"Foo", {Num("1"), Num("2")}, false, "tarn_Foo(1,2)"},
      {"foo", {Num("1"), Num("2"), Str("s")}, false, "tarn_Foo(1,2,s)"},
      // A base name that ends in a digit keeps it.
      {"Num2", {Num("1"), Num("2")}, false, "tarn_Num2(1,2)"},
      {"Wait", {Num("5")}, false, "await tarn_Wait(5)"},
      {"Check", {Str("t")}, false, "tarn_Check(t)"},
      {"Check", {Str("t")}, true, "tarn_Check_DEBUG(t)"},
      {"Foo", {Num("1")}, true, "tarn_Foo(1)"},
      {"Round", {Flt("2.5")}, false, "tarn_Round(tarn_BankerRound(2.5))"},
      {"Real", {Flt("2.5")}, false, "tarn_Real(2.5)"},
      {"Anything", {Flt("2.5")}, false, "tarn_Anything(2.5)"},
      {"Anything", {Str("s")}, false, "tarn_Anything(s)"},
      {"Place", {Num("v_p")}, false, "tarn_Place(v_p,null)"},
      // The element structure goes to the position after its array.
      {"Sort", {CallArgument{"a_v", false, false, "s_point"}, Num("1")}, false, "tarn_Sort(a_v,s_point,1)"},
      {"Sort", {Num("a_v"), Num("1")}, false, "tarn_Sort(a_v,null,1)"},
      {"ShowDebug", {}, true, "tarn_ShowDebug()"},
      // Without the debugger, the debugger functions compile to nothing.
      {"ShowDebug", {}, false, "0"},
  };
  for (const Case& c : cases) {
    gState.settings.DEBUGGER = c.debugger;
    EXPECT_EQ(Call(c.name, c.arguments), c.expected) << c.name << " with " << c.arguments.size();
  }
}

TEST_F(CommandCalls, Errors) {
  struct Case {
    const char* name;
    std::vector<CallArgument> arguments;
    const char* expected;
  };
  const Case cases[] = {
      {"Foo", {}, "error 49: Foo(): Incorrect number of parameters."},
      {"Foo", {Num("1"), Num("2"), Str("3"), Num("4")}, "error 49: Foo(): Incorrect number of parameters."},
      {"Wait", {Num("1"), Num("2")}, "error 49: Wait(): Incorrect number of parameters."},
      {"Text", {Num("1")}, "error 14: Bad parameter type: a string is expected."},
      {"Round", {Str("s")}, "error 36: Bad parameter type, number expected instead of string."},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(c.name, c.arguments), c.expected) << c.name;
}

TEST_F(CommandCalls, UseMarksTheLibraryAndDeprecatedCommandsWarn) {
  LibraryRecord* calls = FindLibrary("Calls");
  EXPECT_EQ(Call("Foo", {Num("1")}), "tarn_Foo(1)");
  EXPECT_TRUE(calls->used());
  EXPECT_EQ(FindLibraryCommand("Foo")->useCount, 1);
  gState.line.currentLine = 4;
  EXPECT_EQ(Call("OldOne", {}), "tarn_OldOne()");
  EXPECT_FALSE(CompileErrorIsSet());
  // A deprecated variant is named as the command is written.
  EXPECT_EQ(Call("OldOne", {Num("1")}), "tarn_OldOne(1)");
  EXPECT_EQ(Written(), "Warning: Line 5 - Deprecated function 'OldOne()' used.\n"
                       "Warning: Line 5 - Deprecated function 'OldOne()' used.\n");

  // Scan mode writes "0" and changes no mark.
  ResetLibraryUseMarks();
  std::string text;
  ASSERT_TRUE(CompileLibraryCommandCall(*FindLibraryCommand("Foo"), {Num("1")}, text, /*scanMode=*/true));
  EXPECT_EQ(text, "0");
  EXPECT_FALSE(calls->used());
  EXPECT_EQ(FindLibraryCommand("Foo")->useCount, 0);
}

// Calls written in the language, through the expression compiler's hook.
TEST_F(CommandCalls, StatementsCallingCommands) {
  struct Case {
    const char* line;
    bool debugger;
    const char* expected;
  };
  const Case cases[] = {
      {"x = Foo(1) + Foo(1, 2)", false, "v_x=(tarn_Foo(1)+tarn_Foo(1,2));\n"},
      {"x = Wait(5)", false, "v_x=await tarn_Wait(5);\n"},
      {"x = Round(2.5)", false, "v_x=tarn_Round(tarn_BankerRound(2.5));\n"},
      {"x = ShowDebug()", false, "v_x=0;\n"},
      {"x = ShowDebug()", true, "v_x=tarn_ShowDebug();\n"},
      // A debugger function that leaves no trace still checks the calls in its arguments.
      {"x = ShowValue(Foo(Round(2.5)))", false, "v_x=0;\n"},
      {"x = ShowValue(Foo(Round(\"s\")))", false, "error 36"},
      {"x = ShowValue(Foo(Round(\"s\")))", true, "error 36"},
      {"x = Foo(1, 2, 3, 4)", false, "error 49"},
      {"x = Foo(1, 2", false, "error 49"},
      {"x = Foo(1, 2,)", false, "error 1"},
      // Only a whole array fills an array parameter.
      {"x = Size(n)", false, "error 15"},
      // An unknown name is reported as such.
      {"x = Size(n())", false, "error 12"},
      {"x = Size(1 + 2)", false, "error 15"},
      {"x = Sort(n, 1)", false, "error 15"},
  };
  for (const Case& c : cases) EXPECT_EQ(Statement(c.line, c.debugger), c.expected) << c.line;
}

// Each level of nested calls is looked over once more: before, each level compiled its
// arguments twice more, so forty levels meant about 2^40 argument compilations.
TEST_F(CommandCalls, DeeplyNestedCallsFinish) {
  struct Case {
    const char* open;   // written before the inner call
    const char* close;  // written after it
    const char* openJs;
    const char* closeJs;
  };
  const Case cases[] = {
      {"Foo(", ")", "tarn_Foo(", ")"},
      // Two arguments choose a variant, which must not scan its arguments again.
      {"Foo(", ", 2)", "tarn_Foo(", ",2)"},
      {"Foo(1, ", ")", "tarn_Foo(1,", ")"},
      {"Round(", ")", "tarn_Round(", ")"},
  };
  for (const Case& c : cases) {
    std::string call = "1", js = "1";
    for (int i = 0; i < 40; ++i) {
      call = c.open + call + c.close;
      js = c.openJs + js + c.closeJs;
    }
    EXPECT_EQ(Statement("x = " + call), "v_x=" + js + ";\n") << c.open;
  }
  // Inside a debugger function that leaves no trace, where the arguments are still checked.
  std::string call = "1";
  for (int i = 0; i < 40; ++i) call = "Foo(" + call + ")";
  EXPECT_EQ(Statement("x = ShowValue(" + call + ")"), "v_x=0;\n");
}

TEST(CallText, EmptyAndAwaited) {
  EXPECT_EQ(EmitCallText("tarn_X", {}, false), "tarn_X()");
  EXPECT_EQ(EmitCallText("tarn_X", {"a", "b"}, true), "await tarn_X(a,b)");
  EXPECT_EQ(EmitCallText("tarn_X", {"a"}, true, /*scanMode=*/true), "0");
}

}  // namespace
}  // namespace tw::compiler::test
