// Loading and saving a large source through the files core: everything but the disk (mark,
// line ends, options block, checksum on load; block, line ends, checksum on save).
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "sourceio.h"

namespace {

using namespace tw::ide;

// A source of about `megabytes` MB with LF line ends and an options block, as a file holds it.
const std::string& file(int megabytes) {
  // References into a std::map stay valid when other sizes are added, so a caller can hold the
  // returned text.
  static std::map<int, std::string> made;
  // The text is made only when the size is new, so repeated calls of a benchmark share it.
  auto [it, fresh] = made.try_emplace(megabytes);
  if (fresh) {
    std::string& s = it->second;
    // The shift counts in units of 1,048,576 bytes, so 5 gives 5,242,880. The loop passes this by
    // less than one procedure, and the options block comes on top.
    const size_t size = size_t(megabytes) << 20;
    for (int i = 0; s.size() < size; ++i)
      s += "Procedure P" + std::to_string(i) + "(a.i, b.s)\n  Debug \"caf\xC3\xA9 \" + Str(a)\nEndProcedure\n\n";
    s += "\n; IDE Options = Tarnwick 4.00 (Linux - x64)\n; CursorPosition = 10\n; EnableXP\n; DPIAware";
  }
  return it->second;
}

OptionsSettings settings() {
  OptionsSettings o;
  o.versionText = "Tarnwick 4.00 (Linux - x64)";
  return o;
}

void BM_Load(benchmark::State& state) {
  // Fetched before the loop, so generating the text is not part of the measured time.
  const std::string& bytes = file(int(state.range(0)));
  for (auto _ : state) {
    SourceFile s;
    s.FileName = "/bench/a.tw";
    const PreparedContent content = PrepareContent(s.FileName, bytes);
    ReadState read;
    std::string code = LoadSourceText(s, content.text(), 0, settings(), read);
    const DiskState disk = DiskStateOf(s.FileName, bytes);
    // An unfound options block would mean that the load skipped part of its work, so the run is
    // rejected.
    if (!read.found || disk.checksum.size() != 32) {
      state.SkipWithError("the block was not found");
      break;
    }
    benchmark::DoNotOptimize(code.data());
  }
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
  // The fit against linear growth uses the byte count as N, not the megabyte argument.
  state.SetComplexityN(std::int64_t(bytes.size()));
}
BENCHMARK(BM_Load)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  const std::string& bytes = file(int(state.range(0)));
  SourceFile s;
  s.FileName = "/bench/a.tw";
  ReadState read;
  // One load before the timed loop supplies the code text that every iteration saves.
  const std::string code = LoadSourceText(s, bytes, 0, settings(), read);
  // The position read is counted from 0 and CurrentLine from 1: 10 becomes 11.
  s.CurrentLine = read.cursorPosition + 1;
  s.EnableXP = s.DPIAware = 1;
  for (auto _ : state) {
    const SettingsOutput block = SaveSourceSettings(s, true, false, settings(), {});
    std::string out = ComposeSourceFile(s, code, block.block);
    const DiskState disk = DiskStateOf(s.FileName, out);
    // A rough check: the output may differ in size from the code, but less than half of it means
    // lost text.
    if (out.size() < code.size() / 2 || disk.checksum.size() != 32) {
      state.SkipWithError("the save lost text");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput is given per byte of the generated file, not of the composed output.
  state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
  state.SetComplexityN(std::int64_t(bytes.size()));
}
BENCHMARK(BM_Save)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
