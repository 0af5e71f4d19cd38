// Whole programs through the staged compiler: compiled in a temporary folder, checked by
// `node --check` and run by the Node.js runner.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "state.h"

namespace tw::compiler::programs {

const std::string kCompiler = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
const std::string kRunner = std::string(TW_SOURCE_DIR) + "/runtime/run-node.js";

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A program and the lines its run prints.
struct RunCase {
  const char* name;
  const char* source;
  std::vector<std::string> expected;
};

struct Compiled {
  int exitCode = -1;
  std::string messages;    // what the compiler printed
  std::string javaScript;  // empty when none was written
};

// A scratch folder with p.tw and out/, compiled by the staged compiler (or compiler_).
class ScratchProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(os::makeTempFolder("tw-program", root_));
    root_ = os::withTrailingSeparator(root_);
    ASSERT_TRUE(os::createFolderChain(root_ + "out"));
  }
  void TearDown() override { os::deleteFolder(root_); }

  os::ProcessResult RunCompiler(std::vector<std::string> arguments) {
    os::ProcessOptions o;
    o.program = compiler_;
    o.arguments = std::move(arguments);
    o.workingDirectory = root_;
    o.timeoutMs = 60000;
    return os::runProcess(o);
  }

  // Stale JavaScript of an earlier compilation must not pass for this one's.
  Compiled Compile(const std::string& source, std::vector<std::string> options = {"/DEBUGGER"}) {
    Compiled c;
    EXPECT_TRUE(os::writeFileAtomic(root_ + "p.tw", source));
    os::deleteFile(root_ + "out/tarnwick.js");
    options.insert(options.end(), {"/OUTPUT", "out/p.html", "p.tw"});
    os::ProcessResult r = RunCompiler(std::move(options));
    c.exitCode = r.exitCode;
    c.messages = r.output;
    if (!os::readFile(root_ + "out/tarnwick.js", c.javaScript)) c.javaScript.clear();
    return c;
  }

  // `node --check` on the written JavaScript; shown is printed when it fails.
  void ExpectValidJavaScript(const std::string& shown) {
    os::ProcessOptions check;
    check.program = "node";
    check.arguments = {"--check", root_ + "out/tarnwick.js"};
    check.timeoutMs = 60000;
    os::ProcessResult checked = os::runProcess(check);
    EXPECT_TRUE(checked.ok()) << checked.output << "\n" << shown;
  }

  // The runner's standard output lines.
  std::vector<std::string> RunJavaScript(const std::string& shown) {
    os::ProcessOptions run;
    run.program = "node";
    run.arguments = {kRunner, root_ + "out/tarnwick.js"};
    run.timeoutMs = 60000;
    os::ProcessResult r = os::runProcess(run);
    EXPECT_TRUE(r.ok()) << r.output << "\n" << shown;
    return Lines(r.output);
  }

  std::string root_;
  std::string compiler_ = kCompiler;
};

class ProgramFixture : public ScratchProgram {
 protected:
  os::ProcessResult Compile(const std::string& source, std::vector<std::string> options = {"/DEBUGGER"}) {
    EXPECT_TRUE(os::writeFileAtomic(root_ + "p.tw", source));
    options.insert(options.end(), {"/OUTPUT", "out/p.html", "p.tw"});
    return RunCompiler(std::move(options));
  }

  std::vector<std::string> Run(const std::string& source, std::vector<std::string> options = {"/DEBUGGER"}) {
    os::ProcessResult c = Compile(source, std::move(options));
    EXPECT_EQ(c.exitCode, 0) << c.output;
    std::string js;
    EXPECT_TRUE(os::readFile(root_ + "out/tarnwick.js", js)) << c.output;
    ExpectValidJavaScript(js);
    return RunJavaScript(js);
  }
};


// ---- compilations in this process -------------------------------------------------------

// A private installation below root (which ends in a separator): home/compilers with a
// post-processor that accepts every file, plus the folders named.
inline void MakePrivateHome(const std::string& root, std::initializer_list<const char*> folders) {
  for (const char* f : folders) ASSERT_TRUE(os::createFolderChain(root + f));
  ASSERT_TRUE(os::createFolderChain(root + "home/compilers"));
  ASSERT_TRUE(os::writeFileAtomic(root + "home/compilers/twpostprocessor", "#!/bin/sh\nexit 0\n"));
  ::chmod((root + "home/compilers/twpostprocessor").c_str(), 0755);
}

// Fresh tables, settings and error for the next compilation.
inline void StartCompilerState() {
  InitCompilerTables();
  gState.settings = CompilerSettings{};
  gState.error = ErrorState{};
}

// The paths of a compilation in MakePrivateHome's installation with its sources in root/src/.
inline void UsePrivateHome(const std::string& root) {
  gState.paths.home = root + "home/";
  gState.paths.compilerFolder = root + "home/compilers/";
  gState.paths.sourceFolder = root + "src/";
}

// The compiler's console goes to a temporary file that the test reads back.
inline void CaptureConsole(std::FILE*& file, int isTerminal) {
  file = std::tmpfile();
  gState.streams.standard = file;
  gState.streams.consoleIsTerminal = isTerminal;
}

inline void ReleaseConsole(std::FILE*& file) {
  gState.streams.standard = nullptr;
  gState.streams.consoleIsTerminal = -1;
  std::fclose(file);
  file = nullptr;
}

// All that was written to a captured console.
inline std::string ReadConsole(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

}  // namespace tw::compiler::programs
