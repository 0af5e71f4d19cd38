// The web view as a gadget (a separate library: it pulls in the browser engine).
#pragma once
#include <QString>
#include <QUrl>
#include <functional>

namespace qv {

// Call before the application object exists: the engine runs without its sandbox here and
// without background networking.
void PrepareWebView();
// The gadget's text is its URL; SetGadgetText loads one. A finished load raises a gadget
// event of type EventTypeChange (data 1 on success, 0 on failure).
int WebViewGadget(int gadget, int x, int y, int w, int h);
// Starts the engine after the first paint of the gadget's window (also with the gadget itself
// hidden), without a page (so without a page process): the first page then needs only its own start.
void StartWebViewEngineWhenShown(int gadget);
void SetWebViewHtml(int gadget, const QString& html, const QString& baseUrl = {});
void WebViewExecuteScript(int gadget, const QString& script);
// The page history: back and forward as the browser's buttons do (nothing at either end).
void WebViewGoBack(int gadget);
void WebViewGoForward(int gadget);
// A view of the IDE's own local pages (help, the file viewer): their scripts may not read
// other local files nor reach remote addresses; their own images and links still load.
void MakeWebViewLocalPages(int gadget);
// Defines window.<name>(text) in every page of the gadget, from the moment a document is
// created; calls made before the page's channel is up are queued, not lost. Each call
// reaches the callback on the GUI thread with the text (objects arrive as JSON).
void BindWebViewCallback(int gadget, const QString& name, std::function<void(const QString& text)> callback);
// The same binding, handing over the call's whole argument list as one JSON array text with
// the URL of the page that called; the function returns "" at once.
void BindWebViewCallArguments(int gadget, const QString& name,
                              std::function<void(const QString& arguments, const QUrl& page)> callback);

}  // namespace qv
