// Opening, saving, closing and the quit question over the program's own main window, its
// editors and tab bar; requesters and message boxes answer through the window layer's
// responder, as a person would click.
#include "testsupport/main_window.h"
#include "filenames.h"
#include "ide.h"
#include "numbers.h"
#include "operations.h"
#include "project.h"
#include "qv.h"
#include "sourceeditor.h"
#include "sourceservice.h"
#include "startup.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <deque>

namespace tw::ide {
namespace {

using test::readBytes;
using test::writeBytes;

constexpr int kYes = 6, kNo = 7, kCancel = 2;

struct Asked {
  qv::Requester kind;
  QString text;
  QString activeFile;  // the active source's file part when it was asked
};

class FilesInMainWindow : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    qv::SetResponder([this](const qv::RequesterCall& call) {
      asked.push_back({call.kind, call.text, ActiveSource ? FilePart(ActiveSource->FileName) : QString()});
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected requester: " << call.text.toStdString();
        return qv::RequesterAnswer{};
      }
      qv::RequesterAnswer a = answers.front();
      answers.pop_front();
      return a;
    });
    ide->NewSource();  // the start-up's "<New>" tab
  }
  void TearDown() override {
    qv::SetResponder({});
    MainWindowTest::TearDown();
  }

  FilesService& files() { return *ide->services.files; }
  SourceFiles& flows() { return dynamic_cast<SourceFilesService&>(files()).files; }
  TabBar& bar() { return dynamic_cast<MainWindow&>(editorHost()).tabBar(); }
  std::string path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  QString qpath(const std::string& name) const { return QString::fromStdString(path(name)); }

  // The tab bar as a person reads it: every tab's text, the selected one in brackets.
  std::string tabs() {
    EXPECT_EQ(size_t(bar().ItemCount()), OpenSources.size());
    QStringList out;
    for (auto& item : bar().Items()) out << (item.get() == bar().SelectedItem ? "[" + item->Text + "]" : item->Text);
    return out.join(' ').toStdString();
  }
  // One line of the active editor's dump, by its first word ("caret", "text").
  std::string editorLine(const QString& word) {
    for (const QString& line : DumpActiveEditor().split('\n'))
      if (line.startsWith(word + ' ')) return line.mid(word.size() + 1).toStdString();
    return "(none)";
  }
  void answerMessage(int button) {
    qv::RequesterAnswer a;
    a.result = button;
    answers.push_back(a);
  }
  void answerSaveAs(const QString& file, int pattern) {
    qv::RequesterAnswer a;
    a.files = {file};
    a.patternIndex = pattern;
    answers.push_back(a);
  }
  // Posts an event to the main window and dispatches it as the main loop does.
  void post(int event, int menu) {
    qv::PostEvent(event, WINDOW_Main, menu);
    for (int e; (e = qv::WaitWindowEvent(50)) != 0;) {
      DispatchEvent(*ide, e);
      if (e == event) break;
    }
  }
  void typeInto(int tab, const QString& text) {
    files().ActivateSource(tab);
    InsertTextAtCursor(text, 0);
  }

  QTemporaryDir dir;
  std::vector<Asked> asked;
  std::deque<qv::RequesterAnswer> answers;
};

TEST_F(FilesInMainWindow, AFileOpensIntoTheStartTabWithCrLfAndTheStoredCaret) {
  writeBytes(path("fx.tw"), "a = 1\nb = 2\nDebug a + b\n; IDE Options = Tarnwick\n; CursorPosition = 2\n");
  EXPECT_EQ(tabs(), "[<New>]");
  ASSERT_EQ(files().LoadSourceFile(qpath("fx.tw"), 1, 1), 1);
  EXPECT_EQ(tabs(), "[fx.tw]");
  EXPECT_EQ(editorLine("tab"), "1 of 1 \"fx.tw\"");
  // The line break before the block is the block's.
  EXPECT_EQ(editorLine("text"), "\"a = 1\\x0D\\x0Ab = 2\\x0D\\x0ADebug a + b\"");
  EXPECT_EQ(editorLine("caret"), "3:1");
  EXPECT_EQ(ActiveSource->NewLineType, 1);
}

// An unedited save gives back the file's own bytes: its line ends, its mark or none, and
// bytes that are not UTF-8 beside bytes that are. With the block in the source, the first
// save adds it and every later one writes the same bytes.
TEST_F(FilesInMainWindow, AnUneditedSaveIsByteIdentical) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"crlf", "a = 1\r\nDebug a\r\n"},
      {"lf", "a = 1\nDebug a\n"},
      {"cr", "a = 1\rDebug a\r"},
      {"mark", "\xEF\xBB\xBF" "Debug \"\xC3\xA9\"\r\nEnd"},
      {"cp1252", "Debug \"\x91q\x92 \xC3\xA9 \x80\x81\"\nDebug 2"},
      {"mark-cp1252", "\xEF\xBB\xBF\x93x\x94\n\xF0\x9F\x98\x80\xC3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path(std::string(c.name) + ".tw");
    writeBytes(file, c.bytes);
    ide->fileSettings.SaveSettingsMode = 1;
    ASSERT_EQ(files().LoadSourceFile(QString::fromStdString(file), 1, 1), 1);
    EXPECT_EQ(tabs(), "[" + std::string(c.name) + ".tw]");
    post(qv::MenuEvent, 2);  // Save
    EXPECT_EQ(readBytes(file), c.bytes);
    EXPECT_EQ(readBytes(file + ".cfg").rfind("IDE Options = Tarnwick\r\n", 0), 0u);
    EXPECT_EQ(tabs(), "[" + std::string(c.name) + ".tw]");
    post(qv::MenuEvent, 6);  // Close

    ide->fileSettings.SaveSettingsMode = 0;
    ASSERT_EQ(files().LoadSourceFile(QString::fromStdString(file), 1, 1), 1);
    post(qv::MenuEvent, 2);
    const std::string once = readBytes(file);
    EXPECT_EQ(once.substr(0, c.bytes.size()), c.bytes);
    EXPECT_NE(once.find("; IDE Options = Tarnwick", c.bytes.size()), std::string::npos) << once;
    post(qv::MenuEvent, 6);
    ASSERT_EQ(files().LoadSourceFile(QString::fromStdString(file), 1, 1), 1);
    post(qv::MenuEvent, 2);
    EXPECT_EQ(readBytes(file), once);
    post(qv::MenuEvent, 6);
    EXPECT_EQ(tabs(), "[<New>]");
  }
  EXPECT_TRUE(asked.empty()) << asked.front().text.toStdString();
}

TEST_F(FilesInMainWindow, QuitAsksTheLastTabFirstAndCancelKeepsBoth) {
  writeBytes(path("a.tw"), "A\n");
  writeBytes(path("b.tw"), "B\n");
  ASSERT_EQ(files().LoadSourceFile(qpath("a.tw"), 1, 1), 1);
  ASSERT_EQ(files().LoadSourceFile(qpath("b.tw"), 1, 1), 1);
  typeInto(1, "x");
  typeInto(0, "y");
  EXPECT_EQ(tabs(), "[a.tw*] b.tw*");
  answerMessage(kNo);
  answerMessage(kCancel);
  post(qv::CloseWindowEvent, 0);
  EXPECT_FALSE(ide->state.quitRequested);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].activeFile, "b.tw");
  EXPECT_TRUE(asked[0].text.contains("b.tw")) << asked[0].text.toStdString();
  EXPECT_EQ(asked[1].activeFile, "a.tw");
  EXPECT_TRUE(asked[1].text.contains("a.tw")) << asked[1].text.toStdString();
  EXPECT_EQ(tabs(), "[a.tw*] b.tw*");
  EXPECT_EQ(editorLine("text"), "\"yA\\x0D\\x0A\"");
  EXPECT_EQ(readBytes(path("a.tw")), "A\n");
  EXPECT_EQ(readBytes(path("b.tw")), "B\n");
  EXPECT_TRUE(qv::IsWindow(WINDOW_Main));
}

// A name without an extension takes the chosen pattern's: sources and IDE files ".tw",
// includes ".twi", forms ".twf", projects and all files none.
TEST_F(FilesInMainWindow, SaveAsAddsThePatternsExtension) {
  const struct {
    int pattern;
    const char* written;
  } cases[] = {{0, "x.tw"}, {1, "x.tw"}, {2, "x.twi"}, {3, "x"}, {4, "x.twf"}, {5, "x"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    const std::string folder = "p" + std::to_string(c.pattern);
    QDir(dir.path()).mkdir(QString::fromStdString(folder));
    post(qv::MenuEvent, 0);  // New
    InsertTextAtCursor("Debug 1", 0);
    answerSaveAs(qpath(folder + "/x"), c.pattern);
    post(qv::MenuEvent, 3);  // Save As
    // A new source is UTF-8 with its mark.
    EXPECT_EQ(readBytes(path(folder + "/" + c.written)).rfind("\xEF\xBB\xBF" "Debug 1", 0), 0u);
    EXPECT_EQ(QDir(qpath(folder)).entryList(QDir::Files).join(' ').toStdString(), c.written);
    EXPECT_EQ(bar().SelectedItem->Text.toStdString(), c.written);
    EXPECT_EQ(ide->fileSettings.LastFilePattern, c.pattern);
  }
  EXPECT_TRUE(answers.empty());
}

TEST_F(FilesInMainWindow, SaveAsOntoAnotherTabsFileClosesThatTabWithOneQuestion) {
  writeBytes(path("a.tw"), "A\n");
  writeBytes(path("b.tw"), "B\n");
  ASSERT_EQ(files().LoadSourceFile(qpath("a.tw"), 1, 1), 1);
  ASSERT_EQ(files().LoadSourceFile(qpath("b.tw"), 1, 1), 1);
  EXPECT_EQ(tabs(), "a.tw [b.tw]");
  answerSaveAs(qpath("a.tw"), 1);
  answerMessage(kYes);
  post(qv::MenuEvent, 3);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].text.toStdString(), "This file is already open in the editor!\r\nDo you want to close it and overwrite it?")
      << "one question only";
  EXPECT_EQ(tabs(), "[a.tw]");
  EXPECT_EQ(editorLine("text"), "\"B\\x0D\\x0A\"");
  EXPECT_EQ(readBytes(path("a.tw")).rfind("B\n\n; IDE Options = ", 0), 0u) << readBytes(path("a.tw"));
  EXPECT_EQ(readBytes(path("b.tw")), "B\n");
}

TEST_F(FilesInMainWindow, ClosingTheLastSourceLeavesANewTab) {
  post(qv::MenuEvent, 6);  // the start tab itself
  EXPECT_EQ(tabs(), "[<New>]");
  writeBytes(path("a.tw"), "A\n");
  ASSERT_EQ(files().LoadSourceFile(qpath("a.tw"), 1, 1), 1);
  EXPECT_EQ(tabs(), "[a.tw]");
  post(qv::MenuEvent, 6);
  EXPECT_EQ(tabs(), "[<New>]");
  EXPECT_EQ(editorLine("text"), "\"\"");
  EXPECT_EQ(OpenSources.size(), 1u);
  EXPECT_TRUE(asked.empty());
}

// Forms and the project's files are told apart by their tab's background; text stays black.
TEST_F(FilesInMainWindow, TabColoursFollowTheKindOfSource) {
  int form = 0;
  ProjectFile projectEntry;
  const struct {
    void* form;
    ProjectFile* projectFile;
    std::uint32_t background;
  } cases[] = {{nullptr, nullptr, tabBarSettings().faceColor | 0xFF000000u},
               {&form, nullptr, 0xFF9EBA9E},
               {nullptr, &projectEntry, 0xFFD5ABAD},
               {&form, &projectEntry, 0xFFBDBB97}};
  for (const auto& c : cases) {
    ActiveSource->Form = c.form;
    ActiveSource->ProjectFile = c.projectFile;
    flows().RefreshSourceTab(*ActiveSource);
    EXPECT_EQ(bar().Items()[0]->BackColor, c.background);
    EXPECT_EQ(bar().Items()[0]->TextColor, 0xFF000000u);
  }
  ActiveSource->Form = nullptr;
  ActiveSource->ProjectFile = nullptr;
}

}  // namespace
}  // namespace tw::ide
