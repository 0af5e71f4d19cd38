/*
 * Reads message catalogs, text files of [group] lines and key=value lines, and puts their texts
 * over the compiler's built-in messages. LoadCompilerCatalog first keeps the built-in texts as
 * defaults, then tries one fixed path for the language and after that the whole catalogs folder
 * tree. A file is taken when its LanguageInfo group names both the language and the compiler; its
 * groups then go into the shared gCatalog. CatalogString answers from there, and its answers are
 * written back as the message texts.
 */
#include "catalog.h"

#include <string>

#include "messages.h"
#include "os/files.h"

namespace tw::compiler {

namespace {
Catalog gCatalog;

constexpr std::size_t kCatalogReadMax = 199;
constexpr std::size_t kCatalogInfoValueMax = 99;
constexpr int kMaxCatalogFolderDepth = 32;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Folds ASCII letters alone; other bytes, such as those of accented UTF-8 letters, must be equal.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Calls f for every line; lines end at CR, LF or CR LF.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    f(text.substr(start, end - start));
    // CR LF counts as one line end, so "a\r\n\nb" gives "a", "" and "b". A line end at the very
    // end of the text adds no empty line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

std::string_view SkipByteOrderMark(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

bool IsLanguageInfo(std::string_view name) { return EqualsNoCase(name, "LanguageInfo"); }
}  // namespace

Catalog& CompilerCatalog() { return gCatalog; }

// The closing bracket may be missing and text after it is ignored: "[ Menu ] x" and "[Menu" both
// give "Menu". An empty name is refused, and name is written only on success.
bool ParseCatalogGroupLine(std::string_view line, std::string& name) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i == line.size() || line[i] != '[') return false;
  ++i;
  while (i < line.size() && line[i] == ' ') ++i;
  std::size_t end = line.find(']', i);
  std::string_view found = TrimEnd(line.substr(i, end == std::string_view::npos ? end : end - i));
  if (found.empty()) return false;
  name.assign(found);
  return true;
}

// Splits at the first '=', so "Title = a = b" gives the key "Title" and the value "a = b". Lines
// that start with ';' or '[' are refused; an empty value is accepted.
bool ParseCatalogKeyValue(std::string_view line, std::string& key, std::string& value) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i == line.size() || line[i] == ';' || line[i] == '[') return false;
  std::size_t equals = line.find('=', i);
  if (equals == std::string_view::npos) return false;
  key.assign(TrimEnd(line.substr(i, equals - i)));
  std::size_t v = equals + 1;
  while (v < line.size() && IsBlank(line[v])) ++v;
  value.assign(TrimEnd(line.substr(v)));
  return true;
}

// Names match without regard to case, so a file's [errorcodes] lands in the same group as the
// built-in defaults.
CatalogGroup* FindOrAddCatalogGroup(const std::string& name) {
  for (CatalogGroup& g : gCatalog.groups)
    if (EqualsNoCase(g.name, name)) return &g;
  gCatalog.groups.push_back(CatalogGroup{name, {}, {}});
  return &gCatalog.groups.back();
}

void ParseCatalogText(std::string_view text) {
  text = SkipByteOrderMark(text);
  CatalogGroup* current = nullptr;
  std::string name, key, value;
  ForEachLine(text, [&](std::string_view line) {
    if (ParseCatalogGroupLine(line, name)) {
      if (IsLanguageInfo(name)) return;
      current = FindOrAddCatalogGroup(name);
      // A group given again replaces what it held.
      current->loaded.clear();
      return;
    }
    // Keys ahead of the first group have nowhere to go and are dropped. A repeated key is stored
    // twice, and CatalogString returns the first.
    if (current && ParseCatalogKeyValue(line, key, value)) current->loaded.push_back({key, value});
  });
  gCatalog.cachedGroup = -1;
}

// Goes over the text twice: this pass only reads LanguageInfo, and ParseCatalogText stores the
// groups afterwards. A file that does not match therefore leaves gCatalog untouched.
int LoadCatalogIfMatching(const std::string& file, const std::string& language) {
  std::string contents;
  if (!os::readFile(file, contents) || contents.empty()) return 0;
  // A byte-order mark would otherwise hide the LanguageInfo line from the check.
  std::string_view text = SkipByteOrderMark(contents);

  bool inInfo = false, found = false, done = false;
  std::string infoLanguage, infoApplication, name, key, value;
  ForEachLine(text, [&](std::string_view whole) {
    // The check reads in pieces of limited length; a longer line reads as several.
    for (std::size_t at = 0; !done && (at < whole.size() || at == 0); at += kCatalogReadMax) {
      // A line of 450 characters is read as pieces of 199, 199 and 52, and each piece is tested as
      // a line of its own.
      std::string_view line = whole.substr(at, kCatalogReadMax);
      if (ParseCatalogGroupLine(line, name)) {
        // The next group line closes LanguageInfo. ForEachLine still visits the remaining lines,
        // but done keeps the loop above from reading them.
        if (inInfo) done = true;
        else if (IsLanguageInfo(name)) inInfo = found = true;
      } else if (inInfo && ParseCatalogKeyValue(line, key, value)) {
        if (value.size() > kCatalogInfoValueMax) value.resize(kCatalogInfoValueMax);
        if (EqualsNoCase(key, "Language")) infoLanguage = value;
        else if (EqualsNoCase(key, "Application")) infoApplication = value;
      }
      if (whole.empty()) break;
    }
  });
  if (!found || !EqualsNoCase(infoLanguage, language) ||
      !EqualsNoCase(infoApplication, kCatalogApplication))
    return 0;
  ParseCatalogText(text);
  return 1;
}

// The outer call has depth 0, so folders down to 32 levels below the start are listed. Each plain
// file met is opened and checked, whatever its name.
int FindCatalogFile(const std::string& folder, const std::string& language, int depth) {
  if (depth > kMaxCatalogFolderDepth) return 0;
  std::vector<os::FolderEntry> entries;
  // A folder that cannot be listed counts as holding no match, and the caller goes on with its
  // next entry.
  if (!os::listFolder(folder, entries)) return 0;
  std::string base = folder;
  if (base.empty() || base.back() != '/') base += '/';
  for (const os::FolderEntry& entry : entries) {
    std::string path = base + entry.name;
    if (entry.isFolder) {
      // Linked folders could lead back into the tree.
      if (!entry.isLink && FindCatalogFile(path, language, depth + 1)) return 1;
    } else if (LoadCatalogIfMatching(path, language)) {
      return 1;
    }
  }
  return 0;
}

std::string CatalogString(const std::string& group, int number) {
  CatalogGroup* g = nullptr;
  int cached = gCatalog.cachedGroup;
  // The name is compared again, so an index that belongs to another group costs a search but gives
  // no wrong text.
  if (cached >= 0 && cached < int(gCatalog.groups.size()) && EqualsNoCase(gCatalog.groups[cached].name, group)) {
    g = &gCatalog.groups[cached];
  } else {
    for (std::size_t i = 0; i < gCatalog.groups.size(); ++i) {
      if (EqualsNoCase(gCatalog.groups[i].name, group)) {
        g = &gCatalog.groups[i];
        gCatalog.cachedGroup = int(i);
        break;
      }
    }
  }
  if (!g) return kCatalogStringNotFound;
  std::string key = std::to_string(number);
  // Loaded entries come first, so a message missing from the catalog still gets its built-in text.
  // Keys are compared as text: number 12 finds "12" but not "012".
  for (const auto* entries : {&g->loaded, &g->defaults})
    for (const CatalogEntry& e : *entries)
      if (EqualsNoCase(e.key, key)) return e.value;
  return kCatalogStringNotFound;
}

int LoadCompilerCatalog(const std::string& language) {
  if (!gCatalog.defaultsBuilt) {
    // Set once, so a second /LANGUAGE neither adds the defaults again nor takes the first
    // catalog's texts for them.
    gCatalog.defaultsBuilt = true;
    CatalogGroup* codes = FindOrAddCatalogGroup("ErrorCodes");
    for (int n = 1; n < kMessageCount; ++n) codes->defaults.push_back({std::to_string(n), MessageText(n)});
  }
  const std::string& home = gState.paths.home;
  // home is joined as it stands, so it has to bring its own separator at the end.
  std::string catalogs = home + "catalogs/";
  if (!LoadCatalogIfMatching(catalogs + language + "/compiler.catalog", language) &&
      !FindCatalogFile(catalogs, language))
    return 0;
  // Writes each number, also those the file leaves out, so a message missing from a second
  // catalog's ErrorCodes returns to the built-in text.
  for (int n = 1; n < kMessageCount; ++n) SetMessageText(n, CatalogString("ErrorCodes", n).c_str());
  return 1;
}

}  // namespace tw::compiler
