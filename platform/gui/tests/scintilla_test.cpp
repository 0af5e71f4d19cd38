#include "qv.h"
#include "scintilla.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QElapsedTimer>
#include <Qsci/qsciscintillabase.h>
#include <vector>

using namespace qv;

namespace {

class ScintillaGadgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    ASSERT_TRUE(OpenWindow(1, 0, 0, 300, 200, "editor", WindowSystemMenu | WindowInvisible));
    UseGadgetList(1);
    ASSERT_EQ(ScintillaGadget(5, 0, 0, 300, 200, [this](int g, const ScintillaNotification& n) {
                gadgets.push_back(g);
                notes.push_back(n);
              }),
              5);
  }
  void TearDown() override { ResetAll(); }
  std::intptr_t send(unsigned m, std::uintptr_t w = 0, std::intptr_t l = 0) { return ScintillaSendMessage(5, m, w, l); }
  const ScintillaNotification* last(int code) {
    for (auto it = notes.rbegin(); it != notes.rend(); ++it)
      if (it->code == code) return &*it;
    return nullptr;
  }
  std::vector<int> gadgets;
  std::vector<ScintillaNotification> notes;
};

TEST_F(ScintillaGadgetTest, ModifiedCarriesItsFieldsAndTheIdeFlag) {
  const char text[] = "a\r\nb\r\n";
  send(QsciScintillaBase::SCI_ADDTEXT, 6, reinterpret_cast<std::intptr_t>(text));
  const ScintillaNotification* m = nullptr;
  for (auto& n : notes)
    if (n.code == ScnModified && (n.modificationType & QsciScintillaBase::SC_MOD_INSERTTEXT)) m = &n;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->position, 0);
  EXPECT_EQ(m->length, 6);
  EXPECT_EQ(m->linesAdded, 2);
  EXPECT_FALSE(m->ideChange);
  EXPECT_EQ(gadgets.back(), 5);
  EXPECT_NE(last(ScnSavePointLeft), nullptr);
  notes.clear();
  {
    ScintillaIdeChange guard;
    EXPECT_TRUE(InScintillaIdeChange());
    send(QsciScintillaBase::SCI_ADDTEXT, 1, reinterpret_cast<std::intptr_t>("c"));
  }
  EXPECT_FALSE(InScintillaIdeChange());
  ASSERT_NE(last(ScnModified), nullptr);
  EXPECT_TRUE(last(ScnModified)->ideChange);
}

TEST_F(ScintillaGadgetTest, CharAddedAndZoomAndSavePoint) {
  auto* w = static_cast<QsciScintillaBase*>(gadgetWidget(5));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(w->viewport(), &press);
  ASSERT_NE(last(ScnCharAdded), nullptr);
  EXPECT_EQ(last(ScnCharAdded)->ch, 'x');
  send(QsciScintillaBase::SCI_SETZOOM, 3);
  EXPECT_NE(last(ScnZoom), nullptr);
  send(QsciScintillaBase::SCI_SETSAVEPOINT);
  EXPECT_NE(last(ScnSavePointReached), nullptr);
}

TEST_F(ScintillaGadgetTest, RightClickRaisesTheGadgetEventAndNoMenu) {
  auto* w = static_cast<QsciScintillaBase*>(gadgetWidget(5));
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), w->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(w->viewport(), &e);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  QElapsedTimer t;
  t.start();
  bool seen = false;
  while (!seen && t.elapsed() < 2000) {
    int ev = WaitWindowEvent(100);
    if (ev == GadgetEvent && EventGadget() == 5 && EventType() == EventTypeRightClick) seen = true;
  }
  EXPECT_TRUE(seen);
}

}  // namespace
