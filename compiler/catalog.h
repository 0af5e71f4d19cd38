// The compiler's message catalog: group/key text files that replace the built-in message
// texts for a language (/LANGUAGE).
#pragma once
#include <string>
#include <string_view>
#include <deque>
#include <vector>

namespace tw::compiler {

struct CatalogEntry {
  std::string key;
  std::string value;
};

struct CatalogGroup {
  std::string name;
  std::vector<CatalogEntry> loaded;
  std::vector<CatalogEntry> defaults;
};

struct Catalog {
  std::deque<CatalogGroup> groups;  // stable addresses while a file is parsed
  int cachedGroup = -1;  // the last group found
  bool defaultsBuilt = false;
};

Catalog& CompilerCatalog();

inline constexpr const char* kCatalogStringNotFound = "### String not found ###";
inline constexpr const char* kCatalogApplication = "QV_Compiler";

// Loads the catalog of `language` over the message texts; 1 when a catalog was read.
int LoadCompilerCatalog(const std::string& language);
// 1 when the file's LanguageInfo names the language and the compiler; the file is then parsed.
int LoadCatalogIfMatching(const std::string& file, const std::string& language);
// Searches folder and its subfolders in listing order; 1 at the first match.
int FindCatalogFile(const std::string& folder, const std::string& language, int depth = 0);
void ParseCatalogText(std::string_view text);
CatalogGroup* FindOrAddCatalogGroup(const std::string& name);
std::string CatalogString(const std::string& group, int number);

// The parts of one catalog line; false when the line is none of its kind.
bool ParseCatalogGroupLine(std::string_view line, std::string& name);
bool ParseCatalogKeyValue(std::string_view line, std::string& key, std::string& value);

}  // namespace tw::compiler
