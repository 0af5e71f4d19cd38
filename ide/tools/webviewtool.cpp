#include "webviewtool.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QWidget>
#include <QEvent>

#include "numbers.h"
#include "qv.h"
#include "preferencefile.h"
#include "ui_utilities.h"
#include "weblink.h"
#include "webview.h"

namespace tw::ide {
namespace {

int gOpenBrowserImage = 0;
bool gOpen = false;
int gTab = -1;

// Lays the tool out whenever its panel page changes size (splitter, window, side).
class PageResize : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      auto* page = static_cast<QWidget*>(watched);
      WebViewResize(page->width(), page->height());
    }
    return false;
  }
};

// The open-in-browser picture from the desktop's icon theme.
int openBrowserImage() {
  if (gOpenBrowserImage && qv::IsImage(gOpenBrowserImage)) return gOpenBrowserImage;
  // The desktop's icon folders, also where the platform names none (offscreen).
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    if (!paths.contains(data + "/icons")) paths << data + "/icons";
  QIcon::setThemeSearchPaths(paths);
  if (QIcon::themeName() != "breeze") QIcon::setThemeName("breeze");
  QIcon icon = QIcon::fromTheme("internet-web-browser", QIcon::fromTheme("applications-internet"));
  gOpenBrowserImage = qv::CreateImage(qv::Any, 16, 16, 32, 0);
  if (QImage* image = qv::imageObject(gOpenBrowserImage)) {
    image->fill(Qt::transparent);
    QPainter painter(image);
    icon.paint(&painter, 0, 0, 16, 16);
  }
  return gOpenBrowserImage;
}

}  // namespace

bool PanelHoldsWebView(const PreferenceFile& preferences) {
  const int active = preferences.intValue("ToolsPanel", "ActiveTools", -1);
  if (active < 0) return true;
  for (int n = 1; n <= active; ++n)
    if (preferences.value("ToolsPanel", "Tool_" + QString::number(n), "").toUpper() == "WEBVIEW") return true;
  return false;
}

void WebViewCreate() {
  qv::StringGadget(GADGET_WebView_Url, 4, 4, 100, 25, "", qv::StringReadOnly);
  qv::ButtonImageGadget(GADGET_WebView_OpenBrowser, 100, 4, 25, 25, openBrowserImage());
  qv::WebViewGadget(GADGET_WebView_WebView, 0, 33, 100, 100);
  // Started while the IDE has nothing to do, so that F5 does not wait for it.
  qv::StartWebViewEngineWhenShown(GADGET_WebView_WebView);
  qv::BindWebViewCallArguments(GADGET_WebView_WebView, "tarnDebug",
                               [](const QString& arguments, const QUrl& page) { OnWebViewPageCall(arguments, page); });
}

void WebViewResize(int width, int height) {
  qv::ResizeGadget(GADGET_WebView_Url, qv::Ignore, qv::Ignore, width - 35, qv::Ignore);
  qv::ResizeGadget(GADGET_WebView_OpenBrowser, width - 27, qv::Ignore, qv::Ignore, qv::Ignore);
  qv::ResizeGadget(GADGET_WebView_WebView, qv::Ignore, qv::Ignore, width, height - 33);
}

void WebViewEvents(int gadget) {
  if (gadget == GADGET_WebView_OpenBrowser) OpenWebBrowser(qv::GetGadgetText(GADGET_WebView_Url));
}

void WebViewDestroy() {
  gOpen = false;
  gTab = -1;
}

void AddWebViewToolToPanel() {
  gTab = qv::CountGadgetItems(GADGET_ToolsPanel);
  qv::AddGadgetItem(GADGET_ToolsPanel, -1, "Web View");
  qv::OpenGadgetList(GADGET_ToolsPanel, gTab);
  WebViewCreate();
  qv::CloseGadgetList();
  if (QWidget* field = qv::gadgetWidget(GADGET_WebView_Url); field && field->parentWidget()) {
    QWidget* page = field->parentWidget();
    page->installEventFilter(new PageResize(page));
    WebViewResize(page->width(), page->height());
  }
  gOpen = true;
}

bool IsWebViewToolOpen() { return gOpen; }

void OpenWebViewTool() {
  if (gOpen) qv::SetGadgetState(GADGET_ToolsPanel, gTab);
}

void ShowUrlInWebViewTool(const QString& url) {
  if (!gOpen) return;
  qv::SetGadgetText(GADGET_WebView_Url, url);
  qv::SetGadgetText(GADGET_WebView_WebView, url.isEmpty() ? QString("about:blank") : url);
  OpenWebViewTool();
  qv::SetActiveGadget(GADGET_WebView_WebView);
}

void WebViewToolsService::OpenTool(const QString& key) {
  if (key.compare("WebView", Qt::CaseInsensitive) == 0 && IsWebViewToolOpen()) OpenWebViewTool();
  else ToolsService::OpenTool(key);
}

void WebViewToolsService::PanelToolEvents(int gadget, int type) {
  if (gadget == GADGET_WebView_OpenBrowser) WebViewEvents(gadget);
}

void WebViewToolsService::ResizePanelTool() {
  if (IsWebViewToolOpen()) WebViewResize(PanelItemWidth(GADGET_ToolsPanel), PanelItemHeight(GADGET_ToolsPanel));
}

}  // namespace tw::ide
