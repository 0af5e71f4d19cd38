// The statement parser: one statement at the reading position, dispatched by its first word,
// with the stack of open control blocks. There is no syntax tree: each handler writes its
// JavaScript to the current output as it reads.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "source.h"

namespace tw::compiler {

// Block kinds; the numbers are the ones the block errors and ReportMissingBlockEnd use.
enum BlockKind : std::uint8_t {
  kBlockIf = 1,
  kBlockWhile = 2,
  kBlockRepeat = 3,
  kBlockSelect = 4,  // before its first Case
  kBlockFor = 5,
  kBlockElse = 6,
  kBlockCase = 7,
  kBlockDefault = 8,
  kBlockForEach = 9,
};

inline bool IsLoopBlock(std::uint8_t kind) {
  return kind == kBlockWhile || kind == kBlockRepeat || kind == kBlockFor || kind == kBlockForEach;
}

// Node.js and Chromium parse nested blocks, and the else-if chains of ElseIf and Case, by
// recursion and refuse a program past some depth (about 1,600 blocks or 3,600 branches, less
// inside a deep expression). The compiler refuses it first, with room to spare for the deepest
// expression (kMaxExpressionNesting): error 372 past either bound.
inline constexpr int kMaxBlockNesting = 256;
inline constexpr int kMaxOpenBranches = 1024;  // ElseIf, Else, Case and Default of open blocks

struct Block {
  std::uint8_t kind = 0;
  std::int32_t branches = 0;  // ElseIf, Else, Case (after the first) and Default so far
  std::int32_t label = 0;
  std::string variable;  // For: the counter's JavaScript text; ForEach: the list or map
  std::int32_t step = 1;
  std::int32_t lineId = 0;  // where the block opened, for the missing-end error
};

struct SelectLevel {
  std::string name;  // "tw_select<n>"
  int branches = 0;
  bool isString = false;
};

// Regions opened by the declaration statements; their handlers set these.
struct StatementRegions {
  bool procedure = false, structure = false, interfaceBlock = false, enumeration = false;
  bool import = false, declareModule = false, module = false, macro = false, dataSection = false;
};

// Error 372 when one more block would be nested past kMaxBlockNesting.
void CheckBlockNesting();

struct StatementState {
  std::vector<Block> blocks;  // back() is the innermost
  std::vector<SelectLevel> selects;
  std::int32_t labelCounter = 0;
  std::int32_t selectCounter = 0;
  bool lineMarkers = false;  // tarnLine markers are written
  std::int32_t debugLevel = 0;
  bool debugMark = false;
  bool explicitMode = false;
  bool withOpen = false;
  std::string withText;
  StatementRegions regions;
  const char* statementStart = nullptr;
  std::int32_t lineId = 0;  // line id of the statement being compiled
  bool usesSwap = false;
};

StatementState& Statements();

// A handler is called with the token after its keyword read (the error 79 of a word that
// follows the keyword already cleared).
using StatementHandler = void (*)(SourceReader& reader);
// Fills the handler slot of a keyword of the dispatch table; false when there is no such
// keyword. Keywords whose handler is not filled raise "'<keyword>' is not supported yet.".
bool SetStatementHandler(std::string_view keyword, StatementHandler handler);

// The member lines of an Enumeration or Import block (every line but the block's keywords)
// go to the region's owner; it returns false to leave the line to the keyword dispatch.
using DeclarationLineHandler = bool (*)(SourceReader& reader, std::string_view keyword, const char* start);
void SetDeclarationLineHandler(DeclarationLineHandler handler);

class StatementParser : public SourceClient {
 public:
  void CompileStatement(SourceReader& reader) override;
  std::size_t MacroBufferMark() override;
  void RestoreMacroBuffer(std::size_t mark) override;
};

// Lines inside a Structure or Interface block that are no block statement (fields and
// methods); the token holds the line's first word.
using RegionLineHandler = void (*)(SourceReader& reader);
RegionLineHandler& StructureRegionLines();
// The Next of a ForEach block (already popped).
using ForEachNextHandler = void (*)(const Block& block);
ForEachNextHandler& ForEachNextResolver();

// Starts a compilation: empty stacks, counters 0, line markers from the debugger setting.
void ResetStatements();
// Error 177 naming the end keyword of the innermost open block (or 162 for an open With);
// returns the error number, 0 when nothing is open.
int ReportMissingBlockEnd();
// Puts the reading position where an expression after a keyword begins.
void StepBackBeforeExpression(TokenState& t);
// Consumes the rest of the statement without compiling it.
void SkipStatementTokens(TokenState& t);

// What the statements add to the head of the JavaScript file (literal pool, globals, the
// Swap variable).
struct HeadSections;
void FillStatementHeadSections(HeadSections& sections);

}  // namespace tw::compiler
