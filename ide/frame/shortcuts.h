// The 123 keyboard shortcuts of the IDE's fixed commands: the table, its defaults and
// preference keys, installing it on a window, and whether a key is already taken.
#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <span>
#include <vector>

namespace tw::ide {

constexpr int kShortcutCount = 123;
constexpr int kShiftKey = 0x10000, kControlKey = 0x20000, kAltKey = 0x40000;

struct ShortcutEntry {
  const char* menuTitle;  // catalog key of the menu title, "" for commands without a menu item
  const char* key;        // preference key of group "Shortcuts" and catalog key of the action
  int defaultKey;         // key value, 0 for none
};
// Entry i is command i.
std::span<const ShortcutEntry> ShortcutTable();

using ShortcutKeys = std::array<int, kShortcutCount>;
ShortcutKeys DefaultShortcuts();

// The text of an action in the shortcut list: "File -> New" (menu title and item without
// "&"), or the Shortcuts catalog text of an action without a menu item.
QString ShortcutActionText(int entry);

// Adds every set shortcut of the table to a window through add(key, command). On the main
// window entry 120 is left off when it is Tab or Return (the window's own 771 and 770 confirm
// then); entry 121 goes only to the auto-complete window.
void InstallKeyboardShortcuts(int window, const ShortcutKeys& keys, const std::function<void(int key, int command)>& add);

// The position of a key's code (modifiers ignored) in the 108-entry key table; 0 for no key
// and for a code the table lacks.
int KeyIndex(int value);
// The text form of exported preference files: "CONTROL+", "ALT+", "SHIFT+", "COMMAND+" (with
// Control) and the key index; -1 gives "". Reading ignores case, blanks and tabs.
QString ShortcutToPrefText(int value);
int ShortcutFromPrefText(const QString& text);

// What the conflict test compares with.
struct ShortcutContext {
  const ShortcutKeys* installed = nullptr;
  const ShortcutKeys* editCopy = nullptr;      // while the preferences window is open
  std::vector<int> installedToolKeys;         // shortcuts of the external tools, by position
  const std::vector<int>* editedToolKeys = nullptr;  // while the tools window is open
  std::vector<QString> installedToolNames;           // beside installedToolKeys
  const std::vector<QString>* editedToolNames = nullptr;  // beside editedToolKeys
  // Catalog titles of the menus that reserve Alt with their letter.
  QStringList menuTitles;
};
// The menu titles of File, Edit, Compiler, Tools and Help in the current language.
QStringList ReservedMenuTitles();
// The letter a title reserves with Alt: the one after "&", else the first character, upper case.
int MenuTitleKey(const QString& title);
bool IsShortcutUsed(int key, int ownIndex, int ownTool, const ShortcutContext& context);
// What already uses a key, for the conflict message: an action, an external tool, a menu
// title, Tab, a reserved key; the first that matches. Empty when nothing does.
QString ShortcutOwnerName(int key, const ShortcutContext& context);

}  // namespace tw::ide
