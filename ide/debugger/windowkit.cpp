/*
 * Gives the debugger windows a common way to open, appear, build titles and register. Opening
 * reuses the window in the instance's slot if it still exists, and showing and activating are
 * separate steps after it. Registration ties slots to their event and text functions, and opener
 * names to the functions that open a window.
 */
#include "windowkit.h"

#include "asmwindow.h"
#include "callhistory.h"
#include "debuggerhost.h"
#include "debuggerwindows.h"
#include "libraryviewer.h"
#include "memoryviewer.h"
#include "profiler.h"
#include "purifier.h"
#include "ui_utilities.h"
#include "variableviewer.h"

namespace tw::ide {

bool OpenNewDebuggerWindow(DebuggerInstance* instance, const DebuggerWindowKind& kind) {
  DebuggerHost* host = debuggerHost();
  if (!host || !instance) return false;
  // The slot may hold the number of a window that is gone, so the host is asked as well; a dead
  // number leads on to a new opening.
  if (const int open = instance->Windows[kind.slot]; open && host->IsWindow(open)) {
    host->BringWindowToFront(open);
    return false;
  }
  return OpenDebuggerWindow(instance, kind, false) != 0;
}

// The window is moved into view before it is shown, and maximised last. Without a host the first
// and last steps still run.
void ShowNewDebuggerWindow(int window, bool maximized) {
  EnsureWindowVisible(window);
  if (DebuggerHost* host = debuggerHost()) host->ShowWindow(window);
  if (maximized) MaximizeWindow(window);
}

void ActivateDebuggerWindow(int window) { DispatchDebuggerWindowEvent(window, kActivateWindowEvent); }

// The file part is what follows the last separator of either kind: "src\sub/a.txt" gives "a.txt",
// and a name without separators stays whole. The instance's own name is not changed, as the work
// is done on a copy.
QString FileFirstTitle(const DebuggerInstance& instance, const char* titleKey, bool fullPath) {
  QString file = instance.MainFileName;
  if (fullPath) file = DebuggerWindowFileName(file);
  else file = file.replace('\\', '/').section('/', -1);
  return file + " - " + DebuggerText(titleKey);
}

// The handler pairs are the event function, then the text function. The watch list and data
// breakpoint windows get an opener here but no handler pair.
void RegisterDebuggerWindows() {
  SetDebuggerWindowHandlers(SlotVariableViewer, {VariableViewerWindowEvents, UpdateVariableViewerTexts});
  SetDebuggerWindowOpener("OpenVariableViewer", OpenVariableViewer);
  SetDebuggerWindowOpener("OpenWatchListWindow", OpenWatchListWindow);
  SetDebuggerWindowHandlers(SlotMemoryViewer, {MemoryViewerWindowEvents, UpdateMemoryViewerTexts});
  SetDebuggerWindowOpener("OpenMemoryViewer", OpenMemoryViewer);
  SetDebuggerWindowOpener("OpenDataBreakpointWindow", OpenDataBreakpointWindow);
  SetDebuggerWindowHandlers(SlotAssembly, {AsmWindowEvents, UpdateAsmWindowTexts});
  SetDebuggerWindowOpener("OpenAsmWindow", OpenAsmWindow);
  SetDebuggerWindowHandlers(SlotCallHistory, {HistoryWindowEvents, UpdateHistoryWindowTexts});
  SetDebuggerWindowOpener("OpenHistoryWindow", OpenHistoryWindow);
  SetDebuggerWindowHandlers(SlotPurifier, {PurifierWindowEvents, UpdatePurifierWindowTexts});
  SetDebuggerWindowOpener("OpenPurifierWindow", OpenPurifierWindow);
  SetDebuggerWindowHandlers(SlotProfiler, {ProfilerWindowEvents, UpdateProfilerTexts});
  SetDebuggerWindowOpener("OpenProfiler", OpenProfiler);
  SetDebuggerWindowHandlers(SlotLibraryViewer, {LibraryViewerWindowEvents, UpdateLibraryViewerTexts});
  SetDebuggerWindowOpener("OpenLibraryViewer", OpenLibraryViewer);
}

}  // namespace tw::ide
