// The built-in descriptions opened offscreen with the window layer's own measurements: their
// gadgets and texts, their shortcuts, and the place a closing dialog remembers.
#include "dialogtesting.h"

#include "numbers.h"

#include <QRegularExpression>
#include <QWidget>
#include <algorithm>
#include <set>

namespace tw::ide {
namespace {

// Holds the one open dialog of a test. TearDown closes it if the test has not, also after a failed
// ASSERT, and only then resets the window layer.
class BuiltinDialog : public ::testing::Test {
 protected:
  void SetUp() override { qv::InitApplication(); }
  void TearDown() override {
    if (dialog) CloseDialog(dialog, nullptr);
    qv::ResetAll();
  }
  // The gadget numbers of the window's dump.
  static std::set<int> numbers(const QString& dump) {
    std::set<int> out;
    // Takes the number after the gadget's kind, so "  checkbox 536 " gives 536. Gadget lines are
    // indented; the window's own line begins at the margin and is not counted.
    static const QRegularExpression line("^\\s+\\w+ (\\d+) ", QRegularExpression::MultilineOption);
    for (auto m = line.globalMatch(dump); m.hasNext();) out.insert(m.next().captured(1).toInt());
    return out;
  }
  std::unique_ptr<DialogWindow> dialog;
};

TEST_F(BuiltinDialog, FindWindowHoldsItsGadgetsAndTexts) {
  dialog = OpenDialogWindow(1, 0, nullptr);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->Window(), WINDOW_Find);
  const QString dump = qv::DumpWindow(WINDOW_Find);
  const std::set<int> found = numbers(dump);
  // Relies on the constants from FindWord to Close being consecutive: 534 to 547, fourteen
  // gadgets. With the label and the container that makes the 16 expected below.
  for (int n = GADGET_Find_FindWord; n <= GADGET_Find_Close; ++n) EXPECT_TRUE(found.count(n)) << n << "\n" << dump.toStdString();
  // The label and the options' container have numbers of the layer's own.
  EXPECT_EQ(found.size(), 16u) << dump.toStdString();
  // The label has no fixed number to look up, so it is found by its kind and text.
  EXPECT_TRUE(dump.contains("  text ") && dump.contains("\"Search for: \"")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("  container ")) << dump.toStdString();
  EXPECT_TRUE(dump.contains("checkbox 536 ") && dump.contains("\"Replace with: \"")) << dump.toStdString();
  EXPECT_TRUE(dump.startsWith("window 7 \"Find/Replace\" ")) << dump.toStdString();
  // Sizes come from measuring texts and differ with the font, so only the lower bound is fixed.
  EXPECT_GE(qv::WindowWidth(WINDOW_Find), 550);
  EXPECT_TRUE(qv::IsWindowVisible(WINDOW_Find));
}

// The shortcuts raise the menu event of the gadget they stand for.
TEST_F(BuiltinDialog, FindShortcutsActAsTheirButtons) {
  dialog = OpenDialogWindow(1, 0, nullptr);
  ASSERT_TRUE(dialog);
  qv::SetActiveWindow(WINDOW_Find);
  qv::SetActiveGadget(GADGET_Find_FindWord);
  // Escape is 27 and Return is 13. Nothing here acts on the Close event, so the window is still
  // open for the second key.
  for (auto [key, gadget] : {std::pair{27, int(GADGET_Find_Close)}, std::pair{13, int(GADGET_Find_FindNext)}}) {
    // Events left from opening, or from the previous key, are dropped so that the menu event found
    // below belongs to this key.
    while (qv::WindowEvent()) {
    }
    qv::SendKey(WINDOW_Find, key);
    int event = 0;
    // Other events may come before the menu event and are skipped. An empty queue gives 0, which
    // ends the loop and fails the check.
    while ((event = qv::WindowEvent()) && event != qv::MenuEvent) {
    }
    EXPECT_EQ(event, qv::MenuEvent) << key;
    EXPECT_EQ(qv::EventWindow(), WINDOW_Find);
    EXPECT_EQ(qv::EventMenu(), gadget);
  }
}

TEST_F(BuiltinDialog, CloseFillsTheGeometryRecord) {
  WindowGeometry g;
  dialog = OpenDialogWindow(1, 0, &g);
  ASSERT_TRUE(dialog);
  // Ignore leaves width and height as they are, so only the position changes.
  qv::ResizeWindow(WINDOW_Find, 40, 60, qv::Ignore, qv::Ignore);
  // The size has to be read before the close, after which the window no longer exists.
  const int w = qv::WindowWidth(WINDOW_Find), h = qv::WindowHeight(WINDOW_Find);
  CloseDialog(dialog, &g);
  EXPECT_FALSE(qv::IsWindow(WINDOW_Find));
  EXPECT_EQ(g.x, 40);
  EXPECT_EQ(g.y, 60);
  EXPECT_EQ(g.width, w);
  EXPECT_EQ(g.height, h);
  EXPECT_EQ(g.IsMaximized, 0);
  // Opened again from the record, it comes back to the same place.
  dialog = OpenDialogWindow(1, 0, &g);
  EXPECT_EQ(qv::WindowX(WINDOW_Find), 40);
  EXPECT_EQ(qv::WindowY(WINDOW_Find), 60);
}

// What one description must produce: its window number, the gadgets it has to hold at least, and
// whether the window is visible right after opening.
struct Described {
  int description, window;
  std::vector<int> gadgets;
  bool visible;
};

// Plain numbers are used here instead of the named constants, so a renumbered constant shows up as
// a failure.
const Described kDescribed[] = {
    {1, 7, {534, 535, 536, 537, 538, 539, 540, 541, 542, 543, 544, 545, 546, 547}, true},
    {2, 12, {586, 587, 588, 589, 590, 591, 592, 593, 594, 595, 596, 597, 598}, false},
    {3, 13, {599, 601, 602}, true},
    {4, 25, {847, 848, 849, 850, 851, 852, 853, 854, 855, 856, 857, 858, 859, 860, 861, 862, 863, 864, 865}, false},
    {5, 6, {531, 532, 533}, true},
    {8, 3, {742, 743, 744}, false},
    {10, 17, {757, 758, 759, 760, 761, 762}, false},
    {14, 26, {527, 528, 529, 530}, true},
    {15, 27, {866, 867, 868, 869, 870, 871, 872}, true},
    {16, 28, {873}, false},
    {17, 29, {874, 875, 876, 877}, false},
};

TEST_F(BuiltinDialog, EachDescriptionOpensWithItsGadgets) {
  for (const Described& d : kDescribed) {
    dialog = OpenDialogWindow(d.description, 0, nullptr);
    ASSERT_TRUE(dialog) << d.description;
    EXPECT_EQ(dialog->Window(), d.window);
    const std::set<int> found = numbers(qv::DumpWindow(d.window));
    for (int g : d.gadgets) EXPECT_TRUE(found.count(g)) << d.description << " " << g;
    EXPECT_EQ(qv::IsWindowVisible(d.window), d.visible) << d.description;
    // Closed in each pass, so the next description starts with no dialog open.
    CloseDialog(dialog, nullptr);
  }
  // A number without a description gives an empty pointer and no window.
  EXPECT_FALSE(OpenDialogWindow(21, 0, nullptr));
}

// Go to line: two equally wide buttons under the field; the results window is resizable and
// gives its growth to the list.
TEST_F(BuiltinDialog, GotoButtonsShareTheWidthAndResultsListTakesTheGrowth) {
  // The field and the buttons are compared with each other instead of with fixed positions, which
  // depend on the font.
  dialog = OpenDialogWindow(5, 0, nullptr);
  ASSERT_TRUE(dialog);
  EXPECT_GE(qv::WindowWidth(WINDOW_Goto), 230);
  EXPECT_EQ(qv::GadgetWidth(GADGET_Goto_Ok), qv::GadgetWidth(GADGET_Goto_Cancel));
  EXPECT_GT(qv::GadgetY(GADGET_Goto_Ok), qv::GadgetY(GADGET_Goto_Line));
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Goto, 13), GADGET_Goto_Ok);
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Goto, 27), GADGET_Goto_Cancel);
  CloseDialog(dialog, nullptr);

  dialog = OpenDialogWindow(3, 0, nullptr);
  ASSERT_TRUE(dialog);
  EXPECT_GE(qv::WindowWidth(WINDOW_GrepOutput), 480);
  EXPECT_GE(qv::WindowHeight(WINDOW_GrepOutput), 400);
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_GrepOutput, 27), GADGET_GrepOutput_Close);
  // The starting sizes are noted first, because the checks after the resize are about differences.
  const int w = qv::WindowWidth(WINDOW_GrepOutput), h = qv::WindowHeight(WINDOW_GrepOutput);
  const int lw = qv::GadgetWidth(GADGET_GrepOutput_List), lh = qv::GadgetHeight(GADGET_GrepOutput_List);
  const int clearWidth = qv::GadgetWidth(GADGET_GrepOutput_Clear);
  EXPECT_GE(clearWidth, 80);
  // Lays out the gadgets in a larger area without touching the window. With 40 more in width and
  // 30 more in height the list must grow by exactly that, while the Clear button keeps its width.
  dialog->Root()->Resize(0, 0, w + 40, h + 30);
  EXPECT_EQ(qv::GadgetWidth(GADGET_GrepOutput_List), lw + 40);
  EXPECT_EQ(qv::GadgetHeight(GADGET_GrepOutput_List), lh + 30);
  EXPECT_EQ(qv::GadgetWidth(GADGET_GrepOutput_Clear), clearWidth);
  CloseDialog(dialog, nullptr);

  dialog = OpenDialogWindow(2, 0, nullptr);
  ASSERT_TRUE(dialog);
  EXPECT_GE(qv::WindowWidth(WINDOW_Grep), 580);
  // The two small buttons next to the fields have a minimum width, whatever their text measures.
  EXPECT_GE(qv::GadgetWidth(GADGET_Grep_SelectDirectory), 30);
  EXPECT_GE(qv::GadgetWidth(GADGET_Grep_UseCurrentDirectory), 25);
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Grep, 13), GADGET_Grep_Find);
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Grep, 27), GADGET_Grep_Cancel);
}

TEST_F(BuiltinDialog, FileMonitorIsTitledQuorvelWithoutCloseButton) {
  dialog = OpenDialogWindow(14, 0, nullptr);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_FileMonitor), "Quorvel");
  EXPECT_GE(qv::WindowWidth(WINDOW_FileMonitor), 400);
  EXPECT_GE(qv::WindowHeight(WINDOW_FileMonitor), 130);
  // The window has no close button, so the Escape shortcut checked below is what leads to Cancel
  // from the keyboard.
  EXPECT_FALSE(qv::windowWidget(WINDOW_FileMonitor)->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_FileMonitor, 27), GADGET_FileMonitor_Cancel);
}

// The About editor takes every pixel of extra height; the logo and the button keep theirs.
TEST_F(BuiltinDialog, AboutGivesExtraHeightToTheEditor) {
  dialog = OpenDialogWindow(8, 0, nullptr);
  ASSERT_TRUE(dialog);
  const int w = qv::WindowWidth(WINDOW_About), h = qv::WindowHeight(WINDOW_About);
  EXPECT_EQ(h, 400);
  const int editor = qv::GadgetHeight(GADGET_About_Editor), okY = qv::GadgetY(GADGET_About_Ok);
  const int imageHeight = qv::GadgetHeight(GADGET_About_Image), okHeight = qv::GadgetHeight(GADGET_About_Ok);
  // Only the height changes. The editor takes all 100, so the Ok button below it moves down by 100
  // and neither the image nor the button gets taller.
  dialog->Root()->Resize(0, 0, w, h + 100);
  EXPECT_EQ(qv::GadgetHeight(GADGET_About_Editor), editor + 100);
  EXPECT_EQ(qv::GadgetY(GADGET_About_Ok), okY + 100);
  EXPECT_EQ(qv::GadgetHeight(GADGET_About_Image), imageHeight);
  EXPECT_EQ(qv::GadgetHeight(GADGET_About_Ok), okHeight);
  EXPECT_GE(qv::GadgetWidth(GADGET_About_Ok), 120);
}

TEST_F(BuiltinDialog, UpdatesLinksTakeTheirColour) {
  dialog = OpenDialogWindow(17, 0, nullptr);
  ASSERT_TRUE(dialog);
  // Compared with the catalog's entry instead of a fixed text, so rewording the catalog does not
  // break the test.
  EXPECT_EQ(qv::GetGadgetText(GADGET_Updates_Website), Language("Updates", "VisitWebSite"));
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Updates), Language("Updates", "Title"));
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Updates, 13), GADGET_Updates_Ok);
  // Ok is the button for both keys here: Escape and Return raise the same event.
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Updates, 27), GADGET_Updates_Ok);
}


// The build window, the two compiler options layouts and the create-app window: every gadget
// their owners fill, and the shortcuts of each as the button they stand for.
TEST_F(BuiltinDialog, BuildAndCompilerOptionsLayoutsHoldTheirGadgets) {
  // Gadgets must exist, absent ones must not, and hidden ones must exist without being shown. A
  // gadget can therefore be in both the first and the third list, as the Optimizer is.
  struct Case {
    int description, window;
    std::vector<int> gadgets, absent, hidden;
    std::vector<std::pair<int, int>> shortcuts;  // key, gadget
  };
  std::vector<int> options;
  // Collects what both compiler options layouts share by walking the constants in order. Purifier
  // and the range from SelectDebugger to WarningMode are left out altogether; the output file
  // gadgets are skipped here and added for the project layout only. A constant added inside the
  // range is expected in both layouts at once.
  for (int g = GADGET_Option_UseMainFile; g <= GADGET_Option_ConstantLine; ++g)
    if (g != GADGET_Option_Purifier && (g < GADGET_Option_SelectDebugger || g > GADGET_Option_WarningMode) &&
        (g < GADGET_Option_OutputFileLabel || g > GADGET_Option_SelectOutputFile))
      options.push_back(g);
  // These four lie outside the range walked above and are added by hand.
  for (int g : {GADGET_Option_ToolsList, GADGET_Option_Ok, GADGET_Option_Cancel, GADGET_Option_Panel}) options.push_back(g);
  std::vector<int> targets;
  for (int g = GADGET_Option_AddTarget; g <= GADGET_Option_TargetEnabled; ++g) targets.push_back(g);
  targets.push_back(GADGET_Option_OpenProject);
  std::vector<int> project = options, source = options;
  // erase() needs a valid position; UseMainFile is in the list because the loop above starts with
  // it.
  project.erase(std::find(project.begin(), project.end(), int(GADGET_Option_UseMainFile)));
  project.insert(project.end(), targets.begin(), targets.end());
  for (int g : {GADGET_Option_OutputFileLabel, GADGET_Option_OutputFile, GADGET_Option_SelectOutputFile}) project.push_back(g);
  // Whatever the project layout adds, the source layout must lack, so a gadget that ends up in the
  // wrong layout fails in one of the two cases.
  std::vector<int> sourceAbsent = targets;
  for (int g : {GADGET_Option_OutputFileLabel, GADGET_Option_OutputFile, GADGET_Option_SelectOutputFile}) sourceAbsent.push_back(g);
  std::vector<int> build;
  for (int g = GADGET_Build_Targets; g <= GADGET_Build_Close; ++g) build.push_back(g);
  std::vector<int> createApp;
  // The range runs from the web app's name to the Cancel button shared by the window. CheckInstall
  // is left out here and listed as absent in the table.
  for (int g = GADGET_WebApp_Name; g <= GADGET_App_Cancel; ++g)
    if (g != GADGET_AndroidApp_CheckInstall) createApp.push_back(g);
  const Case cases[] = {
      {13, WINDOW_Build, build, {}, {GADGET_Build_DoneContainer}, {{27, GADGET_Build_Close}}},
      {18, WINDOW_CreateApp, createApp, {GADGET_AndroidApp_CheckInstall}, {}, {{13, GADGET_App_Create}, {27, GADGET_App_Cancel}}},
      {19, WINDOW_Option, source, sourceAbsent, {GADGET_Option_Optimizer}, {{13, GADGET_Option_Ok}, {27, GADGET_Option_Cancel}}},
      {20, WINDOW_Option, project, {GADGET_Option_UseMainFile}, {GADGET_Option_Optimizer},
       {{13, GADGET_Option_Ok}, {27, GADGET_Option_Cancel}}},
  };
  for (const Case& c : cases) {
    dialog = OpenDialogWindow(c.description, 0, nullptr);
    ASSERT_TRUE(dialog) << c.description;
    EXPECT_EQ(dialog->Window(), c.window);
    const QString dump = qv::DumpWindow(c.window);
    const std::set<int> found = numbers(dump);
    for (int g : c.gadgets) EXPECT_TRUE(found.count(g)) << c.description << " " << g << "\n" << dump.toStdString();
    for (int g : c.absent) EXPECT_FALSE(found.count(g)) << c.description << " " << g;
    // isVisibleTo asks whether the gadget would show if its window did, so the answer also holds
    // while the window itself is hidden. IsGadget comes first, so a missing gadget fails the check
    // before its widget is used.
    for (int g : c.hidden) EXPECT_TRUE(qv::IsGadget(g) && !qv::gadgetWidget(g)->isVisibleTo(qv::gadgetWidget(g)->window()))
        << c.description << " " << g;
    for (auto [key, gadget] : c.shortcuts) EXPECT_EQ(qv::KeyboardShortcutItem(c.window, key), gadget) << c.description;
    // Descriptions 19 and 20 both use WINDOW_Option, so the first has to be closed before the
    // second opens.
    CloseDialog(dialog, nullptr);
  }
}

}  // namespace
}  // namespace tw::ide
