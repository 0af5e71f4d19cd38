/*
 * Finds words, measures columns, reads or replaces line text and locates statement ends for source
 * lines. The string helpers count UTF-16 code units, while StatementEndColumn scans a line's raw
 * bytes, so the two kinds of column must not be mixed. IsMatchInCode decides from the text before
 * a match, which it classifies through ClassifyLinePrefix.
 */
#include "texthelpers.h"

#include "encoding.h"
#include "keywords.h"
#include "lineprefix.h"
#include "scanreaders.h"

namespace tw::ide {

// Walks outwards from index both ways. start and end are inclusive and stay unwritten when the
// result is false.
bool FindWordBounds(const QString& text, int length, int index, int& start, int& end, int mode) {
  length = std::min<int>(length, int(text.size()));
  if (index < 0 || index > length + 1 || (mode == 0 && index >= length)) return false;
  auto at = [&](int i) { return i >= 0 && i < length ? text[i].unicode() : char16_t(0); };
  auto backWord = [&](int i) {
    const char16_t c = at(i);
    return c && (IsIdentifierChar(c) || (mode == 1 && (c == '#' || c == '*')));
  };
  auto forwardWord = [&](int i) {
    const char16_t c = at(i);
    return c && (IsIdentifierChar(c) || c == '$');
  };
  // In mode 0 an index just behind a word still finds it: in "foo(" index 3 is the bracket, so the
  // backward walk begins at 2 and the bounds are 0 and 2.
  int b = mode == 0 && IsIdentifierChar(at(index)) ? index : index - 1;
  const int from = b;
  while (b >= 0 && backWord(b)) --b;
  int f = index;
  while (f < length && forwardWord(f)) ++f;
  if (b == from && f == index) return false;
  start = b + 1;
  end = f - 1;
  // Mode 1 walks back over "*", so "a*b" with index 3 first gives 0 to 2, then the star at 1 moves
  // start to 2. A star at start itself is kept.
  for (int p = start + 1; p < end && p <= index; ++p)
    if (text[p] == '*') start = p + 1;
  if (at(start) == '*' && at(start + 1) == '#') ++start;
  return true;
}

QString GetWordAt(const QString& text, int length, int index) {
  int start, end;
  if (!FindWordBounds(text, length, index, start, end, 0)) return {};
  return text.mid(start, end - start + 1);
}

QString LeadingWhitespace(const QString& text) {
  int i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return text.left(i);
}

int TextColumnWidth(const QString& text, int tabLength) {
  int columns = 0;
  for (QChar c : text) {
    // A tab goes to the next multiple of tabLength, from column 5 to 8 with length 4. A length of
    // 0 counts it as one column and avoids a division by zero.
    if (c == '\t' && tabLength > 0) columns = (columns / tabLength + 1) * tabLength;
    else ++columns;
  }
  return columns;
}

int ClassifyLinePrefix(const QString& text) {
  return ClassifyCharacters(text.utf16(), std::size_t(text.size()));
}

QString GetLogicalLineText(EditorDocument& doc, bool isCode, int line, int* offset) {
  if (offset) *offset = 0;
  if (!isCode) return DecodeEditorBytes(doc.LineBytes(line));
  const int last = doc.LineCount() - 1;
  int first = line;
  while (first > 0 && IsContinuedLine(doc.LineBytes(first - 1))) --first;
  int lastLine = line;
  while (lastLine < last && IsContinuedLine(doc.LineBytes(lastLine))) ++lastLine;
  const std::intptr_t start = doc.PositionFromLine(first);
  // Counted in code units, not bytes, so that offset plus a column on the line indexes the decoded
  // result.
  if (offset) *offset = CountCodeUnits(doc.TextRange(start, doc.PositionFromLine(line)));
  return DecodeEditorBytes(doc.TextRange(start, doc.LineEndPosition(lastLine)));
}

void ReplaceLineText(EditorDocument& doc, int line, const QString& text) {
  doc.ReplaceRange(doc.PositionFromLine(line), doc.LineEndPosition(line), EncodeEditorText(text));
}

int StatementEndColumn(EditorDocument& doc, int itemPosition, int itemLength, int& line) {
  const int last = doc.LineCount() - 1;
  int column = itemPosition + itemLength;
  for (;;) {
    const QByteArray b = doc.LineBytes(line);
    const int n = int(b.size());
    for (int i = column; i < n; ++i) {
      const char c = b[i];
      if (c == ':') {
        // Both colons of "::" are stepped over: in "a::b : c" the scan from column 1 returns 5.
        if (i + 1 < n && b[i + 1] == ':') {
          ++i;
          continue;
        }
        return i;
      }
      if (c == ';') break;
      if (c == '"' || c == '\'') {
        int j = i + 1;
        while (j < n && b[j] != c) ++j;
        i = j;
      } else if (c == '~' && i + 1 < n && b[i + 1] == '"') {
        int j = i + 2;
        while (j < n && b[j] != '"') j += b[j] == '\\' ? 2 : 1;
        i = j;
      }
    }
    if (line < last && IsContinuedLine(b)) {
      ++line;
      column = 0;
      continue;
    }
    if (line < last) {
      ++line;
      return 0;
    }
    return n;
  }
}

int IsMatchInCode(EditorDocument& doc, int line, int column, int autoCompleteFlag, const EditorSettings& s) {
  // Decoding comes before the cut because column counts characters, not bytes.
  const QString text = DecodeEditorBytes(doc.LineBytes(line)).left(column);
  const int cls = ClassifyLinePrefix(text);
  const bool noComments = autoCompleteFlag ? s.AutoCompleteNoComments : s.FindNoComments;
  const bool noStrings = autoCompleteFlag ? s.AutoCompleteNoStrings : s.FindNoStrings;
  if (cls == PrefixComment && noComments) return 0;
  if ((cls == PrefixString || cls == PrefixCharacter) && noStrings) return 0;
  return 1;
}

}  // namespace tw::ide
