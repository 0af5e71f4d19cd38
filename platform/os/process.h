// Child processes: an argument vector, never a shell; a program without "/" is looked up
// on PATH only (never in the current folder). Standard output and standard error share one pipe
// unless the options keep standard error apart.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::os {

// Where the child's standard error goes.
enum class ErrorOutput {
  Merged,     // into the output pipe with standard output
  Inherited,  // to this process's standard error, never into the output
  Discarded,  // to /dev/null
};

struct ProcessOptions {
  std::string program;                 // a path with "/", or a name looked up on PATH
  std::vector<std::string> arguments;  // without argv[0]
  std::string workingDirectory;        // empty: the caller's
  // Changes for the child only: set (or replace) and remove variables.
  std::vector<std::pair<std::string, std::string>> setEnvironment;
  std::vector<std::string> unsetEnvironment;
  // The PATH used to find `program`; empty: this process's PATH (or the child's new PATH
  // when setEnvironment replaces it).
  std::string searchPath;
  std::string input;                   // written to the child's standard input, then closed
  int timeoutMs = -1;                  // < 0: no limit; at the limit the child is killed
  // Called with every complete line as it arrives: the bytes up to, not including, the LF
  // (a CR before it stays).
  std::function<void(std::string_view line)> onLine;
  bool lineForFinalPartial = false;    // also call onLine for a last line without LF
  ErrorOutput errorOutput = ErrorOutput::Merged;
  // ChildProcess only: standard input from /dev/null, output and error this process's own,
  // no pipes (a tool that writes much must not fill a pipe nobody reads).
  bool inheritOutput = false;
};

enum class ProcessStatus {
  Exited,       // exitCode holds the code
  Signaled,     // killed by a signal (exitCode holds the signal number)
  TimedOut,     // killed at the time limit
  CannotStart,  // not found, not executable, or the system refused to start it
};

struct ProcessResult {
  ProcessStatus status = ProcessStatus::CannotStart;
  int exitCode = -1;
  std::string output;  // everything the child wrote, NUL bytes included as they came
  std::string error;   // why it could not start (CannotStart)
  bool ok() const { return status == ProcessStatus::Exited && exitCode == 0; }
};

// Returns when the child has ended and what it left in the pipe is read; a grandchild that
// keeps the pipe open is not waited for. With a time limit the child runs in a process group
// of its own, and the whole group is killed at the limit.
ProcessResult runProcess(const ProcessOptions& options);

// Starts the program without waiting for it: it runs on in a session of its own with its
// standard input, output and error on /dev/null, and is never this process's child (no zombie
// is left behind). Only `program`, `arguments`, `workingDirectory`, the environment changes and
// `searchPath` are used. False, with `error` set, when it could not be started.
bool startDetached(const ProcessOptions& options, std::string* error = nullptr);

// The full path of a program: `name` itself when it contains "/" and is executable, else the
// first executable match in the folders of `searchPath` (this process's PATH when empty).
// Relative and empty PATH entries are skipped.
std::optional<std::string> findProgram(std::string_view name, std::string_view searchPath = {});

// Splits a command line into arguments by the Windows rules, for command lines kept in
// files: blanks separate, double quotes group, 2n backslashes before a quote give n and the
// quote counts, 2n+1 give n and a literal quote; other backslashes stay as they are.
std::vector<std::string> splitCommandLine(std::string_view line);

// A long-lived child with pipes both ways (for line protocols such as the standby compiler).
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // `input`, `timeoutMs` and `onLine` of the options are not used here.
  bool start(const ProcessOptions& options, std::string* error = nullptr);
  bool write(std::string_view data);
  void closeInput();
  // The next line of output without its LF (a CR before it is removed); a last line without
  // LF comes when the output ends. False on time-out or when the output has ended; `ended()`
  // tells which.
  bool readLine(std::string& line, int timeoutMs);
  // True when a whole line, or the end of the output, can be read without waiting.
  bool lineReady();
  bool ended() const { return outputEnded_; }
  // Waits for the child to end; the exit code (128 + the signal when killed by one), or
  // nullopt on time-out (-1: wait forever).
  std::optional<int> wait(int timeoutMs = -1);
  void kill();
  bool running();
  int pid() const { return pid_; }
  // Readable when output arrives; -1 once the output has ended (for an event loop to watch).
  int outputFd() const { return outFd_; }

 private:
  int pid_ = -1;
  int inFd_ = -1;
  int outFd_ = -1;
  bool outputEnded_ = false;
  std::optional<int> exitCode_;
  std::string pending_;
};

// Ends this process with `code` once standard output is flushed, without running static
// destructors or exit handlers: Qt WebEngine's threads outlive main, and a normal exit lets them
// race the destruction of the globals they use (a heap fault or a hang at exit). A sanitizer
// build still runs its leak check first.
[[noreturn]] void endProcess(int code);

// Kills the processes below this one whose command name (as /proc gives it, at most 15
// bytes) is `name`, and reaps those that are its own children. Qt WebEngine's helper
// processes can outlive the program that started them and spin.
void killDescendants(std::string_view name);

// This process's environment.
std::optional<std::string> getEnv(const std::string& name);
void setEnv(const std::string& name, const std::string& value);
void unsetEnv(const std::string& name);

}  // namespace tw::os
