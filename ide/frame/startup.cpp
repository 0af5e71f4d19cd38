#include "startup.h"

#include "numbers.h"

namespace tw::ide {

const int kShutdownClosedWindows[14] = {
    WINDOW_FileViewer, WINDOW_Find,        WINDOW_StructureViewer, WINDOW_Grep,     WINDOW_GrepOutput,
    WINDOW_EditTools,  WINDOW_AddTools,    WINDOW_Template,        WINDOW_MacroError, WINDOW_Warnings,
    WINDOW_Diff,       WINDOW_DiffDialog,  WINDOW_FileMonitor,     WINDOW_EditHistory,
};

// Names the step for the trace, then runs it.
#define STEP(name, ...) (hooks.trace(QStringLiteral(#name)), hooks.name(__VA_ARGS__))

StartupResult RunStartup(IdeHooks& hooks, int& exitCode) {
  StartupState& s = hooks.state;
  exitCode = 0;
  // Initialising: tables and collections only, no file read.
  STEP(ClearProcessState);
  STEP(RegisterWindowAndGadgetNames);
  STEP(SetDefaultFontNames);
  STEP(CreateSharedCollections);
  STEP(FillFormDesignerTables);
  STEP(SetupTabBarSettings);
  STEP(StartTabRepeatThread);
  STEP(RegisterLibraryViewerEntries);
  STEP(CreateActionAndEditorArrays);
  STEP(InstallCrashReport);
  STEP(CreateRemainingCollections);
  STEP(RegisterTools);
  STEP(FillBlockKeywordTable);
  // Configured.
  STEP(ParseCommandLine);
  if (s.buildMode) STEP(OpenBuildConsole);
  STEP(PrepareEnvironment);
  STEP(LoadActionTable);
  STEP(InitKeywordTables);
  STEP(LoadPreferences);
  if (s.runOnce && !s.buildMode && STEP(HandOverToRunningInstance, s.startLine)) {
    STEP(ReleaseSystemHandles);
    exitCode = s.handOverExitCode;
    return StartupResult::Exit;
  }
  STEP(LoadLanguage);
  STEP(StartCompiler);
  // Splash.
  s.splashInUse = !s.buildMode && !s.noSplashScreen;
  if (s.splashInUse) STEP(OpenSplashScreen);
  if (!s.buildMode) {
    STEP(LoadThemeImages);
    if (s.splashInUse) STEP(FlushEvents);
  }
  STEP(LoadTools);
  if (s.splashInUse) STEP(FlushEvents);
  STEP(ScanHelpDirectory);
  if (s.splashInUse) STEP(FlushEvents);
  if (s.buildMode) {
    STEP(BuildTargetsFromCommandLine);
    STEP(StopCompiler);
    STEP(DeleteRegisteredTempFiles);
    STEP(DeleteTemporaryBuildFiles);
    STEP(ReleaseSystemHandles);
    STEP(CloseBuildConsole);
    exitCode = s.buildSucceeded ? 0 : 1;
    return StartupResult::Exit;
  }
  // Creating the GUI.
  if (!STEP(CreateMainGui)) {
    STEP(ShowMessage, QStringLiteral("Tarnwick"), QStringLiteral("Critical Error! Can't create GUI!"), 0);
    // A start-up that cannot show its window has failed; the caller sees a non-zero code.
    exitCode = 1;
    return StartupResult::Exit;
  }
  for (int i = 0, n = s.splashInUse ? 3 : 1; i < n; ++i) STEP(FlushEvents);
  STEP(CreateAutoCompleteWindow);
  STEP(EnsureMainWindowVisible);
  STEP(ShowMainWindow, s.isWindowMaximized);
  STEP(FlushEvents);
  STEP(UpdateFileMonitorTimer);
  STEP(ApplyErrorLogHeight);
  STEP(ApplyToolsPanelWidth);
  if (s.autoHide || !s.toolsPanelHasTools) STEP(CollapseToolsPanel);
  STEP(OpenHistoryDatabase);

  // A project named on the command line is opened as the project, never as a source.
  QString commandLineProject;
  for (int i = 0; i < s.filesToOpen.size();) {
    if (STEP(IsProjectFile, s.filesToOpen[i])) {
      commandLineProject = s.filesToOpen.takeAt(i);
    } else {
      ++i;
    }
  }
  if (!commandLineProject.isEmpty()) s.projectOpen = STEP(LoadProject, commandLineProject) || s.projectOpen;
  if (!s.projectOpen) {
    if (!s.defaultProject.isEmpty()) {
      if (STEP(LoadProject, s.defaultProject)) s.projectOpen = true;
      else {
        s.defaultProject.clear();
        hooks.ClearDefaultProject();
      }
    } else if (s.autoReload && !s.openedProject.isEmpty()) {
      s.projectOpen = STEP(LoadProject, s.openedProject);
    }
  }
  s.openedProject.clear();
  if (s.autoReload)
    for (const QString& file : s.filesToReopen) {
      STEP(LoadSourceFile, file);
      STEP(FlushEvents);
    }
  s.filesToReopen.clear();
  for (const QString& file : s.filesToOpen) {
    STEP(LoadSourceFile, file);
    STEP(FlushEvents);
  }
  s.filesToOpen.clear();
  if (s.openSources > 0 && s.startLine > 0 && s.startLine < STEP(GetLineCount)) STEP(GoToLine, s.startLine, -5);
  if (s.openSources == 0) {
    STEP(NewSource);
    STEP(RecordHistoryEvent, 0);
  }
  // Settling.
  STEP(FlushEvents);
  STEP(CloseSplashScreen);
  STEP(FlushEvents);
  STEP(AskForScreenReaderMode);
  STEP(RunToolsForTrigger, 1);
  STEP(WarnCrashedSessions);
  STEP(WaitCompilerReady);
  STEP(RunUpdateCheckWhenDue);
  STEP(AddWelcomeLine);
  return StartupResult::RunMainLoop;
}

namespace {

// Windows with a handler of their own in the dispatch; 1, 22, 24 and 28 have none.
bool hasHandler(int window) {
  if (window >= WINDOW_About && window <= WINDOW_Form_Parent)
    return window != WINDOW_Help && window != WINDOW_DiffDirectory && window != WINDOW_EditHistoryShutdown;
  return window == 113 || window == 114 || window == 115;
}

}  // namespace

int DispatchEvent(IdeHooks& hooks, int event) {
  if (event == 0) return 0;
  if (STEP(HandleRunOnceMessage, event)) return 1;
  STEP(FormDesignerEvents, event);
  const int window = hooks.EventWindow();
  // The size callback lays these out as the event is taken from the queue.
  if (event == 13118 && (window == WINDOW_Main || window == WINDOW_FileViewer || window == WINDOW_MacroError))
    return event;
  if (window == WINDOW_Main) {
    hooks.state.quitRequested = STEP(MainWindowEvents, event);
  } else if (hasHandler(window)) {
    hooks.trace(QStringLiteral("WindowEvents %1").arg(window));
    hooks.WindowEvents(window, event);
  } else if (window == WINDOW_Startup || window == WINDOW_Help || window == WINDOW_DiffDirectory ||
             window == WINDOW_EditHistoryShutdown) {
    // No handler: only the form designer's hook saw it.
  } else if ((event == 13101 && STEP(OnDebuggerWindowMenu, window, event)) ||
             STEP(DispatchDebuggerWindowEvent, window, event)) {
  } else if (STEP(IsToolWindow, window)) {
    // A shortcut or a drop in a tool window acts as in the main window, quitting included.
    if (event == 13101 || event == 13106) hooks.state.quitRequested = STEP(MainWindowEvents, event);
    else STEP(ToolWindowEvents, window, event);
  }
  return event;
}

int RunMainLoop(IdeHooks& hooks) {
  StartupState& s = hooks.state;
  s.quitRequested = 0;
  while (s.quitRequested == 0 && !s.sessionEnding) {
    DispatchEvent(hooks, hooks.WaitWindowEvent());
    STEP(HandlePendingEditorClick);
  }
  // A quit that was agreed asked about every modified source already.
  if (s.quitRequested == 0) STEP(KeepRecoveryCopies);
  ShutdownIde(hooks);
  return 0;
}

void ShutdownIde(IdeHooks& hooks) {
  StartupState& s = hooks.state;
  if (s.shutdownDone) return;
  s.shutdownDone = true;
  STEP(RunToolsForTrigger, 2);
  hooks.ReadOpenProject();
  if (s.projectOpen) s.openedProject = s.projectFile;
  STEP(CloseProject);
  STEP(RecordCloseHistoryForAll);
  for (int window : kShutdownClosedWindows)
    if (hooks.IsWindowOpen(window)) {
      hooks.trace(QStringLiteral("WindowEvents %1").arg(window));
      hooks.WindowEvents(window, 13116);
    }
  STEP(DestroyPanelTools);
  STEP(CloseToolWindows);
  STEP(StoreMainWindowGeometry);
  STEP(StoreErrorLogHeight);
  STEP(StoreToolsPanelWidth);
  STEP(CloseMainWindow);
  STEP(EndHistorySession);
  STEP(EndAllDebuggerInstances);
  STEP(UnloadLibraryViewerPlugins);
  // The tab bar's repeat thread and a running update download end before the process does.
  STEP(StopWorkerThreads);
  STEP(SavePreferences);
  STEP(StopCompiler);
  STEP(DeleteRegisteredTempFiles);
  STEP(DeleteTemporaryBuildFiles);
  STEP(ReleaseSystemHandles);
}

}  // namespace tw::ide
