// The project panel tool: the project's tree (gadget 52) with its filter field, and the
// project popup (menu 9) that the tree and the information page's file list share.
#pragma once
#include "preferences.h"
#include "projectflows.h"
#include "projectpage.h"
#include "projecttree.h"

#include <functional>

namespace tw::ide {

class ProjectPanelTool : public ProjectPanel, public ProjectTreeView {
 public:
  ProjectPanelTool(SourceFiles& files, SourceHost& sources, ProjectHost& host, ProjectInfoPage& page, Preferences& prefs);

  // The tool's callbacks; window: the tool's own window, or 0 inside the tools panel.
  void CreateProjectPanel(int window, bool panelLook);
  void DestroyProjectPanel();
  void ResizeProjectPanel(int width, int height);
  void ProjectPanelEvents(int gadget, int type);

  void RefreshProjectPanel() override;
  std::vector<PanelItem> Items() override;
  void SetProjectPanelFilter(const QString& text);
  // tool: true for the panel's tree, false for the information page's list.
  void UpdateProjectPanelMenu(bool tool, int gadget);
  void ProjectPanelMenuCommand(int item);

  ProjectTree tree{this};
  bool ProjectPanelCreated = false;
  int ProjectPopupGadget = 0;
  int toolWindow = 0;
  std::function<void(const QString&)> showInFileViewer;
  std::function<void(const QString&)> showFolder;
  std::function<void()> applyPanelLook;                // the tools panel's colours on the tree

  // ProjectTreeView: the tree gadget follows the model.
  void InsertItem(int position, const ProjectTreeItem& item) override;
  void RemoveItem(int position) override;
  void SetItemImage(int position, int image) override;
  void SetItemExpanded(int position, bool expanded) override;
  void ClearItems() override;

 private:
  struct Selection {
    std::vector<ProjectFile*> files;
    QString folder;
  };
  Selection selection() const;
  void readExpansion();
  SourceFiles& files_;
  SourceHost& sources_;
  ProjectHost& host_;
  ProjectInfoPage& page_;
  Preferences& prefs_;
};

struct ToolFunctions;
// The tool's table for the tools panel, given before the tools are registered; its four
// callbacks reach the panel set later (none: they do nothing).
const ToolFunctions& ProjectPanelFunctions();
void SetProjectPanelTool(ProjectPanelTool* panel);

}  // namespace tw::ide
