/*
 * Wraps the window layer and Qt in small helpers that take window and gadget numbers and look up
 * the widget behind them, many doing nothing when there is none. Where a helper needs the rest of
 * the frame, it goes through the callbacks in frameHooks(), which are tested before each call so
 * that helpers work before they are filled in. The window lock is shared state: one window at a
 * time has its updates off, and locking another releases the first.
 */
#include "ui_utilities.h"

#include "qv.h"
#include "scintilla.h"
#include "utilities.h"

#include <QAbstractScrollArea>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace tw::ide {

// A function-local static is built on first use, so the hooks can be filled in whatever the order
// of static initialisation.
FrameHooks& frameHooks() {
  static FrameHooks h;
  return h;
}

// Closes the splash screen before the box opens, cuts the text to 65534 characters and returns the
// button's number.
int ShowMessage(const QString& title, const QString& text, int flags) {
  if (frameHooks().closeSplashScreen) frameHooks().closeSplashScreen();
  return qv::MessageRequester(title, text.left(65534), flags);
}

// Each flushed event goes to the main dispatcher first, then any pending editor click is handled,
// before the next event is taken.
void FlushEvents() {
  qv::FlushWindowEvents([](int event) {
    if (frameHooks().dispatchEvent) frameHooks().dispatchEvent(event);
    if (frameHooks().handlePendingEditorClick) frameHooks().handlePendingEditorClick();
  });
}

// Leaves maximised and minimised windows alone. A window in its normal state is moved only if
// EnsureVisiblePosition finds a new place for its frame; qv::Ignore keeps its size.
void EnsureWindowVisible(int window) {
  QWidget* w = qv::windowWidget(window);
  if (!w || qv::GetWindowState(window) != qv::WindowNormal) return;
  std::vector<QRect> desktops;
  for (QScreen* s : QGuiApplication::screens()) desktops.push_back(s->geometry());
  QPoint to;
  if (EnsureVisiblePosition(w->frameGeometry(), desktops, to)) qv::ResizeWindow(window, to.x(), to.y(), qv::Ignore, qv::Ignore);
}

void BringWindowToFront(int window) {
  QWidget* w = qv::windowWidget(window);
  if (!w) return;
  qv::RestoreWindow(window);  // a window minimised from maximised comes back maximised
  w->show();
  w->raise();
  w->activateWindow();
}

void ForceWindowToForeground(int window) {
  BringWindowToFront(window);
  if (QWidget* w = qv::windowWidget(window)) w->update();
}

void SetWindowStayOnTop(int window, bool onTop) { qv::StickyWindow(window, onTop); }
void MaximizeWindow(int window) {
  QWidget* w = qv::windowWidget(window);
  if (!w) return;
  // A window manager maximises a window it manages: one never shown is shown and waited for
  // (at most a second), else it maps at its normal size and stays so.
  if (!w->isVisible() && QGuiApplication::platformName() == QLatin1String("xcb")) {
    w->show();
    QElapsedTimer waited;
    waited.start();
    // Events must be processed while waiting, since the exposure itself arrives as one.
    while (!(w->windowHandle() && w->windowHandle()->isExposed()) && waited.elapsed() < 1000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  qv::SetWindowState(window, qv::WindowMaximized);
}
bool IsWindowMaximized(int window) { return qv::GetWindowState(window) == qv::WindowMaximized; }
bool IsWindowMinimized(int window) { return qv::GetWindowState(window) == qv::WindowMinimized; }

namespace {
// The window whose updates LockWindowUpdates turned off; set back to 0 on release.
int lockedWindow = 0;
}

void LockWindowUpdates(int window) {
  UnlockWindowUpdates();  // one window at a time
  if (QWidget* w = qv::windowWidget(window)) {
    w->setUpdatesEnabled(false);
    lockedWindow = window;
  }
}

// Turns updates of the locked window back on. The lock is forgotten even if the window has been
// closed in the meantime.
void UnlockWindowUpdates(bool redraw) {
  if (QWidget* w = qv::windowWidget(lockedWindow)) {
    w->setUpdatesEnabled(true);
    if (redraw) w->update();
  }
  lockedWindow = 0;
}

// Stays in force until EnableGadgetRedraw; the two calls are not counted, so one enable ends
// several disables.
void DisableGadgetRedraw(int gadget) {
  if (QWidget* w = qv::gadgetWidget(gadget)) w->setUpdatesEnabled(false);
}

void EnableGadgetRedraw(int gadget) {
  if (QWidget* w = qv::gadgetWidget(gadget)) {
    w->setUpdatesEnabled(true);
    w->update();
  }
}

void RedrawGadget(int gadget) {
  if (QWidget* w = qv::gadgetWidget(gadget)) w->update();
}

// Scintilla is moved by its own message, which also puts the caret at the end; other scrolling
// widgets only have their scroll bar moved.
void ScrollGadgetToEnd(int gadget) {
  if (qv::GadgetKind(gadget) == qv::Kind::Scintilla) {
    qv::ScintillaSendMessage(gadget, 2318 /* SCI_DOCUMENTEND */);
    return;
  }
  if (auto* a = qobject_cast<QAbstractScrollArea*>(qv::gadgetWidget(gadget)))
    a->verticalScrollBar()->setValue(a->verticalScrollBar()->maximum());
}

// A combo box without an edit line has no text to select and only receives the focus.
void SelectAllAndFocus(int gadget) {
  QWidget* w = qv::gadgetWidget(gadget);
  if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) c->lineEdit()->selectAll();
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->selectAll();
  qv::SetActiveGadget(gadget);
}

// State 1 resets the gadget to 0 and disables it; another value enables it and leaves its state as
// it is.
void DisableGadgetAndClear(int gadget, int state) {
  if (state == 1) qv::SetGadgetState(gadget, 0);
  qv::DisableGadget(gadget, state == 1);
}

void RemoveGadgetNow(int gadget) { qv::FreeGadget(gadget); }

int RequiredWidth(int gadget) {
  int w, h;
  qv::GetRequiredSize(gadget, w, h);
  return w;
}

int RequiredHeight(int gadget) {
  int w, h;
  qv::GetRequiredSize(gadget, w, h);
  return h;
}

// Empty text is measured as "Xg", which has both a tall letter and a descender, so an empty gadget
// still gets a full line. The result is at least 10.
int TextHeight(int gadget) {
  QWidget* w = qv::gadgetWidget(gadget);
  if (!w) return 10;
  QString text = qv::GetGadgetText(gadget);
  int h = w->fontMetrics().boundingRect(text.isEmpty() ? QStringLiteral("Xg") : text).height();
  return std::max(h, 10);
}

int PanelItemWidth(int panel) { return qv::GetGadgetAttribute(panel, qv::AttributeItemWidth); }
int PanelItemHeight(int panel) { return qv::GetGadgetAttribute(panel, qv::AttributeItemHeight); }

// Returns the index of the first item carrying the data, or -1.
int FindGadgetItemByData(int gadget, std::intptr_t data) {
  int n = qv::CountGadgetItems(gadget);
  for (int i = 0; i < n; ++i)
    if (qv::GetGadgetItemData(gadget, i) == data) return i;
  return -1;
}

void SetColumnSortIndicator(int gadget, int column, int direction) {
  qv::SetColumnSortIndicator(gadget, column, column < 0 ? 0 : direction == 1 ? 1 : -1);
}

namespace {
// 144 DPI gives 1.5; without a screen the factor is 1.
double dpiFactor() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInch() / 96.0 : 1.0;
}
}  // namespace

// The fraction is cut off, not rounded: 15 at a factor of 1.25 is 18.75 and gives 18.
int DesktopScaledX(int x) { return int(x * dpiFactor()); }
int DesktopScaledY(int y) { return int(y * dpiFactor()); }

// Moves the current text to the top of the list, removing its older copy first so that it appears
// once. Entries beyond the limit, held between 0 and 100, are dropped from the bottom, where the
// oldest are. A limit of 0 empties the list.
void AddToComboHistory(int gadget, int historySize) {
  const QString text = qv::GetGadgetText(gadget);
  if (!text.isEmpty()) {
    int n = qv::CountGadgetItems(gadget);
    for (int i = 0; i < n; ++i)
      if (qv::GetGadgetItemText(gadget, i) == text) {
        qv::RemoveGadgetItem(gadget, i);
        break;
      }
    qv::AddGadgetItem(gadget, 0, text);
  }
  int limit = std::clamp(historySize, 0, 100);
  while (qv::CountGadgetItems(gadget) > limit) qv::RemoveGadgetItem(gadget, qv::CountGadgetItems(gadget) - 1);
  // Put back last, because changing the items can change the text shown.
  qv::SetGadgetText(gadget, text);
}

int CreateOutputScintilla(int gadget, int x, int y, int w, int h, bool lineNumbers) {
  int n = qv::ScintillaGadget(gadget, x, y, w, h);
  if (n && frameHooks().setupReadOnlyEditor) frameHooks().setupReadOnlyEditor(n, lineNumbers);
  // With qv::Any the caller needs the number that was assigned; otherwise it gets its own number
  // back, or 0 on failure.
  return gadget == qv::Any ? n : (n ? gadget : 0);
}

std::intptr_t ImageHandleOrNull(int image) { return reinterpret_cast<std::intptr_t>(qv::imageObject(image)); }

// Asks for the keyboard state at this moment rather than the state at the last event. An unknown
// modifier value counts as not pressed.
bool IsModifierKeyDown(int modifier) {
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  switch (modifier) {
    case 0x10000: return m & Qt::ShiftModifier;
    case 0x20000: return m & Qt::ControlModifier;
    case 0x40000: return m & Qt::AltModifier;
    default: return false;
  }
}

void OpenWebBrowser(const QString& url) {
  if (url.isEmpty()) return;
  const QString& browser = frameHooks().webBrowser;
  if (browser.isEmpty()) {
    QDesktopServices::openUrl(QUrl::fromUserInput(url));
    return;
  }
  // The program gets the URL as its one argument; no shell sees it.
  QProcess::startDetached(browser, {url});
}

// Goes to the system's handler even when the webBrowser preference names a program.
void OpenWithShell(const QString& pathOrUrl) {
  QUrl url = QUrl::fromUserInput(pathOrUrl);
  QDesktopServices::openUrl(url);
}

}  // namespace tw::ide
