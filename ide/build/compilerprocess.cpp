/*
 * Runs the external compiler as a standby process: starts it, waits until it is ready, exchanges
 * lines with it, restarts it after a crash or an abort, and picks the compiler a target asks for.
 * StartCompiler reads the first reply and sets CompilerStarting, and WaitCompilerReady reads the
 * second and sets CompilerReady, so they must be called in that order. Requests depend on these
 * flags and on CompilerBusy. Messages go through the host: printed in build mode, otherwise sent
 * to the build log or shown in a window. The last functions examine further compiler executables
 * for the preferences.
 */
#include "compilerprocess.h"

#include "buildtext.h"
#include "catalog.h"
#include "compiletarget.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "os/system.h"
#include "utilities.h"

#include <QCryptographicHash>
#include <QFile>

namespace tw::ide {

namespace {

// The host used when none is set: nothing is shown.
CompilerHost& SilentHost() {
  static CompilerHost host;
  return host;
}

// Gives an empty string when the file cannot be opened.
QString Md5Of(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Md5);
  hash.addData(&f);
  return QString::fromLatin1(hash.result().toHex());
}

bool IsNonEmptyFile(const QString& path) {
  const std::string p = path.toStdString();
  return os::isRegularFile(p) && os::fileSize(p).value_or(0) > 0;
}

}  // namespace

CompilerSession& compilerSession() {
  static CompilerSession session;
  return session;
}

// Lets the session's methods use a host without testing for null.
CompilerHost& CompilerSession::h() { return host ? *host : SilentHost(); }

QStringList CompilerStartArguments(const QString& subsystems, const QString& jdk, const QString& language,
                                   int versionNumber) {
  QStringList args{QStringLiteral("/STANDBY")};
  QString list = subsystems;
  list.remove(' ');
  if (!list.isEmpty()) {
    for (const QString& name : list.split(',')) {
      // An empty name ends the list: "A, B,,C" passes A and B but not C. Blanks were removed
      // before, so ", ," counts as empty too.
      if (name.isEmpty()) break;
      args << QStringLiteral("/SUBSYSTEM") << name;
    }
  }
  args << QStringLiteral("/JDK") << QString(jdk).replace('\\', '/');
  // The language is passed only when it is not English, in any case, and the compiler has version
  // number 430 or higher.
  if (language.compare(QLatin1String("English"), Qt::CaseInsensitive) != 0 && versionNumber >= 430)
    args << QStringLiteral("/LANGUAGE") << language;
  return args;
}

// Gives the parent of the folder that holds the executable: "/opt/tw/compilers/twcompiler" becomes
// "/opt/tw/".
QString CompilerHomeFolder(const QString& executablePath) {
  return QString::fromStdString(os::withTrailingSeparator(
      os::normalizePath(os::pathPart(executablePath.toStdString()) + "../")));
}

// On success CompilerStarting is true and CompilerReady still false; WaitCompilerReady has to
// follow. On failure both are false.
void CompilerSession::StartCompiler(CompilerInfo& info) {
  if (&info == &DefaultCompiler) {
    info.ExecutablePath = installationFolder + "compilers/twcompiler";
    info.VersionText = QStringLiteral("Tarnwick");
    // A provisional number, needed because the start arguments depend on the version before the
    // compiler has reported its own. The Starting reply replaces it.
    info.VersionNumber = 640;
  }
  // Set before the launch, so even after a failed start a later restart knows which compiler was
  // meant.
  CurrentCompiler = &info;
  CompilerStarting = false;
  CompilerReady = false;
  const QStringList args = CompilerStartArguments(CurrentSubsystem, jdk, language, info.VersionNumber);
  // The compiler and what it starts find the installation here; the IDE's own environment
  // stays as it is.
  const std::vector<std::pair<QString, QString>> environment{
      {QStringLiteral("TARNWICK_HOME"), CompilerHomeFolder(info.ExecutablePath)}};
  // A failed launch shows no message here; callers notice it by CompilerReady staying false.
  if (!CompilerProcess.start(info.ExecutablePath, args, environment)) return;

  QString line;
  CompilerHost& host = h();
  const auto step = host.buildMode() ? std::function<void()>{} : std::function<void()>([&host] { host.waitStep(); });
  const auto read = CompilerProcess.readLine(line, waits.startMs, step);
  const Reply r = ParseReply(line);
  if (read == CompilerConnection::Read::Line && r.kind == ReplyKind::Starting) {
    info.VersionNumber = VersionNumberFromWord(r.field(1));
    info.VersionText = r.field(2);
    CompilerStarting = true;
    return;
  }
  // Reached when no line came or when the first line was not the Starting reply. The process is of
  // no use then and is ended before the message appears.
  CompilerProcess.kill();
  const QString text = LanguagePattern("Compiler", "ResponseError", "%product%", "Tarnwick");
  if (host.buildMode()) {
    host.printLine(text);
    // While RestartingForBuild is set, a failed start is reported but does not end the program.
    if (!RestartingForBuild) host.endProgram(1);
  } else {
    host.showMessage(QStringLiteral("Tarnwick"), text, 16);
  }
}

bool CompilerSession::WaitCompilerReady(bool quiet) {
  // With no start under way there is nothing to read, so a repeated call just returns the present
  // state.
  if (!CompilerProcess.exists() || !CompilerStarting) return CompilerReady;
  CompilerHost& host = h();
  const bool build = host.buildMode();
  QString line;
  const auto read = CompilerProcess.readLine(line, waits.startMs,
                                             build ? std::function<void()>{} : [&host] { host.waitStep(); });
  if (read == CompilerConnection::Read::Line) {
    const Reply r = ParseReply(line);
    const QString title = QStringLiteral("Tarnwick - Compiler Error");
    if (r.kind == ReplyKind::Ready) {
      CompilerStarting = false;
      // The host is told before CompilerReady is set, so code run from this call still sees the
      // compiler as not ready.
      if (!quiet && !build) host.handleCompilerReady();
      CompilerReady = true;
    } else if (r.kind == ReplyKind::SubsystemError) {
      const QString text = CompilerText("SubSystemError") + ": " + r.field(2);
      if (build) host.printLine(text);
      else if (BuildInProgress && host.buildWindowOpen()) host.addBuildLogLine(text, -1);
      else {
        host.closeCompilerWindow();
        host.showMessage(title, text, 16);
      }
      CompilerProcess.close();
      CompilerStarting = false;
    } else if (r.kind == ReplyKind::Error || r.kind == ReplyKind::SyntaxError) {
      const QString text = r.field(1);
      if (build) {
        host.printLine(QStringLiteral("Compiler error!"));
        host.printLine(text);
      } else {
        host.addErrorLogLine(QStringLiteral("[COMPILER] Compiler error!"));
        host.addErrorLogLine("[COMPILER] " + text);
        if (BuildInProgress && host.buildWindowOpen()) host.addBuildLogLine(text, -1);
        else {
          host.closeCompilerWindow();
          host.showMessage(title, text, 16);
        }
      }
      CompilerProcess.close();
      CompilerStarting = false;
    }
  }
  // Still set when no line arrived or the reply was none of the kinds handled above. The compiler
  // is then in an unknown state and is killed.
  if (CompilerStarting) {
    CompilerProcess.kill();
    CompilerStarting = false;
  }
  return CompilerReady;
}

void CompilerSession::StopCompiler() {
  if (CompilerProcess.exists()) {
    CompilerProcess.send(QStringLiteral("END"));
    LastExitCode = CompilerProcess.waitExit(waits.stopMs);
    // A compiler that has not ended within waits.stopMs after "END" is killed.
    if (!LastExitCode) CompilerProcess.kill();
    CompilerProcess.close();
  }
  CompilerReady = false;
  CompilerStarting = false;
}

// Blocks until the new compiler is ready or has failed. The compile items are disabled here but
// not enabled again; callers passing quiet do that themselves once CompilerReady is true.
void CompilerSession::RestartCompiler(CompilerInfo& info, bool quiet) {
  StopCompiler();
  if (!h().buildMode()) h().enableCompileItems(false);
  StartCompiler(info);
  WaitCompilerReady(quiet);
}

void CompilerSession::UseDefaultCompiler() {
  // Does nothing when the default is already current, even if it is not running, so callers still
  // have to check CompilerReady.
  if (CurrentCompiler != &DefaultCompiler) RestartCompiler(DefaultCompiler, false);
}

// Tries the exact version text first, then three passes from strict to loose: same version and
// beta, same version with at least that beta, then at least that version. The CPU has to match in
// all three. As the passes form the outer loop, a closer match among the extra compilers beats a
// looser one of the default.
CompilerInfo* CompilerSession::FindCompiler(const QString& text) {
  auto usable = [](const CompilerInfo& c) { return c.Usable && c.VersionNumber >= 410; };
  if (DefaultCompiler.VersionText == text) return &DefaultCompiler;
  for (CompilerInfo& c : ExtraCompilers)
    if (usable(c) && c.VersionText == text) return &c;
  for (int flags : {SameVersion | SameBeta | SameCpu, SameVersion | BetaAtLeast | SameCpu, VersionAtLeast | SameCpu}) {
    if (CompareVersionStrings(text, DefaultCompiler.VersionText, flags)) return &DefaultCompiler;
    for (CompilerInfo& c : ExtraCompilers)
      if (usable(c) && CompareVersionStrings(text, c.VersionText, flags)) return &c;
  }
  return nullptr;
}

bool CompilerSession::SelectCompilerForTarget(const CompileTarget& target) {
  CompilerHost& host = h();
  const bool build = host.buildMode();
  CompilerInfo* chosen = &DefaultCompiler;
  if (target.CustomCompiler) {
    chosen = FindCompiler(target.CompilerVersion);
    if (!chosen) {
      const QString text = CompilerText("CompilerNotFound");
      if (build) host.printLine(text + ": " + target.CompilerVersion);
      else if (BuildInProgress) host.addBuildLogLine(text + ": " + target.CompilerVersion, -1);
      else host.showMessage(QStringLiteral("Tarnwick"), text + ":\r\n" + target.CompilerVersion, 0);
      return false;
    }
  }
  if (chosen != &DefaultCompiler) {
    const QString text = CompilerText("BuildUseCompiler") + ": " + chosen->VersionText;
    if (build) {
      if (!host.quiet()) host.printLine(text);
    } else if (BuildInProgress) {
      host.addBuildLogLine(text, -1);
    }
  }
  // The subsystem is a start argument, so a running process can be kept only if both compiler and
  // subsystem are unchanged.
  if (chosen == CurrentCompiler && CompilerProcess.exists() && CurrentSubsystem == target.SubSystem) return true;
  // Must be set before the restart, because StartCompiler builds its arguments from it.
  CurrentSubsystem = target.SubSystem;
  if (!build) host.flushEvents();
  RestartCompiler(*chosen, true);
  if (CompilerReady) {
    if (!build) host.enableCompileItems(true);
    return true;
  }
  host.closeCompilerWindow();
  // Second attempt without a subsystem. If this start works, a usable compiler is running again,
  // but the result stays false because the target's subsystem is not loaded.
  CurrentSubsystem.clear();
  CompilerBusy = false;
  RestartCompiler(*chosen, true);
  if (CompilerReady) {
    if (!build) host.enableCompileItems(true);
    return false;
  }
  // The chosen compiler does not start at all, so the default takes over. If the default was the
  // chosen one, this call changes nothing.
  UseDefaultCompiler();
  const QString text = CompilerText("StartError") + ": " + chosen->VersionText;
  if (build) host.printLine(text);
  else if (BuildInProgress) host.addBuildLogLine(text, -1);
  else host.showMessage(QStringLiteral("Tarnwick"), text, 16);
  return false;
}

bool CompilerSession::Send(const QString& line) {
  // The line is recorded before it is sent, so the transcript also holds lines whose sending
  // failed.
  if (transcript) *transcript << line;
  return CompilerProcess.send(line);
}

namespace {

// The lines of one compile's answer as the session reads them: events are dispatched while
// the compiler is quiet, and an Abort is seen before each line.
class SessionReplies : public ReplySource {
 public:
  SessionReplies(CompilerSession& s, CompilerHost& host) : s_(s), host_(host) {}
  Next next(QString& line) override {
    const bool build = host_.buildMode();
    // Build mode reads directly, without dispatching events or looking at CompileAbortRequested.
    if (build) return s_.CompilerProcess.readLine(line, -1) == CompilerConnection::Read::Line ? Next::Line : Next::Ended;
    host_.flushEvents();
    for (;;) {
      // Tested before lineReady, so an abort takes effect even while reply lines are waiting.
      if (s_.CompileAbortRequested) return Next::Aborted;
      if (s_.CompilerProcess.lineReady())
        return s_.CompilerProcess.readLine(line, 0) == CompilerConnection::Read::Line ? Next::Line : Next::Ended;
      host_.waitStep();
    }
  }

 private:
  CompilerSession& s_;
  CompilerHost& host_;
};

}  // namespace

bool CompilerSession::Query(const QString& request, int timeoutMs, const std::function<bool(const QString&)>& isLast,
                            QStringList& lines) {
  if (CompilerProcess.query(request, timeoutMs, isLast, lines)) return true;
  if (CompilerProcess.exists()) return false;  // refused: another exchange runs
  CompilerReady = false;
  CompilerHost& host = h();
  host.enableCompileItems(false);
  // The restart is put off until the current event has finished, so the caller gets its false
  // without waiting for a compiler start.
  host.afterCurrentEvent([this] {
    // Something else may have started a compiler in the meantime, which must not be replaced.
    if (CompilerReady || CompilerProcess.exists()) return;
    RestartCompiler(CurrentCompiler ? *CurrentCompiler : DefaultCompiler, true);
    if (CompilerReady) h().enableCompileItems(true);
  });
  return false;
}

int CompilerSession::ReadCompilerResult(CompileTarget& target, CompileOutput& out) {
  // Clears a request left from an earlier compile, which would otherwise abort this one before its
  // first line.
  CompileAbortRequested = false;
  SessionReplies replies(*this, h());
  const CompileEnd end = ReadCompileAnswer(replies, target, out);
  if (end == CompileEnd::Success) return 1;
  if (end == CompileEnd::Failed) return 0;
  RestartAfterCrashOrAbort(out, end == CompileEnd::Crashed);
  return 0;
}

void CompilerSession::RestartAfterCrashOrAbort(CompileOutput& out, bool crashed) {
  CompilerHost& host = h();
  const bool build = host.buildMode();
  if (crashed) {
    const QString text = CompilerText("CompilerCrash");
    const QString first = text.section(QStringLiteral("\r\n"), 0, 0);
    if (build) host.printLine(first);
    else if (BuildInProgress) host.addBuildLogLine(first, -1);
    else out.hideCompilerWindow();
    if (!build) host.showMessage(QStringLiteral("Tarnwick"), text, 16);
    // Marks a crash like an abort for code that looks at the flag afterwards; the next
    // ReadCompilerResult clears it.
    CompileAbortRequested = true;
  }
  if (build) {
    CompilerBusy = false;
    return;
  }
  const QString aborting = CompilerText("Aborting");
  if (BuildInProgress) host.addBuildLogLine(aborting, -1);
  else {
    out.setCompilerStatus(aborting);
    out.addCompilerWindowLine(aborting);
  }
  host.enableCompileItems(false);
  host.flushEvents();
  // After an abort the compiler may still be running and gets waits.abortMs to end by itself.
  // Events are dispatched meanwhile, and late reply lines are read and dropped, as nobody needs
  // the aborted answer.
  if (CompilerProcess.running()) {
    CompilerProcess.send(QStringLiteral("END"));
    const std::int64_t deadline = os::monotonicMs() + waits.abortMs;
    while (os::monotonicMs() < deadline) {
      host.flushEvents();
      if (CompilerProcess.waitExit(10)) break;
      QString dropped;
      if (CompilerProcess.lineReady()) CompilerProcess.readLine(dropped, 0);
    }
  }
  CompilerProcess.kill();
  CompilerReady = false;
  StartCompiler(*CurrentCompiler);
  WaitCompilerReady(false);
  if (CompilerReady) host.enableCompileItems(true);
  else host.showMessage(QStringLiteral("Tarnwick"), CompilerText("RestartError"), 16);
  out.closeCompilerWindow();
  // Cleared only after the restart, so list and member requests made from events dispatched above
  // are refused.
  CompilerBusy = false;
  if (!BuildInProgress) out.focusEditor();
}

bool QueryCompilerVersion(const QString& executablePath, CompilerInfo& info, int timeoutMs) {
  info.ExecutablePath = executablePath;
  info.Usable = 0;
  os::ProcessOptions options;
  options.program = executablePath.toStdString();
  options.arguments = {"/VERSION"};
  options.workingDirectory = os::pathPart(options.program);
  options.errorOutput = os::ErrorOutput::Discarded;
  os::ChildProcess child;
  // Only a path containing "/" is run; a bare program name is rejected.
  if (options.program.find('/') == std::string::npos || !child.start(options)) return false;
  std::string bytes;
  // One line is all that is read; the program is ended after it, or at the limit.
  if (child.readLine(bytes, timeoutMs)) {
    QString line = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    if (line.startsWith(QLatin1String("Tarnwick "))) {
      const qsizetype c = line.indexOf(QLatin1String("- (c)"));
      if (c >= 0) line = line.left(c);
      line = line.trimmed();
      info.Fingerprint = Md5Of(executablePath);
      info.VersionText = line;
      info.VersionNumber = VersionNumberFromWord(line.section(' ', 1, 1, QString::SectionSkipEmpty));
      // Below 410 the version text and number are still filled in, but the result is false.
      if (info.VersionNumber >= 410) info.Usable = 1;
    }
  }
  child.kill();
  return info.Usable != 0;
}

AddCompilerResult AddCompilerToPreferences(const QString& givenPath, std::vector<CompilerInfo>& working,
                                           const CompilerInfo& defaultCompiler, int timeoutMs) {
  QString path = givenPath;
  if (path.endsWith('/') || path.endsWith('\\')) path.chop(1);
  QString executable;
  // Accepts the executable itself, its folder or the installation folder. For "/opt/tw" the last
  // candidate is "/opt/tw/compilers/twcompiler"; a folder fails the regular file test, so the
  // search moves on.
  for (const QString& candidate : {path, path + "/twcompiler", path + "/compilers/twcompiler"}) {
    if (IsNonEmptyFile(candidate)) {
      executable = NormalizePath(candidate);
      break;
    }
  }
  AddCompilerResult result;
  const QString unknown = CompilerText("UnknownVersion");
  if (executable.isEmpty()) {
    // A path without a compiler still gets an entry and a row, labelled as an unknown version.
    CompilerInfo entry;
    entry.ExecutablePath = path;
    working.push_back(entry);
    result.action = AddCompilerResult::AddedUnknown;
    result.index = int(working.size()) - 1;
    result.rowText = unknown + "\n" + path;
    return result;
  }
  // The default compiler is not added to the list. This check and the duplicate check below come
  // before the version query, so no program is started for a compiler already known.
  if (IsSamePath(executable, defaultCompiler.ExecutablePath)) {
    result.action = AddCompilerResult::ClearedSelection;
    return result;
  }
  for (std::size_t i = 0; i < working.size(); ++i) {
    if (IsSamePath(working[i].ExecutablePath, executable)) {
      result.action = AddCompilerResult::SelectedExisting;
      result.index = int(i);
      return result;
    }
  }
  CompilerInfo entry;
  const bool usable = QueryCompilerVersion(executable, entry, timeoutMs);
  working.push_back(entry);
  result.index = int(working.size()) - 1;
  result.action = usable ? AddCompilerResult::Added : AddCompilerResult::AddedUnknown;
  result.rowText = (usable ? entry.VersionText : unknown) + "\n" + executable;
  return result;
}

}  // namespace tw::ide
