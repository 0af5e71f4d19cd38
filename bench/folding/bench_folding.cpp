// Folding of the generated 100,000-line source into an in-memory editor state: every line
// after a whole scan, and 1,000 single-line edits at line 90,000, each rescanned and refolded
// over the line and three after it. A run whose folds are wrong fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editorsettings.h"
#include "folding.h"
#include "keywords.h"
#include "scanner/source100k.h"
#include "memorydocument.h"
#include "scanner.h"
#include "timing.h"

namespace {

using namespace tw::ide;

int headerLines(MemoryFoldView& v) {
  int n = 0;
  for (int l = 0; l < v.LineCount(); ++l) n += (v.FoldLevel(l) & 0x2000) != 0;
  return n;
}

void BM_FoldAllLines(benchmark::State& state) {
  InitKeywordTables();
  BuildFoldingKeywordTables(editorSettings());
  MemoryDocument doc(tw::bench::Source100k());
  ParserData data;
  ScanWholeSource({data, doc, true});
  int headers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    MemoryFoldView view(doc.LineCount());
    data.BlockStatesValid = 0;  // as after a whole scan
    state.ResumeTiming();
    UpdateLineFolding(data, view, 0, -1, {true, true});
    state.PauseTiming();
    headers = headerLines(view);
    state.ResumeTiming();
  }
  if (headers < 2000) state.SkipWithError(("too few fold headers: " + std::to_string(headers)).c_str());
}
BENCHMARK(BM_FoldAllLines)->Unit(benchmark::kMillisecond);

void BM_EditAndRefold(benchmark::State& state) {
  InitKeywordTables();
  BuildFoldingKeywordTables(editorSettings());
  MemoryDocument doc(tw::bench::Source100k());
  ParserData data;
  ScanWholeSource({data, doc, true});
  MemoryFoldView view(doc.LineCount());
  const FoldOptions options{true, true};
  UpdateLineFolding(data, view, 0, -1, options);
  const std::string before = DumpFolding(view);
  const int line = 90000;
  const QByteArray original = doc.LineBytes(line);
  // A plain statement, and a procedure opened and closed on the line (its items change).
  const QByteArray texts[] = {"  t + 1", "  Procedure Q() : EndProcedure"};
  std::vector<double> times;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const QByteArray& text = i + 1 == 1000 ? original : texts[i % 2];
      doc.ReplaceRange(doc.PositionFromLine(line), doc.LineEndPosition(line), text);
      const auto start = tw::bench::Clock::now();
      RescanLine({data, doc, true}, line);
      UpdateLineFolding(data, view, line, line + 3, options);
      times.push_back(tw::bench::MillisecondsSince(start));
    }
  }
  if (DumpFolding(view) != before) state.SkipWithError("the folds after the edits differ from the first ones");
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = tw::bench::Median(times);
  state.counters["p99_ms"] = times[times.size() * 99 / 100];
}
BENCHMARK(BM_EditAndRefold)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
