// Compiles assignment lines the way a program's statements arrive and prints the rate.
#include <benchmark/benchmark.h>

#include <string>

#include "expressions.h"
#include "memory.h"
#include "messages.h"
#include "output.h"
#include "source.h"

namespace tc = tw::compiler;

namespace {

// The library may call a benchmark function several times while it looks for an iteration count,
// so the pools and buffers are set up once and the rest is reset on each call.
void Prepare() {
  static bool ready = false;
  if (!ready) {
    tc::InitMemoryPools();
    tc::InitOutputBuffers();
    ready = true;
  }
  tc::gState.error = tc::ErrorState{};
  tc::RecreateCompilationHeap();
  tc::ResetCompilePool();
  tc::ResetOutputBuffers();
  tc::ResetExpressionCompiler();
}

// Each pass starts the token reader at the beginning of the same text, so `line` must outlive the
// loop.
void CompileLine(benchmark::State& state, const std::string& line) {
  Prepare();
  std::int64_t statements = 0;
  for (auto _ : state) {
    tc::CurrentToken().Begin(line.c_str());
    tc::CompileAssignmentStatement();
    if (tc::CompileErrorIsSet()) {
      state.SkipWithError(tc::gState.error.message.c_str());
      // SkipWithError does not leave the loop by itself. The failed statement is not counted.
      break;
    }
    // Keep the output from growing without end.
    if (tc::CurrentOutput().text.size() > (1u << 20)) tc::CurrentOutput().text.clear();
    ++statements;
  }
  // Makes the library print statements per second.
  state.SetItemsProcessed(statements);
}

void Arithmetic(benchmark::State& state) {
  CompileLine(state, "total.l = (count.l * 3 + offset.l - 5) / 2 + (mask.l & $FF) << 2");
}
BENCHMARK(Arithmetic);

void Concatenation(benchmark::State& state) {
  CompileLine(state, "text$ = \"Name: \" + name$ + \", age \" + age + \", score \" + score.d + \"!\"");
}
BENCHMARK(Concatenation);

void LongSum(benchmark::State& state) {
  std::string line = "x = a";
  // Adds 500 products to one statement; i % 50 keeps them to the names a0 to a49, each used ten
  // times.
  for (int i = 0; i < 500; ++i) line += " + a" + std::to_string(i % 50) + " * 2";
  CompileLine(state, line);
}
BENCHMARK(LongSum);

}  // namespace

BENCHMARK_MAIN();
