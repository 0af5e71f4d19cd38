/*
 * Keeps a document's array of parsed lines in step with its text. A full scan builds the array.
 * After lines come or go, AdjustLineArray first shifts the stored entries to their new numbers,
 * and only then does RescanLines parse the touched statements, since it looks entries up by
 * current line number. An edit inside one line is only noted in TypingState and is parsed when the
 * caret leaves that line.
 */
#include "scancontext.h"
#include "scanreaders.h"

#include <algorithm>

namespace tw::ide {

// Running counts: this one rises after a full scan and after a rescan that reports a change, the
// next one when line entries are shifted.
long long StructuralScanChanges = 0;
long long ScanItemChanges = 0;

// The old data is freed before the new array is allocated. The count is at least 1, so count - 1
// is a usable line index even for an empty document.
int ScanWholeSource(ScanTarget t) {
  if (!t.isCode) return 0;
  FreeParserData(t.data);
  const int count = std::max(1, t.doc.LineCount());
  if (!AllocateLineArray(t.data, count, 20)) return 1;
  const QByteArray text = t.doc.TextRange(0, t.doc.LineEndPosition(count - 1));
  ScanSourceLines(t.data, text.constData(), std::size_t(text.size()), 0, count - 1, 0);
  ++StructuralScanChanges;
  return 1;
}

// Parses a range of lines again and returns nonzero when a scan reports a change. The range is
// clipped, widened to whole statements, and then carried on downwards for as long as the import
// state differs.
int RescanLines(ScanTarget t, int firstLine, int lastLine) {
  ParserData& d = t.data;
  if (!t.isCode || !d.HasLineArray) return 0;
  // The array and the document can differ in length, and the line numbers below index both, so the
  // smaller count is the limit.
  const int lines = std::min(t.doc.LineCount(), d.SourceItemCount);
  // The edit may have removed the line asked for: the range ends at the last line there is.
  lastLine = std::min(lastLine, lines - 1);
  firstLine = std::max(firstLine, 0);
  if (firstLine > lastLine) return 0;
  // A statement is rescanned whole, as it reads now and as it read when last scanned.
  auto continues = [&](int line) {
    return d.SourceItemArray[std::size_t(line)].Continued || IsContinuedLine(t.doc.LineBytes(line));
  };
  while (firstLine > 0 && continues(firstLine - 1)) --firstLine;
  while (lastLine < lines - 1 && continues(lastLine)) ++lastLine;
  const std::intptr_t start = t.doc.PositionFromLine(firstLine);
  const std::intptr_t end = t.doc.LineEndPosition(lastLine);
  if (end < start) return 0;
  const QByteArray text = t.doc.TextRange(start, end);
  int changed = ScanSourceLines(d, text.constData(), std::size_t(text.size()), firstLine, lastLine, 1);
  // An Import or EndImport added or removed changes how the lines after it read: go on until
  // a line starts in the state that its last scan found.
  while (lastLine + 1 < lines && d.SourceItemArray[std::size_t(lastLine + 1)].ImportAtStart != (LastScanEndsInImport != 0)) {
    d.SourceItemArray[std::size_t(lastLine + 1)].ImportAtStart = LastScanEndsInImport != 0;
    firstLine = lastLine + 1;
    lastLine = firstLine;
    while (lastLine < lines - 1 && continues(lastLine)) ++lastLine;
    const QByteArray more = t.doc.TextRange(t.doc.PositionFromLine(firstLine), t.doc.LineEndPosition(lastLine));
    // Each pass starts below the previous lastLine, so the loop ends at the last line at the
    // latest. The results are combined with "or" so that a later pass without change does not hide
    // an earlier one.
    changed |= ScanSourceLines(d, more.constData(), std::size_t(more.size()), firstLine, lastLine, 1);
  }
  if (changed) ++StructuralScanChanges;
  return changed;
}

int RescanLine(ScanTarget t, int line) { return t.isCode ? RescanLines(t, line, line) : 0; }

void AdjustLineArray(ScanTarget t, int line, int linesAdded) {
  ParserData& d = t.data;
  if (!t.isCode || !d.HasLineArray || linesAdded == 0) return;
  d.SortedValid = 0;
  ++ScanItemChanges;
  ForgetItemWalks(d, std::max(line, 0));
  std::vector<ParsedLine>& a = d.SourceItemArray;
  if (line < 0) line = 0;
  // Folding's stored states move with their lines.
  d.BlockStatesValid = std::min(d.BlockStatesValid, line);
  if (std::size_t(line) < d.BlockStates.size()) {
    if (linesAdded > 0) d.BlockStates.insert(d.BlockStates.begin() + line, std::size_t(linesAdded), d.BlockStates[std::size_t(line)]);
    else d.BlockStates.erase(d.BlockStates.begin() + line, d.BlockStates.begin() + std::min<std::ptrdiff_t>(line - linesAdded, std::ptrdiff_t(d.BlockStates.size())));
  }
  if (linesAdded < 0) {
    const int k = std::min(-linesAdded, d.SourceItemCount - line);
    if (k <= 0) return;
    // The text above the removed lines is unchanged, so the line that moves up starts in the state
    // the first removed line started in.
    const bool importAtStart = a[std::size_t(line)].ImportAtStart;
    // The chains must go before the move below overwrites the First values that lead to them.
    for (int i = line; i < line + k; ++i) DeleteElementChain(d, a[std::size_t(i)].First);
    std::move(a.begin() + line + k, a.begin() + d.SourceItemCount, a.begin() + line);
    for (int i = d.SourceItemCount - k; i < d.SourceItemCount; ++i) a[std::size_t(i)] = ParsedLine();
    d.SourceItemCount -= k;
    if (line < d.SourceItemCount) a[std::size_t(line)].ImportAtStart = importAtStart;
    return;
  }
  if (line > d.SourceItemCount) return;
  if (d.SourceItemSize < d.SourceItemCount + linesAdded) {
    try {
      a.resize(std::size_t(d.SourceItemCount + linesAdded + 20));
    } catch (const std::bad_alloc&) {
      return;
    }
    d.SourceItemSize = int(a.size());
  }
  std::move_backward(a.begin() + line, a.begin() + d.SourceItemCount, a.begin() + d.SourceItemCount + linesAdded);
  const bool importAtStart = a[std::size_t(line + linesAdded)].ImportAtStart;
  for (int i = line; i < line + linesAdded; ++i) {
    a[std::size_t(i)] = ParsedLine();
    a[std::size_t(i)].ImportAtStart = importAtStart;
  }
  d.SourceItemCount += linesAdded;
}

int ScanAfterModification(ScanTarget t, TypingState& state, int line, int linesAdded, bool loading) {
  if (!t.isCode) return 0;
  state.ModifiedSinceUpdate = 1;
  if (linesAdded == 0 || loading) return 0;
  AdjustLineArray(t, line, linesAdded);
  if (linesAdded < 0) return RescanLines(t, line, line + 1);
  return RescanLines(t, line, line + linesAdded);
}

// Reports a change when the line just left parses differently, or when ScanCaretLine found one
// earlier that has not been reported yet.
int ScanAfterCaretMove(ScanTarget t, TypingState& state, int newLine) {
  state.CurrentLine = newLine;
  int changed = 0;
  if (state.CurrentLine != state.CurrentLineOld) {
    if (state.ModifiedSinceUpdate && RescanLine(t, state.CurrentLineOld)) {
      changed = 1;
      state.ModifiedSinceUpdate = 0;
      state.ParserDataChanged = 0;
    } else if (state.ParserDataChanged) {
      changed = 1;
      state.ParserDataChanged = 0;
    }
  }
  state.CurrentLineOld = state.CurrentLine;
  return changed;
}

// Parses the caret's line without waiting for the caret to leave it. The change is remembered in
// ParserDataChanged, so the next move to another line still reports it.
int ScanCaretLine(ScanTarget t, TypingState& state) {
  const int changed = RescanLine(t, state.CurrentLine);
  if (changed) state.ParserDataChanged = 1;
  return changed;
}

}  // namespace tw::ide
