/*
 * Carries out the editor commands, mostly on the active source, through a light ScintillaEditor
 * made from the gadget number for each call. Scintilla counts lines and bytes from 0, while the
 * source's Current fields and the selection calls count from 1, so values are shifted by one in
 * between. UpdateCursorPosition fills those fields from the caret and must run before code that
 * reads them, such as the word lookup. Texts pass through the encoding helpers, since columns
 * count characters and positions count bytes.
 */
#include "operations.h"

#include "editorsettings.h"
#include "numbers.h"
#include "encoding.h"
#include "gui/scintilla.h"
#include "qv.h"
#include "sourceeditor.h"
#include "texthelpers.h"

#include <QApplication>
#include <QWidget>

namespace tw::ide {
namespace {

// The same number that a Ctrl click in the margin toggles.
constexpr int kUserMarker = 22;
constexpr int kInlineBlockMarker = 11;

// The active source's editor; gadget 0 (every call does nothing) without one.
ScintillaEditor active() { return ScintillaEditor(ActiveSource ? ActiveSource->EditorGadget : 0); }
// Needed wherever ActiveSource's fields are read or a result must differ without an editor; plain
// commands can rely on active() alone.
bool hasEditor() { return ActiveSource && ActiveSource->EditorGadget; }

const SourceFile* orActive(const SourceFile* source) { return source ? source : ActiveSource; }

// Sets EditorLoading for a scope, early returns included. The end writes 0 and not the former
// value, so these scopes must not be nested.
struct Loading {
  Loading() { EditorLoading = 1; }
  ~Loading() { EditorLoading = 0; }
};

// The position of a 0-based character column on a line; a column inside a surrogate pair
// goes after it, one past the text stays at the line's end.
std::intptr_t positionOfColumn(ScintillaEditor& e, int line, int column) {
  // For a line at byte 10 holding "äbc" in UTF-8, column 2 gives 10 + 3 = 13, because the first
  // letter takes two bytes. Negative columns count as 0.
  return e.PositionFromLine(line) + SubstringByteLength(e.LineBytes(line), 0, std::max(column, 0));
}

}  // namespace

void Cut() { active().Cut(); }
void Copy() { active().Copy(); }
void Paste() { active().Paste(); }
void Undo() { active().Undo(); }
void Redo() { active().Redo(); }
void SelectAll() { active().SelectAll(); }
void Zoom(int delta) {
  if (delta > 0) active().ZoomIn();
  else if (delta < 0) active().ZoomOut();
}
void ResetZoom() { active().SetZoom(0); }
void ClearAllStyles() { active().ClearAllStyles(); }
void EditorNewLine() { active().NewLine(); }
void EditorTab() { active().Tab(); }
void EditorBackTab() { active().BackTab(); }

// The length in bytes, not in characters.
int GetTextLength() { return hasEditor() ? int(active().Length()) : 0; }
int GetLineCount(const SourceFile* source) {
  source = orActive(source);
  return source && source->EditorGadget ? EditorOf(*source).LineCount() : 0;
}
int GetFirstVisibleLine() { return active().FirstVisibleLine(); }
// Counts UTF-16 units, so the result fits QString indexes; a character outside the basic plane
// counts as two.
int CountCharacters(int gadget, std::intptr_t start, std::intptr_t end) {
  return ScintillaEditor(gadget).CountCodeUnits(start, end);
}
// Returns the flag bit itself, so test for nonzero and not for 1.
int IsFoldHeader(int line) { return active().FoldLevel(line) & kFoldHeaderFlag; }
int IsFoldExpanded(int line) { return active().FoldExpanded(line) ? 1 : 0; }
void SetFoldExpanded(int line, int expand) {
  auto e = active();
  // The editor offers a toggle, so it is called only when the state differs; asking twice for the
  // same state changes nothing.
  if (e.FoldExpanded(line) != (expand != 0)) e.ToggleFold(line);
}
void ToggleThisFold() {
  if (!hasEditor()) return;
  auto e = active();
  const int line = ActiveSource->CurrentLine - 1;
  // A head line toggles itself and a line inside a fold toggles its parent. Outside folds the
  // parent is negative and nothing happens.
  const int header = e.FoldLevel(line) & kFoldHeaderFlag ? line : e.FoldParent(line);
  if (header >= 0) e.ToggleFold(header);
}
void ToggleFolds() {
  if (!hasEditor()) return;
  SourceFile& s = *ActiveSource;
  // One flag for the whole source decides the direction, so after a call all folds are equally
  // open or closed, whatever state each had before.
  s.ToggleFolds = s.ToggleFolds ? 0 : 1;
  auto e = active();
  for (int line = 0, n = e.LineCount(); line < n; ++line)
    if (e.FoldLevel(line) & kFoldHeaderFlag) SetFoldExpanded(line, s.ToggleFolds);
  // A caret left inside a closed fold stays where it is, out of sight.
  if (s.ToggleFolds || e.LineVisible(e.LineFromPosition(e.CurrentPosition()))) e.ScrollCaret();
}
int IsInlineBlockLine(int line) { return (active().MarkersOnLine(line) >> kInlineBlockMarker) & 1; }
void AddBreakpointMarkers(int line) {
  auto e = active();
  // Marker 15 is the one FindNextBreakpoint searches for; 21 is set along with it on the same
  // line.
  e.AddMarker(line, 15);
  e.AddMarker(line, 21);
}
void MarkWarningLine(int line1) {
  auto e = active();
  e.AddMarker(line1 - 1, 17);
  e.AddMarker(line1 - 1, 19);
}
void ClearMarkers() { active().DeleteAllMarkers(kUserMarker); }

void ToggleMarker() {
  if (!hasEditor()) return;
  // Runs before CurrentLine is read, so the marker follows the caret the host has just reported.
  editorHost().UpdateCursorPositionStatus();
  auto e = active();
  const int line = ActiveSource->CurrentLine - 1;
  if ((e.MarkersOnLine(line) >> kUserMarker) & 1) e.DeleteMarker(line, kUserMarker);
  else e.AddMarker(line, kUserMarker);
}

void RestoreMarkers(const QString& lines1) {
  if (!hasEditor()) return;
  auto e = active();
  e.DeleteAllMarkers(kUserMarker);
  for (const QString& field : lines1.split(',')) {
    if (field.isEmpty()) break;
    const int line = field.trimmed().toInt() - 1;
    if (line >= 0) e.AddMarker(line, kUserMarker);
  }
}

// The search includes the given line, so to move on from a hit pass the line after it. The result
// is -1 when none follows.
int FindNextBreakpoint(const SourceFile* source, int line) {
  return source && source->EditorGadget ? EditorOf(*source).NextMarkerLine(line, 1u << 15) : -1;
}

int IsSourceModified(const SourceFile* source) {
  source = orActive(source);
  if (!source) return 0;
  // This flag stands for changes the editor can't know of, such as a new encoding; otherwise the
  // editor's save point decides.
  if (source->ScintillaModified) return 1;
  return source->EditorGadget && EditorOf(*source).IsModified() ? 1 : 0;
}

void SetEditorModifiedFlag(int flag) {
  if (!ActiveSource) return;
  if (flag) {
    ActiveSource->ScintillaModified = 1;
  } else {
    // Cleared before the save point is set, because that can send a notification whose handler
    // asks for the modified state. The other branch uses the flag alone, as a save point can only
    // declare the text unmodified.
    ActiveSource->ScintillaModified = 0;
    active().SetSavePoint();
  }
}

void SetEditorText(const QByteArray& bytes) {
  if (!hasEditor()) return;
  // Keeps the line changes of the clearing and filling below from starting rescans; the scope
  // after it marks them as the IDE's own edits.
  Loading loading;
  qv::ScintillaIdeChange change;
  auto e = active();
  e.ClearAll();
  e.AddText(bytes);
  // Without this, Undo could go back to the emptied editor or the former text.
  e.EmptyUndoBuffer();
}

QByteArray GetEditorText() {
  if (!hasEditor()) return {};
  Loading loading;
  return active().Text();
}

QString GetLineText(int line, const SourceFile* source) {
  source = orActive(source);
  if (!source || !source->EditorGadget) return {};
  ScintillaEditor e = EditorOf(*source);
  // A line out of range gives the same empty string as an empty line, so callers that must tell
  // them apart check the range themselves.
  if (line < 0 || line >= e.LineCount()) return {};
  return DecodeEditorBytes(e.LineBytes(line));
}

QString GetCurrentLineText() {
  if (!hasEditor()) return {};
  // Refreshes the stored caret. GetWordAtCursor depends on this when it reads CurrentColumnChars
  // after the call.
  UpdateCursorPosition();
  return GetLineText(ActiveSource->CurrentLine - 1);
}

int IsPositionInCommentOrString(std::intptr_t position) {
  if (!hasEditor()) return 0;
  auto e = active();
  const int line = e.LineFromPosition(position);
  // Only the part of the line before the position is classified, so what follows the position has
  // no influence.
  const QString prefix = DecodeEditorBytes(e.TextRange(e.PositionFromLine(line), position));
  return ClassifyLinePrefix(prefix) > 0 ? 1 : 0;
}

QString GetWordAtCursor() {
  const QString line = GetCurrentLineText();
  if (line.isEmpty()) return {};
  return GetWordAt(line, int(line.size()), ActiveSource->CurrentColumnChars - 1);
}

// Places a popup under the word at the caret, in screen coordinates. Without an editor, x, y and
// height stay as the caller set them.
void GetWordPopupPosition(int& x, int& y, int width, int& height) {
  if (!hasEditor()) return;
  auto e = active();
  UpdateCursorPosition();
  std::intptr_t anchor = e.CurrentPosition();
  const QString line = GetLineText(ActiveSource->CurrentLine - 1);
  int start = 0, end = 0;
  // Aligns the popup with the start of the word; when there is no word the caret's own position is
  // used.
  if (FindWordBounds(line, int(line.size()), ActiveSource->CurrentColumnChars - 1, start, end, 1))
    anchor = positionOfColumn(e, ActiveSource->CurrentLine - 1, start);
  QWidget* w = qv::gadgetWidget(e.gadget());
  const QPoint origin = w ? w->mapToGlobal(QPoint(0, 0)) : QPoint();
  x = origin.x() + e.PointX(anchor);
  y = origin.y() + editorSettings().EditorFontSize + e.PointY(anchor) + 8;
  QWidget* main = qv::windowWidget(WINDOW_Main);
  if (!main) return;
  const QRect frame(main->mapToGlobal(QPoint(0, 0)), main->size());
  // With the right edge at 1000, x 800 and width 300, x becomes 695.
  if (x + width > frame.right()) x = frame.right() - width - 5;
  // Shortens the popup instead of moving it up, so that it doesn't cover the word: with the bottom
  // at 1000, y 700 and height 400, the height becomes 295.
  if (y + height > frame.bottom() - 5) height = frame.bottom() - y - 5;
}

int IsMatchInCode(int line, int column, int autoCompleteFlag) {
  // Without an editor the answer is yes, so the caller isn't held back.
  if (!hasEditor()) return 1;
  auto e = active();
  return IsMatchInCode(e, line, column, autoCompleteFlag, editorSettings());
}

// Stores the caret in the source, all values counted from 1. The three columns differ by what they
// count: behind one leading tab of width 4, bytes and characters give 2 and the display column
// gives 5.
void UpdateCursorPosition(SourceFile* source) {
  if (!source) source = ActiveSource;
  if (!source || !source->EditorGadget) return;
  ScintillaEditor e = EditorOf(*source);
  const std::intptr_t p = e.CurrentPosition();
  const int line = e.LineFromPosition(p);
  const std::intptr_t start = e.PositionFromLine(line);
  source->CurrentLine = line + 1;
  source->CurrentColumnBytes = int(p - start) + 1;
  source->CurrentColumnChars = e.CountCodeUnits(start, p) + 1;
  source->CurrentColumnDisplay = e.Column(p) + 1;
}

void GetSelectionRange(int* startLine1, int* startColumn1, int* endLine1, int* endColumn1) {
  if (!hasEditor()) return;
  auto e = active();
  // Start and end are in text order, whichever end the caret is on.
  const std::intptr_t s = e.SelectionStart(), end = e.SelectionEnd();
  const int ls = e.LineFromPosition(s), le = e.LineFromPosition(end);
  // Null pointers are skipped, so a caller can ask for some of the values only.
  if (startLine1) *startLine1 = ls + 1;
  if (startColumn1) *startColumn1 = e.CountCodeUnits(e.PositionFromLine(ls), s) + 1;
  if (endLine1) *endLine1 = le + 1;
  if (endColumn1) *endColumn1 = e.CountCodeUnits(e.PositionFromLine(le), end) + 1;
}

void SelectLineRange(int l1, int c1, int l2, int c2) {
  if (!hasEditor()) return;
  editorHost().FlushEvents();
  auto e = active();
  const std::intptr_t start = positionOfColumn(e, l1 - 1, c1 - 1);
  // -1 means the last line. It is resolved before the column, whose own -1 means the end of that
  // line, so -1 for both selects to the end of the text.
  if (l2 == -1) l2 = e.LineCount();
  std::intptr_t end;
  if (c2 != -1) end = positionOfColumn(e, l2 - 1, c2 - 1);
  else if (l2 == e.LineCount()) end = e.Length();
  else end = e.LineEndPosition(l2 - 1);  // the end of the line's text, before its CR LF
  e.SetSelection(start, end);
  editorHost().UpdateCursorPositionStatus();
}

void GoToLine(int line1, int context) {
  if (!hasEditor()) return;
  auto e = active();
  // Going to the top left first gives the later scroll a known starting point. Folds are opened in
  // between, since hidden lines would change how far it goes.
  e.LineScroll(-99999, -99999);
  e.EnsureVisible(line1 - 1);
  e.LineScroll(0, line1 + context);
  e.GoToLine(line1 - 1);
  qv::SetActiveGadget(e.gadget());
  e.GrabFocus();
}

void FocusEditor() {
  if (!hasEditor() || ActiveSource == ProjectInfoSource) return;
  editorHost().ActivateMainWindow();
  qv::SetActiveGadget(ActiveSource->EditorGadget);
}

void InsertTextAtCursor(const QString& text, int caretMarker) {
  if (!hasEditor() || ActiveSource == ProjectInfoSource) return;
  auto e = active();
  const QByteArray bytes = EncodeEditorText(text);
  // The IDE's edit: its caret-marker deletion opens no completion list.
  qv::ScintillaIdeChange ide;
  e.BeginUndoAction();
  // The insertion starts at the selection's start, wherever the caret is in it.
  const std::intptr_t s = e.SelectionStart();
  e.ReplaceSelection(bytes);
  if (caretMarker == 1 && text.contains('^')) {
    // The search ends at the caret, which is behind the inserted text, so a "^" already in the
    // document isn't taken. Inserting "Foo(^)" leaves "Foo()" with the caret between the brackets.
    const std::intptr_t found = e.FindText("^", s, e.CurrentPosition());
    if (found >= 0) {
      e.DeleteRange(found, 1);
      e.GoToPosition(found);
    }
  }
  e.EndUndoAction();
}

void SetSourceEncoding(SourceFile& source, int utf8) {
  // Reduced to 0 or 1, so that any nonzero value compares equal to a stored 1.
  utf8 = utf8 ? 1 : 0;
  if (source.Parser.Encoding == utf8) return;
  if (source.EditorGadget) {
    ScintillaEditor e = EditorOf(source);
    const QByteArray text = e.Text();
    // Repair from the end, byte by byte, so that markers and folds stay on their lines.
    std::vector<std::intptr_t> invalid;
    // A length of 0 marks a byte that starts no valid sequence. It is listed and the scan goes on
    // one byte later: in 41 E4 42 only offset 1 is listed.
    const auto* p = reinterpret_cast<const unsigned char*>(text.constData());
    for (std::size_t i = 0, n = std::size_t(text.size()); i < n;) {
      const int len = ValidUtf8Length(p + i, n - i);
      if (len == 0) invalid.push_back(std::intptr_t(i));
      i += std::size_t(len ? len : 1);
    }
    if (!invalid.empty()) {
      e.BeginUndoAction();
      // A replacement may be longer than its byte; from the end backwards, the offsets still to
      // come stay right. The bytes are read from the copy, which doesn't change.
      for (auto it = invalid.rbegin(); it != invalid.rend(); ++it)
        e.ReplaceRange(*it, *it + 1, EightBitToUtf8(text.mid(*it, 1)));
      e.EndUndoAction();
    }
  }
  source.Parser.Encoding = utf8;
  // The file changes even when no byte did: the byte-order mark comes or goes.
  source.ScintillaModified = 1;
  SourceFile* was = ActiveSource;
  // SetSourceModified works on the active source, so this one takes its place for the call and the
  // former one is put back.
  ActiveSource = &source;
  editorHost().SetSourceModified(1);
  ActiveSource = was;
}

namespace {

// The selection (1-based lines and columns), for the step dumps.
QString dumpSelection() {
  // Zeros are what the dump shows without an editor, because GetSelectionRange then writes
  // nothing.
  int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
  GetSelectionRange(&l1, &c1, &l2, &c2);
  return QString("selection %1:%2-%3:%4\n").arg(l1).arg(c1).arg(l2).arg(c2);
}

}  // namespace

// Describes the active editor as text for comparing steps: tab, focus, caret, content, selection,
// markers, folds and setup.
QString DumpActiveEditor() {
  if (!hasEditor()) return {};
  SourceFile& s = *ActiveSource;
  UpdateCursorPosition();
  QString text;
  for (unsigned char c : GetEditorText()) {
    // The backslash is escaped as well, so an escape can't be confused with text: a line feed is
    // written as \x0A and a backslash as \x5C.
    if (c >= 0x20 && c < 0x7F && c != '\\') text += QChar(c);
    else text += QString::asprintf("\\x%02X", c);
  }
  // Each line's markers by number; each line's fold depth, "h" on a fold's head line.
  ScintillaEditor e = active();
  QString marks, folds, closed;
  for (int line = 0, n = e.LineCount(); line < n; ++line) {
    QStringList numbers;
    for (std::uint32_t m = 0, bits = e.MarkersOnLine(line); m < 32; ++m)
      if (bits >> m & 1) numbers << QString::number(m);
    if (!numbers.isEmpty()) marks += QString(" %1:%2").arg(line + 1).arg(numbers.join(','));
    const int level = e.FoldLevel(line);
    // Lines at the base level without a head flag are left out. A fold head at base depth on the
    // fifth line is written as 5:0h.
    if (level != kFoldBaseLevel)
      folds += QString(" %1:%2%3").arg(line + 1).arg((level & 0xFFF) - kFoldBaseLevel).arg(level & kFoldHeaderFlag ? "h" : "");
    if ((level & kFoldHeaderFlag) && !e.FoldExpanded(line)) closed += QString(" %1").arg(line + 1);
  }
  // The window's own focus widget: it has the keyboard whenever the window is active (a
  // display without a window manager activates no window).
  QWidget* editor = qv::gadgetWidget(s.EditorGadget);
  QWidget* focus = editor ? editor->window()->focusWidget() : nullptr;
  // The editor text is filled in last, because a later arg() would replace any %1 found inside it.
  return QString("tab %1 of %2 \"%3\"\nfocus %4 shown %5\ncaret %6:%7\ntext \"%8\"\n")
             .arg(SourceIndex(&s) + 1)
             .arg(OpenSources.size())
             .arg(editorHost().SourceTabText(SourceIndex(&s)))
             .arg(focus && focus == editor ? 1 : 0)
             .arg(qv::IsGadgetHidden(s.EditorGadget) ? 0 : 1)
             .arg(s.CurrentLine)
             .arg(s.CurrentColumnChars)
             .arg(text) +
         dumpSelection() + "marks" + marks + "\nfolds" + folds + "\n" +
         (closed.isEmpty() ? QString() : "closed" + closed + "\n") + e.DumpSetup();
}

}  // namespace tw::ide
