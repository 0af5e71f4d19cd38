// The state of one running line scan, shared by the scanner and its readers.
#pragma once
#include "scanner.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tw::ide {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Digits, ASCII letters and "_": the identifier bytes that the scanner compares.
inline constexpr std::array<bool, 256> kIdentBytes = [] {
  std::array<bool, 256> t{};
  for (int u = 0; u < 256; ++u) t[std::size_t(u)] = (u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') || u == '_';
  return t;
}();
inline bool IsIdentByte(char c) { return kIdentBytes[static_cast<unsigned char>(c)]; }
inline char LowerByte(char c) { return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c; }
inline char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? char(c & ~0x20) : c; }
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);

class ScanContext {
 public:
  ParserData* target = nullptr;
  int lineIndex = 0;
  const char* lineStart = nullptr;
  const char* textEnd = nullptr;
  int encoding = 0;
  int noItems = 0;
  std::vector<std::pair<int, const char*>> positionStack;
  int inImport = 0;
  int lastLine = 0;  // items never go past the scanned range
  bool folding = false;

  void Push() {
    positionStack.emplace_back(lineIndex, lineStart);
    noItems = 1;
  }
  void Pop() {
    if (positionStack.empty()) return;
    lineIndex = positionStack.back().first;
    lineStart = positionStack.back().second;
    positionStack.pop_back();
    if (positionStack.empty()) noItems = 0;
  }
  // Steps over the line break at p (CR LF as one) and starts the next line.
  void NextLine(const char*& p) {
    if (*p == '\r' && p[1] == '\n') p += 2;
    else ++p;
    if (lineIndex < lastLine) {
      ++lineIndex;
      target->SourceItemArray[std::size_t(lineIndex)].ImportAtStart = inImport != 0;
    }
    lineStart = p;
  }
  SourceItem* Make(int kind, const char* at, int length) {
    return NewSourceItem(*this, kind, lineIndex, int(at - lineStart), length);
  }
  SourceItem* MakeNoPosition(int kind) { return NewSourceItem(*this, kind, lineIndex, -1, -1); }
  PooledText Text(std::string_view s) { return target->Store->Text(s); }
};

// Reads "name ::" at p: the module name, p past "::" and the blanks after it; else "" and p stays.
std::string ReadQualifier(const char*& p);
void ScanComment(const char*& p, ScanContext& scan);
void ScanIdentifier(const char*& p, ScanContext& scan, int inImport, std::string_view qualifier);
int ScanDeclarationList(const char*& p, ScanContext& scan, const std::string& defaultType, int scope, int mode);
// The keyword id (1..98) at p and its matched length (with a "$"), or 0.
int MatchKeyword(const char* p, int& length);
const std::string& KeywordLower(int id);
// The fold word tables of the settings: 1 start, 2 end, 0 none at p (with the word's length).
int MatchFoldWord(const char* p);
int KeywordFoldRole(int id);
// Whether the last ScanSourceLines ended inside an Import block.
extern int LastScanEndsInImport;
void RefreshFoldWords();

}  // namespace tw::ide
