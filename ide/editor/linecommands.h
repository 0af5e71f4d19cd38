// The text side of the commands that rewrite whole selected lines: comment marks, levels,
// trailing comments and letter case. Each writes only the lines whose text changes and
// answers how many it wrote; the caller groups them in one undo action.
#pragma once
#include "document.h"
#include "editorsettings.h"

#include <QString>

namespace tw::ide {

int CommentLines(EditorDocument& doc, int first, int last);
int UncommentLines(EditorDocument& doc, int first, int last);
int IndentLineRange(EditorDocument& doc, int first, int last, const EditorSettings& settings);
int UnindentLineRange(EditorDocument& doc, int first, int last, const EditorSettings& settings);
// direction 1 right, -1 left; nothing for fewer than two lines.
int ShiftCommentLines(EditorDocument& doc, int first, int last, int direction, const EditorSettings& settings);
// The clipboard text as comment lines joined by line feeds; empty for an empty text.
QString CommentedClipboardText(const QString& text);
QString InvertCase(const QString& text);

}  // namespace tw::ide
