#include "folding.h"

#include "editorsettings.h"
#include "keywords.h"
#include "scanner.h"

#include <algorithm>

namespace tw::ide {

namespace {

constexpr int kBase = 0x400;
constexpr int kHeader = 0x2000;

using Depths = std::array<std::int32_t, 3>;  // macro, procedure, inline

Depths lineDelta(const SourceItem* it) {
  Depths d{0, 0, 0};
  for (; it; it = it->Next) switch (it->Type) {
      case ItemMacro: ++d[0]; break;
      case ItemEndMacro: --d[0]; break;
      case ItemProcedure: ++d[1]; break;
      case ItemEndProcedure: --d[1]; break;
      case ItemInlineStart: ++d[2]; break;
      case ItemInlineEnd: --d[2]; break;
      default: break;
    }
  return d;
}

// A count summed backwards from a line reaches 1 exactly when the depth of unclosed openers,
// summed forwards with closers that have nothing to close ignored, is at least 1 there.
Depths nextDepths(const Depths& at, const Depths& delta) {
  Depths r;
  for (std::size_t k = 0; k < 3; ++k) r[k] = std::max(0, at[k] + delta[k]);
  return r;
}

const Depths& depthsAt(ParserData& d, int line) {
  if (d.BlockStates.size() < std::size_t(d.SourceItemCount) + 1) d.BlockStates.resize(std::size_t(d.SourceItemCount) + 1);
  if (d.BlockStatesValid <= 0) {
    d.BlockStates[0] = {0, 0, 0};
    d.BlockStatesValid = 0;
  }
  for (int k = d.BlockStatesValid; k < line; ++k)
    d.BlockStates[std::size_t(k) + 1] = nextDepths(d.BlockStates[std::size_t(k)], lineDelta(d.SourceItemArray[std::size_t(k)].First));
  d.BlockStatesValid = std::max(d.BlockStatesValid, line);
  return d.BlockStates[std::size_t(line)];
}

// The walk back from the line before `first` that ends at the macro the range starts in.
void walkBack(const ParserData& d, int first, int& inMacro, int& inProcedure, int& inInline) {
  int macro = 0, procedure = 0, inl = 0;
  bool procedureFixed = false, inlineFixed = false;
  inMacro = inProcedure = inInline = 0;
  for (int l = first - 1; l >= 0; --l) {
    const Depths delta = lineDelta(d.SourceItemArray[std::size_t(l)].First);
    macro += delta[0];
    if (!procedureFixed) {
      procedure += delta[1];
      if (procedure >= 1) inProcedure = 1, procedureFixed = true;
    }
    if (!inlineFixed) {
      inl += delta[2];
      if (inl >= 1) inInline = 1, inlineFixed = true;
    }
    if (macro >= 1) {
      inMacro = 1;
      inProcedure = 0;
      return;
    }
  }
}

void setMarker(FoldView& v, int line, std::uint32_t present, int marker, bool wanted, bool& changed) {
  if (bool(present & (1u << marker)) == wanted) return;
  if (wanted) v.AddMarker(line, marker);
  else v.DeleteMarker(line, marker);
  changed = true;
}

}  // namespace

void UpdateLineFolding(ParserData& d, FoldView& v, int first, int last, const FoldOptions& options) {
  if (!options.isCode) return;
  const int end = std::min(v.LineCount(), d.SourceItemCount) - 1;
  if (first < 0) first = 0;
  if (last < 0 || last > end) last = end;
  if (!editorSettings().EnableFolding || !d.HasLineArray || d.SourceItemArray.empty() || end < 0 || first > end) return;
  const KeywordTables& kt = keywordTables();
  const std::vector<IssueDefinition>& issues = issueDefinitions();

  int level = first == 0 ? kBase : v.FoldLevel(first) & ~kHeader;
  int inMacro = 0, inProcedure = 0, inInline = 0;
  const Depths start = depthsAt(d, first);
  if (start[0] >= 1) {
    walkBack(d, first, inMacro, inProcedure, inInline);
  } else {
    inProcedure = start[1] >= 1;
    inInline = start[2] >= 1;
  }

  bool repaint = false;
  for (int i = first; i <= end; ++i) {
    const int levelBefore = level;
    int header = 0, procedureLine = inProcedure, inlineLine = inInline, issueMarker = -1, bestPriority = 5;
    const SourceItem* firstItem = d.SourceItemArray[std::size_t(i)].First;
    for (const SourceItem* it = firstItem; it; it = it->Next) {
      if (!inMacro) switch (it->Type) {
          case ItemFoldStart: ++level, header = kHeader; break;
          case ItemFoldEnd: level = std::max(kBase, level - 1); break;
          case ItemProcedure: procedureLine = inProcedure = 1; break;
          case ItemEndProcedure: inProcedure = 0; break;
          case ItemInlineStart: inInline = 1; break;
          case ItemInlineEnd: inlineLine = inInline = 0; break;
          default: break;
        }
      if (it->Type == ItemMacro) {
        inMacro = 1;
      } else if (it->Type == ItemEndMacro) {
        inMacro = 0;
        if (kt.endMacroIsEndWord) level = std::max(kBase, level - 1);
      } else if (it->Type == ItemIssue) {
        const int n = it->NumericData;
        if (n >= 0 && n < int(issues.size()) && issues[std::size_t(n)].Marker >= 0) {
          const IssueDefinition& def = issues[std::size_t(n)];
          if (issueMarker == -1 || def.Priority < bestPriority) issueMarker = def.Marker, bestPriority = def.Priority;
        }
      }
    }
    // The cache of block depths grows along with the pass.
    if (i == d.BlockStatesValid && i + 1 < int(d.BlockStates.size()))
      d.BlockStates[std::size_t(i) + 1] = nextDepths(d.BlockStates[std::size_t(i)], lineDelta(firstItem)), ++d.BlockStatesValid;

    if (v.FoldLevel(i) != (levelBefore | header)) v.SetFoldLevel(i, levelBefore | header);
    const std::uint32_t markers = v.MarkersOnLine(i);
    for (int m = MarkerIssueFirst; m <= MarkerIssueLast; ++m) setMarker(v, i, markers, m, m == issueMarker, repaint);
    setMarker(v, i, markers, MarkerProcedureBack, options.procedureBackground && procedureLine, repaint);
    setMarker(v, i, markers, MarkerInline, inlineLine != 0, repaint);
    bool line0 = false, end1 = false, end2 = false;
    if (header) line0 = level == levelBefore && levelBefore > kBase;
    else if (levelBefore == kBase) {
    } else if (level >= levelBefore) line0 = true;
    else if (level > kBase) end2 = true;
    else end1 = true;
    bool guides = false;
    setMarker(v, i, markers, MarkerFoldLine, line0, guides);
    setMarker(v, i, markers, MarkerFoldEnd, end1, guides);
    setMarker(v, i, markers, MarkerFoldInnerEnd, end2, guides);
    if (!v.LineVisible(i)) {
      const int parent = v.FoldParent(i);
      if (parent < 0 || (v.LineVisible(parent) && v.FoldExpanded(parent))) v.ShowLine(i);
    }
    if (i >= last + 2 && i + 1 <= end && level == (v.FoldLevel(i + 1) & ~kHeader)) break;
  }
  if (repaint) v.Repaint();
}

std::string DumpFolding(FoldView& v) {
  std::string out;
  for (int l = 0; l < v.LineCount(); ++l) {
    const int level = v.FoldLevel(l);
    out += std::to_string(l + 1) + " " + std::to_string(level & 0x0FFF) + (level & kHeader ? " H" : "") + " m";
    const std::uint32_t m = v.MarkersOnLine(l);
    bool any = false;
    for (int k = 0; k < 32; ++k)
      if (m & (1u << k)) out += (any ? "," : "") + std::to_string(k), any = true;
    if (!any) out += "-";
    out += "\n";
  }
  return out;
}

}  // namespace tw::ide
