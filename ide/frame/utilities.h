// Small helpers every IDE subsystem uses: paths, numbers, texts, the prefix tree and version
// texts. Paths are Linux paths: "/" separates, "\" read from a file is taken as "/", and
// names compare case-sensitively.
#pragma once
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace tw::ide {

// "\" becomes "/"; "/../" removes the folder before it ("" when there is none); "/./" and
// repeated "/" collapse. A trailing "/.." or "/." stays.
QString NormalizePath(const QString& path);
// A relative path is appended to the base folder; an absolute one stays.
QString ResolvePath(const QString& base, const QString& path);
// The path relative to the base ("../" per level up), or the path unchanged when the base
// lies 4 or more levels below the part they share.
QString CreateRelativePath(const QString& base, const QString& path);
bool IsSamePath(const QString& a, const QString& b);
bool CreateDirectoryPath(const QString& path);
// "\\" becomes "\" and "\n" becomes newline, up to the second-to-last character.
QString UnescapeText(const QString& text, const QString& newline);

// Drops every character but "1234567890+-$%.eE", then reads an integer ("$" hex, "%" binary).
int ParseNumber(const QString& text, int defaultValue);
QString FormatByteSize(std::int64_t bytes);
int UpperCaseChar(int character);
inline int Max(int a, int b) { return a > b ? a : b; }
QString YesOrEmpty(bool flag);
// The text as zero-terminated bytes, valid until the next call of the same function. The
// system code page is UTF-8, so both give UTF-8.
const char* ToAsciiBuffer(const QString& text);
const char* ToUtf8Buffer(const QString& text);
const std::uint16_t* FindInWordArray(const std::uint16_t* array, int count, std::uint16_t value);

// Where a window must move so that its title band stays on a screen; false when it may stay.
bool EnsureVisiblePosition(const QRect& window, const std::vector<QRect>& desktops, QPoint& moveTo);

// The compressed prefix tree of lower-case names with a 32-bit value each (0: none).
struct PrefixTreeNode {
  QString fragment;
  std::unique_ptr<PrefixTreeNode> child;
  std::unique_ptr<PrefixTreeNode> next;
  std::int32_t value = 0;
  ~PrefixTreeNode();  // iterative: long sibling chains must not recurse deeply
};
using PrefixTree = std::unique_ptr<PrefixTreeNode>;

void AddToPrefixTree(PrefixTree& tree, const QString& key, std::int32_t value);
const PrefixTreeNode* FindPrefixTreeNode(const PrefixTree& tree, const QString& key, bool exact);
std::int32_t PrefixTreeValue(const PrefixTree& tree, const QString& key);
void FreePrefixTree(PrefixTree& tree);

// major × 100 + minor of a version word: "4.00" 400, "4.1" 410, "10.00" 1000 ("10.00" must
// not fall below "4.1"); 0 when it is no version word.
int VersionNumberFromWord(const QString& word);

// A compiler's version line: "Tarnwick 4.10 BETA 2 (Linux - x64)".
struct VersionInfo {
  int version = 0;  // VersionNumberFromWord: "4.1" is 410
  int beta = 0;     // ALPHA n: n; BETA n: n * 256; a release 0xFFFF
  int os = 0;       // 1 Windows, 2 Linux, 4 MacOS, 3 other
  int cpu = 0;      // 2 x86, 4 x64, 3 PowerPC, 6 ARM64, 1 other
  int cBackend = 0;
};
bool ParseVersionString(const QString& text, VersionInfo& info);
enum VersionTest : int {
  SameOs = 1, SameVersion = 2, VersionAtLeast = 4, SameBeta = 8, BetaAtLeast = 16, SameCpu = 32,
};
bool CompareVersionStrings(const QString& a, const QString& b, int flags);

}  // namespace tw::ide
