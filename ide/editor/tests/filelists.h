// The compiler's lists read from a folder, for the highlight dumps: functions.txt, api.txt
// and constants.txt hold one spelling a line; customkeywords.txt sets the custom keywords.
#pragma once
#include "editorsettings.h"
#include "keywords.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace tw::ide {

// Stands in for the compiler when names are looked up. An index is a place in the list read from
// the file, so it is valid only for this object.
class FileLists : public CompilerLists {
 public:
  explicit FileLists(const QString& dir) {
    functions = read(dir, "functions.txt");
    api = read(dir, "api.txt");
    constants = read(dir, "constants.txt");
    // These settings are shared: the custom keywords and their table stay set after this object is
    // gone.
    EditorSettings& s = editorSettings();
    s.CustomKeywords = read(dir, "customkeywords.txt");
    BuildCustomKeywordTable(s);
  }
  int FindApiFunction(const char* address, int length) override { return find(api, QString::fromUtf8(address, length)); }
  // Keeps the file's own spelling for LastFoundConstant; a failed search leaves the previous one
  // in place.
  int FindCompilerConstant(const QString& text) override {
    const int i = find(constants, text);
    if (i >= 0) last = constants[i];
    return i >= 0;
  }
  QString LastFoundConstant() override { return last; }
  int CompilerFunctionIndex(const QString& upperName) override { return find(functions, upperName); }
  QString ApiFunctionName(int index) override { return api.value(index); }
  QString CompilerFunctionName(int index) override { return functions.value(index); }

 private:
  // A file that can't be opened gives an empty list. Trimming also removes the CR of CR LF lines,
  // and blank lines take no index.
  static QStringList read(const QString& dir, const char* name) {
    QFile f(QDir(dir).filePath(name));
    QStringList out;
    if (f.open(QIODevice::ReadOnly))
      for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) out << QString::fromUtf8(line.trimmed());
    return out;
  }
  // Ignores case and returns the first match, so a later duplicate is never found.
  static int find(const QStringList& list, const QString& word) {
    for (int i = 0; i < list.size(); ++i)
      if (list[i].compare(word, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
  QStringList functions, api, constants;
  QString last;
};

}  // namespace tw::ide
