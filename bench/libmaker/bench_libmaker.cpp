// Shelfwright's descriptor parse and library build over descriptors of many commands, in
// ascending, descending and shuffled order. A parse or build that fails stops the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "libmaker/descriptor.h"
#include "libmaker/library_file.h"

namespace {

// The same command numbers are written in each case; just their sequence in the text differs, so
// the three benchmarks can be compared.
enum Order { Ascending, Descending, Shuffled };

// Every third command has an optional parameter, so variants are placed too.
std::string descriptor(int commands, Order order) {
  std::vector<int> numbers(static_cast<std::size_t>(commands));
  for (int i = 0; i < commands; ++i) numbers[static_cast<std::size_t>(i)] = i;
  if (order == Descending) std::reverse(numbers.begin(), numbers.end());
  // The fixed seed repeats the same shuffle from run to run, so timings stay comparable.
  if (order == Shuffled) std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
  std::string text = "C\n0\nOBJ\n0\nHelp\n";
  char line[96];
  for (int n : numbers) {
    // Seven padded digits make name order equal number order, so Ascending is ascending by name
    // too. For n = 3, 3 % 3 is 0 and the line reads "Command0000003, Long, [String], (Value) -
    // Does 3"; n = 4 has no "[String], ". With six-digit numbers the text stays under 60
    // characters, within the 96 of the buffer.
    std::snprintf(line, sizeof line, "Command%07d, Long, %s(Value) - Does %d\nLong\n", n,
                  n % 3 ? "" : "[String], ", n);
    text += line;
  }
  return text;
}

void BM_BuildLibrary(benchmark::State& state, Order order) {
  const int commands = static_cast<int>(state.range(0));
  // Built before the loop, so generating the text is not timed.
  const std::string text = descriptor(commands, order);
  const tw::lib::DescriptorConstants constants;
  std::string file;
  for (auto _ : state) {
    tw::lib::DescriptorResult parsed = tw::lib::parseDescriptor(text, "Bench", constants);
    std::string why;
    if (!parsed.errors.empty()) {
      state.SkipWithError(tw::lib::descriptorErrorText(parsed.errors.front()).c_str());
      return;
    }
    if (!tw::lib::buildLibraryFile(parsed.library, "function Bench(){}", nullptr, file, nullptr, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    benchmark::DoNotOptimize(file.data());
  }
  state.SetComplexityN(commands);
  state.counters["commands"] = commands;
}
void Sizes(benchmark::internal::Benchmark* b) {
  // Sizes double, so n log n growth shows as slightly more than twice the time per step.
  for (int n : {12500, 25000, 50000, 100000, 200000}) b->Arg(n);
  b->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_BuildLibrary, ascending, Ascending)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_BuildLibrary, descending, Descending)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_BuildLibrary, shuffled, Shuffled)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
