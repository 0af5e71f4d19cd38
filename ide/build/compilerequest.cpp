/*
 * Compiles the active source, or the main file it names, and starts the result.
 * CompileRunActiveSource checks the session, writes a temporary copy of the source and passes it
 * to CompileAndRunSource, which collects the option lines, talks to the compiler and records the
 * output. The editor is reached through CompileRequestHost, and the latest paths are kept in the
 * shared CompileResults. A compile count goes up only after a successful compile that was not a
 * syntax check.
 */
#include "compilerequest.h"

#include "buildtext.h"
#include "catalog.h"
#include "compiletarget.h"
#include "os/files.h"
#include "utilities.h"

#include <sys/stat.h>

namespace tw::ide {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The main file's own record for one compile; cleared for every compile through it.
CompileTarget& MainFileTarget() {
  static CompileTarget target;
  return target;
}

// Derives the script's path in the same way as CompileAndRunSource does; the two must agree, or
// old scripts would be left behind.
void DeleteOutput(const QString& html) {
  os::deleteFile(html.toStdString());
  os::deleteFile((FolderOf(html) + ScriptNameOf(html)).toStdString());
}

// An open source is counted in its editor record, because a write to disk would leave that record
// with the old count. Otherwise the file is changed directly; a failure is logged and the compile
// still stands.
void CountMainFileCompile(CompileRequestHost& host, CompileTarget& main) {
  if (CompileTarget* open = host.openSource(main.FileName)) {
    open->CompileCount += 1;
    host.markSourceCounted(*open);
    return;
  }
  QString error;
  if (!WriteCompileCount(main.FileName, host.saveSettingsMode(), main.CompileCount + 1, &error))
    host.output().addErrorLogLine("[COMPILER] " + error);
}

}  // namespace

CompileResults& compileResults() {
  static CompileResults results;
  return results;
}

QString TemporarySourcePath(const QString& temporaryFolder) { return temporaryFolder + "QV_EditorOutput.qv"; }

void CompileRunActiveSource(CompileRequestHost& host, CompilerSession& session, bool checkSyntax,
                            DebuggerChoice debugger) {
  session.BuildInProgress = false;
  CompileTarget* active = host.activeSource();
  if (!active) return;
  CompileOutput& out = host.output();
  if (!session.CompilerReady || session.CompilerBusy) {
    out.showMessage(QStringLiteral("Tarnwick"), CompilerText("NotReady"), 0);
    out.focusEditor();
    return;
  }
  // Clearing and saving come before the temporary copy is made, so that the log holds this
  // compile's messages and saved files match what is compiled.
  if (host.autoClearLog()) host.clearErrorLog();
  if (host.autoSave()) host.saveSourcesBeforeCompile();
  CompileResults& results = compileResults();
  const QString temporary = TemporarySourcePath(host.temporaryFolder());

  if (active->UseMainFile) {
    CompileTarget& main = MainFileTarget();
    // The record is static, so it is reset first; settings of the previous main file would
    // otherwise show through where the new one has none.
    main = CompileTarget();
    main.FileName = ResolvePath(FolderOf(active->FileName), active->MainFile);
    // The settings block is looked for in the whole file.
    std::string bytes;
    if (!os::readFile(main.FileName.toStdString(), bytes)) {
      out.showMessage(QStringLiteral("Tarnwick"), CompilerText("ReadMainError") + kCrLf + active->MainFile, 16);
      out.focusEditor();
      return;
    }
    host.readSourceSettings(main, QByteArray::fromStdString(bytes));
    // Debugger and command line come from the source being edited and override what the main
    // file's settings say.
    main.EnableDebugger = active->EnableDebugger;
    main.CommandLine = active->CommandLine;
    QString source = main.FileName;
    // Stays empty when the copy fails; the main file itself is then compiled.
    results.CompileFile.clear();
    if (os::copyFile(main.FileName.toStdString(), temporary.toStdString(), nullptr, os::Durability::Unsynced)) {
      ::chmod(temporary.toUtf8().constData(), 0600);
      // In mode 0 the settings are part of the source and came along with the copy; in the other
      // modes they have to be appended.
      if (host.saveSettingsMode() != 0) host.appendSourceSettings(main, temporary);
      results.CompileFile = source = temporary;
    }
    host.runToolsForTrigger(3, *active);
    host.openCompilerWindow();
    const int ok = CompileAndRunSource(host, session, source, main, checkSyntax, debugger);
    if (ok && main.EnableCompileCount && !checkSyntax) CountMainFileCompile(host, main);
    return;
  }

  if (!host.saveSourceCopy(temporary)) {
    out.showMessage(QStringLiteral("Tarnwick"), CompilerText("SaveTempError") + kCrLf + temporary, 16);
    out.closeCompilerWindow();
    return;
  }
  results.CompileFile = temporary;
  host.runToolsForTrigger(3, *active);
  host.openCompilerWindow();
  const int ok = CompileAndRunSource(host, session, temporary, *active, checkSyntax, debugger);
  if (ok && active->EnableCompileCount && !checkSyntax) {
    active->CompileCount += 1;
    // The new count is either saved at once or leaves the source marked as modified, so it is not
    // lost unnoticed. A source without a file name, or a save that fails, takes the second way.
    if (!(host.autoSave() && !active->FileName.isEmpty() && host.saveActiveSource())) host.setActiveSourceModified();
  }
}

// Returns 1 after a successful compile and 0 otherwise; both callers use this to decide about the
// count.
int CompileAndRunSource(CompileRequestHost& host, CompilerSession& session, const QString& sourcePath,
                        CompileTarget& target, bool checkSyntax, DebuggerChoice debugger) {
  CompileOutput& out = host.output();
  auto stop = [&out] {
    out.closeCompilerWindow();
    out.focusEditor();
    return 0;
  };
  if (!session.SelectCompilerForTarget(target)) return stop();
  CompileTarget* active = host.activeSource();
  // The previous output goes before a new name is chosen, which frees its number: after deleting
  // Tarnwick_Compilation0.html in the same folder, 0 can be used again.
  if (active && !active->RunOutputFile.isEmpty()) {
    DeleteOutput(active->RunOutputFile);
    active->RunOutputFile.clear();
  }
  const QString output = TemporaryOutputPath(target, host.temporaryFolder());
  if (output.isEmpty()) return stop();
  // The page's script gets the page's own name, so that no run writes over a user's file.
  const QString script = ScriptNameOf(output);
  // Registered before the compiler runs, so the host knows both files even if the compile fails
  // halfway.
  host.registerTempFile(output);
  host.registerTempFile(FolderOf(output) + script);

  const QString folder = FolderOf(target.FileName);
  CompilerLines lines;
  lines.line(QStringLiteral("SOURCE"), sourcePath);
  lines.line(QStringLiteral("TARGET"), output);
  lines.setting(QStringLiteral("JAVASCRIPTNAME"), script);
  if (!target.FileName.isEmpty()) {
    lines.line(QStringLiteral("INCLUDEPATH"), folder);
    // Sent when a copy is compiled, to give the compiler the source's real name.
    if (sourcePath != target.FileName) lines.line(QStringLiteral("SOURCEALIAS"), target.FileName);
  }
  if (!target.LinkerOptions.isEmpty()) lines.line(QStringLiteral("LINKER"), ResolvePath(folder, target.LinkerOptions));
  // Set in the target itself, and it must precede BuildCompileCommand, which would otherwise
  // choose the iOS or Android words.
  target.AppKind = 0;
  lines.setting(QStringLiteral("APPNAME"), target.WebAppName);
  lines.setting(QStringLiteral("WINDOWTHEME"), target.WindowTheme);
  lines.setting(QStringLiteral("GADGETTHEME"), target.GadgetTheme);
  if (!target.WebAppIcon.isEmpty()) lines.line(QStringLiteral("ICON"), ResolvePath(folder, target.WebAppIcon));
  SendCompilerConstants(lines, target, false, [&host](const QString& n) { return host.environment(n); },
                        QDateTime::currentDateTime());
  // Checked before the exchange begins, so a refused value means that not even part of the options
  // is sent.
  if (!lines.ok()) {
    out.closeCompilerWindow();
    out.showMessage(QStringLiteral("Tarnwick"),
                    "The compiler option " + lines.refused() +
                        " holds a tab or a line break and cannot be sent to the compiler.",
                    16);
    out.focusEditor();
    return 0;
  }
  CompileSwitches switches;
  switches.checkSyntax = checkSyntax;
  switches.debuggerForcedOn = debugger.forcedOn;
  switches.debuggerForcedOff = debugger.forcedOff;
  // Added raw because the command contains tabs, which line() would refuse. It goes last, after
  // the options it relies on.
  lines.raw(BuildCompileCommand(target, switches));

  session.CompilerProcess.beginExchange();
  // A compiler that no longer reads is found by the reader: its answer has ended.
  for (const QString& line : lines.lines())
    if (!session.Send(line)) break;
  const int result = session.ReadCompilerResult(target, out);
  session.CompilerProcess.endExchange();
  if (!result) return 0;

  // Remembered on the active source so that its next compile can delete this output.
  if (active) {
    active->RunOutputFile = output;
    active->RunCompilerFolder = session.CurrentCompiler ? FolderOf(session.CurrentCompiler->ExecutablePath) : QString();
  }
  compileResults().LastOutputFile = output;
  host.runToolsForTrigger(4, active ? *active : target);
  // A syntax check reports the line count and starts nothing; otherwise the app runs if there is
  // an active source.
  if (checkSyntax)
    out.addErrorLogLine("[COMPILER] Syntax check finished (" + QString::number(target.LineCount) + " lines)");
  else if (active)
    host.runCompiledApp(*active, 1);
  return 1;
}

void DeleteTemporaryBuildFiles(const QString& temporaryFolder) {
  os::deleteFile(TemporarySourcePath(temporaryFolder).toStdString());
}

}  // namespace tw::ide
