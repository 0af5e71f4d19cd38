/*
 * Checks the keyboard shortcut table and the functions built on it: what gets installed for a
 * window, whether a wanted key is taken and by whom, and how a key is exported as text. A key is
 * one integer, with the key code in the low byte and 0x10000, 0x20000 and 0x40000 for Shift,
 * Control and Alt. Most tests start from DefaultShortcuts(), so a changed default can break cases
 * far from the table's own test.
 */
#include "shortcuts.h"

#include "catalog.h"

#include <gtest/gtest.h>

#include <map>

namespace tw::ide {
namespace {

TEST(Shortcuts, TableDefaultsAndActionTexts) {
  const ShortcutKeys keys = DefaultShortcuts();
  const std::pair<int, int> defaults[] = {
      {0, 0x2004E},  {6, 0x20057},  {3, 0},        {17, 0},      {23, 0x30056}, {31, 0x73},   {32, 0x20073},
      {38, 0x10072}, {52, 0x74},    {53, 0x10074}, {85, 0x40056}, {99, 0x70},   {102, 0x20009}, {103, 0x30009},
      {108, 0x30026}, {116, 0x200BB}, {117, 0x200BD}, {118, 0x20030}, {119, 0x20020}, {120, 9}, {121, 0x1B},
      {122, 0x7B},
  };
  for (auto [entry, key] : defaults) EXPECT_EQ(keys[entry], key) << entry;
  // The sample above covers only some entries; the total catches a default gained or lost in the
  // others.
  int set = 0;
  for (int k : keys) set += k != 0;
  EXPECT_EQ(set, 64);
  EXPECT_EQ(ShortcutActionText(0).toStdString(), "File -> New");
  EXPECT_EQ(ShortcutActionText(59).toStdString(), "Compiler -> Create App...");
  EXPECT_EQ(ShortcutActionText(116), Language("Shortcuts", "ZoomIn"));
  EXPECT_TRUE(ShortcutActionText(123).isEmpty());
  // Every title key is a menu title of the catalog, every key of 0 to 101 an item of it.
  for (int i = 0; i < kShortcutCount; ++i) {
    const ShortcutEntry& e = ShortcutTable()[i];
    // menuTitle is dereferenced for every entry, so one without a menu needs an empty string, not
    // a null pointer.
    EXPECT_EQ(*e.menuTitle != 0, i <= 101) << i;
    if (i <= 101) EXPECT_NE(Language("MenuItem", e.key), kStringNotFound) << e.key;
  }
}

// Keyed by command, so a test can ask whether a command was installed at all; a command installed
// twice would keep only its last key.
std::map<int, int> installed(int window, const ShortcutKeys& keys) {
  std::map<int, int> out;
  InstallKeyboardShortcuts(window, keys, [&](int key, int command) { out[command] = key; });
  return out;
}

// Command 120 is the confirmation, 121 the abort. Window 2 refuses Tab and Return as confirmation
// but takes Space, and gets no abort key; window 16 gets both, window 7 only the confirmation. A
// key of -1 (entry 0, set here) or 0 (entry 3, by default) is not installed.
TEST(Shortcuts, ConfirmAndAbortGoWhereTheyBelong) {
  struct Case {
    int window, confirm;
    bool hasConfirm, hasAbort;
  };
  const Case cases[] = {
      {2, 0x09, false, false}, {2, 0x0D, false, false}, {2, 0x20, true, false},
      {16, 0x09, true, true},  {16, 0x0D, true, true},  {7, 0x09, true, false},
  };
  for (const Case& c : cases) {
    ShortcutKeys keys = DefaultShortcuts();
    keys[120] = c.confirm;
    keys[0] = -1;
    const auto map = installed(c.window, keys);
    EXPECT_EQ(map.count(120) == 1, c.hasConfirm) << c.window << " " << c.confirm;
    EXPECT_EQ(map.count(121) == 1, c.hasAbort) << c.window;
    EXPECT_EQ(map.count(0), 0u);
    EXPECT_EQ(map.count(3), 0u);
    EXPECT_EQ(map.at(116), 0x200BB);
  }
}

// The letter after a single & counts, in upper case. Without one, with a doubled & or with & at
// the end, the first letter is taken. Upper-casing reaches past ASCII: ü (0xFC) gives 0xDC.
TEST(Shortcuts, MenuTitleLetters) {
  const std::pair<const char*, int> cases[] = {
      {"&File", 'F'}, {"E&dit", 'D'}, {"Help", 'H'}, {"a&&b", 'A'}, {"tools&", 'T'}, {"", 0}, {"&über", 0xDC},
  };
  for (auto [title, key] : cases) EXPECT_EQ(MenuTitleKey(QString::fromUtf8(title)), key) << title;
}

TEST(Shortcuts, ConflictTest) {
  const ShortcutKeys live = DefaultShortcuts();
  ShortcutKeys edited = live;
  edited[1] = 0x20055;  // Ctrl+U given to Open in the window
  const std::vector<int> editedTools = {0x40031, 0x40032};
  struct Case {
    const char* name;
    int key, own, ownTool;
    bool preferencesOpen, toolsOpen, used;
  };
  // own is the action and ownTool the tool the key is wanted for, -1 for none. Action 0's own key
  // 0x2004E counts as used while the window is closed, but not once the edited copy is asked. As
  // edited[1] moved to 0x20055, 0x2004F is free there although the live table still holds it.
  const Case cases[] = {
      {"none", 0, 0, -1, false, false, false},
      {"none -1", -1, 0, -1, false, false, false},
      {"another command's key", 0x2004F, 0, -1, false, false, true},
      {"own key, window closed", 0x2004E, 0, -1, false, false, true},
      {"own key, window open", 0x2004E, 0, -1, true, false, false},
      {"the edited copy counts", 0x20055, 0, -1, true, false, true},
      {"not the live table then", 0x2004F, 0, -1, true, false, false},
      {"a tool's key", 0x40039, 5, -1, false, false, true},
      {"the tool's own key in its window", 0x40031, -1, 0, false, true, false},
      {"another edited tool", 0x40032, -1, 0, false, true, true},
      {"Alt+F reserved by File", 0x40046, 5, -1, false, false, true},
      {"Alt+E reserved by Edit", 0x40045, 5, -1, false, false, true},
      {"Alt+P free although Project is a title", 0x40050, 5, -1, false, false, false},
      {"Tab", 0x09, 5, -1, false, false, true},
      {"Shift+Tab", 0x10009, 5, -1, false, false, true},
      {"Tab for the confirmation", 0x09, 120, -1, false, false, false},
      {"Return for the confirmation", 0x0D, 120, -1, false, false, false},
      {"Control+Alt+Delete", 0x6002E, 5, -1, false, false, true},
      {"Alt+F4", 0x40073, 5, -1, false, false, true},
      {"free key", 0x20050, 5, -1, false, false, false},
  };
  for (const Case& c : cases) {
    ShortcutContext context;
    context.installed = &live;
    // Null means the window is closed and the installed keys count; a set pointer replaces them,
    // it does not add to them.
    context.editCopy = c.preferencesOpen ? &edited : nullptr;
    context.installedToolKeys = {0, 0x40039, -1};
    context.editedToolKeys = c.toolsOpen ? &editedTools : nullptr;
    context.menuTitles = ReservedMenuTitles();
    EXPECT_EQ(IsShortcutUsed(c.key, c.own, c.ownTool, context), c.used) << c.name;
  }
}

// The conflict message names the first owner: an action (the window's copy while it is open),
// a tool (the editor's list while the tools window is open), a menu title, Tab, a system key.
TEST(Shortcuts, OwnerNames) {
  const ShortcutKeys live = DefaultShortcuts();
  ShortcutKeys edited = live;
  edited[1] = 0x20055;
  const std::vector<int> editedTools = {0x40031};
  const std::vector<QString> editedNames = {"Edited tool"};
  struct Case {
    const char* name;
    int key;
    bool preferencesOpen, toolsOpen;
    QString owner;
  };
  const QString tool = Language("Shortcuts", "ExternalTool") + ": ";
  const Case cases[] = {
      {"an action with a menu", 0x20053, false, false, ShortcutActionText(2)},
      {"an action without one", 0x20044, false, false, Language("Shortcuts", "DuplicateSelection")},
      {"the window's copy", 0x20055, true, false, ShortcutActionText(1)},
      {"a live tool", 0x40039, false, false, tool + "Live tool"},
      {"an edited tool while the tools window is open", 0x40031, false, true, tool + "Edited tool"},
      {"the live tool is not asked then", 0x40039, false, true, ""},
      {"a menu title", 0x40046, false, false, Language("Shortcuts", "Menu") + ": " + Language("MenuTitle", "File")},
      {"Shift+Tab", 0x10009, false, false, Language("Shortcuts", "TabIntend")},
      {"a system key", 0x40073, false, false, Language("Shortcuts", "SystemShortcut")},
      {"nothing", 0x20050, false, false, ""},
      {"no key", 0, false, false, ""},
  };
  for (const Case& c : cases) {
    ShortcutContext context;
    context.installed = &live;
    context.editCopy = c.preferencesOpen ? &edited : nullptr;
    // Keys and names pair by index: 0x40039 is the second key, so its owner is the second name.
    context.installedToolKeys = {0, 0x40039};
    context.installedToolNames = {"Off tool", "Live tool"};
    context.editedToolKeys = c.toolsOpen ? &editedTools : nullptr;
    context.editedToolNames = c.toolsOpen ? &editedNames : nullptr;
    context.menuTitles = ReservedMenuTitles();
    EXPECT_EQ(ShortcutOwnerName(c.key, context), c.owner) << c.name;
  }
}

// The exported text form, both ways: modifier words in their fixed order, Control's two words,
// case, blanks and tabs ignored on reading, an index outside the table gives no key but keeps
// the modifiers.
TEST(Shortcuts, PrefTextForm) {
  // The number is an index into the key table, not the code: S (0x53) comes 18 letters after A,
  // which has index 11, so it writes 29. -1 writes an empty text and 0 writes "0"; both read back
  // as 0.
  const std::pair<int, const char*> written[] = {
      {0x30053, "CONTROL+SHIFT+COMMAND+29"}, {0x20053, "CONTROL+COMMAND+29"}, {0x74, "41"}, {0, "0"},
      {-1, ""}, {0x70073, "CONTROL+ALT+SHIFT+COMMAND+40"}, {0x40000, "ALT+0"}, {0x10000 | 0xFF, "SHIFT+0"},
      {0x200BD, "CONTROL+COMMAND+107"}, {0x30, "1"},
  };
  for (auto [value, text] : written) EXPECT_EQ(ShortcutToPrefText(value).toStdString(), text) << value;
  // COMMAND adds nothing on reading, so COMMAND+29 alone gives plain 0x53. A number ends at the
  // first other character (29x is 29), and 108 is one past the last index.
  const std::pair<const char*, int> read[] = {
      {"CONTROL+SHIFT+COMMAND+29", 0x30053}, {"control + 29", 0x20053}, {"ALT+200", 0x40000}, {"41", 0x74},
      {"0", 0}, {"", 0}, {"\tShift\t+ 107 ", 0x100BD}, {"COMMAND+29", 0x53}, {"108", 0}, {"-5", 0},
      {"ALT+SHIFT+CONTROL+1", 0x70030}, {"29x", 0x53}, {"CONTROL+", 0x20000}, {"99999999999999999999", 0},
  };
  for (auto [text, value] : read) EXPECT_EQ(ShortcutFromPrefText(text), value) << text;
  const ShortcutKeys defaults = DefaultShortcuts();
  for (int i = 0; i < kShortcutCount; ++i)
    EXPECT_EQ(ShortcutFromPrefText(ShortcutToPrefText(defaults[i])), defaults[i]) << ShortcutTable()[i].key;
}

// Every index of the key table stands for the code whose name the catalog's table gives it.
TEST(Shortcuts, KeyIndexFollowsTheKeyTable) {
  EXPECT_EQ(KeyIndex(0x2004E), 24);
  EXPECT_EQ(KeyIndex(0xFF), 0);
  EXPECT_EQ(KeyIndex(0), 0);
  EXPECT_EQ(KeyIndex(0x70000), 0);
  std::vector<QString> names = {""};
  for (int i = 0; i <= 9; ++i) names.push_back(QString::number(i));
  for (char c = 'A'; c <= 'Z'; ++c) names.push_back(QString(QChar(c)));
  for (int i = 1; i <= 24; ++i) names.push_back("F" + QString::number(i));
  for (int i = 0; i <= 9; ++i) names.push_back(Language("Shortcuts", "Numpad") + " " + QString::number(i));
  for (int i = 71; i <= 107; ++i) names.push_back(Language("Shortcuts", "Key" + QString::number(i)));
  // One empty name, 10 digits, 26 letters, 24 function keys, 10 numpad keys and 37 named keys make
  // 108. With a shorter list the lookup below could run past the end, hence the ASSERT.
  ASSERT_EQ(names.size(), 108u);
  int found = 0;
  for (int code = 1; code <= 0xFF; ++code) {
    const int index = KeyIndex(code | 0x20000);
    if (!index) continue;
    ++found;
    EXPECT_EQ(KeyName(code), names[std::size_t(index)]) << code;
  }
  // Index 0 means no key, which leaves 107 indexes for the codes to match.
  EXPECT_EQ(found, 107);
}

}  // namespace
}  // namespace tw::ide
