// The variable viewer of a debugged program: five pages of lists that the program would
// fill on request, the item request, and the lists whose headers take sort clicks.
#pragma once
#include <QByteArray>
#include <QString>

#include <list>
#include <utility>
#include <vector>

#include "instances.h"

namespace tw::ide {

// A list of names and values; the gadget's data holds the record.
struct VariableList {
  int Gadget = 0;
  int NameColumn = 0;
  int SortColumn = 0;     // -1: not sorted
  int SortDirection = 0;  // +1 ascending, -1 descending, 0 before the first click of an unsorted list
};
extern std::list<VariableList> VariableLists;

// The columns a description gives ("\n" between leading column titles), each (title, width),
// and the index of the Name column.
std::vector<std::pair<QString, int>> VariableListColumns(const QString& description, int& nameColumn);
// A report list with those columns and its record; 0 when it cannot be made.
int CreateVariableList(int gadget, int x, int y, int w, int h, const QString& description, bool sorted);
void FreeVariableList(int gadget);
// A click on a header column: the same column turns the direction, another one becomes the
// sort column ascending. False when the gadget has no record.
bool VariableListColumnClick(int gadget, int column);
void ToggleSortColumn(int& column, int& direction, int clicked);

// The display button's request: Value1 0 all items, 1 non-zero items, 2 a range.
struct ItemRequest {
  int value1 = 0;
  QByteArray data;
};
ItemRequest MakeItemRequest(const QString& name, int option, const QString& range);

void OpenVariableViewer(DebuggerInstance* instance);
void VariableViewerWindowEvents(DebuggerInstance* instance, int event);
void UpdateVariableViewerTexts(DebuggerInstance* instance);
void UpdateVariableViewerState(DebuggerInstance* instance);
void OpenWatchListWindow(DebuggerInstance* instance);

}  // namespace tw::ide
