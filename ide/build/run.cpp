/*
 * Shows a built page through a local web server, or has it compiled first when there is none.
 * RunActiveSource makes the checks of the run command and ends in RunCompiledApp, which turns the
 * page's path into a server address and then a URL for the web view tool or the browser. Where no
 * compile is asked for, both return 0 whether or not a page was shown.
 */
#include "run.h"

#include <QDateTime>
#include <QFileInfo>

#include "catalog.h"

namespace tw::ide {

namespace {

constexpr int kTriggerRunCompiledProgram = 5;

template <typename F, typename... A>
void call(const F& hook, A&&... arguments) {
  if (hook) hook(std::forward<A>(arguments)...);
}

}  // namespace

int RunCompiledApp(WebServerRegistry& servers, const RunTarget& target, bool compiled, const RunHooks& hooks) {
  const QFileInfo page(target.RunOutputFile);
  // An empty page counts as missing. With compiled true the run ends here, so a compile that left
  // no page can't set off another one.
  if (target.RunOutputFile.isEmpty() || !page.isFile() || page.size() == 0) {
    if (compiled || !hooks.compileRun) return 0;
    return hooks.compileRun(target.IsProject != 0);
  }
  // The compiler's folder goes first on the server's PATH only: the IDE's own never changes.
  const QString address = servers.ServerForPage(page.absoluteFilePath(), target.RunCompilerFolder, target.WebServerAddress);
  if (address.isEmpty()) return 0;
  const std::int64_t seconds = hooks.secondsNow ? hooks.secondsNow() : QDateTime::currentSecsSinceEpoch();
  const QString url = RunPageUrl(address, page.fileName(), seconds);
  call(hooks.clearDebuggerMarkers);
  if (hooks.webViewToolOpen && hooks.webViewToolOpen()) {
    call(hooks.ensureWebViewInstance);
    call(hooks.showUrlInWebViewTool, url);
  } else {
    call(hooks.openWebBrowser, url);
  }
  return 0;
}

int RunActiveSource(WebServerRegistry& servers, const RunTarget& source, bool isCodeSource, const RunHooks& hooks) {
  call(hooks.clearBuildInProgress);
  if (!isCodeSource) return 0;
  if (hooks.compilerReady && !hooks.compilerReady()) {
    call(hooks.showMessage, QString("Tarnwick"), Language("Compiler", "NotReady"), 0);
    return 0;
  }
  if (hooks.autoClearLog && hooks.autoClearLog()) call(hooks.clearErrorLog);
  call(hooks.runExternalTools, kTriggerRunCompiledProgram);
  return RunCompiledApp(servers, source, false, hooks);
}

}  // namespace tw::ide
