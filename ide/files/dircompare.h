// The folder compare without a window: the files of two folders, each with its state.
#pragma once
#include <QString>
#include <cstdint>
#include <vector>

namespace tw::ide {

enum DirectoryCompareState : int { DirectoryUnchanged = 1, DirectoryOnlyIn2 = 2, DirectoryOnlyIn1 = 3, DirectoryModified = 4 };

struct DirectoryCompareEntry {
  QString name;  // relative to both folders
  int state = DirectoryUnchanged;
  std::int64_t date1 = 0, date2 = 0;  // last write, seconds since the epoch; 0 when absent
};

// Folders end with "/". Names are compared case-sensitively; the result is in ComparePaths
// order. A pattern empty after trimming matches every file.
std::vector<DirectoryCompareEntry> CompareDirectoryContents(const QString& folder1, const QString& folder2,
                                                            const QString& pattern, bool recurse);

// States 2 and 3 and the two dates exchanged, as the swapped window shows them.
DirectoryCompareEntry SwappedEntry(const DirectoryCompareEntry& entry);

}  // namespace tw::ide
