// Running a compiled program: its page on a local web server, shown in the web view tool or
// in the browser.
#pragma once
#include <QString>

#include <cstdint>
#include <functional>

#include "webserver.h"

namespace tw::ide {

// The fields of a compile target that a run reads.
struct RunTarget {
  QString RunOutputFile;      // the page
  QString RunCompilerFolder;  // the folder of the compiler that made it
  QString WebServerAddress;   // "address:port", empty for automatic
  int IsProject = 0;
};

// What a run needs of the rest of the IDE. Hooks left empty do nothing.
struct RunHooks {
  // Compile/Run without syntax check, of the project target or the active source.
  std::function<int(bool isProject)> compileRun;
  std::function<bool()> compilerReady;  // loaded and not busy
  std::function<void()> clearBuildInProgress;
  std::function<bool()> autoClearLog;
  std::function<void()> clearErrorLog;
  std::function<void(int trigger)> runExternalTools;
  std::function<void()> clearDebuggerMarkers;
  std::function<bool()> webViewToolOpen;
  std::function<void()> ensureWebViewInstance;  // the debugger instance of the web view
  std::function<void(const QString& url)> showUrlInWebViewTool;
  std::function<void(const QString& url)> openWebBrowser;
  std::function<int(const QString& title, const QString& text, int flags)> showMessage;
  std::function<std::int64_t()> secondsNow;  // empty: the clock
};

// Shows the target's last output. compiled 0: a missing output is compiled first;
// compiled 1 (right after a compile): a missing output does nothing.
int RunCompiledApp(WebServerRegistry& servers, const RunTarget& target, bool compiled, const RunHooks& hooks);

// The "RunExe" command for the active source, `isCodeSource` false for other tabs.
int RunActiveSource(WebServerRegistry& servers, const RunTarget& source, bool isCodeSource, const RunHooks& hooks);

}  // namespace tw::ide
