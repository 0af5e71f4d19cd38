/*
 * Does the editor's work on blocks and lines of the active source: folding, marks for braces,
 * keywords and repeated words, line commands, case changes, and selecting outwards block by block.
 * The line commands share a frame that turns the selection into lines, makes the edits one undo
 * step and selects the lines again. Keyword marks and jumps rescan the caret line before they look
 * anything up, because they depend on parser data that fits the text. The last repeat search and
 * the steps of the block selection are remembered between calls.
 */
#include "blockcommands.h"

#include "blockwalks.h"
#include "colortable.h"
#include "editorhooks.h"
#include "editorsettings.h"
#include "encoding.h"
#include "folding.h"
#include "indentation.h"
#include "keywords.h"
#include "linecommands.h"
#include "operations.h"
#include "qv.h"
#include "scanner.h"
#include "sourceeditor.h"
#include "sourcescan.h"
#include "texthelpers.h"

#include <cctype>
#include <climits>

namespace tw::ide {

namespace {

// The component notifies and redraws at every change and answers one line a message: the
// view asks once whether a line is hidden, skips runs of lines without markers in one
// question, and adds a line's markers in one change.
class EditorFoldView : public FoldView {
 public:
  // Finding the next marked line walks the lines below: worth it for a pass over the whole text.
  EditorFoldView(ScintillaEditor& e, bool skipUnmarkedRuns)
      : e_(e), allVisible_(e.AllLinesVisible()), skipRuns_(skipUnmarkedRuns) {}
  // Writes the markers collected for the last line, which no later call would send.
  ~EditorFoldView() override { flush(); }
  int LineCount() override { return e_.LineCount(); }
  int FoldLevel(int line) override {
    // Collected markers go out before the editor is asked or changed, so it sees the steps in the
    // order they were made.
    flush();
    return e_.FoldLevel(line);
  }
  // The component changes nothing for an equal level.
  void SetFoldLevel(int line, int level) override {
    flush();
    e_.SetFoldLevel(line, level);
  }
  std::uint32_t MarkersOnLine(int line) override {
    flush();
    if (line >= unmarkedFrom_ && line < nextMarked_) return 0;
    const std::uint32_t m = e_.MarkersOnLine(line);
    if (!m && skipRuns_) {
      const int next = e_.NextMarkerLine(line + 1, ~0u);
      unmarkedFrom_ = line + 1;
      nextMarked_ = next < 0 ? INT_MAX : next;
    }
    return m;
  }
  void AddMarker(int line, int marker) override {
    // Markers for one line gather in a mask until another line comes: markers 3 and 5 make 8 + 32
    // = 40 and one message.
    if (line != pendingLine_) flush();
    pendingLine_ = line;
    pending_ |= 1u << marker;
    // The line is no longer empty, so the known range now begins behind it. Lines before it drop
    // out of the range too and are simply asked for again.
    if (line >= unmarkedFrom_ && line < nextMarked_) unmarkedFrom_ = line + 1;
  }
  // The range of unmarked lines stays true, since a deletion cannot add a marker.
  void DeleteMarker(int line, int marker) override {
    flush();
    e_.DeleteMarker(line, marker);
  }
  // The value read at construction holds for the view's whole life, because this view shows lines
  // and has no way to hide one.
  bool LineVisible(int line) override { return allVisible_ || e_.LineVisible(line); }
  void ShowLine(int line) override { e_.ShowLines(line, line); }
  int FoldParent(int line) override { return e_.FoldParent(line); }
  bool FoldExpanded(int line) override { return e_.FoldExpanded(line); }
  // The component repaints the lines whose markers change.
  void Repaint() override { flush(); }

 private:
  void flush() {
    if (pending_) e_.AddMarkers(pendingLine_, pending_);
    pending_ = 0;
    pendingLine_ = -1;
  }
  ScintillaEditor& e_;
  const bool allVisible_, skipRuns_;
  int unmarkedFrom_ = 0, nextMarked_ = 0;  // lines in [from, next) hold no marker
  int pendingLine_ = -1;
  std::uint32_t pending_ = 0;
};

bool usable(const SourceFile* s) { return s && s->EditorGadget && s != ProjectInfoSource; }
bool codeSource(const SourceFile* s) { return usable(s) && s->IsCode; }

// The colour-table entries of the marks.
struct MarkColors {
  bool GoodBraceEnabled, BadBraceEnabled, SelectionRepeatEnabled, ProcedureBackActive;
  int GoodBraceColor, BadBraceColor;
};
MarkColors markColors() {
  const ColorTable& t = colorTable();
  auto entry = [&](int i) -> const ColorEntry& { return t[std::size_t(i)]; };
  // A procedure background equal to the normal background would not be seen, so it counts as
  // inactive.
  return {entry(GoodBraceColor).Enabled != 0, entry(BadBraceColor).Enabled != 0, entry(SelectionRepeatColor).Enabled != 0,
          entry(ProcedureBackColor).Enabled != 0 && entry(ProcedureBackColor).DisplayValue != entry(BackgroundColor).DisplayValue,
          entry(GoodBraceColor).DisplayValue, entry(BadBraceColor).DisplayValue};
}

// The selected lines (0-based): a selection over several lines that ends in column 1 leaves
// out its last line.
void selectedLines(int& first, int& last) {
  int l1 = 1, c1 = 1, l2 = 1, c2 = 1;
  GetSelectionRange(&l1, &c1, &l2, &c2);
  if (l2 > l1 && c2 == 1) --l2;
  first = l1 - 1, last = l2 - 1;
}

void rescanRange(SourceFile& s, int first, int last) {
  ScintillaEditor e = EditorOf(s);
  // Folding, procedure browser and variable viewer are refreshed just when the scan reports a
  // difference, which spares them edits without effect on the parser data.
  if (RescanLines({s.Parser, e, s.IsCode != 0}, first, last)) {
    UpdateLineFolding(s, first, last);
    editorHost().UpdateProcedureBrowser(-1);
    editorHost().UpdateVariableViewer();
  }
}

// The shared frame: range, one undo action around the lines that change, rescan, reselect.
template <class Change>
void lineCommand(bool plainTextToo, bool rescan, bool flush, Change change) {
  // plainTextToo admits sources that are not code, rescan updates the parser data after a change,
  // and flush lets waiting events run before the lines are selected again.
  SourceFile* s = ActiveSource;
  if (!usable(s) || (!s->IsCode && !plainTextToo)) return;
  int first = 0, last = 0;
  selectedLines(first, last);
  ScintillaEditor e = EditorOf(*s);
  e.BeginUndoAction();
  // The change reports how much it wrote; 0 skips the rescan. The selection is set again in both
  // cases.
  const int written = change(e, first, last);
  e.EndUndoAction();
  if (rescan && written) rescanRange(*s, first, last);
  if (flush) editorHost().FlushEvents();
  SelectLineRange(first + 1, 1, last + 1, -1);
}

// The selection examined last. The start value -2 matches no position and differs from -1, which
// callers pass to force a search. The filled flag tells whether there are marks to clear.
struct RepeatCache {
  std::intptr_t start = -2, end = -2;
  bool filled = false;
} repeats;

// The nested selections of one source. current is the entry now selected, or -1 without a history.
// Entry 1 is the first one applied, and entry 0 is what deselecting returns to. The flag reports a
// selection made by these commands.
struct BlockHistory {
  std::vector<PositionRange> entries;
  int current = -1;
  SourceFile* source = nullptr;
  int flag = 0;
} history;

// Differing ASCII bytes are settled on the spot. The first difference involving a byte from 0x80
// up hands the whole text to a Unicode comparison, so "É" equals "é". The two texts must have the
// same number of bytes, as n holds for both.
bool equalIgnoringCase(const char* a, const char* b, std::intptr_t n) {
  bool ascii = true;
  for (std::intptr_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if (x >= 0x80 || y >= 0x80) {
      ascii = false;
      break;
    }
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  if (ascii) return true;
  return QString::fromUtf8(a, n).compare(QString::fromUtf8(b, n), Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---- hooks -------------------------------------------------------------------------------

void UpdateLineFolding(SourceFile& source, int firstLine, int lastLine) {
  if (!usable(&source)) return;
  ScintillaEditor e = EditorOf(source);
  // A range such as 0 to -1 means the whole text; just this pass sets the backspace option and
  // lets the view skip unmarked runs.
  const bool whole = firstLine <= 0 && lastLine < 0;
  if (whole) e.SetBackspaceUnindents(editorSettings().BackspaceUnindent != 0);
  EditorFoldView view(e, whole);
  // A whole pass touches the margin of every line: one repaint at its end instead.
  if (whole) e.SetRepaints(false);
  UpdateLineFolding(source.Parser, view, firstLine, lastLine, {source.IsCode != 0, markColors().ProcedureBackActive});
  if (whole) e.SetRepaints(true);
}

void HighlightBraces(std::intptr_t position, int) {
  const EditorSettings& st = editorSettings();
  const MarkColors c = markColors();
  SourceFile* s = ActiveSource;
  if (!st.EnableBraceMatch || !(c.GoodBraceEnabled || c.BadBraceEnabled) || !codeSource(s)) return;
  ScintillaEditor e = EditorOf(*s);
  const BraceMatch m = FindBracePartner(e, true, position);
  if (m.state == BraceMatch::Good && c.GoodBraceEnabled) {
    // Good and mismatched pairs are drawn with the same style, so its colour is set before the
    // highlight.
    e.StyleSetFore(34, c.GoodBraceColor);
    e.BraceHighlight(m.brace, m.partner);
  } else if (m.state == BraceMatch::Mismatch && c.BadBraceEnabled) {
    e.StyleSetFore(34, c.BadBraceColor);
    e.BraceHighlight(m.brace, m.partner);
  } else if (m.state == BraceMatch::Unmatched && c.BadBraceEnabled) {
    e.BraceBadLight(m.brace);
  } else {
    // Position -1 removes the earlier mark. A pair whose colour is switched off also ends up here.
    e.BraceBadLight(-1);
  }
}

void HighlightKeywordMatches(std::intptr_t position, int selectionEmpty) {
  SourceFile* s = ActiveSource;
  if (!usable(s)) return;
  ScintillaEditor e = EditorOf(*s);
  const std::intptr_t length = e.Length();
  // The old marks go before the conditions below are checked, so leaving early still takes them
  // away. Indicator 0 holds good matches and indicator 1 bad ones.
  for (int i = 0; i < 2; ++i) {
    e.SetIndicatorCurrent(i);
    e.IndicatorClearRange(0, length);
  }
  e.SetHighlightGuide(0);
  const MarkColors c = markColors();
  const int line = e.LineFromPosition(position);
  if (!editorSettings().EnableKeywordMatch || !selectionEmpty || !s->IsCode || !(c.GoodBraceEnabled || c.BadBraceEnabled) ||
      IsLongLine(e, line) || IsPositionInCommentOrString(position))
    return;
  const std::intptr_t lineStart = e.PositionFromLine(line);
  const QString text = DecodeEditorBytes(e.LineBytes(line));
  if (text.isEmpty()) return;
  // A caret behind the last character is moved onto it: in a line of 5 units, index 5 becomes 4.
  int index = std::min<int>(e.CountCodeUnits(lineStart, position), int(text.size()) - 1);
  int ws = 0, we = 0;
  if (!FindWordBounds(text, int(text.size()), index, ws, we, 0)) return;
  const QString word = text.mid(ws, we - ws + 1);
  if (!FindKeyword(word)) return;
  if (RescanLine({s->Parser, e, true}, line)) {
    UpdateLineFolding(*s, line, line + 2);
    s->ParserDataChanged = 1;
  }
  // Parser items are placed by bytes, not UTF-16 units. In UTF-8, a word behind "é " starts at
  // unit 2 but at byte 3.
  const int byteColumn = int(EncodeEditorText(text.left(ws)).size());
  const int byteLength = int(EncodeEditorText(word).size());
  SourceItem* item = FindItemAtColumn(s->Parser, line, byteColumn);
  // The spelling alone is not enough, as the scanner may have classed the same word as something
  // else.
  if (!item || item->Type != ItemKeyword) return;
  const KeywordMarks m = CollectKeywordMatches(s->Parser, line, item);
  auto fill = [&](int indicator, const BlockItem& b) {
    e.SetIndicatorCurrent(indicator);
    e.IndicatorFillRange(e.PositionFromLine(b.line) + b.item->Position, b.item->Length);
  };
  if (c.GoodBraceEnabled)
    for (const BlockItem& b : m.good) fill(0, b);
  if (c.BadBraceEnabled)
    for (const BlockItem& b : m.bad) fill(1, b);
  // The word at the caret gets its own mark, and the good result wins if its colour is enabled.
  const int wordIndicator = m.isGood && c.GoodBraceEnabled ? 0 : m.isBad && c.BadBraceEnabled ? 1 : -1;
  if (wordIndicator >= 0) {
    e.SetIndicatorCurrent(wordIndicator);
    e.IndicatorFillRange(lineStart + byteColumn, byteLength);
  }
}

void HighlightSelectionRepeats(std::intptr_t start, std::intptr_t end) {
  SourceFile* s = ActiveSource;
  if (!usable(s)) return;
  // An unchanged selection keeps its marks without a new search; a start of -1 gets past this test
  // and reads the selection from the editor.
  if (start != -1 && start == repeats.start && end == repeats.end) return;
  ScintillaEditor e = EditorOf(*s);
  if (start == -1) start = e.SelectionStart(), end = e.SelectionEnd();
  e.SetIndicatorCurrent(2);
  const std::intptr_t length = e.Length();
  if (repeats.filled) e.IndicatorClearRange(0, length);
  repeats = {start, end, false};
  if (!markColors().SelectionRepeatEnabled || start >= end) return;
  // Just a selection that is exactly one whole word is searched for: "count" selected inside
  // "counter" marks nothing.
  if (e.WordStart(end, true) != start || e.WordEnd(start, true) != end) return;
  const char* text = e.CharacterPointer();
  if (!text) return;
  const std::intptr_t n = end - start;
  const QByteArray selected(text + start, qsizetype(n));
  // The bound keeps the comparison inside the text: with 10 bytes and a word of 3 the last start
  // is 7. A mismatch moves on by one byte, a match by the whole length, even when it turns out to
  // be part of a longer word.
  for (std::intptr_t i = 0; i + n <= length;) {
    if (!equalIgnoringCase(text + i, selected.constData(), n)) {
      ++i;
      continue;
    }
    // The selection itself is left out, and a hit must have word limits on both sides.
    if (i != start && e.WordStart(i + n, true) == i && e.WordEnd(i, true) == i + n) {
      e.IndicatorFillRange(i, n);
      repeats.filled = true;
    }
    i += n;
  }
}

// Reading lowers the flag, so a selection made by the block commands is reported once.
int TakeBlockSelectionFlag() {
  const int f = history.flag;
  history.flag = 0;
  return f;
}

// The flag is left as it is; TakeBlockSelectionFlag is the one place that lowers it.
void ClearBlockSelectionHistory() {
  history.entries.clear();
  history.current = -1;
  history.source = nullptr;
}

void IndentLines(int firstLine, int lastLine) {
  SourceFile* s = ActiveSource;
  if (!codeSource(s)) return;
  ScintillaEditor e = EditorOf(*s);
  IndentLines(e, firstLine, lastLine, editorSettings(),
              [&](int l) { return (e.MarkersOnLine(l) & (1u << MarkerInline)) != 0; });
}

// ---- commands ----------------------------------------------------------------------------

void UpdateCodeMode(SourceFile& source) {
  if (!usable(&source)) return;
  if (source.IsCode) {
    // The order matters: folding is worked out from the parser data that the scan has just
    // produced.
    ScanSourceWhole(source);
    IndexSource(source);
    UpdateLineFolding(source, 0, -1);
    return;
  }
  // A source that stops being code loses its parser data first, then its folds, the listed markers
  // and the keyword marks. Markers 11 to 14, 22 and 24 are not listed and stay.
  FreeParserData(source.Parser);
  ScintillaEditor e = EditorOf(source);
  // Lines are shown while their folds still exist to be opened.
  for (int l = 0; l < e.LineCount(); ++l) e.EnsureVisible(l);
  for (int l = 0; l < e.LineCount(); ++l) e.SetFoldLevel(l, kFoldBaseLevel);
  for (int m : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 16, 17, 18, 19, 20, 21, 23, 25, 26, 27, 28, 29, 30, 31}) e.DeleteAllMarkers(m);
  for (int i = 0; i < 2; ++i) {
    e.SetIndicatorCurrent(i);
    e.IndicatorClearRange(0, e.Length());
  }
}

void InsertCommentInSelection() {
  lineCommand(false, true, false, [](ScintillaEditor& e, int f, int l) { return CommentLines(e, f, l); });
}
void RemoveCommentFromSelection() {
  lineCommand(false, true, false, [](ScintillaEditor& e, int f, int l) { return UncommentLines(e, f, l); });
}
void FormatIndentation() {
  lineCommand(false, true, true, [](ScintillaEditor& e, int f, int l) {
    return IndentLines(e, f, l, editorSettings(), [&](int line) { return (e.MarkersOnLine(line) & (1u << MarkerInline)) != 0; });
  });
}
void IndentSelection() {
  // Indenting and unindenting also work in plain text, unlike the comment commands and the
  // indentation format.
  lineCommand(true, true, true, [](ScintillaEditor& e, int f, int l) { return IndentLineRange(e, f, l, editorSettings()); });
}
void UnindentSelection() {
  lineCommand(true, true, true, [](ScintillaEditor& e, int f, int l) { return UnindentLineRange(e, f, l, editorSettings()); });
}
void ShiftComments(int direction) {
  int first = 0, last = 0;
  if (!codeSource(ActiveSource)) return;
  selectedLines(first, last);
  // Comments are shifted as a group, so a selection within one line does nothing.
  if (last <= first) return;
  lineCommand(false, false, true, [&](ScintillaEditor& e, int f, int l) {
    return ShiftCommentLines(e, f, l, direction > 0 ? 1 : -1, editorSettings());
  });
}

void PasteAsComment() {
  if (!usable(ActiveSource)) return;
  const QString text = CommentedClipboardText(qv::GetClipboardText());
  if (!text.isEmpty()) InsertTextAtCursor(text, 0);
}

void ChangeSelectionCase(int mode) {
  SourceFile* s = ActiveSource;
  if (!usable(s) || s->Form) return;
  ScintillaEditor e = EditorOf(*s);
  const std::intptr_t caret = e.CurrentPosition(), anchor = e.Anchor();
  std::intptr_t start = e.SelectionStart(), end = e.SelectionEnd();
  // Without a selection the word at the caret is used. Mode 3 widens even an existing selection to
  // whole words and then stops, leaving them selected.
  if (start == end || mode == 3) {
    const std::intptr_t ws = e.WordStart(start, true), we = e.WordEnd(end, true);
    if (ws < we) {
      e.SetSelection(ws, we);
      start = ws, end = we;
    }
  }
  if (start == end || mode == 3) return;
  e.BeginUndoAction();
  // Modes 0 and 1 use the editor's own commands. Other modes invert the case on decoded text, so
  // that letters of several bytes are treated as one character.
  if (mode == 0) e.UpperCase();
  else if (mode == 1) e.LowerCase();
  else e.ReplaceSelection(EncodeEditorText(InvertCase(DecodeEditorBytes(e.TextRange(start, end)))));
  e.EndUndoAction();
  // Anchor and caret go back to where they were, which keeps the selection's direction and drops
  // the word selected above.
  e.SetSelection(anchor, caret);
}

void SelectSurroundingBlock() {
  SourceFile* s = ActiveSource;
  if (!codeSource(s)) return;
  ScintillaEditor e = EditorOf(*s);
  // The steps belong to one source, and positions from another would point at unrelated text.
  // Within a source the list is built once and reused until it is cleared.
  if (history.source != s) ClearBlockSelectionHistory();
  if (history.entries.empty()) {
    history.entries = BuildBlockSelections(s->Parser, e, e.SelectionStart(), e.SelectionEnd());
    history.current = 0;
    history.source = s;
  }
  // The outermost block has been reached: with three entries and current at 2 there is no further
  // step.
  if (history.current + 1 >= int(history.entries.size())) return;
  const PositionRange r = history.entries[std::size_t(++history.current)];
  // Waiting events are handled before the flag is raised, so that an older selection change does
  // not use it up. It must be up before the selection is set.
  editorHost().FlushEvents();
  history.flag = 1;
  // The block's end becomes the anchor and its start gets the caret.
  e.SetSelection(r.second, r.first);
  editorHost().UpdateCursorPositionStatus();
  // A block that begins on the top line is scrolled down by three lines, so that some text before
  // it can be seen.
  if (e.FirstVisibleLine() == e.LineFromPosition(r.first)) e.LineScroll(0, -3);
}

void DeselectBlock() {
  SourceFile* s = ActiveSource;
  if (!codeSource(s) || history.source != s || history.current <= 0) return;
  const PositionRange r = history.entries[std::size_t(--history.current)];
  editorHost().FlushEvents();
  history.flag = 1;
  ScintillaEditor e = EditorOf(*s);
  // Back at entry 0 the caret stands at the end, while the larger blocks have it at their start.
  if (history.current == 0) e.SetSelection(r.first, r.second);
  else e.SetSelection(r.second, r.first);
  editorHost().UpdateCursorPositionStatus();
}

void JumpToMatchingKeyword() {
  SourceFile* s = ActiveSource;
  if (!codeSource(s)) return;
  ScintillaEditor e = EditorOf(*s);
  editorHost().UpdateCursorPositionStatus();
  // Brings CurrentColumnChars up to date, which is used below to find the word under the caret.
  UpdateCursorPosition(s);
  const std::intptr_t caret = e.CurrentPosition();
  if (e.SelectionStart() != e.SelectionEnd() || IsPositionInCommentOrString(caret)) return;
  const int line = e.LineFromPosition(caret);
  const QString text = DecodeEditorBytes(e.LineBytes(line));
  if (text.isEmpty()) return;
  int ws = 0, we = 0;
  const int index = std::min<int>(s->CurrentColumnChars - 1, int(text.size()) - 1);
  if (!FindWordBounds(text, int(text.size()), index, ws, we, 0)) return;
  const QString word = text.mid(ws, we - ws + 1);
  if (!FindKeyword(word)) return;
  if (RescanLine({s->Parser, e, true}, line)) {
    UpdateLineFolding(*s, line, line + 3);
    editorHost().UpdateProcedureBrowser(-1);
    editorHost().UpdateVariableViewer();
    // Browser and viewer have just been refreshed, so the notes that they are behind are cleared.
    s->ModifiedSinceUpdate = 0;
    s->ParserDataChanged = 0;
  }
  const int byteColumn = int(EncodeEditorText(text.left(ws)).size());
  SourceItem* item = FindItemAtColumn(s->Parser, line, byteColumn);
  if (!item || item->Type != ItemKeyword) return;
  // The search is given the keyword's end in bytes, its byte column plus its encoded length.
  // Without a target the caret stays where it is.
  const BlockItem target = FindJumpTarget(s->Parser, line, item, byteColumn + int(EncodeEditorText(word).size()));
  if (!target.item) return;
  e.GoToPosition(e.PositionFromLine(target.line) + target.item->Position);
  // The target may lie in a closed fold, which is opened so that the caret can be seen.
  e.EnsureVisible(target.line);
  editorHost().UpdateCursorPositionStatus();
}

}  // namespace tw::ide
