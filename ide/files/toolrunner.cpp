/*
 * Starts external tools and carries each run through to its end. A firing selects its tools, then
 * each run takes a fresh snapshot, builds the command and starts the program. With the wait flag,
 * the main window is hidden or disabled, events keep flowing until the program quits, and the
 * tool's file may be reloaded; without it, the program is detached and its end is not followed.
 * Events can close sources during a wait, so source pointers from before it are checked with the
 * host before use.
 */
#include "toolrunner.h"

#include <QFileInfo>

#include "catalog.h"
#include "os/process.h"

namespace tw::ide {

namespace {

os::ProcessOptions ProcessOf(const ToolCommand& command) {
  os::ProcessOptions options;
  options.program = command.program.toStdString();
  for (const QString& a : command.arguments) options.arguments.push_back(a.toStdString());
  options.workingDirectory = command.workingFolder.toStdString();
  for (const auto& [name, value] : command.environment) options.setEnvironment.emplace_back(name.toStdString(), value.toStdString());
  options.inheritOutput = true;
  return options;
}

bool SamePath(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  if (a == b) return true;
  // Resolves links, so two spellings of one file match. canonicalFilePath is empty for a file that
  // does not exist, and two missing files must not count as the same.
  const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
  return !ca.isEmpty() && ca == cb;
}

// The reload goes into the source the run started from, while it is open: not into whatever
// tab the user switched to during the wait.
void ReloadToolFile(const ExternalTool& tool, const QString& file, const SourceFile* startSource, ToolRunHost& host) {
  if (tool.ReloadSource == 1) {
    const SourceFile* fresh = host.NewReloadSource();
    if (!fresh || !host.ReloadSourceFromFile(fresh, file)) return;
    host.SetSourceModified(fresh);
    host.RecordHistoryEvent(fresh, 0);
    return;
  }
  if (!startSource || !host.IsSourceOpen(startSource)) return;
  if (!host.ReloadSourceFromFile(startSource, file)) return;
  host.SetSourceModified(startSource);
  host.RecordHistoryEvent(startSource, 5);
  // Only when the tool worked on the source's own file; a reloaded temporary copy leaves the disk
  // state alone.
  if (SamePath(file, startSource->FileName)) host.TakeDiskState(startSource);
}

}  // namespace

bool RunExternalTool(const ExternalTool& tool, int trigger, ToolObject object, ToolRunHost& host) {
  const ToolSnapshot ide = host.Snapshot();
  const ToolCommand command = BuildToolCommand(tool, trigger, object, ide, host);
  if (!command.run) return true;
  const QString commandLine = ToolCommandLineText(command);
  if (trigger == 6 || trigger == 7) {
    QString line = Language("Compiler", "BuildRunTool") + ": " + command.program;
    for (const QString& a : command.arguments) line += ' ' + a;
    host.BuildLogLine(line);
  }
  const os::ProcessOptions options = ProcessOf(command);
  const bool build = ide.buildMode;
  bool started = false;
  std::string reason;
  if (tool.Flags & kToolFlagWait) {
    bool maximized = false;
    if (!build) {
      if (tool.HideEditor) {
        maximized = host.MainWindowMaximized();
        host.HideMainWindow();
      } else {
        host.DisableMainWindow(true);
      }
    }
    os::ChildProcess child;
    started = child.start(options, &reason);
    if (started) {
      // Build mode simply blocks; the IDE waits in short steps so that its events run in between.
      if (build) child.wait();
      else
        while (!child.wait(10)) {
          host.FlushEvents();
          if (host.SessionEnding()) break;
        }
    }
    if (!build) {
      // Undone even when the start failed, or the window would stay hidden or disabled.
      if (tool.HideEditor) host.ShowMainWindow(maximized);
      else host.DisableMainWindow(false);
    }
    // A tool that never ran changed nothing: a reload would only mark the source modified.
    if (started && !build && tool.ReloadSource != 0 && !command.toolFile.isEmpty())
      ReloadToolFile(tool, command.toolFile, ide.activeSource, host);
  } else {
    started = os::startDetached(options, &reason);
  }
  if (!started) host.StartFailed(tool, commandLine, QString::fromStdString(reason));
  // The source may have been closed during the wait, so its pointer is passed on only while it is
  // open.
  if (!build) host.BringMainWindowToFront(command.editorSource && host.IsSourceOpen(command.editorSource) ? command.editorSource : nullptr);
  return started;
}

bool RunToolsForTrigger(std::vector<ExternalTool> tools, int trigger, ToolObject object, int menuItem,
                        const QString& triggerFileName, ToolRunHost& host) {
  const ToolSelection selection = SelectToolsForTrigger(tools, trigger, menuItem, triggerFileName);
  for (int index : selection.tools) {
    // Checked before each tool, as the session may end during the wait of the one before.
    if (host.SessionEnding()) break;
    RunExternalTool(tools[size_t(index)], trigger, object, host);
  }
  return selection.clearsUnhandled;
}

}  // namespace tw::ide
