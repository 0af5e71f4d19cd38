// Times twcompiler on generated programs of N procedures (each about a dozen lines of one
// loop, If and string body) and a main part that calls each once. Prints lines per second
// end to end and for the compiler's own work (the same run with a post-processor that does
// nothing), and how the time grows with four times the lines. Asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"

namespace os = tw::os;

namespace {

const std::string kHome = std::string(TW_HOME_DIR) + "/";

std::string Program(int procedures, int& lines) {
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
  line("sum = 0");
  for (int i = 0; i < procedures; ++i) line("sum = sum + Work" + std::to_string(i) + "(10, \"x\")");
  line("Debug sum");
  return s;
}

// An installation whose post-processor does nothing, so that a run times the compiler alone.
bool MakeQuietHome(const std::string& root, std::string& compiler) {
  const std::string home = root + "home/";
  if (!os::createFolderChain(home + "compilers")) return false;
  for (const char* folder : {"libraries", "catalogs", "residents", "subsystems"}) {
    os::ProcessOptions link;
    link.program = "ln";
    link.arguments = {"-s", kHome + folder, home + folder};
    os::runProcess(link);
  }
  compiler = home + "compilers/twcompiler";
  if (!os::copyFile(kHome + "compilers/twcompiler", compiler)) return false;
  const std::string post = home + "compilers/twpostprocessor";
  if (!os::writeFileAtomic(post, "#!/bin/sh\nexit 0\n")) return false;
  os::ProcessOptions chmod;
  chmod.program = "chmod";
  chmod.arguments = {"+x", compiler, post};
  return os::runProcess(chmod).ok();
}

// The best of a few runs, in seconds.
double TimeCompiler(const std::string& compiler, const std::string& folder) {
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    os::ProcessOptions o;
    o.program = compiler;
    o.arguments = {"/OUTPUT", "out/p.html", "p.tw"};
    o.workingDirectory = folder;
    o.timeoutMs = 600000;
    const auto start = std::chrono::steady_clock::now();
    os::ProcessResult r = os::runProcess(o);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!r.ok()) {
      std::printf("compiler failed: %s\n", r.output.c_str());
      return -1;
    }
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main() {
  std::string root;
  if (!tw::os::makeTempFolder("tw-bench-compiler", root)) return 1;
  root = tw::os::withTrailingSeparator(root);
  std::string quiet;
  if (!MakeQuietHome(root, quiet)) {
    std::printf("cannot make the installation copy in %s\n", root.c_str());
    return 1;
  }
  const std::string full = kHome + "compilers/twcompiler";
  struct Row {
    int procedures, lines;
    double own, endToEnd;
  };
  // What every run pays before its first line: start, libraries, files.
  const std::string empty = root + "empty/";
  tw::os::createFolderChain(empty + "out");
  tw::os::writeFileAtomic(empty + "p.tw", "x = 1\n");
  const double startUp = TimeCompiler(quiet, empty);
  if (startUp <= 0) return 1;
  std::printf("start-up (a one-line program): %.1f ms\n", startUp * 1e3);
  std::vector<Row> rows;
  for (int procedures : {2000, 8000}) {
    const std::string folder = root + std::to_string(procedures) + "/";
    tw::os::createFolderChain(folder + "out");
    int lines = 0;
    tw::os::writeFileAtomic(folder + "p.tw", Program(procedures, lines));
    const double own = TimeCompiler(quiet, folder);
    const double endToEnd = TimeCompiler(full, folder);
    if (own <= 0 || endToEnd <= 0) return 1;
    rows.push_back({procedures, lines, own, endToEnd});
    std::printf("N=%d: %d lines; compiler %.1f ms, %.0f lines/s (%.0f past start-up); end to end %.1f ms, "
                "%.0f lines/s\n",
                procedures, lines, own * 1e3, lines / own, own > startUp ? lines / (own - startUp) : 0.0,
                endToEnd * 1e3, lines / endToEnd);
  }
  std::printf("4x the lines: compiler %.2fx the time, end to end %.2fx\n", rows[1].own / rows[0].own,
              rows[1].endToEnd / rows[0].endToEnd);
  tw::os::deleteFolder(root);
  return 0;
}
