// The editor's answers to the main window: its editor service.
#pragma once
#include "services/editorservice.h"

namespace tw::ide {

// Adds no fields of its own: what it reports lives in the shared state of tw::ide, so the answers
// change as soon as another source becomes active. Each override must keep the signature of
// EditorService, or the build fails.
class SourceEditorService : public EditorService {
 public:
  void InitKeywordTables() override;
  int GetLineCount() override;
  void GoToLine(int line, int context) override;
  void Undo() override;
  void Redo() override;
  void Cut() override;
  void Copy() override;
  void Paste() override;
  void SelectAll() override;
  void ToggleMarker() override;
  void ClearMarkers() override;
  void SetSourceEncoding(int utf8) override;
  void Zoom(int delta) override;
  void ResetZoom() override;
  QString GetWordAtCursor() override;
  void UpdateCursorPosition() override;
  int CaretLine() override;
  void GetSelectionRange(int& startLine, int& endLine) override;
  bool IsFoldHeader(int line) override;
  void SetFoldExpanded(int line, int expand) override;
  void ToggleThisFold() override;
  void ToggleFolds() override;
  // Gives -1 when there is no active source or it has no editor.
  int NextMarkerLine(int line) override;
  void EditorNewLine() override;
  void EditorTab() override;
  void EditorBackTab() override;
  void ScanWholeSource() override;
  void LoadEditorFont() override;
  void HandlePendingEditorClick() override;
  // Gives 0 with no active source, unlike CaretLine.
  int PreviousViewedLine() override;
  // Block structure and the line commands.
  void UpdateLineFolding(int first, int last) override;
  void HighlightSelectionRepeats(int start, int end) override;
  void PasteAsComment() override;
  void InsertCommentInSelection() override;
  void RemoveCommentFromSelection() override;
  void FormatIndentation() override;
  void JumpToMatchingKeyword() override;
  // direction is a yes or no value, not a sign: zero is one way, anything else the other.
  void ShiftComments(int direction) override;
  void SelectSurroundingBlock() override;
  void DeselectBlock() override;
  void ChangeSelectionCase(int mode) override;
  void IndentSelection() override;
  void UnindentSelection() override;
  // The auto-complete window.
  void CreateAutoCompleteWindow() override;
  void OpenAutoComplete() override;
  void InsertAutoCompleteSelection() override;
  void InsertPendingEndKeyword() override;
  bool IsAutoCompleteOpen() override;
  bool HasPendingEndKeyword() override;
};

}  // namespace tw::ide
