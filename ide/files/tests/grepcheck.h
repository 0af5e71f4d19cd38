// The line walk of find in files written once more over a whole buffer, plainly, so that the
// engine's block walk can be checked against it on any bytes. Shared by the tests and the
// fuzz target.
#pragma once
#include <string>
#include <vector>

#include "findinfiles.h"

namespace tw::ide::grepcheck {

// "line:text" for a hit, "@offset" for a binary match.
inline std::string Row(const GrepRow& r) {
  return r.binary ? "@" + std::to_string(r.offset) : std::to_string(r.line) + ":" + r.text;
}

inline std::string Join(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += (s.empty() ? "" : "|") + r;
  return s;
}

// The rows, as Row() gives them, of the word in the bytes (a file's whole content).
inline std::vector<std::string> WholeBufferSearch(const std::string& b, const std::string& word, const GrepOptions& o) {
  const auto fold = [&](char c) { return !o.caseSensitive && c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
  const auto brk = [](char c) { return c == '\r' || c == '\n'; };
  const auto ident = [&](char c) { return o.identifierBytes[(unsigned char)c]; };
  // Every byte-order mark a file may begin with is skipped (offsets count after it); the
  // four-byte ones before the two-byte ones they begin with.
  size_t mark = 0;
  for (const std::string m : {std::string("\xFF\xFE\0\0", 4), std::string("\0\0\xFE\xFF", 4), std::string("\xEF\xBB\xBF"),
                              std::string("\xFF\xFE"), std::string("\xFE\xFF")})
    if (!mark && b.starts_with(m)) mark = m.size();
  const size_t n = b.size();
  std::vector<std::string> rows;
  size_t pos = mark, lineStart = mark;
  long line = 1;
  int control = 0, inString = 0;
  bool escaped = false;
  const auto newLine = [&] { ++line, lineStart = pos, inString = 0, escaped = false; };
  size_t hitEnd = size_t(-1);  // a word that begins with a break gets one hit where a line ends
  while (pos < n) {
    bool match = pos != hitEnd && pos + word.size() <= n;
    for (size_t i = 0; match && i < word.size(); ++i) match = fold(b[pos + i]) == fold(word[i]);
    if (match && o.wholeWord)
      match = !(pos > lineStart && ident(b[pos - 1])) && !(pos + word.size() < n && ident(b[pos + word.size()]));
    if (match) {
      if (control > 10) {
        rows.push_back("@" + std::to_string(pos - mark));
        ++pos;
      } else {
        while (pos < n && !brk(b[pos])) ++pos;
        std::string text;
        for (size_t i = lineStart; i < pos; ++i) text += b[i] == '\t' ? std::string("  ") : std::string(1, b[i]);
        rows.push_back(std::to_string(line) + ":" + text);
        hitEnd = pos;
      }
      continue;
    }
    const char c = b[pos];
    const bool next = pos + 1 < n && b[pos + 1] == '"';
    if (inString && !brk(c)) {
      if (escaped) escaped = false;
      else if (inString == 2 && c == '\\') escaped = true;
      else if (c == '"') inString = 0;
      if ((unsigned char)c < 32 && c != '\t') ++control;
      ++pos;
    } else if (control < 10 && o.noComments && c == ';') {
      while (pos < n && !brk(b[pos])) ++pos;
    } else if (control < 10 && o.noStrings && c == '"') {
      for (++pos; pos < n && b[pos] != '"' && !brk(b[pos]);) ++pos;
      if (pos < n && b[pos] == '"') ++pos;
    } else if (o.noStrings && c == '~' && next) {
      for (pos += 2; pos < n && !brk(b[pos]);) {
        const char s = b[pos++];
        if (s == '"') break;
        if (s == '\\' && pos < n && !brk(b[pos])) ++pos;
      }
    } else if (control < 10 && o.noComments && c == '"') {
      inString = 1, ++pos;
    } else if (control < 10 && o.noComments && c == '~' && next) {
      inString = 2, pos += 2;
    } else if (c == '\r') {
      ++pos;
      if (pos < n && b[pos] == '\n') ++pos;
      newLine();
    } else if (c == '\n') {
      ++pos;
      newLine();
    } else {
      if ((unsigned char)c < 32 && c != '\t') ++control;
      ++pos;
    }
  }
  return rows;
}

}  // namespace tw::ide::grepcheck
