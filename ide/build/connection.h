// The one link to the standby compiler: the only code that writes to it or reads from it.
// Lines go out as UTF-8 with "\n"; lines come back without their line end, and a last line
// without "\n" still counts. One exchange runs at a time: a query while a compile runs
// answers nothing.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tw::os {
class ChildProcess;
}

namespace tw::ide {

class CompilerConnection {
 public:
  CompilerConnection();
  ~CompilerConnection();  // kills a compiler still running
  CompilerConnection(const CompilerConnection&) = delete;
  CompilerConnection& operator=(const CompilerConnection&) = delete;

  // Starts the program with its own standard input and output; its standard error goes to
  // ours, never into the protocol. `environment` changes the child's environment only.
  bool start(const QString& program, const QStringList& arguments,
             const std::vector<std::pair<QString, QString>>& environment, const QString& workingDirectory = {},
             QString* error = nullptr);
  bool exists() const { return child_ != nullptr; }  // a process handle is held
  int pid() const;  // -1 without a process
  bool running();                                   // held, and the process has not ended
  // The line and "\n"; false when there is no process or it no longer reads.
  bool send(const QString& line);

  enum class Read { Line, Ended, TimedOut };
  // Waits for one line, at most timeoutMs (-1: no limit). Between looks `idle` runs (it may
  // dispatch window events and wait a little itself); without it the wait sleeps on the pipe.
  Read readLine(QString& line, int timeoutMs, const std::function<void()>& idle = {});
  // True when a whole line or the end of the output is there to read.
  bool lineReady();
  // The descriptor that becomes readable when output arrives (-1 without a process).
  int outputDescriptor() const;

  // Ends the process at once and drops the handle.
  void kill();
  // Waits for the process to end; its exit code, or nullopt when it still runs.
  std::optional<int> waitExit(int timeoutMs);
  void close();  // drops the handle (killing a process that still runs)

  // The exchange guard: a compile holds it from its first option line to its ending line.
  bool beginExchange();
  void endExchange() { exchange_ = false; }
  bool inExchange() const { return exchange_; }

  // A bounded request that dispatches no events: sends the request and collects lines up to
  // and including the first for which `isLast` holds. False, with no lines, when another
  // exchange runs, there is no compiler, or the answer is not whole by the deadline (then
  // the compiler is out of step with us and is ended).
  bool query(const QString& request, int timeoutMs, const std::function<bool(const QString&)>& isLast,
             QStringList& lines);
  // A list request: a count line, the items, "OUTPUT\tCOMPLETE".
  bool queryList(const QString& request, int timeoutMs, QStringList& items);

 private:
  std::unique_ptr<os::ChildProcess> child_;
  bool exchange_ = false;
};

}  // namespace tw::ide
