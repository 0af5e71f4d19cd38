// The dialog description generator: one readable XML file per dialog in, the record bytes
// that the dialog engine reads out. No Qt: it runs at build time.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tw::dialoggen {

struct Record {
  int type = 0;
  int number = -1;
  int flags = 0;
  int minWidth = 0;
  int minHeight = 0;
  int hasText = 0;
  std::string name, text, group, key;  // UTF-8
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<Record> children;
  int line = 0;
};

struct Shortcut {
  int key = 0;
  int event = 0;
};

struct Description {
  int number = 0;  // the description's number, by which the program picks it
  Record window;
  std::vector<Shortcut> shortcuts;
};

// Answers whether the catalog holds group:key (case-insensitive, as the catalog reads).
using CatalogCheck = std::function<bool(const std::string& group, const std::string& key)>;

// Reads [Group] and Key = text lines of a catalog file; false when it cannot be read.
bool LoadCatalogKeys(const std::string& path, CatalogCheck& check);

// Window and gadget names ("#WINDOW_Main") and their numbers.
using NumberNames = std::map<std::string, int>;

// Reads the TW_NUMBER(value, identifier) lines of a names file (comments and blank lines
// skipped); false with "file:line: message" in error.
bool LoadNumberNames(const std::string& text, const std::string& file, NumberNames& names, std::string& error);

// Parses one description; on a refusal returns false with "file:line: message" in error.
// names: a program's own names instead of the IDE's; such a program has no catalog, so
// lang is refused.
bool Compile(const std::string& xml, const std::string& file, const CatalogCheck& catalog, Description& out,
             std::string& error, const NumberNames* names = nullptr);

std::vector<std::uint8_t> Encode(const Description& d);
// The tree indented by two spaces a level, then one line per shortcut.
std::string Dump(const Description& d, const NumberNames* names = nullptr);
// The records below the window record (items and columns included).
int RecordCount(const Description& d);
// A C++ source that holds every description and the lookup by number.
std::string CppSource(const std::vector<Description>& all);

}  // namespace tw::dialoggen
