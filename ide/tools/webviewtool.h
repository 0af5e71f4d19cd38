// The web view tool of the tools panel: the page of a program run by the IDE, its URL, and a
// button that opens the URL in the browser.
#pragma once
#include <QString>

#include "toolsregistry.h"

namespace tw::ide {

// The tool's table; the gadgets go into the current gadget list.
const ToolFunctions& WebViewFunctions();
int WebViewCreate(ToolsPanelTool& tool);
int WebViewResize(ToolsPanelTool& tool, int width, int height);
int WebViewEvents(ToolsPanelTool& tool, int gadget);
int WebViewDestroy(ToolsPanelTool& tool);

// In the panel or in a window of its own.
bool IsWebViewToolOpen();
// The URL into the read-only field and the view, the tool forward, the view focused. An
// empty URL ends the page that runs there.
void ShowUrlInWebViewTool(const QString& url);

}  // namespace tw::ide
