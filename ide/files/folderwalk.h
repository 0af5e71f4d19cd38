// The one walk over a folder tree that the folder compare and find in files share.
#pragma once
#include <QString>
#include <functional>

namespace tw::ide {

struct FolderWalkOptions {
  bool recurse = false;
  QString patterns;           // fields separated by ","; an empty field, "*" or "*.*" ends the list
  bool eachFileOnce = false;  // a name that two patterns match is given once (names compared exactly)
};

// Gives relativeFolder + name of every regular file below baseFolder + relativeFolder that a
// pattern matches (ignoring case), sub-folders first when recursing, to `file`. Links to
// folders are followed; a folder already on the walk (same device and inode) is not entered
// again. A loop with its own stack, so the depth of the tree costs no call stack.
// `beforeEntry` runs before each folder entry is examined. Either callback returning false
// stops the walk, and then the result is false.
bool WalkFolderFiles(const QString& baseFolder, const QString& relativeFolder, const FolderWalkOptions& options,
                     const std::function<bool()>& beforeEntry,
                     const std::function<bool(const QString& relativePath)>& file);

}  // namespace tw::ide
