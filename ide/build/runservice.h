// The run commands as the frame calls them: the compiler interface's "RunExe" and the web view
// tool's URL. The compiler interface derives from this service to add compiling.
#pragma once
#include <memory>

#include "run.h"
#include "services/services.h"
#include "webserver.h"

namespace tw::ide {

class RunService : public CompilerService {
 public:
  explicit RunService(Services& services) : services_(services) {}
  // The installation and the preferences; before the first run.
  void Configure(WebServerSettings settings);

  void RunActiveSource() override;
  void ShowUrlInWebViewTool(const QString& url) override;
  void DeleteTemporaryBuildFiles() override;
  // After a compile (compiled 1) or from the run command (0): the target's page.
  int RunCompiledApp(const RunTarget& target, int compiled);

  // The active source's page, compiler folder and server address; the compiler interface
  // answers them once it keeps compile targets.
  virtual RunTarget ActiveRunTarget() { return {}; }
  WebServerRegistry* Servers() { return servers_.get(); }

 protected:
  RunHooks hooks();

 private:
  Services& services_;
  std::unique_ptr<WebServerRegistry> servers_;
};

}  // namespace tw::ide
