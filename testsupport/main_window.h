// The program's own main window for tests that drive it in their own process: 700 × 500,
// shown, no source open; a fresh one for each test. A fixture's SetUp calls this one first
// and stops when it failed.
#pragma once

#include "ide.h"
#include "numbers.h"
#include "qv.h"
#include "sourceeditor.h"
#include "sourcefile.h"

#include <gtest/gtest.h>

#include <memory>

namespace tw::ide {

class MainWindowTest : public testing::Test {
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
  }
  void TearDown() override {
    ide->CloseMainWindow();
    ide.reset();
    qv::ResetAll();
  }

  char name[9] = "Tarnwick";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<TarnwickIde> ide;
};

}  // namespace tw::ide
