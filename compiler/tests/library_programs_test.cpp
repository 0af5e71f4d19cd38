// Programs that call the runtime's library commands, compiled by the staged compiler and
// run in Node.js.
#include <gtest/gtest.h>

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"

namespace tw::compiler {
namespace {

const std::string kCompiler = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
const std::string kPrograms = std::string(TW_TESTDATA_DIR) + "/compiler/libraries/programs/";

class LibraryPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(os::makeTempFolder("tw-library-programs-", work_));
    work_ += "/";
  }
  void TearDown() override { os::deleteFolder(work_); }

  // Relative names in the arguments, such as p.tw, resolve in work_, because the process starts
  // there.
  os::ProcessResult Run(const std::string& program, std::vector<std::string> arguments) {
    os::ProcessOptions options;
    options.program = program;
    options.arguments = std::move(arguments);
    options.workingDirectory = work_;
    return os::runProcess(options);
  }
  // Compiles the source text; the compiler's output.
  os::ProcessResult Compile(const std::string& source, std::vector<std::string> switches = {}) {
    // Each call overwrites p.tw, so a test can compile several times. Extra switches follow the
    // fixed arguments.
    EXPECT_TRUE(os::writeFileAtomic(work_ + "p.tw", source));
    std::vector<std::string> arguments = {"p.tw", "/OUTPUT", "p.html"};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return Run(kCompiler, arguments);
  }
  // Reads the script that the latest Compile left in work_, so check it before compiling again
  // with other switches.
  std::string JavaScript() {
    std::string text;
    EXPECT_TRUE(os::readFile(work_ + "tarnwick.js", text));
    return text;
  }
  os::ProcessResult Execute() {
    return Run("node", {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js", work_ + "tarnwick.js"});
  }

  std::string work_;
};

TEST_F(LibraryPrograms, CallsCompileLinkAndPrintTheirResults) {
  std::string source, expected;
  ASSERT_TRUE(os::readFile(kPrograms + "calls.tw", source));
  ASSERT_TRUE(os::readFile(kPrograms + "calls.out", expected));
  os::ProcessResult compiled = Compile(source, {"/DEBUGGER"});
  ASSERT_TRUE(compiled.ok()) << compiled.output;
  // A warning does not fail the compile. The whole output is compared, so a second warning or a
  // stray line fails the test.
  EXPECT_EQ(compiled.output, "Warning: Line 14 - Deprecated function 'ValF()' used.\n");
  const std::string js = JavaScript();
  // Delay has to come out as an awaited call in a statement of its own; the newlines on both sides
  // check that nothing shares its line.
  EXPECT_NE(js.find("\nawait tarn_Delay(5);\n"), std::string::npos);
  // Only the libraries the program (and the debugger) uses are linked.
  EXPECT_NE(js.find("function tarn_Sqr("), std::string::npos);
  EXPECT_EQ(js.find("function tarn_AddElement("), std::string::npos);
  os::ProcessResult run = Execute();
  EXPECT_TRUE(run.ok()) << run.output;
  EXPECT_EQ(run.output, expected);
}

TEST_F(LibraryPrograms, WithTheDebuggerACheckedCommandCallsItsDebugVariant) {
  // The same command gets a good length, the literal 2, and a bad one, n. With the debugger the
  // first call prints ab and the second ends the program with exit code 1; the plain build shows
  // that no debug variant is called without the switch.
  const std::string source = "n = -1\nDebug Left(\"abc\", 2)\nDebug Left(\"abc\", n)\n";
  os::ProcessResult plain = Compile(source);
  ASSERT_TRUE(plain.ok()) << plain.output;
  EXPECT_EQ(JavaScript().find("_DEBUG("), std::string::npos);

  os::ProcessResult compiled = Compile(source, {"/DEBUGGER"});
  ASSERT_TRUE(compiled.ok()) << compiled.output;
  EXPECT_NE(JavaScript().find("tarn_Left_DEBUG(_S"), std::string::npos);
  os::ProcessResult run = Execute();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "ab\nError: Left(): the length can't be negative (-1).\n");
}

TEST_F(LibraryPrograms, AnUnknownLibraryNameIsIgnored) {
  os::ProcessResult result = Compile("DisableQuorLibrary NoSuchLibrary\nn = Len(\"a\")\n");
  EXPECT_TRUE(result.ok()) << result.output;
}

TEST_F(LibraryPrograms, ErrorsOfLibraryCalls) {
  struct Case {
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"a = 1\nn = Len(\"a\", \"b\")\n", "Error: Line 2 - Len(): Incorrect number of parameters.\n"},
      {"n = Mid(\"abc\", 1, 2, 3)\n", "Error: Line 1 - Mid(): Incorrect number of parameters.\n"},
      {"n = Sqr(\"x\")\n", "Error: Line 1 - Bad parameter type, number expected instead of string.\n"},
      // A switched-off library's commands are unknown names (the library name in any case).
      {"n = Sqr(4)\nDisableQuorLibrary math\nn = Sqr(4)\n",
       "Error: Line 3 - Sqr() is not a function, array, list, map or macro.\n"},
      {"DisableQuorLibrary\n", "Error: Line 1 - Syntax error.\n"},
  };
  for (const Case& c : cases) {
    os::ProcessResult result = Compile(c.source);
    EXPECT_EQ(result.exitCode, 1) << c.source;
    // The exact match also shows that the first error ends the output, with no follow-up messages.
    EXPECT_EQ(result.output, c.expected) << c.source;
  }
}

}  // namespace
}  // namespace tw::compiler
