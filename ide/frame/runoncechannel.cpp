/*
 * Lets a second start of the program pass its files to the one already running, over a Unix socket
 * named after the program path. The sending side blocks: it tries the lock, connects, sends OPEN,
 * answers HWND with a ONCE record and waits for DONE. The receiving side runs on Qt's signals:
 * accept() sets up the connections, and accepted ONCE and LOG records go into pending_. posted_
 * marks that an event is on its way, and HandleRunOnceMessage drains the queue through the host's
 * callbacks. The lock's holder may replace the socket file at once; others first check that nobody
 * answers on it.
 */
#include "runoncechannel.h"

#include "errorlog.h"
#include "os/system.h"
#include "sourcefile.h"
#include "qv.h"
#include "utilities.h"

#include <QDateTime>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw::ide {
namespace {

// A connected local socket to path, or -1.
int connectTo(const QString& path) {
  const QByteArray p = QFile::encodeName(path);
  sockaddr_un address{};
  // The path must be shorter than sun_path, so that the zeroed address still ends it with a NUL.
  if (p.isEmpty() || std::size_t(p.size()) >= sizeof address.sun_path) return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, p.constData(), std::size_t(p.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool writeAll(int fd, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a peer that has closed into a failed send; without it SIGPIPE would end
    // the process by default.
    const ssize_t n = ::send(fd, bytes.constData() + done, std::size_t(bytes.size() - done), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// The next frame from fd before the deadline (monotonic ms).
std::optional<RunOnceFrame> readFrame(int fd, RunOnceFrameReader& reader, std::int64_t deadline) {
  for (;;) {
    if (auto frame = reader.next()) return frame;
    if (reader.broken()) return std::nullopt;
    const std::int64_t left = deadline - os::monotonicMs();
    if (left <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, int(std::min<std::int64_t>(left, 100)));
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (r <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    reader.append(QByteArray(buffer, int(n)));
  }
}

bool peerIsThisUser(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::getuid();
}

}  // namespace

RunOnceChannel::RunOnceChannel(RunOnceHost host)
    : host_(std::move(host)), name_(RunOnceName(host_.programPath)),
      lock_(std::make_unique<os::NamedLock>(name_.toStdString())) {}

// The accepted sockets are children of the server and go with it, and so do their handlers, which
// hold this.
RunOnceChannel::~RunOnceChannel() { delete server_; }

QString RunOnceChannel::socketPath() const {
  const std::string folder = os::userRuntimeFolder();
  return folder.empty() ? QString() : QString::fromStdString(folder) + name_ + ".sock";
}

bool RunOnceChannel::holdsLock() const { return lock_->held(); }
bool RunOnceChannel::listening() const { return server_ && server_->isListening(); }

HandOverResult RunOnceChannel::HandOverToRunningInstance(int startLine, const QStringList& files, int waitMs) {
  if (lock_->tryAcquire()) return HandOverResult::FirstInstance;
  // Without a usable runtime folder there is no lock to share: nobody else can be found.
  const QString path = socketPath();
  if (path.isEmpty()) return HandOverResult::FirstInstance;
  // One deadline covers connecting and the whole exchange, so time spent waiting for the socket
  // shortens the wait for an answer.
  const std::int64_t deadline = os::monotonicMs() + waitMs;
  // The holder may not listen yet (it is starting): connect again until the time is up.
  int fd = -1;
  while ((fd = connectTo(path)) < 0) {
    if (os::monotonicMs() >= deadline) return HandOverResult::NoAnswer;
    ::usleep(100 * 1000);
  }
  RunOnceFrameReader reader;
  HandOverResult result = HandOverResult::NoAnswer;
  if (writeAll(fd, EncodeRunOnceFrame(RunOnceOpen, {}))) {
    // The holder stays silent on OPEN when its preference is off, and on a ONCE for another
    // program path; if it keeps the connection open, the loop then ends at the deadline with
    // NoAnswer.
    while (auto frame = readFrame(fd, reader, deadline)) {
      if (frame->code == RunOnceHwnd) {
        if (!writeAll(fd, EncodeRunOnceFrame(RunOnceOnce, EncodeOnceRecord(host_.programPath, startLine, files)))) break;
      } else if (frame->code == RunOnceDone) {
        result = HandOverResult::HandedOver;
        break;
      }
    }
  }
  ::close(fd);
  return result;
}

void RunOnceChannel::UpdateRunOnceMutex(bool runOnce) {
  if (runOnce && !lock_->held()) {
    // The new holder takes the socket over from whoever listens on it.
    if (lock_->tryAcquire() && server_) {
      // Listen() returns at once while a server listens, so the old one has to go first, and its
      // open connections go with it.
      delete server_;
      server_ = nullptr;
      Listen();
    }
  } else if (!runOnce && lock_->held()) {
    lock_->release();
  }
}

void RunOnceChannel::Listen() {
  if (listening()) return;
  const QString path = socketPath();
  if (path.isEmpty()) return;
  if (!lock_->held()) {
    // Without the lock, only a socket that nobody answers on is taken.
    const int fd = connectTo(path);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
  }
  // A socket file left behind by a process that ended abruptly would make listen() fail, so it is
  // removed first; the check above keeps an answering server's file in place unless this process
  // holds the lock.
  QLocalServer::removeServer(path);
  auto* server = new QLocalServer;
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(path)) {
    delete server;
    return;
  }
  QObject::connect(server, &QLocalServer::newConnection, server, [this] { accept(); });
  server_ = server;
}

void RunOnceChannel::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!peerIsThisUser(int(socket->socketDescriptor()))) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // One reader per connection, shared with the handler, keeps a partial frame until the next
    // readyRead brings the rest.
    auto reader = std::make_shared<RunOnceFrameReader>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reader] {
      reader->append(socket->readAll());
      while (auto frame = reader->next()) {
        switch (frame->code) {
          case RunOnceFind:
            socket->write(EncodeRunOnceFrame(RunOnceHwnd, EncodePid(::getpid())));
            break;
          case RunOnceOpen:
            if (!host_.runOnce || host_.runOnce())
              socket->write(EncodeRunOnceFrame(RunOnceHwnd, EncodePid(::getpid())));
            break;
          case RunOnceOnce:
            if (auto record = DecodeOnceRecord(frame->payload); record && IsSamePath(record->program, host_.programPath)) {
              // Answered at once; the files open when the main window can take them.
              socket->write(EncodeRunOnceFrame(RunOnceDone, EncodePid(::getpid())));
              pending_.push_back({false, *record, {}});
              post();
            }
            break;
          case RunOnceLog:
            pending_.push_back({true, {}, DecodeLogRecord(frame->payload)});
            post();
            break;
          default: break;
        }
      }
      socket->flush();
      if (reader->broken()) socket->abort();
    });
  }
}

void RunOnceChannel::post() {
  // A burst shares one event: three LOG frames in one read queue three records but post once.
  if (posted_) return;
  posted_ = true;
  qv::PostEvent(kRunOnceEvent, 2, 0);
}

void RunOnceChannel::postNextTurn() {
  if (posted_) return;
  posted_ = true;
  // Through Qt's own queue: the dispatcher takes posted events before Qt paints.
  if (!turns_) turns_ = std::make_unique<QObject>();
  // Bound to turns_, so destroying the channel cancels the timer.
  QTimer::singleShot(0, turns_.get(), [] { qv::PostEvent(kRunOnceEvent, 2, 0); });
}

bool RunOnceChannel::HandleRunOnceMessage(int event, int window) {
  if (event != kRunOnceEvent || window != 2) return false;
  // Cleared before the callbacks run, so a record that arrives during them can post a new event.
  posted_ = false;
  // The event is consumed but the records stay queued; Resume() or a later record posts the next
  // one.
  if (host_.canOpen && !host_.canOpen()) return true;
  QStringList lines;
  auto deliverLines = [&] {
    if (!lines.isEmpty() && host_.logLines) host_.logLines(lines);
    lines.clear();
  };
  for (int n = 0; n < kRunOnceRecordsPerTurn && !pending_.empty(); ++n) {
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    if (p.isLog) {
      lines << std::move(p.line);
    } else {
      // Lines gathered so far go first to keep the order of arrival: LOG a, LOG b, ONCE, LOG c
      // gives the batch a, b, then the files, then c.
      deliverLines();
      if (host_.openFiles) host_.openFiles(p.record);
    }
  }
  deliverLines();
  if (!pending_.empty()) postNextTurn();
  return true;
}

void RunOnceChannel::Resume() {
  if (!pending_.empty()) post();
}

void DeliverRunOnceLogLine(const QString& line) { DeliverRunOnceLogLines(QStringList{line}); }

void DeliverRunOnceLogLines(const QStringList& lines) {
  if (ActiveSource) AddErrorLogLines(ActiveSource, lines, QDateTime::currentDateTime());
}

std::optional<RunOnceFrame> RunOnceRequest(const QString& socketPath, std::uint32_t code, const QByteArray& payload,
                                           int waitMs) {
  // Connects once, without the retries of HandOverToRunningInstance, and the wait for the answer
  // starts only after the frame is written.
  const int fd = connectTo(socketPath);
  if (fd < 0) return std::nullopt;
  std::optional<RunOnceFrame> answer;
  RunOnceFrameReader reader;
  if (writeAll(fd, EncodeRunOnceFrame(code, payload))) answer = readFrame(fd, reader, os::monotonicMs() + waitMs);
  ::close(fd);
  return answer;
}

}  // namespace tw::ide
