// The crash report: what the user is told about an unhandled fault, made safe for POSIX
// signals. The signal handler uses only async-signal-safe calls: it writes the prepared text
// to the console, ends the compiler, deletes the registered temporary files, and in window mode
// starts a fresh copy of the program to show the message box (a message box cannot be shown
// from inside a signal handler). The process then ends with 128 + the signal number.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace tw::ide {

// The description of a fault code; codes outside the table give "Unknown error code".
const char* FaultDescription(std::uint32_t code);
// The fault code of a signal and its si_code.
std::uint32_t FaultCodeForSignal(int signal, int signalCode, bool stackOverflow);

// The report's text; line <= 0 leaves out the file and line.
std::string CrashReportText(const char* description, const std::string& file = {}, int line = 0);

struct CrashReportOptions {
  std::string programPath;  // started again to show the message box
  bool buildMode = false;   // console only
};
void InstallCrashReport(const CrashReportOptions& options);
// Temporary files the report deletes; paths are kept for the whole run.
void CrashRegisterTempFile(const std::string& path);
void CrashSetCompilerProcess(pid_t pid);  // 0: none
// Known after the command line is read; until then the report also shows its message box.
void SetCrashBuildMode(bool buildMode);

// The program's internal switch for the message box of a report: argv[1] is kDialogSwitch,
// argv[2] the fault code in decimal.
inline constexpr const char* kCrashDialogSwitch = "--tarnwick-crash-report";
int RunCrashReportDialog(int argc, char** argv);

// Raises a fault on purpose (test-only): "segv", "fpe", "ill", "stack", "abort", "throw".
void InjectFault(const std::string& kind);

}  // namespace tw::ide
