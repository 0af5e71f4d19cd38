// Macros: recorded source text replaced into each later statement that names them, with
// parameters replaced by the argument texts. Expanded text separates its statements with
// the byte 0x01 and lives for one logical line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "symbols.h"

namespace tw::compiler {

class SourceReader;
struct TokenState;

inline constexpr std::size_t kMacroBufferLimit = 900000;  // beyond it: error 353
inline constexpr int kMaxMacroNesting = 256;

enum MacroFlags : std::uint8_t {
  kMacroResident = 1,
  kMacroSimple = 2,
  kMacroExpanding = 4,
  kMacroPublic = 8,
};

// Texts are compile-pool copies; the record lives in its table's heap.
struct MacroRecord : TableElement {
  const char** parameters;
  std::int32_t parameterCount;
  const char** defaults;  // of the trailing parameters, in order
  std::int32_t defaultCount;
  const char* body;       // statements joined by 0x01; "" for an empty macro
  SymbolTable* owner;
  std::uint8_t flags;
  std::int32_t expansionCount;
};

// The main scope's macro table (created on first use in the compilation heap).
SymbolTable* MainMacroTable();
MacroRecord* FindMacro(const char* name);

// True while a Macro ... EndMacro definition is open.
bool MacroDefinitionOpen();
// Records the statement at `start` into the open definition (or ends it at EndMacro);
// the token is left at the statement's end.
void RecordMacroLine(TokenState& t, const char* start);
// Expands the rest of the line from `start` when it uses a macro (or a With field): the
// reading position moves into the expansion. Nothing changes when nothing was expanded.
void ExpandStatementMacros(TokenState& t, const char* start);
// The expansion buffer's use, kept for one logical line.
std::size_t MacroBufferMark();
void RestoreMacroBuffer(std::size_t mark);
// Expands `text` as a statement would be (test entry); false when an error is set.
bool ExpandMacroText(std::string_view text, std::string& out);

// Fills the handler slots of Macro and UndefineMacro.
void InstallMacroStatements();

}  // namespace tw::compiler
