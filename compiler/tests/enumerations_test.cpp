// Enumerations and data sections end to end: values printed by the program, errors named.
#include <gtest/gtest.h>

#include "decls_program.h"

namespace tw::compiler {
namespace {

using testing_decls::Compiled;
using testing_decls::DeclsProgram;

using programs::RunCase;

// TEST_P names its suite after the fixture class, so this needs a class of its own beside the
// plain DeclsProgram tests. The base supplies Run() and the interface supplies GetParam().
class DeclarationRun : public DeclsProgram, public ::testing::WithParamInterface<RunCase> {};

TEST_P(DeclarationRun, PrintsTheValues) {
  // The whole list is compared, so a missing, extra or reordered line fails too. The source is
  // shown on failure.
  EXPECT_EQ(Run(GetParam().source), GetParam().expected) << GetParam().source;
}

// In ModuleEnumerationContinues the members count on across three blocks: #Red 0, #Green 1, #Own
// 2, #Blue 3. A named enumeration also remembers its step: from 5 by 3, #Green is 8 and #Blue 11,
// whatever constants stand between. In ProcedureLabelsAndAliases, Outer() restores twice and reads
// 7 each time, giving 14, while two reads after one Restore advance to 8. In
// DataIntoSeveralTypesAndRestore, 4294967295 read as a long is -1, so the sum is -1 + 255 - 1 =
// 253.
const RunCase kRunCases[] = {
    // A module's named enumeration goes on in its implementation and through the prefix.
    {"ModuleEnumerationContinues",
     "DeclareModule M\nEnumeration Colors\n#Red\n#Green\nEndEnumeration\nEndDeclareModule\n"
     "Module M\nEnumeration Colors\n#Own\nEndEnumeration\nEnumeration Hidden 10\n#Secret\nEndEnumeration\nEndModule\n"
     "Enumeration M::Colors\n#Blue\nEndEnumeration\nDebug M::#Red\nDebug M::#Green\nDebug M::#Blue\n"
     "UseModule M\nDebug #Blue\n",
     {"0", "1", "3", "3"}},
    {"SameEnumerationNameInMainIsAnother",
     "DeclareModule M\nEnumeration Colors\n#Red\n#Green\nEndEnumeration\nEndDeclareModule\n"
     "Module M\nEnumeration Colors\n#Own\nEndEnumeration\nEnumeration Hidden 10\n#Secret\nEndEnumeration\nEndModule\n"
     "Enumeration Colors 7\n#Red\nEndEnumeration\nDebug #Red\nDebug M::#Red\n",
     {"7", "0"}},
    // A module's labels and the main program's of the same name are two positions.
    {"ModuleLabelsAreTheirOwn",
     "DeclareModule M\nDeclare.i First()\nEndDeclareModule\nModule M\nDataSection\nstart:\nData.i 5, 6\n"
     "EndDataSection\nProcedure.i First()\nRestore start\nRead.i v\nProcedureReturn v\nEndProcedure\nEndModule\n"
     "DataSection\nstart:\nData.i 7\nEndDataSection\nRestore start\nRead.i a\nDebug a\nDebug M::First()\n"
     "Restore M::start\nRead.i b\nRead.i c\nDebug c\n",
     {"7", "5", "6"}},
    // A procedure's own label shadows the main one; a procedure without one reaches the main one.
    {"ProcedureLabelsAndAliases",
     "DataSection\nstart:\nData.i 7, 8\nEndDataSection\nProcedure.i Own()\nDataSection\nstart:\nData.i 9\n"
     "EndDataSection\nRestore start\nRead.i v\nProcedureReturn v\nEndProcedure\nProcedure.i Outer()\n"
     "Restore start\nRead.i v\nRestore start\nRead.i w\nProcedureReturn v + w\nEndProcedure\n"
     "Debug Own()\nDebug Outer()\nRestore start\nRead.i a\nRead.i a\nDebug a\n",
     {"9", "14", "8"}},
    {"DefinedLabelsModulesAndEnumerations",
     "DeclareModule M\nEnumeration Colors\n#Red\n#Green\nEndEnumeration\nEndDeclareModule\n"
     "Module M\nEnumeration Colors\n#Own\nEndEnumeration\nEnumeration Hidden 10\n#Secret\nEndEnumeration\nEndModule\n"
     "DataSection\nhere:\nData.i 1\nEndDataSection\nDebug Defined(here, 56)\nDebug Defined(there, 56)\n"
     "Debug Defined(M, 58)\nDebug Defined(N, 58)\nDebug Defined(M::Colors, 59)\nDebug Defined(Colors, 59)\n"
     "UseModule M\nDebug Defined(Colors, 59)\nDebug Defined(Hidden, 59)\n",
     {"1", "0", "1", "0", "1", "0", "1", "0"}},
    {"PlainValueResumesAfterAssignment",
     "Enumeration\n#A\n#B = 10\n#C\nEndEnumeration\nDebug #A\nDebug #B\nDebug #C\n", {"0", "10", "11"}},
    {"BinaryDoubles", "EnumerationBinary\n#A\n#B\n#C\nEndEnumeration\nDebug #A\nDebug #B\nDebug #C\n",
     {"1", "2", "4"}},
    {"BinaryFromZeroGoesToOne", "EnumerationBinary 0\n#A\n#B\nEndEnumeration\nDebug #A\nDebug #B\n", {"0", "1"}},
    {"StartAndNegativeStep", "Enumeration 10 Step -3\n#A\n#B\n#C\nEndEnumeration\nDebug #C\n", {"4"}},
    {"StartIsAConstantExpression", "#Base = 7\nEnumeration #Base * 2\n#A\nEndEnumeration\nDebug #A\n", {"14"}},
    {"NamedContinuesWithItsStep",
     "Enumeration Colors 5 Step 3\n#Red\n#Green\nEndEnumeration\n#Other = 1\n"
     "Enumeration Colors\n#Blue\nEndEnumeration\nDebug #Green\nDebug #Blue\n",
     {"8", "11"}},
    {"AnonymousStartsAgain", "Enumeration 4\n#A\nEndEnumeration\nEnumeration\n#B\nEndEnumeration\nDebug #B\n", {"0"}},
    {"ValueBeyond32Bits", "Enumeration 4294967296\n#A\n#B\nEndEnumeration\nDebug #B\n", {"4294967297"}},
    {"CompilerValueFollows",
     "Enumeration 3\n#A\nEndEnumeration\nx = #QV_Compiler_EnumerationValue\nDebug x\n", {"4"}},
    {"DataIntoSeveralTypesAndRestore",
     "DataSection\nNumbers:\nData.b -1, 255\nData.l 4294967295\nWords:\nData.s \"one\", \"two\"\n"
     "Data.d 2.5\nData.q 5000000000\nEndDataSection\n"
     "Read.b a\nRead.b b\nRead.l c\nDebug a + b + c\nRead.s s$\nRead$ t$\nDebug s$ + t$\n"
     "Read.d d.d\nDebug d\nRead.q q.q\nDebug q\nRestore Words\nRead.s s$\nDebug s$\n"
     "Restore Numbers\nRead.b a\nDebug a\n",
     {"253", "onetwo", "2.5", "5000000000", "one", "-1"}},
    {"RestoreBeforeItsLabel",
     "Restore Later\nRead.l a\nDebug a\nDataSection\nData.l 1\nLater:\nData.l 2\nEndDataSection\n", {"2"}},
    {"ReadWithoutTypeTakesTheDefaultType",
     "DataSection\nData.l 7\nData.d 0.25\nEndDataSection\nRead n\nRead f.d\nDebug n\nDebug f\n",
     {"7", "0.25"}},
    {"FloatReadIntoIntegerTruncates", "DataSection\nData.f 2.75\nEndDataSection\nRead.f i\nDebug i\n", {"2"}},
    {"StringAndNumberInOneData",
     "DataSection\nData.s \"a\", 65\nEndDataSection\nRead$ s$\nRead.l n\nDebug s$\nDebug n\n", {"a", "65"}},
};

// Uses each row's name as the last part of its test name, so names must be unique within the table
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Declarations, DeclarationRun, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Holds bare pointers, so the rows must use strings that outlive the tests, as literals do.
struct ErrorCase {
  const char* name;
  const char* source;
  // The complete message line including its line number, but without the final newline, which the
  // test adds.
  const char* error;
};

// Separate from DeclarationRun because the parameter type differs and these programs are expected
// to fail in compilation, so Compile() is enough and nothing is run.
class DeclarationError : public DeclsProgram, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DeclarationError, ReportsTheError) {
  Compiled c = Compile(GetParam().source);
  EXPECT_EQ(c.exitCode, 1);
  // The added newline makes the message end where the row's text ends, so a longer message with
  // the same beginning doesn't match. Other output may stand around it, since the text is searched
  // for and not compared as a whole.
  EXPECT_NE(c.messages.find(std::string(GetParam().error) + "\n"), std::string::npos) << c.messages;
}

const ErrorCase kErrorCases[] = {
    {"Nested", "Enumeration\nEnumeration\n", "Error: Line 2 - Can't have an 'Enumeration' inside another 'Enumeration'."},
    {"EndWithoutStart", "EndEnumeration\n", "Error: Line 1 - 'EndEnumeration' without 'Enumeration'."},
    {"NotAConstantLine", "Enumeration\na = 1\nEndEnumeration\n",
     "Error: Line 2 - Only constants are allowed in an Enumeration."},
    {"HashWithoutName", "Enumeration\n#\nEndEnumeration\n",
     "Error: Line 2 - A constant name needs to start with a character (a-z or _)."},
    {"FloatMember", "Enumeration\n#A = 1.5\nEndEnumeration\n",
     "Error: Line 2 - Only integer constant expressions allowed for an Enumeration."},
    {"StringStart", "Enumeration \"a\"\nEndEnumeration\n",
     "Error: Line 1 - Only integer constant expressions allowed for an Enumeration."},
    {"StepInBinary", "EnumerationBinary 1 Step 2\nEndEnumeration\n",
     "Error: Line 1 - 'Step' is not supported for 'EnumerationBinary'."},
    {"FloatStep", "Enumeration 1 Step 0.5\nEndEnumeration\n",
     "Error: Line 1 - An integer numeric constant is expected after 'Step'."},
    {"OperatorAfterKeyword", "Enumeration (1)\nEndEnumeration\n", "Error: Line 1 - Syntax error."},
    {"NamedRedeclared", "Enumeration E\nEndEnumeration\nEnumeration E 5\nEndEnumeration\n",
     "Error: Line 3 - Enumeration 'E' already declared: initial attributes can't be modified."},
    {"MemberClashesWithConstant", "#A = 5\nEnumeration\n#A\nEndEnumeration\n",
     "Error: Line 3 - Constant already declared with a different value: #A."},
    {"PrivateModuleEnumeration",
     "DeclareModule M\nEndDeclareModule\nModule M\nEnumeration Hidden\n#S\nEndEnumeration\nEndModule\n"
     "Enumeration M::Hidden\n#T\nEndEnumeration\n",
     "Error: Line 8 - Module item 'Hidden' is not declared as public."},
    {"MemberOfImplementationIsPrivate",
     "DeclareModule M\nEndDeclareModule\nModule M\nEnumeration\n#S\nEndEnumeration\nEndModule\nDebug M::#S\n",
     "Error: Line 8 - Module constant '#S' is not declared as public."},
    {"PrefixedEnumerationRedeclared",
     "DeclareModule M\nEnumeration C\nEndEnumeration\nEndDeclareModule\nModule M\nEndModule\n"
     "Enumeration M::C 5\nEndEnumeration\n",
     "Error: Line 7 - Enumeration 'C' already declared: initial attributes can't be modified."},
    {"EnumerationOfUnknownModule", "Enumeration X::C\nEndEnumeration\n", "Error: Line 1 - Module not found: X."},
    {"MainLabelOutOfSightInModule",
     "DataSection\nstart:\nData.i 1\nEndDataSection\nDeclareModule M\nEndDeclareModule\nModule M\n"
     "Restore start\nEndModule\n",
     "Error: Line 8 - Label not found (start)."},
    {"ModuleLabelNeedsThePrefix",
     "DeclareModule M\nEndDeclareModule\nModule M\nDataSection\nhere:\nEndDataSection\nEndModule\nRestore here\n",
     "Error: Line 8 - Label not found (here)."},
    {"SameLabelTwiceInAModule",
     "DeclareModule M\nEndDeclareModule\nModule M\nDataSection\nhere:\nhere:\nEndDataSection\nEndModule\n",
     "Error: Line 6 - Duplicate label."},
    {"ProcedureLabelOutOfSightOutside",
     "Procedure P()\nDataSection\nmine:\nEndDataSection\nEndProcedure\nRestore mine\n",
     "Error: Line 6 - Label not found (mine)."},
    {"SameLabelInTwoProceduresIsNoDuplicate",
     "Procedure P()\nDataSection\nx:\nEndDataSection\nEndProcedure\nProcedure Q()\nDataSection\nx:\nx:\n"
     "EndDataSection\nEndProcedure\n",
     "Error: Line 9 - Duplicate label."},
    {"RestoreInUnknownModule", "Restore X::here\n", "Error: Line 1 - Module not found: X."},
    {"UnclosedEnumeration", "Enumeration\n#A\n", "Error: Line 2 - 'EndEnumeration' is missing."},
    {"ByteRange", "DataSection\nData.b 300\nEndDataSection\n",
     "Error: Line 2 - Overflow error: a 'byte' value (.b) must be between -128 and +255."},
    {"LongRange", "DataSection\nData.l 4294967296\nEndDataSection\n",
     "Error: Line 2 - Overflow error: a 'long' value (.l) must be between -2147483648 and +4294967295."},
    {"StringIntoLong", "DataSection\nData.l \"a\"\nEndDataSection\n",
     "Error: Line 2 - Literal strings in DataSection only supported for Ascii, Unicode and String types."},
    {"NumberInStringData", "DataSection\nData.s 256\nEndDataSection\n",
     "Error: Line 2 - ASCII number should be between 0 and 255."},
    {"DataOutsideSection", "Data.l 1\n", "Error: Line 1 - 'Data' can only be declared in a 'DataSection'."},
    {"DataWithoutType", "DataSection\nData 1\nEndDataSection\n",
     "Error: Line 2 - A type or structure must be specified after 'Data'."},
    {"DataVariable", "a = 1\nDataSection\nData.l a\nEndDataSection\n", "Error: Line 3 - Syntax error."},
    {"EndDataSectionAlone", "EndDataSection\n", "Error: Line 1 - 'EndDataSection' without 'DataSection'."},
    {"DuplicateLabel", "DataSection\nA:\nA:\nEndDataSection\n", "Error: Line 3 - Duplicate label."},
    {"RestoreUnknownLabel", "a = 1\nRestore Nowhere\n", "Error: Line 2 - Label not found (Nowhere)."},
    {"RestoreWithoutLabel", "Restore\n", "Error: Line 1 - Syntax error."},
    {"ReadNumberIntoString", "DataSection\nData.l 1\nEndDataSection\nRead.l s$\n",
     "Error: Line 4 - 'Read' can't convert automatically a number into a string."},
    {"ReadIntoExpression", "Read.l 1 + 2\n", "Error: Line 1 - Syntax error."},
    {"RuntimeUnknownConstant", "Runtime #Nowhere\n",
     "Error: Line 1 - Item must be declared before it can be defined as 'Runtime': #Nowhere."},
    {"RuntimeUnknownVariable", "Runtime ghost\n",
     "Error: Line 1 - Item must be declared before it can be defined as 'Runtime': ghost."},
    {"RuntimeFixedString", "Define s.s{4}\nRuntime s\n",
     "Error: Line 2 - Fixed string variables are not supported by Runtime: s."},
};

// The prefix matches the one used for DeclarationRun. The full test names still differ because the
// fixture name is part of them.
INSTANTIATE_TEST_SUITE_P(Declarations, DeclarationError, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeclsProgram, DataArrayIsWrittenOnceAndOnlyWhenUsed) {
  Compiled none = Compile("a = 1\n");
  // Searching for the bare prefix covers tw_datapointer as well, so a program without data gets
  // neither the array nor its read position.
  EXPECT_EQ(none.javaScript.find("tw_data"), std::string::npos);
  Compiled c = Compile("DataSection\nL:\nData.l 1, 2\nData.s \"x\"\nEndDataSection\n");
  ASSERT_EQ(c.exitCode, 0) << c.messages;
  // A label becomes the index of the next element, here 0 for L, and its name is written in lower
  // case. Each Data line after the first starts with the comma that joins it to the one before,
  // which is why the line break comes before the comma.
  EXPECT_NE(c.javaScript.find("var tw_datapointer=0;\nl_l=0;\nvar tw_data = [1,2\n,\"x\"\n];"), std::string::npos)
      << c.javaScript;
  // The second search starts one character past the first match, so finding nothing proves that
  // the array is written a single time.
  EXPECT_EQ(c.javaScript.find("var tw_data = [", c.javaScript.find("var tw_data = [") + 1), std::string::npos);
}

// Procedures reach labels through names of their own, declared after the labels they stand for.
TEST_F(DeclsProgram, LabelAliasesFollowTheLabels) {
  // Top exists both in the module and in the main program, and Load() restores it in two
  // spellings. Both spellings must lead to one alias, since label names ignore case.
  Compiled c = Compile(
      "DeclareModule M\nDeclare Load()\nEndDeclareModule\nModule M\nDataSection\nTop:\nData.i 1\nEndDataSection\n"
      "Procedure Load()\nRestore Top\nRestore top\nEndProcedure\nEndModule\n"
      "DataSection\nTop:\nData.i 2\nEndDataSection\nProcedure Scan()\nDataSection\nMine:\nData.i 3\nEndDataSection\n"
      "Restore Top\nRestore Mine\nEndProcedure\n");
  ASSERT_EQ(c.exitCode, 0) << c.messages;
  // The three values stand in source order, so the module's Top is 0, the main Top 1 and Mine 2.
  // Mine belongs to Scan() and gets its index directly, while the other two procedure names copy
  // an outer label. A copy takes the value at the moment it runs, so it has to follow the
  // assignment it reads from; placed earlier, a Restore through it would set the wrong position.
  // The match is one unbroken text, which fixes this order.
  EXPECT_NE(c.javaScript.find("var tw_datapointer=0;\nm$l_top=0;\nl_top=1;\nvar ll_scan_mine=2;\n"
                              "var m$ll_load_top=m$l_top;\nvar ll_scan_top=l_top;\nvar tw_data = ["),
            std::string::npos)
      << c.javaScript;
  // Restore inside a procedure goes through the procedure's own name for the label, even where the
  // label belongs to the module.
  EXPECT_NE(c.javaScript.find("tw_datapointer=m$ll_load_top;"), std::string::npos);
  EXPECT_NE(c.javaScript.find("tw_datapointer=ll_scan_mine;"), std::string::npos);
}

TEST_F(DeclsProgram, RuntimeItemsAreRegisteredInTheHead) {
  // Covers both ways to register: a Runtime block, which takes in its members, and a Runtime list
  // naming items declared earlier. The second, plain enumeration is the counterexample.
  Compiled c = Compile(
      "#Limit = 10\n#Half = 0.5\n#Name$ = \"tw\"\nRuntime Enumeration\n#RA\n#RB\nEndEnumeration\n"
      "Enumeration\n#Hidden\nEndEnumeration\na = 5\nRuntime #Limit, #Half, #Name$, a\n");
  ASSERT_EQ(c.exitCode, 0) << c.messages;
  // Constants are registered by value, with the call chosen by type: integer, double or string.
  // The variable is registered by the name of its JavaScript variable, "v_a", and not by its value
  // 5. The names keep their # and $ marks.
  for (const char* line : {"tarn_Runtime_AddInteger(\"#RA\", 0);\n", "tarn_Runtime_AddInteger(\"#RB\", 1);\n",
                           "tarn_Runtime_AddInteger(\"#Limit\", 10);\n", "tarn_Runtime_AddDouble(\"#Half\", 0.5);\n",
                           "tarn_Runtime_AddString(\"#Name$\", \"tw\");\n", "tarn_Runtime_AddVariable(\"a\", \"v_a\");\n"})
    EXPECT_NE(c.javaScript.find(line), std::string::npos) << line << c.javaScript;
  // The search covers the whole output, so the name of an unregistered constant must not appear
  // anywhere in it.
  EXPECT_EQ(c.javaScript.find("Hidden"), std::string::npos);
}

// The registrations must run: every name they call exists in the runtime.
TEST_F(DeclsProgram, ProgramWithRuntimeItemsRuns) {
  // The text checks above would pass even if a called function didn't exist. Here a failing
  // registration would stop the script before Debug prints 5 + 10 = 15. P() adds a procedure to
  // the kinds of item registered.
  EXPECT_EQ(Run("#Limit = 10\n#Name$ = \"tw\"\nRuntime Enumeration\n#RA\nEndEnumeration\n"
                "Procedure P()\nEndProcedure\na = 5\nRuntime #Limit, #Name$, a, P()\nDebug a + #Limit\n"),
            (std::vector<std::string>{"15"}));
}

// A runtime procedure of a module is found under "Module::Name()", one of the main program
// under "Name()".
TEST_F(DeclsProgram, RuntimeProceduresAreRegisteredWithTheirModule) {
  // The lines starting with ! go into the output as JavaScript, which lets the program ask the
  // runtime directly. The bare "Hello()" must give "none", or a module's procedure could be taken
  // for one of the main program. The last line calls what the lookup returned, so "hello" shows
  // that it is the real procedure. "main" comes from the lookup line alone: registering Main()
  // doesn't call it, or the word would appear twice.
  EXPECT_EQ(Run("DeclareModule Tools\n  Declare Hello()\nEndDeclareModule\nModule Tools\n"
                "  Runtime Procedure Hello()\n    Debug \"hello\"\n  EndProcedure\nEndModule\n"
                "Runtime Procedure Main()\n  Debug \"main\"\nEndProcedure\n"
                "! tarn.debug.Print(tarn_Runtime_GetProcedure(\"Tools::Hello()\") ? \"module\" : \"none\");\n"
                "! tarn.debug.Print(tarn_Runtime_GetProcedure(\"Hello()\") ? \"bare\" : \"none\");\n"
                "! tarn.debug.Print(tarn_Runtime_GetProcedure(\"Main()\") ? \"main\" : \"none\");\n"
                "! tarn_Runtime_GetProcedure(\"Tools::Hello()\")();\n"),
            (std::vector<std::string>{"module", "none", "main", "hello"}));
}

}  // namespace
}  // namespace tw::compiler
