/*
 * Computes indentation from a keyword table: each entry gives a level shift for its own line and
 * one for the lines after it, and IndentLines adds these up over a line range. LineIndentChange
 * sums the shifts of one statement, looking words up through FindIndentKeyword. Continuation lines
 * instead take their indent from ContinuationIndent, and AlignTrailingComment puts a comment under
 * the one on the line above. The table and keywordIndex are shared state: the index stores row
 * numbers, so BuildIndentKeywordIndex has to run after a table change and before the next lookup.
 */
#include "indentation.h"

#include "encoding.h"
#include "keywords.h"
#include "lineprefix.h"
#include "scanreaders.h"
#include "texthelpers.h"

#include <algorithm>

namespace tw::ide {

namespace {

// Maps an upper-case first character below 256 to the lowest table row that starts with it, or -1
// when no row does.
std::array<int, 256> keywordIndex = [] {
  std::array<int, 256> a;
  a.fill(-1);
  return a;
}();

bool isBlank(QChar c) { return c == ' ' || c == '\t'; }
bool ident(QChar c) { return IsIdentifierChar(c.unicode()); }

struct DefaultRow {
  int before, after;
  const char* words;
};
// Select adds two levels because Case takes one back: with Select at level 0, Case stands at 2 - 1
// = 1, its body at 2, and EndSelect at 2 - 2 = 0.
constexpr DefaultRow kDefaults[] = {
    {0, 1, "If CompilerIf DataSection Procedure ProcedureC ProcedureCDLL ProcedureDLL For ForEach Repeat While Import "
           "ImportC Enumeration EnumerationBinary Interface Macro Structure StructureUnion With Module DeclareModule "
           "HeaderSection"},
    {-1, 1, "Else ElseIf Case Default CompilerCase CompilerDefault CompilerElse CompilerElseIf"},
    {-1, 0, "EndIf CompilerEndIf EndDataSection EndProcedure Next ForEver Until Wend EndImport EndEnumeration "
            "EndInterface EndMacro EndStructure EndStructureUnion EndWith EndModule EndDeclareModule EndHeaderSection"},
    {0, 2, "Select CompilerSelect"},
    {-2, 0, "EndSelect CompilerEndSelect"},
};

// The bare table, without the index check. BuildIndentKeywordIndex must use this one:
// indentKeywords would call it again before indexBuilt is set, without end.
std::vector<IndentKeyword>& table() {
  static std::vector<IndentKeyword> t = [] {
    std::vector<IndentKeyword> d = DefaultIndentKeywords();
    return d;
  }();
  return t;
}
bool indexBuilt = false;

void ensureIndex() {
  if (!indexBuilt) BuildIndentKeywordIndex();
}

// One level of indent; a TabLength of zero or less still gives one blank.
QString levelText(const EditorSettings& s) { return s.RealTab ? QString("\t") : QString(std::max(1, s.TabLength), ' '); }

}  // namespace

std::vector<IndentKeyword> DefaultIndentKeywords() {
  std::vector<IndentKeyword> t;
  for (const DefaultRow& r : kDefaults)
    for (const QString& w : QString::fromLatin1(r.words).split(' ', Qt::SkipEmptyParts)) t.push_back({w, int(w.size()), r.before, r.after});
  return t;
}

// Callers get the live table and may edit it, but the index is built automatically just once, so
// an edit needs its own call of BuildIndentKeywordIndex.
std::vector<IndentKeyword>& indentKeywords() {
  ensureIndex();
  return table();
}

void BuildIndentKeywordIndex() {
  std::vector<IndentKeyword>& t = table();
  std::stable_sort(t.begin(), t.end(), [](const IndentKeyword& a, const IndentKeyword& b) {
    return a.Keyword.compare(b.Keyword, Qt::CaseInsensitive) < 0;
  });
  keywordIndex.fill(-1);
  // Runs backwards so that the lowest row of each letter is stored last and stays. Empty keywords
  // get no index entry, nor do those whose first character is above 255, so lookups do not find
  // them.
  for (int i = int(t.size()) - 1; i >= 0; --i) {
    IndentKeyword& k = t[std::size_t(i)];
    k.Length = int(k.Keyword.size());
    if (k.Keyword.isEmpty()) continue;
    const char16_t c = k.Keyword[0].toUpper().unicode();
    if (c < 256) keywordIndex[c] = i;
  }
  indexBuilt = true;
}

// Returns the row of the keyword that starts at position, or -1. The character before position is
// not examined, so the caller must stand at the start of a word.
int FindIndentKeyword(const QString& text, int position) {
  ensureIndex();
  if (position < 0 || position >= text.size()) return -1;
  const char16_t c = text[position].toUpper().unicode();
  if (c > 255 || keywordIndex[c] < 0) return -1;
  const std::vector<IndentKeyword>& t = table();
  for (std::size_t i = std::size_t(keywordIndex[c]); i < t.size(); ++i) {
    const IndentKeyword& k = t[i];
    if (k.Keyword.isEmpty() || k.Keyword[0].toUpper() != QChar(c)) break;
    const QStringView part = QStringView(text).mid(position, k.Length);
    const int order = QStringView(k.Keyword).compare(part, Qt::CaseInsensitive);
    // The whole word has to match: at "ElseIf" the row Else equals the first four letters, but an
    // identifier character follows, so the search goes on to the row ElseIf.
    if (order == 0 && part.size() == k.Length && (position + k.Length >= text.size() || !ident(text[position + k.Length])))
      return int(i);
    // The rows are sorted, so once a keyword sorts after the text no later row can match.
    if (order > 0) break;
  }
  return -1;
}

// Sums the shifts of all keywords in a statement. Literals, names and comments are stepped over
// whole, so that a keyword spelled inside them does not count; a line starting with "!" changes
// nothing.
void LineIndentChange(const QString& text, int& before, int& after) {
  before = after = 0;
  const int n = int(text.size());
  int i = 0;
  while (i < n && isBlank(text[i])) ++i;
  if (i < n && text[i] == '!') return;
  const std::vector<IndentKeyword>& t = indentKeywords();
  auto skipIdentifier = [&] {
    while (i < n && ident(text[i])) ++i;
  };
  while (i < n) {
    const int k = FindIndentKeyword(text, i);
    if (k >= 0) {
      before += t[std::size_t(k)].Before;
      // A closer after an opener on the same line cancels it instead of moving the line itself:
      // "If a : EndIf" has after = 1, then before = -1, and ends with both at 0.
      if (after != 0 && before != 0) after += before, before = 0;
      after += t[std::size_t(k)].After;
      i += t[std::size_t(k)].Length;
      continue;
    }
    const QChar c = text[i];
    if (c == '"' || c == '\'') {
      ++i;
      while (i < n && text[i] != c) ++i;
      ++i;
    } else if (c == '~' && i + 1 < n && text[i + 1] == '"') {
      // In this literal a backslash hides the next character, so an escaped quote does not end it.
      // The index may run past n here, which the loop conditions tolerate.
      for (i += 2; i < n && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
      ++i;
    } else if (c == '#') {
      ++i;
      skipIdentifier();
    } else if (c == '*' || c == '\\') {
      // A name after "*" or "\" is a pointer or a field, so "rec\Next" must not close a loop
      // level.
      ++i;
      while (i < n && isBlank(text[i])) ++i;
      skipIdentifier();
    } else if (c == ';') {
      break;
    } else if (ident(c)) {
      skipIdentifier();
    } else {
      ++i;
    }
  }
}

// Offset of the comment, or -1 when there is none or the line starts with "!".
int FindCommentStart(const QString& text) {
  int i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i < text.size() && text[i] == '!') return -1;
  std::size_t at = 0;
  if (ClassifyCharacters(text.utf16(), std::size_t(text.size()), &at) != PrefixComment) return -1;
  return int(at);
}

bool IsBlankOrCommentLine(const QString& text) {
  const int c = FindCommentStart(text);
  const int end = c < 0 ? int(text.size()) : c;
  for (int i = 0; i < end; ++i)
    if (!isBlank(text[i])) return false;
  return true;
}

// Returns the blank text that puts the next physical line under the right spot of the statement so
// far. It scans backwards from the end for an anchor, and gives an empty string when it finds
// none.
QString ContinuationIndent(const QString& statement, const EditorSettings& s) {
  if (s.UseTabIndentForSplittedLines) return LeadingWhitespace(statement) + levelText(s);
  if (statement.isEmpty()) return {};
  // Literals become letters and comments blanks, each up to the end of its physical line.
  QString w = statement;
  const int n = int(w.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = w[i];
    // Overwrites in place and keeps the length, so offsets found in w also hold in statement.
    // Brackets, commas and keywords inside a literal thus cannot act as anchors.
    auto literal = [&](int from, bool escaped, QChar close) {
      int j = from;
      for (; j < n && w[j] != '\n' && w[j] != '\r'; ++j) {
        if (escaped && w[j] == '\\' && j + 1 < n && w[j + 1] != '\n') {
          w[j] = w[j + 1] = 'x';
          ++j;
          continue;
        }
        const bool closing = w[j] == close;
        w[j] = 'x';
        if (closing) break;
      }
      for (int k = i; k < from; ++k) w[k] = 'x';
      i = j;
    };
    if (c == '"') literal(i + 1, false, '"');
    else if (c == '\'') literal(i + 1, false, '\'');
    else if (c == '~' && i + 1 < n && w[i + 1] == '"') literal(i + 2, true, '"');
    else if (c == ';') {
      for (; i < n && w[i] != '\n' && w[i] != '\r'; ++i) w[i] = ' ';
    }
  }
  auto blank = [](QChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  int p = n - 1;
  while (p >= 0 && blank(w[p])) --p;
  if (p < 0) return {};
  const QChar lastChar = w[p];
  // The last character decides which anchors count: 0 after a comma, 1 after "+" or "|", 2
  // otherwise. That character, or the whole word it ends, is then left out of the scan.
  const int mode = lastChar == ',' ? 0 : (lastChar == '+' || lastChar == '|') ? 1 : 2;
  if (ident(lastChar)) {
    while (p >= 0 && ident(w[p])) --p;
  } else {
    --p;
  }
  static const int kAligning[] = {
      Keyword_Align, Keyword_Break, Keyword_Case, Keyword_CompilerCase, Keyword_CompilerElseIf, Keyword_CompilerError,
      Keyword_CompilerIf, Keyword_CompilerWarning, Keyword_Debug, Keyword_DebugLevel, Keyword_Define, Keyword_Dim,
      Keyword_ElseIf, Keyword_End, Keyword_Enumeration, Keyword_EnumerationBinary, Keyword_Global, Keyword_If,
      Keyword_Import, Keyword_IncludeFile, Keyword_IncludePath, Keyword_NewList, Keyword_NewMap,
      Keyword_ProcedureReturn, Keyword_Protected, Keyword_Select, Keyword_Shared, Keyword_Static, Keyword_Step,
      Keyword_Until, Keyword_While, Keyword_XIncludeFile};
  int depth = 0, align = -1;
  while (p >= 0) {
    const QChar c = w[p];
    if (blank(c)) {
      --p;
    } else if (c == ')' || c == ']' || c == '}') {
      ++depth, --p;
    } else if (c == '(' || c == '[' || c == '{') {
      // An opening bracket at depth 0 is still unclosed: "x = Foo(a," aligns at offset 8, under
      // the "a".
      if (depth == 0) {
        align = p + 1;
        break;
      }
      --depth, --p;
    } else if (c == ',') {
      // After a trailing comma the earlier commas are passed over, so that list items line up with
      // the first one: "Dim a, b," gives 4 blanks, not 7.
      if (depth == 0 && mode != 0) {
        align = p + 1;
        break;
      }
      --p;
    } else if (c == ':') {
      if (p > 0 && w[p - 1] == ':') {
        p -= 2;
      } else {
        align = p + 1;
        break;
      }
    } else if (c == '=') {
      if (depth == 0 && mode == 1) {
        align = p + 1;
        break;
      }
      --p;
    } else if (QStringLiteral("+-*/|&!").contains(c)) {
      // No break here: the scan goes on to the left and a better anchor may replace this one. In
      // "x = a + b +" the inner "+" sets 7, then "=" sets 3, which becomes 4 after the blank.
      if (depth == 0 && mode == 1) align = p + 1;
      --p;
    } else if (ident(c)) {
      int start = p;
      while (start > 0 && ident(w[start - 1])) --start;
      int q = start - 1;
      while (q >= 0 && isBlank(w[q])) --q;
      const int end = p + 1;
      p = start - 1;
      if (q >= 0 && (w[q] == '\\' || w[q] == '.' || w[q] == '#' || w[q] == '*')) continue;
      const int id = FindKeyword(w.mid(start, end - start));
      if (id == 0) continue;
      if (std::find(std::begin(kAligning), std::end(kAligning), id) != std::end(kAligning) ||
          (id == Keyword_To && mode != 0)) {
        align = end;
        break;
      }
      // The type suffix belongs to the keyword, so "Data.s 1," aligns at offset 7, behind ".s" and
      // the blank.
      if (id == Keyword_Data) {
        align = end;
        if (align < n && w[align] == '$') {
          ++align;
        } else if (align < n && w[align] == '.') {
          ++align;
          while (align < n && w[align].isLetter()) ++align;
        }
        break;
      }
    } else {
      --p;
    }
  }
  if (align < 0) return {};
  while (align < n && isBlank(w[align])) ++align;
  // When the anchor is the last thing on its line, the first text of the following line sets the
  // column.
  if (align < n && (w[align] == '\r' || w[align] == '\n')) {
    if (w[align] == '\r') ++align;
    if (align < n && w[align] == '\n') ++align;
    while (align < n && isBlank(w[align])) ++align;
  }
  int lineStart = align;
  while (lineStart > 0 && statement[lineStart - 1] != '\n' && statement[lineStart - 1] != '\r') --lineStart;
  // Tabs are kept and other characters become blanks, so the column matches whatever the tab
  // width.
  QString r = statement.mid(lineStart, align - lineStart);
  for (QChar& c : r)
    if (c != '\t') c = ' ';
  return r;
}

// Moves the comment of newText to the column of the comment in previousText. The text comes back
// unchanged when either has no comment or the code already reaches beyond that column.
QString AlignTrailingComment(const QString& newText, const QString& previousText, const EditorSettings& s) {
  const int nc = FindCommentStart(newText), pc = FindCommentStart(previousText);
  if (nc < 0 || pc < 0) return newText;
  const int target = TextColumnWidth(previousText.left(pc), s.TabLength);
  QString code = newText.left(nc);
  while (!code.isEmpty() && isBlank(code.back())) code.chop(1);
  int width = TextColumnWidth(code, s.TabLength);
  if (target < width) return newText;
  if (s.RealTab && s.TabLength > 0) {
    // Tabs go up to the last tab stop before the target and blanks do the rest: for target 10,
    // TabLength 4 and code of width 5, one tab reaches 8 and two blanks follow.
    const int tabsUpTo = target - target % s.TabLength;
    while (width < tabsUpTo) {
      code += '\t';
      width = TextColumnWidth(code, s.TabLength);
    }
  }
  if (width < target) code += QString(target - width, ' ');
  return code + newText.mid(nc);
}

// The start moves up to the first line of its statement, so lines above the requested first one
// can be rewritten too.
int IndentLines(EditorDocument& doc, int first, int last, const EditorSettings& s, const std::function<bool(int)>& skipLine) {
  const int count = doc.LineCount();
  last = std::min(last, count - 1);
  first = std::max(0, first);
  if (first > last) return 0;
  auto lineText = [&](int l) { return DecodeEditorBytes(doc.LineBytes(l)); };
  auto continued = [&](int l) { return IsContinuedLine(doc.LineBytes(l)); };
  while (first > 0 && continued(first - 1)) --first;

  QString indent, previous;
  int carried = 0;
  if (first > 0) {
    // Blank and comment lines say nothing about the level, so the nearest code above is the
    // reference. If there is none, the line directly above serves.
    int r = first - 1;
    while (r > 0 && IsBlankOrCommentLine(lineText(r))) --r;
    const QString reference = r == 0 && IsBlankOrCommentLine(lineText(0)) ? lineText(first - 1) : GetLogicalLineText(doc, true, r);
    indent = LeadingWhitespace(reference);
    int before = 0;
    LineIndentChange(reference, before, carried);
    previous = lineText(first - 1);
  }
  int written = 0;
  auto write = [&](int l, const QString& text) {
    if (lineText(l) == text) return;
    ReplaceLineText(doc, l, text);
    ++written;
  };
  const int tab = std::max(1, s.TabLength);
  for (int i = first; i <= last; ++i) {
    if (skipLine && skipLine(i)) continue;
    const QString text = lineText(i);
    int k = 0;
    while (k < text.size() && isBlank(text[k])) ++k;
    const QString code = text.mid(k);
    int before = 0, after = 0;
    LineIndentChange(GetLogicalLineText(doc, true, i), before, after);
    // The shift left by the statement before and this line's own are applied together: after "If",
    // an "Else" gets 1 - 1 = 0 and stays level with it.
    int change = carried + before;
    carried = after;
    if (change > 0) {
      for (int c = 0; c < change; ++c) indent += levelText(s);
    } else {
      // Removes one tab or up to TabLength blanks per level, which copes with mixed indents.
      // Surplus closing keywords stop at an empty indent.
      for (int c = 0; c < -change && !indent.isEmpty(); ++c) {
        if (indent.back() == '\t') {
          indent.chop(1);
        } else {
          for (int sp = 0; sp < tab && !indent.isEmpty() && indent.back() == ' '; ++sp) indent.chop(1);
        }
      }
    }
    // Clearing previous ends a run of aligned comments at a blank line.
    if (code.isEmpty()) {
      write(i, indent);
      previous.clear();
    } else {
      const QString next = AlignTrailingComment(indent + code, previous, s);
      write(i, next);
      previous = next;
    }
    // The keywords of these lines were already counted through the logical line, so only their
    // alignment is set here, and i moves along to keep the outer loop from handling them again.
    if (i < last && continued(i)) {
      QString statement = indent + code;
      for (int j = i + 1; j < count; ++j) {
        const QString t = lineText(j);
        int m = 0;
        while (m < t.size() && isBlank(t[m])) ++m;
        const QString part = t.mid(m);
        const QString cont = ContinuationIndent(statement, s);
        const QString next = AlignTrailingComment(cont + part, previous, s);
        write(j, next);
        previous = next;
        // The line is added with its new indent, because the next ContinuationIndent call measures
        // columns in this text.
        statement += "\n" + cont + part;
        i = j;
        if (j >= last || !continued(j)) break;
      }
    }
  }
  return written;
}

}  // namespace tw::ide
