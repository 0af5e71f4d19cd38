// Numbered windows, their timers and their keyboard shortcuts.
#include "internal.h"


#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShowEvent>
#include <QWindowStateChangeEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace qv {
namespace detail {
namespace {

std::map<int, QPointer<Window>>& windows() {
  static std::map<int, QPointer<Window>> w;
  return w;
}
int nextWindow = 100000;

Window* find(int number) {
  auto it = windows().find(number);
  return it == windows().end() ? nullptr : it->second.data();
}

// One filter for the whole application: a window's shortcuts win over whatever widget of
// that window has the focus (line edits take Return, the editor takes Tab).
class ShortcutFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    if (shortcutBypass || QApplication::activePopupWidget()) return false;
    // Known by address rather than by a call on the object: key events also reach objects of
    // libraries built without type information (Qt WebEngine's items), which a sanitizer build
    // cannot check a call on.
    if (!QApplication::allWidgets().contains(object)) return false;
    auto* widget = static_cast<QWidget*>(object);
    // A shortcut gadget records the key the user presses, whatever it is.
    for (QWidget* w = widget; w; w = w->parentWidget())
      if (qobject_cast<QKeySequenceEdit*>(w)) return false;
    auto* top = dynamic_cast<Window*>(widget->window());
    if (!top) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int value = keyFromQt(key->key(), key->modifiers());
    auto it = top->shortcuts.find(value);
    if (it == top->shortcuts.end()) return false;
    if (event->type() == QEvent::ShortcutOverride) {
      // Keep Qt's own shortcuts off this key; the press that follows is ours.
      event->accept();
      return true;
    }
    queueEvent({MenuEvent, top->number, it->second, 0, 0, {}});
    return true;
  }
};

void installFilter() {
  static ShortcutFilter* filter = nullptr;
  if (!filter && qApp) {
    filter = new ShortcutFilter;
    qApp->installEventFilter(filter);
  }
}

}  // namespace

int shortcutBypass = 0;

Client::Client(Window* owner) : QWidget(owner), owner(owner) {}

void Client::resizeEvent(QResizeEvent*) { owner->layoutBars(); }

Window::Window(int number, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), number(number), client(new Client(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(client, 1);
  setProperty("qv_window", number);
}

void Window::layoutBars() {
  int w = client->width();
  // The bars lie over the client area's edges, above every gadget.
  if (toolBar && !toolBar->isHidden()) {
    toolBar->setGeometry(0, 0, w, toolBar->sizeHint().height());
    toolBar->raise();
  }
  if (statusBar) {
    int h = statusBar->sizeHint().height();
    statusBar->setGeometry(0, client->height() - h, w, h);
    statusBar->raise();
  }
}

bool Window::eventFilter(QObject* object, QEvent* event) {
  if (object == menuBar && event->type() == QEvent::Resize) {
    int h = menuBar->height();
    int grow = h - menuHeight;
    menuHeight = h;
    if (grow != 0 && !isMaximized() && !isMinimized()) {
      if (minimumSize() == maximumSize()) setFixedSize(width(), height() + grow);
      else resize(width(), height() + grow);
    }
  }
  return false;
}

void Window::removeMenuBar() {
  if (!menuBar) return;
  QMenuBar* bar = menuBar;
  menuBar = nullptr;  // the filter ignores the bar from here on
  delete bar;
  if (menuHeight && !isMaximized() && !isMinimized()) {
    if (minimumSize() == maximumSize()) setFixedSize(width(), height() - menuHeight);
    else resize(width(), height() - menuHeight);
  }
  menuHeight = 0;
}

void Window::showEvent(QShowEvent* e) {
  // A raster window mapped for the first time is placed by its client area, the frame then
  // lands above and left of the place it was given: its platform window places the frame.
  if (!e->spontaneous() && !shownOnce) {
    shownOnce = true;
    if (!(windowFlags() & Qt::FramelessWindowHint) && windowHandle())
      windowHandle()->setFramePosition(frameGeometry().topLeft());
  }
  QWidget::showEvent(e);
}

void Window::closeEvent(QCloseEvent* e) {
  // The close box only asks; the owner closes the window.
  e->ignore();
  queueEvent({CloseWindowEvent, number, 0, 0, 0, {}});
}

void Window::moveEvent(QMoveEvent*) {
  if (isVisible()) queueCoalesced({MoveWindowEvent, number, 0, 0, 0, {}});
}

void Window::resizeEvent(QResizeEvent*) {
  if (isVisible()) queueCoalesced({SizeWindowEvent, number, 0, 0, 0, {}});
}

void Window::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && isActiveWindow())
    queueEvent({ActivateWindowEvent, number, 0, 0, 0, {}});
  // The window manager may report a minimised window without its maximised state, and on the
  // way into minimised even a passing normal state, so what a restore brings back is taken
  // only from states that are neither minimised nor the first after leaving it.
  if (e->type() == QEvent::WindowStateChange) {
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
    if (isMinimized()) {
      if ((old | windowState()) & Qt::WindowMaximized) maximizedBeforeMinimize = true;
    } else if (!(old & Qt::WindowMinimized)) {
      maximizedBeforeMinimize = isMaximized();
    }
  }
  QWidget::changeEvent(e);
}

QString dropText(const QMimeData* mime) {
  if (mime->hasUrls()) {
    QStringList files;
    for (const auto& url : mime->urls())
      if (url.isLocalFile()) files << url.toLocalFile();
    return files.join('\n');
  }
  return mime->text();
}

void Window::dragEnterEvent(QDragEnterEvent* e) {
  if (dropEnabled && (e->mimeData()->hasUrls() || e->mimeData()->hasText())) e->acceptProposedAction();
}

void Window::dropEvent(QDropEvent* e) {
  if (!dropEnabled) return;
  QueuedEvent ev{WindowDropEvent, number, 0, 0, 0, dropText(e->mimeData())};
  queueEvent(std::move(ev));
  e->acceptProposedAction();
}

Window* windowByNumber(int number) { return find(number); }

}  // namespace detail

using namespace detail;

int OpenWindow(int window, int x, int y, int width, int height, const QString& title,
               std::uint32_t flags, int parent) {
  InitApplication();
  installFilter();
  if (window == Any) window = nextWindow++;
  if (find(window)) CloseWindow(window);
  Qt::WindowFlags wf = (flags & WindowTool) ? Qt::Tool : Qt::Window;
  if (flags & WindowBorderLess) wf |= Qt::FramelessWindowHint;
  else {
    wf |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (!(flags & WindowNoCloseButton)) wf |= Qt::WindowCloseButtonHint;
    if (flags & WindowMinimizeGadget) wf |= Qt::WindowMinimizeButtonHint;
    if (flags & WindowMaximizeGadget) wf |= Qt::WindowMaximizeButtonHint;
  }
  if (flags & WindowNoActivate) wf |= Qt::WindowDoesNotAcceptFocus;
  QWidget* parentWidget = parent == Any ? nullptr : find(parent);
  auto* w = new Window(window, parentWidget, wf);
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->setWindowTitle(title);
  windows()[window] = w;
  w->client->resize(width, height);
  w->resize(width, height);
  if (flags & WindowSizeGadget) w->setMinimumSize(1, 1);
  else w->setFixedSize(width, height);
  QPoint at(x, y);
  if (flags & (WindowScreenCentered | WindowWindowCentered)) {
    QRect area = (parentWidget && (flags & WindowWindowCentered)) ? parentWidget->frameGeometry()
                                                                   : QGuiApplication::primaryScreen()->availableGeometry();
    at = area.center() - QPoint(width / 2, height / 2);
  }
  w->move(at);
  UseGadgetList(window);
  if (!(flags & WindowInvisible)) {
    if (flags & WindowMaximize) w->showMaximized();
    else if (flags & WindowMinimize) w->showMinimized();
    else w->show();
  }
  return window;
}

bool IsWindow(int window) { return find(window) != nullptr; }

void DisableWindow(int window, bool disable) {
  auto* w = find(window);
  if (!w) return;
  // Disabling the window itself would disable the windows it owns: only its own parts are.
  for (QObject* child : w->children()) {
    auto* part = qobject_cast<QWidget*>(child);
    if (part && !part->isWindow()) part->setEnabled(!disable);
  }
  w->setProperty("qvDisabled", disable);
}

bool IsWindowDisabled(int window) {
  auto* w = find(window);
  return w && w->property("qvDisabled").toBool();
}

void CloseWindow(int window) {
  auto* w = find(window);
  if (!w) return;
  // The windows it owns would go with it, their records left behind and read while they die:
  // they close first, in order.
  std::vector<int> owned;
  for (const auto& [n, other] : windows())
    if (other && other != w)
      for (QWidget* p = other->parentWidget(); p; p = p->parentWidget())
        if (p == w) {
          owned.push_back(n);
          break;
        }
  for (int n : owned) CloseWindow(n);
  // Hidden first, so the focus and visibility events of its gadgets still find their records.
  w->hide();
  for (auto& [n, t] : w->timers) delete t;
  w->timers.clear();
  // The window's gadgets die with their widgets; drop their records first.
  dropWindowGadgets(window);
  windows().erase(window);
  delete w;
  dropWindowEvents(window);
}

void HideWindow(int window, bool hide) {
  if (auto* w = find(window)) w->setVisible(!hide);
}

bool IsWindowVisible(int window) {
  auto* w = find(window);
  return w && w->isVisible();
}

void SetWindowTitle(int window, const QString& title) {
  if (auto* w = find(window)) w->setWindowTitle(title);
}

QString GetWindowTitle(int window) {
  auto* w = find(window);
  return w ? w->windowTitle() : QString();
}

namespace {
// What the window adds around its client area (the menu bar). A hidden window's layout has
// not run, so its sizes say nothing yet: only the menu bar counts there.
void frameOfClient(detail::Window* w, int& extraW, int& extraH) {
  if (!w->isVisible()) {
    extraW = 0;
    extraH = w->menuBar ? w->menuHeight : 0;
    return;
  }
  if (auto* l = w->layout()) l->activate();
  extraW = w->width() - w->client->width();
  extraH = w->height() - w->client->height();
}
}  // namespace

void ResizeWindow(int window, int x, int y, int width, int height) {
  auto* w = find(window);
  if (!w) return;
  if (width != Ignore || height != Ignore) {
    int extraW = 0, extraH = 0;
    frameOfClient(w, extraW, extraH);
    int nw = (width == Ignore ? w->client->width() : width) + extraW;
    int nh = (height == Ignore ? w->client->height() : height) + extraH;
    if (w->minimumSize() == w->maximumSize()) w->setFixedSize(nw, nh);
    else w->resize(nw, nh);
    if (auto* l = w->layout()) l->activate();
    // A hidden window lays out its client only when shown; the inner size holds at once.
    if (!w->isVisible()) w->client->resize(nw - extraW, nh - extraH);
  }
  // After the size, which would place the window again by its client area.
  if (x != Ignore || y != Ignore) {
    QPoint p = w->frameGeometry().topLeft();
    const QPoint to(x == Ignore ? p.x() : x, y == Ignore ? p.y() : y);
    w->move(to);
    // A window shown a moment ago may not know its frame yet: the move then put its client
    // area at the point, so its platform window is told to place the frame there. (With the
    // frame known, the move is right, and that call would take the frame for the client area
    // at the next resize.)
    const bool frameUnknown = w->frameGeometry() == w->geometry() && !(w->windowFlags() & Qt::FramelessWindowHint);
    if (frameUnknown && w->isVisible() && w->windowHandle()) w->windowHandle()->setFramePosition(to);
  }
}

int WindowX(int window) {
  auto* w = find(window);
  return w ? w->frameGeometry().x() : 0;
}

int WindowY(int window) {
  auto* w = find(window);
  return w ? w->frameGeometry().y() : 0;
}

int WindowWidth(int window, bool inner) {
  auto* w = find(window);
  if (!w) return 0;
  if (auto* l = w->layout()) l->activate();
  return inner ? w->client->width() : w->frameGeometry().width();
}

int WindowHeight(int window, bool inner) {
  auto* w = find(window);
  if (!w) return 0;
  if (auto* l = w->layout()) l->activate();
  return inner ? w->client->height() : w->frameGeometry().height();
}

void SetWindowState(int window, int state) {
  auto* w = find(window);
  if (!w) return;
  if (state == WindowMaximized) w->showMaximized();
  else if (state == WindowMinimized) w->showMinimized();
  else w->showNormal();
}

void RestoreWindow(int window) {
  auto* w = find(window);
  if (!w || !w->isMinimized()) return;
  if (w->maximizedBeforeMinimize) w->setWindowState(Qt::WindowMaximized);
  else w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

int GetWindowState(int window) {
  auto* w = find(window);
  if (!w) return WindowNormal;
  if (w->isMinimized()) return WindowMinimized;
  if (w->isMaximized()) return WindowMaximized;
  return WindowNormal;
}

void StickyWindow(int window, bool onTop) {
  auto* w = find(window);
  if (!w || w->sticky == onTop) return;
  w->sticky = onTop;
  bool shown = w->isVisible();
  w->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (shown) w->show();  // changing a flag hides the window
}

bool IsStickyWindow(int window) {
  auto* w = find(window);
  return w && w->sticky;
}

void WindowBounds(int window, int minWidth, int minHeight, int maxWidth, int maxHeight) {
  auto* w = find(window);
  if (!w) return;
  int extraW = 0, extraH = 0;
  frameOfClient(w, extraW, extraH);
  w->setMinimumSize(minWidth == Ignore ? 1 : minWidth + extraW, minHeight == Ignore ? 1 : minHeight + extraH);
  w->setMaximumSize(maxWidth == Ignore ? QWIDGETSIZE_MAX : maxWidth + extraW,
                    maxHeight == Ignore ? QWIDGETSIZE_MAX : maxHeight + extraH);
}

void EnableWindowDrop(int window, bool enable) {
  if (auto* w = find(window)) {
    w->dropEnabled = enable;
    w->setAcceptDrops(enable);
  }
}

void SetActiveWindow(int window) {
  if (auto* w = find(window)) {
    w->show();
    w->raise();
    w->activateWindow();
  }
}

int GetActiveWindow() {
  auto* w = dynamic_cast<Window*>(QApplication::activeWindow());
  return w ? w->number : -1;
}

QWidget* windowWidget(int window) { return find(window); }

unsigned long long WindowID(int window) {
  QWidget* w = find(window);
  return w ? static_cast<unsigned long long>(w->winId()) : 0;
}

QStringList WindowNumbers() {
  QStringList out;
  for (auto& [n, w] : windows())
    if (w) out << QString::number(n) + ' ' + w->windowTitle();
  return out;
}

void AddWindowTimer(int window, int timer, int intervalMs) {
  auto* w = find(window);
  if (!w) return;
  RemoveWindowTimer(window, timer);
  auto* t = new QTimer(w);
  QObject::connect(t, &QTimer::timeout, [window, timer] {
    queueCoalesced({TimerEvent, window, timer, 0, 0, {}});
  });
  t->start(intervalMs);
  w->timers[timer] = t;
}

void RemoveWindowTimer(int window, int timer) {
  auto* w = find(window);
  if (!w) return;
  auto it = w->timers.find(timer);
  if (it == w->timers.end()) return;
  delete it->second;
  w->timers.erase(it);
}

void AddKeyboardShortcut(int window, int key, int menuItem) {
  installFilter();
  if (auto* w = find(window)) w->shortcuts[key] = menuItem;
}

void RemoveKeyboardShortcut(int window, int key) {
  auto* w = find(window);
  if (!w) return;
  if (key == All) w->shortcuts.clear();
  else w->shortcuts.erase(key);
}

int KeyboardShortcutItem(int window, int key) {
  auto* w = find(window);
  if (!w) return -1;
  auto it = w->shortcuts.find(key);
  return it == w->shortcuts.end() ? -1 : it->second;
}

}  // namespace qv

namespace qv {

void TitledWindowFrame(int& width, int& height) {
  width = height = 0;
  // A shown titled window tells what the desktop adds; before one is shown there is no frame to measure.
  for (auto& [n, w] : detail::windows()) {
    if (!w || !w->isVisible() || (w->windowFlags() & Qt::FramelessWindowHint)) continue;
    const QRect outer = w->frameGeometry(), inner = w->geometry();
    width = std::max(outer.width() - inner.width(), 0);
    height = std::max(outer.height() - inner.height(), 0);
    return;
  }
}

void PrimaryScreenSize(int& width, int& height) {
  InitApplication();
  const QScreen* screen = QGuiApplication::primaryScreen();
  width = screen ? screen->geometry().width() : 0;
  height = screen ? screen->geometry().height() : 0;
}

}  // namespace qv
