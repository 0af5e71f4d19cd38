/*
 * Runs the window that shows a debugged program's variables, arrays, lists and maps, and asks for
 * single array, list or map items by name. Opening builds a five-page panel, lays it out and sends
 * the requests; afterwards VariableViewerWindowEvents passes size, gadget and close events to
 * layout, onGadget and close. What goes to the program depends on the instance's State, where -1
 * means that it has ended. Lists made by CreateVariableList also have a record in VariableLists
 * holding their sort state, and must be released through FreeVariableList. The other six lists
 * keep theirs in the SortColumn and SortDirection arrays of the instance's gadgets.
 */
#include "variableviewer.h"

#include <algorithm>

#include "debuggerhost.h"
#include "debuggerwindows.h"
#include "qv.h"
#include "ui_utilities.h"
#include "windowkit.h"

namespace tw::ide {

// Has to stay a std::list: each gadget stores the address of its record as gadget data, and list
// nodes don't move when others are added or removed.
std::list<VariableList> VariableLists;

namespace {

constexpr std::uint32_t kReportFlags = qv::ListIconGridLines | qv::ListIconFullRowSelect | qv::ListIconColumnClicks;
constexpr std::uint32_t kInfoFlags = kReportFlags | qv::ListIconAlwaysShowSelection;

// Declared ahead because the window description below takes its address.
bool createGadgets(DebuggerInstance& instance, int window);

const DebuggerWindowKind kVariableViewerWindow = {
    SlotVariableViewer,
    "VariableWindowTitle",
    {&Preferences::VariableWindowX, &Preferences::VariableWindowY, &Preferences::VariableWindowWidth,
     &Preferences::VariableWindowHeight, &Preferences::VariableViewerMaximize},
    createGadgets,
};

// The info lists in the order of their sort pairs.
std::array<int, 6> infoLists(const VariableViewerGadgets& g) {
  // The position here is the index into SortColumn and SortDirection, so a change of order would
  // attach sort states to the wrong lists.
  return {g.ArraysUpper, g.ArraysLower, g.ListsUpper, g.ListsLower, g.MapsUpper, g.MapsLower};
}

// The gadget lands in whichever gadget list is open, so the caller must open the right page first.
// The first column comes with the gadget itself, which is why the added ones count from 1.
int infoList(const QString& first, int firstWidth, std::initializer_list<std::pair<const char*, int>> more) {
  const int list = qv::ListIconGadget(qv::Any, 0, 0, 0, 0, first, firstWidth, kInfoFlags);
  int column = 1;
  for (const auto& [key, width] : more) qv::AddGadgetColumn(list, column++, DebuggerText(key), width);
  return list;
}

void setTexts(DebuggerInstance& instance) {
  VariableViewerGadgets& g = instance.Variables;
  // In page order: the index is the panel item that gets the text, so it must match the pages
  // filled in createGadgets.
  const char* pages[] = {"Variables", "Arrays", "LinkedLists", "Maps", "ViewArrayList"};
  for (int i = 0; i < 5; ++i) qv::SetGadgetItemText(g.Panel, i, DebuggerText(pages[i]));
  for (int b : {g.VariablesUpdate, g.ArraysUpdate, g.ListsUpdate, g.MapsUpdate}) qv::SetGadgetText(b, DebuggerText("Update"));
  qv::SetGadgetText(g.NameLabel, DebuggerText("ArrayListName") + ":");
  qv::SetGadgetText(g.AllItems, DebuggerText("AllItems"));
  qv::SetGadgetText(g.NonZeroItems, DebuggerText("NonZeroItems"));
  qv::SetGadgetText(g.RangeOption, DebuggerText("ItemRange") + ":");
  qv::SetGadgetText(g.DisplayButton, DebuggerText("Display"));
}

// The gadgets get neither size nor text at creation; layout and setTexts supply these. That way a
// change of size or language goes through the same code as opening.
bool createGadgets(DebuggerInstance& instance, int window) {
  const Preferences& s = debuggerSettings();
  VariableViewerGadgets& g = instance.Variables;
  // Drops the gadget numbers and sort states left from an earlier window of this instance.
  g = {};
  qv::UseGadgetList(window);
  g.Panel = qv::PanelGadget(qv::Any, 0, 0, 0, 0);
  for (int i = 0; i < 5; ++i) qv::AddGadgetItem(g.Panel, -1, QString());
  const QString scope = DebuggerText("Scope");
  // Each page is opened by its index before its gadgets are made and closed after them. An
  // unbalanced pair would put later gadgets on the wrong page.
  qv::OpenGadgetList(g.Panel, 0);
  g.VariablesUpper = CreateVariableList(-1, 0, 0, 0, 0, scope, true);
  g.VariablesLower = CreateVariableList(-1, 0, 0, 0, 0, scope, true);
  g.VariablesSplitter = qv::SplitterGadget(qv::Any, 0, 0, 0, 0, g.VariablesUpper, g.VariablesLower);
  g.VariablesUpdate = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  qv::CloseGadgetList();
  qv::OpenGadgetList(g.Panel, 1);
  g.ArraysUpper = infoList(scope, 70, {{"Name", 430}});
  g.ArraysLower = infoList(scope, 70, {{"Name", 430}});
  g.ArraysUpdate = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.ArraysSplitter = qv::SplitterGadget(qv::Any, 0, 0, 0, 0, g.ArraysUpper, g.ArraysLower);
  qv::CloseGadgetList();
  qv::OpenGadgetList(g.Panel, 2);
  // The name column takes what the fixed columns leave, less 90. With a stored width of 800 the
  // lists get 70 + 500 + 70 + 70 and the maps 70 + 450 + 70 + 120, both 710.
  const int listName = s.VariableWindowWidth - 300, mapName = s.VariableWindowWidth - 350;
  g.ListsUpper = infoList(scope, 70, {{"Name", listName}, {"Size", 70}, {"Current", 70}});
  g.ListsLower = infoList(scope, 70, {{"Name", listName}, {"Size", 70}, {"Current", 70}});
  g.ListsUpdate = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.ListsSplitter = qv::SplitterGadget(qv::Any, 0, 0, 0, 0, g.ListsUpper, g.ListsLower);
  qv::CloseGadgetList();
  qv::OpenGadgetList(g.Panel, 3);
  g.MapsUpper = infoList(scope, 70, {{"Name", mapName}, {"Size", 70}, {"Current", 120}});
  g.MapsLower = infoList(scope, 70, {{"Name", mapName}, {"Size", 70}, {"Current", 120}});
  g.MapsUpdate = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  g.MapsSplitter = qv::SplitterGadget(qv::Any, 0, 0, 0, 0, g.MapsUpper, g.MapsLower);
  qv::CloseGadgetList();
  qv::OpenGadgetList(g.Panel, 4);
  // An empty description gives no scope column, so here Name is column 0 and Value column 1. The
  // list starts unsorted.
  g.ItemList = CreateVariableList(-1, 0, 0, 0, 0, QString(), false);
  g.OptionsContainer = qv::ContainerGadget(qv::Any, 0, 0, 0, 0, qv::ContainerSingle);
  g.NameLabel = qv::TextGadget(qv::Any, 0, 0, 0, 0, QString(), qv::TextRight);
  g.NameField = qv::StringGadget(qv::Any, 0, 0, 0, 0, QString());
  g.AllItems = qv::OptionGadget(qv::Any, 0, 0, 0, 0, QString());
  g.NonZeroItems = qv::OptionGadget(qv::Any, 0, 0, 0, 0, QString());
  g.RangeOption = qv::OptionGadget(qv::Any, 0, 0, 0, 0, QString());
  g.RangeField = qv::StringGadget(qv::Any, 0, 0, 0, 0, QString());
  g.DisplayButton = qv::ButtonGadget(qv::Any, 0, 0, 0, 0, QString());
  qv::CloseGadgetList();  // the container
  qv::CloseGadgetList();  // the page
  qv::CloseGadgetList();  // the panel
  setTexts(instance);
  return g.Panel && g.DisplayButton;
}

// Positions everything from the current window size. The panel is resized first because the page
// size read from it is the base for all that follows.
void layout(DebuggerInstance& instance) {
  const int window = instance.Windows[SlotVariableViewer];
  if (!qv::IsWindow(window)) return;
  const VariableViewerGadgets& g = instance.Variables;
  const int W = qv::WindowWidth(window), H = qv::WindowHeight(window);
  qv::ResizeGadget(g.Panel, 10, 10, W - 20, H - 20);
  const int PW = PanelItemWidth(g.Panel), PH = PanelItemHeight(g.Panel);
  int bw = 0, bh = 0;
  // One update button is measured for all four, as they carry the same text.
  qv::GetRequiredSize(g.VariablesUpdate, bw, bh);
  bw = std::max(bw, 120);
  for (int splitter : {g.VariablesSplitter, g.ArraysSplitter, g.ListsSplitter, g.MapsSplitter})
    qv::ResizeGadget(splitter, 10, 10, PW - 20, PH - bh - 30);
  for (int button : {g.VariablesUpdate, g.ArraysUpdate, g.ListsUpdate, g.MapsUpdate})
    qv::ResizeGadget(button, PW - bw - 10, PH - 35, bw, bh);
  const int dw = std::max(RequiredWidth(g.DisplayButton), 80), tw = RequiredWidth(g.NameLabel);
  int ow = 0, oh = 0;
  qv::GetRequiredSize(g.AllItems, ow, oh);
  ow = std::max({ow, 200, RequiredWidth(g.NonZeroItems), RequiredWidth(g.RangeOption)});
  // Width and height of the options block. The width is the display button's offset, tw + ow + 35,
  // plus its own width; the height ends 15 below the range field, the same margin as above the
  // first row.
  const int aw = ow + tw + dw + 35, ah = 2 * bh + 3 * oh + 50;
  // Centred while at least 10 remains on the left, otherwise moved to PW - aw. With PW 400, an aw
  // of 360 starts at 20, and 390 would start at 5 and so becomes 10. An aw of 450 starts at -50,
  // so the label side is cut off first.
  int x0 = (PW - aw) / 2;
  if (x0 < 10) x0 = PW - aw;
  qv::ResizeGadget(g.ItemList, 10, 10, PW - 20, PH - ah - 25);
  qv::ResizeGadget(g.OptionsContainer, 10, PH - ah - 10, PW - 20, ah);
  qv::ResizeGadget(g.NameLabel, x0, 15, tw, bh);
  qv::ResizeGadget(g.NameField, x0 + tw + 5, 15, ow + 10, bh);
  qv::ResizeGadget(g.AllItems, x0 + tw + 15, bh + 20, ow, oh);
  qv::ResizeGadget(g.NonZeroItems, x0 + tw + 15, bh + oh + 25, ow, oh);
  qv::ResizeGadget(g.RangeOption, x0 + tw + 15, bh + 2 * oh + 30, ow, oh);
  qv::ResizeGadget(g.RangeField, x0 + tw + 35, bh + 3 * oh + 35, ow - 20, bh);
  qv::ResizeGadget(g.DisplayButton, x0 + tw + ow + 35, 15, dw, bh);
}

// The eight commands that ask for every page's content.
void sendDataRequest(DebuggerInstance* instance) {
  SendRequest(instance, 10);
  SendRequest(instance, 11);
  for (int command : {12, 13, 14}) {
    SendRequest(instance, command, 1);
    SendRequest(instance, command, 0);
  }
}

void sendItemRequest(DebuggerInstance* instance) {
  const VariableViewerGadgets& g = instance->Variables;
  // The option numbers are those MakeItemRequest expects: 0 for all items, 1 for non-zero ones, 2
  // for a range.
  const int option = qv::GetGadgetState(g.AllItems) ? 0 : qv::GetGadgetState(g.NonZeroItems) ? 1 : 2;
  const ItemRequest r = MakeItemRequest(qv::GetGadgetText(g.NameField), option, qv::GetGadgetText(g.RangeField));
  SendRequestData(instance, 15, r.value1, r.data);
}

void onGadget(DebuggerInstance* instance) {
  VariableViewerGadgets& g = instance->Variables;
  const int gadget = qv::EventGadget();
  // Column clicks are dealt with first and always return, so a click on a list header never
  // reaches the button checks below.
  if (qv::EventType() == qv::EventTypeColumnClick) {
    const int column = int(qv::EventData());
    const std::array<int, 6> lists = infoLists(g);
    for (std::size_t i = 0; i < lists.size(); ++i)
      if (lists[i] == gadget) {
        // ToggleSortColumn takes int references, while the arrays are written as 8-bit values,
        // hence the copies out and back.
        int c = g.SortColumn[i], d = g.SortDirection[i];
        ToggleSortColumn(c, d, column);
        g.SortColumn[i] = std::int8_t(c), g.SortDirection[i] = std::int8_t(d);
        SetColumnSortIndicator(gadget, c, d);
        return;
      }
    // Not one of the six info lists, so the click belongs to a list with a record in
    // VariableLists.
    VariableListColumnClick(gadget, column);
    return;
  }
  const bool ended = instance->State == -1;
  if (gadget == g.VariablesUpdate) {
    if (!ended) SendRequest(instance, 10), SendRequest(instance, 11);
  } else if (gadget == g.ArraysUpdate || gadget == g.ListsUpdate || gadget == g.MapsUpdate) {
    const int command = gadget == g.ArraysUpdate ? 12 : gadget == g.ListsUpdate ? 13 : 14;
    if (!ended) SendRequest(instance, command, 1), SendRequest(instance, command, 0);
  } else if (gadget == g.AllItems || gadget == g.NonZeroItems || gadget == g.RangeOption) {
    // The range can be typed only while its option is the chosen one.
    qv::DisableGadget(g.RangeField, !qv::GetGadgetState(g.RangeOption));
  } else if (gadget == g.DisplayButton) {
    sendItemRequest(instance);
  }
}

void close(DebuggerInstance* instance) {
  const VariableViewerGadgets& g = instance->Variables;
  // Only these three lists have records in VariableLists. They are freed before the window closes,
  // while their gadget data can still be read.
  for (int list : {g.VariablesUpper, g.VariablesLower, g.ItemList}) FreeVariableList(list);
  CloseDebuggerWindow(instance, SlotVariableViewer, kVariableViewerWindow.place);
}

}  // namespace

// Splits the description at line feeds into leading columns, stopping at the first empty field
// after the first, then adds Name and Value. "A\nB\n\nC" gives A, B, Name, Value and sets
// nameColumn to 2; an empty description gives Name, Value and 0. The result is never empty, so
// callers may use columns[0].
std::vector<std::pair<QString, int>> VariableListColumns(const QString& description, int& nameColumn) {
  std::vector<std::pair<QString, int>> columns;
  if (!description.isEmpty()) {
    const QStringList fields = description.split('\n');
    columns.push_back({fields[0], 100});
    for (qsizetype n = 1; n < fields.size() && !fields[n].isEmpty(); ++n) columns.push_back({fields[n], 100});
  }
  nameColumn = int(columns.size());
  columns.push_back({DebuggerText("Name"), 200});
  columns.push_back({DebuggerText("Value"), 800});
  return columns;
}

// A negative gadget asks for a new number. Returns 0 without leaving a record if the gadget can't
// be made.
int CreateVariableList(int gadget, int x, int y, int w, int h, const QString& description, bool sorted) {
  int nameColumn = 0;
  const auto columns = VariableListColumns(description, nameColumn);
  const int list = qv::ListIconGadget(gadget < 0 ? qv::Any : gadget, x, y, w, h, columns[0].first, columns[0].second,
                                      kReportFlags);
  if (!list) return 0;
  for (std::size_t c = 1; c < columns.size(); ++c) qv::AddGadgetColumn(list, int(c), columns[c].first, columns[c].second);
  VariableList& record = VariableLists.emplace_back();
  record.Gadget = list;
  record.NameColumn = nameColumn;
  // Column -1 matches no header, so the first click on an unsorted list picks that column with
  // direction 1.
  record.SortColumn = sorted ? nameColumn : -1;
  record.SortDirection = sorted ? 1 : 0;
  qv::SetGadgetData(list, reinterpret_cast<std::intptr_t>(&record));
  return list;
}

void FreeVariableList(int gadget) {
  if (!gadget) return;
  // Read before the gadget is freed, since its data goes with it. Afterwards the pointer is only
  // compared, and the gadget number also finds the record if the data was changed.
  auto* record = reinterpret_cast<VariableList*>(qv::GetGadgetData(gadget));
  qv::FreeGadget(gadget);
  VariableLists.remove_if([&](const VariableList& r) { return &r == record || r.Gadget == gadget; });
}

// A second click on the same column reverses it, another column starts at direction 1. From column
// 1, direction 1, a click on 1 gives 1, -1, and a click on 2 then gives 2, 1.
void ToggleSortColumn(int& column, int& direction, int clicked) {
  if (clicked == column) direction = -direction;
  else column = clicked, direction = 1;
}

bool VariableListColumnClick(int gadget, int column) {
  for (VariableList& r : VariableLists)
    if (r.Gadget == gadget) {
      ToggleSortColumn(r.SortColumn, r.SortDirection, column);
      SetColumnSortIndicator(gadget, r.SortColumn, r.SortDirection);
      return true;
    }
  // Tells the caller that no list with a record has this gadget number.
  return false;
}

// Builds the option value and the text data of an item request. The name must end in brackets, so
// "a" is sent as "a()". Spaces and tabs are ignored for this check only: "a ( )" counts as
// complete and is sent as typed, apart from trimming. The range follows as a second string for
// option 2 alone.
ItemRequest MakeItemRequest(const QString& typed, int option, const QString& range) {
  QString name = TrimSpaces(typed);
  QString bare = name;
  bare.remove(' ').remove('\t');
  if (!bare.endsWith("()")) name += "()";
  ItemRequest r;
  r.value1 = option;
  r.data = Utf16WithZero(name);
  if (option == 2) r.data += Utf16WithZero(TrimSpaces(range));
  return r;
}

void OpenVariableViewer(DebuggerInstance* instance) {
  if (!OpenNewDebuggerWindow(instance, kVariableViewerWindow)) return;
  const int window = instance->Windows[SlotVariableViewer];
  VariableViewerGadgets& g = instance->Variables;
  qv::SetGadgetState(g.AllItems, 1);
  // Matches the preselected option for all items; onGadget enables the field when the range option
  // is chosen.
  qv::DisableGadget(g.RangeField, true);
  qv::DisableGadget(g.DisplayButton, true);
  // Column 1 is Name in all six info lists.
  g.SortColumn.fill(1);
  g.SortDirection.fill(1);
  if (instance->State != -1) SendRequest(instance, 9);
  ShowNewDebuggerWindow(window, debuggerSettings().VariableViewerMaximize != 0);
  // The window is shown, possibly maximised, before this, so the layout works with its final size.
  layout(*instance);
  // Half the splitter height when the update button is 25 high: layout takes that height plus 30
  // off the page. A page height of 455 gives 200.
  const int splitAt = (PanelItemHeight(g.Panel) - 55) / 2;
  for (int splitter : {g.VariablesSplitter, g.ArraysSplitter, g.ListsSplitter, g.MapsSplitter})
    qv::SetGadgetState(splitter, splitAt);
  UpdateVariableViewerState(instance);
  // Fits the last column of each list, so the index follows the column count: 2 after scope and
  // name, 1 for the item list and the arrays, 3 for lists and maps.
  qv::SetGadgetColumnWidth(g.VariablesUpper, 2, qv::ColumnFit);
  qv::SetGadgetColumnWidth(g.VariablesLower, 2, qv::ColumnFit);
  qv::SetGadgetColumnWidth(g.ItemList, 1, qv::ColumnFit);
  qv::SetGadgetColumnWidth(g.ArraysUpper, 1, qv::ColumnFit);
  qv::SetGadgetColumnWidth(g.ArraysLower, 1, qv::ColumnFit);
  for (int list : {g.ListsUpper, g.ListsLower, g.MapsUpper, g.MapsLower}) qv::SetGadgetColumnWidth(list, 3, qv::ColumnFit);
  // UpdateVariableViewerState sends no request in state 0, so the first content is asked for here.
  // In the states where it does send, this is skipped and nothing is requested twice.
  if (instance->State == 0) sendDataRequest(instance);
  ActivateDebuggerWindow(window);
}

// An ended program disables all the buttons. In states 0 and -2 the update buttons are enabled and
// the user asks for data. In the remaining states the content is requested here at once and the
// update buttons are disabled, while the display button stays usable.
void UpdateVariableViewerState(DebuggerInstance* instance) {
  const VariableViewerGadgets& g = instance->Variables;
  const int updates[] = {g.VariablesUpdate, g.ArraysUpdate, g.ListsUpdate, g.MapsUpdate};
  const bool ended = instance->State == -1;
  for (int b : updates) qv::DisableGadget(b, ended);
  qv::DisableGadget(g.DisplayButton, ended);
  if (ended || instance->State == 0 || instance->State == -2) return;
  for (int b : updates) qv::DisableGadget(b, true);
  sendDataRequest(instance);
}

void VariableViewerWindowEvents(DebuggerInstance* instance, int event) {
  if (!instance || !instance->Windows[SlotVariableViewer]) return;
  if (event == kSizeWindowEvent) layout(*instance);
  else if (event == kGadgetEvent) onGadget(instance);
  else if (event == kCloseWindowEvent) close(instance);
}

void UpdateVariableViewerTexts(DebuggerInstance* instance) {
  const int window = instance ? instance->Windows[SlotVariableViewer] : 0;
  if (!window) return;
  qv::SetWindowTitle(window, DebuggerText("VariableWindowTitle") + " - " + DebuggerWindowFileName(instance->MainFileName));
  setTexts(*instance);
  // New texts can change the required widths of buttons and labels, so the positions are worked
  // out again.
  layout(*instance);
}

void OpenWatchListWindow(DebuggerInstance* instance) {
  if (!instance || instance->WatchListVisible) return;
  Preferences& s = debuggerSettings();
  // A zero in either dimension replaces all four values, the position included: a stored 400 by 0
  // becomes 700 by 300 at 50, 50.
  if (s.WatchListWindowWidth == 0 || s.WatchListWindowHeight == 0)
    s.WatchListWindowX = 50, s.WatchListWindowY = 50, s.WatchListWindowWidth = 700, s.WatchListWindowHeight = 300;
  instance->WatchListVisible = true;
}

}  // namespace tw::ide
