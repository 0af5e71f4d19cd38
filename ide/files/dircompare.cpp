/*
 * Compares two folders by relative file name and gives each file a state and its dates. Both
 * folders are collected into sorted lists without duplicates. Each name of the first list is
 * looked up in the second and removed there when found, so the names left over exist only in the
 * second folder. For a pair, the size and then the MD5 decide whether it differs.
 */
#include "dircompare.h"

#include <algorithm>

#include "filemonitor.h"
#include "os/files.h"
#include "projectpaths.h"

namespace tw::ide {
namespace {

QStringList CollectSorted(const QString& folder, const DirectoryCollectOptions& options) {
  QStringList list;
  CollectDirectoryFiles(folder, QString(), list, options);
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

std::int64_t DateOf(const QString& path) { return os::modifiedTime(path.toStdString()).value_or(0); }

}  // namespace

std::vector<DirectoryCompareEntry> CompareDirectoryContents(const QString& folder1, const QString& folder2,
                                                            const QString& pattern, bool recurse) {
  DirectoryCollectOptions options;
  options.recurse = recurse;
  options.patterns = pattern.trimmed().isEmpty() ? QStringLiteral("*") : pattern;
  const QStringList list1 = CollectSorted(folder1, options);
  QStringList list2 = CollectSorted(folder2, options);
  std::vector<DirectoryCompareEntry> results;
  for (const QString& name : list1) {
    DirectoryCompareEntry e{name, DirectoryOnlyIn1, DateOf(folder1 + name), 0};
    // The binary search needs list2 in the QString order CollectSorted left it in; erasing a match
    // further down keeps that order.
    const auto found = std::lower_bound(list2.begin(), list2.end(), name);
    if (found != list2.end() && *found == name) {
      const QString a = folder1 + name, b = folder2 + name;
      e.date2 = DateOf(b);
      // Sizes come first, so files of 10 and 12 bytes count as modified without being read.
      const auto sizeA = os::fileSize(a.toStdString()), sizeB = os::fileSize(b.toStdString());
      // A file that cannot be read is not known to be unchanged.
      const QString md5A = sizeA == sizeB ? FileChecksum(a) : QString(), md5B = md5A.isEmpty() ? QString() : FileChecksum(b);
      e.state = md5A.isEmpty() || md5A != md5B ? DirectoryModified : DirectoryUnchanged;
      list2.erase(found);
    }
    results.push_back(e);
  }
  for (const QString& name : list2) results.push_back(DirectoryCompareEntry{name, DirectoryOnlyIn2, 0, DateOf(folder2 + name)});
  // Names found only in folder2 were appended at the end, so the whole result has to be ordered
  // again.
  std::stable_sort(results.begin(), results.end(), [](const DirectoryCompareEntry& x, const DirectoryCompareEntry& y) {
    return ComparePaths(x.name, y.name) < 0;
  });
  return results;
}

DirectoryCompareEntry SwappedEntry(const DirectoryCompareEntry& entry) {
  DirectoryCompareEntry e = entry;
  if (e.state == DirectoryOnlyIn1) e.state = DirectoryOnlyIn2;
  else if (e.state == DirectoryOnlyIn2) e.state = DirectoryOnlyIn1;
  std::swap(e.date1, e.date2);
  return e;
}

}  // namespace tw::ide
