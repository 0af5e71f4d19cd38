/*
 * Splits a path at its last "/" and its last "." and sorts file names into classes by the
 * extension found that way, comparing in one letter case.
 */
#include "filenames.h"

#include <QStringList>

namespace tw::ide {

QString FilePart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Without a "/" lastIndexOf gives -1, so this is left(0), an empty string, while FilePart returns
// the whole path.
QString FolderPart(const QString& path) { return path.left(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString ExtensionPart(const QString& path) {
  const QString file = FilePart(path);
  const int dot = file.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : file.mid(dot + 1);
}

bool HasIdeFileExtension(const QString& fileName) {
  const QString e = ExtensionPart(fileName).toUpper();
  return e == "TW" || e == "TWI" || e == "TWF" || e == "TWP";
}

bool IsSourceFileName(const QString& fileName, const QString& codeFileExtensions) {
  if (!FilePart(fileName).contains(QLatin1Char('.'))) return false;
  const QString e = ExtensionPart(fileName).toUpper();
  if (e == "QV" || e == "QVI" || e == "QVF" || e == "TW" || e == "TWI" || e == "TWF") return true;
  for (const QString& extra : codeFileExtensions.split(QLatin1Char(','))) {
    const QString x = extra.trimmed().toUpper();
    // Blank fields are skipped, or "name.", whose extension is empty, would match a list such as
    // "inc,".
    if (!x.isEmpty() && x == e) return true;
  }
  return false;
}

bool IsFormFileName(const QString& fileName) {
  const QString e = ExtensionPart(fileName).toLower();
  return e == "twf" || e == "qvf";
}

}  // namespace tw::ide
