// The auto-complete list over the real main window: typed into the editor, driven by the keys
// of the list, checked by the dump of window 16.
#include "testsupport/main_window.h"
#include "autocomplete.h"
#include "editorsettings.h"
#include "ide.h"
#include "keywords.h"
#include "mainwindow.h"
#include "numbers.h"
#include "operations.h"
#include "quickhelp.h"
#include "qv.h"
#include "sourceeditor.h"
#include "startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <Qsci/qsciscintillabase.h>

namespace tw::ide {
namespace {

constexpr const char* kSource =
    "DeclareModule Tools\r\n"
    "  Declare Run()\r\n"
    "  Global Speed\r\n"
    "EndDeclareModule\r\n"
    "Structure Point\r\n"
    "  x.l\r\n"
    "  y.l\r\n"
    "EndStructure\r\n"
    "Define p.Point\r\n"
    "Global writer = 1\r\n"
    "wrist = 2\r\n"
    "iffy = 3\r\n"
    "Procedure WriteLog(text$)\r\n"
    "EndProcedure\r\n";

constexpr int kTab = 0x09, kReturn = 0x0D, kEscape = 0x1B, kLeft = 0x25, kUp = 0x26, kDown = 0x28;

// Every key press that reaches the editor, whoever sent it; installed after the shortcut
// filter, so it sees keys first.
class EditorKeySpy : public QObject {
 public:
  explicit EditorKeySpy(QWidget* editor) : editor(editor) { qApp->installEventFilter(this); }
  ~EditorKeySpy() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == editor && e->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(e)->key();
    return false;
  }
  QWidget* editor;
  QList<int> keys;
};

// Counts the times window 16 is shown.
class ShowCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) ++shows;
    return false;
  }
  int shows = 0;
};

class AutoCompleteInMainWindow : public MainWindowTest {
 protected:
  void SetUp() override {
    saved = editorSettings();
    MainWindowTest::SetUp();
    if (HasFatalFailure()) return;
    ide->CreateAutoCompleteWindow();
    ASSERT_TRUE(autoCompleteState().available);
    ide->services.files->NewSource("", 0);
    ASSERT_TRUE(ActiveSource && ActiveSource->EditorGadget);
    SetEditorText(QByteArray(kSource));
    ide->services.editor->ScanWholeSource();
    ScintillaEditor e = EditorOf(*ActiveSource);
    e.GoToPosition(e.Length());
    qv::SetActiveWindow(WINDOW_Main);
    qv::SetActiveGadget(ActiveSource->EditorGadget);
    pump();
  }
  void TearDown() override {
    CloseAutoComplete();
    autoCompleteState() = {};
    MainWindowTest::TearDown();
    editorSettings() = saved;
  }
  // Runs the event loop and dispatches what it raises, as the main loop does.
  void pump(int ms = 60) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      while (const int e = qv::WindowEvent()) DispatchEvent(*ide, e);
    }
  }
  // Typed into the editor, then into whatever has the keyboard: the list once it shows.
  void type(const QString& text) {
    for (QChar c : text) {
      qv::SendText(qv::IsWindowVisible(WINDOW_AutoComplete) ? WINDOW_AutoComplete : WINDOW_Main, QString(c));
      pump(20);
    }
  }
  void key(int k, int window = WINDOW_AutoComplete) {
    qv::SendKey(window, k);
    pump();
  }
  void command(int c) {
    qv::PostEvent(qv::MenuEvent, WINDOW_Main, c);
    pump();
  }
  static std::string dump() { return DumpAutoComplete().toStdString(); }
  static std::string list(const std::string& selected, std::initializer_list<const char*> items) {
    std::string out = "open 1\nshown 1\nselected " + selected + "\n";
    for (const char* i : items) out += std::string("item ") + i + "\n";
    return out;
  }
  static std::string closed() { return "open 0\nshown 0\nselected -1\n"; }
  static QString lastLine() {
    const QString text = QString::fromUtf8(GetEditorText());
    return text.mid(text.lastIndexOf('\n') + 1);
  }
  static int caretColumn() {
    UpdateCursorPosition();
    return ActiveSource->CurrentColumnChars - 1;
  }
  void setConfirmKey(int k) {
    ide->prefs.Shortcuts[120] = k;
    dynamic_cast<MainWindow&>(editorHost()).RebuildMenusAndShortcuts();
  }
  EditorSettings saved;
};

TEST_F(AutoCompleteInMainWindow, TheThirdTypedCharacterOpensTheListAndTheRefillsFollow) {
  type("wr");
  EXPECT_EQ(dump(), closed());
  type("i");
  EXPECT_EQ(dump(), list("0", {"wrist", "WriteLog", "writer"}));
  EXPECT_EQ(QApplication::focusWidget(), qv::gadgetWidget(GADGET_AutoComplete_List));
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_AutoComplete, 0x1B), 121);
  // Shrunk to its three lines and frame; the width is the setting's.
  const int content = 3 * qv::ListItemHeight(GADGET_AutoComplete_List) + 2 * qv::ListFrameWidth(GADGET_AutoComplete_List);
  EXPECT_EQ(qv::WindowHeight(WINDOW_AutoComplete), content);
  EXPECT_EQ(qv::GadgetHeight(GADGET_AutoComplete_List), content);
  EXPECT_EQ(qv::WindowWidth(WINDOW_AutoComplete), 230);
  EXPECT_EQ(autoCompleteState().listWidth, 230);
  // Typed on through the list: the editor gets the characters, the list narrows.
  type("te");
  EXPECT_EQ(lastLine(), "write");
  EXPECT_EQ(dump(), list("0", {"WriteLog", "writer"}));
  // One candidate left, equal to the word: nothing shows.
  type("r");
  EXPECT_EQ(lastLine(), "writer");
  EXPECT_EQ(dump(), closed());
  // The command on a word that is a whole candidate shows nothing either.
  command(119);
  EXPECT_EQ(dump(), closed());
  // Deleting one character opens the list again (the word is long enough).
  key(0x08, WINDOW_Main);
  EXPECT_EQ(lastLine(), "write");
  EXPECT_EQ(dump(), list("0", {"WriteLog", "writer"}));
}

TEST_F(AutoCompleteInMainWindow, WithTheDefaultKeysTabInsertsAndEnterStartsANewLine) {
  type("wri");
  key(kDown);
  EXPECT_EQ(dump(), list("1", {"wrist", "WriteLog", "writer"}));
  key(kTab);
  EXPECT_EQ(dump(), closed());
  EXPECT_EQ(lastLine(), "WriteLog");
  EXPECT_EQ(QApplication::focusWidget(), qv::gadgetWidget(ActiveSource->EditorGadget));
  key(kReturn, WINDOW_Main);
  type("wri");
  ASSERT_EQ(dump(), list("0", {"wrist", "WriteLog", "writer"}));
  key(kReturn);
  EXPECT_EQ(dump(), closed());
  EXPECT_TRUE(QString::fromUtf8(GetEditorText()).endsWith("WriteLog\r\nwri\r\n")) << GetEditorText().toStdString();
}

TEST_F(AutoCompleteInMainWindow, WithEnterConfirmingTabClosesAndIndentsAndEnterInserts) {
  setConfirmKey(kReturn);
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_AutoComplete, kReturn), 120);
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Main, kReturn), 770);
  type("wri");
  key(kTab);
  EXPECT_EQ(dump(), closed());
  EXPECT_EQ(lastLine(), "wri ");
  type("wri");
  // The first "wri" of the line is a variable now.
  ASSERT_EQ(dump(), list("0", {"wri", "wrist", "WriteLog", "writer"}));
  key(kDown);
  key(kDown);
  key(kReturn);
  EXPECT_EQ(dump(), closed());
  EXPECT_EQ(lastLine(), "wri WriteLog");
}

TEST_F(AutoCompleteInMainWindow, LeftClosesTheListAndMovesTheCaret) {
  type("wri");
  ASSERT_EQ(caretColumn(), 3);
  key(kLeft);
  EXPECT_EQ(dump(), closed());
  EXPECT_EQ(caretColumn(), 2);
  EXPECT_EQ(lastLine(), "wri");
}

TEST_F(AutoCompleteInMainWindow, TheConfirmKeyAfterAnInsertedIfAddsEndIfUnlessADoubleClickCameBetween) {
  editorSettings().AddEndKeywords = 1;
  editorSettings().AutoPopupLength = 2;
  type("if");
  ASSERT_EQ(dump(), list("0", {"If", "iffy"}));
  key(kTab);
  EXPECT_EQ(lastLine(), "If");
  EXPECT_EQ(autoCompleteState().pendingEndKeyword, Keyword_If);
  key(kTab, WINDOW_Main);
  EXPECT_EQ(lastLine(), "IfEndIf");
  EXPECT_EQ(caretColumn(), 2);
  EXPECT_EQ(autoCompleteState().pendingEndKeyword, 0);
  // Again, with a double click in the editor in between: the Tab indents.
  ScintillaEditor e = EditorOf(*ActiveSource);
  e.GoToPosition(e.Length());
  key(kReturn, WINDOW_Main);
  type("if");
  key(kTab);
  ASSERT_EQ(autoCompleteState().pendingEndKeyword, Keyword_If);
  auto* editor = static_cast<QsciScintillaBase*>(qv::gadgetWidget(ActiveSource->EditorGadget));
  const QPoint at(e.PointX(e.Length() - 1), e.PointY(e.Length() - 1) + 4);
  QWidget* view = editor->viewport();
  const QPointF global = view->mapToGlobal(QPointF(at));
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    QMouseEvent m(t, QPointF(at), global, Qt::LeftButton, t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &m);
  }
  pump();
  ASSERT_NE(e.SelectionStart(), e.SelectionEnd()) << "the double click selected the word";
  EXPECT_EQ(autoCompleteState().pendingEndKeyword, 0);
  e.GoToPosition(e.Length());
  key(kTab, WINDOW_Main);
  EXPECT_FALSE(lastLine().contains("EndIf")) << lastLine().toStdString();
}

TEST_F(AutoCompleteInMainWindow, AnInsertedModuleNameReopensWithItsItemsAndTheChoiceIsRemembered) {
  editorSettings().AddBrackets = 1;
  type("Too");
  ASSERT_EQ(dump(), list("0", {"Tools::"}));
  key(kTab);
  EXPECT_EQ(lastLine(), "Tools::");
  EXPECT_EQ(dump(), list("0", {"Run()", "Speed"}));
  key(kDown);
  key(kTab);
  EXPECT_EQ(lastLine(), "Tools::Speed");
  key(kReturn, WINDOW_Main);
  type("Tools::");
  EXPECT_EQ(dump(), list("1", {"Run()", "Speed"})) << "the item chosen last";
  // Blanks after "::" keep the module's items; deleting the colon closes.
  type(" ");
  EXPECT_EQ(dump(), list("0", {"Run()", "Speed"}));
  key(0x08);
  key(0x08);
  EXPECT_EQ(dump(), closed());
}

TEST_F(AutoCompleteInMainWindow, TheMemberChosenLastIsPreselectedAfterTheBackslash) {
  type("p\\");
  ASSERT_EQ(dump(), list("0", {"x", "y"}));
  key(kDown);
  key(kTab);
  EXPECT_EQ(lastLine(), "p\\y");
  EXPECT_EQ(autoCompleteState().lastMemberByStructure.at("point"), "y");
  key(kReturn, WINDOW_Main);
  type("p\\");
  EXPECT_EQ(dump(), list("1", {"x", "y"}));
  // A typed word selects by itself; deleting the backslash closes.
  type("x");
  EXPECT_EQ(dump(), closed()) << "x alone equals the word";
  key(0x08, WINDOW_Main);
  ASSERT_EQ(dump(), list("1", {"x", "y"}));
  key(0x08);
  EXPECT_EQ(dump(), closed());
  EXPECT_EQ(lastLine(), "p");
}

// Window 16's events come through the IDE's dispatcher: a double click inserts, Escape's
// command closes, another command acts as in the main window and closes the list.
TEST_F(AutoCompleteInMainWindow, TheListsEventsAndOtherCommandsPressedOnIt) {
  type("wri");
  key(kDown);
  qv::PostEvent(qv::GadgetEvent, WINDOW_AutoComplete, GADGET_AutoComplete_List, qv::EventTypeLeftDoubleClick);
  pump();
  EXPECT_EQ(dump(), closed());
  EXPECT_EQ(lastLine(), "WriteLog");
  key(kReturn, WINDOW_Main);
  type("wri");
  const int zoom = EditorOf(*ActiveSource).Zoom();
  qv::PostEvent(qv::MenuEvent, WINDOW_AutoComplete, 116);
  pump();
  EXPECT_EQ(EditorOf(*ActiveSource).Zoom(), zoom + 1);
  EXPECT_EQ(dump(), closed());
  // Closed, the window ignores them.
  qv::PostEvent(qv::MenuEvent, WINDOW_AutoComplete, 116);
  pump();
  EXPECT_EQ(EditorOf(*ActiveSource).Zoom(), zoom + 1);
  EXPECT_EQ(lastLine(), "wri");
}

TEST_F(AutoCompleteInMainWindow, SwitchingSourcesClosesTheList) {
  type("wri");
  ASSERT_EQ(dump(), list("0", {"wrist", "WriteLog", "writer"}));
  ide->services.files->NewSource("", 0);
  EXPECT_EQ(dump(), closed());
}

// The other open sources give candidates only with AllFileItems; quick help reads them always.
TEST_F(AutoCompleteInMainWindow, OtherOpenSourcesFollowTheSearchSetting) {
  SourceFile* first = ActiveSource;
  ide->services.files->NewSource("", 0);
  SetEditorText("Procedure WritePage(page, mode)\r\nEndProcedure\r\n");
  ide->services.editor->ScanWholeSource();
  editorHost().ChangeActiveSource(first, ActiveSource);
  ASSERT_EQ(ActiveSource, first);
  for (int all : {0, 1}) {
    SCOPED_TRACE(all);
    editorSettings().AllFileItems = all;
    key(kReturn, WINDOW_Main);
    type("wri");
    EXPECT_EQ(dump(), all ? list("0", {"wrist", "WriteLog", "WritePage", "writer"}) : list("0", {"wrist", "WriteLog", "writer"}));
    key(kEscape);
    for (int i = 0; i < 3; ++i) key(0x08, WINDOW_Main);
  }
  editorSettings().AllFileItems = 0;
  SetEditorText(QByteArray(kSource) + "WritePage(1, ");
  ide->services.editor->ScanWholeSource();
  ScintillaEditor e = EditorOf(*ActiveSource);
  const int line = int(e.LineCount()) - 1;
  const QuickHelp help = ComputeQuickHelp(ActiveSource->Parser, e, line, int(lastLine().size()), false);
  EXPECT_EQ(help.text.toStdString(), "WritePage(page,  mode)");
  EXPECT_EQ(help.text.mid(help.markStart, help.markEnd - help.markStart).trimmed(), "mode");
}

TEST_F(AutoCompleteInMainWindow, AClickElsewhereClosesTheList) {
  type("wri");
  ASSERT_EQ(dump(), list("0", {"wrist", "WriteLog", "writer"}));
  qv::SetActiveWindow(WINDOW_Main);
  pump();
  EXPECT_EQ(dump(), closed());
  EXPECT_EQ(lastLine(), "wri");
}

TEST_F(AutoCompleteInMainWindow, TheCaretLeftOfTheOpeningColumnRebuildsTheList) {
  editorSettings().AutoPopup = 0;
  type("writ");
  ASSERT_EQ(dump(), closed());
  command(119);
  ASSERT_EQ(dump(), list("0", {"WriteLog", "writer"}));
  key(0x08);
  EXPECT_EQ(lastLine(), "wri");
  EXPECT_EQ(dump(), list("0", {"wrist", "WriteLog", "writer"})) << "collected anew for the shorter word";
  EXPECT_EQ(autoCompleteState().openCaretIndex, 3);
}

// The command on a word that the refill's length rule rejects: the list closes at once, and
// neither this opening nor an earlier one's items ever show.
TEST_F(AutoCompleteInMainWindow, AFirstFillThatACloseRuleRejectsNeverShows) {
  type("wri");
  ASSERT_EQ(dump(), list("0", {"wrist", "WriteLog", "writer"}));
  key(kEscape);
  ASSERT_EQ(dump(), closed());
  key(0x08, WINDOW_Main);
  ASSERT_EQ(lastLine(), "wr");
  ShowCounter shows;
  qv::windowWidget(WINDOW_AutoComplete)->installEventFilter(&shows);
  command(119);
  EXPECT_EQ(dump(), closed());
  EXPECT_EQ(shows.shows, 0);
  // Other words the rule rejects.
  for (const char* w : {" *", " #"}) {
    type(w);
    command(119);
    EXPECT_EQ(dump(), closed()) << w;
  }
  EXPECT_EQ(shows.shows, 0);
  qv::windowWidget(WINDOW_AutoComplete)->removeEventFilter(&shows);
}

// Every row of the list's key table, from an open list on "wri" (selection 0).
TEST_F(AutoCompleteInMainWindow, EachKeyOfTheListActsAsItsRowSays) {
  struct Row {
    const char* name;
    int confirm;   // the key of command 120
    int key;
    bool open;     // the list after the key
    bool posted;   // the editor got the key
    const char* line;
    int selected;  // when open
  };
  const Row rows[] = {
      {"Left", kTab, kLeft, false, true, "wri", 0},
      {"Right", kTab, 0x27, false, true, "wri", 0},
      {"PageUp", kTab, 0x21, false, true, "wri", 0},
      {"PageDown", kTab, 0x22, false, true, "wri", 0},
      {"Home", kTab, 0x24, false, true, "wri", 0},
      {"End", kTab, 0x23, false, true, "wri", 0},
      {"Shift+Left", kTab, qv::ShortcutShift | kLeft, false, true, "wri", 0},
      {"Tab confirming", kTab, kTab, false, false, "wrist", 0},
      {"Enter confirming", kReturn, kReturn, false, false, "wrist", 0},
      {"Tab not confirming", kReturn, kTab, false, true, "wri ", 0},
      {"Enter not confirming", kTab, kReturn, false, true, "", 0},
      {"Down", kTab, kDown, true, false, "wri", 1},
      {"Up", kTab, kUp, true, false, "wri", 0},
      {"Escape", kTab, kEscape, false, false, "wri", 0},
      {"a letter", kTab, 'S', true, true, "wris", 0},
      {"Backspace", kTab, 0x08, false, true, "wr", 0},
  };
  EditorKeySpy spy(qv::gadgetWidget(ActiveSource->EditorGadget));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    setConfirmKey(r.confirm);
    // What earlier rows typed would be candidates too.
    SetEditorText(QByteArray(kSource) + "\r\n");
    ide->services.editor->ScanWholeSource();
    EditorOf(*ActiveSource).GoToPosition(EditorOf(*ActiveSource).Length());
    type("wri");
    ASSERT_EQ(dump(), list("0", {"wrist", "WriteLog", "writer"}));
    spy.keys.clear();
    key(r.key);
    EXPECT_EQ(autoCompleteState().isOpen, r.open);
    EXPECT_EQ(qv::IsWindowVisible(WINDOW_AutoComplete), r.open);
    if (r.open) EXPECT_EQ(qv::GetGadgetState(GADGET_AutoComplete_List), r.selected);
    const int qtKey = QKeyCombination::fromCombined(qv::qtKeyFromKey(r.key)).key();
    EXPECT_EQ(spy.keys.contains(qtKey), r.posted);
    EXPECT_EQ(lastLine(), r.line);
    CloseAutoComplete();
  }
}

}  // namespace
}  // namespace tw::ide
