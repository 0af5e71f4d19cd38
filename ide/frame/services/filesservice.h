// What the frame calls of source files, projects and history. Not built yet: every operation
// does nothing, and the IDE has no source, no project and no external tool open.
#pragma once
#include "servicelog.h"
#include "views.h"

#include <vector>

namespace tw::ide {

class FilesService {
 public:
  virtual ~FilesService() = default;
  // What is open.
  virtual SourceView ActiveSource() { return {}; }
  virtual ProjectView Project() { return {}; }
  // Open sources in tab order, the information page included (position 0 when open).
  virtual int OpenSourceCount() { return 0; }
  virtual int ActiveSourcePosition() { return -1; }
  virtual void ActivateSource(int position) { NotBuilt(0, "ActivateSource", position); }
  virtual void OpenIncludeFileAtCursor() { NotBuilt(0, "OpenIncludeFileAtCursor"); }
  virtual void MoveActiveSource(int position) { NotBuilt(0, "MoveActiveSource", position); }
  virtual std::vector<ExternalToolView> ExternalTools() { return {}; }
  // The shortcuts of the tools being edited while the tools window is open, else null.
  virtual const std::vector<int>* EditedToolShortcuts() { return nullptr; }
  virtual const std::vector<QString>* EditedToolNames() { return nullptr; }
  virtual bool HistoryInUse() { return NotBuilt(0, "HistoryInUse"); }
  virtual QString FindText() { NotBuilt(0, "FindText"); return {}; }

  // Start-up and shutdown.
  virtual void LoadTools() { NotBuilt(0, "LoadTools"); }
  virtual void OpenHistoryDatabase() { NotBuilt(0, "OpenHistoryDatabase"); }
  virtual int IsProjectFile(const QString& file) { return NotBuilt(0, "IsProjectFile", file); }
  virtual int LoadProject(const QString& file) { return NotBuilt(0, "LoadProject", file); }
  virtual int LoadSourceFile(const QString& file, int activate, int recent) {
    return NotBuilt(0, "LoadSourceFile", file, activate, recent);
  }
  virtual void NewSource(const QString& file, int trigger) { NotBuilt(0, "NewSource", file, trigger); }
  virtual int RecordHistoryEvent(int kind) { return NotBuilt(0, "RecordHistoryEvent", kind); }
  virtual int RunToolsForTrigger(int trigger, int menuItem) { return NotBuilt(0, "RunToolsForTrigger", trigger, menuItem); }
  virtual void WarnCrashedSessions() { NotBuilt(0, "WarnCrashedSessions"); }
  // Copies of the modified sources kept at a session end, and offered at the next start.
  virtual void KeepRecoveryCopies() {}
  virtual bool HasRecoveryCopies() { return false; }
  virtual void OfferRecoveryCopies() {}
  virtual int CloseProject(int force) { return NotBuilt(1, "CloseProject", force); }
  virtual void RecordCloseHistoryForAll() { NotBuilt(0, "RecordCloseHistoryForAll"); }
  virtual void EndHistorySession() { NotBuilt(0, "EndHistorySession"); }
  // With nothing open there is nothing to save: quitting is agreed.
  virtual int CheckSourcesBeforeQuit() { return NotBuilt(1, "CheckSourcesBeforeQuit"); }
  virtual void CheckSourcesOnDisk() { NotBuilt(0, "CheckSourcesOnDisk"); }
  virtual void RecordTimedHistoryEvents() { NotBuilt(0, "RecordTimedHistoryEvents"); }

  // Commands.
  virtual void OpenSourceDialog() { NotBuilt(0, "OpenSourceDialog"); }
  virtual void SaveActiveSource() { NotBuilt(0, "SaveActiveSource"); }
  virtual void SaveSourceAs() { NotBuilt(0, "SaveSourceAs"); }
  virtual void SaveAllSources() { NotBuilt(0, "SaveAllSources"); }
  virtual void ReloadActiveSource() { NotBuilt(0, "ReloadActiveSource"); }
  virtual int AskSaveModifiedSource() { return NotBuilt(1, "AskSaveModifiedSource"); }
  virtual void CloseSource() { NotBuilt(0, "CloseSource"); }
  virtual void CompareSourceWithFile(const QString& file, int flags) { NotBuilt(0, "CompareSourceWithFile", file, flags); }
  virtual void SetSourceNewline(int type) { NotBuilt(0, "SetSourceNewline", type); }
  virtual void SetSourceModified(int flag) { NotBuilt(0, "SetSourceModified", flag); }
  virtual void ShowActiveFileInExplorer() { NotBuilt(0, "ShowActiveFileInExplorer"); }
  virtual void ShowFolder(const QString& folder) { NotBuilt(0, "ShowFolder", folder); }
  virtual void OpenEditHistoryWindow(int session) { NotBuilt(0, "OpenEditHistoryWindow", session); }
  virtual void OpenGotoWindow() { NotBuilt(0, "OpenGotoWindow"); }
  virtual void OpenFindWindow(int replace) { NotBuilt(0, "OpenFindWindow", replace); }
  virtual void FindNextMatch(int one, int backwards) { NotBuilt(0, "FindNextMatch", one, backwards); }
  virtual void OpenGrepWindow() { NotBuilt(0, "OpenGrepWindow"); }
  virtual void OpenProjectOptionsWindow(int newProject) { NotBuilt(0, "OpenProjectOptionsWindow", newProject); }
  virtual void OpenProjectDialog() { NotBuilt(0, "OpenProjectDialog"); }
  virtual void AddSourceToProject() { NotBuilt(0, "AddSourceToProject"); }
  virtual void RemoveSourceFromProject() { NotBuilt(0, "RemoveSourceFromProject"); }
  virtual void OpenDiffDialogWindow() { NotBuilt(0, "OpenDiffDialogWindow"); }
  virtual void OpenFileViewerWindow() { NotBuilt(0, "OpenFileViewerWindow"); }
  virtual void OpenAddToolsWindow() { NotBuilt(0, "OpenAddToolsWindow"); }
  virtual void SwitchToNextSource(int backwards) { NotBuilt(0, "SwitchToNextSource", backwards); }
  virtual void ProjectPanelMenuCommand(int item) { NotBuilt(0, "ProjectPanelMenuCommand", item); }
  virtual void UpdateProjectPanelMenu(int tool, int gadget) { NotBuilt(0, "UpdateProjectPanelMenu", tool, gadget); }
  virtual void SetProjectInfoFilter(const QString& text) { NotBuilt(0, "SetProjectInfoFilter", text); }
  // The information page's sort box changed: the preference, then the page.
  virtual void SetProjectFilesSort(int sorted) { NotBuilt(0, "SetProjectFilesSort", sorted); }
  virtual void RefreshProjectInfo() { NotBuilt(0, "RefreshProjectInfo"); }
  // After the preferences were applied: the project windows take the new texts and sizes.
  virtual void UpdateProjectWindows() {}
  // Lays out the information page in the source area's size below the tab bar.
  virtual void ResizeProjectInfo(int width, int height) { NotBuilt(0, "ResizeProjectInfo", width, height); }
  virtual QString GetSourceTabTitle(int position) { NotBuilt(0, "GetSourceTabTitle", position); return {}; }
  // Entry 1 to 100 a recent file, 101 to 200 a recent project; "" when empty.
  virtual QString RecentFilesMenuText(int entry) { return {}; }
  virtual QString RecentEntry(int entry) { NotBuilt(0, "RecentEntry", entry); return {}; }
  virtual void UpdateDefaultTargetMenu() { NotBuilt(0, "UpdateDefaultTargetMenu"); }
  virtual void UpdateBuildTargetMenu() { NotBuilt(0, "UpdateBuildTargetMenu"); }
  // The source's error log option (the project's for a project page) and its lines.
  virtual void SetErrorLogOption(int show) { NotBuilt(0, "SetErrorLogOption", show); }
  virtual QStringList ErrorLogLines() { NotBuilt(0, "ErrorLogLines"); return {}; }
  virtual void ClearErrorLogLines() { NotBuilt(0, "ClearErrorLogLines"); }
  // Targets of the open project, in order.
  virtual std::vector<TargetView> ProjectTargets() { return {}; }
  virtual int SelectedTarget() { return NotBuilt(-1, "SelectedTarget"); }
  virtual void SetTargetFlags(int target, int isDefault, int enabled) {
    NotBuilt(0, "SetTargetFlags", target, isDefault, enabled);
  }
  virtual QString ProjectInfoSelectedFile() { NotBuilt(0, "ProjectInfoSelectedFile"); return {}; }
};

}  // namespace tw::ide
