// Prints how long a standby re-compilation of a large generated source takes against a
// fresh command-line compilation of it, and how the standby process's memory grows over
// many compilations. Any compilation that fails ends the run with exit code 1 and no figure:
// timing a failing compile measures how fast errors are found. Beside the wall-clock time it
// prints the processor time (user and system, the post-processor included), which a busy
// shared machine disturbs far less.
//
//   bench_standby [--lines N] [--runs N] [--compilations N]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/process.h"
#include "timing.h"

namespace {

using tw::bench::Clock;
using tw::bench::Median;
using tw::bench::MillisecondsSince;

const std::string kCompiler = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
constexpr int kReadLimitMs = 600000;


// A source of the given length with what large programs hold: comments, continued lines,
// strings with separators in them, several statements on a line, and an include file.
std::string GeneratedSource(int lines) {
  std::string text = "; generated\nXIncludeFile \"part.twi\"\n";
  for (int i = 2; i < lines; ++i) {
    switch (i % 5) {
      case 0: text += "value" + std::to_string(i) + " = " + std::to_string(i) + " * 2 ; a comment\n"; break;
      case 1: text += "text$ = \"a; b: c\" + Str(" + std::to_string(i) + ")\n"; break;
      case 2: text += "If value > 3 : value - 1 : EndIf\n"; break;
      case 3: text += "total = total + value +\n"; break;  // continued on the next line
      default: text += "  1 : Debug total\n"; break;
    }
  }
  return text;
}

// Resident memory of a process in KB, from the kernel's status file.
long ResidentKb(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

double Milliseconds(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// Processor time of the waited-for children of this process so far.
double ChildrenCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
}

// Processor time of a process and of the children it waited for, from the kernel's stat file.
double ProcessCpuMs(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::vector<double> fields;
  const char* at = text.c_str() + close + 1;
  char* end = nullptr;
  // After the name: state, then numbers; utime, stime, cutime and cstime are fields 14 to 17.
  while (*at == ' ') ++at;
  ++at;  // the state letter
  for (int field = 4; field <= 17; ++field) {
    fields.push_back(std::strtod(at, &end));
    at = end;
  }
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (fields[10] + fields[11] + fields[12] + fields[13]) * 1e3 / ticks;
}

class Standby {
 public:
  bool Start(const std::string& folder) {
    tw::os::ProcessOptions options;
    options.program = kCompiler;
    options.arguments = {"/STANDBY"};
    options.workingDirectory = folder;
    std::string line;
    return child_.start(options) && child_.readLine(line, kReadLimitMs) && child_.readLine(line, kReadLimitMs) &&
           line == "READY";
  }
  // One compilation; false when it did not answer SUCCESS.
  bool Compile(const std::string& source, const std::string& target) {
    child_.write("SOURCE\t" + source + "\nTARGET\t" + target + "\nCOMPILE\n");
    std::string line;
    while (child_.readLine(line, kReadLimitMs)) {
      if (line == "SUCCESS") return true;
      if (line.rfind("ERROR\t", 0) == 0) return false;  // the run ends here; what follows is not read
    }
    return false;
  }
  int Pid() const { return child_.pid(); }
  void End() {
    child_.write("END\n");
    child_.wait(kReadLimitMs);
  }

 private:
  tw::os::ChildProcess child_;
};

}  // namespace

int main(int argc, char** argv) {
  int lines = 100000, runs = 5, compilations = 1000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--lines")) lines = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--compilations")) compilations = std::atoi(argv[++i]);
  }
  std::string folder;
  if (!tw::os::makeTempFolder("tw-bench-standby-", folder)) return 1;
  folder += "/";
  const std::string source = folder + "big.tw";
  const std::string target = folder + "big.html";
  tw::os::writeFileAtomic(source, GeneratedSource(lines));
  tw::os::writeFileAtomic(folder + "part.twi", "Procedure Part()\n  Debug 1\nEndProcedure\n");

  std::vector<double> fresh, freshCpu;
  for (int r = 0; r < runs; ++r) {
    const double cpuBefore = ChildrenCpuMs();
    tw::os::ProcessOptions options;
    options.program = kCompiler;
    options.arguments = {source, "/OUTPUT", target, "/QUIET"};
    options.workingDirectory = folder;
    auto start = Clock::now();
    tw::os::ProcessResult result = tw::os::runProcess(options);
    fresh.push_back(MillisecondsSince(start));
    freshCpu.push_back(ChildrenCpuMs() - cpuBefore);
    if (!result.ok()) {
      std::printf("fresh compilation failed: %s\n", result.output.c_str());
      return 1;
    }
  }

  Standby standby;
  if (!standby.Start(folder)) {
    std::printf("the standby compiler did not start\n");
    return 1;
  }
  // the first one also pays for warming up
  if (!standby.Compile(source, target)) {
    std::printf("standby compilation failed\n");
    return 1;
  }
  std::vector<double> again, againCpu;
  for (int r = 0; r < runs; ++r) {
    const double cpuBefore = ProcessCpuMs(standby.Pid());
    auto start = Clock::now();
    const bool ok = standby.Compile(source, target);
    again.push_back(MillisecondsSince(start));
    againCpu.push_back(ProcessCpuMs(standby.Pid()) - cpuBefore);
    if (!ok) {
      std::printf("standby compilation failed\n");
      return 1;
    }
  }
  standby.End();

  const double freshMs = Median(fresh), againMs = Median(again);
  std::printf("source: %d lines, median of %d runs\n", lines, runs);
  std::printf("fresh command-line compilation: %10.1f ms\n", freshMs);
  std::printf("standby re-compilation:         %10.1f ms  (%.0f%% of fresh; target at most 50%%)\n", againMs,
              freshMs > 0 ? 100.0 * againMs / freshMs : 0.0);
  const double freshCpuMs = Median(freshCpu), againCpuMs = Median(againCpu);
  std::printf("processor time, fresh:          %10.1f ms\n", freshCpuMs);
  std::printf("processor time, standby:        %10.1f ms  (%.0f%% of fresh)\n", againCpuMs,
              freshCpuMs > 0 ? 100.0 * againCpuMs / freshCpuMs : 0.0);

  // Memory over many compilations of a smaller source, so that the run stays short.
  const std::string small = folder + "small.tw";
  tw::os::writeFileAtomic(small, GeneratedSource(2000));
  Standby memory;
  if (!memory.Start(folder)) return 1;
  if (!memory.Compile(small, target)) {
    std::printf("standby compilation failed\n");
    return 1;
  }
  const long first = ResidentKb(memory.Pid());
  int failed = 0;
  for (int c = 1; c < compilations; ++c)
    if (!memory.Compile(small, target)) ++failed;
  const long last = ResidentKb(memory.Pid());
  memory.End();
  if (failed) {
    std::printf("%d of %d standby compilations failed\n", failed, compilations);
    return 1;
  }
  std::printf("resident memory after 1 compilation:    %8ld KB\n", first);
  std::printf("resident memory after %d compilations: %8ld KB  (%+.1f%%; target within 10%%)\n", compilations, last,
              first > 0 ? 100.0 * (last - first) / first : 0.0);
  tw::os::deleteFolder(folder);
  return 0;
}
