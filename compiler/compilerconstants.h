// Constants defined from outside the source: /CONSTANT and the standby CONSTANT line.
#pragma once

namespace tw::compiler {

// Returns result on success, 0 on failure. The messages are printed outside standby mode
// only; switchText is empty for the standby line.
int DefineCommandLineConstant(const char* switchText, const char* definition, int result);

// The built-in constants of every compilation; they wait for the constants table.
void DefineCompilerConstants();

}  // namespace tw::compiler
