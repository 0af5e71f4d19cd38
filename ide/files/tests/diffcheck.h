// What every diff must satisfy, checked apart from the engine: the runs cover both texts in
// order, same lines are equal, and with flags 0 the runs and the history delta rebuild B.
// Shared by the tests, diff_dump, the fuzz target and the benchmark.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "diff.h"

namespace tw::ide::diffcheck {

// The lines of a text, split here on their own so that a fault of the engine's split shows.
inline std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      end = text.size();
    } else {
      end += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
    }
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  return lines;
}

inline const char* KindName(int kind) {
  return kind == DiffSame ? "same" : kind == DiffAdded ? "added" : kind == DiffDeleted ? "deleted" : "?";
}

// "" when the runs are sound, else what is wrong.
inline std::string CheckRuns(const std::vector<DiffRun>& runs, std::string_view a, std::string_view b, int flags) {
  const auto la = Lines(a), lb = Lines(b);
  std::size_t atA = 0, atB = 0;
  std::string rebuilt;
  int previous = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const DiffRun& run = runs[r];
    const std::string where = "run " + std::to_string(r) + " (" + KindName(run.kind) + "): ";
    if (run.kind != DiffSame && run.kind != DiffAdded && run.kind != DiffDeleted) return where + "unknown kind";
    if (run.kind == previous) return where + "follows a run of its kind";
    previous = run.kind;
    if (run.count <= 0) return where + "no lines";
    const bool onB = run.kind == DiffAdded;
    const auto& lines = onB ? lb : la;
    const std::size_t at = onB ? atB : atA;
    if (static_cast<std::size_t>(run.first) != at) return where + "starts at line " + std::to_string(run.first) + ", not " + std::to_string(at);
    if (at + static_cast<std::size_t>(run.count) > lines.size()) return where + "runs past the text";
    if (run.kind == DiffSame && atB + static_cast<std::size_t>(run.count) > lb.size()) return where + "runs past B";
    if (run.start != lines[at].data()) return where + "start is not its first line";
    std::int64_t bytes = 0;
    for (std::int32_t i = 0; i < run.count; ++i) {
      const std::string_view line = lines[at + static_cast<std::size_t>(i)];
      bytes += static_cast<std::int64_t>(line.size());
      if (run.kind == DiffSame) {
        const std::string_view other = lb[atB + static_cast<std::size_t>(i)];
        const bool equal = flags == 0 ? line == other
                                      : NormalizeDiffLine(line.data(), line.size(), flags) ==
                                            NormalizeDiffLine(other.data(), other.size(), flags);
        if (!equal) return where + "line " + std::to_string(at + i) + " of A is not B's line " + std::to_string(atB + i);
      }
      // Same runs give A's bytes: with flags 0 they must be B's.
      if (run.kind != DiffDeleted) rebuilt.append(line);
    }
    if (bytes != run.bytes) return where + "bytes " + std::to_string(run.bytes) + ", lines hold " + std::to_string(bytes);
    if (run.kind != DiffAdded) atA += static_cast<std::size_t>(run.count);
    if (run.kind != DiffDeleted) atB += static_cast<std::size_t>(run.count);
  }
  if (atA != la.size() || atB != lb.size())
    return "the runs cover " + std::to_string(atA) + " of " + std::to_string(la.size()) + " lines of A and " +
           std::to_string(atB) + " of " + std::to_string(lb.size()) + " of B";
  if (flags == 0 && rebuilt != b) return "the runs do not rebuild B";
  return {};
}

// The history delta of A → B must rebuild B whenever it is not longer than B plus 4 bytes.
inline std::string CheckDelta(const std::vector<DiffRun>& runs, std::string_view a, std::string_view b) {
  std::size_t size = 4;
  for (const DiffRun& run : runs) size += 5 + (run.kind == DiffAdded ? static_cast<std::size_t>(run.bytes) : 0);
  const auto delta = MakeHistoryDelta(b, a);
  if (!delta) return size <= b.size() + 4 ? "no delta, though one of " + std::to_string(size) + " bytes fits" : "";
  if (delta->size() != size) return "the delta has " + std::to_string(delta->size()) + " bytes, not " + std::to_string(size);
  const auto out = ApplyHistoryDelta(a, *delta);
  if (!out) return "the delta does not apply";
  if (*out != b) return "the delta does not rebuild B";
  if (!HistoryDeltaGives(a, *delta, b)) return "the delta is not found to give B";
  // The narrowed delta is never longer, and rebuilds B as well.
  const auto narrow = MakeNarrowHistoryDelta(b, a);
  if (!narrow) return "no narrow delta, though the line delta fits";
  if (narrow->size() > delta->size())
    return "the narrow delta has " + std::to_string(narrow->size()) + " bytes, the line delta " + std::to_string(delta->size());
  if (ApplyHistoryDelta(a, *narrow) != std::optional<std::string>(std::string(b))) return "the narrow delta does not rebuild B";
  if (!HistoryDeltaGives(a, *narrow, b)) return "the narrow delta is not found to give B";
  return {};
}

// Diffs A and B and checks the result; flags 0 also checks the delta.
inline std::string CheckDiff(std::string_view a, std::string_view b, int flags, DiffContext* keep = nullptr) {
  DiffContext local;
  DiffContext& c = keep ? *keep : local;
  DiffTexts(c, a.data(), a.size(), b.data(), b.size(), flags);
  std::string error = CheckRuns(c.runs, a, b, flags);
  if (error.empty() && flags == 0) error = CheckDelta(c.runs, a, b);
  return error;
}

}  // namespace tw::ide::diffcheck
