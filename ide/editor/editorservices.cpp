/*
 * Forwards the main window's editor requests to the free functions of tw::ide, which work on
 * shared editor state such as ActiveSource. The methods add only what the two sides need to fit: a
 * check for a missing active source, a fallback value or a converted argument. The tw::ide::
 * qualifier matters wherever a method shares its name with the function it calls. Unqualified, the
 * name would find the member first, so Undo() would call itself without end.
 */
#include "editorservices.h"

#include "sourcescan.h"

#include "blockcommands.h"
#include "autocomplete.h"
#include "editorhooks.h"
#include "keywords.h"
#include "operations.h"
#include "sourceeditor.h"

namespace tw::ide {

void SourceEditorService::InitKeywordTables() { tw::ide::InitKeywordTables(); }

void SourceEditorService::ScanWholeSource() {
  // The scan takes a reference, so with no active source the request is dropped instead of
  // dereferencing null.
  if (tw::ide::ActiveSource) ScanSourceWhole(*tw::ide::ActiveSource);
}
int SourceEditorService::GetLineCount() { return tw::ide::GetLineCount(); }
void SourceEditorService::GoToLine(int line, int context) { tw::ide::GoToLine(line, context); }
void SourceEditorService::Undo() { tw::ide::Undo(); }
void SourceEditorService::Redo() { tw::ide::Redo(); }
void SourceEditorService::Cut() { tw::ide::Cut(); }
void SourceEditorService::Copy() { tw::ide::Copy(); }
void SourceEditorService::Paste() { tw::ide::Paste(); }
void SourceEditorService::SelectAll() { tw::ide::SelectAll(); }
void SourceEditorService::ToggleMarker() { tw::ide::ToggleMarker(); }
void SourceEditorService::ClearMarkers() { tw::ide::ClearMarkers(); }
void SourceEditorService::SetSourceEncoding(int utf8) {
  if (tw::ide::ActiveSource) tw::ide::SetSourceEncoding(*tw::ide::ActiveSource, utf8);
}
void SourceEditorService::Zoom(int delta) { tw::ide::Zoom(delta); }
void SourceEditorService::ResetZoom() { tw::ide::ResetZoom(); }

QString SourceEditorService::GetWordAtCursor() { return tw::ide::GetWordAtCursor(); }

void SourceEditorService::UpdateCursorPosition() { tw::ide::UpdateCursorPosition(); }
// Reads the line stored in the source and does not ask the editor component.
int SourceEditorService::CaretLine() { return tw::ide::ActiveSource ? tw::ide::ActiveSource->CurrentLine : 1; }

void SourceEditorService::GetSelectionRange(int& startLine, int& endLine) {
  // Both results start as the caret line, so they hold a usable value whatever the call below
  // writes. The second and fourth outputs are not wanted here.
  startLine = endLine = CaretLine();
  tw::ide::GetSelectionRange(&startLine, nullptr, &endLine, nullptr);
}

bool SourceEditorService::IsFoldHeader(int line) { return tw::ide::IsFoldHeader(line) != 0; }
void SourceEditorService::SetFoldExpanded(int line, int expand) { tw::ide::SetFoldExpanded(line, expand); }
void SourceEditorService::ToggleThisFold() { tw::ide::ToggleThisFold(); }
void SourceEditorService::ToggleFolds() { tw::ide::ToggleFolds(); }

int SourceEditorService::NextMarkerLine(int line) {
  SourceFile* s = tw::ide::ActiveSource;
  // A source can exist without an editor gadget, so both are checked before EditorOf is used.
  if (!s || !s->EditorGadget) return -1;
  // The search begins one past the given line, 7 becoming 8, so passing in the last hit moves on
  // instead of finding it again. The mask has only bit 22 set, which leaves other markers out.
  return EditorOf(*s).NextMarkerLine(line + 1, 1u << 22);
}

void SourceEditorService::LoadEditorFont() { tw::ide::LoadEditorFont(); }
void SourceEditorService::HandlePendingEditorClick() { tw::ide::HandlePendingEditorClick(); }
int SourceEditorService::PreviousViewedLine() {
  // The free function of the same name takes the source; this one supplies the active source.
  return tw::ide::ActiveSource ? tw::ide::PreviousViewedLine(*tw::ide::ActiveSource) : 0;
}
void SourceEditorService::UpdateLineFolding(int first, int last) {
  if (tw::ide::ActiveSource) tw::ide::UpdateLineFolding(*tw::ide::ActiveSource, first, last);
}
// The int arguments widen to intptr_t with their sign kept, so a start of -1 still asks for the
// current selection.
void SourceEditorService::HighlightSelectionRepeats(int start, int end) { tw::ide::HighlightSelectionRepeats(start, end); }
void SourceEditorService::PasteAsComment() { tw::ide::PasteAsComment(); }
void SourceEditorService::InsertCommentInSelection() { tw::ide::InsertCommentInSelection(); }
void SourceEditorService::RemoveCommentFromSelection() { tw::ide::RemoveCommentFromSelection(); }
void SourceEditorService::FormatIndentation() { tw::ide::FormatIndentation(); }
void SourceEditorService::JumpToMatchingKeyword() { tw::ide::JumpToMatchingKeyword(); }
// Reduces direction to the two values passed on: any nonzero value, even -1, becomes 1, and only 0
// becomes -1.
void SourceEditorService::ShiftComments(int direction) { tw::ide::ShiftComments(direction ? 1 : -1); }
void SourceEditorService::SelectSurroundingBlock() { tw::ide::SelectSurroundingBlock(); }
void SourceEditorService::DeselectBlock() { tw::ide::DeselectBlock(); }
void SourceEditorService::ChangeSelectionCase(int mode) { tw::ide::ChangeSelectionCase(mode); }
void SourceEditorService::IndentSelection() { tw::ide::IndentSelection(); }
void SourceEditorService::UnindentSelection() { tw::ide::UnindentSelection(); }

void SourceEditorService::CreateAutoCompleteWindow() { tw::ide::CreateAutoCompleteWindow(); }
void SourceEditorService::OpenAutoComplete() { tw::ide::OpenAutoComplete(); }
void SourceEditorService::InsertAutoCompleteSelection() { tw::ide::InsertAutoCompleteSelection(); }
void SourceEditorService::InsertPendingEndKeyword() { tw::ide::InsertPendingEndKeyword(); }
// Reads the flag from the shared auto-complete state directly and does not go through the hook of
// the same name.
bool SourceEditorService::IsAutoCompleteOpen() { return autoCompleteState().isOpen; }
// The stored value is a number; any nonzero value counts as pending.
bool SourceEditorService::HasPendingEndKeyword() { return autoCompleteState().pendingEndKeyword != 0; }
void SourceEditorService::EditorNewLine() { tw::ide::EditorNewLine(); }
void SourceEditorService::EditorTab() { tw::ide::EditorTab(); }
void SourceEditorService::EditorBackTab() { tw::ide::EditorBackTab(); }

}  // namespace tw::ide
