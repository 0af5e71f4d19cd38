/*
 * Builds a list of targets in order through CreateExecutable and reports lines and states to a
 * BuildSink, so console and window share one loop. The shared BuildWarnings() list is emptied at
 * the start, and its growth during a target tells a plain success from one with warnings. On the
 * console a lost compiler is replaced and the loop goes on; otherwise an abort request ends it
 * after the current target.
 */
#include "buildtargets.h"

#include "buildtext.h"
#include "compiletarget.h"

namespace tw::ide {

namespace {

// The list can also hold positions that are not warnings; those are left out.
int WarningCount() {
  int n = 0;
  for (const BuildWarning& w : BuildWarnings()) n += w.isWarning ? 1 : 0;
  return n;
}

QString Counted(const char* key, int count) {
  return CompilerText(key).replace(QLatin1String("%count%"), QString::number(count));
}

QString Named(const char* key, const CompileTarget& target) {
  return CompilerText(key).replace(QLatin1String("%target%"), target.Name);
}

// A compiler that ended under the last target is started again; false when it does not come.
bool EnsureRunningCompiler(CompilerSession& session) {
  // A running process is not enough, it must also have reported ready. Otherwise the old flags are
  // reset before the start, so the wait does not see a stale ready state.
  if (session.CompilerProcess.running() && session.CompilerReady) return true;
  session.CompilerReady = false;
  session.CompilerBusy = false;
  session.RestartingForBuild = true;
  session.StartCompiler(session.CurrentCompiler ? *session.CurrentCompiler : session.DefaultCompiler);
  const bool ready = session.WaitCompilerReady(true);
  session.RestartingForBuild = false;
  return ready;
}

}  // namespace

std::vector<BuildWarning>& BuildWarnings() {
  static std::vector<BuildWarning> warnings;
  return warnings;
}

QString BuildStatusText(int state, int newWarnings) {
  switch (state) {
    case StateFailed: return CompilerText("StatusError");
    case StateWarnings: return Counted("StatusWarning", newWarnings);
    default: return CompilerText("StatusOk");
  }
}

QStringList BuildStatistics(const BuildTotals& t) {
  QStringList lines;
  // A count of zero gives no line.
  if (t.built >= 1) lines << "  " + Counted("BuildStatsNoError", t.built);
  if (t.failed >= 1) lines << "  " + Counted("BuildStatsError", t.failed);
  if (t.warnings >= 1) lines << "  " + Counted("BuildStatsWarning", t.warnings);
  if (t.aborted) lines << "  " + CompilerText("BuildStatsAborted");
  return lines;
}

QString BuildResultLine(const QString& name, const QString& status) {
  // leftJustified pads but does not cut, hence left(58) first. The bracket thus always follows 60
  // characters.
  return "  " + name.left(58).leftJustified(58, ' ') + "[ " + status + " ]";
}

BuildTotals BuildTargets(CompileRequestHost& host, CompilerSession& session, const std::vector<CompileTarget*>& targets,
                         BuildSink& sink, bool console, bool quiet) {
  const QString dashes(console ? 78 : 80, '-');
  BuildTotals totals;
  QStringList results;
  int previous = 0;
  // Stays true once a restart has failed: the remaining targets are reported as failed without
  // another try.
  bool compilerGone = false;
  BuildWarnings().clear();
  for (int i = 0; i < int(targets.size()); ++i) {
    CompileTarget& target = *targets[std::size_t(i)];
    if (!(console && quiet)) {
      sink.line(dashes);
      sink.line("  " + Named("BuildStart", target));
      sink.line(dashes);
    }
    QString output;
    if (console && !compilerGone && !EnsureRunningCompiler(session)) compilerGone = true;
    sink.targetStarted(i);
    if (compilerGone) sink.line(CompilerText("NotReady"));
    else output = CreateExecutable(host, session, target, OwnOutput, true, false);
    // Under /BUILD only a crash asks for an abort: the ended compiler is let go, and the next
    // target starts another.
    if (console && session.CompileAbortRequested) {
      // Cleared so the request does not carry over; CompilerReady = false makes
      // EnsureRunningCompiler start a new compiler for the next target.
      session.CompileAbortRequested = false;
      session.CompilerProcess.kill();
      session.CompilerReady = false;
    }
    // A running total: 3 before and 5 now means 2 new warnings for this target.
    const int warnings = WarningCount();
    if (!output.isEmpty() && warnings == previous && !(console && quiet)) sink.line(CompilerText("BuildSuccess"));
    int state = StateFailed;
    if (!output.isEmpty()) {
      // The counters rise only after a successful build.
      if (target.EnableCompileCount) target.CompileCount += 1;
      if (target.EnableBuildCount) target.BuildCount += 1;
      compileResults().LastOutputFile = output;
      host.runToolsForTrigger(7, target);
      state = warnings > previous ? StateWarnings : StateBuilt;
      ++totals.built;
    } else {
      if (console && quiet) sink.line("-- " + Named("TargetBuildError", target));
      ++totals.failed;
    }
    const QString status = BuildStatusText(state, warnings - previous);
    sink.targetDone(i, state, status);
    results << BuildResultLine(target.Name, status);
    previous = warnings;
    if (!(console && quiet)) sink.line(QString());
    // Checked after the target was reported, so it still counts in the totals; later targets
    // appear in neither count.
    if (!console && session.CompileAbortRequested) {
      totals.aborted = true;
      break;
    }
  }
  totals.warnings = previous;
  if (console && quiet) return totals;
  sink.line(dashes);
  sink.line(QString());
  if (console) {
    for (const QString& r : results) sink.line(r);
    sink.line(QString());
  }
  for (const QString& s : BuildStatistics(totals)) sink.line(s);
  sink.line(QString());
  return totals;
}

}  // namespace tw::ide
