#include "projectpaths.h"

#include "os/files.h"

#include <QRegularExpression>
#include <vector>

namespace tw::ide {
namespace {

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

bool endsPatternList(const QString& field) {
  return field.isEmpty() || field == QLatin1String("*") || field == QLatin1String("*.*");
}

void collect(const QString& base, const QString& relative, QStringList& list, const DirectoryCollectOptions& options,
             std::vector<os::FileIdentity>& walk) {
  const std::string folder = (base + relative).toStdString();
  const auto identity = os::fileIdentity(folder);
  if (!identity) return;
  for (const auto& onWalk : walk)
    if (onWalk == *identity) return;
  walk.push_back(*identity);
  std::vector<os::FolderEntry> entries;
  if (!os::listFolder(folder, entries)) {
    walk.pop_back();
    return;
  }
  if (options.recurse)
    for (const auto& e : entries)
      if (e.isFolder) collect(base, relative + QString::fromStdString(e.name) + '/', list, options, walk);
  for (const QString& raw : options.patterns.split(',')) {
    const QString field = raw.trimmed();
    if (!field.isEmpty()) {
      // "*.*" names every file, as on the system the projects come from.
      const QString pattern = field == QLatin1String("*.*") ? QStringLiteral("*") : field;
      const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                  QRegularExpression::CaseInsensitiveOption);
      for (const auto& e : entries) {
        if (e.isFolder) continue;
        const QString name = QString::fromStdString(e.name);
        if (re.match(name).hasMatch() && os::isRegularFile(folder + (folder.ends_with('/') ? "" : "/") + e.name))
          list << relative + name;
      }
    }
    if (endsPatternList(field)) break;
  }
  walk.pop_back();
}

}  // namespace

bool IsInsideFolder(const QString& folder, const QString& path) {
  return path.size() > folder.size() && path.startsWith(folder, Qt::CaseSensitive);
}

int ComparePaths(const QString& a, const QString& b) {
  if (const int c = foldedCompare(a, b); c != 0) return c;
  const QByteArray x = a.toUtf8(), y = b.toUtf8();
  return x < y ? -1 : (y < x ? 1 : 0);
}

void CollectDirectoryFiles(const QString& baseFolder, const QString& relativeFolder, QStringList& list,
                           const DirectoryCollectOptions& options) {
  std::vector<os::FileIdentity> walk;
  collect(baseFolder, relativeFolder, list, options, walk);
}

}  // namespace tw::ide
