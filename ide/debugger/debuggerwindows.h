// What every debugger window shares: how it opens and closes, how its events and the debugger's
// local shortcuts reach it, how it follows a preference change, and the IDE's one size-event
// callback. Each window kind plugs its handlers and opener into the tables here.
#pragma once
#include <QString>

#include <array>
#include <functional>

#include "instances.h"
#include "preferences.h"

namespace tw::ide {

constexpr int kGadgetEvent = 13100, kMenuEvent = 13101, kActivateWindowEvent = 13104, kCloseWindowEvent = 13116,
              kSizeWindowEvent = 13118;

// The local ids 265 to 279 that debugger windows carry as shortcuts, with the main window's
// action whose shortcut each takes, in the order they are added.
struct DebuggerLocalAction {
  int local, source;
};
extern const std::array<DebuggerLocalAction, 15> kDebuggerLocalActions;

// A slot's window: its event handler and its text update after a preference change.
struct DebuggerWindowHandlers {
  void (*events)(DebuggerInstance* instance, int event) = nullptr;
  void (*updateTexts)(DebuggerInstance* instance) = nullptr;
};
// Slot 1 is the debug output window's from the start.
void SetDebuggerWindowHandlers(int slot, DebuggerWindowHandlers handlers);

// The opener of a window by the main window's operation name ("OpenVariableViewer", ...).
using DebuggerWindowOpener = void (*)(DebuggerInstance* instance);
void SetDebuggerWindowOpener(const char* operation, DebuggerWindowOpener opener);
// False when no window kind has registered the operation.
bool RunDebuggerWindowOpener(DebuggerInstance* instance, const char* operation);

// The event of a window that belongs to an instance goes to its slot's handler; false for a
// window of no instance (or of slot 0).
bool DispatchDebuggerWindowEvent(int window, int event);
// A menu event (13101) of a debugger window: the local action of the menu id on the window's
// instance; false for other events, unknown ids and windows of no instance.
bool OnDebuggerWindowMenu(int window, int event, int menu);
// The window's place in the instances: false when it is none of theirs.
bool FindDebuggerWindow(int window, DebuggerInstance*& instance, int& slot);
// A window title's file: the full path with DisplayFullPath, else its file part.
QString DebuggerWindowFileName(const QString& path);

// The shortcuts of the fifteen actions (those not 0) on one window; the keys given off every
// open debugger window (also when the table has changed since); and on every one again.
void AddDebuggerShortcuts(int window);
void RemoveDebuggerShortcuts();
void RestoreDebuggerShortcuts();
// Texts and layout of every open debugger window again, and StayOnTop.
void UpdateDebuggerWindows();
// After a preference change: the old shortcuts come off, `takeOver` puts the new settings in
// place (shortcut table, catalog, main menu), then the windows follow them.
void ApplyDebuggerPreferences(const std::function<void()>& takeOver);

// Where a window kind keeps its place in the preferences (group "Debugger").
struct DebuggerWindowPlace {
  int Preferences::*x, Preferences::*y, Preferences::*width, Preferences::*height, Preferences::*maximize;
};
struct DebuggerWindowKind {
  int slot;
  const char* titleKey;  // group "Debugger"
  DebuggerWindowPlace place;
  // Its gadgets in the new window; false when they cannot be made.
  bool (*createGadgets)(DebuggerInstance& instance, int window);
};
extern const DebuggerWindowKind kDebugOutputWindow;
// The opening pattern: a window already in the slot is brought to the front; otherwise a new
// one at the kind's place, titled, laid out, on top per StayOnTop, with the shortcuts, then
// shown when `show` is set. Returns the window, 0 when it cannot be opened.
int OpenDebuggerWindow(DebuggerInstance* instance, const DebuggerWindowKind& kind, bool show);
// The closing rules: the place is stored (MemorizeWindows, not minimised), the window closed
// and its slot cleared (the debug output window only hidden), the instance released, which
// may free it.
void CloseDebuggerWindow(DebuggerInstance* instance, int slot, const DebuggerWindowPlace& place);

// Who lays out which window when it is resized; one of the IDE's parts each.
struct SizeEventRoutes {
  std::function<void()> mainWindow, fileViewer, macroError;
  // ResizeToolWindow for a tool shown in its own window; false when the window is no tool's.
  std::function<bool(int window)> toolWindow;
};
// The size event of a window (13118), by the window: the routes, or the slot handler of a
// debugger window in slot 1 to 8.
void OnSizeWindowEvent(int window, const SizeEventRoutes& routes);

}  // namespace tw::ide
