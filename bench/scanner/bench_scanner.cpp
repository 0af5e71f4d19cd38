// The source scanner on a generated 100,000-line source (modules, structures, procedures of
// 20 to 60 lines, calls, strings, issue comments, a long Import block): the whole scan, the
// index build, and keystrokes at line 90,000 as the typing path feeds them. A run whose
// result is wrong (a scan that found nothing, a keystroke that did not rescan) fails.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "memorydocument.h"
#include "scanner/source100k.h"
#include "scanner.h"
#include "timing.h"

namespace {

using namespace tw::ide;

const QByteArray& source() { return tw::bench::Source100k(); }

void BM_ScanSourceLines(benchmark::State& state) {
  MemoryDocument doc(source());
  const int lines = doc.LineCount();
  const QByteArray text = source();
  ParserData data;
  for (auto _ : state) {
    FreeParserData(data);
    AllocateLineArray(data, lines, 20);
    ScanSourceLines(data, text.constData(), std::size_t(text.size()), 0, lines - 1, 0);
  }
  if (lines != 100000 || data.Store->LiveItems() < 500000)
    state.SkipWithError(("the scan found too little: " + std::to_string(lines) + " lines, " + std::to_string(data.Store->LiveItems()) + " items").c_str());
  state.counters["MB"] = double(text.size()) / 1e6;
  state.counters["items"] = double(data.Store->LiveItems());
  state.counters["resultMB"] = double(data.Store->Bytes() + data.SourceItemArray.capacity() * sizeof(ParsedLine)) / 1e6;
}
BENCHMARK(BM_ScanSourceLines)->Unit(benchmark::kMillisecond);

void BM_BuildItemIndex(benchmark::State& state) {
  MemoryDocument doc(source());
  ParserData data;
  ScanWholeSource({data, doc, true});
  for (auto _ : state) {
    data.SortedValid = 0;
    BuildItemIndex(data, &doc);
  }
  if (!FindModuleItem(data, "Work100", ItemProcedure, "") || !FindModuleItem(data, "importedfunction5", 6, ""))
    state.SkipWithError("the index lacks a procedure or an import");
}
BENCHMARK(BM_BuildItemIndex)->Unit(benchmark::kMillisecond);

// One keystroke each way: a character typed and the caret leaving the line; an Enter and its
// removal. Median and 99th percentile in ms.
void BM_Keystroke(benchmark::State& state) {
  MemoryDocument doc(source());
  ParserData data;
  ScanWholeSource({data, doc, true});
  BuildItemIndex(data, &doc);
  const int line = 90000;
  TypingState st;
  st.CurrentLine = st.CurrentLineOld = line;
  std::vector<double> times;
  const bool enter = state.range(0) == 1;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const std::intptr_t at = doc.LineEndPosition(line);
      const auto start = tw::bench::Clock::now();
      ScannedLineCount = 0;
      if (enter) {
        doc.ReplaceRange(at, at, "\r\n");
        ScanAfterModification({data, doc, true}, st, line, 1, false);
        doc.ReplaceRange(at, at + 2, "");
        ScanAfterModification({data, doc, true}, st, line, -1, false);
      } else {
        doc.ReplaceRange(at, at, "z");
        ScanAfterModification({data, doc, true}, st, line, 0, false);
        ScanAfterCaretMove({data, doc, true}, st, line + 1);
        ScanAfterCaretMove({data, doc, true}, st, line);
        doc.ReplaceRange(at, at + 1, "");
        ScanAfterModification({data, doc, true}, st, line, 0, false);
        ScanAfterCaretMove({data, doc, true}, st, line + 1);
        ScanAfterCaretMove({data, doc, true}, st, line);
      }
      times.push_back(tw::bench::MillisecondsSince(start) / 2);
      if (ScannedLineCount == 0) {
        state.SkipWithError("a keystroke rescanned nothing");
        return;
      }
    }
  }
  if (data.SourceItemCount != doc.LineCount()) state.SkipWithError("the line array lost step with the text");
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = tw::bench::Median(times);
  state.counters["p99_ms"] = times[times.size() * 99 / 100];
}
BENCHMARK(BM_Keystroke)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
