// Quick help and completion on the generated 100,000-line source: 1,000 caret moves across
// the words of a call line at line 90,000 through the quick help of a real editor into a fake
// status bar, and the candidate collection of a typed word there with 19 other project
// files. A run that shows no prototype, marks no argument or finds no candidates fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "completion.h"
#include "editorhooks.h"
#include "keywords.h"
#include "scanner/source100k.h"
#include "memorydocument.h"
#include "operations.h"
#include "qv.h"
#include "scanner.h"
#include "sourceeditor.h"
#include "sourcescan.h"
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
int callLine(EditorDocument& doc, int from) {
  for (int l = from; l < doc.LineCount(); ++l)
    if (doc.LineBytes(l).contains("+ Work")) return l;
  return from;
}

// The status bar of the main window, as quick help reaches it: what was shown last.
struct StatusHost : EditorHost {
  QString text;
  int low = -1, high = -1;
  void ShowStatusMessage(const QString& t, int) override { text = t, low = high = -1; }
  void ShowMarkedStatus(const QString& t, int l, int h) override { text = t, low = l, high = h; }
};

void BM_QuickHelpCaretMoves(benchmark::State& state) {
  InitKeywordTables();
  StatusHost host;
  SetEditorHost(&host);
  qv::OpenWindow(1, 0, 0, 800, 600, "bench", qv::WindowSystemMenu);
  qv::UseGadgetList(1);
  OpenSources.clear();
  OpenSources.push_back(std::make_unique<SourceFile>());
  SourceFile& source = *OpenSources.back();
  source.IsCode = 1;
  CreateSourceEditor(source);
  SetEditorText(tw::bench::Source100k());
  ScanSourceWhole(source);
  ScintillaEditor editor = EditorOf(source);
  const int line = callLine(editor, 90000);
  const std::vector<int> starts = wordStarts(editor.LineBytes(line));
  std::vector<double> times;
  int shown = 0, marked = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const int column = starts[std::size_t(i) % starts.size()] + 1;
      const auto start = tw::bench::Clock::now();
      UpdateQuickHelp(line, column);
      times.push_back(tw::bench::MillisecondsSince(start));
      shown += host.text.startsWith("Work");
      marked += host.low >= 0;
    }
  }
  OpenSources.clear();
  ActiveSource = nullptr;
  qv::ResetAll();
  SetEditorHost(nullptr);
  if (shown == 0 || marked == 0) state.SkipWithError("no prototype, or no marked argument, on the line");
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = tw::bench::Median(times);
  state.counters["p99_ms"] = times[times.size() * 99 / 100];
}
BENCHMARK(BM_QuickHelpCaretMoves)->Iterations(1)->Unit(benchmark::kMillisecond);

class Project : public ScanWorkspace {
 public:
  std::vector<std::unique_ptr<ParserData>> files;
  std::vector<ScanSource> OtherSources(const ParserData*, bool) override {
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

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qv::InitApplication(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
