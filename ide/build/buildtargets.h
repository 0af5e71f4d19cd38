// Building project targets one after the other into their own outputs: the loop that the build
// window and /BUILD share, with its lines, row states and statistics.
#pragma once
#include "targetfile.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tw::ide {

struct CompileTarget;

// One reported position of a build; the log lines of a position carry its index.
struct BuildWarning {
  QString file;
  int line = 0;
  int isWarning = 0;
};
std::vector<BuildWarning>& BuildWarnings();

// Row states of a built target.
enum BuildState : int { StateNotBuilt = 0, StateFailed = 1, StateWarnings = 2, StateBuilt = 3 };

// Where the build's lines and target states go: the build window or the console.
class BuildSink {
 public:
  virtual ~BuildSink() = default;
  virtual void line(const QString& text) = 0;
  virtual void targetStarted(int index) {}
  virtual void targetDone(int index, int state, const QString& status) {}
};

struct BuildTotals {
  int built = 0;
  int failed = 0;
  int warnings = 0;
  bool aborted = false;
};

// "Ok", "Warnings: <n>" or "Error".
QString BuildStatusText(int state, int newWarnings);
// The statistics lines, each after two blanks: successes, failures, warnings, the abort.
QStringList BuildStatistics(const BuildTotals& totals);
// "  <name cut or padded to 58>[ <status> ]"
QString BuildResultLine(const QString& name, const QString& status);

// The loop. console: /BUILD's lines (78 dashes, the result lines, quiet), and a compiler that
// ended in one target is started again for the next; otherwise the build window's (80 dashes,
// Abort stops after the current target).
BuildTotals BuildTargets(CompileRequestHost& host, CompilerSession& session, const std::vector<CompileTarget*>& targets,
                         BuildSink& sink, bool console, bool quiet);

}  // namespace tw::ide
