// Debug reports of a busy program through the web view link into the debug output window
// (offscreen, shown): JSON reading, the pending line and the text view's append. A run
// that loses a line fails with exit code 1 and no figure counts.
#include <benchmark/benchmark.h>

#include <QString>
#include <cstdlib>

#include "debuggerui.h"
#include "qv.h"
#include "weblink.h"

namespace {

using namespace tw::ide;

bool gFailed = false;  // a run that lost lines ends the program with exit code 1

void BM_DebugReports(benchmark::State& state) {
  const int reports = int(state.range(0));
  IdeDebuggerHost host{{}};
  SetDebuggerHost(&host);
  std::int64_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EndAllDebuggerInstances();
    DebuggerInstance* instance = EnsureWebViewInstance();
    OnWebViewDebugMessage(R"([{"command": 0, "filename": "/bench/busy.tw", "sourcePath": "/bench/", "includes": []}])");
    OnWebViewDebugMessage(R"([{"command": 41, "value": 1}])");
    state.ResumeTiming();
    for (int i = 0; i < reports; ++i)
      OnWebViewDebugMessage(QStringLiteral(R"([{"command": 5, "text": "line %1 of the program's output"}])").arg(i));
    state.PauseTiming();
    const QStringList shown = host.OutputLines(*instance);
    if (shown.size() != reports || shown.last() != QStringLiteral("line %1 of the program's output").arg(reports - 1)) {
      state.SkipWithError("the debug output window does not hold every line");
      gFailed = true;
      break;
    }
    lines += reports;
    state.ResumeTiming();
  }
  EndAllDebuggerInstances();
  SetDebuggerHost(nullptr);
  state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DebugReports)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  qv::InitApplication(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return gFailed ? 1 : 0;
}
