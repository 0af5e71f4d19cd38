// Small text operations on source lines that the editing commands, completion and the
// scanner share. Columns and indexes are UTF-16 code units of the IDE's strings.
#pragma once
#include "document.h"
#include "editorsettings.h"

#include <QString>

namespace tw::ide {

// The word around a character index: mode 0 for keywords and help words (the index must lie
// on the text), mode 1 right after a typed word (also a leading "#" or "*").
bool FindWordBounds(const QString& text, int length, int index, int& start, int& end, int mode);
QString GetWordAt(const QString& text, int length, int index);
QString LeadingWhitespace(const QString& text);
int TextColumnWidth(const QString& text, int tabLength);
int ClassifyLinePrefix(const QString& text);
inline int Min(int a, int b) { return a < b ? a : b; }

// A line longer than this gets no caret decorations (brace partner, keyword matches, quick
// help): each would read the whole line at every key.
constexpr std::intptr_t kLongLineBytes = std::intptr_t(1) << 20;
inline bool IsLongLine(EditorDocument& doc, int line) {
  return doc.LineEndPosition(line) - doc.PositionFromLine(line) > kLongLineBytes;
}

// The statement that the line belongs to, joined over continued lines with their line breaks;
// offset gets the characters before the line's own start. A plain-text source: the line.
QString GetLogicalLineText(EditorDocument& doc, bool isCode, int line, int* offset = nullptr);
// The line's text replaced; its line break stays.
void ReplaceLineText(EditorDocument& doc, int line, const QString& text);
// The column where the statement that holds an item (position and length in bytes on the line)
// ends: at its first ":" outside "::", literals and comments. A statement that runs to the end
// of its logical line, not the last line, ends at column 0 of the next line.
int StatementEndColumn(EditorDocument& doc, int itemPosition, int itemLength, int& line);
// 1 when a match at the line and character column may be used: flag 0 applies the find
// settings, flag 1 the completion rule (never in comments or strings).
int IsMatchInCode(EditorDocument& doc, int line, int column, int autoCompleteFlag, const EditorSettings& settings);

}  // namespace tw::ide
