// Gadgets: one global number space, one class per kind over its Qt widget.
#include "internal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QUrl>
#include <QKeyEvent>
#include <QMimeData>
#include <QDir>
#include <QFileSystemModel>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextOption>
#include <QRegularExpressionValidator>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>
#include <algorithm>
#include <unordered_map>

namespace qv {
namespace detail {

namespace {

// Owns every gadget record by number. The map is ordered, so WindowGadgets lists numbers
// ascending.
std::map<int, std::unique_ptr<Gadget>>& gadgets() {
  static std::map<int, std::unique_ptr<Gadget>> g;
  return g;
}
// Numbers handed out for Any run 1000000, 1000001 and so on, and resetGadgets does not turn them
// back. A program's own numbers stay apart from them only below this start, because registerGadget
// frees whatever already holds a number.
int nextGadget = 1000000;

struct FontRec {
  QFont font;
};
std::map<int, FontRec>& fonts() {
  static std::map<int, FontRec> f;
  return f;
}
int nextFont = 100000;

// The current gadget list and the ones opened above it. An opened panel's entry follows
// the tab that was added last.
struct ListEntry {
  // Turns null by itself when Qt deletes the widget; currentList() then skips the entry.
  QPointer<QWidget> widget;
  int panel = 0;
};
std::vector<ListEntry>& listStack() {
  static std::vector<ListEntry> s;
  return s;
}

// Dead entries are dropped from the top until a living one is found, so after an inner container
// is destroyed new gadgets go to the list that was open around it. Null means that no list is
// open, and registerGadget then fails.
QWidget* currentList() {
  auto& s = listStack();
  while (!s.empty() && !s.back().widget) s.pop_back();
  return s.empty() ? nullptr : s.back().widget.data();
}

// Asks the top-level widget above w for the number stored in its qv_window property, so the depth
// of nesting does not matter. 0 means no widget, or a top-level widget without a number.
int windowOf(QWidget* w) {
  if (!w) return 0;
  QVariant v = w->window()->property("qv_window");
  return v.isValid() ? v.toInt() : 0;
}

QColor toQColor(int c) { return QColor(Red(std::uint32_t(c)), Green(std::uint32_t(c)), Blue(std::uint32_t(c))); }
int fromQColor(const QColor& c) { return int(RGB(c.red(), c.green(), c.blue())); }

// Qt must never read an IDE text as markup.
void plain(QLabel* l) { l->setTextFormat(Qt::PlainText); }

// Where an item keeps its image number, for the dump.
constexpr int kImageRole = Qt::UserRole + 1;

// QColor::name() gives "#rrggbb"; the mark is cut off and the rest put in capitals, so "#ff8000"
// becomes "FF8000".
QString colorWord(const QBrush& brush) { return brush.color().name().mid(1).toUpper(); }

}  // namespace

Gadget::Gadget(Kind kind, QWidget* widget) : kind(kind), widget(widget) {}
// The record owns its widget through a QPointer. If Qt has deleted the widget already the pointer
// is null and nothing happens; code that leaves the deletion to a parent clears the pointer first.
Gadget::~Gadget() { delete widget.data(); }

QSize Gadget::requiredSize() const { return widget ? widget->sizeHint() : QSize(); }

// One count for all gadgets, not a flag per gadget: above zero it mutes emitEvent everywhere, also
// for gadgets that change as a side effect of another one's change.
int Gadget::quietDepth = 0;

void Gadget::emitEvent(int type, std::intptr_t eventData) const {
  // What the program itself changes raises no event; only the user's actions do.
  if (quietDepth > 0) return;
  queueEvent({GadgetEvent, window, number, type, eventData, {}});
}

// A record whose widget Qt has already destroyed counts as missing. Callers can therefore use
// g->widget straight after a non-null result.
Gadget* findGadget(int number) {
  auto it = gadgets().find(number);
  if (it == gadgets().end() || !it->second->widget) return nullptr;
  return it->second.get();
}

// The common end of every gadget's creation: finds the parent, settles the number, places and
// shows the widget and stores the record. Returns the number, or 0 without an open list, in which
// case the record and its widget are destroyed when g goes out of scope.
int registerGadget(int number, std::unique_ptr<Gadget> g, int x, int y, int w, int h) {
  Gadget::Quiet quiet;
  QWidget* parent = currentList();
  if (!parent || !g->widget) return 0;
  if (number == Any) number = nextGadget++;
  // A number in use is replaced: the old gadget and all gadgets inside it go before the new one
  // takes the number.
  FreeGadget(number);
  g->number = number;
  g->window = windowOf(parent);
  g->widget->setParent(parent);
  g->widget->setProperty("qv_gadget", number);
  g->widget->setGeometry(x, y, w, h);
  // setParent() hides a widget in Qt, so it must be shown again after the move.
  g->widget->show();
  if (Window* w = windowByNumber(g->window); w && parent == w->client) w->layoutBars();
  // Comes last, since g is empty once it has been moved into the map.
  gadgets()[number] = std::move(g);
  return number;
}

// Forgets a window's gadgets without deleting their widgets. With the pointers cleared, the
// destructor of each record finds nothing to delete, and the window's own destruction takes the
// widgets.
void dropWindowGadgets(int window) {
  auto& all = gadgets();
  for (auto it = all.begin(); it != all.end();) {
    if (it->second->window == window) {
      it->second->widget.clear();  // the window deletes it
      it = all.erase(it);
    } else {
      ++it;
    }
  }
}

// Always starts again from begin(), because freeing one container can erase many other records and
// would leave a running iterator invalid.
void resetGadgets() {
  auto& all = gadgets();
  while (!all.empty()) FreeGadget(all.begin()->first);
  fonts().clear();
  listStack().clear();
}

namespace {

// A press on an item of a list or tree that moves beyond the drag distance raises one drag
// start event; what is dragged is the handler's choice (DragFiles, DragText).
class DragStartFilter : public QObject {
 public:
  // The view is the parent, so the filter lives exactly as long as the view it points to.
  explicit DragStartFilter(QAbstractItemView* view) : QObject(view), view_(view) {}
  // A left press on an item arms the filter, and the first move that is far enough fires it once
  // until the next press. With a drag distance of 10, a press at (5, 5) and a move to (9, 12)
  // gives 4 + 7 = 11 and starts; a move to (9, 9) gives 8 and does not.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      QPoint at = e->position().toPoint();
      // The filter sits on the view and on its viewport, but indexAt() wants viewport coordinates,
      // so a press seen by the view itself is converted first.
      if (object != view_->viewport()) at = view_->viewport()->mapFrom(view_, at);
      pressed_ = e->button() == Qt::LeftButton && view_->indexAt(at).isValid();
      started_ = false;
      at_ = e->position().toPoint();
    } else if (event->type() == QEvent::MouseMove && pressed_) {
      auto* e = static_cast<QMouseEvent*>(event);
      if (!started_ && (e->position().toPoint() - at_).manhattanLength() >= QApplication::startDragDistance()) {
        started_ = true;
        int n = 0;
        // The viewport carries no gadget number; the climb goes up through the parents until a
        // widget has one. A number of 0 finds no gadget and no event is raised.
        for (auto* w = qobject_cast<QWidget*>(object); w && !n; w = w->parentWidget()) n = gadgetFromWidget(w);
        if (Gadget* g = findGadget(n)) g->emitEvent(EventTypeDragStart);
      }
      return started_;  // past the start the view's own drag selection stays out of it
    } else if (event->type() == QEvent::MouseButtonRelease) {
      pressed_ = false;
    }
    return false;
  }

 private:
  QAbstractItemView* view_;
  bool pressed_ = false, started_ = false;
  QPoint at_;
};

void watchDragStart(QAbstractItemView* view) {
  auto* filter = new DragStartFilter(view);
  view->installEventFilter(filter);
  // In an item view the mouse events go to the viewport, not to the view, so the viewport needs
  // the filter too.
  view->viewport()->installEventFilter(filter);
}

// ---- the kinds -----------------------------------------------------------------------------

class ButtonKind : public Gadget {
 public:
  // Qt sends clicked() for a press by the user but not for setChecked(), so setState() raises no
  // click.
  ButtonKind(QPushButton* b, Kind k) : Gadget(k, b), b(b) {
    QObject::connect(b, &QPushButton::clicked, [this] { emitEvent(EventTypeLeftClick); });
  }
  void setText(const QString& t) override { b->setText(t); }
  QString text() const override { return b->text(); }
  // Only a button made with ButtonToggle is checkable. On any other one the state is ignored, and
  // reads as 0.
  void setState(int s) override { if (b->isCheckable()) b->setChecked(s != 0); }
  int state() const override { return b->isCheckable() && b->isChecked() ? 1 : 0; }
  QPushButton* b;
};

class CheckKind : public Gadget {
 public:
  explicit CheckKind(QCheckBox* c) : Gadget(Kind::CheckBox, c), c(c) {
    QObject::connect(c, &QCheckBox::clicked, [this] { emitEvent(EventTypeLeftClick); });
  }
  void setText(const QString& t) override { c->setText(t); }
  QString text() const override { return c->text(); }
  // 0 unchecked, 1 checked, -1 in between
  void setState(int s) override { c->setCheckState(s == 1 ? Qt::Checked : s == -1 ? Qt::PartiallyChecked : Qt::Unchecked); }
  int state() const override { return c->checkState() == Qt::Checked ? 1 : c->checkState() == Qt::PartiallyChecked ? -1 : 0; }
  QCheckBox* c;
};

class OptionKind : public Gadget {
 public:
  explicit OptionKind(QRadioButton* r) : Gadget(Kind::Option, r), r(r) {
    QObject::connect(r, &QRadioButton::clicked, [this] { emitEvent(EventTypeLeftClick); });
  }
  void setText(const QString& t) override { r->setText(t); }
  QString text() const override { return r->text(); }
  // Radio buttons under one parent exclude each other in Qt, so setting one to 1 clears its
  // siblings. To clear the checked one of such a group, another has to be set.
  void setState(int s) override { r->setChecked(s != 0); }
  int state() const override { return r->isChecked(); }
  QRadioButton* r;
};

// Serves both plain texts and hyperlinks. It connects no signal of its own: HyperLinkGadget wires
// up the click.
class LabelKind : public Gadget {
 public:
  LabelKind(QLabel* l, Kind k) : Gadget(k, l), l(l) { plain(l); }
  void setText(const QString& t) override { l->setText(t); }
  QString text() const override { return l->text(); }
  QLabel* l;
};

// A hyperlink is a label that reports clicks.
class LinkLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Filled in by HyperLinkGadget after the gadget object exists; while it is empty a click does
  // nothing.
  std::function<void()> clicked;
 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && clicked) clicked();
  }
};

class StringKind : public Gadget {
 public:
  explicit StringKind(QLineEdit* e) : Gadget(Kind::String, e), e(e) {
    // textEdited comes only from typing and other user edits, unlike textChanged, so setText()
    // needs no guard here.
    QObject::connect(e, &QLineEdit::textEdited, [this] { emitEvent(EventTypeChange); });
  }
  void setText(const QString& t) override { e->setText(t); }
  QString text() const override { return e->text(); }
  void setAttribute(int a, int v) override { if (a == AttributeReadOnly) e->setReadOnly(v); }
  int attribute(int a) const override { return a == AttributeReadOnly ? e->isReadOnly() : 0; }
  QLineEdit* e;
};

class EditorKind : public Gadget {
 public:
  explicit EditorKind(QPlainTextEdit* e) : Gadget(Kind::Editor, e), e(e) {
    // Qt has no signal here for user edits alone: textChanged also follows setPlainText(). The
    // quiet flag tells the two apart.
    QObject::connect(e, &QPlainTextEdit::textChanged, [this] { if (!quiet) emitEvent(EventTypeChange); });
  }
  void setText(const QString& t) override {
    quiet = true;
    e->setPlainText(t);
    quiet = false;
  }
  QString text() const override { return e->toPlainText(); }
  void setAttribute(int a, int v) override {
    // Switching centring off puts the alignment back to the left but leaves the wrap mode as it is
    // then.
    if (a == AttributeReadOnly) e->setReadOnly(v);
    if (a == AttributeCentered) {
      // Centred lines need a width to centre in: they wrap at the gadget's.
      QTextOption option = e->document()->defaultTextOption();
      option.setAlignment(v ? Qt::AlignHCenter : Qt::AlignLeft);
      e->document()->setDefaultTextOption(option);
      if (v) e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      centered = v != 0;
    }
  }
  int attribute(int a) const override {
    if (a == AttributeReadOnly) return e->isReadOnly();
    if (a == AttributeCentered) return centered;
    return 0;
  }
  bool centered = false;
  // An item is a line of the text. The text is split, the line put in and the whole set again: "a"
  // and "c" with "b" at position 1 become a, b, c. A position below 0 or past the end appends.
  int addItem(int pos, const QString& t, int, int) override {
    QStringList lines = e->toPlainText().split('\n');
    if (e->toPlainText().isEmpty()) lines.clear();
    if (pos < 0 || pos > lines.size()) pos = int(lines.size());
    lines.insert(pos, t);
    setText(lines.join('\n'));
    return pos;
  }
  // A document always has at least one block, so an empty editor counts 1.
  int countItems() const override { return e->document()->blockCount(); }
  QString itemText(int i, int) const override { return e->document()->findBlockByNumber(i).text(); }
  QPlainTextEdit* e;
  bool quiet = false;
};

class ComboKind : public Gadget {
 public:
  explicit ComboKind(QComboBox* c) : Gadget(Kind::ComboBox, c), c(c) {
    // activated comes when the user picks an entry, not from setCurrentIndex(). In an editable
    // box, typing is reported through its line edit as well.
    QObject::connect(c, &QComboBox::activated, [this] { emitEvent(EventTypeChange); });
    if (c->isEditable())
      QObject::connect(c->lineEdit(), &QLineEdit::textEdited, [this] { emitEvent(EventTypeChange); });
  }
  // An editable box takes any text. A fixed one selects the entry that equals it, case included;
  // without such an entry findText() gives -1 and nothing is selected.
  void setText(const QString& t) override {
    if (c->isEditable()) c->setEditText(t);
    else c->setCurrentIndex(c->findText(t, Qt::MatchFixedString | Qt::MatchCaseSensitive));
  }
  QString text() const override { return c->currentText(); }
  void setState(int s) override { c->setCurrentIndex(s); }
  int state() const override { return c->currentIndex(); }
  int addItem(int pos, const QString& t, int image, int) override {
    if (pos < 0 || pos > c->count()) pos = c->count();
    c->insertItem(pos, image ? QIcon(pixmapOf(image)) : QIcon(), t);
    // The image number goes under a role of its own, beside the program's data, which
    // setItemData() keeps under Qt's default user role. An icon alone could not tell the dump its
    // number.
    c->setItemData(pos, image, kImageRole);
    return pos;
  }
  void removeItem(int i) override { c->removeItem(i); }
  void clearItems() override { c->clear(); }
  int countItems() const override { return c->count(); }
  void setItemText(int i, const QString& t, int) override { c->setItemText(i, t); }
  QString itemText(int i, int) const override { return c->itemText(i); }
  void setItemData(int i, std::intptr_t d) override { c->setItemData(i, QVariant::fromValue<qint64>(d)); }
  std::intptr_t itemData(int i) const override { return std::intptr_t(c->itemData(i).value<qint64>()); }
  QString dumpExtra() const override { return QStringLiteral("items=%1").arg(c->count()); }
  std::vector<DumpedItem> dumpItems() const override {
    std::vector<DumpedItem> out;
    for (int i = 0; i < c->count(); ++i)
      out.push_back({0, {c->itemText(i)}, c->itemData(i, kImageRole).toInt(), {}, i == c->currentIndex()});
    return out;
  }
  QComboBox* c;
};

// Asks which row lies at pixel (1, 1) of the viewport. An empty view has none there and gives 0,
// the same as a view that stands at its start.
int topRowOf(QAbstractItemView* view) {
  const QModelIndex index = view->indexAt(QPoint(1, 1));
  return index.isValid() ? index.row() : 0;
}

class ListViewKind : public Gadget {
 public:
  explicit ListViewKind(QListWidget* l) : Gadget(Kind::ListView, l), l(l) {
    QObject::connect(l, &QListWidget::itemClicked, [this] { emitEvent(EventTypeLeftClick); });
    QObject::connect(l, &QListWidget::itemDoubleClicked, [this] { emitEvent(EventTypeLeftDoubleClick); });
    // This signal also follows changes made by the program. It raises no event then because the
    // public calls hold a Gadget::Quiet. A user's click on a new row raises both a change and a
    // click.
    QObject::connect(l, &QListWidget::currentRowChanged, [this] { emitEvent(EventTypeChange); });
    watchDragStart(l);
  }
  int topItem() const override { return topRowOf(l); }
  void setTopItem(int i) override {
    // Out of range is pulled to the nearest row: with 5 rows, 9 becomes 4 and -3 becomes 0. An
    // empty list has no row 0, so the null check leaves it alone.
    if (auto* it = l->item(std::clamp(i, 0, std::max(0, l->count() - 1)))) l->scrollToItem(it, QAbstractItemView::PositionAtTop);
  }
  void setState(int s) override { l->setCurrentRow(s); }
  int state() const override { return l->currentRow(); }
  QString text() const override { return l->currentItem() ? l->currentItem()->text() : QString(); }
  int addItem(int pos, const QString& t, int image, int) override {
    if (pos < 0 || pos > l->count()) pos = l->count();
    auto* item = new QListWidgetItem(t);
    if (image) item->setIcon(QIcon(pixmapOf(image)));
    item->setData(kImageRole, image);
    l->insertItem(pos, item);
    return pos;
  }
  // takeItem() hands the item over to the caller, so it has to be deleted here; for a row that
  // does not exist it gives null, and deleting that does nothing.
  void removeItem(int i) override { delete l->takeItem(i); }
  void clearItems() override { l->clear(); }
  void setItems(const QStringList& rows, const std::vector<ItemColors>& colours) override {
    // Without colours the rows can go in with one insertion, which tells the view once instead of
    // once per row. With colours the general way of the base class is used.
    if (!colours.empty()) return Gadget::setItems(rows, colours);
    l->clear();
    l->insertItems(0, rows);
  }
  int countItems() const override { return l->count(); }
  void setItemText(int i, const QString& t, int) override { if (auto* it = l->item(i)) it->setText(t); }
  QString itemText(int i, int) const override { auto* it = l->item(i); return it ? it->text() : QString(); }
  void setItemState(int i, int s) override { if (auto* it = l->item(i)) it->setSelected(s & ItemSelected); }
  int itemState(int i) const override { auto* it = l->item(i); return it && it->isSelected() ? ItemSelected : 0; }
  void setItemData(int i, std::intptr_t d) override { if (auto* it = l->item(i)) it->setData(Qt::UserRole, QVariant::fromValue<qint64>(d)); }
  std::intptr_t itemData(int i) const override { auto* it = l->item(i); return it ? std::intptr_t(it->data(Qt::UserRole).value<qint64>()) : 0; }
  QString dumpExtra() const override {
    // The place is mentioned only when the list is scrolled: 40 rows seen from row 12 give
    // "items=40 top=12", and at the start just "items=40".
    return QStringLiteral("items=%1").arg(l->count()) + (topItem() > 0 ? QStringLiteral(" top=%1").arg(topItem()) : QString());
  }
  std::vector<DumpedItem> dumpItems() const override {
    std::vector<DumpedItem> out;
    for (int i = 0; i < l->count(); ++i) {
      const QListWidgetItem* it = l->item(i);
      out.push_back({0, {it->text()}, it->data(kImageRole).toInt(), {}, it->isSelected()});
    }
    return out;
  }
  QListWidget* l;
};

// List icon and tree share QTreeWidget; a list icon is a flat one with columns.
class TreeKind : public Gadget {
 public:
  // The custom policy makes Qt report a right click as customContextMenuRequested instead of
  // opening a menu of its own. Like the list's row signal, currentItemChanged also follows the
  // program's changes and relies on Gadget::Quiet.
  TreeKind(QTreeWidget* t, Kind k) : Gadget(k, t), t(t) {
    QObject::connect(t, &QTreeWidget::itemClicked, [this] { emitEvent(EventTypeLeftClick); });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, [this] { emitEvent(EventTypeLeftDoubleClick); });
    QObject::connect(t, &QTreeWidget::currentItemChanged, [this] { emitEvent(EventTypeChange); });
    t->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(t, &QTreeWidget::customContextMenuRequested, [this] { emitEvent(EventTypeRightClick); });
  }
  // Clicks on the header report the column; the program decides any sorting.
  void reportColumnClicks() {
    t->header()->setSectionsClickable(true);
    // The column travels as the event's data, so the handler reads it with EventData().
    QObject::connect(t->header(), &QHeaderView::sectionClicked, [this](int column) { emitEvent(EventTypeColumnClick, column); });
  }
  // column -1 takes the arrow away.
  void setSortIndicator(int column, int direction) {
    QHeaderView* h = t->header();
    if (column < 0 || direction == 0) {
      h->setSortIndicatorShown(false);
      return;
    }
    h->setSortIndicator(column, direction > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    h->setSortIndicatorShown(true);
  }
  // A list icon's rows; a tree's top items.
  int topItem() const override {
    QTreeWidgetItem* it = t->itemAt(QPoint(1, 1));
    return it ? indexOf(it) : 0;
  }
  void setTopItem(int i) override {
    const int count = countItems();
    if (count > 0)
      if (QTreeWidgetItem* it = at(std::clamp(i, 0, count - 1))) t->scrollToItem(it, QAbstractItemView::PositionAtTop);
  }
  // Items in display order (a tree's items depth first), as the platform numbers them. Kept
  // between changes of the item structure, which only the program makes, so that a numbered
  // item is found at once in a large tree.
  const std::vector<QTreeWidgetItem*>& items() const {
    if (cacheValid) return cache;
    cache.clear();
    // Calls itself for every child, adding each item before its children: A with child B, followed
    // by C, gives A, B, C as 0, 1, 2.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* i) {
      cache.push_back(i);
      for (int c = 0; c < i->childCount(); ++c) walk(i->child(c));
    };
    for (int c = 0; c < t->topLevelItemCount(); ++c) walk(t->topLevelItem(c));
    cacheValid = true;
    return cache;
  }
  mutable std::vector<QTreeWidgetItem*> cache;
  // The cache holds bare pointers, so anything that adds or removes items must either patch the
  // cache to match or clear this flag. Texts, colours and states do not touch it.
  mutable bool cacheValid = false;
  // Null for a number out of range, which each user of it has to expect. setState(-1) depends on
  // it: setting a null current item leaves none current.
  QTreeWidgetItem* at(int i) const {
    const auto& all = items();
    return i >= 0 && i < int(all.size()) ? all[i] : nullptr;
  }
  int indexOf(QTreeWidgetItem* item) const {
    const auto& all = items();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == item) return int(i);
    return -1;
  }
  // Counts the parents, so a top item has level 0.
  int level(QTreeWidgetItem* i) const {
    int n = 0;
    for (auto* p = i->parent(); p; p = p->parent()) ++n;
    return n;
  }
  void setState(int s) override { t->setCurrentItem(at(s)); }
  int state() const override { return t->currentItem() ? indexOf(t->currentItem()) : -1; }
  QString text() const override { return t->currentItem() ? t->currentItem()->text(0) : QString(); }
  // Takes a place in the display order and a level, and finds the parent from these. With A, its
  // child B and then C, level 1 at place 2 looks upward past B, of level 1, to A: the item becomes
  // A's last child and stands between B and C. Returns the number the item really got.
  int addItem(int pos, const QString& text, int image, int lvl) override {
    QTreeWidgetItem* item = newItem(text, image);
    // A list icon has no levels, so whatever is passed is taken as 0 and each row becomes a top
    // item.
    if (kind == Kind::ListIcon) lvl = 0;
    // The call also fills the cache when it was stale. It can thus be patched below instead of
    // being walked again for every item added.
    const auto& all = items();
    const int count = int(all.size());
    if (pos < 0 || pos > count) pos = count;
    // The item goes at that place with its level: under the nearest item above of a lower
    // level, after that parent's children that come before the place.
    QTreeWidgetItem* parent = nullptr;
    for (int i = pos - 1; lvl > 0 && i >= 0; --i)
      if (level(all[size_t(i)]) < lvl) {
        parent = all[size_t(i)];
        break;
      }
    // The item now at the place, which will have to move down; null when the new one goes to the
    // end.
    QTreeWidgetItem* next = pos < count ? all[size_t(pos)] : nullptr;
    // When the next item has the same parent the new one is put right before it. Otherwise it can
    // only go to the end of the parent's children.
    const bool nextIsSibling = next && next->parent() == parent;
    if (pos == count) {
      if (parent) parent->addChild(item);
      else t->addTopLevelItem(item);
      // Every item after the parent is below it, so the new last child ends the walk.
      if (cacheValid) cache.push_back(item);
      return count;
    }
    if (nextIsSibling) {
      if (parent) parent->insertChild(parent->indexOfChild(next), item);
      else t->insertTopLevelItem(t->indexOfTopLevelItem(next), item);
    } else if (parent) {
      parent->addChild(item);
      // Before a next item of a lower level the parent's subtree ends at the place; before a
      // deeper one the new last child comes after that item's subtree.
      if (level(next) >= lvl) {
        // The place asked for cannot be had here. With A, its child B and B's child C, level 1 at
        // place 2 would cut C off from B; the item goes behind C instead, and 3 is returned, not
        // 2.
        cacheValid = false;
        return indexOf(item);
      }
    } else {
      // Happens when level 0 is asked for in the middle of a subtree: a top item cannot stand
      // between a parent and its children. It goes to the very end, and its number is looked up.
      t->addTopLevelItem(item);
      cacheValid = false;
      return indexOf(item);
    }
    // The new item has no children: in the walk it takes the place and moves the rest down.
    if (cacheValid) cache.insert(cache.begin() + pos, item);
    return pos;
  }
  void removeItem(int i) override {
    QTreeWidgetItem* it = at(i);
    if (!it) return;
    // An item without children is one entry in the walk and can be cut out. One with children
    // takes its whole subtree along when deleted, so the cache is given up instead. Either way
    // this comes before the delete, so that no pointer to the dead item stays behind.
    if (cacheValid && it->childCount() == 0) cache.erase(cache.begin() + i);
    else cacheValid = false;
    delete it;
  }
  void clearItems() override {
    cacheValid = false;
    t->clear();
  }
  // Items built before they join the model change it once, not per text and colour.
  QTreeWidgetItem* newItem(const QString& text, int image) const {
    auto* item = new QTreeWidgetItem;
    if (!text.contains(QLatin1Char('\n'))) {
      item->setText(0, text);
    } else {
      // Line breaks separate the columns: "main.c", "12" and "ok" joined by them fill columns 0, 1
      // and 2.
      const QStringList cols = text.split('\n');
      for (int c = 0; c < cols.size(); ++c) item->setText(c, cols[c]);
    }
    if (image) item->setIcon(0, QIcon(pixmapOf(image)));
    item->setData(0, kImageRole, image);
    // An item shows a box only once it has a check state, so it is set even to unchecked. This
    // reads the gadget's flags, which make() stores before any item can be added.
    if (flags & (TreeCheckBoxes | ListIconCheckBoxes)) item->setCheckState(0, Qt::Unchecked);
    for (const int c : centred) item->setTextAlignment(c, Qt::AlignCenter);
    return item;
  }
  // Replaces all rows in one go; they are flat and carry no image. The colours belong to the first
  // rows in order, so with 10 rows and 4 colours the last 6 keep the view's own.
  void setItems(const QStringList& rows, const std::vector<ItemColors>& colours) override {
    clearItems();
    QList<QTreeWidgetItem*> made;
    made.reserve(rows.size());
    // Rows share a few colours: one brush each.
    std::unordered_map<int, QBrush> brushes;
    const auto brush = [&](int colour) -> const QBrush& {
      // try_emplace makes an empty brush the first time a colour is seen. For DefaultColor it
      // stays empty, and the view then paints its usual colour. The references stay valid while
      // the map grows.
      auto [at, fresh] = brushes.try_emplace(colour);
      if (fresh && colour != DefaultColor) at->second = QBrush(toQColor(colour));
      return at->second;
    };
    for (int i = 0; i < rows.size(); ++i) {
      QTreeWidgetItem* item = newItem(rows[i], 0);
      if (std::size_t(i) < colours.size()) {
        const ItemColors& c = colours[std::size_t(i)];
        item->setForeground(0, brush(c.front));
        item->setBackground(0, brush(c.back));
      }
      made.push_back(item);
    }
    t->addTopLevelItems(made);
    // The rows are top items without children, so the list just made is already the display order
    // and no walk is needed.
    cache.assign(made.begin(), made.end());
    cacheValid = true;
  }
  int countItems() const override { return int(items().size()); }
  // Item -1 is the header of a list icon.
  void setItemText(int i, const QString& text, int c) override {
    if (i == -1 && kind == Kind::ListIcon) t->headerItem()->setText(c, text);
    else if (auto* it = at(i)) it->setText(c, text);
  }
  QString itemText(int i, int c) const override {
    if (i == -1 && kind == Kind::ListIcon) return t->headerItem()->text(c);
    auto* it = at(i);
    return it ? it->text(c) : QString();
  }
  // Takes several bits at once. Selection and the box are always set from them, but an item opens
  // or closes only if one of those two bits is given.
  void setItemState(int i, int s) override {
    auto* it = at(i);
    if (!it) return;
    // In a list of several selectable rows, selecting one row keeps the others selected.
    if (t->selectionMode() == QAbstractItemView::ExtendedSelection) {
      // Moving the current item would normally select it and clear the rest. NoUpdate moves only
      // the focus, and the next line sets the selection of this one row.
      if (s & ItemSelected) t->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
      it->setSelected(s & ItemSelected);
    } else {
      it->setSelected(s & ItemSelected);
      if (s & ItemSelected) t->setCurrentItem(it);
    }
    if (s & ItemExpanded) it->setExpanded(true);
    if (s & ItemCollapsed) it->setExpanded(false);
    // The box takes its state from every call: with neither ItemChecked nor ItemInbetween it
    // becomes unchecked. To change only the selection, the caller passes the check bit along.
    if (flags & (TreeCheckBoxes | ListIconCheckBoxes))
      it->setCheckState(0, s & ItemChecked ? Qt::Checked : s & ItemInbetween ? Qt::PartiallyChecked : Qt::Unchecked);
  }
  int itemState(int i) const override {
    auto* it = at(i);
    if (!it) return 0;
    int s = it->isSelected() ? ItemSelected : 0;
    // Open or closed is reported only for an item that has children; a leaf gives neither bit.
    if (it->childCount()) s |= it->isExpanded() ? ItemExpanded : ItemCollapsed;
    if (flags & (TreeCheckBoxes | ListIconCheckBoxes)) {
      if (it->checkState(0) == Qt::Checked) s |= ItemChecked;
      if (it->checkState(0) == Qt::PartiallyChecked) s |= ItemInbetween;
    }
    return s;
  }
  void setItemData(int i, std::intptr_t d) override { if (auto* it = at(i)) it->setData(0, Qt::UserRole, QVariant::fromValue<qint64>(d)); }
  std::intptr_t itemData(int i) const override { auto* it = at(i); return it ? std::intptr_t(it->data(0, Qt::UserRole).value<qint64>()) : 0; }
  void setItemImage(int i, int image) override {
    if (auto* it = at(i)) {
      it->setIcon(0, image ? QIcon(pixmapOf(image)) : QIcon());
      it->setData(0, kImageRole, image);
    }
  }
  void setItemColor(int i, int k, int color, int c) override {
    auto* it = at(i);
    if (!it) return;
    // The default is an empty brush, not a fixed colour: the item then follows the palette again,
    // and dumpItems() no longer lists a colour for it.
    QBrush brush = color == DefaultColor ? QBrush() : QBrush(toQColor(color));
    if (c == Any) {
      // Any stands for all columns there are now: the method calls itself once for each. A column
      // added later does not take the colour over.
      for (int col = 0; col < t->columnCount(); ++col) setItemColor(i, k, color, col);
      return;
    }
    if (k == ColorFront) it->setForeground(c, brush);
    else it->setBackground(c, brush);
  }
  // The titles are read back, the new one is put among them and all are set again. A position
  // below 0 or past the last column appends.
  void addColumn(int pos, const QString& title, int width) override {
    QStringList titles;
    for (int c = 0; c < t->columnCount(); ++c) titles << t->headerItem()->text(c);
    if (pos < 0 || pos > titles.size()) pos = int(titles.size());
    titles.insert(pos, title);
    t->setColumnCount(int(titles.size()));
    t->setHeaderLabels(titles);
    t->setColumnWidth(pos, width);
  }
  void removeColumn(int c) override {
    if (c < 0 || c >= t->columnCount()) return;
    QStringList titles;
    for (int i = 0; i < t->columnCount(); ++i)
      if (i != c) titles << t->headerItem()->text(i);
    for (auto* it : items()) {
      // Each row's texts move one column to the left before the count shrinks: with a, b, c, d and
      // column 1 removed, a row becomes a, c, d, d, and the lower count then cuts off the last
      // one.
      for (int i = c; i + 1 < t->columnCount(); ++i) it->setText(i, it->text(i + 1));
    }
    t->setColumnCount(int(titles.size()));
    t->setHeaderLabels(titles);
  }
  void setColumnWidth(int c, int w) override {
    if (w != ColumnFit) {
      t->setColumnWidth(c, w);
      return;
    }
    // Header and contents; the last column also takes the width that is left.
    t->resizeColumnToContents(c);
    if (c == t->columnCount() - 1) {
      int left = t->viewport()->width();
      for (int i = 0; i < c; ++i) left -= t->columnWidth(i);
      // Grows the last column only. In a view 400 wide with 100 and 120 taken by the others, 180
      // are left: a column that needs 150 gets 180, and one that needs 230 keeps 230.
      if (left > t->columnWidth(c)) t->setColumnWidth(c, left);
    }
  }
  int columnWidth(int c) const override { return t->columnWidth(c); }
  // Centres the header and the rows there are, and remembers the column so that newItem() centres
  // the rows still to come. A column is remembered once however often this is called.
  void centreColumn(int c) {
    if (std::find(centred.begin(), centred.end(), c) == centred.end()) centred.push_back(c);
    t->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    for (QTreeWidgetItem* it : items()) it->setTextAlignment(c, Qt::AlignCenter);
  }
  std::vector<int> centred;
  int attribute(int a) const override { return a == AttributeColumnCount ? t->columnCount() : 0; }
  // A list scrolled away from its first row says where it stands.
  QString dumpExtra() const override {
    QString top = kind == Kind::ListIcon && topItem() > 0 ? QStringLiteral(" top=%1").arg(topItem()) : QString();
    // A list icon sorted by column 2 upward adds " sort=2+", downward " sort=2-". It reports the
    // arrow only; the order of the rows is the program's affair.
    if (kind == Kind::ListIcon && t->header()->isSortIndicatorShown())
      top += QStringLiteral(" sort=%1%2").arg(t->header()->sortIndicatorSection()).arg(
          t->header()->sortIndicatorOrder() == Qt::AscendingOrder ? '+' : '-');
    return kind == Kind::ListIcon ? QStringLiteral("columns=%1 items=%2").arg(t->columnCount()).arg(countItems()) + top
                                  : QStringLiteral("items=%1").arg(countItems());
  }
  std::vector<DumpedItem> dumpItems() const override {
    std::vector<DumpedItem> out;
    const int columns = std::max(1, t->columnCount());
    for (QTreeWidgetItem* it : items()) {
      // The checked field needs both tests: an item the user cannot tick is reported as unchecked.
      DumpedItem d{level(it), {}, it->data(0, kImageRole).toInt(), {}, it->isSelected(),
                   (it->flags() & Qt::ItemIsUserCheckable) && it->checkState(0) == Qt::Checked};
      for (int c = 0; c < columns; ++c) {
        d.columns << it->text(c);
        // A brush without a style means that no colour was set, so only the program's own colours
        // appear in the dump, and the theme's do not.
        if (it->foreground(c).style() != Qt::NoBrush) d.colors << QStringLiteral("front%1 ").arg(c) + colorWord(it->foreground(c));
        if (it->background(c).style() != Qt::NoBrush) d.colors << QStringLiteral("back%1 ").arg(c) + colorWord(it->background(c));
      }
      out.push_back(std::move(d));
    }
    return out;
  }
  QTreeWidget* t;
};

class ContainerKind : public Gadget {
 public:
  ContainerKind(QWidget* w, Kind k) : Gadget(k, w) {}
  QWidget* listParent(int) override { return widget; }
  // Only a group box has a title. On the plain frame of a container the cast gives null, so a text
  // is ignored and reads back empty.
  void setText(const QString& t) override { if (auto* g = qobject_cast<QGroupBox*>(widget.data())) g->setTitle(t); }
  QString text() const override { auto* g = qobject_cast<QGroupBox*>(widget.data()); return g ? g->title() : QString(); }
};

class FrameKind : public ContainerKind {
 public:
  explicit FrameKind(QGroupBox* g) : ContainerKind(g, Kind::Frame) {}
  // Overrides the container's answer: null makes OpenGadgetList do nothing, so a frame surrounds
  // gadgets without becoming their parent.
  QWidget* listParent(int) override { return nullptr; }
};

// A tab bar whose tabs can wrap onto rows as wide as the bar, as a multi-line tab control
// shows them; Qt's own bar keeps one row and scrolls.
class RowsTabBar : public QTabBar {
 public:
  bool wrap = false;
  // Where tab i stands in wrapped rows for a bar this wide. The current tab's row is the one
  // next to the page, the rows after it above, in turn, as a multi-line tab control shows them.
  std::vector<QRect> rowsLayout(int width) const {
    std::vector<QRect> rects;
    std::vector<int> rowOf, heights;
    int x = 0;
    for (int i = 0; i < count(); ++i) {
      const QSize size = tabSizeHint(i);
      // Starts a row when the tab no longer fits behind the others. In a width of 100, tabs of 60,
      // 50 and 40 give two rows: 60 + 50 is too much, 50 + 40 fits. The test x > 0 keeps a tab
      // that is wider than the bar from leaving an empty row before it.
      if (heights.empty() || (x > 0 && x + size.width() > width)) {
        x = 0;
        heights.push_back(0);
      }
      // A tab wider than the bar is cut to the bar's width, and a width of 0 or less still gives a
      // rectangle 1 wide.
      rects.emplace_back(x, 0, std::min(size.width(), std::max(width, 1)), size.height());
      rowOf.push_back(int(heights.size()) - 1);
      x += size.width();
      heights.back() = std::max(heights.back(), size.height());
    }
    const int rows = int(heights.size());
    // Without a current tab the last row stands in for its row; the turn below then begins at row
    // 0 and leaves the rows in their natural order.
    const int current = currentIndex() >= 0 && currentIndex() < count() ? rowOf[std::size_t(currentIndex())] : rows - 1;
    std::vector<int> top(std::size_t(rows), 0);
    // Begins with the row after the current one and ends with the current one: of three rows with
    // row 0 current, the order from the top is 1, 2, 0. Without tabs there are no rows, and the
    // loop, with its division by rows, is never entered.
    for (int k = 1, y = 0; k <= rows; ++k) {
      const int row = (current + k) % rows;
      top[std::size_t(row)] = y;
      y += heights[std::size_t(row)];
    }
    for (std::size_t i = 0; i < rects.size(); ++i) rects[i].moveTop(top[std::size_t(rowOf[i])]);
    return rects;
  }
  // Rows are laid out only for tabs above or below the page. At the sides the flag stays set but
  // Qt's own bar does the work, as it does whenever this is false.
  bool wraps() const { return wrap && (shape() == RoundedNorth || shape() == RoundedSouth); }
  // The height hint has to be worked out for the width the bar is going to get, which is its
  // parent's; its own width may still be an old one.
  int availableWidth() const { return parentWidget() ? parentWidget()->width() : width(); }
  // The rectangle of a tab as it is really shown, in both modes. ClickGadget aims with it;
  // tabRect() alone knows only Qt's single row. A wrapped index out of range gives an empty
  // rectangle.
  QRect tabArea(int i) const {
    if (!wraps()) return tabRect(i);
    const std::vector<QRect> rects = rowsLayout(width());
    return i >= 0 && i < int(rects.size()) ? rects[std::size_t(i)] : QRect();
  }
  QSize sizeHint() const override {
    if (!wraps()) return QTabBar::sizeHint();
    const int w = availableWidth();
    int bottom = 0;
    // QRect::bottom() is the last pixel inside, y + height - 1, so one is added to get a height:
    // two rows of 24 end at 47 and need 48.
    for (const QRect& r : rowsLayout(w)) bottom = std::max(bottom, r.bottom() + 1);
    return {w, bottom};
  }
  // A least width of 0 lets the panel be made narrower; the tabs then wrap onto more rows.
  QSize minimumSizeHint() const override { return wraps() ? QSize(0, sizeHint().height()) : QTabBar::minimumSizeHint(); }

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (!wraps()) return QTabBar::paintEvent(e);
    QStylePainter painter(this);
    const std::vector<QRect> rects = rowsLayout(width());
    for (int i = 0; i < count(); ++i) {
      QStyleOptionTab option;
      initStyleOption(&option, i);
      option.rect = rects[std::size_t(i)];
      option.position = QStyleOptionTab::Middle;
      painter.drawControl(QStyle::CE_TabBarTab, option);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!wraps()) return QTabBar::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    // The rows are taken once, before a tab is chosen. Choosing one turns the rows, and the rest
    // of the loop must go on testing the layout that was clicked.
    const std::vector<QRect> rects = rowsLayout(width());
    for (int i = 0; i < int(rects.size()); ++i)
      if (rects[std::size_t(i)].contains(e->position().toPoint()) && isTabEnabled(i)) setCurrentIndex(i);
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Qt's handling of moves and releases works on its own single row, which is not what is shown
    // while the tabs wrap, so those events end here.
    if (!wraps()) QTabBar::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!wraps()) QTabBar::mouseReleaseEvent(e);
  }
  void resizeEvent(QResizeEvent* e) override {
    QTabBar::resizeEvent(e);
    if (wraps()) update();
  }
};

class RowsTabWidget : public QTabWidget {
 public:
  // Qt wants its tab bar replaced before the first page is added, which the constructor ensures.
  // The tab widget then owns the bar.
  RowsTabWidget() : bar(new RowsTabBar) { setTabBar(bar); }
  // The bar's height follows the width: the widget lays itself out again.
  void relayout() {
    bar->updateGeometry();
    // A resize event with the size unchanged is enough to make QTabWidget place its bar and its
    // pages again.
    QResizeEvent event(size(), size());
    QCoreApplication::sendEvent(this, &event);
    update();
  }
  RowsTabBar* bar;
};

class PanelKind : public Gadget {
 public:
  explicit PanelKind(RowsTabWidget* t) : Gadget(Kind::Panel, t), t(t) {
    // Qt reports a change of the current tab whoever made it, also when the first tab is inserted;
    // the quiet flag marks the changes made by the methods below.
    QObject::connect(t, &QTabWidget::currentChanged, [this] { if (!quiet) emitEvent(EventTypeChange); });
  }
  void setState(int s) override {
    quiet = true;
    t->setCurrentIndex(s);
    quiet = false;
  }
  int state() const override { return t->currentIndex(); }
  QString text() const override { return t->tabText(t->currentIndex()); }
  // The page is an empty widget that gadgets are later placed on. A negative position appends, Qt
  // appends as well for one past the end, and the place really taken is returned.
  int addItem(int pos, const QString& text, int image, int) override {
    auto* page = new QWidget;
    quiet = true;
    int i = t->insertTab(pos < 0 ? t->count() : pos, page, image ? QIcon(pixmapOf(image)) : QIcon(), text);
    quiet = false;
    return i;
  }
  void removeItem(int i) override {
    if (auto* page = t->widget(i)) {
      t->removeTab(i);
      // removeTab() only takes the page out, so it is deleted here, along with the widgets on it.
      // The records of those gadgets lose their widget by that, and findGadget treats them as
      // missing.
      delete page;
    }
  }
  void clearItems() override { while (t->count()) removeItem(0); }
  int countItems() const override { return t->count(); }
  void setItemText(int i, const QString& text, int) override { t->setTabText(i, text); }
  QString itemText(int i, int) const override { return t->tabText(i); }
  // A negative item means the last tab. A panel without tabs gives null, for which OpenGadgetList
  // uses the panel's own widget.
  QWidget* listParent(int item) override { return t->widget(item < 0 ? t->count() - 1 : item); }
  int attribute(int a) const override {
    QWidget* page = t->currentWidget();
    // Before any tab is current, the first page supplies the size, and a panel without pages gives
    // 0.
    if (!page && t->count()) page = t->widget(0);
    if (a == AttributeItemWidth) return page ? page->width() : 0;
    if (a == AttributeItemHeight) return page ? page->height() : 0;
    if (a == AttributeTabCount) return t->count();
    if (a == AttributeTabsWrap) return t->bar->wrap ? 1 : 0;
    if (a == AttributeTabSide) {
      switch (t->tabPosition()) {
        case QTabWidget::East: return 1;
        case QTabWidget::West: return 2;
        case QTabWidget::South: return 3;
        default: return 0;
      }
    }
    return 0;
  }
  void setAttribute(int a, int v) override {
    if (a == AttributeTabsWrap) {
      t->bar->wrap = v != 0;
      // The scroll buttons belong to the single row, so they are switched off while the tabs wrap.
      t->bar->setUsesScrollButtons(!t->bar->wrap);
      t->relayout();
    } else if (a == AttributeTabSide) {
      // The order has to match the numbers attribute() returns: 0 top, 1 right, 2 left, 3 bottom.
      // The clamp below turns 7 into 3 and -1 into 0, so the table is never read out of range.
      static const QTabWidget::TabPosition sides[] = {QTabWidget::North, QTabWidget::East, QTabWidget::West,
                                                      QTabWidget::South};
      t->setTabPosition(sides[std::clamp(v, 0, 3)]);
      t->relayout();
    }
  }
  QString dumpExtra() const override {
    QString extra = QStringLiteral("tabs=%1").arg(t->count());
    if (t->bar->wraps()) {
      // Tabs of one row share their y and rows follow each other in tab order, so every change of
      // y starts a row: y values 24, 24, 0 make 2.
      int rows = 0, lastY = -1;
      for (const QRect& r : t->bar->rowsLayout(t->bar->width()))
        if (r.y() != lastY) ++rows, lastY = r.y();
      extra += QStringLiteral(" rows=%1").arg(rows);
    }
    if (const int side = attribute(AttributeTabSide)) extra += QStringLiteral(" side=%1").arg(side);
    return extra;
  }
  std::vector<DumpedItem> dumpItems() const override {
    std::vector<DumpedItem> items;
    for (int i = 0; i < t->count(); ++i) {
      DumpedItem item;
      item.columns << t->tabText(i);
      item.selected = i == t->currentIndex();
      items.push_back(item);
    }
    return items;
  }
  RowsTabWidget* t;
  bool quiet = false;
};

class ScrollAreaKind : public Gadget {
 public:
  // Gadgets are placed on the inner widget, which the area moves about. A change of either scroll
  // bar is a change of the gadget.
  ScrollAreaKind(QScrollArea* s, QWidget* inner) : Gadget(Kind::ScrollArea, s), s(s), inner(inner) {
    QObject::connect(s->horizontalScrollBar(), &QScrollBar::valueChanged, [this] { emitEvent(EventTypeChange); });
    QObject::connect(s->verticalScrollBar(), &QScrollBar::valueChanged, [this] { emitEvent(EventTypeChange); });
  }
  QWidget* listParent(int) override { return inner; }
  void setAttribute(int a, int v) override {
    // Width and height are set one at a time, each keeping the other. The scroll bars clamp what
    // they are given, so the inner size has to be set before a scroll position that depends on it.
    if (a == AttributeInnerWidth) inner->resize(v, inner->height());
    if (a == AttributeInnerHeight) inner->resize(inner->width(), v);
    if (a == AttributeScrollX) s->horizontalScrollBar()->setValue(v);
    if (a == AttributeScrollY) s->verticalScrollBar()->setValue(v);
    if (a == AttributeScrollStep) {
      s->horizontalScrollBar()->setSingleStep(v);
      s->verticalScrollBar()->setSingleStep(v);
    }
  }
  int attribute(int a) const override {
    if (a == AttributeInnerWidth) return inner->width();
    if (a == AttributeInnerHeight) return inner->height();
    if (a == AttributeScrollX) return s->horizontalScrollBar()->value();
    if (a == AttributeScrollY) return s->verticalScrollBar()->value();
    if (a == AttributeScrollStep) return s->verticalScrollBar()->singleStep();
    return 0;
  }
  QScrollArea* s;
  QWidget* inner;
};

class ImageKind : public Gadget {
 public:
  // The state is the image's number. It is remembered in img because the label holds only a
  // pixmap, from which the number cannot be read back.
  ImageKind(QLabel* l) : Gadget(Kind::Image, l), l(l) { plain(l); }
  void setState(int image) override {
    img = image;
    l->setPixmap(image ? pixmapOf(image) : QPixmap());
  }
  int state() const override { return img; }
  void setAttribute(int a, int v) override { if (a == AttributeImage) setState(v); }
  int attribute(int a) const override { return a == AttributeImage ? img : 0; }
  // Exactly the picture's size, without the label's own hint; a gadget without an image needs
  // nothing.
  QSize requiredSize() const override { return l->pixmap().isNull() ? QSize(0, 0) : l->pixmap().size(); }
  QLabel* l;
  int img = 0;
};

class ImageButtonKind : public ButtonKind {
 public:
  using ButtonKind::ButtonKind;
  void setAttribute(int a, int v) override {
    if (a != AttributeImage) return;
    img = v;
    QPixmap p = v ? pixmapOf(v) : QPixmap();
    b->setIcon(p.isNull() ? QIcon() : QIcon(p));
    // Qt scales a larger icon down to the button's icon size, so that size follows the picture for
    // it to be shown whole.
    if (!p.isNull()) b->setIconSize(p.size());
  }
  int attribute(int a) const override { return a == AttributeImage ? img : 0; }
  int img = 0;
};

// Range gadgets: progress, scroll and track bars and the spin box share their attributes.
template <class W>
class RangeKind : public Gadget {
 public:
  // Remembers the range the widget has at this moment, so the widget must be given its range
  // before this object is built, as the gadget functions below do.
  RangeKind(W* w, Kind k) : Gadget(k, w), w(w), minimum(w->minimum()), maximum(w->maximum()) {
    // A progress bar is moved only by the program and gets no connection. The others also report
    // values set by the program, which is why setState() raises the quiet flag.
    if constexpr (!std::is_same_v<W, QProgressBar>)
      QObject::connect(w, &W::valueChanged, [this] { if (!quiet) emitEvent(EventTypeChange); });
  }
  void setState(int s) override {
    quiet = true;
    if constexpr (std::is_same_v<W, QProgressBar>) {
      // -1: a busy bar, for work of unknown length; any other state brings the range back.
      busy = s == -1;
      // Qt shows a bar with the range 0 to 0 as busy. With a range of 0 to 200, state -1 sets that
      // empty range, and state 50 then brings 0 to 200 back before the value is set, since 50
      // would lie outside the empty range.
      if (busy) w->setRange(0, 0);
      else w->setRange(minimum, maximum);
    }
    // For the other widgets busy is never set, so -1 is an ordinary value there, limited by the
    // range.
    if (!busy) w->setValue(s);
    quiet = false;
  }
  int state() const override { return busy ? -1 : w->value(); }
  void setAttribute(int a, int v) override {
    if (a == AttributeMinimum) minimum = v;
    if (a == AttributeMaximum) maximum = v;
    // New limits are only remembered while the bar is busy, since giving them to the widget would
    // end the busy display; the next ordinary state applies them.
    if (busy) return;
    if (a == AttributeMinimum) w->setMinimum(v);
    if (a == AttributeMaximum) w->setMaximum(v);
    if constexpr (std::is_same_v<W, QScrollBar>)
      if (a == AttributePageLength) w->setPageStep(v);
  }
  int attribute(int a) const override {
    // While busy the widget's own range is 0 to 0, so the remembered limits are the ones to
    // report.
    if (a == AttributeMinimum) return busy ? minimum : w->minimum();
    if (a == AttributeMaximum) return busy ? maximum : w->maximum();
    if constexpr (std::is_same_v<W, QScrollBar>)
      if (a == AttributePageLength) return w->pageStep();
    return 0;
  }
  QString text() const override {
    if constexpr (std::is_same_v<W, QSpinBox>) return w->text();
    return {};
  }
  W* w;
  bool quiet = false;
  bool busy = false;
  int minimum, maximum;
};

class ShortcutKind : public Gadget {
 public:
  explicit ShortcutKind(QKeySequenceEdit* e) : Gadget(Kind::Shortcut, e), e(e) {
    QObject::connect(e, &QKeySequenceEdit::keySequenceChanged, [this] { if (!quiet) emitEvent(EventTypeChange); });
    // One key is a shortcut: of a sequence typed in one go the last key counts.
    QObject::connect(e, &QKeySequenceEdit::editingFinished, [this] {
      QKeySequence s = this->e->keySequence();
      if (s.count() <= 1) return;
      quiet = true;
      // After typing Ctrl+K and then Ctrl+C only Ctrl+C is kept. The quiet flag stops this
      // correction from raising another change event.
      this->e->setKeySequence(QKeySequence(s[s.count() - 1]));
      quiet = false;
    });
  }
  void setState(int key) override {
    quiet = true;
    // Translates the program's key number to Qt's; a result of 0 empties the field. state() goes
    // the other way and gives 0 for an empty field.
    int q = qtKeyFromKey(key);
    e->setKeySequence(q ? QKeySequence(q) : QKeySequence());
    quiet = false;
  }
  int state() const override {
    QKeySequence s = e->keySequence();
    if (s.isEmpty()) return 0;
    // The last key counts here too, so the answer is right even while a longer sequence is still
    // being typed.
    QKeyCombination c = s[s.count() - 1];
    return keyFromQt(c.key(), c.keyboardModifiers());
  }
  QString text() const override {
    QKeySequence s = e->keySequence();
    return s.isEmpty() ? QString() : QKeySequence(s[s.count() - 1]).toString(QKeySequence::NativeText);
  }
  QKeySequenceEdit* e;
  bool quiet = false;
};

// Folder listings come sorted by case-folded name, then by bytes.
QStringList sortedEntries(const QString& path, QDir::Filters filters) {
  QStringList names = QDir(path).entryList(filters | QDir::NoDotAndDotDot);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    int c = a.compare(b, Qt::CaseInsensitive);
    // Names equal but for case are ordered by their bytes, so "A.txt" always comes before "a.txt".
    // Without this second step their order would be left open.
    return c != 0 ? c < 0 : a.toUtf8() < b.toUtf8();
  });
  return names;
}

// A folder's entries: ".." (but at "/"), its folders with a trailing "/", then its files
// that match the pattern, each group sorted. The text set is a folder, or a folder and a
// pattern ("/src/*.tw;*.twi"); the text read is the folder shown, with its trailing "/".
// A double click on a folder or on ".." enters it before its event is seen.
class ExplorerListKind : public ListViewKind {
 public:
  explicit ExplorerListKind(QListWidget* l) : ListViewKind(l) {
    // The base class has set ListView; the kind is corrected here so that GadgetKind and the dump
    // can tell the two apart.
    kind = Kind::ExplorerList;
    // Connected after the base class's handler, so it runs second: the double click is already
    // queued when the folder changes, and the program reads the new folder by the time it takes
    // that event.
    QObject::connect(l, &QListWidget::itemDoubleClicked, [this](QListWidgetItem* item) {
      const QString name = item->text();
      if (name == QLatin1String("..")) {
        // Takes off the trailing "/" and cuts after the one before it: "/a/b/" becomes "/a/b" and
        // then "/a/", and "/a/" becomes "/".
        QString up = folder.left(folder.size() - 1);
        show(up.left(up.lastIndexOf('/') + 1), pattern);
      } else if (name.endsWith('/')) {
        show(folder + name, pattern);
      }
    });
  }
  void setText(const QString& p) override {
    if (QFileInfo(p).isDir() || p.endsWith('/')) show(p, {});
    else show(p.left(p.lastIndexOf('/') + 1), p.mid(p.lastIndexOf('/') + 1));
  }
  // Refills the list for a folder and a pattern. It reads the gadget's flags, so the first call
  // has to come after make() has stored them, which is the order in ExplorerListGadget.
  void show(QString f, const QString& pat) {
    Gadget::Quiet quiet;
    if (f.isEmpty()) f = QStringLiteral("/");
    if (!f.endsWith('/')) f += '/';
    // Always ends with "/" from here on; going up, going down and text() all build on that.
    folder = f;
    pattern = pat;
    l->clear();
    if (folder != QLatin1String("/") && !(flags & ExplorerNoFolders)) l->addItem(QStringLiteral(".."));
    if (!(flags & ExplorerNoFolders))
      for (const auto& n : sortedEntries(folder, QDir::Dirs)) l->addItem(n + '/');
    if (flags & ExplorerNoFiles) return;
    const QStringList filters = pattern.split(';', Qt::SkipEmptyParts);
    // "*.*" is meant as every file. Matched literally it would leave out names without a dot, such
    // as "Makefile".
    const bool all = filters.isEmpty() || filters.contains("*") || filters.contains("*.*");
    for (const auto& n : sortedEntries(folder, QDir::Files))
      if (all || QDir::match(filters, n)) l->addItem(n);
  }
  QString text() const override { return folder; }
  QString folder, pattern;
};

class ExplorerTreeKind : public Gadget {
 public:
  ExplorerTreeKind(QTreeView* v, QFileSystemModel* m) : Gadget(Kind::ExplorerTree, v), v(v), m(m) {
    QObject::connect(v, &QTreeView::clicked, [this] { emitEvent(EventTypeLeftClick); });
    QObject::connect(v, &QTreeView::doubleClicked, [this] { emitEvent(EventTypeLeftDoubleClick); });
  }
  // A path the model does not know gives an invalid index, which leaves no entry current.
  void setText(const QString& p) override { v->setCurrentIndex(m->index(p)); }
  QString text() const override { return m->filePath(v->currentIndex()); }
  QTreeView* v;
  QFileSystemModel* m;
};

class ExplorerComboKind : public ComboKind {
 public:
  explicit ExplorerComboKind(QComboBox* c) : ComboKind(c) { kind = Kind::ExplorerCombo; }
  void setText(const QString& p) override {
    c->clear();
    QString acc;
    // Offers each folder on the way down: "/usr/share" gives "/usr/" and "/usr/share/", with the
    // last one chosen. A path without parts leaves just "/".
    for (const auto& part : p.split('/', Qt::SkipEmptyParts)) {
      acc += '/' + part;
      c->addItem(acc + '/');
    }
    if (c->count() == 0) c->addItem("/");
    c->setCurrentIndex(c->count() - 1);
  }
};

class SplitterKind : public Gadget {
 public:
  explicit SplitterKind(QSplitter* s) : Gadget(Kind::Splitter, s), s(s) {
    QObject::connect(s, &QSplitter::splitterMoved, [this] { emitEvent(EventTypeChange); });
  }
  // The state is the size of the first gadget.
  void setState(int v) override {
    // Until Qt has laid the splitter out both sizes are 0, and the next line then takes the
    // widget's length less the handle. With sizes 100 and 200, state 250 gives 250 and 50, and
    // state 400 is limited to 300 and 0.
    int total = s->sizes().value(0) + s->sizes().value(1);
    if (total <= 0) total = (s->orientation() == Qt::Horizontal ? s->width() : s->height()) - s->handleWidth();
    v = std::clamp(v, 0, std::max(total, 0));
    s->setSizes({v, total - v});
  }
  int state() const override { return s->sizes().value(0); }
  void setAttribute(int a, int v) override {
    // Any attribute but the first minimum picks the second part here; the test on the next line
    // then turns away attributes that are neither of the two.
    QWidget* w = s->widget(a == AttributeFirstMinimumSize ? 0 : 1);
    if (!w || (a != AttributeFirstMinimumSize && a != AttributeSecondMinimumSize)) return;
    // The minimum applies along the direction of the split, so the same attribute is a width or a
    // height depending on the orientation. TurnSplitter has to carry it over for that reason.
    if (s->orientation() == Qt::Horizontal) w->setMinimumWidth(v);
    else w->setMinimumHeight(v);
  }
  int attribute(int a) const override {
    QWidget* w = s->widget(a == AttributeFirstMinimumSize ? 0 : 1);
    if (!w || (a != AttributeFirstMinimumSize && a != AttributeSecondMinimumSize)) return 0;
    return s->orientation() == Qt::Horizontal ? w->minimumWidth() : w->minimumHeight();
  }
  QSplitter* s;
};

}  // namespace

std::unique_ptr<Gadget> makeCanvas(std::uint32_t flags);  // drawing.cpp

}  // namespace detail

using namespace detail;

const char* kindName(Kind kind) {
  // Indexed by the value of Kind, so the names must stay in the order of that enum, with an entry
  // for each kind.
  static const char* const names[] = {
      "none", "button", "buttonimage", "checkbox", "option", "text", "string", "editor", "combobox",
      "listview", "listicon", "tree", "container", "panel", "scrollarea", "frame", "image",
      "progressbar", "scrollbar", "trackbar", "hyperlink", "shortcut", "explorerlist",
      "explorertree", "explorercombo", "splitter", "canvas", "spin", "scintilla", "webview"};
  return names[int(kind)];
}

namespace {

// Every gadget function ends here. The flags are stored before the gadget is registered, and the
// Quiet covers the signals that parenting and showing set off. On failure 0 is returned and the
// gadget object no longer exists.
template <class K>
int make(int n, std::unique_ptr<K> g, std::uint32_t flags, int x, int y, int w, int h) {
  Gadget::Quiet quiet;
  g->flags = flags;
  return registerGadget(n, std::move(g), x, y, w, h);
}

}  // namespace

int ButtonGadget(int n, int x, int y, int w, int h, const QString& text, std::uint32_t flags) {
  auto* b = new QPushButton(text);
  b->setCheckable(flags & ButtonToggle);
  b->setDefault(flags & ButtonDefault);
  if (flags & ButtonLeft) b->setStyleSheet("text-align: left");
  // A second style sheet replaces the first, so with both flags the text stands at the right.
  if (flags & ButtonRight) b->setStyleSheet("text-align: right");
  return make(n, std::make_unique<ButtonKind>(b, Kind::Button), flags, x, y, w, h);
}

int ButtonImageGadget(int n, int x, int y, int w, int h, int image, std::uint32_t flags) {
  Gadget::Quiet quiet;
  auto* b = new QPushButton;
  b->setCheckable(flags & ButtonToggle);
  auto g = std::make_unique<ImageButtonKind>(b, Kind::ButtonImage);
  // The picture is set before the button is registered, so the button is shown with it from the
  // start.
  g->setAttribute(AttributeImage, image);
  return make(n, std::move(g), flags, x, y, w, h);
}

namespace {
// A three-state box shows the mixed state only when the program sets it: a click goes from
// mixed to checked, so the user never stores "mixed" (Qt's own box cycles through it).
class ClickTwoStateBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};
}  // namespace

int CheckBoxGadget(int n, int x, int y, int w, int h, const QString& text, std::uint32_t flags) {
  auto* c = flags & CheckBoxThreeState ? new ClickTwoStateBox(text) : new QCheckBox(text);
  // A box without the flag is told so explicitly and knows only two states; with it, setState(-1)
  // can show the mixed one.
  c->setTristate(flags & CheckBoxThreeState);
  return make(n, std::make_unique<CheckKind>(c), flags, x, y, w, h);
}

int OptionGadget(int n, int x, int y, int w, int h, const QString& text) {
  return make(n, std::make_unique<OptionKind>(new QRadioButton(text)), 0, x, y, w, h);
}

int TextGadget(int n, int x, int y, int w, int h, const QString& text, std::uint32_t flags) {
  auto* l = new QLabel;
  // Set before the text arrives: a label's default format guesses, and could show a text with tags
  // as rich text.
  plain(l);
  l->setText(text);
  l->setAlignment((flags & TextCenter ? Qt::AlignHCenter : flags & TextRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  if (flags & TextBorder) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return make(n, std::make_unique<LabelKind>(l, Kind::Text), flags, x, y, w, h);
}

int StringGadget(int n, int x, int y, int w, int h, const QString& text, std::uint32_t flags) {
  auto* e = new QLineEdit(text);
  e->setReadOnly(flags & StringReadOnly);
  if (flags & StringPassword) e->setEchoMode(QLineEdit::Password);
  if (flags & StringBorderLess) e->setFrame(false);
  // Limits what can be typed to digits, and an empty field is allowed too. A text set by the
  // program does not pass through it. The edit owns the validator.
  if (flags & StringNumeric) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), e));
  return make(n, std::make_unique<StringKind>(e), flags, x, y, w, h);
}

int EditorGadget(int n, int x, int y, int w, int h, std::uint32_t flags) {
  auto* e = new QPlainTextEdit;
  e->setReadOnly(flags & EditorReadOnly);
  e->setLineWrapMode(flags & EditorWordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  return make(n, std::make_unique<EditorKind>(e), flags, x, y, w, h);
}

int ComboBoxGadget(int n, int x, int y, int w, int h, std::uint32_t flags) {
  auto* c = new QComboBox;
  c->setEditable(flags & ComboBoxEditable);
  // Without this Qt would add the typed text to the list when Enter is pressed; here only the
  // program adds items.
  if (c->isEditable()) c->setInsertPolicy(QComboBox::NoInsert);
  return make(n, std::make_unique<ComboKind>(c), flags, x, y, w, h);
}

int ListViewGadget(int n, int x, int y, int w, int h, std::uint32_t flags) {
  auto* l = new QListWidget;
  // One line per item: a row added does not lay out every row again.
  l->setUniformItemSizes(true);
  // Extended selection also changes how setItemState-like calls and clicks behave: several rows
  // can be selected at once, while the state remains the one current row.
  if (flags & ListViewMultiSelect) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return make(n, std::make_unique<ListViewKind>(l), flags, x, y, w, h);
}

int ListIconGadget(int n, int x, int y, int w, int h, const QString& firstColumn, int columnWidth, std::uint32_t flags) {
  auto* t = new QTreeWidget;
  t->setRootIsDecorated(false);
  // One row height for all: placing a row then costs nothing, not a walk over those above it.
  t->setUniformRowHeights(true);
  t->setHeaderLabels({firstColumn});
  t->setColumnWidth(0, columnWidth);
  t->setAllColumnsShowFocus(flags & ListIconFullRowSelect);
  if (flags & ListIconMultiSelect) t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  watchDragStart(t);
  auto g = std::make_unique<TreeKind>(t, Kind::ListIcon);
  // Connected only on request, so the header of other lists stays silent.
  if (flags & ListIconColumnClicks) g->reportColumnClicks();
  return make(n, std::move(g), flags, x, y, w, h);
}

int TreeGadget(int n, int x, int y, int w, int h, std::uint32_t flags) {
  auto* t = new QTreeWidget;
  t->setHeaderHidden(true);
  if (flags & TreeNoButtons) t->setRootIsDecorated(false);
  watchDragStart(t);
  return make(n, std::make_unique<TreeKind>(t, Kind::Tree), flags, x, y, w, h);
}

int ContainerGadget(int n, int x, int y, int w, int h, std::uint32_t flags) {
  auto* f = new QFrame;
  if (flags & ContainerFlat) f->setFrameStyle(QFrame::Box | QFrame::Plain);
  if (flags & ContainerRaised) f->setFrameStyle(QFrame::Panel | QFrame::Raised);
  if (flags & ContainerSingle) f->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  if (flags & ContainerDouble) f->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  int r = make(n, std::make_unique<ContainerKind>(f, Kind::Container), flags, x, y, w, h);
  // A new container becomes the current list at once: the gadgets made next go into it, until
  // CloseGadgetList. After a failure nothing is opened, and the gadgets keep going to the list
  // around it.
  if (r) OpenGadgetList(r);
  return r;
}

int PanelGadget(int n, int x, int y, int w, int h) {
  int r = make(n, std::make_unique<PanelKind>(new RowsTabWidget), 0, x, y, w, h);
  // At this point the panel has no page, so the entry refers to the panel itself; AddGadgetItem
  // moves it on to each new tab.
  if (r) OpenGadgetList(r);
  return r;
}

int ScrollAreaGadget(int n, int x, int y, int w, int h, int innerWidth, int innerHeight, int step, std::uint32_t flags) {
  auto* s = new QScrollArea;
  auto* inner = new QWidget;
  inner->resize(innerWidth, innerHeight);
  s->setWidget(inner);
  // The inner widget keeps the size it was given instead of being stretched to the view, so there
  // is something to scroll.
  s->setWidgetResizable(false);
  if (flags & ScrollAreaBorderLess) s->setFrameShape(QFrame::NoFrame);
  s->horizontalScrollBar()->setSingleStep(step);
  s->verticalScrollBar()->setSingleStep(step);
  int r = make(n, std::make_unique<ScrollAreaKind>(s, inner), flags, x, y, w, h);
  if (r) OpenGadgetList(r);
  return r;
}

int FrameGadget(int n, int x, int y, int w, int h, const QString& text, std::uint32_t flags) {
  return make(n, std::make_unique<FrameKind>(new QGroupBox(text)), flags, x, y, w, h);
}

int ImageGadget(int n, int x, int y, int w, int h, int image, std::uint32_t flags) {
  Gadget::Quiet quiet;
  auto g = std::make_unique<ImageKind>(new QLabel);
  auto* k = g.get();
  int r = make(n, std::move(g), flags, x, y, w, h);
  // The bare pointer k may be used only after success: when make() returns 0 the gadget has been
  // destroyed. The same holds for the other functions that keep such a pointer.
  if (r) k->setState(image);
  return r;
}

int ProgressBarGadget(int n, int x, int y, int w, int h, int minimum, int maximum, std::uint32_t flags) {
  auto* p = new QProgressBar;
  // The range has to be in place before RangeKind is built, which takes its remembered limits from
  // the widget.
  p->setRange(minimum, maximum);
  p->setValue(minimum);
  p->setTextVisible(false);
  p->setOrientation(flags & ProgressBarVertical ? Qt::Vertical : Qt::Horizontal);
  return make(n, std::make_unique<RangeKind<QProgressBar>>(p, Kind::ProgressBar), flags, x, y, w, h);
}

int ScrollBarGadget(int n, int x, int y, int w, int h, int minimum, int maximum, int page, std::uint32_t flags) {
  auto* s = new QScrollBar(flags & ScrollBarVertical ? Qt::Vertical : Qt::Horizontal);
  s->setRange(minimum, maximum);
  s->setPageStep(page);
  return make(n, std::make_unique<RangeKind<QScrollBar>>(s, Kind::ScrollBar), flags, x, y, w, h);
}

int TrackBarGadget(int n, int x, int y, int w, int h, int minimum, int maximum, std::uint32_t flags) {
  auto* s = new QSlider(flags & TrackBarVertical ? Qt::Vertical : Qt::Horizontal);
  s->setRange(minimum, maximum);
  if (flags & TrackBarTicks) s->setTickPosition(QSlider::TicksBelow);
  return make(n, std::make_unique<RangeKind<QSlider>>(s, Kind::TrackBar), flags, x, y, w, h);
}

int SpinGadget(int n, int x, int y, int w, int h, int minimum, int maximum, std::uint32_t flags) {
  auto* s = new QSpinBox;
  s->setRange(minimum, maximum);
  return make(n, std::make_unique<RangeKind<QSpinBox>>(s, Kind::Spin), flags, x, y, w, h);
}

int HyperLinkGadget(int n, int x, int y, int w, int h, const QString& text, std::uint32_t color, std::uint32_t flags) {
  auto* l = new LinkLabel;
  plain(l);
  l->setText(text);
  l->setCursor(Qt::PointingHandCursor);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, toQColor(int(color)));
  l->setPalette(p);
  if (flags & HyperLinkUnderline) {
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
  }
  auto g = std::make_unique<LabelKind>(l, Kind::HyperLink);
  auto* k = g.get();
  // The label lives no longer than the gadget object it calls, since the gadget deletes it; the
  // pointer stays the same when the unique_ptr is moved.
  l->clicked = [k] { k->emitEvent(EventTypeLeftClick); };
  return make(n, std::move(g), flags, x, y, w, h);
}

int ShortcutGadget(int n, int x, int y, int w, int h, int key) {
  Gadget::Quiet quiet;
  auto g = std::make_unique<ShortcutKind>(new QKeySequenceEdit);
  auto* k = g.get();
  int r = make(n, std::move(g), 0, x, y, w, h);
  if (r) k->setState(key);
  return r;
}

int ExplorerListGadget(int n, int x, int y, int w, int h, const QString& path, std::uint32_t flags) {
  Gadget::Quiet quiet;
  auto* l = new QListWidget;
  if (flags & ExplorerMultiSelect) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto g = std::make_unique<ExplorerListKind>(l);
  auto* k = g.get();
  int r = make(n, std::move(g), flags, x, y, w, h);
  // The path is set after make(), because filling the list depends on the stored flags.
  if (r) k->setText(path);
  return r;
}

int ExplorerTreeGadget(int n, int x, int y, int w, int h, const QString& path, std::uint32_t flags) {
  Gadget::Quiet quiet;
  auto* v = new QTreeView;
  // The view is the model's parent, so the model goes with it and needs no clean-up of its own.
  auto* m = new QFileSystemModel(v);
  m->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | (flags & ExplorerNoFiles ? QDir::Filters() : QDir::Files));
  m->setRootPath("/");
  v->setModel(m);
  v->setHeaderHidden(true);
  // Column 0 holds the name; the model's further columns are hidden so that the gadget looks like
  // a plain tree.
  for (int c = 1; c < m->columnCount(); ++c) v->hideColumn(c);
  auto g = std::make_unique<ExplorerTreeKind>(v, m);
  auto* k = g.get();
  int r = make(n, std::move(g), flags, x, y, w, h);
  if (r) k->setText(path);
  return r;
}

int ExplorerComboGadget(int n, int x, int y, int w, int h, const QString& path, std::uint32_t flags) {
  Gadget::Quiet quiet;
  auto g = std::make_unique<ExplorerComboKind>(new QComboBox);
  auto* k = g.get();
  int r = make(n, std::move(g), flags, x, y, w, h);
  if (r) k->setText(path);
  return r;
}

int SplitterGadget(int n, int x, int y, int w, int h, int first, int second, std::uint32_t flags) {
  Gadget::Quiet quiet;
  Gadget* a = findGadget(first);
  Gadget* b = findGadget(second);
  // Both parts must exist and differ, otherwise nothing is made and 0 is returned.
  if (!a || !b || first == second) return 0;
  // The flag speaks of the bar and Qt of the row of parts: a vertical bar stands between parts
  // that lie side by side, which is Qt::Horizontal.
  auto* s = new QSplitter(flags & SplitterVertical ? Qt::Horizontal : Qt::Vertical);
  s->setChildrenCollapsible(false);
  s->setOpaqueResize(true);
  // Moves the widget out of its former parent into the splitter. The part keeps its number and its
  // record, so it is still addressed as before.
  s->addWidget(a->widget);
  s->addWidget(b->widget);
  a->widget->show();
  b->widget->show();
  // The fixed side keeps its size when the splitter is resized; without a fixed side both grow.
  s->setStretchFactor(0, flags & SplitterFirstFixed ? 0 : 1);
  s->setStretchFactor(1, flags & SplitterSecondFixed ? 0 : 1);
  int r = make(n, std::make_unique<SplitterKind>(s), flags, x, y, w, h);
  if (r) {
    int total = (flags & SplitterVertical ? w : h) - s->handleWidth();
    // Starts in the middle, with an odd pixel going to the second part: a width of 206 with a
    // handle of 5 leaves 201, split into 100 and 101.
    s->setSizes({total / 2, total - total / 2});
  }
  return r;
}

// Plays a left click, or a double click, at the middle of the gadget or of one of its items, by
// sending the mouse events to the widget there. Unlike the setters it holds no Quiet, so the
// gadget raises its events as for a user. False means that the gadget or item is missing, hidden
// or out of view.
bool ClickGadget(int gadget, int item, bool twice) {
  Gadget* g = findGadget(gadget);
  if (!g || !g->widget || !g->widget->isVisible() || !g->widget->isEnabled()) return false;
  QWidget* target = g->widget;
  QPoint at = target->rect().center();
  if (item >= 0) {
    if (auto* tabs = dynamic_cast<RowsTabWidget*>(target)) {
      if (item >= tabs->count()) return false;
      target = tabs->bar;
      at = tabs->bar->tabArea(item).center();
    } else if (auto* tree = dynamic_cast<TreeKind*>(g)) {
      // Rows are numbered as the platform numbers a tree's items, children included.
      QTreeWidgetItem* it = tree->at(item);
      if (!it) return false;
      // An item below a closed one is not on the screen and cannot be clicked; the tree is not
      // opened for it.
      for (QTreeWidgetItem* p = it->parent(); p; p = p->parent())
        if (!p->isExpanded()) return false;
      tree->t->scrollToItem(it);
      target = tree->t->viewport();
      // The row spans every column; a hand clicks its part in view.
      const QRect shown = tree->t->visualItemRect(it).intersected(target->rect());
      if (shown.isEmpty()) return false;
      at = shown.center();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
      const QModelIndex index = view->model()->index(item, 0);
      if (!index.isValid()) return false;
      view->scrollTo(index);
      target = view->viewport();
      // A row wider than the view is pressed on its shown part, as a hand would.
      const QRect shown = view->visualRect(index) & target->rect();
      if (shown.isEmpty()) return false;
      at = shown.center();
    } else if (auto* combo = qobject_cast<QComboBox*>(target)) {
      // The list opened, then its row clicked.
      if (item >= combo->count()) return false;
      combo->showPopup();
      QAbstractItemView* list = combo->view();
      const QModelIndex index = list->model()->index(item, combo->modelColumn());
      list->scrollTo(index);
      target = list->viewport();
      at = list->visualRect(index).center();
    } else if (g->kind == Kind::Container || g->kind == Kind::ScrollArea) {
      // Its options in the order they were made, a scroll area's scrolled into view.
      const QList<QRadioButton*> options = target->findChildren<QRadioButton*>();
      if (item >= options.size()) return false;
      if (auto* area = qobject_cast<QScrollArea*>(target)) area->ensureWidgetVisible(options[item]);
      if (!options[item]->isVisible()) return false;
      target = options[item];
      // On its circle: the text may end before the middle of the gadget.
      at = QPoint(std::min(8, target->width() / 2), target->height() / 2);
    } else {
      return false;
    }
  }
  // The deepest widget under the point gets the events, as under a hand.
  if (QWidget* child = target->childAt(at)) {
    at = child->mapFrom(target, at);
    target = child;
  }
  // A handler may destroy the widget during the press. The pointer then turns null and the
  // remaining events are not sent.
  QPointer<QWidget> alive(target);
  auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
    if (!alive) return;
    // The last field holds the buttons still down after the event, so a release passes the left
    // button as its cause but none as held.
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  if (twice) {
    // Qt sends the second press of a double click as its own event type, so the order is press,
    // release, double click, release.
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
  }
  return true;
}

// Puts another gadget into slot 0 or 1 and keeps the sizes. It does nothing if the gadget is
// already one of the parts. The old part stays a gadget and moves out to a parent of the splitter.
void SetSplitterGadget(int splitter, int slot, int gadget) {
  Gadget* g = findGadget(splitter);
  Gadget* part = findGadget(gadget);
  if (!g || g->kind != Kind::Splitter || !part || (slot != 0 && slot != 1)) return;
  QSplitter* s = static_cast<SplitterKind*>(g)->s;
  QWidget* widget = part->widget;
  if (s->indexOf(widget) >= 0) return;
  const QList<int> sizes = s->sizes();
  QWidget* current = s->widget(slot);
  const bool wasHidden = current && current->isHidden();
  // The new part takes the old one's visibility; it must be shown whatever that was.
  QWidget* old = s->replaceWidget(slot, widget);
  widget->show();
  if (old) {
    // A splitter would take it as a part: it goes to the first parent that is none.
    QWidget* home = s->parentWidget();
    while (home && qobject_cast<QSplitter*>(home)) home = home->parentWidget();
    old->setParent(home);
    if (!wasHidden) old->show();
  }
  // The sizes read before the exchange are set again, so the bar does not jump to suit the new
  // part.
  s->setSizes(sizes);
}

void SwapSplitterGadgets(int splitter) {
  Gadget* g = findGadget(splitter);
  if (!g || g->kind != Kind::Splitter) return;
  QSplitter* s = static_cast<SplitterKind*>(g)->s;
  if (s->count() < 2) return;
  const int first = g->attribute(AttributeFirstMinimumSize), second = g->attribute(AttributeSecondMinimumSize);
  const QList<int> sizes = s->sizes();
  // The stretch (the fixed side) is the part's own and goes with it; the minimum sizes stay
  // with the slots.
  s->insertWidget(0, s->widget(1));
  g->setAttribute(AttributeFirstMinimumSize, first);
  g->setAttribute(AttributeSecondMinimumSize, second);
  // The sizes go with the parts: 100 and 300 become 300 and 100, while the minimums put back above
  // stay with their slots.
  s->setSizes({sizes.value(1), sizes.value(0)});
}

void TurnSplitter(int splitter, bool sideBySide) {
  Gadget* g = findGadget(splitter);
  if (!g || g->kind != Kind::Splitter) return;
  QSplitter* s = static_cast<SplitterKind*>(g)->s;
  const Qt::Orientation to = sideBySide ? Qt::Horizontal : Qt::Vertical;
  if (s->orientation() == to) return;
  const int first = g->attribute(AttributeFirstMinimumSize), second = g->attribute(AttributeSecondMinimumSize);
  const QList<int> sizes = s->sizes();
  const int total = std::max(sizes.value(0) + sizes.value(1), 1);
  // The minimums were set along the old direction. Left in place they would go on limiting the
  // parts across the new one, so both are cleared and then set again after the turn.
  for (int i = 0; i < 2; ++i)
    if (QWidget* w = s->widget(i)) w->setMinimumSize(0, 0);
  s->setOrientation(to);
  g->setAttribute(AttributeFirstMinimumSize, first);
  g->setAttribute(AttributeSecondMinimumSize, second);
  const int length = (sideBySide ? s->width() : s->height()) - s->handleWidth();
  // Keeps the proportion: sizes 100 and 300 turned to a length of 800 give 200 and 600. The
  // product is formed in 64 bits so it cannot overflow, and total is at least 1, so nothing is
  // divided by zero.
  const int part = int(std::int64_t(length) * sizes.value(0) / total);
  s->setSizes({part, length - part});
}

int CanvasGadget(int n, int x, int y, int w, int h, std::uint32_t flags) {
  auto g = makeCanvas(flags);
  return make(n, std::move(g), flags, x, y, w, h);
}

void UseGadgetList(int window) {
  auto& s = listStack();
  // Starts afresh with the window's client area, so lists left open by earlier code do not matter.
  // For an unknown window the stack stays empty, and making a gadget then returns 0.
  s.clear();
  if (auto* w = windowByNumber(window)) s.push_back({w->client, 0});
}

void OpenGadgetList(int gadget, int item) {
  Gadget* g = findGadget(gadget);
  if (!g) return;
  QWidget* p = g->listParent(item);
  // A panel is entered under its own number even without a page, so that AddGadgetItem can find
  // the entry and move it to a new tab. The others note 0, and a gadget that takes no children
  // opens nothing.
  if (g->kind == Kind::Panel) listStack().push_back({p ? p : g->widget.data(), gadget});
  else if (p) listStack().push_back({p, 0});
}

void CloseGadgetList() {
  auto& s = listStack();
  // The lowest entry is never removed, so one close too many leaves the window's own list current.
  if (s.size() > 1) s.pop_back();
}

bool IsGadget(int gadget) { return findGadget(gadget) != nullptr; }

std::vector<int> WindowGadgets(int window) {
  std::vector<int> out;
  for (const auto& [number, g] : gadgets())
    if (g->window == window && g->widget) out.push_back(number);
  return out;
}

Kind GadgetKind(int gadget) {
  Gadget* g = findGadget(gadget);
  return g ? g->kind : Kind::None;
}

int GadgetWindow(int gadget) {
  Gadget* g = findGadget(gadget);
  return g ? g->window : 0;
}

void FreeGadget(int gadget) {
  auto& all = gadgets();
  auto it = all.find(gadget);
  if (it == all.end()) return;
  // The record leaves the map but lives on in g until the end. The widget is needed below to ask
  // what lies inside it, and is deleted when g goes.
  std::unique_ptr<Gadget> g = std::move(it->second);
  all.erase(it);
  // Gadgets inside it die with its widget.
  if (g->widget) {
    for (auto i = all.begin(); i != all.end();) {
      if (i->second->widget && g->widget->isAncestorOf(i->second->widget)) {
        // Cleared so that only the parent widget's destruction deletes the inner widget, and the
        // record's destructor does not.
        i->second->widget.clear();
        i = all.erase(i);
      } else {
        ++i;
      }
    }
    auto& s = listStack();
    // Lists opened on this widget or on anything in it are closed too, so the next gadget goes to
    // the list that was open around it.
    std::erase_if(s, [&](const ListEntry& p) { return p.widget && (p.widget == g->widget || g->widget->isAncestorOf(p.widget)); });
  }
}

QWidget* gadgetWidget(int gadget) {
  Gadget* g = findGadget(gadget);
  return g ? g->widget.data() : nullptr;
}

int gadgetFromWidget(const QWidget* widget) {
  if (!widget) return 0;
  // Looks at this one widget only; callers that start from an inner part climb the parents
  // themselves. A number whose gadget has been freed gives 0.
  QVariant v = widget->property("qv_gadget");
  return v.isValid() && findGadget(v.toInt()) ? v.toInt() : 0;
}

// Defines g and a Quiet that lasts to the end of the calling function, so a change made through
// these calls raises no event. For a missing gadget the function returns at once with the given
// value, or with nothing when the argument is empty.
#define WITH_GADGET(result) \
  Gadget* g = findGadget(gadget); \
  if (!g) return result; \
  Gadget::Quiet quiet

void SetGadgetText(int gadget, const QString& text) { WITH_GADGET(); g->setText(text); }
QString GetGadgetText(int gadget) { WITH_GADGET({}); return g->text(); }
void SetGadgetState(int gadget, int state) { WITH_GADGET(); g->setState(state); }
int GetGadgetState(int gadget) { WITH_GADGET(0); return g->state(); }
void SetGadgetAttribute(int gadget, int attribute, int value) { WITH_GADGET(); g->setAttribute(attribute, value); }
int GetGadgetAttribute(int gadget, int attribute) { WITH_GADGET(0); return g->attribute(attribute); }
void SetGadgetData(int gadget, std::intptr_t data) { WITH_GADGET(); g->data = data; }
std::intptr_t GetGadgetData(int gadget) { WITH_GADGET(0); return g->data; }

void SetGadgetColor(int gadget, int kind, int color) {
  WITH_GADGET();
  QPalette p = g->widget->palette();
  QPalette def = QApplication::palette(g->widget);
  // Widgets paint their text and ground with different palette roles, so a colour is set in all
  // roles of its group. DefaultColor puts back what the application's palette has for this sort of
  // widget.
  auto set = [&](QPalette::ColorRole role) {
    p.setColor(role, color == DefaultColor ? def.color(role) : toQColor(color));
  };
  if (kind == ColorFront) {
    set(QPalette::WindowText);
    set(QPalette::Text);
    set(QPalette::ButtonText);
  } else if (kind == ColorBack) {
    set(QPalette::Window);
    set(QPalette::Base);
    set(QPalette::Button);
    // A label does not paint its ground by itself, so filling is switched on with a colour and off
    // again with the default.
    g->widget->setAutoFillBackground(color != DefaultColor);
  }
  g->widget->setPalette(p);
}

int GetGadgetColor(int gadget, int kind) {
  WITH_GADGET(DefaultColor);
  const QPalette& p = g->widget->palette();
  // Reads one role of each group as its representative, and so also reports the palette's colour
  // when none was set.
  return fromQColor(p.color(kind == ColorFront ? QPalette::Text : QPalette::Base));
}

void SetGadgetFont(int gadget, int font) {
  WITH_GADGET();
  const QFont* f = fontObject(font);
  // A font number that is not loaded, or was freed, gives the widget the application's font for
  // its kind back. The widget gets a copy, so freeing the font later does not alter it.
  g->widget->setFont(f ? *f : QApplication::font(g->widget));
}

void GadgetToolTip(int gadget, const QString& text) {
  WITH_GADGET();
  // A tooltip that looks like markup would be rendered; escaping keeps it plain.
  g->widget->setToolTip(text.isEmpty() ? QString() : "<p style='white-space:pre'>" + text.toHtmlEscaped() + "</p>");
}

// The last argument is handed on as it is: a tree takes it as the level of the new item, and the
// other kinds here ignore it. The result is the place really taken, or -1 for a missing gadget.
int AddGadgetItem(int gadget, int position, const QString& text, int image, int flags) {
  WITH_GADGET(-1);
  int item = g->addItem(position, text, image, flags);
  // New gadgets of an open panel go onto its new tab.
  auto& s = listStack();
  if (g->kind == Kind::Panel && !s.empty() && s.back().panel == gadget) s.back().widget = g->listParent(item);
  return item;
}
void RemoveGadgetItem(int gadget, int position) { WITH_GADGET(); g->removeItem(position); }
void ClearGadgetItems(int gadget) { WITH_GADGET(); g->clearItems(); }
int CountGadgetItems(int gadget) { WITH_GADGET(0); return g->countItems(); }
int GetGadgetTopItem(int gadget) { WITH_GADGET(0); return g->topItem(); }
void SetGadgetTopItem(int gadget, int item) { WITH_GADGET(); g->setTopItem(item); }

namespace {
// The text of the last drag, kept for LastDraggedText. DragText fills it before anything else, so
// it can be read even where no drag takes place.
QString& draggedText() {
  static QString text;
  return text;
}
}  // namespace

int DragText(const QString& text) {
  draggedText() = text;
  // Offscreen no drop target exists and the drag's own loop would wait for a release.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return 0;
  // The drag begins from the gadget of the current event, which is normally the drag start being
  // handled; otherwise from the active window.
  QWidget* source = gadgetWidget(EventGadget());
  if (!source) source = QApplication::activeWindow();
  if (!source) return 0;
  auto* drag = new QDrag(source);
  auto* data = new QMimeData;
  data->setText(text);
  drag->setMimeData(data);
  // exec() returns only when the drag is over. The result is 1 when a target took a copy, and 0
  // when it was refused or called off.
  return drag->exec(Qt::CopyAction) == Qt::CopyAction ? 1 : 0;
}
void SetGadgetItemText(int gadget, int item, const QString& text, int column) { WITH_GADGET(); g->setItemText(item, text, column); }
QString GetGadgetItemText(int gadget, int item, int column) { WITH_GADGET({}); return g->itemText(item, column); }
void SetGadgetItemState(int gadget, int item, int state) { WITH_GADGET(); g->setItemState(item, state); }
int GetGadgetItemState(int gadget, int item) { WITH_GADGET(0); return g->itemState(item); }
void SetGadgetItemData(int gadget, int item, std::intptr_t data) { WITH_GADGET(); g->setItemData(item, data); }
std::intptr_t GetGadgetItemData(int gadget, int item) { WITH_GADGET(0); return g->itemData(item); }
void SetGadgetItemImage(int gadget, int item, int image) { WITH_GADGET(); g->setItemImage(item, image); }
void SetGadgetItemColor(int gadget, int item, int kind, int color, int column) { WITH_GADGET(); g->setItemColor(item, kind, color, column); }
void SetGadgetItems(int gadget, const QStringList& rows, const std::vector<ItemColors>& colours) { WITH_GADGET(); g->setItems(rows, colours); }
void AddGadgetColumn(int gadget, int position, const QString& title, int width) { WITH_GADGET(); g->addColumn(position, title, width); }
void RemoveGadgetColumn(int gadget, int column) { WITH_GADGET(); g->removeColumn(column); }
void SetGadgetColumnWidth(int gadget, int column, int width) { WITH_GADGET(); g->setColumnWidth(column, width); }
int GetGadgetColumnWidth(int gadget, int column) { WITH_GADGET(0); return g->columnWidth(column); }

void ResizeGadget(int gadget, int x, int y, int w, int h) {
  WITH_GADGET();
  // Ignore keeps a value as it is, so a gadget can be moved without knowing its size: with x = 10
  // and Ignore for the rest, only x changes.
  QRect r = g->widget->geometry();
  g->widget->setGeometry(x == Ignore ? r.x() : x, y == Ignore ? r.y() : y, w == Ignore ? r.width() : w,
                         h == Ignore ? r.height() : h);
}

int GadgetX(int gadget) { WITH_GADGET(0); return g->widget->x(); }
int GadgetY(int gadget) { WITH_GADGET(0); return g->widget->y(); }
int GadgetWidth(int gadget) { WITH_GADGET(0); return g->widget->width(); }
int GadgetHeight(int gadget) { WITH_GADGET(0); return g->widget->height(); }

void GetRequiredSize(int gadget, int& width, int& height) {
  // Set before the macro can return, so the caller reads 0 by 0 for a missing gadget. An invalid
  // QSize is -1 by -1 and is raised to 0 as well.
  width = height = 0;
  WITH_GADGET();
  QSize s = g->requiredSize();
  width = std::max(s.width(), 0);
  height = std::max(s.height(), 0);
}

void HideGadget(int gadget, bool hide) { WITH_GADGET(); g->widget->setHidden(hide); }
// Tells whether the gadget itself was hidden, not whether a parent is. IsGadgetDisabled is
// different: it also says true when a surrounding container is disabled.
bool IsGadgetHidden(int gadget) { WITH_GADGET(true); return g->widget->isHidden(); }
void DisableGadget(int gadget, bool disable) { WITH_GADGET(); g->widget->setDisabled(disable); }
bool IsGadgetDisabled(int gadget) { WITH_GADGET(false); return !g->widget->isEnabled(); }

void SetActiveGadget(int gadget) {
  if (gadget == -1) {
    if (auto* f = QApplication::focusWidget()) f->clearFocus();
    return;
  }
  WITH_GADGET();
  g->widget->setFocus(Qt::OtherFocusReason);
}

int GetActiveGadget() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (int n = gadgetFromWidget(w)) return n;
  return -1;
}

namespace {
// The format that marks a drag of the program's own; its data is the type number as decimal text.
// DragPrivate and DropOnGadget write it and privateType reads it.
const QString kPrivateDrag = QStringLiteral("application/x-qv-private-drag");

Qt::DropAction dropAction(int action) { return action == DragMove ? Qt::MoveAction : Qt::CopyAction; }

// The private types a drop target takes, with their action; files and text by "qv_drop".
int privateAction(const QWidget* target, int type) {
  // The map's keys are the type numbers as text. An unknown type gives 0, which every caller takes
  // as not accepted.
  return target->property("qv_private").toMap().value(QString::number(type), 0).toInt();
}

int privateType(const QMimeData* mime) {
  return mime->hasFormat(kPrivateDrag) ? mime->data(kPrivateDrag).toInt() : 0;
}

// A tree's rows count every item in order, children after their parent.
int treeRow(QTreeWidget* tree, QTreeWidgetItem* item) {
  int n = 0;
  for (QTreeWidgetItemIterator it(tree); *it; ++it, ++n)
    if (*it == item) return n;
  return -1;
}
QTreeWidgetItem* treeItem(QTreeWidget* tree, int row) {
  // The reverse of treeRow, with the same count: for A, its child B and then C, row 1 is B and row
  // 2 is C. A row past the end gives null.
  QTreeWidgetItemIterator it(tree);
  for (int n = 0; *it && n < row; ++it) ++n;
  return *it;
}

// Files, text or a private drag dropped on a gadget become one event with the dropped text,
// the kind of drop and the row under the pointer.
class DropFilter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* w = static_cast<QWidget*>(object);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* e = static_cast<QDragMoveEvent*>(event);
      // A drag of the program's own is judged by its type alone, even if files or text are allowed
      // here. The cursor shows the action set when the target was registered.
      if (const int type = privateType(e->mimeData())) {
        if (const int action = privateAction(w, type)) {
          e->setDropAction(dropAction(action));
          e->accept();
        } else {
          e->ignore();
        }
      } else if (w->property("qv_drop").toBool() && (e->mimeData()->hasUrls() || e->mimeData()->hasText())) {
        e->acceptProposedAction();
      } else {
        e->ignore();
      }
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* e = static_cast<QDropEvent*>(event);
      const int type = privateType(e->mimeData());
      // A drop that is not wanted ends here without an event. Returning true keeps the widget's
      // own drop handling away from it.
      if (type ? !privateAction(w, type) : !w->property("qv_drop").toBool()) return true;
      int n = 0;
      // The filter often sits on a viewport, so the gadget is found by climbing, and so is the
      // item view for the row below.
      for (QWidget* p = w; p && !n; p = p->parentWidget()) n = gadgetFromWidget(p);
      // Stays -1 when the drop lands beside the rows or on a gadget that has none. It reaches the
      // program as the event's data.
      int row = -1;
      for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(p)) {
          const QPoint at = view->viewport()->mapFrom(w, e->position().toPoint());
          if (auto* tree = qobject_cast<QTreeWidget*>(view)) {
            if (QTreeWidgetItem* item = tree->itemAt(at)) row = treeRow(tree, item);
          } else if (const QModelIndex index = view->indexAt(at); index.isValid()) {
            row = index.row();
          }
          break;
        }
      const int kind = type ? type : e->mimeData()->hasUrls() ? DropFiles : DropText;
      // The event carries the gadget as object, the kind of drop as type and the row as data. A
      // private drop has no text; its type says what was dragged.
      if (n) queueEvent({GadgetDropEvent, GadgetWindow(n), n, kind, row, type ? QString() : dropText(e->mimeData())});
      if (type) e->setDropAction(dropAction(privateAction(w, type)));
      e->accept();
      return true;
    }
    return false;
  }
};

QWidget* dropTarget(QWidget* widget) {
  // Item views take drops on their viewport.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) return area->viewport();
  return widget;
}

void updateDropTarget(QWidget* target) {
  // One filter serves all targets, since it keeps no state and reads each target's properties.
  // Installing it again on the same target does not double it in Qt.
  static DropFilter* filter = new DropFilter;
  const bool on = target->property("qv_drop").toBool() || !target->property("qv_private").toMap().isEmpty();
  target->setAcceptDrops(on);
  if (on) target->installEventFilter(filter);
  else target->removeEventFilter(filter);
}
}  // namespace

void EnableGadgetDrop(int gadget, bool enable) {
  WITH_GADGET();
  QWidget* target = dropTarget(g->widget);
  target->setProperty("qv_drop", enable);
  updateDropTarget(target);
}

void EnableGadgetPrivateDrop(int gadget, int type, int action) {
  WITH_GADGET();
  QWidget* target = dropTarget(g->widget);
  QVariantMap types = target->property("qv_private").toMap();
  // Types add up over several calls: this replaces only the action of the given type and leaves
  // the others, and the setting for files and text, alone.
  types[QString::number(type)] = action;
  target->setProperty("qv_private", types);
  updateDropTarget(target);
}

int DragPrivate(int type, int action) {
  QWidget* source = gadgetWidget(EventGadget());
  if (!source) source = QApplication::activeWindow();
  // Offscreen no drop target exists.
  if (!source || QGuiApplication::platformName() == QLatin1String("offscreen")) return 0;
  auto* drag = new QDrag(source);
  auto* data = new QMimeData;
  data->setData(kPrivateDrag, QByteArray::number(type));
  drag->setMimeData(data);
  // Only one action is offered, so the result is 1 exactly when the target carried out that one.
  // After a move it is the program that has to take the original away.
  return drag->exec(dropAction(action)) == dropAction(action) ? 1 : 0;
}

// Plays a drop on a gadget by sending the enter and drop events that a real one would bring, so it
// passes through DropFilter. The data is a list of files, one to a line, or a text; for a private
// type it is not used.
bool DropOnGadget(int gadget, int row, int type, const QString& data) {
  QWidget* widget = gadgetWidget(gadget);
  if (!widget) return false;
  QWidget* target = dropTarget(widget);
  // Without a row the drop lands near the lower left corner, which is below the rows of a list
  // that does not fill its view.
  QPoint at(2, std::max(0, target->height() - 2));
  if (auto* tree = qobject_cast<QTreeWidget*>(widget); tree && row >= 0) {
    QTreeWidgetItem* item = treeItem(tree, row);
    if (!item) return false;
    // Opens the parents first, because an item inside a closed one has no rectangle to aim at.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    tree->scrollToItem(item);
    at = tree->visualItemRect(item).center();
  } else if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && row >= 0) {
    const QModelIndex index = view->model()->index(row, 0);
    if (!index.isValid()) return false;
    view->scrollTo(index);
    at = view->visualRect(index).center();
  }
  QMimeData mime;
  Qt::DropAction action = Qt::CopyAction;
  if (type == DropFiles) {
    QList<QUrl> urls;
    for (const QString& f : data.split('\n', Qt::SkipEmptyParts)) urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);
  } else if (type == DropText) {
    mime.setText(data);
  } else {
    mime.setData(kPrivateDrag, QByteArray::number(type));
    // Uses the action the target registered for this type. If it registered none, the copy action
    // stays and the enter event is refused, so the function returns false.
    if (privateAction(target, type)) action = dropAction(privateAction(target, type));
  }
  QDragEnterEvent enter(at, action, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), action, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

int LoadFont(int font, const QString& family, int size, int style) {
  // Any takes the next free number from the counter; a given number that is already loaded is
  // replaced by the new font.
  if (font == Any) font = nextFont++;
  QFont f(family, size);
  f.setBold(style & FontBold);
  f.setItalic(style & FontItalic);
  f.setUnderline(style & FontUnderline);
  f.setStrikeOut(style & FontStrikeOut);
  fonts()[font] = {f};
  return font;
}

bool IsFont(int font) { return fonts().count(font) != 0; }
void FreeFont(int font) { fonts().erase(font); }

// The pointer leads into the map and holds until the font is freed or the fonts are reset, so
// callers copy the font instead of keeping it.
const QFont* fontObject(int font) {
  auto it = fonts().find(font);
  return it == fonts().end() ? nullptr : &it->second.font;
}

}  // namespace qv

namespace qv {

int ListItemHeight(int gadget) {
  Gadget* g = findGadget(gadget);
  auto* list = g ? qobject_cast<QListWidget*>(g->widget.data()) : nullptr;
  if (!list) return 0;
  if (list->count() > 0) return list->sizeHintForRow(0);
  // An empty list measures a line it holds for a moment.
  Gadget::Quiet quiet;
  // The Quiet above mutes only this program's events. The blocker also keeps the list's signals
  // from any other listener while the line comes and goes.
  const QSignalBlocker block(list);
  list->addItem(QStringLiteral("Xg"));
  const int h = list->sizeHintForRow(0);
  delete list->takeItem(0);
  return h;
}

int ListFrameWidth(int gadget) {
  Gadget* g = findGadget(gadget);
  auto* list = g ? qobject_cast<QListWidget*>(g->widget.data()) : nullptr;
  return list ? list->frameWidth() : 0;
}

namespace {

class KeyFilterObject : public QObject {
 public:
  // A child of the target, so it goes with it; the object name is how SetGadgetKeyFilter finds it
  // again.
  KeyFilterObject(QWidget* target, KeyFilter filter) : QObject(target), filter(std::move(filter)) {
    setObjectName(QStringLiteral("qv_key_filter"));
    target->installEventFilter(this);
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (object != parent() || !filter) return false;
    FilteredKey k;
    if (event->type() == QEvent::FocusOut) {
      k.kind = FilteredKey::FocusLost;
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      auto* e = static_cast<QKeyEvent*>(event);
      k.kind = event->type() == QEvent::KeyPress ? FilteredKey::KeyDown : FilteredKey::KeyUp;
      k.key = keyFromQt(e->key(), e->modifiers());
      k.text = e->text();
      k.qtKey = e->key();
      k.qtModifiers = e->modifiers();
      k.autoRepeat = e->isAutoRepeat();
    } else {
      return false;
    }
    // A copy: the filter may replace itself.
    const KeyFilter f = filter;
    // The filter's answer becomes Qt's: true means the key is used up and the widget never sees
    // it. The same answer is passed on for a lost focus.
    return f(k);
  }
  KeyFilter filter;
};

}  // namespace

void SetGadgetKeyFilter(int gadget, KeyFilter filter) {
  Gadget* g = findGadget(gadget);
  if (!g || !g->widget) return;
  // A gadget has at most one key filter, so the old one goes before the new one comes; an empty
  // filter just removes it. Only direct children are searched, so the filters of gadgets inside
  // stay.
  for (QObject* old : g->widget->findChildren<QObject*>(QStringLiteral("qv_key_filter"), Qt::FindDirectChildrenOnly))
    delete old;
  if (filter) new KeyFilterObject(g->widget, std::move(filter));
}

void PostGadgetKey(int gadget, const FilteredKey& key) {
  Gadget* g = findGadget(gadget);
  if (!g || !g->widget || key.kind == FilteredKey::FocusLost) return;
  int qtKey = key.qtKey;
  unsigned mods = key.qtModifiers;
  // A Qt key in the request is used as it stands, with its own modifiers. Only without one is the
  // program's key number translated, which yields key and modifiers together; if that gives no
  // key, nothing is posted.
  if (!qtKey) {
    const QKeyCombination c = QKeyCombination::fromCombined(qtKeyFromKey(key.key));
    qtKey = c.key();
    mods = unsigned(c.keyboardModifiers().toInt());
    if (!qtKey) return;
  }
  const QEvent::Type type = key.kind == FilteredKey::KeyDown ? QEvent::KeyPress : QEvent::KeyRelease;
  // Posted, not sent: the call returns first, and the key arrives, through any key filter, when Qt
  // next processes events. Qt's queue owns and deletes the event.
  QCoreApplication::postEvent(g->widget, new QKeyEvent(type, qtKey, Qt::KeyboardModifiers::fromInt(int(mods)), key.text, key.autoRepeat));
}

int PanelTabRowHeight(int panel) {
  Gadget* g = findGadget(panel);
  auto* tabs = g ? qobject_cast<QTabWidget*>(g->widget.data()) : nullptr;
  // Asks the bar for its height hint. For a panel whose tabs wrap, that hint covers all rows
  // together.
  return tabs ? tabs->tabBar()->sizeHint().height() : 0;
}

namespace {

class ResizeWatch : public QObject {
 public:
  ResizeWatch(QWidget* target, std::function<void()> callback) : QObject(target), callback(std::move(callback)) {
    setObjectName(QStringLiteral("qv_resize_watch"));
    target->installEventFilter(this);
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    // The container has its new size by the time Qt sends this event, so the callback can read it.
    // Returning false below lets the container handle the resize as usual.
    if (event->type() == QEvent::Resize && object == parent() && callback) callback();
    return false;
  }
  std::function<void()> callback;
};

}  // namespace

void SetContainerResizeCallback(int container, std::function<void()> callback) {
  Gadget* g = findGadget(container);
  if (!g || g->kind != Kind::Container) return;
  // As with key filters there is at most one watch: setting another replaces it, and an empty
  // callback only removes the old one.
  for (QObject* old : g->widget->findChildren<QObject*>(QStringLiteral("qv_resize_watch"), Qt::FindDirectChildrenOnly))
    delete old;
  if (callback) new ResizeWatch(g->widget, std::move(callback));
}

namespace {
QStringList& draggedFiles() {
  static QStringList files;
  return files;
}
}  // namespace

bool DragFiles(const QString& files) {
  const QStringList names = files.split('\n', Qt::SkipEmptyParts);
  if (names.isEmpty()) return false;
  // Kept for LastDraggedFiles before the drag is tried, so the names can be read even where no
  // drag runs.
  draggedFiles() = names;
  // Offscreen no drop target exists and the drag's own loop would wait for a release.
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return true;
  QWidget* source = QApplication::focusWidget();
  if (!source) source = QApplication::activeWindow();
  if (!source) return false;
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const QString& n : names) urls << QUrl::fromLocalFile(n);
  mime->setUrls(urls);
  // The names go along as text too, for targets that take text but no files.
  mime->setText(names.join('\n'));
  auto* drag = new QDrag(source);
  drag->setMimeData(mime);
  drag->exec(Qt::CopyAction);
  // True says that a drag was carried out, not that a target took the files; the result of exec()
  // is not passed on.
  return true;
}

QStringList LastDraggedFiles() { return draggedFiles(); }
QString LastDraggedText() { return draggedText(); }

void SetColumnSortIndicator(int gadget, int column, int direction) {
  // For list icons only: a tree's header is hidden, so an arrow there would not be seen. A missing
  // gadget or another kind makes the cast or the test fail, and nothing happens.
  if (auto* t = dynamic_cast<TreeKind*>(findGadget(gadget)); t && t->kind == Kind::ListIcon) t->setSortIndicator(column, direction);
}

void CentreGadgetColumn(int gadget, int column) {
  if (auto* t = dynamic_cast<TreeKind*>(findGadget(gadget))) t->centreColumn(column);
}

}  // namespace qv
