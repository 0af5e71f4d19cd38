// Running external tools: which tools a firing runs, the start by argument vector, the wait
// that keeps the IDE's events going, and the reload of the tool's file. The IDE side is
// ToolRunHost, so that all of it tests with a fake and a real child program.
#pragma once
#include "toolcommand.h"

#include <vector>

namespace tw::ide {

class ToolRunHost : public ToolRunSteps {
 public:
  // The IDE as the command sees it, taken right before the command is built.
  virtual ToolSnapshot Snapshot() = 0;
  virtual void FlushEvents() = 0;
  // The session ends: a wait stops at once.
  virtual bool SessionEnding() { return false; }
  virtual bool MainWindowMaximized() = 0;
  virtual void HideMainWindow() = 0;
  virtual void ShowMainWindow(bool maximized) = 0;
  virtual void DisableMainWindow(bool disabled) = 0;
  virtual bool IsSourceOpen(const SourceFile* source) = 0;
  // A new empty source that becomes the active one (no trigger 14).
  virtual const SourceFile* NewReloadSource() = 0;
  // Replaces the source's text with the file's (it becomes the active source); false when the
  // file could not be read.
  virtual bool ReloadSourceFromFile(const SourceFile* source, const QString& file) = 0;
  virtual void SetSourceModified(const SourceFile* source) = 0;
  virtual void RecordHistoryEvent(const SourceFile* source, int kind) = 0;
  // The file is the source's own: its disk state follows it, so the monitor says nothing.
  virtual void TakeDiskState(const SourceFile* source) = 0;
  // Triggers 6 and 7 note the start in the build log (the console in build mode).
  virtual void BuildLogLine(const QString& line) = 0;
  // A start that failed: a message box, or a console line in build mode.
  virtual void StartFailed(const ExternalTool& tool, const QString& commandLine, const QString& reason) = 0;
  virtual void BringMainWindowToFront(const SourceFile* editorSource) = 0;
};

// Runs one tool; false when its program could not be started (a skipped tool is no failure).
bool RunExternalTool(const ExternalTool& tool, int trigger, ToolObject object, ToolRunHost& host);

// Runs the tools of one firing, walking a copy of the list: a nested run from a wait's events
// cannot move it. menuItem: the menu event of trigger 0. True when a file trigger's tool took
// the file (the caller's TriggerFileUnhandled is cleared).
bool RunToolsForTrigger(std::vector<ExternalTool> tools, int trigger, ToolObject object, int menuItem,
                        const QString& triggerFileName, ToolRunHost& host);

}  // namespace tw::ide
