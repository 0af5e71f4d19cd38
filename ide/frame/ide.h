// The Tarnwick program's start-up hooks: what this frame builds itself, and a named hook that
// does nothing for every subsystem that is not built yet.
#pragma once
#include "commandline.h"
#include "mainwindow.h"
#include "run.h"
#include "startprefs.h"
#include "startup.h"
#include "startuptables.h"

#include <span>
#include <vector>

#include <QStringList>
#include <memory>

namespace tw::ide {

class TarnwickIde : public IdeHooks {
 public:
  TarnwickIde(int argc, char** argv);
  ~TarnwickIde() override;

  CommandLine commandLine;
  FramePreferences prefs;
  PreferenceFile prefsFile;
  QString programPath;
  QString compilerVersionText;
  int loadedWidth = 0, loadedHeight = 0;
  // Start-up's registrations, read by the subsystems that come later.
  std::span<const ToolRegistration> registeredTools;
  std::span<const BlockKeyword> blockKeywords;
  std::span<const ActionRow> actions;
  std::vector<ToolbarEntry> toolbarLayout;

  void trace(const QString& step) override;

  void RegisterWindowAndGadgetNames() override;
  void SetupTabBarSettings() override;
  void InstallCrashReport() override;
  void RegisterTools() override;
  void FillBlockKeywordTable() override;
  void LoadActionTable() override;
  void ParseCommandLine() override;
  void PrepareEnvironment() override;
  void LoadPreferences() override;
  void LoadLanguage() override;
  void OpenSplashScreen() override;
  void FlushEvents() override;
  void BuildTargetsFromCommandLine() override;
  void DeleteRegisteredTempFiles() override;
  bool CreateMainGui() override;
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
  void DestroyPanelTools() override;
  void DeleteTemporaryBuildFiles() override;

  // Running compiled programs: their web servers, and the menu's run commands.
  std::unique_ptr<WebServerRegistry> webServers;
  RunHooks runHooks;
  void RunMenuCommand(int item);

 private:
  void ensureApplication();
  int argc_;
  char** argv_;
  bool splashClosed_ = false;
  bool applicationReady_ = false;
  bool firstWait_ = true;
  bool traceSteps_ = false;
  std::unique_ptr<MainWindow> main_;
};

}  // namespace tw::ide
