/*
 * Rewrites whole lines of a document for the comment, indent and comment-shift commands, and
 * transforms plain text for clipboard comments and case inversion. A line command hands a
 * text-to-text function to one shared loop, which decodes the line, applies the function and
 * writes back a differing result. The comment shift first reads the range to find a common target
 * column, then rewrites it with that target.
 */
#include "linecommands.h"

#include "encoding.h"
#include "indentation.h"
#include "texthelpers.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace tw::ide {

namespace {

bool isBlank(QChar c) { return c == ' ' || c == '\t'; }

// Both ends are clamped to the document, so an empty or inverted range writes nothing and gives 0.
int rewrite(EditorDocument& doc, int first, int last, const std::function<QString(const QString&)>& change) {
  int written = 0;
  last = std::min(last, doc.LineCount() - 1);
  for (int l = std::max(0, first); l <= last; ++l) {
    const QString old = DecodeEditorBytes(doc.LineBytes(l));
    const QString next = change(old);
    if (next == old) continue;
    ReplaceLineText(doc, l, next);
    ++written;
  }
  return written;
}

}  // namespace

int CommentLines(EditorDocument& doc, int first, int last) {
  return rewrite(doc, first, last, [](const QString& t) { return "; " + t; });
}

int UncommentLines(EditorDocument& doc, int first, int last) {
  return rewrite(doc, first, last, [](const QString& t) {
    // A "; " at the very start is tested first, which exactly undoes CommentLines. Otherwise the
    // mark after the leading blanks goes with one following space: "  ; x" becomes "  x".
    if (t.startsWith("; ")) return t.mid(2);
    int i = 0;
    while (i < t.size() && isBlank(t[i])) ++i;
    if (i >= t.size() || t[i] != ';') return t;
    QString r = t;
    r.remove(i, i + 1 < t.size() && t[i + 1] == ' ' ? 2 : 1);
    return r;
  });
}

int IndentLineRange(EditorDocument& doc, int first, int last, const EditorSettings& s) {
  const QString level = s.RealTab ? QString("\t") : QString(std::max(1, s.TabLength), ' ');
  return rewrite(doc, first, last, [&](const QString& t) { return level + t; });
}

int UnindentLineRange(EditorDocument& doc, int first, int last, const EditorSettings& s) {
  return rewrite(doc, first, last, [&](const QString& t) {
    if (t.startsWith('\t')) return t.mid(1);
    int n = 0;
    while (n < s.TabLength && n < t.size() && t[n] == ' ') ++n;
    return t.mid(n);
  });
}

int ShiftCommentLines(EditorDocument& doc, int first, int last, int direction, const EditorSettings& s) {
  last = std::min(last, doc.LineCount() - 1);
  if (last - first < 1) return 0;
  const int tab = std::max(1, s.TabLength);
  int leftmost = std::numeric_limits<int>::max(), largest = -1;
  bool any = false;
  for (int l = first; l <= last; ++l) {
    const QString t = DecodeEditorBytes(doc.LineBytes(l));
    const int at = FindCommentStart(t);
    if (at < 0) continue;
    any = true;
    QString code = t.left(at);
    const int c = TextColumnWidth(code, tab);
    while (!code.isEmpty() && isBlank(code.back())) code.chop(1);
    const int e = TextColumnWidth(code, tab);
    leftmost = std::min(leftmost, c);
    // A comment counts when its code ends before the last tab stop left of it. With tab 4 and the
    // comment at column 10 that stop is 10 - 1 - 1 = 8, so code ending at 7 qualifies and code
    // ending at 8 does not.
    if (c > 0 && e < c - ((c - 1) % tab) - 1) largest = std::max(largest, c);
  }
  if (!any) return 0;
  if (direction > 0) {
    // The next stop after the leftmost comment: with tab 4, columns 8 and 10 both give 12.
    const int target = leftmost + tab - leftmost % tab;
    return rewrite(doc, first, last, [&](const QString& t) {
      const int at = FindCommentStart(t);
      if (at < 0) return t;
      const int c = TextColumnWidth(t.left(at), tab);
      if (c >= target) return t;
      return t.left(at) + (s.RealTab ? QString("\t") : QString(target - c, ' ')) + t.mid(at);
    });
  }
  // The stop before the largest movable column: 8 for column 10 with tab 4. Without a movable
  // comment the target is 0, and the blanks before the comments go.
  const int target = largest < 0 ? 0 : (largest - 1) - ((largest - 1) % tab);
  return rewrite(doc, first, last, [&](const QString& t) {
    const int at = FindCommentStart(t);
    if (at < 0) return t;
    QString code = t.left(at);
    while (TextColumnWidth(code, tab) > target && !code.isEmpty() && isBlank(code.back())) code.chop(1);
    return code + t.mid(at);
  });
}

QString CommentedClipboardText(const QString& text) {
  if (text.isEmpty()) return {};
  QString t = text;
  t.replace("\r\n", "\n");
  t.replace('\r', '\n');
  QStringList lines = t.split('\n');
  for (QString& l : lines) l.prepend("; ");
  return lines.join('\n');
}

QString InvertCase(const QString& text) {
  QString r;
  r.reserve(text.size());
  const std::u32string chars = text.toStdU32String();
  for (char32_t c : chars) {
    // Working on whole code points keeps characters outside the 16-bit range in one piece.
    const char32_t u = QChar::toUpper(c), l = QChar::toLower(c);
    r += QString::fromUcs4(u != c ? &u : l != c ? &l : &c, 1);
  }
  return r;
}

}  // namespace tw::ide
