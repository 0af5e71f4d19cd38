// The web view tool of the tools panel: the page of a program run by the IDE, its URL, and a
// button that opens the URL in the browser.
#pragma once
#include <QString>

#include "services/toolsservice.h"

namespace tw::ide {

class PreferenceFile;

// Whether the tools panel holds the tool: group "ToolsPanel", "ActiveTools" -1 (or absent)
// holds the default tools, 0 none, n the tools named by "Tool_1" .. "Tool_n".
bool PanelHoldsWebView(const PreferenceFile& preferences);

// The tool's functions; the gadgets go into the current gadget list.
void WebViewCreate();
void WebViewResize(int width, int height);
void WebViewEvents(int gadget);
void WebViewDestroy();

// Adds the tool as a tab of the tools panel (gadget 2) and creates it there.
void AddWebViewToolToPanel();
bool IsWebViewToolOpen();
// Brings the tool forward in the panel.
void OpenWebViewTool();
// The URL into the read-only field and the view, the tool forward, the view focused. An
// empty URL ends the page that runs there.
void ShowUrlInWebViewTool(const QString& url);

// The tools panel as the frame calls it while the web view is its one tool.
class WebViewToolsService : public ToolsService {
 public:
  void OpenTool(const QString& key) override;
  bool PanelHasTools() override { return IsWebViewToolOpen(); }
  void PanelToolEvents(int gadget, int type) override;
  void ResizePanelTool() override;
  void SelectPanelTool(int tab) override {}
};

}  // namespace tw::ide
