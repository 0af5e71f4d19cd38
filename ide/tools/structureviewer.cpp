/*
 * Looks up names in the compiler's lists of structures, interfaces and constants, and builds the
 * text that is inserted into a source from a structure's rows. A tab number picks the matching
 * names, count and letter index, and a number that is neither interfaces nor constants means
 * structures. The letter index gives the first and last list position of each letter, both
 * inclusive, and so links list positions to visible rows. The functions work on their arguments
 * alone and keep no state.
 */
#include "structureviewer.h"

namespace tw::ide {

const std::vector<QString>& ViewerNames(const CompilerListsModel& lists, int tab) {
  return tab == ViewerInterfaces ? lists.CompilerInterfaces
         : tab == ViewerConstants ? lists.CompilerConstants
                                  : lists.CompilerStructures;
}

// The loops below run to this count and not to the vector's size, so it must not exceed the number
// of names.
int ViewerCount(const CompilerListsModel& lists, int tab) {
  return tab == ViewerInterfaces ? lists.InterfaceCount : tab == ViewerConstants ? lists.CompilerConstantCount : lists.StructureCount;
}

const LetterIndex& ViewerLetters(const CompilerListsModel& lists, int tab) {
  return tab == ViewerInterfaces ? lists.InterfaceLetterIndex
         : tab == ViewerConstants ? lists.ConstantLetterIndex
                                  : lists.StructureLetterIndex;
}

QStringList ViewerRows(const CompilerListsModel& lists, int tab, int letter) {
  QStringList rows;
  // A letter outside 0 to 27 is moved to the nearest end. A range whose last lies before its first
  // gives no rows.
  const auto [first, last] = ViewerLetters(lists, tab)[std::size_t(std::clamp(letter, 0, 27))];
  const std::vector<QString>& names = ViewerNames(lists, tab);
  for (int i = first; i <= last && i < ViewerCount(lists, tab); ++i)
    rows << (tab == ViewerConstants ? names[std::size_t(i)] + " = " + lists.CompilerConstantValues[std::size_t(i)]
                                    : names[std::size_t(i)]);
  return rows;
}

int ViewerFind(const CompilerListsModel& lists, int tab, const QString& name) {
  const std::vector<QString>& names = ViewerNames(lists, tab);
  for (int i = 0; i < ViewerCount(lists, tab); ++i)
    if (names[std::size_t(i)].compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Structures win over interfaces and these over constants. The word comes without the "#" that
// constants are listed with, so it is added for that search.
ViewerSpot ViewerSpotForWord(const CompilerListsModel& lists, const QString& word) {
  if (word.isEmpty()) return {};
  if (const int i = ViewerFind(lists, ViewerStructures, word); i >= 0) return {ViewerStructures, i};
  if (const int i = ViewerFind(lists, ViewerInterfaces, word); i >= 0) return {ViewerInterfaces, i};
  if (const int i = ViewerFind(lists, ViewerConstants, "#" + word); i >= 0) return {ViewerConstants, i};
  return {};
}

// Finds the first name whose start is not below the typed text, and steps back one if it is above.
// For #ABC, #ABD, #B, typing "abe" stops at #B and returns to #ABD. The row counts from the
// letter's first name; -1 also means that no name fits.
int ViewerSearchRow(const CompilerListsModel& lists, int tab, int letter, const QString& typed) {
  QString t = typed;
  if (tab == ViewerConstants && !t.startsWith('#')) t.prepend('#');
  const qsizetype n = t.size();
  t = t.toUpper();
  // The lists' own order: upper-cased, ordinal.
  auto compare = [&](const QString& name) { return name.left(n).toUpper().compare(t); };
  const std::vector<QString>& names = ViewerNames(lists, tab);
  const int count = ViewerCount(lists, tab);
  int found = count;
  for (int i = 0; i < count; ++i)
    if (compare(names[std::size_t(i)]) >= 0) {
      found = i;
      break;
    }
  if (found < count && compare(names[std::size_t(found)]) > 0) --found;
  if (found >= count) found = count - 1;
  if (found < 0) return -1;
  return found - ViewerLetters(lists, tab)[std::size_t(std::clamp(letter, 0, 27))].first;
}

ViewerDrop FindViewerDrop(const CompilerListsModel& lists, const QString& dropped) {
  ViewerDrop d;
  // Blanks are dropped everywhere, so "# My Const" becomes "#MyConst" and is looked up under M.
  for (QChar c : dropped)
    if (c != ' ' && c != '\t') d.text += c;
  if (d.text.isEmpty() || d.text == QLatin1String("#")) {
    d.text.clear();
    return d;
  }
  const QString bare = d.text.startsWith('#') ? d.text.mid(1) : d.text;
  d.letter = bare.isEmpty() ? 0 : LetterBucket(bare[0]);
  // Only the names of that letter are looked at.
  auto within = [&](int tab, const QString& name) {
    const int i = ViewerFind(lists, tab, name);
    const auto [first, last] = ViewerLetters(lists, tab)[std::size_t(d.letter)];
    return i >= first && i <= last ? i : -1;
  };
  if (d.text.startsWith('#')) {
    d.constant = within(ViewerConstants, d.text);
  } else {
    d.structure = within(ViewerStructures, d.text);
    d.interface = within(ViewerInterfaces, d.text);
    d.constant = within(ViewerConstants, "#" + d.text);
  }
  return d;
}

// "pos.POINT[4]" gives POINT, while "x.l" gives nothing because a single type letter names no
// structure.
QString FieldStructure(const QString& row) {
  const qsizetype dot = row.indexOf('.');
  if (dot < 0) return {};
  QString type = row.mid(dot + 1);
  if (const qsizetype bracket = type.indexOf('['); bracket >= 0) type.truncate(bracket);
  type = type.trimmed();
  if (type.size() == 1 && QStringLiteral("bwlfsBWLFS").contains(type[0])) return {};
  return type;
}

QString InsertIndentation(const QString& lineText, int displayColumn, bool realTab, int tabLength) {
  // Columns count from 1, so column 8 needs 7 characters. After two copied spaces 5 remain: with
  // real tabs of length 4, one tab and one space.
  int c = displayColumn - 1;
  QString indent;
  for (qsizetype i = 0; i < lineText.size() && c >= 1 && (lineText[i] == ' ' || lineText[i] == '\t'); ++i, --c)
    indent += lineText[i];
  if (c >= 1) {
    const int tab = std::max(1, tabLength);
    indent += realTab ? QString(c / tab, '\t') + QString(c % tab, ' ') : QString(c, ' ');
  }
  return indent;
}

QString InsertCopyText(const QStringList& rows, const QString& indent, bool realTab, int tabLength) {
  if (rows.isEmpty()) return {};
  const QString level = realTab ? QString("\t") : QString(std::max(0, tabLength), ' ');
  // The first row gets no indent because it goes in at the caret; the last gets no extra level, as
  // it closes the block.
  QString out = rows.first() + "\r\n";
  for (qsizetype i = 1; i + 1 < rows.size(); ++i) out += indent + level + rows[i].trimmed() + "\r\n";
  if (rows.size() > 1) out += indent + rows.last() + "\r\n";
  return out;
}

QString InsertStructureText(const QString& variable, const QString& structure, const QStringList& rows,
                            const QString& indent) {
  QStringList fields;
  // The first and last rows frame the structure and are not fields.
  for (qsizetype i = 1; i + 1 < rows.size(); ++i) {
    QString r = rows[i].trimmed();
    while (r.startsWith('*')) r.remove(0, 1);
    QString name = r.left(r.indexOf('.') < 0 ? r.size() : r.indexOf('.'));
    if (const qsizetype open = r.indexOf('['); open >= 0) {
      const qsizetype close = r.indexOf(']', open);
      const QString size = r.mid(open + 1, close < 0 ? -1 : close - open - 1).trimmed();
      if (const qsizetype b = name.indexOf('['); b >= 0) name.truncate(b);
      // The index is padded to the width of the size: "name.b[12]" becomes "name[ 0]".
      name += "[" + QString("0").rightJustified(std::max<qsizetype>(1, size.size()), ' ') + "]";
    }
    fields << name;
  }
  qsizetype widest = 0;
  // Padding to the longest field lines up the equal signs.
  for (const QString& f : fields) widest = std::max(widest, f.size());
  QString out = variable + "." + structure + "\r\n";
  for (const QString& f : fields) out += indent + variable + "\\" + f.leftJustified(widest, ' ') + " = \r\n";
  return out;
}

}  // namespace tw::ide
