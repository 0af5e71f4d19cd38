// What the source editors' notifications start: colouring on demand and of the line the caret
// left, rescans after edits, the status bar, the modified state, margin clicks, zoom sharing,
// focus shortcuts, dwell tips and the double click that the main loop finishes.
#pragma once
#include "gui/scintilla.h"
#include "sourcefile.h"

namespace tw::ide {

void EditorNotification(int gadget, const qv::ScintillaNotification& note);
// After every dispatched window event: the double click's action, outside the editor's own
// mouse handling.
void HandlePendingEditorClick();
void SyncEditorZoom();

// Entry 0 follows the caret line; a jump of more than 20 lines keeps the old line below it.
void UpdateLineHistory(SourceFile& source);
// The jump back: drops entry 0 and gives the new entry 0 (0 when none is left).
int PreviousViewedLine(SourceFile& source);

// A deletion of one character that the user made: not Undo or Redo, not the IDE's own edit.
bool IsUserOneCharDeletion(const qv::ScintillaNotification& note);

// Colours the bytes from start to end of the source's editor and carries out the case
// corrections, without undo history and without changing the modified state.
void ColourEditorRange(SourceFile* source, int gadget, std::intptr_t start, std::intptr_t end, int cursorOffset,
                       int inlineBlock);

}  // namespace tw::ide
