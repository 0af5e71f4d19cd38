// Prints the IDE's share of Build All: 20 targets of one 5,000-line source built in the build
// window (the loop, the temporary copies, the option lines, the log and the rows) against the
// same 20 compiles sent straight to the standby compiler. Target: at most 10 %. A target that
// does not build ends the benchmark with exit code 1 and no figure.
//
//   QT_QPA_PLATFORM=offscreen bench_buildall [--lines N] [--targets N] [--runs N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "buildwindow.h"
#include "compilerui.h"
#include "compiletarget.h"
#include "environment.h"
#include "numbers.h"
#include "os/files.h"
#include "project.h"
#include "qv.h"
#include "generated_source.h"
#include "timing.h"

namespace {

using tw::bench::Clock;
using tw::bench::GeneratedSource;
using tw::bench::Median;
using tw::bench::MillisecondsSince;

// In milliseconds, so ten minutes. It bounds the compiler's start and, in the direct loop, the
// wait for each single reply line rather than for a whole compile.
constexpr int kReadLimitMs = 600000;

}  // namespace

int main(int argc, char** argv) {
  int lines = 5000, count = 20, runs = 5;
  // Stops one short of the last argument because each option takes the next one as its value; an
  // option given last with no value is ignored and its default stays.
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--lines")) lines = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--targets")) count = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[++i]);
  }
  qv::InitApplication();
  qv::OpenWindow(tw::ide::WINDOW_Main, 0, 0, 800, 600, "bench");
  std::string folder;
  if (!tw::os::makeTempFolder("tw-bench-build-", folder)) return 1;
  // Paths below are made by plain concatenation, so the separator has to be in place first.
  folder += "/";
  const std::string source = folder + "main.tw";
  if (!tw::os::writeFileAtomic(source, GeneratedSource(lines))) return 1;
  tw::ide::environment().temporaryFolder = QString::fromStdString(folder);
  tw::ide::Project.ProjectOpen = 1;
  tw::ide::Project.ProjectFileName = QString::fromStdString(folder + "bench.twp");
  // Borrowed pointers in build order; ProjectTargets owns the objects, so its entries must outlive
  // every build run.
  std::vector<tw::ide::CompileTarget*> targets;
  for (int i = 0; i < count; ++i) {
    auto t = std::make_unique<tw::ide::CompileTarget>();
    t->IsProject = t->Enabled = 1;
    t->Name = QString("target %1").arg(i);
    t->MainFile = "main.tw";
    t->HtmlFilename = QString("out%1.html").arg(i);
    t->DPIAware = t->EnableXP = 1;
    // Taken before the move below, which leaves t null; the object itself keeps its address.
    targets.push_back(t.get());
    tw::ide::ProjectTargets.push_back(std::move(t));
  }

  tw::ide::CompilerSession& session = tw::ide::compilerSession();
  session.host = &tw::ide::ideCompilerHost();
  session.installationFolder = QString(TW_HOME_DIR) + "/";
  session.waits.startMs = kReadLimitMs;
  session.StartCompiler(session.DefaultCompiler);
  if (!session.WaitCompilerReady(true)) {
    std::printf("the standby compiler did not start\n");
    return 1;
  }
  session.CompilerReady = true;

  // Returns the elapsed milliseconds for all targets, or -1 as soon as one ends without SUCCESS.
  auto direct = [&]() -> double {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
      session.Send(QString::fromStdString("JAVASCRIPTLIBRARYPATH\ttarnwick"));
      session.Send(QString::fromStdString("SOURCE\t" + source));
      session.Send(QString::fromStdString("TARGET\t" + folder + "direct" + std::to_string(i) + ".html"));
      session.Send("COMPILE\tPROGRESS\tWARNINGS\tDPIAWARE\tXPSKIN");
      QString line;
      bool ok = false;
      // Reads up to the line that ends this target's answer, so that no leftover reply is taken
      // for the next target's. A failed compile ends at OUTPUT COMPLETE, and a read that yields no
      // line ends the loop too; both leave ok false.
      while (session.CompilerProcess.readLine(line, kReadLimitMs) == tw::ide::CompilerConnection::Read::Line) {
        if (line == "SUCCESS") ok = true;
        if (ok || line == "OUTPUT\tCOMPLETE") break;
      }
      if (!ok) return -1;
    }
    return MillisecondsSince(start);
  };
  auto throughIde = [&]() -> double {
    const auto start = Clock::now();
    tw::ide::OpenBuildWindow(targets);
    // Taken before the rows are checked, so the check is not charged to the IDE. The rows are read
    // right after the call, so the figure relies on it returning only once the builds are over.
    const double ms = MillisecondsSince(start);
    for (int i = 0; i < count; ++i)
      if (qv::GetGadgetItemText(tw::ide::GADGET_Build_Targets, i, 1) != "Ok") return -1;
    return ms;
  };

  std::vector<double> straight, ide;
  if (!tw::bench::Interleaved(runs, direct, throughIde, straight, ide)) {
    std::printf("a target did not build\n");
    return 1;
  }
  // The compiler stops before the folder holding its sources and outputs is deleted.
  session.StopCompiler();
  tw::os::deleteFolder(folder);
  // The windows go before the application does.
  tw::ide::BuildWindowEvents(qv::CloseWindowEvent);
  qv::CloseWindow(tw::ide::WINDOW_Main);

  const double d = Median(straight), i = Median(ide);
  std::printf("%d targets of a %d-line source, median of %d runs\n", count, lines, runs);
  std::printf("the compiles straight to the standby compiler: %10.1f ms\n", d);
  std::printf("Build All in the build window:                 %10.1f ms\n", i);
  // With medians of 200 ms straight and 215 ms through the window, this prints 15.0 ms and 7.5%. A
  // zero direct median prints 0.0% instead of dividing by zero.
  std::printf("the IDE's share:                               %10.1f ms  (%.1f%%; target at most 10%%)\n", i - d,
              d > 0 ? 100.0 * (i - d) / d : 0.0);
  std::fflush(stdout);
  return 0;
}
