// The compiler's lists loaded from answers of 10,000 functions, 10,000 constants and 2,000
// structures and interfaces, replayed through the readers; then an exact function lookup, a
// two-letter prefix walk and a letter range. Targets: all lists under 50 ms, an exact lookup
// under 1 us, a walk of 100 names under 50 us. A load or lookup that gives a wrong answer
// ends the run with exit code 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

#include "compilerlists.h"

namespace {

using namespace tw::ide;

bool gFailed = false;

void Fail(benchmark::State& state, const char* why) {
  gFailed = true;
  state.SkipWithError(why);
}

// Names spread over the letters: "Ab0001", "Bc0002", ...; every 26th two-letter prefix holds
// about 100 names of the 10,000.
QString Name(int i, const char* stem) {
  const char a = char('A' + i % 26), b = char('a' + (i / 26) % 4);
  return QStringLiteral("%1%2%3%4").arg(QChar(a)).arg(QChar(b)).arg(QLatin1String(stem)).arg(i, 5, 10, QLatin1Char('0'));
}

QStringList Answer(int count, const std::function<QString(int)>& item) {
  QStringList lines{QString::number(count)};
  for (int i = 0; i < count; ++i) lines << item(i);
  lines << QStringLiteral("OUTPUT\tCOMPLETE");
  return lines;
}

struct Answers {
  QStringList functions = Answer(10000, [](int i) { return Name(i, "Fn") + " (Value, Text$) - What it does."; });
  QStringList constants = Answer(10000, [](int i) { return "0\t" + Name(i, "Const") + "\t" + QString::number(i); });
  QStringList structures = Answer(2000, [](int i) { return Name(i, "Struct"); });
  QStringList interfaces = Answer(2000, [](int i) { return Name(i, "Iface"); });
};
const Answers& answers() {
  static Answers a;
  return a;
}

void LoadAll(CompilerListsModel& m) {
  const Answers& a = answers();
  m.ReadFunctionList(a.functions);
  m.ReadConstantList(a.constants);
  m.ReadStructureList(a.structures);
  m.ReadInterfaceList(a.interfaces);
}

void BM_LoadAllLists(benchmark::State& state) {
  answers();
  for (auto _ : state) {
    CompilerListsModel m;
    LoadAll(m);
    if (m.CompilerFunctionCount != 10000 || m.CompilerConstantCount != 10000 || m.StructureCount != 2000 ||
        m.InterfaceCount != 2000) {
      Fail(state, "a list lost entries");
      break;
    }
    benchmark::DoNotOptimize(m.CompilerFunctions.data());
  }
  state.SetLabel("target < 50 ms");
}
BENCHMARK(BM_LoadAllLists)->Unit(benchmark::kMillisecond);

CompilerListsModel& loaded() {
  static CompilerListsModel m;
  static bool done = (LoadAll(m), true);
  (void)done;
  return m;
}

void BM_ExactFunction(benchmark::State& state) {
  CompilerListsModel& m = loaded();
  const QString name = Name(4321, "Fn").toUpper();
  for (auto _ : state) {
    const int index = m.FindCompilerFunction(name);
    if (index < 0) {
      Fail(state, "an exact lookup missed");
      break;
    }
    benchmark::DoNotOptimize(index);
  }
  state.SetLabel("target < 1 us");
}
BENCHMARK(BM_ExactFunction)->Unit(benchmark::kNanosecond);

void BM_PrefixWalk(benchmark::State& state) {
  CompilerListsModel& m = loaded();
  for (auto _ : state) {
    const std::vector<int> names = PrefixWalk(m.CompilerFunctionTree, "ka");
    if (names.size() < 90 || names.size() > 110) {
      Fail(state, "the walk did not give about 100 names");
      break;
    }
    benchmark::DoNotOptimize(names.data());
  }
  state.SetLabel("target < 50 us for 100 names");
}
BENCHMARK(BM_PrefixWalk)->Unit(benchmark::kMicrosecond);

void BM_LetterRange(benchmark::State& state) {
  CompilerListsModel& m = loaded();
  for (auto _ : state) {
    // The constants of one letter, each compared as the completion list would.
    const auto [first, last] = m.ConstantLetterIndex[size_t(LetterBucket('K'))];
    int matching = 0;
    for (int i = first; i <= last; ++i) matching += m.CompilerConstants[size_t(i)].startsWith("#Kb", Qt::CaseInsensitive);
    if (last - first + 1 < 350 || matching == 0) {
      Fail(state, "the letter range is wrong");
      break;
    }
    benchmark::DoNotOptimize(matching);
  }
}
BENCHMARK(BM_LetterRange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gFailed) std::fprintf(stderr, "bench_compilerlists: a measured run failed\n");
  return gFailed ? 1 : 0;
}
