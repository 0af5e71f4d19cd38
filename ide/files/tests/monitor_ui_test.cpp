// The file monitor, the recent-files menu and the file viewer over the program's own main
// window; message boxes answer through the window layer's responder.
#include "testsupport/main_window.h"
#include "catalog.h"
#include "filenames.h"
#include "ide.h"
#include "numbers.h"
#include "operations.h"
#include "qv.h"
#include "sourceeditor.h"
#include "sourceservice.h"
#include "startup.h"
#include "testsupport/files.h"
#include "scintilla.h"
#include "fileviewerwindow.h"

#include <QImage>

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

constexpr int kNo = 7;

class Monitor : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    qv::SetActiveWindow(WINDOW_Main);
    qv::SetResponder([this](const qv::RequesterCall& call) {
      if (call.kind == qv::Requester::OpenFile) return onOpenFile(call);
      asked << call.text;
      if (onQuestion) onQuestion();
      qv::RequesterAnswer a;
      a.result = answer;
      return a;
    });
    ide->NewSource();
  }
  void TearDown() override {
    qv::SetResponder({});
    for (auto& s : OpenSources) s->Form = nullptr;
    MainWindowTest::TearDown();
  }

  SourceFilesService& service() { return dynamic_cast<SourceFilesService&>(*ide->services.files); }
  TabBar& bar() { return dynamic_cast<MainWindow&>(editorHost()).tabBar(); }
  std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  QString qpath(const std::string& name) const { return QString::fromStdString(path(name)); }
  void open(const std::string& name, const std::string& bytes) {
    writeBytes(path(name), bytes);
    ASSERT_EQ(service().LoadSourceFile(qpath(name), 1, 1), 1);
  }
  std::string tabs() {
    QStringList out;
    for (auto& item : bar().Items()) out << (item.get() == bar().SelectedItem ? "[" + item->Text + "]" : item->Text);
    return out.join(' ').toStdString();
  }
  std::string editorText() {
    for (const QString& line : DumpActiveEditor().split('\n'))
      if (line.startsWith("text ")) return line.mid(5).toStdString();
    return "(none)";
  }
  void dispatchAll() {
    for (int e; (e = qv::WaitWindowEvent(20)) != 0;) DispatchEvent(*ide, e);
  }
  void timer1() {
    qv::PostEvent(qv::TimerEvent, WINDOW_Main, 1);
    dispatchAll();
  }
  void click(int gadget) {
    qv::PostEvent(qv::GadgetEvent, WINDOW_FileMonitor, gadget, 0);
    dispatchAll();
  }
  QString monitorText() {
    return qv::IsWindow(WINDOW_FileMonitor) ? qv::GetGadgetText(GADGET_FileMonitor_Text) : QString("(closed)");
  }
  QString expected(const char* key, const std::string& name) {
    return LanguagePattern("FileStuff", key, "%filename%", QString::fromStdString(name));
  }

  QTemporaryDir dir;
  QStringList asked;
  int answer = kNo;
  std::function<void()> onQuestion;
  std::function<qv::RequesterAnswer(const qv::RequesterCall&)> onOpenFile;
};

// A byte appended to an open file is offered on the next check, in a window fitted to its
// whole text; Reload takes the new text and gives the main window back.
TEST_F(Monitor, AnAppendedByteIsOfferedAndReloaded) {
  // The text names the file part: a 200-character name makes a text far wider than the window.
  for (const std::string& file : {std::string("a.tw"), std::string(197, 'f') + ".tw"}) {
    SCOPED_TRACE(file.size());
    open(file, "Debug 1\n");
    writeBytes(path(file), "Debug 1\n2");
    timer1();
    ASSERT_TRUE(qv::IsWindow(WINDOW_FileMonitor));
    EXPECT_EQ(qv::GetWindowTitle(WINDOW_FileMonitor), "Quorvel");
    EXPECT_EQ(monitorText(), expected("ModifiedOnDisk1", file));
    EXPECT_TRUE(qv::IsWindowDisabled(WINDOW_Main));
    EXPECT_TRUE(qv::IsStickyWindow(WINDOW_FileMonitor));
    EXPECT_EQ(qv::GetActiveGadget(), GADGET_FileMonitor_Reload);
    int w = 0, h = 0;
    qv::GetRequiredSize(GADGET_FileMonitor_Text, w, h);
    EXPECT_GE(qv::GadgetWidth(GADGET_FileMonitor_Text), w);
    EXPECT_GE(qv::GadgetHeight(GADGET_FileMonitor_Text), h);
    EXPECT_GE(qv::WindowWidth(WINDOW_FileMonitor), qv::GadgetX(GADGET_FileMonitor_Text) + w);
    EXPECT_GE(qv::WindowWidth(WINDOW_FileMonitor), 400);
    EXPECT_GE(qv::WindowHeight(WINDOW_FileMonitor), 130);
    for (int b : {GADGET_FileMonitor_ViewDiff, GADGET_FileMonitor_Reload, GADGET_FileMonitor_Cancel}) {
      EXPECT_GE(qv::GadgetWidth(b), 90);
      EXPECT_LE(qv::GadgetX(b) + qv::GadgetWidth(b), qv::WindowWidth(WINDOW_FileMonitor));
      EXPECT_LE(qv::GadgetY(b) + qv::GadgetHeight(b), qv::WindowHeight(WINDOW_FileMonitor));
    }
    click(GADGET_FileMonitor_Reload);
    EXPECT_FALSE(qv::IsWindow(WINDOW_FileMonitor));
    EXPECT_FALSE(qv::IsWindowDisabled(WINDOW_Main));
    EXPECT_EQ(editorText(), "\"Debug 1\\x0D\\x0A2\"");
    EXPECT_EQ(tabs().find('*'), std::string::npos) << tabs();
    timer1();
    EXPECT_FALSE(qv::IsWindow(WINDOW_FileMonitor));
  }
  EXPECT_TRUE(asked.isEmpty());
}

// New dates over the same bytes report nothing, and the new date is kept so the file is not
// hashed again; the same size rewritten within the same second is a change.
TEST_F(Monitor, ATouchIsNothingAndASameSizeRewriteIsAChange) {
  open("a.tw", "Debug 1\n");
  const qint64 loaded = ActiveSource->LastWriteDate;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path("a.tw").c_str(), times, 0), 0);
  timer1();
  EXPECT_FALSE(qv::IsWindow(WINDOW_FileMonitor));
  EXPECT_EQ(ActiveSource->LastWriteDate, 1'000'000'000LL * 1'000'000'000LL);
  EXPECT_NE(ActiveSource->LastWriteDate, loaded);

  open("b.tw", "Debug 1\n");
  writeBytes(path("b.tw"), "Debug 2\n");
  timer1();
  ASSERT_TRUE(qv::IsWindow(WINDOW_FileMonitor));
  EXPECT_EQ(monitorText(), expected("ModifiedOnDisk1", "b.tw"));
  click(GADGET_FileMonitor_Reload);
  EXPECT_EQ(editorText(), "\"Debug 2\\x0D\\x0A\"");
}

// Under unsaved edits the other question comes; Cancel keeps the edits, marked, and the same
// change is not reported twice. Bytes that are no UTF-8 are kept by Cancel and by Reload.
TEST_F(Monitor, CancelKeepsTheEditsWithoutASecondReport) {
  open("a.tw", "Debug \"\x91q\x92\"\n");
  InsertTextAtCursor("x", 0);
  writeBytes(path("a.tw"), "Debug \"\x93z\x94\"\nDebug 2\n");
  timer1();
  ASSERT_TRUE(qv::IsWindow(WINDOW_FileMonitor));
  EXPECT_EQ(monitorText(), expected("ModifiedOnDisk2", "a.tw"));
  click(GADGET_FileMonitor_Cancel);
  EXPECT_FALSE(qv::IsWindow(WINDOW_FileMonitor));
  EXPECT_EQ(editorText(), "\"xDebug \"\\x91q\\x92\"\\x0D\\x0A\"");
  EXPECT_EQ(tabs(), "[a.tw*]");
  timer1();
  EXPECT_FALSE(qv::IsWindow(WINDOW_FileMonitor));
  EXPECT_EQ(readBytes(path("a.tw")), "Debug \"\x93z\x94\"\nDebug 2\n");
  // Escape is Cancel's key.
  writeBytes(path("a.tw"), "Debug \"\x93z\x94\"\n");
  timer1();
  ASSERT_TRUE(qv::IsWindow(WINDOW_FileMonitor));
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_FileMonitor, 27), GADGET_FileMonitor_Cancel);
  qv::PostEvent(qv::MenuEvent, WINDOW_FileMonitor, GADGET_FileMonitor_Cancel);
  dispatchAll();
  EXPECT_FALSE(qv::IsWindow(WINDOW_FileMonitor));  // Reload reads the new bytes as they are.
  writeBytes(path("a.tw"), "Debug \"\x93y\x94\"\n");
  timer1();
  click(GADGET_FileMonitor_Reload);
  EXPECT_EQ(editorText(), "\"Debug \"\\x93y\\x94\"\\x0D\\x0A\"");
  EXPECT_EQ(tabs(), "[a.tw]");
  EXPECT_EQ(readBytes(path("a.tw")), "Debug \"\x93y\x94\"\n");
}

TEST_F(Monitor, TwoChangedFilesComeOneAfterTheOther) {
  open("a.tw", "A\n");
  open("b.tw", "B\n");
  writeBytes(path("a.tw"), "AA\n");
  writeBytes(path("b.tw"), "BB\n");
  timer1();
  EXPECT_EQ(monitorText(), expected("ModifiedOnDisk1", "a.tw"));
  EXPECT_EQ(tabs(), "[a.tw] b.tw");
  click(GADGET_FileMonitor_Reload);
  EXPECT_EQ(monitorText(), expected("ModifiedOnDisk1", "b.tw"));
  EXPECT_EQ(tabs(), "a.tw [b.tw]");
  EXPECT_TRUE(qv::IsWindowDisabled(WINDOW_Main));
  // The close request closes without a reload; the change was taken over when it was found.
  qv::PostEvent(qv::CloseWindowEvent, WINDOW_FileMonitor, 0);
  dispatchAll();
  EXPECT_EQ(monitorText(), "(closed)");
  EXPECT_EQ(editorText(), "\"B\\x0D\\x0A\"");
  EXPECT_FALSE(qv::IsWindowDisabled(WINDOW_Main));
}

TEST_F(Monitor, ADeletedFileAnsweredNoIsMarkedAndNotAskedAgain) {
  open("a.tw", "A\n");
  ASSERT_TRUE(QFile::remove(qpath("a.tw")));
  timer1();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0], LanguagePattern("FileStuff", "DeletedOnDisk", "%filename%", "a.tw"));
  EXPECT_EQ(tabs(), "[a.tw*]");
  timer1();
  qv::PostEvent(qv::ActivateWindowEvent, WINDOW_Main, 0);
  dispatchAll();
  EXPECT_EQ(asked.size(), 1);
  EXPECT_FALSE(qv::IsWindow(WINDOW_FileMonitor));
}

// Yes saves it back under its name.
TEST_F(Monitor, ADeletedFileAnsweredYesIsSaved) {
  open("a.tw", "A\n");
  ASSERT_TRUE(QFile::remove(qpath("a.tw")));
  answer = 6;
  timer1();
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(readBytes(path("a.tw")).rfind("A\n", 0), 0u);
  EXPECT_EQ(tabs(), "[a.tw]");
}

TEST_F(Monitor, SwitchedOffOrAFormNothingIsChecked) {
  open("a.tw", "A\n");
  open("f.twf", "; Form Designer for Quorvel - 6.40\nF\n");  // a form file opens without a question
  ASSERT_TRUE(ActiveSource->Form);  // the designer's record
  writeBytes(path("f.twf"), "FF\n");
  timer1();
  EXPECT_FALSE(qv::IsWindow(WINDOW_FileMonitor));
  ide->prefs.MonitorFileChanges = 0;
  writeBytes(path("a.tw"), "AA\n");
  timer1();
  qv::PostEvent(qv::ActivateWindowEvent, WINDOW_Main, 0);
  dispatchAll();
  EXPECT_FALSE(qv::IsWindow(WINDOW_FileMonitor));
  ide->prefs.MonitorFileChanges = 1;
  timer1();
  EXPECT_EQ(monitorText(), expected("ModifiedOnDisk1", "a.tw"));
  EXPECT_TRUE(asked.isEmpty());
}

// An activation that arrives while a deleted file is asked about starts a check of its own
// in the next flush; that check's window is the only one, and every file is still offered.
TEST_F(Monitor, AnActivationDuringTheQuestionGivesOneWindowAndLosesNoFile) {
  for (const char* n : {"a.tw", "b.tw", "c.tw", "d.tw"}) open(n, std::string(n) + "\n");
  ASSERT_TRUE(QFile::remove(qpath("a.tw")));
  ASSERT_TRUE(QFile::remove(qpath("b.tw")));
  writeBytes(path("c.tw"), "cc\n");
  writeBytes(path("d.tw"), "dd\n");
  onQuestion = [this] {
    if (asked.size() == 1) qv::PostEvent(qv::ActivateWindowEvent, WINDOW_Main, 0);
  };
  timer1();
  QStringList offered;
  for (int guard = 0; guard < 5 && qv::IsWindow(WINDOW_FileMonitor); ++guard) {
    offered << FilePart(service().monitor.shownSource()->FileName);
    click(GADGET_FileMonitor_Cancel);
  }
  EXPECT_EQ(offered, QStringList({"c.tw", "d.tw"}));
  ASSERT_EQ(asked.size(), 2);
  EXPECT_TRUE(asked[0].contains("'a.tw'"));
  EXPECT_TRUE(asked[1].contains("'b.tw'"));
  EXPECT_FALSE(qv::IsWindowDisabled(WINDOW_Main));
}

TEST_F(Monitor, RecentFilesMenuListsTheLastOpenedFirst) {
  open("a.tw", "A\n");
  open("b&c.tw", "B\n");
  open("d.tw", "D\n");
  EXPECT_EQ(qv::GetMenuItemText(0, 164), " 1)  " + qpath("d.tw"));
  EXPECT_EQ(qv::GetMenuItemText(0, 165), " 2)  " + qpath("b&&c.tw"));
  EXPECT_EQ(qv::GetMenuItemText(0, 166), " 3)  " + qpath("a.tw"));
  EXPECT_EQ(ide->prefs.RecentFiles.value(0), qpath("d.tw"));
  // A recent item opens its file, which goes to the top.
  service().ActivateSource(0);
  service().CloseSource();
  qv::PostEvent(qv::MenuEvent, WINDOW_Main, 166);
  dispatchAll();
  EXPECT_EQ(FilePart(ActiveSource->FileName), "a.tw");
  EXPECT_EQ(qv::GetMenuItemText(0, 164), " 1)  " + qpath("a.tw"));
}

TEST_F(Monitor, TheViewerIsOneWindowAndRemembersBeingMaximised) {
  qv::PostEvent(qv::MenuEvent, WINDOW_Main, 87);
  dispatchAll();
  ASSERT_TRUE(qv::IsWindow(WINDOW_FileViewer));
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_FileViewer), "File Viewer");
  EXPECT_EQ(qv::DumpToolBar(1), QStringList({"149 image 5 \"Open File\"", "150 image 6 disabled \"Close File\"", "---",
                                             "152 image 7 disabled \"Show previous File\"",
                                             "151 image 8 disabled \"Show next File\""}));
  EXPECT_EQ(qv::GadgetY(GADGET_FileViewer_Panel), qv::ToolBarHeight(1));
  EXPECT_EQ(qv::GadgetWidth(GADGET_FileViewer_Panel), qv::WindowWidth(WINDOW_FileViewer));
  EXPECT_EQ(qv::GadgetHeight(GADGET_FileViewer_Panel),
            qv::WindowHeight(WINDOW_FileViewer) - qv::ToolBarHeight(1) - qv::StatusBarHeight(1));
  qv::SetActiveWindow(WINDOW_Main);
  qv::PostEvent(qv::MenuEvent, WINDOW_Main, 87);
  dispatchAll();
  EXPECT_EQ(qv::WindowNumbers().filter(QRegularExpression("^5 ")).size(), 1);
  EXPECT_EQ(qv::GetActiveWindow(), WINDOW_FileViewer);

  qv::SetWindowState(WINDOW_FileViewer, qv::WindowMaximized);
  qv::PostEvent(qv::CloseWindowEvent, WINDOW_FileViewer, 0);
  dispatchAll();
  EXPECT_FALSE(qv::IsWindow(WINDOW_FileViewer));
  EXPECT_EQ(ide->prefs.FileViewerIsMaximized, 1);
  qv::PostEvent(qv::MenuEvent, WINDOW_Main, 87);
  dispatchAll();
  EXPECT_EQ(qv::GetWindowState(WINDOW_FileViewer), qv::WindowMaximized);

  // Normal again: the size is kept at the close.
  qv::SetWindowState(WINDOW_FileViewer, qv::WindowNormal);
  qv::ResizeWindow(WINDOW_FileViewer, 60, 70, 420, 330);
  dispatchAll();
  EXPECT_EQ(qv::GadgetWidth(GADGET_FileViewer_Panel), 420);
  EXPECT_EQ(qv::GadgetHeight(GADGET_FileViewer_Panel), 330 - qv::ToolBarHeight(1) - qv::StatusBarHeight(1));
  qv::PostEvent(qv::CloseWindowEvent, WINDOW_FileViewer, 0);
  dispatchAll();
  EXPECT_EQ(ide->prefs.FileViewerIsMaximized, 0);
  EXPECT_EQ(ide->prefs.FileViewerWidth, 420);
  EXPECT_EQ(ide->prefs.FileViewerHeight, 330);
}

// Command 1: several files, loaded in the requester's order; what the requester left in the
// queue is dropped; the chosen pattern is kept for the next time. The dialog starts in the
// source folder for an unnamed source, else in the active file's folder.
TEST_F(Monitor, TheOpenDialogLoadsEveryChosenFileInItsOrder) {
  ide->fileSettings.SourceDirectory = qpath("src/");
  ide->fileSettings.LastFilePattern = 2;
  for (const char* n : {"a.tw", "b.tw", "c.tw"}) writeBytes(path(n), std::string(n) + "\n");
  QStringList starts;
  onOpenFile = [&](const qv::RequesterCall& call) {
    starts << call.defaultValue;
    EXPECT_EQ(call.title, "Choose a file to open...");
    EXPECT_EQ(call.pattern, Language("FileStuff", "Pattern"));
    EXPECT_EQ(call.flags, 1);  // several files
    qv::PostEvent(qv::MenuEvent, WINDOW_Main, 6);  // left behind: a Close that must not run
    qv::RequesterAnswer a;
    a.files = {qpath("c.tw"), qpath("a.tw"), qpath("b.tw")};
    a.patternIndex = 4;
    return a;
  };
  qv::PostEvent(qv::MenuEvent, WINDOW_Main, 1);
  dispatchAll();
  EXPECT_EQ(tabs(), "c.tw a.tw [b.tw]");
  EXPECT_EQ(ide->fileSettings.LastFilePattern, 4);
  EXPECT_EQ(qv::GetMenuItemText(0, 164), " 1)  " + qpath("b.tw"));

  onOpenFile = [&](const qv::RequesterCall& call) {
    starts << call.defaultValue;
    return qv::RequesterAnswer{};  // cancelled
  };
  qv::PostEvent(qv::MenuEvent, WINDOW_Main, 1);
  dispatchAll();
  EXPECT_EQ(starts, QStringList({qpath("src/"), qpath("")}));
  EXPECT_EQ(tabs(), "c.tw a.tw [b.tw]");
  EXPECT_EQ(ide->fileSettings.LastFilePattern, 4);
}

// The viewer's pages (9.125): text with its lines ended CR LF, binary (or text holding a zero
// byte) as the dump, an image, a local page; the same file twice is one tab; Previous and Next
// go round; Close takes the shown page away.
class Viewer : public Monitor {
 protected:
  FileViewerWindow& viewer() { return service().viewer; }
  static std::string sciText(int g) {
    const auto n = std::size_t(qv::ScintillaSendMessage(g, 2006));  // SCI_GETLENGTH
    std::string s(n + 1, '\0');
    qv::ScintillaSendMessage(g, 2182, n + 1, reinterpret_cast<std::intptr_t>(s.data()));  // SCI_GETTEXT
    s.resize(n);
    return s;
  }
  QStringList tabTexts() {
    QStringList out;
    for (int i = 0; i < qv::CountGadgetItems(GADGET_FileViewer_Panel); ++i) out << qv::GetGadgetItemText(GADGET_FileViewer_Panel, i);
    return out;
  }
  int pageGadget(int i) { return viewer().files.files[std::size_t(i)].gadget; }
};

TEST_F(Viewer, EachKindOfFileGetsItsPageAndOneTab) {
  writeBytes(path("notes.txt"), "one\ntwo\n");
  writeBytes(path("data.bin"), std::string("AB\0CD", 5));
  QImage img(7, 5, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(qpath("pic.png")));
  writeBytes(path("page.html"), "<html><body>local</body></html>");
  // A 3 x 2 true-colour TGA (the image-formats plugin reads it).
  std::string tga("\0\0\2\0\0\0\0\0\0\0\0\0\3\0\2\0\x18\0", 18);
  tga += std::string(3 * 2 * 3, '\x7F');
  tga += std::string(8, '\0') + "TRUEVISION-XFILE." + std::string(1, '\0');
  writeBytes(path("shot.TGA"), tga);
  for (const char* n : {"notes.txt", "data.bin", "pic.png", "page.html", "shot.TGA"}) EXPECT_EQ(viewer().ShowFileInFileViewer(qpath(n)), 0) << n;
  ASSERT_TRUE(qv::IsWindow(WINDOW_FileViewer));
  EXPECT_EQ(tabTexts(), QStringList({"notes.txt", "data.bin", "pic.png", "page.html", "shot.TGA"}));
  EXPECT_EQ(qv::GadgetKind(pageGadget(0)), qv::Kind::Scintilla);
  EXPECT_EQ(sciText(pageGadget(0)), "one\r\ntwo\r\n");
  EXPECT_EQ(sciText(pageGadget(1)), "00000000  41 42 00 43 44" + std::string(34, ' ') + "AB.CD\r\n");
  EXPECT_EQ(qv::GadgetKind(pageGadget(2)), qv::Kind::ScrollArea);
  EXPECT_NE(viewer().files.files[2].image, 0);
  EXPECT_EQ(qv::GadgetKind(pageGadget(3)), qv::Kind::WebView);
  EXPECT_EQ(qv::GadgetKind(pageGadget(4)), qv::Kind::ScrollArea);
  EXPECT_EQ(qv::ImageWidth(viewer().files.files[4].image), 3);
  EXPECT_EQ(qv::GetGadgetState(GADGET_FileViewer_Panel), 4);
  qv::PostEvent(qv::MenuEvent, WINDOW_FileViewer, 150);
  dispatchAll();

  // The same file again: its tab is shown, no new one.
  EXPECT_EQ(viewer().ShowFileInFileViewer(qpath("data.bin")), 0);
  EXPECT_EQ(tabTexts().size(), 4);
  EXPECT_EQ(qv::GetGadgetState(GADGET_FileViewer_Panel), 1);

  // Next from the last goes to the first, Previous from the first to the last.
  viewer().ShowFileInFileViewer(qpath("page.html"));
  qv::PostEvent(qv::MenuEvent, WINDOW_FileViewer, 151);
  dispatchAll();
  EXPECT_EQ(qv::GetGadgetState(GADGET_FileViewer_Panel), 0);
  qv::PostEvent(qv::MenuEvent, WINDOW_FileViewer, 152);
  dispatchAll();
  EXPECT_EQ(qv::GetGadgetState(GADGET_FileViewer_Panel), 3);
  qv::PostEvent(qv::MenuEvent, WINDOW_FileViewer, 150);
  dispatchAll();
  EXPECT_EQ(tabTexts(), QStringList({"notes.txt", "data.bin", "pic.png"}));
  EXPECT_EQ(viewer().files.files.size(), 3u);
}

TEST_F(Viewer, LargeFilesAreAskedAboutAndTooLargeOnesRefused) {
  writeBytes(path("big.txt"), std::string(4 * 1048576 + 1, 'a'));
  writeBytes(path("huge.txt"), std::string(10 * 1048576 + 1, 'a'));
  writeBytes(path("ten.txt"), std::string(10 * 1048576, 'a'));
  answer = kNo;
  EXPECT_EQ(viewer().ShowFileInFileViewer(qpath("big.txt")), kNo);
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].contains("(4.0 MB)")) << asked[0].toStdString();
  EXPECT_FALSE(qv::IsWindow(WINDOW_FileViewer));
  asked.clear();
  EXPECT_NE(viewer().ShowFileInFileViewer(qpath("huge.txt")), 0);
  EXPECT_EQ(asked, QStringList({Language("FileViewer", "SizeError")}));
  EXPECT_FALSE(qv::IsWindow(WINDOW_FileViewer));
  asked.clear();
  answer = 6;
  EXPECT_EQ(viewer().ShowFileInFileViewer(qpath("ten.txt")), 0);
  EXPECT_EQ(asked.size(), 1);
  EXPECT_EQ(tabTexts(), QStringList({"ten.txt"}));
}

TEST_F(Viewer, AToolThatTakesTheFileOverLeavesNothingShown) {
  writeBytes(path("a.txt"), "x\n");
  writeBytes(path("b.dat"), "y\n");
  QList<int> triggers;
  viewer().runFileTrigger = [&](int trigger, const QString& f) {
    triggers << trigger;
    return trigger == 10 && f.endsWith("b.dat");
  };
  EXPECT_EQ(viewer().ShowFileInFileViewer(qpath("b.dat")), 0);
  EXPECT_EQ(triggers, QList<int>({12, 10}));
  EXPECT_FALSE(qv::IsWindow(WINDOW_FileViewer));
  EXPECT_FALSE(viewer().FileViewerPending);
  // A text file skips trigger 11 and is shown.
  triggers.clear();
  EXPECT_EQ(viewer().ShowFileInFileViewer(qpath("a.txt")), 0);
  EXPECT_EQ(triggers, QList<int>({12, 10}));
  EXPECT_EQ(tabTexts(), QStringList({"a.txt"}));
}

TEST_F(Viewer, ADroppedFolderIsSkippedItsFilesAreShown) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  writeBytes(path("a.txt"), "x\n");
  writeBytes(path("b.txt"), "y\n");
  viewer().OpenFileViewerWindow();
  ASSERT_TRUE(qv::DropOnGadget(GADGET_FileViewer_Panel, -1, qv::DropFiles, qpath("a.txt") + "\n" + qpath("sub") + "\n" + qpath("b.txt")));
  dispatchAll();
  EXPECT_EQ(tabTexts(), QStringList({"a.txt", "b.txt"}));
}

}  // namespace
}  // namespace tw::ide
