/*
 * Checks the helpers for message boxes, event handling, combo boxes, windows and gadgets against
 * real widgets. The fixture starts the application and afterwards takes back what a test
 * installed, as the responder and the hooks are shared by the whole process. Message boxes are
 * answered by a responder, so no test waits for a user.
 */
#include "ui_utilities.h"

#include "qv.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTreeWidget>
#include <QWidget>

using namespace tw::ide;

namespace {

class FrameUi : public ::testing::Test {
 protected:
  void SetUp() override { qv::InitApplication(); }
  void TearDown() override {
    // The responder and the hooks hold references to locals of the test body, which are gone by
    // now. They are cleared before ResetAll so that nothing it sets off can reach them.
    qv::SetResponder({});
    frameHooks() = FrameHooks{};
    qv::ResetAll();
  }
};

TEST_F(FrameUi, ShowMessageClosesTheSplashAndCutsLongTexts) {
  QStringList order;
  frameHooks().closeSplashScreen = [&] { order << "splash"; };
  qsizetype shown = 0;
  int flags = -1;
  qv::SetResponder([&](const qv::RequesterCall& call) {
    order << "box";
    shown = call.text.size();
    flags = call.flags;
    qv::RequesterAnswer answer;
    answer.result = 7;
    return answer;
  });
  // The 70000 characters are cut to 65534, while the flags and the answer 7 pass through
  // unchanged.
  EXPECT_EQ(ShowMessage("Tarnwick", QString(70000, 'x'), 36), 7);
  EXPECT_EQ(order, (QStringList{"splash", "box"}));
  EXPECT_EQ(shown, 65534);
  EXPECT_EQ(flags, 36);
}

TEST_F(FrameUi, FlushEventsDispatchesEverythingOnceAndRunsTheEditorStep) {
  for (int i = 1; i <= 5; ++i) qv::PostEvent(qv::GadgetEvent, 2, i);
  QList<int> seen;
  int clicks = 0;
  frameHooks().dispatchEvent = [&](int event) {
    EXPECT_EQ(event, qv::GadgetEvent);
    int me = qv::EventGadget();
    seen << me;
    // The inner call may take events 2 to 5 itself or leave them to the outer one; in both cases
    // each must be seen once and in order.
    if (me == 1) FlushEvents();  // a handler that runs a long operation
  };
  frameHooks().handlePendingEditorClick = [&] { ++clicks; };
  FlushEvents();
  EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4, 5}));
  // One editor step per event, so the nested call adds none of its own.
  EXPECT_EQ(clicks, 5);
}

TEST_F(FrameUi, ComboHistoryMovesTheTextToTheTop) {
  qv::OpenWindow(7, 0, 0, 300, 100, "find");
  qv::ComboBoxGadget(534, 0, 0, 200, 24, qv::ComboBoxEditable);
  for (const char* t : {"a", "b", "c"}) qv::AddGadgetItem(534, -1, t);
  qv::SetGadgetText(534, "b");
  // With "b" moved up the list would be b, a, c; the limit of 2 then drops "c".
  AddToComboHistory(534, 2);
  ASSERT_EQ(qv::CountGadgetItems(534), 2);
  EXPECT_EQ(qv::GetGadgetItemText(534, 0), "b");
  EXPECT_EQ(qv::GetGadgetItemText(534, 1), "a");
  EXPECT_EQ(qv::GetGadgetText(534), "b");
  qv::SetGadgetText(534, "");
  AddToComboHistory(534, 5);
  EXPECT_EQ(qv::CountGadgetItems(534), 2);  // an empty text is not added
  qv::SetGadgetItemData(534, 1, 42);
  EXPECT_EQ(FindGadgetItemByData(534, 42), 1);
  EXPECT_EQ(FindGadgetItemByData(534, 43), -1);
}

TEST_F(FrameUi, WindowHelpers) {
  qv::OpenWindow(7, 5000, 5000, 300, 100, "far away");
  EnsureWindowVisible(7);
  EXPECT_EQ(qv::WindowX(7), 100);
  EXPECT_EQ(qv::WindowY(7), 100);
  SetWindowStayOnTop(7, true);
  EXPECT_TRUE(qv::IsStickyWindow(7));
  // Qt hides a window when its flags change, so staying on top must include showing it again.
  EXPECT_TRUE(qv::IsWindowVisible(7));
  LockWindowUpdates(7);
  EXPECT_FALSE(qv::windowWidget(7)->updatesEnabled());
  // Takes no window, so the lock has to remember which one it holds.
  UnlockWindowUpdates();
  EXPECT_TRUE(qv::windowWidget(7)->updatesEnabled());
  qv::ListIconGadget(1, 0, 0, 200, 80, "Name", 100);
  qv::AddGadgetColumn(1, 1, "Size", 50);
  SetColumnSortIndicator(1, 1, -1);
  auto* tree = qobject_cast<QTreeWidget*>(qv::gadgetWidget(1));
  EXPECT_EQ(tree->header()->sortIndicatorSection(), 1);
  EXPECT_EQ(tree->header()->sortIndicatorOrder(), Qt::DescendingOrder);
  // Column -1 takes the sort arrow away, whatever the direction says.
  SetColumnSortIndicator(1, -1, 1);
  EXPECT_FALSE(tree->header()->isSortIndicatorShown());
  EXPECT_GT(DesktopScaledX(96), 0);
}

TEST_F(FrameUi, DisableAndClear) {
  qv::OpenWindow(7, 0, 0, 300, 100, "w");
  qv::CheckBoxGadget(1, 0, 0, 100, 20, "c");
  qv::SetGadgetState(1, 1);
  DisableGadgetAndClear(1, 1);
  EXPECT_EQ(qv::GetGadgetState(1), 0);
  EXPECT_TRUE(qv::IsGadgetDisabled(1));
  DisableGadgetAndClear(1, 0);
  EXPECT_FALSE(qv::IsGadgetDisabled(1));
  // Sizes depend on the fonts of the machine, so lower bounds are all that can be checked.
  EXPECT_GE(TextHeight(1), 10);
  EXPECT_GT(RequiredWidth(1), 0);
}

}  // namespace
