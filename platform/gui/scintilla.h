// The editing component as a gadget; callers speak Scintilla's own messages to it.
#pragma once
#include <cstdint>
#include <functional>

class QObject;

namespace qv {

// The notification codes the gadget reports (Scintilla's own numbers).
enum ScintillaCode : int {
  ScnStyleNeeded = 2000, ScnCharAdded = 2001, ScnSavePointReached = 2002, ScnSavePointLeft = 2003,
  ScnModifyAttemptRO = 2004, ScnDoubleClick = 2006, ScnUpdateUI = 2007, ScnModified = 2008,
  ScnMarginClick = 2010, ScnNeedShown = 2011, ScnDwellStart = 2016, ScnDwellEnd = 2017, ScnZoom = 2018,
  ScnFocusIn = 2028, ScnFocusOut = 2029,
};

// One notification with every field that the editor's handlers read; fields a code does not
// carry stay 0.
struct ScintillaNotification {
  int code = 0;                   // SCN_*
  std::intptr_t position = 0;     // most codes; SCN_STYLENEEDED: the end to style
  int ch = 0;                     // SCN_CHARADDED
  int modifiers = 0;              // SCN_DOUBLECLICK, SCN_MARGINCLICK
  int modificationType = 0;       // SCN_MODIFIED
  const char* text = nullptr;     // SCN_MODIFIED: the inserted or deleted bytes (length bytes)
  std::intptr_t length = 0;       // SCN_MODIFIED, SCN_NEEDSHOWN
  std::intptr_t linesAdded = 0;   // SCN_MODIFIED
  std::intptr_t line = 0;         // SCN_MODIFIED (fold changes), SCN_DOUBLECLICK
  int foldLevelNow = 0;           // SCN_MODIFIED
  int foldLevelPrev = 0;          // SCN_MODIFIED
  int margin = 0;                 // SCN_MARGINCLICK
  int x = 0, y = 0;               // SCN_DWELLSTART, SCN_DWELLEND
  int updated = 0;                // SCN_UPDATEUI: SC_UPDATE_* flags
  bool ideChange = false;         // raised while a ScintillaIdeChange guard lives
};

// The notification callback of an editor gadget.
using ScintillaCallback = std::function<void(int gadget, const ScintillaNotification& n)>;

// A right click raises EventTypeRightClick on the gadget; Scintilla's own menu never shows.
int ScintillaGadget(int gadget, int x, int y, int w, int h, ScintillaCallback callback = {});
std::intptr_t ScintillaSendMessage(int gadget, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
// The component of an editor gadget, found once for a run of messages (null for none); the
// pointer is a QObject so that a caller can hold it in a QPointer.
QObject* ScintillaTarget(int gadget);
std::intptr_t ScintillaSendTo(QObject* target, unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

// True while an undo sequence may be open in the component: the caller's own (begun, not yet
// ended) or the one a text-replacing message holds around its change. Switching the undo
// collection then would close it under its owner.
bool ScintillaInUndoSequence(int gadget);

// How often the gadget's text area has finished a paint; -1 for no such gadget.
int ScintillaPaintCount(int gadget);

// While one lives, notifications carry ideChange: the change is the IDE's, not the user's.
struct ScintillaIdeChange {
  ScintillaIdeChange();
  ~ScintillaIdeChange();
  ScintillaIdeChange(const ScintillaIdeChange&) = delete;
  ScintillaIdeChange& operator=(const ScintillaIdeChange&) = delete;
};
bool InScintillaIdeChange();

}  // namespace qv
