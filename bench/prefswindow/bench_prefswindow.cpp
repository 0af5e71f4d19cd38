// The preferences window offscreen with long lists (200 custom keywords, 100 folding start and
// 100 end words, 20 issues): opening and closing it (goal under 300 ms) and one change
// detection over every page (goal under 1 ms). A run whose window is incomplete, or whose
// change detection reports a difference right after opening, fails instead of printing figures.
#include <benchmark/benchmark.h>

#include "numbers.h"
#include "preferenceswindow.h"
#include "qv.h"

#include <QtGlobal>
#include <cstdio>

namespace {

using namespace tw::ide;

// Set by fail() and never cleared; main turns it into the exit code after the benchmarks have run.
bool gFailed = false;

void fail(benchmark::State& state, const char* why) {
  gFailed = true;
  // This marks the run as failed but does not leave the caller's loop, so callers return right
  // after fail().
  state.SkipWithError(why);
}

Preferences& record() {
  // Built on first use and shared by the windows of both benchmarks. makeWindow() passes its
  // address on, and static storage keeps it alive longer than they are.
  static Preferences prefs = [] {
    Preferences p;
    // The lists are emptied first because complete() compares exact row counts, which default
    // entries would upset.
    p.CustomKeywords.clear();
    p.StartWords.clear();
    p.EndWords.clear();
    for (int i = 0; i < 200; ++i) p.CustomKeywords << "Keyword" + QString::number(i);
    for (int i = 0; i < 100; ++i) {
      p.StartWords << "Start" + QString::number(i);
      p.EndWords << "End" + QString::number(i);
    }
    p.Issues.clear();
    for (int i = 0; i < 20; ++i) {
      IssueDefinition d;
      d.Name = "Issue" + QString::number(i);
      d.Expression = "\\bISSUE" + QString::number(i) + "\\b.*";
      // Priorities cycle through 0 to 4 and modes through 0 and 1: issue 7 gets priority 2 and
      // mode 1.
      d.Priority = i % 5;
      d.Mode = i % 2;
      p.Issues.push_back(d);
    }
    return p;
  }();
  return prefs;
}

std::unique_ptr<PreferencesWindow> makeWindow() {
  PreferencesWindowContext c;
  c.prefs = &record();
  c.defaultCompilerVersion = [] { return QString("Tarnwick 6.40"); };
  return std::make_unique<PreferencesWindow>(std::move(c));
}

bool complete() {
  // These counts must match the list lengths filled in by record(); change them together.
  return qv::IsWindow(WINDOW_Preferences) && qv::CountGadgetItems(GADGET_Preferences_KeywordList) == 200 &&
         qv::CountGadgetItems(GADGET_Preferences_FoldStartList) == 100 &&
         qv::CountGadgetItems(GADGET_Preferences_FoldEndList) == 100 &&
         qv::CountGadgetItems(GADGET_Preferences_IssueList) == 20;
}

void BM_OpenAndClose(benchmark::State& state) {
  auto window = makeWindow();
  for (auto _ : state) {
    window->OpenPreferencesWindow();
    // Counting rows is kept out of the timing. The result is judged after the close, so opening
    // and closing are both measured first.
    state.PauseTiming();
    const bool ok = complete();
    state.ResumeTiming();
    window->PreferencesWindowEvents(qv::CloseWindowEvent);
    if (!ok || window->IsOpen()) {
      fail(state, "the window did not open with all its rows, or did not close");
      return;
    }
  }
}
BENCHMARK(BM_OpenAndClose)->Unit(benchmark::kMillisecond);

void BM_PreferencesChanged(benchmark::State& state) {
  auto window = makeWindow();
  window->OpenPreferencesWindow();
  if (!complete()) {
    fail(state, "the window did not open with all its rows");
    return;
  }
  for (auto _ : state) {
    // Nothing was edited since opening, so the result must be 0.
    if (window->PreferencesChangedNow() != 0) {
      fail(state, "a difference right after opening");
      return;
    }
  }
  window->PreferencesWindowEvents(qv::CloseWindowEvent);
}
BENCHMARK(BM_PreferencesChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before InitApplication, as Qt picks its platform when the application is created.
  // A value already set is respected.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qv::InitApplication();
  if (!qv::OpenWindow(WINDOW_Main, 0, 0, 400, 300, "main", qv::WindowInvisible)) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return gFailed ? 1 : 0;
}
