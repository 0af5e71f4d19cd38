// Quick help and completion on the generated 100,000-line source: 1,000 caret moves across
// the words of line 90,000, and the candidate collection of a typed word there with 19 other
// project files. A run that finds no help or no candidates fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "completion.h"
#include "keywords.h"
#include "scanner/source100k.h"
#include "memorydocument.h"
#include "quickhelp.h"
#include "scanner.h"
#include "timing.h"

namespace {

using namespace tw::ide;

// The start columns of the words of a line.
std::vector<int> wordStarts(const QByteArray& line) {
  std::vector<int> starts;
  for (int i = 0; i < line.size(); ++i)
    if (IsIdentifierByte(static_cast<unsigned char>(line[i])) && (i == 0 || !IsIdentifierByte(static_cast<unsigned char>(line[i - 1]))))
      starts.push_back(i);
  return starts;
}

// The first line from `from` on with a call of a procedure of the source.
int callLine(MemoryDocument& doc, int from) {
  for (int l = from; l < doc.LineCount(); ++l)
    if (doc.LineBytes(l).contains("+ Work")) return l;
  return from;
}

void BM_QuickHelpCaretMoves(benchmark::State& state) {
  InitKeywordTables();
  MemoryDocument doc(tw::bench::Source100k());
  ParserData data;
  ScanWholeSource({data, doc, true});
  BuildItemIndex(data, &doc);
  const int line = callLine(doc, 90000);
  const std::vector<int> starts = wordStarts(doc.LineBytes(line));
  std::vector<double> times;
  int shown = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const int column = starts[std::size_t(i) % starts.size()] + 1;
      const auto start = tw::bench::Clock::now();
      const QuickHelp q = ComputeQuickHelp(data, doc, line, column, false);
      times.push_back(tw::bench::MillisecondsSince(start));
      shown += !q.text.isEmpty();
    }
  }
  if (shown == 0) state.SkipWithError("no quick help on the line");
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = tw::bench::Median(times);
  state.counters["p99_ms"] = times[times.size() * 99 / 100];
}
BENCHMARK(BM_QuickHelpCaretMoves)->Iterations(1)->Unit(benchmark::kMillisecond);

class Project : public ScanWorkspace {
 public:
  std::vector<std::unique_ptr<ParserData>> files;
  std::vector<ScanSource> OtherSources(const ParserData*) override {
    std::vector<ScanSource> out;
    for (auto& f : files) out.push_back({f.get(), nullptr, true});
    return out;
  }
};

void BM_CollectCandidates(benchmark::State& state) {
  InitKeywordTables();
  MemoryDocument doc(tw::bench::Source100k());
  ParserData data;
  ScanWholeSource({data, doc, true});
  BuildItemIndex(data, &doc);
  // 19 closed files: the first 5,000 lines of the source each.
  const QByteArray& all = tw::bench::Source100k();
  qsizetype cut = 0;
  for (int n = 0; n < 5000 && cut >= 0; ++n) cut = all.indexOf('\n', cut + 1);
  Project project;
  for (int i = 0; i < 19; ++i) {
    project.files.push_back(std::make_unique<ParserData>());
    ScanBytesForItems(all.left(cut).toStdString(), *project.files.back());
  }
  SetScanWorkspace(&project);
  const int line = callLine(doc, 90000);
  // The caret after the first two letters of the called procedure's name.
  CompletionRequest r{&data, &doc, true, line, int(doc.LineBytes(line).indexOf("Work")) + 2};
  std::size_t found = 0;
  for (auto _ : state) {
    CollectCompletion(r);
    found = std::size_t(completionCandidates().Added().size());
  }
  SetScanWorkspace(nullptr);
  if (found == 0) state.SkipWithError("no candidates");
}
BENCHMARK(BM_CollectCandidates)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
