/*
 * Creates source editors, prepares and fills read-only viewers, and holds the zoom, loading flag
 * and host they share. A new gadget gets its common set-up first, then that of its kind, then its
 * styles. A source learns its gadget before this, because ApplySourceStyles finds the editor
 * through the source.
 */
#include "sourceeditor.h"

#include "editorsettings.h"
#include "keywords.h"
#include "operations.h"
#include "qv.h"
#include "scanner.h"
#include "styles.h"

#include <map>
#include <memory>

namespace tw::ide {

int SharedZoom = 0;
int EditorLoading = 0;

namespace {

EditorHost plainHost;
EditorHost* currentHost = &plainHost;

}  // namespace

void EditorHost::UpdateCursorPositionStatus() { UpdateCursorPosition(); }

EditorHost& editorHost() { return *currentHost; }
// The host is not owned, so it must be uninstalled before it is destroyed. currentHost itself is
// never null, and callers need no check.
void SetEditorHost(EditorHost* host) { currentHost = host ? host : &plainHost; }

int CreateSourceEditor(SourceFile& source) {
  const int container = editorHost().SourceContainer();
  if (container) qv::OpenGadgetList(container);
  const int gadget = qv::ScintillaGadget(qv::Any, 0, 0, 1, 1, EditorNotification);
  if (container) qv::CloseGadgetList();
  source.EditorGadget = gadget;
  source.CurrentLineOld = 1;
  ActiveSource = &source;
  if (!gadget) return 0;
  ScintillaEditor editor(gadget);
  editor.ConfigureCommon();
  editor.ConfigureSourceEditor(SharedZoom, EditorWordChars(editorSettings()));
  ApplySourceStyles(source);
  return gadget;
}

void SetupReadOnlyEditor(int gadget, bool lineNumbers) {
  ScintillaEditor editor(gadget);
  editor.ConfigureCommon();
  editor.ConfigureViewer(lineNumbers, EditorWordChars(editorSettings()));
  ApplyViewerStyles(gadget);
}

void SetViewerText(int gadget, const QByteArray& bytes, int) {
  ScintillaEditor editor(gadget);
  qv::ScintillaIdeChange change;
  // A read-only document refuses edits, so the flag is lifted for the replacement. Emptying the
  // undo buffer keeps undo from bringing the former text back.
  editor.SetReadOnly(false);
  editor.ClearAll();
  editor.AddText(bytes);
  editor.EmptyUndoBuffer();
  editor.SetReadOnly(true);
  HighlightViewer(gadget);
}

void ApplyWordChars(int gadget) {
  const QByteArray chars = EditorWordChars(editorSettings());
  if (gadget != -1) {
    ScintillaEditor(gadget).SetWordChars(chars);
    return;
  }
  for (auto& s : OpenSources)
    if (s.get() != ProjectInfoSource && !s->Form && s->EditorGadget) EditorOf(*s).SetWordChars(chars);
}

}  // namespace tw::ide
