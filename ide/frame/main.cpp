// The Tarnwick IDE.
#include "crashreport.h"
#include "ide.h"
#include "os/process.h"
#include "qv.h"
#include "startup.h"

#include <csignal>
#include <cstring>

namespace {

// Before the libraries' and the program's own initialisation, which take a large part of a
// second in a sanitizer build: a log-off then is a session end like any other.
void catchSessionEndEarly(int, char**, char**) { tw::ide::CatchSessionEnd(); }
[[gnu::section(".preinit_array"), gnu::used]] void (*const kCatchSessionEnd)(int, char**, char**) = catchSessionEndEarly;

}  // namespace

int main(int argc, char** argv) {
  // The message box of a crash report, shown by a fresh copy of the program.
  if (argc >= 3 && std::strcmp(argv[1], tw::ide::kCrashDialogSwitch) == 0) {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    return tw::ide::RunCrashReportDialog(argc, argv);
  }
  tw::ide::TarnwickIde ide(argc, argv);
  int exitCode = 0;
  if (tw::ide::RunStartup(ide, exitCode) == tw::ide::StartupResult::Exit) tw::os::endProcess(exitCode);
  // Everything is saved by now; the web view's threads must not see the globals go, and its
  // helper processes must not stay behind.
  const int code = tw::ide::RunMainLoop(ide);
  tw::os::killDescendants("QtWebEngineProc");
  tw::os::endProcess(code);
}
