// Modules end to end: procedures, constants, macros, structures, arrays, lists and maps of a
// module used through "Module::" and UseModule, run in Node.js; the visibility table; the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace tw::compiler {
namespace {

using programs::Lines;
using ModuleProgram = programs::ProgramFixture;

// Both files are read with ASSERT, so a missing fixture ends the test there and two empty texts
// are not compared as if they matched. The expected output holds one line for each line the
// program prints.
TEST_F(ModuleProgram, FixtureProgramRuns) {
  std::string source, expected;
  const std::string dir = std::string(TW_TESTDATA_DIR) + "/compiler/directives/";
  ASSERT_TRUE(os::readFile(dir + "modules.tw", source));
  ASSERT_TRUE(os::readFile(dir + "modules.out", expected));
  EXPECT_EQ(Run(source), Lines(expected));
}

// Checks two things about one program: what it prints, and then the names it was given in the
// JavaScript that Run left in the out folder under root_.
TEST_F(ModuleProgram, ModuleStructuresArraysListsAndMapsRun) {
  std::string source, expected;
  const std::string dir = std::string(TW_TESTDATA_DIR) + "/compiler/types/";
  ASSERT_TRUE(os::readFile(dir + "modules.tw", source));
  ASSERT_TRUE(os::readFile(dir + "modules.out", expected));
  EXPECT_EQ(Run(source), Lines(expected));
  // A module's structure, array or list and the main program's one of the same name stay apart.
  std::string js;
  // Must come after Run, which produces this file. The path also shows that root_ already ends
  // with a separator.
  ASSERT_TRUE(os::readFile(root_ + "out/tarnwick.js", js));
  // A module's structure function is the lower-case module name, "$" and the structure name, here
  // without the "s_" that the main program's structure carries. Arrays and lists keep their "a_"
  // and "t_" after the "$".
  EXPECT_NE(js.find("function geo$point("), std::string::npos) << js;
  EXPECT_NE(js.find("function s_point("), std::string::npos) << js;
  EXPECT_NE(js.find("var store$a_shelf="), std::string::npos) << js;
  // The leading "var " matters: "a_shelf=" alone would also be found inside "store$a_shelf=", so
  // the check would pass without the main program's own array. The search for "var t_items;"
  // depends on it in the same way.
  EXPECT_NE(js.find("var a_shelf="), std::string::npos) << js;
  EXPECT_NE(js.find("var bag$t_items;"), std::string::npos) << js;
  EXPECT_NE(js.find("var t_items;"), std::string::npos) << js;
}

TEST_F(ModuleProgram, ModuleNamesPrefixTheJavaScript) {
  // Two procedures share the name Sq. The module's one returns v * v, so Geo::Sq(3) gives 9, while
  // the main one returns -v, so Sq(3) gives -3; a mix-up between the two would show in either
  // line.
  std::vector<std::string> out =
      Run("DeclareModule Geo\nDeclare.i Sq(v)\nEndDeclareModule\nModule Geo\nGlobal count\n"
          "Procedure.i Sq(v)\ncount + 1\nProcedureReturn v * v\nEndProcedure\nEndModule\n"
          "Procedure.i Sq(v)\nProcedureReturn -v\nEndProcedure\nDebug Geo::Sq(3)\nDebug Sq(3)\n");
  EXPECT_EQ(out, (std::vector<std::string>{"9", "-3"}));
  std::string js;
  ASSERT_TRUE(os::readFile(root_ + "out/tarnwick.js", js));
  // Printed values alone would not show how the two procedures are kept apart, so the generated
  // name is checked too: module and procedure names go to lower case, joined by "$" and the "f_"
  // of a procedure.
  EXPECT_NE(js.find("function geo$f_sq("), std::string::npos) << js;
  // The global is private to the module body, yet it gets the prefix as well, here with "g_" for a
  // global.
  EXPECT_NE(js.find("geo$g_count"), std::string::npos) << js;
}

// A named binary enumeration is continued in three places: the declaration, the module body and
// the main program after UseModule. Each part must carry on from the last value instead of
// starting again.
TEST_F(ModuleProgram, ModuleExportsAnEnumeration) {
  std::vector<std::string> out =
      Run("DeclareModule Shop\nEnumerationBinary Flags\n#Open\n#Staffed\nEndEnumeration\n"
          "Declare.i Ready(f)\nEndDeclareModule\nModule Shop\nEnumeration Flags\n#Stocked\nEndEnumeration\n"
          "Procedure.i Ready(f)\nProcedureReturn Bool(f & #Stocked)\nEndProcedure\nEndModule\n"
          "Debug Shop::#Open | Shop::#Staffed\nDebug Shop::Ready(4)\nUseModule Shop\n"
          "Enumeration Flags\n#Cleaned\nEndEnumeration\nDebug #Cleaned\nDebug Ready(#Open)\n");
  // #Open is 1 and #Staffed 2, so their union prints 3. #Stocked follows as 4, so Ready(4) is 1.
  // #Cleaned is 8, not 4, because the count goes on past the private #Stocked. Ready(#Open) tests
  // 1 & 4 and gives 0.
  EXPECT_EQ(out, (std::vector<std::string>{"3", "1", "8", "0"}));
}

// The module M of every visibility row: public items declared, private ones only implemented.
constexpr const char* kModule =
    "DeclareModule M : Structure PS : a.i : EndStructure : Dim pubArr(2) : NewList pubList() : NewMap pubMap()\n#Pub = 1\nDeclare F()\nGlobal pubVar\nMacro PM : 1 : EndMacro\nEndDeclareModule\n"
    "Module M : Structure QS : b.i : EndStructure : Dim privArr(2) : NewList privList()\n#Priv = 2\nGlobal privVar\nProcedure F()\nEndProcedure\nProcedure G()\nEndProcedure\n"
    "Macro Hid : 2 : EndMacro\nEndModule\n";

// One row of the visibility table. kModule is fifteen lines long, so a line added to it or taken
// away shifts the line number in each expected error below.
struct VisibilityCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores, as googletest demands.
  const char* name;
  const char* use;     // appended after the module (its first line is line 16)
  // Otherwise the complete first line of the compiler's output, compared exactly, with its line
  // number and final full stop.
  const char* report;  // "" when it compiles
};

// The program fixture is already the base class, so the parameter comes in through
// WithParamInterface instead of TestWithParam. Each row then runs as a test of its own with a new
// fixture object.
class ModuleVisibility : public ModuleProgram, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(ModuleVisibility, ReportsOrCompiles) {
  // The conversion to std::string is needed because two C strings can't be joined with "+". The
  // program is only compiled, not run, so rows such as "Debug M::#Pub" show that a name is
  // accepted, not which value it has.
  os::ProcessResult r = Compile(std::string(kModule) + GetParam().use);
  const std::vector<std::string> lines = Lines(r.output);
  if (*GetParam().report == 0) {
    // Only the exit code decides here. The output is shown when the check fails but is not
    // compared.
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return;
  }
  EXPECT_EQ(r.exitCode, 1);
  // Stops before lines[0] is read from an empty vector. Only the first line is compared, so
  // whatever the compiler prints after it is left open.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], GetParam().report) << r.output;
}

const VisibilityCase kVisibilityCases[] = {
    {"PublicConstantByPrefix", "Debug M::#Pub\n", ""},
    {"PublicProcedureByPrefix", "M::F()\n", ""},
    {"PublicMacroByPrefix", "Debug M::PM\n", ""},
    {"PrivateConstant", "Debug M::#Priv\n", "Error: Line 16 - Module constant '#Priv' is not declared as public."},
    {"PrivateProcedure", "M::G()\n", "Error: Line 16 - Module item 'G()' is not declared as public."},
    {"PrivateMacro", "Debug M::Hid\n", "Error: Line 16 - Module item 'Hid' is not declared as public."},
    {"MissingConstant", "Debug M::#Nope\n", "Error: Line 16 - Module constant '#Nope' not found."},
    {"MissingProcedure", "M::Nope()\n", "Error: Line 16 - Module item 'Nope()' not found."},
    {"PublicVariableByPrefix", "M::pubVar = 2\nDebug M::pubVar\n", ""},
    {"PrivateVariable", "Debug M::privVar\n", "Error: Line 16 - Module item 'privVar' is not declared as public."},
    {"MissingVariable", "Debug M::nothing\n", "Error: Line 16 - Module variable 'nothing' not found."},
    {"UnknownModule", "Debug X::#Pub\n", "Error: Line 16 - Module not found: X."},
    // Without a prefix or UseModule a module's items stay out of sight.
    {"PublicItemsNeedTheModule", "Debug #Pub\n", "Error: Line 16 - Constant not found: #Pub."},
    {"UsedModuleShowsPublicItems", "UseModule M\nF()\nDebug #Pub + PM\npubVar = 2\n", ""},
    {"UsedModuleHidesPrivateItems", "UseModule M\nDebug #Priv\n", "Error: Line 17 - Constant not found: #Priv."},
    {"UnusedAgain", "UseModule M\nUnuseModule M\nDebug #Pub\n", "Error: Line 18 - Constant not found: #Pub."},
    {"UseTwiceIsOnce", "UseModule M\nUseModule M\nDebug #Pub\n", ""},
    {"UseUnknown", "UseModule Nope\n", "Error: Line 16 - Module not found: Nope."},
    // Clashes with what the program sees already.
    {"VariableClash", "pubVar = 1\nUseModule M\n",
     "Error: Line 17 - Module public variable 'pubVar' already declared in global scope."},
    {"ProcedureClash", "Procedure F()\nEndProcedure\nUseModule M\n",
     "Error: Line 18 - Module public item 'F()' already declared in global scope."},
    {"MacroClash", "Macro PM : 3 : EndMacro\nUseModule M\n",
     "Error: Line 17 - Module public item 'PM()' already declared in global scope."},
    {"ConstantSameValue", "#Pub = 1\nUseModule M\n", ""},
    // Structures: the prefix in a type suffix and in SizeOf, UseModule, the clash.
    {"ExtendsByPrefix", "Structure Wide Extends M::PS : w.i : EndStructure\nDebug SizeOf(Wide)\n", ""},
    {"PublicStructureByPrefix", "Define p.M::PS\np\\a = 1\nDebug SizeOf(M::PS) + p\\a\n", ""},
    {"PrefixedElementTypes", "Dim arr.M::PS(2)\nNewList l.M::PS()\nNewMap m.M::PS()\nProcedure P(*p.M::PS)\nEndProcedure\n",
     ""},
    {"PrivateElementType", "NewList l.M::QS()\n", "Error: Line 16 - Module item 'QS' is not declared as public."},
    {"PrivateStructure", "Define q.M::QS\n", "Error: Line 16 - Module item 'QS' is not declared as public."},
    {"PrivateStructureInSizeOf", "Debug SizeOf(M::QS)\n",
     "Error: Line 16 - Module item 'QS' is not declared as public."},
    {"SizeOfPublicVariableByPrefix", "Debug SizeOf(M::pubVar)\n", ""},
    {"SizeOfPrivateVariableByPrefix", "Debug SizeOf(M::privVar)\n",
     "Error: Line 16 - Module item 'privVar' is not declared as public."},
    {"MissingStructure", "Define q.M::Nope\n", "Error: Line 16 - Module structure 'Nope' not found."},
    {"StructureOfUnknownModule", "Define q.X::PS\n", "Error: Line 16 - Module not found: X."},
    {"PublicStructureNeedsTheModule", "Define q.PS\n", "Error: Line 16 - Structure not found: PS."},
    {"UsedModuleShowsStructure", "UseModule M\nDefine q.PS\nDebug SizeOf(PS)\n", ""},
    {"UsedModuleHidesPrivateStructure", "UseModule M\nDefine q.QS\n", "Error: Line 17 - Structure not found: QS."},
    {"SameNameInMainIsAnother", "Structure QS : c.s : EndStructure\nDefine q.QS\nq\\c = \"x\"\n", ""},
    {"StructureClash", "Structure PS : z.i : EndStructure\nUseModule M\n",
     "Error: Line 17 - Module public structure or interface 'PS' already declared in global scope."},
    // Arrays: by prefix, through UseModule, and clashing with what the program sees.
    {"PublicArrayByPrefix", "M::pubArr(1) = 5\nDebug M::pubArr(1)\n", ""},
    {"PrivateArray", "Debug M::privArr(1)\n", "Error: Line 16 - Module item 'privArr' is not declared as public."},
    {"PublicArrayNeedsTheModule", "Debug pubArr(1)\n",
     "Error: Line 16 - pubArr() is not a function, array, list, map or macro."},
    {"UsedModuleShowsArray", "UseModule M\npubArr(0) = 1\nDebug pubArr(0)\n", ""},
    {"ArrayClash", "Dim pubArr(1)\nUseModule M\n",
     "Error: Line 17 - Module public item 'pubArr()' already declared in global scope."},
    {"ProcedureClashesWithArray", "Dim F(1)\nUseModule M\n",
     "Error: Line 17 - Module public item 'F()' already declared in global scope."},
    // Lists and maps: the same rules, in expressions and as whole arguments.
    {"PublicListByPrefix", "AddElement(M::pubList())\nM::pubList() = 3\nForEach M::pubList()\nNext\n", ""},
    {"PublicMapByPrefix", "M::pubMap(\"k\") = 1\nDebug MapSize(M::pubMap())\n", ""},
    {"PrivateList", "Debug M::privList()\n", "Error: Line 16 - Module item 'privList' is not declared as public."},
    {"PrivateListAsArgument", "ClearList(M::privList())\n",
     "Error: Line 16 - Module item 'privList' is not declared as public."},
    {"PrivateListInForEach", "ForEach M::privList()\nNext\n",
     "Error: Line 16 - Module item 'privList' is not declared as public."},
    {"ListOfUnknownModule", "ClearList(X::pubList())\n", "Error: Line 16 - Module not found: X."},
    {"UsedModuleShowsList", "UseModule M\nAddElement(pubList())\nDebug ListSize(pubList())\n", ""},
    {"ListClash", "NewList pubList()\nUseModule M\n",
     "Error: Line 17 - Module public item 'pubList()' already declared in global scope."},
    {"MapClashesWithArray", "Dim pubMap(1)\nUseModule M\n",
     "Error: Line 17 - Module public item 'pubMap()' already declared in global scope."},
    {"SameListNameInMainIsAnother", "NewList privList.s()\nAddElement(privList())\nprivList() = \"x\"\n", ""},
    // Defined through the prefix: a missing item is 0, a private one still an error.
    {"DefinedMissingItems", "Debug Defined(M::Nope, 53) + Defined(M::nothing, 51) + Defined(M::Nope, 7)\n", ""},
    {"DefinedPrivateConstant", "Debug Defined(M::Priv, 50)\n",
     "Error: Line 16 - Module constant '#Priv' is not declared as public."},
    {"DefinedPrivateVariable", "Debug Defined(M::privVar, 51)\n",
     "Error: Line 16 - Module item 'privVar' is not declared as public."},
    {"ConstantOtherValue", "#Pub = 2\nUseModule M\n",
     "Error: Line 17 - Constant already declared with a different value: #Pub."},
};

// The lambda replaces googletest's running numbers with the row names, so a failure reads
// Modules/ModuleVisibility.ReportsOrCompiles/PrivateArray and a single row can be chosen with a
// filter.
INSTANTIATE_TEST_SUITE_P(Modules, ModuleVisibility, ::testing::ValuesIn(kVisibilityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One malformed program. Unlike the visibility rows, each source stands alone, so its line numbers
// count from 1, and there is no form for a program that compiles.
struct BlockCase {
  const char* name;
  const char* source;
  // May hold "{root}" where the message shows a full path, because the fixture's folder can't be
  // written into a constant table.
  const char* report;
};

// A separate fixture class, since a parameterised suite has one parameter type and the rows here
// are BlockCase.
class ModuleBlockError : public ModuleProgram, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ModuleBlockError, Reports) {
  os::ProcessResult r = Compile(GetParam().source);
  EXPECT_EQ(r.exitCode, 1);
  const std::vector<std::string> lines = Lines(r.output);
  ASSERT_FALSE(lines.empty());
  std::string report = GetParam().report;
  if (std::size_t at = report.find("{root}"); at != std::string::npos) report.replace(at, 6, root_);
  EXPECT_EQ(lines[0], report) << r.output;
}

const BlockCase kBlockCases[] = {
    {"DeclaredNeverDefined", "DeclareModule A\nDeclare F()\nEndDeclareModule\nModule A\nEndModule\n",
     "Error: Line 5 - The module procedure 'F()' has been declared but not defined."},
    {"OnlyDeclared", "DeclareModule A\nEndDeclareModule\n",
     "Error: Module 'A' has been only declared (Module/EndModule part missing)."},
    {"Nested", "DeclareModule A\nDeclareModule B\n", "Error: Line 2 - Modules can not be nested."},
    {"DeclaredTwice", "DeclareModule A\nEndDeclareModule\nDeclareModule a\n",
     "Error: Line 3 - Module already declared: A ({root}p.tw line 1)."},
    {"EndModuleAlone", "EndModule\n", "Error: Line 1 - 'EndModule' without 'Module'."},
    {"EndDeclareModuleAlone", "EndDeclareModule\n", "Error: Line 1 - 'EndDeclareModule' without 'DeclareModule'."},
    {"ModuleWithoutDeclaration", "Module Z\n",
     "Error: Line 1 - Module 'Z' needs a DeclareModule section before being created."},
    {"InsideProcedure", "Procedure P()\nDeclareModule A\n",
     "Error: Line 2 - A module can't be declared in a procedure."},
    {"UnclosedDeclaration", "DeclareModule A\n", "Error: Line 1 - 'EndDeclareModule' is missing."},
    // Inside a module the main program's constants are out of sight.
    {"MainStructureHidden", "Structure Rec : a.i : EndStructure\nDeclareModule A\nDefine v.Rec\n",
     "Error: Line 3 - Structure not found: Rec."},
    {"StructureTwiceInModule",
     "DeclareModule A\nStructure Rec : a.i : EndStructure\nEndDeclareModule\nModule A\nStructure Rec : b.i : EndStructure\n",
     "Error: Line 5 - Structure already declared: Rec (main file line 2)."},
    {"InterfaceClash",
     "DeclareModule A\nInterface Walker\nStep()\nEndInterface\nEndDeclareModule\nModule A\nEndModule\n"
     "Interface Walker\nRun()\nEndInterface\nUseModule A\n",
     "Error: Line 11 - Module public structure or interface 'Walker' already declared in global scope."},
    {"ExtendsPrivateStructure",
     "DeclareModule A\nEndDeclareModule\nModule A\nStructure Base : a.i : EndStructure\nEndModule\n"
     "Structure Mine Extends A::Base\nEndStructure\n",
     "Error: Line 6 - Module item 'Base' is not declared as public."},
    {"MainConstantHidden", "#Main = 5\nDeclareModule A\n#Y = #Main\nEndDeclareModule\n",
     "Error: Line 3 - Constant not found: #Main."},
    {"PrefixedMacroNeedsParenthesis",
     "DeclareModule A\nMacro P(x) : x : EndMacro\nEndDeclareModule\nModule A\nEndModule\nDebug A::P\n",
     "Error: Line 6 - Missing '(' after macro 'P'."},
};

// The prefix Modules can be used again because the suite class differs, which keeps the full test
// names distinct.
INSTANTIATE_TEST_SUITE_P(Modules, ModuleBlockError, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::compiler
