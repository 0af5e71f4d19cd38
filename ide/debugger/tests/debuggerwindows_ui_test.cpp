// The debugger windows offscreen, on the IDE's own host, for an instance made by a scripted
// init report and given a recording link: their places, titles, requests, header arrows,
// layouts at two widths, closing rules and text updates.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "asmwindow.h"
#include "callhistory.h"
#include "catalog.h"
#include "debuggerui.h"
#include "debuggerwindows.h"
#include "libraryviewer.h"
#include "memoryviewer.h"
#include "profiler.h"
#include "purifier.h"
#include "qv.h"
#include "recordinglink.h"
#include "ui_utilities.h"
#include "variableviewer.h"
#include "weblink.h"
#include "windowkit.h"

namespace tw::ide {
namespace {

// Writes each UTF-16 unit low byte first and closes with a two-byte zero, the form in which the
// windows' requests carry text. "a()" becomes 61 00 28 00 29 00 00 00, eight bytes, and an empty
// text is the two terminator bytes alone, so it still takes up space in a request.
QByteArray utf16(const char16_t* text) {
  QByteArray out;
  for (const char16_t* c = text; *c; ++c) out.append(char(*c & 0xFF)).append(char(*c >> 8));
  return out.append(2, '\0');
}

// Fixture that runs the real windows against the IDE's host while a recording link stands in for
// the program. Tests drive a window by posting or sending input, then compare what the link
// recorded and what the gadgets show. The instance holds pointers to the fixture's host and link,
// so TearDown has to end it while both still exist.
class DebuggerWindows : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    debuggerSettings() = {};
    SetDebuggerHost(&host);
    RegisterDebuggerWindows();
    v = EnsureWebViewInstance();
    OnWebViewDebugMessage(R"([{"command": 0, "filename": "/src/road.tw", "sourcePath": "/src/", "includes": []}])");
    // The link is attached after the init report has made the instance, so the first request a
    // test finds recorded comes from the window it opens.
    v->Link = &link;
  }
  void TearDown() override {
    // Instances end first, while the host is still set, because ending them closes whatever
    // windows a test left open.
    EndAllDebuggerInstances();
    SetDebuggerHost(nullptr);
    // A responder may capture locals of the test that set it, and those are gone by now, so it
    // must be replaced before anything can call it again.
    qv::SetResponder({});
    qv::ResetAll();
    languageSettings() = LanguageSettings{};
    // Resetting the settings does not change the texts already loaded. Loading again takes back a
    // catalog set by changeLanguage, which would otherwise show up in the titles the next test
    // expects.
    LoadLanguage();
  }
  // The user's event on a gadget, taken from the queue as the main loop would.
  void event(int window, int event, int object, int type = 0, std::intptr_t data = 0) {
    // Posts one event, then reads the queue until that same event comes out. Others read on the
    // way are dropped, not dispatched. The event carries no change of state with it, so a test
    // that needs a slider or option in a new position sets that first and posts afterwards.
    qv::PostEvent(event, window, object, type, data);
    int e;
    // Events the window raised itself (its canvas, its bars) are passed over.
    auto mine = [&] {
      // The kind and window must both match. A gadget event is then told apart by its gadget and a
      // menu event by its item. For other kinds, such as closing, the object is ignored, which is
      // why callers pass 0 there.
      if (e != event || qv::EventWindow() != window) return false;
      if (e == qv::GadgetEvent) return qv::EventGadget() == object;
      if (e == qv::MenuEvent) return qv::EventMenu() == object;
      return true;
    };
    // The assignment comes first so that mine() sees the event just read. A wait that runs out
    // returns 0 and ends the loop without asking mine(), and the assertion below then reports the
    // missing event instead of hanging the test.
    while ((e = qv::WaitWindowEvent(1000)) && !mine()) {
    }
    ASSERT_EQ(e, event);
    // Menu events are offered to the shared debugger actions first, as ids 265 to 279 belong to
    // them. Smaller ids, such as 0 and 1 for Return and Escape or 7 and up in the profiler, are
    // not taken there and go on to the window's own handler.
    if (e == qv::MenuEvent && OnDebuggerWindowMenu(window, e, qv::EventMenu())) return;
    ASSERT_TRUE(DispatchDebuggerWindowEvent(window, e));
  }
  // Delivers the gadget event whether or not the gadget is disabled, so it tests what the handler
  // itself decides, not what a user could click.
  void press(int window, int gadget) { event(window, qv::GadgetEvent, gadget); }
  // The events a hand on the header raised, dispatched.
  void dispatchQueued() {
    while (const int e = qv::WindowEvent()) DispatchDebuggerWindowEvent(qv::EventWindow(), e);
  }
  QStringList sent() {
    // Reading also empties the record, so each call returns just the requests made since the one
    // before. A header reads as command, value 1, value 2 and data size: "39 0 0 16" is command 39
    // with 16 bytes of data.
    QStringList s = link.headers();
    link.sent.clear();
    return s;
  }
  static void keep(const QString& name, const QString& dump) {
    // The dumps are kept on disk for looking at by hand. A file that cannot be opened is passed
    // over, so a read-only build folder does not fail the layout checks.
    QDir().mkpath(QString(TW_BINARY_DIR) + "/dumps");
    QFile f(QString(TW_BINARY_DIR) + "/dumps/" + name);
    if (f.open(QIODevice::WriteOnly)) f.write(dump.toUtf8());
  }
  static QString sortOf(int window, int gadget) {
    // Finds the list's line in the window dump by its number between spaces, so 12 does not match
    // 112, and by "columns=", which tells it from other gadgets. From "sort=1-" it returns "1-",
    // column 1 descending. "none" means the list has no arrow, "missing" that no such list was
    // dumped.
    for (const QString& line : qv::DumpWindow(window).split('\n'))
      if (line.contains(QString(" %1 ").arg(gadget)) && line.contains("columns="))
        return line.contains(" sort=") ? line.section(" sort=", 1).section(' ', 0, 0) : QString("none");
    return "missing";
  }
  // A catalog with other texts for the keys named, loaded as the IDE's language.
  void changeLanguage(const QString& debuggerLines) {
    const QString file = dir.path() + "/Other.catalog";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString("\xEF\xBB\xBF[LanguageInfo]\r\nApplication = ZI_DUD\r\nLanguage = Other\r\n[Debugger]\r\n" +
                    debuggerLines)
                .toUtf8());
    // The file must be closed before LoadLanguage reads it, or text still in the write buffer
    // would be absent from the catalog.
    f.close();
    languageSettings().currentLanguage = "Other";
    languageSettings().languageFile = file;
    LoadLanguage();
    // Loading changes the catalog only. Windows already open take the new texts through this
    // update, the same call that follows a change of preferences.
    UpdateDebuggerWindows();
  }
  QTemporaryDir dir;
  IdeDebuggerHost host{{}};
  RecordingLink link;
  DebuggerInstance* v = nullptr;
};

// The data requests of a viewer opened in state 0 or 1, in the order sent. The variables button
// repeats the first two and the arrays button the next two. From 12 on, each command goes out
// twice, with value 1 first as 1 and then as 0.
const char* const kDataRequest[] = {"10 0 0 0", "11 0 0 0", "12 1 0 0", "12 0 0 0",
                                    "13 1 0 0", "13 0 0 0", "14 1 0 0", "14 0 0 0"};

TEST_F(DebuggerWindows, VariableViewerOpensAtItsPlaceAndAsksByTheProgramsState) {
  struct Case {
    int state;
    bool asks9, asksData, updatesOn, displayOn;
  };
  // State -1 is an ended program, which is asked for nothing and has its buttons off. State -2
  // gets request 9 but no data requests. State 1 gets them all, yet its update buttons are off, so
  // what is asked at opening and what is enabled are two separate rules.
  for (const Case c : {Case{0, true, true, true, true}, Case{-1, false, false, false, false},
                       Case{1, true, true, false, true}, Case{-2, true, false, true, true}}) {
    SCOPED_TRACE(c.state);
    // The state has to be set before opening, since the opener reads it to choose both the
    // requests and the buttons to enable.
    v->State = c.state;
    OpenVariableViewer(v);
    const int window = v->Windows[SlotVariableViewer];
    ASSERT_TRUE(qv::IsWindow(window));
    EXPECT_EQ(qv::GetWindowTitle(window), "Variable Viewer - road.tw");
    EXPECT_EQ(qv::WindowWidth(window), 600);
    EXPECT_EQ(qv::WindowHeight(window), 400);
    EXPECT_TRUE(qv::IsWindowVisible(window));
    QStringList expected;
    // Request 9 comes before the data requests, and the comparison of whole lists checks that
    // order too.
    if (c.asks9) expected << "9 0 0 0";
    if (c.asksData) for (const char* h : kDataRequest) expected << h;
    EXPECT_EQ(sent(), expected);
    const VariableViewerGadgets& g = v->Variables;
    for (int b : {g.VariablesUpdate, g.ArraysUpdate, g.ListsUpdate, g.MapsUpdate}) EXPECT_EQ(!qv::IsGadgetDisabled(b), c.updatesOn);
    EXPECT_EQ(!qv::IsGadgetDisabled(g.DisplayButton), c.displayOn);
    EXPECT_TRUE(qv::IsGadgetDisabled(g.RangeField));
    EXPECT_EQ(qv::GetGadgetState(g.AllItems), 1);
    // The name columns follow the width of 600; no header shows an arrow yet.
    EXPECT_EQ(qv::GetGadgetColumnWidth(g.ListsUpper, 1), 300);
    EXPECT_EQ(qv::GetGadgetColumnWidth(g.MapsLower, 1), 250);
    for (int list : {g.VariablesUpper, g.ArraysUpper, g.MapsLower, g.ItemList}) EXPECT_EQ(sortOf(window, list), "none");
    // A second opening only brings it forward.
    OpenVariableViewer(v);
    EXPECT_EQ(v->Windows[SlotVariableViewer], window);
    EXPECT_TRUE(sent().isEmpty());
    // The update buttons, each while the program has not ended.
    press(window, g.ArraysUpdate);
    press(window, g.VariablesUpdate);
    EXPECT_EQ(sent(), c.state == -1 ? QStringList() : QStringList({"12 1 0 0", "12 0 0 0", "10 0 0 0", "11 0 0 0"}));
    event(window, qv::CloseWindowEvent, 0);
    EXPECT_EQ(v->Windows[SlotVariableViewer], 0);
    EXPECT_FALSE(qv::IsWindow(window));
  }
  // Its three variable lists went with it.
  EXPECT_TRUE(VariableLists.empty());
}

// The name is trimmed and gets "()" when it has no parentheses of its own. "a" becomes "a()", an
// empty name "()", while "a ( )" and "m(\t)" keep their inner spacing. Value 1 is the option's
// index. Just option 2 adds the trimmed range as a second terminated string, even when that range
// is empty.
TEST_F(DebuggerWindows, ItemRequestsCarryTheNameAndRangeInUtf16) {
  struct Case {
    QString name;
    int option;
    QString range;
    int value1;
    QByteArray data;
  };
  const Case cases[] = {
      {"a", 2, "1-3", 2, utf16(u"a()") + utf16(u"1-3")},
      {"  a ( )  ", 0, "", 0, utf16(u"a ( )")},
      {"", 1, "", 1, utf16(u"()")},
      {"m(\t)", 0, "", 0, utf16(u"m(\t)")},
      {" list ", 2, "  ", 2, utf16(u"list()") + utf16(u"")},
  };
  OpenVariableViewer(v);
  const int window = v->Windows[SlotVariableViewer];
  const VariableViewerGadgets& g = v->Variables;
  // Throws away the requests made at opening, so that the count of one below belongs to the
  // Display button.
  sent();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    qv::SetGadgetText(g.NameField, c.name);
    qv::SetGadgetText(g.RangeField, c.range);
    const int option[] = {g.AllItems, g.NonZeroItems, g.RangeOption};
    // The option is switched on before its event is posted because the handler reads the gadgets'
    // states. The range field must open for option 2 and close again for the others.
    qv::SetGadgetState(option[c.option], 1);
    press(window, option[c.option]);
    EXPECT_EQ(qv::IsGadgetDisabled(g.RangeField), c.option != 2);
    press(window, g.DisplayButton);
    // Exactly one request also shows that choosing an option sends nothing by itself; just the
    // Display button does.
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].header.Command, 15);
    EXPECT_EQ(link.sent[0].header.Value1, c.value1);
    EXPECT_EQ(link.sent[0].header.Value2, 0);
    EXPECT_EQ(link.sent[0].header.DataSize, c.data.size());
    EXPECT_EQ(link.sent[0].data.toHex(' '), c.data.toHex(' '));
    link.sent.clear();
  }
  // "a()" and "1-3" are three units each plus a terminator, so 4 + 4 units of two bytes make 16.
  EXPECT_EQ(MakeItemRequest("a", 2, "1-3").data.size(), 16);
}

// A hand on a header turns its arrow, on every info list and every variable list.
TEST_F(DebuggerWindows, HeaderClicksTurnTheSortArrow) {
  OpenVariableViewer(v);
  const int window = v->Windows[SlotVariableViewer];
  const VariableViewerGadgets& g = v->Variables;
  auto clickHeader = [&](int list, int column) {
    // The order of the groups is the order of the panel's pages, so a group's index can be used as
    // the panel state. The item list is page 4, the last.
    const std::vector<std::vector<int>> pages = {{g.VariablesUpper, g.VariablesLower}, {g.ArraysUpper, g.ArraysLower},
                                                 {g.ListsUpper, g.ListsLower}, {g.MapsUpper, g.MapsLower}, {g.ItemList}};
    // The list's page is brought to the front first, because mouse input sent to a list on a
    // hidden page would not land on its header.
    for (std::size_t page = 0; page < pages.size(); ++page)
      if (std::find(pages[page].begin(), pages[page].end(), list) != pages[page].end()) qv::SetGadgetState(g.Panel, int(page));
    qv::WindowEvent();
    // Adds up the widths of the columns to the left, then goes 20 pixels into the wanted one,
    // clear of the divider where a drag would resize. For column 0 that is x = 20. The y of 8 lies
    // within the header row.
    int x = 0;
    for (int c = 0; c < column; ++c) x += qv::GetGadgetColumnWidth(list, c);
    qv::SendMouse(list, {QPoint(x + 20, 8)});
    dispatchQueued();
    return sortOf(window, list);
  };
  // Info lists: sorted by the name (column 1) ascending at opening.
  for (int list : {g.ArraysUpper, g.ArraysLower, g.ListsUpper, g.ListsLower, g.MapsUpper, g.MapsLower}) {
    SCOPED_TRACE(list);
    // The list is already sorted ascending by this column although no arrow shows, so the first
    // click turns it to descending and the second back. A click on another column starts ascending
    // there, whatever the direction was before.
    EXPECT_EQ(clickHeader(list, 1), "1-");
    EXPECT_EQ(clickHeader(list, 1), "1+");
    EXPECT_EQ(clickHeader(list, 0), "0+");
  }
  // The variables lists: sorted by Name (after Scope); Value another column.
  for (int list : {g.VariablesUpper, g.VariablesLower}) {
    SCOPED_TRACE(list);
    EXPECT_EQ(clickHeader(list, 1), "1-");
    EXPECT_EQ(clickHeader(list, 1), "1+");
    EXPECT_EQ(clickHeader(list, 2), "2+");
  }
  // The item list is made unsorted: any first click is ascending.
  EXPECT_EQ(clickHeader(g.ItemList, 0), "0+");
  EXPECT_EQ(clickHeader(g.ItemList, 0), "0-");
  // After all the clicks the record holds just the nine requests of the opening: sorting is done
  // in the window and asks the program for nothing.
  EXPECT_TRUE(sent() == QStringList{"9 0 0 0"} + QStringList(std::begin(kDataRequest), std::end(kDataRequest)));
}

// The item page's options sit in the middle of the page, or from its right edge when the
// middle would leave less than 10 pixels on the left.
TEST_F(DebuggerWindows, VariableViewerCentresItsOptionsWhileThereIsRoom) {
  OpenVariableViewer(v);
  const int window = v->Windows[SlotVariableViewer];
  const VariableViewerGadgets& g = v->Variables;
  for (const int width : {600, 330}) {
    SCOPED_TRACE(width);
    qv::ResizeWindow(window, qv::Ignore, qv::Ignore, width, 400);
    qv::SetGadgetState(g.Panel, 4);
    // The handler is called directly, since ResizeWindow alone does not run the layout here:
    // nothing in this test dispatches the queued size event.
    VariableViewerWindowEvents(v, kSizeWindowEvent);
    keep(QString("variableviewer-%1.txt").arg(width), qv::DumpWindow(window));
    const int PW = PanelItemWidth(g.Panel), PH = PanelItemHeight(g.Panel);
    const int x0 = qv::GadgetX(g.NameLabel);
    // The block of options reaches from the left edge of the name label to the right edge of the
    // Display button.
    const int aw = qv::GadgetX(g.DisplayButton) + qv::GadgetWidth(g.DisplayButton) - x0;
    const int centred = (PW - aw) / 2;
    // With 20 pixels to spare the block is centred at 10. With 19 the half is 9, below the limit,
    // so the block starts at 19 and the whole spare room is on the left.
    EXPECT_EQ(x0, centred >= 10 ? centred : PW - aw);
    // Makes sure the two widths really take different branches. If other fonts changed the block's
    // width so that both fell on one side, the test would fail here and not silently check a
    // single layout.
    EXPECT_EQ(width == 600, centred >= 10);
    EXPECT_EQ(qv::GadgetY(g.OptionsContainer) + qv::GadgetHeight(g.OptionsContainer), PH - 10);
    EXPECT_EQ(qv::GadgetHeight(g.ItemList), PH - qv::GadgetHeight(g.OptionsContainer) - 25);
    EXPECT_EQ(qv::GadgetX(g.MapsUpdate) + qv::GadgetWidth(g.MapsUpdate), PW - 10);
  }
}

// Each line of the description becomes a column ahead of Name and Value, and reading stops at the
// first empty line: "a\n\nc" gives column a and drops c. Name's index therefore equals the number
// of columns read, 0 for an empty description, and the list starts sorted by it.
TEST_F(DebuggerWindows, VariableListsTakeTheirColumnsFromTheDescription) {
  struct Case {
    QString description;
    QStringList columns;
    int nameColumn;
  };
  for (const Case& c : {Case{"a\nb", {"a", "b", "Name", "Value"}, 2}, Case{"a\n\nc", {"a", "Name", "Value"}, 1},
                        Case{"", {"Name", "Value"}, 0}, Case{"Scope", {"Scope", "Name", "Value"}, 1}}) {
    SCOPED_TRACE(c.description.toStdString());
    qv::OpenWindow(9, 0, 0, 400, 200, "t");
    const int list = CreateVariableList(-1, 0, 0, 400, 200, c.description, true);
    ASSERT_NE(list, 0);
    QStringList titles;
    for (int i = 0; i < qv::GetGadgetAttribute(list, qv::AttributeColumnCount); ++i) titles << qv::GetGadgetItemText(list, -1, i);
    EXPECT_EQ(titles, c.columns);
    EXPECT_EQ(qv::GetGadgetColumnWidth(list, c.nameColumn), 200);
    EXPECT_EQ(qv::GetGadgetColumnWidth(list, c.nameColumn + 1), 800);
    // Without description columns, column 0 is Name itself, whose width of 200 was checked above.
    // The 100 applies to the columns in front of it.
    if (c.nameColumn > 0) {
      EXPECT_EQ(qv::GetGadgetColumnWidth(list, 0), 100);
    }
    ASSERT_EQ(VariableLists.size(), 1u);
    EXPECT_EQ(VariableLists.front().NameColumn, c.nameColumn);
    EXPECT_EQ(VariableLists.front().SortColumn, c.nameColumn);
    // The gadget's data is a pointer to its entry in VariableLists, so entries must not move while
    // their gadgets live. FreeVariableList has to remove both; an entry left behind would belong
    // to a gadget that is gone.
    EXPECT_EQ(reinterpret_cast<VariableList*>(qv::GetGadgetData(list)), &VariableLists.front());
    FreeVariableList(list);
    EXPECT_TRUE(VariableLists.empty());
    EXPECT_FALSE(qv::IsGadget(list));
    qv::CloseWindow(9);
  }
}

// Both texts are trimmed and sent as typed; "x" goes out unchecked, for the program to judge. A
// plus in front of the end sets value 1 to 1 and is taken off, so "+100" sends "100". An end of
// just "+" leaves an empty text, still with value 1 set and its two terminator bytes.
TEST_F(DebuggerWindows, MemoryViewerSendsTheRangeAsTyped) {
  struct Case {
    QString start, end;
    int value1;
    QByteArray data;
  };
  const Case cases[] = {
      {" 12 ", "+100", 1, utf16(u"12") + utf16(u"100")},
      {"12", "100", 0, utf16(u"12") + utf16(u"100")},
      {"", "", 0, utf16(u"") + utf16(u"")},
      {"x", "  +", 1, utf16(u"x") + utf16(u"")},
  };
  OpenMemoryViewer(v);
  const int window = v->Windows[SlotMemoryViewer];
  ASSERT_TRUE(qv::IsWindow(window));
  EXPECT_EQ(qv::GetWindowTitle(window), "road.tw - Memory Viewer");
  EXPECT_EQ((QList<int>{qv::WindowX(window) >= 0, qv::WindowWidth(window), qv::WindowHeight(window)}), (QList<int>{1, 600, 300}));
  const MemoryViewerGadgets& g = v->Memory;
  EXPECT_TRUE(qv::IsGadgetHidden(g.TableContainer));
  EXPECT_EQ(qv::CountGadgetItems(g.DisplayType), 11);
  EXPECT_EQ(qv::GetGadgetItemText(g.DisplayType, 10), "String View (Utf-8)");
  EXPECT_EQ(qv::CountGadgetItems(g.NumberBase), 3);
  // Unlike the variable viewer, this window asks for nothing at opening, because there is no range
  // yet.
  EXPECT_TRUE(link.sent.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE((c.start + "|" + c.end).toStdString());
    qv::SetGadgetText(g.StartField, c.start);
    qv::SetGadgetText(g.EndField, c.end);
    press(window, g.DisplayButton);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(link.sent[0].header.Command, 8);
    EXPECT_EQ(link.sent[0].header.Value1, c.value1);
    EXPECT_EQ(link.sent[0].header.DataSize, c.data.size());
    EXPECT_EQ(link.sent[0].data.toHex(' '), c.data.toHex(' '));
    link.sent.clear();
  }
  // The lists and export buttons change nothing.
  const QString before = qv::DumpWindow(window);
  for (int b : {g.CopyButton, g.SaveTextButton, g.SaveRawButton, g.DataBox, g.NumberBase}) press(window, b);
  EXPECT_EQ(qv::DumpWindow(window), before);
  EXPECT_TRUE(link.sent.empty());
  // A second opening only brings it forward; an ended program's range is locked.
  OpenMemoryViewer(v);
  EXPECT_EQ(v->Windows[SlotMemoryViewer], window);
  event(window, qv::CloseWindowEvent, 0);
  v->State = -1;
  OpenMemoryViewer(v);
  for (int gadget : {v->Memory.StartField, v->Memory.EndField, v->Memory.DisplayButton}) EXPECT_TRUE(qv::IsGadgetDisabled(gadget));
}

// The two rows of controls each have a width below which they go from fixed to proportional sizes,
// and each must decide for itself. The limits are computed from measured texts with the same
// minimums of 65 and 100, so the test does not depend on the font.
TEST_F(DebuggerWindows, MemoryViewerRowsChangeRegimeApart) {
  OpenMemoryViewer(v);
  const int window = v->Windows[SlotMemoryViewer];
  const MemoryViewerGadgets& g = v->Memory;
  const int rw = std::max(RequiredWidth(g.RangeLabel), 65);
  const int dw = std::max(RequiredWidth(g.DisplayButton), 100);
  const int buttons = std::max(RequiredWidth(g.CopyButton), 100) + std::max(RequiredWidth(g.SaveTextButton), 100) +
                      std::max(RequiredWidth(g.SaveRawButton), 100);
  // Both fixed, the top row proportional only, both proportional.
  const int topLimit = rw + dw + 335, bottomLimit = buttons + 250;
  // The third case needs a width that lies below one limit but not below the other. With equal
  // limits there would be none.
  ASSERT_NE(topLimit, bottomLimit);
  struct Case {
    int width;
    bool fixedTop, fixedBottom;
  };
  for (const Case c : {Case{std::max(topLimit, bottomLimit), true, true}, Case{std::min(topLimit, bottomLimit) - 1, false, false},
                       Case{std::max(topLimit, bottomLimit) - 1, topLimit < bottomLimit, bottomLimit < topLimit}}) {
    SCOPED_TRACE(c.width);
    qv::ResizeWindow(window, qv::Ignore, qv::Ignore, c.width, 300);
    MemoryViewerWindowEvents(v, kSizeWindowEvent);
    keep(QString("memoryviewer-%1.txt").arg(c.width), qv::DumpWindow(window));
    const int W = c.width;
    // Below the limit the row shares out W - 50 in sevenths. A window of 400 gives the start field
    // 2 * 350 / 7 = 100 and puts the button at 5 * 350 / 7 + 40 = 290. In the bottom row the type
    // list gets a sixth, 350 / 6 = 58 after integer division.
    EXPECT_EQ(qv::GadgetWidth(g.StartField), c.fixedTop ? 140 : 2 * (W - 50) / 7);
    EXPECT_EQ(qv::GadgetX(g.DisplayButton), c.fixedTop ? rw + 325 : 5 * (W - 50) / 7 + 40);
    EXPECT_EQ(qv::GadgetWidth(g.DisplayType), c.fixedBottom ? 150 : (W - 50) / 6);
    EXPECT_EQ(qv::GadgetX(g.SaveRawButton) + qv::GadgetWidth(g.SaveRawButton),
              c.fixedBottom ? W - 10 : 5 * (W - 50) / 6 + 60 + (W - 50) / 6);
    EXPECT_EQ(qv::GadgetY(g.TextView), qv::GadgetHeight(g.DisplayButton) + 20);
  }
}

TEST_F(DebuggerWindows, PurifierKeepsTheAppliedIntervalsInTheInstance) {
  OpenPurifierWindow(v);
  int window = v->Windows[SlotPurifier];
  ASSERT_TRUE(qv::IsWindow(window));
  EXPECT_EQ(qv::GetWindowTitle(window), "road.tw - Purifier Settings");
  // A reference into the instance, so after a reopening it names the new gadgets. The window
  // number is a copy and has to be read again each time.
  const PurifierGadgets& g = v->Purifier;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(qv::GetGadgetState(g.Slider[k]), 14);
    EXPECT_EQ(qv::GetGadgetText(g.Text[k]), "Never");
  }
  EXPECT_TRUE(qv::IsGadgetDisabled(g.Apply));
  const int width = qv::WindowWidth(window);
  EXPECT_GE(width, 80 + 390);
  // The check texts follow the slider; Apply only while one differs.
  const std::pair<int, const char*> texts[] = {{0, "Every line"}, {6, "Every 64 lines"}, {13, "Every 8192 lines"}, {14, "Never"}};
  for (const auto& [position, text] : texts) {
    qv::SetGadgetState(g.Slider[1], position);
    press(window, g.Slider[1]);
    EXPECT_EQ(qv::GetGadgetText(g.Text[1]), text);
    // The applied interval is still Never, position 14, so Apply is off exactly there and on at
    // the other positions tried.
    EXPECT_EQ(qv::IsGadgetDisabled(g.Apply), position == 14) << position;
  }
  for (int k = 0; k < 4; ++k) qv::SetGadgetState(g.Slider[k], k == 2 ? 6 : 0);
  // One slider's event is enough: the Apply button then sends the positions of all four, including
  // those whose events were never posted.
  press(window, g.Slider[0]);
  press(window, g.Apply);
  ASSERT_EQ(link.sent.size(), 1u);
  EXPECT_EQ(link.headers(), QStringList{"39 0 0 16"});
  // Four 32-bit numbers, low byte first. Positions 0, 0, 6, 0 stand for intervals 1, 1, 64, 1, and
  // 64 is 40 00 00 00.
  EXPECT_EQ(link.sent[0].data.toHex(' '), "01 00 00 00 01 00 00 00 40 00 00 00 01 00 00 00");
  EXPECT_EQ(v->PurifierIntervals, (std::array<int, 4>{1, 1, 64, 1}));
  EXPECT_TRUE(qv::IsGadgetDisabled(g.Apply));
  // Escape closes without applying a moved slider; the next opening shows the applied ones.
  qv::SetGadgetState(g.Slider[3], 9);
  event(window, qv::MenuEvent, 1);
  EXPECT_EQ(v->Windows[SlotPurifier], 0);
  OpenPurifierWindow(v);
  window = v->Windows[SlotPurifier];
  EXPECT_EQ((std::array<int, 4>{qv::GetGadgetState(g.Slider[0]), qv::GetGadgetState(g.Slider[1]), qv::GetGadgetState(g.Slider[2]),
                                qv::GetGadgetState(g.Slider[3])}),
            (std::array<int, 4>{0, 0, 6, 0}));
  // Return applies and closes.
  link.sent.clear();
  qv::SetGadgetState(g.Slider[0], 3);
  // No slider event was posted after the move, so Return must read the sliders themselves:
  // position 3 is applied as 1 << 3 = 8.
  event(window, qv::MenuEvent, 0);
  EXPECT_EQ(v->Windows[SlotPurifier], 0);
  EXPECT_EQ(v->PurifierIntervals[0], 8);
  EXPECT_EQ(link.headers(), QStringList{"39 0 0 16"});
  // Intervals set elsewhere land on their positions.
  v->PurifierIntervals = {100, 20000, 0, 16384};
  OpenPurifierWindow(v);
  EXPECT_EQ((std::array<int, 4>{qv::GetGadgetState(g.Slider[0]), qv::GetGadgetState(g.Slider[1]), qv::GetGadgetState(g.Slider[2]),
                                qv::GetGadgetState(g.Slider[3])}),
            (std::array<int, 4>{6, 13, 14, 13}));
  // An ended program: only Cancel is left, and Return still applies what is shown.
  event(v->Windows[SlotPurifier], qv::GadgetEvent, g.Cancel);
  v->State = -1;
  OpenPurifierWindow(v);
  for (int slider : g.Slider) EXPECT_TRUE(qv::IsGadgetDisabled(slider));
  EXPECT_TRUE(qv::IsGadgetDisabled(g.Ok));
  EXPECT_TRUE(qv::IsGadgetDisabled(g.Apply));
  EXPECT_FALSE(qv::IsGadgetDisabled(g.Cancel));
}

// Position p stands for 2 to the power p up to 13, and 14 for interval 0. Back again, an interval
// is rounded down to a power of two: 3 gives 1 and 63 gives 5. Zero and negative values give 14,
// larger ones stop at 13. Thus 100 shown on a slider and applied again would become 64.
TEST_F(DebuggerWindows, PurifierConversions) {
  const std::pair<int, int> toInterval[] = {{0, 1}, {1, 2}, {6, 64}, {13, 8192}, {14, 0}};
  for (const auto& [p, interval] : toInterval) EXPECT_EQ(PurifierPositionToInterval(p), interval) << p;
  const std::pair<int, int> toPosition[] = {{-5, 14}, {0, 14}, {1, 0}, {2, 1}, {3, 1}, {63, 5}, {64, 6},
                                            {100, 6}, {8191, 12}, {8192, 13}, {16383, 13}, {16384, 13}, {20000, 13}};
  for (const auto& [interval, p] : toPosition) EXPECT_EQ(PurifierIntervalToPosition(interval), p) << interval;
  EXPECT_EQ(PurifierData({-1, 0, 256, 0x01020304}).toHex(' '), "ff ff ff ff 00 00 00 00 00 01 00 00 04 03 02 01");
}

// The value 1 in request 7 follows StackIsHex. Opening the window while it is already open sends
// all three requests again, unlike the variable viewer and the call history, which only come
// forward.
TEST_F(DebuggerWindows, AsmWindowAsksAtEveryOpeningAndFollowsAutoStackUpdate) {
  debuggerSettings().StackIsHex = 1;
  OpenAsmWindow(v);
  const int window = v->Windows[SlotAssembly];
  ASSERT_TRUE(qv::IsWindow(window));
  EXPECT_EQ(qv::GetWindowTitle(window), "road.tw - Asm Debugger");
  EXPECT_EQ(qv::WindowWidth(window), 370);
  EXPECT_EQ(sent(), (QStringList{"4 0 0 0", "5 0 0 0", "7 1 0 0"}));
  EXPECT_EQ(qv::GetGadgetText(v->Asm.NoDataText), "This Data is currently not available.");
  OpenAsmWindow(v);
  EXPECT_EQ(v->Windows[SlotAssembly], window);
  EXPECT_EQ(sent(), (QStringList{"4 0 0 0", "5 0 0 0", "7 1 0 0"}));
  EXPECT_TRUE(qv::IsGadgetHidden(v->Asm.UpdateButton));
  const int fullHeight = qv::GadgetHeight(v->Asm.StackView);
  debuggerSettings().AutoStackUpdate = 0;
  UpdateDebuggerWindows();
  EXPECT_FALSE(qv::IsGadgetHidden(v->Asm.UpdateButton));
  // The button is shown once the setting is off and the windows are updated. The stack view gives
  // up the button's height and a gap of 10 for it, which shows that the update also lays the page
  // out again.
  EXPECT_EQ(qv::GadgetHeight(v->Asm.StackView), fullHeight - qv::GadgetHeight(v->Asm.UpdateButton) - 10);
  qv::SetGadgetState(v->Asm.Panel, 1);
  press(window, v->Asm.UpdateButton);
  EXPECT_EQ(sent(), QStringList{"7 1 0 0"});
}

TEST_F(DebuggerWindows, CallHistoryAsksOnceAndResets) {
  OpenHistoryWindow(v);
  const int window = v->Windows[SlotCallHistory];
  ASSERT_TRUE(qv::IsWindow(window));
  EXPECT_EQ(qv::GetWindowTitle(window), "road.tw - Procedure Callstack");
  EXPECT_EQ(sent(), QStringList{"16 0 0 0"});
  OpenHistoryWindow(v);
  EXPECT_TRUE(sent().isEmpty());
  const CallHistoryGadgets& g = v->History;
  press(window, g.Reset);
  // With the list untouched since opening, Reset sends no request 20, just the 19 that the
  // statistics button also sends. Reset All sends 20 with -1 and then 19, in that order, so that
  // the statistics asked for are those after the reset.
  EXPECT_EQ(sent(), QStringList{"19 0 0 0"});
  press(window, g.ResetAll);
  EXPECT_EQ(sent(), (QStringList{"20 -1 0 0", "19 0 0 0"}));
  press(window, g.StatisticsUpdate);
  press(window, g.CallstackUpdate);
  EXPECT_EQ(sent(), (QStringList{"19 0 0 0", "16 0 0 0"}));
  // Reset All left of Reset; the box three rows high.
  EXPECT_LT(qv::GadgetX(g.ResetAll), qv::GadgetX(g.Reset));
  const int bh = qv::GadgetHeight(g.CallstackUpdate);
  // For buttons 25 high the box is 100 and the scrolling area's inner height 130, always 30 more
  // than the box.
  EXPECT_EQ(qv::GadgetHeight(g.PositionBox), 3 * bh + 25);
  EXPECT_EQ(qv::GetGadgetAttribute(g.CallstackArea, qv::AttributeInnerHeight), 3 * bh + 55);
  EXPECT_EQ(qv::GetGadgetText(g.PositionLabel), "Current Code position");
}

// Closing stores the place by MemorizeWindows: all of it, the flag only when maximised, nothing
// when minimised; the purifier its position even then. The memory viewer's type always.
TEST_F(DebuggerWindows, ClosingStoresThePlaceByTheRules) {
  // One row per window, with member pointers to the settings it stores. Null for width and
  // maximize marks the purifier, whose size is not stored and which this test does not maximise.
  struct Kind {
    const char* name;
    int slot;
    void (*open)(DebuggerInstance*);
    int Preferences::*x;
    int Preferences::*width;
    int Preferences::*maximize;
  };
  const Kind kinds[] = {
      {"variables", SlotVariableViewer, OpenVariableViewer, &Preferences::VariableWindowX, &Preferences::VariableWindowWidth,
       &Preferences::VariableViewerMaximize},
      {"memory", SlotMemoryViewer, OpenMemoryViewer, &Preferences::MemoryViewerX, &Preferences::MemoryViewerWidth,
       &Preferences::MemoryViewerMaximize},
      {"asm", SlotAssembly, OpenAsmWindow, &Preferences::AsmWindowX, &Preferences::AsmWindowWidth, &Preferences::AsmWindowMaximize},
      {"history", SlotCallHistory, OpenHistoryWindow, &Preferences::HistoryWindowX, &Preferences::HistoryWindowWidth,
       &Preferences::HistoryMaximize},
      {"purifier", SlotPurifier, OpenPurifierWindow, &Preferences::PurifierWindowX, nullptr, nullptr},
      {"profiler", SlotProfiler, OpenProfiler, &Preferences::ProfilerX, &Preferences::ProfilerWidth, &Preferences::ProfilerMaximize},
      {"library", SlotLibraryViewer, OpenLibraryViewer, &Preferences::LibraryViewerX, &Preferences::LibraryViewerWidth,
       &Preferences::LibraryViewerMaximize},
  };
  enum How { Moved, Maximized, Minimized, NotMemorized };
  for (const Kind& k : kinds)
    for (How how : {Moved, Maximized, Minimized, NotMemorized}) {
      SCOPED_TRACE(std::string(k.name) + " " + std::to_string(how));
      debuggerSettings() = {};
      Preferences& s = debuggerSettings();
      // Untouched settings to compare with: a value still equal to its default is how the test
      // sees that closing did not store it.
      const Preferences defaults;
      s.MemorizeWindows = how != NotMemorized;
      k.open(v);
      const int window = v->Windows[k.slot];
      ASSERT_TRUE(qv::IsWindow(window));
      if (k.slot == SlotMemoryViewer) qv::SetGadgetState(v->Memory.DisplayType, 7);
      // 321 and 456 are chosen to differ from the defaults, so finding them in the settings can
      // only come from closing this window.
      qv::ResizeWindow(window, 321, qv::Ignore, k.width ? 456 : qv::Ignore, qv::Ignore);
      if (how == Maximized && k.maximize) qv::SetWindowState(window, qv::WindowMaximized);
      else if (how == Minimized) qv::SetWindowState(window, qv::WindowMinimized);
      qv::WindowEvent();
      event(window, qv::CloseWindowEvent, 0);
      EXPECT_EQ(v->Windows[k.slot], 0);
      EXPECT_FALSE(qv::IsWindow(window));
      // A window with a size stores its place only when it was merely moved. The purifier, without
      // one, stores its position in the minimised case as well, but not when MemorizeWindows is
      // off.
      const bool storesPlace = how == Moved || (!k.width && how != NotMemorized);
      EXPECT_EQ(s.*k.x, storesPlace ? 321 : defaults.*k.x);
      if (k.width) {
        EXPECT_EQ(s.*k.width, how == Moved ? 456 : defaults.*k.width);
      }
      if (k.maximize) {
        EXPECT_EQ(s.*k.maximize, how == Maximized ? 1 : 0);
      }
      if (k.slot == SlotMemoryViewer) {
        EXPECT_EQ(s.MemoryDisplayType, 7);
      }
    }
}

TEST_F(DebuggerWindows, ALanguageChangeRenewsTextsNotColumnTitles) {
  OpenVariableViewer(v);
  OpenMemoryViewer(v);
  OpenHistoryWindow(v);
  OpenAsmWindow(v);
  OpenPurifierWindow(v);
  OpenProfiler(v);
  OpenLibraryViewer(v);
  // Taken before the language changes, to show later that the window grew to the right without
  // moving.
  const int purifierX = qv::WindowX(v->Windows[SlotPurifier]), purifierWidth = qv::WindowWidth(v->Windows[SlotPurifier]);
  // The type list is filled anew with translated names, which could lose the selection. Entry 9
  // must be selected again afterwards.
  qv::SetGadgetState(v->Memory.DisplayType, 9);
  // Set before the update so that the titles show both rules: the variable viewer, purifier and
  // profiler change to the full path, while the memory, assembly, history and library windows keep
  // the file name.
  debuggerSettings().DisplayFullPath = 1;
  changeLanguage(
      "VariableWindowTitle = Variablen\r\nMaps = Karten\r\nUpdate = Neu\r\nName = Nom\r\nScope = Bereich\r\n"
      "MemoryWindowTitle = Speicher\r\nViewString = Zeichen\r\nAsmWindowTitle = Asm\r\nHistoryWindowTitle = Aufrufe\r\n"
      "ResetAll = Alle zuruecksetzen und noch viel mehr\r\nCallCount = Anzahl\r\nCurrentPosition = Hier\r\n"
      "PurifierTitle = Reiniger\r\nCheckNever = Nie\r\n"
      "GlobalIntervall = Der globale Speicherbereich aller Variablen des Programms, der in jeder Zeile und "
      "bei jedem Aufruf einer Prozedur von neuem geprueft wird\r\n"
      "ProfilerTitle = Profil\r\nLibraryViewerTitle = Bibliotheken\r\n");
  const VariableViewerGadgets& g = v->Variables;
  EXPECT_EQ(qv::GetWindowTitle(v->Windows[SlotVariableViewer]), "Variablen - /src/road.tw");
  EXPECT_EQ(qv::GetGadgetItemText(g.Panel, 3), "Karten");
  EXPECT_EQ(qv::GetGadgetText(g.MapsUpdate), "Neu");
  EXPECT_EQ(qv::GetGadgetItemText(g.MapsUpper, -1, 1), "Name");
  EXPECT_EQ(qv::GetGadgetItemText(g.VariablesUpper, -1, 0), "Scope");
  // The file part only, whatever DisplayFullPath says.
  EXPECT_EQ(qv::GetWindowTitle(v->Windows[SlotMemoryViewer]), "road.tw - Speicher");
  EXPECT_EQ(qv::GetGadgetItemText(v->Memory.DisplayType, 9), "Zeichen (Unicode)");
  EXPECT_EQ(qv::GetGadgetState(v->Memory.DisplayType), 9);
  EXPECT_EQ(qv::GetWindowTitle(v->Windows[SlotAssembly]), "road.tw - Asm");
  EXPECT_EQ(qv::GetWindowTitle(v->Windows[SlotCallHistory]), "road.tw - Aufrufe");
  EXPECT_EQ(qv::GetGadgetItemText(v->History.StatisticsList, -1, 1), "Call count");
  // The catalog does have another text for CurrentPosition, but this label is not among those
  // renewed, like the column titles.
  EXPECT_EQ(qv::GetGadgetText(v->History.PositionLabel), "Current Code position");
  // Reset stands 20 pixels beyond the width of Reset All. As that text has become much longer,
  // this holds only if the buttons are measured and placed again after the change.
  EXPECT_EQ(qv::GadgetX(v->History.Reset), qv::GadgetWidth(v->History.ResetAll) + 20);
  EXPECT_EQ(qv::GetWindowTitle(v->Windows[SlotPurifier]), "/src/road.tw - Reiniger");
  EXPECT_EQ(qv::GetGadgetText(v->Purifier.Text[0]), "Nie");
  // The purifier grows to its longer label where it stands.
  EXPECT_EQ(qv::WindowX(v->Windows[SlotPurifier]), purifierX);
  EXPECT_GT(qv::WindowWidth(v->Windows[SlotPurifier]), purifierWidth);
  EXPECT_EQ(qv::GetWindowTitle(v->Windows[SlotProfiler]), "Profil - /src/road.tw");
  EXPECT_EQ(qv::GetGadgetText(v->Profiler.Update), "Neu");
  EXPECT_EQ(qv::GetWindowTitle(v->Windows[SlotLibraryViewer]), "Bibliotheken - road.tw");
  EXPECT_EQ(qv::GetGadgetText(v->Library.Update), "Neu");
}

// These two openers set a visible flag and repair the stored place without creating a window. The
// member pointers let one loop check both.
TEST_F(DebuggerWindows, WatchListAndDataBreakpointsShowNoWindow) {
  struct Case {
    const char* operation;
    bool DebuggerInstance::*flag;
    int Preferences::*x, Preferences::*y, Preferences::*width, Preferences::*height;
    std::array<int, 4> defaults;
  };
  const Case cases[] = {
      {"OpenWatchListWindow", &DebuggerInstance::WatchListVisible, &Preferences::WatchListWindowX, &Preferences::WatchListWindowY,
       &Preferences::WatchListWindowWidth, &Preferences::WatchListWindowHeight, {50, 50, 700, 300}},
      {"OpenDataBreakpointWindow", &DebuggerInstance::DataBreakpointsVisible, &Preferences::DataBreakpointWindowX,
       &Preferences::DataBreakpointWindowY, &Preferences::DataBreakpointWindowWidth, &Preferences::DataBreakpointWindowHeight,
       {75, 75, 700, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    Preferences& s = debuggerSettings();
    // A width of 0 makes the whole stored place invalid: x and y of 1 and 2 are replaced by the
    // defaults too, not kept beside a new width.
    s.*c.x = 1, s.*c.y = 2, s.*c.width = 0, s.*c.height = 4;
    const QStringList before = qv::WindowNumbers();
    ASSERT_TRUE(RunDebuggerWindowOpener(v, c.operation));
    EXPECT_EQ((std::array<int, 4>{s.*c.x, s.*c.y, s.*c.width, s.*c.height}), c.defaults);
    EXPECT_TRUE(v->*c.flag);
    // The zero is put back to show that the repair belongs to the first opening. With the flag
    // already set, the second one leaves the settings alone.
    s.*c.width = 0;
    ASSERT_TRUE(RunDebuggerWindowOpener(v, c.operation));
    EXPECT_EQ(s.*c.width, 0);  // the second time changes nothing
    EXPECT_EQ(qv::WindowNumbers(), before);
  }
}

// The canvas as its pixels, for comparing before and after.
QByteArray canvasPixels(int canvas) {
  QByteArray out;
  // Without a drawing context the result is empty. Two empty results would compare as equal, so a
  // caller should first check that its starting picture is not empty.
  if (!qv::StartDrawing(qv::CanvasOutput(canvas))) return out;
  for (int y = 0; y < qv::OutputHeight(); ++y)
    for (int x = 0; x < qv::OutputWidth(); ++x) {
      const std::uint32_t c = qv::Point(x, y);
      out.append(reinterpret_cast<const char*>(&c), 4);
    }
  qv::StopDrawing();
  return out;
}

TEST_F(DebuggerWindows, ProfilerRequestsAndButtonStates) {
  OpenProfiler(v);
  int window = v->Windows[SlotProfiler];
  ASSERT_TRUE(qv::IsWindow(window));
  EXPECT_EQ(qv::GetWindowTitle(window), "Profiler - road.tw");
  EXPECT_EQ((std::array<int, 4>{qv::WindowX(window), qv::WindowY(window), qv::WindowWidth(window), qv::WindowHeight(window)}),
            (std::array<int, 4>{50, 50, 600, 400}));
  const ProfilerGadgets& g = v->Profiler;
  EXPECT_EQ(sent(), QStringList{"32 0 0 0"});
  EXPECT_FALSE(qv::IsStickyWindow(window));  // StayOnTop waits for a preference change
  EXPECT_EQ(qv::GetGadgetState(g.SelectTool), 1);
  EXPECT_EQ(qv::GetGadgetState(g.PointerTool), 0);
  // No include files: no list, the graph beside the buttons.
  EXPECT_EQ(g.FileList, 0);
  EXPECT_EQ(g.Splitter, 0);
  EXPECT_EQ(qv::GadgetX(g.Container) + qv::GadgetWidth(g.Container), 600 - 10);
  // Reads the buttons as Start, Stop, Reset, Update: "1011" means that only Stop is off. It goes
  // through the reference g at each call, so it also works on a window opened later.
  auto enabled = [&] {
    return QString("%1%2%3%4").arg(!qv::IsGadgetDisabled(g.Start)).arg(!qv::IsGadgetDisabled(g.Stop))
        .arg(!qv::IsGadgetDisabled(g.Reset)).arg(!qv::IsGadgetDisabled(g.Update));
  };
  EXPECT_EQ(enabled(), "1011");
  press(window, g.Start);
  EXPECT_EQ(enabled(), "0111");
  press(window, g.Stop);
  EXPECT_EQ(enabled(), "1011");
  // Start sends 28 alone. Stop sends 29 and then 32, so the collected data is fetched as soon as
  // the run ends.
  EXPECT_EQ(sent(), (QStringList{"28 0 0 0", "29 0 0 0", "32 0 0 0"}));
  press(window, g.Reset);
  press(window, g.Update);
  EXPECT_EQ(sent(), (QStringList{"30 0 0 0", "32 0 0 0", "32 0 0 0"}));
  // Pointer and select take turns; pressing the pressed one keeps it.
  qv::SetGadgetState(g.PointerTool, 1);
  press(window, g.PointerTool);
  EXPECT_EQ(qv::GetGadgetState(g.SelectTool), 0);
  // A click on a pressed toggle button would release it. The state of 0 with the event imitates
  // that, and the handler has to press it again so that one of the two tools stays chosen.
  qv::SetGadgetState(g.PointerTool, 0);
  press(window, g.PointerTool);
  EXPECT_EQ(qv::GetGadgetState(g.PointerTool), 1);
  OpenProfiler(v);
  EXPECT_TRUE(sent().isEmpty());
  // The split is stored even without MemorizeWindows; nothing else is.
  debuggerSettings().MemorizeWindows = 0;
  event(window, qv::CloseWindowEvent, 0);
  EXPECT_EQ(debuggerSettings().ProfilerX, 50);
  // ProfilerRunAtStart 0 asks for the run first; an ended program gets nothing (its link
  // takes no more) and every button is off.
  debuggerSettings().ProfilerRunAtStart = 0;
  OpenProfiler(v);
  EXPECT_EQ(sent(), (QStringList{"31 0 0 0", "32 0 0 0"}));
  event(v->Windows[SlotProfiler], qv::CloseWindowEvent, 0);
  v->State = -1;
  OpenProfiler(v);
  EXPECT_TRUE(sent().isEmpty());
  EXPECT_EQ(enabled(), "0000");
  event(v->Windows[SlotProfiler], qv::CloseWindowEvent, 0);
  // Stopped: Update off, and the buttons ask for the data.
  v->State = 3;
  OpenProfiler(v);
  EXPECT_EQ(sent(), (QStringList{"32 0 0 0", "31 0 0 0", "32 0 0 0"}));
  EXPECT_EQ(enabled(), "1010");
}

TEST_F(DebuggerWindows, ProfilerListsTheFilesOfAProgramWithIncludes) {
  // A second init report for the same program, now with an include file. The file list is made at
  // opening, so this must come before OpenProfiler.
  OnWebViewDebugMessage(
      R"([{"command": 0, "filename": "/src/road.tw", "sourcePath": "/src/", "includes": ["/src/inc.twi"]}])");
  struct Case {
    int width;
    std::array<int, 3> columns;
  };
  // Both widths lose 20 first. From 400 that leaves 380: two columns of 120 and the remaining 140
  // for the first. From 300 it leaves 280, too little for that, and each column gets a third, 93.
  for (const Case c : {Case{400, {140, 120, 120}}, Case{300, {93, 93, 93}}}) {
    int widths[3];
    ProfilerColumnWidths(c.width, widths);
    EXPECT_EQ((std::array<int, 3>{widths[0], widths[1], widths[2]}), c.columns) << c.width;
  }
  debuggerSettings().ProfilerSplitter = 200;
  OpenProfiler(v);
  const int window = v->Windows[SlotProfiler];
  const ProfilerGadgets& g = v->Profiler;
  ASSERT_NE(g.FileList, 0);
  EXPECT_EQ(qv::CountGadgetItems(g.FileList), 2);
  EXPECT_EQ(qv::GetGadgetItemText(g.FileList, 0), "road.tw");
  EXPECT_EQ(qv::GetGadgetItemText(g.FileList, 1), "inc.twi");
  EXPECT_EQ(qv::GetGadgetItemText(g.FileList, -1, 2), "Calls / Line");
  EXPECT_EQ(qv::GetGadgetState(g.Splitter), 200);
  int widths[3];
  ProfilerColumnWidths(qv::GadgetWidth(g.FileList), widths);
  // The last column also fills what is left of the list.
  EXPECT_EQ(qv::GetGadgetColumnWidth(g.FileList, 0), widths[0]);
  EXPECT_EQ(qv::GetGadgetColumnWidth(g.FileList, 1), widths[1]);
  EXPECT_GE(qv::GetGadgetColumnWidth(g.FileList, 2), widths[2]);
  // The popup's submenu names the checked and selected files; its item shows the line.
  qv::SetGadgetItemState(g.FileList, 1, qv::ItemChecked);
  QStringList menu;
  // The menu is copied as text while the popup is being asked for, and the default answer chooses
  // nothing. The lambda writes to a local of this test; TearDown clears it before another test
  // runs.
  qv::SetResponder([&](const qv::RequesterCall& call) {
    qv::RequesterAnswer a;
    if (call.kind == qv::Requester::PopupMenu) menu = qv::DumpMenu(call.menu);
    return a;
  });
  ShowProfilerMenu(v, 30, 30);
  EXPECT_EQ(menu.join('|'), "7 Zoom in|8 Zoom out|---|> Show code line ...|  10 inc.twi");
  // Its item shows the line in that file.
  QStringList loaded;
  DebuggerFrameHooks hooks;
  hooks.loadSourceFile = [&](const QString& file) {
    loaded << file;
    return false;
  };
  // A second host whose hook notes the file asked for and reports that it was not loaded. It lives
  // on this test's stack, so the fixture's host has to be put back before the test ends.
  IdeDebuggerHost recording(hooks);
  SetDebuggerHost(&recording);
  // Item numbers start at 9 for the first file, so 10 is index 1, the include, and 9 the main
  // file. The handler finds the file from the number alone: 9 works although the popup above did
  // not offer it.
  event(window, qv::MenuEvent, 10);
  event(window, qv::MenuEvent, 9);
  SetDebuggerHost(&host);
  EXPECT_EQ(loaded, (QStringList{"/src/inc.twi", "/src/road.tw"}));
  qv::SetGadgetState(g.Splitter, 150);
  debuggerSettings().MemorizeWindows = 0;
  event(window, qv::CloseWindowEvent, 0);
  EXPECT_EQ(debuggerSettings().ProfilerSplitter, 150);
}

TEST_F(DebuggerWindows, ProfilerZoomStaysInItsLimits) {
  double x = 0, y = 0;
  // Zooming multiplies, so 0 stays 0 on the way in. Zooming out is what leaves 0, by lifting each
  // factor to its lower limit, which differs for x and y.
  ProfilerZoomIn(x, y);
  EXPECT_EQ(x, 0.0);  // a factor of 0 stays 0
  ProfilerZoomOut(x, y);
  EXPECT_DOUBLE_EQ(x, 0.00001);
  EXPECT_DOUBLE_EQ(y, 0.01);
  for (int i = 0; i < 200; ++i) ProfilerZoomIn(x, y);
  EXPECT_DOUBLE_EQ(x, 30.0);
  EXPECT_DOUBLE_EQ(y, 30.0);
  x = y = 0;
  // A single unit in 500 pixels would give 497.5 and is held at 30. In the next call 500 / 10000 *
  // 0.995 = 0.04975 stays within the limits; the 0.995 leaves a little room at the edge.
  ProfilerZoomToFit(x, y, 500, 300, 1, 1);
  EXPECT_DOUBLE_EQ(x, 30.0);
  EXPECT_DOUBLE_EQ(y, 30.0);
  ProfilerZoomToFit(x, y, 500, 300, 10000, 1000);
  EXPECT_DOUBLE_EQ(x, 500.0 / 10000 * 0.995);
  // Pages: a factor 0 steps by none; a page past the maximum is the maximum, the bar off.
  struct Page {
    int area;
    double zoom;
    int maximum, page;
    bool enabled;
  };
  // The page is the area divided by the zoom: 500 / 0.5 = 1000 of 10000 leaves something to
  // scroll, and 3 / 2.0 = 1.5 is rounded to 2. 500 of 500 covers everything, so the bar is off. A
  // zoom of 0 is not divided by.
  for (const Page p : {Page{500, 0, 1, 1, false}, Page{500, 1.0, 1, 1, false}, Page{500, 1.0, 500, 500, false},
                       Page{500, 0.5, 10000, 1000, true}, Page{3, 2.0, 10, 2, true}}) {
    int page = 0;
    bool on = true;
    ProfilerBarPage(p.area, p.zoom, p.maximum, page, on);
    EXPECT_EQ(page, p.page) << p.area << " " << p.zoom;
    EXPECT_EQ(on, p.enabled) << p.area << " " << p.zoom;
  }
  // The window's zoom buttons reach the same limits.
  OpenProfiler(v);
  const int window = v->Windows[SlotProfiler];
  press(window, v->Profiler.ZoomOut);
  EXPECT_DOUBLE_EQ(v->ProfilerZoomX, 0.00001);
  press(window, v->Profiler.ZoomFit);
  const QRect area = ProfilerGraphArea(*v);
  // No samples have arrived, so the range to fit counts as 1 and the result is the area's height
  // times 0.995, or 30 if that is less.
  EXPECT_DOUBLE_EQ(v->ProfilerZoomY, std::min(area.height() / 1.0 * 0.995, 30.0));
  event(window, qv::MenuEvent, 7);
  EXPECT_DOUBLE_EQ(v->ProfilerZoomY, 30.0);
}

TEST_F(DebuggerWindows, ProfilerDigitsFillTheirCellsFromTheRight) {
  // Each case against the single glyphs drawn one by one.
  auto draw = [](std::function<void()> paint) {
    // Paints into a black image of 40 by 12 and returns one character per pixel, row after row, so
    // row r starts at 40 * r.
    const int image = qv::CreateImage(qv::Any, 40, 12, 24, 0);
    qv::StartDrawing(qv::ImageOutput(image));
    paint();
    QByteArray out;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 40; ++x) out.append(char(qv::Point(x, y) ? '#' : '.'));
    qv::StopDrawing();
    qv::FreeImage(image);
    return out;
  };
  const std::uint32_t w = 0xFFFFFF;
  // Cells are 7 pixels wide. 1234 in two cells keeps its last two digits, 3 at 0 and 4 at 7. A
  // shorter number leaves its left cells blank, so 5 in three cells stands at 14. A count of -1
  // takes as many cells as there are digits.
  EXPECT_EQ(draw([&] { DrawProfilerNumber(0, 0, 1234, w, false, 2); }),
            draw([&] { DrawProfilerNumber(0, 0, 3, w, false, 1), DrawProfilerNumber(7, 0, 4, w, false, 1); }));
  EXPECT_EQ(draw([&] { DrawProfilerNumber(0, 0, 5, w, false, 3); }), draw([&] { DrawProfilerNumber(14, 0, 5, w, false, 1); }));
  EXPECT_EQ(draw([&] { DrawProfilerNumber(0, 0, 907, w, false, -1); }),
            draw([&] { DrawProfilerNumber(0, 0, 9, w, false, 1), DrawProfilerNumber(7, 0, 0, w, false, 1),
                       DrawProfilerNumber(14, 0, 7, w, false, 1); }));
  // The glyph of 1 row by row; bold adds the pixel to the right.
  const QByteArray one = draw([&] { DrawProfilerNumber(0, 0, 1, w, false, 1); });
  EXPECT_EQ(one.mid(0, 7), "...#...");
  EXPECT_EQ(one.mid(40 * 8, 7), "..###..");
  EXPECT_EQ(draw([&] { DrawProfilerNumber(0, 0, 1, w, true, 1); }).mid(40 * 8, 7), "..####.");
  // A negative number draws nothing at all, neither a sign nor digits.
  EXPECT_EQ(draw([&] { DrawProfilerNumber(0, 0, -3, w, false, -1); }), draw([] {}));
}

// XOR figures: drawing one twice leaves the canvas as it was, also through the mouse tools.
TEST_F(DebuggerWindows, ProfilerCrosshairAndSelectionUndoThemselves) {
  OpenProfiler(v);
  const int window = v->Windows[SlotProfiler];
  const ProfilerGadgets& g = v->Profiler;
  // The picture to return to. It is compared throughout this test, also after the zoom has
  // changed.
  const QByteArray clean = canvasPixels(g.Canvas);
  ASSERT_FALSE(clean.isEmpty());
  const QRect a = ProfilerGraphArea(*v);
  for (const QPoint p : {QPoint(a.left() + 40, a.top() + 30), QPoint(a.left() + 2, a.top() + 2),
                         QPoint(a.right() - 3, a.bottom() - 3)}) {
    DrawProfilerCrosshair(v, p.x(), p.y());
    EXPECT_NE(canvasPixels(g.Canvas), clean);
    DrawProfilerCrosshair(v, p.x(), p.y());
    EXPECT_EQ(canvasPixels(g.Canvas), clean);
  }
  // The corners come in reverse order and reach 50 pixels outside the graph. The second call gives
  // them the other way round and must still hit the same pixels, so the figure cannot depend on
  // the order of its corners.
  DrawProfilerSelection(v, a.right() + 50, a.bottom() + 50, a.left() + 10, a.top() + 10);
  EXPECT_NE(canvasPixels(g.Canvas), clean);
  DrawProfilerSelection(v, a.left() + 10, a.top() + 10, a.right() + 50, a.bottom() + 50);
  EXPECT_EQ(canvasPixels(g.Canvas), clean);
  // The crosshair follows the mouse and is gone when it leaves the area.
  qv::SetGadgetState(g.CrosshairTool, 1);
  ProfilerMouseMove(v, a.left() + 20, a.top() + 20);
  EXPECT_EQ(ProfilerMouseMode(), 3);
  // Each move has to erase the crosshair at its old place before drawing the new one. A step
  // missed in between would leave a figure behind and show in the comparison after the mouse has
  // left.
  ProfilerMouseMove(v, a.left() + 60, a.top() + 25);
  ProfilerMouseMove(v, a.right() + 30, a.top() + 25);
  EXPECT_EQ(ProfilerMouseMode(), 0);
  EXPECT_EQ(canvasPixels(g.Canvas), clean);
  // A rubber band: drawn while held, gone at the release, the zoom kept at 0 (no step).
  qv::SetGadgetState(g.CrosshairTool, 0);
  ProfilerMouseDown(v, a.left() + 10, a.top() + 10);
  EXPECT_EQ(ProfilerMouseMode(), 2);
  ProfilerMouseMove(v, a.left() + 80, a.top() + 60);
  EXPECT_NE(canvasPixels(g.Canvas), clean);
  // The release removes the band before zooming. The factor is still 0, and multiplying 0 by any
  // enlargement keeps it there.
  ProfilerMouseUp(v);
  EXPECT_EQ(ProfilerMouseMode(), 0);
  EXPECT_EQ(canvasPixels(g.Canvas), clean);
  EXPECT_EQ(v->ProfilerZoomX, 0.0);
  // With a zoom the band zooms in; one narrower than 2 pixels only scrolls.
  v->ProfilerZoomX = v->ProfilerZoomY = 0.01;
  ProfilerMouseDown(v, a.left() + 10, a.top() + 10);
  ProfilerMouseMove(v, a.left() + 10 + a.width() / 2, a.top() + 10 + a.height() / 4);
  ProfilerMouseUp(v);
  // The band is half the area's width and a quarter of its height, so the factors grow twofold and
  // fourfold, 0.01 to 0.02 and 0.04. The tolerance covers the rounding to whole pixels.
  EXPECT_NEAR(v->ProfilerZoomX, 0.02, 0.001);
  EXPECT_NEAR(v->ProfilerZoomY, 0.04, 0.002);
  const double zx = v->ProfilerZoomX;
  ProfilerMouseDown(v, a.left() + 10, a.top() + 10);
  // One pixel wide but 50 high: the narrow side alone is enough to keep the zoom as it was.
  ProfilerMouseMove(v, a.left() + 11, a.top() + 60);
  ProfilerMouseUp(v);
  EXPECT_EQ(v->ProfilerZoomX, zx);
  // A scroll bar's event repaints the graph: a figure left on it is gone.
  DrawProfilerCrosshair(v, a.left() + 30, a.top() + 30);
  ASSERT_NE(canvasPixels(g.Canvas), clean);
  press(window, g.VerticalBar);
  EXPECT_EQ(canvasPixels(g.Canvas), clean);
  // The canvas events of the window reach the tools.
  qv::SendMouse(g.Canvas, {QPoint(a.left() + 5, a.top() + 5), QPoint(a.left() + 50, a.top() + 40)});
  dispatchQueued();
  EXPECT_EQ(ProfilerMouseMode(), 0);
  EXPECT_EQ(canvasPixels(g.Canvas), clean);
}

// A would-be answer of the program changes nothing in an open window.
TEST_F(DebuggerWindows, AReportOfAnotherCommandLeavesTheWindowsAsTheyWere) {
  OpenVariableViewer(v);
  OpenHistoryWindow(v);
  // Taken after opening and before the messages, so the comparison covers the texts and states of
  // the whole window, not just the lists an answer would fill.
  const QString variables = qv::DumpWindow(v->Windows[SlotVariableViewer]);
  const QString history = qv::DumpWindow(v->Windows[SlotCallHistory]);
  OnWebViewDebugMessage(R"([{"command": 9, "value1": 3, "text": "a = 1"}])");
  // The delimiter j is needed because the text contains a closing parenthesis followed by a quote,
  // after Proc(, which would end a plain raw string there.
  OnWebViewDebugMessage(R"j([{"command": 16, "text": "Proc()"}])j");
  EXPECT_EQ(qv::DumpWindow(v->Windows[SlotVariableViewer]), variables);
  EXPECT_EQ(qv::DumpWindow(v->Windows[SlotCallHistory]), history);
}

}  // namespace
}  // namespace tw::ide
