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

constexpr int kEnd = -1, kConsumed = -2;

bool blank(char c) { return c == ' ' || c == '\t'; }
bool lineBreak(char c) { return c == '\r' || c == '\n'; }
bool ident(const char* p) { return IsIdentifierByte(static_cast<unsigned char>(*p)); }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool oneLetterType(const char* w, const char* e) {
  return e - w == 1 && std::strchr("ABCUWLSFDQI", upper(*w)) && *w;
}

QString wordText(const char* w, const char* e) {
  for (const char* q = w; q < e; ++q)
    if (static_cast<unsigned char>(*q) >= 0x80) return DecodeEditorBytes(QByteArrayView(w, e - w));
  return QString::fromLatin1(w, e - w);
}

// The keyword table as bytes, so that the hot path looks words up without strings.
struct ByteKeywords {
  std::vector<std::string> lower;
  // Shared copies: handing one out allocates nothing.
  std::vector<QByteArray> spelling, spellingDollar;
  const KeywordTables* built = nullptr;
};

ByteKeywords& byteKeywords() {
  static ByteKeywords k;
  const KeywordTables& t = keywordTables();
  if (k.built != &t || k.lower.size() != std::size_t(kKeywordCount + 1) || k.lower[1].empty()) {
    k.lower.assign(kKeywordCount + 1, {});
    k.spelling.assign(kKeywordCount + 1, {});
    k.spellingDollar.assign(kKeywordCount + 1, {});
    for (int id = 1; id <= kKeywordCount; ++id) {
      k.lower[std::size_t(id)] = t.lowerSpelling[std::size_t(id)].toStdString();
      k.spelling[std::size_t(id)] = t.spelling[std::size_t(id)].toLatin1();
      k.spellingDollar[std::size_t(id)] = k.spelling[std::size_t(id)] + '$';
    }
    k.built = &t;
  }
  return k;
}

// FindKeyword over the word's bytes; spelling gets the keyword's spelling (with the "$").
int findKeyword(const char* w, const char* e, const char* lineStart, QByteArray& spelling) {
  const bool dollar = e > w && e[-1] == '$';
  const char* end = dollar ? e - 1 : e;
  if (end == w || static_cast<unsigned char>(*w) >= 0x80) return 0;
  const KeywordTables& t = keywordTables();
  ByteKeywords& k = byteKeywords();
  const std::size_t n = std::size_t(end - w);
  char buf[64];
  if (n >= sizeof buf) return 0;
  for (std::size_t i = 0; i < n; ++i) buf[i] = lower(w[i]);
  int result = 0;
  for (int id = t.firstIndex[static_cast<unsigned char>(buf[0])]; id && id <= kKeywordCount; ++id) {
    const std::string& s = k.lower[std::size_t(id)];
    const int order = std::string_view(buf, n).compare(s);
    if (order < 0) break;
    if (order == 0) {
      result = id;
      break;
    }
  }
  if (!result) return 0;
  if ((result == Keyword_Align || result == Keyword_Extends) && !FindKeyword(wordText(w, e), lineStart, w)) return 0;
  spelling = (dollar ? k.spellingDollar : k.spelling)[std::size_t(result)];
  return result;
}

bool isNumberWord(const char* w, const char* e) {
  if (w < e && upper(*w) == 'E') return false;
  for (const char* q = w; q < e; ++q)
    if (!((*q >= '0' && *q <= '9') || *q == 'e' || *q == 'E' || *q == '-' || *q == '+')) return false;
  return true;
}

bool findKeywordPlain(const char* w, const char* e) {
  QByteArray ignored;
  return findKeyword(w, e, nullptr, ignored) != 0;
}

struct Highlighter {
  char* buffer;
  const char* end;
  int cursor;
  StyleSink& sink;
  bool asmAllowed;
  bool customKeywords;
  int inlineBlock;
  const EditorSettings& settings = editorSettings();

  void put(const char* from, const char* to, int style, int corrected = 0) {
    if (to > from) sink.Span(from, int(to - from), style, corrected);
  }
  bool caretOutside(const char* from, const char* to) const {
    return cursor == 0 || cursor < from - buffer || cursor > to - buffer;
  }
  bool correctionAllowed() const { return inlineBlock == 0 && settings.EnableCaseCorrection; }
  bool bolding() const { return inlineBlock == 0 && settings.EnableKeywordBolding; }
  // Past a CR or LF at q and one directly following CR or LF.
  const char* pastBreak(const char* q) const {
    ++q;
    if (q < end && lineBreak(*q)) ++q;
    return q;
  }
  const char* identifiersFrom(const char* q) const {
    while (q < end && ident(q)) ++q;
    return q;
  }

  int run();
};

int Highlighter::run() {
  char* p = buffer;
  const char* lineStart = buffer;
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
      broke = true;
      p = const_cast<char*>(pastBreak(p));
      c = kConsumed;
    } else if (*p == 0) {
      // A zero byte inside the text is one more byte, so that the spans cover every byte.
      c = 256;
    } else {
      c = static_cast<unsigned char>(*p);
    }
    const bool hasWord = e > w;
    bool handled = false;
    QByteArray spelling;
    int keyword = 0;
    // 3. The word.
    auto keywordSpans = [&](int style) {
      int corrected = 0;
      if (correctionAllowed() && caretOutside(w, e)) corrected = CorrectCase(spelling, w, int(e - w));
      if (bolding()) {
        put(t, w, StyleNormal);
        put(w, e, style, corrected);
        put(e, p, StyleNormal);
      } else {
        put(t, p, style, corrected);
      }
    };
    auto firstOfStatement = [&]() {
      const char* q = w;
      while (q > lineStart && blank(q[-1])) --q;
      return q == lineStart || q[-1] == ':';
    };
    if (hasWord && customKeywords && prev != '\\' && FindCustomKeyword(wordText(w, e))) {
      spelling = keywordTables().lastCustomKeyword.toUtf8();
      keywordSpans(StyleCustomKeyword);
    } else if (hasWord && prev != '\\' && (keyword = findKeyword(w, e, lineStart, spelling)) &&
               !(asmAllowed && FindAsmKeyword(wordText(w, e)) && firstOfStatement())) {
      keywordSpans(StyleKeyword);
      if (keyword == Keyword_EnableJS || keyword == Keyword_HeaderSection) inlineBlock = 1;
      else if (keyword == Keyword_DisableJS || keyword == Keyword_EndHeaderSection) inlineBlock = 0;
    } else if (c == ':' && p + 1 < end && p[1] == ':') {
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
          const QByteArray name = compilerLists().ApiFunctionName(api).toUtf8();
          if (name.size() >= e - w - 1) corrected = CorrectCase(name.left(e - w - 1), w, int(e - w - 1));
        } else if (prev != '.') {
          const int index = CompilerFunctionIndex(wordText(w, e).toUpper());
          if (index >= 0) corrected = CorrectCase(compilerLists().CompilerFunctionName(index).toUtf8(), w, int(e - w));
        }
      }
      int style = StyleFunction;
      if (prev == '.') style = oneLetterType(w, e) ? StyleNormal : StyleStructure;
      else if (prev == kConsumed && prevprev == '.') style = StyleStructure;
      put(t, p, style, corrected);
    } else if (isNumberWord(w, e) || (prev == '.' && upper(*w) == 'E' && hasWord && isNumberWord(w + 1, e))) {
      // An empty word counts as a number too: blanks before a symbol and line breaks.
      if (c == '.') {
        put(t, p + 1, StyleNumber);
        handled = true;
      } else {
        put(t, p, StyleNumber);
      }
    } else if (asmAllowed && FindAsmKeyword(wordText(w, e))) {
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
        const char* q = p + 1 <= end ? p + 1 : p;
        const char* n = q;
        q = identifiersFrom(q);
        const char* ne = q;
        while (q < end && blank(*q)) ++q;
        bool module = false;
        if (q + 2 < end && q[0] == ':' && q[1] == ':') {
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
          for (const char* s : pseudo) {
            const std::size_t len = std::strlen(s);
            if (std::size_t(end - p) <= len) continue;
            bool same = true;
            for (std::size_t i = 0; i < len && same; ++i) same = lower(p[i]) == s[i];
            if (!same) continue;
            put(t, p, StyleNormal);
            put(p, p + 1, StyleSeparator);
            put(p + 1, p + len, StyleNormal);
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
            if (std::strchr("abfnrtv\"\\", n)) {
              q += 2;
              continue;
            }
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
        while (q < end && std::isxdigit(static_cast<unsigned char>(*q))) ++q;
        put(p, q, StyleNumber);
        p = const_cast<char*>(q);
        c = kConsumed;
      } else if (ch == '%') {
        while (q < end && (*q == '0' || *q == '1')) ++q;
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
        bool pointer = true;
        if (!(q < end && ident(q))) {
          pointer = false;
        } else {
          for (const char* b = p; b > buffer;) {
            --b;
            if (lineBreak(*b)) break;
            if (std::strchr("(:[,*=+-/@&|!~<>\\%", *b) && *b) break;
            if (*b == ')' || *b == ']' || *b == '.') {
              pointer = false;
              break;
            }
            if (ident(b)) {
              const char* we = b + 1;
              while (b > buffer && ident(b - 1)) --b;
              pointer = findKeywordPlain(b, we);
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
      } else if (ch && std::strchr("=+-/&|!~<>", ch)) {
        put(p, q, StyleOperator);
      } else if (ch && std::strchr("()[].,:\\", ch)) {
        put(p, q, StyleSeparator);
      } else {
        put(p, q, StyleNormal);
      }
    }
    // 5. On.
    if (c >= 1) ++p;
    prevprev = prev;
    prev = c;
    if (broke) {
      lineStart = p;
      prev = prevprev = 0;
    }
    if (c == kEnd) break;
  }
  return inlineBlock;
}

}  // namespace

int OnlyBlanksBefore(const char* lineStart, const char* address) {
  for (const char* q = lineStart; q < address; ++q)
    if (!blank(*q)) return 0;
  return 1;
}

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
  std::vector<IssueMatch> matches;
  if (textEnd > start + 1) FindIssueMatches(DecodeEditorBytes(QByteArrayView(start + 1, textEnd - start - 1)), matches, 1);
  const char* q = start;
  int d = 0;
  for (const IssueMatch& m : matches) {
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
  put(q, end, StyleComment);
}

int HighlightText(char* buffer, int length, int cursorOffset, StyleSink& sink, int activeSource, int inlineBlock) {
  if (!buffer || length <= 0) return inlineBlock;
  const bool asmAllowed = activeSource && ActiveSource && ActiveSource->EnableAsm;
  Highlighter h{buffer, buffer + length, cursorOffset, sink, asmAllowed, keywordTables().customKeywords.size() > 1,
                inlineBlock};
  return h.run();
}

}  // namespace tw::ide

namespace tw::ide {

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
      if (s == style && address - base == start + length) {
        length += n;
        return;
      }
      flush();
      start = address - base, length = n, style = s;
    }
  } runs;
  runs.base = text.data();
  HighlightText(text.data(), int(text.size()), cursorOffset, runs, 0, 0);
  runs.flush();
  return runs.out;
}

}  // namespace tw::ide
