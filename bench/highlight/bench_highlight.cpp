// The colouring on the generated 100,000-line source: HighlightText of the whole buffer into a
// collecting sink, and offscreen in a real editor the text set, scanned whole and shown at
// its last line with everything above it styled, then 200 characters typed at line 90,000 with
// a paint after each. A run whose result is wrong (a gap in the spans, text left unstyled, a
// keystroke that did not arrive) fails.
#include <benchmark/benchmark.h>

#include <Qsci/qsciscintillabase.h>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>

#include "highlight.h"
#include "keywords.h"
#include "editorsettings.h"
#include "operations.h"
#include "programhost.h"
#include "scintilla.h"
#include "qv.h"
#include "scanner/source100k.h"
#include "sourceeditor.h"
#include "sourcescan.h"
#include "timing.h"

namespace {

using namespace tw::ide;

struct Counting : StyleSink {
  const char* next = nullptr;
  long long spans = 0;
  bool gap = false;
  void Span(const char* address, int length, int, int) override {
    gap |= address != next;
    next = address + length;
    ++spans;
  }
};

void BM_HighlightText(benchmark::State& state) {
  InitKeywordTables();
  QByteArray text = tw::bench::Source100k();
  Counting sink;
  for (auto _ : state) {
    sink.next = text.data();
    HighlightText(text.data(), int(text.size()), -1, sink, 0, 0);
  }
  if (sink.gap || sink.next != text.data() + text.size()) state.SkipWithError("the spans do not cover the text");
  state.SetBytesProcessed(state.iterations() * text.size());
  state.counters["spans"] = double(sink.spans);
}
BENCHMARK(BM_HighlightText)->Unit(benchmark::kMillisecond);

// An editor in a shown window, as the program has it.
struct EditorFixture {
  SourceFile* source = nullptr;
  EditorFixture() {
    qv::OpenWindow(1, 0, 0, 800, 600, "bench", qv::WindowSystemMenu);
    qv::UseGadgetList(1);
    OpenSources.clear();
    OpenSources.push_back(std::make_unique<SourceFile>());
    source = OpenSources.back().get();
    source->IsCode = 1;
    CreateSourceEditor(*source);
    qv::ResizeGadget(source->EditorGadget, 0, 0, 800, 600);
  }
  ~EditorFixture() {
    OpenSources.clear();
    ActiveSource = nullptr;
    qv::ResetAll();
  }
  QWidget* viewport() {
    return static_cast<QAbstractScrollArea*>(qv::gadgetWidget(source->EditorGadget))->viewport();
  }
  void paint() {
    QApplication::processEvents();
    viewport()->repaint();
  }
};

void BM_OpenScanAndGoToLastLine(benchmark::State& state) {
  InitKeywordTables();
  const QByteArray& text = tw::bench::Source100k();
  for (auto _ : state) {
    EditorFixture f;
    ScintillaEditor e = EditorOf(*f.source);
    const auto start = tw::bench::Clock::now();
    SetEditorText(text);
    ScanSourceWhole(*f.source);
    GoToLine(100000, 0);
    f.paint();
    const double ms = tw::bench::MillisecondsSince(start);
    state.SetIterationTime(ms / 1000);
    if (e.EndStyled() < e.PositionFromLine(99990) || f.source->Parser.SourceItemCount < 100000) {
      state.SkipWithError("the text above the last line is not styled or not scanned");
      return;
    }
  }
}
BENCHMARK(BM_OpenScanAndGoToLastLine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The same open with the whole fold pass that a loaded file gets (the program's own scan and
// fold step); a run without the folds of every procedure fails.
void BM_OpenScanFoldAndGoToLastLine(benchmark::State& state) {
  InitKeywordTables();
  BuildFoldingKeywordTables(editorSettings());
  const QByteArray& text = tw::bench::Source100k();
  for (auto _ : state) {
    EditorFixture f;
    ScintillaEditor e = EditorOf(*f.source);
    ProgramSourceHost host({});
    const auto start = tw::bench::Clock::now();
    SetEditorText(text);
    host.ScanAndFold(*f.source);
    GoToLine(100000, 0);
    f.paint();
    const double ms = tw::bench::MillisecondsSince(start);
    state.SetIterationTime(ms / 1000);
    int headers = 0, last = -1;
    for (int line = 0; line < e.LineCount(); ++line)
      if (e.FoldLevel(line) & kFoldHeaderFlag) {
        ++headers;
        last = line;
      }
    if (e.EndStyled() < e.PositionFromLine(99990) || f.source->Parser.SourceItemCount < 100000 || headers < 1000 ||
        last < 99000) {
      state.SkipWithError("the text is not styled, scanned or folded to its end");
      return;
    }
    state.counters["headers"] = headers;
  }
}
BENCHMARK(BM_OpenScanFoldAndGoToLastLine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_TypingAtLine90000(benchmark::State& state) {
  InitKeywordTables();
  EditorFixture f;
  ScintillaEditor e = EditorOf(*f.source);
  SetEditorText(tw::bench::Source100k());
  ScanSourceWhole(*f.source);
  GoToLine(90000, 0);
  f.paint();
  std::vector<double> times;
  for (auto _ : state) {
    e.GoToPosition(e.LineEndPosition(89999));
    f.paint();
    const auto before = e.Length();
    for (int i = 0; i < 200; ++i) {
      const QString ch(QChar(i % 10 == 9 ? ' ' : 'a' + i % 26));
      const auto start = tw::bench::Clock::now();
      QKeyEvent press(QEvent::KeyPress, ch == " " ? Qt::Key_Space : Qt::Key_A + i % 26, Qt::NoModifier, ch);
      QApplication::sendEvent(qv::gadgetWidget(f.source->EditorGadget), &press);
      QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, ch);
      QApplication::sendEvent(qv::gadgetWidget(f.source->EditorGadget), &release);
      f.paint();
      times.push_back(tw::bench::MillisecondsSince(start));
    }
    if (e.Length() != before + 200 || e.EndStyled() < e.LineEndPosition(89999)) {
      state.SkipWithError("the typed characters did not arrive or were not styled");
      return;
    }
  }
  state.counters["median_ms"] = tw::bench::Median(times);
  std::sort(times.begin(), times.end());
  state.counters["p99_ms"] = times[times.size() * 99 / 100];
}
BENCHMARK(BM_TypingAtLine90000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same keystrokes into a bare component (no IDE set-up, no notifications): what the
// editing component itself takes for the insertion and the paint.
void BM_ComponentAloneTyping(benchmark::State& state) {
  qv::OpenWindow(1, 0, 0, 800, 600, "b", qv::WindowSystemMenu);
  qv::UseGadgetList(1);
  const int g = qv::ScintillaGadget(qv::Any, 0, 0, 800, 600);
  auto* w = static_cast<QsciScintillaBase*>(qv::gadgetWidget(g));
  const QByteArray& t = tw::bench::Source100k();
  w->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, t.size(), t.constData());
  w->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, 89999);
  QApplication::processEvents(); w->viewport()->repaint();
  std::vector<double> k, p;
  const auto before = w->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  for (auto _ : state) {
    for (int i = 0; i < 30; ++i) {
    auto s = tw::bench::Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(w, &press);
    k.push_back(tw::bench::MillisecondsSince(s));
    s = tw::bench::Clock::now();
    QApplication::processEvents(); w->viewport()->repaint();
    p.push_back(tw::bench::MillisecondsSince(s));
    }
  }
  if (w->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) != before + 30) state.SkipWithError("keys did not arrive");
  state.counters["key"] = tw::bench::Median(k);
  state.counters["paint"] = tw::bench::Median(p);
  qv::ResetAll();
}
BENCHMARK(BM_ComponentAloneTyping)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The console's figures, and whether a run failed: such a run ends the program non-zero.
struct FailureNoticing : benchmark::ConsoleReporter {
  bool failed = false;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) failed |= r.error_occurred;
    ConsoleReporter::ReportRuns(runs);
  }
};

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qv::InitApplication(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FailureNoticing reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.failed ? 1 : 0;
}
