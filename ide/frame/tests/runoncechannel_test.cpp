// Both ends of the hand-over in one process: two channels on one program path stand for two
// IDE processes (their locks are separate open files, so they exclude each other).
#include "runoncechannel.h"

#include "errorlog.h"
#include "os/process.h"
#include "qv.h"
#include "sourcefile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw::ide {
namespace {

class HandOver : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    saved_ = os::getEnv("XDG_RUNTIME_DIR");
    os::setEnv("XDG_RUNTIME_DIR", runtime_.path().toStdString());
  }
  void TearDown() override {
    if (saved_) os::setEnv("XDG_RUNTIME_DIR", *saved_);
    else os::unsetEnv("XDG_RUNTIME_DIR");
    qv::ResetAll();
  }
  RunOnceHost host(const QString& program = "/opt/tw/Tarnwick") {
    RunOnceHost h;
    h.programPath = program;
    h.runOnce = [this] { return runOnce; };
    h.canOpen = [this] { return canOpen; };
    h.openFiles = [this](const RunOnceRecord& r) { opened.push_back(r); };
    h.logLines = [this](const QStringList& lines) {
      logged << lines;
      batches.push_back(int(lines.size()));
    };
    return h;
  }
  // Runs the blocking client on a thread while this thread serves the socket; the events it
  // raises go to the channel as the IDE's dispatcher gives them (counted in `consumed`).
  template <class F>
  auto serve(F client, RunOnceChannel* channel = nullptr) {
    auto result = std::async(std::launch::async, client);
    while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
      if (const int event = qv::WaitWindowEvent(20); event && channel) consumed += channel->HandleRunOnceMessage(event, qv::EventWindow());
    return result.get();
  }
  int dispatch(RunOnceChannel& channel) {
    for (int i = 0; i < 5; ++i)
      while (int event = qv::WindowEvent()) consumed += channel.HandleRunOnceMessage(event, qv::EventWindow());
    return std::exchange(consumed, 0);
  }
  int consumed = 0;
  QTemporaryDir runtime_;
  std::optional<std::string> saved_;
  bool runOnce = true, canOpen = true;
  std::vector<RunOnceRecord> opened;
  QStringList logged;
  std::vector<int> batches;  // lines per delivery
};

TEST_F(HandOver, SecondInstanceHandsItsFilesOverAndTheFirstOpensThemWhenItCan) {
  RunOnceChannel first(host());
  ASSERT_EQ(first.HandOverToRunningInstance(-1, {}), HandOverResult::FirstInstance);
  EXPECT_TRUE(first.holdsLock());
  first.Listen();
  ASSERT_TRUE(first.listening());
  EXPECT_EQ(first.socketPath(), runtime_.path() + "/tarnwick/" + first.name() + ".sock");

  canOpen = false;  // still starting: the answer comes at once, the files wait
  RunOnceChannel second(host());
  const HandOverResult r = serve([&] { return second.HandOverToRunningInstance(10, {"/w/a.tw", "/w/b.tw"}); }, &first);
  EXPECT_EQ(r, HandOverResult::HandedOver);
  EXPECT_EQ(dispatch(first), 1);
  EXPECT_TRUE(opened.empty());
  canOpen = true;
  first.Resume();
  EXPECT_EQ(dispatch(first), 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].files, (QStringList{"/w/a.tw", "/w/b.tw"}));
  EXPECT_EQ(opened[0].startLine, 10);
}

TEST_F(HandOver, FindIsAlwaysAnsweredOpenOnlyWhileRunOnceIsOn) {
  RunOnceChannel first(host());
  ASSERT_EQ(first.HandOverToRunningInstance(-1, {}), HandOverResult::FirstInstance);
  first.Listen();
  const QString path = first.socketPath();
  for (bool on : {true, false}) {
    runOnce = on;
    auto find = serve([&] { return RunOnceRequest(path, RunOnceFind, {}, 3000); });
    ASSERT_TRUE(find) << on;
    EXPECT_EQ(find->code, RunOnceHwnd);
    EXPECT_EQ(DecodePid(find->payload), ::getpid());
    auto open = serve([&] { return RunOnceRequest(path, RunOnceOpen, {}, on ? 3000 : 300); });
    EXPECT_EQ(open.has_value(), on);
  }
}

TEST_F(HandOver, ARecordOfAnotherInstallationGetsNoDone) {
  RunOnceChannel first(host());
  ASSERT_EQ(first.HandOverToRunningInstance(-1, {}), HandOverResult::FirstInstance);
  first.Listen();
  const QByteArray foreign = EncodeOnceRecord("/elsewhere/Tarnwick", -1, {"/w/a.tw"});
  auto answer = serve([&] { return RunOnceRequest(first.socketPath(), RunOnceOnce, foreign, 300); }, &first);
  EXPECT_FALSE(answer);
  EXPECT_EQ(dispatch(first), 0);
  EXPECT_TRUE(opened.empty());
}

TEST_F(HandOver, NoAnswerWithinTheWaitIsReported) {
  // The lock is held by someone who never listens (a stopped or hung IDE).
  RunOnceChannel holder(host());
  ASSERT_EQ(holder.HandOverToRunningInstance(-1, {}), HandOverResult::FirstInstance);
  RunOnceChannel second(host());
  EXPECT_EQ(second.HandOverToRunningInstance(-1, {"/w/a.tw"}, 400), HandOverResult::NoAnswer);
}

TEST_F(HandOver, LogLinesGoThroughTheDispatcher) {
  RunOnceChannel first(host());
  ASSERT_EQ(first.HandOverToRunningInstance(-1, {}), HandOverResult::FirstInstance);
  first.Listen();
  // LOG has no answer; the next FIND's answer shows the LOG was read before it.
  serve([&] { return RunOnceRequest(first.socketPath(), RunOnceLog, QByteArray("built\0x", 7), 200); }, &first);
  serve([&] { return RunOnceRequest(first.socketPath(), RunOnceFind, {}, 3000); }, &first);
  dispatch(first);
  EXPECT_EQ(logged, QStringList{"built"});
}

// A raw client that writes every frame on one connection, as fast as the socket takes them.
bool sendFrames(const QString& path, const std::vector<QByteArray>& frames) {
  const QByteArray p = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, p.constData(), std::size_t(p.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  QByteArray all;
  for (const QByteArray& frame : frames) all += frame;
  bool ok = true;
  for (qsizetype done = 0; ok && done < all.size();) {
    const ssize_t n = ::send(fd, all.constData() + done, std::size_t(all.size() - done), MSG_NOSIGNAL);
    ok = n > 0;
    done += ok ? n : 0;
  }
  // The answers (DONE) are read to the end, as a real sender does.
  ::shutdown(fd, SHUT_WR);
  char answer[4096];
  while (ok && ::recv(fd, answer, sizeof answer, 0) > 0) {
  }
  ::close(fd);
  return ok;
}

// A flood of LOG frames is applied in bounded batches, in order, with Qt's event loop running
// between two batches (so the window repaints), and a hand-over among them keeps its place.
TEST_F(HandOver, AFloodOfLogFramesIsAppliedInBatchesWithTheLoopRunningBetween) {
  constexpr int kLines = 10000, kOnceAfter = 1234;
  std::vector<QByteArray> frames;
  for (int i = 0; i < kLines; ++i) {
    frames.push_back(EncodeRunOnceFrame(RunOnceLog, "line " + QByteArray::number(i) + '\0'));
    if (i == kOnceAfter)
      frames.push_back(EncodeRunOnceFrame(RunOnceOnce, EncodeOnceRecord("/opt/tw/Tarnwick", -1, {"/w/a.tw"})));
  }
  int turns = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
  ticker.start(0);
  std::vector<int> turnAtBatch;
  int loggedAtOpen = -1;
  std::size_t batchAfterOpen = 0;  // the open splits its turn's lines in two deliveries
  RunOnceHost h = host();
  h.logLines = [&](const QStringList& lines) {
    logged << lines;
    batches.push_back(int(lines.size()));
    turnAtBatch.push_back(turns);
  };
  h.openFiles = [&](const RunOnceRecord& r) {
    opened.push_back(r);
    loggedAtOpen = int(logged.size());
    batchAfterOpen = batches.size();
  };
  RunOnceChannel first(h);
  ASSERT_EQ(first.HandOverToRunningInstance(-1, {}), HandOverResult::FirstInstance);
  first.Listen();
  ASSERT_TRUE(serve([&] { return sendFrames(first.socketPath(), frames); }, &first));
  // The FIND's answer shows that every frame before it was read.
  ASSERT_TRUE(serve([&] { return RunOnceRequest(first.socketPath(), RunOnceFind, {}, 10000); }, &first));
  for (int i = 0; i < 200 && logged.size() < kLines; ++i) dispatch(first);
  ASSERT_EQ(logged.size(), kLines);
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(logged[i], "line " + QString::number(i));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(loggedAtOpen, kOnceAfter + 1);
  EXPECT_GE(batches.size(), std::size_t(kLines / kRunOnceRecordsPerTurn));
  for (int size : batches) EXPECT_LE(size, kRunOnceRecordsPerTurn);
  for (std::size_t i = 1; i < turnAtBatch.size(); ++i)
    if (i != batchAfterOpen) EXPECT_GT(turnAtBatch[i], turnAtBatch[i - 1]) << i;
}

TEST_F(HandOver, SwitchingRunOnceOffDropsTheLockSoANewStartIsAFirstInstance) {
  RunOnceChannel first(host());
  ASSERT_EQ(first.HandOverToRunningInstance(-1, {}), HandOverResult::FirstInstance);
  first.Listen();
  first.UpdateRunOnceMutex(false);
  EXPECT_FALSE(first.holdsLock());
  RunOnceChannel second(host());
  EXPECT_EQ(second.HandOverToRunningInstance(-1, {}), HandOverResult::FirstInstance);
  // The old one takes the lock back only when nobody holds it.
  first.UpdateRunOnceMutex(true);
  EXPECT_FALSE(first.holdsLock());
  // A copy at another path is an instance of its own.
  RunOnceChannel copy(host("/other/Tarnwick"));
  EXPECT_EQ(copy.HandOverToRunningInstance(-1, {}), HandOverResult::FirstInstance);
}

TEST(RunOnceLog, ReachesTheErrorLogOnlyWithAnActiveSource) {
  qv::InitApplication();
  SourceFile* saved = ActiveSource;
  ActiveSource = nullptr;
  DeliverRunOnceLogLine("dropped");  // no source: nothing, and no crash
  SourceFile source;
  ActiveSource = &source;
  DeliverRunOnceLogLine("kept");
  ASSERT_EQ(ErrorLogLinesOf(&source).size(), 1);
  EXPECT_TRUE(ErrorLogLinesOf(&source)[0].endsWith("kept"));
  ActiveSource = saved;
}

}  // namespace
}  // namespace tw::ide
