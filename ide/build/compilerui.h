// The IDE's side of the compiler interface: the compile window #WINDOW_Compiler, the host
// that shows the compiler's messages in the IDE, and the compile commands of the main menu.
#pragma once
#include "runservice.h"
#include "compilerequest.h"
#include "compilerprocess.h"
#include "replies.h"
#include "preferences.h"
#include "services/compilerservice.h"

#include <QString>
#include <functional>
#include <vector>

namespace tw::ide {

struct CompileTarget;

// The settings record the compile commands read (JDK, ShowCompilerProgress, DisplayErrorWindow,
// AutoClearLog, AutoSave, AutoSaveAll, SaveSettingsMode); the compile window's Details writes
// ShowCompilerProgress into it. The record's defaults until the IDE gives its own.
Preferences& buildPreferences();
void SetBuildPreferences(Preferences* prefs);

// An external tool as the compiler options window lists it.
struct SourceTool {
  QString name;
  int trigger = 0;
  bool deactivated = false;
};

// What the other subsystems give the compile commands; each is filled as they are built.
struct BuildHooks {
  std::function<CompileTarget*()> activeSource;              // none: not a code source
  std::function<bool(const QString& path)> saveSourceCopy;
  std::function<void(const QString& file, int line)> showErrorPosition;  // open, go to, select
  std::function<void()> focusEditor;
  std::function<void(const QString& text)> addErrorLogLine;  // to the active source's log
  std::function<void()> clearErrorLog;
  std::function<void()> saveSourcesBeforeCompile;
  std::function<bool()> saveActiveSource;
  std::function<bool()> saveActiveSourceAs;  // false when cancelled
  std::function<void()> setActiveSourceModified;
  std::function<CompileTarget*(const QString& path)> openSource;
  // Opened in the IDE when it is not (the active source stays), then its record.
  std::function<CompileTarget*(const QString& path)> loadSource;
  std::function<void(CompileTarget&)> markSourceCounted;
  std::function<void(int trigger, CompileTarget&)> runToolsForTrigger;
  std::function<void(CompileTarget&, int compiled)> runCompiledApp;  // Part of the run commands
  std::function<void()> openWarningsWindow;
  std::function<void(int line, const QStringList& lines)> openMacroErrorWindow;
  std::function<bool()> focusMacroErrorWindow;  // false when it is not open
  std::function<void()> compilerReadyRefresh;   // lists, styles and rescans after a start
  std::function<void(const QString& versionText)> defaultCompilerReady;  // the history's session version
  std::function<void()> refreshProjectInfo;
  std::function<void(const QString& text, int data)> addBuildLogLine;
  std::function<bool()> buildWindowOpen;
  std::function<void()> buildAllTargets;
  std::function<void(int index)> buildSingleTarget;
  std::function<std::vector<SourceTool>()> sourceTools;  // the source-specific ones
  std::function<bool()> activeSourceInProject;
  std::function<void()> updateDebuggerMenu;
  std::function<void()> rebuildMainMenu;
  std::function<void()> openProjectOptions;
  std::function<void(bool project, int target)> openCompilerOptions;
  std::function<bool()> compilerOptionsOpen;
  std::function<void(CompileTarget& target, bool project)> openCreateApp;
  std::function<void()> createAppForActiveSource;
  std::function<bool()> projectTabActive;
  std::function<void()> regenerateFormSource;   // form designer: a named operation
};
BuildHooks& buildHooks();

// The warnings of the last IDE compile.
std::vector<CompilerWarning>& CompilerWarnings();

void OpenCompilerWindow();
void CloseCompilerWindow();
void AddCompilerWindowLine(const QString& text);
void CompilerWindowEvents(int event);

// The host of the IDE and the output of an IDE compile.
CompilerHost& ideCompilerHost();
CompileOutput& ideCompileOutput();
CompileRequestHost& ideCompileRequests();

// The fields of a compile target that a run reads.
RunTarget RunTargetOf(const CompileTarget& target);

// The compiler service the main window and the start-up call.
class IdeCompilerService : public RunService {
 public:
  explicit IdeCompilerService(Services& services) : RunService(services) {}
  bool IsCompilerReady() override;
  bool IsCompilerBusy() override;
  TargetView ActiveCompileTarget() override;
  void SetForceDebugger(int on, int off) override;
  void StartCompiler() override;
  void StopCompiler() override;
  void WaitCompilerReady() override;
  void DeleteTemporaryBuildFiles() override;
  void CompileRunActiveSource(int check) override;
  void CompileRunProjectTarget(int check) override;
  void RunProjectTarget() override;
  void BuildAllTargets() override;
  void BuildSingleTarget(int target) override;
  int TargetStateImage(int target) override;
  void OpenCompilerOptionsWindow(int project, int target) override;
  bool IsCompilerOptionsWindowOpen() override;
  void OpenCreateAppWindow(int target, int flag) override;
  void CreateAppForActiveSource() override;
  void RestartCompiler(int quiet) override;
  void RefillErrorLog() override;
  void UpdateErrorLogActions() override;
  RunTarget ActiveRunTarget() override;

 private:
  DebuggerChoice debugger_;
};

}  // namespace tw::ide
