// The settings record, read from and written to Tarnwick.prefs.
#pragma once
#include "colors.h"
#include "compilerprocess.h"
#include "indentation.h"
#include "preferencefile.h"
#include "scanner.h"
#include "shortcuts.h"
#include "updatecheck.h"
#include "windowgeometry.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tw::ide {

constexpr int kPreferencesVersion = 640;
constexpr int kMaxFoldWords = 100;
constexpr int kMaxToolbarItems = 50;
constexpr int kMaxHistory = 100;
constexpr int kFontBold = 256, kFontItalic = 512;

// One toolbar position: an icon and the action it runs, and the image made from an
// "External:" icon while the toolbar stands.
struct ToolbarItem {
  QString icon, action;
  int image = 0;
  friend bool operator==(const ToolbarItem& a, const ToolbarItem& b) { return a.icon == b.icon && a.action == b.action; }
};

// Where a tool stands when shown in a window of its own (group "ToolsPanelMetrics").
struct ToolMetrics {
  int X = 0, Y = 0, Width = 250, Height = 460, Top = 0;
  friend bool operator==(const ToolMetrics&, const ToolMetrics&) = default;
};

struct Preferences {
  Preferences();

#define P_GROUP(name, comment)
#define P_INT(field, key, value) int field = value;
#define P_STR(field, key, value) QString field = QString::fromUtf8(value);
#define P_STYLE(field, key) int field = 0;
#define P_GEO(field, prefix, x_, y_, w, h, level) WindowPosition field{x_, y_, w, h, 0};
#define P_SPECIAL(name)
#include "preferences.def"
#undef P_GROUP
#undef P_INT
#undef P_STR
#undef P_STYLE
#undef P_GEO
#undef P_SPECIAL

  int Version = 0;  // as read; always written as kPreferencesVersion
  QString SourceDirectory;
  QString EditorFontName;
  int FormSkinVersion = 8;
  int TemporaryExe = 1;
  int KillOnError = 1;
  QString FileViewerPath;
  int FindHistorySize = 10;
  int HistorySize = 10;  // group "RecentFiles"

  ColorTable Colors{};
  bool ProcedureBackground = false;  // the editor marks procedure lines
  QStringList StartWords, EndWords;
  std::vector<IndentKeyword> IndentKeywords;
  std::vector<IssueDefinition> Issues;  // without compiled patterns; the editor compiles its own copy
  ShortcutKeys Shortcuts{};
  std::vector<ToolbarItem> Toolbar;
  QStringList SearchHistory, ReplaceHistory;             // entries 1..100, "" for none
  std::array<QStringList, 5> DiffHistory;                // the five compare-dialog histories
  QStringList FindInFilesHistory, DirectoryHistory, ExtensionHistory;
  QStringList RecentFiles, RecentProjects;
  QStringList OpenedFiles;  // first tab first
  QString OpenedProject;
  QStringList CustomKeywords;  // sorted ignoring case
  std::vector<CompilerInfo> ExtraCompilers;
  std::vector<int> ActiveTools;         // indexes into the environment's tool list, in panel order
  std::vector<ToolMetrics> ToolWindows;  // one per tool of the environment's list
  // Group "AutoComplete": by source item kind, then by built-in word kind.
  int AutoCompleteVariable = 1, AutoCompleteArray = 1, AutoCompleteList = 1, AutoCompleteMap = 1;
  int AutoCompleteProcedure = 1, AutoCompleteMacro = 1, AutoCompleteImport = 1, AutoCompleteConstant = 1;
  int AutoCompleteModule = 1, AutoCompletePrototype = 0, AutoCompleteStructure = 0, AutoCompleteInterface = 0;
  int AutoCompleteLabel = 0;
  int QVKeywords = 1, ASMKeywords = 0, QVFunctions = 1, APIFunctions = 0, QVConstants = 1, QVStructures = 0;
  int QVInterfaces = 0;
};

// A tool of the tools panel as the preference file knows it.
struct PanelTool {
  QString keyName;      // compared upper-cased with the Tool_<i> values
  QString metricsName;  // prefix of its keys in "ToolsPanelMetrics"
  int defaultPosition = 0;
  bool needsPreferences = false;
};

// What comes from the machine and the neighbours; tests fix it.
struct PreferencesEnvironment {
  QString installationFolder;  // "" when unknown
  QString sourceDirectory;     // as set at start-up
  bool sourceDirectoryGiven = false;  // on the command line
  QString fixedFontFamily = "Monospace";
  SystemColors system;
  int formSkinVersion = 8;
  std::vector<PanelTool> tools;
  // The MD5 of a file as hex text, "" when it cannot be read.
  std::function<QString(const QString& path)> fingerprint;
  // Asks the compiler for its version; false when it did not answer usably.
  std::function<bool(const QString& path, CompilerInfo& info)> queryCompilerVersion;
  // The preference slots of tools that need preferences, by index into `tools`.
  std::function<void(int tool, const PreferenceFile& file)> preferenceLoad;
  std::function<void(int tool, PreferenceFile& file)> preferenceSave;
};

// A remembered dialog's record: its group, key prefix, defaults and save level, in file order.
struct WindowGeometryRecord {
  QString group, prefix;
  int x, y, width, height, level;
  WindowPosition Preferences::*field;
};
const std::vector<WindowGeometryRecord>& WindowGeometryRecords();

// The tools of the start-up registration table.
std::vector<PanelTool> RegisteredPanelTools();

// Reads a file already parsed into `file` (its lookups mark what the record knows).
void LoadPreferences(PreferenceFile& file, Preferences& prefs, const PreferencesEnvironment& env);
// The whole record, then every key and group of `read` the record does not know.
PreferenceFile SavePreferences(const Preferences& prefs, const PreferencesEnvironment& env,
                               const PreferenceFile* read = nullptr);

// Written whole to a temporary beside the file and renamed over it, its folders made first:
// a failure or a kill at any moment leaves the old file or the new one.
bool SavePreferencesFile(const Preferences& prefs, const PreferencesEnvironment& env, const PreferenceFile& read,
                         const QString& path, QString* error = nullptr);

// The MD5 of a file as lower-case hex text, "" when it cannot be read.
QString FileFingerprint(const QString& path);

// What the source files' flows read of the record.
struct FileSettings;
void CopyToFileSettings(const Preferences& prefs, FileSettings& settings);

// The built-in tables.
std::vector<IndentKeyword> BuiltInIndentKeywords();
QStringList BuiltInStartWords();
QStringList BuiltInEndWords();
std::vector<ToolbarItem> DefaultToolbar();
std::vector<ToolbarItem> ClassicToolbar();
QString ConvertLegacyToolbarItem(const QString& entry);
// Key of the extra compilers' order: processor, version and pre-release; -1 when unusable.
long long ExtraCompilerSortKey(const CompilerInfo& info);
QString FontStyleText(int style);
int FontStyleFlags(const QString& text);

}  // namespace tw::ide
