#include "webview.h"

#include "internal.h"

#include <QCoreApplication>
#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace qv {
namespace detail {

// The object a page's script talks to through the web channel.
class WebBridge : public QObject {
  Q_OBJECT
 public:
  std::function<void(const QString&)> callback;
  std::function<void(const QString&, const QUrl&)> withPage;
  QWebEnginePage* page = nullptr;
 public slots:
  void post(const QString& text) {
    if (callback) callback(text);
    // The page's address as the engine knows it, not as the page's script could claim it.
    if (withPage) withPage(text, page ? page->url() : QUrl());
  }
};

}  // namespace detail

namespace {

class WebViewKind : public detail::Gadget {
 public:
  explicit WebViewKind(QWebEngineView* v) : Gadget(Kind::WebView, v), v(v) {
    QObject::connect(v, &QWebEngineView::loadFinished, [this](bool ok) { emitEvent(EventTypeChange, ok ? 1 : 0); });
  }
  void setText(const QString& url) override { v->setUrl(QUrl::fromUserInput(url)); }
  QString text() const override { return v->url().toString(); }
  // The page's title tells a dump which page is shown.
  QString dumpExtra() const override {
    QString title = v->title();
    return "title=\"" + title.replace('\\', "\\\\").replace('"', "\\\"") + "\"";
  }
  QWebEngineView* v;
  QWebChannel* channel = nullptr;
};

QString channelScript() {
  QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

void PrepareWebView() {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  flags += " --no-sandbox --disable-gpu --disable-background-networking";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

int WebViewGadget(int gadget, int x, int y, int w, int h) {
  return detail::registerGadget(gadget, std::make_unique<WebViewKind>(new QWebEngineView), x, y, w, h);
}

void SetWebViewHtml(int gadget, const QString& html, const QString& baseUrl) {
  if (auto* v = qobject_cast<QWebEngineView*>(gadgetWidget(gadget))) v->setHtml(html, QUrl(baseUrl));
}

void WebViewExecuteScript(int gadget, const QString& script) {
  if (auto* v = qobject_cast<QWebEngineView*>(gadgetWidget(gadget))) v->page()->runJavaScript(script);
}

namespace {

// Defines window.<name> in the page from the moment its document is created; `body` turns the
// call's arguments into the text posted to the IDE, and `result` is what the function returns.
void bind(int gadget, const QString& name, detail::WebBridge* bridge, const QString& body, const QString& result) {
  auto* g = static_cast<WebViewKind*>(detail::findGadget(gadget));
  if (!g || g->kind != Kind::WebView) {
    delete bridge;
    return;
  }
  QWebEnginePage* page = g->v->page();
  if (!g->channel) {
    g->channel = new QWebChannel(page);
    page->setWebChannel(g->channel);
  }
  bridge->page = page;
  bridge->setParent(g->channel);
  const QString id = "qv_" + name;
  g->channel->registerObject(id, bridge);
  // The function exists at once; calls wait in a queue until the channel answers.
  QString glue = QStringLiteral(R"js(
(function() {
  var queue = [], target = null;
  window[%1] = function(message) {
    var text;
    try { %3 } catch (e) { return %4; }
    if (target) target.post(text); else queue.push(text);
    return %4;
  };
  function ready(objects) {
    target = objects[%2];
    while (queue.length) target.post(queue.shift());
  }
  // One channel client per page, shared by every binding: two on one transport would take
  // each other's answers.
  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) { setTimeout(connect, 10); return; }
    var shared = window['qv channel'];
    if (!shared) {
      shared = window['qv channel'] = { objects: null, waiting: [] };
      new QWebChannel(qt.webChannelTransport, function(channel) {
        shared.objects = channel.objects;
        while (shared.waiting.length) shared.waiting.shift()(channel.objects);
      });
    }
    if (shared.objects) ready(shared.objects); else shared.waiting.push(ready);
  }
  connect();
})();
)js")
                     .arg(QString("'%1'").arg(name), QString("'%1'").arg(id), body, result);
  QWebEngineScript script;
  script.setName(id);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(channelScript() + glue);
  page->scripts().insert(script);
}

}  // namespace

void BindWebViewCallback(int gadget, const QString& name, std::function<void(const QString& text)> callback) {
  auto* bridge = new detail::WebBridge;
  bridge->callback = std::move(callback);
  bind(gadget, name, bridge, "text = (typeof message === 'string') ? message : JSON.stringify(message);",
       "undefined");
}

void BindWebViewCallArguments(int gadget, const QString& name,
                              std::function<void(const QString& arguments, const QUrl& page)> callback) {
  auto* bridge = new detail::WebBridge;
  bridge->withPage = std::move(callback);
  bind(gadget, name, bridge, "text = JSON.stringify(Array.prototype.slice.call(arguments));", "''");
}

}  // namespace qv

#include "webview.moc"
