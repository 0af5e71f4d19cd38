/*
 * Drives one child process through its input and output, a text line at a time. start replaces the
 * process held before, send and readLine carry single lines, and query joins them into a request
 * with a bounded answer. Only beginExchange tests the exchange flag; send and readLine do not, so
 * code that calls them directly must hold the exchange itself.
 */
#include "connection.h"

#include "os/process.h"
#include "os/system.h"

#include <algorithm>

namespace tw::ide {

CompilerConnection::CompilerConnection() = default;
CompilerConnection::~CompilerConnection() { close(); }

bool CompilerConnection::start(const QString& program, const QStringList& arguments,
                               const std::vector<std::pair<QString, QString>>& environment,
                               const QString& workingDirectory, QString* error) {
  // The old process is dropped before the new one is tried, so after a failed start no process is
  // held at all.
  close();
  os::ProcessOptions options;
  options.program = program.toStdString();
  for (const QString& a : arguments) options.arguments.push_back(a.toStdString());
  for (const auto& [name, value] : environment) options.setEnvironment.emplace_back(name.toStdString(), value.toStdString());
  options.workingDirectory = workingDirectory.toStdString();
  options.errorOutput = os::ErrorOutput::Inherited;
  auto child = std::make_unique<os::ChildProcess>();
  std::string reason;
  if (!child->start(options, &reason)) {
    if (error) *error = QString::fromStdString(reason);
    return false;
  }
  child_ = std::move(child);
  exchange_ = false;
  return true;
}

bool CompilerConnection::running() { return child_ && child_->running(); }

int CompilerConnection::pid() const { return child_ ? child_->pid() : -1; }

bool CompilerConnection::send(const QString& line) {
  if (!child_) return false;
  const QByteArray bytes = line.toUtf8() + '\n';
  return child_->write(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

CompilerConnection::Read CompilerConnection::readLine(QString& line, int timeoutMs,
                                                      const std::function<void()>& idle) {
  if (!child_) return Read::Ended;
  const std::int64_t deadline = timeoutMs < 0 ? 0 : os::monotonicMs() + timeoutMs;
  std::string bytes;
  for (;;) {
    // With an idle step the look does not wait: the step does.
    int look = 0;
    // After 200 ms of a 500 ms limit the look may last 300 ms. The clamp at 0 keeps a late pass
    // from yielding a negative number, the value used here for no limit.
    if (!idle) look = timeoutMs < 0 ? -1 : int(std::max<std::int64_t>(0, deadline - os::monotonicMs()));
    if (child_->readLine(bytes, look)) {
      line = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
      return Read::Line;
    }
    // The read comes first, so a line that is ready wins over both the end of the process and the
    // deadline.
    if (child_->ended()) return Read::Ended;
    if (timeoutMs >= 0 && os::monotonicMs() >= deadline) return Read::TimedOut;
    if (idle) idle();
  }
}

// True without a process too, because readLine then returns Ended at once.
bool CompilerConnection::lineReady() { return !child_ || child_->lineReady(); }

int CompilerConnection::outputDescriptor() const { return child_ ? child_->outputFd() : -1; }

void CompilerConnection::kill() {
  if (child_) child_->kill();
  close();
}

std::optional<int> CompilerConnection::waitExit(int timeoutMs) {
  if (!child_) return std::nullopt;
  return child_->wait(timeoutMs);
}

void CompilerConnection::close() {
  child_.reset();  // the destructor kills a process still running
  exchange_ = false;
}

bool CompilerConnection::beginExchange() {
  // After a false return the caller must not call endExchange, which would release the exchange of
  // another.
  if (exchange_ || !child_) return false;
  exchange_ = true;
  return true;
}

bool CompilerConnection::query(const QString& request, int timeoutMs,
                               const std::function<bool(const QString&)>& isLast, QStringList& lines) {
  lines.clear();
  if (!beginExchange()) return false;
  // One deadline covers the whole answer: with 1000 ms allowed and the first line after 400, the
  // rest has 600.
  const std::int64_t deadline = os::monotonicMs() + timeoutMs;
  bool whole = send(request);
  while (whole) {
    QString line;
    const int left = int(std::max<std::int64_t>(0, deadline - os::monotonicMs()));
    if (readLine(line, left) != Read::Line) {
      whole = false;
      break;
    }
    lines << line;
    if (isLast(line)) break;
  }
  endExchange();
  if (!whole) {
    lines.clear();
    // Without this, the late rest of a broken answer would be read as the answer to the next
    // request.
    kill();
  }
  return whole;
}

bool CompilerConnection::queryList(const QString& request, int timeoutMs, QStringList& items) {
  QStringList lines;
  if (!query(request, timeoutMs, [](const QString& l) { return l == QLatin1String("OUTPUT\tCOMPLETE"); }, lines))
    return false;
  lines.removeLast();
  // An answer of the ending line alone is already empty here.
  if (!lines.isEmpty()) lines.removeFirst();  // the count line
  items = lines;
  return true;
}

}  // namespace tw::ide
