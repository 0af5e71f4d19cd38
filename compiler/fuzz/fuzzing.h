// What the compiler's fuzz targets share: the tables made once, the console texts into
// /dev/null, and one assignment line compiled as a source line would be.
#pragma once

#include <cstdio>
#include <string>

#include "driver.h"
#include "expressions.h"
#include "lexer.h"
#include "source.h"
#include "state.h"

namespace tw::compiler::fuzzing {

// Called at the start of every input.
inline void StartInput() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  static const bool initialised = (InitCompilerTables(), gState.streams.consoleIsTerminal = 0, true);
  (void)initialised;
  gState.streams.standard = sink;
}

inline void CompileLine(const std::string& line) {
  gState.error = ErrorState{};
  ResetExpressionCompiler();
  CurrentToken() = TokenState{};
  CurrentToken().Begin(line.c_str());
  CompileAssignmentStatement();
}

}  // namespace tw::compiler::fuzzing
