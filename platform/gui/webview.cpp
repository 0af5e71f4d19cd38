#include "webview.h"

#include "internal.h"

#include <QWebEngineView>

namespace qv {
namespace {

class WebViewKind : public detail::Gadget {
 public:
  explicit WebViewKind(QWebEngineView* v) : Gadget(Kind::WebView, v), v(v) {
    QObject::connect(v, &QWebEngineView::loadFinished, [this] { emitEvent(EventTypeChange); });
  }
  void setText(const QString& url) override { v->setUrl(QUrl::fromUserInput(url)); }
  QString text() const override { return v->url().toString(); }
  QWebEngineView* v;
};

}  // namespace

void PrepareWebView() {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  flags += " --no-sandbox --disable-gpu --disable-background-networking";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
}

int WebViewGadget(int gadget, int x, int y, int w, int h) {
  return detail::registerGadget(gadget, std::make_unique<WebViewKind>(new QWebEngineView), x, y, w, h);
}

void SetWebViewHtml(int gadget, const QString& html) {
  if (auto* v = qobject_cast<QWebEngineView*>(gadgetWidget(gadget))) v->setHtml(html);
}

void WebViewExecuteScript(int gadget, const QString& script) {
  if (auto* v = qobject_cast<QWebEngineView*>(gadgetWidget(gadget))) v->page()->runJavaScript(script);
}

}  // namespace qv
