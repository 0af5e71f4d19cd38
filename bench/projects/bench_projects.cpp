// The project file: loading and saving a project of 2,000 files and 100 full targets (the save
// fingerprints 2,000 files of 10 KB), and the names of 100 projects for the recent menu, read
// once and again when none changed. A run that fails prints no figure and ends non-zero.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiletarget.h"
#include "os/files.h"
#include "projectio.h"
#include "timing.h"

using namespace tw::ide;
using tw::bench::Fail;
using tw::bench::Clock;
using tw::bench::Median;
using tw::bench::MillisecondsSince;

namespace {

// Builds a project in memory, writes its source files to a temporary folder, and times saving,
// loading and reading names in that order. The order matters: the nine saves leave big.twp on
// disk, the load loop reads that file back, and the recent projects are copies of its bytes with
// only the name replaced. Targets are filled to their limits here, so the file carries the largest
// resource and constant lists. Each step checks its result and calls Fail on a mismatch, and the
// figures are printed only after the last check.
void fillTarget(CompileTarget& t, int i) {
  for (const TargetKey& k : CompileTargetKeys()) {
    // The key table holds pointers to members, and a null pointer means the key has no field of
    // that kind, so each is tested before it is applied to the target.
    if (k.text) t.*k.text = QStringLiteral("value %1 of %2").arg(i).arg(k.field);
    if (k.number) t.*k.number = 1;
  }
  t.ResourceCount = kMaxResources;
  for (int r = 0; r < kMaxResources; ++r) t.Resources[r] = QStringLiteral("res/%1.res").arg(r);
  t.ConstantCount = kMaxConstants;
  // Both markers take the same argument, so c = 7 gives "#C7 = 7".
  for (int c = 0; c < kMaxConstants; ++c) t.Constants[c] = QStringLiteral("#C%1 = %1").arg(c);
  for (int f = 0; f < kVersionFields; ++f) t.VersionField[f] = QStringLiteral("field %1").arg(f);
  // Only target 0 becomes the default one.
  t.Default = i == 0;
}

}  // namespace

int main() {
  std::string folder;
  if (!tw::os::makeTempFolder("tw-bench-projects-", folder)) Fail("no temporary folder");
  const QString base = QString::fromStdString(folder);
  if (!tw::os::createFolderChain(folder + "/src")) Fail("no source folder");
  const std::string block(10 * 1024, 'x');
  ProjectState state;
  state.ProjectFileName = base + "/big.twp";
  state.ProjectName = "Big";
  for (int i = 0; i < 2000; ++i) {
    auto f = std::make_unique<ProjectFile>();
    // The number is padded to four digits: i = 7 gives file0007.tw.
    f->FileName = base + QStringLiteral("/src/file%1.tw").arg(i, 4, 10, QLatin1Char('0'));
    // The index after the 10,240 filler bytes makes every file's content different, so no two
    // files share a fingerprint.
    if (!tw::os::writeFileAtomic(f->FileName.toStdString(), block + std::to_string(i), nullptr, tw::os::Durability::Unsynced))
      Fail("cannot write the files");
    f->ShowWarning = f->ShowPanel = f->AutoScan = 1;
    f->PanelState = "++";
    state.ProjectFiles.push_back(std::move(f));
  }
  std::vector<std::unique_ptr<CompileTarget>> targets;
  for (int i = 0; i < 100; ++i) {
    targets.push_back(std::make_unique<CompileTarget>());
    fillTarget(*targets.back(), i);
  }
  ProjectWriteContext context;
  // A constant clock, user and host give every save the same context.
  context.clock = [] { return qint64(1797543000); };
  context.user = "bench";
  context.host = "box";

  std::vector<double> saves, loads;
  for (int run = 0; run < 9; ++run) {
    const auto start = Clock::now();
    if (!SaveProject(state, targets, context, nullptr, nullptr, false)) Fail("the save failed");
    saves.push_back(MillisecondsSince(start));
  }
  // Reading, parsing and filling the state are timed together, into new objects on each run; the
  // checks come after the clock is read.
  for (int run = 0; run < 9; ++run) {
    const auto start = Clock::now();
    std::string bytes;
    if (!ReadProjectBytes(state.ProjectFileName, bytes)) Fail("the project cannot be read");
    const auto root = ParseProjectDocument(bytes);
    if (!root) Fail("the project does not parse");
    ProjectState loaded;
    std::vector<std::unique_ptr<CompileTarget>> loadedTargets;
    ReadProject(*root, state.ProjectFileName, {}, loaded, loadedTargets);
    loads.push_back(MillisecondsSince(start));
    // The sizes are tested first, so the indexes 1999 and 99 are reached only when those elements
    // exist.
    if (loaded.ProjectFiles.size() != 2000 || loadedTargets.size() != 100 || loaded.ProjectFiles[1999]->Md5.size() != 32 ||
        loadedTargets[99]->ConstantCount != kMaxConstants)
      Fail("the project came back incomplete");
  }

  // 100 projects of the recent menu, each the size of the big one.
  std::string big;
  if (!tw::os::readFile(state.ProjectFileName.toStdString(), big)) Fail("cannot read the project back");
  std::vector<QString> recent;
  for (int i = 0; i < 100; ++i) {
    recent.push_back(base + QStringLiteral("/recent%1.twp").arg(i));
    std::string bytes = big;
    // The text must match what the save wrote: with no match, find returns npos and replace
    // throws. Only the first occurrence is changed.
    const std::string from = "name=\"Big\"", to = "name=\"Recent " + std::to_string(i) + "\"";
    bytes.replace(bytes.find(from), from.size(), to);
    if (!tw::os::writeFileAtomic(recent.back().toStdString(), bytes, nullptr, tw::os::Durability::Unsynced))
      Fail("cannot write the recent projects");
  }
  // The comparison of each name is inside the measured time, for the first pass and the repeated
  // ones alike.
  auto readNames = [&] {
    const auto start = Clock::now();
    for (int i = 0; i < 100; ++i)
      if (ReadProjectName(recent[i]) != QStringLiteral("Recent %1").arg(i)) Fail("a recent project's name is wrong");
    return MillisecondsSince(start);
  };
  // The first pass can be measured only once, since the later nine read the same unchanged files
  // again; it is therefore a single figure and not a median.
  const double first = readNames();
  std::vector<double> again;
  for (int run = 0; run < 9; ++run) again.push_back(readNames());

  tw::os::deleteFolder(folder);
  std::printf("project of 2000 files, 100 targets: %zu bytes\n", big.size());
  std::printf("load (median of 9)                     %8.2f ms   (target < 30 ms)\n", Median(loads));
  std::printf("save with 2000 fingerprints (median 9) %8.2f ms   (target < 150 ms)\n", Median(saves));
  std::printf("ReadProjectName x100, first            %8.2f ms   (target < 600 ms)\n", first);
  std::printf("ReadProjectName x100, none changed     %8.2f ms   (target < 5 ms)\n", Median(again));
  return 0;
}
