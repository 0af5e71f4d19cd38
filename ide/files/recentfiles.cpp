/*
 * Moves a used path to the front of its list and then brings the menu in line, by changing texts
 * where the items exist and by a rebuild otherwise. The lists belong to the caller and are changed
 * in place.
 */
#include "recentfiles.h"

#include "filenames.h"
#include "os/system.h"
#include "utilities.h"

#include <algorithm>

namespace tw::ide {

int RecentFiles::historySize() const { return std::clamp(historySize_, 0, 100); }

QString RecentFiles::Entry(int index) const {
  if (index > 0 && index <= 100) return files_.value(index - 1);
  if (index > 100 && index <= 200) return projects_.value(index - 101);
  return {};
}

void RecentFiles::AddRecentFile(const QString& path, bool isProject, RecentMenu& menu) {
  os::addToRecentDocuments(path.toStdString());
  const int size = historySize();
  const int base = isProject ? 100 : 0;
  QStringList& list = isProject ? projects_ : files_;
  // A path already in front leaves list and menu untouched; with a history size of 0 nothing is
  // added.
  if (size < 1 || (!list.isEmpty() && IsSamePath(list.front(), path))) return;
  list = list.mid(0, size);
  int i = 0;
  while (i < list.size() && !IsSamePath(list[i], path)) ++i;
  if (i < list.size()) list.removeAt(i);
  else if (list.size() == size) list.removeLast();
  list.prepend(path);

  const int count = int(list.size());
  // Texts alone are enough when the list is full and the menu has an item for every entry. A
  // single '&' would mark a shortcut, so it is doubled.
  if (count == menu.MadeItems(isProject) && count == size) {
    for (int k = 1; k <= size; ++k)
      menu.SetItemText(163 + base + k, RecentFilesMenuText(base + k).replace('&', "&&"));
  } else {
    menu.RebuildMainMenu();
  }
}

QString RecentFiles::RecentFilesMenuText(int index) const {
  const QString path = Entry(index);
  if (path.isEmpty()) return {};
  // A history size of 10 gives width 2, so entry 1 reads " 1)".
  const int width = int(QString::number(historySize()).size());
  if (index <= 100) return QString::number(index).rightJustified(width, ' ') + ")  " + path;
  QString text = QString::number(index - 100).rightJustified(width, ' ') + ")  " + FilePart(path);
  if (projectName)
    if (const QString name = projectName(path); !name.isEmpty()) text += "  (" + name + ")";
  return text;
}

}  // namespace tw::ide
