// Path operations of the project panel, the project information tab and the folder compare.
// Paths use "/"; a folder is given with its trailing "/".
#pragma once
#include <QString>
#include <QStringList>

namespace tw::ide {

// The path lies below the folder (case-sensitive; the folder itself does not count).
bool IsInsideFolder(const QString& folder, const QString& path);

// -1, 0 or 1: at the first differing level a folder sorts before a file; names compare
// case-folded, and paths equal so are ordered by their bytes, so 0 means the same path.
int ComparePaths(const QString& a, const QString& b);

struct DirectoryCollectOptions {
  bool recurse = false;
  QString patterns;  // fields separated by ","; an empty field, "*" or "*.*" ends the list
};

// Appends relativeFolder + name of every regular file below baseFolder + relativeFolder that
// a pattern matches (ignoring case), sub-folders first when recursing. Links to folders are
// followed; a folder already on the walk is not entered again.
void CollectDirectoryFiles(const QString& baseFolder, const QString& relativeFolder, QStringList& list,
                           const DirectoryCollectOptions& options);

}  // namespace tw::ide
