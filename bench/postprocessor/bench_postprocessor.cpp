// The post-processor over large generated programs, beside a plain copy of the same text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "generated_program.h"
#include "os/files.h"
#include "postprocessor.h"

namespace {

using tw::postprocessor::testing::generateProgram;
using tw::postprocessor::testing::ProgramShape;

// About 50 lines a function, six levels of calls: 200,000 lines hold some 4,000 functions.
const std::string& program(int lines) {
  // Texts are kept by their nominal line count, so benchmarks that ask for the same size share one
  // input and generate it once. Adding a size leaves the other map entries where they are, so
  // references handed out earlier stay valid.
  static std::map<int, std::string> made;
  auto [it, fresh] = made.try_emplace(lines);
  // fresh is true just for a size not seen before. 25000 lines give 25000 / 50 = 500 functions;
  // max keeps at least one for sizes under 50.
  if (fresh) it->second = generateProgram({std::max(1, lines / 50), 6, 40, 7});
  return it->second;
}

std::int64_t lineCount(const std::string& text) {
  // Counts line ends, so a last line without one is not included.
  return std::count(text.begin(), text.end(), '\n');
}

void BM_PostProcess(benchmark::State& state) {
  const std::string& input = program(static_cast<int>(state.range(0)));
  // Declared outside the loop because the "inserted" counter needs the last result after the loop
  // has ended.
  std::string output;
  for (auto _ : state) {
    if (tw::postprocessor::postProcess(input, output) != tw::postprocessor::Status::Ok) {
      state.SkipWithError("the post-processor failed");
      return;
    }
    benchmark::DoNotOptimize(output.data());
  }
  // Throughput is taken over the input, not the longer output, so it can be set against
  // BM_PlainCopy's figure.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
  // The fit uses the lines really generated, since the argument is just a nominal size.
  state.SetComplexityN(lineCount(input));
  state.counters["lines"] = static_cast<double>(lineCount(input));
  state.counters["inserted"] = static_cast<double>(output.size() - input.size());
}
BENCHMARK(BM_PostProcess)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(400000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_PlainCopy(benchmark::State& state) {
  const std::string& input = program(static_cast<int>(state.range(0)));
  std::string output;
  for (auto _ : state) {
    // After the first iteration the string already has the capacity, so this times the copying
    // rather than allocation.
    output.assign(input);
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_PlainCopy)->Arg(200000)->Unit(benchmark::kMillisecond);

// A chain declared caller first: each pass over the lines would mark one more function.
void BM_PostProcessCallChain(benchmark::State& state) {
  const int functions = static_cast<int>(state.range(0));
  std::string input;
  for (int f = 0; f < functions; ++f) {
    input += "function f_chain" + std::to_string(f) + "(v) {\n";
    // With 3 functions, f_chain0 calls f_chain1, f_chain1 calls f_chain2, and f_chain2 holds the
    // await. What the await implies must therefore travel from the last function back to the
    // first, against the order of the text.
    input += f + 1 < functions ? "  return f_chain" + std::to_string(f + 1) + "(v) + 1;\n"
                               : "  await tarn_Delay(1);\n";
    input += "}\n";
  }
  std::string output;
  for (auto _ : state) {
    if (tw::postprocessor::postProcess(input, output) != tw::postprocessor::Status::Ok) {
      state.SkipWithError("the post-processor failed");
      return;
    }
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
  // N is the number of functions here; each is three lines long, so linear in functions is also
  // linear in lines.
  state.SetComplexityN(functions);
}
BENCHMARK(BM_PostProcessCallChain)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(64000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// What the compiler waits for: read, rewrite, write beside and rename; against a copy.
class Files : public benchmark::Fixture {
 public:
  // Runs outside the timed loop. It can report a failure just through state, which is why the
  // benchmark bodies test error_occurred() before they touch a file.
  void SetUp(benchmark::State& state) override {
    std::string error;
    if (!tw::os::makeTempFolder("bench-postprocessor-", dir_, &error)) {
      state.SkipWithError(("no temporary folder: " + error).c_str());
      return;
    }
    input_ = dir_ + "/in.js";
    if (!tw::os::writeFileAtomic(input_, program(200000), &error))
      state.SkipWithError(("cannot write the input: " + error).c_str());
  }
  void TearDown(benchmark::State&) override {
    // Also removes the folder when SetUp made it but could not write the input; an empty name
    // means there is no folder to delete.
    if (!dir_.empty()) tw::os::deleteFolder(dir_);
  }

 protected:
  std::string dir_, input_;
};

BENCHMARK_DEFINE_F(Files, PostProcessFile)(benchmark::State& state) {
  std::string text, output;
  for (auto _ : state) {
    if (state.error_occurred()) return;
    if (!tw::os::readFile(input_, text)) {
      state.SkipWithError("cannot read the input");
      return;
    }
    if (tw::postprocessor::postProcess(text, output) != tw::postprocessor::Status::Ok) {
      state.SkipWithError("the post-processor failed");
      return;
    }
    // The same name is used in each iteration, so from the second one on the write replaces an
    // existing file.
    if (!tw::os::writeFileAtomic(dir_ + "/out.js", output)) {
      state.SkipWithError("cannot write the output");
      return;
    }
  }
  // SetUp has already had this text made, so the call just looks up its size.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(program(200000).size()));
}
BENCHMARK_REGISTER_F(Files, PostProcessFile)->Unit(benchmark::kMillisecond);

BENCHMARK_DEFINE_F(Files, CopyFile)(benchmark::State& state) {
  std::string text;
  for (auto _ : state) {
    if (state.error_occurred()) return;
    // A failed read skips the write, and either failure ends the run.
    if (!tw::os::readFile(input_, text) || !tw::os::writeFileAtomic(dir_ + "/out.js", text)) {
      state.SkipWithError("cannot copy the input");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(program(200000).size()));
}
BENCHMARK_REGISTER_F(Files, CopyFile)->Unit(benchmark::kMillisecond);

// Shows the runs as the console does and remembers whether one of them failed.
class FailureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Once set, failed stays set, so a later good batch cannot hide an earlier error.
    for (const Run& r : runs) failed = failed || r.error_occurred;
    ConsoleReporter::ReportRuns(runs);
  }
  bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Must follow Initialize, which takes the library's own flags out of argv; whatever is left is
  // unknown and ends the program with 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FailureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.failed ? 1 : 0;
}
