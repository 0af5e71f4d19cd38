// The explorer and the templates tool on a host window, offscreen: the folder's rows and the
// walk over the selection, the favorites' gadget beside its list, the template tree's rows,
// its buttons, its drops and what a template inserts.
#include <gtest/gtest.h>

#include "explorer.h"
#include "numbers.h"
#include "os/files.h"
#include "preferencefile.h"
#include "qv.h"
#include "templates.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"
#include "toolpagehost.h"
#include "toolsregistry.h"

namespace tw::ide {
namespace {

// Fixture that stands in for the IDE around a tool page. It opens window 7, fills a temporary
// folder and replaces the host's callbacks, so a file the tool opens is only noted in opened. The
// tests then call the tool's function table in the order a host needs: Create, Resize, then Events
// for each action. Settings, template list, host and qv's gadgets are global and outlive the
// fixture object, which is why TearDown puts them all back.
class ToolPage : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    ASSERT_TRUE(qv::OpenWindow(7, 0, 0, 320, 500, "page"));
    qv::UseGadgetList(7);
    // Ends in a slash because the tools report folders that way, and the expected paths are built
    // by appending to it.
    folder = QString::fromStdString(home.path()) + "/";
    // b.txt is there to be left out by the pattern *.tw, c.TW to be matched in spite of its case.
    for (const char* f : {"a.tw", "b.txt", "c.TW"}) ASSERT_TRUE(os::writeFileAtomic(home / f, "x"));
    ASSERT_TRUE(os::createFolderChain(home / "sub"));
    toolPageHost().explorerPattern = [](int index) { return index == 0 ? QString("*.tw") : QString(); };
    // The callback holds this fixture's this pointer, and googletest makes a new fixture for every
    // test. It must not stay in the global host after TearDown.
    toolPageHost().loadSourceFile = [this](const QString& file) {
      opened << file;
      return true;
    };
  }
  void TearDown() override {
    // The responder goes first: the one in AddAndRenameAskForTheName refers to local variables of
    // a test body that has already ended.
    qv::SetResponder({});
    qv::ResetAll();
    toolPageHost() = {};
    explorerSettings() = {};
    TemplateList().clear();
    templatesSettings() = {};
  }
  // The gadget event a person's action raises, taken from the queue as the IDE would.
  void raise(int gadget, int type) {
    // Events is given only a gadget number, so the event's type has to reach it through qv's
    // current event. Waiting takes the posted event from the queue and makes it the current one. A
    // failed ASSERT here leaves only this helper, not the calling test.
    qv::PostEvent(qv::GadgetEvent, 7, gadget, type);
    ASSERT_EQ(qv::WaitWindowEvent(1000), qv::GadgetEvent);
  }
  QStringList rows(int gadget) {
    QStringList out;
    for (int i = 0; i < qv::CountGadgetItems(gadget); ++i) out << qv::GetGadgetItemText(gadget, i);
    return out;
  }
  void select(int gadget, std::initializer_list<int> chosen) {
    // Every row is cleared first, so the selection is exactly the rows passed and nothing remains
    // from an earlier step.
    for (int i = 0; i < qv::CountGadgetItems(gadget); ++i) qv::SetGadgetItemState(gadget, i, 0);
    for (int i : chosen) qv::SetGadgetItemState(gadget, i, qv::ItemSelected);
  }
  test::TempFolder home;
  QString folder;
  QStringList opened;
  ToolsPanelTool tool;
};

TEST_F(ToolPage, TheExplorerListsThePatternInAnyCaseAndOpensOnlyFiles) {
  explorerSettings().Path = folder;
  const ToolFunctions& f = ExplorerFunctions();
  f.Create(tool);
  f.Resize(tool, 320, 500);
  // The pattern filters files only: the parent row and sub/ stay, b.txt goes.
  EXPECT_EQ(rows(GADGET_Explorer), QStringList({"..", "sub/", "a.tw", "c.TW"}));
  // Files and folders walk in row order; files only skips the folders.
  select(GADGET_Explorer, {0, 1, 2, 3});
  // Starts the walk over the selection again; the argument true leaves out folders.
  // NextSelectedExplorerPath then returns one path per call and an empty string at the end, which
  // stops the loops below.
  ResetDriveEnumeration(false);
  QStringList walk;
  for (QString p = NextSelectedExplorerPath(); !p.isEmpty(); p = NextSelectedExplorerPath()) walk << p;
  // The parent row stands for the path up to and including the last slash, so a home of /tmp/abc
  // gives /tmp/. It is cut from home.path() because folder already ends in a slash.
  const QString parent = QString::fromStdString(home.path()).left(QString::fromStdString(home.path()).lastIndexOf('/') + 1);
  EXPECT_EQ(walk, QStringList({parent, folder + "sub/", folder + "a.tw", folder + "c.TW"}));
  ResetDriveEnumeration(true);
  walk.clear();
  for (QString p = NextSelectedExplorerPath(); !p.isEmpty(); p = NextSelectedExplorerPath()) walk << p;
  EXPECT_EQ(walk, QStringList({folder + "a.tw", folder + "c.TW"}));

  select(GADGET_Explorer, {2, 3});
  // One double click opens every selected file, in row order.
  raise(GADGET_Explorer, qv::EventTypeLeftDoubleClick);
  f.Events(tool, GADGET_Explorer);
  EXPECT_EQ(opened, QStringList({folder + "a.tw", folder + "c.TW"}));
  opened.clear();
  select(GADGET_Explorer, {1});
  raise(GADGET_Explorer, qv::EventTypeLeftDoubleClick);
  f.Events(tool, GADGET_Explorer);
  EXPECT_TRUE(opened.isEmpty()) << "a folder row opens nothing";
}

TEST_F(ToolPage, TheExplorerTreeWalksItsOneSelection) {
  explorerSettings().Path = folder;
  // Mode 1 shows a tree, which has a single selection. The walk hands it out once and then reports
  // the end, so each check below needs its own reset.
  explorerSettings().Mode = 1;
  const ToolFunctions& f = ExplorerFunctions();
  f.Create(tool);
  qv::SetGadgetText(GADGET_Explorer, folder + "sub");
  ResetDriveEnumeration(false);
  // The selected folder was set without a slash; the walk adds it, so both modes report folders
  // alike.
  EXPECT_EQ(NextSelectedExplorerPath(), folder + "sub/");
  EXPECT_EQ(NextSelectedExplorerPath(), "");
  ResetDriveEnumeration(true);
  EXPECT_EQ(NextSelectedExplorerPath(), "") << "files only";
  qv::SetGadgetText(GADGET_Explorer, folder + "a.tw");
  ResetDriveEnumeration(true);
  EXPECT_EQ(NextSelectedExplorerPath(), folder + "a.tw");
  EXPECT_EQ(NextSelectedExplorerPath(), "");
}

TEST_F(ToolPage, FavoritesRowsFollowTheList) {
  explorerSettings().Path = folder;
  explorerSettings().Favorites = {"/x/one/", "/x/two.tw", "/x/three.txt"};
  const ToolFunctions& f = ExplorerFunctions();
  f.Create(tool);
  f.Resize(tool, 320, 500);
  // A row shows only the last part of its path, also when the path ends in a slash: /x/one/
  // becomes one.
  EXPECT_EQ(rows(GADGET_Explorer_Favorites), QStringList({"one", "two.tw", "three.txt"}));
  // Adding a folder twice leaves one row, last.
  select(GADGET_Explorer, {1});
  f.Events(tool, GADGET_Explorer_AddFavorite);
  f.Events(tool, GADGET_Explorer_AddFavorite);
  EXPECT_EQ(rows(GADGET_Explorer_Favorites), QStringList({"one", "two.tw", "three.txt", "sub"}));
  EXPECT_EQ(explorerSettings().Favorites.last(), folder + "sub/");
  // A dropped file with the third selected becomes the third; dropping it again elsewhere
  // moves it.
  qv::SetGadgetState(GADGET_Explorer_Favorites, 2);
  ASSERT_TRUE(qv::DropOnGadget(GADGET_Explorer_Favorites, 2, qv::DropFiles, folder + "a.tw"));
  // The drop has to become the current event before ExplorerAddFavorite runs, since the call is
  // handed neither the path nor the place.
  ASSERT_EQ(qv::WaitWindowEvent(1000), qv::GadgetDropEvent);
  ExplorerAddFavorite();
  EXPECT_EQ(rows(GADGET_Explorer_Favorites), QStringList({"one", "two.tw", "a.tw", "three.txt", "sub"}));
  // sub is already the last favorite, so dropping it with the first row selected has to move it
  // there: the list keeps five rows.
  qv::SetGadgetState(GADGET_Explorer_Favorites, 0);
  ASSERT_TRUE(qv::DropOnGadget(GADGET_Explorer_Favorites, 0, qv::DropFiles, folder + "sub"));
  ASSERT_EQ(qv::WaitWindowEvent(1000), qv::GadgetDropEvent);
  ExplorerAddFavorite();
  EXPECT_EQ(rows(GADGET_Explorer_Favorites), QStringList({"sub", "one", "two.tw", "a.tw", "three.txt"}));
  EXPECT_EQ(explorerSettings().Favorites.first(), folder + "sub/") << "a dropped folder ends in /";
  // A favorite folder double-clicked becomes the explorer's folder; a file opens.
  qv::SetGadgetState(GADGET_Explorer_Favorites, 0);
  // After the drops the rows are sub, one, two.tw, a.tw and three.txt, so row 0 is the folder and
  // row 3, used next, the file.
  raise(GADGET_Explorer_Favorites, qv::EventTypeLeftDoubleClick);
  f.Events(tool, GADGET_Explorer_Favorites);
  EXPECT_EQ(qv::GetGadgetText(GADGET_Explorer), folder + "sub/");
  qv::SetGadgetState(GADGET_Explorer_Favorites, 3);
  raise(GADGET_Explorer_Favorites, qv::EventTypeLeftDoubleClick);
  f.Events(tool, GADGET_Explorer_Favorites);
  EXPECT_EQ(opened, QStringList({folder + "a.tw"}));
  qv::SetGadgetState(GADGET_Explorer_Favorites, 1);
  f.Events(tool, GADGET_Explorer_RemoveFavorite);
  EXPECT_EQ(rows(GADGET_Explorer_Favorites), QStringList({"sub", "two.tw", "a.tw", "three.txt"}));
  // Rows and stored list are matched by position, so a removal has to take the same entry out of
  // both.
  EXPECT_EQ(explorerSettings().Favorites.size(), 4);
}

TEST_F(ToolPage, TheFavoritesKeepTheirHeightOverARebuild) {
  explorerSettings().Path = folder;
  explorerSettings().Splitter = 120;
  const ToolFunctions& f = ExplorerFunctions();
  f.Create(tool);
  f.Resize(tool, 320, 500);
  EXPECT_EQ(qv::GadgetHeight(GADGET_Explorer_Favorites), 120);
  f.Resize(tool, 320, 400);
  // Resize also stores the current height in the settings. Shrinking the page from 500 to 400 must
  // take the 100 pixels from the explorer's part and leave the favorites their 120.
  EXPECT_EQ(explorerSettings().Splitter, qv::GadgetHeight(GADGET_Explorer_Favorites));
  EXPECT_EQ(explorerSettings().Splitter, 120) << "the favorites part keeps its height";
  // Moved by the user, then made again (a restart): the new height comes back.
  qv::SetGadgetState(GADGET_Explorer_Splitter, qv::GetGadgetState(GADGET_Explorer_Splitter) + 40);
  f.Resize(tool, 320, 400);
  const int moved = explorerSettings().Splitter;
  EXPECT_EQ(moved, 80);
  PreferenceFile out;
  f.PreferenceSave(tool, out);
  // The settings are emptied between save and load, so the 80 checked at the end can come only
  // from the preference text.
  explorerSettings() = {};
  PreferenceFile in;
  in.parse(out.serialize());
  f.PreferenceLoad(tool, in);
  // This removes the window along with its gadgets, so the window and its gadget list must be set
  // up again before Create.
  qv::ResetAll();
  ASSERT_TRUE(qv::OpenWindow(7, 0, 0, 320, 500, "page"));
  qv::UseGadgetList(7);
  f.Create(tool);
  f.Resize(tool, 320, 500);
  EXPECT_EQ(qv::GadgetHeight(GADGET_Explorer_Favorites), moved);
}

TEST_F(ToolPage, TheExplorersPreferencePage) {
  const ToolFunctions& f = ExplorerFunctions();
  // Each pass starts in one mode and switches to the other, so both option gadgets are seen on and
  // off.
  for (int mode : {0, 1}) {
    explorerSettings().Mode = mode;
    f.PreferenceStart(tool);
    f.PreferenceCreate(tool);
    EXPECT_EQ(qv::GetGadgetState(mode ? GADGET_Preferences_ExplorerMode1 : GADGET_Preferences_ExplorerMode0), 1);
    EXPECT_EQ(qv::GetGadgetState(GADGET_Preferences_ExplorerShowHidden), 1);
    EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Preferences_ExplorerShowHidden));
    EXPECT_GE(tool.ConfigurationWidth, 320);
    // The page reports its own height: the bottom edge of its last gadget plus a margin of 10.
    EXPECT_EQ(tool.ConfigurationHeight, qv::GadgetY(GADGET_Preferences_ExplorerShowHidden) +
                                            qv::GadgetHeight(GADGET_Preferences_ExplorerShowHidden) + 10);
    EXPECT_EQ(f.PreferenceChanged(tool, 1), 0);
    qv::SetGadgetState(mode ? GADGET_Preferences_ExplorerMode0 : GADGET_Preferences_ExplorerMode1, 1);
    EXPECT_NE(f.PreferenceChanged(tool, 1), 0);
    // The gadgets are gone before PreferenceApply runs, so the choice has to be kept apart from
    // them by then. The setting itself must still hold the old mode here; it changes only when
    // applied.
    f.PreferenceDestroy(tool);
    EXPECT_EQ(explorerSettings().Mode, mode);
    f.PreferenceApply(tool);
    EXPECT_EQ(explorerSettings().Mode, 1 - mode);
    EXPECT_EQ(explorerSettings().ShowHidden, 1);
  }
}

// Rows of the template tree as "name@depth".
QStringList treeRows() {
  QStringList out;
  for (int i = 0; i < qv::CountGadgetItems(GADGET_Template_Tree); ++i) out << qv::GetGadgetItemText(GADGET_Template_Tree, i);
  return out;
}

TEST_F(ToolPage, TemplateButtonsFollowTheSelection) {
  // The list is flat and in tree order. After the name come the folder flag, the level and whether
  // a folder is expanded; a folder's contents are the entries right after it with a deeper level.
  // The comment of For holds a backslash and an n, which the comment gadget must show as a real
  // line break.
  TemplateList() = {{"Loops", 1, 0, 1, "", ""}, {"For", 0, 1, 0, "count\\nup", "For"}, {"While", 0, 1, 0, "", "While"},
                    {"Top", 0, 0, 0, "", ""}};
  const ToolFunctions& f = TemplatesFunctions();
  f.Create(tool);
  f.Resize(tool, 320, 500);
  EXPECT_EQ(treeRows(), QStringList({"Loops", "For", "While", "Top"}));
  // Up and Down look only at neighbours in the same folder. For is the first in Loops and cannot
  // go up, and While is the last and cannot go down, although Top follows it in the tree. A folder
  // gets its own remove button in place of edit and remove.
  struct Case {
    int row;
    bool edit, remove, removeDir, up, down;
    const char* comment;
  } cases[] = {
      {-1, false, false, false, false, false, ""},
      {0, false, false, true, false, true, ""},
      {1, true, true, false, false, true, "count\nup"},
      {2, true, true, false, true, false, ""},
      {3, true, true, false, true, false, ""},
  };
  for (const Case& c : cases) {
    qv::SetGadgetState(GADGET_Template_Tree, c.row);
    f.Events(tool, GADGET_Template_Tree);
    EXPECT_EQ(!qv::IsGadgetDisabled(GADGET_Template_Edit), c.edit) << c.row;
    EXPECT_EQ(!qv::IsGadgetDisabled(GADGET_Template_Remove), c.remove) << c.row;
    EXPECT_EQ(!qv::IsGadgetDisabled(GADGET_Template_RemoveDir), c.removeDir) << c.row;
    EXPECT_EQ(!qv::IsGadgetDisabled(GADGET_Template_Up), c.up) << c.row;
    EXPECT_EQ(!qv::IsGadgetDisabled(GADGET_Template_Down), c.down) << c.row;
    EXPECT_EQ(qv::GetGadgetText(GADGET_Template_Comment), c.comment) << c.row;
  }
  // Up on Top passes the folder's contents to the folder; Down brings it back.
  qv::SetGadgetState(GADGET_Template_Tree, 3);
  f.Events(tool, GADGET_Template_Up);
  EXPECT_EQ(treeRows(), QStringList({"Top", "Loops", "For", "While"}));
  // The selection moves with the entry, so Down below acts on Top again without a new selection.
  EXPECT_EQ(qv::GetGadgetState(GADGET_Template_Tree), 0);
  f.Events(tool, GADGET_Template_Down);
  EXPECT_EQ(treeRows(), QStringList({"Loops", "For", "While", "Top"}));
  EXPECT_EQ(qv::GetGadgetState(GADGET_Template_Tree), 3);
}

TEST_F(ToolPage, AddAndRenameAskForTheName) {
  // Full is collapsed and has x as its content; Empty is expanded and has none.
  TemplateList() = {{"Empty", 1, 0, 1, "", ""}, {"Full", 1, 0, 0, "", ""}, {"x", 0, 1, 0, "", ""}};
  QStringList asked;
  QString answer;
  // Answers the name requesters in place of a person and notes each prompt with its default text.
  // Other kinds of requester get a default answer. It refers to the locals above, so changing
  // answer changes the next reply.
  qv::SetResponder([&](const qv::RequesterCall& c) {
    qv::RequesterAnswer a;
    if (c.kind == qv::Requester::Input) {
      asked << c.text + "|" + c.defaultValue;
      a.input = answer;
    }
    return a;
  });
  const ToolFunctions& f = TemplatesFunctions();
  f.Create(tool);
  // Into the expanded empty folder, then after the collapsed full one at its level.
  answer = "in";
  qv::SetGadgetState(GADGET_Template_Tree, 0);
  f.Events(tool, GADGET_Template_AddDir);
  answer = "after";
  // Row 2 is now Full, because the new folder in took row 1. The list becomes Empty, in, Full, x,
  // after: the new entry skips x, which belongs to Full, and lands at index 4.
  qv::SetGadgetState(GADGET_Template_Tree, 2);
  f.Events(tool, GADGET_Template_AddDir);
  EXPECT_EQ(asked, QStringList({"Enter a name for the directory:|", "Enter a name for the directory:|"}));
  ASSERT_EQ(TemplateList().size(), 5u);
  EXPECT_EQ(TemplateList()[1].name, "in");
  EXPECT_EQ(TemplateList()[1].level, 1);
  EXPECT_EQ(TemplateList()[4].name, "after");
  EXPECT_EQ(TemplateList()[4].level, 0);
  // A new entry is selected at once, and the rename further down works on that selection.
  EXPECT_EQ(qv::GetGadgetState(GADGET_Template_Tree), 4);
  answer = "";
  f.Events(tool, GADGET_Template_AddDir);
  EXPECT_EQ(TemplateList().size(), 5u) << "an empty answer adds nothing";
  answer = "renamed";
  asked.clear();
  f.Events(tool, GADGET_Template_Rename);
  // Renaming offers the present name as the default, where adding starts with an empty field.
  EXPECT_EQ(asked, QStringList({"Enter a name for the directory|after"}));
  EXPECT_EQ(TemplateList()[4].name, "renamed");
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Template_Tree, 4), "renamed");
}

TEST_F(ToolPage, DropsMoveIntoFoldersButNotIntoTheirOwnContents) {
  TemplateList() = {{"A", 1, 0, 1, "", ""}, {"B", 1, 1, 1, "", ""}, {"t", 0, 2, 0, "", ""}, {"u", 0, 0, 0, "", ""}};
  const ToolFunctions& f = TemplatesFunctions();
  f.Create(tool);
  qv::SetGadgetState(GADGET_Template_Tree, 0);
  // The drag's start is when the tool notes which entry is moving. The drops below carry only the
  // kind kTemplateDrag and a target row, so this step cannot be left out.
  raise(GADGET_Template_Tree, qv::EventTypeDragStart);
  f.Events(tool, GADGET_Template_Tree);
  // A dropped onto itself, onto its folder B and onto t inside B: each target lies within what is
  // being moved, so the tree must stay as it was.
  for (int row : {0, 1, 2}) {
    ASSERT_TRUE(qv::DropOnGadget(GADGET_Template_Tree, row, kTemplateDrag));
    ASSERT_EQ(qv::WaitWindowEvent(1000), qv::GadgetDropEvent);
    DropTemplateItem();
    EXPECT_EQ(treeRows(), QStringList({"A", "B", "t", "u"})) << row;
  }
  ASSERT_TRUE(qv::DropOnGadget(GADGET_Template_Tree, 3, kTemplateDrag));
  ASSERT_EQ(qv::WaitWindowEvent(1000), qv::GadgetDropEvent);
  DropTemplateItem();
  EXPECT_EQ(treeRows(), QStringList({"A", "B", "t", "u"})) << "onto a template: before it, where it was";
  EXPECT_EQ(TemplateList()[0].level, 0);
  // u into B: B's first content, two deep.
  qv::SetGadgetState(GADGET_Template_Tree, 3);
  // A new drag start replaces A with u as the entry being moved.
  raise(GADGET_Template_Tree, qv::EventTypeDragStart);
  f.Events(tool, GADGET_Template_Tree);
  ASSERT_TRUE(qv::DropOnGadget(GADGET_Template_Tree, 1, kTemplateDrag));
  ASSERT_EQ(qv::WaitWindowEvent(1000), qv::GadgetDropEvent);
  DropTemplateItem();
  EXPECT_EQ(treeRows(), QStringList({"A", "B", "u", "t"}));
  // The row texts show no depth, so it is read from the list: B is at level 1, and its contents
  // are therefore at 2. u came from level 0.
  EXPECT_EQ(TemplateList()[2].level, 2);
  EXPECT_EQ(qv::GetGadgetState(GADGET_Template_Tree), 2);
}

}  // namespace
}  // namespace tw::ide
