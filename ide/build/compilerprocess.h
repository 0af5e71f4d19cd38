// The standby compiler the IDE keeps for its whole run: which executable, its start, its
// "READY", stopping and restarting it, the compiler of a target, and the version query of an
// extra compiler. Everything it shows or refreshes goes through CompilerHost.
#pragma once
#include "connection.h"
#include "replies.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tw::ide {

struct CompileTarget;

struct CompilerInfo {
  QString ExecutablePath;
  QString Fingerprint;  // MD5 of the executable, as hex text
  QString VersionText;
  int VersionNumber = 0;
  int Usable = 0;
};

// How long each wait lasts; tests shorten them.
struct CompilerWaits {
  int startMs = 15000;    // for "STARTING", and again for "READY"
  int versionMs = 2000;   // the /VERSION answer
  int stopMs = 1000;      // the end after "END"
  int abortMs = 2000;     // the end after "END" when a compile is aborted
};

// The IDE side of the compiler Parts: messages, logs, windows and menus.
class CompilerHost {
 public:
  virtual ~CompilerHost() = default;
  virtual bool buildMode() { return false; }
  virtual bool quiet() { return false; }
  // One step of a wait: dispatches window events (waiting a little for them) and runs the
  // editor's pending click; in build mode it sleeps.
  virtual void waitStep() {}
  virtual void flushEvents() {}
  virtual void printLine(const QString& text) {}
  virtual void showMessage(const QString& title, const QString& text, int flags) {}
  virtual void addErrorLogLine(const QString& text) {}
  virtual bool buildWindowOpen() { return false; }
  virtual void addBuildLogLine(const QString& text, int data) {}
  virtual void closeCompilerWindow() {}
  virtual void endProgram(int exitCode) {}
  // Menu items 86 and 59, and 52 and 54 with their toolbar buttons.
  virtual void enableCompileItems(bool enable) {}
  virtual void handleCompilerReady() {}
  // The compile window's own part of a restart after a crash or an Abort.
  virtual CompileOutput* compileOutput() { return nullptr; }
  // Runs the call once the current event is handled (the IDE: from the event loop).
  virtual void afterCurrentEvent(std::function<void()> call) {}
};

class CompilerSession {
 public:
  CompilerInfo DefaultCompiler;
  std::vector<CompilerInfo> ExtraCompilers;
  CompilerInfo* CurrentCompiler = nullptr;
  CompilerConnection CompilerProcess;
  bool CompilerStarting = false;
  bool CompilerReady = false;
  bool CompilerBusy = false;
  bool CompileAbortRequested = false;
  bool BuildInProgress = false;
  bool RestartingForBuild = false;  // a start that fails under /BUILD fails the target, not the run
  QString CurrentSubsystem;
  std::optional<int> LastExitCode;  // of the compiler that StopCompiler ended
  QStringList* transcript = nullptr;  // when set, every line sent is added (test side)

  // Settings read here.
  QString installationFolder;  // with a trailing "/"
  QString jdk;
  QString language = QStringLiteral("English");
  CompilerWaits waits;
  CompilerHost* host = nullptr;

  void StartCompiler(CompilerInfo& info);
  bool WaitCompilerReady(bool quiet);
  void StopCompiler();
  void RestartCompiler(CompilerInfo& info, bool quiet);
  void UseDefaultCompiler();
  bool SelectCompilerForTarget(const CompileTarget& target);
  CompilerInfo* FindCompiler(const QString& versionText);

  // A query outside a compile. A compiler that does not answer in time is killed: the session
  // is then not ready, the compile items are off, and a quiet restart follows the current event.
  bool Query(const QString& request, int timeoutMs, const std::function<bool(const QString&)>& isLast,
             QStringList& lines);

  // Sends one line of a compile; a compiler that no longer reads counts as crashed.
  bool Send(const QString& line);
  // Reads the answer to a COMPILE: 1 after "SUCCESS". A crash, an ending line that is none
  // of the compiler's, or an Abort restarts the compiler (not in build mode).
  int ReadCompilerResult(CompileTarget& target, CompileOutput& out);

 private:
  CompilerHost& h();
  void RestartAfterCrashOrAbort(CompileOutput& out, bool crashed);
  void KillProcess();
};

CompilerSession& compilerSession();

// The arguments of a standby start: /STANDBY, one /SUBSYSTEM per name (blanks removed, up to
// the first empty name), /JDK and the folder with "/" for "\" (also when empty), and
// /LANGUAGE when the language is not English and the version number is at least 430.
QStringList CompilerStartArguments(const QString& subsystems, const QString& jdk, const QString& language,
                                   int versionNumber);
// The folder above the executable's folder, with a trailing "/".
QString CompilerHomeFolder(const QString& executablePath);

// Fills the record from the executable's /VERSION answer; returns its Usable flag.
bool QueryCompilerVersion(const QString& executablePath, CompilerInfo& info, int timeoutMs = 2000);

// The preferences window's Add for extra compilers, on its working list. The rows to add and
// the selection are returned for the window to show.
struct AddCompilerResult {
  enum Action { Added, AddedUnknown, SelectedExisting, ClearedSelection } action = Added;
  int index = -1;       // the entry added or selected
  QString rowText;      // version text (or "Cannot read version") and "\n" and the path
};
AddCompilerResult AddCompilerToPreferences(const QString& path, std::vector<CompilerInfo>& working,
                                           const CompilerInfo& defaultCompiler, int timeoutMs = 2000);

}  // namespace tw::ide
