// The frame's files service over the source flows: what the main window's commands, tabs and
// close request reach of opening, saving and closing sources, and the session history.
// Projects and tools keep the do-nothing defaults until they are built.
#pragma once
#include <memory>

#include "diffdialog.h"
#include "filemonitor.h"
#include "fileviewerwindow.h"
#include "projecthost.h"
#include "projectoptionswindow.h"
#include "projectpage.h"
#include "projectpanel.h"
#include "historydb.h"
#include "historyrecorder.h"
#include "historywindow.h"
#include "recentfiles.h"
#include "recovery.h"
#include "services/filesservice.h"
#include "sources.h"
#include "preferences.h"
#include "toolruns.h"
#include "toolswindows.h"

namespace tw::ide {

class SourceFilesService : public FilesService {
 public:
  // The frame's preferences hold the list of files for the next start, the recent files,
  // the monitor's switch and the viewer's geometry. menu: the main menu's recent items.
  SourceFilesService(std::unique_ptr<SourceHost> host, FileSettings& settings, Preferences& prefs,
                     std::unique_ptr<RecentMenu> menu, ProjectWindowAccess projectAccess = {});
  ~SourceFilesService() override;

  SourceView ActiveSource() override;
  SourceHost& host() { return *host_; }
  int OpenSourceCount() override { return int(OpenSources.size()); }
  int ActiveSourcePosition() override { return SourceIndex(tw::ide::ActiveSource); }
  void ActivateSource(int position) override;
  void MoveActiveSource(int position) override { files.MoveActiveSource(position); }
  void OpenIncludeFileAtCursor() override { files.OpenIncludeFileAtCursor(); }
  int LoadSourceFile(const QString& file, int activate, int recent) override {
    return files.LoadSourceFile(file, activate != 0, recent != 0);
  }
  void NewSource(const QString& file, int trigger) override { files.NewSource(file, trigger != 0); }
  int CheckSourcesBeforeQuit() override;
  void KeepRecoveryCopies() override { files.KeepRecoveryCopies(RecoveryFolder()); }
  bool HasRecoveryCopies() override { return tw::ide::HasRecoveryCopies(RecoveryFolder()); }
  void OfferRecoveryCopies() override;
  void SaveActiveSource() override { files.SaveActiveSource(); }
  void SaveSourceAs() override { files.SaveSourceAs(); }
  void SaveAllSources() override { files.SaveAllSources(); }
  void ReloadActiveSource() override { files.ReloadActiveSource(); }
  int AskSaveModifiedSource() override { return files.AskSaveModifiedSource(nullptr); }
  void CloseSource() override { files.CloseSource(nullptr); }
  void SetSourceModified(int flag) override { files.SetSourceModified(flag); }
  void SwitchToNextSource(int backwards) override { files.SwitchToNextSource(backwards != 0); }
  void OpenFindWindow(int replace) override;
  QString FindText() override;
  void FindNextMatch(int one, int backwards) override;
  void OpenGotoWindow() override;
  void OpenGrepWindow() override;
  QString GetSourceTabTitle(int position) override;
  void CheckSourcesOnDisk() override { monitor.CheckSourcesOnDisk(); }
  void OpenSourceDialog() override;
  QString RecentFilesMenuText(int entry) override { return recent.RecentFilesMenuText(entry); }
  QString RecentEntry(int entry) override { return recent.Entry(entry); }
  void ShowActiveFileInExplorer() override;
  void ShowFolder(const QString& folder) override;
  void OpenFileViewerWindow() override { viewer.OpenFileViewerWindow(); }
  void OpenDiffDialogWindow() override { diff.OpenDiffDialogWindow(); }
  // The menu command: the active source's text on the right.
  void CompareSourceWithFile(const QString& file, int flags) override {
    diff.CompareSourceWithFile(tw::ide::ActiveSource, file, flags != 0);
  }
  void AddRecentFile(const QString& path, bool isProject) { recent.AddRecentFile(path, isProject, *menu_); }
  // Refills the explorer tool's and the project options' pattern boxes that exist.
  void BuildFilePatternLists();
  void UpdateExternalHelpMenu(const QStringList& helpFiles);
  // The handlers of the windows of this module; false when the window is not one of them.
  bool WindowEvents(int window, int event);
  // External tools. The firing places pass their object: the menu event for trigger 0, a
  // compile target for 3, 4, 6, 7, a source (or a file) for the source flows' triggers.
  void LoadTools() override;
  void OpenAddToolsWindow() override { toolsWindows.OpenAddToolsWindow(); }
  const std::vector<int>* EditedToolShortcuts() override { return toolsWindows.EditedShortcuts(); }
  const std::vector<QString>* EditedToolNames() override { return toolsWindows.EditedNames(); }
  std::vector<ExternalToolView> ExternalTools() override;
  int RunToolsForTrigger(int trigger, int menuItem) override;
  void RunToolsForTarget(int trigger, CompileTarget& target);
  bool RunToolsForSource(int trigger, SourceFile* source, const QString& triggerFileName);
  void SetErrorLogOption(int show) override;
  QStringList ErrorLogLines() override;
  void ClearErrorLogLines() override;

  // Projects.
  ProjectView Project() override;
  int IsProjectFile(const QString& file) override { return tw::ide::IsProjectFile(file) ? 1 : 0; }
  int LoadProject(const QString& file) override {
    syncProjectSettings();
    return projects.LoadProject(file);
  }
  int CloseProject(int force) override {
    syncProjectSettings();
    return projects.CloseProject(force != 0);
  }
  void OpenProjectDialog() override {
    syncProjectSettings();
    projects.OpenProjectDialog();
  }
  void AddSourceToProject() override;
  void RemoveSourceFromProject() override;
  void OpenProjectOptionsWindow(int newProject) override {
    syncProjectSettings();
    optionsWindow.OpenProjectOptionsWindow(newProject);
  }
  void UpdateDefaultTargetMenu() override { projects.UpdateDefaultTargetMenu(); }
  void UpdateBuildTargetMenu() override { projects.UpdateBuildTargetMenu(); }
  std::vector<TargetView> ProjectTargets() override;
  void SetTargetFlags(int target, int isDefault, int enabled) override;
  // The information page's and the project panel's content: the named steps that the page's
  // gadgets and the panel fill.
  void RefreshProjectInfo() override { infoPage.RefreshProjectInfo(); }
  void UpdateProjectWindows() override {
    optionsWindow.UpdateProjectOptionsWindow();
    infoPage.UpdateProjectInfoTab();
    panel.RefreshProjectPanel();
  }
  void ResizeProjectInfo(int width, int height) override { infoPage.ResizeProjectInfo(width, height); }
  void SetProjectInfoFilter(const QString& text) override { infoPage.SetProjectInfoFilter(text); }
  void SetProjectFilesSort(int sorted) override { infoPage.SetFilesSort(sorted); }
  QString ProjectInfoSelectedFile() override { return infoPage.SelectedFile(); }
  int SelectedTarget() override { return infoPage.SelectedTarget(); }
  void RefreshProjectPanel() { panel.RefreshProjectPanel(); }
  void ProjectPanelMenuCommand(int item) override { panel.ProjectPanelMenuCommand(item); }
  void UpdateProjectPanelMenu(int tool, int gadget) override { panel.UpdateProjectPanelMenu(tool != 0, gadget); }
  // The session history.
  bool HistoryInUse() override { return history.open; }
  void OpenHistoryDatabase() override;
  int RecordHistoryEvent(int kind) override;  // for the active source
  void RecordSourceHistory(SourceFile* source, int kind);
  void WarnCrashedSessions() override;
  void RecordTimedHistoryEvents() override;
  void RecordCloseHistoryForAll() override;
  void EndHistorySession() override;
  void OpenEditHistoryWindow(int session) override;
  void UpdateHistorySessionVersion(const QString& versionText);
  QString historyFile;                       // the database's path
  std::function<QString()> compilerVersion;  // the default compiler's version text
  HistoryDatabase history;
  HistoryRecorder recorder;
  HistoryWindow historyWindow;

 private:
  // The preferences as they are now: they change while the IDE runs.
  void syncProjectSettings();
  std::unique_ptr<SourceHost> host_;
  std::unique_ptr<MonitorWindow> monitorWindow_;  // before the monitor that uses it
  std::unique_ptr<RecentMenu> menu_;

 public:
  SourceFiles files;
  RecentFiles recent;
  FileViewerWindow viewer;
  FileMonitor monitor;
  QString ToolsFilePatterns;  // the external tools' pattern text
  QString toolsFile;          // the /A file, else Tools.prefs in the configuration folder
  std::vector<ExternalTool> tools;
  ProgramToolRuns toolRuns;
  ToolsWindows toolsWindows;
  DiffCompare diff;
  ProgramProjectHost projectHost;
  ProjectFlows projects;
  ProjectInfoPage infoPage;
  ProjectOptionsWindow optionsWindow;
  ProjectPanelTool panel;
  QString ExplorerPatterns;
  int ExplorerPatternIndex = 0, ProjectExplorerPatternIndex = 0;

 private:
  Preferences& prefs_;
};

}  // namespace tw::ide
