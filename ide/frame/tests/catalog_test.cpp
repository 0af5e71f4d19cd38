/*
 * Checks the text catalog from the built-in English table up to translated files, key names and
 * the lookups in the source tree. Tests built on the fixture share process-wide state: the
 * settings object, the list of available languages and the loaded texts. A typical test resets the
 * settings, points them at a language and a folder, calls LoadLanguage, and then compares what
 * Language or LanguagePattern returns. The order matters, since a reset also drops the message
 * callbacks and the folder a test has set. The CatalogFile tests work on a local object instead,
 * and the last test scans the program's own sources for literal lookups.
 */
#include "catalog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <random>
#include <set>

using namespace tw::ide;

namespace {

// Ends in a slash because the tests append "catalogs/..." to it directly. TW_TESTDATA_DIR has to
// be a string literal, as it is joined to the rest at compile time.
const QString kInstall = QStringLiteral(TW_TESTDATA_DIR "/frame/install/");

// Runs the same reset before and after each test, so settings and callbacks of one test do not
// reach the next.
class Catalog : public ::testing::Test {
 protected:
  void SetUp() override { reset("English"); }
  void TearDown() override { reset("English"); }
  // Assigning a fresh LanguageSettings also drops showMessage, printLine, buildMode, quiet and
  // languageFile, so a test sets these after the reset. The language list is emptied too, which
  // lets a test tell from its size whether a scan took place. The loaded texts are not touched
  // here: a test that needs those of a certain language calls LoadLanguage itself.
  static void reset(const QString& language) {
    LanguageSettings& s = languageSettings();
    s = LanguageSettings{};
    s.currentLanguage = language;
    s.installationFolder = kInstall;
    AvailableLanguages().clear();
  }
  // Static, so that the callback can write to it without capturing the fixture. It outlives a
  // single test, which is why catchMessages empties it first.
  static QStringList messages;
  // Call this after reset, which would remove the callback again. Each message is kept as one text
  // of title, text and flags, such as "Tarnwick|The language ...|16".
  static void catchMessages() {
    messages.clear();
    languageSettings().showMessage = [](const QString& title, const QString& text, int flags) {
      // Title and text go into one arg call, so a "%2" inside the title would not be taken for the
      // place of the text.
      messages << QString("%1|%2|%3").arg(title, text).arg(flags);
    };
  }
};
QStringList Catalog::messages;

// Compares by position, so the order of the groups is part of the check. The numbers count pairs,
// not distinct keys: a key that stands twice in its group counts twice.
TEST_F(Catalog, BuiltinTableHasItsGroupsAndKeys) {
  const std::pair<const char*, int> expected[] = {
      {"MenuTitle", 8}, {"MenuItem", 113}, {"ToolsPanel", 63}, {"FileStuff", 37}, {"Project", 82},
      {"Preferences", 327}, {"Find", 34}, {"Diff", 39}, {"History", 19}, {"StructureViewer", 13},
      {"Compiler", 128}, {"App", 18}, {"WebApp", 12}, {"AndroidApp", 22}, {"iOSApp", 16}, {"Android", 1}, {"iOS", 1},
      {"Resources", 34}, {"AddTools", 61}, {"Shortcuts", 74}, {"Help", 15}, {"FileViewer", 9},
      {"Templates", 29}, {"Debugger", 125}, {"NetworkDebugger", 26}, {"StandaloneDebugger", 19},
      {"Misc", 53}, {"Form", 177}, {"Updates", 10}};
  const auto& groups = BuiltinCatalog();
  // Has to stop the test on a mismatch, because the loop below uses the same index for both tables
  // and would run past the end of the expected one.
  ASSERT_EQ(groups.size(), 29u);
  int total = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].name, expected[i].first);
    EXPECT_EQ(int(groups[i].pairs.size()), expected[i].second) << expected[i].first;
    total += int(groups[i].pairs.size());
    for (const auto& [key, text] : groups[i].pairs) EXPECT_FALSE(text.isEmpty()) << expected[i].first << "/" << key.toStdString();
  }
  // The sum of the 29 counts above. When a text is added or removed, both the count of its group
  // and this total have to change.
  EXPECT_EQ(total, 1565);
}

// Every built-in key is found again, whatever the letter case of the lookup.
TEST_F(Catalog, EveryKeyIsFoundInAnyCase) {
  LoadLanguage();
  for (const auto& g : BuiltinCatalog()) {
    // Counts how often each key occurs within this group. A lookup returns a single text, so for a
    // doubled key an exact comparison with each of its pairs would fail for one of two different
    // texts.
    std::map<QString, int> seen;
    for (const auto& [key, text] : g.pairs) ++seen[key];
    for (const auto& [key, text] : g.pairs) {
      // Lower-case group and upper-case key, so neither part can match by its exact spelling
      // unless it has that case already.
      QString got = Language(g.name.toLower(), key.toUpper());
      EXPECT_NE(got, kStringNotFound) << g.name.toStdString() << "/" << key.toStdString();
      if (seen[key] == 1) {
        // Language returns line breaks where the table holds "%newline%", so the expected text
        // gets the same replacement. It is made on a copy, as replace changes the string it is
        // called on.
        EXPECT_EQ(Language(g.name, key), QString(text).replace("%newline%", "\r\n", Qt::CaseInsensitive));
      }
    }
  }
}

// Covers hits in several spellings and the ways to miss: unknown group, empty key, a key that
// would sort between two others, one past the end and one starting outside Latin-1. Each miss
// gives the same fixed text, not an empty string.
TEST_F(Catalog, LookupTable) {
  struct Case {
    const char *group, *key, *text;
  };
  const Case cases[] = {
      {"FileStuff", "NewSource", "<New>"},
      {"filestuff", "newsource", "<New>"},
      {"FILESTUFF", "NewSOURCE", "<New>"},
      {"Misc", "Yes", "Yes"},
      {"Project", "ProjectFile", "Project File"},  // of its two texts the one that sorts first
      {"Help", "Back", "Back"},
      {"Shortcuts", "Key74", "Return"},
      {"Compiler", "DefaultTargetName", "Default Target"},
      {"NoGroup", "Yes", "##### String not found! #####"},
      {"Misc", "", "##### String not found! #####"},
      {"Misc", "Yesx", "##### String not found! #####"},   // between two keys
      {"Misc", "Zzz", "##### String not found! #####"},    // past the last key
      {"Misc", "\u0100bc", "##### String not found! #####"},  // first character beyond 255
      {"", "", "##### String not found! #####"},
  };
  // The names are decoded as UTF-8 because one key begins with U+0100, which takes two bytes there
  // and would become two characters if read as Latin-1.
  for (const Case& c : cases)
    EXPECT_EQ(Language(QString::fromUtf8(c.group), QString::fromUtf8(c.key)).toStdString(), c.text) << c.group << "/" << c.key;
  // The group cache must not answer for another group.
  EXPECT_EQ(Language("Misc", "Close"), "Close");
  // The same key is asked in three groups in a row. A result kept from the lookup in Misc would
  // give "Close" here instead of "Close File".
  EXPECT_EQ(Language("FileViewer", "Close"), "Close File");
  EXPECT_EQ(Language("MenuItem", "Close"), "&Close");
}

// LanguagePattern looks the text up and then fills one token. Other tokens stay as they are: after
// "%date%" is filled in LastOpenText, "%user%" and "%host%" are still there for further
// replacements.
TEST_F(Catalog, NewlinesAndPatterns) {
  // "%newline%" is replaced in any letter case.
  EXPECT_EQ(Language("Project", "FileMissing"), "The file '%filename%' cannot be found.\r\nDo you want to search for it?");
  // The token is given as "%FileName%" while the text holds "%filename%", so this passes only if
  // the search ignores case.
  EXPECT_EQ(LanguagePattern("Project", "FileMissing", "%FileName%", "a.tw"),
            "The file 'a.tw' cannot be found.\r\nDo you want to search for it?");
  // Every occurrence, whatever the case of text or token.
  EXPECT_EQ(LanguagePattern("Project", "LastOpenText", "%date%", "D"), "Last opened on D by %user% on %host%");
  EXPECT_EQ(LanguagePattern("Compiler", "ExportCommandLineSuccess", "%COMMANDLINE%", "twpostprocessor --input a.js"),
            "Post processing tool launched (twpostprocessor --input a.js).");
  EXPECT_EQ(LanguageToGlobal("Misc", "No"), "No");
}

// The texts that callers fill through LanguagePattern hold their placeholders.
TEST_F(Catalog, PatternTextsHoldTheirPlaceholders) {
  // Ordered by token, with each text named as "Group/Key". A text with several placeholders stands
  // under each of them: FileStuff/LineTooLong is listed for %filename%, %limit%, %line% and
  // %length%.
  const std::pair<const char*, std::vector<const char*>> uses[] = {
      {"%filename%", {"FileStuff/Modified", "FileStuff/DeletedOnDisk", "FileStuff/ModifiedOnDisk1", "FileStuff/ModifiedOnDisk2",
                      "FileStuff/AddNewFileQuestion", "FileStuff/AddNewFileError", "Project/FileMissing", "History/FileError",
                      "History/VersionError", "Debugger/SaveError", "StandaloneDebugger/CommandFile",
                      "StandaloneDebugger/ExecuteError", "Misc/PreferenceError", "Form/QuitMessage", "FileStuff/LineTooLong"}},
      {"%count%", {"Project/RemoveMany", "Compiler/LinesCompiled", "Compiler/StatusWarning", "Compiler/BuildStatsNoError",
                   "Compiler/BuildStatsError", "Compiler/BuildStatsWarning"}},
      {"%date%", {"Project/LastOpenText"}}, {"%user%", {"Project/LastOpenText"}},
      {"%host%", {"Project/LastOpenText", "NetworkDebugger/ServerTitleNamed"}},
      {"%filecount%", {"Project/AddManyFiles"}}, {"%name%", {"Project/PanelOpenIn"}},
      {"%limit%", {"Preferences/IssueCodeLineLimit", "FileStuff/LineTooLong", "FileStuff/TooLarge"}},
      {"%line%", {"FileStuff/LineTooLong"}}, {"%length%", {"FileStuff/LineTooLong"}}, {"%file%", {"Diff/FileError", "Diff/FileBinary"}},
      {"%target%", {"Compiler/ExportSuccess", "Compiler/NoInputFile", "Compiler/NoOutputFile", "Compiler/BuildStart",
                    "Compiler/TargetBuildError"}},
      {"%commandline%", {"Compiler/ExportCommandLineSuccess", "Compiler/ExportCommandLineError", "Compiler/ExportCommandLineAsk"}},
      {"%product%", {"Compiler/ResponseError"}}, {"%warnings%", {"Compiler/WarningTotals"}},
      {"%x%", {"Debugger/StepX"}}, {"%timeout%", {"Debugger/TimeoutError"}}, {"%lines%", {"Debugger/CheckLines"}},
      {"%port%", {"NetworkDebugger/ServerTitle", "NetworkDebugger/ServerTitleNamed"}},
      {"%size%", {"Form/OutOfMemoryError", "FileStuff/TooLarge"}}, {"%s%", {"Form/MessageNewer", "Form/MessageOlder", "Form/MessageBackward"}},
      {"%id%", {"Form/ParentTitle", "Form/EditItemsTitle", "Form/EditColumnsTitle"}},
  };
  for (const auto& [token, keys] : uses)
    for (const char* where : keys) {
      // Split at the first slash: "Misc/PreferenceError" gives the group "Misc" and the key
      // "PreferenceError".
      QString w = QString::fromLatin1(where);
      QString text = Language(w.section('/', 0, 0), w.section('/', 1));
      // A misspelled or removed key fails here as well, since the not-found text contains none of
      // these tokens.
      EXPECT_TRUE(text.contains(QString::fromLatin1(token), Qt::CaseInsensitive)) << where << " lacks " << token;
    }
}

// The texts that callers fill through LanguagePattern read as the windows show them.
TEST_F(Catalog, PatternsFillToTheShownTexts) {
  struct Case {
    const char *group, *key, *token, *value, *shown;
  };
  // Each row fills a single token, so only texts that are complete after one replacement are
  // listed. The full result is compared, including its line breaks.
  const Case cases[] = {
      {"Project", "FileMissing", "%filename%", "main.tw", "The file 'main.tw' cannot be found.\r\nDo you want to search for it?"},
      {"Project", "RemoveMany", "%count%", "3", "Do you really want to remove these 3 files from the project?"},
      {"Project", "AddManyFiles", "%filecount%", "51", "Do you really want to add 51 files to the project?"},
      {"Project", "PanelOpenIn", "%name%", "Explorer", "Open in Explorer"},
      {"FileStuff", "AddNewFileQuestion", "%filename%", "b.tw", "The file 'b.tw' doesn't exists on disk.\r\nDo you want to create it ?"},
      {"FileStuff", "AddNewFileError", "%filename%", "b.tw", "The file 'b.tw' can't be created on disk."},
      {"History", "FileError", "%filename%", "/h/history.db",
       "Could not open history database: \r\n/h/history.db\r\n\r\nNo history will be recorded for this session."},
      {"Diff", "FileError", "%file%", "a.txt", "The file 'a.txt' could not be opened."},
      {"Diff", "FileBinary", "%file%", "a.bin", "The file 'a.bin' is a binary file.\r\nOnly text files can be compared."},
      {"Compiler", "WarningTotals", "%warnings%", "2", "Compilation succeeded with 2 warning(s)."},
      {"Compiler", "ResponseError", "%product%", "Tarnwick",
       "Wrong compiler response. Probably not the correct compiler version.\r\nPlease reinstall Tarnwick."},
      {"Debugger", "CheckLines", "%lines%", "100", "Every 100 lines"},
      {"Preferences", "IssueCodeLineLimit", "%limit%", "6", "Only up to 6 issues that change the line background can be defined."},
      {"Misc", "PreferenceError", "%filename%", "/p/Tarnwick.prefs",
       "Your settings can't be saved!\r\nThe file '/p/Tarnwick.prefs' cannot be created."},
      {"Form", "OutOfMemoryError", "%size%", "4000x3000", "Can't render gadget of 4000x3000 pixels (out of memory)."},
      {"Form", "EditItemsTitle", "%id%", "#List", "Edit Items For '#List'"},
      {"Form", "EditColumnsTitle", "%id%", "#List", "Edit Columns For '#List'"},
      {"Form", "MessageOlder", "%s%", "6.21",
       "This file was created with an older version of the designer (6.21) and will be upgraded to the current version."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LanguagePattern(c.group, c.key, c.token, c.value).toStdString(), c.shown) << c.group << "/" << c.key;
}

// A date mask as the log and the history fill it: two-digit fields, letters in any case.
QString fillDateMask(QString mask, int year, int month, int day, int hour, int minute, int second) {
  // The order counts: "%yyyy" has to come before "%yy". The other way round, "%yyyy" with the year
  // 2026 would first become "26yy" and the long form would no longer be found. Fields other than
  // the long year are padded to two digits, so 9 gives "09".
  const std::pair<const char*, QString> fields[] = {
      {"%yyyy", QString::number(year)}, {"%yy", QString::number(year % 100).rightJustified(2, '0')},
      {"%mm", QString::number(month).rightJustified(2, '0')},  {"%dd", QString::number(day).rightJustified(2, '0')},
      {"%hh", QString::number(hour).rightJustified(2, '0')},   {"%ii", QString::number(minute).rightJustified(2, '0')},
      {"%ss", QString::number(second).rightJustified(2, '0')}};
  // The mask is passed by value, so these replacements leave the caller's text alone.
  for (const auto& [token, value] : fields) mask.replace(QString::fromLatin1(token), value, Qt::CaseInsensitive);
  return mask;
}

// The sample time is December 3, 2026, 09:05:07. Month and day differ, so the expected
// "12/03/2026" fixes the month-first order, and the one-digit fields show the padding.
TEST_F(Catalog, DateMasksGiveTheShownTimes) {
  struct Case {
    const char *group, *key, *shown;
  };
  const Case cases[] = {
      {"Debugger", "TimeStamp", "09:05:07"},
      {"History", "TimeFormat", "09:05:07"},
      {"History", "DateTimeFormat", "12/03/2026 09:05:07"},
      {"Diff", "DateFormat", "12/03/2026 09:05"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fillDateMask(Language(c.group, c.key), 2026, 12, 3, 9, 5, 7).toStdString(), c.shown) << c.key;
}

// Lines that the code builds around catalog texts: a label and ": ", a sentence and ".", a bracketed
// prefix. Each reads as the windows show it, with no punctuation twice.
TEST_F(Catalog, TextsBuiltAroundCatalogTextsReadOnce) {
  // Shortens the lookups below, which join catalog texts and fixed punctuation in the same way as
  // the windows do.
  auto L = [](const char* group, const char* key) { return Language(group, key); };
  const QString stamp = fillDateMask(L("Debugger", "TimeStamp"), 2026, 12, 3, 9, 5, 7);
  // Left is the line as it is put together, right the line as it should read. The punctuation
  // comes from the joining code: if the text of Find/NoMoreMatches ended in a full stop itself,
  // the result would read "found..".
  const std::pair<QString, const char*> lines[] = {
      {"[" + stamp + "] " + L("Debugger", "LogError") + " main.tw (" + L("Misc", "Line") + ": 12)",
       "[09:05:07] [ERROR] main.tw (Line: 12)"},
      {L("Debugger", "LogWarning") + " " + L("Misc", "Line") + ": 3", "[WARNING] Line: 3"},
      {L("Compiler", "LogCompiler") + " " + L("Compiler", "ErrorLine") + " 4: " + L("Compiler", "Warning") + ": unused",
       "[COMPILER] Line 4: Warning: unused"},
      {L("Misc", "Line") + ": 12   " + L("Misc", "Column") + ": 5", "Line: 12   Column: 5"},
      {L("Find", "NoMoreMatches") + ".\r\n" + L("Find", "ContinueSearch"),
       "No more matches found.\r\nDo you want to search from the start of the file?"},
      {L("Find", "SearchComplete") + ".\r\n3 " + L("Find", "MatchesFound") + ".", "Search/Replace complete.\r\n3 matches found."},
      {"; " + L("Find", "Started") + ". 'Dim'...", "; Search started. 'Dim'..."},
      {"; " + L("Find", "Finished") + ". 7 " + L("Find", "LinesFound") + ".", "; Search finished. 7 Line(s) found."},
      {"; " + L("Find", "Aborted") + ". 0 " + L("Find", "LinesFound") + ".", "; Search aborted. 0 Line(s) found."},
      {L("Find", "NeedPath") + ".", "You have to choose a root path."},
      {"a.bin: " + L("Find", "BinaryFile") + " (12)", "a.bin: Binary file (12)"},
      {L("Updates", "MessageSingle") + ":\r\n\r\n", "A new version is available:\r\n\r\n"},
      {L("Updates", "MessageMulti") + ":\r\n\r\n", "New versions are available:\r\n\r\n"},
      {L("Compiler", "SubsystemError") + ": gtk", "The following subsystem cannot be found: gtk"},
      {L("Compiler", "StartError") + ": Tarnwick 1.0", "Cannot start compiler: Tarnwick 1.0"},
      {L("Compiler", "BuildUseCompiler") + ": Tarnwick 1.0", "Using compiler: Tarnwick 1.0"},
      {L("Compiler", "CompilerNotFound") + ":\r\n1.0", "The required compiler cannot be found:\r\n1.0"},
      {L("App", "Creating") + ": 20 %", "Creating app: 20 %"},
      {L("Compiler", "ErrorMainFile") + " 'main.tw'", "Error in the MainFile 'main.tw'"},
      {L("Project", "FilesChanged") + ":\r\na.tw", "The following files were modified while the project was closed:\r\na.tw"},
      {L("Misc", "ToolbarError") + ":\r\nicon.png", "The toolbar icon cannot be loaded:\r\nicon.png"},
      {L("Shortcuts", "Menu") + ": " + L("MenuTitle", "File"), "Menu: &File"},
      {L("Preferences", "ActionTool") + ": Tool_1", "Run Tool: Tool_1"},
      {L("Preferences", "HistoryFile") + ": /h.db\r\n" + L("Preferences", "HistoryFileSize") + ": 0",
       "Database location: /h.db\r\nDatabase size: 0"},
      {L("FileViewer", "SizeWarning") + " (12.5 MB)\r\n" + L("FileViewer", "SizeQuestion"),
       "Warning! This file is very large. (12.5 MB)\r\nDo you still want to load it?"},
  };
  for (const auto& [built, shown] : lines) EXPECT_EQ(built.toStdString(), shown);
  // Labels that the windows follow with ":" and sentences that the code ends with ".".
  const std::pair<char, std::vector<const char*>> endings[] = {
      {':', {"Misc/Line", "Misc/Column", "Templates/EnterName", "Templates/EnterDirName", "FileStuff/SaveConfigError",
             "Preferences/ExplorerMode", "Preferences/Keyword", "Preferences/Before", "Preferences/After",
             "Preferences/LanguageInfo", "Preferences/LastUpdated", "Preferences/Creator", "Preferences/Email",
             "Preferences/FileName", "Preferences/SaveTo", "Preferences/LoadFrom", "Debugger/Debug", "History/Session",
             "History/File", "Diff/File1", "Diff/File2", "Diff/Directory1", "Diff/Directory2", "Find/SearchFor",
             "Find/ReplaceWith", "Find/RootDirectory", "Find/Extensions", "Project/ProjectName", "Project/ProjectFile",
             "Project/ProjectVersion", "Project/CurrentVersion", "Project/LastWrittenBy", "Project/LastOpen",
             "Project/LastOpenEditor", "Project/Comments", "Compiler/BuildRunTool", "Compiler/EditorConstants",
             "Compiler/MainFile", "Compiler/InputFile", "Compiler/OutputFile", "Compiler/UseCompiler",
             "Compiler/WindowTheme", "Compiler/GadgetTheme", "Compiler/SubSystem", "ToolsPanel/Color_Filter",
             "Preferences/ActionMenu", "Shortcuts/Menu"}},
      {'.', {"Find/NoMoreMatches", "Find/SearchComplete", "Find/MatchesFound", "Find/Started", "Find/Finished",
             "Find/Aborted", "Find/LinesFound", "Find/NeedPath", "Find/NeedString"}},
  };
  // The table above holds, for each mark, the texts that get this mark appended, so the text
  // itself must not bring it along.
  for (const auto& [mark, keys] : endings)
    for (const char* where : keys) {
      const QString w = QString::fromLatin1(where);
      const QString text = Language(w.section('/', 0, 0), w.section('/', 1));
      // Without this stop an unknown key would go unnoticed: the not-found text ends in "#", which
      // passes the check of the ending below.
      ASSERT_NE(text, kStringNotFound) << where;
      // A blank at the end is refused as well, since it would put a gap before the mark, as in
      // "Line :".
      EXPECT_FALSE(text.endsWith(QChar::fromLatin1(mark)) || text.endsWith(' ')) << where << ": " << text.toStdString();
    }
  // No text ends in a stray double full stop, and none carries blanks the catalog reader would lose.
  QRegularExpression doubledStop(R"([^.]\.\.$)");
  // The pattern wants exactly two full stops at the end after some other character. "found.." is
  // caught, while an ellipsis as in "Open..." passes, because its last two stops follow a third
  // one.
  for (const auto& g : BuiltinCatalog())
    for (const auto& [key, text] : g.pairs) {
      EXPECT_FALSE(doubledStop.match(text).hasMatch()) << g.name.toStdString() << "/" << key.toStdString();
      EXPECT_EQ(text, text.trimmed()) << g.name.toStdString() << "/" << key.toStdString();
    }
}

// A translation that names one key changes that key alone: every other key, the keys it was written
// before included, keeps its built-in text.
TEST_F(Catalog, TranslationWithOneKeyFallsBackForAllOthers) {
  // The folder and the file in it are deleted when this object goes out of scope, so it has to
  // live until the lookups are done.
  QTemporaryDir install;
  ASSERT_TRUE(install.isValid());
  ASSERT_TRUE(QDir(install.path()).mkpath("catalogs"));
  QFile file(install.path() + "/catalogs/Kurz.catalog");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The LanguageInfo group is what the catalog is recognized by: the application it belongs to and
  // the name of the language. After it comes a single translated key, so everything else has to
  // come from the built-in table.
  file.write("[LanguageInfo]\r\nApplication = ZI_DUD\r\nLanguage = Kurz\r\n\r\n[Debugger]\r\nTimeStamp = %hh.%ii\r\n");
  // Closing writes out what is still buffered. LoadLanguage opens the file on its own and could
  // otherwise find it incomplete.
  file.close();
  // Comes before the folder and the callback are set, because reset puts installationFolder back
  // to kInstall and drops showMessage.
  reset("Kurz");
  // QTemporaryDir gives its path without a slash at the end, but the folder setting carries one,
  // as kInstall does. No languageFile is set, so the catalog has to be found through this folder.
  languageSettings().installationFolder = install.path() + "/";
  catchMessages();
  LoadLanguage();
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(languageSettings().currentLanguage, "Kurz");
  // The "%hh" and "%ii" fields come back unfilled: Language replaces "%newline%" but leaves other
  // tokens to its caller.
  EXPECT_EQ(Language("Debugger", "TimeStamp"), "%hh.%ii");
  int kept = 0;
  for (const auto& g : BuiltinCatalog()) {
    // Collects all the texts of a doubled key under one entry, so that the check below accepts
    // whichever of them the lookup picks.
    std::map<QString, QStringList> texts;
    for (const auto& [key, text] : g.pairs) texts[key] << QString(text).replace("%newline%", "\r\n", Qt::CaseInsensitive);
    for (const auto& [key, own] : texts) {
      if (g.name == "Debugger" && key == "TimeStamp") continue;
      EXPECT_TRUE(own.contains(Language(g.name, key))) << g.name.toStdString() << "/" << key.toStdString();
      // Counts distinct keys, so the number stays below the 1565 pairs of the table wherever a key
      // is doubled.
      ++kept;
    }
  }
  // Guards against an empty or much shortened table, with which the loop would check little or
  // nothing and still pass.
  EXPECT_GT(kept, 1500);
}

// Starts with languageFile already set, as after an earlier run, and then goes back to English
// within the same test to show that no translated text stays behind.
TEST_F(Catalog, OverlayFromABomFileChangesOnlyWhatItNames) {
  reset("Deutsch");
  // A full path, not one relative to the installation folder. LoadLanguage stores the same form
  // when it finds a catalog itself.
  languageSettings().languageFile = kInstall + "catalogs/Deutsch.catalog";
  LoadLanguage();
  EXPECT_EQ(languageSettings().currentLanguage, "Deutsch");
  EXPECT_EQ(AvailableLanguages().size(), 1u);  // the remembered file was enough: no scan
  EXPECT_EQ(Language("MenuTitle", "File"), "&Datei");
  EXPECT_EQ(Language("MenuTitle", "Edit"), "&Bearbeiten");
  EXPECT_EQ(Language("Misc", "Yes"), "Ja");
  EXPECT_EQ(Language("Misc", "Cancel"), QString::fromUtf8("Abbruch äöü"));
  EXPECT_EQ(Language("Misc", "No"), "No");          // missing key: English
  EXPECT_EQ(Language("MenuTitle", "Help"), "&Help");
  // Both copies of a doubled key take the file's text.
  EXPECT_EQ(Language("Project", "ProjectFile"), "Projektdatei");
  EXPECT_EQ(Language("NoSuchGroup", "File"), kStringNotFound);
  EXPECT_EQ(Language("MenuItem", "NoSuchKey"), kStringNotFound);
  // A pattern replaces every occurrence, in any letter case of text and token.
  EXPECT_EQ(LanguagePattern("Compiler", "WarningTotals", "%WARNINGS%", "3"), "3 Warnungen (3)\r\n");
  // Loading English again restores every text.
  languageSettings().currentLanguage = "English";
  // Changing currentLanguage alone leaves the loaded texts as they are; this call replaces them.
  // languageFile still names the German catalog at this point, but the language name "English"
  // decides.
  LoadLanguage();
  EXPECT_EQ(Language("MenuTitle", "File"), "&File");
}

// No languageFile is given, so each catalog is found by its language name. The second row asks in
// lower case and has to reach the same file as the first.
TEST_F(Catalog, OverlayFromUtf8AndWindows1252Files) {
  struct Case {
    const char* language;
    const char* close;
    const char* file;
  };
  // The expected texts are UTF-8, whatever the encoding of the file. The euro sign and the opening
  // quote tell Windows-1252 from Latin-1: their bytes 0x80 and 0x93 are control characters in
  // Latin-1.
  const Case cases[] = {
      {"Français", "Fermer la fenêtre\r\nmaintenant", "catalogs/Francais.catalog"},
      {"français", "Fermer la fenêtre\r\nmaintenant", "catalogs/Francais.catalog"},
      {"Ancien", "Fenêtre fermée € “", "catalogs/more/Ancien.catalog"},  // Windows-1252 bytes
  };
  for (const Case& c : cases) {
    // Clears languageFile and the language list in each round, so no round can profit from what
    // the one before it has found.
    reset(QString::fromUtf8(c.language));
    LoadLanguage();
    EXPECT_EQ(Language("Misc", "Close").toStdString(), c.close) << c.language;
    // LoadLanguage writes the path of the catalog it found into the settings, here including the
    // subfolder for Ancien.
    EXPECT_EQ(languageSettings().languageFile, kInstall + c.file);
    // A key that these catalogs do not translate keeps its English text, and nothing is left over
    // from a catalog loaded earlier.
    EXPECT_EQ(Language("Misc", "Yes"), "Yes");
  }
}

// The order of the list is checked too: the built-in English first, then the catalogs of the
// folder itself, then those of its subfolder. That is why Ancien comes last although it sorts
// before Deutsch.
TEST_F(Catalog, ScanFindsTheIdeCatalogsOneLevelDeep) {
  ScanLanguageCatalogs();
  QStringList names;
  for (const auto& e : AvailableLanguages()) names << e.Language;
  // Not listed: another application's, a lower-case application, English, a deeper folder,
  // a file without the extension.
  EXPECT_EQ(names, (QStringList{"English", "Deutsch", "Français", "Ancien"}));
  // English has no catalog file. Its entry carries a row of dashes instead, which is not a path
  // and must not be opened as one.
  const auto& english = AvailableLanguages()[0];
  EXPECT_EQ(english.FileName, "-------");
  EXPECT_EQ(english.Creator, "Tarnwick Team");
  // Only the shape of the date is checked, two digits, two digits and four digits, so the test
  // does not depend on its value.
  EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4}$").match(english.LastUpdated).hasMatch());
  const auto& german = AvailableLanguages()[1];
  EXPECT_EQ(german.LastUpdated, "01/02/2026");
  EXPECT_EQ(german.Creator, "Test");
  EXPECT_EQ(german.Email, "-");
}

// Only the exact spelling "English" skips the scan. Another spelling runs it, matches the built-in
// entry without regard to case, and takes over that entry's dashes as languageFile, while the name
// in the settings keeps the spelling it had.
TEST_F(Catalog, EnglishInAnotherCaseScansAndStaysEnglish) {
  reset("ENGLISH");
  catchMessages();
  LoadLanguage();
  EXPECT_EQ(languageSettings().languageFile, "-------");
  EXPECT_EQ(languageSettings().currentLanguage, "ENGLISH");
  EXPECT_EQ(Language("MenuTitle", "File"), "&File");
  EXPECT_TRUE(messages.isEmpty());
  // Exactly "English": nothing is scanned.
  reset("English");
  LoadLanguage();
  // The list was filled by the first LoadLanguage and emptied by the reset, so it would hold
  // entries again if this second call had scanned.
  EXPECT_TRUE(AvailableLanguages().empty());
}

// Neither the remembered file nor the scan yields the language. The loader then reports it once
// and switches currentLanguage to English, but leaves the remembered path as it was.
TEST_F(Catalog, MissingLanguageFallsBackOnce) {
  reset("Hidden");
  languageSettings().languageFile = kInstall + "catalogs/Removed.catalog";
  catchMessages();
  LoadLanguage();
  // Stops the test if no message came, since the next line reads the first one.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "Tarnwick|The language 'Hidden' cannot be found!\r\nThe default language will be used.|16");
  EXPECT_EQ(languageSettings().currentLanguage, "English");
  EXPECT_EQ(languageSettings().languageFile, kInstall + "catalogs/Removed.catalog");
  // Build mode prints two lines instead, and nothing with /QUIET.
  reset("Hidden");
  QStringList lines;
  languageSettings().buildMode = true;
  // The callback refers to the local list above. It is called only by the LoadLanguage calls of
  // this test, and the next reset drops it before anything else can use it.
  languageSettings().printLine = [&](const QString& l) { lines << l; };
  LoadLanguage();
  EXPECT_EQ(lines, (QStringList{"-- The language 'Hidden' cannot be found!", "-- The Default language will be used."}));
  // Needed before each further attempt: the fallback has set currentLanguage to "English", with
  // which LoadLanguage would find nothing missing and the check of the quiet mode would prove
  // nothing.
  reset("Hidden");
  lines.clear();
  // Build mode stays on, so the missing output below is due to quiet alone.
  languageSettings().buildMode = languageSettings().quiet = true;
  languageSettings().printLine = [&](const QString& l) { lines << l; };
  LoadLanguage();
  EXPECT_TRUE(lines.isEmpty());
}

TEST_F(Catalog, CatalogFileReading) {
  CatalogFile f;
  // One text with three kinds of line ends: CR LF, LF and a lone CR. A group header counts even
  // without its closing bracket. A line is split at its first "=", and blanks around key and value
  // are dropped: "\t Spaced Key \t=  text with = sign " gives the key "Spaced Key" and the value
  // "text with = sign".
  f.parse("  ; comment\r\n[Group\r\nkey=value = more\n\t Spaced Key \t=  text with = sign \r[Other]\nnovalue\n=empty key\n");
  EXPECT_EQ(f.value("group", "KEY"), "value = more");
  EXPECT_EQ(f.value("Group", "spaced key"), "text with = sign");
  // Starts as true so that the false below shows that value has really written to it.
  bool found = true;
  EXPECT_EQ(f.value("Other", "novalue", &found), "");
  // A line without "=" defines no key. The empty result alone would not tell this from a key with
  // an empty value, hence the separate flag.
  EXPECT_FALSE(found);
  // A line that begins with "=" is kept, under the empty key.
  EXPECT_EQ(f.value("Other", "", &found), "empty key");
  EXPECT_TRUE(found);
  EXPECT_FALSE(f.load(kInstall + "catalogs/none.catalog"));
}

// Whatever bytes a catalog holds, reading it neither fails nor loses a valid line.
TEST_F(Catalog, OddBytesAreReadSafely) {
  // A fixed seed gives the same bytes in each run, so a failure can be repeated from the number of
  // its round.
  std::mt19937 random(7);
  // Mixes the characters that have a meaning in a catalog with the bytes of a byte order mark and
  // pieces of UTF-8 sequences. The zero byte is added as a character, because a string built from
  // a literal ends at its first zero. The letters cannot spell "Misc" or "Yes", so only the lines
  // added below can supply the value.
  const std::string alphabet = std::string("[]=; \t\r\nabcXYZ\xEF\xBB\xBF\xC3\xA4\x80\xFF\xE2\x82") + '\0';
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    int n = int(random() % 200);
    for (int i = 0; i < n; ++i) bytes += alphabet[random() % alphabet.size()];
    // The leading line break ends whatever the random bytes have begun. Without it a last line
    // starting with ";" would swallow the group header as part of a comment.
    bytes += "\n[Misc]\nYes = Oui\n";
    CatalogFile f;
    f.parse(bytes);
    EXPECT_EQ(f.value("Misc", "Yes"), "Oui") << round;
  }
}

// A key value holds the key code in its low bits and the modifiers above it: 0x10000 is Shift,
// 0x20000 Ctrl and 0x40000 Alt. The names come out as Ctrl, Alt, Shift and then the key, so
// 0x7002E reads "Ctrl+Alt+Shift+Delete".
TEST_F(Catalog, KeyNamesFollowTheLanguage) {
  LoadLanguage();
  struct Case {
    int key;
    const char* text;
  };
  const Case cases[] = {
      {0x20000 | 0x10000 | 0x74, "Ctrl+Shift+F5"}, {0x40000 | 0x41, "Alt+A"}, {0x0D, "Return"},
      {0x20000 | 0xBB, "Ctrl+Plus"}, {0x65, "Numpad 5"}, {0x6B, "Add"}, {0x87, "F24"},
      {0x20000 | 0x40000 | 0x10000 | 0x2E, "Ctrl+Alt+Shift+Delete"}, {-1, ""}, {0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortcutDisplayText(c.key).toStdString(), c.text) << std::hex << c.key;
  // A code without a name gives an empty text, not the not-found text of the catalog.
  EXPECT_EQ(KeyName(0x07), "");
  reset("Deutsch");
  LoadLanguage();
  EXPECT_EQ(ShortcutDisplayText(0x20000 | 0x53), "Ctrl+S");
}

// Every literal group and key that the code looks up exists in the built-in table.
TEST(CatalogKeys, EveryLiteralLookupInTheCodeExists) {
  // Matches a call only if both group and key are plain literals. The comma or bracket at the end
  // makes sure that the literal is the whole argument, so a key put together with "+" is skipped.
  // The word boundary keeps LoadLanguage out, and the blanks allowed between the parts include
  // line breaks.
  QRegularExpression call(R"re(\bLanguage(?:Pattern|ToGlobal)?\s*\(\s*"([^"]*)"\s*,\s*"([^"]*)"\s*[,)])re");
  int checked = 0;
  QStringList missing;
  for (const char* folder : {"ide", "platform/gui"}) {
    QDirIterator it(QStringLiteral(TW_SOURCE_DIR) + '/' + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QString path = it.next();
      if (path.contains("/tests/")) continue;  // tests look up unknown keys on purpose
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly)) continue;
      // Read as a whole, not line by line, so that a call spread over several lines is found too.
      QString text = QString::fromUtf8(f.readAll());
      for (auto m = call.globalMatch(text); m.hasNext();) {
        auto match = m.next();
        ++checked;
        // Only the existence of the key matters here, not its text. Failures are collected with
        // file and key, so one run names all of them.
        if (Language(match.captured(1), match.captured(2)) == kStringNotFound)
          missing << QDir(TW_SOURCE_DIR).relativeFilePath(path) + ": " + match.captured(1) + "/" + match.captured(2);
      }
    }
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
  // With a wrong source folder no file would be read and nothing would be missing. This keeps the
  // test from passing in that case.
  EXPECT_GT(checked, 0);
}

}  // namespace
