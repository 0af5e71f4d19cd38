// The project flows' host in the running IDE: the information page inside the source area,
// the requester, the menus and the main window's updates.
#pragma once
#include "projectflows.h"
#include "recentfiles.h"

#include <functional>

namespace tw::ide {

// What the main window and the frame offer the projects.
struct ProjectWindowAccess {
  std::function<void()> updateMenuStates;
  std::function<void()> updateMainWindowTitle;
  std::function<void(bool resize)> updateErrorLogVisibility;
  std::function<void(int index, int image)> setTabImage;
  // Closes the windows that show project data through their handlers.
  std::function<void()> closeProjectWindows;
};

class ProgramProjectHost : public ProjectHost {
 public:
  ProgramProjectHost(SourceFiles& files, RecentMenu& menu, ProjectWindowAccess access)
      : files_(files), menu_(menu), access_(std::move(access)) {}

  void RefreshSourceTab(SourceFile& source) override { files_.RefreshSourceTab(source); }
  void UpdateActiveSourceState() override;
  void ScanFileForItems(const QString& fileName, ParserData& data) override;
  void FreeParserData(ParserData& data) override;
  QString OpenFileRequester(const QString& title, const QString& file, const QString& pattern) override;
  ProjectWriteContext WriteContext() override;
  void AddRecentProject(const QString& file) override {
    if (addRecentProject) addRecentProject(file);
  }
  void RebuildMainMenu() override;
  void CloseProjectWindows() override {
    if (access_.closeProjectWindows) access_.closeProjectWindows();
  }
  void CreateProjectInfoPanel() override;
  void FreeProjectInfoPanel() override;
  void SetInfoTabImage(int index) override;
  void RefreshProjectInfo() override {
    if (refreshProjectInfo) refreshProjectInfo();
  }
  void RefreshProjectPanel() override {
    if (refreshProjectPanel) refreshProjectPanel();
  }
  void ResizeMainWindow() override;
  ProjectPanel* Panel() override { return panel; }
  ProjectPanel* panel = nullptr;  // while the project panel tool exists
  void ResetProjectLog(int showLog) override;
  int ProjectShowLogNow() override;
  void AddMenuItem(int item, const QString& text, bool checked) override;

  std::function<void(const QString&)> addRecentProject;
  std::function<void()> refreshProjectInfo, refreshProjectPanel, buildProjectInfoPanel;
  QString creator = "Tarnwick";  // the default compiler's version text

 private:
  SourceFiles& files_;
  RecentMenu& menu_;
  ProjectWindowAccess access_;
};

}  // namespace tw::ide

namespace tw::ide {

// The scanner's lookups across sources see the open project's files and the open sources.
void UseProjectWorkspaceForLookups();

}  // namespace tw::ide
