/*
 * Drives the editor gadget through its message call and through Qt key and mouse events, then
 * checks what comes back. Edits, typed characters, zoom and save point changes reach the callback
 * given when the gadget is made, while a right click arrives in the window event queue. A fixture
 * opens an invisible window with gadget 5 and records what its callback gets, so a test acts first
 * and searches the record afterwards. The longest test feeds the same steps to a plain
 * QsciScintillaBase and compares both reports as text.
 */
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

// The callback appends to both vectors at once, so one index in gadgets and notes means the same
// notification. It captures the fixture, so the gadget must not outlive it.
class ScintillaGadgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests use gadget 5 without
    // checking that it exists.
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
  // Searches from the newest notification back and gives null if none has the code. The pointer
  // goes into notes, so the next notification or a clear can leave it dangling.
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
  // Other modification types share this code, so the insert bit is tested too; the last match
  // wins.
  for (auto& n : notes)
    if (n.code == ScnModified && (n.modificationType & QsciScintillaBase::SC_MOD_INSERTTEXT)) m = &n;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->position, 0);
  EXPECT_EQ(m->length, 6);
  EXPECT_EQ(m->linesAdded, 2);
  EXPECT_FALSE(m->ideChange);
  EXPECT_EQ(gadgets.back(), 5);
  EXPECT_NE(last(ScnSavePointLeft), nullptr);
  // Ends the use of m, which points into this vector, and leaves only the guarded edit for last()
  // to find.
  notes.clear();
  {
    ScintillaIdeChange guard;
    EXPECT_TRUE(InScintillaIdeChange());
    send(QsciScintillaBase::SCI_ADDTEXT, 1, reinterpret_cast<std::intptr_t>("c"));
  }
  EXPECT_FALSE(InScintillaIdeChange());
  ASSERT_NE(last(ScnModified), nullptr);
  // The flag was stored when the notification came, so it still reads true after the guard has
  // gone.
  EXPECT_TRUE(last(ScnModified)->ideChange);
}

// The gadget reports text changes from its own notices; a bare component reports them itself.
// Both get the same edits, keys and undo steps, and report the same changes in the same order,
// each when the document already holds it.
TEST_F(ScintillaGadgetTest, TextChangesAreReportedAsTheComponentReportsThem) {
  using B = QsciScintillaBase;
  const int textBits = B::SC_MOD_INSERTTEXT | B::SC_MOD_DELETETEXT | B::SC_PERFORMED_USER | B::SC_PERFORMED_UNDO |
                       B::SC_PERFORMED_REDO;
  auto describe = [textBits](B* w, int code, int type, std::intptr_t position, const char* text, std::intptr_t length,
                             std::intptr_t lines) {
    if (code == ScnSavePointLeft) return QString("left");
    if (code == ScnSavePointReached) return QString("reached");
    if (code == ScnCharAdded) return QString("char");
    const QString bytes = QString::fromLatin1(QByteArray(text, qsizetype(length)).toHex(' '));
    return QString("type %1 at %2 lines %3 now %4 [").arg(type & textBits).arg(position).arg(lines).arg(
               w->SendScintilla(B::SCI_GETLENGTH)) + bytes + "]";
  };
  B bare;
  QStringList expected;
  QObject::connect(&bare, &B::SCN_MODIFIED, [&](int position, int type, const char* text, int length, int lines, int,
                                                int, int, int, int) {
    if (type & (B::SC_MOD_INSERTTEXT | B::SC_MOD_DELETETEXT))
      expected << describe(&bare, ScnModified, type, position, text, length, lines);
  });
  QObject::connect(&bare, &B::SCN_SAVEPOINTLEFT, [&] { expected << "left"; });
  QObject::connect(&bare, &B::SCN_SAVEPOINTREACHED, [&] { expected << "reached"; });
  QObject::connect(&bare, &B::SCN_CHARADDED, [&](int) { expected << "char"; });
  for (int mask : {int(B::SC_MOD_INSERTTEXT | B::SC_MOD_DELETETEXT), int(B::SC_MODEVENTMASKALL)}) {
    SCOPED_TRACE(mask);
    QStringList reported;
    ResetAll();
    ASSERT_TRUE(OpenWindow(1, 0, 0, 300, 200, "editor", WindowSystemMenu | WindowInvisible));
    UseGadgetList(1);
    ScintillaGadget(5, 0, 0, 300, 200, [&](int, const ScintillaNotification& n) {
      if (n.code == ScnModified && (n.modificationType & (B::SC_MOD_INSERTTEXT | B::SC_MOD_DELETETEXT)))
        reported << describe(static_cast<B*>(gadgetWidget(5)), n.code, n.modificationType, n.position, n.text, n.length,
                             n.linesAdded);
      else if (n.code == ScnSavePointLeft || n.code == ScnSavePointReached || n.code == ScnCharAdded)
        reported << describe(nullptr, n.code, 0, 0, nullptr, 0, 0);
    });
    auto* gadget = static_cast<B*>(gadgetWidget(5));
    send(B::SCI_SETMODEVENTMASK, std::uintptr_t(mask));
    EXPECT_EQ(send(B::SCI_GETMODEVENTMASK), mask);
    // The bare component lives through both passes. Clearing its text is itself undoable and
    // reported, so the undo buffer is emptied after it and the expected list last.
    bare.SendScintilla(B::SCI_CLEARALL);
    bare.SendScintilla(B::SCI_EMPTYUNDOBUFFER);
    bare.SendScintilla(B::SCI_SETSAVEPOINT);
    expected.clear();
    auto both = [&](unsigned m, std::uintptr_t w = 0, std::intptr_t l = 0) {
      bare.SendScintilla(m, static_cast<unsigned long>(w), static_cast<long>(l));
      send(m, w, l);
    };
    auto text = [](const char* t) { return reinterpret_cast<std::intptr_t>(t); };
    auto key = [&](int k, const QString& t = {}, Qt::KeyboardModifiers m = Qt::NoModifier) {
      for (B* w : {&bare, gadget}) {
        QKeyEvent press(QEvent::KeyPress, k, m, t);
        QApplication::sendEvent(w, &press);
      }
    };
    both(B::SCI_ADDTEXT, 6, text("a\r\nb\r\n"));
    key(Qt::Key_X, "x");
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    both(B::SCI_GOTOPOS, 1);
    // From here the text starts "ab"; the next steps make it "a\rb", "a\rq\nb" and, without the q,
    // "a\r\nb".
    key(Qt::Key_Delete);  // the CR LF pair as one
    both(B::SCI_INSERTTEXT, 1, text("\r"));
    both(B::SCI_INSERTTEXT, 2, text("q\n"));
    both(B::SCI_DELETERANGE, 2, 1);  // CR and LF join: a line less
    both(B::SCI_INSERTTEXT, 2, text("s"));  // and part again
    both(B::SCI_DELETERANGE, 2, 1);
    both(B::SCI_DELETERANGE, 2, 1);  // a lone CR still ends its line
    both(B::SCI_INSERTTEXT, 2, text("\n"));  // nor does a LF after it end another
    both(B::SCI_SETTARGETSTART, 0);
    both(B::SCI_SETTARGETEND, 1);
    both(B::SCI_REPLACETARGET, 2, text("zz"));
    // The group makes both edits one undo step: the text starts "1\r\n2zz", and the deletion takes
    // the "zz" at 4 and 5.
    both(B::SCI_BEGINUNDOACTION);
    both(B::SCI_INSERTTEXT, 0, text("1\r\n2"));
    both(B::SCI_DELETERANGE, 4, 2);
    both(B::SCI_ENDUNDOACTION);
    for (int i = 0; i < 3; ++i) both(B::SCI_UNDO);
    for (int i = 0; i < 2; ++i) both(B::SCI_REDO);
    both(B::SCI_SETSAVEPOINT);
    key(Qt::Key_Y, "y");
    // Undoing the y returns to the save point; the undo after it steps back past that point and
    // leaves it again.
    key(Qt::Key_Z, {}, Qt::ControlModifier);
    both(B::SCI_UNDO);
    both(B::SCI_SETTEXT, 0, text("new\r\ntext"));
    // Selects "new\r\n", so typing w has to delete five bytes before it inserts one, leaving
    // "wtext".
    both(B::SCI_SETSEL, 0, 5);
    key(Qt::Key_W, "w");
    QApplication::processEvents();
    EXPECT_EQ(bare.SendScintilla(B::SCI_GETLENGTH), gadget->SendScintilla(B::SCI_GETLENGTH));
    // Keeps two nearly empty lists from passing as equal.
    EXPECT_GT(expected.size(), 25);
    EXPECT_EQ(reported.join('\n').toStdString(), expected.join('\n').toStdString());
  }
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
  // sendEvent returns only after the event is handled, so a menu popped up by it would be active
  // by now.
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  QElapsedTimer t;
  t.start();
  bool seen = false;
  // Other events may be queued ahead of the click, so they are read and dropped until it comes or
  // two seconds pass.
  while (!seen && t.elapsed() < 2000) {
    int ev = WaitWindowEvent(100);
    if (ev == GadgetEvent && EventGadget() == 5 && EventType() == EventTypeRightClick) seen = true;
  }
  EXPECT_TRUE(seen);
}

}  // namespace
