#include "sourceeditor.h"

#include "editorsettings.h"
#include "keywords.h"
#include "operations.h"
#include "qv.h"

namespace tw::ide {

int SharedZoom = 0;
int EditorLoading = 0;

namespace {

EditorHost plainHost;
EditorHost* currentHost = &plainHost;
bool zoomSyncRunning = false;

SourceFile* sourceOfGadget(int gadget) {
  for (auto& s : OpenSources)
    if (s->EditorGadget == gadget) return s.get();
  return nullptr;
}

}  // namespace

void EditorHost::UpdateCursorPositionStatus() { UpdateCursorPosition(); }

EditorHost& editorHost() { return *currentHost; }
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
  editor.SetReadOnly(false);
  editor.ClearAll();
  editor.AddText(bytes);
  editor.EmptyUndoBuffer();
  editor.SetReadOnly(true);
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

void ApplySourceStyles(SourceFile& source) {
  const EditorSettings& s = editorSettings();
  EditorOf(source).ApplyFixedStyle(s.EditorFontName, s.EditorFontSize, s.TabLength, s.RealTab, s.ShowWhiteSpace,
                                   s.ShowIndentGuides, s.EnableLineNumbers);
}

void ApplyViewerStyles(int gadget) {
  const EditorSettings& s = editorSettings();
  ScintillaEditor(gadget).ApplyFont(s.EditorFontName, s.EditorFontSize);
}

void EditorNotification(int gadget, const qv::ScintillaNotification& note) {
  SourceFile* source = sourceOfGadget(gadget);
  switch (note.code) {
    case qv::ScnStyleNeeded:
      // One fixed style until the colouring takes this over.
      ScintillaEditor(gadget).StyleUpTo(note.position);
      break;
    case qv::ScnSavePointLeft:
    case qv::ScnSavePointReached:
      if (source && source == ActiveSource) editorHost().SetSourceModified(-1);
      break;
    case qv::ScnUpdateUI:
      if (ActiveSource && source == ActiveSource) editorHost().UpdateCursorPositionStatus();
      break;
    case qv::ScnZoom:
      if (!zoomSyncRunning) SyncEditorZoom();
      break;
    default:
      break;
  }
}

void SyncEditorZoom() {
  SourceFile* active = ActiveSource;
  if (!active || active->Form || active == ProjectInfoSource || !active->EditorGadget) return;
  const int zoom = EditorOf(*active).Zoom();
  if (zoom == SharedZoom) return;
  zoomSyncRunning = true;
  for (auto& s : OpenSources)
    if (s.get() != active && !s->Form && s.get() != ProjectInfoSource && s->EditorGadget) EditorOf(*s).SetZoom(zoom);
  SharedZoom = zoom;
  zoomSyncRunning = false;
}

}  // namespace tw::ide
