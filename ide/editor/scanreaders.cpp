/*
 * Decides from raw bytes whether a statement runs on to the next line and whether a word stands
 * where Align or Extends is a keyword. The tests walk backwards from a given position and stop at
 * the start of the line. IsContinuedLine first finds where the code part ends and then leaves the
 * decision to LineContinues.
 */
#include "scanreaders.h"

#include "keywords.h"
#include "lineprefix.h"

namespace tw::ide {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
bool ident(const char* p) { return IsIdentifierByte(static_cast<unsigned char>(*p)); }

// Setting bit 0x20 makes the letters compare without case. The final test demands equal length, so
// "order" does not pass for "or".
bool wordIs(const char* p, const char* end, const char* word) {
  const char* w = word;
  for (; *w; ++w, ++p)
    if (p >= end || (*p | 0x20) != (*w | 0x20)) return false;
  return p == end;
}

// The word that ends just before `at` (blanks skipped), as [start, end); start == end when
// there is none.
void wordBefore(const char* lineStart, const char* at, const char*& start, const char*& end) {
  const char* p = at;
  while (p > lineStart && blank(p[-1])) --p;
  end = p;
  while (p > lineStart && ident(p - 1)) --p;
  start = p;
}

}  // namespace

int LineContinues(const char* lineStart, const char* at) {
  const char* p = at - 1;
  while (p >= lineStart && blank(*p)) --p;
  if (p < lineStart) return 0;
  // For "x = a Or " the blank is skipped, end lies after the "r", and p then walks back to the
  // "O".
  const char* end = p + 1;
  if (ident(p)) {
    while (p > lineStart && ident(p - 1)) --p;
  }
  if (*p == ',' || *p == '|' || *p == '+') return 1;
  return wordIs(p, end, "or") || wordIs(p, end, "and") || wordIs(p, end, "xor") ? 1 : 0;
}

// For "Structure Foo Align", with `at` on Align, the first step back finds Foo and the second
// finds Structure.
int IsStructureHeadKeyword(int keywordId, const char* lineStart, const char* at) {
  const char *s1, *e1;
  wordBefore(lineStart, at, s1, e1);
  if (s1 == e1) return 0;
  const char *s2, *e2;
  wordBefore(lineStart, s1, s2, e2);
  if (s2 == e2) return 0;
  if (wordIs(s2, e2, "structure")) return 1;
  if (keywordId == Keyword_Extends && wordIs(s2, e2, "interface")) return 1;
  if (keywordId == Keyword_Align && wordIs(s2, e2, "extends")) return 1;
  return 0;
}

bool IsContinuedLine(QByteArrayView line) {
  const char* p = line.data();
  const std::size_t n = std::size_t(line.size());
  std::size_t i = 0;
  while (i < n && blank(p[i])) ++i;
  if (i < n && p[i] == '!') return false;
  // Starting at the line's length makes the whole line count as code when no comment position is
  // stored.
  std::size_t commentAt = n;
  const int state = ClassifyCharacters(p, n, &commentAt);
  if (state == PrefixString || state == PrefixCharacter) return false;
  return LineContinues(p, p + commentAt) != 0;
}

}  // namespace tw::ide
