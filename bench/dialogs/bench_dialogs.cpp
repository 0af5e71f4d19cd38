// The dialog engine on a generated description of 727 records shaped like the preferences
// window (a panel of 19 tabs, each a grid of texts, combo boxes and check boxes, and a row of
// buttons), offscreen: opening and closing it, and one size update. A run that does not get
// the window with all its gadgets fails the program instead of printing a figure.
#include <benchmark/benchmark.h>

#include "catalog.h"
#include "dialoggen.h"
#include "dialogwindow.h"
#include "qv.h"

#include <QtGlobal>
#include <cstdio>
#include <string>

namespace {

using namespace tw::ide;

bool gFailed = false;

void fail(benchmark::State& state, const std::string& why) {
  gFailed = true;
  state.SkipWithError(why.c_str());
}

const std::vector<std::uint8_t>& description() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::string xml = "<dialog number='9'><window id='#WINDOW_Preferences' lang='Preferences:Title' minheight='510'>"
                      "<vbox SPACING='10' EXPAND='item:1'><panel>";
    for (int tab = 0; tab < 19; ++tab) {
      xml += "<tab text='Page " + std::to_string(tab) + "'><gridbox COLUMNS='2' COLEXPAND='item:2'>";
      for (int i = 0; i < 12; ++i) {
        xml += "<text text='Setting number " + std::to_string(i) + ": '/>";
        xml += "<combobox/>";
      }
      for (int i = 0; i < 12; ++i) xml += "<checkbox COLSPAN='2' text='Option " + std::to_string(i) + "'/>";
      xml += "</gridbox></tab>";
    }
    xml += "</panel><hbox EXPAND='no' ALIGN='right'><button minwidth='100' text='OK'/><button minwidth='100' "
           "text='Cancel'/></hbox></vbox></window></dialog>";
    tw::dialoggen::Description d;
    std::string error;
    if (!tw::dialoggen::Compile(xml, "bench.xml", {}, d, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    if (tw::dialoggen::RecordCount(d) != 727) {
      std::fprintf(stderr, "the description has %d records, not 727\n", tw::dialoggen::RecordCount(d));
      std::exit(1);
    }
    return tw::dialoggen::Encode(d);
  }();
  return bytes;
}

void BM_OpenAndClose(benchmark::State& state) {
  for (auto _ : state) {
    std::unique_ptr<DialogWindow> dialog = OpenDialogWindow(description(), 0, nullptr);
    if (!dialog || !qv::IsWindow(4)) {
      fail(state, "the window did not open");
      return;
    }
    state.PauseTiming();
    const bool complete = qv::DumpWindow(4).count(QStringLiteral("checkbox ")) == 19 * 12;
    state.ResumeTiming();
    CloseDialog(dialog, nullptr);
    if (!complete) {
      fail(state, "the window lacks gadgets");
      return;
    }
  }
}
BENCHMARK(BM_OpenAndClose)->Unit(benchmark::kMillisecond);

void BM_SizeUpdate(benchmark::State& state) {
  std::unique_ptr<DialogWindow> dialog = OpenDialogWindow(description(), 0, nullptr);
  if (!dialog) {
    fail(state, "the window did not open");
    return;
  }
  for (auto _ : state) dialog->SizeUpdate();
  if (qv::WindowWidth(4) <= 0 || qv::WindowHeight(4) < 510) fail(state, "the size update left no size");
  CloseDialog(dialog, nullptr);
}
BENCHMARK(BM_SizeUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qv::InitApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return gFailed ? 1 : 0;
}
