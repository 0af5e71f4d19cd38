// Compile/Run, Syntax check and the two debugger variants: the compiler must be ready and
// idle, the source goes to a temporary copy, the option, constant and COMPILE lines go out,
// the reply reader reads the answer, and the result becomes the run data.
#pragma once
#include "compilecommand.h"
#include "compilerprocess.h"

#include <QString>
#include <QStringList>

namespace tw::ide {

struct CompileTarget;

// What a compile request needs of the sources, the editor, the tools and the windows.
class CompileRequestHost {
 public:
  virtual ~CompileRequestHost() = default;
  // The active source's target; none when the active tab is not a code source.
  virtual CompileTarget* activeSource() = 0;
  // Writes the active source's text to the path; false on failure.
  virtual bool saveSourceCopy(const QString& path) = 0;
  // Reads the settings of a main file (its block, "<file>.cfg" or "project.cfg") into the
  // target; false when it has none.
  virtual bool readSourceSettings(CompileTarget& target, const QByteArray& bytes) { return false; }
  // Appends the target's settings block to the file.
  virtual bool appendSourceSettings(const CompileTarget& target, const QString& path) { return false; }
  virtual void runToolsForTrigger(int trigger, CompileTarget& target) {}
  virtual void openCompilerWindow() {}
  virtual CompileOutput& output() = 0;
  virtual void clearErrorLog() {}
  virtual void saveSourcesBeforeCompile() {}
  virtual bool saveActiveSource() { return false; }  // false when it has no file name
  virtual void setActiveSourceModified() {}
  // The open source of that path (the project tab excepted), or none.
  virtual CompileTarget* openSource(const QString& path) { return nullptr; }
  virtual void markSourceCounted(CompileTarget& source) {}  // "*" in its tab, or saved
  virtual void registerTempFile(const QString& path) {}
  virtual void refreshProjectInfo() {}
  virtual void runCompiledApp(CompileTarget& target, int compiled) {}
  virtual QString temporaryFolder() = 0;  // with a trailing "/"
  virtual QString projectFolder() { return {}; }  // the open project file's, with a trailing "/"
  virtual QString environment(const QString& name) { return SystemEnvironment(name); }
  // Preferences read here.
  virtual bool autoClearLog() { return false; }
  virtual bool autoSave() { return false; }
  virtual int saveSettingsMode() { return 0; }
};

// The compile command's debugger choice: Compile and SyntaxCheck clear both, DebuggerCompile
// forces it on, NoDebuggerCompile off.
struct DebuggerChoice {
  bool forcedOn = false;
  bool forcedOff = false;
};

// Paths of the last compile, read by the external tools as %COMPILEFILE and %EXECUTABLE.
struct CompileResults {
  QString CompileFile;
  QString LastOutputFile;
};
CompileResults& compileResults();

// The temporary source copy handed to the compiler.
QString TemporarySourcePath(const QString& temporaryFolder);

void CompileRunActiveSource(CompileRequestHost& host, CompilerSession& session, bool checkSyntax,
                            DebuggerChoice debugger = {});
int CompileAndRunSource(CompileRequestHost& host, CompilerSession& session, const QString& sourcePath,
                        CompileTarget& target, bool checkSyntax, DebuggerChoice debugger = {});
// Deletes the temporary source copy; the outputs are registered temporary files.
void DeleteTemporaryBuildFiles(const QString& temporaryFolder);

}  // namespace tw::ide
