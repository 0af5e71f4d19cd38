// The tools panel beside the editor (gadget 2), its collapsed strip (gadget 3) and the tools
// in windows of their own: the frame's ToolsService over the registry.
#pragma once
#include <QString>
#include <cstdint>

#include "numbers.h"
#include "services/toolsservice.h"
#include "toolpagehost.h"
#include "toolsregistry.h"

namespace tw::ide {

struct Preferences;

class ToolsPanel : public ToolsService {
 public:
  ToolsPanel(ToolsRegistry& registry, Preferences& prefs);
  ~ToolsPanel() override;

  void AttachMainWindow(const ToolsPanelFrame& frame) override { frame_ = frame; }
  void CreateToolsPanel() override;
  void CreateCollapsedToolsStrip();
  // Takes over ConfiguredPanelTools after the preferences were applied.
  void RebuildToolsPanel() override;
  // The tool whose key equals `key` exactly: its tab, or its own window.
  void OpenTool(const QString& key) override;
  void ResizeToolWindow(ToolsPanelTool& tool);

  bool PanelHasTools() override { return ToolsPanelVisible; }
  void PanelToolEvents(int gadget, int type) override;
  void ResizePanelTool() override;
  void SelectPanelTool(int tab) override;
  bool IsToolWindow(int window) override { return toolOfWindow(window) != nullptr; }
  void ToolWindowEvents(int window, int event) override;
  void DestroyPanelTools() override;
  void CloseToolWindows() override;
  void UpdateProcedureBrowser(int top) override { tw::ide::UpdateProcedureBrowser(top); }
  void UpdateVariableViewer() override { tw::ide::UpdateVariableViewer(); }
  void ExplorerAddFavorite() override { tw::ide::ExplorerAddFavorite(); }
  void DropTemplateItem() override { tw::ide::DropTemplateItem(); }
  void ScanHelpDirectory() override { tw::ide::ScanHelpDirectory(); }
  QStringList ExternalHelpFiles() override { return tw::ide::ExternalHelpFiles(); }
  void ShowHelpForKeyword(const QString& word) override { tw::ide::ShowHelpForKeyword(word); }
  void OpenExternalHelpFile(int item) override { tw::ide::OpenExternalHelpFile(item); }
  void TemplatesToolEvents(int gadget) override { tw::ide::TemplatesToolEvents(gadget); }
  bool ToolsWindowEvents(int window, int event) override {
    if (window == WINDOW_StructureViewer) return tw::ide::StructureViewerWindowEvents(event);
    return window == WINDOW_Template && tw::ide::TemplateWindowEvents(event);
  }
  void OpenStructureViewer() override { tw::ide::OpenStructureViewer(); }

  ToolsPanelTool* CurrentTool = nullptr;
  bool ToolsPanelVisible = false;
  int CollapsedStripWidth = 25;
  int stripTabs() const { return stripTabs_; }
  ToolsPanelTool* toolOfWindow(int window) const;

 private:
  bool expanded() const;
  void resizeCurrent();
  void closeToolWindow(ToolsPanelTool& tool, bool destroy);
  ToolsRegistry& registry_;
  Preferences& prefs_;
  ToolsPanelFrame frame_;
  int stripTabs_ = 0;
  int stripFont_ = 0;
};

// The panel the frame made, for the tools' own calls (the web view opens itself).
ToolsPanel* toolsPanel();
void OpenTool(const QString& key);

}  // namespace tw::ide
