#include "folding.h"

#include "editorsettings.h"
#include "keywords.h"
#include "scanner.h"

#include <algorithm>

namespace tw::ide {

namespace {

constexpr int kBase = 0x400;
constexpr int kHeader = 0x2000;

using States = std::array<std::int32_t, 3>;  // in a macro, in a procedure, in an inline block

// The block states after a line's items, by the same rules as the folding pass.
States stepStates(States s, const SourceItem* it) {
  for (; it; it = it->Next) {
    if (!s[0]) switch (it->Type) {
        case ItemProcedure: s[1] = 1; break;
        case ItemEndProcedure: s[1] = 0; break;
        case ItemInlineStart: s[2] = 1; break;
        case ItemInlineEnd: s[2] = 0; break;
        default: break;
      }
    if (it->Type == ItemMacro) s[0] = 1;
    else if (it->Type == ItemEndMacro) s[0] = 0;
  }
  return s;
}

// The states at the start of a line as a pass from line 0 reaches them, from the cache.
States statesAt(ParserData& d, int line) {
  if (d.BlockStates.size() < std::size_t(d.SourceItemCount) + 1) d.BlockStates.resize(std::size_t(d.SourceItemCount) + 1);
  if (d.BlockStatesValid <= 0) {
    d.BlockStates[0] = {0, 0, 0};
    d.BlockStatesValid = 0;
  }
  for (int k = d.BlockStatesValid; k < line; ++k)
    d.BlockStates[std::size_t(k) + 1] = stepStates(d.BlockStates[std::size_t(k)], d.SourceItemArray[std::size_t(k)].First);
  d.BlockStatesValid = std::max(d.BlockStatesValid, line);
  return d.BlockStates[std::size_t(line)];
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
  // The states a pass from line 0 has here: a count summed backwards over the items above
  // disagrees with the pass for unclosed blocks, and a refold would then differ from a whole one.
  const States start = statesAt(d, first);
  int inMacro = start[0], inProcedure = start[1], inInline = start[2];

  bool repaint = false;
  for (int i = first; i <= end; ++i) {
    const int levelBefore = level;
    int header = 0, procedureLine = inProcedure, inlineLine = inInline, issueMarker = -1, bestPriority = 5;
    for (const SourceItem* it = d.SourceItemArray[std::size_t(i)].First; it; it = it->Next) {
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
    // The states after the line: what the last pass stored for the next line decides, with the
    // stored level, whether the pass may stop there.
    const States after{inMacro, inProcedure, inInline};
    bool statesAgree = true;
    if (i + 1 < int(d.BlockStates.size())) {
      statesAgree = d.BlockStates[std::size_t(i) + 1] == after;
      d.BlockStates[std::size_t(i) + 1] = after;
      if (d.BlockStatesValid == i) d.BlockStatesValid = i + 1;
    }

    v.SetFoldLevel(i, levelBefore | header);  // an equal level changes nothing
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
    if (i >= last + 2 && i + 1 <= end && level == (v.FoldLevel(i + 1) & ~kHeader) && statesAgree) break;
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
