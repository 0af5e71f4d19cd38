// The line diff of the history recorder and the compare window: two byte texts are split into
// lines and a shortest edit script is found by Myers' linear-space middle snake. Runs and lines
// point into the texts, which must outlive them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::ide {

enum DiffKind : int { DiffSame = 1, DiffAdded = 2, DiffDeleted = 3 };

enum DiffFlag : int {
  DiffIgnoreCase = 1,
  DiffIgnoreSpaceAll = 2,
  DiffIgnoreSpaceLeft = 4,
  DiffIgnoreSpaceRight = 8,
};

enum class DiffSide { A, B };

struct DiffLine {
  std::uint32_t hash = 0;  // DiffTexts with flags 0 sets it between the common prefix and suffix only
  std::int32_t length = 0;  // bytes, terminator included
  const char* start = nullptr;
  std::int32_t id = -1;  // between the common prefix and suffix, equal lines share an id (DiffTexts)
};

struct DiffRun {
  int kind = DiffSame;
  std::int32_t first = 0;  // in A for same and deleted runs, in B for added runs
  std::int32_t count = 0;
  std::int64_t bytes = 0;
  const char* start = nullptr;
};

struct DiffContext {
  std::vector<DiffLine> linesA, linesB;
  std::vector<DiffRun> runs;
  // Per diff only: the V arrays and the lines that have an equal on the other side.
  std::vector<std::int32_t> forward, reverse;
  std::vector<std::int32_t> idsA, idsB, indexA, indexB;
  std::vector<DiffRun> matchRuns;
  std::int64_t work = 0, budget = 0;  // steps of the searches so far, and their bound
  bool bounded = false;               // the last diff took a furthest-reaching snake somewhere
};

// Once the searches of one diff have taken kWorkPerLine steps per line, a search that has
// gone DiffWorkBound edit steps takes the furthest-reaching snake, so that unrelated texts
// finish; below the bound the script is a shortest one.
extern const std::int64_t kWorkPerLine;
int DiffWorkBound(std::int64_t lines);

// The line's text as flags compare it: the part before the terminator decoded (invalid UTF-8
// read as Windows-1252), normalised, followed by the terminator.
std::u16string NormalizeDiffLine(const char* start, std::size_t length, int flags);

std::uint32_t HashDiffLine(const char* start, std::size_t length, int flags);

// Lines end after "\r\n", a lone "\r" or "\n"; a last line without terminator counts when not
// empty.
int SplitDiffLines(const char* text, std::size_t length, std::vector<DiffLine>& lines, int flags);

// Lines are equal when their bytes (flags 0) or normalised texts are; hashes only bucket them.
void DiffTexts(DiffContext& context, const char* textA, std::size_t lengthA, const char* textB,
               std::size_t lengthB, int flags);

void AddDiffRun(DiffContext& context, int kind, DiffSide side, std::int32_t first, std::int32_t count);

// The script of old → new as a history delta: the new length, then 'C' n (copy), 'D' n (skip)
// and 'A' n bytes (append), counts 32-bit little-endian. None when it would be longer than the
// new text plus 4 bytes or a count does not fit.
std::optional<std::string> MakeHistoryDelta(std::string_view newText, std::string_view oldText);
// The same script, with each changed line narrowed to its changed bytes: copied the bytes it
// starts and ends with, skipped and appended only those between.
std::optional<std::string> MakeNarrowHistoryDelta(std::string_view newText, std::string_view oldText);

// None on an unknown operation, a count past either text, or a length that is not the one at
// offset 0.
std::optional<std::string> ApplyHistoryDelta(std::string_view oldText, std::string_view delta);
// The same into `out`, whose memory is used again; false as above.
bool ApplyHistoryDelta(std::string_view oldText, std::string_view delta, std::string& out);
// Whether the delta applied to the old text gives exactly the new text; nothing is built.
bool HistoryDeltaGives(std::string_view oldText, std::string_view delta, std::string_view newText);

}  // namespace tw::ide
