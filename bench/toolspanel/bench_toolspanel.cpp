// The tools panel's tools over the 100,000-line source (about 2,500 procedures), one core:
// the procedure browser's update per sort mode (entries, order, row texts and colours), one
// timer tick of its highlight after a caret move, and the variable viewer's names over 20
// such sources. Goals: 15 ms, 0.1 ms and 20 ms. Then the staged IDE under Xvfb with openbox on
// the same source: the browser's rows redone by its hide-module toggle, until they show (the
// step's polls of the window's dump count too). A run that fails prints no figure and ends non-zero.
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/process.h"
#include "procedurebrowser.h"
#include "testsupport/ide_process.h"
#include "testsupport/temp_folder.h"
#include "scanner/source100k.h"
#include "timing.h"
#include "variableviewer.h"

using namespace tw::ide;
using tw::bench::Fail;
using tw::bench::Clock;
using tw::bench::Median;
using tw::bench::MillisecondsSince;

namespace {

std::unique_ptr<ParserData> scanned(const QByteArray& text) {
  auto d = std::make_unique<ParserData>();
  ScanBytesForItems(text.toStdString(), *d);
  BuildItemIndex(*d, nullptr, true);
  if (!d->SortedValid) Fail("the source has no index");
  return d;
}

// What one update makes: the entries in order and every row's text and colours.
std::size_t updateOnce(const ParserData& data, const ProcedureBrowserSettings& s) {
  std::vector<ProcedureEntry> entries = ProcedureBrowserEntries(data, s, issueDefinitions(), QString());
  QStringList rows;
  for (const ProcedureEntry& e : entries) rows << ProcedureRowText(e, s.Prototype != 0);
  const std::vector<ProcedureRowColors> colours = ProcedureRowColours(entries, ProcedureColors(), ProcedurePalette{}, true, 0);
  if (colours.size() != entries.size() || rows.size() != qsizetype(entries.size())) Fail("rows and colours differ");
  return entries.size();
}

// The browser's update as the staged IDE shows it: the median ms from the toggle's click
// until the list shows its new rows.
double stagedToggle(const QByteArray& source) {
  if (!tw::test::HaveXvfb() || !tw::test::HaveOpenbox()) Fail("xvfb-run and openbox are needed");
  tw::test::TempFolder home("tw-bench-tools-");
  const std::string file = home / "big.tw", times = home / "times";
  if (!tw::os::writeFileAtomic(file, std::string_view(source.constData(), std::size_t(source.size()))) ||
      !tw::os::createFolderChain(home / "config/tarnwick") || !tw::os::createFolderChain(home / "runtime") ||
      !tw::os::writeFileAtomic(home / "config/tarnwick/Tarnwick.prefs",
                               "[Editor]\nIsWindowMaximized = 0\nX = 20\nY = 20\nWidth = 1000\nHeight = 700\n"))
    Fail("cannot write the run's files");
  std::string steps = "wait-window 2\nwait-text 2 120000 \"Mod0::Area0\"\npause 1000\n";
  for (int i = 0; i < 5; ++i)
    steps += "click 2 43\ntime-text 2 30000 " + times + " \"Area0\"\nclick 2 43\ntime-text 2 30000 " + times +
             " \"Mod0::Area0\"\n";
  steps += "close\n";
  if (!tw::os::writeFileAtomic(home / "steps", steps)) Fail("cannot write the steps");
  tw::test::IdeLaunch launch;
  launch.configHome = home / "config";
  launch.dataHome = home / "data";
  launch.runtimeDir = home / "runtime";
  launch.steps = home / "steps";
  launch.arguments = {"/NOEXT", file};
  launch.xvfb = true;
  launch.windowManager = true;
  launch.screen = "1400x900x24";
  tw::os::ProcessOptions o = tw::test::IdeProcessOptions(launch);
  o.timeoutMs = 300000;
  const tw::os::ProcessResult r = tw::os::runProcess(o);
  if (!r.ok()) Fail("the staged IDE's run failed: " + r.output);
  std::string text;
  if (!tw::os::readFile(times, text)) Fail("the run wrote no times");
  const std::vector<double> runs = tw::bench::FiguresOfLines(text);
  if (runs.size() != 10) Fail("the run timed " + std::to_string(runs.size()) + " of 10 updates");
  return Median(runs);
}

}  // namespace

int main() {
  // One core, the last unless TW_BENCH_CORE names another.
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  const char* wanted = std::getenv("TW_BENCH_CORE");
  const int core = wanted ? std::atoi(wanted) : int(cores - 1);
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(core, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) Fail("cannot run on core " + std::to_string(core));
  const std::unique_ptr<ParserData> data = scanned(tw::bench::Source100k());
  ProcedureColors() = {{"Work1", 0xFF, -1}, {"Area", -1, 0xFF00}};

  for (int sort = 0; sort < 4; ++sort) {
    ProcedureBrowserSettings s;
    s.Sort = sort;
    std::vector<double> runs;
    std::size_t count = 0;
    for (int i = 0; i < 15; ++i) {
      const Clock::time_point t = Clock::now();
      count = updateOnce(*data, s);
      runs.push_back(MillisecondsSince(t));
    }
    if (count < 2000) Fail("only " + std::to_string(count) + " entries");
    std::printf("procedure browser update, sort %d (%zu entries): %.2f ms (goal 15 ms)\n", sort, count, Median(runs));
  }

  // A caret move between ticks: each tick examines a new line.
  {
    ProcedureBrowserSettings s;
    const std::vector<ProcedureEntry> entries = ProcedureBrowserEntries(*data, s, issueDefinitions(), QString());
    ProcedureHighlight h;
    std::vector<double> runs;
    int marked = 0;
    const int ticks = 2000;
    for (int i = 0; i < ticks; ++i) {
      const int line = 1 + int((std::size_t(i) * 48271u) % 100000u);
      const Clock::time_point t = Clock::now();
      const HighlightChange c = h.Update(entries, s, line);
      runs.push_back(MillisecondsSince(t));
      if (c.mark >= 0) ++marked;
    }
    if (marked < ticks / 2) Fail("the highlight marked only " + std::to_string(marked) + " of " + std::to_string(ticks) + " ticks");
    std::printf("procedure browser highlight tick (%zu entries): %.4f ms (goal 0.1 ms)\n", entries.size(), Median(runs));
  }

  {
    std::vector<std::unique_ptr<ParserData>> sources;
    for (unsigned seed = 0; seed < 20; ++seed) sources.push_back(scanned(tw::bench::MakeSource100k(seed + 11)));
    std::vector<ScanSource> others;
    for (std::size_t i = 1; i < sources.size(); ++i) others.push_back({sources[i].get(), nullptr, true});
    for (const char* kind : {"Structure", "Prototype", "Variable"}) {
      const int itemKind = kVariableViewerKinds[std::size_t(VariableViewerKindIndex(kind))].itemKind;
      std::vector<double> runs;
      qsizetype names = 0;
      for (int i = 0; i < 9; ++i) {
        const Clock::time_point t = Clock::now();
        names = VariableViewerNames(*sources[0], nullptr, others, itemKind, QString()).size();
        runs.push_back(MillisecondsSince(t));
      }
      if (itemKind == ItemStructure && names < 20) Fail("only " + std::to_string(names) + " structures");
      std::printf("variable viewer update, %s over 20 sources (%lld names): %.2f ms (goal 20 ms)\n", kind,
                  static_cast<long long>(names), Median(runs));
    }
  }
  const double staged = stagedToggle(tw::bench::Source100k());
  std::printf("procedure browser update in the staged IDE under Xvfb, sort 0, until its rows show: %.1f ms (goal 15 ms)\n",
              staged);
  return 0;
}
