// The project options window (20): a new project, or the open project's options and files,
// edited in a working copy that only OK writes back and saves.
#pragma once
#include "preferences.h"
#include "projectflows.h"
#include "projectoptions.h"

#include <functional>
#include <memory>

namespace tw::ide {

class DialogWindow;

struct ProjectOptionsAccess {
  std::function<void()> buildFilePatternLists;           // fills the pattern box
  std::function<QString(int index)> explorerPattern;     // the pattern of a box entry
  std::function<int()> explorerPatternIndex;             // what the box was filled with
  std::function<void(int index)> setExplorerPatternIndex;
  std::function<void(const QString&)> showInFileViewer;
  std::function<void()> openCompilerOptions;
  std::function<void()> ensureDefaultTarget;
  std::function<void()> afterClose;  // the information page, the panel, the menu states
};

class ProjectOptionsWindow {
 public:
  ProjectOptionsWindow(SourceFiles& files, SourceHost& sources, ProjectHost& host, ProjectFlows& flows, Preferences& prefs);
  ~ProjectOptionsWindow();
  ProjectOptionsAccess access;

  void OpenProjectOptionsWindow(int newProject);
  void ProjectOptionsWindowEvents(int event);
  void UpdateProjectOptionsWindow();
  bool IsOpen() const;
  // What the menu actions 45 and 46 do while the window is open; false when it is closed.
  bool AddSource(const QString& fileName);
  bool RemoveSource(const QString& fileName);

  void SetNewProjectFileName(const QString& name);
  void AddFilesToProjectList(const QString& paths);
  void UpdateProjectFileGadgets();

  ProjectFileList ProjectOptionsFileList;
  QString NewProjectFileName;

 private:
  void refillFileList();
  void readSelection();
  void confirm();
  void close();
  void showFilesPage();
  QString startFolder() const;
  void newFile();
  void openFiles();
  void viewFiles();
  QString explorerSelection() const;
  int ask(const QString& title, const QString& text, int flags);

  SourceFiles& files_;
  SourceHost& sources_;
  ProjectHost& host_;
  ProjectFlows& flows_;
  Preferences& prefs_;
  std::unique_ptr<DialogWindow> dialog_;
};

}  // namespace tw::ide
