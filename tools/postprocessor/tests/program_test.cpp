// Runs the staged program the way the compiler does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generated_program.h"
#include "os/files.h"
#include "os/process.h"
#include "testsupport/temp_folder.h"

namespace {

// TW_HOME_DIR has to be a string literal macro, because it is joined to the path at compile time.
// The usage text repeats this path, so the tool is expected to name itself by the path it was
// started with.
const std::string kTool = TW_HOME_DIR "/compilers/twpostprocessor";
const std::string kSuccess = "JavaScript post-processing completed successfully.\n";

// The complete expected output, compared character for character, so any change to the tool's help
// text, even in spacing, needs the same change here.
std::string usage() {
  return "Usage: " + kTool +
         " --input <input_file> --output <output_file>\n"
         "\n"
         "Description:\n"
         "  Post-processes JavaScript code to add async/await keywords automatically.\n"
         "  Detects functions with 'await' calls and propagates async requirements\n"
         "  to all calling functions.\n"
         "\n"
         "Options:\n"
         "  --input   <file>    Input JavaScript file to process\n"
         "  --output  <file>    Output file for processed JavaScript\n"
         "  --verbose           Enable verbose diagnostic output\n"
         "  --help, -h          Show this help message\n";
}

// Starts node as well as the tool. The working directory matters only to a test that passes
// relative file names; the others pass full paths and leave it empty.
tw::os::ProcessResult run(const std::string& program, std::vector<std::string> arguments,
                          const std::string& workingDirectory = {}) {
  tw::os::ProcessOptions options;
  options.program = program;
  options.arguments = std::move(arguments);
  options.workingDirectory = workingDirectory;
  options.timeoutMs = 120000;  // a hang fails the test instead of stalling the suite
  return tw::os::runProcess(options);
}

// Uses EXPECT because gtest's ASSERT macros work only in functions that return void. A failed read
// is recorded with its path and the test goes on with whatever text holds.
std::string readText(const std::string& path) {
  std::string text;
  EXPECT_TRUE(tw::os::readFile(path, text)) << path;
  return text;
}

// gtest builds a new fixture object for each test, so every test gets its own folder_ and can
// reuse names such as out.js without seeing another test's files.
class PostprocessorProgram : public testing::Test {
 protected:
  // Creates the file, or replaces its text if it exists, and returns the full path to pass to the
  // tool. path() only builds a name and creates nothing, so a test can use it for outputs that
  // must not exist yet.
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = folder_ / name;
    EXPECT_TRUE(tw::os::writeFileAtomic(path, text));
    return path;
  }
  std::string path(const std::string& name) const { return folder_ / name; }

  tw::test::TempFolder folder_;
};

// Covers both ways a function becomes async: a contains await itself, while b only calls a. In the
// result both are async and the call inside b has gained its own await.
const std::string kSample = "function a() {\n  await x;\n}\nfunction b() {\n  a();\n}\n";
const std::string kSampleDone =
    "async function a() {\n  await x;\n}\nasync function b() {\n  await a();\n}\n";

TEST_F(PostprocessorProgram, UsageEndsWithExitCodeOne) {
  const std::string in = file("in.js", kSample);
  // Either the command is incomplete or help is asked for. The row with both files and -h shows
  // that help wins over an otherwise complete command, and even then the exit code is 1.
  const std::vector<std::vector<std::string>> rows = {
      {},
      {"--help"},
      {"-h"},
      {"--input", in},
      {"--output", path("out.js")},
      {"--input", in, "--output"},  // an option without its value is ignored
      {"--input", in, "--output", path("out.js"), "-h"},
      {"--verbose", "--input", in},
  };
  for (const auto& arguments : rows) {
    const auto result = run(kTool, arguments);
    EXPECT_EQ(result.status, tw::os::ProcessStatus::Exited);
    EXPECT_EQ(result.exitCode, 1) << testing::PrintToString(arguments);
    EXPECT_EQ(result.output, usage()) << testing::PrintToString(arguments);
  }
  // Checked after the loop because several rows name out.js, and none of them may have created it.
  EXPECT_FALSE(tw::os::pathExists(path("out.js")));
  EXPECT_EQ(readText(in), kSample);
}

TEST_F(PostprocessorProgram, IgnoresUnknownArgumentsAndTakesTheLastValue) {
  // This text has no await, so it would come out unchanged. If the first --input won, out.js would
  // differ from kSampleDone, and if the first --output won, wrong.js would exist.
  const std::string first = file("first.js", "function a() {\n}\n");
  const std::string second = file("second.js", kSample);
  const auto result = run(kTool, {"--frob", "--input", first, "x", "--input", second, "--output",
                                  path("wrong.js"), "--output", path("out.js")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, kSuccess);
  EXPECT_EQ(readText(path("out.js")), kSampleDone);
  EXPECT_FALSE(tw::os::pathExists(path("wrong.js")));
}

// As the compiler runs it: one name, relative to the work folder, for input and output.
TEST_F(PostprocessorProgram, RewritesInPlaceAndTracesWithVerbose) {
  const std::string js = file("prog.js", kSample);
  // The relative name is resolved against folder_, while js is the full path of the same file and
  // is used to read the result back.
  const auto result = run(kTool, {"--input", "prog.js", "--output", "prog.js", "--verbose"}, folder_.path());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(readText(js), kSampleDone);
  EXPECT_EQ(result.output,
            "Found function: a (already_async: 0)\n"
            "Found function: b (already_async: 0)\n"
            "Total lines read: 6\n"
            "Marking a as async (contains await)\n"
            "Propagation iteration 1\n"
            "Line 5: a() \n"
            "Marking b as async (calls a)\n"
            "Propagation iteration 2\n"
            "Line 5: a() \n"
            "\n"
            "Final function states:\n"
            "a: needs_async=1, already_async=0\n"
            "b: needs_async=1, already_async=0\n" +
                kSuccess + "Input: prog.js\nOutput: prog.js\n");
}

// A file that comes out as it went in is left as it is when rewritten in place, and written
// whole to any other output.
TEST_F(PostprocessorProgram, UnchangedFileInPlaceIsNotRewritten) {
  // There is no await here and b is not defined, so no function needs marking and the text must
  // come out as it went in.
  const std::string text = "function a() {\n  b();\n}\n";
  const std::string js = file("same.js", text);
  const auto before = tw::os::fileIdentity(js);
  auto result = run(kTool, {"--input", js, "--output", js});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, kSuccess);
  EXPECT_EQ(readText(js), text);
  EXPECT_EQ(tw::os::fileIdentity(js), before);  // a rewrite would have renamed a new file in
  // The old text makes a skipped write visible: if the tool left every unchanged result unwritten,
  // this file would still say "old".
  file("other.js", "old");
  result = run(kTool, {"--input", js, "--output", path("other.js")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(readText(path("other.js")), text);
}

TEST_F(PostprocessorProgram, EmptyInputGivesEmptyOutput) {
  const std::string js = file("empty.js", "");
  // Starts with text in it, so an empty file afterwards proves that the output was replaced and
  // not merely left alone.
  file("out.js", "old");
  const auto result = run(kTool, {"--input", js, "--output", path("out.js")});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(readText(path("out.js")), "");
}

TEST_F(PostprocessorProgram, FailuresAreReportedAndTouchNothing) {
  const std::string js = file("prog.js", kSample);
  // Serves twice below: as an input that exists but cannot be read as a file, and as an output
  // that a rename cannot replace.
  std::filesystem::create_directory(path("folder"));
  struct Row {
    std::string input, output, message;
  };
  // The first two rows fail on the input and name prog.js as output, so its text, checked after
  // the loop, shows that a bad input never reaches the output. The last two fail on the output,
  // once for a parent folder that does not exist and once at the final rename.
  const std::vector<Row> rows = {
      {path("missing.js"), js, "Error: Cannot open input file '" + path("missing.js") + "'\n"},
      {path("folder"), js, "Error: Cannot open input file '" + path("folder") + "'\n"},
      {js, path("nowhere/out.js"),
       "Error: Cannot create output file '" + path("nowhere/out.js") + "'\n"},
      // Renaming over a folder fails after the text is written: the failure must still show.
      {js, path("folder"), "Error: Cannot create output file '" + path("folder") + "'\n"},
  };
  for (const Row& row : rows) {
    const auto result = run(kTool, {"--input", row.input, "--output", row.output});
    EXPECT_EQ(result.exitCode, 1) << row.message;
    EXPECT_EQ(result.output, row.message);
  }
  EXPECT_EQ(readText(js), kSample);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
    left.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no fixed order, so they are sorted before the comparison.
  // The exact list also catches a temporary file left behind by a failed write.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"folder", "prog.js"}));
  EXPECT_TRUE(std::filesystem::is_empty(path("folder")));
}

// JavaScript that nobody here wrote: without "await " nothing may change, not one byte; with
// it the tool must still finish.
TEST_F(PostprocessorProgram, KeepsRealJavaScriptByteForByte) {
  int files = 0, unchanged = 0;
  for (const std::string name : {"lodash", "lru-cache"}) {
    const std::string package = TW_SOURCE_DIR "/node_modules/" + name;
    ASSERT_TRUE(std::filesystem::is_directory(package)) << package << " is missing: run npm ci";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(package)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".js") continue;
      const std::string in = entry.path().string();
      // out.js is reused for every input, so it has to be compared before the next run replaces
      // it.
      const auto result = run(kTool, {"--input", in, "--output", path("out.js")});
      ASSERT_TRUE(result.ok()) << in << ": " << result.output;
      const std::string original = readText(in);
      ++files;
      // A file with "await " may rightly be changed, so it counts in files but its output is not
      // compared.
      if (original.find("await ") != std::string::npos) continue;
      EXPECT_EQ(readText(path("out.js")), original) << in;
      ++unchanged;
    }
  }
  // Lower bounds on the work done: without them the test would pass even if the walk found few
  // scripts or skipped nearly all of them.
  EXPECT_GT(files, 1000);
  EXPECT_GT(unchanged, 1000);
}

TEST_F(PostprocessorProgram, GeneratedProgramsStayValidJavaScript) {
  const std::vector<tw::postprocessor::testing::ProgramShape> shapes = {
      {1, 1, 3, 1}, {5, 2, 6, 2}, {20, 4, 8, 3}, {60, 6, 10, 4}, {200, 8, 12, 5}, {40, 3, 20, 6},
  };
  int rewritten = 0;
  for (const auto& shape : shapes) {
    const std::string source = tw::postprocessor::testing::generateProgram(shape);
    const std::string js = file("gen" + std::to_string(shape.seed) + ".js", source);
    // Rewrites in place, so from here on js holds the result and only source still has the
    // generated text.
    ASSERT_TRUE(run(kTool, {"--input", js, "--output", js}).ok());
    // The comparison adds 1 when the tool changed the program and 0 when it did not.
    rewritten += readText(js) != source;
    const auto check = run("node", {"--check", js});
    EXPECT_TRUE(check.ok()) << source << "\n" << check.output;
  }
  // At least four of the six programs must really have been changed; otherwise the syntax check
  // would say little about the tool's edits.
  EXPECT_GE(rewritten, 4);
}

// Without the rewrite the program does not even parse; with it, the awaits deliver values.
TEST_F(PostprocessorProgram, RewrittenProgramRunsInNode) {
  // f_leaf(20) gives 40 and f_mid adds 1, so 41 is printed only if both calls are awaited. Without
  // the await in f_mid, 1 would be added to a promise; without the one in TarnLaunch, a promise
  // would be logged. TarnLaunch is already async and needs only the await.
  const std::string js =
      file("run.js",
           "function f_leaf(v) {\n  await Promise.resolve(0);\n  return v * 2;\n}\n"
           "function f_mid(v) {\n  return f_leaf(v) + 1;\n}\n"
           "TarnLaunch = async function() {\n  console.log(f_mid(20));\n}\n"
           "TarnLaunch();\n");
  EXPECT_FALSE(run("node", {"--check", js}).ok());
  ASSERT_TRUE(run(kTool, {"--input", js, "--output", js}).ok());
  const auto result = run("node", {js});
  EXPECT_TRUE(result.ok()) << result.output;
  EXPECT_EQ(result.output, "41\n");
}

}  // namespace
