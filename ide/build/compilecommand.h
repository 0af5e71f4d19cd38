// What one compile sends: the option lines, the constant lines and the COMPILE line, and the
// name of the temporary output. Shared by Compile/Run and by compiling a target to a file.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace tw::ide {

struct CompileTarget;

// Lines for the compiler, collected before any is sent. A value holding TAB, CR or LF would
// become protocol lines of its own: it is refused, and the first refused key is kept.
class CompilerLines {
 public:
  // "KEY\tvalue", only when the value is not empty.
  void setting(const QString& key, const QString& value);
  // "KEY\tvalue" even when the value is empty.
  void line(const QString& key, const QString& value);
  void raw(const QString& line) { lines_ << line; }
  bool ok() const { return refused_.isEmpty(); }
  const QString& refused() const { return refused_; }
  const QStringList& lines() const { return lines_; }

 private:
  QStringList lines_;
  QString refused_;
};

// The value of an environment variable; nullopt-like empty when it does not exist.
using EnvironmentLookup = std::function<QString(const QString& name)>;
QString SystemEnvironment(const QString& name);

struct CompileSwitches {
  bool checkSyntax = false;
  bool exportMode = false;
  bool debuggerForcedOn = false;   // "DebuggerCompile"
  bool debuggerForcedOff = false;  // "NoDebuggerCompile"
};
QString BuildCompileCommand(const CompileTarget& target, const CompileSwitches& switches);

// Every "$" and the identifier characters after it become that variable's value.
QString ExpandEnvironmentTokens(const QString& text, const EnvironmentLookup& lookup);
QString ExpandVersionFieldTokens(const QString& text, const CompileTarget& target, const QDateTime& now);
// The CONSTANT lines, in order: the editor constants, the version fields, the custom ones.
void SendCompilerConstants(CompilerLines& lines, const CompileTarget& target, bool creatingExecutable,
                           const EnvironmentLookup& lookup, const QDateTime& now);

// "Tarnwick_Compilation<n>.html" for the first free n of 0 to 10,000 in the source's folder
// (CompileSourceDirectory) or the temporary folder; empty when all are taken.
QString TemporaryOutputPath(const CompileTarget& target, const QString& temporaryFolder);
// The page's script beside it: the same name with ".js".
QString ScriptNameOf(const QString& htmlPath);

// The compile count of a main file that is not open, written into the file that holds its
// settings (0 the source itself, 1 "<file>.cfg", 2 "project.cfg"). Only the count entry
// changes; the file is replaced through a temporary file, and nothing is written without
// the settings marker and the entry. False, with `error`, when it could not be written.
bool WriteCompileCount(const QString& mainFile, int settingsMode, int count, QString* error = nullptr);

}  // namespace tw::ide
