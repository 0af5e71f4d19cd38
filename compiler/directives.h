// Compiler directives: conditional compilation, user errors and warnings and raw JavaScript
// regions. They change how the following statements are read; skipping a region is counted
// in one depth that mutes ordinary errors.
#pragma once
#include <cstdint>
#include <vector>

namespace tw::compiler {

class SourceReader;

inline constexpr int kMaxDirectiveDepth = 64;  // the 64th level is refused

// Per level of CompilerIf; the numbers are the states of the directive table.
enum CompilerIfState : std::uint8_t {
  kIfSkipping = 0,     // no branch taken yet, the current one is skipped
  kIfCompiling = 1,    // the current branch is compiled
  kIfInsideSkip = 2,   // the whole block lies in a skipped region
  kIfTakenBefore = 3,  // a branch was taken, the current one is skipped
};

struct CompilerIfLevel {
  std::uint8_t state = kIfSkipping;
  bool elseSeen = false;
  std::int32_t lineId = 0;  // where it opened, for the unclosed-block error
};

struct CompilerSelectLevel {
  std::uint8_t skipDepth = 0;  // at the CompilerSelect
  std::int64_t value = 0;
  bool matched = false;
  std::int32_t lineId = 0;
};

struct DirectiveState {
  std::uint8_t skipDepth = 0;
  std::vector<CompilerIfLevel> ifs;
  std::vector<CompilerSelectLevel> selects;
  bool rawMode = false;
  bool headerSection = false;
  std::uint8_t rawSkipDepth = 0;  // skipDepth inside the raw region's own level
};

DirectiveState& Directives();
// Start of a compilation: empty stacks, nothing skipped, no raw region; fills the handler
// slots of the directive keywords.
void ResetDirectives();
// Raw JavaScript mode: the statement at `start` is copied unchanged or ends the region.
// True when the statement was taken (the token is then at its end).
bool RawJavaScriptStatement(SourceReader& reader, const char* start);
// Error 127/128 for a block still open at the end of the main source (`openedAt` is the line
// id where it opened, -1 for none); the error number or 0.
int ReportUnclosedDirectives(std::int32_t& openedAt);

}  // namespace tw::compiler
