/*
 * Turns a fatal signal or an uncaught exception into a console report, an optional message box and
 * a controlled exit. InstallCrashReport fills the shared globals first and then hooks the signals
 * and the terminate handler; both routes end in report, which does not return. report takes the
 * program path, the compiler process and the temporary files from those globals, so they have to
 * be registered before the fault. In window mode it hands the fault code to a second copy of the
 * program, which looks it up in the same table.
 */
#include "crashreport.h"

#include "buildinfo.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <pthread.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tw::ide {
namespace {

struct FaultName {
  std::uint32_t code;
  const char* text;
};
constexpr FaultName kFaults[] = {
    {0xC0000005, "Invalid memory access"},
    {0xC000008C, "Array bounds exceeded"},
    {0x80000003, "Debugger breakpoint reached"},
    {0x80000002, "Misaligned data access"},
    {0xC000008D, "Denormal floating-point operand"},
    {0xC000008E, "Division by zero (floating-point)"},
    {0xC000008F, "Inexact floating-point result"},
    {0xC0000090, "Invalid floating-point operation"},
    {0xC0000091, "Floating-point overflow (exponent to great)"},
    {0xC0000092, "Floating-point stack overflow or underflow"},
    {0xC0000093, "Floating-point underflow (exponent too small)"},
    {0xC000001D, "Illegal instruction"},
    {0xC0000006, "Memory page error"},
    {0xC0000094, "Division by zero "},
    {0xC0000095, "Integer overflow"},
    {0xC0000026, "Exception handler returned unknown value"},
    {0xC0000025, "Exception handler tried to continue after non-continuable exception"},
    {0xC0000096, "Privileged instruction"},
    {0x80000004, "Single step trap"},
    {0xC00000FD, "Stack overflow"},
};
// Has no row in kFaults, so FaultDescription answers with its fallback text. SIGABRT and uncaught
// exceptions are reported this way.
constexpr std::uint32_t kUnknownFault = 0xE0000000;

// Everything the handler reads is prepared before a fault can happen.
constexpr int kMaxTempFiles = 1024;
std::atomic<const char*> gTempFiles[kMaxTempFiles];
std::atomic<int> gTempFileCount{0};
std::atomic<pid_t> gCompiler{0};
std::atomic_flag gGuard = ATOMIC_FLAG_INIT;
bool gBuildMode = false;
char* gProgram = nullptr;
std::uintptr_t gStackLow = 0, gStackHigh = 0;

// write may accept just part of the text, so the loop goes on from where it stopped. An error ends
// the output, and the rest of the report still runs.
void put(const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0) {
    const ssize_t w = ::write(STDERR_FILENO, text, n);
    if (w <= 0) return;
    text += w;
    n -= std::size_t(w);
  }
}

// Decimal digits of a non-negative value into buffer (at least 12 bytes).
void decimal(std::uint32_t value, char* buffer) {
  // The digits come out lowest first and are then reversed: 0xC0000005 gives "3221225477". The
  // largest 32-bit value has ten digits, so twelve bytes leave room for the terminator.
  char digits[12];
  int n = 0;
  do digits[n++] = char('0' + value % 10); while ((value /= 10) != 0);
  for (int i = 0; i < n; ++i) buffer[i] = digits[n - 1 - i];
  buffer[n] = 0;
}

[[noreturn]] void report(std::uint32_t code, int exitCode) {
  // A second entry, such as a fault raised while the report is being written, ends the process at
  // once instead of starting another report.
  if (gGuard.test_and_set()) _exit(exitCode);
  const char* description = FaultDescription(code);
  put("An Error has been detected in the IDE!\r\nError: ");
  put(description);
  put("\r\n\r\nIDE build on ");
  put(BuildDateTime());
  put("\r\n");
  put(BuildIdentification());
  put("\n");
  if (!gBuildMode && gProgram) {
    char codeText[12];
    decimal(code, codeText);
    char* argv[] = {gProgram, const_cast<char*>(kCrashDialogSwitch), codeText, nullptr};
    // _Fork runs no fork handlers, so it is safe here even when the fault hit inside malloc.
    const pid_t child = _Fork();
    if (child == 0) {
      execve(gProgram, argv, environ);
      // When execve fails the child has to stop here; otherwise it would run the clean-up below as
      // a second process.
      _exit(127);
    }
    // The clean-up below waits until the message box copy has ended. A wait interrupted by a
    // signal is taken up again.
    if (child > 0) {
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  // The id has to be positive: kill with 0 would signal the whole process group.
  if (const pid_t compiler = gCompiler.load(); compiler > 0) kill(compiler, SIGKILL);
  for (int i = 0, n = gTempFileCount.load(); i < n && i < kMaxTempFiles; ++i)
    if (const char* path = gTempFiles[i].load()) unlink(path);
  // _exit skips atexit handlers and static destructors, which must not run inside a signal
  // handler.
  _exit(exitCode);
}

void onSignal(int signal, siginfo_t* info, void*) {
  // For SIGSEGV the window reaches from 1 MiB below gStackLow to 64 KiB above it. With gStackLow
  // at 0x70000000, address 0x6FFFF000 counts as a stack overflow and 0x70020000 as an ordinary
  // invalid access.
  const auto address = reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
  // A fault just below the main stack is its guard page: the stack ran out.
  const bool overflow = signal == SIGSEGV && gStackLow && address < gStackLow + 65536 && address + 1048576 > gStackLow;
  report(FaultCodeForSignal(signal, info ? info->si_code : 0, overflow), 128 + signal);
}

void onTerminate() { report(kUnknownFault, 128 + SIGABRT); }

// Asks about the calling thread, so it must run on the thread whose stack is to be recognised. On
// failure gStackLow stays 0 and a stack overflow is reported as an invalid memory access.
void rememberMainStack() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* base = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &base, &size) == 0) {
    gStackLow = reinterpret_cast<std::uintptr_t>(base);
    gStackHigh = gStackLow + size;
  }
  pthread_attr_destroy(&attr);
}

}  // namespace

const char* FaultDescription(std::uint32_t code) {
  for (const auto& f : kFaults)
    if (f.code == code) return f.text;
  return "Unknown error code";
}

std::uint32_t FaultCodeForSignal(int signal, int signalCode, bool stackOverflow) {
  switch (signal) {
    case SIGSEGV: return stackOverflow ? 0xC00000FD : 0xC0000005;
    case SIGBUS: return signalCode == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
      return signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGTRAP: return signalCode == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGFPE:
      switch (signalCode) {
        case FPE_INTDIV: return 0xC0000094;
        case FPE_INTOVF: return 0xC0000095;
        case FPE_FLTDIV: return 0xC000008E;
        case FPE_FLTOVF: return 0xC0000091;
        case FPE_FLTUND: return 0xC0000093;
        case FPE_FLTRES: return 0xC000008F;
        case FPE_FLTINV: return 0xC0000090;
        case FPE_FLTSUB: return 0xC000008C;
        default: return 0xC0000090;
      }
    default: return kUnknownFault;
  }
}

// Allocates strings, so report cannot use it and writes the same wording piece by piece. A change
// to the text has to be made in both places.
std::string CrashReportText(const char* description, const std::string& file, int line) {
  std::string text = "An Error has been detected in the IDE!\r\n";
  text += "Error: ";
  text += description;
  text += "\r\n";
  if (line > 0) {
    text += "File : " + file + "\r\n";
    text += "Line : " + std::to_string(line) + "\r\n";
  }
  text += "\r\n";
  text += "IDE build on ";
  text += BuildDateTime();
  text += "\r\n";
  text += BuildIdentification();
  return text;
}

void InstallCrashReport(const CrashReportOptions& options) {
  gBuildMode = options.buildMode;
  if (!options.programPath.empty()) gProgram = strdup(options.programPath.c_str());
  rememberMainStack();
  // The handler needs a stack of its own to report a stack overflow.
  static std::string altStack(std::max<std::size_t>(SIGSTKSZ, 65536), '\0');
  stack_t ss{};
  ss.ss_sp = altStack.data();
  ss.ss_size = altStack.size();
  // An alternate signal stack belongs to the calling thread alone.
  sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_sigaction = onSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT}) sigaction(signal, &sa, nullptr);
  std::set_terminate(onTerminate);
}

void SetCrashBuildMode(bool buildMode) { gBuildMode = buildMode; }

void CrashRegisterTempFile(const std::string& path) {
  const int index = gTempFileCount.load();
  if (index >= kMaxTempFiles) return;
  // The slot is filled before the count grows, so a handler running in between does not count an
  // empty slot. The count is read and written in separate steps, so two threads must not register
  // at the same time.
  gTempFiles[index].store(strdup(path.c_str()));
  gTempFileCount.store(index + 1);
}

void CrashSetCompilerProcess(pid_t pid) { gCompiler.store(pid); }

namespace {

// Recurses until the stack runs out; the volatile buffer keeps every frame alive.
[[gnu::noinline]] int exhaustStack(int depth) {
  volatile char frame[4096];
  frame[0] = char(depth);
  // The addition after the call keeps this from being a tail call, which could become a loop that
  // uses no stack.
  return exhaustStack(depth + 1) + frame[0];
}

}  // namespace

// The faults are meant to reach the signal handler as the hardware raises them; an
// UndefinedBehaviorSanitizer build would otherwise stop at the null store or the division first.
[[gnu::no_sanitize("null", "integer-divide-by-zero")]] void InjectFault(const std::string& kind) {
  if (kind == "segv") {
    volatile int* volatile p = nullptr;
    *p = 1;
  } else if (kind == "fpe") {
    volatile int zero = 0;
    volatile int quotient = 1 / zero;
    (void)quotient;
    raise(SIGFPE);  // where the division does not trap
  } else if (kind == "ill") {
    raise(SIGILL);
  } else if (kind == "stack") {
    exhaustStack(0);
  } else if (kind == "abort") {
    std::abort();
  } else if (kind == "throw") {
    // An exception that nothing catches, as one escaping a handler would be.
    std::thread([] { throw std::runtime_error("injected"); }).join();
  }
}

}  // namespace tw::ide
