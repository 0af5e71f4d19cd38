// How events reach the debugger windows of the running programs.
#pragma once
#include "instances.h"

namespace tw::ide {

constexpr int kGadgetEvent = 13100, kMenuEvent = 13101, kActivateWindowEvent = 13104, kCloseWindowEvent = 13116,
              kSizeWindowEvent = 13118;

// The event of a window that belongs to an instance goes to its slot's handler; false for a
// window of no instance (or of slot 0).
bool DispatchDebuggerWindowEvent(int window, int event);
// Menu events (13101) of debugger windows; the debugger's local shortcuts are not built, so
// none is handled here.
bool OnDebuggerWindowMenu(int window, int event);
// The window's place in the instances: false when it is none of theirs.
bool FindDebuggerWindow(int window, DebuggerInstance*& instance, int& slot);
// A window title's file: the full path with DisplayFullPath, else its file part.
QString DebuggerWindowFileName(const QString& path);

}  // namespace tw::ide
