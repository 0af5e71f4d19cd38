/*
 * Walks a folder tree depth first with an explicit stack of frames, handing matching regular files
 * to a callback. Each frame keeps its folder's whole listing, which serves twice: first to descend
 * into sub-folders when recursing, then, once that pass is used up, to test the names against each
 * pattern. A refusal by a callback ends the walk at once, while a folder that can't be identified
 * or listed is skipped without changing the result.
 */
#include "folderwalk.h"

#include "os/files.h"

#include <QRegularExpression>
#include <QStringList>
#include <set>
#include <string>
#include <vector>

namespace tw::ide {
namespace {

bool endsPatternList(const QString& field) {
  return field.isEmpty() || field == QLatin1String("*") || field == QLatin1String("*.*");
}

struct Pattern {
  QRegularExpression expression;  // invalid for an empty field
  bool last = false;
};

// Stops at the first field that ends the list: "*.c,,*.h" gives "*.c" and an empty entry that
// matches nothing, so "*.h" is not tried.
std::vector<Pattern> compilePatterns(const QString& patterns) {
  std::vector<Pattern> list;
  for (const QString& raw : patterns.split(',')) {
    const QString field = raw.trimmed();
    Pattern p;
    if (!field.isEmpty()) {
      // "*.*" names every file, as on the system the projects come from.
      const QString wildcard = field == QLatin1String("*.*") ? QStringLiteral("*") : field;
      p.expression = QRegularExpression(QRegularExpression::wildcardToRegularExpression(wildcard),
                                        QRegularExpression::CaseInsensitiveOption);
    }
    p.last = endsPatternList(field);
    const bool last = p.last;
    list.push_back(std::move(p));
    if (last) break;
  }
  return list;
}

struct Frame {
  QString relative;
  std::string folder;
  os::FileIdentity identity;
  std::vector<os::FolderEntry> entries;
  size_t next = 0;
};

}  // namespace

bool WalkFolderFiles(const QString& baseFolder, const QString& relativeFolder, const FolderWalkOptions& options,
                     const std::function<bool()>& beforeEntry,
                     const std::function<bool(const QString& relativePath)>& file) {
  const std::vector<Pattern> patterns = compilePatterns(options.patterns);
  std::vector<Frame> walk;
  // Only folders still on the stack are compared, which is enough to break link cycles; a folder
  // reached through two sibling links is walked twice.
  const auto enter = [&](const QString& relative) {
    Frame f;
    f.relative = relative;
    f.folder = (baseFolder + relative).toStdString();
    const auto identity = os::fileIdentity(f.folder);
    if (!identity) return;
    for (const Frame& onWalk : walk)
      if (onWalk.identity == *identity) return;
    f.identity = *identity;
    if (!os::listFolder(f.folder, f.entries)) return;
    walk.push_back(std::move(f));
  };
  const auto examine = [&] { return !beforeEntry || beforeEntry(); };

  enter(relativeFolder);
  while (!walk.empty()) {
    if (options.recurse && walk.back().next < walk.back().entries.size()) {
      Frame& f = walk.back();
      const os::FolderEntry& e = f.entries[f.next++];
      if (!examine()) return false;
      // The new path is built before enter pushes its frame. That push can move the vector's
      // storage, so f and e must not be used afterwards.
      if (e.isFolder) enter(f.relative + QString::fromStdString(e.name) + '/');
      continue;
    }
    const Frame& f = walk.back();
    const std::string separator = f.folder.ends_with('/') ? "" : "/";
    // One set per folder, so the same name in two folders is given for both.
    std::set<std::string> given;
    for (const Pattern& p : patterns) {
      if (p.expression.isValid() && !p.expression.pattern().isEmpty()) {
        for (const auto& e : f.entries) {
          if (e.isFolder) continue;
          const QString name = QString::fromStdString(e.name);
          if (!p.expression.match(name).hasMatch()) continue;
          if (!examine()) return false;
          if (!os::isRegularFile(f.folder + separator + e.name)) continue;
          if (options.eachFileOnce && !given.insert(e.name).second) continue;
          if (!file(f.relative + name)) return false;
        }
      }
      if (p.last) break;
    }
    walk.pop_back();
  }
  return true;
}

}  // namespace tw::ide
