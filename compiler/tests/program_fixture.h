// Whole programs through the staged compiler: compiled in a temporary folder, checked by
// `node --check` and run by the Node.js runner.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"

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

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(os::makeTempFolder("tw-program", root_));
    root_ = os::withTrailingSeparator(root_);
    ASSERT_TRUE(os::createFolderChain(root_ + "out"));
  }
  void TearDown() override { os::deleteFolder(root_); }

  os::ProcessResult Compile(const std::string& source, std::vector<std::string> options = {"/DEBUGGER"}) {
    EXPECT_TRUE(os::writeFileAtomic(root_ + "p.tw", source));
    os::ProcessOptions o;
    o.program = kCompiler;
    o.arguments = std::move(options);
    o.arguments.insert(o.arguments.end(), {"/OUTPUT", "out/p.html", "p.tw"});
    o.workingDirectory = root_;
    o.timeoutMs = 60000;
    return os::runProcess(o);
  }

  std::vector<std::string> Run(const std::string& source, std::vector<std::string> options = {"/DEBUGGER"}) {
    os::ProcessResult c = Compile(source, std::move(options));
    EXPECT_EQ(c.exitCode, 0) << c.output;
    std::string js;
    EXPECT_TRUE(os::readFile(root_ + "out/tarnwick.js", js)) << c.output;
    os::ProcessOptions check;
    check.program = "node";
    check.arguments = {"--check", root_ + "out/tarnwick.js"};
    check.timeoutMs = 60000;
    os::ProcessResult checked = os::runProcess(check);
    EXPECT_TRUE(checked.ok()) << checked.output << "\n" << js;
    os::ProcessOptions run;
    run.program = "node";
    run.arguments = {kRunner, root_ + "out/tarnwick.js"};
    run.timeoutMs = 60000;
    os::ProcessResult r = os::runProcess(run);
    EXPECT_TRUE(r.ok()) << r.output << "\n" << js;
    return Lines(r.output);
  }

  std::string root_;
};

}  // namespace tw::compiler::programs
