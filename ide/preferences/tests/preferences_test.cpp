/*
 * Feeds preference files as raw bytes through parsing, loading into a Preferences record and
 * saving, and checks both the record and the bytes that come out. The helpers keep the parsed file
 * beside the record, because saving starts from it to carry over groups and keys the record does
 * not know. A fixed environment replaces what would differ between machines, such as folders,
 * system colours and compiler queries. Two results are compared with golden files; the other tests
 * use small inputs for upgrades, limits, damaged data and old formats. Many of them load and save
 * the output once more and expect the same bytes, which shows that one pass settles a file.
 */
#include "preferences.h"

#include "os/files.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

// The macro must expand to a string literal, as it is joined to the next one at compile time. File
// names are appended directly, so the closing slash is needed.
const QString kFolder = TW_SOURCE_DIR "/ide/preferences/tests/";

// The machine as the goldens see it.
PreferencesEnvironment fixedEnvironment() {
  PreferencesEnvironment env;
  env.sourceDirectory = "/home/tester/sources/";
  env.fixedFontFamily = "Monospace";
  // The first of these returns as the selection colour in the defaults test, which shows that the
  // system's value beats the table's.
  env.system = {13012016, 16777215};
  env.tools = RegisteredPanelTools();
  // Depends on the path alone: a stored compiler counts as unchanged exactly when its saved
  // fingerprint is "md5:" followed by its path.
  env.fingerprint = [](const QString& path) { return "md5:" + path; };
  // Starts no compiler. An entry that has to be queried therefore fails, unless a test puts in a
  // query of its own.
  env.queryCompilerVersion = [](const QString&, CompilerInfo&) { return false; };
  return env;
}

// Keeps the bytes as they are, with no text conversion, so the comparisons also cover line ends,
// the encoding and the mark at the start.
QByteArray readBytes(const QString& path) {
  std::string bytes;
  os::readFile(path.toStdString(), bytes);
  return QByteArray::fromStdString(bytes);
}

// The file stays with the record because saved() needs both: the record for the values, the file
// for what the record does not know.
struct Loaded {
  PreferenceFile file;
  Preferences prefs;
};
Loaded load(const QByteArray& bytes, const PreferencesEnvironment& env = fixedEnvironment()) {
  Loaded l;
  l.file.parse(bytes);
  LoadPreferences(l.file, l.prefs, env);
  return l;
}
// Passes the loaded file along, so unknown groups and keys reach the output. A direct
// SavePreferences call without it writes from the record alone.
QByteArray saved(const Loaded& l, const PreferencesEnvironment& env = fixedEnvironment()) {
  return SavePreferences(l.prefs, env, &l.file).serialize();
}
// Applied to its own output this should change nothing. If it does, a value is written in a form
// that reads back differently.
QByteArray loadAndSave(const QByteArray& bytes, const PreferencesEnvironment& env = fixedEnvironment()) {
  return saved(load(bytes, env), env);
}

// Compares with a golden file; TW_UPDATE_GOLDEN=1 rewrites it for a reviewed diff.
void expectGolden(const QByteArray& bytes, const QString& name) {
  const QString path = kFolder + "golden/" + name;
  if (qEnvironmentVariableIsSet("TW_UPDATE_GOLDEN"))
    ASSERT_TRUE(os::writeFileAtomic(path.toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size()))));
  // Runs in update mode as well, against the file just written.
  EXPECT_EQ(bytes, readBytes(path)) << name.toStdString();
}

// Every list of the record holds something.
Preferences fullRecord() {
  Preferences p;
  const PreferencesEnvironment env = fixedEnvironment();
  PreferenceFile none;
  // Loading from an empty file fills in the defaults, so the fields not set below hold real values
  // and the lists already have their built-in entries.
  LoadPreferences(none, p, env);
  p.CurrentLanguage = "Deutsch";
  p.SourceDirectory = "/home/tester/elsewhere/";
  p.Colors[CommentColor].Enabled = 0;
  p.Colors[IndentColor].Enabled = 0;
  p.Colors[BackgroundColor].Value = 0;
  p.EditorFontStyle = kFontBold | kFontItalic;
  p.ToolsPanelFontStyle = kFontItalic;
  p.DebugOutFontStyle = kFontBold;
  p.StartWords << "Region";
  p.EndWords << "EndRegion";
  p.IndentKeywords.push_back({"Zebra", 5, 0, 1});
  IssueDefinition issue;
  issue.Name = "Hack";
  issue.Expression = "HACK.*";
  issue.Priority = 3;
  issue.Color = 255;
  // Mode 2 takes a marker and no style. The two built-in issues use styles 40 and 41 and no
  // marker, so this one comes back with the first marker, 5.
  issue.Mode = 2;
  issue.InTool = 0;
  issue.InBrowser = 1;
  p.Issues.push_back(issue);
  // Zero is a cleared shortcut. It has to be written as such, or the next load would bring the
  // default key back.
  p.Shortcuts[0] = 0;
  p.Toolbar.push_back({"External:/home/tester/icon.png", "Tool:Format", 0});
  p.FindHistorySize = 3;
  // The empty entry in the middle must survive, unlike in the recent lists, which end at their
  // first empty one. The history size of 3 matches the three entries.
  p.SearchHistory = {"find one", "", "find three"};
  p.ReplaceHistory = {"replace one"};
  for (int j = 0; j < 5; ++j) p.DiffHistory[std::size_t(j)] = {QStringLiteral("diff %1").arg(j)};
  p.FindInFilesHistory = {"word"};
  p.DirectoryHistory = {"/home/tester/sources/"};
  p.ExtensionHistory = {"*.tw"};
  p.RecentFiles = {"/home/tester/sources/b.tw", "/home/tester/sources/a.tw"};
  p.RecentProjects = {"/home/tester/p.twp"};
  // The second name holds a character outside ASCII, so the round trip also covers the encoding of
  // paths.
  p.OpenedFiles = {"/home/tester/sources/a.tw", "/home/tester/sources/caf\xC3\xA9.tw"};
  p.OpenedProject = "/home/tester/p.twp";
  p.CustomKeywords = {"alpha", "Beta"};
  // The fingerprint is the one the environment computes for this path, so loading keeps the entry
  // without a query. The next one has none and stays unusable.
  p.ExtraCompilers.push_back({"/opt/other/twcompiler", "md5:/opt/other/twcompiler", "Tarnwick 4.10 (Linux - x64)", 410, 1});
  p.ExtraCompilers.push_back({"/opt/gone/twcompiler", "", "Unknown", 0, 0});
  // Indexes into the environment's tools, in display order and not sorted. The file stores names,
  // so loading has to turn them back into the same indexes in the same order.
  p.ActiveTools = {8, 0};
  p.ToolWindows[1] = {10, 20, 300, 400, 1};
  p.ProjectOptionsWindow = {5, 6, 700, 500, 0};
  // The last value must come back as it is, not reduced to 0 or 1.
  p.EditHistoryWindow = {1, 2, 3, 4, 16777216};
  return p;
}

TEST(Preferences, AStartWithoutAFileWritesTheDefaultsGolden) {
  const QByteArray bytes = loadAndSave(QByteArray());
  expectGolden(bytes, "defaults.prefs");
  EXPECT_EQ(loadAndSave(bytes), bytes);
  const Loaded l = load(QByteArray());
  // 45 words of the built-in table plus 8, the number the upgrade test also gains.
  EXPECT_EQ(l.prefs.IndentKeywords.size(), 53u);
  ASSERT_EQ(l.prefs.Issues.size(), 2u);
  EXPECT_EQ(l.prefs.Issues[0].Name, "Todo");
  EXPECT_EQ(l.prefs.Issues[0].Color, 33023);  // Debugger_WarningColor as loaded
  EXPECT_EQ(l.prefs.Issues[0].Style, 40);
  EXPECT_EQ(l.prefs.Issues[1].Style, 41);
  EXPECT_EQ(l.prefs.Toolbar.size(), 23u);
  EXPECT_EQ(l.prefs.Colors[SelectionColor].Value, 13012016);  // the system's, not the table's
  EXPECT_EQ(l.prefs.SourceDirectory, "/home/tester/sources/");
  EXPECT_EQ(l.prefs.FileViewerPath, "/home/tester/sources/");
  // The file counts items from 1, so this is index 3. The empty action has to be written: a
  // missing key would read back as the built-in item's.
  EXPECT_TRUE(bytes.contains("Icon_4 = Separator\r\nAction_4 = \r\n"));
  EXPECT_TRUE(bytes.contains("ActiveTools = 4\r\nTool_1 = ProcedureBrowser\r\nTool_2 = ProjectPanel\r\n"
                             "Tool_3 = Explorer\r\nTool_4 = WebView\r\n"));
}

TEST(Preferences, EveryListFilledSurvivesALoadAndASaveGolden) {
  const PreferencesEnvironment env = fixedEnvironment();
  // Saved without a source file, so the golden holds only what the record itself writes.
  const QByteArray bytes = SavePreferences(fullRecord(), env).serialize();
  expectGolden(bytes, "full.prefs");
  EXPECT_EQ(loadAndSave(bytes), bytes);
  const Loaded l = load(bytes);
  const Preferences full = fullRecord();
  EXPECT_EQ(l.prefs.OpenedFiles, full.OpenedFiles);
  EXPECT_EQ(l.prefs.RecentFiles, full.RecentFiles);
  EXPECT_EQ(l.prefs.SearchHistory, full.SearchHistory);
  EXPECT_EQ(l.prefs.ActiveTools, full.ActiveTools);
  EXPECT_EQ(l.prefs.ToolWindows, full.ToolWindows);
  EXPECT_EQ(l.prefs.EditHistoryWindow.width, 3);
  EXPECT_EQ(l.prefs.EditHistoryWindow.IsMaximized, 16777216);
  EXPECT_EQ(l.prefs.EditorFontStyle, kFontBold | kFontItalic);
  EXPECT_EQ(l.prefs.Colors[IndentColor].Enabled, 0);
  EXPECT_EQ(l.prefs.Colors[IndentColor].DisplayValue, 0);  // the comment colour, itself the text colour
  ASSERT_EQ(l.prefs.Issues.size(), 3u);
  EXPECT_EQ(l.prefs.Issues[2].Marker, 5);
}

TEST(Preferences, AnOlderVersionIsUpgradedOnceAndSavedAsTheCurrentOne) {
  const QByteArray fixture = readBytes(kFolder + "fixtures/version500.prefs");
  const Loaded l = load(fixture);
  const Preferences& p = l.prefs;
  // The upgrade appends, so the first 11 start words keep their places and the new ones follow.
  // The end words work the same way after the first 8.
  EXPECT_EQ(p.StartWords.mid(11), QStringList({"Module", "DeclareModule"}));
  EXPECT_EQ(p.EndWords.mid(8), QStringList({"EndModule", "EndDeclareModule"}));
  QStringList words;
  for (const IndentKeyword& k : p.IndentKeywords) words << k.Keyword;
  EXPECT_EQ(words.size(), 10);  // the two of the file and eight from the upgrades
  for (const char* w : {"CompilerElseIf", "DeclareModule", "EnumerationBinary", "HeaderSection", "EndIf", "If"})
    EXPECT_TRUE(words.contains(w)) << w;
  // The switches come from the bits of Options, not from their keys.
  EXPECT_NE(p.AutoCompleteVariable, 0);
  EXPECT_EQ(p.AutoCompleteModule, 0);
  EXPECT_EQ(p.AutoCompleteArray, 0);
  EXPECT_NE(p.QVKeywords, 0);
  EXPECT_NE(p.QVFunctions, 0);
  EXPECT_EQ(p.QVConstants, 0);
  EXPECT_EQ(p.AutoCompleteAllFileItems, 1);
  // Tools that no longer exist are skipped; the others keep their order.
  ASSERT_EQ(p.ActiveTools.size(), 2u);
  // The file names its tools; the record holds indexes, which are turned back into names here.
  EXPECT_EQ(fixedEnvironment().tools[std::size_t(p.ActiveTools[0])].keyName, "WebView");
  EXPECT_EQ(fixedEnvironment().tools[std::size_t(p.ActiveTools[1])].keyName, "Explorer");

  const QByteArray once = saved(l);
  EXPECT_TRUE(once.contains("[Global]\r\nVersion = 640\r\n"));
  EXPECT_FALSE(once.contains("\nOptions = "));  // read only: kept, it would override the switches again
  EXPECT_EQ(loadAndSave(once), once);  // nothing more is added
}

TEST(Preferences, KeysAndGroupsAreFoundWhateverTheirCase) {
  const Loaded l = load("[toolspanel]\r\nFONTSIZE = 14\r\n[AUTOCOMPLETE]\r\naddendkeywords = 1\r\n");
  EXPECT_EQ(l.prefs.ToolsPanelFontSize, 14);
  EXPECT_EQ(l.prefs.AddEndKeywords, 1);
  // The key is written in the program's own spelling, not in the one the file used.
  EXPECT_TRUE(saved(l).contains("Fontsize = 14\r\n"));
}

TEST(Preferences, TextWithoutAMarkIsUtf8OrElseWindows1252AndIsSavedAsUtf8) {
  // The literals are split after the escape because a hex escape takes in every hex digit that
  // follows, and the "a" of "ais" is one.
  for (const QByteArray& bytes : {QByteArray("[Global]\nCurrentLanguage = Fran\xE7" "ais\n[OpenedFiles]\nCount = 1\nOpenedFile_1 = /caf\xE9.tw\n"),
                                  QByteArray("[Global]\nCurrentLanguage = Fran\xC3\xA7" "ais\n[OpenedFiles]\nCount = 1\nOpenedFile_1 = /caf\xC3\xA9.tw\n")}) {
    const Loaded l = load(bytes);
    // Both inputs must give the same text. In the first, the byte E7 is followed by a plain
    // letter, which is not valid UTF-8, so the bytes are read as Windows-1252.
    EXPECT_EQ(l.prefs.CurrentLanguage, QString::fromUtf8("Fran\xC3\xA7" "ais"));
    EXPECT_EQ(l.prefs.OpenedFiles, QStringList{QString::fromUtf8("/caf\xC3\xA9.tw")});
    const QByteArray once = saved(l);
    // The output starts with the UTF-8 mark, so the next load does not have to find out the
    // encoding.
    EXPECT_TRUE(once.startsWith("\xEF\xBB\xBF\r\n"));
    EXPECT_TRUE(once.contains("OpenedFile_1 = /caf\xC3\xA9.tw\r\n"));
    EXPECT_EQ(loadAndSave(once), once);
  }
}

TEST(Preferences, ValuesAreHeldToTheirRanges) {
  const Loaded l = load("[FindWindow]\nHistorySize = 500\n[RecentFiles]\nHistorySize = 500\n"
                        "[Issues]\nCount = 2\nPrio_1 = 9\nPrio_2 = -3\n");
  EXPECT_EQ(l.prefs.FindHistorySize, 100);
  EXPECT_EQ(l.prefs.HistorySize, 100);
  ASSERT_EQ(l.prefs.Issues.size(), 2u);
  // Priorities run from 0 to 4, so 9 becomes 4 and -3 becomes 0. The values checked below have no
  // key in the file and show the defaults.
  EXPECT_EQ(l.prefs.Issues[0].Priority, 4);
  EXPECT_EQ(l.prefs.Issues[1].Priority, 0);
  EXPECT_EQ(l.prefs.Issues[0].Color, 16777215);
  EXPECT_EQ(l.prefs.Issues[0].InTool, 1);
  EXPECT_EQ(l.prefs.Issues[0].Style, -1);  // mode 0: no display resource
}

// Each recent list ends at its first empty entry, read and written; the viewer keeps its
// geometry in a group of its own.
TEST(Preferences, RecentFilesAndTheViewersGeometry) {
  Loaded l = load("[RecentFiles]\r\nHistorySize = 150\r\nRecentFile_1 = /a.tw\r\nRecentFile_2 = /b.tw\r\n"
                  "RecentFile_4 = /after-a-gap.tw\r\nRecentProject_1 = /p.twp\r\n[FileViewer]\r\nX = 7\r\nIsMaximized = 1\r\n");
  EXPECT_EQ(l.prefs.HistorySize, 100);
  // RecentFile_3 is missing, so reading stops there and the fourth entry is not picked up although
  // it is present.
  EXPECT_EQ(l.prefs.RecentFiles, QStringList({"/a.tw", "/b.tw"}));
  EXPECT_EQ(l.prefs.RecentProjects, QStringList({"/p.twp"}));
  EXPECT_EQ(l.prefs.FileViewerX, 7);
  // Only X and IsMaximized are in the file; the other values are filled from the defaults.
  EXPECT_EQ(l.prefs.FileViewerY, 50);
  EXPECT_EQ(l.prefs.FileViewerWidth, 500);
  EXPECT_EQ(l.prefs.FileViewerIsMaximized, 1);

  l.prefs.RecentFiles[0] = "/c.tw";
  l.prefs.RecentProjects << "/q.twp";
  l.prefs.FileViewerHeight = 333;
  const QByteArray bytes = saved(l);
  // The numbering runs without a gap, and the projects follow directly after the second file.
  EXPECT_TRUE(bytes.contains("[RecentFiles]\r\nHistorySize = 100\r\nRecentFile_1 = /c.tw\r\nRecentFile_2 = /b.tw\r\n"
                             "RecentProject_1 = /p.twp\r\nRecentProject_2 = /q.twp\r\n"))
      << bytes.toStdString();
  EXPECT_TRUE(bytes.contains("[FileViewer]\r\nX = 7\r\nY = 50\r\nWidth = 500\r\nHeight = 333\r\nIsMaximized = 1\r\n"));
}

// The update check's site is a setting of its own, the built-in one by default.
TEST(Preferences, TheUpdateCheckSiteIsReadAndKept) {
  EXPECT_EQ(load("").prefs.UpdateCheckSite, kDefaultUpdateCheckSite);
  const Loaded l = load("[Global]\nUpdateCheckSite = http://127.0.0.1:8080\nLastUpdateCheck = 1800000000\n");
  EXPECT_EQ(l.prefs.UpdateCheckSite, "http://127.0.0.1:8080");
  EXPECT_EQ(l.prefs.LastUpdateCheck, 1800000000);
  // The input had these two keys the other way round: the output follows the order in which the
  // program writes them.
  EXPECT_TRUE(saved(l).contains("LastUpdateCheck = 1800000000\r\nUpdateCheckSite = http://127.0.0.1:8080\r\n"));
}

TEST(Preferences, TheIssueListComesFromCountOrIsBuiltIn) {
  // A count of 0 is a choice and leaves the list empty. Only a missing Count brings the two
  // built-in issues, even when the group itself exists.
  EXPECT_TRUE(load("[Issues]\nCount = 0\n").prefs.Issues.empty());
  EXPECT_EQ(load("[Issues]\nMultiFile = 0\n").prefs.Issues.size(), 2u);
  // Style numbers count from 40 for colouring definitions, markers from 5 to 10.
  QByteArray many = "[Issues]\nCount = 9\n";
  // Issue 5 alone gets mode 1, which takes a style; the others have mode 2 and take markers.
  for (int i = 1; i <= 9; ++i) many += QByteArray("Mode_") + QByteArray::number(i) + " = " + (i == 5 ? "1" : "2") + "\n";
  const Loaded l = load(many);
  ASSERT_EQ(l.prefs.Issues.size(), 9u);
  std::vector<int> markers;
  for (const IssueDefinition& d : l.prefs.Issues) markers.push_back(d.Marker);
  // Issues 1 to 4 take markers 5 to 8, the fifth takes none, and issues 6 and 7 get 9 and 10.
  // Nothing is left for the last two, which get -1.
  EXPECT_EQ(markers, (std::vector<int>{5, 6, 7, 8, -1, 9, 10, -1, -1}));
  EXPECT_EQ(l.prefs.Issues[4].Style, 40);
}

TEST(Preferences, BothFoldTogglesOnF4MoveTheSecondToControlF4) {
  // F4 is 115 and Ctrl adds 0x20000, so Ctrl+F4 is 131072 + 115 = 131187. The second case keeps
  // plain F4 for ToggleFolds because the two keys differ; the empty file ends up like the first
  // case.
  const struct {
    const char* file;
    int thisFold, folds;
  } cases[] = {{"[Shortcuts]\nToggleThisFold = 115\nToggleFolds = 115\n", 115, 131187},
               {"[Shortcuts]\nToggleThisFold = 116\nToggleFolds = 115\n", 116, 115},
               {"", 115, 131187}};
  for (const auto& c : cases) {
    const Loaded l = load(c.file);
    EXPECT_EQ(l.prefs.Shortcuts[31], c.thisFold) << c.file;
    EXPECT_EQ(l.prefs.Shortcuts[32], c.folds) << c.file;
  }
}

TEST(Preferences, ARepeatedFoldWordIsDroppedAndTheNumbersClose) {
  // The comparison is exact: the second "A" goes, while "a" differs in case and stays. Three of
  // the four words remain and are renumbered 1 to 3, with the count written after them.
  const Loaded l = load("[Folding]\nStartWords = 4\nStart_1 = A\nStart_2 = A\nStart_3 = a\nStart_4 = B\n"
                        "EndWords = 2\nEnd_1 = E\nEnd_2 = E\n");
  const QByteArray out = saved(l);
  EXPECT_TRUE(out.contains("Start_1 = A\r\nStart_2 = a\r\nStart_3 = B\r\nStartWords = 3\r\nEnd_1 = E\r\nEndWords = 1\r\n"))
      << out.constData();
  EXPECT_EQ(loadAndSave(out), out);
}

TEST(Preferences, AnOldToolbarGroupIsConvertedAndSavedAsTheNewOne) {
  const Loaded l = load(readBytes(kFolder + "fixtures/legacy-toolbar.prefs"));
  ASSERT_EQ(l.prefs.Toolbar.size(), 3u);
  EXPECT_EQ(l.prefs.Toolbar[0].icon, "Menu:Open");
  EXPECT_EQ(l.prefs.Toolbar[1].icon, "Internal:NoSuchCommand");
  const QByteArray out = saved(l);
  EXPECT_TRUE(out.contains("[ToolbarNew]\r\nItemCount = 3\r\nIcon_1 = Menu:Open\r\n"));
  // Saving starts from the loaded file and keeps groups it does not know, so the old group has to
  // be removed explicitly.
  EXPECT_FALSE(out.contains("[Toolbar]"));
}

TEST(Preferences, ExtraCompilersAreQueriedOnlyWhenTheirFingerprintChanged) {
  PreferencesEnvironment env = fixedEnvironment();
  QStringList queried;
  // Records each path before it can fail, so the list shows every query. For the broken one it
  // returns without touching info.
  env.queryCompilerVersion = [&](const QString& path, CompilerInfo& info) {
    queried << path;
    if (path.contains("broken")) return false;
    info.Fingerprint = "md5:" + path;
    info.VersionText = "Tarnwick 5.00 (Linux - x64)";
    info.VersionNumber = 500;
    info.Usable = 1;
    return true;
  };
  const QByteArray file = "[MoreCompilers]\nCount = 3\n"
                          "Compiler1_Exe = /same\nCompiler1_Md5 = md5:/same\nCompiler1_Version = Tarnwick 3.1 (Linux - x64)\n"
                          "Compiler2_Exe = /changed\nCompiler2_Md5 = old\nCompiler2_Version = Tarnwick 4.00 (Linux - x64)\n"
                          "Compiler3_Exe = /broken\nCompiler3_Md5 = old\nCompiler3_Version = Tarnwick 4.00 (Linux - x64)\n";
  const Loaded l = load(file, env);
  // /same is skipped because its stored fingerprint matches. The others are queried in file order;
  // the list is sorted only by the end of loading.
  EXPECT_EQ(queried, QStringList({"/changed", "/broken"}));
  ASSERT_EQ(l.prefs.ExtraCompilers.size(), 3u);
  // The newest first; one that cannot be used last.
  EXPECT_EQ(l.prefs.ExtraCompilers[0].ExecutablePath, "/changed");
  EXPECT_EQ(l.prefs.ExtraCompilers[1].ExecutablePath, "/same");
  // Worked out from the stored version text, as this compiler was not queried: 3.1 counts as 3.10
  // and gives 310, which sorts below 500.
  EXPECT_EQ(l.prefs.ExtraCompilers[1].VersionNumber, 310);
  EXPECT_EQ(l.prefs.ExtraCompilers[1].Usable, 1);
  EXPECT_EQ(l.prefs.ExtraCompilers[2].Usable, 0);
  const QByteArray out = saved(l, env);
  EXPECT_TRUE(out.contains("Compiler1_Exe = /changed\r\nCompiler1_Md5 = md5:/changed\r\n"));
  // Written in place of a fingerprint that could match. The computed one here always starts with
  // "md5:", so the next load queries this compiler again.
  EXPECT_TRUE(out.contains("Compiler3_Exe = /broken\r\nCompiler3_Md5 = -invalid-\r\n"));
}

// A damaged count must not make the start-up loop or allocate without end.
TEST(Preferences, DamagedCountsAreBoundedByTheLinesThatCouldBackThem) {
  const Loaded l = load(readBytes(kFolder + "fixtures/damaged-counts.prefs"));
  // Upper bounds, not exact sizes: a list may hold no more entries than the file has lines for,
  // whatever its count claims.
  EXPECT_LE(l.prefs.Issues.size(), 2u);
  EXPECT_LE(l.prefs.ExtraCompilers.size(), 1u);
  EXPECT_LE(l.prefs.OpenedFiles.size(), 1u);
  EXPECT_EQ(l.prefs.IndentKeywords.size(), 45u);  // none of the file's survived: the built-in table
  EXPECT_LE(l.prefs.CustomKeywords.size(), 1u);
  // Here the count is cut to the fixed maximum, and the toolbar below is limited in the same way.
  EXPECT_EQ(l.prefs.StartWords.size(), kMaxFoldWords);
  EXPECT_EQ(int(l.prefs.Toolbar.size()), kMaxToolbarItems);
  const QByteArray once = saved(l);
  EXPECT_EQ(loadAndSave(once), once);
}

TEST(Preferences, ALineBreakInsideAValueIsWrittenAsBlanks) {
  Loaded l = load("");
  // The search history already has entries after loading an empty file, so index 0 exists. Written
  // as it is, this text would open a second Global group with a false version.
  l.prefs.SearchHistory[0] = "one\r\n[Global]\r\nVersion = 1";
  l.prefs.RecentFiles = {"/a\nb.tw"};
  const QByteArray out = saved(l);
  // Each line break character becomes one blank, so a carriage return with a line feed leaves two.
  EXPECT_TRUE(out.contains("SearchHistory_1 = one  [Global]  Version = 1\r\n"));
  EXPECT_TRUE(out.contains("RecentFile_1 = /a b.tw\r\n"));
  EXPECT_EQ(load(out).prefs.Version, 640);
}

TEST(Preferences, ToolsWithPreferencesReadAndWriteTheirGroupsAfterTheMetrics) {
  PreferencesEnvironment env = fixedEnvironment();
  QStringList loaded;
  // The hooks are stored in env and also refer to it, so env has to stay in place for as long as
  // they are called. The tool number is an index into its tools.
  env.preferenceLoad = [&](int tool, const PreferenceFile& f) {
    loaded << env.tools[std::size_t(tool)].keyName + "=" + f.value("Tool:" + env.tools[std::size_t(tool)].keyName, "Mine", "");
  };
  // The hook opens its tool's group itself before it writes; the number written lets the second
  // load show which tool read which group.
  env.preferenceSave = [&](int tool, PreferenceFile& f) {
    f.addGroup("Tool:" + env.tools[std::size_t(tool)].keyName);
    f.writeInt("Mine", tool);
  };
  const QByteArray once = loadAndSave("", env);
  // The tool groups sit between the last of the metrics and the FileViewer group.
  EXPECT_TRUE(once.contains("TemplatesLong_Top = 0\r\n[Tool:AsciiTable]\r\nMine = 0\r\n[Tool:Explorer]\r\nMine = 1\r\n"));
  EXPECT_TRUE(once.contains("[Tool:Templates]\r\nMine = 9\r\n; \r\n[FileViewer]\r\n"));
  // The first load found no tool groups and recorded empty values, which are dropped before the
  // second one.
  loaded.clear();
  EXPECT_EQ(loadAndSave(once, env), once);
  // Numbers 2, 6, 7 and 8 do not appear: the hooks are called only for tools that have preferences
  // of their own.
  EXPECT_EQ(loaded, QStringList({"AsciiTable=0", "Explorer=1", "ColorPicker=3", "ProcedureBrowser=4", "VariableViewer=5",
                                 "Templates=9"}));
}

TEST(Preferences, GroupsAndKeysTheRecordDoesNotKnowAreKept) {
  const QByteArray once = loadAndSave("[Editor]\nWidth = 700\nFromANewerVersion = 1\n[Later]\nKey = value\n");
  // An unknown key follows the known keys of its group, while an unknown group goes to the end of
  // the file.
  EXPECT_TRUE(once.contains("EditorFontStyle = \r\nFromANewerVersion = 1\r\n[Projects]\r\n; \r\n"));
  EXPECT_TRUE(once.endsWith("PurifierWindowY = 50\r\n[Later]\r\nKey = value\r\n"));
  EXPECT_EQ(loadAndSave(once), once);
}

TEST(Preferences, TheSourceFolderIsReadOnlyFromNewerFilesAndWhenNotGivenAtStartUp) {
  PreferencesEnvironment env = fixedEnvironment();
  // 542 is the first version whose folder is used: at 541 the entry is ignored and the
  // environment's folder stays.
  EXPECT_EQ(load("[Global]\nVersion = 541\nSourceDirectory = /file/\n", env).prefs.SourceDirectory, "/home/tester/sources/");
  EXPECT_EQ(load("[Global]\nVersion = 542\nSourceDirectory = /file/\n", env).prefs.SourceDirectory, "/file/");
  // A folder given at start-up outranks even a file that is new enough.
  env.sourceDirectoryGiven = true;
  EXPECT_EQ(load("[Global]\nVersion = 542\nSourceDirectory = /file/\n", env).prefs.SourceDirectory, "/home/tester/sources/");
}

TEST(Preferences, StartUpAlwaysBeginsWithKillOnErrorAndATemporaryExecutable) {
  // Both values are present in the file as 0, so the 1 found afterwards is forced and not a
  // default for a missing key.
  const Loaded l = load("[Debugger]\nKillOnError = 0\n[CompilerDefaults]\nTemporaryExe = 0\n");
  EXPECT_EQ(l.prefs.KillOnError, 1);
  EXPECT_EQ(l.prefs.TemporaryExe, 1);
  EXPECT_TRUE(saved(l).contains("TemporaryExe = 1\r\n"));
}

}  // namespace
}  // namespace tw::ide

namespace tw::ide {
namespace {

TEST(WindowGeometry, TheNineteenRecordsWriteWhatTheirLevelAllows) {
  const auto& records = WindowGeometryRecords();
  ASSERT_EQ(records.size(), 19u);
  EXPECT_EQ(records.front().group, "Projects");
  EXPECT_EQ(records.front().prefix, "ProjectOptions");
  EXPECT_EQ(records.back().group, "AddTools");
  const PreferencesEnvironment env = fixedEnvironment();
  Preferences p;
  // The field is a pointer to member, so one loop fills every window of the record. The size
  // differs from the defaults, which shows whether it was written.
  for (const WindowGeometryRecord& r : records) p.*r.field = {11, 12, 13, 14, 16777216};
  const QByteArray bytes = SavePreferences(p, env).serialize();
  PreferenceFile file;
  file.parse(bytes);
  // A second record, so the values checked below can only have come through the bytes.
  Preferences q;
  LoadPreferences(file, q, env);
  for (const WindowGeometryRecord& r : records) {
    const WindowPosition& w = q.*r.field;
    const std::string name = (r.group + "/" + r.prefix).toStdString();
    EXPECT_EQ(w.x, 11) << name;
    EXPECT_EQ(w.y, 12) << name;
    // A key never written reads its default at every start.
    EXPECT_EQ(w.width, r.level >= 1 ? 13 : r.width) << name;
    EXPECT_EQ(w.height, r.level >= 1 ? 14 : r.height) << name;
    EXPECT_EQ(w.IsMaximized, r.level >= 2 ? 16777216 : 0) << name;
  }
}

}  // namespace
}  // namespace tw::ide

#include "sources.h"

namespace tw::ide {
namespace {

TEST(Preferences, TheNewToolbarGroupWinsAndMissingItemsKeepTheBuiltInOnes) {
  // Item 2 is counted but has no keys, so index 1 keeps the built-in Open. Items 1 and 3 give an
  // empty action on purpose, because a missing one would be filled in the same way.
  const Loaded both = load("[Toolbar]\nItemCount = 2\nIcon_1 = Space\n"
                           "[ToolbarNew]\nItemCount = 3\nIcon_1 = Separator\nAction_1 =\nIcon_3 = Space\nAction_3 =\n");
  ASSERT_EQ(both.prefs.Toolbar.size(), 3u);
  EXPECT_EQ(both.prefs.Toolbar[0].icon, "Separator");
  EXPECT_EQ(both.prefs.Toolbar[1].icon, "Menu:Open");
  EXPECT_EQ(both.prefs.Toolbar[1].action, "Menu:Open");
  EXPECT_EQ(both.prefs.Toolbar[2].icon, "Space");
  const Loaded old = load("[Toolbar]\nItemCount = 60\nIcon_1 = Space\nAction_1 =\n");
  // The count of 60 is cut to 50. Index 3 is absent from the file and comes from the built-in 23
  // items; index 30 lies beyond them and stays empty.
  ASSERT_EQ(old.prefs.Toolbar.size(), 50u);
  EXPECT_EQ(old.prefs.Toolbar[3].icon, "Separator");
  EXPECT_EQ(old.prefs.Toolbar[30].icon, "");
  EXPECT_EQ(ClassicToolbar().size(), 11u);
}

TEST(Preferences, TheSourceFilesSettingsComeFromTheRecord) {
  // The values are chosen to differ from the defaults, so a setting that is not copied shows up.
  // MemorizeCursor is left out and has to arrive as its default, 1.
  const Loaded l = load("[Global]\nVersion = 640\nSaveSettingsMode = 2\nMemorizeMarkers = 0\nLastFilePattern = 4\n"
                        "SourceDirectory = /src/\n[Editor]\nCodeFileExtensions = bas, inc\n[Folding]\nEnableFolding = 0\n"
                        "[CompilerDefaults]\nDebugger = 0\nSubSystem = gtk\nNewLineType = 0\nCompilerVersion = T 3\n");
  FileSettings s;
  CopyToFileSettings(l.prefs, s);
  EXPECT_EQ(s.SaveSettingsMode, 2);
  EXPECT_EQ(s.MemorizeMarkers, 0);
  EXPECT_EQ(s.MemorizeCursor, 1);
  EXPECT_EQ(s.LastFilePattern, 4);
  EXPECT_EQ(s.SourceDirectory, "/src/");
  EXPECT_EQ(s.CodeFileExtensions, "bas, inc");
  EXPECT_EQ(s.EnableFolding, 0);
  EXPECT_EQ(s.defaults.Debugger, 0);
  EXPECT_EQ(s.defaults.SubSystem, "gtk");
  EXPECT_EQ(s.defaults.NewLineType, 0);
  EXPECT_EQ(s.defaults.CompilerVersion, "T 3");
  // A fresh object, so nothing from the first copy can hide a default that was not passed on.
  FileSettings d;
  CopyToFileSettings(load("").prefs, d);
  EXPECT_EQ(d.defaults.NewLineType, 1);  // LF for a new source
  EXPECT_EQ(d.defaults.TextEncoding, 1);
}

}  // namespace
}  // namespace tw::ide
