// The toolbar page's edits of the layout copy and its item editor, without a window: the window
// reads its editor gadgets into a view, these functions change view and copy, the window writes
// the view back.
#pragma once
#include "preferences.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tw::ide {

enum ToolbarIconType { kIconSeparator = 0, kIconSpace = 1, kIconTheme = 2, kIconFile = 3 };
enum ToolbarActionType { kActionMenuItem = 0, kActionRunTool = 1 };

// What the editor last filled: the row, and what the icon and action combo boxes hold (icon:
// 0 nothing, 2 the action names, 3 none while the file field shows; action: 1 the menu item
// texts, 2 the tools). -1 makes the next update fill them again.
struct ToolbarEditorState {
  int lastRow = -1, iconList = -1, actionList = -1;
};

struct ToolbarEditorView {
  int iconType = kIconSeparator;
  QStringList iconItems;
  int iconSelected = -1;
  QString iconName;  // the icon file field
  int actionType = kActionMenuItem;
  QStringList actionItems;
  int actionSelected = -1;
  bool iconTypeEnabled = false, iconListShown = true, iconListEnabled = false, iconNameShown = false;
  bool actionEnabled = false;  // the action type and the action combo box
  bool iconItemsFilled = false, actionItemsFilled = false;  // the combo boxes are to be written again
};

struct ToolbarLists {
  QStringList actionNames;  // the 77 toolbar actions
  QStringList menuTexts;    // their menu item texts without "&"
  QStringList toolNames;    // the external tools
};
// The 77 actions with the current catalog's texts, beside the given tools.
ToolbarLists MakeToolbarLists(const QStringList& toolNames);

QString ToolbarIconColumn(const ToolbarItem& item);
QString ToolbarActionColumn(const ToolbarItem& item);

// Brings the editor in line with the selected row (-1 none) and the chosen types.
void UpdateToolbarItemEditor(bool force, int row, const std::vector<ToolbarItem>& items, const ToolbarLists& lists,
                             ToolbarEditorState& state, ToolbarEditorView& view);
// The item the editor describes.
ToolbarItem ToolbarItemFromEditor(const ToolbarEditorView& view, const ToolbarLists& lists);

// False at the limit of 50 items, nothing added.
bool AddToolbarItem(std::vector<ToolbarItem>& items, const ToolbarItem& item);
// The row selected afterwards; the same row when it cannot move.
int MoveToolbarItem(std::vector<ToolbarItem>& items, int row, int direction);
// The row selected afterwards: the one before, the first when the first went; -1 when empty.
int RemoveToolbarItem(std::vector<ToolbarItem>& items, int row);
// A dragged row dropped onto `target` (-1: below the last row); the row it then stands in.
int DropToolbarItem(std::vector<ToolbarItem>& items, int from, int target);

}  // namespace tw::ide
