// The compile window offscreen: its measured layout, the Details toggle, Abort, and the main
// window disabled while it is open.
#include "compilerui.h"

#include "catalog.h"
#include "numbers.h"
#include "qv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace tw::ide {
namespace {

// Every test starts with a main window holding one gadget, because the compile window's effect on
// it is part of what is checked. The session and the preferences are reached through functions and
// outlive a test, so SetUp puts them back to known values.
class CompilerWindow : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    qv::OpenWindow(WINDOW_Main, 100, 100, 800, 600, "main");
    qv::ButtonGadget(1, 5, 5, 80, 20, "in main");
    // LayoutFromMeasuredSizes switches this to 1, which would open a later test's window with the
    // details part already showing.
    buildPreferences().ShowCompilerProgress = 0;
    compilerSession().CompilerBusy = false;
    compilerSession().CompileAbortRequested = false;
  }
  void TearDown() override { qv::ResetAll(); }
  // Delivers a click on a gadget of the compile window to its handler.
  void Click(int gadget) {
    qv::PostEvent(qv::GadgetEvent, WINDOW_Compiler, gadget);
    int event;
    // Other events still in the queue are dropped until the posted click arrives. A return of 0
    // ends the loop as well, so a click that never comes fails the assertion below instead of
    // hanging the test.
    while ((event = qv::WaitWindowEvent(1000)) && !(event == qv::GadgetEvent && qv::EventGadget() == gadget)) {
    }
    // A failed ASSERT leaves only this helper, and the calling test carries on with its next line.
    ASSERT_EQ(event, qv::GadgetEvent);
    CompilerWindowEvents(event);
  }
  static void Save(const QString& name, const QString& dump) {
    // Kept beside the test's build for a person to read.
    QDir().mkpath(QString(TW_BINARY_DIR) + "/dumps");
    QFile f(QString(TW_BINARY_DIR) + "/dumps/" + name);
    // A file that can't be opened is passed over, so the dumps never decide whether a test passes.
    if (f.open(QIODevice::WriteOnly)) f.write(dump.toUtf8());
  }
};

TEST_F(CompilerWindow, LayoutFromMeasuredSizes) {
  OpenCompilerWindow();
  ASSERT_TRUE(qv::IsWindow(WINDOW_Compiler));
  EXPECT_TRUE(compilerSession().CompilerBusy);
  EXPECT_TRUE(qv::IsWindowDisabled(WINDOW_Main));
  EXPECT_TRUE(qv::IsWindowVisible(WINDOW_Compiler));
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Compiler), "Tarnwick");
  const QString compiling = Language("Compiler", "Compiling");
  EXPECT_EQ(qv::GetGadgetText(GADGET_Compiler_Text), compiling);
  ASSERT_EQ(qv::CountGadgetItems(GADGET_Compiler_List), 1);
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Compiler_List, 0), compiling);
  EXPECT_EQ(qv::GetGadgetState(GADGET_Compiler_Details), 0);
  EXPECT_EQ(qv::GetGadgetText(GADGET_Compiler_Abort), Language("Misc", "Abort"));

  // Text sizes differ between machines, so the checks below are relations to the measured width,
  // height and button size rather than fixed positions.
  const int W = qv::WindowWidth(WINDOW_Compiler);
  const int small = qv::WindowHeight(WINDOW_Compiler);
  const int aw = qv::GadgetWidth(GADGET_Compiler_Abort), bh = qv::GadgetHeight(GADGET_Compiler_Abort);
  EXPECT_GE(W, 400);
  EXPECT_GE(aw, 60);
  EXPECT_GE(bh, 20);
  EXPECT_GE(W, qv::GadgetWidth(GADGET_Compiler_Details) + qv::GadgetWidth(GADGET_Compiler_Text) + 40);
  EXPECT_EQ(qv::GadgetX(GADGET_Compiler_Text), 10);
  EXPECT_EQ(qv::GadgetX(GADGET_Compiler_Details), W - 20 - qv::GadgetWidth(GADGET_Compiler_Details));
  // With small = 60 and bh = 25, Details is 30 high, the list runs from 65 to 315, the progress
  // bar starts at 320, and the opened window is 60 + 25 + 265 = 350 high.
  EXPECT_EQ(qv::GadgetHeight(GADGET_Compiler_Details), small - 30);
  // The details part lies below the small window.
  EXPECT_EQ(qv::GadgetY(GADGET_Compiler_List), small + 5);
  EXPECT_EQ(qv::GadgetWidth(GADGET_Compiler_List), W - 10);
  EXPECT_EQ(qv::GadgetHeight(GADGET_Compiler_List), 250);
  EXPECT_EQ(qv::GadgetY(GADGET_Compiler_Progress), small + 260);
  EXPECT_EQ(qv::GadgetWidth(GADGET_Compiler_Progress), W - aw - 15);
  EXPECT_EQ(qv::GadgetX(GADGET_Compiler_Abort), W - aw - 5);
  EXPECT_EQ(qv::GetGadgetAttribute(GADGET_Compiler_Progress, qv::AttributeMaximum), 1000);
  Save("compiler-small.txt", qv::DumpWindow(WINDOW_Compiler));

  // Click only posts the event, so the toggle's new state has to be set first.
  qv::SetGadgetState(GADGET_Compiler_Details, 1);
  Click(GADGET_Compiler_Details);
  EXPECT_EQ(buildPreferences().ShowCompilerProgress, 1);
  EXPECT_EQ(qv::WindowHeight(WINDOW_Compiler), small + bh + 265);
  EXPECT_EQ(qv::WindowWidth(WINDOW_Compiler), W);
  Save("compiler-details.txt", qv::DumpWindow(WINDOW_Compiler));

  // Abort during a compile asks; the window stays until the compile ends.
  Click(GADGET_Compiler_Abort);
  EXPECT_TRUE(compilerSession().CompileAbortRequested);
  EXPECT_TRUE(qv::IsWindow(WINDOW_Compiler));
  // Closing ends the busy state and enables the main window again; the abort request alone did
  // neither.
  CloseCompilerWindow();
  EXPECT_FALSE(qv::IsWindow(WINDOW_Compiler));
  EXPECT_FALSE(compilerSession().CompilerBusy);
  EXPECT_FALSE(qv::IsWindowDisabled(WINDOW_Main));
}

TEST_F(CompilerWindow, DetailsRememberedAndAbortWithoutACompileCloses) {
  // Set before opening, since the window takes its first size and the toggle's state from the
  // preference.
  buildPreferences().ShowCompilerProgress = 1;
  OpenCompilerWindow();
  EXPECT_EQ(qv::GetGadgetState(GADGET_Compiler_Details), 1);
  const int large = qv::WindowHeight(WINDOW_Compiler);
  qv::SetGadgetState(GADGET_Compiler_Details, 0);
  Click(GADGET_Compiler_Details);
  EXPECT_EQ(buildPreferences().ShowCompilerProgress, 0);
  EXPECT_LT(qv::WindowHeight(WINDOW_Compiler), large);
  // An error without a position leaves the window open with the compile over.
  compilerSession().CompilerBusy = false;
  // With CompilerBusy false the same button closes the window at once, where during a compile it
  // only raises the request.
  Click(GADGET_Compiler_Abort);
  EXPECT_FALSE(qv::IsWindow(WINDOW_Compiler));
  EXPECT_FALSE(qv::IsWindowDisabled(WINDOW_Main));
}

TEST_F(CompilerWindow, ProgressAndLinesReachTheWindow) {
  OpenCompilerWindow();
  CompileOutput& out = ideCompileOutput();
  ASSERT_EQ(out.mode(), CompileOutput::Mode::Ide);
  out.setCompilerStatus("status text");
  out.setCompilerProgress(500);
  for (int i = 0; i < 40; ++i) out.addCompilerWindowLine("line " + QString::number(i));
  EXPECT_EQ(qv::GetGadgetText(GADGET_Compiler_Text), "status text");
  EXPECT_EQ(qv::GetGadgetState(GADGET_Compiler_Progress), 500);
  // The 40 added lines follow the "Compiling" entry that opening puts in the list, which makes 41.
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Compiler_List), 41);
  out.hideCompilerWindow();
  EXPECT_FALSE(qv::IsWindowVisible(WINDOW_Compiler));
  out.closeCompilerWindow();
  EXPECT_FALSE(qv::IsWindow(WINDOW_Compiler));
}

}  // namespace
}  // namespace tw::ide
