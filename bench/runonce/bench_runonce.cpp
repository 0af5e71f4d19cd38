// 10,000 LOG frames sent at once on the single-instance socket of a running IDE's channel,
// read and applied to the active source's error log in the window (offscreen, shown): the
// time until the last line shows, and the longest single turn of the event loop meanwhile
// (the window cannot repaint during a turn). A run that loses a line fails with exit code 1.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "errorlog.h"
#include "numbers.h"
#include "os/system.h"
#include "qv.h"
#include "runoncechannel.h"
#include "sourcefile.h"
#include "timing.h"

namespace {

using namespace tw::ide;

// Sends a prepared block of frames from a second thread while the main thread runs the event loop
// that reads them and fills the error log. The sender needs its own thread because a blocking send
// waits once the socket's buffer is full, and only the main thread empties it. The loop ends when
// the last line is in the source's log, and the window's list is then compared with it. This flag
// carries a failure from the benchmark to the exit code of main.
bool gFailed = false;

bool sendAll(const QString& path, const QByteArray& bytes) {
  const QByteArray p = QFile::encodeName(path);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, p.constData(), std::size_t(p.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  bool ok = true;
  // A send may take only part of the bytes: if 200 of 300 go out, the next turn starts at offset
  // 200. MSG_NOSIGNAL turns a closed connection into an error result, where a SIGPIPE would end
  // the process.
  for (qsizetype done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.constData() + done, std::size_t(bytes.size() - done), MSG_NOSIGNAL);
    ok = n > 0;
    done += ok ? n : 0;
  }
  ::close(fd);
  return ok;
}

void BM_LogFlood(benchmark::State& state) {
  const int frames = int(state.range(0));
  qv::OpenWindow(WINDOW_Main, 0, 0, 900, 600, "main");
  qv::UseGadgetList(WINDOW_Main);
  qv::ListViewGadget(GADGET_ErrorLog, 0, 300, 900, 300);
  SourceFile source;
  source.ErrorLog = 1;
  ActiveSource = &source;
  RunOnceHost host;
  host.programPath = "/bench/Tarnwick";
  host.runOnce = [] { return true; };
  host.canOpen = [] { return true; };
  host.logLines = [](const QStringList& lines) { DeliverRunOnceLogLines(lines); };
  RunOnceChannel channel(host);
  channel.HandOverToRunningInstance(-1, {});
  channel.Listen();
  // The whole flood is built before the clock starts, so encoding is not measured.
  QByteArray flood;
  for (int i = 0; i < frames; ++i)
    flood += EncodeRunOnceFrame(RunOnceLog, "[TOOL] flood line " + QByteArray::number(i) + '\0');
  const QString last = "[TOOL] flood line " + QString::number(frames - 1);
  double longestTurn = 0;
  for (auto _ : state) {
    // Without this reset, the last line of the previous iteration would satisfy the test at once.
    source.LogSize = 0;
    const auto start = tw::bench::Clock::now();
    auto sent = std::async(std::launch::async, [&] { return sendAll(channel.socketPath(), flood); });
    bool done = false;
    while (!done && tw::bench::MillisecondsSince(start) < 120000) {
      const auto turn = tw::bench::Clock::now();
      if (const int event = qv::WaitWindowEvent(5)) channel.HandleRunOnceMessage(event, qv::EventWindow());
      // A turn includes the wait for an event as well as its handling, and the maximum is kept
      // over all iterations.
      longestTurn = std::max(longestTurn, tw::bench::MillisecondsSince(turn));
      // The size is tested before it is used as an index. Only the end of the line is compared, so
      // text in front of it does not matter.
      done = source.LogSize > 0 && source.LogLines[source.LogSize - 1].endsWith(last);
    }
    // The library expects seconds for a manual time, hence the division.
    state.SetIterationTime(tw::bench::MillisecondsSince(start) / 1000.0);
    // The get call waits for the sender to finish and comes first. The last log line is read only
    // if done is true, which guarantees that the log is not empty.
    if (!sent.get() || !done || qv::GetGadgetItemText(GADGET_ErrorLog, qv::CountGadgetItems(GADGET_ErrorLog) - 1) !=
                                    source.LogLines[source.LogSize - 1]) {
      state.SkipWithError("the error log does not end with the last line");
      gFailed = true;
      break;
    }
  }
  state.counters["longest_turn_ms"] = longestTurn;
  // The global pointer must not outlive the local source it points to.
  ActiveSource = nullptr;
  qv::ResetAll();
}
BENCHMARK(BM_LogFlood)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // A platform already set in the environment is kept, while the runtime folder below is always
  // replaced by a temporary one. Both must be set before the application is initialised.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  qv::InitApplication(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return gFailed ? 1 : 0;
}
