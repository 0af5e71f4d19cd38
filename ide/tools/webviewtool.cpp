/*
 * Builds and runs a panel tool with a read-only URL field, a browser button and a web view.
 * WebViewFunctions hands the callbacks to the tools panel: create makes the gadgets under fixed
 * numbers, resize places them, and events opens the field's URL in the browser.
 * ShowUrlInWebViewTool feeds the gadgets from outside and does nothing unless create has run and
 * the view still exists. The open flag and the cached button picture are the state kept here.
 */
#include "webviewtool.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QWidget>
#include <QEvent>

#include "numbers.h"
#include "qv.h"
#include "ui_utilities.h"
#include "toolspanel.h"
#include "weblink.h"
#include "webview.h"

namespace tw::ide {
namespace {

int gOpenBrowserImage = 0;
bool gOpen = false;

// The open-in-browser picture from the desktop's icon theme.
int openBrowserImage() {
  // The picture is made once and reused by later creates; the second test has it drawn again if
  // the image was freed in the meantime.
  if (gOpenBrowserImage && qv::IsImage(gOpenBrowserImage)) return gOpenBrowserImage;
  // The desktop's icon folders, also where the platform names none (offscreen).
  QStringList paths = QIcon::themeSearchPaths();
  // Appended after the existing search paths, so those keep their precedence, and a folder already
  // listed is not added twice on a later call.
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    if (!paths.contains(data + "/icons")) paths << data + "/icons";
  QIcon::setThemeSearchPaths(paths);
  if (QIcon::themeName() != "breeze") QIcon::setThemeName("breeze");
  QIcon icon = QIcon::fromTheme("internet-web-browser", QIcon::fromTheme("applications-internet"));
  gOpenBrowserImage = qv::CreateImage(qv::Any, 16, 16, 32, 0);
  if (QImage* image = qv::imageObject(gOpenBrowserImage)) {
    // Cleared first so that the icon's see-through parts stay transparent. If neither theme icon
    // is found, the button gets an empty picture.
    image->fill(Qt::transparent);
    QPainter painter(image);
    icon.paint(&painter, 0, 0, 16, 16);
  }
  return gOpenBrowserImage;
}

}  // namespace

// The widths are provisional until WebViewResize runs, but the top positions and the heights of
// the field and button set here are kept.
int WebViewCreate(ToolsPanelTool&) {
  qv::StringGadget(GADGET_WebView_Url, 4, 4, 100, 25, "", qv::StringReadOnly);
  qv::ButtonImageGadget(GADGET_WebView_OpenBrowser, 100, 4, 25, 25, openBrowserImage());
  qv::WebViewGadget(GADGET_WebView_WebView, 0, 33, 100, 100);
  // Started while the IDE has nothing to do, so that F5 does not wait for it.
  qv::StartWebViewEngineWhenShown(GADGET_WebView_WebView);
  qv::BindWebViewCallArguments(GADGET_WebView_WebView, "tarnDebug",
                               [](const QString& arguments, const QUrl& page) { OnWebViewPageCall(arguments, page); });
  gOpen = true;
  return 0;
}

// At width 300 the field runs from 4 to 269 and the button from 273 to 298. The view starts at 33,
// which is why 33 comes off its height.
int WebViewResize(ToolsPanelTool&, int width, int height) {
  qv::ResizeGadget(GADGET_WebView_Url, qv::Ignore, qv::Ignore, width - 35, qv::Ignore);
  qv::ResizeGadget(GADGET_WebView_OpenBrowser, width - 27, qv::Ignore, qv::Ignore, qv::Ignore);
  qv::ResizeGadget(GADGET_WebView_WebView, qv::Ignore, qv::Ignore, width, height - 33);
  return 0;
}

// Opens the URL in the field, which ShowUrlInWebViewTool put there, even if the view has moved on
// to another page.
int WebViewEvents(ToolsPanelTool&, int gadget) {
  if (gadget == GADGET_WebView_OpenBrowser) OpenWebBrowser(qv::GetGadgetText(GADGET_WebView_Url));
  return 0;
}

int WebViewDestroy(ToolsPanelTool&) {
  gOpen = false;
  return 0;
}

const ToolFunctions& WebViewFunctions() {
  static const ToolFunctions table = [] {
    ToolFunctions f;
    f.Create = WebViewCreate;
    f.Destroy = WebViewDestroy;
    f.Resize = WebViewResize;
    f.Events = WebViewEvents;
    // The preferences page's slots are there and do nothing: the tool has no page.
    f.PreferenceStart = f.PreferenceApply = f.PreferenceCreate = f.PreferenceDestroy = [](ToolsPanelTool&) { return 0; };
    f.PreferenceEvents = f.PreferenceChanged = [](ToolsPanelTool&, int) { return 0; };
    return f;
  }();
  return table;
}

// Both tests are needed: the flag can still be set when the gadget is already gone.
bool IsWebViewToolOpen() { return gOpen && qv::IsGadget(GADGET_WebView_WebView); }

void ShowUrlInWebViewTool(const QString& url) {
  if (!IsWebViewToolOpen()) return;
  qv::SetGadgetText(GADGET_WebView_Url, url);
  // The field stays empty for an empty URL while the view loads a blank page in place of the
  // running one.
  qv::SetGadgetText(GADGET_WebView_WebView, url.isEmpty() ? QString("about:blank") : url);
  OpenTool("WebView");
  qv::SetActiveGadget(GADGET_WebView_WebView);
}

}  // namespace tw::ide
