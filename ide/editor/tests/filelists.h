// The compiler's lists read from a folder, for the highlight dumps: functions.txt, api.txt
// and constants.txt hold one spelling a line (a function's prototype may follow a blank);
// customkeywords.txt sets the custom keywords; structures.txt and interfaces.txt the names the
// compiler knows, whose STRUCTURE or INTERFACE answers are members/NAME.txt.
#pragma once
#include "editorsettings.h"
#include "keywords.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

namespace tw::ide {

class FileLists : public CompilerLists {
 public:
  explicit FileLists(const QString& dir) {
    for (const QString& line : read(dir, "functions.txt")) {
      const qsizetype blank = line.indexOf(' ');
      functions << line.left(blank);
      if (blank > 0) prototypes[line.left(blank).toLower()] = line.mid(blank + 1);
    }
    structures = read(dir, "structures.txt");
    interfaces = read(dir, "interfaces.txt");
    dir_ = dir;
    api = read(dir, "api.txt");
    constants = read(dir, "constants.txt");
    EditorSettings& s = editorSettings();
    s.CustomKeywords = read(dir, "customkeywords.txt");
    BuildCustomKeywordTable(s);
  }
  int FindApiFunction(const char* address, int length) override { return find(api, QString::fromUtf8(address, length)); }
  int FindCompilerConstant(const QString& text) override {
    const int i = find(constants, text);
    if (i >= 0) last = constants[i];
    return i >= 0;
  }
  QString LastFoundConstant() override { return last; }
  int CompilerFunctionIndex(const QString& upperName) override { return find(functions, upperName); }
  QString ApiFunctionName(int index) override { return api.value(index); }
  QString CompilerFunctionName(int index) override { return functions.value(index); }
  QStringList NamesWithPrefix(List list, const QString& prefix) override {
    QStringList out;
    for (const QString& n : names(list))
      if (n.startsWith(prefix, Qt::CaseInsensitive)) out << n;
    return out;
  }
  QString FunctionPrototype(const QString& name) override { return prototypes.value(name.toLower()); }
  bool HasName(List list, const QString& name) override { return find(names(list), name) >= 0; }
  bool QueryMembers(int kind, const QString& name, QStringList& lines) override {
    QFile f(QDir(dir_).filePath("members/" + name + ".txt"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : f.readAll().split('\n'))
      if (!line.isEmpty()) lines << QString::fromUtf8(line);
    return true;
  }

 private:
  static QStringList read(const QString& dir, const char* name) {
    QFile f(QDir(dir).filePath(name));
    QStringList out;
    if (f.open(QIODevice::ReadOnly))
      for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) out << QString::fromUtf8(line.trimmed());
    return out;
  }
  static int find(const QStringList& list, const QString& word) {
    for (int i = 0; i < list.size(); ++i)
      if (list[i].compare(word, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
  const QStringList& names(List list) const {
    return list == Functions ? functions : list == ApiFunctions ? api : list == Constants ? constants
           : list == Structures ? structures : interfaces;
  }
  QStringList functions, api, constants, structures, interfaces;
  QHash<QString, QString> prototypes;
  QString dir_;
  QString last;
};

}  // namespace tw::ide
