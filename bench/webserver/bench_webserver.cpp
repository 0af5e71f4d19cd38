// One GET of a page from the staged twmongoose, alone and while 1,000 local connections hold
// requests whose header never ends (opened again as the server closes them). A GET that gets
// no answer (the client gives up after 10 s of silence) fails the run with exit code 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "os/files.h"
#include "os/process.h"
#include "testsupport/loopback.h"
#include "testsupport/temp_folder.h"
#include "timing.h"

namespace {

// Measures how long the web server takes to answer a 20,000-byte page with 0, 230 or 1,000 other
// connections held open. Each call of the benchmark builds its own server process on a free
// loopback port, opens the held connections, then times the requests one after another. A failure
// sets the flag below as well as skipping the benchmark, since main takes its exit code from the
// flag.
bool gFailed = false;

struct Server {
  // Members are destroyed in reverse order, so the child goes before the folder it serves from.
  tw::test::TempFolder folder{"tw-bench-webserver-"};
  tw::os::ChildProcess child;
  int port = tw::test::freeLoopbackPort();
  bool started = false;
  Server() {
    tw::os::writeFileAtomic(folder / "page.html", std::string(20000, 'p'));
    tw::os::ProcessOptions o;
    o.program = std::string(TW_HOME_DIR) + "/compilers/twmongoose";
    o.arguments = {"-listening_ports", "127.0.0.1:" + std::to_string(port), "-document_root", folder.path(),
                   "-tarnwick_root", folder.path()};
    std::string line;
    // The server counts as started once its greeting line has been read, so no request is timed
    // against a process still starting up.
    started = child.start(o) && child.readLine(line, 10000) && line.starts_with("Mongoose web server");
  }
};

void BM_PageGet(benchmark::State& state) {
  const int held = int(state.range(0));
  Server server;
  if (!server.started) {
    state.SkipWithError("the server did not start");
    gFailed = true;
    return;
  }
  const std::string host = "127.0.0.1:" + std::to_string(server.port);
  std::unique_ptr<tw::test::HeldConnections> connections;
  if (held > 0) {
    connections = std::make_unique<tw::test::HeldConnections>(server.port, held,
                                                               "GET /page.html HTTP/1.1\r\nHost: " + host + "\r\n");
    // With fewer connections than asked for, the figure would stand for a lighter load.
    if (connections->opened() < held) {
      state.SkipWithError("the connections could not be opened (limit of open files?)");
      gFailed = true;
      return;
    }
  }
  double slowest = 0;
  for (auto _ : state) {
    const auto start = tw::bench::Clock::now();
    const tw::test::HttpReply r =
        tw::test::loopbackRequest(server.port, "GET /page.html HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
    const double ms = tw::bench::MillisecondsSince(start);
    // Manual time is given in seconds: 2.5 ms is passed as 0.0025.
    state.SetIterationTime(ms / 1000.0);
    slowest = std::max(slowest, ms);
    if (r.status != 200 || r.body.size() != 20000) {
      state.SkipWithError("the page was not answered");
      gFailed = true;
      break;
    }
  }
  state.counters["slowest_ms"] = slowest;
  if (connections) state.counters["held"] = connections->held();
}
BENCHMARK(BM_PageGet)->Arg(0)->Arg(230)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return gFailed ? 1 : 0;
}
