// The IDE's command line: switches, files to open and the per-user file locations.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace tw::ide {

struct CommandLine {
  enum class Action { Run, Help, Version };
  Action action = Action::Run;
  QString currentDirectory;  // with a trailing "/"
  QString preferencesFile, templatesFile, toolsFile, historyFile;
  QString sourceDirectory;   // with a trailing "/" when given
  bool sourceDirectoryGiven = false;
  QString explorerPath;      // with a trailing "/" when given
  int startLine = -1;
  bool buildMode = false;
  QString buildProject;
  QStringList buildTargets;
  bool quiet = false;
  bool readOnly = false;
  bool noAssociations = false;
  QString updateCheckFile;
  QStringList filesToOpen;   // absolute paths, in command-line order
  QString testFault;         // test-only fault to inject, see TW_TEST_FAULTS
};

struct CommandLineContext {
  QString currentDirectory;     // absolute; a trailing "/" is added
  QString programFolder;        // with a trailing "/"
  // With a trailing "/". Asked only when a file still needs it, so that a portable start
  // leaves the per-user folders alone.
  std::function<QString()> configurationFolder;
  bool testFaultsAllowed = false;
};

// Reads the arguments (without the program name) in order. Stops at /HELP or /VERSION, which
// end the program before anything else is read.
CommandLine ParseCommandLine(const QStringList& arguments, const CommandLineContext& context);

QStringList UsageLines();
// The one line that /VERSION prints.
QString VersionLine();

// Leading blanks, an optional sign and the digits that follow; 0 when there are none.
int NumberValue(const QString& text);

}  // namespace tw::ide
