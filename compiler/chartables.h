// Character and operator tables that the lexer, the source reader and the expression
// compiler read; built once at start-up.
#pragma once
#include <array>
#include <cstdint>

namespace tw::compiler {

struct CharacterTables {
  std::array<unsigned char, 256> upper{};  // only 'a'-'z' change
  std::array<unsigned char, 256> lower{};  // only 'A'-'Z' change
  // The byte a "\c" escape of a literal string stands for; 0: no escape.
  std::array<unsigned char, 256> escape{};
  // First non-blank character of a statement; any other is a syntax error.
  std::array<bool, 256> statementStart{};
  // Last character of a line that may continue it on the next line.
  std::array<bool, 256> lineContinuation{};
};

const CharacterTables& CharTables();

// "And", "Or", "XOr", "Not", "To", "Step", "Extends", "As", "<>", "<=", ">=", "<<", ">>", "Align".
extern const char* const kOperatorWords[14];

void InitOperatorTables();
// Fills the statement and continuation tables, then ResetCompileState.
void InitLexerTables();

}  // namespace tw::compiler
