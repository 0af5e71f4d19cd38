// The IDE's fixed start-up order, its main loop and event dispatch, and the orderly shutdown.
// Every step is a named hook of IdeHooks; the sequence decides the order and the conditions,
// the hooks do the work. Hooks of subsystems that are not built yet do nothing, which the
// default implementations say.
#pragma once
#include <QString>
#include <QStringList>

namespace tw::ide {

// What the sequence reads to decide its conditions; hooks fill it as the run goes on.
struct StartupState {
  // Command line.
  bool buildMode = false;
  int startLine = -1;
  QStringList filesToOpen;
  // Preferences.
  bool runOnce = true;
  bool noSplashScreen = false;
  bool isWindowMaximized = true;
  bool autoReload = true;
  QString defaultProject;
  QString openedProject;
  QStringList filesToReopen;
  bool autoHide = false;
  bool memorizeWindow = true;
  // Run-time state.
  bool splashInUse = false;
  bool buildSucceeded = false;
  bool projectOpen = false;
  QString projectFile;
  int openSources = 0;         // not counting the project information tab
  bool errorLogShown = true;
  bool toolsPanelExpanded = true;
  bool toolsPanelHasTools = false;
  int quitRequested = 0;
  int handOverExitCode = 0;  // the process's code after a hand-over
  bool shutdownDone = false;
  bool sessionEnding = false;  // SIGTERM or SIGHUP: the main loop ends without a question
};

enum class StartupResult { RunMainLoop, Exit };

class IdeHooks {
 public:
  virtual ~IdeHooks() = default;
  StartupState state;

  // Called with the step's name before each step; tests record the order here.
  virtual void trace(const QString& step) {}

  // Initialising (no window, no file, no preference known).
  virtual void ClearProcessState() {}
  virtual void RegisterWindowAndGadgetNames() {}
  virtual void SetDefaultFontNames() {}
  virtual void CreateSharedCollections() {}
  virtual void FillFormDesignerTables() {}      // form designer: not built yet
  virtual void SetupTabBarSettings() {}
  virtual void StartTabRepeatThread() {}
  virtual void RegisterLibraryViewerEntries() {}  // the debugger's four built-in viewer entries
  virtual void CreateActionAndEditorArrays() {}
  virtual void InstallCrashReport() {}
  virtual void CreateRemainingCollections() {}
  virtual void RegisterTools() {}
  virtual void FillBlockKeywordTable() {}
  // Configured.
  virtual void ParseCommandLine() {}
  virtual void OpenBuildConsole() {}
  virtual void PrepareEnvironment() {}
  virtual void LoadActionTable() {}
  virtual void InitKeywordTables() {}           // editor: not built yet
  virtual void LoadPreferences() {}
  virtual bool HandOverToRunningInstance(int startLine) { return false; }
  virtual void ReleaseSystemHandles() {}
  virtual void LoadLanguage() {}
  virtual void StartCompiler() {}               // compiler interface: not built yet
  // Splash.
  virtual void OpenSplashScreen() {}
  virtual void LoadThemeImages() {}             // themes: not built yet
  virtual void LoadTools() {}                   // external tools: not built yet
  virtual void ScanHelpDirectory() {}           // help tool: not built yet
  virtual void FlushEvents() {}
  // Building.
  virtual void BuildTargetsFromCommandLine() {}  // builds: not built yet
  virtual void StopCompiler() {}                // compiler interface: not built yet
  virtual void DeleteRegisteredTempFiles() {}
  virtual void DeleteTemporaryBuildFiles() {}   // compiler interface: not built yet
  virtual void CloseBuildConsole() {}
  // Creating the GUI.
  virtual bool CreateMainGui() { return true; }
  virtual void ShowMessage(const QString& title, const QString& text, int flags) {}
  virtual void CreateAutoCompleteWindow() {}    // editor: not built yet
  virtual void EnsureMainWindowVisible() {}
  virtual void ShowMainWindow(bool maximized) {}
  virtual void UpdateFileMonitorTimer() {}
  virtual void ApplyErrorLogHeight() {}         // splitter position, or the remembered height
  virtual void ApplyToolsPanelWidth() {}
  virtual void CollapseToolsPanel() {}
  virtual void OpenHistoryDatabase() {}         // history: not built yet
  virtual bool IsProjectFile(const QString& file) { return false; }  // projects: not built yet
  virtual bool LoadProject(const QString& file) { return false; }    // projects: not built yet
  virtual void LoadSourceFile(const QString& file) {}                // files: not built yet
  virtual int GetLineCount() { return 0; }      // editor: not built yet
  virtual void GoToLine(int line, int context) {}  // editor: not built yet
  virtual void NewSource() {}                   // files: not built yet
  virtual void RecordHistoryEvent(int kind) {}  // history: not built yet
  // Settling.
  virtual void CloseSplashScreen() {}
  virtual void AskForScreenReaderMode() {}
  virtual void RunToolsForTrigger(int trigger) {}  // external tools: not built yet
  virtual void WarnCrashedSessions() {}         // history: not built yet
  virtual void WaitCompilerReady() {}           // compiler interface: not built yet
  virtual void RunUpdateCheckWhenDue() {}       // update check: not built yet
  virtual void AddWelcomeLine() {}
  // Main loop.
  virtual int WaitWindowEvent() { return 0; }
  virtual int EventWindow() { return 0; }
  virtual int MainWindowEvents(int event) { return 0; }
  virtual void WindowEvents(int window, int event) {}  // the handler of a numbered window
  virtual void FormDesignerEvents(int event) {}  // form designer: not built yet
  virtual bool HandleRunOnceMessage(int event) { return false; }
  virtual bool OnDebuggerWindowMenu(int window, int event) { return false; }      // debugger: not built yet
  virtual bool DispatchDebuggerWindowEvent(int window, int event) { return false; }  // debugger: not built yet
  virtual bool IsToolWindow(int window) { return false; }
  virtual void ToolWindowEvents(int window, int event) {}
  virtual void HandlePendingEditorClick() {}    // editor: not built yet
  // Shutdown. At a session end nobody is asked: modified sources are kept for the next start.
  virtual void KeepRecoveryCopies() {}
  virtual void CloseProject() {}
  // The project open now into projectOpen and projectFile; and the preference kept when the
  // default project failed to load.
  virtual void ReadOpenProject() {}
  virtual void ClearDefaultProject() {}
  virtual void RecordCloseHistoryForAll() {}    // history: not built yet
  virtual bool IsWindowOpen(int window) { return false; }
  virtual void DestroyPanelTools() {}
  virtual void CloseToolWindows() {}
  virtual void StoreMainWindowGeometry() {}
  virtual void StoreErrorLogHeight() {}
  virtual void StoreToolsPanelWidth() {}
  virtual void CloseMainWindow() {}
  virtual void EndHistorySession() {}           // history: not built yet
  virtual void EndAllDebuggerInstances() {}     // debugger: not built yet
  virtual void UnloadLibraryViewerPlugins() {}  // the debugger's viewer plug-ins
  virtual void StopWorkerThreads() {}
  virtual void SavePreferences() {}
};

// The start-up sequence up to the main loop. With Exit, exitCode holds the process's code.
StartupResult RunStartup(IdeHooks& hooks, int& exitCode);
// Routes one event: 0 for no event, 1 for a consumed hand-over message, else the event.
int DispatchEvent(IdeHooks& hooks, int event);
// Waits and dispatches until the main window's handler asks to quit; then shuts down.
int RunMainLoop(IdeHooks& hooks);
void ShutdownIde(IdeHooks& hooks);

// The secondary windows that shutdown closes through their own handlers, in order.
extern const int kShutdownClosedWindows[14];

}  // namespace tw::ide
