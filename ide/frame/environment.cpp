/*
 * Prepares the surroundings of a run: the running mark, the folders, the default file paths and
 * the desktop's file associations. PrepareEnvironment() drives it and leaves its results in the
 * shared Environment object and in the command line. The file paths must be filled in before the
 * associations are written, since the desktop entry contains them. A separate list collects
 * temporary files and passes each new one on to the crash report code.
 */
#include "environment.h"

#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "os/system.h"

#include <memory>

namespace tw::ide {

Environment& environment() {
  static Environment e;
  return e;
}

QString ConfigurationFolder() {
  // The lambda runs on the first call only, so a later change of the environment variables does
  // not move the folder within a run.
  static const QString folder = [] {
    const std::string path = os::userConfigFolder();
    os::createFolderChain(path);
    return QString::fromStdString(os::withTrailingSeparator(path));
  }();
  return folder;
}

QString DesktopExecArgument(const QString& argument) {
  QString out = argument;
  // A percent sign starts a field code in an Exec key, so a literal one is doubled: "100%" becomes
  // "100%%".
  out.replace('%', "%%");
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=");
  // An empty argument must be quoted, or it would vanish from the command line and shift the ones
  // after it.
  bool quote = out.isEmpty();
  for (QChar c : out)
    if (reserved.contains(c)) quote = true;
  if (quote) {
    QString q;
    for (QChar c : out) {
      // Inside the quotes these four need a backslash, which the last replacement doubles again.
      // So a$b ends as "a\\$b", and a single backslash ends as four.
      if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
      q += c;
    }
    out = '"' + q + '"';
  }
  // The desktop file format itself escapes every backslash once more.
  out.replace('\\', "\\\\");
  return out;
}

namespace {

// False only when the file could be read and already holds exactly these bytes; this spares the
// caller a needless refresh of the desktop's caches.
bool writeIfChanged(const QString& path, const QByteArray& content) {
  std::string old;
  if (os::readFile(path.toStdString(), old) && old == content.toStdString()) return false;
  os::createFolderChain(os::pathPart(path.toStdString()));
  os::writeFileAtomic(path.toStdString(), std::string_view(content.constData(), content.size()));
  // A failed write counts as a change, as the shell must be told anyway.
  return true;
}

}  // namespace

bool WriteFileAssociations(const QString& dataHome, const QString& programPath, const CommandLine& cl) {
  // The %f is added after escaping, as it must stay a field code for the opened file and not
  // become a literal percent sign.
  QString exec = DesktopExecArgument(programPath) + " %f";
  const std::pair<const char*, const QString*> files[] = {
      {"/P", &cl.preferencesFile}, {"/T", &cl.templatesFile}, {"/A", &cl.toolsFile}, {"/H", &cl.historyFile}};
  // The four settings files are written out in full, so a run with other files changes the entry's
  // content and causes a rewrite.
  for (const auto& [option, file] : files) exec += QStringLiteral(" %1 %2").arg(option, DesktopExecArgument(*file));
  QByteArray desktop = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Tarnwick\n"
                       "Comment=Development system for the Tarnwick language\n";
  desktop += "Exec=" + exec.toUtf8() + "\n";
  // These type names must match the ones declared in the MIME package below, or the entry is not
  // offered for the files.
  desktop += "MimeType=text/x-tarnwick-source;text/x-tarnwick-include;application/x-tarnwick-project;"
             "text/x-tarnwick-form;\n"
             "Terminal=false\n"
             "Categories=Development;IDE;\n";
  const QByteArray mime =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"text/x-tarnwick-source\"><comment>Tarnwick source</comment><glob pattern=\"*.tw\"/></mime-type>\n"
      "  <mime-type type=\"text/x-tarnwick-include\"><comment>Tarnwick include file</comment><glob pattern=\"*.twi\"/></mime-type>\n"
      "  <mime-type type=\"application/x-tarnwick-project\"><comment>Tarnwick project</comment><glob pattern=\"*.twp\"/></mime-type>\n"
      "  <mime-type type=\"text/x-tarnwick-form\"><comment>Tarnwick form</comment><glob pattern=\"*.twf\"/></mime-type>\n"
      "</mime-info>\n";
  const QString base = dataHome.endsWith('/') ? dataHome : dataHome + '/';
  bool changed = writeIfChanged(base + "applications/tarnwick.desktop", desktop);
  // The call stands left of the || so that it runs even when the desktop entry has already
  // changed; the other way round, the MIME file would be skipped.
  changed = writeIfChanged(base + "mime/packages/tarnwick.xml", mime) || changed;
  return changed;
}

int RemoveStaleTemporaryFolders() { return os::removeStaleOwnedTempFolders(kTemporaryFolderPrefix); }

bool PrepareEnvironment(CommandLine& cl, const QString& programPath) {
  Environment& env = environment();
  // Marks a running IDE for the installer and the compiler; held until the process ends.
  static std::unique_ptr<os::NamedLock> running;
  // Tried once per process. Failing to get the lock does not stop the start; it is only recorded
  // in runningMarkHeld.
  if (!running) {
    running = std::make_unique<os::NamedLock>("Tarnwick_Running");
    env.runningMarkHeld = running->tryAcquire();
  }
  // Values already present are kept, so a second call changes neither folder.
  if (env.installationFolder.isEmpty())
    env.installationFolder = QString::fromStdString(os::pathPart(programPath.toStdString()));
  // One private folder (mode 0700) per run for the compile copies and outputs; the run
  // removes it at its end.
  if (env.temporaryFolder.isEmpty()) {
    RemoveStaleTemporaryFolders();
    std::string folder;
    // Without a folder of its own the run falls back to TMPDIR or /tmp, and temporaryFolder then
    // names a shared folder.
    if (os::makeOwnedTempFolder(kTemporaryFolderPrefix, folder))
      env.temporaryFolder = QString::fromStdString(os::withTrailingSeparator(folder));
    else
      env.temporaryFolder =
          QString::fromStdString(os::withTrailingSeparator(os::getEnv("TMPDIR").value_or(std::string("/tmp"))));
  }
  const bool needsConfig = cl.preferencesFile.isEmpty() || cl.toolsFile.isEmpty() || cl.templatesFile.isEmpty() ||
                           cl.historyFile.isEmpty();
  // ConfigurationFolder() also creates the folder, so it is called only if at least one path has
  // to be filled in. With all four given, config stays empty and unused.
  const QString config = needsConfig ? ConfigurationFolder() : QString();
  if (cl.preferencesFile.isEmpty()) cl.preferencesFile = config + "Tarnwick.prefs";
  if (cl.toolsFile.isEmpty()) cl.toolsFile = config + "Tools.prefs";
  if (cl.templatesFile.isEmpty()) cl.templatesFile = config + "Templates.prefs";
  if (cl.historyFile.isEmpty()) cl.historyFile = config + "History.db";
  // Without a directory from the command line, the installed examples are preferred and the
  // program's own folder is the fallback.
  if (!cl.sourceDirectoryGiven) {
    const std::string examples = "/usr/share/tarnwick/examples/";
    cl.sourceDirectory = os::isFolder(examples) ? QString::fromStdString(examples) : env.installationFolder;
  }
  if (!cl.noAssociations) {
    const auto xdg = os::getEnv("XDG_DATA_HOME");
    const std::string home = os::getEnv("HOME").value_or(std::string());
    // An XDG_DATA_HOME that is set but empty counts as unset, so HOME=/home/me gives
    // /home/me/.local/share.
    const QString dataHome = xdg && !xdg->empty() ? QString::fromStdString(*xdg)
                                                  : QString::fromStdString(home + "/.local/share");
    // Placed after the defaults above, because an unset path would be written to the entry as an
    // empty quoted argument.
    env.associationsChanged = WriteFileAssociations(dataHome, programPath, cl);
    if (env.associationsChanged) {
      // The shell learns of the change through its caches; the tools are optional.
      for (const auto& [tool, folder] : {std::pair{"update-desktop-database", "applications"},
                                         std::pair{"update-mime-database", "mime"}}) {
        // A missing tool is skipped and the outcome of a run is ignored, so the start goes on
        // without refreshed caches.
        if (!os::findProgram(tool)) continue;
        os::ProcessOptions options;
        options.program = tool;
        options.arguments = {(dataHome + '/' + folder).toStdString()};
        // The tools run one after the other during the start, hence a limit for each.
        options.timeoutMs = 10000;
        os::runProcess(options);
      }
    }
  }
  return true;
}

}  // namespace tw::ide

#include "crashreport.h"

namespace tw::ide {

QStringList& TemporaryFiles() {
  static QStringList files;
  return files;
}

int RegisterTempFile(const QString& path) {
  // Paths are compared as plain text, so two spellings of one file are two entries. A repeated
  // path returns here and is not passed to the crash report code again.
  if (TemporaryFiles().contains(path)) return 1;
  TemporaryFiles() << path;
  CrashRegisterTempFile(path.toStdString());
  return 0;
}

}  // namespace tw::ide
