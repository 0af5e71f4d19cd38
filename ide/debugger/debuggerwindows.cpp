#include "debuggerwindows.h"

#include "debuggerhost.h"
#include "debugoutput.h"

namespace tw::ide {

bool FindDebuggerWindow(int window, DebuggerInstance*& instance, int& slot) {
  if (window == 0) return false;
  for (auto& running : RunningDebuggers)
    for (int s = 1; s < kDebuggerSlots; ++s)
      if (running->Windows[s] == window) {
        instance = running.get();
        slot = s;
        return true;
      }
  return false;
}

bool DispatchDebuggerWindowEvent(int window, int event) {
  DebuggerInstance* instance = nullptr;
  int slot = 0;
  if (!FindDebuggerWindow(window, instance, slot)) return false;
  DebuggerHost* host = debuggerHost();
  const DebuggerSettings& s = debuggerSettings();
  if (event == kActivateWindowEvent && host && s.AutoBringToTop && !s.StayOnTop) {
    for (int other = 1; other < kDebuggerSlots; ++other) {
      const int w = instance->Windows[other];
      if (!w || other == slot) continue;
      if (other == SlotDebugOutput && !instance->OutputVisible) continue;
      if (other == SlotWatchList && !instance->WatchListVisible) continue;
      host->RaiseWindow(w);
    }
    host->RaiseWindow(window);
  }
  // Only the debug output window exists in this system.
  if (slot == SlotDebugOutput) DebugOutputWindowEvents(instance, event);
  return true;
}

bool OnDebuggerWindowMenu(int, int) { return false; }

QString DebuggerWindowFileName(const QString& path) {
  if (debuggerSettings().DisplayFullPath) return path;
  QString name = path;
  name.replace('\\', '/');
  return name.section('/', -1);
}

}  // namespace tw::ide
