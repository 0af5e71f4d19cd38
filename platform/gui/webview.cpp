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
 public slots:
  void post(const QString& text) {
    if (callback) callback(text);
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

void BindWebViewCallback(int gadget, const QString& name, std::function<void(const QString& text)> callback) {
  auto* g = static_cast<WebViewKind*>(detail::findGadget(gadget));
  if (!g || g->kind != Kind::WebView) return;
  QWebEnginePage* page = g->v->page();
  if (!g->channel) {
    g->channel = new QWebChannel(page);
    page->setWebChannel(g->channel);
  }
  auto* bridge = new detail::WebBridge;
  bridge->setParent(g->channel);
  bridge->callback = std::move(callback);
  const QString id = "qv_" + name;
  g->channel->registerObject(id, bridge);
  // The function exists at once; calls wait in a queue until the channel answers.
  QString glue = QStringLiteral(R"js(
(function() {
  var queue = [], target = null;
  window[%1] = function(message) {
    var text = (typeof message === 'string') ? message : JSON.stringify(message);
    if (target) target.post(text); else queue.push(text);
  };
  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) { setTimeout(connect, 10); return; }
    new QWebChannel(qt.webChannelTransport, function(channel) {
      target = channel.objects[%2];
      while (queue.length) target.post(queue.shift());
    });
  }
  connect();
})();
)js")
                     .arg(QString("'%1'").arg(name), QString("'%1'").arg(id));
  QWebEngineScript script;
  script.setName(id);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(channelScript() + glue);
  page->scripts().insert(script);
}

}  // namespace qv

#include "webview.moc"
