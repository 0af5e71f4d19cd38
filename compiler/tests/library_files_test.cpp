// Library files made by the staged Shelfwright and read by the compiler, and the staged
// compiler's handling of the libraries folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "library_fixture.h"
#include "os/paths.h"
#include "os/process.h"
#include "types.h"

namespace tw::compiler::test {
namespace {

// The staged installation, used as the source of programs and libraries; the tests write to
// folders of their own.
const std::string kHome = std::string(TW_HOME_DIR) + "/";

// The folder is the program's working directory, so relative names such as t.tw end up in it.
os::ProcessResult RunIn(const std::string& folder, const std::string& program, std::vector<std::string> arguments) {
  os::ProcessOptions options;
  options.program = program;
  options.arguments = std::move(arguments);
  options.workingDirectory = folder;
  return os::runProcess(options);
}

std::vector<std::uint8_t> TypesOf(const LibraryCommand* c) {
  // A command without a parameter block has the count -1; unclamped, the range would end before it
  // begins.
  return std::vector<std::uint8_t>(c->parameterTypes, c->parameterTypes + std::max(c->parameterCount, 0));
}

// Runs the real library maker, then loads its output in this process, so the writer and the reader
// are checked against each other. Make returns void because ASSERT macros need that; a failure in
// it ends Make only, not the calling test.
class MadeLibraries : public LibraryHome {
 protected:
  // Makes the library of the fixture descriptor into libraries/ and loads it.
  void Make(std::vector<std::string> options) {
    // Options go before the descriptor, which is appended last. The target is the folder that
    // LoadInstallation reads.
    options.insert(options.begin(), {"/TO", root_ + "libraries"});
    options.push_back(std::string(TW_TESTDATA_DIR) + "/compiler/libraries/every/every.desc");
    os::ProcessResult made = RunIn(root_, kHome + "Shelfwright", options);
    ASSERT_TRUE(made.ok()) << made.output;
    LoadInstallation();
    ASSERT_FALSE(CompileErrorIsSet()) << gState.error.message;
  }
};

TEST_F(MadeLibraries, EveryFieldTypeFlagAndConditionRoundTrips) {
  Make({"/COMPRESSED"});
  LibraryRecord* every = FindLibrary("Every");
  ASSERT_NE(every, nullptr);
  EXPECT_EQ(every->version, 5);
  EXPECT_EQ(every->libraryType, 2);
  EXPECT_EQ(every->objectType, 2);
  EXPECT_EQ(every->file.helpName, "EveryHelp");
  const JsLibrary& js = JsLibraries()[every->jsIndex];
  EXPECT_EQ(js.needed, (std::vector<std::string>{"Array", "Map"}));
  EXPECT_EQ(js.pageFiles, (std::vector<std::string>{"cordova plugin add every-plugin", "styles/every.css"}));
  EXPECT_EQ(js.code, "function tarn_Numbers() { return 1; }\n");
  EXPECT_EQ(js.debuggerCode, "function tarn_Texts_DEBUG() { return 2; }\n");
  EXPECT_EQ(js.initCommand, "InitEvery");
  EXPECT_STREQ(every->endCommand->name, "EndEvery");

  // No constant is set here, so the descriptor's default branch is taken: Plain is in, while Extra
  // and Nested are out.
  EXPECT_NE(FindLibraryCommand("Plain"), nullptr);
  EXPECT_EQ(FindLibraryCommand("Extra"), nullptr);
  EXPECT_EQ(FindLibraryCommand("Nested"), nullptr);

  EXPECT_EQ(TypesOf(FindLibraryCommand("Numbers")), (std::vector<std::uint8_t>{21, 21, 21, 9, 12, 13, 23}));
  EXPECT_EQ(FindLibraryCommand("Numbers")->fileFlags, 0x8000000u);
  EXPECT_EQ(TypesOf(FindLibraryCommand("Texts")), (std::vector<std::uint8_t>{8, 35}));
  // Two flags joined: 0x100 and 0x10.
  EXPECT_EQ(FindLibraryCommand("Texts")->fileFlags, 0x110u);
  EXPECT_EQ(TypesOf(FindLibraryCommand("Things")), (std::vector<std::uint8_t>{15, 14, 14, 22}));
  // Each of the five parameters takes two neighbouring codes, such as 7 and 34 for the first, so
  // ten codes are expected.
  EXPECT_EQ(TypesOf(FindLibraryCommand("Shapes")),
            (std::vector<std::uint8_t>{7, 34, 26, 27, 28, 29, 30, 31, 32, 33}));
  EXPECT_EQ(FindLibraryCommand("Shapes")->help, std::string("(S, A, L, M, T) - Two bytes each."));

  // Two optional groups: the command and two variants behind it, flags on all three.
  LibraryCommand* optional = FindLibraryCommand("Optional");
  ASSERT_NE(optional, nullptr);
  // Variants are hidden from lookups and can be reached only through the list. They stand right
  // behind their command because Optional, Optional2 and Optional3 sort that way.
  auto* second = static_cast<LibraryCommand*>(optional->next);
  auto* third = static_cast<LibraryCommand*>(second->next);
  EXPECT_EQ(TypesOf(optional), (std::vector<std::uint8_t>{21}));
  EXPECT_STREQ(second->name, "Optional2");
  EXPECT_EQ(TypesOf(second), (std::vector<std::uint8_t>{21, 21}));
  EXPECT_STREQ(third->name, "Optional3");
  // Each optional group adds to the types before it: 21, then 21 again, then 8.
  EXPECT_EQ(TypesOf(third), (std::vector<std::uint8_t>{21, 21, 8}));
  EXPECT_EQ(optional->fileFlags, 0x48u);
  // 0x2048 is the command's own 0x48 plus 0x2000, which only the variants carry.
  EXPECT_EQ(second->fileFlags, 0x2048u);
  EXPECT_EQ(third->fileFlags, 0x2048u);

  // Some values share bits: 0x110000, 0x120000, 0x140000 and 0x180000 together give 0x1F0000. The
  // whole comes to 0xAEFF813F, and comparing for equality catches a stray flag as well as a lost
  // one.
  const std::uint32_t all = 0x4 | 0x8 | 0x20 | 0x10 | 0x2 | 0x8000 | 0x110000 | 0x120000 | 0x140000 | 0x180000 |
                            0x200000 | 0x800000 | 0x2000000 | 0x1 | 0x4000000 | 0x8000000 | 0x20000000 |
                            0x80000000u | 0x400000 | 0x100;
  EXPECT_EQ(FindLibraryCommand("Flags")->fileFlags, all);
}

TEST_F(MadeLibraries, AConstantSwitchesTheConditionalBlocks) {
  // The constant swaps the branches, so Extra replaces Plain; Nested needs more than this constant
  // and stays out.
  Make({"/CONSTANT", "withextra"});
  EXPECT_NE(FindLibraryCommand("Extra"), nullptr);
  EXPECT_EQ(FindLibraryCommand("Plain"), nullptr);
  EXPECT_EQ(FindLibraryCommand("Nested"), nullptr);
}

// The staged compiler in a private installation of its own.
class StagedCompiler : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(os::makeTempFolder("tw-staged-libraries-", root_));
    root_ += "/";
    // Creating libraries/userlibraries also creates libraries. The folders start empty, so each
    // test decides which libraries the compiler sees.
    for (const char* f : {"compilers", "libraries/userlibraries", "residents"})
      ASSERT_TRUE(os::createFolderChain(root_ + f));
    // The mode is set after the copy so that the file can be run whatever the copy did with its
    // permissions.
    ASSERT_TRUE(os::copyFile(kHome + "compilers/twcompiler", root_ + "compilers/twcompiler"));
    ::chmod((root_ + "compilers/twcompiler").c_str(), 0755);
  }
  void TearDown() override { os::deleteFolder(root_); }
  void CopyStagedLibrary(const std::string& name) {
    ASSERT_TRUE(os::copyFile(kHome + "libraries/" + name, root_ + "libraries/" + name));
  }
  os::ProcessResult Compiler(std::vector<std::string> arguments) {
    // The compiler takes its libraries from the installation its program file lies in, so the copy
    // under root_ has to be run, not the staged one.
    return RunIn(root_, root_ + "compilers/twcompiler", std::move(arguments));
  }
  std::string root_;
};

TEST_F(StagedCompiler, ACorruptLibraryEndsWithAnErrorNamingIt) {
  CopyStagedLibrary("String");
  std::string map;
  ASSERT_TRUE(os::readFile(kHome + "libraries/Map", map));
  ASSERT_TRUE(os::writeFileAtomic(root_ + "libraries/Map", map.substr(0, map.size() / 2)));
  os::ProcessResult result = Compiler({"/CREATETESTFILE", "t.tw"});
  // Tells an orderly end from a crash or a timeout before the exit code is looked at.
  EXPECT_EQ(result.status, os::ProcessStatus::Exited);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find("Error: Can't load the following library: Map ("), std::string::npos) << result.output;
  // A failed load must not leave a test file that looks complete.
  EXPECT_FALSE(os::isRegularFile(root_ + "t.tw"));
}

TEST_F(StagedCompiler, ACommandInTwoLibraryFilesEndsWithErrorNinetyFive) {
  CopyStagedLibrary("String");
  // The new file name keeps the copy from being passed over as a library already loaded. The name
  // stored inside is unchanged, so the message says String twice.
  ASSERT_TRUE(os::copyFile(kHome + "libraries/String", root_ + "libraries/userlibraries/Strings2"));
  os::ProcessResult result = Compiler({"/CREATETESTFILE", "t.tw"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.output.find("Duplicated library command: Asc() (in libraries String and String)."),
            std::string::npos)
      << result.output;
}

TEST_F(StagedCompiler, TheTestFileCallsTheStagedCommands) {
  for (const char* name : {"String", "LinkedList", "Map"}) CopyStagedLibrary(name);
  os::ProcessResult result = Compiler({"/CREATETESTFILE", "t.tw"});
  ASSERT_TRUE(result.ok()) << result.output;
  std::string text;
  ASSERT_TRUE(os::readFile(root_ + "t.tw", text));
  EXPECT_TRUE(text.starts_with("Procedure TestProcedure()\nDim Array(1)\n")) << text;
  EXPECT_TRUE(text.ends_with("\nEndProcedure\n"));
  // The line breaks on both sides make each entry match a whole line. The two Mid calls come from
  // the command and its variant.
  for (const char* line : {"\nAddElement(List())\n", "\nAddMapElement(Map(),a$)\n", "\nMid(a$,a)\n",
                           "\nMid(a$,a,a)\n", "\nDeleteMapElement(Map(),a$)\n", "\nSelectElement(List(),a)\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Every cut of a library file, at every length: refused with error 96 that names it, or
// compiled into a program that runs (a file cut behind its JavaScript only lacks the
// debugger's checks). Pieces shorter than the magic are no library file; the program then
// fails to compile for want of its command. Four installations share the lengths.
TEST_F(StagedCompiler, EveryCutOfALibraryIsRefusedOrRuns) {
  std::string math;
  ASSERT_TRUE(os::readFile(kHome + "libraries/Math", math));
  constexpr int kWorkers = 4;
  std::vector<std::string> homes;
  // Each worker writes its own libraries/Math and tarnwick.js; in one shared installation the
  // threads would overwrite each other's files.
  for (int w = 0; w < kWorkers; ++w) {
    const std::string home = root_ + "w" + std::to_string(w) + "/";
    for (const char* f : {"compilers", "libraries/userlibraries", "residents"}) ASSERT_TRUE(os::createFolderChain(home + f));
    // These runs build a whole program, so the postprocessor is installed beside the compiler.
    for (const char* program : {"twcompiler", "twpostprocessor"}) {
      ASSERT_TRUE(os::copyFile(kHome + "compilers/" + program, home + "compilers/" + program));
      ::chmod((home + "compilers/" + program).c_str(), 0755);
    }
    ASSERT_TRUE(os::writeFileAtomic(home + "p.tw", "Debug Sign(-3)\n"));
    homes.push_back(home);
  }
  // Atomic because the four workers raise the counters at the same time.
  std::atomic<int> refused = 0, ran = 0;
  auto check = [&](const std::string& home, std::size_t n) {
    EXPECT_TRUE(os::writeFileAtomic(home + "libraries/Math", math.substr(0, n)));
    // Removes the result of the previous length, which could otherwise pass for output of this
    // compilation.
    os::deleteFile(home + "tarnwick.js");
    const os::ProcessResult compiled = RunIn(home, home + "compilers/twcompiler", {"/DEBUGGER", "p.tw"});
    if (compiled.exitCode != 0) {
      EXPECT_EQ(compiled.exitCode, 1) << n << compiled.output;
      EXPECT_FALSE(os::isRegularFile(home + "tarnwick.js")) << n;
      // From 4 bytes on the magic is complete, so the error has to name the library.
      if (n >= 4)
        EXPECT_NE(compiled.output.find("Error: Can't load the following library: Math"), std::string::npos)
            << n << ": " << compiled.output;
      ++refused;
      return;
    }
    const os::ProcessResult run =
        RunIn(home, "node", {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js", home + "tarnwick.js"});
    EXPECT_TRUE(run.ok() && run.output == "-1\n") << "cut to " << n << " of " << math.size() << ": " << run.output;
    ++ran;
  };
  std::vector<std::thread> workers;
  // The worker number is captured by value because the loop goes on changing it; the rest is
  // captured by reference and lives until the joins below.
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      // Worker 1 takes the lengths 1, 5, 9 and so on. Together the four cover 0 to math.size()
      // once each, the whole file included.
      for (std::size_t n = static_cast<std::size_t>(w); n <= math.size(); n += kWorkers) check(homes[w], n);
    });
  // The joins must come before the counters are read and before the captured locals go away.
  for (std::thread& t : workers) t.join();
  // A file of 10 bytes has 11 lengths, 0 to 10, and each ends as either refused or ran.
  EXPECT_EQ(refused + ran, static_cast<int>(math.size()) + 1);
  EXPECT_GE(ran, 1);
  // Keeps the test from passing when the loader accepts most cut files.
  EXPECT_GT(refused, static_cast<int>(math.size()) / 2);
}

}  // namespace
}  // namespace tw::compiler::test
