// Prints the IDE's share of a Compile/Run: the whole request (temporary copy, compile window,
// option lines, the reply reader waiting through the window layer) against the same lines
// sent straight to the standby compiler. Target: at most 10 % (or 20 ms). A run that does not
// compile ends the benchmark with exit code 1 and no figure.
//
//   QT_QPA_PLATFORM=offscreen bench_compilerequest [--lines N] [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compilerui.h"
#include "compiletarget.h"
#include "environment.h"
#include "numbers.h"
#include "os/files.h"
#include "os/process.h"
#include "qv.h"
#include "generated_source.h"
#include "timing.h"

namespace {

using tw::bench::Clock;
using tw::bench::GeneratedSource;
using tw::bench::Median;
using tw::bench::MillisecondsSince;

constexpr int kReadLimitMs = 600000;

// The active source of the request: its text goes to the temporary copy; nothing is run.
class BenchSources : public tw::ide::CompileRequestHost {
 public:
  tw::ide::CompileTarget source;
  std::string text;
  std::string folder;
  tw::ide::CompileTarget* activeSource() override { return &source; }
  bool saveSourceCopy(const QString& path) override { return tw::os::writeFileAtomic(path.toStdString(), text); }
  void openCompilerWindow() override { tw::ide::OpenCompilerWindow(); }
  tw::ide::CompileOutput& output() override { return tw::ide::ideCompileOutput(); }
  QString temporaryFolder() override { return QString::fromStdString(folder); }
};

}  // namespace

int main(int argc, char** argv) {
  int lines = 100000, runs = 5;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--lines")) lines = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[++i]);
  }
  qv::InitApplication();
  qv::OpenWindow(tw::ide::WINDOW_Main, 0, 0, 800, 600, "bench");
  std::string folder;
  if (!tw::os::makeTempFolder("tw-bench-request-", folder)) return 1;
  folder += "/";
  BenchSources sources;
  sources.folder = folder;
  sources.text = GeneratedSource(lines);
  sources.source.EnableXP = sources.source.DPIAware = 1;

  tw::ide::CompilerSession& session = tw::ide::compilerSession();
  session.host = &tw::ide::ideCompilerHost();
  session.installationFolder = QString(TW_HOME_DIR) + "/";
  session.waits.startMs = kReadLimitMs;
  session.StartCompiler(session.DefaultCompiler);
  if (!session.WaitCompilerReady(true)) {
    std::printf("the standby compiler did not start\n");
    return 1;
  }

  // Straight to the compiler: the copy written, the same lines sent, every line read.
  auto direct = [&]() -> double {
    const auto start = Clock::now();
    const std::string copy = folder + "direct.tw";
    if (!tw::os::writeFileAtomic(copy, sources.text)) return -1;
    session.Send(QString::fromStdString("SOURCE\t" + copy));
    session.Send(QString::fromStdString("TARGET\t" + folder + "direct.html"));
    session.Send("JAVASCRIPTNAME\tdirect.js");
    session.Send("COMPILE\tPROGRESS\tWARNINGS\tDPIAWARE\tXPSKIN");
    QString line;
    while (session.CompilerProcess.readLine(line, kReadLimitMs) == tw::ide::CompilerConnection::Read::Line) {
      if (line == "SUCCESS") return MillisecondsSince(start);
      if (line == "OUTPUT\tCOMPLETE") break;
    }
    return -1;
  };
  auto throughIde = [&]() -> double {
    const auto start = Clock::now();
    tw::ide::CompileRunActiveSource(sources, session, false);
    const double ms = MillisecondsSince(start);
    return sources.source.RunOutputFile.isEmpty() ? -1 : ms;
  };

  std::vector<double> straight, ide;
  if (!tw::bench::Interleaved(runs, direct, throughIde, straight, ide)) {
    std::printf("a compilation failed\n");
    return 1;
  }
  session.StopCompiler();
  tw::os::deleteFolder(folder);

  const double d = Median(straight), i = Median(ide);
  std::printf("source: %d lines, median of %d runs\n", lines, runs);
  std::printf("COMPILE straight to the standby compiler: %10.1f ms\n", d);
  std::printf("Compile/Run through the IDE:              %10.1f ms\n", i);
  std::printf("the IDE's share:                          %10.1f ms  (%.1f%%; target at most 10%% or 20 ms)\n", i - d,
              d > 0 ? 100.0 * (i - d) / d : 0.0);
  return 0;
}
