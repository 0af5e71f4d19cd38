// The preferences window's model without a window: the pages' gadgets filled from a record,
// change detection row by row, the values stored back with Apply's limits, and the enabling rules.
#include "preferencesedit.h"

#include "numbers.h"
#include "utilities.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

// Fills a gadget snapshot from a fixed preferences record, alters it, and checks what the model
// then reports or stores. Most tests go through Window, which copies the record into an edit state
// and fills the snapshot, so the two sides start equal. A test then changes the snapshot, the edit
// state or a hook and asks PreferencesChanged for a difference, or calls StorePreferenceGadgets to
// write the values back into the record. Some settings live in the snapshot and others in the edit
// state, so both are passed to either call. The enabling rules work on the snapshot alone.
Preferences record() {
  Preferences p;
  // Already in the order Apply stores, sorted ignoring case, so an untouched list and the record
  // agree.
  p.CustomKeywords = {"Alpha", "beta"};
  p.StartWords = {"Procedure", "If"};
  p.EndWords = {"EndProcedure", "EndIf"};
  // The first number equals the keyword's length, 2 for If and 5 for EndIf. The last two are the
  // columns shown in the indent list, so If appears with 0 and 1.
  p.IndentKeywords = {{"If", 2, 0, 1}, {"EndIf", 5, -1, 0}};
  p.Toolbar = {{"Standard:New", "Menu:New"}, {"Separator", ""}, {"Standard:Open", "Menu:Open"}};
  // The version text is what gets this entry into the compiler choice. With an empty one it would
  // be left out of the list that FillShowsTheRecord expects.
  p.ExtraCompilers = {{"/a/tw", "", "5.00", 500, 1}};
  // In bytes, while the field shows kilobytes: 10240 / 1024 = 10. A whole multiple of 1024
  // survives the trip to the field and back without a difference.
  p.HistoryMaxFileSize = 10240;
  // As many paths as HistorySize allows, so that reducing the size has real entries to drop.
  p.RecentFiles = {"/r/1", "/r/2", "/r/3", "/r/4", "/r/5", "/r/6", "/r/7", "/r/8", "/r/9", "/r/10"};
  p.HistorySize = 10;
  IssueDefinition todo;
  todo.Name = "TODO";
  todo.Expression = "TODO";
  todo.Mode = 1;
  p.Issues = {todo};
  return p;
}

// The position in this list is the combo state the tests expect: English is 0 and Deutsch is 1.
// The second member heads the compiler choice.
const PreferencesLists kLists{{"English", "Deutsch"}, "Tarnwick 6.40"};

// The record, edit state and snapshot of one opened window. prefs is initialised before the
// constructor body runs, so the edit state and the snapshot are both taken from the finished
// record.
struct Window {
  Preferences prefs = record();
  PreferencesEdit edit;
  GadgetSnapshot g;
  PreferencePageHooks hooks;
  Window() {
    edit = StartPreferencesEdit(prefs);
    FillPreferenceGadgets(prefs, edit, kLists, g);
    // Path comparison is handed in from outside the model. Here it is the real IsSamePath, so the
    // compiler path test sees this system's own rules on case.
    hooks.samePath = [](const QString& a, const QString& b) { return IsSamePath(a, b); };
  }
  // Compares afresh at each call and passes the hooks as they are now, so a test can swap a hook
  // between two calls.
  int changed() const { return PreferencesChanged(prefs, edit, g, hooks); }
  // Writes into prefs, the same record that changed() compares with, so a later changed() measures
  // against the stored values.
  void apply() { StorePreferenceGadgets(edit, g, prefs); }
};

TEST(PreferencesPages, TreeIndexShowsItsContainerNeverTheFourUnused) {
  // The first seventeen indexes follow 431 + index, up to 16 giving 447. Index 17 jumps to 452, so
  // the plain sum would be four too low for the last three pages.
  const int expected[20] = {431, 432, 433, 434, 435, 436, 437, 438, 439, 440,
                            441, 442, 443, 444, 445, 446, 447, 452, 453, 454};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(PageContainer(i), expected[i]) << i;
}

TEST(PreferencesPages, FillShowsTheRecord) {
  Window w;
  EXPECT_EQ(w.g.Text(GADGET_Preferences_TabLength), "2");
  EXPECT_EQ(w.g.Text(GADGET_Preferences_HistoryMaxFileSize), "10");  // kilobytes
  EXPECT_EQ(w.g.State(GADGET_Preferences_MemorizeWindow), 1);
  EXPECT_EQ(w.g.State(GADGET_Preferences_Languages), 0);
  // A newline separates the columns of a row: keyword, before, after. The keyword length held in
  // the record is not shown.
  EXPECT_EQ(w.g.Items(GADGET_Preferences_IndentList), QStringList({"If\n0\n1", "EndIf\n-1\n0"}));
  // The compiler choice: the default compiler first, then the extra ones that have a version.
  EXPECT_EQ(w.g.Items(GADGET_Preferences_SelectCustomCompiler), QStringList({"Tarnwick 6.40", "5.00"}));
}

TEST(PreferencesPages, LanguageMatchesIgnoringCaseElseTheFirst) {
  // The lower-case deutsch must still find row 1. Klingon is in no row and falls back to 0, so the
  // combo is not left without a selection.
  for (auto [language, index] : {std::pair{"deutsch", 1}, std::pair{"English", 0}, std::pair{"Klingon", 0}}) {
    Preferences p = record();
    p.CurrentLanguage = language;
    GadgetSnapshot g;
    FillPreferenceGadgets(p, StartPreferencesEdit(p), kLists, g);
    EXPECT_EQ(g.State(GADGET_Preferences_Languages), index) << language;
  }
}

TEST(PreferencesPages, IndentModeSelectsItsOption) {
  // Mode 7 lies outside 0 to 2 and is expected to select the keyword sensitive option, like 2.
  for (auto [mode, option] : {std::pair{0, GADGET_Preferences_IndentNo}, std::pair{1, GADGET_Preferences_IndentBlock},
                              std::pair{2, GADGET_Preferences_IndentSensitive}, std::pair{7, GADGET_Preferences_IndentSensitive}}) {
    Preferences p = record();
    p.IndentMode = mode;
    GadgetSnapshot g;
    FillPreferenceGadgets(p, StartPreferencesEdit(p), kLists, g);
    // Checks all three options, so a fill that ticks the right one but leaves another ticked fails
    // too.
    for (int o : {GADGET_Preferences_IndentNo, GADGET_Preferences_IndentBlock, GADGET_Preferences_IndentSensitive})
      EXPECT_EQ(g.State(o), o == option ? 1 : 0) << mode;
    ApplyEnablingRules(g, true);
    EXPECT_EQ(g.Enabled(GADGET_Preferences_IndentList), option == GADGET_Preferences_IndentSensitive) << mode;
    // Stored back, 7 reads as keyword sensitive.
    StorePreferenceGadgets(StartPreferencesEdit(p), g, p);
    // Modes 0, 1 and 2 come back unchanged. An out-of-range mode is therefore normalised by the
    // first store, not by the fill.
    EXPECT_EQ(p.IndentMode, mode == 7 ? 2 : mode);
  }
}

// Guards the round trip through the gadgets: a value that is shown in another form, such as 10240
// bytes as 10, must still compare equal to the record.
TEST(PreferencesPages, NothingDiffersAtOpening) { EXPECT_EQ(Window().changed(), 0); }

// Every gadget of the page table: an edit differs, undoing it does not.
TEST(PreferencesPages, EveryPageGadgetChangeIsSeenAndItsUndoIsNot) {
  // Runs over the model's own table, so a row added there is tested without a change here. A new
  // Window per row keeps one edit from hiding another.
  for (const PageGadget& row : PageGadgets()) {
    Window w;
    // The edits below touch the snapshot alone, so putting this copy back undoes them completely.
    const GadgetSnapshot before = w.g;
    switch (row.kind) {
      case PageGadgetKind::Check: w.g.state[row.gadget] = !w.g.State(row.gadget); break;
      case PageGadgetKind::Combo:
      // Picks 0 when the state is 1 and otherwise 1, so the new state differs from whatever the
      // fill chose.
      case PageGadgetKind::ComboText: w.g.state[row.gadget] = w.g.State(row.gadget) == 1 ? 0 : 1; break;
      // Goes through FieldNumberValue, as a field's text is not a number yet: a tab length of 2
      // becomes 3.
      case PageGadgetKind::Number: w.g.text[row.gadget] = QString::number(FieldNumberValue(w.g.Text(row.gadget)) + 1); break;
      case PageGadgetKind::Text: w.g.text[row.gadget] += "x"; break;
    }
    EXPECT_EQ(w.changed(), 1) << "gadget " << row.gadget;
    w.g = before;
    EXPECT_EQ(w.changed(), 0) << "gadget " << row.gadget;
  }
}

TEST(PreferencesPages, NumbersCompareBeforeTheLimits) {
  Window w;
  // Changed after the fill, so the field still shows 2 until the next line sets it to match.
  w.prefs.TabLength = 1;
  w.g.text[GADGET_Preferences_TabLength] = "1";
  EXPECT_EQ(w.changed(), 0);
  w.g.text[GADGET_Preferences_TabLength] = "0";
  EXPECT_EQ(w.changed(), 1);  // Apply would store 1 again, yet the field differs
  // Back to the matching value, so the next check depends on the file size field alone.
  w.g.text[GADGET_Preferences_TabLength] = "1";
  w.g.text[GADGET_Preferences_HistoryMaxFileSize] = "10";
  EXPECT_EQ(w.changed(), 0);  // 10 KB is the stored 10240
  w.g.text[GADGET_Preferences_TabLength] = "abc";  // not a number: 0
  EXPECT_EQ(w.changed(), 1);
}

TEST(PreferencesPages, EditCopiesDifferAndUndoneAreEqual) {
  // One change and the step that takes it back. Both get the whole window, because a change may
  // sit in the edit state, the snapshot or a hook.
  struct Case {
    const char* name;
    std::function<void(Window&)> edit, undo;
  };
  // Flipping a bit with ^= 1, or swapping two items, is its own undo. Options are set in pairs
  // because the snapshot is plain data: ticking one does not untick its neighbour. Clearing a hook
  // must count as no change.
  const Case cases[] = {
      {"font", [](Window& w) { w.edit.fontSize = 14; }, [](Window& w) { w.edit.fontSize = w.prefs.EditorFontSize; }},
      {"colour", [](Window& w) { w.edit.colors[3].EditValue ^= 1; }, [](Window& w) { w.edit.colors[3].EditValue ^= 1; }},
      {"colour check", [](Window& w) { w.g.state[GADGET_Preferences_FirstColorCheck + 5] = 0; },
       [](Window& w) { w.g.state[GADGET_Preferences_FirstColorCheck + 5] = 1; }},
      {"toolbar item down and up",
       [](Window& w) { std::swap(w.edit.toolbar[0], w.edit.toolbar[1]); },
       [](Window& w) { std::swap(w.edit.toolbar[0], w.edit.toolbar[1]); }},
      {"keyword added and removed", [](Window& w) { w.g.items[GADGET_Preferences_KeywordList] << "Gamma"; },
       [](Window& w) { w.g.items[GADGET_Preferences_KeywordList].removeLast(); }},
      {"fold word", [](Window& w) { w.g.items[GADGET_Preferences_FoldEndList][1] = "EndSelect"; },
       [](Window& w) { w.g.items[GADGET_Preferences_FoldEndList][1] = "EndIf"; }},
      {"indent after", [](Window& w) { w.g.items[GADGET_Preferences_IndentList][0] = "If\n0\n2"; },
       [](Window& w) { w.g.items[GADGET_Preferences_IndentList][0] = "If\n0\n1"; }},
      {"purge", [](Window& w) { w.g.state[GADGET_Preferences_HistoryPurgeByDays] = 0, w.g.state[GADGET_Preferences_HistoryPurgeNever] = 1; },
       [](Window& w) { w.g.state[GADGET_Preferences_HistoryPurgeByDays] = 1, w.g.state[GADGET_Preferences_HistoryPurgeNever] = 0; }},
      {"displayed item", [](Window& w) { w.g.checks[GADGET_Preferences_QVOptions][6] ^= 1; },
       [](Window& w) { w.g.checks[GADGET_Preferences_QVOptions][6] ^= 1; }},
      {"add from", [](Window& w) { w.g.state[GADGET_Preferences_ProjectOnly] = 0, w.g.state[GADGET_Preferences_AllFiles] = 1; },
       [](Window& w) { w.g.state[GADGET_Preferences_ProjectOnly] = 1, w.g.state[GADGET_Preferences_AllFiles] = 0; }},
      {"shortcut", [](Window& w) { w.edit.shortcuts[7] = 0x20000 | 'Q'; }, [](Window& w) { w.edit.shortcuts[7] = w.prefs.Shortcuts[7]; }},
      {"tools colour", [](Window& w) { w.edit.toolsBack = 0x123456; }, [](Window& w) { w.edit.toolsBack = w.prefs.ToolsPanelBackColor; }},
      {"tools order", [](Window& w) { w.edit.tools.push_back(99); }, [](Window& w) { w.edit.tools.pop_back(); }},
      {"issue", [](Window& w) { w.edit.issues.at(0).Mode = w.edit.issues.at(0).Mode == 1 ? 2 : 1; },
       [](Window& w) { w.edit.issues.at(0).Mode = w.prefs.Issues.at(0).Mode; }},
      {"theme", [](Window& w) { w.hooks.themeChanged = [] { return true; }; }, [](Window& w) { w.hooks.themeChanged = {}; }},
      {"a tool's page alone", [](Window& w) { w.hooks.toolPageChanged = [] { return true; }; },
       [](Window& w) { w.hooks.toolPageChanged = {}; }},
  };
  for (const Case& c : cases) {
    Window w;
    // The issue case reaches for the first issue with at(0), which throws on an empty list. This
    // stops with a clear message instead.
    ASSERT_FALSE(w.edit.issues.empty());
    c.edit(w);
    EXPECT_EQ(w.changed(), 1) << c.name;
    c.undo(w);
    EXPECT_EQ(w.changed(), 0) << c.name;
  }
}

// Paths differ by case on this system.
TEST(PreferencesPages, ExtraCompilerPathsCompareAsPaths) {
  Window w;
  // Differs from the stored /a/tw in one letter's case and must count as another file.
  w.edit.compilers[0].ExecutablePath = "/a/Tw";
  EXPECT_EQ(w.changed(), 1);
  w.edit.compilers[0].ExecutablePath = "/a/tw";
  EXPECT_EQ(w.changed(), 0);
}

TEST(PreferencesPages, ApplyBringsValuesIntoRange) {
  // The member pointer names the record field to read back, so one loop can check limits on
  // different fields.
  struct Case {
    int gadget;
    const char* typed;
    int Preferences::*field;
    int stored;
  };
  // The file size is typed in kilobytes but limited in bytes, from 1024 to 104857600. Typing
  // 200000 gives 204,800,000 bytes and is cut to the upper limit, while 10 stays inside and gives
  // 10240.
  const Case cases[] = {
      {GADGET_Preferences_HistoryTimer, "0", &Preferences::HistoryTimer, 1},
      {GADGET_Preferences_HistoryTimer, "5000", &Preferences::HistoryTimer, 1440},
      {GADGET_Preferences_HistoryMaxFileSize, "0", &Preferences::HistoryMaxFileSize, 1024},
      {GADGET_Preferences_HistoryMaxFileSize, "200000", &Preferences::HistoryMaxFileSize, 104857600},
      // 3,000,000 KB is past 32 bits once multiplied.
      {GADGET_Preferences_HistoryMaxFileSize, "3000000", &Preferences::HistoryMaxFileSize, 104857600},
      {GADGET_Preferences_HistoryMaxFileSize, "10", &Preferences::HistoryMaxFileSize, 10240},
      {GADGET_Preferences_HistoryCount, "0", &Preferences::HistoryMaxCount, 1},
      {GADGET_Preferences_HistoryDays, "-3", &Preferences::HistoryMaxDays, 1},
      {GADGET_Preferences_FileHistorySize, "150", &Preferences::HistorySize, 100},
      {GADGET_Preferences_FileHistorySize, "-1", &Preferences::HistorySize, 0},
      {GADGET_Preferences_FindHistorySize, "0", &Preferences::FindHistorySize, 1},
      {GADGET_Preferences_FindHistorySize, "101", &Preferences::FindHistorySize, 100},
      {GADGET_Preferences_TabLength, "0", &Preferences::TabLength, 1},
      {GADGET_Preferences_TabLength, "8", &Preferences::TabLength, 8},
      {GADGET_Preferences_AutoPopupLength, "0", &Preferences::AutoPopupLength, 1},
      {GADGET_Preferences_ToolsPanelDelay, "-5", &Preferences::HideDelay, 0},
  };
  for (const Case& c : cases) {
    Window w;
    w.g.text[c.gadget] = c.typed;
    w.apply();
    EXPECT_EQ(w.prefs.*c.field, c.stored) << c.gadget << " " << c.typed;
  }
  // The timeout is planted in the record, not typed: Apply also brings this value into 100 to
  // 3600000. 10000 lies inside and stays.
  for (auto [timeout, stored] : {std::pair{5, 100}, std::pair{5000000, 3600000}, std::pair{10000, 10000}}) {
    Window w;
    w.prefs.StartupTimeout = timeout;
    w.apply();
    EXPECT_EQ(w.prefs.StartupTimeout, stored);
  }
}

TEST(PreferencesPages, ApplyEndsTheSourceDirectoryWithASlash) {
  // An empty path has to stay empty, since a slash added to it would name the root folder. A path
  // that already ends with a slash does not get a second one.
  for (auto [typed, stored] : {std::pair{"src", "src/"}, std::pair{"", ""}, std::pair{"/s/", "/s/"}}) {
    Window w;
    w.g.text[GADGET_Preferences_SourcePath] = typed;
    w.apply();
    EXPECT_EQ(w.prefs.SourceDirectory, stored);
  }
}

// After Apply the window's values equal the record: nothing differs until the next edit.
TEST(PreferencesPages, AfterApplyNothingDiffers) {
  Window w;
  w.g.text[GADGET_Preferences_TabLength] = "8";
  w.g.state[GADGET_Preferences_RealTab] = 1;
  // Entered out of order, so that the sorted result checked below can't come from the input by
  // chance.
  w.g.items[GADGET_Preferences_KeywordList] = {"zeta", "Alpha", "beta"};
  // The edit state keeps a colour's new value in EditValue, and Apply must carry it into the
  // record's Value.
  w.edit.colors[2].EditValue = 0x00FF00;
  w.apply();
  EXPECT_EQ(w.prefs.TabLength, 8);
  EXPECT_EQ(w.prefs.RealTab, 1);
  EXPECT_EQ(w.prefs.Colors[2].Value, 0x00FF00);
  EXPECT_EQ(w.prefs.CustomKeywords, QStringList({"Alpha", "beta", "zeta"}));  // sorted ignoring case
  // The list gadget still holds the typed order zeta, Alpha, beta, while the record is sorted.
  // Filling again brings both to the same order before they are compared.
  FillPreferenceGadgets(w.prefs, w.edit, kLists, w.g);
  EXPECT_EQ(w.changed(), 0);
}

// A smaller recent-files size drops entries for good: raising it later shows no old ones.
TEST(PreferencesPages, ReducedHistoryDoesNotComeBack) {
  Window w;
  w.g.text[GADGET_Preferences_FileHistorySize] = "5";
  // Apply has to cut the stored list here. If it only lowered the size, the second Apply would
  // bring /r/6 to /r/10 back into view.
  w.apply();
  EXPECT_EQ(w.prefs.HistorySize, 5);
  w.g.text[GADGET_Preferences_FileHistorySize] = "10";
  w.apply();
  EXPECT_EQ(w.prefs.HistorySize, 10);
  EXPECT_EQ(w.prefs.RecentFiles.mid(0, 5), QStringList({"/r/1", "/r/2", "/r/3", "/r/4", "/r/5"}));
  // Accepts a list of five entries as well as one padded with blanks up to ten. What may not
  // appear is an old path.
  for (int i = 5; i < w.prefs.RecentFiles.size(); ++i) EXPECT_TRUE(w.prefs.RecentFiles[i].isEmpty()) << i;
}

TEST(PreferencesPages, EnablingFollowsTheGadgets) {
  // Folding words: only with line numbers and folding both on.
  for (auto [numbers, folding] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}}) {
    Window w;
    w.g.state[GADGET_Preferences_EnableLineNumbers] = numbers;
    w.g.state[GADGET_Preferences_EnableFolding] = folding;
    ApplyEnablingRules(w.g, false);
    // Each of the gadgets 167 to 174 needs both checkboxes, so three of the four combinations
    // leave them disabled.
    for (int n = 167; n <= 174; ++n) EXPECT_EQ(w.g.Enabled(n), numbers && folding) << n;
  }
  for (int on : {0, 1}) {
    Window w;
    w.g.state[GADGET_Preferences_EnableHistory] = on;
    ApplyEnablingRules(w.g, false);
    for (int n = 491; n <= 499; ++n) EXPECT_EQ(w.g.Enabled(n), on == 1) << n;
    // Stays usable whether history is on or off, unlike the group 491 to 499.
    EXPECT_TRUE(w.g.Enabled(GADGET_Preferences_HistoryFile));
  }
  // Accessibility unticks and disables the menu icons; unticking it enables them, unticked.
  Window w;
  // Ticked first, so the 0 expected below shows that the rules cleared it.
  w.g.state[GADGET_Preferences_EnableMenuIcons] = 1;
  w.g.state[GADGET_Preferences_EnableAccessibility] = 1;
  ApplyEnablingRules(w.g, false);
  EXPECT_EQ(w.g.State(GADGET_Preferences_EnableMenuIcons), 0);
  EXPECT_FALSE(w.g.Enabled(GADGET_Preferences_EnableMenuIcons));
  // The earlier tick is not remembered: turning accessibility off frees the checkbox but does not
  // tick it again.
  w.g.state[GADGET_Preferences_EnableAccessibility] = 0;
  ApplyEnablingRules(w.g, false);
  EXPECT_EQ(w.g.State(GADGET_Preferences_EnableMenuIcons), 0);
  EXPECT_TRUE(w.g.Enabled(GADGET_Preferences_EnableMenuIcons));
}

}  // namespace
}  // namespace tw::ide
