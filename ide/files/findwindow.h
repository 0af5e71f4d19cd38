// Find and replace in the active source: the search state and its step, the Find/Replace
// window with its histories, and the small Go To Line window.
#pragma once
#include <QString>
#include <cstdint>

namespace tw::ide {

struct Preferences;

// The preferences the windows read and store into (options, histories); the IDE sets them
// once. Without them nothing opens.
void SetFindPreferences(Preferences* prefs);

// What the searches remember for the whole run. Positions are editor bytes; lastStart -1
// after a replace-all.
struct FindSearchState {
  QString findWord, replaceWord, previousWord;
  std::intptr_t lastStart = -1, lastEnd = 0;
};
FindSearchState& findSearchState();

// mode: 1 find, 2 replace, 3 replace all. Whether the last examined match was accepted.
bool FindNextMatch(int mode, int backwards);

// replace: 1 from the Replace command, 0 from Find.
void OpenFindWindow(int replace);
void FindWindowEvents(int event);
bool IsFindWindowOpen();
// After the preferences changed: texts, layout, and both combos cut to the history size.
void UpdateFindWindow();

void OpenGotoWindow();
// The number the text begins with (after blanks and a sign); 0 when it begins with none.
int LeadingNumber(const QString& text);
void GotoWindowEvents(int event);

}  // namespace tw::ide
