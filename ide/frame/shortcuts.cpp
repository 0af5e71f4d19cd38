/*
 * Holds the default key of each command and converts, installs and checks key values. A key is one
 * int, a key code combined with modifier bits, and a command is known by its index in kShortcuts,
 * which is also the index into ShortcutKeys. Defaults or parsed preference text give the keys,
 * InstallKeyboardShortcuts hands them to a window, and IsShortcutUsed and ShortcutOwnerName look
 * for conflicts among commands, external tools, menu letters and fixed keys. Those two search the
 * same sources and have to be changed together.
 */
#include "shortcuts.h"

#include "catalog.h"

#include <algorithm>

namespace tw::ide {
namespace {

constexpr int C = kControlKey, S = kShiftKey, A = kAltKey;

// Index = command number: the menus, the toolbar and the main menu handler rely on the order.
constexpr ShortcutEntry kShortcuts[] = {
    {"File", "New", C | 'N'}, {"File", "Open", C | 'O'}, {"File", "Save", C | 'S'}, {"File", "SaveAs", 0},
    {"File", "SaveAll", 0}, {"File", "Reload", 0}, {"File", "Close", C | 'W'}, {"File", "CloseAll", 0},
    {"File", "DiffCurrent", 0}, {"File", "EncodingPlain", 0}, {"File", "EncodingUtf8", 0},
    {"File", "NewlineWindows", 0}, {"File", "NewlineLinux", 0}, {"File", "NewlineMacOS", 0},
    {"File", "ShowInFolder", 0}, {"File", "Preferences", 0}, {"File", "EditHistory", 0}, {"File", "Quit", 0},
    // 18
    {"Edit", "Undo", C | 'Z'}, {"Edit", "Redo", C | 'Y'}, {"Edit", "Cut", C | 'X'}, {"Edit", "Copy", C | 'C'},
    {"Edit", "Paste", C | 'V'}, {"Edit", "PasteComment", C | S | 'V'}, {"Edit", "InsertComment", C | 'B'},
    {"Edit", "RemoveComment", C | S | 'B'}, {"Edit", "AutoIndent", C | 'I'}, {"Edit", "SelectAll", C | 'A'},
    {"Edit", "Goto", C | 'G'}, {"Edit", "JumpToKeyword", C | 'K'}, {"Edit", "LastViewedLine", C | 'L'},
    {"Edit", "ToggleThisFold", 0x73}, {"Edit", "ToggleFolds", C | 0x73}, {"Edit", "AddMarker", C | 0x71},
    {"Edit", "JumpToMarker", 0x71}, {"Edit", "ClearMarkers", 0}, {"Edit", "Find", C | 'F'},
    {"Edit", "FindNext", 0x72}, {"Edit", "FindPrevious", S | 0x72}, {"Edit", "FindInFiles", C | S | 'F'},
    {"Edit", "Replace", C | 'H'},
    // 41
    {"Project", "NewProject", C | S | 'N'}, {"Project", "OpenProject", C | S | 'O'},
    {"Project", "CloseProject", C | S | 'W'}, {"Project", "ProjectOptions", 0},
    {"Project", "AddProjectFile", C | S | 'A'}, {"Project", "RemoveProjectFile", C | S | 'R'},
    {"Project", "OpenProjectFolder", 0},
    // 48
    {"Form", "NewForm", 0}, {"Form", "FormSwitch", 0}, {"Form", "FormDuplicate", 0}, {"Form", "FormImageManager", 0},
    // 52
    {"Compiler", "Compile", 0x74}, {"Compiler", "RunExe", S | 0x74}, {"Compiler", "SyntaxCheck", 0},
    {"Compiler", "DebuggerCompile", 0}, {"Compiler", "NoDebuggerCompile", 0}, {"Compiler", "RestartCompiler", 0},
    {"Compiler", "CompilerOptions", 0}, {"Compiler", "CreateEXE", 0}, {"Compiler", "BuildAllTargets", 0},
    // 61
    {"Debugger", "Debugger", 0}, {"Debugger", "Stop", 0x75}, {"Debugger", "Run", 0x76}, {"Debugger", "Step", 0x77},
    {"Debugger", "StepX", C | 0x77}, {"Debugger", "StepOver", 0x79}, {"Debugger", "StepOut", 0x7A},
    {"Debugger", "Kill", 0}, {"Debugger", "BreakPoint", 0x78}, {"Debugger", "BreakClear", 0},
    {"Debugger", "DataBreakPoints", 0}, {"Debugger", "ShowLog", 0}, {"Debugger", "ClearLog", 0},
    {"Debugger", "CopyLog", 0}, {"Debugger", "ClearErrorMarks", 0}, {"Debugger", "DebugOutput", 0},
    {"Debugger", "WatchList", 0}, {"Debugger", "VariableList", 0}, {"Debugger", "Profiler", 0},
    {"Debugger", "History", 0}, {"Debugger", "Memory", 0}, {"Debugger", "LibraryViewer", 0},
    {"Debugger", "DebugAsm", 0}, {"Debugger", "Purifier", 0},
    // 85
    {"Tools", "VisualDesigner", A | 'V'}, {"Tools", "StructureViewer", A | 'S'}, {"Tools", "FileViewer", 0},
    {"Tools", "VariableViewer", 0}, {"Tools", "ColorPicker", 0}, {"Tools", "AsciiTable", A | 'A'},
    {"Tools", "Explorer", A | 'X'}, {"Tools", "ProcedureBrowser", 0}, {"Tools", "Issues", 0},
    {"Tools", "ProjectPanel", 0}, {"Tools", "Templates", 0}, {"Tools", "Diff", 0}, {"Tools", "WebView", 0},
    {"Tools", "AddTools", 0},
    // 99
    {"Help", "Help", 0x70}, {"Help", "UpdateCheck", 0}, {"Help", "About", 0},
    // 102: commands without a menu item
    {"", "NextOpenFile", C | 0x09}, {"", "PreviousOpenFile", C | S | 0x09}, {"", "ShiftCommentRight", C | 'E'},
    {"", "ShiftCommentLeft", C | S | 'E'}, {"", "SelectBlock", C | 'M'}, {"", "DeselectBlock", C | S | 'M'},
    {"", "MoveLinesUp", C | S | 0x26}, {"", "MoveLinesDown", C | S | 0x28}, {"", "DeleteLines", 0},
    {"", "DuplicateSelection", C | 'D'}, {"", "UpperCase", C | S | 'U'}, {"", "LowerCase", C | S | 'L'},
    {"", "InvertCase", C | S | 'X'}, {"", "SelectWord", 0}, {"", "ZoomIn", C | 0xBB}, {"", "ZoomOut", C | 0xBD},
    {"", "ZoomDefault", C | '0'}, {"", "AutoComplete", C | 0x20}, {"", "AutoCompleteConfirm", 0x09},
    {"", "AutoCompleteAbort", 0x1B}, {"", "ProceduresUpdate", 0x7B},
};
// This checks the number of entries but not their order: swapping two rows still compiles and
// gives both commands the wrong key.
static_assert(std::size(kShortcuts) == kShortcutCount);

constexpr int kTab = 0x09, kReturn = 0x0D;
// Positions of AutoCompleteConfirm and AutoCompleteAbort in kShortcuts; they have to move with
// those rows.
constexpr int kConfirm = 120, kAbort = 121;
// Compared as whole values, modifiers included; IsShortcutUsed refuses them whatever the tables
// hold.
constexpr int kReserved[] = {0x6002E, 0x40009, 0x40073};

// Both 0 and -1 stand for no key. -1 has all its bits set, so it would pass every modifier test if
// it were not sorted out first.
bool isSet(int key) { return key != 0 && key != -1; }

// The key table's codes by index; index 0 is no key.
constexpr int kKeyCodes[] = {
    0,    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
    0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5A, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x80,
    0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x08,
    0x09, 0x0C, 0x0D, 0x12, 0x13, 0x2A, 0x14, 0x1B, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29,
    0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x5B, 0x5C, 0x5D, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x90, 0x91, 0xBB, 0xBD,
};
// The position in this table is what preference text stores, so reordering it changes the meaning
// of saved shortcuts. The upper bound 107 in ShortcutFromPrefText has to follow its size.
static_assert(std::size(kKeyCodes) == 108);

}  // namespace

std::span<const ShortcutEntry> ShortcutTable() { return kShortcuts; }

ShortcutKeys DefaultShortcuts() {
  ShortcutKeys keys{};
  for (int i = 0; i < kShortcutCount; ++i) keys[i] = kShortcuts[i].defaultKey;
  return keys;
}

// Entry 0 joins the texts for File and New with an arrow. An index outside the table gives an
// empty string.
QString ShortcutActionText(int entry) {
  if (entry < 0 || entry >= kShortcutCount) return {};
  const ShortcutEntry& e = kShortcuts[entry];
  // The entries from 102 on have an empty menu title and take their text from the Shortcuts group.
  if (!*e.menuTitle) return Language("Shortcuts", e.key);
  QString text = Language("MenuTitle", e.menuTitle) + " -> " + Language("MenuItem", e.key);
  // Removes the mnemonic marks of both the title and the item.
  return text.remove(QLatin1Char('&'));
}

// Calls `add` with the key and the command index for each key that is set; two commands sharing a
// key are both passed on, in index order.
void InstallKeyboardShortcuts(int window, const ShortcutKeys& keys, const std::function<void(int, int)>& add) {
  constexpr int kMainWindow = 2, kAutoCompleteWindow = 16;
  for (int i = 0; i < kShortcutCount; ++i) {
    const int key = keys[i];
    if (!isSet(key)) continue;
    // The default confirm key is Tab, so with default settings entry 120 is left out on window 2
    // but still added on other windows.
    if (i == kConfirm && window == kMainWindow && (key == kTab || key == kReturn)) continue;
    // The abort key, Escape by default, is bound on the completion window alone, so this table
    // does not claim it elsewhere.
    if (i == kAbort && window != kAutoCompleteWindow) continue;
    add(key, i);
  }
}

// Strips the modifiers and searches from 1. Ctrl+N leaves 0x4E, which is index 24; a code that is
// not in the table gives 0, the same as no key.
int KeyIndex(int value) {
  const int code = value & ~(kShiftKey | kControlKey | kAltKey);
  if (code == 0) return 0;
  for (int i = 1; i < int(std::size(kKeyCodes)); ++i)
    if (kKeyCodes[i] == code) return i;
  return 0;
}

// Shift with 0x74 becomes "SHIFT+41". A value of 0 is written as "0", while -1 gives an empty
// text.
QString ShortcutToPrefText(int value) {
  if (value == -1) return {};
  QString text;
  if (value & kControlKey) text += "CONTROL+";
  if (value & kAltKey) text += "ALT+";
  if (value & kShiftKey) text += "SHIFT+";
  // Control is written under two names, so Ctrl+N becomes "CONTROL+COMMAND+24"; reading back
  // relies on CONTROL alone.
  if (value & kControlKey) text += "COMMAND+";
  return text + QString::number(KeyIndex(value));
}

// Reverses ShortcutToPrefText, ignoring case, spaces and tabs. Empty text gives 0, so a stored -1
// comes back as 0, which isSet treats alike.
int ShortcutFromPrefText(const QString& text) {
  QString t = text.toUpper();
  t.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
  const QString last = t.section(QLatin1Char('+'), -1);
  // The leading digits, as a number field reads them.
  long long index = 0;
  for (QChar c : last) {
    // isDigit also accepts the digits of other scripts, which the second test stops before the
    // subtraction below.
    if (!c.isDigit() || c.unicode() > '9') break;
    // The cap prevents overflow on long digit runs and still lies outside the table: "99999" ends
    // at 1000 and selects no key.
    index = std::min(index * 10 + (c.unicode() - '0'), 1000LL);
  }
  int value = index >= 1 && index <= 107 ? kKeyCodes[index] : 0;
  // The modifier names are searched in the whole text, so their order does not matter.
  if (t.contains("CONTROL")) value |= kControlKey;
  if (t.contains("ALT")) value |= kAltKey;
  if (t.contains("SHIFT")) value |= kShiftKey;
  return value;
}

QStringList ReservedMenuTitles() {
  QStringList titles;
  for (const char* t : {"File", "Edit", "Compiler", "Tools", "Help"}) titles << Language("MenuTitle", t);
  return titles;
}

// "Fi&le" gives L and "File" gives F. A doubled or trailing ampersand marks no letter, so "A&&B"
// falls back to A; an empty title gives 0.
int MenuTitleKey(const QString& title) {
  const QString upper = title.toUpper();
  const qsizetype amp = upper.indexOf('&');
  if (amp >= 0 && amp + 1 < upper.size() && upper[amp + 1] != '&') return upper[amp + 1].unicode();
  return upper.isEmpty() ? 0 : upper[0].unicode();
}

bool IsShortcutUsed(int key, int ownIndex, int ownTool, const ShortcutContext& c) {
  if (!isSet(key)) return false;
  // Has to come before the searches: the Tab test further down would otherwise refuse the confirm
  // command its own default key.
  if (ownIndex == kConfirm && (key == kTab || key == kReturn)) return false;
  // While a copy is being edited it replaces the installed table, so a key just freed there is
  // available and one just assigned is taken. `ownIndex` is skipped in the copy only.
  if (c.editCopy) {
    for (int i = 0; i < kShortcutCount; ++i)
      if (i != ownIndex && (*c.editCopy)[i] == key) return true;
  } else if (c.installed) {
    for (int k : *c.installed)
      if (k == key) return true;
  }
  // Tools follow the same rule: the edited list hides the installed one, and `ownTool` is left out
  // only there.
  if (c.editedToolKeys) {
    for (int n = 0; n < int(c.editedToolKeys->size()); ++n)
      if (n != ownTool && (*c.editedToolKeys)[n] == key) return true;
  } else {
    for (int k : c.installedToolKeys)
      if (k == key) return true;
  }
  // A letter of 0 from an empty title is skipped, otherwise Alt without a key would count as
  // taken.
  for (const QString& title : c.menuTitles)
    if (const int letter = MenuTitleKey(title); letter && key == (kAltKey | letter)) return true;
  if (key == kTab || key == (kShiftKey | kTab)) return true;
  for (int r : kReserved)
    if (key == r) return true;
  return false;
}

// Has no own index to leave out, so a command's current key returns that command's name. The first
// match wins: with the default table Tab names the confirm command, while Shift+Tab gets as far as
// the TabIntend text.
QString ShortcutOwnerName(int key, const ShortcutContext& c) {
  if (!isSet(key)) return {};
  // With neither table given, the search goes straight on to the tools.
  if (const ShortcutKeys* keys = c.editCopy ? c.editCopy : c.installed)
    for (int i = 0; i < kShortcutCount; ++i)
      if ((*keys)[i] == key) return ShortcutActionText(i);
  const std::vector<int>& toolKeys = c.editedToolKeys ? *c.editedToolKeys : c.installedToolKeys;
  const std::vector<QString>* names = c.editedToolKeys ? c.editedToolNames : &c.installedToolNames;
  // The names may be null or fewer than the keys; the result is then the ExternalTool text with
  // nothing after the colon.
  for (size_t n = 0; n < toolKeys.size(); ++n)
    if (toolKeys[n] == key)
      return Language("Shortcuts", "ExternalTool") + ": " + (names && n < names->size() ? (*names)[n] : QString());
  for (const QString& title : c.menuTitles)
    if (const int letter = MenuTitleKey(title); letter && key == (kAltKey | letter)) return Language("Shortcuts", "Menu") + ": " + title;
  if (key == kTab || key == (kShiftKey | kTab)) return Language("Shortcuts", "TabIntend");
  for (int r : kReserved)
    if (key == r) return Language("Shortcuts", "SystemShortcut");
  return {};
}

}  // namespace tw::ide
