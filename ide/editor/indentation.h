// Automatic indentation: the keyword table of level changes, the level change of a line, the
// alignment of continued lines and trailing comments, and the re-indentation of a line range.
#pragma once
#include "document.h"
#include "editorsettings.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace tw::ide {

struct IndentKeyword {
  QString Keyword;
  int Length = 0;
  int Before = 0;  // level change of the line that holds it
  int After = 0;   // level change of the following lines
  friend bool operator==(const IndentKeyword&, const IndentKeyword&) = default;
};

// The table the preferences fill; until they do, the default one.
std::vector<IndentKeyword>& indentKeywords();
std::vector<IndentKeyword> DefaultIndentKeywords();
// Sorts the table, stores the lengths and rebuilds the first-character index.
void BuildIndentKeywordIndex();

int FindIndentKeyword(const QString& text, int position);
void LineIndentChange(const QString& text, int& before, int& after);
int FindCommentStart(const QString& text);
bool IsBlankOrCommentLine(const QString& text);
QString ContinuationIndent(const QString& statement, const EditorSettings& settings);
QString AlignTrailingComment(const QString& newText, const QString& previousText, const EditorSettings& settings);

// Re-indents lines first..last (0-based) of a code text; lines for which skipLine holds (the
// inline blocks) stay. Only lines whose text changes are written; answers how many were.
int IndentLines(EditorDocument& doc, int first, int last, const EditorSettings& settings,
                const std::function<bool(int)>& skipLine = {});

}  // namespace tw::ide
