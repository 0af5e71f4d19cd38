// The tools window and the tool editor over the program's own main window: what they show,
// how they edit the working list, what OK writes and rebuilds and what Cancel leaves alone.
#include "testsupport/main_window.h"
#include "catalog.h"
#include "externaltools.h"
#include "ide.h"
#include "numbers.h"
#include "qv.h"
#include "sourceservice.h"
#include "startup.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

namespace tw::ide {
namespace {

// Drives the tools window and the tool editor inside the real main window by posting gadget events
// and dispatching them until none is left. A test usually installs tools through a file, opens the
// window, edits and then presses OK or Cancel. Three states are compared on the way: the file on
// disk, the service's list in force, and the window's working list, which reaches the other two
// only through OK. Message requesters are answered by a responder that records their text, so a
// refusal shows up in a list and no dialog waits for a person.
constexpr int kCtrlAltT = 0x20000 | 0x40000 | 'T';

// The command is made from the name in lower case, so "Format" gives "/bin/format". The expected
// rows rely on that.
ExternalTool Tool(const QString& name, int trigger = 0, int shortcut = 0, int deactivate = 0) {
  ExternalTool t;
  t.Command = "/bin/" + name.toLower();
  t.MenuItemName = name;
  t.Trigger = trigger;
  t.Shortcut = shortcut;
  t.Deactivate = deactivate;
  return t;
}

// Adds a private tools file and a recorder for requesters to the main window fixture. The helpers
// below hold ASSERT checks, and a failed one leaves only the helper, not the test that called it.
class ToolsWindow : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function. Without this check the
    // lines below would use an IDE that may not have started.
    if (HasFatalFailure()) return;
    qv::SetResponder([this](const qv::RequesterCall& call) {
      asked << call.text;
      return qv::RequesterAnswer{};
    });
    // Points the service into the temporary folder, so an OK in a test does not write the tools
    // file a user works with.
    service().toolsFile = file();
  }
  void TearDown() override {
    // The responder holds a pointer to this fixture, so it has to go before the fixture does.
    qv::SetResponder({});
    MainWindowTest::TearDown();
  }
  // The cast to a reference throws if the service is of another type, so there is no null to check
  // for.
  SourceFilesService& service() { return dynamic_cast<SourceFilesService&>(*ide->services.files); }
  MainWindow& main() { return dynamic_cast<MainWindow&>(editorHost()); }
  QString file() const { return dir.path() + "/Tools.prefs"; }
  // Tools as if read at start-up.
  void install(const std::vector<ExternalTool>& tools) {
    // Goes through the file and not straight into the list, so the tools have passed the writer
    // and the reader. The menu and shortcuts are built last because they depend on the loaded
    // list.
    ASSERT_TRUE(SaveToolsFile(file(), tools));
    service().LoadTools();
    main().RebuildMenusAndShortcuts();
  }
  void dispatchAll() {
    // Handles events until 20 ms pass without one. Events that a handler posts itself are
    // therefore handled before a test looks at the result.
    for (int e; (e = qv::WaitWindowEvent(20)) != 0;) DispatchEvent(*ide, e);
  }
  // Posts the event only and does not change the gadget's value. For a check box or a trigger, a
  // test sets the state first and then clicks.
  void click(int window, int gadget) {
    qv::PostEvent(qv::GadgetEvent, window, gadget, 0);
    dispatchAll();
  }
  void open() {
    ide->services.files->OpenAddToolsWindow();
    ASSERT_TRUE(qv::IsWindow(WINDOW_AddTools));
  }
  void select(int row) { qv::SetGadgetState(GADGET_AddTools_List, row); }
  // Each row as name | column 1 | command, with "x" for a check mark.
  QStringList rows() {
    QStringList out;
    // The check mark is one bit of the item's state, so it is masked out and not compared as a
    // whole.
    for (int i = 0; i < qv::CountGadgetItems(GADGET_AddTools_List); ++i)
      out << QString(qv::GetGadgetItemState(GADGET_AddTools_List, i) & qv::ItemChecked ? "x " : "- ") +
                 qv::GetGadgetItemText(GADGET_AddTools_List, i, 0) + " | " + qv::GetGadgetItemText(GADGET_AddTools_List, i, 1) +
                 " | " + qv::GetGadgetItemText(GADGET_AddTools_List, i, 2);
    return out;
  }
  void newTool(const QString& command, const QString& name, int trigger = 0, int shortcut = 0) {
    click(WINDOW_AddTools, GADGET_AddTools_New);
    ASSERT_TRUE(qv::IsWindow(WINDOW_EditTools));
    qv::SetGadgetText(GADGET_EditTools_CommandLine, command);
    qv::SetGadgetText(GADGET_EditTools_MenuEntry, name);
    qv::SetGadgetState(GADGET_EditTools_Trigger, trigger);
    qv::SetGadgetState(GADGET_EditTools_Shortcut, shortcut);
    // Setting a state sends the editor no event here, so this click lets it react to the trigger
    // before OK. A trigger that takes no shortcut would clear the one just set.
    click(WINDOW_EditTools, GADGET_EditTools_Trigger);
    click(WINDOW_EditTools, GADGET_EditTools_Ok);
  }

  QTemporaryDir dir;
  // The texts of the requesters in the order they came up. Empty means that nothing was refused or
  // reported.
  QStringList asked;
};

// The list shows each tool with its shortcut or trigger and its command, checked when active.
TEST_F(ToolsWindow, TheListShowsTheToolsAndTheirCheckMarks) {
  install({Tool("Format", 0, kCtrlAltT), Tool("Lint", 9), Tool("Off", 0, 0, 1)});
  open();
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_AddTools), Language("AddTools", "Title"));
  // A shortcut is shown in place of the trigger's text, and a tool with trigger 0 and no shortcut
  // shows the text of trigger 0.
  EXPECT_EQ(rows(), (QStringList{"x Format | Ctrl+Alt+T | /bin/format", "x Lint | " + Language("AddTools", "Trigger9") + " | /bin/lint",
                                 "- Off | " + Language("AddTools", "Trigger0") + " | /bin/off"}));
  // The working shortcuts exist only while the window is open; after Cancel this is null. There is
  // one entry for each tool, with 0 for none.
  ASSERT_NE(service().EditedToolShortcuts(), nullptr);
  EXPECT_EQ(*service().EditedToolShortcuts(), (std::vector<int>{kCtrlAltT, 0, 0}));
}

// Delete, Up, Down and the editor keep each tool's check mark with the tool; a new tool lands
// after the one last edited, or at the end.
TEST_F(ToolsWindow, EditingTheListKeepsEachCheckMarkWithItsTool) {
  install({Tool("A"), Tool("B", 0, 0, 1), Tool("C"), Tool("D", 0, 0, 1)});
  open();
  // B moves down: A C B D. Later D moves up: A C D B. Deleting A leaves C D B, with only C
  // checked.
  select(1);
  click(WINDOW_AddTools, GADGET_AddTools_Down);
  // The selection moves along with the tool, so a second Down would carry the same tool further.
  EXPECT_EQ(qv::GetGadgetState(GADGET_AddTools_List), 2);
  select(0);
  click(WINDOW_AddTools, GADGET_AddTools_Up);  // the first row goes nowhere
  select(3);
  click(WINDOW_AddTools, GADGET_AddTools_Up);
  select(0);
  click(WINDOW_AddTools, GADGET_AddTools_Delete);
  QStringList names;
  for (const QString& r : rows()) names << r.section(" | ", 0, 0);
  EXPECT_EQ(names, (QStringList{"x C", "- D", "- B"}));

  // No tool has been edited in this window yet, so E goes to the end. F is added after C was
  // edited and lands right behind it.
  newTool("/bin/e", "E");
  EXPECT_EQ(rows().last(), "x E | " + Language("AddTools", "Trigger0") + " | /bin/e");
  select(0);
  click(WINDOW_AddTools, GADGET_AddTools_Edit);
  ASSERT_TRUE(qv::IsWindow(WINDOW_EditTools));
  // The list stays locked while the editor is open, so the row being edited cannot be moved or
  // deleted under it.
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_AddTools_List));
  EXPECT_EQ(qv::GetGadgetText(GADGET_EditTools_CommandLine), "/bin/c");
  click(WINDOW_EditTools, GADGET_EditTools_Ok);  // the same name is no clash with itself
  EXPECT_FALSE(qv::IsWindow(WINDOW_EditTools));
  EXPECT_FALSE(qv::IsGadgetDisabled(GADGET_AddTools_List));
  newTool("/bin/f", "F");
  names.clear();
  for (const QString& r : rows()) names << r.section(" | ", 0, 0);
  EXPECT_EQ(names, (QStringList{"x C", "x F", "- D", "- B", "x E"}));
  EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();
}

// OK writes the file as the IDE reads it back, replaces the tools and rebuilds the Tools menu;
// Cancel changes none of it.
TEST_F(ToolsWindow, OkWritesAndRebuildsWhileCancelLeavesEverything) {
  install({Tool("Lint", 9)});
  const std::string before = test::readBytes(file().toStdString());
  const QStringList menuBefore = qv::DumpMenu(0);
  open();
  newTool("/bin/fmt", "Format", 0, kCtrlAltT);
  // Takes away Lint's check mark, so Cancel has both an added tool and a changed state to drop.
  qv::SetGadgetItemState(GADGET_AddTools_List, 0, 0);
  click(WINDOW_AddTools, GADGET_AddTools_Cancel);
  EXPECT_FALSE(qv::IsWindow(WINDOW_AddTools));
  EXPECT_EQ(test::readBytes(file().toStdString()), before);
  EXPECT_EQ(qv::DumpMenu(0), menuBefore);
  ASSERT_EQ(service().tools.size(), 1u);
  EXPECT_EQ(service().EditedToolShortcuts(), nullptr);

  open();
  newTool("/bin/fmt", "Format", 0, kCtrlAltT);
  qv::SetGadgetItemState(GADGET_AddTools_List, 0, 0);  // Lint switched off
  click(WINDOW_AddTools, GADGET_AddTools_OK);
  EXPECT_FALSE(qv::IsWindow(WINDOW_AddTools));
  ExternalTool lint = Tool("Lint", 9, 0, 1);
  ExternalTool format = Tool("Format", 0, kCtrlAltT);
  // The helper would give "/bin/format", but the window was given "/bin/fmt".
  format.Command = "/bin/fmt";
  EXPECT_EQ(service().tools, (std::vector<ExternalTool>{lint, format}));
  EXPECT_EQ(test::readBytes(file().toStdString()), ToolsFileBytes({lint, format}).toStdString());
  EXPECT_EQ(LoadToolsFile(file()), service().tools);
  const QStringList menu = qv::DumpMenu(0);
  // Item numbers follow the place in the list, starting at 365. Lint is switched off but keeps its
  // number, so Format stays 366 and does not move up.
  EXPECT_TRUE(menu.filter(QRegularExpression("366 Format\tCtrl\\+Alt\\+T$")).size() == 1) << menu.join('\n').toStdString();
  EXPECT_TRUE(menu.filter("365 ").isEmpty());  // the switched-off tool has no item
  // The key must lead to the same item number as the menu entry.
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Main, kCtrlAltT), 366);
}

// One step in a single open editor: act changes something, then the listed gadgets are checked for
// being disabled and for their value.
struct StateCase {
  const char* name;
  std::function<void()> act;
  std::vector<std::pair<int, bool>> disabled;  // gadget, disabled
  std::vector<std::pair<int, int>> states;     // gadget, value
};

// The editor's gadgets follow the trigger, the wait flag and the arguments.
TEST_F(ToolsWindow, TheEditorsOptionsFollowTriggerWaitAndArguments) {
  using namespace qv;
  // Changes the value without telling the editor; the event sent afterwards makes it work out its
  // gadgets again.
  auto set = [](int gadget, int value) { SetGadgetState(gadget, value); };
  auto event = [this](int gadget) { click(WINDOW_EditTools, gadget); };
  // The order matters, as each case starts from the gadgets the one before left behind. The second
  // case shows that a cleared shortcut stays 0 when its field is enabled again.
  const std::vector<StateCase> cases = {
      {"trigger 5 clears the shortcut", [&] { set(GADGET_EditTools_Shortcut, kCtrlAltT); set(GADGET_EditTools_Trigger, 5); event(GADGET_EditTools_Trigger); },
       {{GADGET_EditTools_Shortcut, true}, {GADGET_EditTools_SourceSpecific, false}}, {{GADGET_EditTools_Shortcut, 0}}},
      {"trigger 0 again enables it at 0", [&] { set(GADGET_EditTools_Trigger, 0); event(GADGET_EditTools_Trigger); },
       {{GADGET_EditTools_Shortcut, false}, {GADGET_EditTools_SourceSpecific, true}}, {{GADGET_EditTools_Shortcut, 0}}},
      {"wait and %FILE allow the reload", [&] {
         // The quotes around the placeholder do not matter: it is found inside the text.
         SetGadgetText(GADGET_EditTools_Arguments, "\"%FILE\"");
         set(GADGET_EditTools_WaitForQuit, 1);
         set(GADGET_EditTools_HideEditor, 1);
         set(GADGET_EditTools_Reload, 1);
         event(GADGET_EditTools_Reload);
       },
       {{GADGET_EditTools_Reload, false}, {GADGET_EditTools_ReloadNew, false}, {GADGET_EditTools_HideEditor, false}},
       {{GADGET_EditTools_Reload, 1}}},
      {"no wait clears hide-editor and reload", [&] { set(GADGET_EditTools_WaitForQuit, 0); event(GADGET_EditTools_WaitForQuit); },
       {{GADGET_EditTools_HideEditor, true}, {GADGET_EditTools_Reload, true}, {GADGET_EditTools_ReloadNew, true},
        {GADGET_EditTools_ReloadOld, true}},
       {{GADGET_EditTools_HideEditor, 0}, {GADGET_EditTools_Reload, 0}}},
      {"%file in lower case leaves the reload off", [&] {
         set(GADGET_EditTools_WaitForQuit, 1);
         // Wait is on again, so the lower-case spelling alone keeps the reload off. Hide-editor
         // needs only the wait and is enabled.
         SetGadgetText(GADGET_EditTools_Arguments, "%file");
         event(GADGET_EditTools_Arguments);
       },
       {{GADGET_EditTools_Reload, true}, {GADGET_EditTools_HideEditor, false}}, {}},
      {"trigger 15 takes extensions, no reload", [&] {
         SetGadgetText(GADGET_EditTools_Arguments, "%TEMPFILE");
         set(GADGET_EditTools_Trigger, 15);
         // The wait is still on from the case before. The trigger has to open the extension field
         // and shut both the reload and the source-specific option.
         event(GADGET_EditTools_Trigger);
       },
       {{GADGET_EditTools_ConfigLine, false}, {GADGET_EditTools_Reload, true}, {GADGET_EditTools_SourceSpecific, true}}, {}},
  };
  open();
  click(WINDOW_AddTools, GADGET_AddTools_New);
  ASSERT_TRUE(IsWindow(WINDOW_EditTools));
  EXPECT_EQ(GetGadgetState(GADGET_EditTools_ReloadNew), 1);
  EXPECT_TRUE(IsGadgetDisabled(GADGET_EditTools_ConfigLine));
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    for (auto [gadget, disabled] : c.disabled) EXPECT_EQ(IsGadgetDisabled(gadget), disabled) << gadget;
    for (auto [gadget, value] : c.states) EXPECT_EQ(GetGadgetState(gadget), value) << gadget;
  }
  // Enter in the shortcut field is the shortcut, not OK.
  set(GADGET_EditTools_Trigger, 0);
  event(GADGET_EditTools_Trigger);
  SetActiveGadget(GADGET_EditTools_Shortcut);
  // Enter reaches the editor as a menu event with OK's number, not as a key. With the shortcut
  // field active it must be stored as 13, the code of the Enter key, and the window must stay
  // open.
  PostEvent(MenuEvent, WINDOW_EditTools, GADGET_EditTools_Ok);
  dispatchAll();
  EXPECT_TRUE(IsWindow(WINDOW_EditTools));
  EXPECT_EQ(GetGadgetState(GADGET_EditTools_Shortcut), 13);
}

// What the editor refuses: no command, no name, a name taken in other case and spaces, a
// shortcut taken by the IDE, a 101st tool.
TEST_F(ToolsWindow, TheEditorRefusesWhatTheListCannotHold) {
  install({Tool("other"), Tool("Second", 0, kCtrlAltT)});
  open();
  // Ends with an opening quote, which each expected message closes after the name of the action or
  // tool that holds the shortcut.
  const QString taken = Language("Shortcuts", "AllreadyUsed") + "\r\n\"";
  struct Refusal {
    const char* command;
    const char* name;
    int shortcut;
    QString message;
  };
  // Each row has one thing wrong and the rest valid, so the one message expected belongs to that
  // fault. " OTHER " clashes with "other" once spaces and case are ignored.
  const std::vector<Refusal> refusals = {
      {"  ", "x", 0, Language("AddTools", "NoCommandLine")},
      {"/bin/x", "  ", 0, Language("AddTools", "NoName")},
      {"/bin/x", " OTHER ", 0, Language("AddTools", "NameExists")},
      {"/bin/x", "x", 0x20000 | 'S', taken + ShortcutActionText(2) + "\""},
      {"/bin/x", "x", kCtrlAltT, taken + Language("Shortcuts", "ExternalTool") + ": Second\""},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // Messages of earlier rows must go, since the list is compared as a whole.
    asked.clear();
    click(WINDOW_AddTools, GADGET_AddTools_New);
    qv::SetGadgetText(GADGET_EditTools_CommandLine, r.command);
    qv::SetGadgetText(GADGET_EditTools_MenuEntry, r.name);
    qv::SetGadgetState(GADGET_EditTools_Shortcut, r.shortcut);
    click(WINDOW_EditTools, GADGET_EditTools_Ok);
    EXPECT_EQ(asked, QStringList{r.message});
    EXPECT_TRUE(qv::IsWindow(WINDOW_EditTools));  // with the input kept
    EXPECT_EQ(qv::GetGadgetText(GADGET_EditTools_MenuEntry), r.name);
    click(WINDOW_EditTools, GADGET_EditTools_Cancel);
    // A refused tool that is then cancelled leaves no row behind: still the two installed ones.
    EXPECT_EQ(qv::CountGadgetItems(GADGET_AddTools_List), 2);
  }
  // Closes the window so that the next open() builds its rows from the newly installed full list.
  click(WINDOW_AddTools, GADGET_AddTools_Cancel);

  // The list is full before New is pressed, so the editor must not open at all.
  install(std::vector<ExternalTool>(kMaxExternalTools, Tool("t")));
  open();
  click(WINDOW_AddTools, GADGET_AddTools_New);
  EXPECT_FALSE(qv::IsWindow(WINDOW_EditTools));
}

// A tools file that cannot be written says so; the new list still holds until the IDE exits.
TEST_F(ToolsWindow, AFileThatCannotBeWrittenIsSaidAndTheListStillHolds) {
  // The folder "missing" does not exist, so the write fails while the path itself is well formed.
  service().toolsFile = dir.path() + "/missing/Tools.prefs";
  open();
  newTool("/bin/fmt", "Format");
  click(WINDOW_AddTools, GADGET_AddTools_OK);
  EXPECT_EQ(asked, QStringList{Language("Misc", "PreferenceError").replace("%filename%", service().toolsFile, Qt::CaseInsensitive)});
  // The failed write must not undo the OK: the service holds the new tool although no file does.
  ASSERT_EQ(service().tools.size(), 1u);
  EXPECT_EQ(service().tools[0].MenuItemName, "Format");
}

}  // namespace
}  // namespace tw::ide
