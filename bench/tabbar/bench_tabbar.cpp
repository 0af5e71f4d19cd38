// One mouse move over a 200-tab bar on its canvas (offscreen): the input, the layout and the
// whole drawing, as the bar's event callback runs them. Target: under 2 ms. A run whose bar
// stops finding the tab under the mouse fails with exit code 1.
#include <benchmark/benchmark.h>

#include <QString>
#include <cstdlib>

#include "qv.h"
#include "tabbardraw.h"

namespace {

using namespace tw::ide;

bool gFailed = false;
constexpr int kWindow = 40, kBar = 41;

void BM_MouseMove(benchmark::State& state) {
  const int tabs = int(state.range(0));
  qv::OpenWindow(kWindow, 0, 0, 1200, 40, "bench");
  qv::UseGadgetList(kWindow);
  CreateTabBar(kBar, 0, 0, 1200, 30, TabBarCloseButtons | TabBarListButton, kWindow);
  TabBar& bar = *TabBarOf(kBar);
  for (int i = 0; i < tabs; ++i) bar.SetItem(-1, QStringLiteral("source%1.tw").arg(i), 0, i);
  bar.SelectItem(tabs / 2);
  RedrawTabBar(kBar);
  int x = 0;
  for (auto _ : state) {
    TabBarInput move;
    move.type = TabInputMouseMove;
    move.x = 60 + (x++ % 900);
    move.y = 15;
    bar.HandleInput(move);
    bar.Layout(1200, 30);
    if (!DrawTabBar(bar, kBar)) {
      state.SkipWithError("drawing could not begin");
      gFailed = true;
      break;
    }
    if (!bar.HoverItem && !bar.HoverButton && !bar.HoverCloseItem) {
      state.SkipWithError("nothing under the mouse");
      gFailed = true;
      break;
    }
  }
  qv::ResetAll();
}
BENCHMARK(BM_MouseMove)->Arg(200)->Unit(benchmark::kMillisecond);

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
