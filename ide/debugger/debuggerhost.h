// What the debugger asks of the rest of the IDE: the editors of open sources, the frame's
// status bar and windows, and the debug output window's gadgets. The program's host works on
// the window layer; tests record the calls.
#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>

#include "instances.h"
#include "preferences.h"

namespace tw::ide {

// The settings the debugger reads and the geometry its windows write back: the IDE's own
// record once it is set, else a record of defaults (tests).
Preferences& debuggerSettings();
void SetDebuggerPreferences(Preferences* prefs);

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
  // The first line from `line` on with breakpoint marker 15, -1 when none.
  virtual int FindNextBreakpoint(SourceFile& source, int line) = 0;

  // The frame.
  virtual void ShowStatusMessage(const QString& text, int displayMs) = 0;
  virtual void UpdateDebuggerMenuStates() {}
  virtual void BringMainWindowToFront() {}
  // Whether the page comes from a server the IDE started.
  virtual bool IsIdeServerPage(const QUrl& page) = 0;
  virtual int ShowMessage(const QString& title, const QString& text, int flags) = 0;
  // A line of text from the user; empty when cancelled.
  virtual QString InputRequester(const QString& title, const QString& text, const QString& value) { return {}; }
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
  // A debugger window at its place (inner size), invisible, with system menu, minimise,
  // maximise and size boxes; 0 when it cannot open.
  virtual int OpenDebuggerWindow(int x, int y, int width, int height, bool maximized, const QString& title) = 0;
  // A small dialog of fixed size: system menu and minimise box only.
  virtual int OpenFixedDebuggerWindow(int x, int y, int width, int height, const QString& title) {
    return OpenDebuggerWindow(x, y, width, height, false, title);
  }
  virtual void ShowWindow(int window) {}
  virtual void BringWindowToFront(int window) {}
  virtual void SetWindowStayOnTop(int window, bool onTop) {}
  virtual void AddShortcut(int window, int key, int menuItem) {}
  virtual void RemoveShortcut(int window, int key) {}
  // The debug output window's gadgets in its new window; false when they cannot be made.
  virtual bool CreateDebugOutputGadgets(DebuggerInstance& instance, int window) = 0;
  virtual void UpdateDebugOutputTexts(DebuggerInstance& instance) {}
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
