// Generated code speed. Each workload is written in Tarnwick (compiled with and without
// /DEBUGGER, run by runtime/run-node.js) and by hand in JavaScript, in one or two forms (run
// by node); each program times its own work and prints its result. The programs run in
// interleaved rounds, so that a busy moment of the machine slows all of them alike; each one's
// figure is its best round. Prints every figure, and each release ratio beside its goal (the
// debugger's ratio has no goal). A compilation or run that fails, or any program whose result
// differs from the first hand-written form's, ends the benchmark with exit code 1 and no
// figure.
//
// --home=<label>:<folder> (repeatable) also measures the release build of another
// installation's compiler in the same rounds, e.g. one built from an earlier commit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"

namespace {

const std::string kHome = TW_HOME_DIR;
const std::string kRunner = std::string(TW_SOURCE_DIR) + "/runtime/run-node.js";
constexpr int kRounds = 21;
// The timed part starts and ends inside the programs; each prints "TIME <ms>" and then
// its result.
#define kStart "!globalThis.tw_t0 = performance.now();\n"
#define kStop "!console.log('TIME ' + (performance.now() - globalThis.tw_t0));\n"

struct HandForm {
  const char* label;
  const char* javaScript;
};

struct Workload {
  const char* name;
  const char* tarnwick;
  std::vector<HandForm> hand;
  int goalForm;  // the hand-written form the goal compares with
  double goal;   // the most the release build may take, in times that form's
};

const char kListFill[] = "NewList l.i()\n" kStart "For i = 1 To 1000000\n  AddElement(l())\n  l() = i\nNext\n" kStop
                         "n = ListSize(l())\nlast = l()\n!console.log(v_n + ' ' + v_last);\n";
// Small values: a sum beyond 2^31 would measure the boxing of a global double, not the walk.
const char kListWalk[] = "NewList l.i()\nFor i = 1 To 1000000\n  AddElement(l())\n  l() = i % 100\nNext\n" kStart
                         "s = 0\nForEach l()\n  s + l()\nNext\n" kStop "!console.log(String(v_s));\n";

const std::vector<Workload>& Workloads() {
  static const std::vector<Workload> all = {
      {"sieve to 5,000,000",
       kStart "n = 5000000\nDim sieve.b(n)\ncount = 0\nFor i = 2 To n\n  If sieve(i) = 0\n    count + 1\n    j = i * i\n"
              "    While j <= n\n      sieve(j) = 1\n      j + i\n    Wend\n  EndIf\nNext\n" kStop
              "!console.log(String(v_count));\n",
       {{"by hand",
         "function main() {\n  var t0 = performance.now();\n  var n = 5000000, sieve = new Uint8Array(n + 1), count = 0;\n"
         "  for (var i = 2; i <= n; i++) {\n    if (sieve[i] === 0) {\n      count++;\n"
         "      for (var j = i * i; j <= n; j += i) sieve[j] = 1;\n    }\n  }\n"
         "  console.log('TIME ' + (performance.now() - t0));\n  console.log(String(count));\n}\nmain();\n"}},
       0,
       2.0},
      {"1,000,000 AddElement", kListFill,
       {{"by hand, numbers",
         "function main() {\n  var t0 = performance.now();\n  var a = [];\n  for (var i = 1; i <= 1000000; i++) a.push(i);\n"
         "  console.log('TIME ' + (performance.now() - t0));\n  console.log(a.length + ' ' + a[a.length - 1]);\n}\nmain();\n"},
        {"by hand, objects",
         "function main() {\n  var t0 = performance.now();\n  var a = [];\n"
         "  for (var i = 1; i <= 1000000; i++) { var e = { v: 0 }; a.push(e); e.v = i; }\n"
         "  console.log('TIME ' + (performance.now() - t0));\n  console.log(a.length + ' ' + a[a.length - 1].v);\n}\n"
         "main();\n"}},
       1,
       1.0},
      {"walk of 1,000,000 (ForEach)", kListWalk,
       {{"by hand, numbers",
         "function main() {\n  var a = [];\n  for (var i = 1; i <= 1000000; i++) a.push(i % 100);\n  var t0 = performance.now();\n"
         "  var s = 0;\n  for (var k = 0; k < a.length; k++) s += a[k];\n"
         "  console.log('TIME ' + (performance.now() - t0));\n  console.log(String(s));\n}\nmain();\n"},
        {"by hand, objects",
         "function main() {\n  var a = [];\n  for (var i = 1; i <= 1000000; i++) a.push({ v: i % 100 });\n"
         "  var t0 = performance.now();\n  var s = 0;\n  for (var k = 0; k < a.length; k++) s += a[k].v;\n"
         "  console.log('TIME ' + (performance.now() - t0));\n  console.log(String(s));\n}\nmain();\n"}},
       1,
       1.5},
      {"1,000,000 field updates",
       "Structure Point\n  x.l\n  y.l\nEndStructure\nDefine p.Point\n" kStart
       "For i = 1 To 1000000\n  p\\x + 1\n  p\\y = p\\x - i\nNext\n" kStop "!console.log(v_p._x + ' ' + v_p._y);\n",
       {{"by hand",
         "function main() {\n  var t0 = performance.now();\n  var p = { x: 0, y: 0 };\n"
         "  for (var i = 1; i <= 1000000; i++) { p.x = p.x + 1; p.y = p.x - i; }\n"
         "  console.log('TIME ' + (performance.now() - t0));\n  console.log(p.x + ' ' + p.y);\n}\nmain();\n"}},
       0,
       1.3},
      {"recursive fib(30)",
       "Procedure fib(n)\n  If n < 2\n    ProcedureReturn n\n  EndIf\n  ProcedureReturn fib(n - 1) + fib(n - 2)\n"
       "EndProcedure\n" kStart "r = fib(30)\n" kStop "!console.log(String(v_r));\n",
       {{"by hand",
         "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }\nvar t0 = performance.now();\n"
         "var r = fib(30);\nconsole.log('TIME ' + (performance.now() - t0));\nconsole.log(String(r));\n"}},
       0,
       1.1},
      {"200,000 string appends",
       kStart "s$ = \"\"\nFor i = 1 To 200000\n  s$ + \"x\"\nNext\n" kStop "!console.log(String(v_s$.length));\n",
       {{"by hand",
         "function main() {\n  var t0 = performance.now();\n  var s = '';\n  for (var i = 1; i <= 200000; i++) s += 'x';\n"
         "  console.log('TIME ' + (performance.now() - t0));\n  console.log(String(s.length));\n}\nmain();\n"}},
       0,
       1.1},
  };
  return all;
}

struct Installation {
  std::string label;
  std::string home;
};

// One program of a workload and its best time so far.
struct Program {
  std::string label;
  std::vector<std::string> command;  // node and its arguments
  double best = -1;
};

// One run: the time the program printed, negative when it failed or its result is not
// `expected` (set from the first run of all when empty).
double TimeOnce(const Program& p, const std::string& workload, std::string& expected) {
  tw::os::ProcessOptions o;
  o.program = p.command.front();
  o.arguments.assign(p.command.begin() + 1, p.command.end());
  o.timeoutMs = 600000;
  tw::os::ProcessResult r = tw::os::runProcess(o);
  const std::size_t at = r.output.find("TIME ");
  if (!r.ok() || at == std::string::npos) {
    std::fprintf(stderr, "%s, %s failed (exit code %d): %s\n", workload.c_str(), p.label.c_str(), r.exitCode,
                 r.output.c_str());
    return -1;
  }
  const std::size_t lineEnd = r.output.find('\n', at);
  const std::string result =
      r.output.substr(0, at) + (lineEnd == std::string::npos ? "" : r.output.substr(lineEnd + 1));
  if (expected.empty()) expected = result;
  if (result != expected || result.empty()) {
    std::fprintf(stderr, "%s, %s printed another result:\n%s---- instead of:\n%s", workload.c_str(), p.label.c_str(),
                 result.c_str(), expected.c_str());
    return -1;
  }
  return std::strtod(r.output.c_str() + at + 5, nullptr);
}

bool CompileTo(const std::string& compiler, const std::string& folder, const std::string& source, bool debugger,
               std::string& js) {
  const std::string file = folder + "p.tw";
  const std::string out = folder + "out/";
  if (!tw::os::createFolderChain(out) || !tw::os::writeFileAtomic(file, source)) return false;
  tw::os::ProcessOptions o;
  o.program = compiler;
  if (debugger) o.arguments.push_back("/DEBUGGER");
  o.arguments.insert(o.arguments.end(), {"/OUTPUT", out + "p.html", file});
  o.timeoutMs = 120000;
  tw::os::ProcessResult r = tw::os::runProcess(o);
  js = out + "tarnwick.js";
  if (!r.ok() || !tw::os::isRegularFile(js)) {
    std::fprintf(stderr, "%s failed: %s\n", compiler.c_str(), r.output.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Installation> others;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const std::size_t colon = a.find(':');
    if (a.rfind("--home=", 0) != 0 || colon == std::string::npos) continue;
    others.push_back({a.substr(7, colon - 7), tw::os::withTrailingSeparator(a.substr(colon + 1))});
  }
  std::string root;
  if (!tw::os::makeTempFolder("tw-bench-generated", root)) return 1;
  root = tw::os::withTrailingSeparator(root);
  struct Cleanup {
    std::string folder;
    ~Cleanup() { tw::os::deleteFolder(folder); }
  } cleanup{root};

  const std::vector<Workload>& workloads = Workloads();
  std::vector<std::vector<Program>> programs(workloads.size());
  for (std::size_t index = 0; index < workloads.size(); ++index) {
    const Workload& w = workloads[index];
    const std::string folder = root + "w" + std::to_string(index) + "/";
    for (std::size_t h = 0; h < w.hand.size(); ++h) {
      const std::string file = folder + "hand" + std::to_string(h) + ".js";
      if (!tw::os::createFolderChain(folder) || !tw::os::writeFileAtomic(file, w.hand[h].javaScript)) return 1;
      programs[index].push_back({w.hand[h].label, {"node", file}});
    }
    std::vector<Installation> builds = {{"", kHome + "/"}};
    builds.insert(builds.end(), others.begin(), others.end());
    for (std::size_t b = 0; b < builds.size(); ++b) {
      const std::string compiler = builds[b].home + "compilers/twcompiler";
      for (bool debugger : {false, true}) {
        if (debugger && b > 0) continue;
        const std::string sub = folder + (debugger ? "debug" : "release") + std::to_string(b) + "/";
        std::string js;
        if (!CompileTo(compiler, sub, w.tarnwick, debugger, js)) return 1;
        std::string label = debugger ? "debugger" : "release";
        if (b > 0) label += " [" + builds[b].label + "]";
        programs[index].push_back({label, {"node", kRunner, js}});
      }
    }
  }
  // The first round runs every program once before any is run again, so that a failing one
  // ends the benchmark early.
  std::vector<std::string> expected(workloads.size());
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t index = 0; index < workloads.size(); ++index) {
      for (Program& p : programs[index]) {
        const double ms = TimeOnce(p, workloads[index].name, expected[index]);
        if (ms < 0) return 1;
        if (p.best < 0 || ms < p.best) p.best = ms;
      }
    }
  }

  std::string table;
  char row[256];
  for (std::size_t index = 0; index < workloads.size(); ++index) {
    const Workload& w = workloads[index];
    const std::vector<Program>& ps = programs[index];
    const double goalHand = std::max(ps[w.goalForm].best, 0.01);
    std::snprintf(row, sizeof row, "%s (ms, best of %d; goal: release within %.2f times %s)\n", w.name, kRounds,
                  w.goal, w.hand[w.goalForm].label);
    table += row;
    for (const Program& p : ps) {
      std::string ratios;
      if (p.label.rfind("by hand", 0) != 0) {
        for (std::size_t h = 0; h < w.hand.size(); ++h) {
          char r[32];
          std::snprintf(r, sizeof r, "%s%.2f", h ? " / " : "", p.best / std::max(ps[h].best, 0.01));
          ratios += r;
        }
        if (p.label != "debugger") {
          char g[64];
          std::snprintf(g, sizeof g, "   goal %.2f %s", w.goal, p.best / goalHand <= w.goal ? "met" : "missed");
          ratios += g;
        }
      }
      std::snprintf(row, sizeof row, "  %-28s %9.1f   %s\n", p.label.c_str(), p.best, ratios.c_str());
      table += row;
    }
  }
  std::fputs(table.c_str(), stdout);
  return 0;
}
