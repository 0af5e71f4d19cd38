// The configured external tools, their file, the file patterns of the tools that open files
// by extension, and which tools a trigger runs. No window: the runner and the tools windows
// stand on this.
#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

namespace tw::ide {

struct ExternalTool {
  QString Command;
  QString Arguments;
  QString WorkingDir;    // empty: the folder of the tool's file
  QString MenuItemName;
  int Shortcut = 0;      // 0 and -1: none
  QString ConfigLine;    // triggers 12 and 15: "ext1,ext2,..."
  int Trigger = 0;
  int Flags = 0;         // 1 wait, 2 hidden
  int ReloadSource = 0;  // 0 nothing, 1 into a new source, 2 into the current one
  int HideEditor = 0;
  int HideFromMenu = 0;
  int SourceSpecific = 0;
  int Deactivate = 0;
  friend bool operator==(const ExternalTool&, const ExternalTool&) = default;
};

constexpr int kMaxExternalTools = 100;      // what the tools window accepts
constexpr int kFirstToolMenuItem = 365;     // tool i owns menu event 365 + i
constexpr int kToolFlagWait = 1;
constexpr int kToolFlagHidden = 2;

// The triggers whose object is a file named by TriggerFileName.
bool IsFileTrigger(int trigger);

// Reads the tools file; a missing or unreadable file gives no tools. Past the hundredth tool
// none load (menu numbers after 465 belong to other commands), and a count that is no
// number allocates nothing.
std::vector<ExternalTool> LoadToolsFile(const QString& path);
// The file's bytes in the IDE's layout, tools in list order.
QByteArray ToolsFileBytes(const std::vector<ExternalTool>& tools);
// Replaces the file whole; on failure the old file stays and `error` says why.
bool SaveToolsFile(const QString& path, const std::vector<ExternalTool>& tools, QString* error = nullptr);

// One tool's pattern pair: "Name (*.a,*.b)|*.a;*.b|".
QString ToolPatternPair(const ExternalTool& tool);
// The pairs of every tool of trigger 12 or 15, in list order.
QString ToolsFilePatterns(const std::vector<ExternalTool>& tools);

// ",NAME_WITH_UNDERSCORES," of a source-specific tool.
QString SourceSpecificKey(const QString& menuItemName);
bool SourceEnablesTool(const QString& enabledTools, const QString& menuItemName);

// The tools one firing runs, as indexes into the list the caller walks (its own copy, so
// that nested runs cannot move it). object: the menu event number for trigger 0.
struct ToolSelection {
  std::vector<int> tools;
  bool clearsUnhandled = false;  // a file trigger's tool took the file
};
ToolSelection SelectToolsForTrigger(const std::vector<ExternalTool>& tools, int trigger, int menuItem,
                                    const QString& triggerFileName);

}  // namespace tw::ide
