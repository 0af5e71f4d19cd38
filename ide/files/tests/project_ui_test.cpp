// The project menu over the program's own main window: the requester and the message boxes
// answer through the window layer's responder, as a person would click.
#include "testsupport/main_window.h"
#include "compiletarget.h"
#include "completion.h"
#include "editorsettings.h"
#include "quickhelp.h"
#include "scintilla.h"
#include "operations.h"
#include "sourcescan.h"
#include "filenames.h"
#include "numbers.h"
#include "project.h"
#include "qv.h"
#include "sourceservice.h"
#include "startup.h"
#include "tabbardraw.h"
#include "testsupport/files.h"
#include "themeimages.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <deque>
#include <filesystem>

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

constexpr int kYes = 6, kNo = 7, kOk = 1;

class ProjectMenu : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    Project = ProjectState();
    qv::SetResponder([this](const qv::RequesterCall& call) {
      asked << (call.kind == qv::Requester::Message ? call.text : "file: " + call.title);
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected requester: " << call.title.toStdString() << " " << call.text.toStdString();
        return qv::RequesterAnswer{};
      }
      qv::RequesterAnswer a = answers.front();
      answers.pop_front();
      return a;
    });
    ide->NewSource();  // the start-up's "<New>" tab
  }
  void TearDown() override {
    ide->services.files->CloseProject(1);
    qv::SetResponder({});
    MainWindowTest::TearDown();
    Project = ProjectState();
  }
  FilesService& files() { return *ide->services.files; }
  std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  QString qpath(const std::string& name) const { return QString::fromStdString(path(name)); }
  TabBar& bar() { return dynamic_cast<MainWindow&>(editorHost()).tabBar(); }
  std::string tabs() {
    EXPECT_EQ(size_t(bar().ItemCount()), OpenSources.size());
    QStringList out;
    for (auto& item : bar().Items()) out << (item.get() == bar().SelectedItem ? "[" + item->Text + "]" : item->Text);
    return out.join(", ").toStdString();
  }
  void answer(int button) {
    qv::RequesterAnswer a;
    a.result = button;
    answers.push_back(a);
  }
  void answerFile(const QString& file) {
    qv::RequesterAnswer a;
    a.files = {file};
    answers.push_back(a);
  }
  void post(int menu) {
    qv::PostEvent(qv::MenuEvent, WINDOW_Main, menu);
    for (int e; (e = qv::WaitWindowEvent(50)) != 0;) {
      DispatchEvent(*ide, e);
      if (e == qv::MenuEvent) break;
    }
  }
  // The fixture: a.tw and b.tw were open at the last close (b first), gone.tw is missing,
  // c.tw has no fingerprint; two targets, the second the default.
  void writeFixture(const std::string& options = "") {
    for (const char* n : {"a.tw", "b.tw", "c.tw"}) writeBytes(path(n), std::string("Debug \"") + n + "\"\n");
    writeBytes(path("p.twp"),
               "<?xml version=\"1.0\"?>\n<project xmlns=\"urn:tarnwick:project\" version=\"1.0\">"
               "<section name=\"config\"><options name=\"Demo\"" + options + "/></section><section name=\"files\">"
               "<file name=\"a.tw\"><config scan=\"1\" lastopen=\"1\" sortindex=\"2\"/></file>"
               "<file name=\"gone.tw\"><config scan=\"1\"/></file>"
               "<file name=\"b.tw\"><config scan=\"1\" lastopen=\"1\" sortindex=\"1\"/></file>"
               "<file name=\"c.tw\"><config scan=\"1\" warn=\"1\"/></file>"
               "</section><section name=\"targets\">"
               "<target name=\"First\" enabled=\"1\" default=\"0\"/><target name=\"Second\" enabled=\"1\" default=\"1\"/>"
               "</section></project>\n");
  }
  void openFixture() {
    answerFile(qpath("p.twp"));
    answer(kNo);  // gone.tw: do not search
    answer(kOk);  // the changed files
    post(42);
    ASSERT_TRUE(answers.empty());
    ASSERT_TRUE(Project.ProjectOpen);
  }

  QTemporaryDir dir;
  std::deque<qv::RequesterAnswer> answers;
  QStringList asked;
};

TEST_F(ProjectMenu, OpenShowsTheInformationTabFirstAndTheLastOpenFilesInOrder) {
  LoadThemeImages();
  writeFixture();
  openFixture();
  EXPECT_EQ(tabs(), "Project [Demo], b.tw, [a.tw]");
  ASSERT_EQ(asked.size(), 3);
  EXPECT_EQ(asked[0], "file: Open project...");
  EXPECT_EQ(asked[1], "The file '" + qpath("gone.tw") + "' cannot be found.\r\nDo you want to search for it?");
  EXPECT_EQ(asked[2], "The following files were modified while the project was closed:\r\n\r\n" + qpath("c.tw"));
  // No keeps the missing file in the project.
  ASSERT_EQ(Project.ProjectFiles.size(), 4u);
  EXPECT_EQ(Project.ProjectFiles[0]->FileName.toStdString(), path("gone.tw"));  // its sortindex is 0
  // The information tab and the project's files in the project's colour, with its image.
  const auto& items = bar().Items();
  EXPECT_EQ(items[0]->BackColor, items[1]->BackColor);
  EXPECT_EQ(items[1]->BackColor, items[2]->BackColor);
  EXPECT_NE(items[0]->Image, 0);
  EXPECT_TRUE(qv::GetWindowTitle(WINDOW_Main).endsWith(" - Demo - a.tw")) << qv::GetWindowTitle(WINDOW_Main).toStdString();
  // The Compiler menu lists the targets, the default checked.
  EXPECT_EQ(qv::GetMenuItemText(0, 567), "First");
  EXPECT_EQ(qv::GetMenuItemText(0, 568), "Second");
  EXPECT_FALSE(qv::GetMenuItemState(0, 567));
  EXPECT_TRUE(qv::GetMenuItemState(0, 568));
  EXPECT_EQ(qv::GetMenuItemText(0, 669), "Second");
  // The information page shows in place of an editor.
  ide->services.files->ActivateSource(0);
  EXPECT_TRUE(qv::IsGadget(GADGET_ProjectInfo));
  EXPECT_FALSE(qv::IsGadgetHidden(GADGET_ProjectInfo));
  EXPECT_TRUE(qv::GetWindowTitle(WINDOW_Main).endsWith(" - Demo")) << qv::GetWindowTitle(WINDOW_Main).toStdString();
  ide->services.files->ActivateSource(1);
  EXPECT_TRUE(qv::IsGadgetHidden(GADGET_ProjectInfo));
}

TEST_F(ProjectMenu, CloseWritesTheTabsAndAddGivesTheProjectColour) {
  writeFixture();
  writeBytes(path("x.tw"), "Debug 1\n");
  openFixture();
  ASSERT_EQ(ide->services.files->LoadSourceFile(qpath("x.tw"), 1, 1), 1);
  const std::uint32_t plain = bar().Items()[3]->BackColor;
  EXPECT_NE(plain, bar().Items()[1]->BackColor);
  post(45);  // Ctrl+Shift+A
  EXPECT_EQ(bar().Items()[3]->BackColor, bar().Items()[1]->BackColor);
  post(43);  // Ctrl+Shift+W
  EXPECT_FALSE(Project.ProjectOpen);
  const std::string xml = readBytes(path("p.twp"));
  for (const char* file : {"<file name=\"a.tw\">\n      <config load=\"0\" scan=\"1\" panel=\"0\" warn=\"0\" lastopen=\"1\" sortindex=\"2\"/>",
                           "<file name=\"b.tw\">\n      <config load=\"0\" scan=\"1\" panel=\"0\" warn=\"0\" lastopen=\"1\" sortindex=\"1\"/>",
                           "<file name=\"x.tw\">\n      <config load=\"0\" scan=\"1\" panel=\"1\" warn=\"1\" lastopen=\"1\" sortindex=\"3\""})
    EXPECT_NE(xml.find(file), std::string::npos) << file << "\n" << xml;
  EXPECT_EQ(tabs(), "[<New>]");
  EXPECT_FALSE(qv::IsGadget(GADGET_ProjectInfo));
  // The recent projects' first item opens it again, files in order.
  answer(kNo);
  answer(kOk);
  post(264);
  EXPECT_EQ(tabs(), "Project [Demo], b.tw, a.tw, [x.tw]");
}

TEST_F(ProjectMenu, AFailedWriteKeepsTheProjectOpenInItsColours) {
  writeFixture(" closefiles=\"0\"");
  openFixture();
  // The project file's name now names a folder that is not empty: no write can replace it.
  std::filesystem::remove(path("p.twp"));
  std::filesystem::create_directories(path("p.twp") + "/in");
  answer(kOk);
  post(43);
  EXPECT_EQ(asked.back(), "The project file cannot be saved to disk.");
  EXPECT_TRUE(Project.ProjectOpen);
  EXPECT_EQ(tabs(), "Project [Demo], b.tw, [a.tw]");
  const auto& items = bar().Items();
  EXPECT_EQ(items[1]->BackColor, items[0]->BackColor);
  EXPECT_EQ(items[2]->BackColor, items[0]->BackColor);
  EXPECT_NE(ActiveSource->ProjectFile, nullptr);
  std::filesystem::remove_all(path("p.twp"));
}

TEST_F(ProjectMenu, TheInformationTabsCloseButtonAsksFirst) {
  writeFixture();
  openFixture();
  auto clickClose = [this] {
    RedrawTabBar(GADGET_FilesPanel);
    const TabBarEntry& info = *bar().Items()[0];
    const int middle = tabBarSettings().closeSize / 2;
    qv::SendMouse(GADGET_FilesPanel, {QPoint(info.closeX + middle, info.closeY + middle)});
    for (int e; (e = qv::WaitWindowEvent(20)) != 0;) DispatchEvent(*ide, e);
  };
  answer(kNo);
  clickClose();
  EXPECT_EQ(asked.back(), "Really close the project?");
  EXPECT_TRUE(Project.ProjectOpen);
  answer(kYes);
  clickClose();
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(Project.ProjectOpen);
  EXPECT_EQ(tabs(), "[<New>]");
}

// A project file that comes as a file opens as the project: from File/Open, a drop, the
// command line's hand-over; never as a source.
TEST_F(ProjectMenu, AProjectFileOpenedAsAFileOpensTheProject) {
  writeFixture();
  answerFile(qpath("p.twp"));
  answer(kNo);
  answer(kOk);
  post(1);  // File/Open
  ASSERT_TRUE(answers.empty());
  EXPECT_EQ(tabs(), "Project [Demo], b.tw, [a.tw]");
  ASSERT_EQ(ide->services.files->CloseProject(0), 1);  // nothing modified: nothing asked
  answer(kNo);
  answer(kOk);
  dynamic_cast<MainWindow&>(editorHost()).OpenDroppedFiles(qpath("p.twp") + "\n");
  EXPECT_TRUE(Project.ProjectOpen);
  EXPECT_EQ(tabs(), "Project [Demo], b.tw, [a.tw]");
  for (auto& s : OpenSources) EXPECT_FALSE(s->FileName.endsWith(".twp"));
}

// The information tab stays first: a tab dropped on its place lands after it, and the
// information tab itself dragged elsewhere goes back.
TEST_F(ProjectMenu, TheInformationTabStaysFirstUnderTheMouse) {
  writeFixture();
  openFixture();
  auto drag = [this](int from, int to) {
    RedrawTabBar(GADGET_FilesPanel);
    const TabBarRect a = bar().Items()[std::size_t(from)]->Rect, b = bar().Items()[std::size_t(to)]->Rect;
    const int y = a.y + a.height / 2;
    const int x = to < from ? b.x + 3 : b.x + b.width / 2;
    qv::SendMouse(GADGET_FilesPanel, {QPoint(a.x + a.width / 2, y), QPoint(x, y)});
    for (int e; (e = qv::WaitWindowEvent(20)) != 0;) DispatchEvent(*ide, e);
  };
  auto order = [] {
    QStringList out;
    for (auto& s : OpenSources) out << (s.get() == ProjectInfoSource ? "info" : FilePart(s->FileName));
    return out.join(' ').toStdString();
  };
  drag(2, 0);
  EXPECT_EQ(order(), "info a.tw b.tw");
  EXPECT_EQ(tabs(), "Project [Demo], [a.tw], b.tw");
  drag(0, 2);
  EXPECT_EQ(order(), "info a.tw b.tw");
  EXPECT_EQ(tabs(), "[Project [Demo]], a.tw, b.tw");
}

// The information page has no editor: the File and Edit commands and the keys that reach
// the editor's operations find nothing to act on there, and the page stays.
TEST_F(ProjectMenu, EditorCommandsOnTheInformationPageChangeNothing) {
  writeFixture();
  openFixture();
  files().ActivateSource(0);
  ASSERT_EQ(ActiveSource, ProjectInfoSource);
  const std::string a = readBytes(path("a.tw"));
  for (int command : {2, 3, 5, 8, 9, 10, 11, 12, 13, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35,
                      37, 38, 45, 46}) {
    post(command);
    ASSERT_EQ(ActiveSource, ProjectInfoSource) << command;
  }
  // Ctrl+A, Ctrl+E, Ctrl+K, F2, Ctrl+Space, Ctrl+Z, a letter.
  for (int key : {0x20041, 0x20045, 0x2004B, 0x71, 0x20020, 0x2005A, int('X')}) {
    qv::SendKey(WINDOW_Main, key);
    for (int e; (e = qv::WaitWindowEvent(20)) != 0;) DispatchEvent(*ide, e);
    ASSERT_EQ(ActiveSource, ProjectInfoSource) << key;
  }
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(Project.ProjectFiles.size(), 4u);
  EXPECT_EQ(readBytes(path("a.tw")), a);
  EXPECT_EQ(tabs(), "[Project [Demo]], b.tw, a.tw");
  // Return on the page's file list is its double click: the selected row's file, unchanged.
  ASSERT_EQ(qv::GetActiveGadget(), GADGET_ProjectInfo_Files);
  qv::SendKey(WINDOW_Main, 13);
  for (int e; (e = qv::WaitWindowEvent(20)) != 0;) DispatchEvent(*ide, e);
  ASSERT_NE(ActiveSource, ProjectInfoSource);
  EXPECT_EQ(ActiveSource->FileName, files().ProjectInfoSelectedFile());
  EXPECT_EQ(readBytes(path("a.tw")), a);
}

// A closed file of the project is known by its kept scan: completion offers its procedure
// in a file of the project, and quick help finds it whatever the switches say.
TEST_F(ProjectMenu, ClosedProjectFilesTakePartInLookups) {
  writeBytes(path("main.tw"), "x = Lib\nLibraryDouble(1)\n");
  writeBytes(path("lib.tw"), "Procedure LibraryDouble(value)\n  ProcedureReturn value * 2\nEndProcedure\n");
  writeBytes(path("other.tw"), "y = Lib\n");
  writeBytes(path("p.twp"),
             "<?xml version=\"1.0\"?>\n<project xmlns=\"urn:tarnwick:project\" version=\"1.0\"><section name=\"files\">"
             "<file name=\"main.tw\"><config scan=\"1\" lastopen=\"1\" sortindex=\"1\"/></file>"
             "<file name=\"lib.tw\"><config scan=\"1\"/></file></section></project>\n");
  ASSERT_EQ(ide->services.files->LoadSourceFile(qpath("other.tw"), 1, 1), 1);
  answerFile(qpath("p.twp"));
  post(42);
  ASSERT_TRUE(Project.ProjectOpen);
  ASSERT_EQ(tabs(), "Project [New Project], other.tw, [main.tw]");
  EditorSettings& settings = editorSettings();
  const EditorSettings kept = settings;
  auto candidates = [&](SourceFile& source) {
    files().ActivateSource(SourceIndex(&source));
    ScintillaEditor doc(source.EditorGadget);
    CompletionRequest r;
    r.data = &source.Parser;
    r.doc = &doc;
    r.inProject = source.ProjectFile != nullptr;
    r.line = 0;
    r.column = 7;
    CollectCompletion(r);
    return completionCandidates().Added().join(' ').toStdString();
  };
  auto help = [&](SourceFile& source) {
    files().ActivateSource(SourceIndex(&source));
    ScintillaEditor doc(source.EditorGadget);
    return WordQuickHelp(source.Parser, doc, "LibraryDouble(", "LibraryDouble", 0, 0).toStdString();
  };
  SourceFile& main = *OpenSources[2];
  SourceFile& other = *OpenSources[1];
  settings.ProjectItems = 1;
  settings.AllFileItems = 0;
  EXPECT_NE(candidates(main).find("LibraryDouble"), std::string::npos) << candidates(main);
  EXPECT_EQ(candidates(other).find("LibraryDouble"), std::string::npos) << candidates(other);
  settings.ProjectItems = 0;
  EXPECT_EQ(candidates(main).find("LibraryDouble"), std::string::npos) << candidates(main);
  EXPECT_EQ(help(main), "LibraryDouble(value)");
  EXPECT_EQ(help(other), "");
  // The declaration jump from a call opens the closed file at the procedure.
  settings.ProjectItems = 1;
  files().ActivateSource(SourceIndex(&main));
  ScintillaEditor doc(main.EditorGadget);
  doc.GoToPosition(doc.PositionFromLine(1) + 3);
  EXPECT_EQ(GoToProcedureDeclaration(), 1);
  EXPECT_EQ(FilePart(ActiveSource->FileName), "lib.tw");
  ASSERT_NE(ActiveSource->ProjectFile, nullptr);
  EXPECT_EQ(ActiveSource->ProjectFile->FileName.toStdString(), path("lib.tw"));
  UpdateCursorPosition(ActiveSource);
  EXPECT_EQ(ActiveSource->CurrentLine, 1);
  settings = kept;
}

}  // namespace
}  // namespace tw::ide
