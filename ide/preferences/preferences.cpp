/*
 * Moves the IDE's settings between the Preferences record and a preference file. One table, kRows,
 * drives both ways: LoadPreferences and SavePreferences walk it from top to bottom, handle plain
 * rows by member pointer and hand the others to a pair of read and write functions. The order of
 * rows matters, because some readers use fields that earlier ones have set, such as Version,
 * SourceDirectory, Colors and FindHistorySize. The rest supplies the built-in tables used when a
 * key is missing and small conversions for older entries, compiler order and font styles.
 */
#include "preferences.h"

#include "sources.h"
#include "startuptables.h"
#include "utilities.h"

#include "os/files.h"
#include "os/paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>

namespace tw::ide {

namespace {

using Env = PreferencesEnvironment;
using ReadFn = void (*)(PreferenceFile&, Preferences&, const Env&);
using WriteFn = void (*)(PreferenceFile&, const Preferences&, const Env&);

QString n(int i) { return QString::number(i); }

// A count read from the file can be no more than the key lines that could back it, so a
// damaged count neither loops nor allocates without end.
int boundedCount(PreferenceFile& f, const QString& key, int defaultValue) {
  // The line of the count is itself counted. With Count and W1 to W3 in the group, a Count of 9000
  // gives 4. A negative count passes through, and the callers' loops then do not run.
  return std::min(f.readInt(key, defaultValue), f.keyCount(f.currentGroup()));
}

// Positions in ShortcutTable(), used by readShortcuts: they must be changed when entries are put
// in before them.
constexpr int kToggleThisFold = 31, kToggleFolds = 32;
// The modifier is a bit above the key code, so both fit in one number.
constexpr int kF4 = 0x73, kControlF4 = 0x20000 | 0x73;

// ---- the keys that are more than one field --------------------------------------------------

void readVersion(PreferenceFile& f, Preferences& p, const Env&) { p.Version = f.readInt("Version", 0); }
// Writes the present version and not the one that was loaded, since the rest of the file is
// written in the present form too.
void writeVersion(PreferenceFile& f, const Preferences&, const Env&) { f.writeInt("Version", kPreferencesVersion); }

// A directory given from outside wins over the file. Otherwise the file's entry counts from
// version 542 on, and a file of 541 or earlier gets the environment's directory. Version must have
// been read before.
void readSourceDirectory(PreferenceFile& f, Preferences& p, const Env& env) {
  p.SourceDirectory = env.sourceDirectory;
  if (p.Version > 541 && !env.sourceDirectoryGiven) p.SourceDirectory = f.readString("SourceDirectory", env.sourceDirectory);
}
void writeSourceDirectory(PreferenceFile& f, const Preferences& p, const Env&) {
  f.writeString("SourceDirectory", p.SourceDirectory);
}

// Lays the values in three steps, each over the one before: the built-in scheme, the system's
// selection colours, then the file. A colour the file lacks thus keeps what the first two steps
// gave.
void readColors(PreferenceFile& f, Preferences& p, const Env& env) {
  const ColorScheme& builtIn = BuiltInColorSchemes()[0];
  for (int i = 0; i < kColorCount; ++i) p.Colors[std::size_t(i)].Value = builtIn.Colors[std::size_t(i)];
  p.Colors[SelectionColor].Value = env.system.highlight;
  p.Colors[SelectionFrontColor].Value = env.system.highlightText;
  for (int i = 0; i < kColorCount; ++i) {
    ColorEntry& e = p.Colors[std::size_t(i)];
    e.Value = f.readInt(ColorKeyName(i), e.Value);
    // The file holds the opposite of Enabled, so a missing key means enabled.
    e.Enabled = f.readInt(ColorKeyName(i) + "_Disabled", 0) != 0 ? 0 : 1;
  }
  // Has to follow the loop, since it works on the finished table.
  p.ProcedureBackground = ApplyColorTable(p.Colors);
}
void writeColors(PreferenceFile& f, const Preferences& p, const Env&) {
  for (int i = 0; i < kColorCount; ++i) {
    const ColorEntry& e = p.Colors[std::size_t(i)];
    f.writeInt(ColorKeyName(i), e.Value);
    // Written for disabled colours alone, which matches the reader's default of 0.
    if (!e.Enabled) f.writeInt(ColorKeyName(i) + "_Disabled", 1);
  }
}

// The default is the system's fixed font as the environment reports it, not the name the
// constructor sets.
void readEditorFontName(PreferenceFile& f, Preferences& p, const Env& env) {
  p.EditorFontName = f.readString("EditorFontName", env.fixedFontFamily);
}
void writeEditorFontName(PreferenceFile& f, const Preferences& p, const Env&) {
  f.writeString("EditorFontName", p.EditorFontName);
}

// Reads numbered words, counting from 1. A missing word takes the built-in one of the same
// position, or is empty past the end of that list. With 11 built-in words and a count of 12, a
// missing word 3 is the third built-in one and a missing word 12 is empty.
QStringList readWords(PreferenceFile& f, const QString& prefix, const QString& countKey, const QStringList& builtIn) {
  const int count = std::clamp(f.readInt(countKey, int(builtIn.size())), 0, kMaxFoldWords);
  QStringList words;
  for (int i = 1; i <= count; ++i) words << f.readString(prefix + n(i), i <= builtIn.size() ? builtIn[i - 1] : QString());
  return words;
}
// A word equal to the one before it is left out, and the numbering closes up.
void writeWords(PreferenceFile& f, const QString& prefix, const QString& countKey, const QStringList& words) {
  // Starting out empty, it also drops empty words at the front. "Macro", "Macro", "Module" becomes
  // word 1 "Macro" and word 2 "Module" with a count of 2. Equal words that are not neighbours both
  // stay.
  QString previous;
  int written = 0;
  for (const QString& w : words) {
    if (w == previous) continue;
    previous = w;
    f.writeString(prefix + n(++written), w);
  }
  // Comes after the loop because the number of words left is known only then.
  f.writeInt(countKey, written);
}

void readFoldWords(PreferenceFile& f, Preferences& p, const Env&) {
  p.StartWords = readWords(f, "Start_", "StartWords", BuiltInStartWords());
  p.EndWords = readWords(f, "End_", "EndWords", BuiltInEndWords());
  // Files from before 520 get the module words added. Version 0, a file without the key, is left
  // out: the built-in lists it falls back on already hold them.
  if (p.Version > 0 && p.Version < 520) {
    p.StartWords << "Module" << "DeclareModule";
    p.EndWords << "EndModule" << "EndDeclareModule";
  }
  // The words just added can push a full list past the limit, so it is cut once more.
  p.StartWords = p.StartWords.mid(0, kMaxFoldWords);
  p.EndWords = p.EndWords.mid(0, kMaxFoldWords);
}
void writeFoldWords(PreferenceFile& f, const Preferences& p, const Env&) {
  writeWords(f, "Start_", "StartWords", p.StartWords);
  writeWords(f, "End_", "EndWords", p.EndWords);
}

// Fills the keyword table from the file or from the built-in one, adds the words that came with
// later versions, and makes the result both the editor's table and the record's. With no Version
// key, the 45 built-in words and all eight additions give 53 entries.
void readIndentKeywords(PreferenceFile& f, Preferences& p, const Env&) {
  const int count = boundedCount(f, "NbKeywords", 0);
  p.IndentKeywords.clear();
  if (p.Version < 450 || count <= 0) {
    p.IndentKeywords = BuiltInIndentKeywords();
  } else {
    QString last;
    for (int i = 0; i < count; ++i) {
      IndentKeyword k{f.readString("Keyword_" + n(i)), 0, f.readInt("Before_" + n(i), 0), f.readInt("After_" + n(i), 0)};
      // Drops a keyword equal to the one before it, ignoring case. As last starts empty, empty
      // keywords at the front go too.
      if (k.Keyword.compare(last, Qt::CaseInsensitive) == 0) continue;
      last = k.Keyword;
      p.IndentKeywords.push_back(k);
    }
    // An empty table is written as 0, which reads as the built-in one.
    if (p.IndentKeywords.empty()) p.IndentKeywords = BuiltInIndentKeywords();
  }
  // Appends without looking for the word in the table; doubles are dealt with further down.
  const auto add = [&](const char* word, int before, int after) { p.IndentKeywords.push_back({word, 0, before, after}); };
  // Each step covers all older files. One of version 530 passes the first two tests and gets three
  // words: EnumerationBinary, HeaderSection and EndHeaderSection.
  if (p.Version < 510) add("CompilerElseIf", -1, 1);
  if (p.Version < 520) {
    add("DeclareModule", 0, 1);
    add("EndDeclareModule", -1, 0);
    add("Module", 0, 1);
    add("EndModule", -1, 0);
  }
  if (p.Version < 540) add("EnumerationBinary", 0, 1);
  if (p.Version < 621) {
    add("HeaderSection", 0, 1);
    add("EndHeaderSection", -1, 0);
  }
  // The editor's table is the one the record fills.
  std::vector<IndentKeyword>& editor = indentKeywords();
  // indentKeywords() gives a reference, so this assignment changes the shared table itself, and
  // the index has to be built again for the new content.
  editor = p.IndentKeywords;
  BuildIndentKeywordIndex();
  // An upgrade word the file already held would stand twice, and an empty keyword first;
  // the next load would drop them.
  std::vector<IndentKeyword> unique;
  // Compares neighbours only, so it relies on the order in which the table stands after the index
  // was built. Of equal words the first is kept.
  for (const IndentKeyword& k : editor)
    if (!k.Keyword.isEmpty() && (unique.empty() || unique.back().Keyword.compare(k.Keyword, Qt::CaseInsensitive) != 0))
      unique.push_back(k);
  if (unique.empty()) unique = BuiltInIndentKeywords();
  // The index belongs to one exact table: when words were dropped, it is built again.
  if (unique != editor) {
    editor = unique;
    BuildIndentKeywordIndex();
  }
  // Copied back so that the record, and later the file, hold what the editor uses.
  p.IndentKeywords = editor;
}
// Numbers start at 0 here, unlike the other lists of this format, which start at 1;
// readIndentKeywords counts the same way.
void writeIndentKeywords(PreferenceFile& f, const Preferences& p, const Env&) {
  f.writeInt("NbKeywords", int(p.IndentKeywords.size()));
  for (std::size_t i = 0; i < p.IndentKeywords.size(); ++i) {
    const IndentKeyword& k = p.IndentKeywords[i];
    f.writeString("Keyword_" + n(int(i)), k.Keyword);
    f.writeInt("Before_" + n(int(i)), k.Before);
    f.writeInt("After_" + n(int(i)), k.After);
  }
}

void readFormSkinVersion(PreferenceFile& f, Preferences& p, const Env& env) {
  p.FormSkinVersion = f.readInt("FormSkinVersion", env.formSkinVersion);
}
void writeFormSkinVersion(PreferenceFile& f, const Preferences& p, const Env&) {
  f.writeInt("FormSkinVersion", p.FormSkinVersion);
}

// A missing count gives the built-in definitions, while a count of 0 is a list the user emptied
// and stays empty. The colours have to be read before this, as the built-in definitions borrow two
// of them.
void readIssues(PreferenceFile& f, Preferences& p, const Env&) {
  const int count = f.readInt("Count", -1);
  p.Issues.clear();
  if (count < 0) {
    p.Issues = BuiltInIssueDefinitions();
    // Needs at least two built-in definitions, with the warning first and the error second.
    p.Issues[0].Color = p.Colors[Debugger_WarningColor].Value;
    p.Issues[1].Color = p.Colors[Debugger_ErrorColor].Value;
    p.Issues[0].InTool = p.Issues[1].InTool = 1;
    p.Issues[0].InBrowser = p.Issues[1].InBrowser = 0;
  } else {
    const int bounded = std::min(count, f.keyCount(f.currentGroup()));
    for (int i = 1; i <= bounded; ++i) {
      IssueDefinition d;
      d.Name = f.readString("Name_" + n(i));
      d.Expression = f.readString("Expr_" + n(i));
      // Brings a priority outside 0 to 4 to the nearer end; a missing one is 2.
      d.Priority = std::clamp(f.readInt("Prio_" + n(i), 2), 0, 4);
      d.Color = f.readInt("Color_" + n(i), 16777215);
      d.Mode = f.readInt("Mode_" + n(i), 0);
      d.InTool = f.readInt("InTool_" + n(i), 1);
      d.InBrowser = f.readInt("InBrowser_" + n(i), 0);
      p.Issues.push_back(d);
    }
  }
  // Display resources: styles from 40 for colouring, markers 5 to 10 for marked lines.
  int style = 40, marker = 5;
  // Handed out in list order to the definitions whose mode needs one. Modes 1, 2, 1 get style 40,
  // marker 5 and style 41, with -1 for what a definition does not use. There are six markers, so a
  // seventh definition of mode 2 has none.
  for (IssueDefinition& d : p.Issues) {
    d.Regex = nullptr;
    d.Style = d.Marker = -1;
    if (d.Mode == 1) d.Style = style++;
    else if (d.Mode == 2 && marker <= 10) d.Marker = marker++;
  }
}
// Regex, Style and Marker are left out, since readIssues sets them anew on each load.
void writeIssues(PreferenceFile& f, const Preferences& p, const Env&) {
  f.writeInt("Count", int(p.Issues.size()));
  for (std::size_t i = 0; i < p.Issues.size(); ++i) {
    const IssueDefinition& d = p.Issues[i];
    const QString k = n(int(i) + 1);
    f.writeString("Name_" + k, d.Name);
    f.writeString("Expr_" + k, d.Expression);
    f.writeInt("Prio_" + k, d.Priority);
    f.writeInt("Color_" + k, d.Color);
    f.writeInt("Mode_" + k, d.Mode);
    f.writeInt("InTool_" + k, d.InTool);
    f.writeInt("InBrowser_" + k, d.InBrowser);
  }
}

// The table's order is the order of p.Shortcuts, and a missing key takes the table's default. The
// repair of the fold keys looks at both entries, so it has to wait until the loop is done.
void readShortcuts(PreferenceFile& f, Preferences& p, const Env&) {
  const auto table = ShortcutTable();
  for (std::size_t i = 0; i < table.size(); ++i) p.Shortcuts[i] = f.readInt(table[i].key, table[i].defaultKey);
  // Older files held F4 for both fold commands.
  if (p.Shortcuts[kToggleThisFold] == kF4 && p.Shortcuts[kToggleFolds] == kF4) p.Shortcuts[kToggleFolds] = kControlF4;
}
void writeShortcuts(PreferenceFile& f, const Preferences& p, const Env&) {
  const auto table = ShortcutTable();
  for (std::size_t i = 0; i < table.size(); ++i) f.writeInt(table[i].key, p.Shortcuts[i]);
}

void readToolbar(PreferenceFile& f, Preferences& p, const Env&) {
  // Tries the newer group first and falls back on the older one. This moves the file's current
  // group, so the reads below follow whichever was found.
  if (!f.setGroup("ToolbarNew")) f.setGroup("Toolbar");
  const std::vector<ToolbarItem> builtIn = DefaultToolbar();
  // Without the count the toolbar has as many items as the default one, and each missing entry is
  // taken from there by position. A count below 0 or above the limit is brought into range.
  const int count = std::clamp(f.readInt("ItemCount", int(builtIn.size())), 0, kMaxToolbarItems);
  p.Toolbar.clear();
  for (int i = 1; i <= count; ++i) {
    const bool known = i <= int(builtIn.size());
    ToolbarItem item;
    // Older icon names are turned into the present ones here; the action is taken as it stands.
    item.icon = ConvertLegacyToolbarItem(f.readString("Icon_" + n(i), known ? builtIn[i - 1].icon : QString()));
    item.action = f.readString("Action_" + n(i), known ? builtIn[i - 1].action : QString());
    p.Toolbar.push_back(item);
  }
}
void writeToolbar(PreferenceFile& f, const Preferences& p, const Env&) {
  // The same limit that the reader applies, so the count written is the count read back.
  const int count = std::min(int(p.Toolbar.size()), kMaxToolbarItems);
  f.writeInt("ItemCount", count);
  for (int i = 1; i <= count; ++i) {
    f.writeString("Icon_" + n(i), p.Toolbar[i - 1].icon);
    f.writeString("Action_" + n(i), p.Toolbar[i - 1].action);
  }
}

// Must be read before the find, diff and grep histories, because it sets how many entries each of
// them reads.
void readFindHistorySize(PreferenceFile& f, Preferences& p, const Env&) {
  p.FindHistorySize = std::clamp(f.readInt("HistorySize", 10), 0, kMaxHistory);
}
void writeFindHistorySize(PreferenceFile& f, const Preferences& p, const Env&) {
  f.writeInt("HistorySize", p.FindHistorySize);
}

// Returns exactly size entries, with empty ones where the file has none, so an entry keeps its
// position. A history of "a", "", "b" is written as numbers 1 and 3 and comes back in the same
// places.
QStringList readHistory(PreferenceFile& f, const QString& prefix, int size) {
  QStringList list;
  for (int i = 1; i <= size; ++i) list << f.readString(prefix + n(i));
  return list;
}
// Only the entries that hold something, each under its own index.
void writeHistory(PreferenceFile& f, const QString& prefix, const QStringList& list, int size) {
  for (int i = 1; i <= size && i <= list.size(); ++i)
    if (!list[i - 1].isEmpty()) f.writeString(prefix + n(i), list[i - 1]);
}

void readFindHistories(PreferenceFile& f, Preferences& p, const Env&) {
  p.SearchHistory = readHistory(f, "SearchHistory_", p.FindHistorySize);
  p.ReplaceHistory = readHistory(f, "ReplaceHistory_", p.FindHistorySize);
}
void writeFindHistories(PreferenceFile& f, const Preferences& p, const Env&) {
  writeHistory(f, "SearchHistory_", p.SearchHistory, p.FindHistorySize);
  writeHistory(f, "ReplaceHistory_", p.ReplaceHistory, p.FindHistorySize);
}

// The first number in a key is the list, from 0 to 4, and the second the entry, from 1:
// "History_0_1" is the newest style of key for list 0, entry 1.
void readDiffHistories(PreferenceFile& f, Preferences& p, const Env&) {
  for (int j = 0; j < 5; ++j) p.DiffHistory[std::size_t(j)] = readHistory(f, "History_" + n(j) + "_", p.FindHistorySize);
}
void writeDiffHistories(PreferenceFile& f, const Preferences& p, const Env&) {
  for (int j = 0; j < 5; ++j) writeHistory(f, "History_" + n(j) + "_", p.DiffHistory[std::size_t(j)], p.FindHistorySize);
}

void readGrepHistories(PreferenceFile& f, Preferences& p, const Env&) {
  p.FindInFilesHistory = readHistory(f, "FindHistory_", p.FindHistorySize);
  p.DirectoryHistory = readHistory(f, "DirectoryHistory_", p.FindHistorySize);
  p.ExtensionHistory = readHistory(f, "ExtensionHistory_", p.FindHistorySize);
}
void writeGrepHistories(PreferenceFile& f, const Preferences& p, const Env&) {
  writeHistory(f, "FindHistory_", p.FindInFilesHistory, p.FindHistorySize);
  writeHistory(f, "DirectoryHistory_", p.DirectoryHistory, p.FindHistorySize);
  writeHistory(f, "ExtensionHistory_", p.ExtensionHistory, p.FindHistorySize);
}

// ActiveTools holds positions in env.tools, in display order. A missing count gives the default
// set and a count of 0 an empty one. Names that match no tool are passed over, so a file may
// mention tools this program does not register.
void readActiveTools(PreferenceFile& f, Preferences& p, const Env& env) {
  const int count = f.readInt("ActiveTools", -1);
  p.ActiveTools.clear();
  if (count < 0) {
    // The built-in order by default position; the tool list itself keeps its order, so that
    // its metrics keys stand in the same order whether or not a file gave the tools.
    std::vector<int> order;
    for (int i = 0; i < int(env.tools.size()); ++i) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return env.tools[std::size_t(a)].defaultPosition < env.tools[std::size_t(b)].defaultPosition;
    });
    // A default position of 0 means not active. Tools with positions 2, 0 and 1 sort to the order
    // 1, 2, 0, and leaving out tool 1 gives 2, 0.
    for (int i : order)
      if (env.tools[std::size_t(i)].defaultPosition != 0) p.ActiveTools.push_back(i);
    return;
  }
  // Notes whether the file named this tool, so that the upgrade below adds it just where it was
  // absent.
  bool form = false;
  const int bounded = std::min(count, f.keyCount(f.currentGroup()));
  for (int i = 1; i <= bounded; ++i) {
    const QString name = f.readString("Tool_" + n(i)).toUpper();
    form = form || name == "FORM";
    for (int t = 0; t < int(env.tools.size()); ++t) {
      if (env.tools[std::size_t(t)].keyName.toUpper() != name) continue;
      // A name listed twice is taken at its first place.
      if (std::find(p.ActiveTools.begin(), p.ActiveTools.end(), t) == p.ActiveTools.end()) p.ActiveTools.push_back(t);
      break;
    }
  }
  if (p.Version < 510 && !form)
    for (int t = 0; t < int(env.tools.size()); ++t)
      if (env.tools[std::size_t(t)].keyName.toUpper() == "FORM") {
        if (std::find(p.ActiveTools.begin(), p.ActiveTools.end(), t) == p.ActiveTools.end()) p.ActiveTools.push_back(t);
        break;
      }
}
// Positions outside the tool list are sorted out before the count is written, so count and
// numbering agree. Tools are stored by key name, which keeps the file valid when the order of
// env.tools changes.
void writeActiveTools(PreferenceFile& f, const Preferences& p, const Env& env) {
  std::vector<int> valid;
  for (int t : p.ActiveTools)
    if (t >= 0 && t < int(env.tools.size())) valid.push_back(t);
  f.writeInt("ActiveTools", int(valid.size()));
  for (std::size_t i = 0; i < valid.size(); ++i) f.writeString("Tool_" + n(int(i) + 1), env.tools[std::size_t(valid[i])].keyName);
}

void readToolMetrics(PreferenceFile& f, Preferences& p, const Env& env) {
  // Makes one entry per tool in the order of env.tools and discards old ones, so both vectors
  // share their index.
  p.ToolWindows.assign(env.tools.size(), ToolMetrics{});
  for (std::size_t t = 0; t < env.tools.size(); ++t) {
    const QString m = env.tools[t].metricsName;
    ToolMetrics& w = p.ToolWindows[t];
    w.X = f.readInt(m + "_X", 0);
    w.Y = f.readInt(m + "_Y", 0);
    w.Width = f.readInt(m + "_Width", 250);
    w.Height = f.readInt(m + "_Height", 460);
    w.Top = f.readInt(m + "_Top", 0);
  }
  // Tools with settings of their own get the file after all the metrics are read. The position
  // handed to the callback is the one in env.tools.
  for (std::size_t t = 0; t < env.tools.size(); ++t)
    if (env.tools[t].needsPreferences && env.preferenceLoad) env.preferenceLoad(int(t), f);
}
void writeToolMetrics(PreferenceFile& f, const Preferences& p, const Env& env) {
  for (std::size_t t = 0; t < env.tools.size(); ++t) {
    const QString m = env.tools[t].metricsName;
    // The record can have fewer entries than there are tools, for instance before a load; the rest
    // are written with default metrics.
    const ToolMetrics w = t < p.ToolWindows.size() ? p.ToolWindows[t] : ToolMetrics{};
    f.writeInt(m + "_X", w.X);
    f.writeInt(m + "_Y", w.Y);
    f.writeInt(m + "_Width", w.Width);
    f.writeInt(m + "_Height", w.Height);
    f.writeInt(m + "_Top", w.Top);
  }
  // A loop of its own, so that the tools' settings stand behind the metrics of all tools and not
  // between them.
  for (std::size_t t = 0; t < env.tools.size(); ++t)
    if (env.tools[t].needsPreferences && env.preferenceSave) env.preferenceSave(int(t), f);
}

// Falls back on the source directory, which therefore has to be read earlier.
void readFileViewerPath(PreferenceFile& f, Preferences& p, const Env&) {
  p.FileViewerPath = f.readString("Path", p.SourceDirectory);
}
void writeFileViewerPath(PreferenceFile& f, const Preferences& p, const Env&) { f.writeString("Path", p.FileViewerPath); }

// "Tarnwick 3.1 (Linux - x64)" gives 310: the second word without its dots, three digits.
int versionNumberOfText(const QString& text) {
  QString word = text.section(' ', 1, 1, QString::SectionSkipEmpty);
  word.remove('.');
  // Pads short numbers with zeros and cuts long ones: "3.1" gives 310, and "5.73.1" gives 5731 and
  // then 573. A text without a second word, such as "Unknown", becomes "000" and so 0.
  word = word.leftJustified(3, '0', true);
  return PreferenceFile::parseInt(word);
}

// Loads the additional compilers and finds out which can be used. When the stored fingerprint
// still matches the executable, the stored version text is enough; otherwise the compiler is
// asked. Those that give no answer stay in the list, marked unusable, so that the user's entry is
// not lost.
void readExtraCompilers(PreferenceFile& f, Preferences& p, const Env& env) {
  p.ExtraCompilers.clear();
  const int count = boundedCount(f, "Count", 0);
  for (int i = 1; i <= count; ++i) {
    CompilerInfo c;
    c.ExecutablePath = f.readString("Compiler" + n(i) + "_Exe");
    c.Fingerprint = f.readString("Compiler" + n(i) + "_Md5");
    c.VersionText = f.readString("Compiler" + n(i) + "_Version", "Unknown");
    // An empty fingerprint is ruled out first, since a file that cannot be read may give an empty
    // one too and the two would match.
    if (!c.Fingerprint.isEmpty() && env.fingerprint && c.Fingerprint == env.fingerprint(c.ExecutablePath)) {
      c.Usable = 1;
      c.VersionNumber = versionNumberOfText(c.VersionText);
    } else {
      // The query works on a copy, so a failed one cannot leave half-filled fields in the entry.
      CompilerInfo asked = c;
      if (env.queryCompilerVersion && env.queryCompilerVersion(c.ExecutablePath, asked)) c = asked;
      else c.Usable = 0;
    }
    p.ExtraCompilers.push_back(c);
  }
  // Highest key first. Unusable compilers have key -1 and go to the end, and equal keys keep the
  // order of the file.
  std::stable_sort(p.ExtraCompilers.begin(), p.ExtraCompilers.end(), [](const CompilerInfo& a, const CompilerInfo& b) {
    return ExtraCompilerSortKey(a) > ExtraCompilerSortKey(b);
  });
}
void writeExtraCompilers(PreferenceFile& f, const Preferences& p, const Env&) {
  f.writeInt("Count", int(p.ExtraCompilers.size()));
  for (std::size_t i = 0; i < p.ExtraCompilers.size(); ++i) {
    const CompilerInfo& c = p.ExtraCompilers[i];
    const QString k = "Compiler" + n(int(i) + 1);
    f.writeString(k + "_Exe", c.ExecutablePath);
    // The text cannot equal a hexadecimal digest, so the next load asks the compiler again instead
    // of taking it as unchanged.
    f.writeString(k + "_Md5", c.Usable ? c.Fingerprint : QStringLiteral("-invalid-"));
    f.writeString(k + "_Version", c.VersionText);
  }
}

// The stored value is not looked at: every load sets 1.
void readTemporaryExe(PreferenceFile&, Preferences& p, const Env&) { p.TemporaryExe = 1; }
void writeTemporaryExe(PreferenceFile& f, const Preferences& p, const Env&) { f.writeInt("TemporaryExe", p.TemporaryExe); }

void readCustomKeywords(PreferenceFile& f, Preferences& p, const Env&) {
  p.CustomKeywords.clear();
  const int count = boundedCount(f, "Count", 0);
  for (int i = 1; i <= count; ++i) p.CustomKeywords << f.readString("W" + n(i));
  // Sorted ignoring case, so the saved order is this one and not the order in which the words were
  // entered in the file.
  std::stable_sort(p.CustomKeywords.begin(), p.CustomKeywords.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}
void writeCustomKeywords(PreferenceFile& f, const Preferences& p, const Env&) {
  f.writeInt("Count", int(p.CustomKeywords.size()));
  for (int i = 0; i < p.CustomKeywords.size(); ++i) f.writeString("W" + n(i + 1), p.CustomKeywords[i]);
}

// One on/off setting for completion. The member pointer lets a single loop read all of them and
// another write them, so a new switch needs just a row in the table.
struct Switch {
  const char* key;
  int Preferences::*field;
  int value;
  int bits;  // the mask of the older Options key, 0: off
};
// Two switches may share a mask: List and Map both follow the same bits of an older file.
constexpr Switch kSwitches[] = {
    {"Variable", &Preferences::AutoCompleteVariable, 1, 98304},
    {"Array", &Preferences::AutoCompleteArray, 1, 393216},
    {"List", &Preferences::AutoCompleteList, 1, 1572864},
    {"Map", &Preferences::AutoCompleteMap, 1, 1572864},
    {"Procedure", &Preferences::AutoCompleteProcedure, 1, 48},
    {"Macro", &Preferences::AutoCompleteMacro, 1, 6291456},
    {"Import", &Preferences::AutoCompleteImport, 1, 25165824},
    {"Constant", &Preferences::AutoCompleteConstant, 1, 24576},
    {"Module", &Preferences::AutoCompleteModule, 1, -1},
    {"Prototype", &Preferences::AutoCompletePrototype, 0, 0},
    {"Structure", &Preferences::AutoCompleteStructure, 0, 384},
    {"Interface", &Preferences::AutoCompleteInterface, 0, 3072},
    {"Label", &Preferences::AutoCompleteLabel, 0, 0},
    {"QVKeywords", &Preferences::QVKeywords, 1, 1},
    {"ASMKeywords", &Preferences::ASMKeywords, 0, 2},
    {"QVFunctions", &Preferences::QVFunctions, 1, 4},
    {"APIFunctions", &Preferences::APIFunctions, 0, 8},
    {"QVConstants", &Preferences::QVConstants, 1, 4096},
    {"QVStructures", &Preferences::QVStructures, 0, 64},
    {"QVInterfaces", &Preferences::QVInterfaces, 0, 512},
};

// Reads one key per switch unless a nonzero Options key marks an older file. There the masked bits
// are stored as they are, so on can be a number other than 1: with Options 5, QVKeywords is 1 and
// QVFunctions is 4. A negative mask means that the older key had no bit for it, and gives 0.
void readAutoCompleteSwitches(PreferenceFile& f, Preferences& p, const Env&) {
  const int options = f.readInt("Options", 0);
  if (options == 0) {
    for (const Switch& s : kSwitches) p.*s.field = f.readInt(s.key, s.value);
    return;
  }
  // An older file: the switches are bits of one key.
  for (const Switch& s : kSwitches) p.*s.field = s.bits < 0 ? 0 : options & s.bits;
  // On if at least one of the lowest five bits is set: 5 gives 1, while 32 gives 0.
  p.AutoCompleteAllFileItems = (options & 31) != 0 ? 1 : 0;
}
// Options is not written. As the reader looks the key up, it does not count as unknown either, so
// saving drops it and the next load uses the separate keys.
void writeAutoCompleteSwitches(PreferenceFile& f, const Preferences& p, const Env&) {
  for (const Switch& s : kSwitches) f.writeInt(s.key, p.*s.field);
}

// Ends at the first blank entry, unlike readHistory, which keeps gaps. If number 2 is missing,
// number 3 is not read.
QStringList readRecentList(PreferenceFile& f, const QString& prefix, int size) {
  QStringList list;
  for (int i = 1; i <= size; ++i) {
    const QString entry = f.readString(prefix + n(i));
    if (entry.trimmed().isEmpty()) break;
    list << entry;
  }
  return list;
}
void writeRecentList(PreferenceFile& f, const QString& prefix, const QStringList& list, int size) {
  for (int i = 1; i <= size && i <= list.size(); ++i) {
    // Stops where the reader would stop, so nothing is written that could not be read back.
    if (list[i - 1].trimmed().isEmpty()) break;
    f.writeString(prefix + n(i), list[i - 1]);
  }
}

void readRecentFiles(PreferenceFile& f, Preferences& p, const Env&) {
  // Comes first, as it limits both lists below.
  p.HistorySize = std::clamp(f.readInt("HistorySize", 10), 0, kMaxHistory);
  p.RecentFiles = readRecentList(f, "RecentFile_", p.HistorySize);
  p.RecentProjects = readRecentList(f, "RecentProject_", p.HistorySize);
}
void writeRecentFiles(PreferenceFile& f, const Preferences& p, const Env&) {
  f.writeInt("HistorySize", p.HistorySize);
  writeRecentList(f, "RecentFile_", p.RecentFiles, p.HistorySize);
  writeRecentList(f, "RecentProject_", p.RecentProjects, p.HistorySize);
}

void readOpenedFiles(PreferenceFile& f, Preferences& p, const Env&) {
  const int count = boundedCount(f, "Count", 0);
  // Written from the last tab to the first: each entry goes in front of the one before it.
  QStringList read;
  for (int i = 1; i <= count; ++i) {
    const QString file = f.readString("OpenedFile_" + n(i));
    // With tabs A, B, C the file has C, B, A. Putting each in front gives C, then B C, then A B C.
    if (!file.isEmpty()) read.prepend(file);
  }
  // Files already in the record are kept and stand behind those read, so this reader adds to its
  // field where others replace it.
  p.OpenedFiles = read + p.OpenedFiles;
  p.OpenedProject = f.readString("OpenedProject");
}
void writeOpenedFiles(PreferenceFile& f, const Preferences& p, const Env&) {
  f.writeInt("Count", int(p.OpenedFiles.size()));
  for (int i = 1; i <= p.OpenedFiles.size(); ++i)
    f.writeString("OpenedFile_" + n(i), p.OpenedFiles[p.OpenedFiles.size() - i]);
  f.writeString("OpenedProject", p.OpenedProject);
}

void readKillOnError(PreferenceFile& f, Preferences& p, const Env&) {
  // The result is dropped, since the value is fixed by the next line.
  f.readInt("KillOnError", 0);
  p.KillOnError = 1;  // every start begins with it on
}
void writeKillOnError(PreferenceFile& f, const Preferences& p, const Env&) { f.writeInt("KillOnError", p.KillOnError); }

// ---- the table -------------------------------------------------------------------------------

enum class Kind { Group, Int, String, Style, Geometry, Special };
// One step of loading and saving. kind decides which of the other fields count; those a row does
// not name keep their null or zero defaults and must not be used.
struct Row {
  Kind kind;
  const char* name;  // group, key or prefix
  // Where an empty comment line goes when saving: 1 puts it before the group line, 2 after it, 0
  // leaves it out.
  int comment = 0;
  int Preferences::*intField = nullptr;
  QString Preferences::*stringField = nullptr;
  WindowPosition Preferences::*geometry = nullptr;
  int value = 0;
  const char* text = "";
  int x = 0, y = 0, width = 0, height = 0, level = 0;
  ReadFn read = nullptr;
  WriteFn write = nullptr;
};

// The rows come from preferences.def, each through one of the macros below. Their order is the
// order of the saved file and also the order of loading, so a row whose reader needs another field
// must stand after that field's row. A special row named X needs functions readX and writeX.
const Row kRows[] = {
#define P_GROUP(n, c) Row{.kind = Kind::Group, .name = n, .comment = c},
#define P_INT(f, k, v) Row{.kind = Kind::Int, .name = k, .intField = &Preferences::f, .value = v},
#define P_STR(f, k, v) Row{.kind = Kind::String, .name = k, .stringField = &Preferences::f, .text = v},
#define P_STYLE(f, k) Row{.kind = Kind::Style, .name = k, .intField = &Preferences::f},
#define P_GEO(f, p, x_, y_, w, h, l) \
  Row{.kind = Kind::Geometry, .name = p, .geometry = &Preferences::f, .x = x_, .y = y_, .width = w, .height = h, .level = l},
#define P_SPECIAL(n) Row{.kind = Kind::Special, .name = #n, .read = read##n, .write = write##n},
#include "preferences.def"
#undef P_GROUP
#undef P_INT
#undef P_STR
#undef P_STYLE
#undef P_GEO
#undef P_SPECIAL
};

}  // namespace

// Gives a record usable before any file is loaded. The procedure background is worked out last,
// from the finished colour table.
Preferences::Preferences()
    : EditorFontName("Monospace"),
      StartWords(BuiltInStartWords()),
      EndWords(BuiltInEndWords()),
      IndentKeywords(BuiltInIndentKeywords()),
      Shortcuts(DefaultShortcuts()),
      Toolbar(DefaultToolbar()) {
  const ColorScheme& builtIn = BuiltInColorSchemes()[0];
  for (int i = 0; i < kColorCount; ++i) Colors[std::size_t(i)].Value = builtIn.Colors[std::size_t(i)];
  ProcedureBackground = ApplyColorTable(Colors);
}

// Picks the window rows out of the table once and keeps the list for later calls. A geometry row
// does not name its group, so the last group row above it is remembered on the way.
const std::vector<WindowGeometryRecord>& WindowGeometryRecords() {
  static const std::vector<WindowGeometryRecord> records = [] {
    std::vector<WindowGeometryRecord> list;
    QString group;
    for (const Row& r : kRows) {
      if (r.kind == Kind::Group) group = r.name;
      if (r.kind == Kind::Geometry) list.push_back({group, r.name, r.x, r.y, r.width, r.height, r.level, r.geometry});
    }
    return list;
  }();
  return records;
}

// Keeps the order of the registration table, which then defines the positions that ActiveTools and
// ToolWindows use.
std::vector<PanelTool> RegisteredPanelTools() {
  std::vector<PanelTool> tools;
  for (const ToolRegistration& r : RegisteredToolTable())
    tools.push_back({r.toolKey, r.toolNameKey, r.defaultPosition, r.needPreferences != 0});
  return tools;
}

// Fills the record row by row. Group rows set where the following lookups go, and a missing key
// gives the default in its row, so an empty file gives a complete record too.
void LoadPreferences(PreferenceFile& f, Preferences& p, const PreferencesEnvironment& env) {
  LoadColorSchemes(env.installationFolder);
  for (const Row& r : kRows) {
    switch (r.kind) {
      case Kind::Group: f.setGroup(r.name); break;
      case Kind::Int: p.*r.intField = f.readInt(r.name, r.value); break;
      case Kind::String: p.*r.stringField = f.readString(r.name, r.text); break;
      // A missing style reads as "None", which contains neither style word and so gives 0.
      case Kind::Style: p.*r.intField = FontStyleFlags(f.readString(r.name, "None")); break;
      case Kind::Geometry: ReadWindowGeometry(f, p.*r.geometry, r.x, r.y, r.width, r.height, r.name); break;
      case Kind::Special: r.read(f, p, env); break;
    }
  }
}

// Builds the whole file in memory. read, which may be null, is the file the settings came from:
// its unknown keys and groups are carried over, so that content this code does not know survives a
// save.
PreferenceFile SavePreferences(const Preferences& p, const PreferencesEnvironment& env, const PreferenceFile* read) {
  PreferenceFile f;
  f.addComment(" Quorvel IDE Preference File");
  f.addComment("");
  f.addComment("");
  for (const Row& r : kRows) {
    switch (r.kind) {
      case Kind::Group:
        if (r.comment == 1) f.addComment("");
        f.addGroup(r.name);
        if (r.comment == 2) f.addComment("");
        break;
      case Kind::Int: f.writeInt(r.name, p.*r.intField); break;
      case Kind::String: f.writeString(r.name, p.*r.stringField); break;
      case Kind::Style: f.writeString(r.name, FontStyleText(p.*r.intField)); break;
      case Kind::Geometry: WriteWindowGeometry(f, p.*r.geometry, r.level, r.name); break;
      case Kind::Special: r.write(f, p, env); break;
    }
  }
  // Has to come after all rows, because what counts as unknown depends on the keys and groups
  // written by then.
  if (read) f.keepUnknownFrom(*read);
  return f;
}

// Creates the folder if needed and saves there. On failure it returns false and puts the reason
// into error, which may be null.
bool SavePreferencesFile(const Preferences& prefs, const PreferencesEnvironment& env, const PreferenceFile& read,
                         const QString& path, QString* error) {
  const std::string folder = os::pathPart(path.toStdString());
  std::string reason;
  // A bare file name has no folder part, so there is nothing to create.
  if (!folder.empty() && !os::createFolderChain(folder, &reason)) {
    if (error) *error = QString::fromStdString(reason);
    return false;
  }
  return SavePreferences(prefs, env, &read).save(path, error);
}

// The MD5 digest of the content as hexadecimal text, or an empty string when the file cannot be
// opened. It changes with the content, not with name or date.
QString FileFingerprint(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Md5);
  hash.addData(&f);
  return QString::fromLatin1(hash.result().toHex());
}

// A one-way copy of the settings that the file code uses, so it has to be called again after the
// preferences change. A new setting needs a line here as well; fields not named keep their values.
void CopyToFileSettings(const Preferences& p, FileSettings& s) {
  s.SaveSettingsMode = p.SaveSettingsMode;
  s.MemorizeCursor = p.MemorizeCursor;
  s.MemorizeMarkers = p.MemorizeMarkers;
  s.AutoReload = p.AutoReload;
  s.LastFilePattern = p.LastFilePattern;
  s.SourceDirectory = p.SourceDirectory;
  s.CodeFileExtensions = p.CodeFileExtensions;
  s.EnableFolding = p.EnableFolding;
  CompilerDefaults& c = s.defaults;
  c.Debugger = p.Debugger;
  c.Purifier = p.Purifier;
  c.Optimizer = p.Optimizer;
  c.InlineASM = p.InlineASM;
  c.XPSkin = p.XPSkin;
  c.Wayland = p.Wayland;
  c.VistaAdmin = p.VistaAdmin;
  c.VistaUser = p.VistaUser;
  c.DPIAware = p.DPIAware;
  c.DllProtection = p.DllProtection;
  c.SharedUCRT = p.SharedUCRT;
  c.Thread = p.Thread;
  c.OnError = p.OnError;
  c.CPU = p.CPU;
  c.ExeFormat = p.ExeFormat;
  c.NewLineType = p.NewLineType;
  c.SubSystem = p.SubSystem;
  c.ShowErrorLog = p.ShowErrorLog;
  c.TextEncoding = p.TextEncoding;
  c.UseCompileCount = p.UseCompileCount;
  c.UseBuildCount = p.UseBuildCount;
  c.UseCreateExe = p.UseCreateExe;
  c.TemporaryExe = p.TemporaryExe;
  c.CustomCompiler = p.CustomCompiler;
  c.CompilerVersion = p.CompilerVersion;
}

// Gives each keyword's indent change before and after its line. The numbers of a block cancel out:
// If +1 and EndIf -1, or Select +2, each Case -1 and +1, and EndSelect -2.
std::vector<IndentKeyword> BuiltInIndentKeywords() {
  static const struct {
    const char* word;
    int before, after;
  } table[] = {{"If", 0, 1}, {"Else", -1, 1}, {"ElseIf", -1, 1}, {"EndIf", -1, 0}, {"Select", 0, 2}, {"Case", -1, 1},
               {"Default", -1, 1}, {"EndSelect", -2, 0}, {"CompilerSelect", 0, 2}, {"CompilerCase", -1, 1},
               {"CompilerDefault", -1, 1}, {"CompilerEndSelect", -2, 0}, {"CompilerIf", 0, 1}, {"CompilerElse", -1, 1},
               {"CompilerEndIf", -1, 0}, {"DataSection", 0, 1}, {"EndDataSection", -1, 0}, {"Procedure", 0, 1},
               {"ProcedureC", 0, 1}, {"ProcedureCDLL", 0, 1}, {"ProcedureDLL", 0, 1}, {"EndProcedure", -1, 0},
               {"For", 0, 1}, {"ForEach", 0, 1}, {"Next", -1, 0}, {"Repeat", 0, 1}, {"ForEver", -1, 0}, {"Until", -1, 0},
               {"While", 0, 1}, {"Wend", -1, 0}, {"Import", 0, 1}, {"ImportC", 0, 1}, {"EndImport", -1, 0},
               {"Enumeration", 0, 1}, {"EndEnumeration", -1, 0}, {"Interface", 0, 1}, {"EndInterface", -1, 0},
               {"Macro", 0, 1}, {"EndMacro", -1, 0}, {"Structure", 0, 1}, {"EndStructure", -1, 0},
               {"StructureUnion", 0, 1}, {"EndStructureUnion", -1, 0}, {"With", 0, 1}, {"EndWith", -1, 0}};
  // Stops the build when a row is lost or added by accident; a wanted change must alter the number
  // too.
  static_assert(std::size(table) == 45);
  std::vector<IndentKeyword> list;
  for (const auto& e : table) list.push_back({e.word, 0, e.before, e.after});
  return list;
}

// The position of a word matters: readWords uses it as the default for the same number. Start and
// end words are not paired by position, as the four Procedure forms share one end word.
QStringList BuiltInStartWords() {
  return {";{", "Macro", "Procedure", "ProcedureC", "ProcedureDLL", "ProcedureCDLL", "Module", "DeclareModule",
          "CompilerIf", "EnableJS", "HeaderSection"};
}

QStringList BuiltInEndWords() {
  return {";}", "EndMacro", "EndProcedure", "EndModule", "EndDeclareModule", "CompilerEndIf", "DisableJS",
          "EndHeaderSection"};
}

std::vector<ToolbarItem> DefaultToolbar() {
  std::vector<ToolbarItem> items;
  for (const ToolbarEntry& e : DefaultToolbarLayout()) items.push_back({e.icon, e.action, 0});
  return items;
}

// An empty name stands for a separator. For the others the same "Menu:" name serves as icon and as
// action.
std::vector<ToolbarItem> ClassicToolbar() {
  std::vector<ToolbarItem> items;
  for (const char* a : {"New", "Open", "Save", "", "Close", "", "Cut", "Copy", "Paste", "", "Compile"}) {
    if (!*a) items.push_back({"Separator", "", 0});
    else items.push_back({QStringLiteral("Menu:") + a, QStringLiteral("Menu:") + a, 0});
  }
  return items;
}

// Turns an older "Internal:" icon name into its menu name: "Internal:EditCopy" becomes
// "Menu:Copy". Names without the prefix and those not in the table come back unchanged.
QString ConvertLegacyToolbarItem(const QString& entry) {
  static const struct {
    const char* old;
    const char* current;
  } table[] = {{"CompileAndRun", "Menu:Compile"}, {"CompilerOptions", "Menu:CompilerOptions"},
               {"CompileToExe", "Menu:CreateEXE"}, {"DebugBreakPoint", "Menu:BreakPoint"},
               {"DebugContinue", "Menu:Run"}, {"DebugKill", "Menu:Kill"}, {"DebugMemoryViewer", "Menu:Memory"},
               {"DebugOnOff", "Menu:Debugger"}, {"DebugOutput", "Menu:DebugOutput"}, {"DebugStep", "Menu:Step"},
               {"DebugStepNumber", "Menu:StepX"}, {"DebugStepOut", "Menu:StepOut"},
               {"DebugStepOver", "Menu:StepOver"}, {"DebugStop", "Menu:Stop"},
               {"DebugVariables", "Menu:VariableList"}, {"DebugWatchList", "Menu:WatchList"},
               {"DisplayHelp", "Menu:Help"}, {"EditAddBookmark", "Menu:AddMarker"}, {"EditCopy", "Menu:Copy"},
               {"EditCut", "Menu:Cut"}, {"EditFind", "Menu:FindNext"}, {"EditFindAndReplace", "Menu:Find"},
               {"EditFindInFiles", "Menu:FindInFiles"}, {"EditGoToBookmark", "Menu:JumpToMarker"},
               {"EditGoToLineNumber", "Menu:Goto"}, {"EditInsertComment", "Menu:InsertComment"},
               {"EditPaste", "Menu:Paste"}, {"EditRedo", "Menu:Redo"}, {"EditRemoveComment", "Menu:RemoveComment"},
               {"EditUndo", "Menu:Undo"}, {"FileClose", "Menu:Close"}, {"FileNew", "Menu:New"},
               {"FileOpen", "Menu:Open"}, {"FilePreferences", "Menu:Preferences"}, {"FileSave", "Menu:Save"},
               {"FileSortSources", "Menu:SortSources"}, {"StartVisualDesigner", "Menu:VisualDesigner"},
               {"ToolsAsciiTable", "Menu:AsciiTable"}, {"ToolsColorPicker", "Menu:ColorPicker"},
               {"ToolsExplorer", "Menu:Explorer"}, {"ToolsFileViewer", "Menu:FileViewer"},
               {"ToolsProcedureBrowser", "Menu:ProcedureBrowser"}, {"ToolsStructureViewer", "Menu:StructureViewer"},
               {"ToolsVariableViewer", "Menu:VariableViewer"}, {"ToolsWebView", "Menu:WebView"}};
  if (!entry.startsWith(QLatin1String("Internal:"))) return entry;
  // 9 is the length of the prefix tested above.
  const QString command = entry.mid(9);
  for (const auto& e : table)
    if (command == QLatin1String(e.old)) return QString::fromLatin1(e.current);
  return entry;
}

// Packs processor, version and beta into one number, so that comparing keys compares them in that
// order; -1 marks an unusable compiler or an unreadable version. Processor 2, version 620, beta 1
// gives 536870912 + 40632320 + 1 = 577503233. Versions must stay below 4096 and betas below 65536,
// or they would spill into the field above.
long long ExtraCompilerSortKey(const CompilerInfo& c) {
  VersionInfo v;
  if (!c.Usable || !ParseVersionString(c.VersionText, v)) return -1;
  return (static_cast<long long>(v.cpu) << 28) + (static_cast<long long>(v.version) << 16) + v.beta;
}

// Each style ends with a comma, so both give "Bold,Italic," and a plain font gives an empty text.
// FontStyleFlags only looks for the words, so the last comma does no harm.
QString FontStyleText(int style) {
  QString text;
  if (style & kFontBold) text += "Bold,";
  if (style & kFontItalic) text += "Italic,";
  return text;
}

// Looks for the words anywhere in the text and ignores case, so order and separators are free and
// other words are passed over.
int FontStyleFlags(const QString& text) {
  const QString upper = text.toUpper();
  return (upper.contains("BOLD") ? kFontBold : 0) | (upper.contains("ITALIC") ? kFontItalic : 0);
}

}  // namespace tw::ide
