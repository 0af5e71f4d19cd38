// What the frame calls of the tool panels and the help tool. The defaults do nothing; the
// tools panel (ide/tools) gives the panel's part, the help tool is not built yet.
#pragma once
#include "servicelog.h"

#include <QStringList>
#include <cstdint>
#include <functional>

namespace tw::ide {
class MainWindowLayout;

// What the tools panel reaches of the main window.
struct ToolsPanelFrame {
  MainWindowLayout* layout = nullptr;
  // The auto-hide deadline the main window's timer reads, and the clock both read.
  std::int64_t* hideDeadline = nullptr;
  std::function<std::int64_t()> now;
  // The shortcut table on a tool window, so that its keys reach the main window's handler.
  std::function<void(int window)> installShortcuts;
};

class ToolsService {
 public:
  virtual ~ToolsService() = default;
  virtual void ScanHelpDirectory() { NotBuilt(0, "ScanHelpDirectory"); }
  virtual QStringList ExternalHelpFiles() { return {}; }
  virtual void OpenTool(const QString& key) { NotBuilt(0, "OpenTool", key); }
  virtual void OpenStructureViewer() { NotBuilt(0, "OpenStructureViewer"); }
  virtual void ShowHelpForKeyword(const QString& word) { NotBuilt(0, "ShowHelpForKeyword", word); }
  virtual void OpenExternalHelpFile(int item) { NotBuilt(0, "OpenExternalHelpFile", item); }
  virtual void UpdateProcedureBrowser(int top) { NotBuilt(0, "UpdateProcedureBrowser", top); }
  virtual void UpdateVariableViewer() { NotBuilt(0, "UpdateVariableViewer"); }
  virtual void DropTemplateItem() { NotBuilt(0, "DropTemplateItem"); }
  virtual void ExplorerAddFavorite() { NotBuilt(0, "ExplorerAddFavorite"); }
  virtual bool PanelHasTools() { return false; }
  // The current panel tool's Events and Resize (ToolFunctions).
  virtual void PanelToolEvents(int gadget, int type) { NotBuilt(0, "PanelToolEvents", gadget, type); }
  virtual void ResizePanelTool() { NotBuilt(0, "ResizePanelTool"); }
  virtual void SelectPanelTool(int tab) { NotBuilt(0, "SelectPanelTool", tab); }
  // The panel in the main window (gadgets 2 and 3) and its rebuild after the preferences.
  virtual void AttachMainWindow(const ToolsPanelFrame& frame) {}
  virtual void CreateToolsPanel() {}
  virtual void RebuildToolsPanel() { NotBuilt(0, "RebuildToolsPanel"); }
  // The tools in windows of their own.
  virtual bool IsToolWindow(int window) { return false; }
  virtual void ToolWindowEvents(int window, int event) {}
  virtual void DestroyPanelTools() {}
  virtual void CloseToolWindows() {}
  // A press of a templates tool button (773 to 781 of its popup).
  virtual void TemplatesToolEvents(int gadget) { NotBuilt(0, "TemplatesToolEvents", gadget); }
  // The tools' own windows (the template window); false when it is none of theirs.
  virtual bool ToolsWindowEvents(int window, int event) { return false; }
};

}  // namespace tw::ide
