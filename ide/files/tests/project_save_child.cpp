// A separate process that saves a project through the files core, for the test that kills it.
//   project_save_child FOLDER COUNT   saves FOLDER/p.twp, COUNT files of FOLDER/f/, until killed
#include <cstdlib>
#include <string>

#include "compiletarget.h"
#include "projectio.h"

using namespace tw::ide;

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const int count = std::atoi(argv[2]);
  ProjectState state;
  state.ProjectFileName = folder + "/p.twp";
  for (int i = 0; i < count; ++i) {
    auto f = std::make_unique<ProjectFile>();
    f->FileName = folder + QStringLiteral("/f/%1.tw").arg(i, 4, 10, QLatin1Char('0'));
    f->ShowPanel = f->AutoScan = 1;
    f->ShowWarning = i % 20 == 0;  // mostly writing, so that kills land in the write
    state.ProjectFiles.push_back(std::move(f));
  }
  std::vector<std::unique_ptr<CompileTarget>> targets;
  targets.push_back(std::make_unique<CompileTarget>());
  ProjectWriteContext context;
  context.clock = [] { return qint64(0); };
  for (unsigned i = 0;; ++i) {
    state.ProjectName = i % 2 ? "B" : "A";
    SaveProject(state, targets, context, nullptr, nullptr, false);
  }
}
