// Generated code speed. Each workload is written in Tarnwick (compiled with and without
// /DEBUGGER, run by runtime/run-node.js) and by hand in JavaScript (run by node); each
// program times its own work, best of several runs. The hand-written side uses typed arrays
// where a JavaScript programmer would. Prints the figures; the targets are a ratio within 1.3
// without the debugger and within 2 with it. A run that fails or gives another result than
// the hand-written program ends the benchmark with exit code 1 and no figure.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"

namespace {

const std::string kCompiler = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
const std::string kRunner = std::string(TW_SOURCE_DIR) + "/runtime/run-node.js";
constexpr int kRuns = 5;
// The timed part ends before the result is printed; the program prints "TIME <ms>".
#define kStop "!console.log('TIME ' + (performance.now() - globalThis.tw_t0));\n"

struct Workload {
  const char* name;
  const char* tarnwick;
  const char* javaScript;
};

const Workload kWorkloads[] = {
    {"sieve to 5,000,000",
     "!globalThis.tw_t0 = performance.now();\nn = 5000000\nDim sieve.b(n)\ncount = 0\nFor i = 2 To n\n  If sieve(i) = 0\n    count + 1\n    j = i * i\n"
     "    While j <= n\n      sieve(j) = 1\n      j + i\n    Wend\n  EndIf\nNext\n" kStop "Debug count\n",
     "function main() {\n  var t0 = performance.now();\n  var n = 5000000, sieve = new Uint8Array(n + 1), count = 0;\n"
     "  for (var i = 2; i <= n; i++) {\n    if (sieve[i] === 0) {\n      count++;\n"
     "      for (var j = i * i; j <= n; j += i) sieve[j] = 1;\n    }\n  }\n"
     "  console.log('TIME ' + (performance.now() - t0));\n  console.log(count);\n}\nmain();\n"},
    {"recursive fib(30)",
     "Procedure fib(n)\n  If n < 2\n    ProcedureReturn n\n  EndIf\n  ProcedureReturn fib(n - 1) + fib(n - 2)\n"
     "EndProcedure\n!globalThis.tw_t0 = performance.now();\nr = fib(30)\n" kStop "Debug r\n",
     "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }\nvar t0 = performance.now();\n"
     "var r = fib(30);\nconsole.log('TIME ' + (performance.now() - t0));\nconsole.log(r);\n"},
    {"200,000 string appends",
     "!globalThis.tw_t0 = performance.now();\ns$ = \"\"\nFor i = 1 To 200000\n  s$ + \"x\"\nNext\n" kStop
     "Debug Len(s$)\n",
     "function main() {\n  var t0 = performance.now();\n  var s = '';\n  for (var i = 1; i <= 200000; i++) s += 'x';\n"
     "  console.log('TIME ' + (performance.now() - t0));\n  console.log(s.length);\n}\nmain();\n"},
};

// Best time of the timed part of a program in milliseconds (its "TIME" line); negative when
// it failed. `result` gets the program's other output.
double BestTime(const std::string& program, const std::vector<std::string>& arguments, std::string* result) {
  double best = -1;
  for (int run = 0; run < kRuns; ++run) {
    tw::os::ProcessOptions o;
    o.program = program;
    o.arguments = arguments;
    o.timeoutMs = 600000;
    tw::os::ProcessResult r = tw::os::runProcess(o);
    const std::size_t at = r.output.find("TIME ");
    if (!r.ok() || at == std::string::npos) {
      std::fprintf(stderr, "%s failed: %s\n", program.c_str(), r.output.c_str());
      return -1;
    }
    const double ms = std::strtod(r.output.c_str() + at + 5, nullptr);
    if (result) {
      const std::size_t lineEnd = r.output.find('\n', at);
      *result = r.output.substr(0, at) + (lineEnd == std::string::npos ? "" : r.output.substr(lineEnd + 1));
    }
    if (best < 0 || ms < best) best = ms;
  }
  return best;
}

bool CompileTo(const std::string& folder, const std::string& source, bool debugger, std::string& js) {
  const std::string file = folder + (debugger ? "debug.tw" : "plain.tw");
  const std::string out = folder + (debugger ? "debug/" : "plain/");
  if (!tw::os::writeFileAtomic(file, source) || !tw::os::createFolderChain(out)) return false;
  tw::os::ProcessOptions o;
  o.program = kCompiler;
  if (debugger) o.arguments.push_back("/DEBUGGER");
  o.arguments.insert(o.arguments.end(), {"/OUTPUT", out + "p.html", file});
  o.timeoutMs = 120000;
  tw::os::ProcessResult r = tw::os::runProcess(o);
  if (!r.ok()) {
    std::fprintf(stderr, "compile failed: %s\n", r.output.c_str());
    return false;
  }
  js = out + "tarnwick.js";
  return true;
}

}  // namespace

int main() {
  std::string root;
  if (!tw::os::makeTempFolder("tw-bench-generated", root)) return 1;
  root = tw::os::withTrailingSeparator(root);

  // Printed once every workload has run as it should.
  std::string table;
  char row[256];
  std::snprintf(row, sizeof row, "%-24s %10s %10s %10s %8s %8s\n", "workload (ms)", "by hand", "compiled", "debugger",
                "ratio", "ratio dbg");
  table += row;

  int index = 0;
  for (const Workload& w : kWorkloads) {
    const std::string folder = root + "w" + std::to_string(index++) + "/";
    tw::os::createFolderChain(folder);
    std::string plain, debug;
    if (!CompileTo(folder, w.tarnwick, false, plain) || !CompileTo(folder, w.tarnwick, true, debug)) return 1;
    tw::os::writeFileAtomic(folder + "hand.js", w.javaScript);
    std::string handOut, debugOut;
    const double hand = BestTime("node", {folder + "hand.js"}, &handOut);
    const double compiled = BestTime("node", {kRunner, plain}, nullptr);
    const double withDebugger = BestTime("node", {kRunner, debug}, &debugOut);
    if (hand < 0 || compiled < 0 || withDebugger < 0) return 1;
    // Debug lines print only with the debugger.
    if (debugOut != handOut) {
      std::fprintf(stderr, "%s: the compiled program's result differs from the hand-written one's\n", w.name);
      return 1;
    }
    const double floor = std::max(hand, 0.01);
    std::snprintf(row, sizeof row, "%-24s %10.1f %10.1f %10.1f %8.2f %8.2f\n", w.name, hand, compiled, withDebugger,
                  compiled / floor, withDebugger / floor);
    table += row;
  }
  std::fputs(table.c_str(), stdout);
  tw::os::deleteFolder(root);
  return 0;
}
