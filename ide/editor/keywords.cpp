/*
 * Builds the editor's word tables and answers whether a word is a keyword, a custom keyword or an
 * assembler mnemonic. The tables live in one shared object: InitKeywordTables fills the fixed
 * ones, BuildCustomKeywordTable runs it and adds the user's words, and BuildFoldingKeywordTables
 * relies on its result because it calls FindKeyword. The word lists start at element 1, so index 0
 * can mean "not found". A lookup jumps to the first entry with the word's first character and
 * scans on until it passes the place where the word would stand.
 */
#include "keywords.h"

#include "scanreaders.h"

#include <QFile>
#include <algorithm>

namespace tw::ide {

extern const unsigned char kAsmMnemonics[];
extern const std::size_t kAsmMnemonicsSize;

namespace {

struct KeywordRecord {
  const char16_t* spelling;
  const char16_t* end;
  const char16_t* suffix;
};

// A keyword's id is its row here plus one and has to agree with its Keyword_ constant. Rows must
// be sorted by lower-case spelling, because FindKeyword stops at the first one that sorts after
// the word.
constexpr KeywordRecord kKeywords[] = {
#define KEYWORD(name, end, suffix) {u## #name, u"" end, u"" suffix},
#include "keywords.def"
#undef KEYWORD
};
static_assert(std::size(kKeywords) == 98);

struct PartnerPair {
  int keyword, partner;
};

constexpr PartnerPair kBlockPartners[] = {
#define BLOCK_PARTNER(a, b) {Keyword_##a, Keyword_##b},
#include "blockpartners.def"
#undef BLOCK_PARTNER
};
static_assert(std::size(kBlockPartners) == 50);

bool lessIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

// One array of words (elements 1..n) sorted ignoring case, with the ranges of their first
// characters for the lower- and upper-case forms.
void buildFoldWords(const QStringList& words, std::vector<QString>& array, std::vector<std::int32_t>& first,
                    std::vector<std::int32_t>& last, int role, KeywordTables& t) {
  // Sorting puts words with the same first character together, so one range describes them. For
  // "For", "If" and "Import", elements 1 to 3, 'f' gets first 1 and last 1, and 'i' gets first 2
  // and last 3. A 0 in first means that no word starts with the character.
  array.assign(1, QString());
  for (const QString& w : words) array.push_back(w);
  std::sort(array.begin() + 1, array.end(), lessIgnoringCase);
  std::fill(first.begin(), first.begin() + 256, 0);
  const int count = int(array.size()) - 1;
  QChar open;
  for (int i = 1; i <= count; ++i) {
    const QString& w = array[size_t(i)];
    if (w.isEmpty()) continue;
    const QChar c = w[0].toLower();
    if (c != open) {
      // A range is closed when the next character begins, one element back; the last range is
      // closed after the loop.
      if (!open.isNull()) last[open.unicode()] = last[open.toUpper().unicode()] = i - 1;
      first[c.unicode()] = first[c.toUpper().unicode()] = i;
      open = c;
    }
    // The end words are built after the start words, so a keyword in both lists ends up with role
    // 2.
    if (int id = FindKeyword(w)) t.foldRole[size_t(id)] = role;
    if (role == 2 && w.toUpper() == "ENDMACRO") t.endMacroIsEndWord = true;
  }
  if (!open.isNull()) last[open.unicode()] = last[open.toUpper().unicode()] = count;
}

// A custom keyword cleaned: tabs removed, blanks trimmed; empty when a character is neither an
// identifier character nor "*" nor "$".
QString cleanCustomWord(QString w) {
  // One unfit character drops the whole word: "my word" becomes empty because of its inner blank,
  // while a tab inside a word just vanishes and joins its parts.
  w.remove('\t');
  w = w.trimmed();
  for (QChar c : w)
    if (!IsIdentifierChar(c.unicode()) && c != '*' && c != '$') return {};
  return w;
}

}  // namespace

KeywordTables& keywordTables() {
  static KeywordTables tables;
  return tables;
}

// Can run again: the trees are freed and the index tables cleared before they are refilled.
void InitKeywordTables() {
  KeywordTables& t = keywordTables();
  t.IdentifierCharTable.fill(0);
  for (char16_t c = '0'; c <= '9'; ++c) t.IdentifierCharTable[c] = 1;
  for (char16_t c = 'A'; c <= 'Z'; ++c) t.IdentifierCharTable[c] = t.IdentifierCharTable[c + 32] = 1;
  t.IdentifierCharTable['_'] = 1;

  FreePrefixTree(t.keywordTree);
  std::fill(t.firstIndex.begin(), t.firstIndex.end(), 0);
  QChar previous;
  for (int id = 1; id <= kKeywordCount; ++id) {
    const KeywordRecord& r = kKeywords[id - 1];
    t.spelling[size_t(id)] = QString::fromUtf16(r.spelling);
    t.lowerSpelling[size_t(id)] = t.spelling[size_t(id)].toLower();
    t.endKeyword[size_t(id)] = QString::fromUtf16(r.end);
    t.suffix[size_t(id)] = QString::fromUtf16(r.suffix);
    AddToPrefixTree(t.keywordTree, t.spelling[size_t(id)], id);
    const QChar c = t.lowerSpelling[size_t(id)][0];
    // Only the first id of each letter is noted, which is enough because the rows are sorted.
    if (c != previous) t.firstIndex[c.unicode()] = id;
    previous = c;
  }
  for (char16_t c = 'a'; c <= 'z'; ++c) t.firstIndex[c - 32] = t.firstIndex[c];

  FreePrefixTree(t.mnemonicTree);
  std::fill(t.mnemonicIndex.begin(), t.mnemonicIndex.end(), 0);
  t.mnemonics.assign(1, QString());
  const QString data = QString::fromUtf8(reinterpret_cast<const char*>(kAsmMnemonics), qsizetype(kAsmMnemonicsSize));
  previous = QChar();
  for (const QString& line : data.split('\n')) {
    const QString m = line.trimmed().toUpper();
    if (m.isEmpty()) continue;
    t.mnemonics.push_back(m);
    const int index = int(t.mnemonics.size()) - 1;
    AddToPrefixTree(t.mnemonicTree, m, index);
    // As with the keywords, the list has to be sorted; a letter that came back later would
    // overwrite its first index and hide the earlier group.
    if (m[0] != previous) t.mnemonicIndex[m[0].unicode()] = index;
    previous = m[0];
  }
  for (char16_t c = 'A'; c <= 'Z'; ++c) t.mnemonicIndex[c + 32] = t.mnemonicIndex[c];
}

void BuildFoldingKeywordTables(const EditorSettings& settings) {
  KeywordTables& t = keywordTables();
  // The partner tables depend only on constant data, so they are filled once; the fold words below
  // follow the settings and are rebuilt on each call.
  if (t.partners.empty()) {
    std::vector<std::vector<int>> byKeyword(kKeywordCount + 1), byPartner(kKeywordCount + 1);
    for (const PartnerPair& p : kBlockPartners) {
      byKeyword[size_t(p.keyword)].push_back(p.partner);
      byPartner[size_t(p.partner)].push_back(p.keyword);
    }
    auto fill = [](const std::vector<std::vector<int>>& rows, std::vector<std::vector<int>>& out) {
      // Rows get one common width: the count in element 0, then the ids, then zeros. With a widest
      // row of 3, the partners 7 and 9 are stored as 2, 7, 9, 0.
      size_t widest = 0;
      for (auto& r : rows) widest = std::max(widest, r.size());
      out.assign(rows.size(), std::vector<int>(widest + 1, 0));
      for (size_t i = 0; i < rows.size(); ++i) {
        out[i][0] = int(rows[i].size());
        std::copy(rows[i].begin(), rows[i].end(), out[i].begin() + 1);
      }
    };
    fill(byKeyword, t.partners);
    fill(byPartner, t.openers);
  }
  t.endMacroIsEndWord = false;
  t.foldRole.fill(0);
  buildFoldWords(settings.StartWords, t.StartWords, t.startFirst, t.startLast, 1, t);
  buildFoldWords(settings.EndWords, t.EndWords, t.endFirst, t.endLast, 2, t);
}

// Rebuilds the fixed tables too, then merges the words from the settings with those from the file,
// one per line. Duplicates stay in the list, and FindCustomKeyword returns the first of them.
void BuildCustomKeywordTable(const EditorSettings& settings) {
  InitKeywordTables();
  KeywordTables& t = keywordTables();
  QStringList words;
  auto collect = [&words](const QString& raw) {
    QString w = cleanCustomWord(raw);
    if (!w.isEmpty()) words << w;
  };
  for (const QString& w : settings.CustomKeywords) collect(w);
  if (!settings.CustomKeywordFile.isEmpty()) {
    QFile f(settings.CustomKeywordFile);
    // A file of 50000 bytes or more, or one that cannot be opened, is passed over; the words from
    // the settings still count.
    if (f.size() < 50000 && f.open(QIODevice::ReadOnly)) {
      QByteArray bytes = f.read(50000);
      // A UTF-8 byte order mark would otherwise stick to the first word and get it rejected.
      if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
      for (const QByteArray& line : bytes.split('\n')) collect(QString::fromUtf8(line).remove('\r'));
    }
  }
  std::sort(words.begin(), words.end(), lessIgnoringCase);
  t.customKeywords.assign(1, QString());
  std::fill(t.customIndex.begin(), t.customIndex.begin() + 256, 0);
  QChar previous;
  for (const QString& w : words) {
    t.customKeywords.push_back(w);
    const QChar c = w[0].toUpper();
    if (c != previous) t.customIndex[c.unicode()] = int(t.customKeywords.size()) - 1;
    previous = c;
  }
}

// Returns the id or 0, ignoring case and one trailing "$". On a match lastKeyword holds the
// table's spelling, with the "$" put back.
int FindKeyword(const QString& word, const char* lineStart, const char* wordAddress) {
  KeywordTables& t = keywordTables();
  QString w = word;
  const bool dollar = w.endsWith('$');
  if (dollar) w.chop(1);
  if (w.isEmpty()) return 0;
  w = w.toLower();
  int result = 0;
  for (int id = t.firstIndex[w[0].unicode()]; id && id <= kKeywordCount; ++id) {
    const int order = w.compare(t.lowerSpelling[size_t(id)]);
    if (order < 0) break;
    if (order == 0) {
      result = id;
      t.lastKeyword = t.spelling[size_t(id)];
      break;
    }
  }
  if (result && dollar) t.lastKeyword += '$';
  // Align and Extends are keywords only in the head of a structure. This is checked only when both
  // addresses are given; without them the word alone decides.
  if ((result == Keyword_Align || result == Keyword_Extends) && lineStart && wordAddress &&
      !IsStructureHeadKeyword(result, lineStart, wordAddress))
    return 0;
  return result;
}

int FindCustomKeyword(const QString& word) {
  KeywordTables& t = keywordTables();
  if (word.isEmpty()) return 0;
  const int n = int(t.customKeywords.size()) - 1;
  for (int i = t.customIndex[word[0].toUpper().unicode()]; i && i <= n; ++i) {
    const int order = t.customKeywords[size_t(i)].compare(word, Qt::CaseInsensitive);
    if (order > 0) break;
    if (order == 0) {
      t.lastCustomKeyword = t.customKeywords[size_t(i)];
      return i;
    }
  }
  return 0;
}

int FindAsmKeyword(const QString& word) {
  KeywordTables& t = keywordTables();
  if (word.isEmpty()) return 0;
  const QString w = word.toUpper();
  const int n = int(t.mnemonics.size()) - 1;
  for (int i = t.mnemonicIndex[w[0].unicode()]; i && i <= n; ++i) {
    const int order = w.compare(t.mnemonics[size_t(i)]);
    if (order < 0) break;
    if (order == 0) {
      t.lastMnemonic = t.mnemonics[size_t(i)];
      return i;
    }
  }
  return 0;
}

// Names of one or two characters, or without a trailing underscore, give -1 without a search. The
// length test comes first and keeps the index from going below 0.
int FindApiFunction(const char* address, int length) {
  if (length <= 2 || address[length - 1] != '_') return -1;
  return compilerLists().FindApiFunction(address, length);
}

int FindCompilerConstant(const QString& text) { return compilerLists().FindCompilerConstant(text); }

// Accepts digits, signs and the exponent letter, so "1e-5" passes, but a word starting with E does
// not. It does not check their order, and an empty word gives 1.
int IsNumberWord(const QString& word) {
  if (!word.isEmpty() && word[0].toUpper() == 'E') return 0;
  for (QChar c : word)
    if (!c.isDigit() && c != 'e' && c != 'E' && c != '-' && c != '+') return 0;
  return 1;
}

// Reads a name followed by "::", with blanks or tabs allowed on both sides: "Foo :: Bar" returns
// "Foo" and leaves address at "Bar". Without the "::" the result is empty and address does not
// move. The text must end with a null byte.
QString ReadModulePrefix(const char*& address) {
  const char* p = address;
  if (!IsIdentifierByte(static_cast<unsigned char>(*p))) return {};
  const char* start = p;
  while (IsIdentifierByte(static_cast<unsigned char>(*p))) ++p;
  QString word = QString::fromUtf8(start, p - start);
  while (*p == ' ' || *p == '\t') ++p;
  if (p[0] != ':' || p[1] != ':') return {};
  p += 2;
  while (*p == ' ' || *p == '\t') ++p;
  address = p;
  return word;
}

void CollectPrefixTreeValues(const PrefixTreeNode* node, std::vector<std::int32_t>& list) {
  // An explicit stack: the walk's depth follows the key lengths, not the call stack.
  std::vector<const PrefixTreeNode*> pending;
  if (node) pending.push_back(node);
  while (!pending.empty()) {
    const PrefixTreeNode* n = pending.back();
    pending.pop_back();
    if (n->value) list.push_back(n->value);
    // next is pushed before child, so the child is taken first: a key's value comes before those
    // of longer keys that begin with it, and these before its siblings. A value of 0 marks a node
    // where no key ends.
    if (n->next) pending.push_back(n->next.get());
    if (n->child) pending.push_back(n->child.get());
  }
}

void ListPrefixTreeValues(const PrefixTree& tree, std::vector<std::int32_t>& list) {
  list.clear();
  CollectPrefixTreeValues(tree.get(), list);
}

// Writes the extra characters back into the settings, without blanks and line breaks, or as the
// default set when none are left.
QByteArray EditorWordChars(EditorSettings& settings) {
  QString extra = settings.ExtraWordChars;
  extra.remove(' ').remove('\t').remove('\r').remove('\n');
  if (extra.isEmpty()) extra = "$#*%";
  settings.ExtraWordChars = extra;
  QString chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_" + extra;
  // These characters take two bytes each in the returned UTF-8 text, so its length is not the
  // number of characters.
  for (char16_t c = 0xC0; c <= 0xFF; ++c) chars += QChar(c);
  return chars.toUtf8();
}

}  // namespace tw::ide
