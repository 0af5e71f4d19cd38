/*
 * Runs MainWindow and TarnwickIde against real Qt widgets and reads the results back through the
 * qv layer. The fixture builds the window from its own preferences, so a test sets any further
 * preference before it calls open(). Gadgets, windows and images are found by number rather than
 * through objects, which is why a TarnwickIde made in a test can write to the log of the fixture's
 * window. Events are handled only when a test fetches them itself.
 */
#include "ide.h"
#include "mainwindow.h"
#include "numbers.h"
#include "qv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSplitter>
#include <QTemporaryDir>
#include <QWidget>

namespace tw::ide {
namespace {

// TearDown runs before the members are destroyed, so ResetAll has already cleared the qv layer
// when the MainWindow goes away.
class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override { qv::InitApplication(); }
  void TearDown() override { qv::ResetAll(); }
  // The preferences are filled before MainWindow is constructed with them, and an unmaximized
  // window of 800 by 600 gives the same sizes on each run. The window is shown before the layout
  // is computed. A failed ASSERT here leaves open() but does not stop the test that called it.
  void open(int side = 0) {
    prefs.ToolsPanelSide = side;
    prefs.IsWindowMaximized = 0;
    prefs.Width = 800;
    prefs.Height = 600;
    window = std::make_unique<MainWindow>(prefs);
    ASSERT_TRUE(window->CreateMainGui("Tarnwick 6.40 (Linux - x64)"));
    qv::HideWindow(WINDOW_Main, false);
    window->ResizeMainWindow();
  }
  static QWidget* w(int gadget) { return qv::gadgetWidget(gadget); }
  // Null if the gadget is not a QSplitter.
  static QSplitter* splitter(int gadget) { return qobject_cast<QSplitter*>(w(gadget)); }
  Preferences prefs;
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, GadgetTree) {
  open();
  EXPECT_EQ(qv::GadgetKind(GADGET_SourceContainer), qv::Kind::Container);
  EXPECT_EQ(qv::GadgetKind(GADGET_FilesPanel), qv::Kind::Canvas);
  EXPECT_EQ(qv::GadgetKind(GADGET_ErrorLog), qv::Kind::ListView);
  EXPECT_EQ(qv::GadgetKind(GADGET_ToolsPanel), qv::Kind::Panel);
  EXPECT_EQ(w(GADGET_FilesPanel)->parentWidget(), w(GADGET_SourceContainer));
  EXPECT_EQ(splitter(GADGET_LogSplitter)->widget(0), w(GADGET_SourceContainer));
  EXPECT_EQ(splitter(GADGET_LogSplitter)->widget(1), w(GADGET_ErrorLog));
  EXPECT_EQ(splitter(GADGET_ToolsSplitter)->widget(0), w(GADGET_LogSplitter));
  EXPECT_EQ(splitter(GADGET_ToolsSplitter)->widget(1), w(GADGET_ToolsPanel));
  EXPECT_TRUE(qv::IsGadgetHidden(GADGET_LogDummy));
  EXPECT_TRUE(qv::IsGadgetHidden(GADGET_ToolsDummy));
  // The same minimum sizes that FakeParts clamps the log splitter to in the layout tests.
  EXPECT_EQ(qv::GetGadgetAttribute(GADGET_LogSplitter, qv::AttributeFirstMinimumSize), 80);
  EXPECT_EQ(qv::GetGadgetAttribute(GADGET_LogSplitter, qv::AttributeSecondMinimumSize), 20);
  // The outer splitter fills the area between the toolbar and the status bar.
  EXPECT_EQ(qv::GadgetY(GADGET_ToolsSplitter), qv::ToolBarHeight(0));
  EXPECT_EQ(qv::GadgetWidth(GADGET_ToolsSplitter), qv::WindowWidth(WINDOW_Main));
  EXPECT_EQ(qv::GadgetHeight(GADGET_ToolsSplitter),
            qv::WindowHeight(WINDOW_Main) - qv::ToolBarHeight(0) - qv::StatusBarHeight(0));
  EXPECT_EQ(qv::GadgetWidth(GADGET_FilesPanel), qv::GadgetWidth(GADGET_SourceContainer));
}

TEST_F(MainWindowTest, PanelOnTheLeftIsTheFirstPart) {
  open(1);
  EXPECT_EQ(splitter(GADGET_ToolsSplitter)->widget(0), w(GADGET_ToolsPanel));
  EXPECT_EQ(splitter(GADGET_ToolsSplitter)->widget(1), w(GADGET_LogSplitter));
}

// Repeats the layout tests' hide and show with QSplitter, where moving a gadget between slots also
// changes its parent widget.
TEST_F(MainWindowTest, HidingAndShowingTheLogInTheRealSplittersRestoresItsHeight) {
  open();
  MainWindowLayout& l = window->layout();
  window->setSplitterPosition(GADGET_LogSplitter, qv::GadgetHeight(GADGET_LogSplitter) - 150);
  // The rest compares against this height, so the test stops here if the splitter did not take the
  // position.
  ASSERT_EQ(l.currentErrorLogHeight(), 150);
  l.HideErrorLog();
  EXPECT_EQ(splitter(GADGET_ToolsSplitter)->widget(0), w(GADGET_SourceContainer));
  EXPECT_TRUE(qv::IsGadgetHidden(GADGET_LogSplitter));
  // Qt hides a widget when its parent changes, so the moved container has to end up shown again.
  EXPECT_FALSE(w(GADGET_SourceContainer)->isHidden());
  l.ShowErrorLog();
  EXPECT_EQ(splitter(GADGET_ToolsSplitter)->widget(0), w(GADGET_LogSplitter));
  EXPECT_EQ(splitter(GADGET_LogSplitter)->widget(0), w(GADGET_SourceContainer));
  EXPECT_EQ(l.currentErrorLogHeight(), 150);
  // Collapsed panel: the log splitter is placed on its own and keeps its height.
  l.CollapseToolsPanel();
  // The log splitter has left the tools splitter and is now its sibling, since a child of the
  // hidden splitter could not be seen.
  EXPECT_EQ(w(GADGET_LogSplitter)->parentWidget(), w(GADGET_ToolsSplitter)->parentWidget());
  EXPECT_FALSE(w(GADGET_LogSplitter)->isHidden());
  EXPECT_TRUE(qv::IsGadgetHidden(GADGET_ToolsSplitter));
  EXPECT_EQ(qv::GadgetWidth(GADGET_LogSplitter), qv::WindowWidth(WINDOW_Main));
  EXPECT_EQ(l.currentErrorLogHeight(), 150);
  // Hiding the log while the panel is collapsed leaves the source container as the outermost
  // content, so it takes the whole window width.
  l.HideErrorLog();
  EXPECT_EQ(qv::GadgetWidth(GADGET_SourceContainer), qv::WindowWidth(WINDOW_Main));
  l.ShowErrorLog();
  EXPECT_EQ(l.currentErrorLogHeight(), 150);
}

// The title is built up from its parts: the program name without the system, then the project once
// the active source is linked to one, then the file name without its folder.
TEST_F(MainWindowTest, TitleDropsTheSystemName) {
  open();
  window->UpdateMainWindowTitle();
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Main), "Tarnwick 6.40 (x64)");
  // The project's name shows while one of its files (or its information page) is active.
  window->projectName = "Game";
  SourceFile plain, member;
  // The frame only tests the link for null; the entry itself lives in the files module.
  alignas(ProjectFile*) char entry[64] = {};
  member.ProjectFile = reinterpret_cast<ProjectFile*>(entry);
  ActiveSource = &plain;
  window->UpdateMainWindowTitle();
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Main), "Tarnwick 6.40 (x64)");
  ActiveSource = &member;
  window->UpdateMainWindowTitle();
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Main), "Tarnwick 6.40 (x64) - Game");
  member.FileName = "/src/game/main.tw";
  window->UpdateMainWindowTitle();
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Main), "Tarnwick 6.40 (x64) - Game - main.tw");
  // ActiveSource is shared state and points at a local of this test, so it is cleared before that
  // local is gone.
  ActiveSource = nullptr;
}

// A positive time protects a message for that many milliseconds, and an untimed one (0) is dropped
// meanwhile. A negative time replaces even a protected message and ends the protection, so the
// next untimed text shows. A new timed message also replaces an untimed one.
TEST_F(MainWindowTest, TimedStatusMessagesAreNotReplacedByUntimedOnes) {
  open();
  window->ShowStatusMessage("compiling", 3000);
  window->ShowStatusMessage("caret", 0);
  EXPECT_EQ(qv::GetStatusBarText(0, 1), "compiling");
  window->ShowStatusMessage("permanent", -1);
  EXPECT_EQ(qv::GetStatusBarText(0, 1), "permanent");
  window->ShowStatusMessage("caret", 0);
  EXPECT_EQ(qv::GetStatusBarText(0, 1), "caret");
  window->ShowStatusMessage("timed", 1);
  EXPECT_EQ(qv::GetStatusBarText(0, 1), "timed");
}

// A negative third value leaves the bracketed part out; 0 is a real value and is shown.
TEST_F(MainWindowTest, CursorPositionInTheFirstField) {
  open();
  window->UpdateCursorPositionStatus(12, 5, -1);
  EXPECT_EQ(qv::GetStatusBarText(0, 0), "Line: 12   Column: 5");
  window->UpdateCursorPositionStatus(1, 1, 0);
  EXPECT_EQ(qv::GetStatusBarText(0, 0), "Line: 1   Column: 1 - [0]");
}

TEST_F(MainWindowTest, ErrorLogStartsWithTheWelcomeLine) {
  open();
  char name[] = "Tarnwick";
  // Laid out like the argv of main: writable strings and a closing null that the count of 1 leaves
  // out.
  char* argv[] = {name, nullptr};
  TarnwickIde ide(1, argv);
  ide.AddWelcomeLine();
  ASSERT_EQ(qv::CountGadgetItems(GADGET_ErrorLog), 1);
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_ErrorLog, 0), "Welcome aboard !");
}

// Thirty changes in a row must be merged into one update, so that adding many files does not lay
// out the bar thirty times.
TEST_F(MainWindowTest, TabBarChangesArriveAsOneUpdateEvent) {
  prefs.FilesPanelMultiline = 1;
  open();
  TabBar& bar = window->tabBar();
  // Empties the queue of what opening the window posted; otherwise those events would be counted
  // too.
  while (qv::WindowEvent() != qv::NoEvent) {
  }
  for (int i = 0; i < 30; ++i) bar.SetItem(-1, QStringLiteral("source%1.tw").arg(i), 0, i);
  int updates = 0, heightChanged = 0;
  for (int event; (event = qv::WindowEvent()) != qv::NoEvent;) {
    if (event != qv::GadgetEvent || qv::EventGadget() != GADGET_FilesPanel) continue;
    updates += qv::EventType() == TabBarEvent_Update;
    heightChanged += qv::EventType() == TabBarEvent_HeightChanged;
    // Passes each event on as the main loop would, so the window can react to the new height;
    // without this the gadget's height checked below would not follow the bar.
    window->TabBarGadgetEvent(qv::EventType(), qv::EventData());
  }
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(heightChanged, 1);
  // The multi-row bar grew to hold its rows, and the editors' area starts below it.
  EXPECT_GT(bar.RowCount, 1);
  EXPECT_EQ(qv::GadgetHeight(GADGET_FilesPanel), bar.RowCount * bar.TabHeight + 4);
}

TEST_F(MainWindowTest, TabBarDrawsItsTabsOnTheCanvas) {
  prefs.FilesPanelNewButton = 1;
  open();
  TabBar& bar = window->tabBar();
  for (const char* name : {"main.tw", "window.twi", "notes.tw"}) bar.SetItem(-1, name, 0, 0);
  bar.SelectItem(1);
  window->RedrawTabBar();
  ASSERT_TRUE(qv::StartDrawing(qv::CanvasOutput(GADGET_FilesPanel)));
  const TabBarEntry& first = *bar.Item(0);
  // The mask drops the top byte, so that colours are compared without their alpha.
  const std::uint32_t background = tabBarSettings().backgroundColor & 0xFFFFFF;
  // Samples one pixel inside the first tab and one near the right end, which three short tabs do
  // not reach. Both are read before StopDrawing, while the canvas is still the drawing target.
  const int inside = qv::Point(first.Rect.x + 2, first.Rect.y + 4) & 0xFFFFFF;
  const int beyond = qv::Point(qv::OutputWidth() - 3, 2) & 0xFFFFFF;
  qv::StopDrawing();
  EXPECT_NE(std::uint32_t(inside), background);
  EXPECT_EQ(std::uint32_t(beyond), background);
  // For a person to look at.
  qv::GrabWindow(WINDOW_Main, TW_BINARY_DIR "/ide-start-tab-bar.png");
}

TEST_F(MainWindowTest, ScreenReaderQuestionIsAskedOncePerPreferencesFile) {
  // Replaces the system query with a fixed value, so the result does not depend on the machine
  // running the test.
  class Ide : public TarnwickIde {
   public:
    using TarnwickIde::TarnwickIde;
    int active = 1;
    int IsScreenReaderActive() override { return active; }
  };
  char name[] = "Tarnwick";
  char* argv[] = {name, nullptr};
  QTemporaryDir dir;
  // Answer 6 is Yes and 7 is No. Without a screen reader no question appears, whatever answer
  // stands ready.
  struct Case {
    int active, answer;
    bool asked;
    int accessibility;
  };
  for (const Case c : {Case{1, 6, true, 1}, Case{1, 7, true, 0}, Case{0, 6, false, 0}}) {
    Ide ide(1, argv);
    ide.active = c.active;
    ide.commandLine.preferencesFile = dir.filePath("Tarnwick.prefs");
    // The cases share one path, and a file left by the case before would suppress the question.
    QFile::remove(ide.commandLine.preferencesFile);
    int questions = 0;
    // The responder refers to locals of this loop pass, so it is removed again at the end of the
    // pass.
    qv::SetResponder([&](const qv::RequesterCall& call) {
      questions += call.kind == qv::Requester::Message && call.flags == 4;
      return qv::RequesterAnswer{c.answer};
    });
    ide.AskForScreenReaderMode();
    EXPECT_EQ(questions, c.asked ? 1 : 0);
    EXPECT_EQ(ide.prefs.EnableAccessibility, c.accessibility);
    // The file is written for No as well as for Yes: its existence is what marks the question as
    // answered.
    EXPECT_EQ(QFile::exists(ide.commandLine.preferencesFile), c.asked);
    ide.AskForScreenReaderMode();  // never again for this file
    EXPECT_EQ(questions, c.asked ? 1 : 0);
    qv::SetResponder({});
  }
}

TEST_F(MainWindowTest, SplashScreenOpensOnceAndClosesOnce) {
  char name[] = "Tarnwick";
  char* argv[] = {name, nullptr};
  TarnwickIde ide(1, argv);
  ide.OpenSplashScreen();
  ASSERT_TRUE(qv::IsWindow(WINDOW_Startup));
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Startup), "Tarnwick loading...");
  EXPECT_EQ(qv::WindowWidth(WINDOW_Startup), 500);
  EXPECT_EQ(qv::WindowHeight(WINDOW_Startup), 200);
  EXPECT_EQ(qv::GadgetKind(GADGET_Startup_Image), qv::Kind::Image);
  EXPECT_TRUE(qv::IsStickyWindow(WINDOW_Startup));
  // The version text is drawn in grey right of the picture's left part.
  bool grey = false;
  // Scans the text's area and stops at the first pixel clearly darker than white. Searching an
  // area rather than one point keeps the test independent of the font's exact shapes.
  for (int y = 140; y < 180 && !grey; ++y)
    for (int x = 130; x < 500 && !grey; ++x) grey = (qv::PointOfImage(1, x, y) & 0xFFFFFF) < 0xA0A0A0;
  EXPECT_TRUE(grey);
  ide.CloseSplashScreen();
  EXPECT_FALSE(qv::IsWindow(WINDOW_Startup));
  EXPECT_FALSE(qv::IsImage(1));
  // Reopening shows that the second close is ignored: the window stays, and TearDown clears it.
  ide.OpenSplashScreen();
  ide.CloseSplashScreen();  // closed only once
  EXPECT_TRUE(qv::IsWindow(WINDOW_Startup));
}

}  // namespace
}  // namespace tw::ide
