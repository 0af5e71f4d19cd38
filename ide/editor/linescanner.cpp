/*
 * Turns source text into chains of items, one chain per line, and stores them in ParserData.
 * ScanSourceLines drives the work: it empties the lines, then takes the text token by token,
 * trying keywords first, then fold words, identifiers, operators, literals and comments. The
 * readers take the text pointer by reference and move it past what they consumed, while
 * ScanContext carries the current line and the Import state. Fold words live in a shared table
 * that must be refreshed before a scan matches them. A comparing rescan holds the old chains back
 * until the new ones are complete, so that unchanged lines and, where possible, the item index
 * survive.
 */
#include "encoding.h"
#include "editorsettings.h"
#include "keywords.h"
#include "scancontext.h"
#include "scanreaders.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tw::ide {

// Entry 6 is "None", and ValidateParserData rejects an item of kind 6 in a chain.
const char* const ItemKindNames[kItemKindCount] = {
    "Variable", "Array", "List", "Map", "Procedure", "Macro", "None", "Constant", "DeclareModule", "Prototype",
    "Structure", "Interface", "Label", "Declare", "InlineStart", "FoldStart", "FoldEnd", "EndMacro",
    "EndProcedure", "InlineEnd", "DefaultType", "Keyword", "Marker", "Issue", "Call", "EndDeclareModule",
    "Module", "EndModule", "UseModule", "UnuseModule"};

// A running total of the lines handed to ScanSourceLines; a rescan of the same line counts again.
long long ScannedLineCount = 0;
// The Import state in which the last scan stopped. ScanSourceLines also reads it itself when it
// decides whether the index may stay valid.
int LastScanEndsInImport = 0;

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpperByte(c);
  return r;
}
std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerByte(c);
  return r;
}
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerByte(a[i]) != LowerByte(b[i])) return false;
  return true;
}

// ---- model --------------------------------------------------------------------------------

SourceItem* NewSourceItem(ScanContext& scan, int kind, int line, int position, int length) {
  // Appends at the end of the line's chain, so the chain keeps the order of creation. A line
  // outside the result gives null and changes nothing, and callers must allow for that before they
  // set fields.
  ParserData& d = *scan.target;
  if (line < 0 || line >= d.SourceItemCount) return nullptr;
  SourceItem* item = d.Store->New();
  item->Type = std::int16_t(kind);
  item->Position = position;
  item->Length = length;
  ParsedLine& l = d.SourceItemArray[std::size_t(line)];
  item->Previous = l.Last;
  if (l.Last) l.Last->Next = item;
  else l.First = item;
  l.Last = item;
  // The mask has one bit per kind and must stay in step with the chain; ValidateParserData
  // rebuilds it from the items and compares.
  l.Kinds |= 1u << kind;
  return item;
}

// Frees the items but leaves the line's First, Last and Kinds alone, so the caller has to reset or
// replace them. Next is read before the delete because the item is gone afterwards.
void DeleteElementChain(ParserData& data, SourceItem* first) {
  while (first) {
    SourceItem* next = first->Next;
    data.Store->Delete(first);
    first = next;
  }
}

void FreeParserData(ParserData& data) {
  // Every item and text lives in the store: dropping it frees them all at once.
  data.SourceItemArray.clear();
  data.HasLineArray = false;
  data.SourceItemCount = 0;
  data.SourceItemSize = 0;
  data.Modules.clear();
  data.MainModule = nullptr;
  data.SortedIssues = nullptr;
  data.SortedValid = 0;
  data.BlockStatesValid = 0;
  data.Store->Clear();
  ++ScanItemChanges;
  ForgetItemWalks(data, 0);
}

// Replaces the line records only. Items of an earlier result stay in the store, so that result has
// to be emptied with FreeParserData first. The spare records behind count must stay empty until
// the count grows over them. When memory runs out HasLineArray is false, and ScanSourceLines then
// refuses to scan.
bool AllocateLineArray(ParserData& data, int count, int spare) {
  try {
    data.SourceItemArray.assign(std::size_t(count + spare), ParsedLine());
  } catch (const std::bad_alloc&) {
    data.SourceItemArray.clear();
    data.HasLineArray = false;
    return false;
  }
  data.HasLineArray = true;
  data.BlockStatesValid = 0;
  data.SourceItemCount = count;
  data.SourceItemSize = count + spare;
  return true;
}

// Gives the first broken rule as text, or an empty string when the chains, the kind masks, the
// store's item count and the index agree.
std::string ValidateParserData(const ParserData& data) {
  if (!data.HasLineArray) {
    if (data.SourceItemCount || !data.Modules.empty() || data.SortedValid) return "empty result with lines or index";
    return {};
  }
  if (data.SourceItemSize < data.SourceItemCount || std::size_t(data.SourceItemSize) != data.SourceItemArray.size())
    return "line array size";
  std::size_t count = 0;
  for (int i = 0; i < data.SourceItemSize; ++i) {
    const ParsedLine& l = data.SourceItemArray[std::size_t(i)];
    if (i >= data.SourceItemCount) {
      if (l.First || l.Last) return "items past the line count at " + std::to_string(i);
      continue;
    }
    // Either both ends are set or neither is: a line without items has two null pointers.
    if (!l.First != !l.Last) return "one chain end missing at line " + std::to_string(i);
    const SourceItem* prev = nullptr;
    std::uint32_t kinds = 0;
    for (const SourceItem* it = l.First; it; prev = it, it = it->Next) {
      if (it->Previous != prev) return "broken back link at line " + std::to_string(i);
      if (it->Type < 0 || it->Type >= kItemKindCount || it->Type == 6) return "bad kind at line " + std::to_string(i);
      kinds |= 1u << it->Type;
      if ((it->Position < 0) != (it->Length < 0)) return "position without length at line " + std::to_string(i);
      // Walking more items than the store holds alive proves a loop in the chain, and returning
      // here also ends the otherwise endless walk.
      if (++count > data.Store->LiveItems()) return "cycle at line " + std::to_string(i);
    }
    if (prev != l.Last) return "last item wrong at line " + std::to_string(i);
    if (kinds != l.Kinds) return "kinds differ from the items at line " + std::to_string(i);
  }
  // The chains together must account for the whole store. A surplus in the store means that items
  // were unhooked without being deleted.
  if (count != data.Store->LiveItems()) return "items outside every chain";
  if (data.SortedValid) {
    if (!data.MainModule || data.Modules.find("") == data.Modules.end()) return "index without main entry";
    for (const auto& [key, m] : data.Modules)
      for (const NameTree& t : m.Indexed)
        for (std::size_t i = 0; i < t.size(); ++i) {
          if (i && !(t[i - 1].first < t[i].first)) return "tree not sorted in " + key;
          const SourceItem* it = t[i].second;
          const int line = it->SortedLine;
          if (line < 0 || line >= data.SourceItemCount) return "indexed item outside the lines";
          // The index finds its item through SortedLine, so the item must really hang in the chain
          // of that line and not merely have a line number in range.
          bool found = false;
          for (const SourceItem* x = data.SourceItemArray[std::size_t(line)].First; x && !found; x = x->Next)
            found = x == it;
          if (!found) return "indexed item not on its line";
        }
  }
  return {};
}

// ---- keywords and fold words ----------------------------------------------------------------

namespace {

// The built-in keywords arranged for a fast reject: the first byte picks a short bucket, and a
// mask of the lengths in that bucket rules out most other words before bytes are compared.
struct KeywordBytes {
  std::array<std::string, kKeywordCount + 1> lower;
  // The keywords by their lower-case first byte: from[b] to from[b + 1] in words.
  struct Word {
    std::size_t length;
    int id;
  };
  std::vector<Word> words;
  std::array<std::uint16_t, 257> from{};
  // Bit n set: a keyword of n bytes begins with that byte.
  std::array<std::uint64_t, 256> lengths{};
  KeywordBytes() {
    // The ids count up in the order of keywords.def, the same order that numbers the KeywordId
    // enum, so an index into lower is a KeywordId. Element 0 stays empty for "no keyword".
    int id = 1;
#define KEYWORD(name, end, suffix) lower[std::size_t(id++)] = LowerAscii(#name);
#include "keywords.def"
#undef KEYWORD
    for (int b = 0; b < 256; ++b) {
      // A byte that begins no keyword gets the same start as the byte after it, which
      // matchKeywordRun reads as an empty bucket. Element 256 closes the last bucket.
      from[std::size_t(b)] = std::uint16_t(words.size());
      for (int i = 1; i <= kKeywordCount; ++i)
        if (static_cast<unsigned char>(lower[std::size_t(i)][0]) == b) {
          words.push_back({lower[std::size_t(i)].size(), i});
          lengths[std::size_t(b)] |= std::uint64_t(1) << lower[std::size_t(i)].size();
        }
    }
    from[256] = std::uint16_t(words.size());
  }
};
// Read at every word of a scan, so not behind a function's guard; nothing reads it before main.
const KeywordBytes gKeywordBytes;
const KeywordBytes& keywordBytes() { return gKeywordBytes; }

// The fold words of the settings, prepared for matching. The two source lists are copies of the
// settings from which the tables were built, so RefreshFoldWords can tell whether they are still
// current.
struct FoldWords {
  QStringList startSource, endSource;
  // The lower-case words by their first byte.
  std::array<std::vector<std::string>, 256> start, end;
  std::array<bool, 256> first{};  // a word begins with the byte, in either case
  std::array<int, kKeywordCount + 1> role{};
  bool ready = false;
};
// Read at every token of a scan, so not behind a function's guard.
FoldWords gFoldWords;
FoldWords& foldWords() { return gFoldWords; }

// The word must already be lower case. The comparison stops at the first difference, so a zero
// byte ends it before it can run past the text. The byte after the word must not continue an
// identifier: "region" does not match at "regions".
bool wordAt(const char* p, const std::string& w) {
  for (std::size_t i = 0; i < w.size(); ++i)
    if (LowerByte(p[i]) != w[i]) return false;
  return !IsIdentByte(p[w.size()]);
}

}  // namespace

const std::string& KeywordLower(int id) { return keywordBytes().lower[std::size_t(id)]; }

namespace {

// The keyword that the n identifier bytes at p spell (a "$" after them is taken along), or 0.
inline int matchKeywordRun(const char* p, std::size_t n, int& length) {
  const KeywordBytes& k = keywordBytes();
  const unsigned char first = static_cast<unsigned char>(LowerByte(*p));
  const std::size_t b = k.from[first], e = k.from[std::size_t(first) + 1];
  if (b == e) return 0;
  // The mask has 64 bits, so a longer run must be turned away before the shift, which would be
  // undefined for it.
  if (n >= 64 || !(k.lengths[first] >> n & 1)) return 0;
  for (std::size_t i = b; i < e; ++i) {
    if (k.words[i].length != n) continue;
    const std::string& w = k.lower[std::size_t(k.words[i].id)];
    // Starts at 1 because the bucket was chosen by the first byte.
    std::size_t j = 1;
    while (j < n && LowerByte(p[j]) == w[j]) ++j;
    if (j == n) {
      // The length includes a "$" right after the word, so it can be one more than the keyword's
      // own length; keywordAction uses that difference to see the "$".
      length = int(n) + (p[n] == '$' ? 1 : 0);
      return k.words[i].id;
    }
  }
  return 0;
}

}  // namespace

// Gives 0 and leaves length unwritten when the identifier as a whole is no keyword.
int MatchKeyword(const char* p, int& length) {
  // Keywords are letters only, so the one at p is the one that spells the whole identifier there.
  if (!IsIdentByte(*p)) return 0;
  std::size_t n = 1;
  while (IsIdentByte(p[n])) ++n;
  return matchKeywordRun(p, n, length);
}

void RefreshFoldWords() {
  // The shared continuation rule reads the identifier table.
  if (!IsIdentifierByte('a')) InitKeywordTables();
  FoldWords& f = foldWords();
  const EditorSettings& s = editorSettings();
  // Each scan calls this, so the tables are rebuilt only after one of the two word lists has
  // changed.
  if (f.ready && f.startSource == s.StartWords && f.endSource == s.EndWords) return;
  f.startSource = s.StartWords;
  f.endSource = s.EndWords;
  for (auto& words : f.start) words.clear();
  for (auto& words : f.end) words.clear();
  f.role.fill(0);
  auto fill = [&f](const QStringList& words, std::array<std::vector<std::string>, 256>& out, int role) {
    for (const QString& w : words) {
      if (w.isEmpty()) continue;
      const std::string z = LowerAscii(w.toUtf8().toStdString());
      out[static_cast<unsigned char>(z[0])].push_back(z);
      int len = 0;
      const int id = MatchKeyword(z.c_str(), len);
      // A role is stored just for a fold word that is a whole keyword. The token loop takes
      // keywords before it tries MatchFoldWord, so without this table a fold word such as a block
      // keyword would not be seen there.
      if (id && std::size_t(len) == z.size()) f.role[std::size_t(id)] = role;
    }
  };
  fill(s.StartWords, f.start, 1);
  fill(s.EndWords, f.end, 2);
  // Both cases of a first byte are marked: when "region" is a fold word, the entries for "r" and
  // "R" are true. The token loop asks this before it steps over a byte that begins no other token.
  for (int b = 0; b < 256; ++b) {
    const unsigned char lower = static_cast<unsigned char>(LowerByte(char(b)));
    f.first[std::size_t(b)] = !f.start[lower].empty() || !f.end[lower].empty();
  }
  f.ready = true;
}

int KeywordFoldRole(int id) { return foldWords().role[std::size_t(id)]; }

// Gives 1 for a start word, 2 for an end word and 0 for neither; the start words are tried first.
int MatchFoldWord(const char* p) {
  const FoldWords& f = foldWords();
  const unsigned char first = static_cast<unsigned char>(LowerByte(*p));
  for (const std::string& w : f.start[first])
    if (wordAt(p, w)) return 1;
  for (const std::string& w : f.end[first])
    if (wordAt(p, w)) return 2;
  return 0;
}

// ---- readers --------------------------------------------------------------------------------

namespace {

// Takes a leading "*" and a trailing "$" into the name, so "*p" and "a$" come back whole. A "*"
// counts only directly before an identifier byte; otherwise the result is empty and p stays. The
// view points into the scanned text.
std::string_view readIdentifierView(const char*& p) {
  const char* s = p;
  const char* q = p;
  if (*q == '*' && IsIdentByte(q[1])) ++q;
  if (!IsIdentByte(*q)) return {};
  while (IsIdentByte(*q)) ++q;
  if (*q == '$') ++q;
  p = q;
  return std::string_view(s, std::size_t(q - s));
}

}  // namespace

std::string ReadIdentifier(const char*& p) { return std::string(readIdentifierView(p)); }

// Reads "Mod :: Name" as "Mod" and leaves p on "N". Without the double colon p does not move, so
// the caller can read the same word again as an ordinary name.
std::string ReadQualifier(const char*& p) {
  if (!IsIdentByte(*p)) return {};
  const char* q = p;
  while (IsIdentByte(*q)) ++q;
  const char* e = q;
  while (IsBlank(*q)) ++q;
  if (q[0] != ':' || q[1] != ':') return {};
  q += 2;
  while (IsBlank(*q)) ++q;
  std::string name(p, std::size_t(e - p));
  p = q;
  return name;
}

namespace {

void skipBlanks(const char*& p) {
  while (IsBlank(*p)) ++p;
}

// Skips a literal at p ('"', '\'' or '~"'); false when it is not closed on its line.
bool skipLiteral(const char*& p) {
  // In an escaped string a backslash takes the next byte along, so an escaped quote does not close
  // it. The line end is excepted: it stays unread, because the caller still has to count the line.
  if (*p == '~' && p[1] == '"') {
    p += 2;
    while (*p && *p != '"' && *p != '\r' && *p != '\n') {
      if (*p == '\\' && p[1] && p[1] != '\r' && p[1] != '\n') ++p;
      ++p;
    }
    if (*p != '"') return false;
    ++p;
    return true;
  }
  const char q = *p++;
  while (*p && *p != q && *p != '\r' && *p != '\n') ++p;
  if (*p != q) return false;
  ++p;
  return true;
}

// Without a scan context nothing continues, so the readers then stay on one line.
bool continuesHere(const char* at, ScanContext* scan) {
  return scan && LineContinues(scan->lineStart, at) != 0;
}

}  // namespace

// Moves p behind the closing bracket that matches the one at p. It gives 1 for a closed group and
// also when no group starts at p; an unclosed group gives 0 with p where the reading stopped. Only
// brackets of the given kind are counted, and those inside literals and comments do not count.
int SkipBracketGroup(const char*& p, char open, char close, ScanContext* scan) {
  if (*p != open) return 1;
  const char* q = p + 1;
  int depth = 1;
  for (;;) {
    const char c = *q;
    if (c == 0) {
      p = q;
      return 0;
    }
    if (c == '\r' || c == '\n') {
      if (!continuesHere(q, scan)) {
        p = q;
        return 0;
      }
      // The context has to follow the line change, as positions are measured from its lineStart
      // and items are filed under its lineIndex.
      scan->NextLine(q);
      continue;
    }
    if (c == open) {
      ++depth;
      ++q;
    } else if (c == close) {
      ++q;
      if (--depth == 0) break;
    } else if (c == ';') {
      if (!continuesHere(q, scan)) {
        p = q;
        return 0;
      }
      // This also passes the line end after the comment, so the loop goes on in the next line.
      ScanComment(q, *scan);
    } else if (c == '"' || c == '\'' || (c == '~' && q[1] == '"')) {
      if (!skipLiteral(q)) {
        p = q;
        return 0;
      }
    } else {
      ++q;
    }
  }
  p = q;
  return 1;
}

// Brings declaration text to one line. Blanks and line breaks survive as one space after a word
// and otherwise vanish, comments go with their line end, and literals are copied unchanged. The
// three container words get a fixed spelling: "( list  a.i() )" starts as "(List a.i()".
std::string NormalizeDeclarationText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool afterWord = false;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto isWordAt = [&](std::size_t s, std::size_t e, const char* w) { return EqualsNoCase(text.substr(s, e - s), w); };
  while (i < n) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (afterWord) out += ' ', afterWord = false;
      ++i;
    } else if (c == ',') {
      out += ", ";
      ++i;
    } else if (c == ';') {
      if (afterWord) out += ' ', afterWord = false;
      while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
      if (i < n && text[i] == '\r') ++i;
      if (i < n && text[i] == '\n') ++i;
    } else if (c == '"' || c == '\'' || (c == '~' && i + 1 < n && text[i + 1] == '"')) {
      const std::size_t s = i;
      const bool escaped = c == '~';
      i += escaped ? 2 : 1;
      const char quote = escaped ? '"' : c;
      while (i < n && text[i] != quote) {
        if (escaped && text[i] == '\\' && i + 1 < n) ++i;
        ++i;
      }
      if (i < n) ++i;
      out.append(text.substr(s, i - s));
    } else if (IsIdentByte(c)) {
      const std::size_t s = i;
      while (i < n && IsIdentByte(text[i])) ++i;
      if (isWordAt(s, i, "array")) out += "Array";
      else if (isWordAt(s, i, "list")) out += "List";
      else if (isWordAt(s, i, "map")) out += "Map";
      else out.append(text.substr(s, i - s));
      afterWord = true;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Gives the type in lower case, or an empty string without one: ".Point" gives "point" and
// ".Mod::Type" gives "mod::type". A name ending in "$" has type "s", and a group after it is
// added, so "a$" followed by "{10}" gives "s{10}".
std::string ReadTypeSuffix(const char*& p, std::string_view name, ScanContext* scan) {
  skipBlanks(p);
  if (!name.empty() && name.back() == '$') {
    if (*p == '{') {
      const char* s = p;
      if (SkipBracketGroup(p, '{', '}', scan)) return "s" + NormalizeDeclarationText(std::string_view(s, std::size_t(p - s)));
      return {};
    }
    return "s";
  }
  if (*p != '.') return {};
  ++p;
  skipBlanks(p);
  const char* s = p;
  while (IsIdentByte(*p)) ++p;
  std::string type = LowerAscii(std::string_view(s, std::size_t(p - s)));
  skipBlanks(p);
  if (*p == '{') {
    const char* g = p;
    if (SkipBracketGroup(p, '{', '}', scan)) type += NormalizeDeclarationText(std::string_view(g, std::size_t(p - g)));
  } else if (p[0] == ':' && p[1] == ':') {
    p += 2;
    skipBlanks(p);
    const char* w = p;
    while (IsIdentByte(*p)) ++p;
    type += "::" + LowerAscii(std::string_view(w, std::size_t(p - w)));
  }
  return type;
}

// Moves over the same forms as ReadTypeSuffix without building a text. The brace test stands
// outside the "." branch, so a group directly after a "$" name is passed too.
void SkipTypeSuffix(const char*& p, ScanContext* scan) {
  skipBlanks(p);
  if (*p == '.') {
    ++p;
    skipBlanks(p);
    while (IsIdentByte(*p)) ++p;
    skipBlanks(p);
    if (p[0] == ':' && p[1] == ':') {
      p += 2;
      skipBlanks(p);
      while (IsIdentByte(*p)) ++p;
      skipBlanks(p);
    }
  }
  if (*p == '{') SkipBracketGroup(p, '{', '}', scan);
}

// Gives the group with its parentheses, or an empty string when there is none or it is not closed.
// The group may span lines if scan lets it continue; that works because the lines lie in one
// buffer.
std::string ReadParameterText(const char*& p, ScanContext* scan) {
  skipBlanks(p);
  if (*p != '(') return {};
  const char* s = p;
  if (!SkipBracketGroup(p, '(', ')', scan) || p[-1] != ')') return {};
  // Editor bytes are kept as they are: the IDE's strings decode them when they show them.
  return NormalizeDeclarationText(std::string_view(s, std::size_t(p - s)));
}

// Without an encoding one byte is one character. Otherwise, where "é" takes two bytes, 3 bytes of
// "é(x" cover "é(" and give 2. A count beyond the end of the text is cut to what is there.
int CharsForBytes(const QString& text, int startChar, int encoding, int byteCount) {
  if (!encoding) return byteCount;
  // Counted by the editor's own rule, so the characters are exactly the bytes'.
  const QByteArray bytes = EncodeEditorText(text.mid(startChar));
  return CountCodeUnits(QByteArrayView(bytes).first(std::min<qsizetype>(byteCount, bytes.size())));
}

int CompilerFunctionIndex(const QString& upperName) { return compilerLists().CompilerFunctionIndex(upperName); }

// ---- identifiers and declaration lists -------------------------------------------------------

namespace {

// The identifier reader also accepts digits, so numbers must be sorted out here. "12" and "1e5"
// are numbers; "e5" is a name because it begins with the exponent letter, and "1a" is one because
// of the "a".
bool isNumberName(std::string_view n) {
  if (!n.empty() && n[0] == '*') n.remove_prefix(1);
  if (n.empty() || n[0] == 'e' || n[0] == 'E') return false;
  for (char c : n)
    if (!((c >= '0' && c <= '9') || c == 'e' || c == 'E')) return false;
  return true;
}

bool onlyBlanksBefore(const char* lineStart, const char* at) {
  for (const char* q = lineStart; q < at; ++q)
    if (!IsBlank(*q)) return false;
  return true;
}

void fillItem(ScanContext& scan, SourceItem* item, std::string_view name, std::string_view text, int value,
              std::string_view module) {
  // Accepting null lets callers pass the result of NewSourceItem straight in, even for a line
  // outside the result.
  if (!item) return;
  item->Name = scan.Text(name);
  item->StringData = scan.Text(text);
  item->NumericData = value;
  item->ModulePrefix = scan.Text(module);
}

// The cheap test of the last byte comes first, so the function list is searched only for names
// that end in "_".
bool isApiCall(std::string_view name) {
  if (name.size() <= 2 || name.back() != '_') return false;
  return FindApiFunction(name.data(), int(name.size())) >= 0;
}

}  // namespace

// Files the name at p as a label, a variable or a call, depending on what follows it. For a call p
// is left on the "(", so the caller's loop reads the arguments as tokens of their own. Numbers,
// names before "[", and built-in or API functions make no item.
void ScanIdentifier(const char*& p, ScanContext& scan, int inImport, std::string_view qualifier) {
  const char* at = p;
  const std::string_view name = readIdentifierView(p);
  if (name.empty()) return;
  if (isNumberName(name)) return;
  // Line and position are taken before the type is read, because the type may run on into the next
  // line and move the context.
  const int line = scan.lineIndex;
  const int position = int(at - scan.lineStart);
  const int length = int(name.size());
  skipBlanks(p);
  // A label has to be the first thing on its line and have a single colon; a double colon belongs
  // to a module name. The value 1 marks the definition, while a "?name" reference gets 0.
  if (*p == ':' && p[1] != ':' && onlyBlanksBefore(scan.lineStart, at)) {
    fillItem(scan, NewSourceItem(scan, ItemLabel, line, position, length), name, {}, 1, qualifier);
    return;
  }
  const std::string type = ReadTypeSuffix(p, name, &scan);
  skipBlanks(p);
  if (*p == '[') return;
  if (*p != '(') {
    fillItem(scan, NewSourceItem(scan, ItemVariable, line, position, length), name, type, -1, qualifier);
    return;
  }
  if (EqualsNoCase(name, "sizeof") || EqualsNoCase(name, "offsetof") || EqualsNoCase(name, "defined") ||
      EqualsNoCase(name, "typeof")) {
    // The operand is skipped up to the first ")" on this line, so the names inside it become
    // neither variables nor calls.
    const char* q = p + 1;
    while (*q && *q != ')' && *q != '\r' && *q != '\n' && *q != ';') ++q;
    if (*q == ')') ++q;
    p = q;
    return;
  }
  // One string for every call of a scan: the lookup only reads it.
  thread_local QString upperName;
  upperName.resize(qsizetype(name.size()));
  for (std::size_t i = 0; i < name.size(); ++i) upperName[qsizetype(i)] = QLatin1Char(UpperByte(name[i]));
  if (CompilerFunctionIndex(upperName) >= 0 || isApiCall(name)) return;
  SourceItem* item = NewSourceItem(scan, ItemCall, line, position, length);
  fillItem(scan, item, name, type, -1, qualifier);
  // Looks ahead over the arguments with a copy of p. That can carry the context into later lines,
  // so Pop has to bring it back to the line on which p still stands.
  scan.Push();
  const char* copy = p;
  std::string text = type;
  // Inside an Import block the item also keeps the parameters, after a line feed behind the type:
  // "i" and "(a.i)" are stored as "i\n(a.i)".
  if (inImport) {
    text += '\n';
    text += ReadParameterText(copy, &scan);
  } else {
    SkipBracketGroup(copy, '(', ')', &scan);
  }
  if (item) {
    if (inImport) item->StringData = scan.Text(text);
    // FullLength runs from the name through the closing parenthesis and stays unset for an
    // unclosed call.
    if (copy != p && copy[-1] == ')') item->FullLength = int(copy - at);
  }
  scan.Pop();
}

namespace {

// Steps over a line break or comment inside a statement; false when the statement ends there.
bool continueStatement(const char*& p, ScanContext& scan) {
  // When the statement ends, p stays on the line end or ";" for the caller to handle.
  if (!LineContinues(scan.lineStart, p)) return false;
  if (*p == ';') ScanComment(p, scan);
  else scan.NextLine(p);
  skipBlanks(p);
  return true;
}

// The bytes of the token loop that declaration lists share: at p, one of \ . $ % @ ? #.
bool scanOperatorByte(const char*& p, ScanContext& scan, std::string_view qualifier, bool constantValue);

}  // namespace

// Reads the elements of a declaration, separated by commas, and gives the number of declared
// names. The scope goes into NumericData, and an element without a type takes defaultType:
// "Global.s a, b.i" declares a as "s" and b as "i". Mode 1 reads a parameter list and stops on its
// closing ")"; mode 2 reads "name()" as a call item; mode 0 does neither.
int ScanDeclarationList(const char*& p, ScanContext& scan, const std::string& defaultType, int scope, int mode) {
  int count = 0;
  for (;;) {
    // Step 1: the element's start.
    for (;;) {
      if (*p == 0 || *p == ':') return count;
      skipBlanks(p);
      if (*p == ';' || *p == '\r' || *p == '\n') {
        if (!continueStatement(p, scan)) return count;
        continue;
      }
      break;
    }
    if (*p == 0 || *p == ':') return count;
    if (mode == 1 && *p == ')') return count;
    // Step 2: the name.
    std::string qualifier = ReadQualifier(p);
    const char* at = p;
    const int line = scan.lineIndex;
    const int position = int(at - scan.lineStart);
    const std::string name = ReadIdentifier(p);
    if (!name.empty()) {
      int kwLength = 0;
      std::string bare = name;
      if (!bare.empty() && bare.back() == '$') bare.pop_back();
      int keyword = 0;
      if (!bare.empty() && bare[0] != '*') {
        // The "$" is removed before the lookup and a pointer name is not looked up, so "*List"
        // stays a variable name.
        keyword = MatchKeyword(bare.c_str(), kwLength);
        if (keyword && std::size_t(kwLength) != bare.size()) keyword = 0;
      }
      if (keyword) {
        SourceItem* k = NewSourceItem(scan, ItemKeyword, line, position, int(name.size()));
        if (k) k->NumericData = keyword;
      }
      int containerKind = -1;
      if (keyword == Keyword_NewList || (mode == 1 && keyword == Keyword_List)) containerKind = ItemList;
      else if (keyword == Keyword_Dim || (mode == 1 && keyword == Keyword_Array)) containerKind = ItemArray;
      else if (keyword == Keyword_NewMap || (mode == 1 && keyword == Keyword_Map)) containerKind = ItemMap;
      // The keyword announces a container and the declared name follows it, so line and position
      // are taken afresh for that name. Array, List and Map act this way in parameter lists only.
      if (containerKind >= 0) {
        skipBlanks(p);
        const char* dAt = p;
        const int dLine = scan.lineIndex;
        const int dPos = int(dAt - scan.lineStart);
        const std::string declared = ReadIdentifier(p);
        if (!declared.empty()) {
          std::string type = ReadTypeSuffix(p, declared, &scan);
          if (type.empty()) type = defaultType;
          fillItem(scan, NewSourceItem(scan, containerKind, dLine, dPos, int(declared.size())), declared, type, scope,
                   qualifier);
          ++count;
        }
      } else {
        std::string type = ReadTypeSuffix(p, name, &scan);
        if (type.empty()) type = defaultType;
        int kind = ItemVariable;
        if (mode == 2) {
          const char* q = p;
          skipBlanks(q);
          if (*q == '(') {
            ++q;
            skipBlanks(q);
            // Just an empty pair of parentheses is taken along; with anything between them p stays
            // before the "(" and the element is a variable.
            if (*q == ')') {
              kind = ItemCall;
              p = q + 1;
            }
          }
        }
        fillItem(scan, NewSourceItem(scan, kind, line, position, int(name.size())), name, type, scope, qualifier);
        ++count;
      }
    }
    // Step 3: the rest of the element.
    int depth = 0;
    // Passes the rest of the element, such as its value, and files the names used in it. The depth
    // keeps commas inside brackets from ending the element: in "a = f(1, 2), b" the second comma
    // leads to b.
    for (;;) {
      skipBlanks(p);
      const std::string q = ReadQualifier(p);
      const char c = *p;
      if (c == 0 || c == ':') return count;
      if (c == ';' || c == '\r' || c == '\n') {
        if (!continueStatement(p, scan)) return count;
        continue;
      }
      if (c == '(' || c == '{' || c == '[') {
        ++depth;
        ++p;
      } else if (c == ')' || c == '}' || c == ']') {
        // A ")" at depth 0 closes the parameter list itself. It is left unread, so the caller's p
        // is on it.
        if (mode == 1 && c == ')' && depth == 0) return count;
        if (depth > 0) --depth;
        ++p;
      } else if (c == '"' || c == '\'' || (c == '~' && p[1] == '"')) {
        if (!skipLiteral(p)) return count;
      } else if (c == ',') {
        ++p;
        if (depth == 0) break;
      } else if (c == '\\' || c == '.' || c == '$' || c == '%' || c == '@' || c == '?' || c == '#') {
        scanOperatorByte(p, scan, q, false);
      } else if (IsIdentByte(c) || (c == '*' && IsIdentByte(p[1]))) {
        ScanIdentifier(p, scan, 0, q);
      } else {
        ++p;
      }
    }
  }
}

namespace {

// Handles a token that begins with an operator byte and gives false with p unmoved for other
// bytes. Digits after "$" and "%" and names after "\" and "." are stepped over without an item,
// since they would otherwise be read as variables.
bool scanOperatorByte(const char*& p, ScanContext& scan, std::string_view qualifier, bool constantValue) {
  switch (*p) {
    case '$':
      ++p;
      while (IsIdentByte(*p)) ++p;
      return true;
    case '%':
      ++p;
      while (*p == '0' || *p == '1') ++p;
      return true;
    case '@':
      ++p;
      skipBlanks(p);
      if (IsIdentByte(*p) || (*p == '*' && IsIdentByte(p[1]))) ScanIdentifier(p, scan, 0, qualifier);
      return true;
    // A reference to a label: the value 0 sets it apart from the definition, which ScanIdentifier
    // files with 1.
    case '?': {
      ++p;
      skipBlanks(p);
      const char* s = p;
      while (IsIdentByte(*p)) ++p;
      if (p > s) fillItem(scan, scan.Make(ItemLabel, s, int(p - s)), std::string_view(s, std::size_t(p - s)), {}, 0, qualifier);
      return true;
    }
    case '\\':
      ++p;
      skipBlanks(p);
      while (IsIdentByte(*p)) ++p;
      if (*p == '$') ++p;
      SkipTypeSuffix(p, &scan);
      return true;
    case '.':
      ++p;
      skipBlanks(p);
      while (IsIdentByte(*p)) ++p;
      if (*p == '$') ++p;
      return true;
    case '#': {
      const char* s = p;
      ++p;
      while (IsIdentByte(*p)) ++p;
      if (p - s > 1 && *p == '$') ++p;
      // A lone "#" makes no item. With constantValue set, a constant followed by "=" gets 1, so
      // "#A = 5" in the token loop is filed with 1 and "#A" in a declaration's value with 0.
      if (p - s > 1) {
        int value = 0;
        if (constantValue) {
          const char* q = p;
          skipBlanks(q);
          value = *q == '=' ? 1 : 0;
        }
        fillItem(scan, scan.Make(ItemConstant, s, int(p - s)), std::string_view(s, std::size_t(p - s)), {}, value,
                 qualifier);
      }
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- comments -------------------------------------------------------------------------------

namespace {

// The text of an ASCII comment in out, as the editor decoder gives it (a byte is a unit);
// false, out untouched, when a byte needs that decoder. A blank comment leaves out empty.
bool asciiComment(const char* from, const char* end, QString& out) {
  bool blank = true;
  for (const char* q = from; q < end; ++q) {
    const unsigned char u = static_cast<unsigned char>(*q);
    if (u >= 0x80) return false;
    // Space and the bytes 9 to 13 count as blank.
    if (u != ' ' && (u < 9 || u > 13)) blank = false;
  }
  if (blank) {
    out.clear();
    return true;
  }
  out.resize(qsizetype(end - from));
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  for (const char* q = from; q < end; ++q) *d++ = char16_t(static_cast<unsigned char>(*q));
  return true;
}

// Fills the caller's buffer byte by byte while the text is ASCII; the first other character
// replaces that start by a conversion of the whole string.
void toUtf8(const QString& s, std::string& out) {
  out.clear();
  for (QChar c : s) {
    if (c.unicode() >= 0x80) {
      out = s.toUtf8().toStdString();
      return;
    }
    out += char(c.unicode());
  }
}

}  // namespace

// Starts on the ";" and ends behind the comment's line end, with the context on the next line. At
// the end of the text there is no line to step to. While noItems is set the comment is passed
// without filing anything.
void ScanComment(const char*& p, ScanContext& scan) {
  const char* start = p;
  const char* e = p;
  while (*e && *e != '\r' && *e != '\n') ++e;
  if (scan.noItems == 0) {
    if (scan.folding) {
      // The match starts at the ";" itself, so this finds fold words that begin with one. The
      // token loop leaves those to this place, which keeps them from being filed twice.
      const int role = MatchFoldWord(p);
      if (role) scan.MakeNoPosition(role == 1 ? ItemFoldStart : ItemFoldEnd);
    }
    // A "-" right after the ";" makes the comment a marker named by the trimmed rest; such a
    // comment is not searched for issues.
    if (p[1] == '-') {
      const QString text = DecodeEditorBytes(QByteArrayView(p + 2, e - (p + 2))).trimmed();
      if (SourceItem* item = scan.MakeNoPosition(ItemMarker)) item->Name = scan.Text(text.toUtf8().toStdString());
    } else {
      // Buffers kept from comment to comment: a scan meets tens of thousands of them.
      thread_local QString text;
      thread_local std::vector<IssueMatch> matches;
      thread_local std::string utf8;
      if (!asciiComment(start + 1, e, text)) {
        text = DecodeEditorBytes(QByteArrayView(start + 1, e - (start + 1)));
        if (text.trimmed().isEmpty()) text.clear();
      }
      // A blank comment has no issues, whatever the patterns match.
      if (text.isEmpty()) matches.clear();
      else FindIssueMatches(text, matches, 0);
      for (const IssueMatch& m : matches)
        if (SourceItem* item = scan.MakeNoPosition(ItemIssue)) {
          toUtf8(m.Text, utf8);
          item->Name = scan.Text(utf8);
          item->NumericData = m.Issue;
        }
    }
  }
  p = e;
  if (*p == '\r' || *p == '\n') scan.NextLine(p);
}

// ---- the line scanner -----------------------------------------------------------------------

namespace {

// Every field a scan sets, equal in both chains.
bool sameItems(const SourceItem* a, const SourceItem* b) {
  for (; a && b; a = a->Next, b = b->Next)
    if (a->Type != b->Type || a->Position != b->Position || a->Length != b->Length || a->FullLength != b->FullLength ||
        a->NumericData != b->NumericData || !(a->Name == b->Name) || !(a->StringData == b->StringData) ||
        !(a->ModulePrefix == b->ModulePrefix))
      return false;
  // Both chains must end together, so one that merely begins like the other differs.
  return !a && !b;
}

// Whether the index is drawn as a procedure body at the line: the nearest procedure head or
// end before it says so. 0 or 1, or -1 when a block whose body the index skips (or the limit
// of the walk) comes first.
int indexedInProcedure(const ParserData& d, int line) {
  constexpr int kWalkLimit = 5000;
  for (int l = line - 1; l >= 0; --l) {
    // Inside an Import block the index reads its own way.
    if (l <= d.IndexImportEnd || l < line - kWalkLimit) return -1;
    for (const SourceItem* it = d.SourceItemArray[std::size_t(l)].Last; it; it = it->Previous) {
      // Issues and items with a module prefix do not decide the block, so the walk looks past
      // them.
      if (it->Type == ItemIssue || !it->ModulePrefix.empty()) continue;
      switch (it->Type) {
        case ItemProcedure:
        case ItemEndProcedure:
          // A block head before it on its line makes the index skip the rest of the line.
          for (const SourceItem* x = it->Previous; x; x = x->Previous)
            if (x->Type == ItemMacro || x->Type == ItemStructure || x->Type == ItemInterface) return -1;
          return it->Type == ItemProcedure ? 1 : 0;
        case ItemMacro: case ItemEndMacro: case ItemStructure: case ItemInterface: return -1;
      }
    }
  }
  return line <= d.IndexImportEnd ? -1 : 0;
}

// Whether items of these kinds, in place of each other on lines that start outside an Import
// block, leave the item index as it is: none of them is indexed or changes how the index
// reads the lines after them.
bool indexIgnores(const SourceItem* first, int inProcedure) {
  for (const SourceItem* it = first; it; it = it->Next) {
    if (it->Type == ItemIssue) return false;
    if (!it->ModulePrefix.empty()) continue;
    switch (it->Type) {
      case ItemVariable: case ItemArray: case ItemList: case ItemMap:
        // The values are the scopes from keywordAction: 1 is Global and 5 is Shared. Variables of
        // these scopes, and those outside a procedure, force a new index; a Protected one with 3
        // inside a procedure does not.
        if (inProcedure != 1 || it->NumericData == 1 || it->NumericData == 5) return false;
        break;
      case ItemKeyword:
        switch (it->NumericData) {
          case Keyword_Import: case Keyword_EndImport: case Keyword_Enumeration: case Keyword_EnumerationBinary:
          case Keyword_EndEnumeration: case Keyword_EndStructure: case Keyword_EndInterface:
            return false;
        }
        break;
      case ItemCall: case ItemInlineStart: case ItemInlineEnd: case ItemFoldStart: case ItemFoldEnd:
      case ItemDefaultType: case ItemMarker: case ItemUseModule: case ItemUnuseModule:
        break;
      // Kinds not listed above, such as procedures, constants and structures, count as relevant,
      // so a new kind costs a rebuild until it is added here.
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

// Gives 1 for equal chains. Unlike sameItems it passes over Length and FullLength, so a line can
// get new items while ScanSourceLines still reports no change.
int CompareRecordLists(const SourceItem* a, const SourceItem* b) {
  for (; a && b; a = a->Next, b = b->Next) {
    if (a->Type != b->Type || a->Position != b->Position || a->NumericData != b->NumericData || !(a->Name == b->Name) ||
        !(a->StringData == b->StringData) || !(a->ModulePrefix == b->ModulePrefix))
      return 0;
  }
  return !a && !b ? 1 : 0;
}

namespace {

// Does what follows a keyword; p already stands behind it and moves on past what is consumed here.
// Whatever is left unread goes back to the token loop as ordinary tokens.
void keywordAction(int id, int kwLength, const char*& p, ScanContext& scan, std::string_view qualifier) {
  auto name = [&](const char*& at) {
    skipBlanks(p);
    at = p;
    return ReadIdentifier(p);
  };
  const char* at = nullptr;
  switch (id) {
    case Keyword_CompilerIf:
    case Keyword_CompilerElseIf:
      while (*p && *p != '\r' && *p != '\n' && *p != ';' && *p != ':') ++p;
      return;
    case Keyword_Module:
    case Keyword_DeclareModule:
    case Keyword_UseModule:
    case Keyword_UnuseModule: {
      const std::string n = name(at);
      if (n.empty()) return;
      const int kind = id == Keyword_Module ? ItemModule
                       : id == Keyword_DeclareModule ? ItemDeclareModule
                       : id == Keyword_UseModule ? ItemUseModule
                                                 : ItemUnuseModule;
      fillItem(scan, scan.Make(kind, at, int(n.size())), n, {}, 0, {});
      return;
    }
    case Keyword_EndModule:
      scan.MakeNoPosition(ItemEndModule);
      return;
    case Keyword_EndDeclareModule:
      scan.MakeNoPosition(ItemEndDeclareModule);
      return;
    case Keyword_Structure:
    case Keyword_Interface: {
      const std::string n = name(at);
      if (n.empty()) return;
      SourceItem* item = scan.Make(id == Keyword_Structure ? ItemStructure : ItemInterface, at, int(n.size()));
      fillItem(scan, item, n, {}, 0, {});
      if (!item) return;
      item->FullLength = item->Length;
      // Looks ahead with a copy, so the token loop still meets Extends and the base name. In
      // "Point Extends Base" Length is 5 and FullLength is 5 + 1 + 7 + 1 + 4 = 18.
      const char* q = p;
      skipBlanks(q);
      if (EqualsNoCase(ReadIdentifier(q), "extends")) {
        skipBlanks(q);
        const std::string module = ReadQualifier(q);
        const std::string base = ReadIdentifier(q);
        item->StringData = scan.Text(module.empty() ? base : module + "::" + base);
        item->FullLength = int(q - at);
      }
      return;
    }
    case Keyword_EndMacro:
      scan.MakeNoPosition(ItemEndMacro);
      return;
    case Keyword_EndProcedure:
      scan.MakeNoPosition(ItemEndProcedure);
      return;
    case Keyword_EnableJS:
    case Keyword_HeaderSection:
      scan.MakeNoPosition(ItemInlineStart);
      return;
    case Keyword_DisableJS:
    case Keyword_EndHeaderSection:
      scan.MakeNoPosition(ItemInlineEnd);
      return;
    case Keyword_Declare:
    case Keyword_Prototype:
    case Keyword_Macro: {
      // Declare and Prototype carry their type before the name, as in "Declare.i Name()", so it
      // must be passed before the name can be read.
      if (id != Keyword_Macro) SkipTypeSuffix(p, &scan);
      const std::string n = name(at);
      if (n.empty()) return;
      const int kind = id == Keyword_Declare ? ItemDeclare : id == Keyword_Prototype ? ItemPrototype : ItemMacro;
      SourceItem* item = scan.Make(kind, at, int(n.size()));
      fillItem(scan, item, n, {}, 0, {});
      const std::string text = ReadParameterText(p, &scan);
      if (item) item->StringData = scan.Text(text);
      return;
    }
    case Keyword_Procedure: {
      SkipTypeSuffix(p, &scan);
      const std::string n = name(at);
      if (n.empty()) return;
      SourceItem* item = scan.Make(ItemProcedure, at, int(n.size()));
      fillItem(scan, item, n, {}, 0, {});
      // The parameters are read twice. The first pass uses a copy and files them as variables with
      // scope 3, the same as Protected; after Pop the second pass takes the text for the procedure
      // item and moves p behind the list.
      scan.Push();
      const char* copy = p;
      skipBlanks(copy);
      if (*copy == '(') {
        ++copy;
        ScanDeclarationList(copy, scan, "", 3, 1);
      }
      scan.Pop();
      const std::string text = ReadParameterText(p, &scan);
      if (item) item->StringData = scan.Text(text);
      return;
    }
    case Keyword_Define:
    case Keyword_Global:
    case Keyword_Protected:
    case Keyword_Static:
    case Keyword_Shared: {
      // The reported length exceeds the bare keyword only when a "$" was taken along. Passing "$"
      // as the name then makes ReadTypeSuffix answer "s" as the type for the list.
      const bool dollar = p[-1] == '$' && kwLength > int(KeywordLower(id).size());
      const std::string type = ReadTypeSuffix(p, dollar ? "$" : "", &scan);
      const int scope = id == Keyword_Define ? -1 : id == Keyword_Global ? 1 : id == Keyword_Protected ? 3
                        : id == Keyword_Static ? 4 : 5;
      const int mode = id == Keyword_Shared ? 2 : 0;
      // Kept from before the list, which may end on a later line.
      const int line = scan.lineIndex;
      const int count = ScanDeclarationList(p, scan, type, scope, mode);
      // A Define with a type but no names, such as "Define.s", sets the default type. Its position
      // and length are both -1, as ValidateParserData wants them negative together.
      if (id == Keyword_Define && count == 0) {
        if (SourceItem* item = NewSourceItem(scan, ItemDefaultType, line, -1, -1)) item->StringData = scan.Text(type);
      }
      return;
    }
    case Keyword_Dim:
    case Keyword_ReDim:
    case Keyword_NewList:
    case Keyword_NewMap: {
      skipBlanks(p);
      const std::string module = ReadQualifier(p);
      const std::string n = name(at);
      if (n.empty()) return;
      const int line = scan.lineIndex;
      const int position = int(at - scan.lineStart);
      // What follows the name decides the kind, so the context is saved and a copy runs ahead over
      // type and brackets. "a\b" makes a variable item, "a(1)\b" a call, and otherwise the keyword
      // picks list, map or array.
      scan.Push();
      const char* copy = p;
      SkipTypeSuffix(copy, &scan);
      skipBlanks(copy);
      if (*copy == '[') SkipBracketGroup(copy, '[', ']', &scan);
      skipBlanks(copy);
      bool group = false;
      if (*copy == '(') {
        group = true;
        SkipBracketGroup(copy, '(', ')', &scan);
      }
      const bool groupClosed = group && copy[-1] == ')';
      const char* groupEnd = copy;
      skipBlanks(copy);
      int kind;
      if (*copy == '\\' && !group) kind = ItemVariable;
      else if (*copy == '\\') kind = ItemCall;
      else kind = id == Keyword_NewList ? ItemList : id == Keyword_NewMap ? ItemMap : ItemArray;
      SourceItem* item = NewSourceItem(scan, kind, line, position, int(n.size()));
      // Back on the name's line for the type, which stands right after the name.
      scan.Pop();
      scan.Push();
      const std::string type = ReadTypeSuffix(p, n, &scan);
      fillItem(scan, item, n, type, -1, module);
      if (item && kind == ItemCall && groupClosed) item->FullLength = int(groupEnd - at);
      scan.Pop();
      return;
    }
    case Keyword_Array:
    case Keyword_List:
    case Keyword_Map: {
      // Outside a declaration list these words only have their name, type and parentheses passed,
      // so none of them becomes a variable or call item.
      const std::string n = name(at);
      if (n.empty()) return;
      SkipTypeSuffix(p, &scan);
      skipBlanks(p);
      if (*p == '(') SkipBracketGroup(p, '(', ')', &scan);
      return;
    }
    case Keyword_Import:
      // From here on ScanIdentifier stores parameter text with the calls, until EndImport clears
      // the state.
      scan.inImport = 1;
      return;
    case Keyword_EndImport:
      scan.inImport = 0;
      return;
    case Keyword_Enumeration:
    case Keyword_EnumerationBinary: {
      skipBlanks(p);
      // The name of the enumeration, with or without a module, is stepped over so that it does not
      // become a variable.
      if (IsIdentByte(*p)) {
        ReadIdentifier(p);
        const char* q = p;
        skipBlanks(q);
        if (q[0] == ':' && q[1] == ':') {
          q += 2;
          skipBlanks(q);
          ReadIdentifier(q);
          p = q;
        }
      }
      skipBlanks(p);
      if (*p == '#' || IsIdentByte(*p)) {
        ++p;
        ReadIdentifier(p);
        const char* q = p;
        skipBlanks(q);
        if (q[0] == ':' && q[1] == ':') {
          q += 2;
          skipBlanks(q);
          ReadIdentifier(q);
          p = q;
        }
      }
      return;
    }
    default:
      return;
  }
}

}  // namespace

namespace {

// The bytes that the pass over the scanned lines stops at: line ends, the text's end, ";" and quotes.
constexpr std::array<bool, 256> lineByteClass = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {'\r', '\n', '\0', ';', '"', '\''}) t[c] = true;
  return t;
}();

// The bytes that begin no token: the token loop only steps over them (unless a fold word
// begins with one).
constexpr std::array<bool, 256> plainByte = [] {
  std::array<bool, 256> t{};
  // Starts from the bytes outside identifiers and then takes out those that some branch handles. A
  // byte given a new branch in scanOperatorByte or the token loop must be taken out here too, or
  // the loop steps over it first.
  for (int c = 0; c < 256; ++c) t[std::size_t(c)] = !kIdentBytes[std::size_t(c)];
  for (unsigned char c : {' ', '\t', '*', '$', '%', '@', '?', '\\', '.', '#', '\r', '\n', '"', '\'', '~', '!', ';', '\0'})
    t[c] = false;
  return t;
}();

}  // namespace

// Scans text as the lines firstLine to lastLine and replaces their chains. With compare it gives 1
// when a line's items differ by CompareRecordLists; without compare it gives 0. A bad range or a
// missing line array also gives 0, with the index already marked invalid.
int ScanSourceLines(ParserData& data, const char* text, std::size_t length, int firstLine, int lastLine, int compare) {
  const int indexWasValid = data.SortedValid;
  data.SortedValid = 0;
  // Block states before the first scanned line do not depend on it and stay; later ones are given
  // up.
  data.BlockStatesValid = std::max(0, std::min(data.BlockStatesValid, firstLine));
  if (!data.HasLineArray || lastLine >= data.SourceItemCount || firstLine < 0 || lastLine < firstLine) return 0;
  RefreshFoldWords();
  // A zero byte inside the text would end every reader early, unlike the continuation rule
  // of whole lines: the scan reads such a text with those bytes as ordinary ones.
  std::string cleaned;
  if (std::memchr(text, 0, length)) {
    cleaned.assign(text, length);
    // One byte replaces one byte, so positions and line starts stay the same.
    for (char& c : cleaned)
      if (c == 0) c = 1;
    text = cleaned.c_str();
  }
  ScanContext scan;
  scan.target = &data;
  scan.lineIndex = firstLine;
  scan.lineStart = text;
  scan.textEnd = text + length;
  scan.encoding = data.Encoding;
  scan.lastLine = lastLine;
  scan.folding = editorSettings().EnableFolding != 0;
  // A rescan inside an Import block starts in it, so that it reads as a whole scan does.
  scan.inImport = firstLine > 0 && data.SourceItemArray[std::size_t(firstLine)].ImportAtStart;
  if (firstLine == 0) data.SourceItemArray[0].ImportAtStart = false;

  std::vector<ParsedLine> kept;
  // The copies keep hold of the old items, which stay alive in the store while the lines fill
  // anew. The loop at the end must delete one of the two chains of each line.
  if (compare) kept.assign(data.SourceItemArray.begin() + firstLine, data.SourceItemArray.begin() + lastLine + 1);
  for (int i = firstLine; i <= lastLine; ++i) {
    ParsedLine& l = data.SourceItemArray[std::size_t(i)];
    if (!compare) DeleteElementChain(data, l.First);
    l.First = l.Last = nullptr;
    l.Kinds = 0;
  }
  ScannedLineCount += lastLine - firstLine + 1;

  const char* p = text;
  const char* end = text + length;
  const std::array<bool, 256>& foldFirst = foldWords().first;
  while (p < end) {
    skipBlanks(p);
    if (p >= end) break;
    if (plainByte[static_cast<unsigned char>(*p)] && !(scan.folding && foldFirst[static_cast<unsigned char>(*p)])) {
      ++p;
      continue;
    }
    // The qualifier ("name ::") as ReadQualifier reads it, and the identifier bytes after it once.
    std::string_view qualifier;
    // The run of identifier bytes is measured once and serves both the qualifier and the keyword
    // lookup. When "::" follows, p and the run move on to the name behind it.
    const char* run = p;
    while (IsIdentByte(*run)) ++run;
    if (run > p) {
      const char* q = run;
      while (IsBlank(*q)) ++q;
      if (q[0] == ':' && q[1] == ':') {
        qualifier = std::string_view(p, std::size_t(run - p));
        q += 2;
        while (IsBlank(*q)) ++q;
        p = q;
        run = p;
        while (IsIdentByte(*run)) ++run;
      }
    }
    int kwLength = 0;
    const int id = run > p ? matchKeywordRun(p, std::size_t(run - p), kwLength) : 0;
    // Keywords come before names, so a keyword does not also become a variable. Its fold item
    // follows the keyword item in the chain.
    if (id) {
      if (SourceItem* k = scan.Make(ItemKeyword, p, kwLength)) k->NumericData = id;
      if (scan.folding) {
        const int role = KeywordFoldRole(id);
        if (role == 1) scan.MakeNoPosition(ItemFoldStart);
        else if (role == 2) scan.MakeNoPosition(ItemFoldEnd);
      }
      p += kwLength;
      keywordAction(id, kwLength, p, scan, qualifier);
      continue;
    }
    if (scan.folding && *p != ';') {
      const int role = MatchFoldWord(p);
      if (role) scan.MakeNoPosition(role == 1 ? ItemFoldStart : ItemFoldEnd);
    }
    if (IsIdentByte(*p) || (*p == '*' && IsIdentByte(p[1]))) {
      ScanIdentifier(p, scan, scan.inImport, qualifier);
      // The identifier reader stops after the blanks that follow a name: a word there is
      // the next token (the keyword of "a And b"), not a byte to skip.
      if (IsIdentByte(*p)) continue;
    }
    if (p >= end) break;
    const char c = *p;
    if (scanOperatorByte(p, scan, qualifier, true)) continue;
    switch (c) {
      case '\r':
      case '\n':
        scan.NextLine(p);
        break;
      case '"':
      case '\'':
        // An unclosed literal leaves p on the line end, and the next turn counts that line as
        // usual.
        skipLiteral(p);
        break;
      case '~':
        if (p[1] == '"') skipLiteral(p);
        else ++p;
        break;
      case '!':
        // A "!" that comes first on its line takes the rest up to a comment along, so nothing
        // there is filed. Elsewhere it is a single byte to step over.
        if (onlyBlanksBefore(scan.lineStart, p)) {
          while (*p && *p != '\r' && *p != '\n' && *p != ';') ++p;
        } else {
          ++p;
        }
        break;
      case ';':
        ScanComment(p, scan);
        break;
      case 0:  // a zero byte inside the text is skipped like any other byte
        ++p;
        break;
      default:
        ++p;
    }
  }

  LastScanEndsInImport = scan.inImport;
  // Whether each line continues its statement, for the widening of later rescans.
  {
    const char* ls = text;
    for (int i = firstLine; i <= lastLine && ls <= end; ++i) {
      const char* le = ls;
      const char* semicolon = nullptr;
      bool quoted = false;
      // A line's text ends at its line end or at one of its ";" (the first, when no quote
      // comes before it): where none of those ends continues, the line does not, and its
      // bytes need no classifying.
      bool candidate = false;
      // The inner loop needs no bounds test because the terminating zero is one of its stop bytes.
      for (;; ++le) {
        while (!lineByteClass[static_cast<unsigned char>(*le)]) ++le;
        if (le >= end || *le == '\r' || *le == '\n' || *le == 0) break;
        if (*le == ';') {
          if (!semicolon) semicolon = le;
          // After a quote it is open whether a ";" lies inside a string, so each one is tried
          // until one continues. In a line such as a = "x;y", both the ";" and the line end are
          // candidates.
          if (quoted && !candidate) candidate = LineContinues(ls, le) != 0;
        } else if (!semicolon) {
          quoted = true;
        }
      }
      if (!quoted) candidate = LineContinues(ls, semicolon ? semicolon : le) != 0;
      else if (!candidate) candidate = LineContinues(ls, le) != 0;
      // LineContinues is the filter here; IsContinuedLine has the last word, on the whole line.
      data.SourceItemArray[std::size_t(i)].Continued = candidate && IsContinuedLine(QByteArrayView(ls, le - ls));
      if (le >= end) break;
      // A carriage return with its line feed counts as one line end, and either of them alone also
      // ends a line.
      ls = (*le == '\r' && le + 1 < end && le[1] == '\n') ? le + 2 : le + 1;
    }
  }

  int changed = 0;
  if (compare) {
    // Lines that read exactly as before keep their old items, so the index that points at
    // them stays valid: a caret resting on a line does not cost a rebuild of the whole index.
    std::vector<char> lineSame(std::size_t(lastLine - firstLine + 1));
    bool same = true;
    int firstChanged = -1;
    for (int i = firstLine; i <= lastLine; ++i) {
      lineSame[std::size_t(i - firstLine)] = sameItems(kept[std::size_t(i - firstLine)].First, data.SourceItemArray[std::size_t(i)].First);
      if (!lineSame[std::size_t(i - firstLine)] && firstChanged < 0) firstChanged = i;
    }
    same = firstChanged < 0;
    // Items that the index neither holds nor reads may change (a word typed in a procedure):
    // the index stays as a whole build would make it.
    bool indexKept = same;
    // The index can survive changed lines only if it was valid before and the range neither starts
    // nor ends inside an Import block, where the index reads differently.
    if (!same && indexWasValid && !data.SourceItemArray[std::size_t(firstLine)].ImportAtStart && !LastScanEndsInImport) {
      indexKept = true;
      for (int i = firstChanged; i <= lastLine && indexKept; ++i) {
        if (lineSame[std::size_t(i - firstLine)]) continue;
        const int inProcedure = indexedInProcedure(data, i);
        // Old and new items must both be irrelevant: an indexed item that vanished matters as much
        // as one that appeared.
        indexKept = inProcedure >= 0 && indexIgnores(kept[std::size_t(i - firstLine)].First, inProcedure) &&
                    indexIgnores(data.SourceItemArray[std::size_t(i)].First, inProcedure);
      }
    }
    for (int i = firstLine; i <= lastLine; ++i) {
      ParsedLine& old = kept[std::size_t(i - firstLine)];
      ParsedLine& now = data.SourceItemArray[std::size_t(i)];
      // The comparison has to come before the deletes below, which free one of the two chains.
      if (!changed && !CompareRecordLists(old.First, now.First)) changed = 1;
      if (lineSame[std::size_t(i - firstLine)]) {
        // The new items go and the old ones return, since the index may hold pointers to exactly
        // those.
        DeleteElementChain(data, now.First);
        now.First = old.First;
        now.Last = old.Last;
        now.Kinds = old.Kinds;
      } else {
        DeleteElementChain(data, old.First);
      }
    }
    if (indexKept) data.SortedValid = indexWasValid;
    if (!same) {
      ++ScanItemChanges;
      // Lines before the first changed one kept their items, so walks up to there stay usable.
      ForgetItemWalks(data, firstChanged);
    }
  } else {
    ++ScanItemChanges;
    ForgetItemWalks(data, firstLine);
  }
  return changed;
}

}  // namespace tw::ide
