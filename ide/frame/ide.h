// The Tarnwick program's start-up hooks: what this frame builds itself, and a named hook that
// does nothing for every subsystem that is not built yet.
#pragma once
#include "commandline.h"
#include "debuggerhost.h"
#include "formmodel.h"
#include "mainwindow.h"
#include "runservice.h"
#include "services/services.h"
#include "sources.h"
#include "preferences.h"
#include "startup.h"
#include "startuptables.h"
#include "teststeps.h"
#include "qv.h"
#include "runoncechannel.h"
#include "updatewindow.h"

#include <span>
#include <vector>

#include <QStringList>
#include <memory>

namespace tw::ide {

// SIGTERM and SIGHUP (a log-off) only mark the session's end for the main loop. Set before
// anything else of the program runs; more calls change nothing.
void CatchSessionEnd();

class SourceFilesService;

class TarnwickIde : public IdeHooks {
 public:
  TarnwickIde(int argc, char** argv);
  ~TarnwickIde() override;

  CommandLine commandLine;
  Preferences prefs;
  PreferenceFile prefsFile;  // as read: the neighbours read their keys from it too
  PreferencesEnvironment prefsEnvironment;
  QString programPath;
  QString compilerVersionText;
  int loadedWidth = 0, loadedHeight = 0;
  // Start-up's registrations, read by the subsystems that come later.
  std::span<const ToolRegistration> registeredTools;
  std::span<const BlockKeyword> blockKeywords;
  std::span<const ActionRow> actions;
  std::span<const form::GadgetKind> formKinds;
  // The neighbours that are not built yet answer through their do-nothing services.
  Services services;
  FileSettings fileSettings;

  void trace(const QString& step) override;

  void RegisterWindowAndGadgetNames() override;
  void FillFormDesignerTables() override { formKinds = form::GadgetKinds(); }
  void SetupTabBarSettings() override;
  void StartTabRepeatThread() override;
  void StopWorkerThreads() override;
  void InstallCrashReport() override;
  void RegisterTools() override;
  void FillBlockKeywordTable() override;
  void LoadActionTable() override;
  void InitKeywordTables() override { services.editor->InitKeywordTables(); }
  void StartCompiler() override;
  void LoadThemeImages() override;
  void LoadTools() override {}  // with the files service, in ConnectToolRuns
  void ScanHelpDirectory() override;
  void StopCompiler() override { services.compiler->StopCompiler(); }
  void DeleteTemporaryBuildFiles() override { services.compiler->DeleteTemporaryBuildFiles(); }
  void CreateAutoCompleteWindow() override { services.editor->CreateAutoCompleteWindow(); }
  void OpenHistoryDatabase() override { services.files->OpenHistoryDatabase(); }
  bool IsProjectFile(const QString& file) override { return services.files->IsProjectFile(file) != 0; }
  bool LoadProject(const QString& file) override;
  void LoadSourceFile(const QString& file) override {
    // A refused file asks at the start: a test answers through its step file's first answer steps.
    if (!testSteps_) {
      loadTestSteps();
      runAnswerStepsNow();
      onlyStartAnswersRun_ = true;
    }
    services.files->LoadSourceFile(file, 1, 1);
    state.openSources = services.files->OpenSourceCount();
  }
  int GetLineCount() override { return services.editor->GetLineCount(); }
  void GoToLine(int line, int context) override { services.editor->GoToLine(line, context); }
  void NewSource() override { services.files->NewSource("", 1); }
  void RecordHistoryEvent(int kind) override { services.files->RecordHistoryEvent(kind); }
  void RunToolsForTrigger(int trigger) override { services.files->RunToolsForTrigger(trigger, 0); }
  void WarnCrashedSessions() override;
  void KeepRecoveryCopies() override { services.files->KeepRecoveryCopies(); }
  void WaitCompilerReady() override { services.compiler->WaitCompilerReady(); }
  void FormDesignerEvents(int event) override {
    services.formDesigner->FormDesignerEvents(event, qv::EventGadget(), qv::EventType());
  }
  bool OnDebuggerWindowMenu(int window, int event) override {
    return services.debugger->OnDebuggerWindowMenu(window, event) != 0;
  }
  bool DispatchDebuggerWindowEvent(int window, int event) override {
    return services.debugger->DispatchDebuggerWindowEvent(window, event) != 0;
  }
  void HandlePendingEditorClick() override { services.editor->HandlePendingEditorClick(); }
  void CloseProject() override { services.files->CloseProject(1); }
  void ReadOpenProject() override {
    const ProjectView project = services.files->Project();
    state.projectOpen = project.open;
    state.projectFile = project.open ? project.file : QString();
  }
  void ClearDefaultProject() override { prefs.DefaultProject.clear(); }
  void RecordCloseHistoryForAll() override { services.files->RecordCloseHistoryForAll(); }
  void EndHistorySession() override { services.files->EndHistorySession(); }
  void EndAllDebuggerInstances() override { services.debugger->EndAllDebuggerInstances(); }
  void RegisterLibraryViewerEntries() override { services.debugger->RegisterLibraryViewerEntries(); }
  void UnloadLibraryViewerPlugins() override { services.debugger->UnloadLibraryViewerPlugins(); }
  void ParseCommandLine() override;
  void PrepareEnvironment() override;
  void LoadPreferences() override;
  bool HandOverToRunningInstance(int startLine) override;
  bool HandleRunOnceMessage(int event) override;
  // After the preferences change: the instance lock follows RunOnce.
  void UpdateRunOnceMutex();
  // The subsystems' copies of the record's settings.
  void FillSubsystemSettings();
  // After Apply of the preferences window: everything that depends on the settings, in effect at once.
  void ApplyPreferencesEffects();
  void LoadLanguage() override;
  void OpenSplashScreen() override;
  void FlushEvents() override;
  void BuildTargetsFromCommandLine() override;
  void DeleteRegisteredTempFiles() override;
  bool CreateMainGui() override;
  void ConnectToolRuns(class SourceFilesService& files);
  void ShowMessage(const QString& title, const QString& text, int flags) override;
  void EnsureMainWindowVisible() override;
  void ShowMainWindow(bool maximized) override;
  void UpdateFileMonitorTimer() override;
  void ApplyErrorLogHeight() override;
  void ApplyToolsPanelWidth() override;
  void CollapseToolsPanel() override;
  void CloseSplashScreen() override;
  void AskForScreenReaderMode() override;
  // 1 when the desktop reports a running screen reader.
  virtual int IsScreenReaderActive();
  void AddWelcomeLine() override;
  void RunUpdateCheckWhenDue() override;
  UpdateCheck* updateCheck() { return update_.get(); }
  // The IDE's own compiler's version text, once it answered; before, the default.
  QString defaultCompilerVersionText() const;
  int WaitWindowEvent() override;
  int EventWindow() override;
  int MainWindowEvents(int event) override;
  bool IsWindowOpen(int window) override;
  void WindowEvents(int window, int event) override;
  void StoreMainWindowGeometry() override;
  void StoreErrorLogHeight() override;
  void StoreToolsPanelWidth() override;
  void CloseMainWindow() override;
  void SavePreferences() override;
  void DestroyPanelTools() override { services.tools->DestroyPanelTools(); }
  void CloseToolWindows() override { services.tools->CloseToolWindows(); }
  bool IsToolWindow(int window) override { return services.tools->IsToolWindow(window); }
  void ToolWindowEvents(int window, int event) override { services.tools->ToolWindowEvents(window, event); }

 private:
  void ensureApplication();
  void endSession();
  void loadTestSteps();
  void connectFormDesigner(SourceFilesService& files);
  void runStepsNow();  // the steps that need no event loop, up to the first that waits
  void runAnswerStepsNow();  // the leading answer steps only
  [[noreturn]] void failTestSteps(const QString& message);
  std::unique_ptr<TestSteps> testSteps_;
  int argc_;
  char** argv_;
  bool splashClosed_ = false;
  bool applicationReady_ = false;
  bool firstWait_ = true;
  bool onlyStartAnswersRun_ = false;
  bool mainLoopRunning_ = false;
  std::unique_ptr<RunOnceChannel> runOnce_;
  std::unique_ptr<UpdateCheck> update_;
  bool traceSteps_ = false;
  std::unique_ptr<MainWindow> main_;
  RunService* run_ = nullptr;  // the compiler service, owned by `services`
  std::unique_ptr<DebuggerHost> debuggerHost_;
};

}  // namespace tw::ide
