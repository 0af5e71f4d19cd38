// The preference file as the frame reads and writes it until the preferences subsystem takes
// over: "[Group]" and "Key = Value" lines, groups and keys compared ignoring case. Every line
// read is kept, so a save changes only the keys the frame owns and loses nothing else.
#pragma once
#include "recentfiles.h"
#include "shortcuts.h"
#include "viewerfiles.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tw::ide {

class PreferenceFile {
 public:
  bool load(const QString& path);  // false when the file cannot be read (the defaults stay)
  void parse(const QByteArray& bytes);
  QString value(const QString& group, const QString& key, const QString& defaultValue) const;
  int intValue(const QString& group, const QString& key, int defaultValue) const;
  bool hasGroup(const QString& group) const;
  void set(const QString& group, const QString& key, const QString& value);
  void set(const QString& group, const QString& key, int value) { set(group, key, QString::number(value)); }
  QByteArray serialize() const;
  bool save(const QString& path, QString* error) const;

 private:
  struct Entry {
    QString key, value;
  };
  struct Group {
    QString name;
    std::vector<Entry> entries;
  };
  std::vector<Group> groups_{Group{}};  // the first holds keys before any group line
};

// One toolbar position: an icon and the action it runs, and the image made from an
// "External:" icon while the toolbar stands.
struct ToolbarItem {
  QString icon, action;
  int image = 0;
};
constexpr int kMaxToolbarItems = 50;

// The values the frame reads at start-up and writes at shutdown, with their defaults.
struct FramePreferences {
  FramePreferences();
  int RunOnce = 1, NoSplashScreen = 0, MemorizeWindow = 1, AutoReload = 1, ShowToolbar = 1;
  int AlwaysHideLog = 0, DisplayFullPath = 0, EnableLineNumbers = 1, MonitorFileChanges = 1;
  int ScreenReaderChecked = 0, EnableAccessibility = 0, EnableMenuIcons = 1;
  QString CurrentLanguage = "English", LanguageFile;
  int IsWindowMaximized = 1, X = 80, Y = 80, Width = 600, Height = 420;
  int FilesPanelMultiline = 0, FilesPanelCloseButtons = 1, FilesPanelNewButton = 0;
  QString DefaultProject;
  int ToolsPanelWidth = 220, ToolsPanelSide = 0, AutoHide = 0, HideDelay = 2500;
  QStringList OpenedFiles;
  QString OpenedProject;
  int ErrorLogHeight = 150;
  int EnableFolding = 1, HistorySize = 10;
  RecentFileArray RecentFiles;  // group "RecentFiles": 1-100 RecentFile_<i>, 101-200 RecentProject_<i>
  FileViewerGeometry FileViewer;
  // The update check: 0 every start, 1 weekly, 2 monthly, 3 never; 0 all releases, 1 final,
  // 2 long-term support; the last completed check (seconds since 1970); the site asked.
  int UpdateCheckInterval = 1, UpdateCheckVersions = 1;
  qint64 LastUpdateCheck = 0;
  QString UpdateCheckSite;
  ShortcutKeys Shortcuts;
  std::vector<ToolbarItem> Toolbar;  // the default layout until a file is read
};

void ReadFramePreferences(const PreferenceFile& file, FramePreferences& prefs);
void WriteFramePreferences(const FramePreferences& prefs, PreferenceFile& file);

// The settings of the source files' flows (ide/files), until the preferences subsystem reads them.
struct FileSettings;
void ReadFileSettings(const PreferenceFile& file, FileSettings& settings);
void WriteFileSettings(const FileSettings& settings, PreferenceFile& file);

}  // namespace tw::ide
