/*
 * Connects the tool runner to the live IDE: its open sources, windows, log and messages. The
 * runner asks for a snapshot, the command builder has the active source saved or copied, and the
 * runner then calls in for window state, reloads and reports. Sources arrive as const pointers
 * that may have been closed meanwhile, so they are looked up among the open ones before they are
 * changed. The callbacks in access are optional, and each is tested before it is called.
 */
#include "toolruns.h"

#include <cstdio>

#include "catalog.h"
#include "operations.h"
#include "os/files.h"
#include "qv.h"
#include "sourceio.h"
#include "ui_utilities.h"
#include "numbers.h"

namespace tw::ide {

// The pointer only serves to find the entry; the result is the writable source, or null once it is
// closed.
SourceFile* ProgramToolRuns::open(const SourceFile* source) {
  const int i = SourceIndex(source);
  return i < 0 ? nullptr : OpenSources[size_t(i)].get();
}

ToolSnapshot ProgramToolRuns::Snapshot() {
  ToolSnapshot s;
  s.buildMode = files_.settings().buildMode;
  s.activeSource = ActiveSource;
  s.projectInfoSource = ProjectInfoSource;
  s.triggerFileName = triggerFileName;
  s.toolCompileFile = toolCompileFile;
  s.toolExecutable = toolExecutable;
  s.projectFile = projectFile;
  for (const auto& source : OpenSources)
    if (source.get() != ProjectInfoSource && !source->FileName.isEmpty()) s.openFiles << source->FileName;
  // Without an editor the selection keeps its defaults of 1 and the word stays empty.
  if (!s.buildMode && ActiveSource && ActiveSource != ProjectInfoSource && ActiveSource->EditorGadget) {
    host_.UpdateCaretFields(*ActiveSource);
    GetSelectionRange(&s.selectionStartLine, &s.selectionStartColumn, &s.selectionEndLine, &s.selectionEndColumn);
    s.word = GetWordAtCursor();
  }
  // Runs last, so the frame can override what was filled in above.
  if (access.snapshot) access.snapshot(s);
  return s;
}

ToolRunSteps::Saved ProgramToolRuns::SaveActiveSource() {
  // Held because ActiveSource may change during the save. Afterwards the pointer is looked up
  // first and used only if the source is still open.
  SourceFile* s = ActiveSource;
  if (!s) return Saved::SourceClosed;
  const bool saved = files_.SaveSourceFile(s->FileName) == 1;
  // The save ran the tools of trigger 9, whose wait dispatched events.
  if (SourceIndex(s) < 0) return Saved::SourceClosed;
  if (!saved) return Saved::Failed;
  host_.RecordHistoryEvent(s, 3);
  return Saved::Yes;
}

QString ProgramToolRuns::WriteTemporaryCopy() {
  const QString folder = access.temporaryFolder ? access.temporaryFolder() : QString();
  if (folder.isEmpty()) return {};
  const QString path = CreateToolTempFile(folder);
  if (path.isEmpty()) return {};
  // Registered before the text is written, so a file whose copy fails is known as well.
  if (access.registerTempFile) access.registerTempFile(path);
  if (files_.SaveSourceCopy(path) != 1) return {};
  return path;
}

bool ProgramToolRuns::MainWindowMaximized() { return qv::GetWindowState(WINDOW_Main) == qv::WindowMaximized; }

void ProgramToolRuns::HideMainWindow() { qv::HideWindow(WINDOW_Main, true); }

void ProgramToolRuns::ShowMainWindow(bool maximized) {
  if (access.showMainWindow) access.showMainWindow(maximized);
  else qv::HideWindow(WINDOW_Main, false);
}

void ProgramToolRuns::DisableMainWindow(bool disabled) {
  if (qv::IsWindow(WINDOW_Main)) qv::DisableWindow(WINDOW_Main, disabled);
}

const SourceFile* ProgramToolRuns::NewReloadSource() { return &files_.NewSource(QString(), false); }

bool ProgramToolRuns::ReloadSourceFromFile(const SourceFile* source, const QString& file) {
  SourceFile* s = open(source);
  if (!s) return false;
  // The reload below takes no source, so the right one has to be active first.
  if (s != ActiveSource) files_.ChangeActiveSource(s);
  return files_.ReloadSourceFromFile(file) == 1;
}

void ProgramToolRuns::SetSourceModified(const SourceFile* source) {
  // Works on the active source only; another open source is left unmarked.
  if (open(source) == ActiveSource) files_.SetSourceModified(1);
}

void ProgramToolRuns::RecordHistoryEvent(const SourceFile* source, int kind) {
  if (SourceFile* s = open(source)) host_.RecordHistoryEvent(s, kind);
}

void ProgramToolRuns::TakeDiskState(const SourceFile* source) {
  SourceFile* s = open(source);
  if (!s) return;
  std::string bytes;
  // Reads the file again; when that fails, the old state stays.
  if (os::readFile(s->FileName.toStdString(), bytes)) ApplyDiskState(*s, DiskStateOf(s->FileName, bytes));
}

void ProgramToolRuns::BuildLogLine(const QString& line) {
  if (files_.settings().buildMode) {
    if (!files_.settings().quiet) std::printf("%s\n", line.toUtf8().constData());
  } else if (access.buildLogLine) {
    access.buildLogLine(line);
  }
}

void ProgramToolRuns::StartFailed(const ExternalTool& tool, const QString& commandLine, const QString& reason) {
  const QString text = Language("AddTools", "CannotStart")
                           .replace("%tool%", tool.MenuItemName.trimmed(), Qt::CaseInsensitive)
                           .replace("%command%", commandLine, Qt::CaseInsensitive)
                           .replace("%reason%", reason, Qt::CaseInsensitive);
  // Goes to stderr even with quiet set, with plain line ends for the console.
  if (files_.settings().buildMode) std::fprintf(stderr, "%s\n", QString(text).replace("\r\n", "\n").toUtf8().constData());
  else host_.ShowMessage("Tarnwick", text, 16);
}

void ProgramToolRuns::BringMainWindowToFront(const SourceFile* editorSource) {
  if (!qv::IsWindow(WINDOW_Main)) return;
  BringWindowToFront(WINDOW_Main);
  if (SourceFile* s = open(editorSource); s && s->EditorGadget) host_.FocusEditor(s->EditorGadget);
}

}  // namespace tw::ide
