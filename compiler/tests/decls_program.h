// Compiles a source with the staged compiler in a scratch folder and runs its JavaScript
// with the Node.js runner; shared by the declaration tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"

namespace tw::compiler::testing_decls {

struct Compiled {
  int exitCode = -1;
  std::string messages;
  std::string javaScript;
};

class DeclsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(os::makeTempFolder("tw-decls", root_));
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

  Compiled Compile(const std::string& source, std::vector<std::string> options = {"/DEBUGGER"}) {
    Compiled c;
    EXPECT_TRUE(os::writeFileAtomic(root_ + "p.tw", source));
    options.insert(options.end(), {"/OUTPUT", "out/p.html", "p.tw"});
    os::ProcessResult r = RunCompiler(std::move(options));
    c.exitCode = r.exitCode;
    c.messages = r.output;
    if (!os::readFile(root_ + "out/tarnwick.js", c.javaScript)) c.javaScript.clear();
    return c;
  }

  std::vector<std::string> Run(const std::string& source, std::vector<std::string> options = {"/DEBUGGER"}) {
    Compiled c = Compile(source, std::move(options));
    EXPECT_EQ(c.exitCode, 0) << c.messages;
    os::ProcessOptions run;
    run.program = "node";
    run.arguments = {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js", root_ + "out/tarnwick.js"};
    run.timeoutMs = 60000;
    os::ProcessResult r = os::runProcess(run);
    EXPECT_TRUE(r.ok()) << r.output << "\n" << c.javaScript;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < r.output.size()) {
      std::size_t end = r.output.find('\n', start);
      if (end == std::string::npos) end = r.output.size();
      lines.push_back(r.output.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }

  std::string root_;
  std::string compiler_ = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
};

}  // namespace tw::compiler::testing_decls
