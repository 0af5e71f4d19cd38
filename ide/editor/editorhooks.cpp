// Do-nothing bodies of the hooks in editorhooks.h; each goes when its module defines it.
#include "editorhooks.h"

namespace tw::ide {

void UpdateLineFolding(SourceFile&, int, int) {}
void HighlightBraces(std::intptr_t, int) {}
void HighlightKeywordMatches(std::intptr_t, int) {}
void HighlightSelectionRepeats(std::intptr_t, std::intptr_t) {}
int TakeBlockSelectionFlag() { return 0; }
void ClearBlockSelectionHistory() {}
void IndentLines(int, int) {}

int IsAutoCompleteOpen() { return 0; }
void OpenAutoComplete() {}
void UpdateAutoComplete() {}
void CloseAutoComplete() {}
int AutoCompletePopupAllowed() { return 0; }
void DropPendingEndKeyword() {}
void UpdateQuickHelp(int, int) {}

}  // namespace tw::ide
