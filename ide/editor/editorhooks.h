// The calls that the editor's notifications make into editor work built elsewhere: folding,
// brace and keyword marks, block selection and indentation; completion and quick help. Each
// has a do-nothing body in editorhooks.cpp until its module defines it: the module deletes
// the empty body there and defines the function in its own file. Lines are 0-based. The
// calls into other subsystems (sources, debugger, tool panels) go through the EditorHost.
#pragma once
#include "sourcefile.h"

#include <cstdint>

namespace tw::ide {

// ---- folding, marks, block selection, indentation ----------------------------------------

// Fold levels and line markers of the lines (first < 0: from 0; last < 0 or past the end: to
// the last line) from the scan result.
void UpdateLineFolding(SourceFile& source, int firstLine, int lastLine);
void HighlightBraces(std::intptr_t position, int retry);
void HighlightKeywordMatches(std::intptr_t position, int selectionEmpty);
// -1 for start: the current selection.
void HighlightSelectionRepeats(std::intptr_t start, std::intptr_t end);
// The flag the block-selection commands raise when they changed the selection; reading it
// also clears it.
int TakeBlockSelectionFlag();
void ClearBlockSelectionHistory();
// Re-indents lines of the active source; the caller groups the call in one undo action.
void IndentLines(int firstLine, int lastLine);

// ---- completion and quick help -----------------------------------------------------------

int IsAutoCompleteOpen();
void OpenAutoComplete();
void UpdateAutoComplete();
void CloseAutoComplete();
// The auto-popup test of the completion list (the word typed so far is long enough).
int AutoCompletePopupAllowed();
void DropPendingEndKeyword();
void UpdateQuickHelp(int line, int column);

}  // namespace tw::ide
