/*
 * Walks source bytes from left to right, reports styled spans to a StyleSink and rewrites the case
 * of known words in place. Each round of Highlighter::run takes one word with the blanks around
 * it, classes the character that follows, styles the word from that class and the classes of the
 * two rounds before, then styles the symbol, string or comment that begins there. CorrectCase only
 * writes a spelling of equal length, so addresses and spans stay valid while the buffer changes.
 * HighlightText starts the walk and returns the inline-block state, which a caller can hand to its
 * next call.
 */
#include "highlight.h"

#include "encoding.h"
#include "keywords.h"
#include "scanner.h"
#include "sourcefile.h"

#include <cstring>
#include <string>
#include <vector>

namespace tw::ide {
namespace {

// Classes for what follows a word. A positive class is a byte still waiting at p, 0 means another
// word, 256 a zero byte. These two are negative so that the steps that style and pass the next
// character leave them alone; with kConsumed, p is already behind it.
constexpr int kEnd = -1, kConsumed = -2;

bool blank(char c) { return c == ' ' || c == '\t'; }
bool lineBreak(char c) { return c == '\r' || c == '\n'; }
// Only ASCII letters change, so the bytes of a multi-byte character pass through whole.
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// Byte sets of the rules, looked up instead of searched; the zero byte is in none.
struct ByteSet {
  bool in[256] = {};
  constexpr explicit ByteSet(const char* bytes) {
    for (; *bytes; ++bytes) in[static_cast<unsigned char>(*bytes)] = true;
  }
  // The cast matters where char is signed: a byte from 0x80 up would otherwise index before the
  // array.
  bool operator()(char c) const { return in[static_cast<unsigned char>(c)]; }
};
constexpr ByteSet kOneLetterTypes("ABCUWLSFDQIabcuwlsfdqi");
constexpr ByteSet kPointerBefore("(:[,*=+-/@&|!~<>\\%");
constexpr ByteSet kOperators("=+-/&|!~<>");
constexpr ByteSet kSeparators("()[].,:\\");
constexpr ByteSet kEscapes("abfnrtv\"\\");
constexpr ByteSet kHexDigits("0123456789ABCDEFabcdef");

// Exactly one byte: the l of x.l is a type suffix, the left of x.left is not.
bool oneLetterType(const char* w, const char* e) { return e - w == 1 && kOneLetterTypes(*w); }

// A word's bytes are identifier characters (ASCII) and perhaps a "$": upper-cased as bytes.
// Its storage is reused from word to word (a lookup that kept it would only make the next
// word copy).
const QString& upperWord(const char* w, const char* e) {
  // The next call on the same thread overwrites the returned string, so a caller must be done with
  // it by then.
  static thread_local QString out;
  out.resize(e - w);
  char16_t* o = reinterpret_cast<char16_t*>(out.data());
  for (const char* q = w; q < e; ++q) *o++ = char16_t(static_cast<unsigned char>(upper(*q)));
  return out;
}

// Latin-1 would split a multi-byte character into several, so a single byte from 0x80 up sends the
// whole word through the decoder.
QString wordText(const char* w, const char* e) {
  for (const char* q = w; q < e; ++q)
    if (static_cast<unsigned char>(*q) >= 0x80) return DecodeEditorBytes(QByteArrayView(w, e - w));
  return QString::fromLatin1(w, e - w);
}

// The keyword table as bytes, so that the hot path looks words up without strings.
struct ByteKeywords {
  // Indexed by keyword id. Ids start at 1 and entry 0 stays empty, which leaves 0 free to mean
  // that nothing was found.
  std::vector<std::string> lower;
  // Shared copies: handing one out allocates nothing.
  std::vector<QByteArray> spelling, spellingDollar;
  // By lower-case first byte: the lower-case spellings that the sorted walk from the first
  // letter's index finds, each with the id it finds.
  struct Entry {
    std::string word;
    int id;
  };
  std::vector<Entry> byFirst[256];
  // Lets findKeyword turn a word away without comparing: a bucket with spellings of 2 and 5 bytes
  // has the mask 4 + 32 = 36, so a 3-byte word fails at once.
  std::uint64_t lengths[256] = {};  // bit n: a spelling of n bytes in that bucket
  const KeywordTables* built = nullptr;
};

// The walk of the sorted table from the first letter's index, stopping at the first greater
// spelling; run once per spelling when the byte table is built.
int sortedWalk(const KeywordTables& t, const ByteKeywords& k, std::string_view word) {
  // The word must not be empty and must be in lower case. A first index of 0 means no start for
  // that letter and gives 0.
  for (int id = t.firstIndex[static_cast<unsigned char>(word[0])]; id && id <= kKeywordCount; ++id) {
    const int order = word.compare(k.lower[std::size_t(id)]);
    if (order < 0) break;
    if (order == 0) return id;
  }
  return 0;
}

ByteKeywords& byteKeywords() {
  static ByteKeywords k;
  const KeywordTables& t = keywordTables();
  // A copy made while the keyword table was still unfilled has an empty first spelling, so it is
  // built again on the next call.
  if (k.built != &t || k.lower.size() != std::size_t(kKeywordCount + 1) || k.lower[1].empty()) {
    k.lower.assign(kKeywordCount + 1, {});
    k.spelling.assign(kKeywordCount + 1, {});
    k.spellingDollar.assign(kKeywordCount + 1, {});
    for (auto& b : k.byFirst) b.clear();
    std::fill(std::begin(k.lengths), std::end(k.lengths), 0);
    for (int id = 1; id <= kKeywordCount; ++id) {
      k.lower[std::size_t(id)] = t.lowerSpelling[std::size_t(id)].toStdString();
      k.spelling[std::size_t(id)] = t.spelling[std::size_t(id)].toLatin1();
      k.spellingDollar[std::size_t(id)] = k.spelling[std::size_t(id)] + '$';
    }
    // A second loop, because sortedWalk compares with spellings at other ids and needs them all
    // filled in.
    for (int id = 1; id <= kKeywordCount; ++id) {
      const std::string& w = k.lower[std::size_t(id)];
      if (w.empty()) continue;
      auto& bucket = k.byFirst[static_cast<unsigned char>(w[0])];
      bool listed = false;
      for (const auto& entry : bucket) listed |= entry.word == w;
      // Where two ids share a spelling, the id the walk meets first is stored, and the spelling is
      // listed once.
      const int found = sortedWalk(t, k, w);
      // The mask has 64 bits, so a shift by 64 or more is undefined. findKeyword refuses words of
      // that length too.
      if (!listed && found && w.size() < 64) {
        bucket.push_back({w, found});
        k.lengths[static_cast<unsigned char>(w[0])] |= std::uint64_t(1) << w.size();
      }
    }
    k.built = &t;
  }
  return k;
}

// FindKeyword over the word's bytes; spelling gets the keyword's spelling (with the "$").
int findKeyword(const ByteKeywords& k, const char* w, const char* e, const char* lineStart,
                const QByteArray*& spelling) {
  // The search runs without the "$", and spellingDollar puts it back, so the spelling has the
  // word's full length as CorrectCase requires.
  const bool dollar = e > w && e[-1] == '$';
  const char* end = dollar ? e - 1 : e;
  if (end == w || static_cast<unsigned char>(*w) >= 0x80) return 0;
  const std::size_t n = std::size_t(end - w);
  const unsigned char first = static_cast<unsigned char>(lower(*w));
  if (n >= 64 || !((k.lengths[first] >> n) & 1)) return 0;
  int result = 0;
  for (const auto& entry : k.byFirst[first]) {
    if (entry.word.size() != n) continue;
    // The bucket already settles the first letter and the sizes are equal, so comparing from the
    // second byte is enough.
    std::size_t i = 1;
    while (i < n && lower(w[i]) == entry.word[i]) ++i;
    if (i == n) {
      result = entry.id;
      break;
    }
  }
  if (!result) return 0;
  // For these two the spelling alone does not decide: FindKeyword also gets the line start and the
  // word's address and can still refuse.
  if ((result == Keyword_Align || result == Keyword_Extends) && !FindKeyword(wordText(w, e), lineStart, w)) return 0;
  // Set only on success; after a result of 0 the caller's pointer is unchanged.
  spelling = &(dollar ? k.spellingDollar : k.spelling)[std::size_t(result)];
  return result;
}

// Accepts 12 and 1e5, refuses e5 and 12a, and returns true for an empty word, on which run relies.
bool isNumberWord(const char* w, const char* e) {
  if (w < e && upper(*w) == 'E') return false;
  for (const char* q = w; q < e; ++q)
    if (!((*q >= '0' && *q <= '9') || *q == 'e' || *q == 'E' || *q == '-' || *q == '+')) return false;
  return true;
}

// HighlightText fills the first seven members by position, so their order must match its
// initializer; the others fetch the shared tables themselves.
struct Highlighter {
  char* buffer;
  const char* end;
  // A byte offset from buffer; 0 stands for no caret.
  int cursor;
  StyleSink& sink;
  bool asmAllowed;
  bool customKeywords;
  int inlineBlock;
  const EditorSettings& settings = editorSettings();
  const KeywordTables& tables = keywordTables();
  const std::uint8_t* identifierTable = tables.IdentifierCharTable.data();
  const ByteKeywords& keywords = byteKeywords();
  // Owns the bytes that spelling points to while a custom keyword is being styled.
  QByteArray customSpelling{};

  bool ident(const char* q) const { return identifierTable[static_cast<unsigned char>(*q)] != 0; }
  bool findKeywordPlain(const char* w, const char* e) const {
    const QByteArray* ignored = nullptr;
    return findKeyword(keywords, w, e, nullptr, ignored) != 0;
  }
  // Empty ranges are dropped here, so callers pass possibly empty blanks without testing.
  void put(const char* from, const char* to, int style, int corrected = 0) {
    if (to > from) sink.Span(from, int(to - from), style, corrected);
  }
  // Both edges count as inside: for a word at offsets 4 to 8 a caret from 4 to 8 blocks
  // correction, which leaves a word alone while it is being typed.
  bool caretOutside(const char* from, const char* to) const {
    return cursor == 0 || cursor < from - buffer || cursor > to - buffer;
  }
  bool correctionAllowed() const { return inlineBlock == 0 && settings.EnableCaseCorrection; }
  bool bolding() const { return inlineBlock == 0 && settings.EnableKeywordBolding; }
  // Past a CR or LF at q and one directly following CR or LF.
  const char* pastBreak(const char* q) const {
    // Takes CR LF as one break. LF LF goes in the same step, and the next line then starts after
    // the second.
    ++q;
    if (q < end && lineBreak(*q)) ++q;
    return q;
  }
  const char* identifiersFrom(const char* q) const {
    while (q < end && ident(q)) ++q;
    return q;
  }

  // A mnemonic lookup finds nothing for a word whose first letter starts no mnemonic.
  bool mnemonicFirst(const char* w) const { return tables.mnemonicIndex[static_cast<unsigned char>(upper(*w))] != 0; }

  int run();
};

int Highlighter::run() {
  char* p = buffer;
  const char* lineStart = buffer;
  // The classes of the last two rounds. In x.Mod::field the dot is prev at Mod; the "::" then
  // makes prev kConsumed, and only prevprev still tells that field belongs to a dot.
  int prev = 0, prevprev = 0;
  while (p < end) {
    bool broke = false;
    // 1. Blanks, the word, blanks.
    char* t = p;
    while (p < end && blank(*p)) ++p;
    char* w = p;
    while (p < end && ident(p)) ++p;
    char* e = p;
    while (p < end && blank(*p)) ++p;
    // The "$" must touch the word: name$ is one word, while in name $FF it begins a hexadecimal
    // number.
    if (p == e && p < end && *p == '$' && e > w) {
      e = ++p;
      while (p < end && blank(*p)) ++p;
    }
    // 2. The class of what follows.
    int c;
    if (p >= end) {
      c = kEnd;
    } else if (ident(p)) {
      c = 0;
    } else if (lineBreak(*p)) {
      // The break joins the word's span, but lineStart moves only at the end of the round, since
      // the word still belongs to the old line.
      broke = true;
      p = const_cast<char*>(pastBreak(p));
      c = kConsumed;
    } else if (*p == 0) {
      // A zero byte inside the text is one more byte, so that the spans cover every byte.
      c = 256;
    } else {
      // Without the cast a signed 0xFF would equal kEnd and 0xFE kConsumed, and the byte would be
      // lost.
      c = static_cast<unsigned char>(*p);
    }
    const bool hasWord = e > w;
    // Set when the word's branch has also styled the next character, so that it gets no second
    // span.
    bool handled = false;
    const QByteArray* spelling = nullptr;
    int keyword = 0;
    // 3. The word.
    auto keywordSpans = [&](int style) {
      int corrected = 0;
      if (correctionAllowed() && caretOutside(w, e)) corrected = CorrectCase(*spelling, w, int(e - w));
      // With bolding the blanks get spans of their own and only the word is bold; otherwise one
      // span covers all three parts.
      if (bolding()) {
        put(t, w, StyleNormal);
        put(w, e, style, corrected);
        put(e, p, StyleNormal);
      } else {
        put(t, p, style, corrected);
      }
    };
    // Settles words that are both keyword and mnemonic: when assembler is allowed, the mnemonic
    // wins at the start of a line or after a colon, the keyword elsewhere.
    auto firstOfStatement = [&]() {
      const char* q = w;
      while (q > lineStart && blank(q[-1])) --q;
      return q == lineStart || q[-1] == ':';
    };
    if (hasWord && customKeywords && prev != '\\' && tables.customIndex[static_cast<unsigned char>(upper(*w))] &&
        FindCustomKeyword(wordText(w, e))) {
      // Copied from where the lookup leaves its match, so that spelling has bytes to point to.
      customSpelling = tables.lastCustomKeyword.toUtf8();
      spelling = &customSpelling;
      keywordSpans(StyleCustomKeyword);
    } else if (hasWord && prev != '\\' && (keyword = findKeyword(keywords, w, e, lineStart, spelling)) &&
               !(asmAllowed && mnemonicFirst(w) && FindAsmKeyword(wordText(w, e)) && firstOfStatement())) {
      keywordSpans(StyleKeyword);
      // Switched after the keyword's own spans: an opening keyword is still corrected and bolded,
      // while the closing one still counts as inside the block.
      if (keyword == Keyword_EnableJS || keyword == Keyword_HeaderSection) inlineBlock = 1;
      else if (keyword == Keyword_DisableJS || keyword == Keyword_EndHeaderSection) inlineBlock = 0;
    } else if (c == ':' && p + 1 < end && p[1] == ':') {
      // Tested before the label branch, or the first of the two colons would turn the module name
      // into a label.
      put(t, p, StyleModule);
      put(p, p + 2, StyleOperator);
      p += 2;
      c = kConsumed;
      handled = true;
    } else if (c == ':' && hasWord && OnlyBlanksBefore(lineStart, w)) {
      put(t, p + 1, StyleLabel);
      handled = true;
    } else if (c == '(' && hasWord) {
      int corrected = 0;
      if (correctionAllowed()) {
        const int api = FindApiFunction(w, int(e - w));
        if (api >= 0) {
          // The word is one byte longer than the part of the name it shows: for a word of 12
          // bytes, the first 11 of the name are compared and the word's last byte stays.
          const QByteArray name = compilerLists().ApiFunctionName(api).toUtf8();
          if (name.size() >= e - w - 1) corrected = CorrectCase(name.left(e - w - 1), w, int(e - w - 1));
        } else if (prev != '.') {
          const int index = CompilerFunctionIndex(upperWord(w, e));
          if (index >= 0) corrected = CorrectCase(compilerLists().CompilerFunctionName(index).toUtf8(), w, int(e - w));
        }
      }
      int style = StyleFunction;
      // In x.l( the l stays a type suffix; a longer word after the dot keeps the structure style
      // although a parenthesis follows.
      if (prev == '.') style = oneLetterType(w, e) ? StyleNormal : StyleStructure;
      else if (prev == kConsumed && prevprev == '.') style = StyleStructure;
      put(t, p, style, corrected);
    } else if (isNumberWord(w, e) || (prev == '.' && upper(*w) == 'E' && hasWord && isNumberWord(w + 1, e))) {
      // An empty word counts as a number too: blanks before a symbol and line breaks.
      if (c == '.') {
        // In 1.5 the dot goes with the 1, and the 5 comes as a number in the next round. In 1.e5
        // the word e5 passes only because a dot stands before it.
        put(t, p + 1, StyleNumber);
        handled = true;
      } else {
        put(t, p, StyleNumber);
      }
    } else if (asmAllowed && hasWord && mnemonicFirst(w) && FindAsmKeyword(wordText(w, e))) {
      int corrected = 0;
      if (correctionAllowed() && caretOutside(w, e))
        corrected = CorrectCase(keywordTables().lastMnemonic.toUtf8(), w, int(e - w));
      put(t, p, StyleInlineCode, corrected);
    } else if (prev == '\\' || c == '\\') {
      put(t, p, StyleStructure);
    } else if (c == '.' || prev == '.' || (prev == kConsumed && prevprev == '.')) {
      int style = StyleStructure;
      if (prev == '.') {
        style = oneLetterType(w, e) ? StyleNormal : StyleStructure;
      } else {
        // The word before a dot takes its style from what comes after: Sum.l( is a function,
        // count.l normal, pt.Point a structure. p can already be at end when prevprev led here, so
        // it is not stepped past it.
        const char* q = p + 1 <= end ? p + 1 : p;
        const char* n = q;
        q = identifiersFrom(q);
        const char* ne = q;
        while (q < end && blank(*q)) ++q;
        bool module = false;
        if (q + 2 < end && q[0] == ':' && q[1] == ':') {
          // A module prefix is skipped so that a parenthesis after the type's name is still found;
          // a one-letter type is not looked for then.
          module = true;
          q += 2;
          while (q < end && blank(*q)) ++q;
          q = identifiersFrom(q);
          while (q < end && blank(*q)) ++q;
        }
        static const char* const pseudo[] = {".p-ascii", ".p-unicode", ".p-bstr", ".p-variant", ".p-utf8"};
        if (q < end && *q == '(') {
          style = StyleFunction;
        } else if (!module && oneLetterType(n, ne)) {
          style = StyleNormal;
        } else if (ne - n == 1 && upper(*n) == 'P' && c == '.') {
          // The identifier stops at the hyphen, so only the p was read so far; the full names are
          // compared from the dot, ignoring case.
          for (const char* s : pseudo) {
            const std::size_t len = std::strlen(s);
            if (std::size_t(end - p) <= len) continue;
            bool same = true;
            for (std::size_t i = 0; i < len && same; ++i) same = lower(p[i]) == s[i];
            if (!same) continue;
            put(t, p, StyleNormal);
            put(p, p + 1, StyleSeparator);
            put(p + 1, p + len, StyleNormal);
            // Moves past the whole type, so its hyphen is not styled as an operator in the next
            // round.
            p += len;
            c = kConsumed;
            handled = true;
            break;
          }
        }
      }
      if (!handled) put(t, p, style);
    } else {
      put(t, p, StyleNormal);
    }
    // 4. The character that follows.
    if (!handled && c >= 1) {
      const char ch = *p;
      const char* q = p + 1;
      // Only as the first character of a line; elsewhere "!" is an operator. The span stops before
      // a ";" so that the comment gets its own style.
      if (ch == '!' && OnlyBlanksBefore(lineStart, p)) {
        q = p;
        while (q < end && !lineBreak(*q) && *q != ';' && *q != 0) ++q;
        if (q < end && lineBreak(*q)) {
          broke = true;
          q = pastBreak(q);
        }
        put(p, q, StyleInlineCode);
        p = const_cast<char*>(q);
        c = kConsumed;
      } else if (ch == '"') {
        while (q < end && *q != '"' && !lineBreak(*q) && *q != 0) ++q;
        // An unclosed string ends with its line and takes the break along, so the next line starts
        // afresh.
        if (q < end && lineBreak(*q)) {
          broke = true;
          q = pastBreak(q);
        } else if (q < end) {
          ++q;
        }
        put(p, q, StyleString);
        p = const_cast<char*>(q);
        c = kConsumed;
      } else if (ch == '~' && p + 1 < end && p[1] == '"') {
        // Start of the part not yet reported; it moves forward after each bad escape.
        const char* from = p;
        q = p + 2;
        while (q < end) {
          if (*q == 0) break;
          if (lineBreak(*q)) {
            broke = true;
            if (q + 1 < end && lineBreak(q[1])) ++q;
            break;
          }
          if (*q == '"') {
            ++q;
            break;
          }
          if (*q == '\\') {
            if (q + 1 >= end) {
              ++q;
              break;
            }
            const char n = q[1];
            // A backslash before a line break or zero byte leaves the break its own.
            if (n == 0 || lineBreak(n)) {
              ++q;
              continue;
            }
            if (kEscapes(n)) {
              // Passing both bytes keeps an escaped quote from ending the string.
              q += 2;
              continue;
            }
            // Splits the string around the bad pair: ~"a\q" gives ~"a as string, \q as bad escape
            // and the last quote as string.
            put(from, q, StyleString);
            put(q, q + 2, StyleBadEscape);
            q += 2;
            from = q;
            continue;
          }
          ++q;
        }
        put(from, q, StyleString);
        p = const_cast<char*>(q);
        c = kConsumed;
      } else if (ch == ';') {
        q = p;
        while (q < end && !lineBreak(*q) && *q != 0) ++q;
        // Issue matching must not see the line break, but the comment's span includes it, so both
        // ends are kept.
        const char* textEnd = q;
        if (q < end && lineBreak(*q)) {
          broke = true;
          q = pastBreak(q);
        }
        if (p + 1 < textEnd && p[1] == '-') put(p, q, StyleComment);
        else StyleCommentWithIssues(p, textEnd, q, sink);
        p = const_cast<char*>(q);
        c = kConsumed;
      } else if (ch == '#') {
        q = identifiersFrom(q);
        if (q < end && *q == '$') ++q;
        int corrected = 0;
        // A lone "#" is not looked up. The comparison starts at the "#", so the constant's
        // spelling has to include it.
        if (correctionAllowed() && q - p > 1 && caretOutside(p, q)) {
          const QString text = wordText(p, q);
          if (FindCompilerConstant(text))
            corrected = CorrectCase(compilerLists().LastFoundConstant().toUtf8(), p, int(q - p));
        }
        put(p, q, StyleConstant, corrected);
        p = const_cast<char*>(q);
        c = kConsumed;
      } else if (ch == '\'') {
        while (q < end && *q != '\'' && !lineBreak(*q) && *q != 0) ++q;
        if (q < end && lineBreak(*q)) {
          broke = true;
          q = pastBreak(q);
        } else if (q < end) {
          ++q;
        }
        put(p, q, StyleConstant);
        p = const_cast<char*>(q);
        c = kConsumed;
      } else if (ch == '$') {
        while (q < end && kHexDigits(*q)) ++q;
        put(p, q, StyleNumber);
        p = const_cast<char*>(q);
        c = kConsumed;
      } else if (ch == '%') {
        while (q < end && (*q == '0' || *q == '1')) ++q;
        // A "%" with no binary digit right after it is an operator, so a % b and %101 differ.
        put(p, q, q == p + 1 ? StyleOperator : StyleNumber);
        p = const_cast<char*>(q);
        c = kConsumed;
      } else if (ch == '@' || ch == '?') {
        q = identifiersFrom(q);
        if (q < end && *q == '$') ++q;
        put(p, q, StylePointer);
        p = const_cast<char*>(q);
        c = kConsumed;
      } else if (ch == '*') {
        // Looks left to tell a pointer name from a multiplication: x=*p is a pointer, a*b and )*b
        // are not. Blanks are skipped, and reaching the start of the line leaves it a pointer.
        bool pointer = true;
        if (!(q < end && ident(q))) {
          pointer = false;
        } else {
          for (const char* b = p; b > buffer;) {
            --b;
            if (lineBreak(*b)) break;
            if (kPointerBefore(*b)) break;
            if (*b == ')' || *b == ']' || *b == '.') {
              pointer = false;
              break;
            }
            if (ident(b)) {
              const char* we = b + 1;
              while (b > buffer && ident(b - 1)) --b;
              pointer = findKeywordPlain(b, we);
              // The word before may be a type suffix, so the word in front of its dot is tried
              // too: after keyword.l the star begins a pointer, after x.l it multiplies.
              if (!pointer && b > buffer && b[-1] == '.') {
                const char* e2 = b - 1;
                const char* w2 = e2;
                while (w2 > buffer && ident(w2 - 1)) --w2;
                pointer = w2 < e2 && findKeywordPlain(w2, e2);
              }
              break;
            }
          }
        }
        if (pointer) {
          q = identifiersFrom(q);
          if (q < end && *q == '$') ++q;
          put(p, q, StylePointer);
          p = const_cast<char*>(q);
          c = kConsumed;
        } else {
          put(p, q, StyleOperator);
        }
      } else if (kOperators(ch)) {
        put(p, q, StyleOperator);
      } else if (kSeparators(ch)) {
        put(p, q, StyleSeparator);
      } else {
        put(p, q, StyleNormal);
      }
    }
    // 5. On.
    if (c >= 1) ++p;
    // Separators keep their byte as the class, which is how the next word learns that a dot or
    // backslash stands before it.
    prevprev = prev;
    prev = c;
    if (broke) {
      lineStart = p;
      // A dot or backslash at the end of a line has no effect on the next one.
      prev = prevprev = 0;
    }
    if (c == kEnd) break;
  }
  return inlineBlock;
}

}  // namespace

// Returns 1 also when address is lineStart itself.
int OnlyBlanksBefore(const char* lineStart, const char* address) {
  for (const char* q = lineStart; q < address; ++q)
    if (!blank(*q)) return 0;
  return 1;
}

// Returns 1 only if bytes changed. Spelling should differ from the text in case alone, as nothing
// else is checked: Print over PrINT copies 3 bytes from index 2. Another length changes nothing.
int CorrectCase(const QByteArray& spelling, char* address, int length) {
  if (spelling.size() != length) return 0;
  for (int i = 0; i < length; ++i)
    if (address[i] != spelling[i]) {
      std::memcpy(address + i, spelling.constData() + i, std::size_t(length - i));
      return 1;
    }
  return 0;
}

void StyleCommentWithIssues(const char* start, const char* textEnd, const char* end, StyleSink& sink) {
  auto put = [&sink](const char* from, const char* to, int style) {
    if (to > from) sink.Span(from, int(to - from), style, 0);
  };
  // Kept between comments: a scan colours thousands of them.
  static thread_local std::vector<IssueMatch> matches;
  matches.clear();
  bool colouring = false;
  // Decoding and matching are skipped unless some issue has both an expression and a style.
  for (const IssueDefinition& d : issueDefinitions()) colouring |= d.Regex && d.Style != -1;
  if (colouring && textEnd > start + 1)
  {
    static thread_local QString text;
    DecodeEditorBytes(QByteArrayView(start + 1, textEnd - start - 1), text);
    FindIssueMatches(text, matches, 1);
  }
  // q and d mark the same place, q as a byte address and d in code units, so both must move
  // together.
  const char* q = start;
  int d = 0;
  for (const IssueMatch& m : matches) {
    // Drops matches that overlap a coloured one: after position 3 and length 5, d is 8, so a match
    // at 6 is skipped and one at 8 is kept.
    if (m.Position < d || m.Style < 0) continue;
    if (d < m.Position) {
      const char* to = AdvanceCharacters(q, textEnd, m.Position - d, 0);
      put(q, to, StyleComment);
      q = to;
    }
    const char* to = AdvanceCharacters(q, textEnd, m.Length, 0);
    put(q, to, m.Style);
    q = to;
    d = m.Position + m.Length;
  }
  // Covers what follows the last match and the line break; without matches, the whole comment.
  put(q, end, StyleComment);
}

int HighlightText(char* buffer, int length, int cursorOffset, StyleSink& sink, int activeSource, int inlineBlock) {
  // Nothing to style leaves the block state as it came, so a chain of calls can pass over empty
  // pieces.
  if (!buffer || length <= 0) return inlineBlock;
  const bool asmAllowed = activeSource && ActiveSource && ActiveSource->EnableAsm;
  Highlighter h{buffer, buffer + length, cursorOffset, sink, asmAllowed, keywordTables().customKeywords.size() > 1,
                inlineBlock};
  return h.run();
}

}  // namespace tw::ide

namespace tw::ide {

// The text itself can change, since case correction works on it.
std::string DumpHighlightRuns(QByteArray& text, int cursorOffset) {
  struct Runs : StyleSink {
    const char* base;
    std::string out;
    long start = 0, length = 0;
    int style = -1;
    void flush() {
      if (length) out += std::to_string(start) + " " + std::to_string(length) + " " + std::to_string(style) + "\n";
    }
    void Span(const char* address, int n, int s, int) override {
      // Joins touching spans of one style: 0 to 3 and 3 to 5 print as start 0, length 5.
      if (s == style && address - base == start + length) {
        length += n;
        return;
      }
      flush();
      start = address - base, length = n, style = s;
    }
  } runs;
  // data() detaches shared bytes, so base is taken through the same non-const call that supplies
  // the buffer.
  runs.base = text.data();
  HighlightText(text.data(), int(text.size()), cursorOffset, runs, 0, 0);
  // Span writes a run only when the next begins, so the last one is written here.
  runs.flush();
  return runs.out;
}

}  // namespace tw::ide
