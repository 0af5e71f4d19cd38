// The project panel, its popup, the information page and the project options window over the
// program's own main window; requesters, messages and popups answer through the responder.
#include "testsupport/main_window.h"
#include "mainwindow.h"
#include "numbers.h"
#include "os/process.h"
#include "preferences.h"
#include "project.h"
#include "qv.h"
#include "sourceservice.h"
#include "testsupport/files.h"
#include "utilities.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <deque>
#include <filesystem>

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

// The answer the responder gives to each message, so questions are accepted unless a test installs
// another responder. No is 7, as used in the last test.
constexpr int kYes = 6;

// Runs the real main window with scripted answers. A test sets menuAnswer or files first, then
// sends an event, and afterwards reads asked and popups to see what the program showed.
class ProjectWindows : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // A fatal failure in the base class only returns from its own SetUp, so it has to be checked
    // here before the window is used.
    if (HasFatalFailure()) return;
    // The open project is global state shared by all tests in the process, so it is reset here and
    // again after the window is gone.
    Project = ProjectState();
    qv::SetResponder([this](const qv::RequesterCall& call) {
      qv::RequesterAnswer a;
      // Popups are answered first and return early, so they never appear in asked and never use up
      // a queued file name.
      if (call.kind == qv::Requester::PopupMenu) {
        popups << qv::DumpMenu(call.menu).join('\n');
        a.result = menuAnswer;
        return a;
      }
      asked << (call.kind == qv::Requester::Message ? call.text : "file: " + call.title);
      if (call.kind == qv::Requester::Message) a.result = kYes;
      // Any call that is not a popup takes the next name, a message included. Queue a name only
      // when the file requester is the first thing to open.
      if (!files.empty()) {
        a.files = {files.front()};
        files.pop_front();
      }
      return a;
    });
    // Gives the window an ordinary source besides the project's information page.
    ide->NewSource();
  }
  void TearDown() override {
    // The project is closed while the window and the responder still exist, so a question asked on
    // closing gets its answer. The responder goes next, because it holds a pointer to this
    // fixture.
    ide->services.files->CloseProject(1);
    qv::SetResponder({});
    MainWindowTest::TearDown();
    Project = ProjectState();
  }
  // The cast is to a reference, so a host that is not a MainWindow throws instead of giving a null
  // to check.
  TabBar& bar() { return dynamic_cast<MainWindow&>(editorHost()).tabBar(); }
  SourceFilesService& service() { return dynamic_cast<SourceFilesService&>(*ide->services.files); }
  QString q(const std::string& name) const { return dir.path() + "/" + QString::fromStdString(name); }
  // Dispatches until a wait brings no event, so events that the handlers post themselves are
  // handled too before the test looks at the result.
  void run() {
    for (int e; (e = qv::WaitWindowEvent(30)) != 0;) DispatchEvent(*ide, e);
  }
  // Takes the same way as a choice in the main menu: the event is queued, fetched and dispatched.
  // A modal window opened by it is left open for the test to use.
  void post(int menu) {
    qv::PostEvent(qv::MenuEvent, WINDOW_Main, menu);
    run();
  }
  void gadget(int window, int g, int type) {
    qv::PostEvent(qv::GadgetEvent, window, g, type);
    run();
  }
  // What the tools panel passes to its tool.
  void panelEvent(int g, int type) {
    // The tool is called directly, because here it is not inside a tools panel that would pass the
    // event on. The run() after it handles whatever the tool has posted.
    service().panel.ProjectPanelEvents(g, type);
    run();
  }
  // src/a.tw, src/ui/b.tw, src/d.tw, c.tw, Main.tw inside; x.twi outside, under its folder.
  void openProject() {
    std::filesystem::create_directories(dir.path().toStdString() + "/src/ui");
    std::filesystem::create_directories(outside.path().toStdString() + "/lib");
    // Each file holds the 8 bytes of "Debug 1" and a line end, which the information page later
    // shows as "8 Byte".
    for (const char* n : {"src/a.tw", "src/ui/b.tw", "src/d.tw", "c.tw", "Main.tw"}) writeBytes(q(n).toStdString(), "Debug 1\n");
    writeBytes(outside.path().toStdString() + "/lib/x.twi", "; x\n");
    std::string entries;
    // This order is the project's own order, seen on the page when sorting is off. The inside
    // names are relative to the project file, and x.twi is given by its absolute path.
    for (const std::string& n : std::vector<std::string>{"src/a.tw", "src/ui/b.tw", "src/d.tw", "c.tw", "Main.tw", outside.path().toStdString() + "/lib/x.twi"})
      entries += "<file name=\"" + n + "\"><config scan=\"1\" panel=\"1\"/></file>";
    writeBytes(q("p.twp").toStdString(), "<?xml version=\"1.0\"?>\n<project xmlns=\"urn:tarnwick:project\" version=\"1.0\">"
                                         "<section name=\"config\"><options name=\"Demo\" closefiles=\"0\"/></section>"
                                         "<section name=\"files\">" + entries + "</section></project>\n");
    // An ASSERT in a helper leaves only the helper. If loading fails, the test goes on without the
    // panel and reports further failures.
    ASSERT_EQ(service().LoadProject(q("p.twp")), 1);
    // The tool as the tools panel makes it, on a page of the main window.
    qv::UseGadgetList(WINDOW_Main);
    // The gadgets are created in the list that was chosen just before, so the main window's list
    // has to be selected first.
    service().panel.CreateProjectPanel(0, false);
    service().panel.ResizeProjectPanel(220, 400);
    ASSERT_TRUE(qv::IsGadget(GADGET_ProjectPanel));
  }
  QStringList tree() {
    QStringList out;
    // Keeps the third and fourth words of each dump line: the level and the text up to its first
    // blank. That is why the roots appear as "Project and "External with an open quote.
    for (const QString& line : qv::DumpGadgetItems(GADGET_ProjectPanel)) out << line.section(' ', 2, 3);
    return out;
  }
  // The text must match exactly. For an unknown name it returns -1, which the panel takes as no
  // selection, so a misspelt name tests the empty popup instead of failing at once.
  int row(const QString& text) {
    for (int i = 0; i < qv::CountGadgetItems(GADGET_ProjectPanel); ++i)
      if (qv::GetGadgetItemText(GADGET_ProjectPanel, i) == text) return i;
    return -1;
  }
  // The popup's enabled items among 782 to 787 after a right click on that row (-1: none).
  QString popupOn(int item) {
    qv::SetGadgetState(GADGET_ProjectPanel, item);
    // Emptied first, so that the count below is that of this click alone and a click without a
    // popup can be told apart.
    popups.clear();
    panelEvent(GADGET_ProjectPanel, qv::EventTypeRightClick);
    if (popups.size() != 1) return "no popup";
    QString on;
    // Keeps the number of each item from the 78x range that is not marked as disabled. The result
    // follows the order of the menu, where 785 stands last, not the order of the numbers.
    for (const QString& line : popups[0].split('\n'))
      if (line.trimmed().startsWith("78") && !line.contains("(disabled)")) on += line.trimmed().left(3) + " ";
    return on.trimmed();
  }

  // Two separate temporary folders, so that x.twi really lies outside the project's folder.
  QTemporaryDir dir, outside;
  QStringList asked, popups;
  std::deque<QString> files;
  // What a popup returns as the chosen item. 0 closes it without a choice.
  int menuAnswer = 0;
};

TEST_F(ProjectWindows, PanelTreeAndThePopupOfEachSelection) {
  openProject();
  const QString ext = outside.path() + "/lib";
  // The tree ignores case, so c.tw comes before Main.tw, unlike on the information page, where "M"
  // sorts before "c".
  EXPECT_EQ(tree(), QStringList({"0 \"Project", "1 \"src\"", "2 \"ui\"", "3 \"b.tw\"", "2 \"a.tw\"", "2 \"d.tw\"", "1 \"c.tw\"",
                                 "1 \"Main.tw\"", "0 \"External", "1 \"" + ext + "\"", "2 \"x.twi\""}));
  EXPECT_EQ(popupOn(-1), "786");
  // The file is scanned, so 785 is on as well. A folder loses 787, and the external root also
  // loses 784.
  EXPECT_EQ(popupOn(row("c.tw")), "782 783 784 786 787 785");
  EXPECT_EQ(popupOn(row("src")), "782 783 784 786 785");
  EXPECT_EQ(popupOn(0), "782 783 784 786 785");
  EXPECT_EQ(popupOn(row("External Files")), "782 783 786 785");
  // The page's list: 785 on for any file.
  service().ActivateSource(0);
  qv::SetGadgetItemState(GADGET_ProjectInfo_Files, 0, qv::ItemSelected);
  popups.clear();
  gadget(WINDOW_Main, GADGET_ProjectInfo_Files, qv::EventTypeRightClick);
  ASSERT_EQ(popups.size(), 1);
  EXPECT_FALSE(popups[0].contains("787 ") && popups[0].section("787", 1).section('\n', 0, 0).contains("disabled"));
}

TEST_F(ProjectWindows, RemovingAFolderAsksOnceAndAddingAKnownFileAsksNothing) {
  openProject();
  // A folder's popup offers no removal; the page's list takes the three files of src.
  qv::SetGadgetState(GADGET_ProjectPanel, row("src"));
  // The responder answers 787 although the folder's popup has it switched off, and all six files
  // must still be there afterwards.
  menuAnswer = 787;
  panelEvent(GADGET_ProjectPanel, qv::EventTypeRightClick);
  EXPECT_EQ(Project.ProjectFiles.size(), 6u);
  // Source 0 is the project's information page. It has to be active before its list is used.
  service().ActivateSource(0);
  for (int i = 0; i < qv::CountGadgetItems(GADGET_ProjectInfo_Files); ++i)
    qv::SetGadgetItemState(GADGET_ProjectInfo_Files, i,
                           qv::GetGadgetItemText(GADGET_ProjectInfo_Files, i).startsWith("src/") ? qv::ItemSelected : 0);
  gadget(WINDOW_Main, GADGET_ProjectInfo_Files, qv::EventTypeRightClick);
  // One question for the three rows together. The count also shows that the earlier click on the
  // folder asked nothing.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].toStdString(), "Do you really want to remove these 3 files from the project?");
  EXPECT_EQ(Project.ProjectFiles.size(), 3u);
  EXPECT_EQ(tree(), QStringList({"0 \"Project", "1 \"c.tw\"", "1 \"Main.tw\"", "0 \"External", "1 \"" + outside.path() + "/lib\"",
                                 "2 \"x.twi\""}));
  // One file goes without a question.
  asked.clear();
  qv::SetGadgetState(GADGET_ProjectPanel, row("x.twi"));
  panelEvent(GADGET_ProjectPanel, qv::EventTypeRightClick);
  EXPECT_TRUE(asked.isEmpty());
  // x.twi was the last outside file, so its folder and the external root are gone as well.
  EXPECT_EQ(tree(), QStringList({"0 \"Project", "1 \"c.tw\"", "1 \"Main.tw\""}));
  // 786 with a file of the project: the requester only.
  menuAnswer = 786;
  files = {q("c.tw")};
  panelEvent(GADGET_ProjectPanel, qv::EventTypeRightClick);
  EXPECT_EQ(asked, QStringList({"file: Choose a file to open..."}));
  // c.tw was already in the project, so the count stays at 2: it is neither added twice nor asked
  // about.
  EXPECT_EQ(Project.ProjectFiles.size(), 2u);
  // A missing file is created empty on Yes and joins at its place.
  files = {q("src/new.tw")};
  // The queued name goes to the file requester, which opens first. The question about creating the
  // file then finds the queue empty and gets the Yes.
  panelEvent(GADGET_ProjectPanel, qv::EventTypeRightClick);
  EXPECT_EQ(readBytes(q("src/new.tw").toStdString()), "");
  // "src" had left the tree with its three files. Adding new.tw brings it back at its sorted
  // place, before the files.
  EXPECT_EQ(tree(), QStringList({"0 \"Project", "1 \"src\"", "2 \"new.tw\"", "1 \"c.tw\"", "1 \"Main.tw\""}));
}

TEST_F(ProjectWindows, PanelFilterKeepsMainAndClearingRestores) {
  openProject();
  const QStringList full = tree();
  // Typed text goes to the active gadget, so the input needs the focus before SendText.
  qv::SetActiveGadget(GADGET_ProjectPanel_FilterInput);
  qv::SendText(WINDOW_Main, "main");
  panelEvent(GADGET_ProjectPanel_FilterInput, qv::EventTypeChange);
  // The filter hides files, not folders: "src", "ui" and the outside folder stay in the tree even
  // though none of their files match.
  EXPECT_EQ(tree(), QStringList({"0 \"Project", "1 \"src\"", "2 \"ui\"", "1 \"Main.tw\"", "0 \"External",
                                 "1 \"" + outside.path() + "/lib\""}));
  // Key 8 is Backspace, sent once for each of the four letters of "main".
  for (int i = 0; i < 4; ++i) qv::SendKey(WINDOW_Main, 8);
  panelEvent(GADGET_ProjectPanel_FilterInput, qv::EventTypeChange);
  EXPECT_EQ(tree(), full);
}

// A drag from the tree carries a file, or a folder's files joined; a root carries nothing. A
// drag from the page's list carries the selected row's file.
TEST_F(ProjectWindows, DragsFromTheTreeAndThePageCarryTheirFiles) {
  openProject();
  // Reads the last drag that was started. A drag that carries nothing starts none, so the list
  // from the drag before it is still there.
  auto dragFrom = [&](int item) {
    qv::SetGadgetState(GADGET_ProjectPanel, item);
    panelEvent(GADGET_ProjectPanel, qv::EventTypeDragStart);
    return qv::LastDraggedFiles();
  };
  EXPECT_EQ(dragFrom(row("c.tw")), QStringList({q("c.tw")}));
  // The files of the inner folder come first, as in the tree, so b.tw leads although its path
  // sorts after the others.
  EXPECT_EQ(dragFrom(row("src")), QStringList({q("src/ui/b.tw"), q("src/a.tw"), q("src/d.tw")}));
  // The root starts no drag, so this is still the list from "src". Had the root carried its files,
  // c.tw and Main.tw would be in it too. The external root is checked the same way.
  EXPECT_EQ(dragFrom(0), QStringList({q("src/ui/b.tw"), q("src/a.tw"), q("src/d.tw")}));
  EXPECT_EQ(dragFrom(row("External Files")), QStringList({q("src/ui/b.tw"), q("src/a.tw"), q("src/d.tw")}));
  service().ActivateSource(0);
  for (int i = 0; i < qv::CountGadgetItems(GADGET_ProjectInfo_Files); ++i)
    qv::SetGadgetItemState(GADGET_ProjectInfo_Files, i, qv::GetGadgetItemText(GADGET_ProjectInfo_Files, i) == "src/d.tw" ? qv::ItemSelected : 0);
  gadget(WINDOW_Main, GADGET_ProjectInfo_Files, qv::EventTypeDragStart);
  EXPECT_EQ(qv::LastDraggedFiles(), QStringList({q("src/d.tw")}));
}

TEST_F(ProjectWindows, InformationPageRowsSortFilterAndTheSortPreference) {
  openProject();
  service().ActivateSource(0);
  auto rows = [] {
    QStringList out;
    for (int i = 0; i < qv::CountGadgetItems(GADGET_ProjectInfo_Files); ++i) out << qv::GetGadgetItemText(GADGET_ProjectInfo_Files, i);
    return out;
  };
  // The outside file is listed by its path relative to the project. The two temporary folders have
  // random names, so the expected text has to be worked out.
  const QString ext = CreateRelativePath(dir.path() + "/", outside.path() + "/lib/x.twi");
    // Characters compare exactly: "M" before "c".
  EXPECT_EQ(rows(), QStringList({"Main.tw", "c.tw", "src/a.tw", "src/d.tw", "src/ui/b.tw", ext}));
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_ProjectInfo_Files, 0, 3), "Yes");
  // The size of Main.tw as openProject wrote it, read from the real file on disk.
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_ProjectInfo_Files, 0, 5), "8 Byte");
  EXPECT_TRUE(qv::GetGadgetText(GADGET_ProjectInfo_Info).startsWith("Project name: Demo\r\nProject File: " + q("p.twp")));
  // The information starts below the frame's caption, the caption's height and 3 more down.
  const int caption = qv::gadgetWidget(GADGET_ProjectInfo_FrameProject)->fontMetrics().height();
  EXPECT_GE(qv::GadgetY(GADGET_ProjectInfo_Info), qv::GadgetY(GADGET_ProjectInfo_FrameProject) + caption + 3);
  // The box unchecked by a click: the project's order, and the preference is 0.
  static_cast<QAbstractButton*>(qv::gadgetWidget(GADGET_ProjectInfo_SortFiles))->click();
  // The click only queues the event. The rows and the preference change when it is dispatched
  // here.
  run();
  EXPECT_EQ(rows(), QStringList({"src/a.tw", "src/ui/b.tw", "src/d.tw", "c.tw", "Main.tw", ext}));
  EXPECT_EQ(ide->prefs.ProjectFilesSort, 0);
  // Checks the saved form as well, so the choice is not just held in memory.
  EXPECT_TRUE(SavePreferences(ide->prefs, ide->prefsEnvironment).serialize().contains("ProjectFilesSort = 0"));
  qv::SetActiveGadget(GADGET_ProjectInfo_FilterInput);
  qv::SendText(WINDOW_Main, "SUB");
  // No change event is sent by hand as for the panel's filter: this input belongs to the main
  // window, and the events from typing reach it through the normal dispatch.
  run();
  EXPECT_EQ(rows(), QStringList({}));
  for (int i = 0; i < 3; ++i) qv::SendKey(WINDOW_Main, 8);
  qv::SendText(WINDOW_Main, "SRC/");
  run();
  // The filter ignores case and looks at the whole relative path, so "SRC/" finds the folder.
  // Sorting is still off, so b.tw stays between a.tw and d.tw.
  EXPECT_EQ(rows(), QStringList({"src/a.tw", "src/ui/b.tw", "src/d.tw"}));
}

TEST_F(ProjectWindows, OptionsRemoveAnOpenFileAndAFailedSaveKeepsTheWindow) {
  openProject();
  ASSERT_EQ(service().LoadSourceFile(q("c.tw"), 1, 1), 1);
  ASSERT_NE(ActiveSource->ProjectFile, nullptr);
  // Kept to show later that the very same source is still open once its project entry is gone.
  SourceFile* c = ActiveSource;
  post(44);
  ASSERT_TRUE(qv::IsWindow(WINDOW_ProjectOptions));
  EXPECT_EQ(qv::GetGadgetText(GADGET_Project_FileStatic), q("p.twp"));
  // An existing project shows its file name as fixed text. The input for the name is only needed
  // for a new project.
  EXPECT_TRUE(qv::IsGadgetHidden(GADGET_Project_File));
  const int n = qv::CountGadgetItems(GADGET_Project_FileList);
  ASSERT_EQ(n, 6);
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (qv::GetGadgetItemText(GADGET_Project_FileList, i) == "c.tw") at = i;
  ASSERT_GE(at, 0);
  qv::SetGadgetItemState(GADGET_Project_FileList, at, qv::ItemSelected);
  // Setting the state alone sends no event, so the click is added to tell the window about the
  // selection before Remove is pressed.
  gadget(WINDOW_ProjectOptions, GADGET_Project_FileList, qv::EventTypeLeftClick);
  gadget(WINDOW_ProjectOptions, GADGET_Project_RemoveFile, qv::EventTypeLeftClick);
  // The window works on its own list: it drops to 5 here while the project keeps 6 until OK.
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Project_FileList), 5);
  EXPECT_EQ(Project.ProjectFiles.size(), 6u);  // nothing changes before OK
  gadget(WINDOW_ProjectOptions, GADGET_Project_Ok, qv::EventTypeLeftClick);
  EXPECT_FALSE(qv::IsWindow(WINDOW_ProjectOptions));
  EXPECT_EQ(Project.ProjectFiles.size(), 5u);
  ASSERT_EQ(ActiveSource, c);  // the tab stays, unlinked, without the project's colour
  EXPECT_EQ(c->ProjectFile, nullptr);
  const auto& tabs = bar().Items();
  ASSERT_GE(tabs.size(), 2u);
  EXPECT_NE(tabs.back()->BackColor, tabs.front()->BackColor);
  // Searched with its quotes, so only a whole name attribute would match. The saved file must no
  // longer list it.
  EXPECT_EQ(readBytes(q("p.twp").toStdString()).find("\"c.tw\""), std::string::npos);

  // The project file's name now names a folder: the save fails, the window stays.
  std::filesystem::remove(q("p.twp").toStdString());
  // A folder with something in it stands at the project file's path, so the save can neither write
  // there nor replace it.
  std::filesystem::create_directories(q("p.twp").toStdString() + "/in");
  post(44);
  asked.clear();
  qv::SetGadgetText(GADGET_Project_Name, "Renamed");
  gadget(WINDOW_ProjectOptions, GADGET_Project_Ok, qv::EventTypeLeftClick);
  EXPECT_EQ(asked, QStringList({"The project file cannot be saved to disk."}));
  EXPECT_TRUE(qv::IsWindow(WINDOW_ProjectOptions));
  // The new name is taken into the project before the save is tried, so it is already there
  // although the save failed.
  EXPECT_EQ(Project.ProjectName, "Renamed");
  gadget(WINDOW_ProjectOptions, GADGET_Project_Cancel, qv::EventTypeLeftClick);
  EXPECT_FALSE(qv::IsWindow(WINDOW_ProjectOptions));
  // Clears the path before TearDown closes the project, which is still open here.
  std::filesystem::remove_all(q("p.twp").toStdString());
}

TEST_F(ProjectWindows, NewProjectFromTheMenuAndCancelLeavesNone) {
  post(41);
  ASSERT_TRUE(qv::IsWindow(WINDOW_ProjectOptions));
  // The options window is modal: the main window stays disabled until it closes, by Cancel or by
  // OK.
  EXPECT_TRUE(qv::IsWindowDisabled(WINDOW_Main));
  EXPECT_EQ(qv::GetGadgetText(GADGET_Project_Name), "New Project");
  // Applied preferences give the window its texts again, still those of a new project.
  const QString title = qv::GetWindowTitle(WINDOW_ProjectOptions), ok = qv::GetGadgetText(GADGET_Project_Ok);
  // The texts are overwritten with a marker, so their return proves that applying the preferences
  // set them again.
  qv::SetWindowTitle(WINDOW_ProjectOptions, "stale");
  qv::SetGadgetText(GADGET_Project_Ok, "stale");
  ide->ApplyPreferencesEffects();
  run();
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_ProjectOptions), title);
  EXPECT_EQ(qv::GetGadgetText(GADGET_Project_Ok), ok);
  EXPECT_EQ(ok, "Create project");
  gadget(WINDOW_ProjectOptions, GADGET_Project_Cancel, qv::EventTypeLeftClick);
  EXPECT_FALSE(Project.ProjectOpen);
  EXPECT_FALSE(qv::IsWindowDisabled(WINDOW_Main));

  // Without a file name: "NeedFile", the window stays; an existing file and No: untouched.
  post(41);
  gadget(WINDOW_ProjectOptions, GADGET_Project_Ok, qv::EventTypeLeftClick);
  EXPECT_EQ(asked.back(), "Need file");
  EXPECT_TRUE(qv::IsWindow(WINDOW_ProjectOptions));
  writeBytes(q("old.twp").toStdString(), "old bytes");
  // Typed without its extension, the name still has to be recognised as the existing old.twp.
  qv::SetGadgetText(GADGET_Project_File, q("old"));
  // Replaces the fixture's responder for the rest of the test, closing included. From here each
  // question gets No and nothing more is recorded in asked.
  qv::SetResponder([](const qv::RequesterCall&) {
    qv::RequesterAnswer a;
    a.result = 7;  // No
    return a;
  });
  gadget(WINDOW_ProjectOptions, GADGET_Project_Ok, qv::EventTypeLeftClick);
  EXPECT_EQ(readBytes(q("old.twp").toStdString()), "old bytes");
  EXPECT_TRUE(qv::IsWindow(WINDOW_ProjectOptions));
  EXPECT_FALSE(Project.ProjectOpen);
  // A name and a typed file without extension: the tab change makes it absolute with ".twp".
  qv::SetGadgetText(GADGET_Project_File, "");
  // The bare name is made absolute from the working folder, so that must be the test's folder
  // before the tab changes.
  QDir::setCurrent(dir.path());
  qv::SetGadgetText(GADGET_Project_File, "demo");
  gadget(WINDOW_ProjectOptions, GADGET_Project_Panel, qv::EventTypeChange);
  EXPECT_EQ(qv::GetGadgetText(GADGET_Project_File), q("demo.twp"));
  writeBytes(q("one.tw").toStdString(), "");
  writeBytes(q("two.tw").toStdString(), "");
  // Two explorer files selected and Add.
  qv::SetGadgetText(GADGET_Project_Explorer, dir.path() + "/");
  // Each row is set, on or off, so that old.twp and anything else in the folder is surely not
  // selected when Add is pressed.
  for (int i = 0; i < qv::CountGadgetItems(GADGET_Project_Explorer); ++i) {
    const QString name = qv::GetGadgetItemText(GADGET_Project_Explorer, i);
    qv::SetGadgetItemState(GADGET_Project_Explorer, i, name == "one.tw" || name == "two.tw" ? qv::ItemSelected : 0);
  }
  gadget(WINDOW_ProjectOptions, GADGET_Project_AddFile, qv::EventTypeLeftClick);
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Project_FileList), 2);
  // Listed by the name relative to the project file, which by now has its full path next to
  // one.tw.
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Project_FileList, 0), "one.tw");
  // demo.twp does not exist yet, so there is nothing to overwrite and the responder's No does not
  // hold the window back.
  gadget(WINDOW_ProjectOptions, GADGET_Project_Ok, qv::EventTypeLeftClick);
  EXPECT_FALSE(qv::IsWindow(WINDOW_ProjectOptions));
  EXPECT_FALSE(qv::IsWindowDisabled(WINDOW_Main));
  ASSERT_TRUE(Project.ProjectOpen);
  // Creating the project also opens its information page and makes it the active source.
  EXPECT_EQ(ActiveSource, ProjectInfoSource);
  EXPECT_EQ(Project.ProjectFiles.size(), 2u);
  EXPECT_NE(readBytes(q("demo.twp").toStdString()).find("<file name=\"two.tw\">"), std::string::npos);
  EXPECT_EQ(service().RecentEntry(101), q("demo.twp"));
  // An outside parser reads the written file. With --noout it prints no document and succeeds only
  // if the XML is well formed. The program must be installed for this check to pass.
  os::ProcessOptions lint;
  lint.program = "xmllint";
  lint.arguments = {"--noout", q("demo.twp").toStdString()};
  EXPECT_TRUE(os::runProcess(lint).ok());
}

}  // namespace
}  // namespace tw::ide
