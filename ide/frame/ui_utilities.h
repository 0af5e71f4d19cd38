// The shared helpers that need the window layer: the IDE's one message box, the event flush
// of long operations, and window and gadget helpers.
#pragma once
#include <QString>
#include <cstdint>
#include <functional>

namespace tw::ide {

// Hooks the rest of the frame fills in as it is built.
struct FrameHooks {
  std::function<void()> closeSplashScreen;
  // Dispatches one event taken from the queue (the main loop's dispatcher).
  std::function<void(int event)> dispatchEvent;
  std::function<void()> handlePendingEditorClick;
  // The wait of a command that waits inside the main loop (a compile); empty: the window
  // layer's own. The test steps run in it.
  std::function<int(int timeoutMs)> waitWindowEvent;
  // Prepares an editor gadget as a read-only view.
  std::function<void(int gadget, bool lineNumbers)> setupReadOnlyEditor;
  QString webBrowser;  // the preference: empty opens URLs with the system's handler
};
FrameHooks& frameHooks();

// Flags: 0 OK, 4 Yes/No, 16 error, 33 OK/Cancel, 35 Yes/No/Cancel, 36 Yes/No question,
// 48 warning, 52 Yes/No warning, 64 information, 68 Yes/No information.
// Result: 1 OK, 2 Cancel, 6 Yes, 7 No.
int ShowMessage(const QString& title, const QString& text, int flags);
void FlushEvents();

void EnsureWindowVisible(int window);
void BringWindowToFront(int window);
void ForceWindowToForeground(int window);
void SetWindowStayOnTop(int window, bool onTop);
void MaximizeWindow(int window);
bool IsWindowMaximized(int window);
bool IsWindowMinimized(int window);
void LockWindowUpdates(int window);
void UnlockWindowUpdates(bool redraw = true);

void DisableGadgetRedraw(int gadget);
void EnableGadgetRedraw(int gadget);
void RedrawGadget(int gadget);
void ScrollGadgetToEnd(int gadget);
void SelectAllAndFocus(int gadget);
void DisableGadgetAndClear(int gadget, int state);
void RemoveGadgetNow(int gadget);
int RequiredWidth(int gadget);
int RequiredHeight(int gadget);
int TextHeight(int gadget);
int PanelItemWidth(int panel);
int PanelItemHeight(int panel);
int FindGadgetItemByData(int gadget, std::intptr_t data);
// The sort arrow on one column of a list's header (up for +1, down otherwise); column -1
// removes it.
void SetColumnSortIndicator(int gadget, int column, int direction);
// An extent scaled by the desktop's DPI factor (96 DPI is 1).
int DesktopScaledX(int x);
int DesktopScaledY(int y);
void AddToComboHistory(int gadget, int historySize);
int CreateOutputScintilla(int gadget, int x, int y, int w, int h, bool lineNumbers);
std::intptr_t ImageHandleOrNull(int image);
bool IsModifierKeyDown(int modifier);

void OpenWebBrowser(const QString& url);
void OpenWithShell(const QString& pathOrUrl);

}  // namespace tw::ide
