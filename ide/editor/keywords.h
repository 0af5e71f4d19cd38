// The words that colouring, scanning, folding, indentation and completion recognise: the
// built-in keywords, block partners, fold words, custom keywords, assembler mnemonics and
// the identifier characters.
#pragma once
#include "editorsettings.h"
#include "utilities.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace tw::ide {

enum KeywordId : int {
  KeywordNone = 0,
#define KEYWORD(name, end, suffix) Keyword_##name,
#include "keywords.def"
#undef KEYWORD
  KeywordAfterLast
};
constexpr int kKeywordCount = KeywordAfterLast - 1;  // 98

struct KeywordTables {
  std::array<std::uint8_t, 65536> IdentifierCharTable{};
  // Indexed by keyword id, 0 unused.
  std::array<QString, kKeywordCount + 1> spelling, lowerSpelling, endKeyword, suffix;
  std::vector<std::int32_t> firstIndex = std::vector<std::int32_t>(65536, 0);
  PrefixTree keywordTree;

  // Row c of partners: the count of pairs with first id c, then their partner ids; openers
  // the same by partner. Each row has `columns` entries.
  std::vector<std::vector<int>> partners, openers;

  // Fold words, elements 1..count (element 0 unused), sorted ignoring case.
  std::vector<QString> StartWords, EndWords;
  std::vector<std::int32_t> startFirst = std::vector<std::int32_t>(65536, 0), startLast = std::vector<std::int32_t>(65536, 0);
  std::vector<std::int32_t> endFirst = std::vector<std::int32_t>(65536, 0), endLast = std::vector<std::int32_t>(65536, 0);
  std::array<int, kKeywordCount + 1> foldRole{};  // 1 start word, 2 end word
  bool endMacroIsEndWord = false;

  // Custom keywords, elements 1..n, sorted ignoring case; index by upper-case first character.
  std::vector<QString> customKeywords;
  std::vector<std::int32_t> customIndex = std::vector<std::int32_t>(65536, 0);

  // Assembler mnemonics, elements 1..n, upper case, sorted.
  std::vector<QString> mnemonics;
  PrefixTree mnemonicTree;
  std::vector<std::int32_t> mnemonicIndex = std::vector<std::int32_t>(65536, 0);

  // The spelling of the last successful lookup of each kind (case correction copies it).
  QString lastKeyword, lastCustomKeyword, lastMnemonic, lastConstant;
};

KeywordTables& keywordTables();

inline bool IsIdentifierChar(char16_t c) { return keywordTables().IdentifierCharTable[c] != 0; }
inline bool IsIdentifierByte(unsigned char c) { return keywordTables().IdentifierCharTable[c] != 0; }

void InitKeywordTables();
void BuildFoldingKeywordTables(const EditorSettings& settings);
void BuildCustomKeywordTable(const EditorSettings& settings);

// The keyword id (1..98) or 0. With both addresses (the word's line and the word itself in
// the raw text), Align and Extends count only inside a structure or interface head.
int FindKeyword(const QString& word, const char* lineStart = nullptr, const char* wordAddress = nullptr);
int FindCustomKeyword(const QString& word);
int FindAsmKeyword(const QString& word);
int FindApiFunction(const char* address, int length);
int FindCompilerConstant(const QString& text);
int IsNumberWord(const QString& word);
// At an identifier followed by "::": the module name, the address moved past "::" and the
// blanks after it. Otherwise "" and the address unchanged.
QString ReadModulePrefix(const char*& address);

// Every value of the prefix tree in walk order: a node, then its extensions, then its
// next sibling.
void CollectPrefixTreeValues(const PrefixTreeNode* node, std::vector<std::int32_t>& list);
void ListPrefixTreeValues(const PrefixTree& tree, std::vector<std::int32_t>& list);

// The editors' word characters: letters, digits, "_", the cleaned extra characters and
// U+00C0..U+00FF, as UTF-8. A blank result of cleaning falls back to "$#*%" and is stored.
QByteArray EditorWordChars(EditorSettings& settings);

}  // namespace tw::ide
