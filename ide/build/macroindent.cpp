/*
 * Rebuilds the line layout in two passes. The first reduces each line to the block keywords left
 * open on it, moves a running level by their table values and notes where empty lines belong. The
 * second joins the lines, inserts those empty lines and shifts the error line by the ones placed
 * before it.
 */
#include "macroindent.h"

#include "startuptables.h"

#include <algorithm>
#include <vector>

namespace tw::ide {

namespace {

// The editor's identifier characters.
bool IsWordChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool IsBlank(QChar c) { return c == ' ' || c == '\t'; }

// Returns the table index, or -1. The comparison is case-sensitive, so a keyword spelt in another
// case than the table's is an ordinary word.
int FindBlockKeyword(QStringView word) {
  const auto table = BlockKeywordTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (word == QLatin1String(table[i].keyword)) return int(i);
  return -1;
}

// The block keywords of one line that no partner on the same line cancels; the ":" of the line
// get their blank.
std::vector<int> ScanLine(QString& line) {
  const auto table = BlockKeywordTable();
  std::vector<int> open;
  qsizetype i = 0;
  while (i < line.size()) {
    const QChar c = line[i];
    if (c == '"' || c == '\'') {
      // Quoted text is skipped whole, so a ":" or keyword inside it has no effect. Without a
      // closing quote the rest of the line counts as quoted.
      const qsizetype close = line.indexOf(c, i + 1);
      i = close < 0 ? line.size() : close + 1;
    } else if (c == '~' && i + 1 < line.size() && line[i + 1] == '"') {
      // In a ~"..." string a backslash takes the next character with it, so \" does not end the
      // string. A backslash at the line's end can carry the index past it, which the min below
      // corrects.
      i += 2;
      while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, line.size());
    } else if (c == ':') {
      line.insert(i + 1, ' ');
      // Passes the colon and the new blank; the line has grown, so its size is read anew each
      // round.
      i += 2;
    } else if (IsWordChar(c)) {
      qsizetype end = i;
      while (end < line.size() && IsWordChar(line[end])) ++end;
      const int entry = FindBlockKeyword(QStringView(line).mid(i, end - i));
      if (entry >= 0) {
        bool cancelled = false;
        // A keyword cancels at most one partner, the leftmost still open, and then neither counts:
        // a block opened and closed on one line leaves the level alone.
        for (const QString& partner : QString::fromLatin1(table[size_t(entry)].partner).split(',', Qt::SkipEmptyParts)) {
          const auto it = std::find_if(open.begin(), open.end(),
                                       [&](int e) { return partner == QLatin1String(table[size_t(e)].keyword); });
          if (it != open.end()) {
            open.erase(it);
            cancelled = true;
            break;
          }
        }
        if (!cancelled) open.push_back(entry);
      }
      i = end;
    } else {
      ++i;
    }
  }
  return open;
}

}  // namespace

MacroErrorText ReindentMacroLines(const QStringList& input, int macroLine, bool realTab, int tabLength) {
  const auto table = BlockKeywordTable();
  QStringList lines = input;
  // One slot more than lines, because a closing line writes to the slot after its own.
  std::vector<int> emptyBefore(size_t(lines.size()) + 1, 0);
  int level = 0;
  for (qsizetype n = 0; n < lines.size(); ++n) {
    QString line = lines[n];
    while (!line.isEmpty() && IsBlank(line.front())) line.remove(0, 1);
    while (!line.isEmpty() && IsBlank(line.back())) line.chop(1);
    if (line.isEmpty()) {
      lines[n] = line;
      continue;
    }
    const std::vector<int> open = ScanLine(line);
    // `before` already moves this line, `after` only the following ones. With -1 and 1, a line met
    // at level 1 is printed at 0 and the next one at 1 again.
    for (int e : open) level += table[size_t(e)].before;
    level = std::max(level, 0);
    const QString indent = realTab ? QString(level, '\t') : QString(level * std::max(tabLength, 0), ' ');
    lines[n] = indent + line;
    for (int e : open) level += table[size_t(e)].after;
    level = std::max(level, 0);
    if (open.size() == 1) {
      emptyBefore[size_t(n)] += table[size_t(open[0])].opensDeclaration;
      emptyBefore[size_t(n) + 1] += table[size_t(open[0])].closesDeclaration;
    }
  }
  MacroErrorText out;
  int inserted = 0;
  for (qsizetype n = 0; n < lines.size(); ++n) {
    out.text += lines[n] + "\r\n";
    // At most one empty line per gap, even when a closing and an opening line both ask for it;
    // none at the start or end.
    if (n + 1 < lines.size() && emptyBefore[size_t(n) + 1] >= 1) {
      out.text += "\r\n";
      if (n + 1 < macroLine) ++inserted;  // before the error line (index macroLine - 1)
    }
  }
  // With macroLine 3 and an empty line inserted before the third line, the result is 4.
  out.errorLine = macroLine + inserted;
  return out;
}

}  // namespace tw::ide
