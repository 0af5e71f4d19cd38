#include "webview.h"

#include "internal.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QtGlobal>
#include <QEvent>
#include <QFile>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <vector>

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

// The engine (its processes, its memory, its start) is started by the first page the gadget
// shows, not by the gadget: until then it is an empty area, and a blank page needs none.
class WebViewKind : public detail::Gadget {
 public:
  explicit WebViewKind(QWidget* host) : Gadget(Kind::WebView, host), host(host) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // White, as an empty page is.
    QPalette white = host->palette();
    white.setColor(QPalette::Window, Qt::white);
    host->setPalette(white);
    host->setAutoFillBackground(true);
  }
  void setText(const QString& url) override {
    const QUrl target = QUrl::fromUserInput(url);
    if (!v && (target.isEmpty() || target == QUrl("about:blank"))) {
      blank = target;
      // Finished a moment later, as a load is.
      QMetaObject::invokeMethod(host, [this] { emitEvent(EventTypeChange, 1); }, Qt::QueuedConnection);
      return;
    }
    view()->setUrl(target);
  }
  QString text() const override { return v ? v->url().toString() : blank.toString(); }
  // The page's title tells a dump which page is shown.
  QString dumpExtra() const override {
    QString title = v ? v->title() : QString();
    return "title=\"" + title.replace('\\', "\\\\").replace('"', "\\\"") + "\"";
  }
  QWebEngineView* view() {
    if (v) return v;
    v = new QWebEngineView(host);
    host->layout()->addWidget(v);
    host->setFocusProxy(v);
    QObject::connect(v, &QWebEngineView::loadFinished, [this](bool ok) { emitEvent(EventTypeChange, ok ? 1 : 0); });
    for (auto& bind : bindings) bind(v->page());
    bindings.clear();
    if (host->hasFocus()) v->setFocus();
    v->show();
    return v;
  }
  // Runs now on a view that exists, else when the view is made.
  void onPage(std::function<void(QWebEnginePage*)> bind) {
    if (v) bind(v->page());
    else bindings.push_back(std::move(bind));
  }
  QWidget* host;
  QWebEngineView* v = nullptr;
  QUrl blank;
  std::vector<std::function<void(QWebEnginePage*)>> bindings;
  QWebChannel* channel = nullptr;
};

// Starts the engine once the gadget's window has been painted and the event loop then has
// nothing left to do: what the start still shows (a large source) goes first. The window's
// paint, not the area's: the gadget may sit on a tab that is not shown, and F5 would then
// wait for the engine's start.
class EngineAfterPaint : public QObject {
 public:
  explicit EngineAfterPaint(QWidget* area) : QObject(area), area_(area) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != area_->window())
      return false;
    qApp->removeEventFilter(this);
    if (auto* loop = QAbstractEventDispatcher::instance())
      QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        // Out of the dispatcher's own call, as an event of its own.
        QMetaObject::invokeMethod(this, [this] {
          // The engine's own part in this process: no page, so no page process yet.
          QWebEngineProfile::defaultProfile();
          deleteLater();
        }, Qt::QueuedConnection);
      }, Qt::SingleShotConnection);
    return false;
  }

 private:
  QWidget* area_;
};

WebViewKind* webView(int gadget) {
  auto* g = detail::findGadget(gadget);
  return g && g->kind == Kind::WebView ? static_cast<WebViewKind*>(g) : nullptr;
}

QString channelScript() {
  QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Set by PrepareWebView for the application's own start only.
bool gNoGlIntegration = false;
QtMessageHandler gOuterHandler = nullptr;

// The platform's one warning about the OpenGL context it was told not to make.
void dropNoGlWarning(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.contains(QLatin1String("Cannot create platform OpenGL context"))) return;
  if (gOuterHandler) gOuterHandler(type, context, text);
  else qt_message_output(type, context, text);
}

// Once the application exists: programs started from here get the desktop's own setting.
void endNoGlIntegration() {
  if (!gNoGlIntegration) return;
  gNoGlIntegration = false;
  qunsetenv("QT_XCB_GL_INTEGRATION");
  qInstallMessageHandler(gOuterHandler);
}

}  // namespace

void PrepareWebView() {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  // Without the sandbox no zygote is needed: its two processes would start with the engine and
  // stay, each holding pages of the whole engine library, where a page needs only its own.
  flags += " --no-sandbox --no-zygote --disable-gpu --disable-background-networking";
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // The engine draws its pages without the graphics card already; with the scene graph's
  // software renderer the view paints into its window as any widget does. Otherwise the whole
  // window it sits in is composed through OpenGL (a software one without a card) at every
  // repaint, the editor's too.
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  // So nothing in this process draws through OpenGL; the share context that the engine and the
  // attribute above make at the application's start would still load the GL driver (under
  // Mesa's software one, ~100 ms of the start and the driver's memory). Without a GL
  // integration the X platform makes none. A setting of the desktop's own is kept.
  if (!QCoreApplication::instance() && !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    gNoGlIntegration = true;
    gOuterHandler = qInstallMessageHandler(dropNoGlWarning);
    detail::afterApplicationMade().push_back(endNoGlIntegration);
  }
}

int WebViewGadget(int gadget, int x, int y, int w, int h) {
  return detail::registerGadget(gadget, std::make_unique<WebViewKind>(new QWidget), x, y, w, h);
}

void StartWebViewEngineWhenShown(int gadget) {
  // Asked of the application: the area may be put into its window only later.
  if (WebViewKind* g = webView(gadget); g && !g->v) qApp->installEventFilter(new EngineAfterPaint(g->host));
}

void SetWebViewHtml(int gadget, const QString& html, const QString& baseUrl) {
  if (WebViewKind* g = webView(gadget)) g->view()->setHtml(html, QUrl(baseUrl));
}

void WebViewGoBack(int gadget) {
  if (WebViewKind* g = webView(gadget); g && g->v) g->v->back();
}

void WebViewGoForward(int gadget) {
  if (WebViewKind* g = webView(gadget); g && g->v) g->v->forward();
}

namespace {

// A local page's own requests for its pictures, styles and frames go through; what its
// scripts ask for (XMLHttpRequest, fetch) of a local file is refused.
class NoScriptFileReads : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeXhr && info.requestUrl().isLocalFile()) info.block(true);
  }
};

}  // namespace

void MakeWebViewLocalPages(int gadget) {
  if (WebViewKind* g = webView(gadget))
    g->onPage([](QWebEnginePage* page) {
      // File access stays on: without it a local page loses its own pictures.
      page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
      page->setUrlRequestInterceptor(new NoScriptFileReads(page));
    });
}

void WebViewExecuteScript(int gadget, const QString& script) {
  // A view that has shown no page has no script to run it.
  if (WebViewKind* g = webView(gadget); g && g->v) g->v->page()->runJavaScript(script);
}

namespace {

// Defines window.<name> in the page from the moment its document is created; `body` turns the
// call's arguments into the text posted to the IDE, and `result` is what the function returns.
void injectGlue(QWebEnginePage* page, const QString& name, const QString& id, const QString& body, const QString& result);

void bind(int gadget, const QString& name, detail::WebBridge* bridge, const QString& body, const QString& result) {
  WebViewKind* g = webView(gadget);
  if (!g) {
    delete bridge;
    return;
  }
  // Until the view exists the bridge belongs to the gadget's area.
  bridge->setParent(g->host);
  g->onPage([g, name, bridge, body, result](QWebEnginePage* page) {
    if (!g->channel) {
      g->channel = new QWebChannel(page);
      page->setWebChannel(g->channel);
    }
    bridge->page = page;
    bridge->setParent(g->channel);
    const QString id = "qv_" + name;
    g->channel->registerObject(id, bridge);
    injectGlue(page, name, id, body, result);
  });
}

void injectGlue(QWebEnginePage* page, const QString& name, const QString& id, const QString& body, const QString& result) {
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
