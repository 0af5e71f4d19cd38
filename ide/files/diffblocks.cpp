/*
 * Turns the runs of a text diff into two lists of display blocks with equal line totals, then
 * turns one such list into text, markers and margin numbers. Added or deleted lines face filler on
 * the other side, so a display line has the same index in both halves. Blocks carry the runs'
 * pointers without copying the text, so that text must live until the side view is built.
 */
#include "diffblocks.h"

namespace tw::ide {
namespace {

void AddLines(std::vector<DiffBlock>& side, const DiffRun& run, int kind) {
  side.push_back(DiffBlock{run.start, run.bytes, run.count, kind});
}

void AddFiller(std::vector<DiffBlock>& side, std::int32_t lines) {
  if (lines > 0) side.push_back(DiffBlock{nullptr, 2 * std::int64_t(lines), lines, DiffFiller});
}

}  // namespace

DiffBlocks BuildDiffBlocks(const DiffContext& context) {
  DiffBlocks blocks;
  if (context.linesA.empty() && context.linesB.empty()) {
    AddFiller(blocks.a, 1);
    AddFiller(blocks.b, 1);
    return blocks;
  }
  const std::vector<DiffRun>& runs = context.runs;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const DiffRun& run = runs[r];
    if (run.kind == DiffSame) {
      AddLines(blocks.a, run, DiffBlockSame);
      AddLines(blocks.b, run, DiffBlockSame);
      continue;
    }
    // A deleted run next to an added one, in either order, counts as one change. With 5 deleted
    // and 3 added lines, side b gets 2 filler lines, while the call for side a passes -2 and adds
    // nothing.
    const bool paired = r + 1 < runs.size() && runs[r + 1].kind != DiffSame && runs[r + 1].kind != run.kind;
    if (paired) {
      const DiffRun& deleted = run.kind == DiffDeleted ? run : runs[r + 1];
      const DiffRun& added = run.kind == DiffAdded ? run : runs[r + 1];
      AddLines(blocks.a, deleted, DiffChanged);
      AddLines(blocks.b, added, DiffChanged);
      AddFiller(blocks.a, added.count - deleted.count);
      AddFiller(blocks.b, deleted.count - added.count);
      ++r;
    } else if (run.kind == DiffAdded) {
      AddFiller(blocks.a, run.count);
      AddLines(blocks.b, run, DiffBlockAdded);
    } else {
      AddLines(blocks.a, run, DiffBlockDeleted);
      AddFiller(blocks.b, run.count);
    }
  }
  return blocks;
}

DiffSideView BuildDiffSideView(const std::vector<DiffBlock>& blocks, bool swapped) {
  DiffSideView view;
  std::int64_t bytes = 0, lines = 0;
  for (const DiffBlock& b : blocks) {
    bytes += b.byteLength;
    lines += b.lineCount;
  }
  view.text.reserve(std::size_t(bytes));
  view.lines.reserve(std::size_t(lines));
  std::int32_t number = 0;
  int previousKind = -1;
  for (const DiffBlock& b : blocks) {
    if (b.text) view.text.append(b.text, std::size_t(b.byteLength));
    else
      for (std::int32_t i = 0; i < b.lineCount; ++i) view.text.append("\r\n");
    int kind = b.kind;
    if (swapped && kind == DiffBlockAdded) kind = DiffBlockDeleted;
    else if (swapped && kind == DiffBlockDeleted) kind = DiffBlockAdded;
    // Index of the block's first line, valid only if the block adds at least one; hence the
    // lineCount test below.
    const std::size_t first = view.lines.size();
    for (std::int32_t i = 0; i < b.lineCount; ++i) {
      DiffDisplayLine line;
      // An added line gets bits 2 and 7, the value 132; unchanged lines get none.
      if (kind != DiffBlockSame) line.markers = 1u << kind | 1u << (kind + 5);
      if (kind != DiffFiller) line.number = ++number;
      view.lines.push_back(line);
    }
    // The filler that evens out a changed pair belongs to that difference.
    if (kind != DiffBlockSame && !(kind == DiffFiller && previousKind == DiffChanged) && b.lineCount > 0)
      view.lines[first].markers |= 1u << kDiffJumpMarker;
    previousKind = kind;
  }
  return view;
}

}  // namespace tw::ide
