// The compiler process: start-up in its fixed order, then the run mode.
#pragma once
#include <string>

namespace tw::compiler {

int CompilerMain(int argc, const char* const* argv);

// The installation folder of a program at `executable`: its folder without the last
// folder, with a final "/" (/opt/t/compilers/twcompiler gives /opt/t/).
std::string HomeFolderOf(const std::string& executable);

// The environment every child tool inherits.
void SetChildEnvironment();

}  // namespace tw::compiler
