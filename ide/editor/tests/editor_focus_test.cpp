// Focus cases on a real X server: while a source editor has the keyboard focus the main
// window carries Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+A for the IDE's edit commands.
#include "testsupport/main_window.h"
#include "ide.h"
#include "numbers.h"
#include "qv.h"
#include "shortcuts.h"
#include "sourceeditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

namespace tw::ide {
namespace {

class EditorFocus : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ide->services.files->NewSource("", 0);
    ASSERT_TRUE(ActiveSource && ActiveSource->EditorGadget);
    // Mapped first: an X server without a window manager activates only a mapped window.
    settle();
    qv::SetActiveWindow(WINDOW_Main);
    settle();
  }
  static void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // The command a key runs on window 2, -1 for none.
  static int command(int key) { return qv::KeyboardShortcutItem(WINDOW_Main, key); }
};

TEST_F(EditorFocus, FocusInAddsTheClipboardKeysAndFocusOutRemovesThem) {
  const int keys[] = {kControlKey | 'C', kControlKey | 'X', kControlKey | 'V', kControlKey | 'A'};
  const auto defaults = DefaultShortcuts();
  qv::SetActiveGadget(ActiveSource->EditorGadget);
  settle();
  qv::SetActiveGadget(GADGET_ErrorLog);
  settle();
  ASSERT_EQ(qv::GetActiveGadget(), GADGET_ErrorLog);
  for (int key : keys) EXPECT_EQ(command(key), -1) << std::hex << key;
  qv::SetActiveGadget(ActiveSource->EditorGadget);
  settle();
  ASSERT_EQ(qv::GetActiveGadget(), ActiveSource->EditorGadget);
  for (int key : keys) {
    const int entry = int(std::find(defaults.begin(), defaults.end(), key) - defaults.begin());
    EXPECT_EQ(command(key), entry) << std::hex << key;
  }
  qv::SetActiveGadget(GADGET_ErrorLog);
  settle();
  for (int key : keys) EXPECT_EQ(command(key), -1) << std::hex << key;
}

}  // namespace
}  // namespace tw::ide
