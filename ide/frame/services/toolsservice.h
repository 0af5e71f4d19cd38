// What the frame calls of the tool panels and the help tool. Not built yet: there are no
// tools and no external help files; every operation does nothing.
#pragma once
#include "servicelog.h"

#include <QStringList>

namespace tw::ide {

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
  // A press of a templates tool button (773 to 781 of its popup).
  virtual void TemplatesToolEvents(int gadget) { NotBuilt(0, "TemplatesToolEvents", gadget); }
};

}  // namespace tw::ide
