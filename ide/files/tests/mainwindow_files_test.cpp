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
#include "tabbardraw.h"
#include "foldstate.h"
#include "scintilla.h"
#include "startup.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>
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

  // Opens n files "t1.tw" .. "tn.tw" into the start tab and after it, each holding its name.
  void openNumbered(int n) {
    for (int i = 1; i <= n; ++i) {
      const std::string name = "t" + std::to_string(i) + ".tw";
      writeBytes(path(name), "Debug \"" + name + "\"\n");
      ASSERT_EQ(files().LoadSourceFile(qpath(name), 1, 1), 1);
    }
  }
  // Lets the main loop handle what the window layer queued.
  void dispatchAll() {
    for (int e; (e = qv::WaitWindowEvent(20)) != 0;) DispatchEvent(*ide, e);
  }
  // The mouse takes tab `from` by its middle and lets it go over tab `to` (as laid out before
  // the drag): at its start when going left, at its middle when going right.
  void drag(int from, int to) {
    RedrawTabBar(GADGET_FilesPanel);
    const TabBarRect a = bar().Items()[std::size_t(from)]->Rect, b = bar().Items()[std::size_t(to)]->Rect;
    const int y = a.y + a.height / 2;
    const int x = to < from ? b.x + 3 : to > from ? b.x + b.width / 2 : a.x + a.width / 2 + 6;
    qv::SendMouse(GADGET_FilesPanel, {QPoint(a.x + a.width / 2, y), QPoint(x, y)});
    dispatchAll();
  }
  // What a person sees after a drag: the tab texts in order, the selected one in brackets,
  // and every place where the order of the sources must agree with them.
  void expectAgreement() {
    QStringList names;
    for (auto& s : OpenSources) names << FilePart(s->FileName);
    QStringList texts;
    for (auto& item : bar().Items()) texts << item->Text;
    EXPECT_EQ(texts, names);
    ASSERT_NE(ActiveSource, nullptr);
    const int index = SourceIndex(ActiveSource);
    EXPECT_EQ(bar().ItemPosition(TabBarSelected), index);
    const QString name = FilePart(ActiveSource->FileName);
    const std::string text = editorLine("text");
    EXPECT_NE(text.find(name.toStdString()), std::string::npos) << text;
    for (auto& s : OpenSources)
      EXPECT_EQ(qv::gadgetWidget(s->EditorGadget)->isVisible(), s.get() == ActiveSource) << name.toStdString();
    EXPECT_EQ(SourceFiles::GetActiveCompileTarget(), static_cast<CompileTarget*>(ActiveSource));
  }
  QStringList tabTexts() {
    QStringList texts;
    for (auto& item : bar().Items()) texts << item->Text;
    return texts;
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

// A tab dragged with the mouse takes its source along: the order of OpenSources, the
// selected tab, the shown editor and the compile target agree with the tab texts.
struct DragCase {
  const char* name;
  int from, to;
  const char* order;  // the tab texts afterwards
};

class DragInMainWindow : public FilesInMainWindow, public testing::WithParamInterface<DragCase> {};

TEST_P(DragInMainWindow, TheSourceMovesWithItsTab) {
  const DragCase& c = GetParam();
  openNumbered(4);
  files().ActivateSource(0);
  drag(c.from, c.to);
  EXPECT_EQ(tabTexts().join(' ').toStdString(), c.order);
  expectAgreement();
  EXPECT_EQ(FilePart(ActiveSource->FileName), QString("t%1.tw").arg(c.from + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Drags, DragInMainWindow,
    testing::Values(DragCase{"left", 2, 0, "t3.tw t1.tw t2.tw t4.tw"}, DragCase{"right", 1, 2, "t1.tw t3.tw t2.tw t4.tw"},
                    DragCase{"toTheEnd", 0, 3, "t2.tw t3.tw t4.tw t1.tw"},
                    DragCase{"lastToTheStart", 3, 0, "t4.tw t1.tw t2.tw t3.tw"},
                    DragCase{"ontoItself", 1, 1, "t1.tw t2.tw t3.tw t4.tw"}),
    [](const testing::TestParamInfo<DragCase>& i) { return std::string(i.param.name); });

// After a drag, Close takes the dragged file, the next tab goes on in the new order, and the
// compile target is the source shown.
TEST_F(FilesInMainWindow, AfterADragCloseSwitchAndCompileFollowTheNewOrder) {
  openNumbered(2);  // t1 t2
  drag(1, 0);       // t2 t1
  ASSERT_EQ(tabTexts().join(' '), "t2.tw t1.tw");
  files().SwitchToNextSource(0);  // Ctrl+Tab
  EXPECT_EQ(FilePart(ActiveSource->FileName), "t1.tw");
  expectAgreement();
  files().SwitchToNextSource(0);
  EXPECT_EQ(FilePart(ActiveSource->FileName), "t2.tw");
  expectAgreement();
  post(qv::MenuEvent, 6);  // Close, on t2
  EXPECT_EQ(tabTexts().join(' '), "t1.tw");
  EXPECT_EQ(FilePart(ActiveSource->FileName), "t1.tw");
  expectAgreement();
  EXPECT_TRUE(asked.empty());
}

// Twenty drags of five tabs chosen by a fixed seed: after each the three orders agree.
TEST_F(FilesInMainWindow, RandomDragsKeepTabsSourcesAndEditorsTogether) {
  openNumbered(5);
  unsigned seed = 45;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % unsigned(n));
  };
  for (int i = 0; i < 20; ++i) {
    const int from = next(5), to = next(5);
    SCOPED_TRACE(testing::Message() << "drag " << i << ": " << from << " to " << to);
    const QString dragged = bar().Items()[std::size_t(from)]->Text;
    drag(from, to);
    EXPECT_EQ(FilePart(ActiveSource->FileName), dragged);
    EXPECT_EQ(SourceIndex(ActiveSource), to);
    expectAgreement();
  }
}

// The title: the version without its system, then the active named source's file part, or
// its full path with DisplayFullPath; Save As renames it.
TEST_F(FilesInMainWindow, TheTitleNamesTheActiveFile) {
  const QString base = qv::GetWindowTitle(WINDOW_Main);
  EXPECT_FALSE(base.contains(" - ")) << base.toStdString();
  EXPECT_FALSE(base.contains("Linux")) << base.toStdString();
  writeBytes(path("a.tw"), "Debug 1\n");
  writeBytes(path("b.tw"), "Debug 2\n");
  ASSERT_EQ(files().LoadSourceFile(qpath("a.tw"), 1, 1), 1);
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Main), base + " - a.tw");
  ASSERT_EQ(files().LoadSourceFile(qpath("b.tw"), 1, 1), 1);
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Main), base + " - b.tw");
  files().ActivateSource(0);
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Main), base + " - a.tw");
  ide->prefs.DisplayFullPath = 1;
  files().ActivateSource(1);
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Main), base + " - " + qpath("b.tw"));
  answerSaveAs(qpath("c.tw"), 0);
  post(qv::MenuEvent, 3);  // Save As
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Main), base + " - " + qpath("c.tw"));
  ide->prefs.DisplayFullPath = 0;
  post(qv::MenuEvent, 0);  // New: unnamed
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Main), base);
  post(qv::MenuEvent, 6);  // Close it: back on c.tw
  EXPECT_EQ(qv::GetWindowTitle(WINDOW_Main), base + " - c.tw");
  EXPECT_TRUE(answers.empty());
}

// What the active editor folds: one entry per header line (0-based), true when expanded.
std::vector<std::pair<int, bool>> foldHeaders() {
  std::vector<std::pair<int, bool>> out;
  ScintillaEditor e = EditorOf(*ActiveSource);
  for (int line = 0; line < e.LineCount(); ++line)
    if (e.FoldLevel(line) & kFoldHeaderFlag) out.push_back({line, e.FoldExpanded(line)});
  return out;
}

std::string procedures(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "Procedure p" + std::to_string(i) + "()\n  Debug " + std::to_string(i) + "\nEndProcedure\n";
  return text;
}

struct FoldOnLoadCase {
  const char* name;
  std::string text;
  int headers;
};

class FoldOnLoad : public FilesInMainWindow, public testing::WithParamInterface<FoldOnLoadCase> {};

// A file that is opened shows its folds at once, without a whole rescan by hand.
TEST_P(FoldOnLoad, AnOpenedFileShowsItsFoldHeaders) {
  const FoldOnLoadCase& c = GetParam();
  writeBytes(path("f.tw"), c.text);
  ASSERT_EQ(files().LoadSourceFile(qpath("f.tw"), 1, 1), 1);
  const auto headers = foldHeaders();
  ASSERT_EQ(int(headers.size()), c.headers);
  for (std::size_t i = 0; i < headers.size(); ++i) {
    EXPECT_EQ(headers[i].first, int(3 * i)) << i;
    EXPECT_TRUE(headers[i].second) << i;
  }
  // A reload folds again what it reads.
  post(qv::MenuEvent, 5);
  EXPECT_EQ(int(foldHeaders().size()), c.headers);
}

INSTANTIATE_TEST_SUITE_P(Headers, FoldOnLoad,
                         testing::Values(FoldOnLoadCase{"none", "a = 1\nIf a\n  Debug a\nEndIf\n", 0},
                                         FoldOnLoadCase{"one", procedures(1), 1},
                                         FoldOnLoadCase{"threeHundred", procedures(300), 300}),
                         [](const testing::TestParamInfo<FoldOnLoadCase>& i) { return std::string(i.param.name); });

// The stored fold string closes its folds when the file opens; the toggle-all state follows it.
TEST_F(FilesInMainWindow, AStoredFoldStringClosesItsFoldsOnOpen) {
  const std::vector<bool> stored = {false, true, false, true, true, true, false};
  writeBytes(path("s.tw"), procedures(7) + "; IDE Options = Tarnwick\n; Folding = " +
                               EncodeFoldStates(stored).toStdString() + "\n");
  ASSERT_EQ(files().LoadSourceFile(qpath("s.tw"), 1, 1), 1);
  const auto headers = foldHeaders();
  ASSERT_EQ(headers.size(), stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(headers[i].second, stored[i]) << i;
  EXPECT_EQ(ActiveSource->ToggleFolds, 1);
  // Lines inside a closed fold are hidden, those of an open one are not.
  ScintillaEditor e = EditorOf(*ActiveSource);
  EXPECT_FALSE(e.LineVisible(1));
  EXPECT_TRUE(e.LineVisible(4));
}

// F4 toggles the fold of the caret line, or the one around it; Ctrl+F4 closes and opens all,
// and what is closed is saved in the options block and closed again on the next open.
TEST_F(FilesInMainWindow, ToggleCommandsAndTheSavedFoldState) {
  writeBytes(path("t.tw"), "If 1\n  Debug 0\nEndIf\n" + procedures(3));
  ASSERT_EQ(files().LoadSourceFile(qpath("t.tw"), 1, 1), 1);
  auto expanded = [this] {
    std::string out;
    for (auto& [line, open] : foldHeaders()) out += std::to_string(line) + (open ? "+ " : "- ");
    return out;
  };
  ASSERT_EQ(expanded(), "3+ 6+ 9+ ");
  ide->GoToLine(4, 0);  // the header of p0
  post(qv::MenuEvent, 31);
  EXPECT_EQ(expanded(), "3- 6+ 9+ ");
  post(qv::MenuEvent, 31);
  EXPECT_EQ(expanded(), "3+ 6+ 9+ ");
  ide->GoToLine(8, 0);  // inside p1: its fold closes
  post(qv::MenuEvent, 31);
  EXPECT_EQ(expanded(), "3+ 6- 9+ ");
  post(qv::MenuEvent, 31);
  ide->GoToLine(2, 0);  // inside the If block, which is no fold: nothing changes
  post(qv::MenuEvent, 31);
  EXPECT_EQ(expanded(), "3+ 6+ 9+ ");
  post(qv::MenuEvent, 32);
  EXPECT_EQ(expanded(), "3- 6- 9- ");
  EXPECT_EQ(ActiveSource->ToggleFolds, 0);
  post(qv::MenuEvent, 32);
  EXPECT_EQ(expanded(), "3+ 6+ 9+ ");
  EXPECT_EQ(ActiveSource->ToggleFolds, 1);

  ide->GoToLine(10, 0);
  post(qv::MenuEvent, 31);  // p2 closed
  post(qv::MenuEvent, 2);   // Save
  const std::string saved = readBytes(path("t.tw"));
  EXPECT_NE(saved.find("; Folding = " + EncodeFoldStates({true, true, false}).toStdString()), std::string::npos) << saved;
  post(qv::MenuEvent, 6);  // Close
  ASSERT_EQ(files().LoadSourceFile(qpath("t.tw"), 1, 1), 1);
  EXPECT_EQ(expanded(), "3+ 6+ 9- ");
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace tw::ide
