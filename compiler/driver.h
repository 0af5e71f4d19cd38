// The compilation driver: the tables made once per process, one compilation in its phase
// order, and the reset between two compilations.
#pragma once

namespace tw::compiler {

void InitCompilerTables();
// One compilation of the source in memory; always ends with ReportCompileResult.
void CompileProgram();
// Frees what one compilation made, so that the next starts clean. Settings stay.
void ResetCompilation();
// The per-compilation state of the source reader and the parser.
void ResetCompileState();

}  // namespace tw::compiler
