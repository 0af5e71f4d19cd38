// The two ends of the single-instance hand-over: the new instance's blocking sender and the
// running IDE's local server. Records that the server accepts are queued and handled by the
// event dispatcher (HandleRunOnceMessage), never inside the socket's signal.
#pragma once
#include "runonce.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class QLocalServer;
class QObject;
class QLocalSocket;

namespace tw::os {
class NamedLock;
}

namespace tw::ide {

// The queued event that carries accepted records to the dispatcher, on window 2.
constexpr int kRunOnceEvent = 0x52554E4F;
// Records handled per event; the rest wait for the next turn of the event loop, so that a
// flood of LOG frames never keeps the window from repainting.
constexpr int kRunOnceRecordsPerTurn = 500;

struct RunOnceHost {
  QString programPath;
  std::function<bool()> runOnce;                          // the preference now
  std::function<bool()> canOpen;                          // window 2 exists and the loop runs
  std::function<void(const RunOnceRecord&)> openFiles;     // a hand-over accepted
  std::function<void(const QStringList&)> logLines;       // LOG records, in order, one batch
};

enum class HandOverResult { FirstInstance, HandedOver, NoAnswer };

class RunOnceChannel {
 public:
  explicit RunOnceChannel(RunOnceHost host);
  ~RunOnceChannel();

  QString name() const { return name_; }
  QString socketPath() const;  // "" when there is no runtime folder

  // Takes the lock (first instance) or hands the files to its holder, waiting at most waitMs.
  HandOverResult HandOverToRunningInstance(int startLine, const QStringList& files, int waitMs = kRunOnceWaitMs);
  // Takes the lock while RunOnce is on, drops it when off; the server keeps answering FIND.
  void UpdateRunOnceMutex(bool runOnce);
  bool holdsLock() const;
  // Starts the server (needs the Qt application) when this process holds the lock, or when
  // no other process answers on the socket.
  void Listen();
  bool listening() const;
  // Consumes kRunOnceEvent: up to kRunOnceRecordsPerTurn records, the LOG lines among them
  // delivered together; the queued records wait while canOpen() is false.
  bool HandleRunOnceMessage(int event, int window);
  // Posts the event again when records wait (the main loop has begun).
  void Resume();

 private:
  void accept();
  void readFrom(QLocalSocket* socket);
  void post();
  void postNextTurn();
  RunOnceHost host_;
  QString name_;
  std::unique_ptr<os::NamedLock> lock_;
  QLocalServer* server_ = nullptr;
  struct Pending {
    bool isLog = false;
    RunOnceRecord record;
    QString line;
  };
  std::deque<Pending> pending_;
  bool posted_ = false;  // a kRunOnceEvent is queued or scheduled
  std::unique_ptr<QObject> turns_;  // context of the scheduled next turn
};

// A LOG record's line goes to the active source's error log, dated now; without one it is dropped.
void DeliverRunOnceLogLine(const QString& line);
void DeliverRunOnceLogLines(const QStringList& lines);

// A client of the hand-over socket (tests, other programs): sends one frame and returns the
// first frame of the answer within waitMs, or nothing.
std::optional<RunOnceFrame> RunOnceRequest(const QString& socketPath, std::uint32_t code, const QByteArray& payload,
                                           int waitMs);

}  // namespace tw::ide
