// The pattern lists of the explorer tool and the project options' explorer box.
#pragma once
#include <QString>
#include <QStringList>

namespace tw::ide {

struct FilePatternLists {
  QStringList descriptions;  // one box entry each
  QString explorerPatterns;  // each entry's pattern followed by "|"
};

// The tools' pairs up to their first empty description, the first five pairs of the file
// pattern text (not its all-files pair), then the viewer's pairs up to their first empty
// description. Each text is "description|pattern|description|pattern...".
FilePatternLists BuildFilePatternLists(const QString& toolsPatterns, const QString& filePatterns,
                                       const QString& viewerPatterns);

// A stored selection that no longer names an entry falls back to the first; -1 (none) stays.
int ValidPatternIndex(int index, int count);

// The pattern of entry `index` in an ExplorerPatterns text; "" when there is none.
QString ExplorerPatternAt(const QString& explorerPatterns, int index);

}  // namespace tw::ide
