// Import files (made here by a test-only writer, since the system has none) and Import
// blocks: reading, lookup order, calls under the JavaScript name.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "decls_program.h"
#include "driver.h"
#include "imports.h"
#include "procedures.h"
#include "state.h"
#include "testsupport/files.h"

namespace tw::compiler {
namespace {

// Builds import files as byte strings and checks them at two levels. The ImportReader tests pass
// the bytes straight to ReadImportImage and look at the resulting commands, while the ImportHome
// tests write them into a copied installation and run the compiler on small programs. The
// ImportBlock tests need no such file: they declare names in the source and check program output,
// generated JavaScript or error text. Commands and errors are global state, so the in-process
// fixture clears both around each test.
struct ImportEntry {
  std::string name, javaScriptName, parameterText;
  std::vector<std::uint8_t> types;
  std::vector<std::string> defaults;  // text defaults of the last parameters (type 8)
  std::uint32_t flags = 0;
};

// Writes the low n bytes of v, lowest byte first: Word(0x1234, 2) gives 34 12.
std::string Word(std::uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}
// The terminator is added by count because a std::string made from the literal "\0" would be
// empty.
std::string Text(const std::string& t) { return t + std::string(1, '\0'); }

// Lays out a 16-byte header, a four-byte record length and then the records, which open with the
// library name. Another section tag gives a well-formed file that the reader must pass over.
std::string ImportFileBytes(const std::string& library, const std::vector<ImportEntry>& entries,
                            const char* section = "CORP") {
  std::string records = Text(library);
  for (const ImportEntry& e : entries) {
    records += Text(e.name) + Text(e.javaScriptName) + Text(e.parameterText);
    records += Word(e.flags, 4) + Word(0, 4) + Word(8 * e.types.size(), 2) + Word(0, 2) + Word(0, 2);
    // Both counts stand before the data they describe. There may be fewer defaults than types, and
    // they then belong to the last parameters.
    records += Word(e.types.size(), 2) + Word(e.defaults.size(), 2);
    for (std::uint8_t t : e.types) records.push_back(static_cast<char>(t));
    for (const std::string& d : e.defaults) records += Text(d);
  }
  // The length can be written only now, when all records are built; it counts neither itself nor
  // the header.
  return std::string("ROUQ") + Word(0, 4) + "1PMI" + section + Word(records.size(), 4) + records;
}

class ImportReader : public ::testing::Test {
 protected:
  // Clearing before as well as after keeps a test independent of whatever ran earlier in the same
  // process.
  void SetUp() override {
    gState.error = ErrorState{};
    ClearImports();
  }
  void TearDown() override {
    ClearImports();
    gState.error = ErrorState{};
  }
};

TEST_F(ImportReader, ReadsEntriesAndTheLaterFileWins) {
  ReadImportImage("a.imp", ImportFileBytes("First", {{"Hypot", "Math.hypot", "(x, y)", {12, 12}, {}},
                                                     {"Greet", "greet", "(name$ = \"you\")", {8}, {"you"}}}));
  // The name differs from the first file's only in case, so it must replace that entry; the lookup
  // with "HYPOT" below then finds the second library.
  ReadImportImage("b.imp", ImportFileBytes("Second", {{"hypot", "altHypot", "(x, y)", {12, 12}, {}}}));
  ASSERT_EQ(gState.error.message, "");
  ImportCommand* hypot = UseImportCommand("HYPOT");
  ASSERT_NE(hypot, nullptr);
  EXPECT_EQ(hypot->info->javaScriptName, "altHypot");
  EXPECT_EQ(hypot->library->name, "Second");
  EXPECT_TRUE(hypot->library->used);
  EXPECT_EQ(hypot->useCount, 1);
  const ImportCommand* greet = FindImportCommand("Greet");
  ASSERT_NE(greet, nullptr);
  EXPECT_EQ(greet->parameterText, "(name$ = \"you\")");
  ASSERT_EQ(greet->info->parameters.size(), 1u);
  EXPECT_TRUE(greet->info->parameters[0].hasDefault);
  EXPECT_EQ(greet->info->parameters[0].defaultText, "you");
  // Resets the use marks but keeps the commands themselves, which is why the pointer taken earlier
  // can still be read.
  InitImportState();
  EXPECT_EQ(hypot->useCount, 0);
  EXPECT_FALSE(hypot->library->used);
}

TEST_F(ImportReader, ForeignFilesAreSkippedSilently) {
  // These are a foreign section, a bare four-byte beginning, an empty file and plain text. None
  // counts as a damaged import file, so no error may be set.
  for (const std::string& bytes : {ImportFileBytes("X", {{"A", "a", "", {}, {}}}, "TSIL"), std::string("ROUQ"),
                                   std::string(), std::string("plain text file")}) {
    ReadImportImage("x.imp", bytes);
    EXPECT_EQ(gState.error.message, "");
  }
  EXPECT_EQ(FindImportCommand("A"), nullptr);
}

TEST_F(ImportReader, TruncatedFilesAreRejectedByNameAndAddNothing) {
  const std::string good = ImportFileBytes("Lib", {{"One", "one", "()", {5, 8}, {"d"}}, {"Two", "two", "", {}, {}}});
  // Starts at 16, where the header is complete and the file is recognised; from there each cut,
  // even inside the length field, must be reported.
  for (std::size_t n = 16; n < good.size(); ++n) {
    gState.error = ErrorState{};
    ReadImportImage("cut.imp", good.substr(0, n));
    EXPECT_EQ(gState.error.message, "Import file 'cut.imp' is truncated or corrupt.") << n;
    // Holds even when the cut falls in the second entry: a file is added whole or not at all.
    EXPECT_EQ(FindImportCommand("One"), nullptr) << n;
  }
  // A length that claims more than the records hold.
  std::string lying = good;
  // Byte 16 is the low byte of the record length. It goes from 64 to 67 and three bytes are
  // appended, so the length matches the file size and only the records themselves can reveal the
  // error.
  lying[16] = static_cast<char>(lying[16] + 3);
  lying += std::string(3, 'x');
  gState.error = ErrorState{};
  ReadImportImage("lying.imp", lying);
  EXPECT_NE(gState.error.message.find("lying.imp"), std::string::npos);
}

// A private installation with a subsystem "web" whose import files are the test's.
class ImportHome : public testing_decls::DeclsProgram {
 protected:
  // The base SetUp runs first because root_ is needed for the copy. compiler_ then points into
  // that copy, so the programs run against these import files and the original installation stays
  // untouched.
  void SetUp() override {
    DeclsProgram::SetUp();
    home_ = root_ + "home/";
    ASSERT_TRUE(os::createFolderChain(home_));
    ASSERT_TRUE(test::copyInstallation(home_, {"libraries", "catalogs", "subsystems", "residents", "compilers"}));
    compiler_ = home_ + "compilers/twcompiler";
    imports_ = home_ + "subsystems/web/libraries/javascript/";
    ASSERT_TRUE(os::createFolderChain(imports_));
    // JsPick appears in both files with opposite meanings, minimum here and maximum in b.imp, so a
    // result tells which file won.
    ASSERT_TRUE(os::writeFileAtomic(imports_ + "a.imp",
                                    ImportFileBytes("Web", {{"JsHypot", "Math.hypot", "(x, y)", {12, 12}, {}},
                                                            {"JsPick", "Math.min", "(a, b)", {5, 5}, {}}})));
    ASSERT_TRUE(os::writeFileAtomic(imports_ + "b.imp",
                                    ImportFileBytes("Web2", {{"JsPick", "Math.max", "(a, b)", {5, 5}, {}}})));
  }
  std::vector<std::string> Options() { return {"/DEBUGGER", "/SUBSYSTEM", "web"}; }
  std::string home_;
  std::string imports_;
};

TEST_F(ImportHome, LookupOrderOfImportedNames) {
  // JsPick(2, 9) gives 9, not 2, so b.imp overrides a.imp. In the next program 12 is the product
  // from the procedure, where the imported function would give 5.
  EXPECT_EQ(Run("Debug JsHypot(3, 4)\nDebug JsPick(2, 9)\n", Options()), (std::vector<std::string>{"5", "9"}));
  // A procedure of the program wins over the import file.
  EXPECT_EQ(Run("Procedure JsHypot(a, b)\n ProcedureReturn a * b\nEndProcedure\nDebug JsHypot(3, 4)\n", Options()),
            (std::vector<std::string>{"12"}));
}

TEST_F(ImportHome, DefinedKnowsImportedFunctions) {
  // The lower-case jspick shows that the lookup ignores case; an unknown name yields 0 rather than
  // an error.
  EXPECT_EQ(Run("Debug Defined(JsHypot, 55)\nDebug Defined(jspick, 55)\nDebug Defined(JsNone, 55)\n", Options()),
            (std::vector<std::string>{"1", "1", "0"}));
}

TEST_F(ImportHome, CorruptImportFileEndsTheCompiler) {
  std::string bytes = ImportFileBytes("Bad", {{"Broken", "broken", "", {5}, {}}});
  // The stored length stays as it was, so the records end two bytes early. The program itself uses
  // no import, yet compilation must fail.
  bytes.resize(bytes.size() - 2);
  ASSERT_TRUE(os::writeFileAtomic(imports_ + "c.imp", bytes));
  testing_decls::Compiled c = Compile("Debug 1\n", Options());
  EXPECT_EQ(c.exitCode, 1);
  // The message is checked in two halves because the folder printed before c.imp is left open.
  EXPECT_NE(c.messages.find("Import file '"), std::string::npos) << c.messages;
  EXPECT_NE(c.messages.find("c.imp' is truncated or corrupt."), std::string::npos) << c.messages;
}

using ImportBlock = testing_decls::DeclsProgram;

TEST_F(ImportBlock, FunctionsAreCalledUnderTheirJavaScriptName) {
  testing_decls::Compiled c;
  // Floor is declared with a type suffix but called without one, and parseInt has no As, so its
  // own name is the JavaScript name.
  EXPECT_EQ(Run("Import \"\"\n  Biggest(a, b) As \"Math.max\"\n  Floor.d(x.d) As \"Math.floor\"\n"
                "  parseInt(t$)\nEndImport\nDebug Biggest(3, 8)\nDebug Floor(2.75)\nDebug parseInt(\"42\")\n"),
            (std::vector<std::string>{"8", "2", "42"}));
  // The results above cannot show which name was called, so the generated text is searched too.
  c = Compile("Import \"\"\n  Biggest(a, b) As \"Math.max\"\nEndImport\nx = Biggest(1, 2)\n");
  EXPECT_NE(c.javaScript.find("Math.max("), std::string::npos) << c.javaScript;
}

// The JavaScript side owns imported variables: the program reads and writes them under their
// JavaScript names and never declares them itself.
TEST_F(ImportBlock, VariablesAreReadAndWrittenUnderTheirJavaScriptName) {
  // Total goes from 41 to 42, and Bump doubles it to 84. The last value proves that the procedure
  // reaches the imported variable, since a local one would leave 42.
  const std::string source =
      "Import \"\"\n  Total As \"globalThis.twTotal\"\n  Pi.d As \"Math.PI\"\n  Label$ As \"globalThis.twLabel\"\n"
      "EndImport\nTotal = 41\nTotal + 1\nDebug Total\nDebug Pi\nLabel$ = \"ab\"\nDebug Label$ + \"c\"\n"
      "Procedure Bump()\n  Total = Total * 2\nEndProcedure\nBump()\nDebug Total\n";
  const std::vector<std::string> lines = Run(source);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "42");
  // Only the beginning is compared, so the number of digits printed does not matter.
  EXPECT_EQ(lines[1].rfind("3.14", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "abc");
  EXPECT_EQ(lines[3], "84");
  testing_decls::Compiled c = Compile(source);
  EXPECT_EQ(c.javaScript.find("var globalThis"), std::string::npos) << c.javaScript;
  EXPECT_EQ(c.javaScript.find("var Math"), std::string::npos) << c.javaScript;
  EXPECT_NE(c.javaScript.find("globalThis.twTotal"), std::string::npos) << c.javaScript;
  EXPECT_NE(c.javaScript.find("globalThis.twLabel"), std::string::npos) << c.javaScript;
}

struct BlockError {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  const char* source;
  const char* error;
};

// DeclsProgram already is a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ImportBlockError : public testing_decls::DeclsProgram, public ::testing::WithParamInterface<BlockError> {};

TEST_P(ImportBlockError, ReportsTheError) {
  testing_decls::Compiled c = Compile(GetParam().source);
  EXPECT_EQ(c.exitCode, 1);
  // The added newline makes the expected text reach the end of its line, so a longer message does
  // not match.
  EXPECT_NE(c.messages.find(std::string(GetParam().error) + "\n"), std::string::npos) << c.messages;
}

INSTANTIATE_TEST_SUITE_P(
    Imports, ImportBlockError,
    ::testing::Values(
        BlockError{"StringReturn", "Import \"\"\n  Name.s(a)\nEndImport\n",
                   "Error: Line 2 - 'String' return type can't be used in Import/EndImport section."},
        BlockError{"InsideProcedure", "Procedure P()\nImport \"\"\nEndImport\nEndProcedure\n",
                   "Error: Line 2 - 'Import' can't be declared inside a procedure."},
        BlockError{"EndWithoutImport", "EndImport\n", "Error: Line 1 - 'EndImport' without 'Import'."},
        BlockError{"NameNotLiteral", "Import \"\"\n  F(a) As G\nEndImport\n",
                   "Error: Line 2 - Only a literal string can be put after 'As'."},
        BlockError{"FileNotLiteral", "Import x\nEndImport\n",
                   "Error: Line 1 - Only a literal string can be put after 'Import'."},
        BlockError{"Unclosed", "Import \"\"\n  F(a)\n", "Error: Line 2 - 'EndImport' is missing."},
        BlockError{"VariableOfAnotherType", "x.d = 1\nImport \"\"\n  x.l\nEndImport\n",
                   "Error: Line 3 - Variable 'x' already declared with another type."},
        BlockError{"VariableNameNotLiteral", "Import \"\"\n  v As w\nEndImport\n",
                   "Error: Line 2 - Only a literal string can be put after 'As'."},
        BlockError{"StringFunctionByDollar", "Import \"\"\n  Name$(a)\nEndImport\n",
                   "Error: Line 2 - 'String' return type can't be used in Import/EndImport section."},
        BlockError{"PointerFunction", "Import \"\"\n  *F(a)\nEndImport\n", "Error: Line 2 - Syntax error."},
        BlockError{"BlankAfterStar", "Import \"\"\n  * v\nEndImport\n", "Error: Line 2 - Syntax error."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::compiler
