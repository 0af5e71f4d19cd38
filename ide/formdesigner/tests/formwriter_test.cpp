/*
 * Checks the code the form writer produces, first as whole files and then rule by rule. The golden
 * cases build a form, write it and compare the text with a stored file, or store the text first
 * when the environment asks for that. The other tests fill a small form by hand, write it and look
 * for single lines, fragments or counts, so they show which rule broke when a golden differs. The
 * forms here are not read back.
 */
#include "formfixtures.h"
#include "formwriter.h"

#include <QFile>
#include <gtest/gtest.h>

namespace tw::form::test {
namespace {

// Whole outputs against the files in tests/forms; TW_UPDATE_GOLDENS=1 rewrites them.
class WriterGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(WriterGolden, WritesTheGolden) {
  const GoldenCase& c = GetParam();
  DesignerState state;
  const QString text = WriteFormCode(c.build(state), c.options);
  if (qEnvironmentVariableIsSet("TW_UPDATE_GOLDENS")) {
    // The file object lives only inside this block, so it is flushed and closed before ReadGolden
    // opens the same path below.
    QFile out(GoldenPath(c.file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
  }
  EXPECT_EQ(text.toStdString(), ReadGolden(c.file).toStdString()) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Forms, WriterGolden, ::testing::ValuesIn(GoldenCases()),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so "all-kinds.twf" becomes "all_kinds_twf". Two files
                           // that differ only in punctuation would collide.
                           std::string n = info.param.file;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// Matches a complete line, so the expected text must include the two leading spaces of a procedure
// body.
bool HasLine(const QString& text, const QString& line) { return text.split('\n').contains(line); }

// Rules that hold wherever they apply, checked on small forms.
TEST(Writer, DecorationTermsFollowTheSkinAndTheBars) {
  struct Case {
    int skin;
    bool menu, toolbar, status;
    const char* height;
  };
  // Without bars the constant is 70. Where bars are named as calls, it drops by what they stand
  // for: by 69 to 1 on Windows, by 54 to 16 on Linux and by 24 to 46 on Mac. The toolbar counts
  // only with the Windows skin, so a lone toolbar on Linux still gives 70.
  const Case cases[] = {
      {SkinWindows, false, false, false, "FormWindowHeight - 70"},
      {SkinWindows, true, true, true, "FormWindowHeight - MenuHeight() - ToolBarHeight(0) - StatusBarHeight(0) - 1"},
      {SkinLinux, true, true, true, "FormWindowHeight - MenuHeight() - StatusBarHeight(0) - 16"},
      {SkinMac, true, true, true, "FormWindowHeight - MenuHeight() - StatusBarHeight(0) - 46"},
      {SkinLinux, false, true, false, "FormWindowHeight - 70"},
  };
  for (const Case& c : cases) {
    DesignerState s;
    FormRecord f = NewForm();
    FormGadget& g = Add(f, s, 50, "Button_0", 10, 10, 100, 330);
    g.lockbottom = true;
    if (c.menu) f.menu.push_back(MenuEntry(0, "File"));
    if (c.toolbar) f.toolbar.push_back(FormToolbar{"#Toolbar_0"});
    if (c.status) f.statusbar.push_back(FormStatusbar{});
    WriterOptions o;
    o.skin = c.skin;
    const QString text = WriteFormCode(f, o);
    // The toolbar also pushes the gadget down, again only with the Windows skin.
    const QString y = c.toolbar && c.skin == SkinWindows ? "ToolBarHeight(0) + 10" : "10";
    EXPECT_TRUE(HasLine(text, "  ResizeGadget(#Button_0, 10, " + y + ", 100, " + c.height + ")"))
        << c.skin << "\n" << text.toStdString();
  }
}

TEST(Writer, ShortcutsKeepEveryModifier) {
  // Modifier names are matched loosely: "strg" counts as Control, and the spaces around the plus
  // signs do not matter.
  const std::pair<const char*, const char*> cases[] = {
      {"F5", "#QV_Shortcut_F5"},
      {"Ctrl+S", "#QV_Shortcut_Control | #QV_Shortcut_S"},
      {"Ctrl+Shift+S", "#QV_Shortcut_Control | #QV_Shortcut_Shift | #QV_Shortcut_S"},
      {"strg + Alt + X", "#QV_Shortcut_Control | #QV_Shortcut_Alt | #QV_Shortcut_X"},
      {"Cmd+Q", "#QV_Shortcut_Command | #QV_Shortcut_Q"},
  };
  for (auto [shortcut, keys] : cases) {
    FormRecord f = NewForm();
    f.menu.push_back(MenuEntry(0, "File"));
    FormMenu m = MenuEntry(1, "Save", "#MenuItem_0");
    m.shortcut = shortcut;
    f.menu.push_back(m);
    const QString text = WriteFormCode(f);
    EXPECT_TRUE(HasLine(text, QString("  AddKeyboardShortcut(#Window_0, %1, #MenuItem_0)").arg(keys))) << shortcut;
    // The menu text shows the shortcut exactly as it was entered, unlike the constants above:
    // "strg + Alt + X" stays as typed.
    EXPECT_TRUE(HasLine(text, QString("  MenuItem(#MenuItem_0, \"Save\" + Chr(9) + \"%1\")").arg(shortcut)));
  }
}

TEST(Writer, EveryTextKeepsItsQuotesAndLineBreaksInsideTheLiteral) {
  DesignerState s;
  FormRecord f = NewForm();
  f.caption = "a\"b";
  FormGadget& g = Add(f, s, 50, "Button_0", 0, 0, 10, 10);
  g.caption = "c\r\nd";
  g.tooltip = "\"";
  f.menu.push_back(MenuEntry(0, "M\""));
  FormMenu item = MenuEntry(1, "I\"", "#MenuItem_0");
  item.shortcut = "Ctrl+K";
  f.menu.push_back(item);
  FormToolbar t{"#Toolbar_0"};
  t.tooltip = "t\"";
  f.toolbar.push_back(t);
  FormStatusbar st;
  st.text = "s\"";
  f.statusbar.push_back(st);
  const QString text = WriteFormCode(f);
  // A quote closes the literal, adds Chr(34) and opens a new one, so a text that ends in a quote
  // leaves an empty literal behind: M" becomes "M" + Chr(34) + "". A line break is split the same
  // way, one Chr for each of its two characters.
  for (const char* expected : {"\"a\" + Chr(34) + \"b\"", "\"c\" + Chr(13) + \"\" + Chr(10) + \"d\"",
                               "GadgetToolTip(#Button_0, \"\" + Chr(34) + \"\")", "MenuTitle(\"M\" + Chr(34) + \"\")",
                               "\"I\" + Chr(34) + \"\" + Chr(9) + \"Ctrl+K\"",
                               "\"t\" + Chr(34) + \"\")", "\"s\" + Chr(34) + \"\")"})
    EXPECT_TRUE(text.contains(expected)) << expected;
  // No line may end inside a literal: every line holds an even number of quotes.
  for (const QString& l : text.split('\n')) EXPECT_EQ(l.count('"') % 2, 0) << l.toStdString();
}

TEST(Writer, MenuLevelsDroppingSeveralLevelsCloseEachOne) {
  FormRecord f = NewForm();
  f.menu = {MenuEntry(0, "T"), MenuEntry(1, "A"), MenuEntry(2, "B"), MenuEntry(3, "C", "#MenuItem_0"),
            MenuEntry(1, "D", "#MenuItem_1"), MenuEntry(1, "E"), MenuEntry(2, "F"), MenuEntry(3, "G", "#MenuItem_2")};
  const QString text = WriteFormCode(f);
  // The slice between the two items holds just what is written on the way from level 3 back to
  // level 1, which is 3 - 1 = 2 closings. After the last item the end of the menu has to close the
  // same two levels.
  const int d = text.indexOf("MenuItem(#MenuItem_1"), c = text.indexOf("MenuItem(#MenuItem_0");
  EXPECT_EQ(text.mid(c, d - c).count("CloseSubMenu()"), 2);
  EXPECT_EQ(text.mid(text.indexOf("MenuItem(#MenuItem_2")).count("CloseSubMenu()"), 2);
}

TEST(Writer, StandaloneWritesOneStubPerProcedure) {
  DesignerState s;
  FormRecord f = NewForm();
  Add(f, s, 50, "Button_0", 0, 0, 10, 10).event = "Same";
  Add(f, s, 50, "Button_1", 0, 0, 10, 10).event = "Same";
  f.menu = {MenuEntry(0, "T"), MenuEntry(1, "I", "#MenuItem_0")};
  f.menu[1].event = "Same";
  f.eventproc = "Same";
  WriterOptions o;
  o.standalone = true;
  // Two gadgets, a menu item and the window share the name, yet one procedure is expected. The
  // open parenthesis keeps longer names that start with Same out of the count.
  EXPECT_EQ(WriteFormCode(f, o).count("Procedure Same("), 1);
  EXPECT_EQ(WriteFormCode(f).count("Declare Same(EventType)"), 1);
}

TEST(Writer, ImagesNothingWrittenNamesAreLeftOut) {
  DesignerState s;
  FormRecord f = NewForm();
  const int a = AddImage(f, "a.png"), b = AddImage(f, "b.png"), c = AddImage(f, "c.png");
  Add(f, s, 50, "Button_0", 0, 0, 10, 10).img = a;  // a Button writes no image
  FormStatusbar st;
  st.text = "text wins";
  st.img = b;
  f.statusbar.push_back(st);
  Add(f, s, 64, "Image_0", 0, 0, 10, 10).img = c;
  const QString text = WriteFormCode(f);
  EXPECT_FALSE(text.contains("a.png"));
  EXPECT_FALSE(text.contains("b.png"));
  // The third image added is written as number 0, because the two left out use up no number.
  EXPECT_TRUE(HasLine(text, "LoadImage(#Img_Window_0_0,\"c.png\")"));
}

TEST(Writer, EventProcedurePreferenceAndTheWindowFlagBothDecide) {
  FormRecord f = NewForm();
  WriterOptions off;
  off.eventProcedure = false;
  EXPECT_TRUE(WriteFormCode(f).contains("Procedure Window_0_Events(event)"));
  EXPECT_FALSE(WriteFormCode(f, off).contains("_Events("));
  f.generateevents = false;
  EXPECT_FALSE(WriteFormCode(f).contains("_Events("));
  off.standalone = true;
  // Both switches are off at this point, so standalone output overrides the preference as well as
  // the window's flag.
  EXPECT_TRUE(WriteFormCode(f, off).contains("Procedure Window_0_Events(event)"));
}

}  // namespace
}  // namespace tw::form::test
