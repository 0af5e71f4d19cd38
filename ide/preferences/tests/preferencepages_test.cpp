// The Shortcuts and Toolbar pages in the preferences window on the offscreen window layer: the
// conflict question and what Yes and No leave, the toolbar's rows and buttons, its drop.
#include "preferencepages.h"

#include "catalog.h"
#include "numbers.h"
#include "qv.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

// Runs the preferences window with its Shortcuts and Toolbar pages against an in-memory record,
// with no user at hand. A test sets a gadget's state, posts the event a user would cause and
// drains the queue, then compares the gadgets with the window's edit copy. Message boxes do not
// block: each is recorded in messages and gets the value of answer back.
class PreferencePagesTest : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    ASSERT_TRUE(qv::OpenWindow(WINDOW_Main, 0, 0, 400, 300, "main", qv::WindowInvisible));
    // Must come before the window is opened. The case that puts Tab on row 120 then makes a
    // visible change, and the check of the stored record uses the defaults with this one entry
    // zeroed.
    prefs.Shortcuts[120] = 0;  // AutoCompleteConfirm without its Tab
    PreferencesWindowContext c;
    c.prefs = &prefs;
    c.showMessage = [this](const QString& title, const QString& text, int flags) { return message(title, text, flags); };
    PreferencePagesContext p;
    // Builds a fresh context at each call, so that a key changed earlier in the edit copy is seen.
    // It reads window when called, not here, where window is still null: the callbacks must not
    // run before the window object exists.
    auto context = [this] {
      ShortcutContext s;
      s.installed = &prefs.Shortcuts;
      s.editCopy = window->EditedShortcuts();
      // The keys and names run in parallel: 0x40031 belongs to Lint, which is the owner the
      // conflict question has to name.
      s.installedToolKeys = {0x40031};
      s.installedToolNames = {"Lint"};
      s.menuTitles = ReservedMenuTitles();
      return s;
    };
    p.isShortcutUsed = [context](int key, int action) { return IsShortcutUsed(key, action, -1, context()); };
    p.shortcutOwnerName = [context](int key) { return ShortcutOwnerName(key, context()); };
    // Copied before c is moved into the window, so the boxes of the pages and of the window end up
    // in the same list.
    p.showMessage = c.showMessage;
    p.externalToolNames = [] { return QStringList{"Lint", "Format"}; };
    // p is moved from here, so its callbacks have to be complete by now. The pages then pass into
    // c and with it to the window.
    auto owned = std::make_unique<PreferencePages>(std::move(p));
    c.ownPages = std::move(owned);
    window = std::make_unique<PreferencesWindow>(std::move(c));
    window->OpenPreferencesWindow();
    ASSERT_TRUE(qv::IsWindow(WINDOW_Preferences));
  }
  void TearDown() override {
    // The window object goes first, while the window layer it was opened on still has its state.
    window.reset();
    qv::ResetAll();
  }
  int message(const QString& title, const QString& text, int flags) {
    // One string holds title, text and flags, so that a single comparison covers the whole box.
    messages << title + "|" + text + "|" + QString::number(flags);
    return answer;
  }
  // Runs until the queue is empty, so events posted by a handler are handled in the same call.
  // Events of other windows are taken out and dropped.
  void pump() {
    for (int e; (e = qv::WindowEvent()) != qv::NoEvent;)
      if (qv::EventWindow() == WINDOW_Preferences) window->PreferencesWindowEvents(e);
  }
  void event(int gadget, int type = 0) {
    qv::PostEvent(qv::GadgetEvent, WINDOW_Preferences, gadget, type);
    pump();
  }
  // The row is set before the click is posted, because the handler runs inside event() and must
  // find the new selection. Row -1 clears it.
  void select(int list, int row) {
    qv::SetGadgetState(list, row);
    event(list, qv::EventTypeLeftClick);
  }
  QString shortcutColumn(int row) const { return qv::GetGadgetItemText(GADGET_Preferences_ShortcutList, row, 1); }
  // An item without an action keeps the divider and gives "Separator | ".
  QStringList toolbarRows() const {
    QStringList out;
    for (int i = 0; i < qv::CountGadgetItems(GADGET_Preferences_ToolbarList); ++i)
      out << qv::GetGadgetItemText(GADGET_Preferences_ToolbarList, i, 0) + " | " +
                 qv::GetGadgetItemText(GADGET_Preferences_ToolbarList, i, 1);
    return out;
  }
  // A reference to the live edit copy: a test that needs the earlier state has to copy it before
  // it sends an event.
  const ShortcutKeys& edited() { return window->edit().shortcuts; }

  // The window context holds a pointer to this record, so it is declared before window and
  // outlives it.
  Preferences prefs;
  std::unique_ptr<PreferencesWindow> window;
  QStringList messages;
  // What the message callback returns: 6 is Yes and 7 is No. Tests that do not set it answer Yes.
  int answer = 6;
};

TEST_F(PreferencePagesTest, ShortcutListShowsTheEditCopyAndARowItsKey) {
  ASSERT_EQ(qv::CountGadgetItems(GADGET_Preferences_ShortcutList), kShortcutCount);
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Preferences_ShortcutList, 0, 0), "File -> New");
  EXPECT_EQ(shortcutColumn(0), "Ctrl+N");
  EXPECT_EQ(shortcutColumn(3), "");
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Preferences_ShortcutList, 116, 0), Language("Shortcuts", "ZoomIn"));
  select(GADGET_Preferences_ShortcutList, 2);
  EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_SelectShortcut), 0x20053);
  // Losing the selection must also empty the key field, or it would go on showing the key of row
  // 2.
  select(GADGET_Preferences_ShortcutList, -1);
  EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_SelectShortcut), 0);
}

// Set on a row with a key: the question names the owner; Yes takes the key from every action
// that holds it (a tool, a menu title, Tab and system keys keep theirs), No changes nothing.
TEST_F(PreferencePagesTest, SetAsksForATakenKeyAndReassignsOnYes) {
  // A key is its code plus modifier bits: 0x10000 for Shift, 0x20000 for Ctrl, 0x40000 for Alt.
  // Ctrl+N is therefore 0x20000 + 0x4E = 0x2004E.
  struct Case {
    const char* name;
    int row, key, answer;
    QString owner;  // empty: no question
    int newKey;     // of row `cleared` afterwards, when it is not -1
    int cleared;
  };
  // Taken from the catalog, as the owner's name is, so the expected text does not depend on the
  // wording of the menu title.
  const QString file = Language("Shortcuts", "Menu") + ": " + Language("MenuTitle", "File");
  // In the first case row 1 receives 0x2004E and row 0, which held it, drops to 0. In the second
  // the answer is 7, so row 0 is checked to hold 0x2004E still and row 1 stays as it was.
  const Case cases[] = {
      {"Ctrl+N on Open, Yes", 1, 0x2004E, 6, "File -> New", 0, 0},
      {"Ctrl+N on Open, No", 1, 0x2004E, 7, "File -> New", 0x2004E, 0},
      {"Tab on AutoCompleteConfirm", 120, 0x09, 6, "", -1, -1},
      {"a tool's key", 5, 0x40031, 6, "External Tool: Lint", -1, -1},
      {"Alt+F", 5, 0x40046, 6, file, -1, -1},
      {"Alt+F4", 5, 0x40073, 6, "Reserved Shortcut for the System", -1, -1},
      {"Shift+Tab", 5, 0x10009, 6, "Indent/Unindent code Selection", -1, -1},
      {"no key clears", 0, 0, 6, "", -1, -1},
      {"a free key", 3, 0x20050, 6, "", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cancel at the end of each pass closes the window and drops the edit. Without a fresh edit
    // copy the second case would find row 0 already emptied by the first.
    if (!window->IsOpen()) window->OpenPreferencesWindow();
    messages.clear();
    answer = c.answer;
    const ShortcutKeys before = edited();
    select(GADGET_Preferences_ShortcutList, c.row);
    qv::SetGadgetState(GADGET_Preferences_SelectShortcut, c.key);
    event(GADGET_Preferences_ShortcutSet);
    if (c.owner.isEmpty()) {
      EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    } else {
      ASSERT_EQ(messages.size(), 1);
      EXPECT_EQ(messages[0], "Tarnwick|The shortcut you specified is already used by\r\n\"" + c.owner +
                                 "\"\r\n\r\nShould the shortcut be reassigned?|36");
    }
    ShortcutKeys expected = before;
    // Cases without a question also carry 6, so the key is expected in the row there as well.
    if (c.answer == 6) expected[std::size_t(c.row)] = c.key;
    if (c.cleared >= 0) expected[std::size_t(c.cleared)] = c.newKey;
    // Compares the whole table, so a change in an unrelated row fails too.
    EXPECT_EQ(edited(), expected);
    // Checks every row of the list, since a reassignment must redraw the previous owner's row as
    // well as the selected one.
    for (int i = 0; i < kShortcutCount; ++i) EXPECT_EQ(shortcutColumn(i), ShortcutDisplayText(expected[i])) << i;
    // The stored record must not change while only the edit copy is being worked on.
    EXPECT_EQ(prefs.Shortcuts, ShortcutKeys([] { auto k = DefaultShortcuts(); k[120] = 0; return k; }()));
    event(GADGET_Preferences_Cancel);
  }
}

// Ctrl+N is taken, yet no question may appear: the missing row has to be noticed before the
// conflict check speaks up.
TEST_F(PreferencePagesTest, SetWithoutARowDoesNothing) {
  select(GADGET_Preferences_ShortcutList, -1);
  qv::SetGadgetState(GADGET_Preferences_SelectShortcut, 0x2004E);
  event(GADGET_Preferences_ShortcutSet);
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(edited(), prefs.Shortcuts);
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Preferences_Apply));
}

// The steps build on each other: each one starts from the toolbar and the selection that the step
// before it left.
TEST_F(PreferencePagesTest, ToolbarRowsEditorAndButtons) {
  ASSERT_EQ(toolbarRows().size(), 23);
  EXPECT_EQ(toolbarRows()[0], "Theme Icon: New | Menu Item: New");
  EXPECT_EQ(toolbarRows()[3], "Separator | ");
  // Opening leaves no row: the editor shows Separator, its type disabled.
  EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_ToolbarIconType), kIconSeparator);
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Preferences_ToolbarIconType));

  event(GADGET_Preferences_ToolbarClassic);
  EXPECT_EQ(toolbarRows().size(), 11);
  EXPECT_EQ(window->edit().toolbar, ClassicToolbar());
  EXPECT_FALSE(qv::IsGadgetDisabled(GADGET_Preferences_Apply));

  // Row 1 (Open): up, then the icon changed to an icon file and Set.
  select(GADGET_Preferences_ToolbarList, 1);
  EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_ToolbarIconType), kIconTheme);
  EXPECT_EQ(qv::GetGadgetText(GADGET_Preferences_ToolbarIconList), "Open");
  EXPECT_FALSE(qv::IsGadgetHidden(GADGET_Preferences_ToolbarIconList));
  EXPECT_TRUE(qv::IsGadgetHidden(GADGET_Preferences_ToolbarIconName));
  // The selection travels with the item, from row 1 to row 0, so the edits that follow still apply
  // to Open.
  event(GADGET_Preferences_ToolbarMoveUp);
  EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_ToolbarList), 0);
  EXPECT_EQ(toolbarRows()[0], "Theme Icon: Open | Menu Item: Open...");
  qv::SetGadgetState(GADGET_Preferences_ToolbarIconType, kIconFile);
  event(GADGET_Preferences_ToolbarIconType, qv::EventTypeChange);
  EXPECT_TRUE(qv::IsGadgetHidden(GADGET_Preferences_ToolbarIconList));
  EXPECT_FALSE(qv::IsGadgetHidden(GADGET_Preferences_ToolbarIconName));
  qv::SetGadgetText(GADGET_Preferences_ToolbarIconName, "/icons/open.png");
  // Choosing this action type refills the action list from externalToolNames and picks the first
  // entry, Lint.
  qv::SetGadgetState(GADGET_Preferences_ToolbarActionType, kActionRunTool);
  event(GADGET_Preferences_ToolbarActionType, qv::EventTypeChange);
  EXPECT_EQ(qv::GetGadgetText(GADGET_Preferences_ToolbarActionList), "Lint");
  // Set is what writes the editor into the selected row. The kinds become prefixes there:
  // External: before the file path, Tool: before the tool's name.
  event(GADGET_Preferences_ToolbarSet);
  EXPECT_EQ(window->edit().toolbar[0], (ToolbarItem{"External:/icons/open.png", "Tool:Lint"}));
  EXPECT_EQ(toolbarRows()[0], "Icon File: /icons/open.png | Run Tool: Lint");

  // Add appends the editor's item; Remove selects the row before.
  event(GADGET_Preferences_ToolbarAdd);
  ASSERT_EQ(window->edit().toolbar.size(), 12u);
  EXPECT_EQ(window->edit().toolbar[11], window->edit().toolbar[0]);
  select(GADGET_Preferences_ToolbarList, 5);
  event(GADGET_Preferences_ToolbarDelete);
  EXPECT_EQ(toolbarRows().size(), 11);
  EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_ToolbarList), 4);

  // Dropped onto row 0: the dragged row moves there.
  select(GADGET_Preferences_ToolbarList, 1);
  event(GADGET_Preferences_ToolbarList, qv::EventTypeDragStart);
  // The drop arrives as an event, hence the pump after it.
  ASSERT_TRUE(qv::DropOnGadget(GADGET_Preferences_ToolbarList, 0, 2));
  pump();
  EXPECT_EQ(window->edit().toolbar[0].icon, "Menu:New");
  EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_ToolbarList), 0);
  // Onto itself nothing moves; below the rows it goes last.
  const std::vector<ToolbarItem> before = window->edit().toolbar;
  event(GADGET_Preferences_ToolbarList, qv::EventTypeDragStart);
  ASSERT_TRUE(qv::DropOnGadget(GADGET_Preferences_ToolbarList, 0, 2));
  pump();
  EXPECT_EQ(window->edit().toolbar, before);
  // No new drag is started: row 0 is still the one that moves. With 11 rows, the last place is
  // index 10.
  ASSERT_TRUE(qv::DropOnGadget(GADGET_Preferences_ToolbarList, -1, 2));
  pump();
  EXPECT_EQ(window->edit().toolbar.back().icon, "Menu:New");
  EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_ToolbarList), 10);

  event(GADGET_Preferences_ToolbarDefault);
  EXPECT_EQ(window->edit().toolbar, DefaultToolbar());
  // Apply is off again after all these edits, because the toolbar is back to what the window was
  // opened with.
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Preferences_Apply));
  EXPECT_TRUE(messages.isEmpty());
}

// The toolbar starts with 23 items, so 27 additions reach the limit without a message. The next
// one is refused, leaves the edit copy at 50 and reports it.
TEST_F(PreferencePagesTest, AddAtFiftyItemsShowsTheLimit) {
  while (window->edit().toolbar.size() < 50) event(GADGET_Preferences_ToolbarAdd);
  EXPECT_EQ(toolbarRows().size(), 50);
  EXPECT_TRUE(messages.isEmpty());
  event(GADGET_Preferences_ToolbarAdd);
  EXPECT_EQ(window->edit().toolbar.size(), 50u);
  EXPECT_EQ(messages, QStringList{"Quorvel|Maximum number of toolbar items reached|16"});
}

}  // namespace
}  // namespace tw::ide
