// The staged Tarnwick as a person meets it: under Xvfb (1600 x 1000) with openbox, the web
// view tool shown as in a default start, the IDE and every process it starts on one core.
// Step files drive it and write the times; this program adds memory and idle times from
// /proc. Every figure is printed beside its goal once every run has succeeded; a failed run
// prints why and no figure, and the program ends with 1.
//
// TW_BENCH_CORE names the core (default: the last one), TW_BENCH_RUNS the runs of each start,
// TW_BENCH_HOME another installation to measure (a copy of an earlier build).
#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "os/files.h"
#include "os/process.h"
#include "scanner/source100k.h"
#include "testsupport/files.h"
#include "testsupport/ide_process.h"
#include "testsupport/loopback.h"
#include "testsupport/temp_folder.h"
#include "timing.h"

namespace {

using namespace tw;

// The first window the program numbers itself: the debug output window of the first run.
constexpr const char* kOutputWindow = "100000";

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string read(const std::string& path) {
  std::string text;
  os::readFile(path, text);
  return text;
}

std::vector<double> numbers(const std::string& path) {
  std::vector<double> out;
  std::istringstream in(read(path));
  for (double v; in >> v;) out.push_back(v);
  return out;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t at = std::min(v.size() - 1, std::size_t(std::ceil(p * double(v.size()))) - 1);
  return v[at];
}

double minimum(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

// ---- processes -----------------------------------------------------------------------------

struct ProcInfo {
  int pid = 0, ppid = 0;
  std::string name;
  long long cpuTicks = 0;
};

std::optional<ProcInfo> procInfo(int pid) {
  const std::string stat = read("/proc/" + std::to_string(pid) + "/stat");
  const auto open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  ProcInfo p;
  p.pid = pid;
  p.name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 2));
  std::string state;
  rest >> state >> p.ppid;
  std::string skip;
  for (int i = 0; i < 9; ++i) rest >> skip;  // pgrp .. cmajflt
  long long utime = 0, stime = 0;
  rest >> utime >> stime;
  p.cpuTicks = utime + stime;
  return p;
}

std::vector<ProcInfo> allProcesses() {
  std::vector<ProcInfo> out;
  if (DIR* d = ::opendir("/proc")) {
    while (dirent* e = ::readdir(d))
      if (const int pid = std::atoi(e->d_name); pid > 0)
        if (auto p = procInfo(pid)) out.push_back(*p);
    ::closedir(d);
  }
  return out;
}

// The process and everything below it.
std::vector<int> tree(int root) {
  const std::vector<ProcInfo> all = allProcesses();
  std::vector<int> found{root};
  for (std::size_t i = 0; i < found.size(); ++i)
    for (const ProcInfo& p : all)
      if (p.ppid == found[i]) found.push_back(p.pid);
  return found;
}

int findBelow(int root, const std::string& name) {
  for (int pid : tree(root))
    if (auto p = procInfo(pid); p && p->name == name) return pid;
  return 0;
}

// "Pss:" (shared pages counted once over all the processes) or "Rss:" of a process.
double memoryMb(int pid, const std::string& which) {
  std::istringstream in(read("/proc/" + std::to_string(pid) + "/smaps_rollup"));
  for (std::string key; in >> key;) {
    if (key == which) {
      double kb = 0;
      in >> kb;
      return kb / 1024;
    }
  }
  return 0;
}

double treeMemoryMb(int root, const std::string& which) {
  double sum = 0;
  for (int pid : tree(root)) sum += memoryMb(pid, which);
  return sum;
}

long long wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// ---- one start of the IDE ------------------------------------------------------------------

struct Start {
  std::vector<std::string> arguments;  // the IDE's
  std::string steps;                   // after the first "time-painted"
  bool measureMemory = false;
};

struct StartResult {
  double paintedMs = 0;  // from the exec of the program until the editor painted
  double idleMs = 0;     // from the exec until its main process stopped using the processor
  double pssMb = 0, rssMb = 0;  // of all its processes, once idle
  std::string folder;    // where the step files wrote
};

class Bench {
 public:
  Bench() {
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    core_ = std::getenv("TW_BENCH_CORE") ? std::atoi(std::getenv("TW_BENCH_CORE")) : int(std::max(1L, cores) - 1);
    if (const char* runs = std::getenv("TW_BENCH_RUNS")) runs_ = std::max(1, std::atoi(runs));
    std::string text(tw::bench::Source100k().constData(), std::size_t(tw::bench::Source100k().size()));
    big_ = sources_ / "big.tw";
    test::writeBytes(big_, text);
    // Twenty sources of 10,000 lines: the big one cut in tenths, each used twice.
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    for (int i = 0; i < 20; ++i) {
      std::string part;
      const std::size_t from = std::size_t(i % 10) * 10000;
      for (std::size_t l = from; l < std::min(lines.size(), from + 10000); ++l) part += lines[l];
      tenK_.push_back(sources_ / ("part" + std::to_string(i) + ".tw"));
      test::writeBytes(tenK_.back(), part);
    }
    small_ = sources_ / "road.tw";
    test::writeBytes(small_, "Debug \"first line\"\nDefine a.l = 1\nFor i = 1 To 3\n  a + i\nNext\nDebug a\n"
                             "Procedure P()\n  ProcedureReturn 2\nEndProcedure\nDebug P()\n");
  }

  StartResult run(const Start& start, const std::string& what) {
    const std::string folder = work_ / ("run" + std::to_string(++count_));
    os::createFolderChain(folder + "/config/tarnwick");
    os::createFolderChain(folder + "/data");
    os::createFolderChain(folder + "/runtime");
    os::createFolderChain(folder + "/tmp");
    test::writeBytes(folder + "/config/tarnwick/Tarnwick.prefs",
                     "[CompilerDefaults]\nWebServerPort = " + std::to_string(test::freeLoopbackPort()) + "\n");
    const std::string stamps = folder + "/painted", ready = folder + "/ready", release = folder + "/release";
    std::string steps = "time-painted 120000 " + stamps + "\n";
    if (start.measureMemory)
      steps += "write-file " + ready + " 1\n"
               "wait-file 120000 " + release + "\n";
    std::string own = start.steps;
    for (std::size_t f = own.find("%F"); f != std::string::npos; f = own.find("%F", f))
      own.replace(f, 2, folder);
    // Changed sources are closed without saving.
    steps += own + "answer 7\nclose\n";
    test::writeBytes(folder + "/steps", steps);

    test::IdeLaunch launch;
    launch.configHome = folder + "/config";
    launch.dataHome = folder + "/data";
    launch.runtimeDir = folder + "/runtime";
    launch.steps = folder + "/steps";
    launch.arguments = start.arguments;
    launch.xvfb = true;
    launch.screen = "1600x1000x24";
    launch.windowManager = true;
    os::ProcessOptions o = test::IdeProcessOptions(launch);
    o.setEnvironment.push_back({"TMPDIR", folder + "/tmp"});
    // The clock starts where the program is started, on its core.
    auto at = std::find_if(o.arguments.begin(), o.arguments.end(),
                           [](const std::string& a) { return a.size() >= 9 && a.compare(a.size() - 9, 9, "/Tarnwick") == 0; });
    if (at == o.arguments.end()) throw Failure("no program in the launch of " + what);
    if (const char* home = std::getenv("TW_BENCH_HOME"); home && *home) *at = std::string(home) + "/Tarnwick";
    const std::string t0 = folder + "/t0";
    at = o.arguments.insert(at, {"sh", "-c", "date +%s%3N > '" + t0 + "'; exec taskset -c " + std::to_string(core_) + " \"$@\"", "sh"});

    os::ChildProcess child;
    std::string error;
    if (!child.start(o, &error)) throw Failure("cannot start " + what + ": " + error);
    StartResult result;
    result.folder = folder;
    std::string output;
    // Reads what the run prints while it goes, so that a full pipe never stops it.
    auto drain = [&](int ms) {
      std::string line;
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      while (!child.ended() && std::chrono::steady_clock::now() < until) {
        if (child.lineReady()) {
          if (child.readLine(line, 10)) output += line + "\n";
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
    };
    auto fail = [&](const std::string& why) {
      child.kill();
      throw Failure(what + ": " + why + "\n" + output);
    };

    if (start.measureMemory) {
      const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (!os::isRegularFile(ready)) {
        if (!child.running()) {
          drain(200);
          fail("the program ended before it was ready");
        }
        if (std::chrono::steady_clock::now() > bound) fail("not ready within 120 s");
        drain(20);
      }
      const int ide = findBelow(child.pid(), "Tarnwick");
      if (!ide) fail("no Tarnwick process");
      // Idle: the main process used no processor time for 500 ms (at most 20 s after ready).
      long long last = -1;
      long long lastChange = wallMs();
      const long long limit = wallMs() + 20000;
      for (;;) {
        const auto p = procInfo(ide);
        if (!p) fail("the program ended while it was measured");
        if (p->cpuTicks != last) last = p->cpuTicks, lastChange = wallMs();
        if (wallMs() - lastChange >= 500 || wallMs() > limit) break;
        drain(10);
      }
      const std::vector<double> t = numbers(t0);
      if (t.empty()) fail("no start time");
      result.idleMs = double(lastChange) - t[0];
      result.pssMb = treeMemoryMb(ide, "Pss:");
      result.rssMb = treeMemoryMb(ide, "Rss:");
      test::writeBytes(release, "1");
    }
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (!child.ended() && std::chrono::steady_clock::now() < bound) drain(50);
    const std::optional<int> code = child.wait(60000);
    if (!code) fail("did not end");
    if (*code != 0) fail("ended with " + std::to_string(*code));
    const std::vector<double> t = numbers(t0), painted = numbers(stamps);
    if (t.empty() || painted.empty()) fail("no paint time");
    result.paintedMs = painted[0] - t[0];
    return result;
  }

  std::string big_, small_;
  std::vector<std::string> tenK_;
  int runs_ = 5;
  int core_ = 0;

 private:
  test::TempFolder work_{"tw-bench-ide-"};
  test::TempFolder sources_{"tw-bench-ide-src-"};
  int count_ = 0;
};

struct Row {
  std::string figure, measured, goal;
};

std::string fixed(double v, int decimals = 1) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

std::string loadAverage() {
  std::string text = read("/proc/loadavg");
  return text.substr(0, text.find(' ', text.find(' ', text.find(' ') + 1) + 1));
}

}  // namespace

int main(int, char**) {
  std::vector<Row> rows;
  const std::string loadBefore = loadAverage();
  try {
    if (!test::HaveXvfb() || !test::HaveOpenbox() || !os::findProgram("taskset"))
      throw Failure("xvfb-run, openbox and taskset are needed");
    Bench b;

    // Starts without a source and with the 100,000-line one at its last line.
    std::vector<double> empty, withBig, idleBig, pssEmpty, rssEmpty;
    for (int i = 0; i < b.runs_; ++i) {
      const StartResult e = b.run({{}, "", true}, "the start without a source");
      empty.push_back(e.paintedMs);
      pssEmpty.push_back(e.pssMb);
      rssEmpty.push_back(e.rssMb);
      const StartResult s = b.run({{b.big_, "/L", "100000"}, "", true}, "the start with the 100,000-line source");
      withBig.push_back(s.paintedMs);
      idleBig.push_back(s.idleMs);
    }

    // Twenty sources of 10,000 lines.
    std::vector<std::string> twenty = b.tenK_;
    const StartResult many = b.run({twenty, "", true}, "the start with 20 sources");

    // Typing at line 90,000: letters, blanks, "=" and "+", as a line of code is typed.
    std::string text;
    while (text.size() < 1200) text += "value = total + count : ";
    const StartResult typing =
        b.run({{b.big_, "/L", "90000"},
               "wait-text 2 60000 Tarnwick 4.00 (\nkey End\nkey Return\ntime-keys %F/keys " + text + "\n"
               "dump-editor %F/editor\n",
               false},
              "typing");

    // F5 on a 10-line source until its first Debug line shows, pressed a second after the
    // window shows, as a person does: what the IDE does at idle (the web engine's start) is
    // not the key's.
    std::vector<double> f5;
    for (int i = 0; i < b.runs_; ++i) {
      const StartResult r = b.run({{"/NOEXT", b.small_},
                                   "wait-text 2 60000 Tarnwick 4.00 (\npause 1000\nkey F5\ntime-text " + std::string(kOutputWindow) +
                                       " 30000 %F/f5 first line\n",
                                   false},
                                  "F5");
      const std::vector<double> t = numbers(r.folder + "/f5");
      if (t.empty()) throw Failure("F5: no time of the first Debug line");
      f5.push_back(t[0]);
    }

    std::vector<double> letters, plus;
    {
      std::istringstream in(read(typing.folder + "/keys"));
      for (int code; in >> code;) {
        double ms = 0;
        in >> ms;
        if (std::isalpha(code)) letters.push_back(ms);
        else if (code == '+') plus.push_back(ms);
      }
    }
    if (letters.size() < 500) throw Failure("typing: " + std::to_string(letters.size()) + " letters timed, not 500");
    const std::string editor = read(typing.folder + "/editor");
    std::string typed = text;
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    if (editor.find(typed) == std::string::npos) throw Failure("typing: the editor does not hold the typed text");

    rows.push_back({"a letter typed at line 90,000, median / p99",
                    fixed(tw::bench::Median(letters), 2) + " / " + fixed(percentile(letters, 0.99), 2) + " ms",
                    "<= 3 / <= 10 ms"});
    rows.push_back({"\"+\" typed there, median", fixed(tw::bench::Median(plus), 2) + " ms", "<= 2 ms"});
    rows.push_back({"100,000-line source opened and painted at its last line, over an empty start, min / median",
                    "+" + fixed(minimum(withBig) - minimum(empty), 0) + " / +" +
                        fixed(tw::bench::Median(withBig) - tw::bench::Median(empty), 0) + " ms",
                    "<= +100 ms"});
    rows.push_back({"idle after the start with it, median", fixed(tw::bench::Median(idleBig), 0) + " ms", "<= 400 ms"});
    rows.push_back({"memory of all processes (sum of RSS), no source / 20 open 10,000-line sources",
                    fixed(tw::bench::Median(rssEmpty), 0) + " / " + fixed(many.rssMb, 0) + " MB", "<= 200 / <= 240 MB"});
    rows.push_back({"the same as proportional set sizes (PSS)",
                    fixed(tw::bench::Median(pssEmpty), 0) + " / " + fixed(many.pssMb, 0) + " MB", "<= 200 / <= 240 MB"});
    rows.push_back({"F5 on a 10-line source to its first Debug line, min / median",
                    fixed(minimum(f5), 0) + " / " + fixed(tw::bench::Median(f5), 0) + " ms", "<= 120 ms"});
    rows.push_back({"cold start to an editable window, min / median",
                    fixed(minimum(empty), 0) + " / " + fixed(tw::bench::Median(empty), 0) + " ms", "<= 350 ms"});
    std::printf("IDE under Xvfb 1600x1000 with openbox, on core %d; %d runs of each start; load before %s, after %s\n",
                b.core_, b.runs_, loadBefore.c_str(), loadAverage().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_ide failed: %s\n", e.what());
    return 1;
  }
  std::size_t width = 0;
  for (const Row& r : rows) width = std::max(width, r.figure.size());
  for (const Row& r : rows) std::printf("%-*s  %-22s goal %s\n", int(width), r.figure.c_str(), r.measured.c_str(), r.goal.c_str());
  return 0;
}
