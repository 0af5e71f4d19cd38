// The project panel and the information page over a project of 5,000 files in 200 folders,
// offscreen, each figure until the window was drawn: the tree's first fill (goal 300 ms), a
// refresh of the unchanged project (goal 20 ms) and the page's refresh (goal 200 ms). The
// median of 9 runs. A run whose tree or list does not show every file fails, prints no figure
// and ends non-zero.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "numbers.h"
#include "os/files.h"
#include "preferences.h"
#include "project.h"
#include "projectpanel.h"
#include "quiet_source_host.h"
#include "qv.h"
#include "sourcefile.h"
#include "timing.h"

using namespace tw::ide;
using tw::bench::Fail;
using tw::bench::Clock;
using tw::bench::Median;
using tw::bench::MillisecondsSince;

namespace {

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 25;
constexpr int kFiles = kFolders * kFilesPerFolder;

// No editors, no messages: the panel and the page only read the project.
class QuietHost : public tw::bench::QuietSourceHost, public ProjectHost {
 public:
  void RefreshSourceTab(SourceFile&) override {}
  void UpdateActiveSourceState() override {}
  void ScanFileForItems(const QString&, ParserData&) override {}
  void FreeParserData(ParserData&) override {}
  QString OpenFileRequester(const QString&, const QString&, const QString&) override { return {}; }
  ProjectWriteContext WriteContext() override { return {}; }
};

void draw() {
  while (qv::WindowEvent() != 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qv::InitApplication(argc, argv);
  std::string folder;
  if (!tw::os::makeTempFolder("tw-bench-projectpanel-", folder)) Fail("no temporary folder");
  const QString base = QString::fromStdString(folder);
  Project = ProjectState();
  Project.ProjectOpen = 1;
  Project.ProjectFileName = base + "/big.twp";
  Project.ProjectName = "Big";
  for (int d = 0; d < kFolders; ++d) {
    const std::string sub = folder + "/folder" + std::to_string(d);
    if (!tw::os::createFolderChain(sub)) Fail("no project folder");
    for (int f = 0; f < kFilesPerFolder; ++f) {
      auto file = std::make_unique<ProjectFile>();
      const std::string name = sub + "/file" + std::to_string(f) + ".tw";
      if (!tw::os::writeFileAtomic(name, "Debug 1\n", nullptr, tw::os::Durability::Unsynced)) Fail("cannot write the files");
      file->FileName = QString::fromStdString(name);
      file->ShowPanel = file->AutoScan = 1;
      Project.ProjectFiles.push_back(std::move(file));
    }
  }

  qv::OpenWindow(WINDOW_Main, 0, 0, 1000, 700, "bench", qv::WindowSystemMenu | qv::WindowTitleBar);
  QuietHost host;
  FileSettings settings;
  SourceFiles files(host, settings);
  Preferences prefs;
  ProjectInfoPage page(prefs);
  ProjectPanelTool panel(files, host, host, page, prefs);
  SourceFile infoSource;
  ProjectInfoSource = &infoSource;

  // One root, the folders and the files.
  const int items = 1 + kFolders + kFiles;
  std::vector<double> fills, refreshes, pages;
  for (int run = 0; run < 9; ++run) {
    qv::UseGadgetList(WINDOW_Main);
    const auto start = Clock::now();
    panel.CreateProjectPanel(0, false);
    panel.ResizeProjectPanel(250, 650);
    draw();
    fills.push_back(MillisecondsSince(start));
    if (panel.tree.count() != items || qv::CountGadgetItems(GADGET_ProjectPanel) != items)
      Fail("the tree shows " + std::to_string(qv::CountGadgetItems(GADGET_ProjectPanel)) + " items, not " + std::to_string(items));
    const auto again = Clock::now();
    panel.RefreshProjectPanel();
    draw();
    refreshes.push_back(MillisecondsSince(again));
    if (qv::CountGadgetItems(GADGET_ProjectPanel) != items) Fail("the unchanged refresh changed the tree");
    panel.DestroyProjectPanel();
  }

  qv::UseGadgetList(WINDOW_Main);
  qv::ContainerGadget(GADGET_ProjectInfo, 260, 0, 700, 650, qv::ContainerBorderLess);
  qv::CloseGadgetList();
  page.Build();
  for (int run = 0; run < 9; ++run) {
    const auto start = Clock::now();
    page.RefreshProjectInfo();
    draw();
    pages.push_back(MillisecondsSince(start));
    if (qv::CountGadgetItems(GADGET_ProjectInfo_Files) != kFiles)
      Fail("the page lists " + std::to_string(qv::CountGadgetItems(GADGET_ProjectInfo_Files)) + " files, not " + std::to_string(kFiles));
  }
  std::printf("project panel, %d files in %d folders, median of 9 runs:\n", kFiles, kFolders);
  std::printf("  first fill        %8.1f ms   (goal 300 ms)\n", Median(fills));
  std::printf("  unchanged refresh %8.1f ms   (goal 20 ms)\n", Median(refreshes));
  std::printf("  information page  %8.1f ms   (goal 200 ms)\n", Median(pages));
  Project = ProjectState();
  ProjectInfoSource = nullptr;
  tw::os::deleteFolder(folder);
  return 0;
}
