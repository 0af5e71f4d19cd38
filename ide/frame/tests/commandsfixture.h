// A main window over recording services, for the command tests.
#pragma once
#include "fakeservices.h"
#include "mainwindow.h"
#include "numbers.h"
#include "qv.h"
#include "themeimages.h"

#include <gtest/gtest.h>

#include <QFile>

namespace tw::ide {

// Compares with a golden file; TW_UPDATE_GOLDEN=1 rewrites it for a reviewed diff.
inline void expectGolden(const QString& text, const char* name) {
  const QString path = QStringLiteral(TW_TESTDATA_DIR "/frame/commands/") + name;
  if (qEnvironmentVariableIsSet("TW_UPDATE_GOLDEN")) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  EXPECT_EQ(text.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << name;
}

class Commands : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    LoadThemeImages();
  }
  void TearDown() override {
    window.reset();
    qv::ResetAll();
  }
  void open() {
    prefs.IsWindowMaximized = 0;
    prefs.Width = 800;
    prefs.Height = 600;
    window = std::make_unique<MainWindow>(prefs, &services);
    ASSERT_TRUE(window->CreateMainGui("Tarnwick 4.00 (Linux - x64)"));
    qv::HideWindow(WINDOW_Main, false);
    qv::SetActiveWindow(WINDOW_Main);
    drain();
  }
  // Events the window raised so far, dropped.
  static void drain() {
    while (qv::WindowEvent()) {
    }
  }
  static QString menu(int number) { return qv::DumpMenu(number).join('\n') + '\n'; }
  Preferences prefs;
  FakeServices services;
  std::unique_ptr<MainWindow> window;
};

}  // namespace tw::ide
