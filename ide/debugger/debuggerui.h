// The debugger in the running IDE: its host over the window layer and the editors, the debug
// output window's gadgets, and the service the main window and the run command call.
#pragma once
#include <QString>
#include <QUrl>

#include <functional>

#include "debuggerhost.h"
#include "debuggerwindows.h"
#include "services/debuggerservice.h"

namespace tw::ide {

// The frame's parts that the host reaches through the IDE's own objects.
struct DebuggerFrameHooks {
  std::function<void(const QString& text, int displayMs)> showStatusMessage;
  std::function<void()> updateDebuggerMenuStates;
  std::function<bool(const QString& file)> loadSourceFile;  // open or switch to the tab
  std::function<bool(const QUrl& page)> isIdeServerPage;
};

class IdeDebuggerHost : public DebuggerHost {
 public:
  explicit IdeDebuggerHost(DebuggerFrameHooks hooks) : hooks_(std::move(hooks)) {}
  std::int64_t NowSeconds() override;
  int LineCount(SourceFile& source) override;
  void AddMarker(SourceFile& source, int line, int marker) override;
  void DeleteMarker(SourceFile& source, int line, int marker) override;
  void DeleteAllMarkers(SourceFile& source, int marker) override;
  void RedrawEditor(SourceFile& source) override;
  void GoToLine(int line1, int context) override;
  void FocusEditor() override;
  bool LoadSourceFile(const QString& path) override;
  int FindNextBreakpoint(SourceFile& source, int line) override;
  void ShowStatusMessage(const QString& text, int displayMs) override;
  void UpdateDebuggerMenuStates() override;
  void BringMainWindowToFront() override;
  bool IsIdeServerPage(const QUrl& page) override;
  int ShowMessage(const QString& title, const QString& text, int flags) override;
  QString InputRequester(const QString& title, const QString& text, const QString& value) override;
  QString SaveFileRequester(const QString& title, const QString& file, const QString& pattern,
                            int& chosenPattern) override;
  void SetClipboardText(const QString& text) override;
  bool FileExists(const QString& path) override;
  bool WriteFile(const QString& path, const QByteArray& bytes) override;
  bool IsWindow(int window) override;
  void CloseWindow(int window) override;
  void HideWindow(int window) override;
  void RaiseWindow(int window) override;
  DebuggerWindowGeometry WindowGeometry(int window) override;
  int OpenDebuggerWindow(int x, int y, int width, int height, bool maximized, const QString& title) override;
  int OpenFixedDebuggerWindow(int x, int y, int width, int height, const QString& title) override;
  void ShowWindow(int window) override;
  void BringWindowToFront(int window) override;
  void SetWindowStayOnTop(int window, bool onTop) override;
  void AddShortcut(int window, int key, int menuItem) override;
  void RemoveShortcut(int window, int key) override;
  bool CreateDebugOutputGadgets(DebuggerInstance& instance, int window) override;
  void UpdateDebugOutputTexts(DebuggerInstance& instance) override;
  void ShowDebugOutputWindow(DebuggerInstance& instance, bool bringToFront) override;
  void LayoutDebugOutputWindow(DebuggerInstance& instance) override;
  void AppendOutputLine(DebuggerInstance& instance, const QString& line) override;
  void ClearOutput(DebuggerInstance& instance) override;
  QStringList OutputLines(DebuggerInstance& instance) override;
  int EventGadget() override;

 private:
  DebuggerFrameHooks hooks_;
};

// The title, button texts and layout again, after a change of the language.
void UpdateDebugOutputTexts(DebuggerInstance* instance);

// Binds OnSizeWindowEvent to every window's size events; a second call replaces the binding.
// It runs as each event is taken from the queue.
void BindSizeWindowEvent(SizeEventRoutes routes);

class IdeDebuggerService : public DebuggerService {
 public:
  IdeDebuggerService();
  DebuggerView GetDebuggerOfSource() override;
  void StopProgram() override;
  void ContinueProgram() override;
  void DebuggerStep() override;
  void DebuggerStepX() override;
  void DebuggerStepOver() override;
  void DebuggerStepOut() override;
  void ToggleBreakpoint(int line) override;
  void ClearAllBreakpoints() override;
  void ClearDebuggerMarkers() override;
  void ClearDebuggerMarkersOfAllSources() override;
  void EnsureWebViewInstance() override;
  void OpenDebuggerWindow(const char* operation) override;
  void EndAllDebuggerInstances() override;
  void RegisterLibraryViewerEntries() override;
  void UnloadLibraryViewerPlugins() override;
  int OnDebuggerWindowMenu(int window, int event) override;
  int DispatchDebuggerWindowEvent(int window, int event) override;
  void AfterPreferencesChange(const std::function<void()>& takeOver) override { ApplyDebuggerPreferences(takeOver); }
};

}  // namespace tw::ide
