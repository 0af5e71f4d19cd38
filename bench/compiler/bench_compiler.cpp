// Times twcompiler on generated programs of N procedures (each about a dozen lines of one
// loop, If and string body) and a main part that calls each once, at three sizes with four
// times the lines each: a check-only run (/CHECK) and a full compile with the post-processor,
// and esbuild on the same program shape written in JavaScript, all interleaved in one run.
// Prints minimum and median lines per second, the growth with four times the lines and the
// peak memory of the largest full compile. Any run that fails ends the benchmark with exit
// code 1 and no figure.
//
//   bench_compiler [--rounds N]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "timing.h"

namespace os = tw::os;

namespace {

const std::string kHome = std::string(TW_HOME_DIR) + "/";
const std::string kEsbuild = std::string(TW_SOURCE_DIR) + "/node_modules/.bin/esbuild";

// The same procedures line for line in both languages, so that lines per second compare.
std::string Program(int procedures, bool javaScript, int& lines) {
  std::string s;
  s.reserve(static_cast<std::size_t>(procedures) * 400);
  lines = 0;
  auto line = [&](const std::string& text) {
    s += text;
    s += '\n';
    ++lines;
  };
  for (int i = 0; i < procedures; ++i) {
    const std::string n = std::to_string(i);
    if (javaScript) {
      line("function Work" + n + "(n, s) {");
      line("  var total = 0, i = 0, text = \"\";");
      line("  for (i = 1; i <= n; i++) {");
      line("    if (i % 3 === 0) {");
      line("      total = total + i * " + n + ";");
      line("    } else if (i % 5 === 0) {");
      line("      text = text + s + \"-\";");
      line("    } else {");
      line("      total = total - 1;");
      line("    }");
      line("  }");
      line("  return total;");
      line("}");
    } else {
      line("Procedure.i Work" + n + "(n.i, s$)");
      line("  Protected total.i, i.i, text$");
      line("  For i = 1 To n");
      line("    If i % 3 = 0");
      line("      total = total + i * " + n);
      line("    ElseIf i % 5 = 0");
      line("      text$ = text$ + s$ + \"-\"");
      line("    Else");
      line("      total = total - 1");
      line("    EndIf");
      line("  Next");
      line("  ProcedureReturn total");
      line("EndProcedure");
    }
  }
  line(javaScript ? "var sum = 0;" : "sum = 0");
  for (int i = 0; i < procedures; ++i)
    line(javaScript ? "sum = sum + Work" + std::to_string(i) + "(10, \"x\");"
                    : "sum = sum + Work" + std::to_string(i) + "(10, \"x\")");
  line(javaScript ? "console.log(sum);" : "Debug sum");
  return s;
}

// An installation whose post-processor does nothing, so that a full compile measures the
// compiler's own memory.
bool MakeQuietHome(const std::string& root, std::string& compiler) {
  const std::string home = root + "home/";
  if (!os::createFolderChain(home + "compilers")) return false;
  for (const char* folder : {"libraries", "catalogs", "residents", "subsystems"})
    if (symlink((kHome + folder).c_str(), (home + folder).c_str()) != 0) return false;
  compiler = home + "compilers/twcompiler";
  if (!os::copyFile(kHome + "compilers/twcompiler", compiler)) return false;
  const std::string post = home + "compilers/twpostprocessor";
  if (!os::writeFileAtomic(post, "#!/bin/sh\nexit 0\n")) return false;
  return chmod(compiler.c_str(), 0755) == 0 && chmod(post.c_str(), 0755) == 0;
}

struct Run {
  bool ok = false;
  double seconds = 0;
  long peakKb = 0;  // the largest resident size of the process and what it waited for
};

// One run with its output in `log`; the resource figures come from the kernel's account
// of this very child.
Run RunOnce(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
            const std::string& log) {
  Run run;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = tw::bench::Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(out, 1);
    dup2(out, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = tw::bench::MillisecondsSince(start) / 1e3;
  run.peakKb = usage.ru_maxrss;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

struct Figure {
  std::vector<double> seconds;
  long peakKb = 0;
  double Min() const { return *std::min_element(seconds.begin(), seconds.end()); }
  double Median() const { return tw::bench::Median(seconds); }
};

// A run that fails, or a full compile that leaves no output, ends the benchmark.
bool Measure(Figure& figure, const std::string& what, const std::string& program,
             const std::vector<std::string>& arguments, const std::string& folder, const std::string& expected = {}) {
  const std::string log = folder + "run.log";
  if (!expected.empty()) std::remove((folder + expected).c_str());
  Run run = RunOnce(program, arguments, folder, log);
  if (!run.ok || (!expected.empty() && !os::isRegularFile(folder + expected))) {
    std::string output;
    os::readFile(log, output);
    std::printf("%s failed in %s: %s\n", what.c_str(), folder.c_str(), output.c_str());
    return false;
  }
  figure.seconds.push_back(run.seconds);
  figure.peakKb = std::max(figure.peakKb, run.peakKb);
  return true;
}

struct Shape {
  int procedures = 0, lines = 0;
  std::string folder;
  Figure check, full, esbuild, quiet;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[++i]));
  if (access(kEsbuild.c_str(), X_OK) != 0) {
    std::printf("esbuild is not installed (%s): run npm ci\n", kEsbuild.c_str());
    return 1;
  }
  std::string root;
  if (!os::makeTempFolder("tw-bench-compiler", root)) return 1;
  root = os::withTrailingSeparator(root);
  std::string quiet;
  if (!MakeQuietHome(root, quiet)) {
    std::printf("cannot make the installation copy in %s\n", root.c_str());
    return 1;
  }
  const std::string compiler = kHome + "compilers/twcompiler";

  std::vector<Shape> shapes;
  for (int procedures : {2000, 8000, 32000}) {
    Shape shape;
    shape.procedures = procedures;
    shape.folder = root + std::to_string(procedures) + "/";
    int jsLines = 0;
    if (!os::createFolderChain(shape.folder + "out") ||
        !os::writeFileAtomic(shape.folder + "p.tw", Program(procedures, false, shape.lines)) ||
        !os::writeFileAtomic(shape.folder + "p.js", Program(procedures, true, jsLines)) || jsLines != shape.lines) {
      std::printf("cannot write the programs in %s\n", shape.folder.c_str());
      return 1;
    }
    shapes.push_back(shape);
  }
  // What every run pays before its first line: start, libraries, files.
  Shape empty;
  empty.folder = root + "empty/";
  os::createFolderChain(empty.folder);
  os::writeFileAtomic(empty.folder + "p.tw", "x = 1\n");

  // Interleaved, so that a slow spell of a shared machine falls on every figure alike.
  for (int round = 0; round < rounds; ++round) {
    if (!Measure(empty.check, "the one-line check", compiler, {"/CHECK", "p.tw"}, empty.folder)) return 1;
    for (Shape& s : shapes) {
      if (!Measure(s.check, "/CHECK", compiler, {"/CHECK", "p.tw"}, s.folder) ||
          !Measure(s.full, "the full compile", compiler, {"/OUTPUT", "out/p.html", "p.tw"}, s.folder,
                   "out/tarnwick.js") ||
          !Measure(s.esbuild, "esbuild", kEsbuild, {"p.js", "--outfile=out/p.out.js", "--log-level=warning"},
                   s.folder, "out/p.out.js"))
        return 1;
    }
  }
  Shape& largest = shapes.back();
  if (!Measure(largest.quiet, "the full compile without post-processing", quiet,
               {"/OUTPUT", "out/p.html", "p.tw"}, largest.folder, "out/tarnwick.js"))
    return 1;

  std::printf("min and median of %d interleaved rounds; lines per second\n", rounds);
  std::printf("start-up (a one-line /CHECK): %.1f ms\n", empty.check.Min() * 1e3);
  std::printf("%8s %12s %12s %12s %12s %12s %12s %8s\n", "lines", "/CHECK min", "median", "full min", "median",
              "esbuild min", "median", "ratio");
  for (const Shape& s : shapes) {
    std::printf("%8d %12.0f %12.0f %12.0f %12.0f %12.0f %12.0f %8.2f\n", s.lines, s.lines / s.check.Min(),
                s.lines / s.check.Median(), s.lines / s.full.Min(), s.lines / s.full.Median(),
                s.lines / s.esbuild.Min(), s.lines / s.esbuild.Median(), s.esbuild.Min() / s.check.Min());
  }
  std::printf("(ratio: /CHECK lines/s over esbuild's; at least 1 is as fast)\n");
  for (std::size_t i = 1; i < shapes.size(); ++i)
    std::printf("%.1fx the lines (%d to %d): /CHECK %.2fx the time, full %.2fx, esbuild %.2fx\n",
                double(shapes[i].lines) / shapes[i - 1].lines, shapes[i - 1].lines, shapes[i].lines,
                shapes[i].check.Min() / shapes[i - 1].check.Min(), shapes[i].full.Min() / shapes[i - 1].full.Min(),
                shapes[i].esbuild.Min() / shapes[i - 1].esbuild.Min());
  std::printf("peak memory, full compile of %d lines: compiler %.1f MB; with the post-processor %.1f MB\n",
              largest.lines, largest.quiet.peakKb / 1024.0, largest.full.peakKb / 1024.0);
  os::deleteFolder(root);
  return 0;
}
