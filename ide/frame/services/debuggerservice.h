// What the frame calls of the debugger. Not built yet: no program runs, every operation
// does nothing.
#pragma once
#include <functional>

#include "servicelog.h"
#include "views.h"

namespace tw::ide {

class DebuggerService {
 public:
  virtual ~DebuggerService() = default;
  virtual DebuggerView GetDebuggerOfSource() { return {}; }
  virtual void StopProgram() { NotBuilt(0, "StopProgram"); }
  virtual void ContinueProgram() { NotBuilt(0, "ContinueProgram"); }
  virtual void DebuggerStep() { NotBuilt(0, "DebuggerStep"); }
  virtual void DebuggerStepX() { NotBuilt(0, "DebuggerStepX"); }
  virtual void DebuggerStepOver() { NotBuilt(0, "DebuggerStepOver"); }
  virtual void DebuggerStepOut() { NotBuilt(0, "DebuggerStepOut"); }
  virtual void ToggleBreakpoint(int line) { NotBuilt(0, "ToggleBreakpoint", line); }
  virtual void ClearAllBreakpoints() { NotBuilt(0, "ClearAllBreakpoints"); }
  virtual void ClearDebuggerMarkers() { NotBuilt(0, "ClearDebuggerMarkers"); }
  // The run command's: before a page is shown, and the instance that its reports reach.
  virtual void ClearDebuggerMarkersOfAllSources() { NotBuilt(0, "ClearDebuggerMarkersOfAllSources"); }
  virtual void EnsureWebViewInstance() { NotBuilt(0, "EnsureWebViewInstance"); }
  // Commands 71 and 76 to 84 open the program's windows by name.
  virtual void OpenDebuggerWindow(const char* operation) { NotBuilt(0, operation); }
  virtual void EndAllDebuggerInstances() { NotBuilt(0, "EndAllDebuggerInstances"); }
  virtual void RegisterLibraryViewerEntries() { NotBuilt(0, "RegisterLibraryViewerEntries"); }
  virtual void UnloadLibraryViewerPlugins() { NotBuilt(0, "UnloadLibraryViewerPlugins"); }
  virtual int OnDebuggerWindowMenu(int window, int event) { return NotBuilt(0, "OnDebuggerWindowMenu", window, event); }
  // After a preference change: `takeOver` puts the new settings in place (shortcut table,
  // catalog, menus) between the debugger windows' old shortcuts coming off and the new ones.
  virtual void AfterPreferencesChange(const std::function<void()>& takeOver) {
    if (takeOver) takeOver();
  }
  virtual int DispatchDebuggerWindowEvent(int window, int event) {
    return NotBuilt(0, "DispatchDebuggerWindowEvent", window, event);
  }
};

}  // namespace tw::ide
