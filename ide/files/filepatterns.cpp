/*
 * Flattens three "description|pattern" texts into box entries and one "|"-separated pattern text,
 * both in the same order, so that one index serves both.
 */
#include "filepatterns.h"

namespace tw::ide {
namespace {

void addPairs(FilePatternLists& out, const QString& text, int maxPairs) {
  if (text.isEmpty()) return;
  const QStringList parts = text.split('|');
  for (int k = 0; k < parts.size() && k / 2 < maxPairs; k += 2) {
    const QString description = parts[k];
    if (description.isEmpty()) return;
    out.descriptions << description;
    // A missing last pattern still adds its "|", which keeps later entries at their index.
    out.explorerPatterns += (k + 1 < parts.size() ? parts[k + 1] : QString()) + '|';
  }
}

}  // namespace

FilePatternLists BuildFilePatternLists(const QString& toolsPatterns, const QString& filePatterns,
                                       const QString& viewerPatterns) {
  FilePatternLists out;
  addPairs(out, toolsPatterns, 1 << 20);
  addPairs(out, filePatterns, 5);
  addPairs(out, viewerPatterns, 1 << 20);
  return out;
}

int ValidPatternIndex(int index, int count) { return index <= -2 || index >= count ? 0 : index; }

QString ExplorerPatternAt(const QString& explorerPatterns, int index) {
  const QStringList parts = explorerPatterns.split('|');
  // "*.a|*.b|" splits into three parts; the empty one after the last "|" is no entry, so index 2
  // gives "".
  return index >= 0 && index + 1 < parts.size() ? parts[index] : QString();
}

}  // namespace tw::ide
