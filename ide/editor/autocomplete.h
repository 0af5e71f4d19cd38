// The auto-complete window: a borderless list below the word being typed in the active
// source, refilled as the typing goes on in the editor, and the word it inserts. What the
// list offers is completion.h. Columns here are UTF-16 code units of the caret line.
#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

namespace tw::ide {

struct AutoCompleteState {
  bool available = false;  // the window exists
  bool isOpen = false;
  bool structureMode = false;
  bool modulePrefixMode = false;
  int backslashIndex = 0;  // of the "\" before the word, 0 when none
  int colonIndex = 0;      // of the second ":" of "::" before the word, 0 when none
  int openCaretIndex = 0;  // caret column - 1 at the last opening
  QString moduleName;
  QString structureName;
  int listWidth = 0, listHeight = 0;
  int pendingEndKeyword = 0;  // keyword id whose end keyword the next confirm key inserts
  std::map<QString, QString> lastMemberByStructure;  // lower case -> lower case
  std::map<QString, QString> lastItemByModule;
};
AutoCompleteState& autoCompleteState();

// Once, after the main window exists: window 16 with its list, hidden.
void CreateAutoCompleteWindow();
bool ShouldAutoPopup();
// Also the command that opens the list.
void OpenAutoComplete();
void UpdateAutoCompleteList(bool initial);
void CloseAutoComplete();
void InsertAutoCompleteSelection();
void InsertPendingEndKeyword();
void FitAutoCompleteHeight(int height);
// The events of window 16. Another command pressed while the list has the focus goes to
// mainWindowEvents and closes the list; its result (quit) is returned, else 0.
int AutoCompleteWindowEvents(int event, const std::function<int(int)>& mainWindowEvents);
// "shown 0|1", "selected N", then one "item TEXT" line per list item (for tests).
QString DumpAutoComplete();

}  // namespace tw::ide
