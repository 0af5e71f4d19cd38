// The web view as a gadget (a separate library: it pulls in the browser engine).
#pragma once
#include <QString>

namespace qv {

// Call before the application object exists: the engine runs without its sandbox here.
void PrepareWebView();
// The gadget's text is its URL; SetGadgetText loads one.
int WebViewGadget(int gadget, int x, int y, int w, int h);
void SetWebViewHtml(int gadget, const QString& html);
void WebViewExecuteScript(int gadget, const QString& script);

}  // namespace qv
