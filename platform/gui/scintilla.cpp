#include "scintilla.h"

#include "internal.h"

#include <Qsci/qsciscintillabase.h>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <functional>
#include <optional>

namespace qv {
namespace {

int ideChangeDepth = 0;

using B = QsciScintillaBase;

// Bits that text-change notices carry; a mask with any of them asks for such notices.
constexpr int kTextChange = B::SC_MOD_INSERTTEXT | B::SC_MOD_DELETETEXT;
constexpr int kTextNoticeBits = kTextChange | B::SC_PERFORMED_USER | B::SC_PERFORMED_UNDO | B::SC_PERFORMED_REDO |
                                B::SC_MULTISTEPUNDOREDO | B::SC_LASTSTEPINUNDOREDO | B::SC_MULTILINEUNDOREDO |
                                B::SC_STARTACTION;
constexpr int kBeforeChange = B::SC_MOD_BEFOREINSERT | B::SC_MOD_BEFOREDELETE;

// A change announced by the component's notice before it, reported once it is made.
struct PendingChange {
  int type = 0;
  std::intptr_t position = 0, length = 0, linesBefore = 0;
  QByteArray text;
  bool ideChange = false;
};

// The component with its context menu turned into the gadget's right-click event.
//
// Its own accessible interface counts the characters from the start of the text at every
// insertion and deletion notice, milliseconds per key on a long source. Without an assistive
// client the component is asked only for the notices before a change, and the gadget reports
// the change itself after it is made: before the next notice, at the end of the message or
// event that made it, or at the latest from the event loop.
class Editor : public QsciScintillaBase {
 public:
  detail::Gadget* gadget = nullptr;
  std::function<void(const ScintillaNotification&)> deliver;
  int clientMask = SC_MODEVENTMASKALL;
  bool reportsAfter = false;  // text-change notices are made from the notices before
  int paints = 0;             // finished paints of the text area
  int undoSequences = 0;      // begun by the caller and not yet ended, or held by a message under way

  void setClientMask(int mask) {
    flushChange();
    clientMask = mask;
    reportsAfter = !QAccessible::isActive() && (mask & kTextNoticeBits);
    const int real = reportsAfter ? (mask & ~kTextNoticeBits) | kBeforeChange : mask;
    SendScintilla(SCI_SETMODEVENTMASK, std::uintptr_t(real));
  }

  void notify(ScintillaNotification& note) {
    // A save point left by a change of the user's is reported between the change and its notice.
    if (pending && (pending->type & SC_PERFORMED_USER) &&
        (note.code == ScnSavePointLeft || note.code == ScnSavePointReached)) {
      holding = true;
      send(note, ideChangeDepth > 0);
      holding = false;
    } else {
      flushChange();
      send(note, ideChangeDepth > 0);
    }
    flushChange();
  }

  void modified(ScintillaNotification& note) {
    if (!reportsAfter || !(note.modificationType & kBeforeChange)) return notify(note);
    flushChange();
    if (note.modificationType & clientMask) send(note, ideChangeDepth > 0);
    PendingChange c;
    c.type = (note.modificationType & ~kBeforeChange) |
             ((note.modificationType & SC_MOD_BEFOREINSERT) ? SC_MOD_INSERTTEXT : SC_MOD_DELETETEXT);
    c.position = note.position, c.length = note.length;
    c.linesBefore = SendScintilla(SCI_GETLINECOUNT);
    c.ideChange = ideChangeDepth > 0;
    // The component passes no bytes with these notices: a deletion's are read now, an insertion's once made.
    if (note.modificationType & SC_MOD_BEFOREDELETE) c.text = range(note.position, note.position + note.length);
    pending = std::move(c);
    if (!flushQueued) {
      flushQueued = true;
      QMetaObject::invokeMethod(this, [this] { flushQueued = false; flushChange(); }, Qt::QueuedConnection);
    }
  }

  void flushChange() {
    if (!pending || holding) return;
    PendingChange c = std::move(*pending);
    pending.reset();
    if (!(c.type & clientMask)) return;
    if (c.type & SC_MOD_INSERTTEXT) c.text = range(c.position, c.position + c.length);
    ScintillaNotification note;
    note.code = ScnModified, note.position = c.position, note.modificationType = c.type;
    note.text = c.text.constData(), note.length = c.length;
    note.linesAdded = SendScintilla(SCI_GETLINECOUNT) - c.linesBefore;
    send(note, c.ideChange);
  }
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
  bool event(QEvent* e) override {
    const bool done = QsciScintillaBase::event(e);
    flushChange();
    return done;
  }
  bool viewportEvent(QEvent* e) override {
    const bool done = QsciScintillaBase::viewportEvent(e);
    if (e->type() == QEvent::Paint) ++paints;
    flushChange();
    return done;
  }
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

 private:
  void send(ScintillaNotification& note, bool ideChange) {
    note.ideChange = ideChange;
    if (deliver) deliver(note);
  }
  QByteArray range(std::intptr_t from, std::intptr_t to) {
    QByteArray bytes(qsizetype(to - from) + 1, '\0');
    if (to > from) SendScintilla(SCI_GETTEXTRANGE, long(from), long(to), bytes.data());
    bytes.truncate(qsizetype(to - from));
    return bytes;
  }
  std::optional<PendingChange> pending;
  bool holding = false;
  bool flushQueued = false;
};

class ScintillaKind : public detail::Gadget {
 public:
  explicit ScintillaKind(Editor* s) : Gadget(Kind::Scintilla, s), s(s) { s->gadget = this; }
  void setText(const QString& t) override {
    QByteArray bytes = t.toUtf8();
    s->SendScintilla(QsciScintillaBase::SCI_SETTEXT, std::uintptr_t(0), bytes.constData());
    s->flushChange();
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

void connectNotifications(Editor* editor, int n, const ScintillaCallback& callback) {
  editor->deliver = [n, callback](const ScintillaNotification& note) { callback(n, note); };
  auto send = [editor](ScintillaNotification note) { editor->notify(note); };
  QsciScintillaBase* s = editor;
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
                   [editor](int position, int type, const char* text, int length, int linesAdded, int line,
                            int foldNow, int foldPrev, int, int) {
                     ScintillaNotification note;
                     note.code = ScnModified, note.position = position, note.modificationType = type;
                     note.text = text, note.length = length, note.linesAdded = linesAdded, note.line = line;
                     note.foldLevelNow = foldNow, note.foldLevelPrev = foldPrev;
                     editor->modified(note);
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

// The component's own accessible interface counts the characters from the start of the text at
// every caret move and paint, milliseconds on a long source. Without an assistive client a plain
// one stands in, which Qt creates (and caches) at the first show even then.
QAccessibleInterface* plainAccessible(const QString& className, QObject* object) {
  if (QAccessible::isActive() || className != QLatin1String("QsciScintillaBase")) return nullptr;
  auto* editor = dynamic_cast<Editor*>(object);
  return editor ? new QAccessibleWidget(editor, QAccessible::EditableText) : nullptr;
}

// The messages that replace text inside an undo sequence of their own.
bool holdsUndoSequence(unsigned message) {
  switch (message) {
    case B::SCI_CLEARALL:
    case B::SCI_SETTEXT:
    case B::SCI_REPLACESEL:
    case B::SCI_CUT:
    case B::SCI_PASTE:
    case B::SCI_CLEAR:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ScintillaInUndoSequence(int gadget) {
  auto* s = dynamic_cast<Editor*>(gadgetWidget(gadget));
  return s && s->undoSequences > 0;
}

ScintillaIdeChange::ScintillaIdeChange() { ++ideChangeDepth; }
ScintillaIdeChange::~ScintillaIdeChange() { --ideChangeDepth; }
bool InScintillaIdeChange() { return ideChangeDepth > 0; }

int ScintillaGadget(int gadget, int x, int y, int w, int h, ScintillaCallback callback) {
  auto* s = new Editor;
  // After the component's own factory, so that this one is asked first.
  static const bool plain = (QAccessible::installFactory(plainAccessible), true);
  (void)plain;
  s->SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, std::uintptr_t(QsciScintillaBase::SC_CP_UTF8));
  s->SendScintilla(QsciScintillaBase::SCI_USEPOPUP, std::uintptr_t(0));
  s->setClientMask(QsciScintillaBase::SC_MODEVENTMASKALL);
  int n = detail::registerGadget(gadget, std::make_unique<ScintillaKind>(s), x, y, w, h);
  if (n && callback) connectNotifications(s, n, callback);
  return n;
}

QObject* ScintillaTarget(int gadget) { return dynamic_cast<Editor*>(gadgetWidget(gadget)); }

int ScintillaPaintCount(int gadget) {
  auto* s = dynamic_cast<Editor*>(gadgetWidget(gadget));
  return s ? s->paints : -1;
}

std::intptr_t ScintillaSendMessage(int gadget, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  return ScintillaSendTo(ScintillaTarget(gadget), message, wParam, lParam);
}

std::intptr_t ScintillaSendTo(QObject* target, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  auto* s = static_cast<Editor*>(target);
  if (!s) return 0;
  if (message == QsciScintillaBase::SCI_SETMODEVENTMASK) {
    s->setClientMask(int(wParam));
    return 0;
  }
  if (message == QsciScintillaBase::SCI_GETMODEVENTMASK) return s->clientMask;
  if (message == QsciScintillaBase::SCI_BEGINUNDOACTION) ++s->undoSequences;
  if (message == QsciScintillaBase::SCI_ENDUNDOACTION && s->undoSequences > 0) --s->undoSequences;
  const bool holds = holdsUndoSequence(message);
  s->undoSequences += holds;
  const std::intptr_t result = s->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
  s->undoSequences -= holds;
  s->flushChange();
  return result;
}

}  // namespace qv
