/*
 * Turns "[Group]" and "Key = Value" text into ordered groups of entries and moves values between
 * them and the settings structures of the frame and the source files. parse() fills the groups,
 * value() and intValue() look keys up with a fallback, set() changes or adds a key in memory, and
 * save() writes what serialize() builds. The Read functions take their fallbacks from a freshly
 * built structure. The Write functions touch only the PreferenceFile, so save() has to follow, and
 * the object must already hold the loaded file: a key it does not hold is not written.
 */
#include "startprefs.h"

#include "sources.h"

#include "os/files.h"
#include "startuptables.h"
#include "updatecheck.h"

#include <algorithm>

namespace tw::ide {

// A failed read returns before parse(), so the groups held so far stay. A successful one replaces
// them; nothing is merged.
bool PreferenceFile::load(const QString& path) {
  std::string bytes;
  if (!os::readFile(path.toStdString(), bytes)) return false;
  parse(QByteArray::fromStdString(bytes));
  return true;
}

void PreferenceFile::parse(const QByteArray& input) {
  groups_.clear();
  QByteArray bytes = input;
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  // Keys before any group line are kept in a nameless group.
  groups_.push_back({QString(), {}});
  // Decoded whole, then split: decoding each line alone would drop a byte-order mark that
  // begins a line, so a file read and written again would not read back the same.
  for (const QString& raw : QString::fromUtf8(bytes).split('\n')) {
    // Trimming also takes off the "\r" that splitting at "\n" leaves on CRLF lines; with it,
    // "[Global]\r" would fail the endsWith(']') test below.
    const QString line = raw.trimmed();
    // Blank and ";" lines are not stored. So the ";" header that serialize() writes does not pile
    // up when a file is loaded and saved again.
    if (line.isEmpty() || line.startsWith(';')) continue;
    if (line.startsWith('[') && line.endsWith(']')) {
      // A repeated group name starts a second Group instead of joining the first; value() searches
      // both in file order.
      groups_.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
      continue;
    }
    // The first "=" divides the line, so "Tool = a=b" gives the key "Tool" and the value "a=b". A
    // line without "=" is dropped.
    const int equals = line.indexOf('=');
    if (equals < 0) continue;
    groups_.back().entries.push_back({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
  }
}

// The first match in file order wins, and a later group of the same name is searched when the
// first lacks the key. The default stands in for a missing key only: a stored "LanguageFile ="
// returns an empty string.
QString PreferenceFile::value(const QString& group, const QString& key, const QString& defaultValue) const {
  for (const Group& g : groups_)
    if (g.name.compare(group, Qt::CaseInsensitive) == 0)
      for (const Entry& e : g.entries)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0) return e.value;
  return defaultValue;
}

bool PreferenceFile::hasGroup(const QString& group) const {
  // Starts at 1 because group 0 is the nameless one. A group line without entries still counts as
  // present.
  for (std::size_t i = 1; i < groups_.size(); ++i)
    if (groups_[i].name.compare(group, Qt::CaseInsensitive) == 0) return true;
  return false;
}

int PreferenceFile::intValue(const QString& group, const QString& key, int defaultValue) const {
  bool ok = false;
  // The empty fallback makes toInt() fail, so a missing key, an empty value, text such as "12px"
  // and a number outside the int range all end in defaultValue.
  const int v = value(group, key, QString()).toInt(&ok);
  return ok ? v : defaultValue;
}

// A key that exists keeps its place and its spelling and gets the new value; a new key goes to the
// end of its group. Nothing reaches the disk before save().
void PreferenceFile::set(const QString& group, const QString& key, const QString& value) {
  Group* target = nullptr;
  // The first group of the name, as value() reads it.
  for (std::size_t i = 1; i < groups_.size() && !target; ++i)
    if (groups_[i].name.compare(group, Qt::CaseInsensitive) == 0) target = &groups_[i];
  if (!target) {
    groups_.push_back({group, {}});
    // Taken after the push_back, which may move the groups to new storage.
    target = &groups_.back();
  }
  for (Entry& e : target->entries)
    if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
      e.value = value;
      return;
    }
  target->entries.push_back({key, value});
}

QByteArray PreferenceFile::serialize() const {
  // parse() strips this mark again, so it does not build up over repeated saves.
  QByteArray out = "\xEF\xBB\xBF\r\n";
  out += ";  Quorvel IDE Preference File\r\n; \r\n; \r\n";
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    const Group& g = groups_[i];
    // The first group holds the keys before any group line and has no line of its own.
    if (i > 0) out += "[" + g.name.toUtf8() + "]\r\n";
    for (const Entry& e : g.entries) out += e.key.toUtf8() + " = " + e.value.toUtf8() + "\r\n";
  }
  return out;
}

// The reason is stored only on failure and only when error is not null; after a success *error is
// unchanged.
bool PreferenceFile::save(const QString& path, QString* error) const {
  std::string reason;
  const QByteArray bytes = serialize();
  if (os::writeFileAtomic(path.toStdString(), std::string_view(bytes.constData(), bytes.size()), &reason)) return true;
  if (error) *error = QString::fromStdString(reason);
  return false;
}

// Needs no file, which lets ReadFramePreferences build one just for its fallbacks. Fields not set
// here have their initial values in the header.
FramePreferences::FramePreferences() : UpdateCheckSite(kDefaultUpdateCheckSite), Shortcuts(DefaultShortcuts()) {
  for (const ToolbarEntry& e : DefaultToolbarLayout()) Toolbar.push_back({e.icon, e.action, 0});
}

namespace {

// Group "ToolbarNew", else the older "Toolbar"; missing keys keep the built-in entry.
void readToolbar(const PreferenceFile& f, std::vector<ToolbarItem>& items) {
  // Decided once for the whole group: when "ToolbarNew" exists, a key it lacks comes from the
  // built-in layout, not from "Toolbar".
  const QString group = f.hasGroup("ToolbarNew") ? "ToolbarNew" : "Toolbar";
  const auto builtin = DefaultToolbarLayout();
  // A missing ItemCount means the built-in count. A stored -3 becomes 0 and gives an empty
  // toolbar, 80 becomes 50.
  const int count = std::clamp(f.intValue(group, "ItemCount", int(builtin.size())), 0, kMaxToolbarItems);
  items.clear();
  for (int i = 1; i <= count; ++i) {
    // Keys count from 1 and the layout from 0, so Icon_1 falls back to builtin[0]. Positions past
    // the built-in layout have empty texts as fallback.
    const bool known = i <= int(builtin.size());
    items.push_back({f.value(group, QStringLiteral("Icon_%1").arg(i), known ? builtin[i - 1].icon : ""),
                     f.value(group, QStringLiteral("Action_%1").arg(i), known ? builtin[i - 1].action : ""), 0});
  }
}

}  // namespace

void ReadFramePreferences(const PreferenceFile& f, FramePreferences& p) {
  // Fallbacks for the plain values come from here and not from p, so reading into a structure
  // already in use does not carry its old values over.
  const FramePreferences d;
  p.RunOnce = f.intValue("Global", "RunOnce", d.RunOnce);
  p.NoSplashScreen = f.intValue("Global", "NoSplashScreen", d.NoSplashScreen);
  p.MemorizeWindow = f.intValue("Global", "MemorizeWindow", d.MemorizeWindow);
  p.AutoReload = f.intValue("Global", "AutoReload", d.AutoReload);
  p.ShowToolbar = f.intValue("Global", "ShowToolbar", d.ShowToolbar);
  p.AlwaysHideLog = f.intValue("Global", "AlwaysHideLog", d.AlwaysHideLog);
  p.DisplayFullPath = f.intValue("Global", "DisplayFullPath", d.DisplayFullPath);
  p.EnableLineNumbers = f.intValue("Global", "EnableLineNumbers", d.EnableLineNumbers);
  p.MonitorFileChanges = f.intValue("Global", "MonitorFileChanges", d.MonitorFileChanges);
  p.ScreenReaderChecked = f.intValue("Global", "ScreenReaderChecked", d.ScreenReaderChecked);
  p.EnableAccessibility = f.intValue("Global", "EnableAccessibility", d.EnableAccessibility);
  p.EnableMenuIcons = f.intValue("Global", "EnableMenuIcons", d.EnableMenuIcons);
  p.CurrentLanguage = f.value("Global", "CurrentLanguage", d.CurrentLanguage);
  p.LanguageFile = f.value("Global", "LanguageFile", d.LanguageFile);
  p.UpdateCheckInterval = f.intValue("Global", "UpdateCheckInterval", d.UpdateCheckInterval);
  p.UpdateCheckVersions = f.intValue("Global", "UpdateCheckVersions", d.UpdateCheckVersions);
  // Read as text because intValue() stops at the int range: 3000000000 would fail there.
  // toLongLong() gives 0 for text that is not a number.
  p.LastUpdateCheck = f.value("Global", "LastUpdateCheck", "0").trimmed().toLongLong();
  p.UpdateCheckSite = f.value("Global", "UpdateCheckSite", d.UpdateCheckSite);
  p.IsWindowMaximized = f.intValue("Editor", "IsWindowMaximized", d.IsWindowMaximized);
  p.X = f.intValue("Editor", "X", d.X);
  p.Y = f.intValue("Editor", "Y", d.Y);
  p.Width = f.intValue("Editor", "Width", d.Width);
  p.Height = f.intValue("Editor", "Height", d.Height);
  p.FilesPanelMultiline = f.intValue("Editor", "FilesPanelMultiline", d.FilesPanelMultiline);
  p.FilesPanelCloseButtons = f.intValue("Editor", "FilesPanelCloseButtons", d.FilesPanelCloseButtons);
  p.FilesPanelNewButton = f.intValue("Editor", "FilesPanelNewButton", d.FilesPanelNewButton);
  p.DefaultProject = f.value("Projects", "DefaultProject", d.DefaultProject);
  p.ToolsPanelWidth = f.intValue("ToolsPanel", "Width", d.ToolsPanelWidth);
  p.ToolsPanelSide = f.intValue("ToolsPanel", "Side", d.ToolsPanelSide);
  p.AutoHide = f.intValue("ToolsPanel", "AutoHide", d.AutoHide);
  p.HideDelay = f.intValue("ToolsPanel", "HideDelay", d.HideDelay);
  p.OpenedFiles.clear();
  const int count = f.intValue("OpenedFiles", "Count", 0);
  // The limit of 1000 bounds the loop whatever Count says; zero or a negative Count leaves the
  // list empty.
  for (int n = 1; n <= count && n <= 1000; ++n) {
    const QString file = f.value("OpenedFiles", QStringLiteral("OpenedFile_%1").arg(n), QString());
    // Prepending reverses the stored order: OpenedFile_1 = c, _2 = b, _3 = a become a, b, c. An
    // empty entry is skipped and does not end the list.
    if (!file.isEmpty()) p.OpenedFiles.prepend(file);
  }
  p.OpenedProject = f.value("OpenedFiles", "OpenedProject", d.OpenedProject);
  p.ErrorLogHeight = f.intValue("Debugger", "ErrorLogHeight", d.ErrorLogHeight);
  p.EnableFolding = f.intValue("Folding", "EnableFolding", d.EnableFolding);
  p.HistorySize = std::clamp(f.intValue("RecentFiles", "HistorySize", d.HistorySize), 0, 100);
  // Base 0 fills slots 1 to 100 with files, base 100 fills slots 101 to 200 with projects. Slot 0
  // is not touched.
  for (int base : {0, 100}) {
    const QString key = base ? "RecentProject_%1" : "RecentFile_%1";
    // An empty entry ends the list.
    bool ended = false;
    for (int i = 1; i <= 100; ++i) {
      // After a gap the remaining slots are cleared without asking the file: with RecentFile_1, _2
      // and _4 stored, slots 3 and 4 both end up empty.
      p.RecentFiles[base + i] = ended ? QString() : f.value("RecentFiles", key.arg(i), QString());
      ended = p.RecentFiles[base + i].isEmpty();
    }
  }
  const FileViewerGeometry v;
  p.FileViewer.X = f.intValue("FileViewer", "X", v.X);
  p.FileViewer.Y = f.intValue("FileViewer", "Y", v.Y);
  p.FileViewer.Width = f.intValue("FileViewer", "Width", v.Width);
  p.FileViewer.Height = f.intValue("FileViewer", "Height", v.Height);
  p.FileViewer.IsMaximized = f.intValue("FileViewer", "IsMaximized", v.IsMaximized);
  ReadShortcuts(f, p.Shortcuts);
  readToolbar(f, p.Toolbar);
}

// DisplayFullPath, EnableLineNumbers, MonitorFileChanges, the FilesPanel values, HideDelay,
// EnableFolding, Shortcuts and Toolbar are read by ReadFramePreferences but not set here. A change
// to them in p is not stored, and f keeps what it had.
void WriteFramePreferences(const FramePreferences& p, PreferenceFile& f) {
  f.set("Global", "Version", 640);
  f.set("Global", "RunOnce", p.RunOnce);
  f.set("Global", "NoSplashScreen", p.NoSplashScreen);
  f.set("Global", "MemorizeWindow", p.MemorizeWindow);
  f.set("Global", "AutoReload", p.AutoReload);
  f.set("Global", "ShowToolbar", p.ShowToolbar);
  f.set("Global", "AlwaysHideLog", p.AlwaysHideLog);
  f.set("Global", "ScreenReaderChecked", p.ScreenReaderChecked);
  f.set("Global", "EnableAccessibility", p.EnableAccessibility);
  f.set("Global", "EnableMenuIcons", p.EnableMenuIcons);
  f.set("Global", "CurrentLanguage", p.CurrentLanguage);
  f.set("Global", "LanguageFile", p.LanguageFile);
  f.set("Global", "UpdateCheckInterval", p.UpdateCheckInterval);
  f.set("Global", "UpdateCheckVersions", p.UpdateCheckVersions);
  // Passed as text because set() has no 64-bit form; the int one would narrow the value.
  f.set("Global", "LastUpdateCheck", QString::number(p.LastUpdateCheck));
  f.set("Global", "UpdateCheckSite", p.UpdateCheckSite);
  f.set("Editor", "IsWindowMaximized", p.IsWindowMaximized);
  f.set("Editor", "X", p.X);
  f.set("Editor", "Y", p.Y);
  f.set("Editor", "Width", p.Width);
  f.set("Editor", "Height", p.Height);
  f.set("Projects", "DefaultProject", p.DefaultProject);
  f.set("ToolsPanel", "Width", p.ToolsPanelWidth);
  f.set("ToolsPanel", "Side", p.ToolsPanelSide);
  f.set("ToolsPanel", "AutoHide", p.AutoHide);
  // The reader stops at Count. When five open files shrink to two, OpenedFile_3 to _5 may remain
  // in f but are no longer read.
  f.set("OpenedFiles", "Count", int(p.OpenedFiles.size()));
  // Written from the last tab to the first, as the reader expects.
  for (int n = 1; n <= p.OpenedFiles.size(); ++n)
    f.set("OpenedFiles", QStringLiteral("OpenedFile_%1").arg(n), p.OpenedFiles[p.OpenedFiles.size() - n]);
  f.set("OpenedFiles", "OpenedProject", p.OpenedProject);
  f.set("Debugger", "ErrorLogHeight", p.ErrorLogHeight);
  f.set("RecentFiles", "HistorySize", std::clamp(p.HistorySize, 0, 100));
  // Each list up to its first empty entry.
  for (int base : {0, 100}) {
    // Both lists number their keys from 1, so RecentFiles[101] is stored as RecentProject_1.
    const QString key = base ? "RecentProject_%1" : "RecentFile_%1";
    for (int i = 1; i <= 100 && !p.RecentFiles[base + i].isEmpty(); ++i)
      f.set("RecentFiles", key.arg(i), p.RecentFiles[base + i]);
  }
  f.set("FileViewer", "X", p.FileViewer.X);
  f.set("FileViewer", "Y", p.FileViewer.Y);
  f.set("FileViewer", "Width", p.FileViewer.Width);
  f.set("FileViewer", "Height", p.FileViewer.Height);
  f.set("FileViewer", "IsMaximized", p.FileViewer.IsMaximized);
}

// AutoReload and EnableFolding come from the same keys that ReadFramePreferences reads, so one
// stored value serves both structures.
void ReadFileSettings(const PreferenceFile& f, FileSettings& s) {
  const FileSettings d;
  s.SaveSettingsMode = f.intValue("Global", "SaveSettingsMode", d.SaveSettingsMode);
  s.MemorizeCursor = f.intValue("Global", "MemorizeCursor", d.MemorizeCursor);
  s.MemorizeMarkers = f.intValue("Global", "MemorizeMarkers", d.MemorizeMarkers);
  s.AutoReload = f.intValue("Global", "AutoReload", d.AutoReload);
  s.LastFilePattern = f.intValue("Global", "LastFilePattern", d.LastFilePattern);
  s.SourceDirectory = f.value("Global", "SourceDirectory", d.SourceDirectory);
  s.CodeFileExtensions = f.value("Editor", "CodeFileExtensions", d.CodeFileExtensions);
  s.EnableFolding = f.intValue("Folding", "EnableFolding", d.EnableFolding);
  CompilerDefaults& c = s.defaults;
  // Each field of c falls back to the same field of e; a field added to the structure needs its
  // own line below to be read from the file.
  const CompilerDefaults& e = d.defaults;
  const QString g = "CompilerDefaults";
  c.Debugger = f.intValue(g, "Debugger", e.Debugger);
  c.Purifier = f.intValue(g, "Purifier", e.Purifier);
  c.Optimizer = f.intValue(g, "Optimizer", e.Optimizer);
  c.InlineASM = f.intValue(g, "InlineASM", e.InlineASM);
  c.XPSkin = f.intValue(g, "XPSkin", e.XPSkin);
  c.Wayland = f.intValue(g, "Wayland", e.Wayland);
  c.VistaAdmin = f.intValue(g, "VistaAdmin", e.VistaAdmin);
  c.VistaUser = f.intValue(g, "VistaUser", e.VistaUser);
  c.DPIAware = f.intValue(g, "DPIAware", e.DPIAware);
  c.DllProtection = f.intValue(g, "DllProtection", e.DllProtection);
  c.SharedUCRT = f.intValue(g, "SharedUCRT", e.SharedUCRT);
  c.Thread = f.intValue(g, "Thread", e.Thread);
  c.OnError = f.intValue(g, "OnError", e.OnError);
  c.CPU = f.intValue(g, "CPU", e.CPU);
  c.ExeFormat = f.intValue(g, "ExeFormat", e.ExeFormat);
  c.NewLineType = f.intValue(g, "NewLineType", e.NewLineType);
  c.SubSystem = f.value(g, "SubSystem", e.SubSystem);
  c.ShowErrorLog = f.intValue(g, "ShowErrorLog", e.ShowErrorLog);
  c.TextEncoding = f.intValue(g, "TextEncoding", e.TextEncoding);
  c.UseCompileCount = f.intValue(g, "UseCompileCount", e.UseCompileCount);
  c.UseBuildCount = f.intValue(g, "UseBuildCount", e.UseBuildCount);
  c.UseCreateExe = f.intValue(g, "UseCreateExe", e.UseCreateExe);
  c.CustomCompiler = f.intValue(g, "CustomCompiler", e.CustomCompiler);
  c.CompilerVersion = f.value(g, "CompilerVersion", e.CompilerVersion);
}

// No other field of s reaches f here; AutoReload, which ReadFileSettings also reads, is stored by
// WriteFramePreferences.
void WriteFileSettings(const FileSettings& s, PreferenceFile& f) {
  // The pattern chosen last is stored back after use; the other values are the preferences'.
  f.set("Global", "LastFilePattern", s.LastFilePattern);
}

}  // namespace tw::ide
