#include "recentfiles.h"

#include "filenames.h"
#include "os/system.h"
#include "utilities.h"

#include <algorithm>

namespace tw::ide {

int RecentFiles::historySize() const { return std::clamp(historySize_, 0, 100); }

void RecentFiles::AddRecentFile(const QString& path, bool isProject, RecentMenu& menu) {
  os::addToRecentDocuments(path.toStdString());
  const int size = historySize();
  const int base = isProject ? 100 : 0;
  if (size < 1 || IsSamePath(entries_[base + 1], path)) return;
  int i = size;
  for (int k = 1; k <= size; ++k)
    if (entries_[base + k].isEmpty() || IsSamePath(entries_[base + k], path)) {
      i = k;
      break;
    }
  for (int k = i; k > 1; --k) entries_[base + k] = entries_[base + k - 1];
  entries_[base + 1] = path;

  int count = 0;
  for (int k = 1; k <= size; ++k)
    if (!entries_[base + k].isEmpty()) ++count;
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
  const int width = int(QString::number(historySize()).size());
  if (index <= 100) return QString::number(index).rightJustified(width, ' ') + ")  " + path;
  QString text = QString::number(index - 100).rightJustified(width, ' ') + ")  " + FilePart(path);
  if (projectName)
    if (const QString name = projectName(path); !name.isEmpty()) text += "  (" + name + ")";
  return text;
}

}  // namespace tw::ide
