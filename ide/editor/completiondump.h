// Test-only dumps of completion over a folder that stands for a project: the named file is
// the active source, the folder's other .tw files are project files (closed unless named with
// --open); the caller sets the compiler's lists.
#pragma once
#include <QString>
#include <QStringList>
#include <string>

namespace tw::ide {

// complete FILE LINE COL [--brackets] [--open FILE]...: the mode and the list's words;
// members FILE TYPE: the member lines, bases first; quickhelp FILE LINE COL [--accessible]:
// the status text and its marked argument. Lines and columns are 1-based.
std::string DumpCompletion(const QString& folder, const QStringList& args);

}  // namespace tw::ide
