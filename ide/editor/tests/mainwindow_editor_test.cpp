/*
 * Drives the source editor inside a real main window. Keys, clicks and commands are sent or
 * posted, come out of the window event queue, and take effect once the test dispatches them as the
 * main loop would. The open sources, the active source and the zoom are globals that the tests
 * read and set directly. Commands act on the gadget with the focus, so a test must activate the
 * window and let Qt process its events before it presses keys.
 */
#include "testsupport/main_window.h"
#include "ide.h"
#include "numbers.h"
#include "operations.h"
#include "qv.h"
#include "sourceeditor.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <Qsci/qsciscintillabase.h>

namespace tw::ide {
namespace {

class EditorInMainWindow : public MainWindowTest {
 protected:
  void SetUp() override {
    // The zoom outlives a test, so it is reset before the window and its editors are made.
    SharedZoom = 0;
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
  }
  // Takes events until the wanted one and dispatches it as the main loop does.
  bool dispatchUntil(int event, int menuOrType = -1) {
    QElapsedTimer t;
    t.start();
    // The short waits return 0 when nothing comes, so the limit of 3 seconds is checked even with
    // an empty queue.
    while (t.elapsed() < 3000) {
      const int e = qv::WaitWindowEvent(50);
      if (e == 0) continue;
      // A negative value accepts the event whatever its menu or type, while 0 is a real menu
      // number. The match is settled before the dispatch, while this event is still the current
      // one.
      const bool wanted = e == event && (menuOrType < 0 || (e == qv::MenuEvent ? qv::EventMenu() : qv::EventType()) == menuOrType);
      // Events that are not wanted are dispatched too, so the window's state keeps up with the
      // queue.
      DispatchEvent(*ide, e);
      if (wanted) return true;
    }
    return false;
  }
  // A source as the File menu's New makes it, without its tools.
  SourceFile* NewSource() {
    ide->services.files->NewSource("", 0);
    return ActiveSource;
  }
  static QString readFile(const QString& path) {
    QFile f(path);
    // An unreadable file gives an empty string, so a missing golden shows up as a failed
    // comparison.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
};

TEST_F(EditorInMainWindow, EverySourceEditorHasTheSameSetUp) {
  NewSource();
  NewSource();
  ASSERT_EQ(OpenSources.size(), 2u);
  const QString golden = QStringLiteral(TW_TESTDATA_DIR) + "/editor/sourceeditor.dump";
  const QString first = EditorOf(*OpenSources[0]).DumpSetup();
  // It is enough that the variable is set, whatever its value. The inner block closes the file
  // before the comparisons below read it back.
  if (qEnvironmentVariableIsSet("TW_UPDATE_GOLDEN")) {
    QFile f(golden);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(first.toUtf8());
  }
  EXPECT_EQ(first.toStdString(), readFile(golden).toStdString());
  EXPECT_EQ(EditorOf(*OpenSources[1]).DumpSetup().toStdString(), readFile(golden).toStdString());
}

TEST_F(EditorInMainWindow, ANewEditorStartsAtTheSharedZoom) {
  SharedZoom = 3;
  SourceFile* s = NewSource();
  EXPECT_EQ(EditorOf(*s).Zoom(), 3);
}

TEST_F(EditorInMainWindow, CommandZeroAddsASecondNewTabAndShowsItsEditor) {
  ide->NewSource();  // the start-up's new source
  SourceFile* first = ActiveSource;
  ASSERT_NE(first, nullptr);
  qv::PostEvent(qv::MenuEvent, WINDOW_Main, 0);
  ASSERT_TRUE(dispatchUntil(qv::MenuEvent, 0));
  ASSERT_EQ(OpenSources.size(), 2u);
  // The list owns the sources; this is a plain pointer into it.
  SourceFile* second = OpenSources[1].get();
  EXPECT_EQ(ActiveSource, second);
  EXPECT_NE(second->ID, first->ID);
  MainWindow& window = dynamic_cast<MainWindow&>(editorHost());
  TabBar& bar = window.tabBar();
  ASSERT_EQ(bar.ItemCount(), 2);
  EXPECT_EQ(bar.Items()[0]->Text, "<New>");
  EXPECT_EQ(bar.Items()[1]->Text, "<New>");
  EXPECT_EQ(bar.SelectedItem, bar.Items()[1].get());
  EXPECT_FALSE(qv::IsGadgetHidden(second->EditorGadget));
  EXPECT_TRUE(qv::IsGadgetHidden(first->EditorGadget));
  // The editor fills the source area below the tab bar.
  const int top = qv::GadgetHeight(GADGET_FilesPanel);
  // With a bar of height 0 the position checks below would hold even for an editor that covers the
  // bar.
  EXPECT_GT(top, 0);
  EXPECT_EQ(qv::GadgetX(second->EditorGadget), 0);
  EXPECT_EQ(qv::GadgetY(second->EditorGadget), top);
  EXPECT_EQ(qv::GadgetWidth(second->EditorGadget), qv::GadgetWidth(GADGET_SourceContainer));
  EXPECT_EQ(qv::GadgetHeight(second->EditorGadget), qv::GadgetHeight(GADGET_SourceContainer) - top);
  qv::SetActiveWindow(WINDOW_Main);
  // The focus change arrives through Qt's own events, so they must run before the focus is read.
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), qv::gadgetWidget(second->EditorGadget)) << "the new editor has the focus";
  // The tab bar's new item does the same.
  qv::PostEvent(qv::GadgetEvent, WINDOW_Main, GADGET_FilesPanel, TabBarEvent_NewItem, 0);
  ASSERT_TRUE(dispatchUntil(qv::GadgetEvent, TabBarEvent_NewItem));
  EXPECT_EQ(OpenSources.size(), 3u);
  EXPECT_EQ(bar.ItemCount(), 3);
}

TEST_F(EditorInMainWindow, EnterAndTabsActThroughTheirCommands) {
  SourceFile* s = NewSource();
  QWidget* w = qv::gadgetWidget(s->EditorGadget);
  // The window's commands act on the editor that has the focus.
  qv::SetActiveWindow(WINDOW_Main);
  QApplication::processEvents();
  ASSERT_EQ(qv::GetActiveGadget(), s->EditorGadget);
  SetEditorText("ab");
  // Between "a" and "b", so Return has to split the line.
  EditorOf(*s).GoToPosition(1);
  auto press = [&](int key, Qt::KeyboardModifiers m, const char* text) {
    QKeyEvent e(QEvent::KeyPress, key, m, text);
    QApplication::sendEvent(w, &e);
  };
  press(Qt::Key_Return, Qt::NoModifier, "\r");
  // The key press raises the command; the text changes when its menu event is dispatched.
  ASSERT_TRUE(dispatchUntil(qv::MenuEvent, 770));
  EXPECT_EQ(GetEditorText(), "a\r\nb");
  press(Qt::Key_Tab, Qt::NoModifier, "\t");
  ASSERT_TRUE(dispatchUntil(qv::MenuEvent, 771));
  // From column 0 of the new line the tab fills up to the next stop with two blanks.
  EXPECT_EQ(GetEditorText(), "a\r\n  b");
  press(Qt::Key_Backtab, Qt::ShiftModifier, "");
  ASSERT_TRUE(dispatchUntil(qv::MenuEvent, 772));
  EXPECT_EQ(GetEditorText(), "a\r\n  b");
  // Shift+Tab moves the caret and leaves the text alone: "a" and its break take 3 bytes, so the
  // line starts at 3, and the caret goes there from 5.
  EXPECT_EQ(EditorOf(*s).CurrentPosition(), 3) << "back to the tab stop";
  QApplication::clipboard()->setText("1\n2\n");
  Paste();
  // The text goes in at the caret, before the two blanks, and its LF breaks become the document's
  // CR LF.
  EXPECT_EQ(GetEditorText(), "a\r\n1\r\n2\r\n  b");
}

TEST_F(EditorInMainWindow, ARightClickRaisesTheEventAndNoMenu) {
  SourceFile* s = NewSource();
  auto* w = static_cast<QsciScintillaBase*>(qv::gadgetWidget(s->EditorGadget));
  QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 10), w->viewport()->mapToGlobal(QPoint(20, 10)));
  QApplication::sendEvent(w->viewport(), &e);
  // sendEvent returns after the handlers have run, so a menu opened by the click would already be
  // the active popup.
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  QElapsedTimer t;
  t.start();
  bool seen = false;
  // Events are taken but not dispatched here. One from another gadget or of another type leaves
  // seen false, and the wait goes on until the time is up.
  while (!seen && t.elapsed() < 2000)
    if (qv::WaitWindowEvent(50) == qv::GadgetEvent && qv::EventGadget() == s->EditorGadget)
      seen = qv::EventType() == qv::EventTypeRightClick;
  EXPECT_TRUE(seen);
}


}  // namespace
}  // namespace tw::ide
