// The IDE's environment: the running mark, the installation and temporary folders, the
// per-user file locations and the file associations (a freedesktop entry and MIME types).
#pragma once
#include "commandline.h"

#include <QString>
#include <QStringList>

namespace tw::ide {

struct Environment {
  QString installationFolder;  // with a trailing "/"
  QString temporaryFolder;     // with a trailing "/"
  bool runningMarkHeld = false;
  bool associationsChanged = false;
};
Environment& environment();

// $XDG_CONFIG_HOME/tarnwick/, created when missing; computed once.
QString ConfigurationFolder();
// The IDE's private temporary folders are named "tarnwick-<process id>-<random>".
inline constexpr const char* kTemporaryFolderPrefix = "tarnwick";
// Deletes this user's temporary folders of IDEs that are gone (killed ones leave them);
// how many.
int RemoveStaleTemporaryFolders();
// Fills the unset file paths of the command line and writes the associations.
bool PrepareEnvironment(CommandLine& commandLine, const QString& programPath);

// The associations' files under dataHome ($XDG_DATA_HOME or ~/.local/share): a desktop entry
// whose Exec opens files with this program and its settings files, and the MIME types of the
// four source extensions. Each file is written only when its content changes; true when any was.
bool WriteFileAssociations(const QString& dataHome, const QString& programPath, const CommandLine& commandLine);
// One argument of a desktop entry's Exec key, quoted when it needs it.
QString DesktopExecArgument(const QString& argument);

}  // namespace tw::ide

namespace tw::ide {
// Files to delete at exit; entries are kept after deletion. Non-zero when already listed.
QStringList& TemporaryFiles();
int RegisterTempFile(const QString& path);
}  // namespace tw::ide
