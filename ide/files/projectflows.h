// Opening, closing and changing the project: the project menu's commands, the information tab
// that heads the open sources, the target menus and the lookups' order over the project's
// files. They run over the source flows and a host that stands for the windows, so that all of
// it tests without a display.
#pragma once
#include "projectio.h"
#include "sources.h"

#include <QString>
#include <functional>
#include <vector>

namespace tw::ide {

struct CompilerDefaults;

// What the project flows need beyond the source flows: the windows that show project data, the
// menus and the requester. The link operations' part comes first.
class ProjectHost : public ProjectLinkHost {
 public:
  // The chosen file, empty when the requester was cancelled.
  virtual QString OpenFileRequester(const QString& title, const QString& file, const QString& pattern) = 0;
  virtual ProjectWriteContext WriteContext() = 0;
  virtual void AddRecentProject(const QString& file) {}
  virtual void RebuildMainMenu() {}
  // Through their handlers' close events: the project options window, the compiler options
  // window when the active source is a project page, the build window.
  virtual void CloseProjectWindows() {}
  // The information page (#GADGET_ProjectInfo), made hidden, and freed.
  virtual void CreateProjectInfoPanel() {}
  virtual void FreeProjectInfoPanel() {}
  virtual void SetInfoTabImage(int index) {}
  virtual void RefreshProjectInfo() {}
  virtual void RefreshProjectPanel() {}
  virtual ProjectPanel* Panel() { return nullptr; }
  virtual void ResizeMainWindow() {}
  // The project's shared log is emptied and shown by its flag; the flag as it stands now.
  virtual void ResetProjectLog(int showLog) {}
  virtual int ProjectShowLogNow() { return -1; }
  virtual void AddMenuItem(int item, const QString& text, bool checked) {}
};

struct ProjectSettings {
  QString codeFileExtensions;  // group "Editor"
  QString sourceDirectory;
  bool buildMode = false;
  std::function<const CompilerDefaults&()> defaults;  // for a project without a target
  std::function<void(const QString&)> console;        // build mode's lines
};

class ProjectFlows {
 public:
  ProjectFlows(SourceFiles& files, SourceHost& sources, ProjectHost& host, ProjectSettings settings)
      : files_(files), sources_(sources), host_(host), settings_(std::move(settings)) {}

  // The source flows' hooks.
  void LinkSource(SourceFile& source) { tw::ide::LinkSourceToProject(host_, source, nullptr); }
  void UnlinkSource(SourceFile& source, bool rescan) { tw::ide::UnlinkSourceFromProject(host_, source, rescan); }

  int LoadProject(const QString& fileName);
  int CloseProject(bool force);
  void OpenProjectDialog();
  void AddSourceToProject();
  void RemoveSourceFromProject();
  void UpdateBuildTargetMenu();
  void UpdateDefaultTargetMenu();
  int SaveProject(bool showError);

  void OpenProjectInfoTab();
  void CloseProjectInfoTab();

  ProjectSettings& settings() { return settings_; }

 private:
  class Messages : public ProjectMessages {
   public:
    explicit Messages(ProjectFlows& flows) : flows_(flows) {}
    bool AskYesNo(const QString& title, const QString& text) override;
    void ShowError(const QString& title, const QString& text) override;
    void PrintConsole(const QString& text) override;

   private:
    ProjectFlows& flows_;
  };
  void openListedFiles(QString& changed);
  void afterChange();
  SourceFiles& files_;
  SourceHost& sources_;
  ProjectHost& host_;
  ProjectSettings settings_;
  Messages messages_{*this};
};

// The scan results that lookups reach beyond the current source, in their order. A closed
// project file comes with its kept scan (source null), an open file with its source. With
// everyOpenSource (quick help) the project's files count whatever projectItems says and the
// other open sources whatever allFileItems says.
struct LookupSource {
  ParserData* data = nullptr;
  SourceFile* source = nullptr;
};
std::vector<LookupSource> ProjectLookupOrder(const ParserData* current, bool everyOpenSource, bool projectItems,
                                             bool allFileItems);

}  // namespace tw::ide
