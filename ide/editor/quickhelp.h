// Quick help: the prototype of what is called or written at the caret, with the argument
// under the caret marked, and the constant hints of function arguments. No window: the
// status bar is the caller's.
#pragma once
#include "document.h"
#include "scanner.h"

#include <QString>
#include <string>
#include <vector>

namespace tw::ide {

// The innermost call whose argument list holds position (a UTF-16 index into text).
struct CallAtPosition {
  QString name;  // upper case; "" none
  int start = 0;
  int argument = 0;  // 1-based
  bool clearStatus = false;  // a comment or an inline code line
};
CallAtPosition FindCallAtPosition(const QString& text, int position);

// What the status field shows: the text and, when markStart >= 0, the marked range
// [markStart, markEnd) of UTF-16 indexes.
struct QuickHelp {
  QString text;
  int markStart = -1;
  int markEnd = -1;
  bool keep = false;  // leave the field as it is
  bool itemsChanged = false;  // the rescan of the caret line changed its items
};
// The caret at (line, column), both 0-based, column in UTF-16 units of the line.
QuickHelp ComputeQuickHelp(ParserData& data, EditorDocument& doc, int line, int column, bool accessibility);

QString QuickHelpText(ParserData& data, EditorDocument& doc, const QString& text, const QString& word, int line, int wordStart);
QString WordQuickHelp(ParserData& data, EditorDocument& doc, const QString& text, const QString& word, int line, int wordStart);
QString MemberQuickHelp(ParserData& data, EditorDocument* doc, const std::string& word, SourceItem* item, int line,
                        const std::vector<std::string>& path);
SourceItem* FindCallableItem(ParserData& data, std::string_view word, const std::vector<std::string>& modules);

// Rebuilds the hints from the built-in table and the compiler's constants.
void BuildConstantHints();
// Every list reload: the cached help is stale afterwards.
void CompilerListsReloaded();

}  // namespace tw::ide
