/*
 * Ties the run functions to the live IDE: Configure builds the web server registry, hooks() maps
 * what a run needs onto the services, the compiler interface and the web view tool, and the run
 * methods pass both on. Until Configure has been called there is no registry, and the run methods
 * do nothing.
 */
#include "runservice.h"

#include "ui_utilities.h"
#include "webviewtool.h"

namespace tw::ide {

void RunService::Configure(WebServerSettings settings) {
  if (!settings.showMessage)
    settings.showMessage = [](const QString& title, const QString& text, int flags) {
      return tw::ide::ShowMessage(title, text, flags);
    };
  // On a second Configure the old registry ends its servers before it is replaced.
  if (servers_) servers_->EndAll();
  servers_ = std::make_unique<WebServerRegistry>(std::move(settings));
}

RunHooks RunService::hooks() {
  // clearBuildInProgress and secondsNow are left empty too: the run skips the first and takes the
  // clock for the second. The lambdas hold this, so the hooks must not outlive the service.
  RunHooks h;
  h.compileRun = [this](bool project) {
    if (project) CompileRunProjectTarget(0);
    else CompileRunActiveSource(0);
    return 0;
  };
  h.compilerReady = [this] { return IsCompilerReady() && !IsCompilerBusy(); };
  h.runExternalTools = [this](int trigger) { services_.files->RunToolsForTrigger(trigger, 0); };
  // The log's automatic clearing comes with the error log.
  h.clearDebuggerMarkers = [this] { services_.debugger->ClearDebuggerMarkersOfAllSources(); };
  h.ensureWebViewInstance = [this] { services_.debugger->EnsureWebViewInstance(); };
  h.webViewToolOpen = [] { return IsWebViewToolOpen(); };
  h.showUrlInWebViewTool = [this](const QString& url) { ShowUrlInWebViewTool(url); };
  h.openWebBrowser = [](const QString& url) { OpenWebBrowser(url); };
  h.showMessage = [](const QString& title, const QString& text, int flags) {
    return tw::ide::ShowMessage(title, text, flags);
  };
  return h;
}

void RunService::RunActiveSource() {
  if (!servers_) return;
  const SourceView source = services_.files->ActiveSource();
  tw::ide::RunActiveSource(*servers_, ActiveRunTarget(), source.present && source.code && !source.infoPage, hooks());
}

int RunService::RunCompiledApp(const RunTarget& target, int compiled) {
  return servers_ ? tw::ide::RunCompiledApp(*servers_, target, compiled != 0, hooks()) : 0;
}

void RunService::ShowUrlInWebViewTool(const QString& url) { tw::ide::ShowUrlInWebViewTool(url); }

void RunService::DeleteTemporaryBuildFiles() {
  if (servers_) servers_->EndAll();
}

}  // namespace tw::ide
