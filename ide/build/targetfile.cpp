/*
 * Turns a compile target into the option lines and the command for the standby compiler, and runs
 * one exchange with it. CompileRunProjectTarget calls CreateExecutable, which settles the output
 * path and the source copy, and that calls CompileTargetToFile, which sends the lines and reads
 * the answer. Failure travels back as 0 or an empty path. The session's BuildInProgress and the
 * output's mode decide which windows are opened, closed or focused, while compileResults() keeps
 * the last compiled copy and output for the rest of the IDE.
 */
#include "targetfile.h"

#include "buildtext.h"
#include "compiletarget.h"
#include "os/files.h"
#include "utilities.h"

#include <sys/stat.h>

namespace tw::ide {

namespace {

// The three modes exclude each other, so a message appears in one place only. The build log line
// carries -1 in place of the index of a build warning.
void Report(CompileOutput& out, const QString& text) {
  switch (out.mode()) {
    case CompileOutput::Mode::Console: out.printLine(text); break;
    case CompileOutput::Mode::BuildLog: out.addBuildLogLine(text, -1); break;
    case CompileOutput::Mode::Ide: out.showMessage(QStringLiteral("Tarnwick"), text, 16); break;
  }
}

QString WithTarget(const char* key, const CompileTarget& target) {
  return CompilerText(key).replace(QLatin1String("%target%"), target.Name);
}

// The output field of the target's kind of app.
const QString& OwnOutputOf(const CompileTarget& target) {
  // Any kind other than 1 and 2 counts as a web app. The result refers to a field of the target,
  // so it lives no longer than the target does.
  switch (target.AppKind) {
    case 1: return target.iOSAppOutput;
    case 2: return target.AndroidAppOutput;
    default: return target.HtmlFilename;
  }
}

QString Orientation(int value) {
  return value == 1 ? QStringLiteral("PORTRAIT") : value == 2 ? QStringLiteral("LANDSCAPE") : QString();
}

}  // namespace

QString CreateExecutable(CompileRequestHost& host, CompilerSession& session, CompileTarget& target, int outputMode,
                         bool exportMode, bool checkSyntax) {
  CompileOutput& out = host.output();
  const bool console = out.mode() == CompileOutput::Mode::Console;
  if (target.MainFile.isEmpty()) {
    Report(out, WithTarget("NoInputFile", target));
    return {};
  }
  const QString projectFolder = host.projectFolder();
  target.FileName = ResolvePath(projectFolder, target.MainFile);
  // Saving comes before the copy below, which is taken from the file on disk and would otherwise
  // miss unsaved edits.
  if (host.autoSave() && !console) host.saveSourcesBeforeCompile();

  QString output;
  if (outputMode == OwnOutput || outputMode == OwnOutputToo) {
    const QString& own = OwnOutputOf(target);
    if (own.isEmpty()) {
      Report(out, WithTarget("NoOutputFile", target));
      return {};
    }
    output = ResolvePath(projectFolder, own);
    // Set before the compile, so it names the intended output even when the compile fails.
    target.Executable = output;
  } else {
    output = TemporaryOutputPath(target, host.temporaryFolder());
    if (output.isEmpty()) return {};
  }

  CompileResults& results = compileResults();
  const QString copy = TemporarySourcePath(host.temporaryFolder());
  QString source = target.FileName;
  // Cleared first, so that a failed copy leaves it empty. The compile then reads the target's own
  // file instead.
  results.CompileFile.clear();
  if (os::copyFile(target.FileName.toStdString(), copy.toStdString(), nullptr, os::Durability::Unsynced)) {
    ::chmod(copy.toUtf8().constData(), 0600);
    // The settings are appended to the copy only; the user's file stays as it was saved.
    if (host.saveSettingsMode() != 0) host.appendSourceSettings(target, copy);
    results.CompileFile = source = copy;
  }
  // Trigger 6 comes before an export and 3 before any other compile. Both run once the copy is in
  // place and CompileFile is set.
  host.runToolsForTrigger(exportMode ? 6 : 3, target);
  if (!session.BuildInProgress && !console) host.openCompilerWindow();
  if (!CompileTargetToFile(host, session, source, output, target, exportMode, checkSyntax)) return {};
  return output;
}

int CompileTargetToFile(CompileRequestHost& host, CompilerSession& session, const QString& sourcePath,
                        const QString& output, CompileTarget& target, bool exportMode, bool checkSyntax) {
  CompileOutput& out = host.output();
  const bool console = out.mode() == CompileOutput::Mode::Console;
  const QString folder = target.IsProject ? host.projectFolder() : FolderOf(target.FileName);
  // The way out for failures before the exchange starts. During a build the focus isn't moved to
  // the editor, as further targets may follow.
  auto stop = [&] {
    if (!console) out.closeCompilerWindow();
    if (!session.BuildInProgress && !console) out.focusEditor();
    return 0;
  };
  if (!session.SelectCompilerForTarget(target)) return stop();

  CompilerLines lines;
  QString target_ = output, appName, icon, version, packageId, startupImage, resources, orientation;
  if (exportMode) {
    switch (target.AppKind) {
      case 1:
        // For app kinds 1 and 2 the output is resolved against the target's folder; the web branch
        // sends it as it was passed in.
        target_ = ResolvePath(folder, output);
        appName = target.iOSAppName;
        icon = target.iOSAppIcon;
        version = target.iOSAppVersion;
        packageId = target.iOSAppPackageID;
        startupImage = target.iOSAppStartupImage;
        orientation = Orientation(target.iOSAppOrientation);
        if (target.iOSAppEnableResourceDirectory) resources = target.iOSAppResourceDirectory;
        break;
      case 2:
        target_ = ResolvePath(folder, output);
        appName = target.AndroidAppName;
        icon = target.AndroidAppIcon;
        version = target.AndroidAppVersion;
        packageId = target.AndroidAppPackageID;
        startupImage = target.AndroidAppStartupImage;
        lines.setting(QStringLiteral("IAPKEY"), target.AndroidAppIAPKey);
        lines.setting(QStringLiteral("APPCODE"), QString::number(target.AndroidAppCode));
        lines.setting(QStringLiteral("STARTUPCOLOR"), target.AndroidAppStartupColor);
        orientation = Orientation(target.AndroidAppOrientation);
        if (target.AndroidAppEnableResourceDirectory) resources = target.AndroidAppResourceDirectory;
        break;
      default: {
        appName = target.WebAppName;
        icon = target.WebAppIcon;
        lines.setting(QStringLiteral("JAVASCRIPTNAME"), target.JavaScriptFilename);
        // An empty library path names the library that comes with the compiler.
        const QString library = target.JavaScriptPath.isEmpty() ? QStringLiteral("tarnwick") : target.JavaScriptPath;
        lines.line(QStringLiteral("JAVASCRIPTLIBRARYPATH"), library);
        if (target.CopyJavaScriptLibrary) lines.line(QStringLiteral("COPYJAVASCRIPTLIBRARYPATH"), library);
        if (target.EnableResourceDirectory) resources = target.ResourceDirectory;
        break;
      }
    }
  } else {
    // A temporary page's script gets the page's own name, so that no run writes over a user's
    // file beside it.
    lines.setting(QStringLiteral("JAVASCRIPTNAME"), ScriptNameOf(output));
    // Outside an export the web app's name and icon are used whatever AppKind says. Version,
    // package ID, startup image, resources and orientation stay empty.
    appName = target.WebAppName;
    if (!target.WebAppIcon.isEmpty()) icon = ResolvePath(folder, target.WebAppIcon);
  }
  lines.setting(QStringLiteral("WINDOWTHEME"), target.WindowTheme);
  lines.setting(QStringLiteral("GADGETTHEME"), target.GadgetTheme);
  lines.setting(QStringLiteral("APPNAME"), appName);
  lines.setting(QStringLiteral("ICON"), icon);
  lines.setting(QStringLiteral("APPVERSION"), version);
  lines.setting(QStringLiteral("PACKAGEID"), packageId);
  lines.setting(QStringLiteral("STARTUPIMAGE"), startupImage);
  lines.setting(QStringLiteral("RESOURCEDIRECTORY"), resources);
  lines.setting(QStringLiteral("ORIENTATION"), orientation);
  lines.line(QStringLiteral("SOURCE"), sourcePath);
  lines.line(QStringLiteral("TARGET"), target_);
  if (!target.FileName.isEmpty()) {
    lines.line(QStringLiteral("INCLUDEPATH"), FolderOf(target.FileName));
    // The compiler reads the temporary copy, so the alias tells it the name of the real source.
    // Without a copy both paths are equal and no alias is sent.
    if (sourcePath != target.FileName) lines.line(QStringLiteral("SOURCEALIAS"), target.FileName);
  }
  if (!target.LinkerOptions.isEmpty()) lines.line(QStringLiteral("LINKER"), ResolvePath(folder, target.LinkerOptions));
  SendCompilerConstants(lines, target, exportMode, [&host](const QString& n) { return host.environment(n); },
                        QDateTime::currentDateTime());
  // Checked before anything is sent, so a refused option can't leave the compiler with half a set
  // of lines.
  if (!lines.ok()) {
    Report(out, "The compiler option " + lines.refused() +
                    " holds a tab or a line break and cannot be sent to the compiler.");
    return stop();
  }
  CompileSwitches switches;
  switches.checkSyntax = checkSyntax;
  switches.exportMode = exportMode;
  QString command = BuildCompileCommand(target, switches);
  // The command is the last line, after the options it depends on. Format 2 adds one more
  // TAB-separated word to it.
  if (target.ExecutableFormat == 2) command += QLatin1String("\tDLL");
  lines.raw(command);

  // A failed Send ends the sending but not the exchange: the result is still read and decides the
  // outcome, and endExchange follows either way.
  session.CompilerProcess.beginExchange();
  for (const QString& line : lines.lines())
    if (!session.Send(line)) break;
  const int result = session.ReadCompilerResult(target, out);
  session.CompilerProcess.endExchange();
  if (!result) return 0;

  // For a project target the caller does this part: CompileRunProjectTarget sets LastOutputFile
  // itself and runs trigger 4 instead of 7.
  if (!target.IsProject) {
    compileResults().LastOutputFile = target_;
    host.runToolsForTrigger(7, target);
  }
  if (checkSyntax)
    out.addErrorLogLine("[COMPILER] Syntax check finished (" + QString::number(target.LineCount) + " lines)");
  return 1;
}

void CompileRunProjectTarget(CompileRequestHost& host, CompilerSession& session, CompileTarget& target,
                             bool checkSyntax) {
  // Cleared even when the run is refused below. CreateExecutable relies on it to open the compile
  // window.
  session.BuildInProgress = false;
  CompileOutput& out = host.output();
  if (!session.CompilerReady || session.CompilerBusy) {
    out.showMessage(QStringLiteral("Tarnwick"), CompilerText("NotReady"), 0);
    out.focusEditor();
    return;
  }
  if (host.autoClearLog()) host.clearErrorLog();
  if (host.autoSave()) host.saveSourcesBeforeCompile();
  // The page and script of the previous run go before the compile. If that fails, RunOutputFile
  // stays empty and no stale page can be shown. The script's name is appended directly to the
  // folder, so FolderOf has to keep the closing separator.
  if (!target.RunOutputFile.isEmpty()) {
    os::deleteFile(target.RunOutputFile.toStdString());
    os::deleteFile((FolderOf(target.RunOutputFile) + ScriptNameOf(target.RunOutputFile)).toStdString());
    target.RunOutputFile.clear();
  }
  const QString output = CreateExecutable(host, session, target, TemporaryOutput, false, checkSyntax);
  if (output.isEmpty()) return;
  // The page and its script are registered as a pair, since a temporary compile names the script
  // after the page.
  host.registerTempFile(output);
  host.registerTempFile(FolderOf(output) + ScriptNameOf(output));
  // Only a successful compile counts, and a syntax check doesn't: a count of 4 becomes 5 after a
  // compile and stays 4 after a check.
  if (target.EnableCompileCount && !checkSyntax) {
    target.CompileCount += 1;
    host.refreshProjectInfo();
  }
  target.RunOutputFile = output;
  target.RunCompilerFolder = session.CurrentCompiler ? FolderOf(session.CurrentCompiler->ExecutablePath) : QString();
  compileResults().LastOutputFile = output;
  // Trigger 4 also follows a syntax check, while 5 comes only when the program is about to run.
  host.runToolsForTrigger(4, target);
  if (checkSyntax) return;
  host.runToolsForTrigger(5, target);
  // With 1 a missing page ends the run; 0 would ask for a compile again.
  host.runCompiledApp(target, 1);
}

}  // namespace tw::ide
