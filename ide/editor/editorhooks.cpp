// Do-nothing bodies of the hooks in editorhooks.h; each goes when its module defines it.
#include "editorhooks.h"

namespace tw::ide {

int IsAutoCompleteOpen() { return 0; }
void OpenAutoComplete() {}
void UpdateAutoComplete() {}
void CloseAutoComplete() {}
int AutoCompletePopupAllowed() { return 0; }
void DropPendingEndKeyword() {}
void UpdateQuickHelp(int, int) {}

}  // namespace tw::ide
