// Shared state of the window layer; only its own sources include this.
#pragma once
#include "qv.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class QMenuBar;
class QMenu;
class QAction;
class QToolBar;
class QLabel;
class QEventLoop;
class QTimer;
class QMimeData;

namespace qv::detail {

struct QueuedEvent {
  int event = 0;
  int window = 0;
  int object = 0;  // gadget, menu item or timer
  int type = 0;
  std::intptr_t data = 0;
  QString text;
};

// Appends to the queue; any thread.
void queueEvent(QueuedEvent e);
// Every WaitWindowEvent in progress returns NoEvent once.
void interruptWaits();
// Coalesced: nothing is queued while an equal (event, window, object) waits unconsumed.
void queueCoalesced(QueuedEvent e);

class Window;

// The area below the menu bar: gadgets, toolbar and status bar live here.
class Client : public QWidget {
 public:
  explicit Client(Window* owner);
  Window* owner;
 protected:
  void resizeEvent(QResizeEvent*) override;
};

class Window : public QWidget {
 public:
  Window(int number, QWidget* parent, Qt::WindowFlags flags);
  void layoutBars();
  // The menu bar grows as titles are added; the window grows with it so that the client
  // area keeps its size.
  bool eventFilter(QObject* object, QEvent* event) override;
  void removeMenuBar();
  int menuHeight = 0;

  int number;
  Client* client;
  QMenuBar* menuBar = nullptr;
  QWidget* toolBar = nullptr;
  QWidget* statusBar = nullptr;
  std::map<int, int> shortcuts;  // key -> menu item
  std::map<int, QTimer*> timers;
  bool sticky = false;
  bool dropEnabled = false;
  bool shownOnce = false;
  bool maximizedBeforeMinimize = false;  // what a restore from minimised brings back

 protected:
  void showEvent(QShowEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dropEvent(QDropEvent*) override;
};

// An item of a list, tree or combo box as the test dump shows it.
struct DumpedItem {
  int level = 0;
  QStringList columns;
  int image = 0;
  QStringList colors;  // "front<column> RRGGBB" or "back<column> RRGGBB", where one is set
  bool selected = false;
  bool checked = false;  // a list row's check box
};

class Gadget {
 public:
  Gadget(Kind kind, QWidget* widget);
  virtual ~Gadget();

  virtual void setText(const QString&) {}
  virtual QString text() const { return {}; }
  virtual void setState(int) {}
  virtual int state() const { return 0; }
  virtual void setAttribute(int, int) {}
  virtual int attribute(int) const { return 0; }
  virtual int addItem(int, const QString&, int, int) { return -1; }
  virtual void removeItem(int) {}
  virtual void clearItems() {}
  virtual int countItems() const { return 0; }
  virtual void setItemText(int, const QString&, int) {}
  virtual QString itemText(int, int) const { return {}; }
  virtual void setItemState(int, int) {}
  virtual int itemState(int) const { return 0; }
  virtual void setItemData(int, std::intptr_t) {}
  virtual std::intptr_t itemData(int) const { return 0; }
  virtual void setItemImage(int, int) {}
  virtual void setItemColor(int, int, int, int) {}
  virtual void setItems(const QStringList& rows, const std::vector<ItemColors>& colours) {
    clearItems();
    for (int i = 0; i < rows.size(); ++i) {
      addItem(-1, rows[i], 0, 0);
      if (std::size_t(i) < colours.size()) {
        setItemColor(i, ColorFront, colours[std::size_t(i)].front, 0);
        setItemColor(i, ColorBack, colours[std::size_t(i)].back, 0);
      }
    }
  }
  virtual void addColumn(int, const QString&, int) {}
  virtual void removeColumn(int) {}
  virtual void setColumnWidth(int, int) {}
  virtual int columnWidth(int) const { return 0; }
  // The item shown at the top of a list's view.
  virtual int topItem() const { return 0; }
  virtual void setTopItem(int) {}
  // Where child gadgets go when this gadget's list is opened; null when it takes none.
  virtual QWidget* listParent(int) { return nullptr; }
  // Natural size; the widget's own hint unless a kind knows better.
  virtual QSize requiredSize() const;
  // Extra words for the dump (items, columns).
  virtual QString dumpExtra() const { return {}; }
  virtual std::vector<DumpedItem> dumpItems() const { return {}; }

  void emitEvent(int type, std::intptr_t data = 0) const;
  // While one lives, gadget changes raise no events.
  struct Quiet {
    Quiet() { ++quietDepth; }
    ~Quiet() { --quietDepth; }
    Quiet(const Quiet&) = delete;
  };
  static int quietDepth;

  int number = 0;
  int window = 0;
  Kind kind;
  std::uint32_t flags = 0;
  std::intptr_t data = 0;
  QPointer<QWidget> widget;
};

// Registers a gadget made by a kind outside this library (the web view): frees an older
// gadget of that number, parents and places the widget in the current gadget list.
int registerGadget(int number, std::unique_ptr<Gadget> gadget, int x, int y, int w, int h);
Gadget* findGadget(int number);

struct Responders {
  Responder responder;
};
Responders& responders();

// Image store shared by gadgets and drawing.
QImage* image(int number);
QPixmap pixmapOf(int image);

// Drawing outputs of canvases.
QImage* canvasBuffer(int gadget);
void canvasUpdated(int gadget);

void resetMenus();
void resetImages();
void resetGadgets();
// Forgets the gadgets of a window that is being deleted (their widgets go with it).
void dropWindowGadgets(int window);
// A closed window's queued events would name gadgets that no longer exist.
void dropWindowEvents(int window);
Window* windowByNumber(int number);
// While set, the shortcut filter lets key events pass (DeliverKey).
extern int shortcutBypass;
QString dropText(const QMimeData* mime);
// Called once InitApplication has made the application.
std::vector<std::function<void()>>& afterApplicationMade();

}  // namespace qv::detail
