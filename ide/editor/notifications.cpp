/*
 * Turns the notifications of the Scintilla editors into IDE work: styling, rescans, folding,
 * completion, margin clicks and debugger tips. EditorNotification looks up the source by its
 * gadget and hands the larger cases to helpers. An edit that changes the number of lines is
 * rescanned at once, while one inside a line waits until updateUi sees the caret on another line.
 * Code is styled through ColourEditorRange, which highlights a copy of the bytes and then sends
 * corrections and styles back. A double click is only noted, and HandlePendingEditorClick acts on
 * it later.
 */
#include "notifications.h"

#include "catalog.h"
#include "editorhooks.h"
#include "editorsettings.h"
#include "encoding.h"
#include "highlight.h"
#include "keywords.h"
#include "operations.h"
#include "qv.h"
#include "scanner.h"
#include "scintilla.h"
#include "sourceeditor.h"
#include "sourcescan.h"
#include "styles.h"
#include "texthelpers.h"

#include <QGuiApplication>
#include <QWidget>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace tw::ide {
namespace {

// Set with the modifiers by a double click in the active code source and consumed once by
// HandlePendingEditorClick.
bool pendingEditorClick = false;
int pendingClickModifiers = 0;
bool dwellActive = false;
std::intptr_t dwellPosition = 0;
// True while SyncEditorZoom sets the other editors' zoom; their own zoom notifications would
// otherwise start the sync again.
bool zoomSyncRunning = false;

// The pointer stays owned by OpenSources. Null means that no open source has this gadget, and the
// callers must allow for it.
SourceFile* sourceOfGadget(int gadget) {
  for (auto& s : OpenSources)
    if (s->EditorGadget == gadget) return s.get();
  return nullptr;
}

// The styling of one pass, sent at once after it; the corrections (same lengths) first, so
// that the styling that follows stays.
class StyleTokenCallback : public StyleSink {
 public:
  // The buffer must be the one whose addresses Span receives, since positions come from the
  // distance to it. The line count is read once, which holds because corrections keep their
  // lengths.
  StyleTokenCallback(ScintillaEditor& editor, std::intptr_t start, const char* buffer, std::intptr_t length)
      : e_(editor), start_(start), buffer_(buffer), lines_(editor.LineCount()) {
    styles_.reserve(std::size_t(length));
    line_ = e_.LineFromPosition(start);
    seekInlineLine(line_);
  }
  // Spans must come in text order and without gaps, because the styles are simply appended. With
  // start_ 100, an address 5 bytes into the buffer is position 105. A span gets one style, chosen
  // by the line it starts on.
  void Span(const char* address, int length, int style, int corrected) override {
    const std::intptr_t position = start_ + (address - buffer_);
    if (corrected) {
      // Leaves trailing bytes that belong to no identifier out of the replacement but keeps at
      // least one byte: a 4-byte span of "If" and two blanks replaces only 2 bytes.
      int n = length;
      while (n >= 2 && !IsIdentifierByte(static_cast<unsigned char>(address[n - 1]))) --n;
      corrections_.push_back({position, QByteArray(address, n)});
    }
    // Marker 11 per line: the component finds the next marked line, so that the lines
    // between cost nothing.
    while (position >= nextChange_) {
      // The two states alternate: the end of a marked line starts a search from the following
      // line, and reaching the marked line found earlier enters it. Without a further marked line
      // nextChange_ is INTPTR_MAX, which ends the loop.
      if (inlineLine_) seekInlineLine(line_ + 1);
      else enterInlineLine();
    }
    styles_.append(std::size_t(length), char(inlineLine_ ? StyleInlineCode : style));
  }
  void Finish() {
    if (!corrections_.empty()) {
      // Marks the replacements as the IDE's own edits for as long as it is in scope, so that they
      // don't count as user deletions.
      qv::ScintillaIdeChange ide;
      for (const auto& c : corrections_) e_.ReplaceRange(c.position, c.position + c.bytes.size(), c.bytes);
    }
    e_.StartStyling(start_);
    // fromRawData copies nothing, so styles_ must stay unchanged until the call returns.
    e_.SetStylingEx(QByteArray::fromRawData(styles_.data(), qsizetype(styles_.size())));
  }

 private:
  struct Correction {
    std::intptr_t position;
    QByteArray bytes;
  };
  // A line past the end gives INTPTR_MAX, so a marked last line stays inline to the end of the
  // text.
  std::intptr_t startOfLine(int line) { return line < lines_ ? e_.PositionFromLine(line) : INTPTR_MAX; }
  // From line on: the first line with marker 11; the styling is plain up to its start.
  void seekInlineLine(int line) {
    line_ = line < lines_ ? e_.NextMarkerLine(line, 1u << 11) : -1;
    inlineLine_ = false;
    nextChange_ = line_ < 0 ? INTPTR_MAX : startOfLine(line_);
    // When the starting line is itself marked, its inline style begins at once and nextChange_
    // moves on to the line after it.
    if (line_ == line) enterInlineLine();
  }
  void enterInlineLine() {
    inlineLine_ = true;
    nextChange_ = startOfLine(line_ + 1);
  }
  ScintillaEditor& e_;
  std::intptr_t start_;
  const char* buffer_;
  int lines_;
  // The marked line that is awaited or being styled; -1 when no more follow.
  int line_ = 0;
  // The position at which inlineLine_ flips next.
  std::intptr_t nextChange_ = INTPTR_MAX;
  bool inlineLine_ = false;
  std::string styles_;
  std::vector<Correction> corrections_;
};

int inlineBlockLine(ScintillaEditor& e, int line) { return (e.MarkersOnLine(line) & (1u << 11)) ? 1 : 0; }

std::intptr_t nextLineStart(ScintillaEditor& e, int line) {
  return line + 1 < e.LineCount() ? e.PositionFromLine(line + 1) : e.Length();
}

void refreshTools() {
  editorHost().UpdateProcedureBrowser(-1);
  editorHost().UpdateVariableViewer();
}

ScanTarget scanTarget(SourceFile& s, ScintillaEditor& e) { return {s.Parser, e, s.IsCode != 0}; }

// The source counts lines from 1 and the typing state from 0; an old line of 0 becomes -1.
TypingState typingState(const SourceFile& s) {
  return {s.CurrentLine - 1, s.CurrentLineOld - 1, s.ModifiedSinceUpdate, s.ParserDataChanged};
}

// The stored caret may be older than the edit being reported, so it is refreshed before its line
// and column are used.
bool caretInCode(SourceFile& s) {
  UpdateCursorPosition(&s);
  return IsMatchInCode(s.CurrentLine - 1, s.CurrentColumnChars - 1, 1) != 0;
}

// A null source takes the second branch, so an editor that belongs to no open source is coloured
// as code. Sources that aren't code get the normal style only.
void styleNeeded(SourceFile* source, int gadget, std::intptr_t position) {
  ScintillaEditor e(gadget);
  if (source && !source->IsCode) {
    const std::intptr_t from = e.EndStyled();
    e.StartStyling(from);
    if (position > from) e.SetStyling(position - from, StyleNormal);
  } else {
    // Styling restarts at the beginning of the line where it had stopped, since the highlighter
    // needs whole words and the line's inline state.
    const int firstLine = e.LineFromPosition(e.EndStyled());
    const std::intptr_t start = e.PositionFromLine(firstLine);
    // To the end of the requested position's line: a word cut at the position would be
    // corrected on its prefix.
    const int lastLine = e.LineFromPosition(std::max(position - 1, start));
    const std::intptr_t end = std::max(position, nextLineStart(e, lastLine));
    ColourEditorRange(source, gadget, start, end, int(e.CurrentPosition() - start), inlineBlockLine(e, firstLine));
  }
  // The group holds no edit; in Scintilla it closes the running undo step, so that later typing
  // doesn't merge with earlier typing.
  e.BeginUndoAction();
  e.EndUndoAction();
}

// 6.7: the caret left a modified line: recolour it from its own bytes and break, rescan it.
void leaveModifiedLine(SourceFile& s, ScintillaEditor& e) {
  const int line = s.CurrentLineOld - 1;
  // Read before the recolouring, because styling an earlier line moves the editor's styled end
  // back to that line.
  const std::intptr_t styledTo = e.EndStyled();
  std::intptr_t end = styledTo;
  // The line may be gone after a deletion. Then nothing is recoloured, end equals styledTo and no
  // styled end needs restoring.
  if (line < e.LineCount()) {
    const std::intptr_t start = e.PositionFromLine(line);
    end = nextLineStart(e, line);
    if (end > start) ColourEditorRange(&s, s.EditorGadget, start, end, -1, inlineBlockLine(e, line));
  }
  if (RescanLine(scanTarget(s, e), line)) {
    UpdateLineFolding(s, line, line + 3);
    refreshTools();
    s.ModifiedSinceUpdate = s.ParserDataChanged = 0;
  } else if (styledTo > end) {
    // The scan found the line's blocks unchanged, so no later line's marks changed: the
    // text styled after the line stays styled.
    e.StartStyling(styledTo);
  }
  // Reached with the flag set only when RescanLine returned false, since the branch above clears
  // it; the tools are thus refreshed once.
  if (s.ParserDataChanged) {
    refreshTools();
    s.ParserDataChanged = 0;
  }
}

void updateUi(const qv::ScintillaNotification& note) {
  SourceFile& s = *ActiveSource;
  ScintillaEditor e(s.EditorGadget);
  const std::intptr_t selStart = e.SelectionStart(), selEnd = e.SelectionEnd();
  // The flag is taken before note.updated is tested, whatever that holds. A selection made by a
  // block command must not clear the history that command walks.
  const bool byBlockCommand = TakeBlockSelectionFlag() != 0;
  if (note.updated == 2 && !byBlockCommand) ClearBlockSelectionHistory();
  editorHost().UpdateFindSelectionOnly(selStart != selEnd);
  editorHost().UpdateCursorPositionStatus();
  UpdateCursorPosition(&s);
  if (s.IsCode && selStart == selEnd && !e.IsReadOnly()) UpdateQuickHelp(s.CurrentLine - 1, s.CurrentColumnChars - 1);
  UpdateLineHistory(s);
  // Compares the fresh caret line with the one stored by the previous call, so CurrentLineOld may
  // only be updated at the end. An old line below 1 means there is none to leave.
  if (s.ModifiedSinceUpdate == 1 && s.IsCode && s.CurrentLine != s.CurrentLineOld && s.CurrentLineOld >= 1)
    leaveModifiedLine(s, e);
  if (!IsInlineBlockLine(s.CurrentLine - 1)) {
    HighlightBraces(selStart, 0);
    HighlightKeywordMatches(selStart, selStart == selEnd ? 1 : 0);
  }
  HighlightSelectionRepeats(selStart, selEnd);
  s.CurrentLineOld = s.CurrentLine;
}

// Called for code sources only. Sets the flag that later makes updateUi rescan the line when the
// caret leaves it.
void modified(SourceFile& s, const qv::ScintillaNotification& note) {
  s.ModifiedSinceUpdate = 1;
  const bool text = note.modificationType & (kModInsertText | kModDeleteText);
  if (editorSettings().EnableLineNumbers && text) UpdateLineNumberMargin(s);
  // A deletion sends no character-added notification, so the completion list is updated or opened
  // from here.
  if (IsUserOneCharDeletion(note) && &s == ActiveSource) {
    if (IsAutoCompleteOpen()) UpdateAutoComplete();
    else if (AutoCompletePopupAllowed() && caretInCode(s)) OpenAutoComplete();
  }
  // Edits within one line are left to leaveModifiedLine. While EditorLoading is set, replacing the
  // whole text starts no scan.
  if (text && !EditorLoading && note.linesAdded != 0) {
    ScintillaEditor e(s.EditorGadget);
    const int line = e.LineFromPosition(note.position);
    const int added = int(note.linesAdded);
    TypingState t = typingState(s);
    ScanAfterModification(scanTarget(s, e), t, line, added, false);
    if (added > 0) UpdateLineFolding(s, line, line + added + 1);
    else UpdateLineFolding(s, line - 1, line + 10);
    refreshTools();
  }
}

void marginClick(const qv::ScintillaNotification& note) {
  SourceFile* s = ActiveSource;
  if (!s || !s->EditorGadget) return;
  ScintillaEditor e(s->EditorGadget);
  const int line = e.LineFromPosition(note.position);
  // The modifiers must match exactly: Ctrl with Shift fits neither this test nor the next and
  // falls through to the folding.
  if (note.modifiers == kModCtrl) {
    if (e.MarkersOnLine(line) & (1u << 22)) e.DeleteMarker(line, 22);
    else e.AddMarker(line, 22);
  } else if (note.modifiers == kModAlt) {
    if (s->IsCode) editorHost().ToggleBreakpoint(line);
  } else if (s->IsCode && (e.FoldLevel(line) & kFoldHeaderFlag)) {
    e.ToggleFold(line);
  }
}

void charAdded(SourceFile& s, int ch) {
  s.ModifiedSinceUpdate = 1;
  if (IsAutoCompleteOpen()) {
    if (ch == '\\') CloseAutoComplete();
    else UpdateAutoComplete();
  }
  // Tested after the block above, so a backslash that has just closed one list can open another
  // for the fields.
  if (!IsAutoCompleteOpen() && (ch == '\\' || ch == ':' || IsIdentifierByte(static_cast<unsigned char>(ch & 0xFF))) &&
      AutoCompletePopupAllowed() && caretInCode(s))
    OpenAutoComplete();
  ScintillaEditor e(s.EditorGadget);
  const int mode = editorSettings().IndentMode;
  // Acts on the line feed, when the caret is already on the new line.
  if (ch == 10 && mode != 0) {
    const int line = e.LineFromPosition(e.CurrentPosition());
    // Mode 1, and any mode other than 0 in a source that isn't code, copies the blanks of the line
    // above.
    if (mode == 1 || !s.IsCode) {
      if (line > 0) {
        const QString blanks = LeadingWhitespace(GetLineText(line - 1, &s));
        if (!blanks.isEmpty()) {
          qv::ScintillaIdeChange ide;
          e.ReplaceSelection(EncodeEditorText(blanks));
        }
      }
    } else if (mode == 2) {
      // Mode 2 indents the finished line and the new one as a single undo step, then puts the
      // caret behind the new line's blanks, measured in encoded bytes.
      e.BeginUndoAction();
      IndentLines(line - 1, line);
      e.EndUndoAction();
      const QString text = GetLineText(line, &s);
      const std::intptr_t at = e.PositionFromLine(line) + EncodeEditorText(LeadingWhitespace(text)).size();
      e.SetSelection(at, at);
    }
  }
  HighlightBraces(e.CurrentPosition(), 0);
  DropPendingEndKeyword();
}

}  // namespace

bool IsUserOneCharDeletion(const qv::ScintillaNotification& note) {
  return note.code == qv::ScnModified && (note.modificationType & kModDeleteText) && note.length == 1 &&
         !(note.modificationType & (kPerformedUndo | kPerformedRedo)) && !note.ideChange;
}

void ColourEditorRange(SourceFile* source, int gadget, std::intptr_t start, std::intptr_t end, int cursorOffset,
                       int inlineBlock) {
  ScintillaEditor e(gadget);
  QByteArray bytes = e.TextRange(start, end);
  if (bytes.isEmpty()) return;
  // Corrections replace text and can move the selection. Their lengths don't change, so these
  // positions are still right afterwards.
  const std::intptr_t anchor = e.Anchor(), caret = e.CurrentPosition();
  const bool active = source && source == ActiveSource;
  const int wasModified = active ? IsSourceModified(source) : 0;
  e.SetUndoCollection(false);
  StyleTokenCallback sink(e, start, bytes.constData(), bytes.size());
  HighlightText(bytes.data(), int(bytes.size()), cursorOffset, sink, active ? 1 : 0, inlineBlock);
  sink.Finish();
  // Only a changed state is put back: setting it anew would pin a modified flag.
  if (active && IsSourceModified(source) != wasModified) SetEditorModifiedFlag(wasModified);
  e.SetUndoCollection(true);
  if (e.Anchor() != anchor || e.CurrentPosition() != caret) e.SetSelection(anchor, caret);
}

void EditorNotification(int gadget, const qv::ScintillaNotification& note) {
  SourceFile* source = sourceOfGadget(gadget);
  const bool isActive = source && source == ActiveSource;
  switch (note.code) {
    case qv::ScnFocusIn:
      editorHost().AddEditShortcuts();
      break;
    case qv::ScnFocusOut:
      editorHost().RemoveEditShortcuts();
      break;
    case qv::ScnModifyAttemptRO:
      editorHost().ShowStatusMessage(Language("Debugger", "EditError"), -1);
      qv::Beep();
      break;
    case qv::ScnSavePointLeft:
    case qv::ScnSavePointReached:
      if (isActive) editorHost().SetSourceModified(-1);
      break;
    case qv::ScnDoubleClick:
      if (isActive && source->IsCode) {
        DropPendingEndKeyword();
        pendingEditorClick = true;
        pendingClickModifiers = note.modifiers;
      }
      break;
    case qv::ScnUpdateUI:
      if (ActiveSource && ActiveSource->EditorGadget && ActiveSource != ProjectInfoSource) updateUi(note);
      break;
    case qv::ScnModified:
      if (note.modificationType & (kModInsertText | kModDeleteText)) ForgetWholeScan(source);
      if (source && source->IsCode) modified(*source, note);
      break;
    case qv::ScnNeedShown: {
      ScintillaEditor e(gadget);
      const int first = e.LineFromPosition(note.position);
      // The last byte shown is at position plus length minus 1: position 50 with length 10 reaches
      // byte 59. A length of 0 stays on the position's own line.
      const int last = e.LineFromPosition(note.position + std::max<std::intptr_t>(note.length - 1, 0));
      for (int l = first; l <= last; ++l) e.EnsureVisible(l);
      // A closed fold whose head is the last line shown is opened too when the caret is on that
      // head.
      if ((e.FoldLevel(last) & kFoldHeaderFlag) && !e.FoldExpanded(last) &&
          e.LineFromPosition(e.CurrentPosition()) == last)
        e.ToggleFold(last);
      break;
    }
    case qv::ScnMarginClick:
      marginClick(note);
      break;
    case qv::ScnZoom:
      if (ActiveSource) UpdateLineNumberMargin(*ActiveSource);
      if (!zoomSyncRunning) SyncEditorZoom();
      break;
    case qv::ScnCharAdded:
      if (isActive) charAdded(*source, note.ch);
      break;
    case qv::ScnStyleNeeded:
      styleNeeded(source, gadget, note.position);
      break;
    case qv::ScnDwellStart:
      // Only the active code editor that also is the active gadget counts as dwelled on; a
      // variable tip further needs a debugger for the source.
      if (note.position >= 1 && ActiveSource && ActiveSource->EditorGadget && ActiveSource->IsCode &&
          qv::GetActiveGadget() == ActiveSource->EditorGadget) {
        dwellActive = true;
        dwellPosition = note.position;
        if (ActiveSource != ProjectInfoSource && editorHost().HasDebuggerOfActiveSource())
          editorHost().RequestVariableCallTip(note.position);
      }
      break;
    case qv::ScnDwellEnd:
      dwellActive = false;
      ScintillaEditor(gadget).CallTipCancel();
      break;
    default:
      break;
  }
}

void HandlePendingEditorClick() {
  if (!pendingEditorClick) return;
  // Cleared before any work, so that events handled during the action can't run it a second time.
  pendingEditorClick = false;
  SourceFile* s = ActiveSource;
  if (!s || !s->EditorGadget) return;
  UpdateCursorPosition(s);
  const QString word = GetWordAtCursor().toLower();
  if (word == "includefile" || word == "xincludefile" || word == "includebinary") {
    editorHost().OpenIncludeFileAtCursor();
  } else if ((pendingClickModifiers & kModCtrl) || (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier)) {
    // Any mouse drag is ended before the jump, which would otherwise leave the drag following a
    // moved caret.
    EditorOf(*s).EndMouseDrag();
    GoToProcedureDeclaration();
  }
}

void SyncEditorZoom() {
  SourceFile* active = ActiveSource;
  if (!active || active->Form || active == ProjectInfoSource || !active->EditorGadget) return;
  const int zoom = EditorOf(*active).Zoom();
  // SharedZoom is the level last given to all editors; an equal value means there is nothing to
  // pass on.
  if (zoom == SharedZoom) return;
  zoomSyncRunning = true;
  for (auto& s : OpenSources)
    if (s.get() != active && !s->Form && s.get() != ProjectInfoSource && s->EditorGadget) EditorOf(*s).SetZoom(zoom);
  ActiveSource = active;
  SharedZoom = zoom;
  zoomSyncRunning = false;
}

void UpdateLineHistory(SourceFile& s) {
  auto& h = s.LineHistory;
  // With {100, 40} stored, a caret at 130 gives {130, 100, 40}, while one at 115 gives {115, 40}.
  // The oldest entry drops out at the end.
  if (std::abs(s.CurrentLine - h[0]) > 20)
    for (std::size_t i = h.size() - 1; i > 0; --i) h[i] = h[i - 1];
  h[0] = s.CurrentLine;
}

int PreviousViewedLine(SourceFile& s) {
  auto& h = s.LineHistory;
  // {130, 100, 40} becomes {100, 40, 0} and 100 is returned. Entry 0 then equals the target, so
  // UpdateLineHistory records no new jump on arrival there.
  for (std::size_t i = 0; i + 1 < h.size(); ++i) h[i] = h[i + 1];
  h[h.size() - 1] = 0;
  return h[0];
}

}  // namespace tw::ide
