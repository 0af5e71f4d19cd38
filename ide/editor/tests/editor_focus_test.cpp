// Focus cases on a real X server: while a source editor has the keyboard focus the main
// window carries Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+A for the IDE's edit commands.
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

class EditorFocus : public testing::Test {
 protected:
  void SetUp() override {
    OpenSources.clear();
    ActiveSource = nullptr;
    ide = std::make_unique<TarnwickIde>(1, argv);
    ide->InitKeywordTables();
    ide->prefs.IsWindowMaximized = 0;
    ide->prefs.Width = 700;
    ide->prefs.Height = 500;
    ASSERT_TRUE(ide->CreateMainGui());
    qv::HideWindow(WINDOW_Main, false);
    editorHost().ResizeMainWindow();
    ide->services.files->NewSource("", 0);
    ASSERT_TRUE(ActiveSource && ActiveSource->EditorGadget);
    // Mapped first: an X server without a window manager activates only a mapped window.
    settle();
    qv::SetActiveWindow(WINDOW_Main);
    settle();
  }
  void TearDown() override {
    ide->CloseMainWindow();
    ide.reset();
    qv::ResetAll();
  }
  static void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // The command a key runs on window 2, -1 for none.
  static int command(int key) { return qv::KeyboardShortcutItem(WINDOW_Main, key); }
  char name[9] = "Tarnwick";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<TarnwickIde> ide;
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
