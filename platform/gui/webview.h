// The web view as a gadget (a separate library: it pulls in the browser engine).
#pragma once
#include <QString>
#include <functional>

namespace qv {

// Call before the application object exists: the engine runs without its sandbox here and
// without background networking.
void PrepareWebView();
// The gadget's text is its URL; SetGadgetText loads one. A finished load raises a gadget
// event of type EventTypeChange (data 1 on success, 0 on failure).
int WebViewGadget(int gadget, int x, int y, int w, int h);
void SetWebViewHtml(int gadget, const QString& html, const QString& baseUrl = {});
void WebViewExecuteScript(int gadget, const QString& script);
// Defines window.<name>(text) in every page of the gadget, from the moment a document is
// created; calls made before the page's channel is up are queued, not lost. Each call
// reaches the callback on the GUI thread with the text (objects arrive as JSON).
void BindWebViewCallback(int gadget, const QString& name, std::function<void(const QString& text)> callback);

}  // namespace qv
