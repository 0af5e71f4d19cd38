/*
 * Supplies the IDE's texts by group and key, in English from a built-in catalog or in another
 * language laid over it. LoadLanguage fills the shared tables from the built-in catalog, then
 * replaces the texts that the chosen catalog file also has, so a missing translation stays
 * English. Language looks texts up in those sorted tables and loads English first if nothing was
 * loaded yet. The names of shortcut keys are texts too, so their table is built again after each
 * load.
 */
#include "catalog.h"

#include "os/files.h"
#include "os/text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace tw::ide {

extern const unsigned char kEnglishCatalog[];
extern const std::size_t kEnglishCatalogSize;

namespace {

// FirstKey to LastKey, both included, is the group's stretch of the shared keys and texts; LastKey
// below FirstKey means an empty group. FirstKeyByChar gives the index of the first key starting
// with a character, 0 if there is none.
struct LanguageGroup {
  QString Name;
  int FirstKey = 0;
  int LastKey = -1;
  std::array<int, 256> FirstKeyByChar{};
};

struct Tables {
  bool loaded = false;
  std::vector<LanguageGroup> groups;  // element 0 is never matched
  std::vector<QString> keys;          // element 0 unused
  std::vector<QString> texts;
  int current = 0;                    // CurrentLanguageGroup; survives a reload
  QString global;                     // LanguageToGlobal's result
  std::vector<std::pair<QString, int>> keyNames;
};

Tables& tables() {
  static Tables t;
  return t;
}

QString trimBlanks(QStringView s) {
  qsizetype a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.mid(a, b - a).toString();
}

// Each "%newline%", in any letter case, becomes CR LF.
QString expandNewlines(QString text) {
  return text.replace(QStringLiteral("%newline%"), QStringLiteral("\r\n"), Qt::CaseInsensitive);
}

// "%mm/%dd/%yyyy" of the build.
QString buildDate() {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* d = __DATE__;  // "Mmm dd yyyy"
  int month = 1;
  for (int i = 0; i < 12; ++i)
    if (QByteArray(d, 3) == months[i]) month = i + 1;
  int day = QByteArray(d + 4, 2).trimmed().toInt();
  return QStringLiteral("%1/%2/%3").arg(month, 2, 10, QChar('0')).arg(day, 2, 10, QChar('0')).arg(QString::fromLatin1(d + 7, 4));
}

// Starts again from the built-in texts, which drops those of a language loaded before. Group and
// key names are stored in upper case, as the lookups compare them that way.
void buildTables() {
  Tables& t = tables();
  const auto& builtin = BuiltinCatalog();
  int count = 0;
  for (const auto& g : builtin) count += int(g.pairs.size());
  t.groups.assign(builtin.size() + 1, LanguageGroup{});
  t.keys.assign(count + 1, QString());
  t.texts.assign(count + 1, QString());
  std::vector<QString> combined(count + 1);
  int k = 0;
  for (size_t gi = 0; gi < builtin.size(); ++gi) {
    LanguageGroup& g = t.groups[gi + 1];
    g.Name = builtin[gi].name.toUpper();
    g.FirstKey = k + 1;
    // Key and text are sorted as one string so that they stay together. The separator U+0001 comes
    // before printable characters, so "KEY" still sorts ahead of "KEY1". Groups of 3 and 2 pairs
    // take the indexes 1 to 3 and 4 to 5.
    for (const auto& [key, text] : builtin[gi].pairs) combined[++k] = key.toUpper() + QChar(1) + text;
    g.LastKey = k;
  }
  for (size_t gi = 1; gi < t.groups.size(); ++gi) {
    LanguageGroup& g = t.groups[gi];
    if (g.LastKey < g.FirstKey) continue;
    // Ordinal order of UTF-16 code units, the order the lookup's early stop relies on.
    std::sort(combined.begin() + g.FirstKey, combined.begin() + g.LastKey + 1,
              [](const QString& a, const QString& b) { return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0; });
    int previous = 0;
    for (int i = g.FirstKey; i <= g.LastKey; ++i) {
      qsizetype split = combined[i].indexOf(QChar(1));
      t.keys[i] = combined[i].left(split);
      t.texts[i] = combined[i].mid(split + 1);
      int first = t.keys[i].isEmpty() ? 0 : t.keys[i][0].unicode();
      // Noted only where the first character changes: with OK, OPEN and SAVE at 4, 5 and 6, 'O'
      // gets 4 and 'S' gets 6. Empty keys and those starting beyond 255 are not noted.
      if (first != previous && first < 256) g.FirstKeyByChar[first] = i;
      previous = first;
    }
  }
  t.loaded = true;
}

void ensureLoaded() {
  if (!tables().loaded) {
    // This must set loaded before the key names are built, because they are fetched through
    // Language, which calls this function again.
    buildTables();
    BuildKeyNameTable();
  }
}

// A build prints the notice, through printLine if set, or says nothing when quiet; otherwise it
// goes to showMessage, if there is one.
void reportMissing(const QString& name) {
  LanguageSettings& s = languageSettings();
  if (s.buildMode) {
    if (s.quiet) return;
    auto print = s.printLine ? s.printLine : [](const QString& line) { std::printf("%s\n", line.toUtf8().constData()); };
    print("-- The language '" + name + "' cannot be found!");
    print("-- The Default language will be used.");
    return;
  }
  if (s.showMessage)
    s.showMessage("Tarnwick", "The language '" + name + "' cannot be found!\r\nThe default language will be used.", 16);
}

// The pointer leads into the list itself, so it is void once the list is cleared or grows.
const LanguageCatalogEntry* findLanguage(const QString& name) {
  for (const auto& e : AvailableLanguages())
    if (e.Language.compare(name, Qt::CaseInsensitive) == 0) return &e;
  return nullptr;
}

// Goes through the built-in keys, not the file's: a key known only to the file is ignored, and an
// unreadable file changes nothing.
void overlay(const QString& path) {
  CatalogFile file;
  if (!file.load(path)) return;
  Tables& t = tables();
  for (size_t gi = 1; gi < t.groups.size(); ++gi) {
    const LanguageGroup& g = t.groups[gi];
    if (g.LastKey < g.FirstKey || !file.hasGroup(g.Name)) continue;
    for (int i = g.FirstKey; i <= g.LastKey; ++i) {
      bool found = false;
      QString v = file.value(g.Name, t.keys[i], &found);
      if (found) t.texts[i] = v;  // both copies of a doubled key get it
    }
  }
}

}  // namespace

LanguageSettings& languageSettings() {
  static LanguageSettings s;
  return s;
}

std::vector<LanguageCatalogEntry>& AvailableLanguages() {
  static std::vector<LanguageCatalogEntry> list;
  return list;
}

// Parsed on the first call and kept. The LanguageInfo group is left out, as are lines before the
// first group.
const std::vector<CatalogGroup>& BuiltinCatalog() {
  static const std::vector<CatalogGroup> groups = [] {
    std::vector<CatalogGroup> out;
    std::string bytes(reinterpret_cast<const char*>(kEnglishCatalog), kEnglishCatalogSize);
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    bool skip = true;
    for (QStringView raw : QStringView(text).tokenize(u'\n')) {
      QString line = trimBlanks(raw);
      if (line.isEmpty() || line.startsWith(';')) continue;
      if (line.startsWith('[')) {
        // Without a closing bracket the rest of the line is the name.
        QString name = line.mid(1, line.indexOf(']') < 0 ? -1 : line.indexOf(']') - 1);
        skip = name.compare("LanguageInfo", Qt::CaseInsensitive) == 0;
        if (!skip) out.push_back({name, {}});
        continue;
      }
      qsizetype eq = line.indexOf('=');
      if (skip || eq < 0 || out.empty()) continue;
      // Split at the first equals sign, so "A = b=c" is key "A" with text "b=c".
      out.back().pairs.emplace_back(trimBlanks(QStringView(line).left(eq)), trimBlanks(QStringView(line).mid(eq + 1)));
    }
    return out;
  }();
  return groups;
}

// On a failed read the groups from an earlier load stay as they were.
bool CatalogFile::load(const QString& path) {
  std::string bytes;
  if (!tw::os::readFile(path.toStdString(), bytes)) return false;
  parse(bytes);
  return true;
}

void CatalogFile::parse(const std::string& raw) {
  groups_.clear();
  std::string_view bytes(raw);
  // With or without the mark, the text is UTF-8; other bytes are read as Windows-1252.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  QString text = QString::fromStdString(tw::os::lenientUtf8(bytes));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
  int current = -1;
  for (QStringView raw : QStringView(text).tokenize(u'\n')) {
    QString line = trimBlanks(raw);
    if (line.isEmpty() || line.startsWith(';')) continue;
    if (line.startsWith('[')) {
      qsizetype end = line.indexOf(']');
      QString name = (end < 0 ? line.mid(1) : line.mid(1, end - 1)).toUpper();
      // A group header met again continues the earlier group, so its pairs end up in one list.
      current = -1;
      for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i].first == name) current = int(i);
      if (current < 0) {
        groups_.push_back({name, {}});
        current = int(groups_.size()) - 1;
      }
      continue;
    }
    qsizetype eq = line.indexOf('=');
    if (current < 0 || eq < 0) continue;
    groups_[current].second.emplace_back(trimBlanks(QStringView(line).left(eq)).toUpper(), trimBlanks(QStringView(line).mid(eq + 1)));
  }
}

bool CatalogFile::hasGroup(const QString& group) const {
  QString g = group.toUpper();
  return std::any_of(groups_.begin(), groups_.end(), [&](const auto& x) { return x.first == g; });
}

// Of a doubled key the first one counts. The found flag tells an empty text from a missing key, as
// both return an empty string.
QString CatalogFile::value(const QString& group, const QString& key, bool* found) const {
  QString g = group.toUpper(), k = key.toUpper();
  for (const auto& [name, pairs] : groups_) {
    if (name != g) continue;
    for (const auto& [pk, pv] : pairs)
      if (pk == k) {
        if (found) *found = true;
        return pv;
      }
  }
  if (found) *found = false;
  return {};
}

void LoadLanguage() {
  buildTables();
  LanguageSettings& s = languageSettings();
  if (s.currentLanguage != QLatin1String("English")) {
    // Puts the remembered file on the list, so the language can be found without searching the
    // folders.
    if (!s.languageFile.isEmpty()) ReadCatalogInfo(s.languageFile);
    const LanguageCatalogEntry* entry = findLanguage(s.currentLanguage);
    if (!entry) {
      // The scan clears the list, so the entry has to be looked up afresh.
      ScanLanguageCatalogs();
      entry = findLanguage(s.currentLanguage);
    }
    if (entry) {
      s.languageFile = entry->FileName;
      overlay(entry->FileName);
    } else {
      reportMissing(s.currentLanguage);
      // Falls back for good: the setting now says English, and the next load does not report the
      // language again.
      s.currentLanguage = QStringLiteral("English");
    }
  }
  BuildKeyNameTable();
}

QString Language(const QString& group, const QString& key) {
  ensureLoaded();
  Tables& t = tables();
  QString g = group.toUpper(), k = key.toUpper();
  QString result = kStringNotFound;
  // Calls often stay in one group, so the last one is tried before the search. The index is
  // checked against the table first, as it outlives a reload.
  if (t.current <= 0 || t.current >= int(t.groups.size()) || t.groups[t.current].Name != g) {
    t.current = 0;
    for (size_t i = 1; i < t.groups.size(); ++i)
      if (t.groups[i].Name == g) {
        t.current = int(i);
        break;
      }
  }
  if (t.current != 0 && !k.isEmpty() && k[0].unicode() < 256) {
    const LanguageGroup& lg = t.groups[t.current];
    // Starts at the first key with the same initial; index 0 means there is none. The sorted order
    // allows an early end: looking for OLD among OK, OPEN and SAVE passes OK and stops at OPEN.
    for (int i = lg.FirstKeyByChar[k[0].unicode()]; i != 0 && i <= lg.LastKey; ++i) {
      int c = QStringView(k).compare(QStringView(t.keys[i]), Qt::CaseSensitive);
      if (c == 0) {
        result = t.texts[i];
        break;
      }
      if (c < 0) break;
    }
  }
  return expandNewlines(result);
}

// The value goes in after the line breaks were expanded, so a "%newline%" inside it stays as it
// is.
QString LanguagePattern(const QString& group, const QString& key, const QString& token, const QString& value) {
  return Language(group, key).replace(token, value, Qt::CaseInsensitive);
}

// The reference is to one shared string, which the next call overwrites.
const QString& LanguageToGlobal(const QString& group, const QString& key) {
  tables().global = Language(group, key);
  return tables().global;
}

void ScanLanguageCatalogs() {
  auto& list = AvailableLanguages();
  list.clear();
  // English has no file; its name here is a placeholder. LoadLanguage does not look it up, as the
  // built-in texts serve it.
  list.push_back({"English", "-------", buildDate(), "Tarnwick Team", "support@tarnwick.invalid"});
  std::string folder = languageSettings().installationFolder.toStdString();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  folder += "catalogs/";
  std::vector<tw::os::FolderEntry> entries;
  if (!tw::os::listFolder(folder, entries)) return;
  auto isCatalog = [](const tw::os::FolderEntry& e) {
    // The ending has 8 characters, so a file named just ".catalog" does not count.
    return !e.isFolder && e.name.size() > 8 && e.name.compare(e.name.size() - 8, 8, ".catalog") == 0;
  };
  for (const auto& e : entries)
    if (isCatalog(e)) ReadCatalogInfo(QString::fromStdString(folder + e.name));
  // Goes one folder deep and no further. Files directly in the catalogs folder were added before,
  // so they win if a language occurs twice.
  for (const auto& sub : entries) {
    if (!sub.isFolder) continue;
    std::vector<tw::os::FolderEntry> inner;
    if (!tw::os::listFolder(folder + sub.name, inner)) continue;
    for (const auto& e : inner)
      if (isCatalog(e)) ReadCatalogInfo(QString::fromStdString(folder + sub.name + '/' + e.name));
  }
}

// Adds the file to the list only if its LanguageInfo group has the expected Application mark and
// names a language other than English, which is built in.
void ReadCatalogInfo(const QString& path) {
  CatalogFile file;
  if (!file.load(path)) return;
  bool found = false;
  if (file.value("LanguageInfo", "Application", &found) != QLatin1String("ZI_DUD") || !found) return;
  QString language = file.value("LanguageInfo", "Language");
  if (language.isEmpty() || language.toUpper() == QLatin1String("ENGLISH")) return;
  auto field = [&](const char* key) {
    bool has = false;
    QString v = file.value("LanguageInfo", key, &has);
    // A missing field shows as "-", while one that is there but empty stays empty.
    return has ? v : QStringLiteral("-");
  };
  AvailableLanguages().push_back({language, path, field("LastUpdated"), field("Creator"), field("Email")});
}

// Pairs key names with virtual key codes. Digits, letters and F1 to F24 are the same in every
// language; the rest comes from the Shortcuts group.
void BuildKeyNameTable() {
  auto& names = tables().keyNames;
  names.clear();
  for (int i = 0; i <= 9; ++i) names.emplace_back(QString::number(i), 0x30 + i);
  for (int i = 0; i < 26; ++i) names.emplace_back(QString(QChar('A' + i)), 0x41 + i);
  for (int i = 1; i <= 24; ++i) names.emplace_back("F" + QString::number(i), 0x70 + i - 1);
  QString numpad = Language("Shortcuts", "Numpad");
  for (int i = 0; i <= 9; ++i) names.emplace_back(numpad + ' ' + QString::number(i), 0x60 + i);
  static constexpr int codes[] = {0x08, 0x09, 0x0C, 0x0D, 0x12, 0x13, 0x2A, 0x14, 0x1B, 0x20, 0x21, 0x22, 0x23,
                                  0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x5B, 0x5C,
                                  0x5D, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x90, 0x91, 0xBB, 0xBD};
  static_assert(std::size(codes) == 37);
  // The order of codes is tied to the catalog's numbering: 0x08 takes its name from Key71 and the
  // last, 0xBD, from Key107. A code moved in the array would get another key's name.
  for (int i = 0; i < 37; ++i) names.emplace_back(Language("Shortcuts", "Key" + QString::number(71 + i)), codes[i]);
}

QString KeyName(int virtualKey) {
  ensureLoaded();
  for (const auto& [name, code] : tables().keyNames)
    if (code == virtualKey) return name;
  return {};
}

QString ShortcutDisplayText(int key) {
  // Both values stand for no shortcut; -1 has each modifier bit set and would otherwise show all
  // three.
  if (key == 0 || key == -1) return {};
  QStringList parts;
  if (key & 0x20000) parts << Language("Shortcuts", "Control");
  if (key & 0x40000) parts << Language("Shortcuts", "Alt");
  if (key & 0x10000) parts << Language("Shortcuts", "Shift");
  // The low 16 bits are the key, the bits above it the modifiers: 0x30053 gives the texts for
  // Control and Shift and then "S", joined by plus signs.
  parts << KeyName(key & 0xFFFF);
  return parts.join('+');
}

}  // namespace tw::ide
