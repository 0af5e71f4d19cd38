// The main window's menus, toolbar, keys and commands with recording services.
#include "commandsfixture.h"
#include "mainwindow.h"
#include "numbers.h"
#include "qv.h"
#include "themeimages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

namespace tw::ide {
namespace {

// The log is created before open(), so it also holds the calls made while the window is being
// built; the two checks at the end depend on that order.
TEST_F(Commands, MenusAndPopupsWithDefaultPreferences) {
  CallLog log;
  open();
  QString text = menu(0);
  // A "popup N" heading goes before each popup's dump, so a difference in the golden file shows
  // which popup it belongs to. The order of the numbers is part of the golden text.
  for (int popup : {1, 9, 10, 13}) text += QStringLiteral("popup %1\n").arg(popup) + menu(popup);
  expectGolden(text, "menus.txt");
  // Shortcut text only where there is a shortcut.
  for (const QString& line : qv::DumpMenu(0)) {
    if (line.contains("&Save As...")) EXPECT_FALSE(line.contains('\t')) << line.toStdString();
    if (line.contains("&New\t")) EXPECT_TRUE(line.contains("&New\tCtrl+N")) << line.toStdString();
  }
  EXPECT_TRUE(log.calls.contains("UpdateDefaultTargetMenu()"));
  EXPECT_TRUE(log.calls.contains("UpdateErrorLogActions()"));
}

TEST_F(Commands, ToolbarOfTheDefaultLayout) {
  open();
  // join() puts a newline between lines but none after the last, so one is added to end the text.
  expectGolden(qv::DumpToolBar(0).join('\n') + '\n', "toolbar.txt");
  const QStringList bar = qv::DumpToolBar(0);
  EXPECT_EQ(bar.count("---"), 5);
  // Separators are dumped as "---" and count as lines too: 13 other entries and 5 separators make
  // 18.
  EXPECT_EQ(bar.size(), 13 + 5);
  for (const QString& line : bar) {
    // Image 181 is the placeholder for an icon that could not be found, as the Placeholders case
    // below shows. The default layout must not need it.
    EXPECT_FALSE(line.contains(" image 181")) << line.toStdString();
    EXPECT_FALSE(line.contains(" image 0")) << line.toStdString();
  }
  // Patterns are anchored at the line start because the item number comes first there; 52 could
  // otherwise match inside an image number or a text.
  EXPECT_TRUE(bar.filter(QRegularExpression("^52 .* disabled ")).size() == 1);
  EXPECT_TRUE(bar.filter(QRegularExpression("^61 .* toggle off ")).size() == 1);
}

// The counterpart of the default layout, where item 52 is disabled and 61 is off. The services get
// their answers before open(), so the toolbar is built from them.
TEST_F(Commands, CompileButtonWaitsForTheCompiler) {
  services.compiler_->ready = true;
  services.files_->source = {true};
  services.compiler_->target = {true, true};
  open();
  const QStringList bar = qv::DumpToolBar(0);
  // A disabled item has the word "disabled" between the image number and the quoted text, as in
  // `794 image 180 disabled ""`. This pattern wants the quote right after the number, so it
  // matches only an enabled item.
  EXPECT_EQ(bar.filter(QRegularExpression("^52 image \\d+ \"")).size(), 1) << bar.join('\n').toStdString();
  EXPECT_EQ(bar.filter(QRegularExpression("^61 .* toggle on ")).size(), 1);
}

// One row of the menu table. A text may span several lines, which also pins the order of
// neighbours and shows that nothing stands between them.
struct MenuCase {
  const char* name;
  std::function<void(Preferences&, FakeServices&)> setup;
  std::vector<const char*> present;  // lines the dump holds
  std::vector<const char*> absent;   // texts no line holds
};

// WithParamInterface adds the parameter alone. Commands is already a testing::Test, and
// TestWithParam would bring in a second one.
class MenuVariants : public Commands, public testing::WithParamInterface<MenuCase> {};

TEST_P(MenuVariants, Build) {
  // The setup has to run before open(), which builds the menus from these preferences and
  // services.
  GetParam().setup(prefs, services);
  open();
  // Menu bar and popups are searched as one text. Entries of the bar's menus are indented and
  // those at a popup's top level are not, so "\n> External Help" finds the popup and "  > External
  // Help" the bar.
  QString all = menu(0);
  for (int popup : {1, 9, 10, 13}) all += menu(popup);
  // An entry that begins with "re:" is a pattern: popup texts are the catalog's.
  for (const char* line : GetParam().present) {
    const QString want = QString::fromUtf8(line);
    // mid(3) cuts off the "re:" mark. Other entries are compared literally, so characters such as
    // { and & need no escaping in them. Patterns run without the multiline option and therefore
    // mark a line start with "\n".
    const bool found = want.startsWith("re:") ? all.contains(QRegularExpression(want.mid(3))) : all.contains(want);
    EXPECT_TRUE(found) << line << "\n" << all.toStdString();
  }
  // These texts are literal too, and must be missing from the bar and from the four popups alike.
  for (const char* text : GetParam().absent) EXPECT_FALSE(all.contains(QString::fromUtf8(text))) << text << "\n" << all.toStdString();
}

// The last argument turns the row's name into the end of the test name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Commands, MenuVariants,
    testing::Values(
        MenuCase{"FoldingOff", [](Preferences& p, FakeServices&) { p.EnableFolding = 0; },
                 {"  30 Goto Recent &Line\tCtrl+L {image 229}\n  ---\n  33 "},
                 {"31 Toggle", "32 Toggle"}},
        MenuCase{"AlwaysHideLog", [](Preferences& p, FakeServices&) { p.AlwaysHideLog = 1; },
                 {"  68 &Kill Program {image 260}\n  75 Clear &Error Marks"},
                 {"Error Log", "72 ", "73 "}},
        MenuCase{"IconsOff", [](Preferences& p, FakeServices&) { p.EnableMenuIcons = 0; },
                 {"  0 &New\tCtrl+N\n", "re:\n782 [^{\n]+\n"},
                 {"{image"}},
        // Check items show no image even with icons on; popup images come from the theme.
        MenuCase{"CheckItemsWithoutImages", [](Preferences&, FakeServices&) {},
                 {"  61 Use &Debugger (disabled)\n", "    9 Encoding: Plain Text\n", "re:\n782 [^\n]+ \\{image 75\\}\n",
                  "re:\n783 [^\n]+ \\{image 263\\}\n", "re:\n784 [^\n]+ File Manager \\{image 246\\}\n",
                  "re:\n788 [^\n]+ \\{image 62\\}\n---\n789 [^{\n]+\n790 [^{\n]+\n"},
                 {}},
        MenuCase{"RecentFileWithAmpersand",
                 [](Preferences& p, FakeServices& s) {
                   // Item numbers are 163 plus the entry's number: 1 gives 164, 3 gives 166 and
                   // 101 gives 264, which stands under the projects. Entry 4 lies past a
                   // HistorySize of 3 and is left out. The & in a file name is doubled, since a
                   // single one would mark the next letter as the mnemonic.
                   p.HistorySize = 3;
                   s.files_->recent = {{1, "a&b.tw"}, {3, "c.tw"}, {4, "beyond.tw"}, {101, "p.twp"}};
                 },
                 {"  > &Recent Files\n    164 a&&b.tw\n    166 c.tw\n", "  > &Recent Projects\n    264 p.twp\n"},
                 {"beyond"}},
        MenuCase{"ExternalTools",
                 [](Preferences&, FakeServices& s) {
                   // Tools are numbered from 365 by their place in this list, including those not
                   // shown: "Shown" at place 0 is 365 and "Keyed" at place 3 is 368, though the
                   // two between them have no line.
                   s.files_->tools = {{"Shown", 0}, {"Hidden with key", 0x20031, true}, {"Off", 0x20032, false, true},
                                      {"Keyed", 0x40031}};
                 },
                 {"  98 Config&ure Tools...\n  ---\n  365 Shown\n  368 Keyed\tAlt+1\n&Help"},
                 {"Hidden", "Off"}},
        MenuCase{"OnlyHiddenToolsStillSeparate",
                 [](Preferences&, FakeServices& s) { s.files_->tools = {{"Hidden with key", 0x20031, true}}; },
                 {"  98 Config&ure Tools...\n  ---\n&Help"}, {}},
        MenuCase{"DeactivatedToolsLeaveNoSeparator",
                 [](Preferences&, FakeServices& s) { s.files_->tools = {{"Off", 0x20032, false, true}}; },
                 {"  98 Config&ure Tools...\n&Help"}, {}},
        MenuCase{"ExternalHelpFiles",
                 [](Preferences&, FakeServices& s) { s.tools_->help = {"one.html", "R&D.pdf"}; },
                 {"  99 &Help...\tF1 {image 275}\n  ---\n  > External Help\n    466 one.html\n    467 R&&D.pdf\n  ---\n  101 ",
                  "\n> External Help\n  466 one.html\n  467 R&&D.pdf\n---\n99 &Help...\tF1 {image 275}\n4 "},
                 {}},
        MenuCase{"UnsetShortcutHasNoTab",
                 [](Preferences& p, FakeServices&) {
                   // The index into Shortcuts is the menu item's number: clearing entry 0 takes
                   // the tab and key from New, and 0x30053 in entry 3 gives Save As the text
                   // Ctrl+Shift+S.
                   p.Shortcuts[0] = 0;
                   p.Shortcuts[3] = 0x30053;
                 },
                 {"  0 &New {image 201}\n", "  3 Save &As...\tCtrl+Shift+S {image 204}\n"},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A tool kept out of the menu by its third field still answers to its key, with the number of its
// place in the list. One switched off by the fourth field binds nothing, which reads as -1.
TEST_F(Commands, ExternalToolShortcutsRaiseTheirCommand) {
  services.files_->tools = {{"Hidden with key", 0x20031, true}, {"Off", 0x20032, false, true}};
  open();
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Main, 0x20031), 365);
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Main, 0x20032), -1);
}

// One row of the toolbar table. A layout entry pairs an icon source with the action it runs, and
// the expected lines are the whole dump, so a missing, extra or misplaced item fails.
struct ToolbarCase {
  const char* name;
  std::vector<ToolbarItem> layout;
  std::vector<const char*> expected;  // the toolbar dump
  int messages;                        // error messages shown
};

class ToolbarVariants : public Commands, public testing::WithParamInterface<ToolbarCase> {};

TEST_P(ToolbarVariants, Build) {
  prefs.Toolbar = GetParam().layout;
  services.files_->tools = {{"Lint"}, {"Format & check"}};
  int messages = 0;
  QString shown;
  // Answers the error requester in place of a person, so open() can go on, and counts the calls
  // while keeping the last text.
  qv::SetResponder([&](const qv::RequesterCall& call) {
    ++messages;
    shown = call.text;
    return qv::RequesterAnswer{1};
  });
  open();
  // The responder holds references to this function's locals and must be gone before they are.
  qv::SetResponder({});
  QStringList expected;
  for (const char* line : GetParam().expected) expected << QString::fromUtf8(line);
  EXPECT_EQ(qv::DumpToolBar(0).join('\n').toStdString(), expected.join('\n').toStdString());
  EXPECT_EQ(messages, GetParam().messages);
  if (messages) EXPECT_EQ(shown.toStdString(), "The toolbar icon cannot be loaded:\r\n/no/such.png");
}

// A tool's item takes its number from its place in the list, so "Format & check" is 366, and its &
// is dropped, leaving two blanks. Entries whose action is unknown, such as "Tool:Nothing", add no
// line at all. An external icon that cannot be loaded drops its entry as well, after one message.
INSTANTIATE_TEST_SUITE_P(
    Commands, ToolbarVariants,
    testing::Values(
        ToolbarCase{"TwoSpaces",
                    {{"Space", ""}, {"Menu:New", "Menu:New"}, {"Space", ""}},
                    {"794 image 180 disabled \"\"", "0 image 201 \"New\"", "795 image 180 disabled \"\""}, 0},
        ToolbarCase{"MissingExternalFile", {{"External:/no/such.png", "Menu:Save"}, {"Separator", ""}}, {"---"}, 1},
        ToolbarCase{"Tools",
                    {{"Menu:Find", "Tool:Format & check"}, {"Menu:Find", "Tool:Nothing"}, {"Menu:Cut", "Tool:Lint"}},
                    {"366 image 235 \"Format  check\"", "365 image 220 \"Lint\""}, 0},
        ToolbarCase{"NoEntries", {}, {}, 0},
        // An icon of no row, and a row the theme has no image for, show the placeholder untitled.
        ToolbarCase{"Placeholders",
                    {{"Menu:Nothing", "Menu:Open"}, {"Menu:CloseAll", "Menu:CloseAll"}, {"Menu:Stop", "Menu:Stop"},
                     {"Menu:New", "Menu:VisualDesigner"}, {"Menu:New", "Nothing"}},
                    {"1 image 181 \"\"", "7 image 181 \"\""}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, AnIconTheThemeLacksLeavesItsImageUnset) {
  // SetUp has already loaded the usual icons; this load takes their place and must come before
  // open(), which builds the toolbar. The first name exists in no theme, so New gets placeholder
  // 181, while Open finds image 202.
  const ThemeIconName names[] = {{kActionImageBase + 1, "no-such-icon-anywhere"}, {kActionImageBase + 2, "document-open"}};
  LoadThemeImages(names);
  open();
  EXPECT_EQ(qv::DumpToolBar(0).mid(0, 2), (QStringList{"0 image 181 \"\"", "1 image 202 \"Open...\""}));
}

TEST_F(Commands, FreeingTheToolbarFreesItsImages) {
  const QString png = QStringLiteral(TW_BINARY_DIR "/toolbar-icon.png");
  // A blank image written to disk serves as the external icon, so the test needs no picture of its
  // own.
  qv::CreateImage(5, 16, 16, 32);
  ASSERT_TRUE(qv::SaveImagePNG(5, png));
  prefs.Toolbar = {{"External:" + png, "Menu:Save"}};
  open();
  // The window works on the fixture's own preferences and stores the number of the loaded image in
  // the layout entry, where the test can read it.
  const int image = prefs.Toolbar[0].image;
  ASSERT_TRUE(qv::IsImage(image));
  EXPECT_EQ(qv::DumpToolBar(0), QStringList{QStringLiteral("2 image %1 \"Save\"").arg(image)});
  window->FreeToolbarImages();
  EXPECT_FALSE(qv::IsImage(image));
  // The entry is set back to 0 so that it does not keep the number of a freed image.
  EXPECT_EQ(prefs.Toolbar[0].image, 0);
  EXPECT_TRUE(qv::DumpToolBar(0).isEmpty());
  window->DisableMenuAndToolbarItem(2, true);  // without a toolbar only the menu changes
  EXPECT_TRUE(qv::DumpMenu(0).filter("2 &Save\tCtrl+S").first().contains("(disabled)"));
}

}  // namespace
}  // namespace tw::ide
