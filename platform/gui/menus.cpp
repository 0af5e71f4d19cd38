// Menus, popup menus, the toolbar and the status bar.
#include "internal.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>
#include <optional>

namespace qv {
namespace detail {
namespace {

// One record per menu number, holding either a window's bar or a popup, never both. The bar
// belongs to its parent window, so QPointer turns null when the window deletes it, while the popup
// is owned here and dies with the record.
struct MenuRec {
  QPointer<QMenuBar> bar;        // a window's menu
  std::unique_ptr<QMenu> popup;  // a popup menu
  int window = 0;
  std::vector<QPointer<QMenu>> titles;
  // A multimap because the same item number may appear in several places of one menu. Entries are
  // guarded pointers, so each use checks for null.
  std::multimap<int, QPointer<QAction>> items;
};

// Records sit behind unique_ptr, so their addresses stay fixed while the map grows. The building
// pointer and the lambdas in addAction rely on that.
std::map<int, std::unique_ptr<MenuRec>>& menus() {
  static std::map<int, std::unique_ptr<MenuRec>> m;
  return m;
}
// The next number handed out for Any. It only counts up and does not look for numbers in use, so
// callers should keep their own numbers below it.
int nextMenu = 100000;

// What MenuTitle / MenuItem / OpenSubMenu build into.
struct Building {
  MenuRec* menu = nullptr;
  // Open menus from the outermost to the current one, not owned. It starts empty for a window's
  // menu, so items added before the first MenuTitle are dropped; a popup starts with itself on the
  // stack.
  std::vector<QMenu*> stack;
} building;

MenuRec* findMenu(int menu) {
  auto it = menus().find(menu);
  return it == menus().end() ? nullptr : it->second.get();
}

QAction* findItem(int menu, int item) {
  MenuRec* m = findMenu(menu);
  if (!m) return nullptr;
  auto it = m->items.find(item);
  return it == m->items.end() ? nullptr : it->second.data();
}

struct ToolBarRec {
  QPointer<QToolBar> bar;
  int window = 0;
  std::map<int, QPointer<QAction>> items;
};

// The image an item or button was made with, for the dumps.
const char* const kImageProperty = "qv_image";
std::map<int, std::unique_ptr<ToolBarRec>>& toolbars() {
  static std::map<int, std::unique_ptr<ToolBarRec>> t;
  return t;
}
// Points into toolbars() and is not owned. Whatever erases that record must clear this first, or
// the next button would go through a dangling pointer.
ToolBarRec* buildingToolBar = nullptr;
int nextToolBar = 100000;

// The three parts of a marked text: before, bold, after.
struct MarkedParts {
  QString before, bold, after;
};
MarkedParts splitMarked(const QString& text, std::uint32_t marks) {
  // Both ends are clamped to the text, and high never falls below low, so marks of 0 or beyond the
  // end give an empty bold part. For "Foo(a, b)" with marks 0x00060004, low is 4 and high is 6 - 1
  // = 5, giving "Foo(", "a" and ", b)".
  const int n = int(text.size());
  const int low = std::clamp(int(marks & 0xFFFF), 0, n);
  const int high = std::clamp(int(marks >> 16) - 1, low, n);
  return {text.left(low), text.mid(low, high - low), text.mid(high)};
}

// A status bar field that behaves as a plain label until marks is set, then paints its text itself
// in three pieces.
class Field : public QLabel {
 public:
  explicit Field(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
  std::optional<std::uint32_t> marks;

 protected:
  void paintEvent(QPaintEvent* e) override {
    // From here on the label's own painting is skipped, so frame and alignment have no effect on a
    // marked field; the text starts at x = 1.
    if (!marks) return QLabel::paintEvent(e);
    QPainter p(this);
    const MarkedParts parts = splitMarked(text(), *marks);
    QFont bold = font();
    bold.setBold(true);
    // drawText takes a baseline, not a top edge. In a field 20 high with a font 16 high and an
    // ascent of 12, this is (20 - 16) / 2 + 12 = 14.
    const int y = (height() - fontMetrics().height()) / 2 + fontMetrics().ascent();
    int x = 1;
    for (auto [part, isBold] : {std::pair{parts.before, false}, {parts.bold, true}, {parts.after, false}}) {
      p.setFont(isBold ? bold : font());
      p.drawText(x, y, part);
      // Measured with the font just used for drawing, since bold text is usually wider and the
      // next part would otherwise overlap it.
      x += QFontMetrics(p.font()).horizontalAdvance(part);
    }
  }
};

class StatusBar : public QWidget {
 public:
  explicit StatusBar(QWidget* parent) : QWidget(parent), layout(new QHBoxLayout(this)) {
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setSpacing(2);
    setAutoFillBackground(true);
  }
  QSize sizeHint() const override {
    QSize s = QWidget::sizeHint();
    // Keeps room for a line of text even while the bar has no fields and its layout asks for
    // almost nothing.
    return {s.width(), std::max(s.height(), fontMetrics().height() + 8)};
  }
  QHBoxLayout* layout;
  std::vector<Field*> fields;
};

struct StatusBarRec {
  QPointer<StatusBar> bar;
  int window = 0;
};
std::map<int, std::unique_ptr<StatusBarRec>>& statusbars() {
  static std::map<int, std::unique_ptr<StatusBarRec>> s;
  return s;
}
StatusBarRec* buildingStatusBar = nullptr;
int nextStatusBar = 100000;

QMenu* top() { return building.stack.empty() ? nullptr : building.stack.back(); }

void addAction(QMenu* into, int item, const QString& text, int image) {
  // With no open menu the item is silently dropped, which makes MenuItem harmless before a menu or
  // title exists.
  if (!into || !building.menu) return;
  auto* a = into->addAction(text);  // text after TAB fills the shortcut column
  if (image) {
    a->setIcon(QIcon(pixmapOf(image)));
    a->setProperty(kImageProperty, image);
  }
  MenuRec* m = building.menu;
  // The record is captured rather than its window number, because DisplayPopupMenu sets the window
  // anew on each showing. The record must therefore outlive its actions.
  QObject::connect(a, &QAction::triggered, [m, item] {
    queueEvent({MenuEvent, m->window, item, 0, 0, {}});
  });
  // Duplicates are kept, not replaced, so DumpMenu can name each action that shares a number.
  m->items.emplace(item, a);
}

}  // namespace

void resetMenus() {
  // The records do not own the bars, so these are deleted by hand before the maps are cleared. A
  // bar that already went with its window reads as null here.
  for (auto& [n, m] : menus())
    if (m->bar) delete m->bar.data();
  menus().clear();
  // The build state points into the records just freed. The number counters are left running.
  building = {};
  for (auto& [n, t] : toolbars())
    if (t->bar) delete t->bar.data();
  toolbars().clear();
  buildingToolBar = nullptr;
  for (auto& [n, s] : statusbars())
    if (s->bar) delete s->bar.data();
  statusbars().clear();
  buildingStatusBar = nullptr;
}

}  // namespace detail

using namespace detail;

int CreateMenu(int menu, int window) {
  Window* w = windowByNumber(window);
  if (!w) return 0;
  if (menu == Any) menu = nextMenu++;
  // Frees an older menu of this number only after the window was found, so a call with an unknown
  // window leaves that menu intact.
  FreeMenu(menu);
  auto m = std::make_unique<MenuRec>();
  m->window = window;
  // The menu bar takes its room above the client area, which keeps its size (the window
  // follows the bar's height, see Window::eventFilter).
  w->removeMenuBar();
  m->bar = new QMenuBar(w);
  m->bar->setNativeMenuBar(false);
  m->bar->installEventFilter(w);
  w->menuBar = m->bar;
  w->layout()->setMenuBar(m->bar);
  w->layout()->activate();
  // Must come before the move below, after which m.get() would be null. The record itself does not
  // move.
  building = {m.get(), {}};
  menus()[menu] = std::move(m);
  return menu;
}

int CreatePopupMenu(int menu) {
  if (menu == Any) menu = nextMenu++;
  FreeMenu(menu);
  auto m = std::make_unique<MenuRec>();
  m->popup = std::make_unique<QMenu>();
  // The popup is already the open menu, so MenuItem works at once without a MenuTitle.
  building = {m.get(), {m->popup.get()}};
  menus()[menu] = std::move(m);
  return menu;
}

void FreeMenu(int menu) {
  MenuRec* m = findMenu(menu);
  if (!m) return;
  // Without this, later MenuItem calls would build into a freed record.
  if (building.menu == m) building = {};
  if (m->bar) {
    // A bar the window still uses is taken off through the window, so that the window does not
    // keep a pointer to it. Otherwise it is deleted directly, which does nothing when it is
    // already null.
    if (Window* w = windowByNumber(m->window); w && w->menuBar == m->bar) w->removeMenuBar();
    else delete m->bar.data();
  }
  menus().erase(menu);
}

bool IsMenu(int menu) { return findMenu(menu) != nullptr; }

void MenuTitle(const QString& title) {
  // Popups have no bar, so a title is ignored for them.
  if (!building.menu || !building.menu->bar) return;
  QMenu* t = building.menu->bar->addMenu(title);
  building.menu->titles.push_back(t);
  // Replaces the whole stack, so submenus left open under the previous title are closed by a new
  // title.
  building.stack = {t};
}

void MenuItem(int item, const QString& text, int image) { addAction(top(), item, text, image); }

void MenuBar() {
  if (QMenu* t = top()) t->addSeparator();
}

void OpenSubMenu(const QString& text, int image) {
  QMenu* t = top();
  if (!t) return;
  QMenu* sub = t->addMenu(text);
  if (image) sub->setIcon(QIcon(pixmapOf(image)));
  building.stack.push_back(sub);
}

void CloseSubMenu() {
  // The outermost menu stays on the stack, so one close too many does not stop later items from
  // being added.
  if (building.stack.size() > 1) building.stack.pop_back();
}

void SetMenuItemState(int menu, int item, bool checked) {
  if (QAction* a = findItem(menu, item)) {
    // Needed first, because Qt ignores setChecked on an action that is not checkable. From then on
    // a click also flips the check mark by itself, before the MenuEvent is queued.
    a->setCheckable(true);
    a->setChecked(checked);
  }
}

bool GetMenuItemState(int menu, int item) {
  QAction* a = findItem(menu, item);
  return a && a->isChecked();
}

void SetMenuItemText(int menu, int item, const QString& text) {
  if (QAction* a = findItem(menu, item)) a->setText(text);
}

QString GetMenuItemText(int menu, int item) {
  QAction* a = findItem(menu, item);
  return a ? a->text() : QString();
}

void DisableMenuItem(int menu, int item, bool disable) {
  if (QAction* a = findItem(menu, item)) a->setDisabled(disable);
}

void SetMenuTitleText(int menu, int title, const QString& text) {
  MenuRec* m = findMenu(menu);
  // Titles count from 0 in the order MenuTitle added them.
  if (m && title >= 0 && title < int(m->titles.size()) && m->titles[title]) m->titles[title]->setTitle(text);
}

void DisplayPopupMenu(int menu, int window, int x, int y) {
  MenuRec* m = findMenu(menu);
  if (!m || !m->popup) return;
  // Set before either way of choosing, because the items' handlers read it when they fire.
  m->window = window;
  if (auto& r = responders().responder)
    if (const RequesterAnswer a = r({Requester::PopupMenu, {}, {}, {}, {}, 0, menu}); !a.showDialog) {
      // A disabled item is not chosen, as with a hand on the mouse.
      bool enabled = false;
      // Duplicated numbers count as enabled when at least one of them is: with item 7 present
      // twice and only the second enabled, answer 7 is queued. Answer 0 means nothing was chosen.
      for (auto [it, end] = m->items.equal_range(a.result); it != end; ++it) enabled = enabled || (it->second && it->second->isEnabled());
      if (a.result && enabled) queueEvent({MenuEvent, window, a.result, 0, 0, {}});
      return;
    }
  // One ignored coordinate is enough to use the mouse position for both, so x = 50 with y = Ignore
  // drops the 50.
  QPoint at = (x == Ignore || y == Ignore) ? QCursor::pos() : QPoint(x, y);
  // Returns at once; the choice arrives later as a MenuEvent in the queue.
  m->popup->popup(at);
}

QStringList DumpMenu(int menu) {
  QStringList out;
  MenuRec* m = findMenu(menu);
  if (!m) return out;
  // The reverse of items, from action to number. An action missing from it is printed as -1.
  std::map<QAction*, int> ids;
  for (auto& [id, a] : m->items)
    if (a) ids[a.data()] = id;
  // A named std::function so that the lambda can call itself for submenus. Each depth adds two
  // spaces; entries under a title start at depth 1, so those of a submenu there get four.
  std::function<void(QMenu*, int)> walk = [&](QMenu* menu, int depth) {
    for (QAction* a : menu->actions()) {
      QString pad(depth * 2, ' ');
      if (a->isSeparator()) out << pad + "---";
      else if (a->menu()) {
        out << pad + "> " + a->text();
        walk(a->menu(), depth + 1);
      } else {
        QString line = pad + QString::number(ids.count(a) ? ids[a] : -1) + ' ' + a->text();
        if (a->isChecked()) line += " [x]";
        if (!a->isEnabled()) line += " (disabled)";
        if (int image = a->property(kImageProperty).toInt()) line += QStringLiteral(" {image %1}").arg(image);
        out << line;
      }
    }
  };
  if (m->popup) walk(m->popup.get(), 0);
  else
    for (auto& t : m->titles)
      if (t) {
        out << t->title();
        walk(t, 1);
      }
  return out;
}

int CreateToolBar(int toolbar, int window) {
  Window* w = windowByNumber(window);
  if (!w) return 0;
  if (toolbar == Any) toolbar = nextToolBar++;
  // Has to run before the window's current toolbar is deleted below: when both are the same bar,
  // this clears the window's pointer and prevents a second delete.
  FreeToolBar(toolbar);
  auto t = std::make_unique<ToolBarRec>();
  t->window = window;
  t->bar = new QToolBar(w->client);
  t->bar->setIconSize(QSize(16, 16));
  t->bar->setMovable(false);
  t->bar->setFloatable(false);
  // A window holds one toolbar. The record of a replaced bar under another number stays, but its
  // pointer turns null and calls on it do nothing.
  if (w->toolBar) delete w->toolBar;
  w->toolBar = t->bar;
  // Qt leaves a child hidden when it is added to a window already on screen, so it is shown
  // explicitly.
  t->bar->show();
  buildingToolBar = t.get();
  toolbars()[toolbar] = std::move(t);
  w->layoutBars();
  return toolbar;
}

void FreeToolBar(int toolbar) {
  auto it = toolbars().find(toolbar);
  if (it == toolbars().end()) return;
  if (buildingToolBar == it->second.get()) buildingToolBar = nullptr;
  if (Window* w = windowByNumber(it->second->window); w && w->toolBar == it->second->bar) w->toolBar = nullptr;
  delete it->second->bar.data();
  toolbars().erase(it);
}

void ToolBarImageButton(int item, int image, bool toggle) {
  ToolBarRec* t = buildingToolBar;
  if (!t || !t->bar) return;
  // With image 0 the button has no icon and shows its item number as text.
  QAction* a = t->bar->addAction(image ? QIcon(pixmapOf(image)) : QIcon(), QString::number(item));
  a->setCheckable(toggle);
  a->setProperty(kImageProperty, image);
  // Captured by value, unlike in menus, since a toolbar stays with the window it was made for.
  int window = t->window;
  QObject::connect(a, &QAction::triggered, [window, item] { queueEvent({MenuEvent, window, item, 0, 0, {}}); });
  t->items[item] = a;
  // A new button can change the bar's natural size, so the bars are laid out again.
  if (Window* w = windowByNumber(window)) w->layoutBars();
}

void ToolBarSeparator() {
  if (buildingToolBar && buildingToolBar->bar) buildingToolBar->bar->addSeparator();
}

namespace {
QAction* toolItem(int toolbar, int item) {
  auto it = toolbars().find(toolbar);
  if (it == toolbars().end()) return nullptr;
  auto a = it->second->items.find(item);
  return a == it->second->items.end() ? nullptr : a->second.data();
}
}  // namespace

void ToolBarToolTip(int toolbar, int item, const QString& text) {
  if (QAction* a = toolItem(toolbar, item)) {
    a->setToolTip(text.toHtmlEscaped());
    // The unescaped text is kept for DumpToolBar.
    a->setProperty("qv_tooltip", text);
  }
}

void SetToolBarButtonState(int toolbar, int item, bool state) {
  // Has no effect on a button made without toggle, as it is not checkable; SetMenuItemState, by
  // contrast, makes its item checkable.
  if (QAction* a = toolItem(toolbar, item)) a->setChecked(state);
}

bool GetToolBarButtonState(int toolbar, int item) {
  QAction* a = toolItem(toolbar, item);
  return a && a->isChecked();
}

void DisableToolBarButton(int toolbar, int item, bool disable) {
  if (QAction* a = toolItem(toolbar, item)) a->setDisabled(disable);
}

QStringList DumpToolBar(int toolbar) {
  QStringList out;
  auto it = toolbars().find(toolbar);
  if (it == toolbars().end() || !it->second->bar) return out;
  std::map<QAction*, int> ids;
  for (auto& [id, a] : it->second->items)
    if (a) ids[a.data()] = id;
  for (QAction* a : it->second->bar->actions()) {
    if (a->isSeparator()) {
      out << "---";
      continue;
    }
    // A full line reads, for example: 5 image 12 toggle off disabled "Save".
    QString line = QString::number(ids.count(a) ? ids[a] : -1) + " image " + QString::number(a->property(kImageProperty).toInt());
    if (a->isCheckable()) line += a->isChecked() ? " toggle on" : " toggle off";
    if (!a->isEnabled()) line += " disabled";
    line += " \"" + a->property("qv_tooltip").toString() + '"';
    out << line;
  }
  return out;
}

int ToolBarHeight(int toolbar) {
  auto it = toolbars().find(toolbar);
  // isHidden is true only after an explicit hide, so the height is also right while the window
  // itself is not yet shown.
  if (it == toolbars().end() || !it->second->bar || it->second->bar->isHidden()) return 0;
  return it->second->bar->sizeHint().height();
}

void HideToolBar(int toolbar, bool hide) {
  auto it = toolbars().find(toolbar);
  if (it == toolbars().end() || !it->second->bar) return;
  it->second->bar->setHidden(hide);
  if (Window* w = windowByNumber(it->second->window)) w->layoutBars();
}

int CreateStatusBar(int statusbar, int window) {
  Window* w = windowByNumber(window);
  if (!w) return 0;
  if (statusbar == Any) statusbar = nextStatusBar++;
  // As with toolbars, this comes before the window's current bar is deleted, so one bar is not
  // deleted twice.
  FreeStatusBar(statusbar);
  auto s = std::make_unique<StatusBarRec>();
  s->window = window;
  s->bar = new StatusBar(w->client);
  if (w->statusBar) delete w->statusBar;
  w->statusBar = s->bar;
  s->bar->show();
  buildingStatusBar = s.get();
  statusbars()[statusbar] = std::move(s);
  w->layoutBars();
  return statusbar;
}

void FreeStatusBar(int statusbar) {
  auto it = statusbars().find(statusbar);
  if (it == statusbars().end()) return;
  if (buildingStatusBar == it->second.get()) buildingStatusBar = nullptr;
  if (Window* w = windowByNumber(it->second->window); w && w->statusBar == it->second->bar) w->statusBar = nullptr;
  delete it->second->bar.data();
  statusbars().erase(it);
}

void AddStatusBarField(int width) {
  if (!buildingStatusBar || !buildingStatusBar->bar) return;
  StatusBar* bar = buildingStatusBar->bar;
  auto* l = new Field(bar);
  l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Only fields without a width get stretch. With widths 100, Ignore and 60, the middle one takes
  // what the other two leave, and several such fields share it equally.
  if (width == Ignore) bar->layout->addWidget(l, 1);
  else {
    l->setFixedWidth(width);
    bar->layout->addWidget(l, 0);
  }
  bar->fields.push_back(l);
  if (Window* w = windowByNumber(buildingStatusBar->window)) w->layoutBars();
}

void StatusBarText(int statusbar, int field, const QString& text, int flags) {
  auto it = statusbars().find(statusbar);
  if (it == statusbars().end() || !it->second->bar) return;
  auto& fields = it->second->bar->fields;
  if (field < 0 || field >= int(fields.size())) return;
  Field* l = fields[field];
  // Otherwise a field that once showed marked text would keep painting new plain text with the old
  // bold range.
  l->marks.reset();
  l->setText(text);
  // Center wins when both alignment flags are given, and in the next line borderless wins over
  // raised.
  l->setAlignment(Qt::AlignVCenter | (flags & StatusBarCenter ? Qt::AlignHCenter : flags & StatusBarRight ? Qt::AlignRight : Qt::AlignLeft));
  l->setFrameStyle(flags & StatusBarBorderLess ? QFrame::NoFrame : QFrame::Panel | (flags & StatusBarRaised ? QFrame::Raised : QFrame::Sunken));
}

void StatusBarMarkedText(int statusbar, int field, const QString& text, std::uint32_t marks) {
  // Runs first because it clears the marks; they are set afterwards. Borderless is used since a
  // marked field paints no frame.
  StatusBarText(statusbar, field, text, StatusBarBorderLess);
  auto it = statusbars().find(statusbar);
  if (it == statusbars().end() || !it->second->bar) return;
  auto& fields = it->second->bar->fields;
  if (field < 0 || field >= int(fields.size())) return;
  fields[field]->marks = marks;
  // The marks can change while the text stays the same, so the repaint is requested here and not
  // left to setText.
  fields[field]->update();
}

QStringList DumpStatusBar(int statusbar) {
  QStringList out;
  auto it = statusbars().find(statusbar);
  if (it == statusbars().end() || !it->second->bar) return out;
  auto quoted = [](const QString& t) { return '"' + t + '"'; };
  const auto& fields = it->second->bar->fields;
  for (int i = 0; i < int(fields.size()); ++i) {
    const Field* f = fields[i];
    QString line = QString::number(i) + ' ';
    if (f->marks) {
      // Uses the same split as the painting, so the dump shows what is drawn in bold: "Foo(a, b)"
      // with marks 0x00060004 in field 0 gives 0 "Foo(" *"a"* ", b)".
      const MarkedParts p = splitMarked(f->text(), *f->marks);
      line += quoted(p.before) + " *" + quoted(p.bold) + "* " + quoted(p.after);
    } else {
      line += quoted(f->text());
    }
    out << line;
  }
  return out;
}

QString GetStatusBarText(int statusbar, int field) {
  auto it = statusbars().find(statusbar);
  if (it == statusbars().end() || !it->second->bar) return {};
  auto& fields = it->second->bar->fields;
  // A marked field returns its whole text, without any sign of the bold part.
  return field >= 0 && field < int(fields.size()) ? fields[field]->text() : QString();
}

int StatusBarHeight(int statusbar) {
  auto it = statusbars().find(statusbar);
  if (it == statusbars().end() || !it->second->bar) return 0;
  return it->second->bar->sizeHint().height();
}

}  // namespace qv
