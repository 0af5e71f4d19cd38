// The data start-up registers: the action table, the default toolbar, the block keyword
// table, the tools of the tools panel and the high-contrast colours.
#pragma once
#include <array>
#include <cstdint>
#include <span>

namespace tw::ide {

struct ActionRow {
  int menuItem;      // the menu item and shortcut-table entry that runs the action
  const char* name;  // the key the toolbar, the icon theme and the preferences use
};
// Rows 1 to 77 in order (index 0 is row 1).
std::span<const ActionRow> ActionTable();
// The row of a menu item number, 0 when it has none.
int ActionRowOfMenuItem(int menuItem);

struct ToolbarEntry {
  const char* icon;    // "Separator" for a gap
  const char* action;  // "" for a gap
};
std::span<const ToolbarEntry> DefaultToolbarLayout();

struct BlockKeyword {
  const char* keyword;
  const char* partner;  // several separated by ","; "" for none
  int before, after;    // indentation change before and after the line
  int opensDeclaration, closesDeclaration;
};
// Rows 1 to 49 (index 0 is row 1): a cell of several keywords gives one row each.
std::span<const BlockKeyword> BlockKeywordTable();

// The ToolFunctions operations, in table order.
enum ToolSlot : std::uint32_t {
  SlotCreate = 1 << 0, SlotDestroy = 1 << 1, SlotResize = 1 << 2, SlotEvents = 1 << 3,
  SlotPreferenceLoad = 1 << 4, SlotPreferenceSave = 1 << 5, SlotPreferenceStart = 1 << 6,
  SlotPreferenceApply = 1 << 7, SlotPreferenceCreate = 1 << 8, SlotPreferenceDestroy = 1 << 9,
  SlotPreferenceEvents = 1 << 10, SlotPreferenceChanged = 1 << 11,
  AllToolSlots = (1 << 12) - 1,
};

struct ToolRegistration {
  const char* toolKey;
  const char* panelTitleKey;
  const char* toolNameKey;
  int needPreferences;
  int needConfiguration, configurationWidth, configurationHeight;
  int needDestroy;
  int defaultPosition;
  int minWidth, minHeight;
  std::uint32_t operations;  // ToolSlot bits
};
// The ten tools in registration order.
std::span<const ToolRegistration> RegisteredToolTable();

// The colour table's values in accessibility mode, in colour-table order (red lowest).
std::span<const int> HighContrastColors();

}  // namespace tw::ide
