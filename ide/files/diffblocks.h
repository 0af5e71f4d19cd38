// What the compare window shows of a diff: the display blocks of both sides and, per side, the
// display text with each line's markers and margin number. No window needed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "diff.h"

namespace tw::ide {

enum DiffBlockKind : int { DiffFiller = 0, DiffBlockSame = 1, DiffBlockAdded = 2, DiffBlockDeleted = 3, DiffChanged = 4 };

// Marker numbers: backgrounds 0-4 (the kind), symbols 5-9 (kind + 5), 10 the first line of a
// difference block.
constexpr int kDiffJumpMarker = 10;

struct DiffBlock {
  const char* text = nullptr;  // none for a filler block
  std::int64_t byteLength = 0;  // a filler block: 2 per line
  std::int32_t lineCount = 0;
  int kind = DiffFiller;
};

struct DiffBlocks {
  std::vector<DiffBlock> a, b;
};

// The runs of DiffTexts (on A and B) as two aligned block lists; two empty texts give one
// filler line on each side.
DiffBlocks BuildDiffBlocks(const DiffContext& context);

struct DiffDisplayLine {
  std::uint32_t markers = 0;  // bit n: marker n
  std::int32_t number = 0;    // margin number, 0 for none (fillers)
};

struct DiffSideView {
  std::string text;  // the blocks' bytes, "\r\n" per filler line
  std::vector<DiffDisplayLine> lines;
};

// swapped exchanges the added and deleted kinds, as the side stands on the other half.
DiffSideView BuildDiffSideView(const std::vector<DiffBlock>& blocks, bool swapped);

}  // namespace tw::ide
