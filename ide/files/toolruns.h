// Tool runs in the running IDE: the runner's host over the source flows, the window layer and
// what the frame fills in (its paths, the session end, the build log).
#pragma once
#include <functional>

#include "sources.h"
#include "toolrunner.h"

namespace tw::ide {

struct ToolRunAccess {
  // The frame's part of the snapshot: installation, IDE, preferences and compiler paths,
  // the main window's id, the language.
  std::function<void(ToolSnapshot&)> snapshot;
  std::function<bool()> sessionEnding;
  std::function<void(const QString&)> buildLogLine;
  std::function<void(bool maximized)> showMainWindow;
  std::function<QString()> temporaryFolder;  // private, with a trailing "/"
  std::function<void(const QString&)> registerTempFile;
};

class ProgramToolRuns : public ToolRunHost {
 public:
  ProgramToolRuns(SourceFiles& files, SourceHost& host) : files_(files), host_(host) {}
  ToolRunAccess access;
  // Filled by the service before each firing.
  QString triggerFileName, toolCompileFile, toolExecutable, projectFile;

  ToolSnapshot Snapshot() override;
  Saved SaveActiveSource() override;
  QString WriteTemporaryCopy() override;
  void FlushEvents() override { host_.FlushEvents(); }
  bool SessionEnding() override { return access.sessionEnding && access.sessionEnding(); }
  bool MainWindowMaximized() override;
  void HideMainWindow() override;
  void ShowMainWindow(bool maximized) override;
  void DisableMainWindow(bool disabled) override;
  bool IsSourceOpen(const SourceFile* source) override { return source && SourceIndex(source) >= 0; }
  const SourceFile* NewReloadSource() override;
  bool ReloadSourceFromFile(const SourceFile* source, const QString& file) override;
  void SetSourceModified(const SourceFile* source) override;
  void RecordHistoryEvent(const SourceFile* source, int kind) override;
  void TakeDiskState(const SourceFile* source) override;
  void BuildLogLine(const QString& line) override;
  void StartFailed(const ExternalTool& tool, const QString& commandLine, const QString& reason) override;
  void BringMainWindowToFront(const SourceFile* editorSource) override;

 private:
  SourceFile* open(const SourceFile* source);
  SourceFiles& files_;
  SourceHost& host_;
};

}  // namespace tw::ide
