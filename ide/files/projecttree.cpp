/*
 * Keeps the project's files as a flat list in display order, in which the children of an item are
 * the items that follow it with a higher level. RefreshProjectPanel edits this list until it
 * matches the project instead of building it anew, so items that stay also keep their folding.
 * Insertions, removals and folding go to the list first and then to view_, if there is one, which
 * keeps the positions of both equal. An item's data is a root or folder marker or the pointer to
 * its file.
 */
#include "projecttree.h"

#include "projectpaths.h"

#include <algorithm>

namespace tw::ide {
namespace {

// PanelState has one character per level, and "-" means collapsed. With "+-" level 1 is collapsed;
// level 2 lies past the end and counts as open.
bool collapsedAt(const ProjectFile* file, int level) {
  return file && level < file->PanelState.size() && file->PanelState[level] == u'-';
}

// The folded key is stored with the item, so that searching for a place does not fold each name
// again.
ProjectTreeItem makeItem(int level, const QString& text, int image, std::intptr_t data) {
  ProjectTreeItem item;
  item.level = level;
  item.text = text;
  item.key = text.toCaseFolded();
  item.image = image;
  item.data = data;
  return item;
}

int fileImage(const ProjectFile& file) { return file.AutoScan ? kProjectFileScannedImage : kProjectFileImage; }

// ComparePaths reads a leading "/" as an empty first name and then orders by bytes only:
// absolute folders compare without it so that their names are case-folded too.
QString withoutRoot(const QString& path) { return path.startsWith(u'/') ? path.mid(1) : path; }

}  // namespace

// Names that differ in case alone are put in order by their bytes, so 0 means exactly the same
// name and "Readme" and "README" can stand side by side.
int CompareTreeNames(const QString& keyA, const QString& a, const QString& keyB, const QString& b) {
  if (const int c = keyA.compare(keyB); c != 0) return c < 0 ? -1 : 1;
  const QByteArray x = a.toUtf8(), y = b.toUtf8();
  return x < y ? -1 : (y < x ? 1 : 0);
}

// Positions at or after this one move down by one, so callers must not go on using those they
// found earlier.
int ProjectTree::insertItem(int position, ProjectTreeItem item) {
  items_.insert(items_.begin() + position, item);
  if (view_) view_->InsertItem(position, items_[position]);
  return position;
}

void ProjectTree::removeItem(int position) {
  items_.erase(items_.begin() + position);
  if (view_) view_->RemoveItem(position);
}

// Changes the model and the view, whereas SetExpanded changes the model alone, for a state that
// was read from the view.
void ProjectTree::expand(int position, bool expanded) {
  items_[position].expanded = expanded;
  if (view_) view_->SetItemExpanded(position, expanded);
}

void ProjectTree::clear() {
  if (items_.empty()) return;
  items_.clear();
  if (view_) view_->ClearItems();
}

int ProjectTree::findData(std::intptr_t data) const {
  for (int i = 0; i < count(); ++i)
    if (items_[i].data == data) return i;
  return -1;
}

void ProjectTree::SetExpanded(int item, bool expanded) {
  if (item >= 0 && item < count()) items_[item].expanded = expanded;
}

// The order of the steps matters: images of existing items, missing files inside the project
// folder, missing files outside it, removal of files no longer shown, and finally the filter.
void ProjectTree::RefreshProjectPanel(const ProjectState& project) {
  if (!project.ProjectOpen) {
    clear();
    return;
  }
  // Pointers held by items are only followed once they are known to be the project's.
  QSet<const ProjectFile*> shown;
  for (const auto& f : project.ProjectFiles)
    if (f->ShowPanel) shown.insert(f.get());
  // The files that already have an item. Those an earlier filter removed are missing from it and
  // are therefore added again below.
  QSet<const ProjectFile*> present;
  for (int i = 0; i < count(); ++i) {
    ProjectFile* f = items_[i].file();
    if (!f || !shown.contains(f)) continue;
    present.insert(f);
    if (const int image = fileImage(*f); image != items_[i].image) {
      items_[i].image = image;
      if (view_) view_->SetItemImage(i, image);
    }
  }

  const QString folder = project.ProjectFolder();
  int root = findData(kTreeInternalRoot);
  bool rootMade = false, rootCollapsed = false;
  for (const auto& owned : project.ProjectFiles) {
    ProjectFile* f = owned.get();
    if (!f->ShowPanel || present.contains(f) || !IsInsideFolder(folder, f->FileName)) continue;
    if (root < 0) {
      root = insertItem(0, makeItem(0, texts.internalFiles, kProjectInternalFilesImage, kTreeInternalRoot));
      rootMade = true;
      // A new root takes its folding from the first file that needs it.
      rootCollapsed = collapsedAt(f, 0);
    }
    // The project folder is cut off: with "/p/", the file "/p/src/a.c" is added as "src/a.c".
    AddProjectTreePath(f->FileName.mid(folder.size()), root, f);
  }
  // Opened after its children are in. A root that was there before keeps the folding the user gave
  // it.
  if (rootMade && !rootCollapsed) expand(root, true);

  // Looked up only now, because the insertions above have shifted the positions.
  int external = findData(kTreeExternalRoot);
  bool externalMade = false, externalCollapsed = false;
  for (const auto& owned : project.ProjectFiles) {
    ProjectFile* f = owned.get();
    if (!f->ShowPanel || present.contains(f) || IsInsideFolder(folder, f->FileName)) continue;
    if (external < 0) {
      external = insertItem(count(), makeItem(0, texts.externalFiles, kProjectExternalFilesImage, kTreeExternalRoot));
      externalMade = true;
      externalCollapsed = collapsedAt(f, 0);
    }
    // Outside the project folder a whole directory is one item: "/usr/inc/a.h" becomes the folder
    // "/usr/inc" with the file "a.h". For "/a.h" the part before the slash is empty, so the folder
    // is set to "/".
    const qsizetype slash = f->FileName.lastIndexOf(u'/');
    QString path = slash < 0 ? QString() : f->FileName.left(slash);
    if (path.isEmpty() && slash == 0) path = QStringLiteral("/");
    const QString name = f->FileName.mid(slash + 1);
    int insertAt = -1, found = -1;
    for (int i = external + 1; i < count(); ++i) {
      // Folders below the external root all stand at level 1, so the marker is enough to pick them
      // out. Stopping at the first greater folder places a new one behind the files of the folder
      // before it.
      if (items_[i].data != kTreeFolder) continue;
      const int c = ComparePaths(withoutRoot(path), withoutRoot(items_[i].text));
      if (c < 0) {
        insertAt = i;
        break;
      }
      if (c == 0) {
        found = i;
        break;
      }
    }
    if (found >= 0) {
      AddProjectTreePath(name, found, f);
    } else {
      const int item = insertItem(insertAt < 0 ? count() : insertAt, makeItem(1, path, kProjectDirectoryImage, kTreeFolder));
      AddProjectTreePath(name, item, f);
      expand(item, !collapsedAt(f, 1));
    }
  }
  if (externalMade && !externalCollapsed) expand(external, true);

  // A file that left the project, or whose panel flag was cleared, loses its item.
  for (int i = count() - 1; i >= 0;) {
    const ProjectFile* f = items_[i].file();
    if (f && !shown.contains(f)) {
      RemoveEmptyProjectTreeItem(i);
      // The call can remove the file and also the folders it leaves empty, all at i or before.
      // With 5 items and i at 4, losing two leaves 3, and the walk goes on at 2. An item may be
      // looked at twice, but none is passed over.
      i = std::min(i, count()) - 1;
    } else {
      --i;
    }
  }

  // Only files are filtered, by their name without the folder; folders and roots stay even when
  // nothing is left in them. Going backwards keeps the positions still to be visited valid.
  if (ProjectPanelFilterActive)
    for (int i = count() - 1; i >= 0; --i)
      if (items_[i].data > 0 && !items_[i].text.contains(ProjectPanelFilter, Qt::CaseInsensitive)) removeItem(i);
}

void ProjectTree::SetProjectPanelFilter(const QString& text, const ProjectState& project) {
  ProjectPanelFilterActive = !text.isEmpty();
  ProjectPanelFilter = text;
  RefreshProjectPanel(project);
}

// Takes the first name off the path and calls itself for the rest. Below a root at level 0,
// "src/ui/a.c" gives "src" at level 1, "ui" at level 2 and "a.c" at level 3, using folders that
// are already there.
void ProjectTree::AddProjectTreePath(const QString& path, int parent, ProjectFile* file) {
  const int level = items_[parent].level + 1;
  const qsizetype slash = path.indexOf(u'/');
  const bool folder = slash >= 0;
  const QString head = folder ? path.left(slash) : path;
  const QString headKey = head.toCaseFolded();
  int insertAt = -1, found = -1;
  for (int i = parent + 1; i < count(); ++i) {
    const ProjectTreeItem& item = items_[i];
    // A lower level means the parent's children have ended, so a new item belongs just before this
    // one.
    if (item.level < level) {
      insertAt = i;
      break;
    }
    // This item lies deeper, inside a sibling folder, and has no say in the order at this level.
    if (item.level > level) continue;
    const bool itemIsFile = item.data > 0;
    // Folders stand before files, so the first file at this level ends the search for a folder.
    if (folder && itemIsFile) {
      insertAt = i;
      break;
    }
    // Compares folders with folders and files with files; a file on its way to its place passes
    // over the folders.
    if (folder != itemIsFile) {
      const int c = CompareTreeNames(headKey, head, item.key, item.text);
      if (c < 0) {
        insertAt = i;
        break;
      }
      if (c == 0) {
        found = i;
        break;
      }
    }
  }
  if (insertAt < 0) insertAt = count();
  if (folder) {
    const QString rest = path.mid(slash + 1);
    if (found >= 0) {
      AddProjectTreePath(rest, found, file);
    } else {
      const int item = insertItem(insertAt, makeItem(level, head, kProjectDirectoryImage, kTreeFolder));
      AddProjectTreePath(rest, item, file);
      // Done after the recursion, when the folder has its first child. An existing folder is not
      // touched.
      expand(item, !collapsedAt(file, level));
    }
  } else if (found < 0) {
    // A file whose exact name is already at this level gets no second item.
    insertItem(insertAt, makeItem(level, head, fileImage(*file), reinterpret_cast<std::intptr_t>(file)));
  }
}

int ProjectTree::ParentOf(int item) const {
  const int level = items_[item].level;
  for (int i = item - 1; i >= 0; --i)
    if (items_[i].level < level) return i;
  return -1;
}

// Climbs from an item without children to its parents and removes each one that has become empty.
// The internal root stays even when empty, the external root goes. The parent's position is lower
// than the removed one, so it is still right after the removal.
void ProjectTree::RemoveEmptyProjectTreeItem(int item) {
  while (item >= 0 && item < count()) {
    if (item + 1 < count() && items_[item + 1].level > items_[item].level) return;
    if (items_[item].data == kTreeInternalRoot) return;
    const int parent = items_[item].level > 0 ? ParentOf(item) : -1;
    removeItem(item);
    item = parent;
  }
}

// Builds the path from the parents down: "src" below the internal root of "/p/" gives "/p/src/".
// The external root adds nothing, since its folders carry their whole path as text. A file gives
// its folder with the slash, or an empty text if its name has none.
QString ProjectTree::GetProjectTreeItemFolder(int item, const ProjectState& project) const {
  if (item < 0 || item >= count()) return {};
  const ProjectTreeItem& it = items_[item];
  if (it.data == kTreeInternalRoot) return project.ProjectFolder();
  if (it.data == kTreeExternalRoot) return {};
  if (const ProjectFile* f = it.file()) return f->FileName.left(f->FileName.lastIndexOf(u'/') + 1);
  QString folder = GetProjectTreeItemFolder(ParentOf(item), project) + it.text;
  // The external folder "/" already ends with a slash and must not get a second one.
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

// The files below an item form one unbroken run, which ends at the first item of the same or a
// lower level.
std::vector<ProjectFile*> ProjectTree::FilesOf(int item) const {
  std::vector<ProjectFile*> files;
  if (item < 0 || item >= count()) return files;
  if (ProjectFile* f = items_[item].file()) return {f};
  for (int i = item + 1; i < count() && items_[i].level > items_[item].level; ++i)
    if (ProjectFile* f = items_[i].file()) files.push_back(f);
  return files;
}

// Roots give an empty text, which ProjectPanelEvents takes as nothing to drag. A folder gives all
// the files below it, one per line.
QString ProjectTree::DragText(int item) const {
  if (item < 0 || item >= count() || items_[item].level == 0) return {};
  QStringList names;
  for (const ProjectFile* f : FilesOf(item)) names << f->FileName;
  return names.join(u'\n');
}

std::vector<PanelItem> ProjectTree::PanelItems() const {
  std::vector<PanelItem> out;
  out.reserve(items_.size());
  for (const ProjectTreeItem& item : items_) out.push_back({item.level, item.expanded, item.file()});
  return out;
}

// One line per item, indented by two spaces per level. The "+" or "-" for the folding is left out
// for files.
QStringList ProjectTree::Dump() const {
  QStringList lines;
  for (const ProjectTreeItem& item : items_) {
    QString kind = item.data == kTreeInternalRoot   ? QStringLiteral("internal")
                   : item.data == kTreeExternalRoot ? QStringLiteral("external")
                   : item.data == kTreeFolder       ? QStringLiteral("folder")
                                                    : QStringLiteral("file");
    QString line = QString(item.level * 2, QLatin1Char(' ')) + QLatin1Char('"') + item.text + QStringLiteral("\" ") + kind + QLatin1Char(' ') + QString::number(item.image);
    if (item.data <= 0) line += item.expanded ? QStringLiteral(" +") : QStringLiteral(" -");
    lines << line;
  }
  return lines;
}

}  // namespace tw::ide
