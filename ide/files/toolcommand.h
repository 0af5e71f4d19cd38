// What one external tool run starts: the program, its argument vector, its working folder and
// the variables of its environment, built from the tool, the trigger, the object and a
// snapshot of the IDE. Never a shell: the arguments are split once, before any value goes
// in, so a value (a file name with blanks, quotes, ";" or a placeholder's own text) stays
// inside its argument.
#pragma once
#include "externaltools.h"
#include "sourcefile.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace tw::ide {

// The object a trigger passes: a source, a project target, or none.
struct ToolObject {
  const CompileTarget* target = nullptr;
  const SourceFile* source = nullptr;  // the same object when it is a source
  static ToolObject None() { return {}; }
  static ToolObject Source(const SourceFile* s) { return {s, s}; }
  static ToolObject Target(const CompileTarget* t) { return {t, nullptr}; }
};

// What the builder reads of the IDE; the runner fills it just before the run.
struct ToolSnapshot {
  bool buildMode = false;
  const SourceFile* activeSource = nullptr;
  const SourceFile* projectInfoSource = nullptr;
  QString triggerFileName;
  QString toolCompileFile;
  QString toolExecutable;
  QString projectFile;         // empty: no project open
  QString installationFolder;  // with a trailing "/"
  QString idePath;
  QString preferencesPath;
  QString defaultCompilerPath;
  // The path of the known compiler of this version text, empty when none is known.
  std::function<QString(const QString& version)> compilerPath;
  QString mainWindowId = "0";  // the X11 window id, decimal
  QString language = "English";
  // The active source's selection (1-based, columns in characters) and word at the caret.
  int selectionStartLine = 1, selectionStartColumn = 1, selectionEndLine = 1, selectionEndColumn = 1;
  QString word;
  QStringList openFiles;  // the named open sources in tab order
};

// The steps of a run that change the IDE's state, in the order the placeholders ask for them.
class ToolRunSteps {
 public:
  virtual ~ToolRunSteps() = default;
  // %FILE: save the active source under its own name. The save runs other tools, whose wait
  // dispatches events: the source may be closed when it returns.
  enum class Saved { Yes, Failed, SourceClosed };
  virtual Saved SaveActiveSource() = 0;
  // %TEMPFILE: a private copy of the active source's text; its path, or empty on failure.
  virtual QString WriteTemporaryCopy() = 0;
};

struct ToolCommand {
  bool run = false;  // false: the tool is skipped (no command, or a source that does not enable it)
  QString program;
  QStringList arguments;
  QString workingFolder;  // empty: the IDE's
  std::vector<std::pair<QString, QString>> environment;  // for the child only, in order
  QString toolFile;  // the file to reload afterwards, empty when none was recorded
  const SourceFile* editorSource = nullptr;
};

ToolCommand BuildToolCommand(const ExternalTool& tool, int trigger, ToolObject object, const ToolSnapshot& ide,
                             ToolRunSteps& steps);

// The command as one line for a log: arguments with blanks, quotes or nothing in them quoted.
QString ToolCommandLineText(const ToolCommand& command);

// The name of a new temporary copy in `folder` (private, with a trailing "/"): the first
// "Tarnwick_TempFile<k>.tw", k = 0 to 10000, that nothing has, else "TempFile.tw", created
// here exclusively with mode 0600 so that no other file is ever written. Empty when none could
// be created.
QString CreateToolTempFile(const QString& folder);

}  // namespace tw::ide
