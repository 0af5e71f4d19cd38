/*
 * Fills the shared tables that class and convert characters by their byte value, and holds the
 * operator words. InitOperatorTables sets the case and escape entries, InitLexerTables the
 * statement and continuation entries. Both write the single gTables, which CharTables hands out
 * read-only.
 */
#include "chartables.h"

#include "driver.h"
#include "phases.h"

namespace tw::compiler {

namespace {
CharacterTables gTables;
}

const char* const kOperatorWords[14] = {"And", "Or", "XOr", "Not", "To", "Step", "Extends",
                                        "As",  "<>", "<=",  ">=",  "<<", ">>",   "Align"};

const CharacterTables& CharTables() { return gTables; }

void InitOperatorTables() {
  for (int c = 0; c < 256; ++c) {
    gTables.upper[c] = (c >= 'a' && c <= 'z') ? c - 32 : c;
    gTables.lower[c] = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    gTables.escape[c] = 0;
  }
  const struct { char c; unsigned char value; } escapes[] = {
      {'a', 7}, {'b', 8}, {'f', 12}, {'n', 10}, {'r', 13}, {'t', 9}, {'v', 11}, {'"', 34}, {'\\', 92}};
  for (auto e : escapes) gTables.escape[static_cast<unsigned char>(e.c)] = e.value;
  InitTrailerBuffers();
}

void InitLexerTables() {
  for (int c = 0; c < 256; ++c) {
    gTables.statementStart[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                                c == 0 || c == 1 || c == '!' || c == '#' || c == '*' || c == ':' ||
                                c == ';';
    gTables.lineContinuation[c] = false;
  }
  // D and R, in both cases, are the last letters of And, Or and XOr; other words end in them too,
  // so a hit only makes the line a candidate.
  for (unsigned char c : {'+', ',', '|', 'D', 'R', 'd', 'r'}) gTables.lineContinuation[c] = true;
  ResetCompileState();
}

}  // namespace tw::compiler
