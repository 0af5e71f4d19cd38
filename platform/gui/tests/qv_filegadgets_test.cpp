// The file side of the gadgets: the explorer list's folders, patterns and selection, the
// three-state box under a hand, drags from lists and trees, and tree items placed by level.
#include "qv.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace qv;

namespace {

class FileGadgets : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    ASSERT_EQ(OpenWindow(5, 0, 0, 400, 300, "t"), 5);
  }
  void TearDown() override { ResetAll(); }
  static QStringList texts(int gadget) {
    QStringList out;
    for (int i = 0; i < CountGadgetItems(gadget); ++i) out << GetGadgetItemText(gadget, i);
    return out;
  }
  // The next gadget event of that gadget, its type; -1 when none came.
  static int nextType(int gadget) {
    for (int e; (e = WaitWindowEvent(500)) != NoEvent;)
      if (e == GadgetEvent && EventGadget() == gadget) return EventType();
    return -1;
  }
};

TEST_F(FileGadgets, ExplorerListShowsUpEntersFoldersAndFiltersByPattern) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("Sub");
  QDir(dir.path()).mkdir("sub2");
  for (const char* n : {"b.tw", "A.TW", "c.txt", "Sub/in.tw"}) QFile(dir.filePath(n)).open(QIODevice::WriteOnly);
  const QString root = dir.path() + "/";
  ExplorerListGadget(10, 5, 5, 200, 200, root + "*.tw", ExplorerMultiSelect);
  EXPECT_EQ(texts(10), QStringList({"..", "Sub/", "sub2/", "A.TW", "b.tw"}));
  EXPECT_EQ(GetGadgetText(10), root);
  // A plain folder lists every file.
  SetGadgetText(10, dir.path());
  EXPECT_EQ(texts(10), QStringList({"..", "Sub/", "sub2/", "A.TW", "b.tw", "c.txt"}));
  SetGadgetText(10, root + "*.tw");
  // A double click enters the folder, keeping the pattern; ".." goes back up.
  auto* list = static_cast<QListWidget*>(gadgetWidget(10));
  emit list->itemDoubleClicked(list->item(1));
  EXPECT_EQ(nextType(10), EventTypeLeftDoubleClick);
  EXPECT_EQ(GetGadgetText(10), root + "Sub/");
  EXPECT_EQ(texts(10), QStringList({"..", "in.tw"}));
  emit list->itemDoubleClicked(list->item(0));
  EXPECT_EQ(GetGadgetText(10), root);
  // Double clicking a file enters nothing.
  emit list->itemDoubleClicked(list->item(4));
  EXPECT_EQ(GetGadgetText(10), root);
  // Several entries can be selected.
  SetGadgetItemState(10, 3, ItemSelected);
  SetGadgetItemState(10, 4, ItemSelected);
  EXPECT_EQ(GetGadgetItemState(10, 3) & GetGadgetItemState(10, 4) & ItemSelected, ItemSelected);
  SetGadgetText(10, "/");
  EXPECT_FALSE(texts(10).contains(".."));
}

TEST_F(FileGadgets, ThreeStateBoxClicksSkipTheMixedState) {
  CheckBoxGadget(11, 5, 5, 100, 20, "three", CheckBoxThreeState);
  CheckBoxGadget(12, 5, 30, 100, 20, "two");
  auto* three = static_cast<QCheckBox*>(gadgetWidget(11));
  // Each row: the state set by the program, the state after one click.
  const std::pair<int, int> rows[] = {{-1, 1}, {1, 0}, {0, 1}};
  for (const auto& [before, after] : rows) {
    SetGadgetState(11, before);
    three->click();
    EXPECT_EQ(GetGadgetState(11), after) << "from " << before;
  }
  // Two clicks from unchecked never pass through mixed.
  SetGadgetState(11, 0);
  three->click();
  three->click();
  EXPECT_EQ(GetGadgetState(11), 0);
  SetGadgetState(12, 0);
  static_cast<QCheckBox*>(gadgetWidget(12))->click();
  EXPECT_EQ(GetGadgetState(12), 1);
}

TEST_F(FileGadgets, PressAndMoveOnATreeRaisesOneDragStart) {
  TreeGadget(13, 5, 5, 200, 200);
  AddGadgetItem(13, -1, "root", 0, 0);
  AddGadgetItem(13, -1, "file", 0, 1);
  SetGadgetItemState(13, 0, ItemExpanded);
  QApplication::processEvents();
  SetGadgetState(13, 1);
  // On the second row, wherever the platform's font puts it.
  auto* tree = static_cast<QTreeWidget*>(gadgetWidget(13));
  const QRect row = tree->visualItemRect(tree->topLevelItem(0)->child(0));
  const QPoint at = tree->viewport()->mapTo(tree, row.center());
  SendMouse(13, {at, at + QPoint(30, 30), at + QPoint(60, 60)});
  int starts = 0;
  for (int e; (e = WaitWindowEvent(200)) != NoEvent;)
    if (e == GadgetEvent && EventGadget() == 13 && EventType() == EventTypeDragStart) ++starts;
  EXPECT_EQ(starts, 1);
  SendMouse(13, {at});  // a click is no drag
  for (int e; (e = WaitWindowEvent(200)) != NoEvent;)
    if (e == GadgetEvent && EventGadget() == 13) EXPECT_NE(EventType(), EventTypeDragStart);
  EXPECT_TRUE(DragFiles("/p/a.tw\n/p/b.tw"));
  EXPECT_EQ(LastDraggedFiles(), QStringList({"/p/a.tw", "/p/b.tw"}));
  EXPECT_FALSE(DragFiles(""));
}

// A list row dragged gives its text; offscreen the drag returns at once with no target.
TEST_F(FileGadgets, PressAndMoveOnAListRowDragsItsText) {
  ListViewGadget(14, 5, 5, 200, 200);
  for (const char* name : {"Gfx::Name", "counter"}) AddGadgetItem(14, -1, name);
  QApplication::processEvents();
  const QPoint at(20, 6);
  SendMouse(14, {at, at + QPoint(30, 30), at + QPoint(60, 60)});
  int dragged = -1;
  for (int e; (e = WaitWindowEvent(200)) != NoEvent;)
    if (e == GadgetEvent && EventGadget() == 14 && EventType() == EventTypeDragStart)
      dragged = DragText(GetGadgetItemText(14, GetGadgetState(14)));
  EXPECT_EQ(dragged, 0);
  EXPECT_EQ(LastDraggedText(), "Gfx::Name");
}

TEST_F(FileGadgets, TreeItemsGoWhereTheirPositionAndLevelSay) {
  TreeGadget(14, 5, 5, 200, 200);
  // root, folder, its file, then a file of the root inserted between the folder's file and
  // a later root-level item.
  AddGadgetItem(14, -1, "root", 0, 0);
  AddGadgetItem(14, -1, "other root", 0, 0);
  AddGadgetItem(14, 1, "folder", 0, 1);
  AddGadgetItem(14, 2, "in folder", 0, 2);
  AddGadgetItem(14, 3, "root file", 0, 1);
  AddGadgetItem(14, 2, "first in folder", 0, 2);
  QStringList dump;
  for (const QString& line : DumpGadgetItems(14)) dump << line.section(' ', 1, 3);
  EXPECT_EQ(dump, QStringList({"0 0 \"root\"", "1 1 \"folder\"", "2 2 \"first", "3 2 \"in", "4 1 \"root",
                               "5 0 \"other"}));
  RemoveGadgetItem(14, 2);
  EXPECT_EQ(GetGadgetItemText(14, 2), "in folder");
  SetGadgetItemData(14, 4, 42);
  EXPECT_EQ(GetGadgetItemData(14, 4), 42);
}

// The numbered items stay the widget's depth-first order after every insert in the middle,
// and the insert returns the number the item got, whatever came next at that place.
TEST_F(FileGadgets, TreeNumbersFollowTheWidgetAfterInsertsInTheMiddle) {
  TreeGadget(15, 5, 5, 200, 200);
  struct Insert {
    int position, level;
    const char* text;
  };
  const Insert inserts[] = {
      {-1, 0, "root"},        {-1, 1, "a"},          {-1, 2, "a1"},        {-1, 0, "other"},
      {2, 2, "a0"},           // before a sibling
      {4, 1, "b"},            // after a folder's subtree, before a lower level
      {2, 1, "c"},            // before a deeper item: after a's subtree
      {0, 0, "first"},        // a root before a root
      {3, 0, "lone root"},    // a root before a nested item
      {-1, 1, "under other"}, {7, 3, "deep"},       {100, 0, "last"},
  };
  QTreeWidget* widget = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = qobject_cast<QTreeWidget*>(w)) widget = t;
  ASSERT_NE(widget, nullptr);
  for (const Insert& in : inserts) {
    const int at = AddGadgetItem(15, in.position, in.text, 0, in.level);
    EXPECT_EQ(GetGadgetItemText(15, at), in.text) << in.text;
    QStringList walked;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* i) {
      walked << i->text(0);
      for (int c = 0; c < i->childCount(); ++c) walk(i->child(c));
    };
    for (int c = 0; c < widget->topLevelItemCount(); ++c) walk(widget->topLevelItem(c));
    EXPECT_EQ(texts(15), walked) << "after " << in.text;
  }
}

}  // namespace
