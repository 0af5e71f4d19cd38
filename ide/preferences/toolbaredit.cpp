#include "toolbaredit.h"

#include "catalog.h"
#include "startuptables.h"

#include <algorithm>

namespace tw::ide {
namespace {

constexpr int kIconListNothing = 0, kIconListActions = 2, kIconListFile = 3;
constexpr int kActionListMenu = 1, kActionListTools = 2;

// The index of the entry, or the first one when the list lacks it.
int indexOr0(const QStringList& list, const QString& entry) { return std::max(0, int(list.indexOf(entry))); }

void fillActions(ToolbarEditorView& view, const QStringList& items, int selected) {
  view.actionItems = items;
  view.actionSelected = items.isEmpty() ? -1 : selected;
  view.actionItemsFilled = true;
}

}  // namespace

ToolbarLists MakeToolbarLists(const QStringList& toolNames) {
  ToolbarLists lists;
  for (const ActionRow& row : ActionTable()) {
    const QString name = QString::fromLatin1(row.name).mid(5);  // without "Menu:"
    lists.actionNames << name;
    lists.menuTexts << Language("MenuItem", name).remove(QLatin1Char('&'));
  }
  lists.toolNames = toolNames;
  return lists;
}

QString ToolbarIconColumn(const ToolbarItem& item) {
  const QString kind = item.icon.section(QLatin1Char(':'), 0, 0);
  if (kind == "Separator") return Language("Preferences", "Separator");
  if (kind == "Space") return Language("Preferences", "Space");
  if (kind == "Menu") return Language("Preferences", "ThemeIcon") + ": " + item.icon.mid(5);
  if (kind == "External") return Language("Preferences", "ExternalIcon") + ": " + item.icon.mid(9);
  return {};
}

QString ToolbarActionColumn(const ToolbarItem& item) {
  if (item.action.startsWith("Menu"))
    return Language("Preferences", "ActionMenu") + ": " + Language("MenuItem", item.action.mid(5)).remove(QLatin1Char('&'));
  if (item.action.startsWith("Tool")) return Language("Preferences", "ActionTool") + ": " + item.action.mid(5);
  return {};
}

void UpdateToolbarItemEditor(bool force, int row, const std::vector<ToolbarItem>& items, const ToolbarLists& lists,
                             ToolbarEditorState& state, ToolbarEditorView& view) {
  view.iconItemsFilled = view.actionItemsFilled = false;
  if (force || row != state.lastRow) {
    state.lastRow = row;
    if (row < 0 || row >= int(items.size())) {
      view.iconType = kIconSeparator;
      view.iconTypeEnabled = false;
    } else {
      view.iconTypeEnabled = true;
      const ToolbarItem& item = items[std::size_t(row)];
      if (item.icon == "Separator") {
        view.iconType = kIconSeparator;
      } else if (item.icon == "Space") {
        view.iconType = kIconSpace;
      } else if (item.icon.startsWith("Menu:")) {
        view.iconType = kIconTheme;
        view.iconItems = lists.actionNames;
        view.iconSelected = indexOr0(lists.actionNames, item.icon.mid(5));
        view.iconItemsFilled = true;
        state.iconList = kIconListActions;
      } else if (item.icon.startsWith("External:")) {
        view.iconType = kIconFile;
        view.iconName = item.icon.mid(9);
      }
      if (item.action.startsWith("Menu")) {
        fillActions(view, lists.menuTexts, indexOr0(lists.actionNames, item.action.mid(5)));
        view.actionType = kActionMenuItem;
        state.actionList = kActionListMenu;
      } else if (item.action.startsWith("Tool")) {
        fillActions(view, lists.toolNames, indexOr0(lists.toolNames, item.action.mid(5)));
        view.actionType = kActionRunTool;
        state.actionList = kActionListTools;
      }
    }
  }
  switch (view.iconType) {
    case kIconTheme:
      if (state.iconList != kIconListActions) {
        view.iconItems = lists.actionNames;
        view.iconSelected = 0;
        view.iconItemsFilled = true;
        state.iconList = kIconListActions;
      }
      view.iconListShown = view.iconListEnabled = true;
      view.iconNameShown = false;
      view.actionEnabled = true;
      break;
    case kIconFile:
      view.iconListShown = false;
      view.iconNameShown = true;
      view.actionEnabled = true;
      state.iconList = kIconListFile;
      break;
    default:
      // A gap has no icon and no action: what the lists held is not offered again.
      view.iconListShown = true;
      view.iconListEnabled = false;
      view.iconNameShown = false;
      view.actionEnabled = false;
      view.iconItems.clear();
      view.iconSelected = -1;
      view.iconItemsFilled = true;
      state.iconList = kIconListNothing;
      state.actionList = -1;
      break;
  }
  if (view.actionType == kActionRunTool) {
    if (state.actionList != kActionListTools) fillActions(view, lists.toolNames, 0), state.actionList = kActionListTools;
  } else if (state.actionList != kActionListMenu) {
    fillActions(view, lists.menuTexts, 0);
    state.actionList = kActionListMenu;
  }
}

ToolbarItem ToolbarItemFromEditor(const ToolbarEditorView& view, const ToolbarLists& lists) {
  ToolbarItem item;
  switch (view.iconType) {
    case kIconSeparator: item.icon = "Separator"; return item;
    case kIconSpace: item.icon = "Space"; return item;
    case kIconTheme: item.icon = "Menu:" + lists.actionNames.value(std::max(0, view.iconSelected)); break;
    default: item.icon = "External:" + view.iconName; break;
  }
  if (view.actionType == kActionRunTool) item.action = "Tool:" + view.actionItems.value(view.actionSelected);
  else item.action = "Menu:" + lists.actionNames.value(std::max(0, view.actionSelected));
  return item;
}

bool AddToolbarItem(std::vector<ToolbarItem>& items, const ToolbarItem& item) {
  if (int(items.size()) >= kMaxToolbarItems) return false;
  items.push_back(item);
  return true;
}

int MoveToolbarItem(std::vector<ToolbarItem>& items, int row, int direction) {
  const int other = row + (direction < 0 ? -1 : 1);
  if (row < 0 || row >= int(items.size()) || other < 0 || other >= int(items.size())) return row;
  std::swap(items[std::size_t(row)], items[std::size_t(other)]);
  return other;
}

int RemoveToolbarItem(std::vector<ToolbarItem>& items, int row) {
  if (row < 0 || row >= int(items.size())) return row;
  items.erase(items.begin() + row);
  if (items.empty()) return -1;
  return std::max(row - 1, 0);
}

int DropToolbarItem(std::vector<ToolbarItem>& items, int from, int target) {
  const int count = int(items.size());
  if (from < 0 || from >= count) return -1;
  const int to = target >= 0 && target < count ? target : count - 1;
  if (to != from) {
    const ToolbarItem moved = items[std::size_t(from)];
    items.erase(items.begin() + from);
    items.insert(items.begin() + to, moved);
  }
  return to;
}

}  // namespace tw::ide
