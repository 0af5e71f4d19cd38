#include "commandline.h"

#include "buildinfo.h"
#include "os/files.h"
#include "os/paths.h"

#include <fnmatch.h>

#include <array>

namespace tw::ide {
namespace {

enum class Switch { None, Preferences, Templates, Tools, History, SourcePath, ExplorerPath, Line,
                    Build, Target, Quiet, ReadOnly, Help, Version, NoExt, Portable, Local, TestFault };

// Switch forms are compared upper-cased; each maps to its short code, which is then compared
// with case, so a short code given literally acts like its switch.
struct SwitchForm {
  const char* form;
  const char* shortCode;
};
constexpr std::array kForms{
    SwitchForm{"/P", "-p"},        SwitchForm{"--PREFERENCES", "-p"},
    SwitchForm{"/T", "-t"},        SwitchForm{"--TEMPLATES", "-t"},
    SwitchForm{"/A", "-a"},        SwitchForm{"--TOOLS", "-a"},
    SwitchForm{"/H", "-H"},        SwitchForm{"--HISTORY", "-H"},
    SwitchForm{"/S", "-s"},        SwitchForm{"--SOURCEPATH", "-s"},
    SwitchForm{"/E", "-e"},        SwitchForm{"--EXPLORERPATH", "-e"},
    SwitchForm{"/L", "-l"},        SwitchForm{"--LINE", "-l"},
    SwitchForm{"/BUILD", "-b"},    SwitchForm{"--BUILD", "-b"},
    SwitchForm{"/TARGET", "-T"},   SwitchForm{"--TARGET", "-T"},
    SwitchForm{"/QUIET", "-q"},    SwitchForm{"--QUIET", "-q"},
    SwitchForm{"/READONLY", "-r"}, SwitchForm{"--READONLY", "-r"},
    SwitchForm{"/HELP", "-h"},     SwitchForm{"/?", "-h"},         SwitchForm{"--HELP", "-h"},
    SwitchForm{"/VERSION", "-v"},  SwitchForm{"--VERSION", "-v"},
    SwitchForm{"/NOEXT", "/NOEXT"}, SwitchForm{"/PORTABLE", "/PORTABLE"},
    SwitchForm{"/LOCAL", "/LOCAL"},
    SwitchForm{"/TESTFAULT", "/TESTFAULT"},
};

struct ShortCode {
  const char* code;
  Switch which;
};
constexpr std::array kCodes{
    ShortCode{"-p", Switch::Preferences}, ShortCode{"-t", Switch::Templates},
    ShortCode{"-a", Switch::Tools},       ShortCode{"-H", Switch::History},
    ShortCode{"-s", Switch::SourcePath},  ShortCode{"-e", Switch::ExplorerPath},
    ShortCode{"-l", Switch::Line},        ShortCode{"-b", Switch::Build},
    ShortCode{"-T", Switch::Target},      ShortCode{"-q", Switch::Quiet},
    ShortCode{"-r", Switch::ReadOnly},    ShortCode{"-h", Switch::Help},
    ShortCode{"-v", Switch::Version},     ShortCode{"/NOEXT", Switch::NoExt},
    ShortCode{"/PORTABLE", Switch::Portable}, ShortCode{"/LOCAL", Switch::Local},
    ShortCode{"/TESTFAULT", Switch::TestFault},
};

Switch classify(const QString& argument) {
  QString text = argument;
  const QString upper = argument.toUpper();
  for (const auto& f : kForms)
    if (upper == QLatin1String(f.form)) {
      text = QLatin1String(f.shortCode);
      break;
    }
  for (const auto& c : kCodes)
    if (text == QLatin1String(c.code)) return c.which;
  return Switch::None;
}

QString withSlash(const QString& path) {
  return path.isEmpty() || path.endsWith('/') ? path : path + '/';
}

QString absolute(const QString& base, const QString& path) {
  if (path.isEmpty()) return path;
  return QString::fromStdString(os::combinePath(base.toStdString(), path.toStdString()));
}

// Every plain file of the pattern's folder whose name matches, in listing order.
void addWildcardFiles(const QString& base, const QString& pattern, QStringList& files) {
  const std::string full = os::normalizeSeparators(absolute(base, pattern).toStdString());
  const std::string folder = os::pathPart(full);
  const std::string name = os::filePart(full);
  std::vector<os::FolderEntry> entries;
  if (!os::listFolder(folder, entries)) return;
  for (const auto& e : entries)
    if (!e.isFolder && fnmatch(name.c_str(), e.name.c_str(), FNM_PERIOD) == 0)
      files << QString::fromStdString(folder + e.name);
}

}  // namespace

int NumberValue(const QString& text) {
  const QString t = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  long long value = 0;
  for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
    value = value * 10 + (t[i].unicode() - '0');
    if (value > 0x7fffffff) value = 0x7fffffff;  // saturate, the value is a line number
  }
  return int(negative ? -value : value);
}

CommandLine ParseCommandLine(const QStringList& arguments, const CommandLineContext& context) {
  CommandLine cl;
  cl.currentDirectory = withSlash(context.currentDirectory);
  const QString& cwd = cl.currentDirectory;
  auto setLocal = [&] {
    const QString& folder = context.programFolder;
    if (cl.preferencesFile.isEmpty()) cl.preferencesFile = folder + "Tarnwick.prefs";
    if (cl.templatesFile.isEmpty()) cl.templatesFile = folder + "Templates.prefs";
    if (cl.toolsFile.isEmpty()) cl.toolsFile = folder + "Tools.prefs";
    if (cl.historyFile.isEmpty()) cl.historyFile = folder + "History.db";
    cl.updateCheckFile = folder + "UpdateCheck.xml";
  };

  for (int i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // A missing parameter of the last switch reads as "".
    auto parameter = [&] { return ++i < arguments.size() ? arguments[i] : QString(); };
    switch (classify(argument)) {
      case Switch::Preferences: cl.preferencesFile = absolute(cwd, parameter()); break;
      case Switch::Templates: cl.templatesFile = absolute(cwd, parameter()); break;
      case Switch::Tools: cl.toolsFile = absolute(cwd, parameter()); break;
      case Switch::History: cl.historyFile = absolute(cwd, parameter()); break;
      case Switch::SourcePath:
        cl.sourceDirectory = withSlash(absolute(cwd, parameter()));
        cl.sourceDirectoryGiven = true;
        break;
      case Switch::ExplorerPath: cl.explorerPath = withSlash(absolute(cwd, parameter())); break;
      case Switch::Line: cl.startLine = NumberValue(parameter()); break;
      case Switch::Build:
        cl.buildMode = true;
        cl.buildProject = absolute(cwd, parameter());
        break;
      case Switch::Target: cl.buildTargets << parameter().trimmed(); break;
      case Switch::Quiet: cl.quiet = true; break;
      case Switch::ReadOnly: cl.readOnly = true; break;
      case Switch::Help: cl.action = CommandLine::Action::Help; return cl;
      case Switch::Version: cl.action = CommandLine::Action::Version; return cl;
      case Switch::NoExt: cl.noAssociations = true; break;
      case Switch::Portable:
        cl.noAssociations = true;
        setLocal();
        break;
      case Switch::Local: setLocal(); break;
      case Switch::TestFault:
        if (context.testFaultsAllowed) {
          cl.testFault = parameter();
          break;
        }
        [[fallthrough]];
      case Switch::None:
        if (argument.isEmpty()) break;
        if (argument.contains('*') || argument.contains('?'))
          addWildcardFiles(cwd, argument, cl.filesToOpen);
        else
          cl.filesToOpen << absolute(cwd, argument);
        break;
    }
  }
  if (cl.updateCheckFile.isEmpty()) cl.updateCheckFile = (context.configurationFolder ? context.configurationFolder() : QString()) + "UpdateCheck.xml";
  return cl;
}

QStringList UsageLines() {
  return {
      "Usage: tarnwick [options] files...",
      "",
      "Options:",
      "  /VERSION      Display version information and quit",
      "  /HELP or /?   Display commandline help",
      "",
      "Launching the IDE:",
      "  /P <file>      Specify a file for the IDE preferences",
      "  /T <file>      Specify a file for code templates",
      "  /A <file>      Specify a file for the tools settings",
      "  /H <file>      Specify a file for the session history database",
      "  /S <path>      Specify the initial path for source files",
      "  /E <path>      Specify the initial path for the explorer tool",
      "  /L <line>      Set the cursor to the given line",
      "  /NOEXT         Do not associate the QV extensions",
      "  /PORTABLE      Place all settings in the program folder",
      "",
      "Building Projects:",
      "  /BUILD <file>  Specify the project file to build",
      "  /TARGET <name> Specify a target to build",
      "  /QUIET         Only show errors during the build",
      "  /READONLY      Do not update the project file after the build",
      "",
  };
}

QString VersionLine() {
  return QStringLiteral("Tarnwick IDE %1 (Linux - x64) - build %2 (%3)")
      .arg(QLatin1String(kIdeVersionText), QLatin1String(BuildDateTime()), QLatin1String(BuildIdentification()));
}

}  // namespace tw::ide
