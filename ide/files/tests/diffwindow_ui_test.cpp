// The compare window and dialog over the program's own main window: two files, a source
// against its file, two folders; message boxes answer through the window layer's responder.
#include "testsupport/main_window.h"
#include "catalog.h"
#include "diffdialog.h"
#include "ide.h"
#include "numbers.h"
#include "qv.h"
#include "scintilla.h"
#include "sourceeditor.h"
#include "sourceservice.h"
#include "startup.h"
#include "testsupport/files.h"
#include "themeimages.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

std::string Fixture(const std::string& name) { return TW_COMPARE_FIXTURES "/" + name; }

class CompareWindow : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    qv::SetResponder([this](const qv::RequesterCall& call) {
      asked << call.text;
      qv::RequesterAnswer a;
      a.result = answer;
      return a;
    });
  }
  void TearDown() override {
    qv::SetResponder({});
    MainWindowTest::TearDown();
  }
  SourceFilesService& service() { return dynamic_cast<SourceFilesService&>(*ide->services.files); }
  DiffCompare& diff() { return service().diff; }
  std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  QString qpath(const std::string& name) const { return QString::fromStdString(path(name)); }
  void dispatchAll() {
    for (int e; (e = qv::WaitWindowEvent(20)) != 0;) DispatchEvent(*ide, e);
  }
  void command(int window, int item) {
    qv::PostEvent(qv::MenuEvent, window, item);
    dispatchAll();
  }
  std::string side(int gadget) { return diff().window.DumpDiffSide(gadget).toStdString(); }
  int caretLine(int gadget) {
    ScintillaEditor e(gadget);
    return e.LineFromPosition(e.CurrentPosition());
  }
  // The lines of a side's dump that carry a marker.
  std::string marked(int gadget) {
    std::string out;
    for (const QString& line : diff().window.DumpDiffSide(gadget).split('\n'))
      if (!line.contains(" [] ") && !line.isEmpty()) out += line.toStdString() + "\n";
    return out;
  }
  void golden(const std::string& name, const std::string& text) {
    if (std::getenv("TW_UPDATE_GOLDEN")) writeBytes(Fixture(name), text);
    EXPECT_EQ(text, readBytes(Fixture(name))) << name;
  }

  QTemporaryDir dir;
  QStringList asked;
  int answer = 6;
};

// Two files: the window, each side's lines with their markers and numbers, and the caret on
// the first difference as the fourth visible line.
TEST_F(CompareWindow, TwoFilesShowTheirDifferencesFromTheFirstOne) {
  const QString a = QString::fromStdString(Fixture("left.tw")), b = QString::fromStdString(Fixture("right.tw"));
  ASSERT_EQ(diff().CompareFiles(a, b, false, 0), 1);
  dispatchAll();
  ASSERT_TRUE(qv::IsWindow(WINDOW_Diff));
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Diff), Language("Diff", "Title"));
  QString window = qv::DumpWindow(WINDOW_Diff);
  window.replace(QString::fromStdString(TW_COMPARE_FIXTURES), "FIXTURES");
  std::string all = window.toStdString();
  for (const QString& line : qv::DumpToolBar(kDiffToolbar)) all += "toolbar " + line.toStdString() + "\n";
  golden("two-files.window", all);
  golden("two-files.left", side(GADGET_Diff_File1));
  golden("two-files.right", side(GADGET_Diff_File2));
  const int first = ScintillaEditor(GADGET_Diff_File1).NextMarkerLine(0, 1u << kDiffJumpMarker);
  ASSERT_GT(first, 3);
  for (int g : {int(GADGET_Diff_File1), int(GADGET_Diff_File2)}) {
    EXPECT_EQ(caretLine(g), first) << g;
    EXPECT_EQ(ScintillaEditor(g).FirstVisibleLine(), first - 3) << g;
  }
  // Next and previous go from difference to difference, and stop at the ends.
  std::vector<int> jumps;
  for (int l = ScintillaEditor(GADGET_Diff_File1).NextMarkerLine(0, 1u << kDiffJumpMarker); l >= 0;
       l = ScintillaEditor(GADGET_Diff_File1).NextMarkerLine(l + 1, 1u << kDiffJumpMarker))
    jumps.push_back(l);
  ASSERT_GE(jumps.size(), 3u);
  qv::SetActiveGadget(GADGET_Diff_File1);
  for (std::size_t i = 1; i < jumps.size(); ++i) {
    command(WINDOW_Diff, kDiffDown);
    EXPECT_EQ(caretLine(GADGET_Diff_File1), jumps[i]);
  }
  command(WINDOW_Diff, kDiffDown);
  EXPECT_EQ(caretLine(GADGET_Diff_File1), jumps.back());
  command(WINDOW_Diff, kDiffUp);
  EXPECT_EQ(caretLine(GADGET_Diff_File1), jumps[jumps.size() - 2]);
  EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CompareWindow, EqualFilesShowNoMarkerAndNextDoesNothing) {
  writeBytes(path("a.tw"), "a\nb\nc\n");
  writeBytes(path("b.tw"), "a\nb\nc\n");
  ASSERT_EQ(diff().CompareFiles(qpath("a.tw"), qpath("b.tw"), false, 0), 1);
  dispatchAll();
  EXPECT_EQ(marked(GADGET_Diff_File1), "");
  EXPECT_EQ(marked(GADGET_Diff_File2), "");
  qv::SetActiveGadget(GADGET_Diff_File1);
  command(WINDOW_Diff, kDiffDown);
  EXPECT_EQ(caretLine(GADGET_Diff_File1), 0);
  // The titles are the two file names.
  EXPECT_EQ(qv::GetGadgetText(GADGET_Diff_Title1), qpath("a.tw"));
  EXPECT_EQ(qv::GetGadgetText(GADGET_Diff_Title2), qpath("b.tw"));
}

// One side scrolled, zoomed or panned takes the other along; swap exchanges sides and kinds;
// vertical puts one side above the other.
TEST_F(CompareWindow, SidesMoveTogetherSwapAndTurn) {
  std::string a, b;
  for (int i = 0; i < 200; ++i) a += "line " + std::to_string(i) + " " + std::string(200, 'x') + "\n";
  b = a + "added\n";
  writeBytes(path("a.tw"), a);
  writeBytes(path("b.tw"), b);
  ASSERT_EQ(diff().CompareFiles(qpath("a.tw"), qpath("b.tw"), false, 0), 1);
  dispatchAll();
  ScintillaEditor left(GADGET_Diff_File1), right(GADGET_Diff_File2);
  EXPECT_EQ(caretLine(GADGET_Diff_File2), 200);
  left.LineScroll(0, -left.FirstVisibleLine() + 40);
  dispatchAll();
  EXPECT_EQ(right.FirstVisibleLine(), 40);
  right.SetZoom(3);
  dispatchAll();
  EXPECT_EQ(left.Zoom(), 3);
  left.SetXOffset(120);
  dispatchAll();
  EXPECT_EQ(right.XOffset(), 120);

  EXPECT_EQ(marked(GADGET_Diff_File2), "200 [2,7,10] 201 \"added\\n\"\n");
  EXPECT_EQ(marked(GADGET_Diff_File1), "200 [0,5,10] - \"\\r\\n\"\n");
  command(WINDOW_Diff, kDiffSwap);
  EXPECT_EQ(qv::GetGadgetText(GADGET_Diff_Title1), qpath("b.tw"));
  EXPECT_EQ(qv::GetGadgetText(GADGET_Diff_Title2), qpath("a.tw"));
  EXPECT_EQ(marked(GADGET_Diff_File1), "200 [3,8,10] 201 \"added\\n\"\n");
  EXPECT_EQ(marked(GADGET_Diff_File2), "200 [0,5,10] - \"\\r\\n\"\n");

  EXPECT_EQ(qv::GadgetY(GADGET_Diff_Container1), qv::GadgetY(GADGET_Diff_Container2));
  command(WINDOW_Diff, kDiffVertical);
  EXPECT_EQ(qv::GadgetX(GADGET_Diff_Container1), qv::GadgetX(GADGET_Diff_Container2));
  EXPECT_GT(qv::GadgetY(GADGET_Diff_Container2), qv::GadgetY(GADGET_Diff_Container1));
  EXPECT_EQ(ide->prefs.DiffVertical, 1);
  EXPECT_GE(qv::GadgetHeight(GADGET_Diff_File2), 40);
}

// With Recurse: the rows in path order with state, dates, image and colour, the first changed
// one selected; Return on a modified row shows its two files below the list.
TEST_F(CompareWindow, FoldersListTheirFilesAndOpenAModifiedOne) {
  const std::string one = path("one"), two = path("two");
  std::filesystem::create_directories(one + "/sub");
  std::filesystem::create_directories(two + "/sub");
  writeBytes(one + "/same.tw", "x\n");
  writeBytes(two + "/same.tw", "x\n");
  writeBytes(one + "/mod.tw", "a\nb\n");
  writeBytes(two + "/mod.tw", "a\nc\n");
  writeBytes(one + "/only1.tw", "1\n");
  writeBytes(two + "/only2.tw", "2\n");
  writeBytes(one + "/sub/s.tw", "s\n");
  writeBytes(two + "/sub/s.tw", "s\n");
  for (const char* f : {"/same.tw", "/mod.tw", "/only1.tw", "/sub/s.tw"})
    ASSERT_EQ(system(("touch -d '2020-01-02 03:04' " + one + f).c_str()), 0);
  for (const char* f : {"/same.tw", "/mod.tw", "/only2.tw", "/sub/s.tw"})
    ASSERT_EQ(system(("touch -d '2021-05-06 07:08' " + two + f).c_str()), 0);
  ide->prefs.DiffRecurse = 1;
  ASSERT_EQ(diff().CompareDirectories(QString::fromStdString(one + "/"), QString::fromStdString(two + "/"), "*.tw", false, 2), 1);
  dispatchAll();
  const std::string d1 = "01/02/2020 03:04", d2 = "05/06/2021 07:08";
  const std::string add = std::to_string(qv::IsImage(kDiffImageBase + 10) ? kDiffImageBase + 10 : 0);
  const std::string remove = std::to_string(qv::IsImage(kDiffImageBase + 11) ? kDiffImageBase + 11 : 0);
  const std::string rows = qv::DumpGadgetItems(GADGET_Diff_Files).join('\n').toStdString() + "\n";
  EXPECT_EQ(rows,
            "item 0 0 \"sub/s.tw\" \"Unchanged\" \"" + d1 + "\" \"" + d2 + "\" image 0\n"
            "item 1 0 \"mod.tw\" \"Modified\" \"" + d1 + "\" \"" + d2 + "\" image 0 back0 FFFF80 back1 FFFF80 back2 FFFF80 back3 FFFF80 selected\n"
            "item 2 0 \"only1.tw\" \"Only in (1)\" \"" + d1 + "\" \"\" image " + remove + " back0 FF7F50 back1 FF7F50 back2 FF7F50 back3 FF7F50\n"
            "item 3 0 \"only2.tw\" \"Only in (2)\" \"\" \"" + d2 + "\" image " + add + " back0 90EE90 back1 90EE90 back2 90EE90 back3 90EE90\n"
            "item 4 0 \"same.tw\" \"Unchanged\" \"" + d1 + "\" \"" + d2 + "\" image 0\n");
  EXPECT_EQ(qv::GetGadgetText(GADGET_Diff_FileTitle).toStdString(),
            "First directory: " + one + "/\r\nSecond directory: " + two + "/");
  EXPECT_EQ(qv::GetActiveGadget(), GADGET_Diff_Files);
  EXPECT_FALSE(qv::IsGadget(GADGET_Diff_Splitter2));

  // Swapped: the "only" rows and the date columns change places.
  command(WINDOW_Diff, kDiffSwap);
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Diff_Files, 2, 1), "Only in (2)");
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Diff_Files, 2, 3).toStdString(), d1);
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Diff_Files, 3, 1), "Only in (1)");
  command(WINDOW_Diff, kDiffSwap);

  // Next on the list skips unchanged rows.
  command(WINDOW_Diff, kDiffDown);
  EXPECT_EQ(qv::GetGadgetState(GADGET_Diff_Files), 2);
  command(WINDOW_Diff, kDiffUp);
  EXPECT_EQ(qv::GetGadgetState(GADGET_Diff_Files), 1);

  qv::SetActiveGadget(GADGET_Diff_Files);
  command(WINDOW_Diff, kDiffOpenFile);
  EXPECT_EQ(diff().window.mode, 1);
  EXPECT_TRUE(qv::IsGadget(GADGET_Diff_Splitter2));
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Diff_Files), 5);
  EXPECT_EQ(qv::GetGadgetState(GADGET_Diff_Files), 1);
  EXPECT_EQ(marked(GADGET_Diff_File1), "1 [4,9,10] 2 \"b\\n\"\n");
  EXPECT_EQ(marked(GADGET_Diff_File2), "1 [4,9,10] 2 \"c\\n\"\n");
  EXPECT_EQ(qv::GetGadgetText(GADGET_Diff_Title1).toStdString(), one + "/mod.tw");
  // Hide files leaves the list alone.
  command(WINDOW_Diff, kDiffHideFiles);
  EXPECT_EQ(diff().window.mode, 2);
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Diff_Files), 5);
}

// The editor's CR LF text without options against the LF file with its block: unchanged shows
// nothing; one edit one changed pair; the source's title names it as the current edit.
TEST_F(CompareWindow, SourceAgainstItsFile) {
  writeBytes(path("a.tw"), "Debug 1\nDebug 2\nDebug 3\n; IDE Options = Tarnwick\n; CursorPosition = 1\n");
  ASSERT_EQ(service().LoadSourceFile(qpath("a.tw"), 1, 1), 1);
  ide->services.files->CompareSourceWithFile(qpath("a.tw"), 1);
  dispatchAll();
  ASSERT_TRUE(qv::IsWindow(WINDOW_Diff));
  EXPECT_EQ(marked(GADGET_Diff_File1), "");
  EXPECT_EQ(marked(GADGET_Diff_File2), "");
  // Command 8 puts the source on the right.
  EXPECT_EQ(qv::GetGadgetText(GADGET_Diff_Title2), qpath("a.tw") + "  (Current edit)");
  EXPECT_EQ(qv::GetGadgetText(GADGET_Diff_Title1), qpath("a.tw"));

  ScintillaEditor editor(ActiveSource->EditorGadget);
  editor.SetSelection(editor.PositionFromLine(1), editor.LineEndPosition(1));
  editor.ReplaceSelection("Debug 22");
  ide->services.files->CompareSourceWithFile(qpath("a.tw"), 1);
  dispatchAll();
  EXPECT_EQ(marked(GADGET_Diff_File1), "1 [4,9,10] 2 \"Debug 2\\r\\n\"\n");
  EXPECT_EQ(marked(GADGET_Diff_File2), "1 [4,9,10] 2 \"Debug 22\\r\\n\"\n");

  // View Differences of the file monitor: the source on the left.
  service().monitor.compareSourceWithFile(*ActiveSource, qpath("a.tw"), 0);
  dispatchAll();
  EXPECT_EQ(qv::GetGadgetText(GADGET_Diff_Title1), qpath("a.tw") + "  (Current edit)");
  EXPECT_EQ(marked(GADGET_Diff_File1), "1 [4,9,10] 2 \"Debug 22\\r\\n\"\n");

  // Closing the source closes its compare.
  service().CloseSource();
  dispatchAll();
  EXPECT_FALSE(qv::IsWindow(WINDOW_Diff));
}

// A file between the two limits: the dialog's compare takes it, the source compare asks.
TEST_F(CompareWindow, LargeFilesAreAskedAboutAtTheirLimit) {
  const std::string big(2'621'440, 'x');  // 2.5 MB on one line
  writeBytes(path("big.tw"), big + "\n");
  writeBytes(path("small.tw"), "x\n");
  ASSERT_EQ(diff().CompareFiles(qpath("big.tw"), qpath("small.tw"), false, 0), 1);
  EXPECT_TRUE(asked.isEmpty()) << asked.join('|').toStdString();
  diff().window.CloseDiffWindow();
  answer = 7;
  ide->NewSource();
  diff().CompareSourceWithFile(ActiveSource, qpath("big.tw"), true);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0], "Warning! This file is very large. (2.5 Mb)\r\nDo you still want to load it?\r\n\r\n" + qpath("big.tw"));
  EXPECT_FALSE(qv::IsWindow(WINDOW_Diff));
}

// Unreadable and binary files stop the compare with their message; the window stays as it was.
TEST_F(CompareWindow, UnreadableAndBinaryFilesAreRefused) {
  writeBytes(path("a.tw"), "a\n");
  writeBytes(path("bin.tw"), std::string(20, '\x01'));
  std::filesystem::create_directory(path("folder"));
  answer = 1;
  const QString cases[][2] = {{qpath("missing.tw"), "The file '" + qpath("missing.tw") + "' could not be opened."},
                              {qpath("folder"), "The file '" + qpath("folder") + "' could not be opened."},
                              {qpath("bin.tw"), "The file '" + qpath("bin.tw") + "' is a binary file.\nOnly text files can be compared."}};
  for (const auto& c : cases) {
    asked.clear();
    EXPECT_EQ(diff().CompareFiles(qpath("a.tw"), c[0], false, 0), 0);
    ASSERT_EQ(asked.size(), 1) << c[0].toStdString();
    EXPECT_EQ(asked[0].replace("\r\n", "\n"), c[1]);
    EXPECT_FALSE(qv::IsWindow(WINDOW_Diff));
  }
}

// The dialog: histories from the preferences, an empty field refused, "." fills the folder.
TEST_F(CompareWindow, DialogChecksItsFieldsAndKeepsHistories) {
  ide->prefs.FindHistorySize = 3;
  ide->prefs.DiffHistory[0] = {"", "/old/one.tw", "/old/two.tw"};
  ide->prefs.DiffIgnoreSpaceAll = 1;
  ide->services.files->OpenDiffDialogWindow();
  dispatchAll();
  ASSERT_TRUE(qv::IsWindow(WINDOW_DiffDialog));
  EXPECT_GE(qv::WindowWidth(WINDOW_DiffDialog), 400);
  EXPECT_EQ(qv::CountGadgetItems(GADGET_DiffDialog_File1), 2);
  EXPECT_EQ(qv::GetGadgetText(GADGET_DiffDialog_File1), "/old/one.tw");
  EXPECT_EQ(qv::GetGadgetText(GADGET_DiffDialog_Pattern), "*.tw");
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_DiffDialog_IgnoreSpaceLeft));
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_DiffDialog_IgnoreSpaceRight));
  qv::SetGadgetState(GADGET_DiffDialog_IgnoreSpaceAll, 0);
  qv::PostEvent(qv::GadgetEvent, WINDOW_DiffDialog, GADGET_DiffDialog_IgnoreSpaceAll);
  dispatchAll();
  EXPECT_FALSE(qv::IsGadgetDisabled(GADGET_DiffDialog_IgnoreSpaceLeft));

  answer = 1;
  qv::SetGadgetText(GADGET_DiffDialog_File2, "");
  qv::PostEvent(qv::GadgetEvent, WINDOW_DiffDialog, GADGET_DiffDialog_CompareFiles);
  dispatchAll();
  EXPECT_EQ(asked, QStringList{"All fields must be filled out."});
  EXPECT_TRUE(qv::IsWindow(WINDOW_DiffDialog));

  // "." without a file name is the current folder; with one, the file's folder.
  ide->NewSource();
  qv::PostEvent(qv::GadgetEvent, WINDOW_DiffDialog, GADGET_DiffDialog_CurrentDirectory1);
  dispatchAll();
  EXPECT_EQ(qv::GetGadgetText(GADGET_DiffDialog_Directory1), QDir::currentPath() + "/");
  writeBytes(path("a.tw"), "a\n");
  writeBytes(path("b.tw"), "b\n");
  ASSERT_EQ(service().LoadSourceFile(qpath("a.tw"), 1, 1), 1);
  qv::PostEvent(qv::GadgetEvent, WINDOW_DiffDialog, GADGET_DiffDialog_CurrentDirectory2);
  dispatchAll();
  EXPECT_EQ(qv::GetGadgetText(GADGET_DiffDialog_Directory2), dir.path() + "/");

  // A compare that is shown closes the dialog; the histories keep the newest first, cut to size.
  asked.clear();
  qv::SetGadgetText(GADGET_DiffDialog_File1, qpath("a.tw"));
  qv::SetGadgetText(GADGET_DiffDialog_File2, qpath("b.tw"));
  qv::PostEvent(qv::GadgetEvent, WINDOW_DiffDialog, GADGET_DiffDialog_CompareFiles);
  dispatchAll();
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_FALSE(qv::IsWindow(WINDOW_DiffDialog));
  EXPECT_TRUE(qv::IsWindow(WINDOW_Diff));
  EXPECT_EQ(ide->prefs.DiffHistory[0], (QStringList{qpath("a.tw"), "/old/one.tw", "/old/two.tw"}));
  EXPECT_EQ(ide->prefs.DiffHistory[1], (QStringList{qpath("b.tw"), "", ""}));
  EXPECT_EQ(ide->prefs.DiffIgnoreSpaceAll, 0);
}

// After a preference change every history combo is cut to the new size from its end.
TEST_F(CompareWindow, APreferenceChangeCutsTheHistories) {
  for (auto& history : ide->prefs.DiffHistory) history = {"/h/1", "/h/2", "/h/3"};
  ide->services.files->OpenDiffDialogWindow();
  dispatchAll();
  ASSERT_TRUE(qv::IsWindow(WINDOW_DiffDialog));
  ide->prefs.FindHistorySize = 2;
  diff().UpdateDiffDialogWindow();
  for (int combo : {GADGET_DiffDialog_File1, GADGET_DiffDialog_File2, GADGET_DiffDialog_Directory1, GADGET_DiffDialog_Directory2,
                    GADGET_DiffDialog_Pattern}) {
    ASSERT_EQ(qv::CountGadgetItems(combo), 2) << combo;
    EXPECT_EQ(qv::GetGadgetItemText(combo, 1), "/h/2") << combo;
  }
  qv::PostEvent(qv::MenuEvent, WINDOW_DiffDialog, GADGET_DiffDialog_Cancel);  // Escape
  dispatchAll();
  EXPECT_FALSE(qv::IsWindow(WINDOW_DiffDialog));
  EXPECT_EQ(ide->prefs.DiffHistory[4], (QStringList{"/h/1", "/h/2"}));
}

}  // namespace
}  // namespace tw::ide
