// What the debugger asks of the rest of the IDE: the editors of open sources, the frame's
// status bar and windows, and the debug output window's gadgets. The program's host works on
// the window layer; tests record the calls.
#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>

#include "instances.h"

namespace tw::ide {

// The preferences of group "Debugger" (and Global/DisplayFullPath) that the debugger reads;
// LogTimeStamp is the error log's.
struct DebuggerSettings {
  int KillOnError = 1;  // 1 at every start
  int KeepErrorMarks = 1;
  int MemorizeWindows = 1;
  int StayOnTop = 1;
  int AutoBringToTop = 0;
  int DisplayFullPath = 0;
  int DebugWindowX = 50, DebugWindowY = 50, DebugWindowWidth = 300, DebugWindowHeight = 300;
  int DebugWindowMaximize = 0;
};
DebuggerSettings& debuggerSettings();

// A window's place as the close handler stores it.
struct DebuggerWindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool maximized = false, minimized = false;
};

class DebuggerHost {
 public:
  virtual ~DebuggerHost() = default;
  virtual std::int64_t NowSeconds() = 0;  // the current date

  // Editors. Lines are 0-based unless a name says otherwise.
  virtual int LineCount(SourceFile& source) = 0;
  virtual void AddMarker(SourceFile& source, int line, int marker) = 0;
  virtual void DeleteMarker(SourceFile& source, int line, int marker) = 0;
  virtual void DeleteAllMarkers(SourceFile& source, int marker) = 0;
  virtual void RedrawEditor(SourceFile& source) {}
  virtual void GoToLine(int line1, int context) = 0;  // the active source
  virtual void FocusEditor() {}
  // Opens the file or switches to its tab; true when it is the active source afterwards.
  virtual bool LoadSourceFile(const QString& path) = 0;
  virtual void ApplyReadOnlyAppearance(SourceFile& source, bool readOnly) {}

  // The frame.
  virtual void ShowStatusMessage(const QString& text, int displayMs) = 0;
  virtual void UpdateDebuggerMenuStates() {}
  virtual void BringMainWindowToFront() {}
  // Whether the page comes from a server the IDE started.
  virtual bool IsIdeServerPage(const QUrl& page) = 0;
  virtual int ShowMessage(const QString& title, const QString& text, int flags) = 0;
  // Empty: cancelled. chosenPattern: the pattern the user picked.
  virtual QString SaveFileRequester(const QString& title, const QString& file, const QString& pattern,
                                    int& chosenPattern) = 0;
  virtual void SetClipboardText(const QString& text) = 0;
  virtual bool FileExists(const QString& path) = 0;
  // Atomic; false (with the old file kept) on failure.
  virtual bool WriteFile(const QString& path, const QByteArray& bytes) = 0;

  // Debugger windows.
  virtual bool IsWindow(int window) = 0;
  virtual void CloseWindow(int window) = 0;
  virtual void HideWindow(int window) = 0;
  virtual void RaiseWindow(int window) {}
  virtual DebuggerWindowGeometry WindowGeometry(int window) = 0;
  // The debug output window: its window and gadgets, created hidden; 0 when it cannot open.
  virtual int OpenDebugOutputWindow(DebuggerInstance& instance) = 0;
  // Shown without activation, moved onto a desktop, then activated (or only raised).
  virtual void ShowDebugOutputWindow(DebuggerInstance& instance, bool bringToFront) = 0;
  virtual void LayoutDebugOutputWindow(DebuggerInstance& instance) {}
  virtual void AppendOutputLine(DebuggerInstance& instance, const QString& line) = 0;
  virtual void ClearOutput(DebuggerInstance& instance) = 0;
  virtual QStringList OutputLines(DebuggerInstance& instance) = 0;
  virtual int EventGadget() { return 0; }  // of the event being handled
};

// The host every debugger operation talks to; none until the IDE (or a test) sets one.
DebuggerHost* debuggerHost();
void SetDebuggerHost(DebuggerHost* host);

}  // namespace tw::ide
