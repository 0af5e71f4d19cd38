// The project panel's tree without a window: the files inside the project folder under one
// root, the external files under another, kept in line with the project by small changes so
// that the folders' expansion survives a refresh. A view mirrors every change on screen.
#pragma once
#include "project.h"
#include "projectio.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace tw::ide {

// The images of the tree's items (theme images 70 to 74).
constexpr int kProjectInternalFilesImage = 70;
constexpr int kProjectExternalFilesImage = 71;
constexpr int kProjectDirectoryImage = 72;
constexpr int kProjectFileImage = 73;
constexpr int kProjectFileScannedImage = 74;

// An item's data: the two roots, a folder, or else the ProjectFile it shows.
constexpr std::intptr_t kTreeInternalRoot = -1;
constexpr std::intptr_t kTreeExternalRoot = -2;
constexpr std::intptr_t kTreeFolder = 0;

struct ProjectTreeItem {
  int level = 0;
  QString text;
  QString key;  // the text case-folded, for the order
  int image = 0;
  std::intptr_t data = kTreeFolder;
  bool expanded = false;
  ProjectFile* file() const { return data > 0 ? reinterpret_cast<ProjectFile*>(data) : nullptr; }
};

class ProjectTreeView {
 public:
  virtual ~ProjectTreeView() = default;
  virtual void InsertItem(int position, const ProjectTreeItem& item) = 0;
  virtual void RemoveItem(int position) = 0;
  virtual void SetItemImage(int position, int image) = 0;
  virtual void SetItemExpanded(int position, bool expanded) = 0;
  virtual void ClearItems() = 0;
};

struct ProjectTreeTexts {
  QString internalFiles = QStringLiteral("Project Folder");
  QString externalFiles = QStringLiteral("External Files");
};

class ProjectTree {
 public:
  explicit ProjectTree(ProjectTreeView* view = nullptr) : view_(view) {}

  // Brings the tree in line with the project's files (all items go while no project is open).
  void RefreshProjectPanel(const ProjectState& project);
  void SetProjectPanelFilter(const QString& text, const ProjectState& project);

  // Places the file (path relative to parent's folder) below parent, making its folders.
  void AddProjectTreePath(const QString& path, int parent, ProjectFile* file);
  // Removes the item and then each parent that became empty; the first root stays.
  void RemoveEmptyProjectTreeItem(int item);
  // With its trailing "/"; empty for the external root.
  QString GetProjectTreeItemFolder(int item, const ProjectState& project) const;
  int ParentOf(int item) const;
  // The files of the items that follow the item at deeper levels (the file itself for a file).
  std::vector<ProjectFile*> FilesOf(int item) const;
  // What a drag of the item carries: a file's name, a folder's files joined with LF, nothing
  // for a root.
  QString DragText(int item) const;

  // The user expanded or collapsed an item on screen.
  void SetExpanded(int item, bool expanded);
  std::vector<PanelItem> PanelItems() const;

  // One line an item: level, text, kind, image, and "+" or "-" for roots and folders.
  QStringList Dump() const;

  const std::vector<ProjectTreeItem>& items() const { return items_; }
  int count() const { return int(items_.size()); }
  ProjectTreeTexts texts;
  QString ProjectPanelFilter;
  bool ProjectPanelFilterActive = false;

 private:
  int insertItem(int position, ProjectTreeItem item);
  void removeItem(int position);
  void expand(int position, bool expanded);
  void clear();
  int findData(std::intptr_t data) const;
  std::vector<ProjectTreeItem> items_;
  ProjectTreeView* view_;
};

// Names compare case-folded, equal ones by their bytes, so names that differ in case are
// two items in a fixed order.
int CompareTreeNames(const QString& keyA, const QString& a, const QString& keyB, const QString& b);

}  // namespace tw::ide
