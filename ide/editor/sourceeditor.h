// The editor of a source and the read-only viewer: creation, configuration, the zoom that
// all source editors share, and the services of the main window that the editor calls.
#pragma once
#include "gui/scintilla.h"
#include "scintilla.h"
#include "notifications.h"
#include "sourcefile.h"
#include "styles.h"

#include <QByteArray>
#include <QString>

namespace tw::ide {

// What the editor asks of the main window; the frame installs its own. Without one, a source
// still becomes active, so editors work in windows of their own (tests, viewers).
class EditorHost {
 public:
  virtual ~EditorHost() = default;
  virtual void AddSourceTab(const QString& title) {}
  virtual void SetSourceTabText(int index, const QString& title) {}
  virtual QString SourceTabText(int index) { return {}; }
  // The active source's modified state as the files keep it: 0, 1, or -1 for the editor's.
  virtual void SetSourceModified(int state) {}
  // Makes the source active and shows it; previous was active before.
  virtual void ChangeActiveSource(SourceFile* source, SourceFile* previous) { ActiveSource = source; }
  virtual void UpdateCursorPositionStatus();
  virtual void ResizeMainWindow() {}
  virtual void FlushEvents() {}
  virtual void ActivateMainWindow() {}
  // The container that source editors are created in.
  virtual int SourceContainer() { return 0; }
  // For the notifications: status field 1 (-1: until replaced), the main window's
  // Ctrl+C/X/V/A while an editor has the focus, and the calls into other subsystems.
  virtual void ShowStatusMessage(const QString& text, int displayMs) {}
  // Field 1 with the UTF-16 characters low + 1 to high - 1 (1-based) in bold; a timed message
  // still showing stays.
  virtual void ShowMarkedStatus(const QString& text, int low, int high) {}
  virtual void AddEditShortcuts() {}
  virtual void RemoveEditShortcuts() {}
  virtual void OpenIncludeFileAtCursor() {}
  // Opens the file as a source and makes it active; false when it did not open.
  virtual bool OpenSourceFile(const QString& file) { return false; }
  virtual void ToggleBreakpoint(int line) {}
  // The running program of the active source answers a variable's value at the position.
  virtual bool HasDebuggerOfActiveSource() { return false; }
  virtual void RequestVariableCallTip(std::intptr_t position) {}
  virtual void UpdateProcedureBrowser(int scroll) {}
  virtual void UpdateVariableViewer() {}
  // The find window's "selection only" box follows whether there is a selection.
  virtual void UpdateFindSelectionOnly(bool selection) {}
  // The key of a keyboard command (an entry of the shortcut table), 0 when it has none, and
  // the configured commands installed on a window (the auto-complete list's).
  virtual int ShortcutKey(int entry) { return 0; }
  virtual void InstallShortcuts(int window) {}
};
EditorHost& editorHost();
void SetEditorHost(EditorHost* host);  // null: the plain host again

// The zoom of every source editor; a new editor starts at it.
extern int SharedZoom;
// 1 while text is put into or taken out of an editor: edits then start no rescans.
extern int EditorLoading;

// Creates and configures the editor of the source, which becomes the active source. The
// editor lives in the host's source container (the current gadget list when there is none).
int CreateSourceEditor(SourceFile& source);
// Prepares an editor made elsewhere as a read-only viewer.
void SetupReadOnlyEditor(int gadget, bool lineNumbers);
// Replaces a viewer's text (editor bytes; every editor runs in UTF-8, so the flag sends no
// code page change, which would undo the display of invalid bytes).
void SetViewerText(int gadget, const QByteArray& bytes, int utf8Flag);
// The word characters to the editor, or with -1 to every source editor.
void ApplyWordChars(int gadget);

// The editor of a source, for the typed calls; gadget 0 when it has none.
inline ScintillaEditor EditorOf(const SourceFile& source) { return ScintillaEditor(source.EditorGadget); }

}  // namespace tw::ide
