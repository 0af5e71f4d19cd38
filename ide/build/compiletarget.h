// One complete set of compile options with the results of the last compile made with it. Every
// open source begins with one (SourceFile), and every target of the open project is one.
#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tw::ide {

constexpr int kMaxResources = 20;
constexpr int kMaxConstants = 32;
constexpr int kVersionFields = 24;
constexpr int kMaxExpressionHistory = 30;

struct CompileTarget {
  int ID = 0;         // from NextUniqueId; never 0
  int IsProject = 0;  // 1 for a target of the open project
  void* Form = nullptr;  // the form designer's record when the source is a form
  QString FileName;
  int Enabled = 0;
  int Default = 0;
  QString Name;
  QString OutputFile;
  int AppKind = 0;  // 0 web page, 1 iOS app, 2 Android app
  QString WindowTheme;
  QString GadgetTheme;
  QString WebServerAddress;  // "address:port"; empty means automatic
  QString WebAppName;
  QString WebAppIcon;
  QString HtmlFilename;
  QString JavaScriptFilename;
  QString JavaScriptPath;
  int CopyJavaScriptLibrary = 0;
  QString ExportCommandLine;
  QString ExportArguments;
  int EnableResourceDirectory = 0;
  QString ResourceDirectory;
  int WebAppEnableDebugger = 0;
  QString iOSAppName;
  QString iOSAppIcon;
  QString iOSAppVersion;
  QString iOSAppPackageID;
  QString iOSAppStartupImage;
  int iOSAppOrientation = 0;
  int iOSAppFullScreen = 0;
  QString iOSAppOutput;
  int iOSAppAutoUpload = 0;
  int iOSAppEnableResourceDirectory = 0;
  QString iOSAppResourceDirectory;
  int iOSAppEnableDebugger = 0;
  int iOSAppKeepAppDirectory = 0;
  QString AndroidAppName;
  QString AndroidAppIcon;
  QString AndroidAppVersion;
  int AndroidAppCode = 0;
  QString AndroidAppPackageID;
  QString AndroidAppIAPKey;
  QString AndroidAppStartupImage;
  QString AndroidAppStartupColor;
  int AndroidAppOrientation = 0;
  int AndroidAppFullScreen = 0;
  QString AndroidAppOutput;
  int AndroidAppAutoUpload = 0;
  int AndroidAppEnableResourceDirectory = 0;
  QString AndroidAppResourceDirectory;
  int AndroidAppEnableDebugger = 0;
  int AndroidAppKeepAppDirectory = 0;
  int AndroidAppInsecureFileMode = 0;
  int Optimizer = 0;
  int EnableAsm = 0;
  int EnableThread = 0;
  int EnableXP = 0;
  int EnableWayland = 0;
  int EnableAdmin = 0;
  int EnableUser = 0;
  int DPIAware = 0;
  int DllProtection = 0;
  int SharedUCRT = 0;
  int EnableOnError = 0;
  int EnableUnicode = 0;
  int EnableDebugger = 0;
  int UseMainFile = 0;
  QString MainFile;
  QString SubSystem;
  int UseIcon = 0;
  int ExecutableFormat = 0;  // 0 default, 1 console, 2 shared library
  int CPU = 0;
  QString Icon;
  QString LinkerOptions;
  int CustomCompiler = 0;
  QString CompilerVersion;
  int CustomDebugger = 0;
  int DebuggerType = 0;  // 1 IDE, 2 stand-alone, 3 console
  int CustomWarning = 0;
  int WarningMode = 0;  // 0 ignore, 1 display, 2 error
  QString Executable;
  QString CommandLine;
  QString CurrentDirectory;
  int CompileSourceDirectory = 0;
  QString EnabledTools;
  int EnableCompileCount = 0;
  int EnableBuildCount = 0;
  int EnableExeConstant = 0;
  int CompileCount = 0;
  int BuildCount = 0;
  int EnablePurifier = 0;
  QString PurifierGranularity;
  int IncludeVersionInfo = 0;
  std::array<QString, kVersionFields> VersionField;
  int ResourceCount = 0;
  std::array<QString, kMaxResources> Resources;
  int ConstantCount = 0;
  std::array<QString, kMaxConstants> Constants;
  std::array<std::uint8_t, kMaxConstants> ConstantEnabled{};
  QString RunOutputFile;
  QString RunCompilerFolder;
  int LineCount = 0;
  QString Watchlist;

  // Written by the compile commands for the run and debugger commands of a source.
  int RunExeFormat = 0;
  int RunEnableAdmin = 0;
  int RunDebuggerMode = 0;
  int RunMainFileUsed = 0;
  QString RunSourceFileName;
  int RunCompilerVersion = 0;
  // The debugger's expression history, kept with the target.
  int ExpressionHistorySize = 0;
  std::array<QString, kMaxExpressionHistory> ExpressionHistory;
};

// How a field is kept in a source's settings block: a text, a path ("\\" read as "/"), a flag
// (its key alone when set), a number, or a form of its own that the block's code writes and
// reads (several keys, a value beside another field's, a list).
enum class SettingKind { Text, Path, Flag, Number, Own };

// One field's keys: in a source's settings block (empty: none; case is ignored when read) and
// in a project file ("element/attribute"; empty: none).
struct TargetKey {
  const char* field;
  const char* settingsKey;
  const char* projectKey;
  SettingKind kind;
  QString CompileTarget::*text = nullptr;
  int CompileTarget::*number = nullptr;
};

// Every field that a settings block or a project file keeps, in the order the block writes them.
const std::vector<TargetKey>& CompileTargetKeys();
// The row of a settings-block key (any case) of the four plain kinds; null for the others.
const TargetKey* PlainSettingsKey(const QString& key);

// The compile-option defaults of the preference group "CompilerDefaults", under the keys'
// own names and with their own defaults; the preferences fill it.
struct CompilerDefaults {
  int Debugger = 1, Purifier = 0, Optimizer = 0, InlineASM = 0, XPSkin = 1, Wayland = 0;
  int VistaAdmin = 0, VistaUser = 0, DPIAware = 1, DllProtection = 0, SharedUCRT = 0;
  int Thread = 0, OnError = 0, CPU = 0, ExeFormat = 0;
  int NewLineType = 1;  // LF: a new source is written the Linux way
  QString SubSystem;
  int ShowErrorLog = 1, TextEncoding = 1;
  int UseCompileCount = 0, UseBuildCount = 0, UseCreateExe = 0;
  int TemporaryExe = 1;  // always 1 in use, whatever the file holds
  int CustomCompiler = 0;
  QString CompilerVersion;
};

// The id counter shared by sources, project targets and other IDE objects; 0 at start-up.
extern std::int32_t UniqueIdCounter;

// The next id: 1, 2, 3, ... and after a wrap negative values, never 0.
int NextUniqueId();

// The open project's targets in project-file order, and the one whose Default is 1.
extern std::vector<std::unique_ptr<CompileTarget>> ProjectTargets;
extern CompileTarget* ProjectDefaultTarget;

}  // namespace tw::ide
