// Library files cut short in a copy of the installation: every compilation that uses the cut
// library either fails with an error or gives a program that runs as with the whole file, with
// the debugger and without.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"

namespace tw::compiler {
namespace {

const std::string kStaged = std::string(TW_HOME_DIR) + "/";

// A program that calls commands of each installed library; a library without a row fails
// the sweep, so a new library comes with its program.
// A program that calls commands of each installed library; a library without a row fails
// the sweep, so a new library comes with its program. The calls stand outside Debug, which
// only the debugger compiles.
const std::map<std::string, std::string> kProgramOf = {
    {"Array", "Dim a.i(4)\nn = ArraySize(a())\nFreeArray(a())\nDebug n\nDebug ArraySize(a())\n"},
    {"Gui", "c = RGB(1, 2, 3)\nDebug c\n"},
    {"LinkedList", "NewList l.i()\nAddElement(l()) : l() = 5\nAddElement(l())\nn = ListSize(l())\nDebug n\n"},
    {"Map", "NewMap m.i()\nAddMapElement(m(), \"k\") : m() = 2\nn = MapSize(m())\nDebug n\n"},
    {"Math", "x.d = Abs(-2.5) + Sqr(16) + Pow(2, 3)\nDebug x\n"},
    // Left, Mid and Right are checked by the debugger: they call its functions then.
    {"String", "t$ = Left(\"abc\", 1) + Mid(\"abc\", 2) + Right(\"abc\", 1)\nn = Len(Space(3))\nDebug t$\nDebug n\n"},
    {"Time", "Delay(1)\nn = Bool(ElapsedMilliseconds() >= 0)\nDebug n\n"},
};

std::uint32_t WordAt(const std::string& bytes, std::size_t at) {
  std::uint32_t w = 0;
  for (int i = 3; i >= 0; --i) w = (w << 8) | static_cast<unsigned char>(bytes[at + std::size_t(i)]);
  return w;
}

// Where the file's chunks begin (the magic that heads each one), and the end of the records.
std::vector<std::size_t> ChunkStarts(const std::string& bytes) {
  std::vector<std::size_t> starts;
  const std::uint32_t magic = WordAt(bytes, 0);
  for (std::size_t at = 4; at + 4 <= bytes.size(); ++at)
    if (WordAt(bytes, at) == magic) starts.push_back(at);
  if (bytes.size() >= 8) starts.push_back(12 + WordAt(bytes, 4));
  return starts;
}

// Every byte of the header, both sides of every chunk boundary, and a stride through the rest.
std::set<std::size_t> CutsOf(const std::string& bytes) {
  std::set<std::size_t> cuts;
  for (std::size_t n = 0; n < 40 && n < bytes.size(); ++n) cuts.insert(n);
  for (std::size_t start : ChunkStarts(bytes))
    for (std::size_t n = start > 13 ? start - 13 : 0; n <= start + 13 && n < bytes.size(); ++n) cuts.insert(n);
  for (std::size_t n = 0; n < bytes.size(); n += 61) cuts.insert(n);
  cuts.insert(bytes.size() - 1);
  return cuts;
}

class LibraryCuts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(os::makeTempFolder("tw-library-cuts-", root_));
    root_ += "/";
    home_ = root_ + "home/";
    ASSERT_TRUE(os::createFolderChain(home_));
    for (const char* folder : {"compilers", "libraries", "residents", "catalogs", "subsystems"})
      ASSERT_TRUE(os::copyFolder(kStaged + folder, home_ + folder)) << folder;
    ASSERT_TRUE(os::createFolderChain(root_ + "work"));
  }
  void TearDown() override { os::deleteFolder(root_); }

  os::ProcessResult Run(const std::string& program, std::vector<std::string> arguments) {
    os::ProcessOptions options;
    options.program = program;
    options.arguments = std::move(arguments);
    options.workingDirectory = root_ + "work";
    options.timeoutMs = 60000;
    return os::runProcess(options);
  }
  os::ProcessResult Compile(const std::string& source, bool debugger) {
    EXPECT_TRUE(os::writeFileAtomic(root_ + "work/p.tw", source));
    os::deleteFile(root_ + "work/tarnwick.js");
    std::vector<std::string> arguments = {"p.tw", "/OUTPUT", "p.html"};
    if (debugger) arguments.push_back("/DEBUGGER");
    return Run(home_ + "compilers/twcompiler", arguments);
  }
  // The run's output lines as one text; runs of the same JavaScript are run once.
  std::string Execute() {
    std::string js;
    EXPECT_TRUE(os::readFile(root_ + "work/tarnwick.js", js));
    auto known = runs_.find(js);
    if (known != runs_.end()) return known->second;
    os::ProcessResult r = Run("node", {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js", root_ + "work/tarnwick.js"});
    std::string result = r.ok() ? r.output : "failed: " + r.output;
    runs_.emplace(js, result);
    return result;
  }
  void Install(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(os::writeFileAtomic(home_ + "libraries/" + name, bytes));
  }

  std::string root_, home_;
  std::map<std::string, std::string> runs_;
};

TEST_F(LibraryCuts, EveryCutIsAnErrorOrAProgramThatRuns) {
  std::vector<os::FolderEntry> entries;
  ASSERT_TRUE(os::listFolder(kStaged + "libraries", entries));
  int libraries = 0;
  for (const os::FolderEntry& entry : entries) {
    if (entry.isFolder) continue;
    ++libraries;
    SCOPED_TRACE(entry.name);
    const auto program = kProgramOf.find(entry.name);
    ASSERT_NE(program, kProgramOf.end()) << "no program for the installed library " << entry.name;
    std::string whole;
    ASSERT_TRUE(os::readFile(kStaged + "libraries/" + entry.name, whole));
    ASSERT_GE(whole.size(), 20u);
    std::string expected[2];
    for (int debugger = 0; debugger < 2; ++debugger) {
      os::ProcessResult c = Compile(program->second, debugger);
      ASSERT_TRUE(c.ok()) << c.output;
      expected[debugger] = Execute();
      if (debugger) ASSERT_FALSE(expected[debugger].empty());
      ASSERT_NE(expected[debugger].rfind("failed: ", 0), 0u) << expected[debugger];
    }
    for (std::size_t cut : CutsOf(whole)) {
      Install(entry.name, whole.substr(0, cut));
      for (int debugger = 0; debugger < 2; ++debugger) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + (debugger ? " with the debugger" : ""));
        os::ProcessResult c = Compile(program->second, debugger);
        if (c.exitCode == 0) {
          EXPECT_EQ(Execute(), expected[debugger]) << c.output;
        } else {
          EXPECT_EQ(c.exitCode, 1) << c.output;
          EXPECT_NE(c.output.find("rror"), std::string::npos) << c.output;
        }
      }
    }
    Install(entry.name, whole);
  }
  EXPECT_EQ(libraries, int(kProgramOf.size()));
}

// The String library cut where its debugger JavaScript begins: without the debugger it is
// whole; with it, a command the debugger checks would call a function that is not there.
TEST_F(LibraryCuts, ACommandCheckedByTheDebuggerNeedsTheDebuggerJavaScript) {
  std::string whole;
  ASSERT_TRUE(os::readFile(kStaged + "libraries/String", whole));
  // After the records the JavaScript chunk (magic, size, tag, payload), then the debugger's.
  const std::size_t records = 12 + WordAt(whole, 4);
  ASSERT_LT(records + 12, whole.size());
  const std::size_t debuggerChunk = records + 12 + WordAt(whole, records + 4);
  ASSERT_LT(debuggerChunk + 12, whole.size());
  ASSERT_EQ(whole.substr(debuggerChunk + 8, 4), "1GBD");
  Install("String", whole.substr(0, debuggerChunk));
  struct Case {
    const char* source;
    bool debugger;
    const char* output;  // of the run (Debug prints only with the debugger), or the error's text
  };
  const Case cases[] = {
      {"Debug Left(\"abc\", 1)\n", true, "Can't load the following library: String"},
      {"Debug Mid(\"abc\", 2)\n", true, "Can't load the following library: String"},
      {"x$ = \"abc\"\nIf Len(x$) > 1\n  x$ = Right(x$, 1)\nEndIf\nDebug x$\n", true,
       "Can't load the following library: String"},
      {"x$ = Left(\"abc\", 1)\nDebug x$\n", false, ""},
      // Commands the debugger does not check need no debugger JavaScript.
      {"Debug Len(\"abc\")\n", true, "3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    os::ProcessResult compiled = Compile(c.source, c.debugger);
    if (std::string(c.output).find("Can't") == 0) {
      EXPECT_EQ(compiled.exitCode, 1) << compiled.output;
      EXPECT_NE(compiled.output.find(c.output), std::string::npos) << compiled.output;
      EXPECT_FALSE(os::isRegularFile(root_ + "work/tarnwick.js"));
    } else {
      ASSERT_TRUE(compiled.ok()) << compiled.output;
      EXPECT_EQ(Execute(), c.output);
    }
  }
}

}  // namespace
}  // namespace tw::compiler
