// The whole IDE in this process, offscreen, with the preferences window open: a shortcut taken
// from another action and applied reaches the file and the main window's keys; a built-in
// toolbar applied rebuilds the toolbar; settings exported and imported through the page's fields.
#include "environment.h"
#include "preferenceswindow.h"
#include "testsupport/files.h"
#include "testsupport/main_window.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tw::ide {
namespace {

// The fixture runs the window against a preference file in a temporary folder and answers each
// requester itself. The tests change a gadget's state, then post its event by hand through
// event(), and read the result from the gadgets, the main window or the saved file.
class PreferencePagesIde : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is checked here
    // before ide is used.
    if (HasFatalFailure()) return;
    // Both are set before the window opens, so Apply writes into the temporary folder and a bare
    // name such as "mine.prefs" is found there.
    ide->commandLine.preferencesFile = home() + "Tarnwick.prefs";
    ide->commandLine.currentDirectory = home();
    // Every requester becomes one "title|text|flags" string. The answer is read at the moment of
    // the call, so a test can change it halfway.
    qv::SetResponder([this](const qv::RequesterCall& call) {
      messages << call.title + "|" + call.text + "|" + QString::number(call.flags);
      qv::RequesterAnswer a;
      a.result = answer;
      return a;
    });
    ide->services.preferences->OpenPreferencesWindow();
    ASSERT_TRUE(qv::IsWindow(WINDOW_Preferences));
  }
  void TearDown() override {
    // The responder holds a pointer to this fixture, so it is taken out before the rest is torn
    // down.
    qv::SetResponder({});
    MainWindowTest::TearDown();
  }
  // The path ends in a slash, so file names are appended to it directly.
  QString home() const { return QString::fromStdString(dir.path() + "/"); }
  std::string saved() const { return test::readBytes((home() + "Tarnwick.prefs").toStdString()); }
  // Handles events until the queue is empty, which includes those that the handlers post on the
  // way.
  void pump() {
    for (int e; (e = qv::WindowEvent()) != qv::NoEvent;) ide->WindowEvents(qv::EventWindow(), e);
  }
  // Posts one gadget event and handles it before returning, so a test can check the effect on its
  // next line.
  void event(int gadget, int type = 0) {
    qv::PostEvent(qv::GadgetEvent, WINDOW_Preferences, gadget, type);
    pump();
  }

  test::TempFolder dir;
  // The requesters in the order they came. A test clears the list before a step whose messages it
  // compares as a whole.
  QStringList messages;
  // With 6 the shortcut is reassigned. The export test switches to 7 to refuse the overwriting.
  int answer = 6;
};

// Row 0 of the list is New and row 1 is Open. The list must show the exchange before Apply, the
// file and the menu after it.
TEST_F(PreferencePagesIde, CtrlNTakenFromNewForOpenIsAppliedEverywhere) {
  qv::SetGadgetState(GADGET_Preferences_ShortcutList, 1);
  event(GADGET_Preferences_ShortcutList);
  qv::SetGadgetState(GADGET_Preferences_SelectShortcut, 0x2004E);
  event(GADGET_Preferences_ShortcutSet);
  // Fatal, because the next line reads the first element.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "Tarnwick|The shortcut you specified is already used by\r\n\"File -> New\"\r\n\r\n"
                         "Should the shortcut be reassigned?|36");
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Preferences_ShortcutList, 0, 1), "");
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Preferences_ShortcutList, 1, 1), "Ctrl+N");
  event(GADGET_Preferences_Apply);
  const std::string file = saved();
  // The line break in front keeps a longer key that merely ends in "New" from matching. Open holds
  // the same shortcut in decimal: 0x2004E is 131072 + 78 = 131150.
  EXPECT_NE(file.find("\r\nNew = 0\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\r\nOpen = 131150\r\n"), std::string::npos);
  // The key now leads to menu item 1, which is Open, and no longer to New.
  EXPECT_EQ(qv::KeyboardShortcutItem(WINDOW_Main, 0x2004E), 1);
  // The break added at the end lets the last menu line match too. " &New" directly followed by a
  // break shows that no shortcut text is left behind it.
  const QString menu = qv::DumpMenu(0).join('\n') + '\n';
  EXPECT_TRUE(menu.contains(" &Open...\tCtrl+N\n")) << menu.toStdString();
  EXPECT_TRUE(menu.contains(" &New\n"));
}

TEST_F(PreferencePagesIde, TheClassicToolbarAppliedRebuildsTheToolbar) {
  event(GADGET_Preferences_ToolbarClassic);
  event(GADGET_Preferences_Apply);
  EXPECT_EQ(qv::DumpToolBar(0).size(), 11) << qv::DumpToolBar(0).join('\n').toStdString();
  const std::string file = saved();
  // Searched as one piece, so the count must stand directly under its group header. It has to
  // agree with the 11 entries of the live toolbar.
  const auto group = file.find("[ToolbarNew]\r\nItemCount = 11\r\n");
  EXPECT_NE(group, std::string::npos) << file;
}

// Exported into a file named relative to the start folder, the edit copies changed, imported:
// every copy is back; an existing file answered No keeps its bytes.
TEST_F(PreferencePagesIde, ExportAndImportThroughThePage) {
  qv::SetGadgetText(GADGET_Preferences_ExportFile, "mine.prefs");
  event(GADGET_Preferences_Export);
  // The whole list is compared: the file is new, so no question about overwriting may come before
  // the message.
  EXPECT_EQ(messages, QStringList{"Tarnwick|Exporting Preferences complete.|64"});
  const std::string exported = test::readBytes((home() + "mine.prefs").toStdString());
  ASSERT_NE(exported.find("[Folding]"), std::string::npos);

  // edit refers to the window's own working values, while before is a copy that the changes below
  // cannot reach.
  PreferencesEdit& edit = dynamic_cast<PreferencesWindow&>(*ide->services.preferences).edit();
  const PreferencesEdit before = edit;
  event(GADGET_Preferences_ToolbarClassic);
  // Together with the Classic toolbar above, one change for each part an export holds: shortcuts,
  // colors and folding words. The words are cleared in the gadget, the other two directly in the
  // edit copies.
  edit.shortcuts.fill(0);
  edit.colors[3].EditValue = 0x123456;
  qv::ClearGadgetItems(GADGET_Preferences_FoldStartList);

  messages.clear();
  qv::SetGadgetText(GADGET_Preferences_ImportFile, "mine.prefs");
  event(GADGET_Preferences_OpenImport);
  EXPECT_TRUE(messages.isEmpty());
  for (int n : {GADGET_Preferences_ImpShortcut, GADGET_Preferences_ImpToolbar, GADGET_Preferences_ImpColor,
                GADGET_Preferences_ImpFolding, GADGET_Preferences_Import})
    EXPECT_FALSE(qv::IsGadgetDisabled(n)) << n;
  // All four parts are ticked here, so the import does not depend on what opening the file left
  // ticked.
  for (int n : {GADGET_Preferences_ImpShortcut, GADGET_Preferences_ImpToolbar, GADGET_Preferences_ImpColor,
                GADGET_Preferences_ImpFolding})
    qv::SetGadgetState(n, 1);
  event(GADGET_Preferences_Import);
  EXPECT_EQ(messages, QStringList{"Tarnwick|Importing Preferences complete.|64"});
  EXPECT_EQ(edit.shortcuts, before.shortcuts);
  EXPECT_EQ(edit.toolbar, before.toolbar);
  EXPECT_EQ(edit.colors[3].EditValue, before.colors[3].EditValue);
  // Nothing was applied, so ide->prefs still holds the original words, and the emptied list must
  // have as many rows again.
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Preferences_FoldStartList), int(ide->prefs.StartWords.size()));
  EXPECT_EQ(qv::CountGadgetItems(GADGET_Preferences_ToolbarList), int(before.toolbar.size()));
  EXPECT_EQ(qv::GetGadgetItemText(GADGET_Preferences_ShortcutList, 0, 1), "Ctrl+N");
  // With the copies back at their earlier values, there must be nothing left to apply.
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Preferences_Apply));

  messages.clear();
  answer = 7;
  // The toolbar is changed first, so an export that went ahead in spite of the answer would write
  // other bytes than the first one.
  event(GADGET_Preferences_ToolbarClassic);
  event(GADGET_Preferences_Export);
  EXPECT_EQ(messages, QStringList{"Tarnwick|The file you specified already exists!\r\nDo you want to overwrite it?|52"});
  EXPECT_EQ(test::readBytes((home() + "mine.prefs").toStdString()), exported);
}

TEST_F(PreferencePagesIde, AnUnreadableOrUnknownFileDisablesTheImport) {
  qv::SetGadgetText(GADGET_Preferences_ImportFile, "missing.prefs");
  event(GADGET_Preferences_OpenImport);
  EXPECT_EQ(messages, QStringList{"Tarnwick|Cannot open the file.|0"});
  for (int n : {GADGET_Preferences_ImpShortcut, GADGET_Preferences_ImpToolbar, GADGET_Preferences_ImpColor,
                GADGET_Preferences_ImpFolding, GADGET_Preferences_Import})
    EXPECT_TRUE(qv::IsGadgetDisabled(n)) << n;
  messages.clear();
  // The event is posted directly and so reaches the window although the button is disabled. The
  // import must then report the missing file itself, with flags 16 where opening gave 0.
  event(GADGET_Preferences_Import);
  EXPECT_EQ(messages, QStringList{"Tarnwick|Cannot open the file.|16"});

  test::writeBytes((home() + "other.prefs").toStdString(), "[Sections]\nIncludeColors = 1\n[Shortcuts]\nNew = 0\n");
  messages.clear();
  qv::SetGadgetText(GADGET_Preferences_ImportFile, home() + "other.prefs");
  event(GADGET_Preferences_OpenImport);
  EXPECT_TRUE(messages.isEmpty());
  // IncludeColors without its group: nothing to import.
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Preferences_ImpColor));
  // The [Shortcuts] group is present, but [Sections] does not announce it, so it does not enable
  // the import either.
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Preferences_Import));

  // None of the groups that an export writes is in this file, so it is refused with a message,
  // unlike the one before.
  test::writeBytes((home() + "odd.prefs").toStdString(), "[Else]\nA = 1\n");
  qv::SetGadgetText(GADGET_Preferences_ImportFile, home() + "odd.prefs");
  event(GADGET_Preferences_OpenImport);
  EXPECT_EQ(messages, QStringList{"Tarnwick|This Preference file format is unknown.|16"});
  EXPECT_TRUE(qv::IsGadgetDisabled(GADGET_Preferences_Import));
}

// An installation of its own holding the staged Adwaita theme: ticked and applied, the toolbar's
// first button shows another picture and the file names the theme; loaded again after the
// archive went, the built-in images return and the file is saved without a theme.
class ThemePageIde : public PreferencePagesIde {
 protected:
  void SetUp() override {
    // Kept for TearDown, since the environment outlives this fixture. The folder and the archive
    // are in place before the base SetUp starts the IDE.
    saved_ = environment().installationFolder;
    environment().installationFolder = home();
    ASSERT_TRUE(QDir().mkpath(home() + "themes"));
    ASSERT_TRUE(QFile::copy(TW_BINARY_DIR "/home/themes/Adwaita.zip", home() + "themes/Adwaita.zip"));
    PreferencePagesIde::SetUp();
    if (HasFatalFailure()) return;
    // The built-in images are loaded explicitly, so that the pictures compared later start from a
    // known state.
    ide->prefs.CurrentTheme = "";
    ide->LoadThemeImages();
    // Opened again with the built-in theme in use.
    event(GADGET_Preferences_Cancel);
    ide->services.preferences->OpenPreferencesWindow();
  }
  // The image's pixels, each weighted by its place.
  static std::uint64_t picture(int image) {
    // Multiplying by 31 before each addition makes the order count: pixels 1, 2 give 33, while 2,
    // 1 give 63. A missing image gives 0.
    std::uint64_t sum = 0;
    if (!qv::IsImage(image)) return sum;
    for (int y = 0; y < qv::ImageHeight(image); ++y)
      for (int x = 0; x < qv::ImageWidth(image); ++x) sum = sum * 31 + std::uint32_t(qv::PointOfImage(image, x, y));
    return sum;
  }
  void TearDown() override {
    PreferencePagesIde::TearDown();
    environment().installationFolder = saved_;
  }
  // The options of the theme list in their order.
  std::vector<int> options() const {
    std::vector<int> found;
    // Captures the gadget number of each option with an empty text. Options with a caption of
    // their own do not match and are left out.
    const QRegularExpression option(R"(^\s*option (\d+) \S+ \S+ "" )");
    for (const QString& line : qv::DumpWindow(WINDOW_Preferences).split('\n'))
      if (const QRegularExpressionMatch m = option.match(line); m.hasMatch()) found.push_back(m.captured(1).toInt());
    return found;
  }
  QString saved_;
};

TEST_F(ThemePageIde, AdwaitaAppliedChangesTheToolbarAndIsKept) {
  const std::uint64_t before = picture(201);
  // Zero would mean that there is no image 201, and the comparisons below would say nothing.
  ASSERT_NE(before, 0u) << "the built-in New icon";
  event(GADGET_Preferences_ToolbarClassic);  // any change, so that the window was built
  const std::vector<int> rows = options();
  // One row for the built-in theme, which must be ticked, and one for Adwaita. The size is checked
  // fatally because both rows are indexed below.
  ASSERT_EQ(rows.size(), 2u) << qv::DumpWindow(WINDOW_Preferences).toStdString();
  EXPECT_EQ(qv::GetGadgetState(rows[0]), 1);
  qv::SetGadgetState(rows[1], 1);
  event(rows[1]);
  EXPECT_FALSE(qv::IsGadgetDisabled(GADGET_Preferences_Apply));
  event(GADGET_Preferences_Apply);
  EXPECT_EQ(ide->prefs.CurrentTheme, "Adwaita.zip");
  EXPECT_NE(saved().find("\r\nCurrentTheme = Adwaita.zip\r\n"), std::string::npos);
  // The image keeps its number and only its pixels change, so the test compares sums, not numbers.
  EXPECT_NE(picture(201), before);
  // As at the next start.
  ide->LoadThemeImages();
  EXPECT_EQ(ide->prefs.CurrentTheme, "Adwaita.zip");
  // With the archive gone, loading must clear the setting and bring back the very pixels of the
  // start.
  QFile::remove(home() + "themes/Adwaita.zip");
  ide->LoadThemeImages();
  EXPECT_EQ(ide->prefs.CurrentTheme, "");
  EXPECT_EQ(picture(201), before);
}

}  // namespace
}  // namespace tw::ide
