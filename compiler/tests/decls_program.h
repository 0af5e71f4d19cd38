// The declaration tests' programs: compiled in a scratch folder and run by the Node.js runner.
#pragma once
#include "program_fixture.h"

namespace tw::compiler::testing_decls {

using programs::Compiled;

class DeclsProgram : public programs::ScratchProgram {
 protected:
  std::vector<std::string> Run(const std::string& source, std::vector<std::string> options = {"/DEBUGGER"}) {
    Compiled c = Compile(source, std::move(options));
    EXPECT_EQ(c.exitCode, 0) << c.messages;
    return RunJavaScript(c.javaScript);
  }
};

}  // namespace tw::compiler::testing_decls
