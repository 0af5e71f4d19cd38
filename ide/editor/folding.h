// Fold levels and the block-structure markers of a source, computed from its scan result.
#pragma once
#include "foldview.h"
#include "parserdata.h"

#include <string>

namespace tw::ide {

// Markers that folding keeps.
enum FoldMarker : int {
  MarkerFoldLine = 0,
  MarkerFoldEnd = 1,
  MarkerFoldInnerEnd = 2,
  MarkerProcedureBack = 4,
  MarkerIssueFirst = 5,
  MarkerIssueLast = 10,
  MarkerInline = 11,
};

struct FoldOptions {
  bool isCode = true;
  // The procedure colour is on and differs from the background.
  bool procedureBackground = false;
};

// Lines 0-based; a negative first is 0, a negative or too large last is the last line.
void UpdateLineFolding(ParserData& data, FoldView& view, int first, int last, const FoldOptions& options);

// One line per editor line: "line level [H] m<markers>", for dumps and tests.
std::string DumpFolding(FoldView& view);

}  // namespace tw::ide
