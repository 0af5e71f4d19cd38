// The structure viewer's rules over the compiler's lists: where it opens, what a drop finds,
// the incremental search, the type a field row leads to, and the texts of its three inserts.
// Window-free.
#pragma once
#include "compilerlists.h"

#include <QString>
#include <QStringList>

namespace tw::ide {

enum ViewerTabs : int { ViewerStructures = 0, ViewerInterfaces = 1, ViewerConstants = 2 };

// A tab's names (constants with their "#") and letter index.
const std::vector<QString>& ViewerNames(const CompilerListsModel& lists, int tab);
int ViewerCount(const CompilerListsModel& lists, int tab);
const LetterIndex& ViewerLetters(const CompilerListsModel& lists, int tab);
// A tab's rows for a letter: names, on the Constants tab "name = value".
QStringList ViewerRows(const CompilerListsModel& lists, int tab, int letter);

struct ViewerSpot {
  int tab = ViewerStructures;
  int row = -1;  // in the whole list, -1 none
  bool operator==(const ViewerSpot&) const = default;
};
// The caret's word: a structure, else an interface, else "#" + word among the constants
// (all without regard to case); no match: Structures, no row.
ViewerSpot ViewerSpotForWord(const CompilerListsModel& lists, const QString& word);
// The position of a name (without regard to case) in a tab's whole list, -1 none.
int ViewerFind(const CompilerListsModel& lists, int tab, const QString& name);

// Incremental search: the row (relative to the letter's first) for typed text, -1 none.
int ViewerSearchRow(const CompilerListsModel& lists, int tab, int letter, const QString& typed);

// A dropped text: TABs and spaces gone; empty or a lone "#" finds nothing. letter: its first
// character after "#" (1-26, 27 "_", 0 other).
struct ViewerDrop {
  QString text;
  int letter = 0;
  int structure = -1, interface = -1, constant = -1;  // whole-list positions
};
ViewerDrop FindViewerDrop(const CompilerListsModel& lists, const QString& dropped);

// The structure a field row of a content view leads to: the text after its first ".", cut at
// "["; "" for basic types (one of b w l f s) and rows without a type.
QString FieldStructure(const QString& row);

// The indentation of the inserts' further lines for a caret at a display column (1-based).
QString InsertIndentation(const QString& lineText, int displayColumn, bool realTab, int tabLength);
// Insert copy of a content view: the rows as a definition.
QString InsertCopyText(const QStringList& rows, const QString& indent, bool realTab, int tabLength);
// Insert: one assignment line per field of the structure, for the variable.
QString InsertStructureText(const QString& variable, const QString& structure, const QStringList& rows,
                            const QString& indent);

}  // namespace tw::ide
