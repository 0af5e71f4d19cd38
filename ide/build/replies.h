// The standby compiler's answers, read in one place: a line becomes a typed reply, and the
// answer to one COMPILE becomes progress, warnings, an error or success, reported through
// CompileOutput to the console, the build log or the compile window and error log.
#pragma once
#include <QString>
#include <QStringList>

namespace tw::ide {

struct CompileTarget;

enum class ReplyKind {
  Starting,        // STARTING <version word> <version text>
  Ready,           // READY
  SubsystemError,  // ERROR SUBSYSTEM <name>
  SyntaxError,     // ERROR SYNTAX <line>
  Error,           // ERROR <kind or text>
  Progress,        // PROGRESS <kind> <value>
  Warning,         // WARNING <line>
  Message,         // MESSAGE <text>
  IncludeFile,     // INCLUDEFILE <file> <line>
  Macro,           // MACRO <line> <count>
  MacroComplete,   // MACRO COMPLETE
  OutputComplete,  // OUTPUT COMPLETE
  Success,         // SUCCESS
  Other,
};

struct Reply {
  ReplyKind kind = ReplyKind::Other;
  QString line;
  QStringList fields;  // the line split at TAB
  QString field(int index) const { return fields.value(index); }
  // A number field; `fallback` when it is missing or no number.
  int number(int index, int fallback = -1) const;
  // The text after the first TAB (a MESSAGE text may hold TABs).
  QString rest() const;
};
Reply ParseReply(const QString& line);

// One warning of the last IDE compile.
struct CompilerWarning {
  QString WarningFile;
  QString WarningDisplayFile;
  int WarningLine = 0;
  QString WarningMessage;
};

// Where the reader's messages go. Only the calls of the mode in use are made.
class CompileOutput {
 public:
  enum class Mode { Console, BuildLog, Ide };
  virtual ~CompileOutput() = default;
  virtual Mode mode() = 0;
  virtual bool quiet() { return false; }
  // Console (build mode).
  virtual void printLine(const QString& text) {}
  // Build log of the build window; the entry of the build warning list gives the index.
  virtual void addBuildLogLine(const QString& text, int data) {}
  virtual int addBuildWarning(const QString& file, int line, int isWarning) { return -1; }
  // The compile window, the error log and the editor.
  virtual void setCompilerStatus(const QString& text) {}
  virtual void addCompilerWindowLine(const QString& text) {}
  virtual void setCompilerProgress(int value) {}  // 0 to 1,000
  virtual void hideCompilerWindow() {}
  virtual void closeCompilerWindow() {}           // also clears the busy mark
  virtual void clearCompilerBusy() {}             // the window stays open
  virtual void addErrorLogLine(const QString& text) {}
  virtual void addCompilerWarning(const CompilerWarning& warning) {}
  virtual void openWarningsWindow() {}
  // Opens the file (when not empty) and, when the line is not -1, shows and selects it.
  virtual void showErrorPosition(const QString& file, int line) {}
  virtual void openMacroErrorWindow(int macroLine, const QStringList& lines) {}
  virtual bool displayErrorWindow() { return true; }
  virtual void showMessage(const QString& title, const QString& text, int flags) {}
  // After an error: the macro-error window when it is open, else the editor.
  virtual void focusAfterError() {}
  virtual void focusEditor() {}
};

// The lines of one answer: the next line, or why there is none.
class ReplySource {
 public:
  enum class Next { Line, Ended, Aborted };
  virtual ~ReplySource() = default;
  virtual Next next(QString& line) = 0;
};

enum class CompileEnd {
  Success,
  Failed,   // an error was reported
  Crashed,  // the compiler ended, or ended the answer with a line that is none of its own
  Aborted,
};

// Reads one compile's answer into the output. The target's LineCount becomes the reported
// count; the previous count is the 100 % mark of the progress bar.
CompileEnd ReadCompileAnswer(ReplySource& source, CompileTarget& target, CompileOutput& out);

}  // namespace tw::ide
