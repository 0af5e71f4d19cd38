// What the frame calls of the source editor. Not built yet: every operation does nothing.
#pragma once
#include "servicelog.h"

namespace tw::ide {

class EditorService {
 public:
  virtual ~EditorService() = default;
  virtual void InitKeywordTables() { NotBuilt(0, "InitKeywordTables"); }
  virtual void CreateAutoCompleteWindow() { NotBuilt(0, "CreateAutoCompleteWindow"); }
  virtual void LoadEditorFont() { NotBuilt(0, "LoadEditorFont"); }
  virtual int GetLineCount() { return NotBuilt(0, "GetLineCount"); }
  virtual void GoToLine(int line, int context) { NotBuilt(0, "GoToLine", line, context); }
  virtual void HandlePendingEditorClick() {}  // runs after every event: not logged
  virtual void Undo() { NotBuilt(0, "Undo"); }
  virtual void Redo() { NotBuilt(0, "Redo"); }
  virtual void Cut() { NotBuilt(0, "Cut"); }
  virtual void Copy() { NotBuilt(0, "Copy"); }
  virtual void Paste() { NotBuilt(0, "Paste"); }
  virtual void SelectAll() { NotBuilt(0, "SelectAll"); }
  virtual void PasteAsComment() { NotBuilt(0, "PasteAsComment"); }
  virtual void InsertCommentInSelection() { NotBuilt(0, "InsertCommentInSelection"); }
  virtual void RemoveCommentFromSelection() { NotBuilt(0, "RemoveCommentFromSelection"); }
  virtual void FormatIndentation() { NotBuilt(0, "FormatIndentation"); }
  virtual void JumpToMatchingKeyword() { NotBuilt(0, "JumpToMatchingKeyword"); }
  virtual void ToggleMarker() { NotBuilt(0, "ToggleMarker"); }
  virtual void ClearMarkers() { NotBuilt(0, "ClearMarkers"); }
  virtual void SetSourceEncoding(int utf8) { NotBuilt(0, "SetSourceEncoding", utf8); }
  virtual void ShiftComments(int direction) { NotBuilt(0, "ShiftComments", direction); }
  virtual void SelectSurroundingBlock() { NotBuilt(0, "SelectSurroundingBlock"); }
  virtual void DeselectBlock() { NotBuilt(0, "DeselectBlock"); }
  virtual void ChangeSelectionCase(int mode) { NotBuilt(0, "ChangeSelectionCase", mode); }
  virtual void Zoom(int delta) { NotBuilt(0, "Zoom", delta); }
  virtual void ResetZoom() { NotBuilt(0, "ResetZoom"); }
  virtual void OpenAutoComplete() { NotBuilt(0, "OpenAutoComplete"); }
  virtual void InsertAutoCompleteSelection() { NotBuilt(0, "InsertAutoCompleteSelection"); }
  virtual void InsertPendingEndKeyword() { NotBuilt(0, "InsertPendingEndKeyword"); }
  virtual void IndentSelection() { NotBuilt(0, "IndentSelection"); }
  virtual void UnindentSelection() { NotBuilt(0, "UnindentSelection"); }
  virtual QString GetWordAtCursor() { NotBuilt(0, "GetWordAtCursor"); return {}; }
  virtual void UpdateCursorPosition() { NotBuilt(0, "UpdateCursorPosition"); }
  // The caret line of the active source (1-based), as UpdateCursorPosition stored it.
  virtual int CaretLine() { return NotBuilt(1, "CaretLine"); }
  // The selection's first and last line (1-based).
  virtual void GetSelectionRange(int& startLine, int& endLine) {
    startLine = endLine = NotBuilt(1, "GetSelectionRange");
  }
  virtual bool IsFoldHeader(int line) { return NotBuilt(0, "IsFoldHeader", line); }
  virtual void SetFoldExpanded(int line, int expand) { NotBuilt(0, "SetFoldExpanded", line, expand); }
  // Commands 31 and 32 work on the fold levels, which only the editor knows.
  virtual void ToggleThisFold() { NotBuilt(0, "ToggleThisFold"); }
  virtual void ToggleFolds() { NotBuilt(0, "ToggleFolds"); }
  // The next line after `line` (0-based) with the user marker, -1 when none.
  virtual int NextMarkerLine(int line) { return NotBuilt(-1, "NextMarkerLine", line); }
  // Drops the newest viewed line and gives the one before it, 0 when none is left.
  virtual int PreviousViewedLine() { return NotBuilt(0, "PreviousViewedLine"); }
  virtual bool IsAutoCompleteOpen() { return NotBuilt(0, "IsAutoCompleteOpen"); }
  virtual bool HasPendingEndKeyword() { return NotBuilt(0, "HasPendingEndKeyword"); }
  // The editing component's own commands.
  virtual void EditorNewLine() { NotBuilt(0, "EditorNewLine"); }
  virtual void EditorTab() { NotBuilt(0, "EditorTab"); }
  virtual void EditorBackTab() { NotBuilt(0, "EditorBackTab"); }
  virtual void MoveSelectedLinesUp() { NotBuilt(0, "MoveSelectedLinesUp"); }
  virtual void MoveSelectedLinesDown() { NotBuilt(0, "MoveSelectedLinesDown"); }
  virtual void DeleteSelectedLines() { NotBuilt(0, "DeleteSelectedLines"); }
  virtual void DuplicateSelection() { NotBuilt(0, "DuplicateSelection"); }
  virtual void ScanWholeSource() { NotBuilt(0, "ScanWholeSource"); }
  virtual void UpdateLineFolding(int first, int last) { NotBuilt(0, "UpdateLineFolding", first, last); }
  virtual void HighlightSelectionRepeats(int start, int end) { NotBuilt(0, "HighlightSelectionRepeats", start, end); }
};

}  // namespace tw::ide
