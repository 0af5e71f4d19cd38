/*
 * Orders and tests paths as plain text, without asking the file system, and gathers the files
 * below a folder through WalkFolderFiles.
 */
#include "projectpaths.h"

#include "folderwalk.h"

namespace tw::ide {
namespace {

// Compares one level, then calls itself with the rest. "b/x" comes before "a" because at the first
// difference one is a folder and the other a file; "Src/a" and "src/b" agree on the first level
// and are decided by "a" and "b".
int foldedCompare(QStringView a, QStringView b) {
  const qsizetype ia = a.indexOf(u'/'), ib = b.indexOf(u'/');
  const QStringView ha = ia < 0 ? a : a.left(ia), hb = ib < 0 ? b : b.left(ib);
  if (ha.isEmpty() && hb.isEmpty()) return 0;
  if (ha.isEmpty()) return -1;
  if (hb.isEmpty()) return 1;
  const int c = QStringView(ha).compare(hb, Qt::CaseInsensitive);
  if (c != 0) {
    if (ia >= 0 && ib < 0) return -1;
    if (ib >= 0 && ia < 0) return 1;
    return c < 0 ? -1 : 1;
  }
  return foldedCompare(ia < 0 ? QStringView() : a.mid(ia + 1), ib < 0 ? QStringView() : b.mid(ib + 1));
}

}  // namespace

bool IsInsideFolder(const QString& folder, const QString& path) {
  return path.size() > folder.size() && path.startsWith(folder, Qt::CaseSensitive);
}

// "A.c" and "a.c" are equal when folded, so the bytes decide and "A.c" comes first.
int ComparePaths(const QString& a, const QString& b) {
  if (const int c = foldedCompare(a, b); c != 0) return c;
  const QByteArray x = a.toUtf8(), y = b.toUtf8();
  return x < y ? -1 : (y < x ? 1 : 0);
}

void CollectDirectoryFiles(const QString& baseFolder, const QString& relativeFolder, QStringList& list,
                           const DirectoryCollectOptions& options) {
  WalkFolderFiles(baseFolder, relativeFolder, {options.recurse, options.patterns, false}, nullptr,
                  [&list](const QString& path) {
                    list << path;
                    return true;
                  });
}

}  // namespace tw::ide
