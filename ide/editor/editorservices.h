// The editor's answers to the main window: its editor service, and the part of the files
// service that the editor gives until the loading and saving of files takes it over (new
// unnamed sources, the active source and the tab positions).
#pragma once
#include "services/editorservice.h"
#include "services/filesservice.h"

namespace tw::ide {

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
  int NextMarkerLine(int line) override;
  void EditorNewLine() override;
  void EditorTab() override;
  void EditorBackTab() override;
  void ScanWholeSource() override;
};

class SourcesService : public FilesService {
 public:
  SourceView ActiveSource() override;
  int OpenSourceCount() override;
  int ActiveSourcePosition() override;
  void ActivateSource(int position) override;
  void NewSource(const QString& file, int trigger) override;
  void SetSourceModified(int flag) override;
  QString GetSourceTabTitle(int position) override;
};

}  // namespace tw::ide
