// The compilation driver: the tables made once per process, one compilation in its phase
// order, and the reset between two compilations.
#pragma once

namespace tw::compiler {

// A compilation's private folder in $TMPDIR: the prefix, the compiler's process id and a random
// part, so that the next compiler removes the folder of one that was killed. With /KEEPAPPDIR
// the folder has no process id, and stays.
inline constexpr const char* kWorkFolderPrefix = "Tarnwick";

void InitCompilerTables();
// One compilation of the source in memory; always ends with ReportCompileResult.
void CompileProgram();
// Frees what one compilation made, so that the next starts clean. Settings stay.
void ResetCompilation();
// The per-compilation state of the source reader and the parser.
void ResetCompileState();

}  // namespace tw::compiler
