// File-name classes of the loader. The extension is the part of the file part after its
// last "."; extensions compare ignoring case.
#pragma once
#include <QString>

namespace tw::ide {

// "tw", "twi", "twf", "twp".
bool HasIdeFileExtension(const QString& fileName);
// "qv", "qvi", "qvf", "tw", "twi", "twf" and the comma list of extra extensions (each trimmed).
bool IsSourceFileName(const QString& fileName, const QString& codeFileExtensions);
// The form designer's files: "qvf". A ".twf" file opens as a source until the designer takes it.
bool IsFormFileName(const QString& fileName);

QString FilePart(const QString& path);     // after the last "/"
QString FolderPart(const QString& path);   // up to and with the last "/"
QString ExtensionPart(const QString& path);  // of the file part, "" when it has no "."

}  // namespace tw::ide
