/*
 * Carries out the source flows' requests on the running editor, the main window and the window
 * layer. Reads go straight to the given Scintilla gadget, while text, fold, marker and focus
 * changes use editor operations that take no gadget, so isActive first checks that the gadget
 * belongs to ActiveSource. A source must therefore be active before its text or its stored state
 * is set; for another gadget those calls do nothing. Some main window requests run through
 * optional callbacks, and an unset one is skipped.
 */
#include "programhost.h"

#include "aftercompile.h"
#include "editorhooks.h"

#include "foldstate.h"
#include "numbers.h"
#include "operations.h"
#include "qv.h"
#include "scintilla.h"
#include "sourceeditor.h"
#include "sourcescan.h"
#include "ui_utilities.h"

namespace tw::ide {
namespace {

constexpr int kUserMarker = 22;  // the editor's marker of user-marked lines

// The editor operations work on the active source; the flows only ever name its gadget.
bool isActive(int gadget) { return ActiveSource && ActiveSource->EditorGadget == gadget && gadget; }

}  // namespace

// The qualified name matters: inside this member the plain name finds the member itself, and the
// call would recurse without end.
int ProgramSourceHost::CreateSourceEditor(SourceFile& source) { return tw::ide::CreateSourceEditor(source); }

// Every way a file comes in (start-up, File/Open, command line, include, reload, hand-over)
// ends here, so a loaded source shows its folds before its stored fold state is applied.
void ProgramSourceHost::ScanAndFold(SourceFile& source) {
  ScanSourceWhole(source);
  // A source that is not code is still scanned, but its fold levels are left alone.
  if (source.IsCode) UpdateLineFolding(source, 0, -1);
}

void ProgramSourceHost::FreeSourceEditor(int gadget) {
  if (qv::IsGadget(gadget)) qv::FreeGadget(gadget);
}

void ProgramSourceHost::SetEditorText(int gadget, const std::string& bytes) {
  if (!isActive(gadget)) return;
  // Pointer and length are passed together, so a zero byte within the file does not cut the text
  // short.
  tw::ide::SetEditorText(QByteArray(bytes.data(), qsizetype(bytes.size())));
  ScintillaEditor(gadget).ShowStart();  // a file opens at its top unless its block says otherwise
}

std::string ProgramSourceHost::GetEditorText(int gadget) {
  const QByteArray text = ScintillaEditor(gadget).Text();
  return std::string(text.constData(), size_t(text.size()));
}

// Gadget 0 stands for a source without an editor and counts as unmodified; no editor is asked.
bool ProgramSourceHost::IsEditorModified(int gadget) { return gadget && ScintillaEditor(gadget).IsModified(); }

void ProgramSourceHost::SetEditorModified(int gadget, bool modified) {
  if (isActive(gadget)) SetEditorModifiedFlag(modified);
}

int ProgramSourceHost::GetLineCount(int gadget) { return ScintillaEditor(gadget).LineCount(); }

void ProgramSourceHost::GoToLine(int gadget, int line, int context) {
  if (isActive(gadget)) tw::ide::GoToLine(line, context);
}

void ProgramSourceHost::MoveCaretRight(int gadget, int bytes) {
  ScintillaEditor e(gadget);
  // The caret stops at the end of its line: at position 100, with the line ending at 110, a move
  // by 25 bytes lands on 110 and not in the next line.
  e.GoToPosition(std::min(e.CurrentPosition() + bytes, e.LineEndPosition(e.LineFromPosition(e.CurrentPosition()))));
}

void ProgramSourceHost::UpdateCaretFields(SourceFile& source) { UpdateCursorPosition(&source); }

QString ProgramSourceHost::CaretLineText(SourceFile& source) {
  return source.EditorGadget ? GetLineText(source.CurrentLine - 1, &source) : QString();
}

int ProgramSourceHost::FirstVisibleLine(int gadget) { return ScintillaEditor(gadget).FirstVisibleLine(); }

std::vector<bool> ProgramSourceHost::FoldHeaderStates(int gadget) {
  ScintillaEditor e(gadget);
  std::vector<bool> out;
  for (int line = 0, n = e.LineCount(); line < n; ++line)
    if (e.FoldLevel(line) & kFoldHeaderFlag) out.push_back(e.FoldExpanded(line));
  return out;
}

void ProgramSourceHost::SetFoldHeaderStates(int gadget, const std::vector<bool>& expanded) {
  if (!isActive(gadget)) return;
  ScintillaEditor e(gadget);
  size_t k = 0;
  // k advances only at a header, so states are matched by order and not by line number. With fewer
  // states than headers the rest keep their state; surplus states go unused.
  for (int line = 0, n = e.LineCount(); line < n && k < expanded.size(); ++line)
    if (e.FoldLevel(line) & kFoldHeaderFlag) SetFoldExpanded(line, expanded[k++]);
}

std::vector<int> ProgramSourceHost::MarkerLines(int gadget) {
  ScintillaEditor e(gadget);
  std::vector<int> out;
  for (int line = e.NextMarkerLine(0, 1u << kUserMarker); line >= 0; line = e.NextMarkerLine(line + 1, 1u << kUserMarker))
    out.push_back(line + 1);
  return out;
}

void ProgramSourceHost::RestoreMarkers(int gadget, const std::vector<int>& lines) {
  if (isActive(gadget)) tw::ide::RestoreMarkers(MarkersString(lines));
}

void ProgramSourceHost::FocusEditor(int gadget) {
  if (isActive(gadget)) tw::ide::FocusEditor();
}

void ProgramSourceHost::ShowEditor(const SourceFile* source) {
  editorHost().ChangeActiveSource(const_cast<SourceFile*>(source), nullptr);
}

int ProgramSourceHost::ShowMessage(const QString& title, const QString& text, int flags) {
  return tw::ide::ShowMessage(title, text, flags);
}

void ProgramSourceHost::ShowStatusMessage(const QString& text, int displayMs) {
  if (access_.showStatusMessage) access_.showStatusMessage(text, displayMs);
}

void ProgramSourceHost::AddTab(const QString& title) { editorHost().AddSourceTab(title); }

void ProgramSourceHost::RemoveTab(int index) {
  if (access_.removeTab) access_.removeTab(index);
}

void ProgramSourceHost::SetTabText(int index, const QString& text) { editorHost().SetSourceTabText(index, text); }

void ProgramSourceHost::SetTabColors(int index, int textColor, int backgroundColor) {
  if (access_.setTabColors) access_.setTabColors(index, textColor, backgroundColor);
}

QString ProgramSourceHost::SaveFileRequester(const QString& title, const QString& startPath, const QString& pattern,
                                             int patternIndex, int& chosenPattern) {
  const QString name = qv::SaveFileRequester(title, startPath, pattern, patternIndex);
  // The call names no requester, so the pattern is read right after the one just shown, before
  // another can run. It is set even when the returned name is empty.
  chosenPattern = qv::SelectedFilePattern();
  return name;
}

void ProgramSourceHost::FlushEvents() { tw::ide::FlushEvents(); }

void ProgramSourceHost::UpdateMainWindowTitle() {
  if (access_.updateMainWindowTitle) access_.updateMainWindowTitle();
}

void ProgramSourceHost::UpdateCursorPositionStatus() { editorHost().UpdateCursorPositionStatus(); }

void ProgramSourceHost::CloseWarningsWindowOf(SourceFile& source) { tw::ide::CloseWarningsWindowOf(source); }

void ProgramRecentMenu::SetItemText(int item, const QString& text) { qv::SetMenuItemText(0, item, text); }

void ProgramRecentMenu::RebuildMainMenu() {
  LockWindowUpdates(WINDOW_Main);
  if (access_.createMainMenu) access_.createMainMenu();
  UnlockWindowUpdates();
}

}  // namespace tw::ide
