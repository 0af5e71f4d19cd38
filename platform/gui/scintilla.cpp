#include "scintilla.h"

#include "internal.h"

#include <Qsci/qsciscintillabase.h>

namespace qv {
namespace {

class ScintillaKind : public detail::Gadget {
 public:
  explicit ScintillaKind(QsciScintillaBase* s) : Gadget(Kind::Scintilla, s), s(s) {}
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
  QsciScintillaBase* s;
};

}  // namespace

int ScintillaGadget(int gadget, int x, int y, int w, int h, ScintillaCallback callback) {
  auto* s = new QsciScintillaBase;
  s->SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, std::uintptr_t(QsciScintillaBase::SC_CP_UTF8));
  auto g = std::make_unique<ScintillaKind>(s);
  auto* kind = g.get();
  int n = detail::registerGadget(gadget, std::move(g), x, y, w, h);
  if (n && callback) {
    QObject::connect(s, &QsciScintillaBase::SCN_MODIFIED,
                     [n, callback](int position, int, const char*, int, int, int, int, int, int, int) {
                       callback(n, 2008, position);
                     });
    QObject::connect(s, &QsciScintillaBase::SCN_UPDATEUI, [n, callback](int) { callback(n, 2007, 0); });
    QObject::connect(s, &QsciScintillaBase::SCN_CHARADDED, [n, callback](int ch) { callback(n, 2001, ch); });
    QObject::connect(s, &QsciScintillaBase::SCN_MARGINCLICK,
                     [n, callback](int position, int, int) { callback(n, 2010, position); });
    QObject::connect(s, &QsciScintillaBase::SCN_DOUBLECLICK,
                     [n, callback](int position, int, int) { callback(n, 2006, position); });
  }
  (void)kind;
  return n;
}

std::intptr_t ScintillaSendMessage(int gadget, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  auto* s = qobject_cast<QsciScintillaBase*>(gadgetWidget(gadget));
  if (!s) return 0;
  return s->SendScintilla(message, static_cast<unsigned long>(wParam), static_cast<long>(lParam));
}

}  // namespace qv
