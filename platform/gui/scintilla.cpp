#include "scintilla.h"

#include "internal.h"

#include <Qsci/qsciscintillabase.h>
#include <QContextMenuEvent>
#include <QMouseEvent>

namespace qv {
namespace {

int ideChangeDepth = 0;

// The component with its context menu turned into the gadget's right-click event.
class Editor : public QsciScintillaBase {
 public:
  detail::Gadget* gadget = nullptr;
  // The component reports Ctrl as Ctrl+Alt and no Alt at all on this system (it keeps Alt for
  // the window manager): clicks report the keys that were held at the press instead.
  int clickModifiers() const {
    int m = 0;
    if (pressModifiers & Qt::ShiftModifier) m |= SCMOD_SHIFT;
    if (pressModifiers & Qt::ControlModifier) m |= SCMOD_CTRL;
    if (pressModifiers & Qt::AltModifier) m |= SCMOD_ALT;
    return m;
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    pressModifiers = e->modifiers();
    QsciScintillaBase::mousePressEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    pressModifiers = e->modifiers();
    QsciScintillaBase::mouseDoubleClickEvent(e);
  }
  Qt::KeyboardModifiers pressModifiers;
  void contextMenuEvent(QContextMenuEvent* e) override {
    e->accept();
    if (gadget) gadget->emitEvent(EventTypeRightClick);
  }
};

class ScintillaKind : public detail::Gadget {
 public:
  explicit ScintillaKind(Editor* s) : Gadget(Kind::Scintilla, s), s(s) { s->gadget = this; }
  void setText(const QString& t) override {
    QByteArray bytes = t.toUtf8();
    s->SendScintilla(QsciScintillaBase::SCI_SETTEXT, std::uintptr_t(0), bytes.constData());
  }
  QString text() const override {
    long n = s->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    QByteArray bytes(int(n) + 1, '\0');
    s->SendScintilla(QsciScintillaBase::SCI_GETTEXT, std::uintptr_t(n + 1), bytes.data());
    bytes.truncate(int(n));
    return QString::fromUtf8(bytes);
  }
  Editor* s;
};

void connectNotifications(QsciScintillaBase* s, int n, const ScintillaCallback& callback) {
  auto send = [n, callback](ScintillaNotification note) {
    note.ideChange = ideChangeDepth > 0;
    callback(n, note);
  };
  using B = QsciScintillaBase;
  auto simple = [send](int code) {
    return [send, code] {
      ScintillaNotification note;
      note.code = code;
      send(note);
    };
  };
  QObject::connect(s, &B::SCN_FOCUSIN, simple(ScnFocusIn));
  QObject::connect(s, &B::SCN_FOCUSOUT, simple(ScnFocusOut));
  QObject::connect(s, &B::SCN_MODIFYATTEMPTRO, simple(ScnModifyAttemptRO));
  QObject::connect(s, &B::SCN_SAVEPOINTLEFT, simple(ScnSavePointLeft));
  QObject::connect(s, &B::SCN_SAVEPOINTREACHED, simple(ScnSavePointReached));
  QObject::connect(s, &B::SCN_ZOOM, simple(ScnZoom));
  auto* editor = static_cast<Editor*>(s);
  QObject::connect(s, &B::SCN_DOUBLECLICK, [send, editor](int position, int line, int) {
    ScintillaNotification note;
    note.code = ScnDoubleClick, note.position = position, note.line = line, note.modifiers = editor->clickModifiers();
    send(note);
  });
  QObject::connect(s, &B::SCN_UPDATEUI, [send](int updated) {
    ScintillaNotification note;
    note.code = ScnUpdateUI, note.updated = updated;
    send(note);
  });
  QObject::connect(s, &B::SCN_MODIFIED,
                   [send](int position, int type, const char* text, int length, int linesAdded, int line,
                          int foldNow, int foldPrev, int, int) {
                     ScintillaNotification note;
                     note.code = ScnModified, note.position = position, note.modificationType = type;
                     note.text = text, note.length = length, note.linesAdded = linesAdded, note.line = line;
                     note.foldLevelNow = foldNow, note.foldLevelPrev = foldPrev;
                     send(note);
                   });
  QObject::connect(s, &B::SCN_NEEDSHOWN, [send](int position, int length) {
    ScintillaNotification note;
    note.code = ScnNeedShown, note.position = position, note.length = length;
    send(note);
  });
  QObject::connect(s, &B::SCN_MARGINCLICK, [send, editor](int position, int, int margin) {
    ScintillaNotification note;
    note.code = ScnMarginClick, note.position = position, note.modifiers = editor->clickModifiers(), note.margin = margin;
    send(note);
  });
  QObject::connect(s, &B::SCN_CHARADDED, [send](int ch) {
    ScintillaNotification note;
    note.code = ScnCharAdded, note.ch = ch;
    send(note);
  });
  QObject::connect(s, &B::SCN_STYLENEEDED, [send](int position) {
    ScintillaNotification note;
    note.code = ScnStyleNeeded, note.position = position;
    send(note);
  });
  auto dwell = [send](int code) {
    return [send, code](int position, int x, int y) {
      ScintillaNotification note;
      note.code = code, note.position = position, note.x = x, note.y = y;
      send(note);
    };
  };
  QObject::connect(s, &B::SCN_DWELLSTART, dwell(ScnDwellStart));
  QObject::connect(s, &B::SCN_DWELLEND, dwell(ScnDwellEnd));
}

}  // namespace

ScintillaIdeChange::ScintillaIdeChange() { ++ideChangeDepth; }
ScintillaIdeChange::~ScintillaIdeChange() { --ideChangeDepth; }
bool InScintillaIdeChange() { return ideChangeDepth > 0; }

int ScintillaGadget(int gadget, int x, int y, int w, int h, ScintillaCallback callback) {
  auto* s = new Editor;
  s->SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, std::uintptr_t(QsciScintillaBase::SC_CP_UTF8));
  s->SendScintilla(QsciScintillaBase::SCI_USEPOPUP, std::uintptr_t(0));
  int n = detail::registerGadget(gadget, std::make_unique<ScintillaKind>(s), x, y, w, h);
  if (n && callback) connectNotifications(s, n, callback);
  return n;
}

std::intptr_t ScintillaSendMessage(int gadget, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  auto* s = qobject_cast<QsciScintillaBase*>(gadgetWidget(gadget));
  if (!s) return 0;
  return s->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

}  // namespace qv
