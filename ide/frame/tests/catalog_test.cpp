#include "catalog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <random>
#include <set>

using namespace tw::ide;

namespace {

const QString kInstall = QStringLiteral(TW_TESTDATA_DIR "/frame/install/");

class Catalog : public ::testing::Test {
 protected:
  void SetUp() override { reset("English"); }
  void TearDown() override { reset("English"); }
  static void reset(const QString& language) {
    LanguageSettings& s = languageSettings();
    s = LanguageSettings{};
    s.currentLanguage = language;
    s.installationFolder = kInstall;
    AvailableLanguages().clear();
  }
  static QStringList messages;
  static void catchMessages() {
    messages.clear();
    languageSettings().showMessage = [](const QString& title, const QString& text, int flags) {
      messages << QString("%1|%2|%3").arg(title, text).arg(flags);
    };
  }
};
QStringList Catalog::messages;

TEST_F(Catalog, BuiltinTableHasItsGroupsAndKeys) {
  const std::pair<const char*, int> expected[] = {
      {"MenuTitle", 8}, {"MenuItem", 113}, {"ToolsPanel", 63}, {"FileStuff", 31}, {"Project", 82},
      {"Preferences", 327}, {"Find", 34}, {"Diff", 39}, {"History", 19}, {"StructureViewer", 13},
      {"Compiler", 127}, {"App", 18}, {"WebApp", 12}, {"AndroidApp", 22}, {"iOSApp", 16},
      {"Resources", 34}, {"AddTools", 60}, {"Shortcuts", 74}, {"Help", 15}, {"FileViewer", 9},
      {"Templates", 28}, {"Debugger", 125}, {"NetworkDebugger", 26}, {"StandaloneDebugger", 19},
      {"Misc", 53}, {"Form", 176}, {"Updates", 10}};
  const auto& groups = BuiltinCatalog();
  ASSERT_EQ(groups.size(), 27u);
  int total = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].name, expected[i].first);
    EXPECT_EQ(int(groups[i].pairs.size()), expected[i].second) << expected[i].first;
    total += int(groups[i].pairs.size());
    for (const auto& [key, text] : groups[i].pairs) EXPECT_FALSE(text.isEmpty()) << expected[i].first << "/" << key.toStdString();
  }
  EXPECT_EQ(total, 1553);
}

// Every built-in key is found again, whatever the letter case of the lookup.
TEST_F(Catalog, EveryKeyIsFoundInAnyCase) {
  LoadLanguage();
  for (const auto& g : BuiltinCatalog()) {
    std::map<QString, int> seen;
    for (const auto& [key, text] : g.pairs) ++seen[key];
    for (const auto& [key, text] : g.pairs) {
      QString got = Language(g.name.toLower(), key.toUpper());
      EXPECT_NE(got, kStringNotFound) << g.name.toStdString() << "/" << key.toStdString();
      if (seen[key] == 1) {
        EXPECT_EQ(Language(g.name, key), QString(text).replace("%newline%", "\r\n", Qt::CaseInsensitive));
      }
    }
  }
}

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
  for (const Case& c : cases)
    EXPECT_EQ(Language(QString::fromUtf8(c.group), QString::fromUtf8(c.key)).toStdString(), c.text) << c.group << "/" << c.key;
  // The group cache must not answer for another group.
  EXPECT_EQ(Language("Misc", "Close"), "Close");
  EXPECT_EQ(Language("FileViewer", "Close"), "Close");
  EXPECT_EQ(Language("MenuItem", "Close"), "&Close");
}

TEST_F(Catalog, NewlinesAndPatterns) {
  // "%newline%" is replaced in any letter case.
  EXPECT_EQ(Language("Project", "FileMissing"), "The file '%filename%' cannot be found.\r\nDo you want to search for it?");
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
  const std::pair<const char*, std::vector<const char*>> uses[] = {
      {"%filename%", {"FileStuff/Modified", "FileStuff/DeletedOnDisk", "FileStuff/ModifiedOnDisk1", "FileStuff/ModifiedOnDisk2",
                      "FileStuff/AddNewFileQuestion", "FileStuff/AddNewFileError", "Project/FileMissing", "History/FileError",
                      "History/VersionError", "Debugger/SaveError", "StandaloneDebugger/CommandFile",
                      "StandaloneDebugger/ExecuteError", "Misc/PreferenceError", "Form/QuitMessage"}},
      {"%count%", {"Project/RemoveMany", "Compiler/LinesCompiled", "Compiler/StatusWarning", "Compiler/BuildStatsNoError",
                   "Compiler/BuildStatsError", "Compiler/BuildStatsWarning"}},
      {"%date%", {"Project/LastOpenText"}}, {"%user%", {"Project/LastOpenText"}},
      {"%host%", {"Project/LastOpenText", "NetworkDebugger/ServerTitleNamed"}},
      {"%filecount%", {"Project/AddManyFiles"}}, {"%name%", {"Project/PanelOpenIn"}},
      {"%limit%", {"Preferences/IssueCodeLineLimit"}}, {"%file%", {"Diff/FileError", "Diff/FileBinary"}},
      {"%target%", {"Compiler/ExportSuccess", "Compiler/NoInputFile", "Compiler/NoOutputFile", "Compiler/BuildStart",
                    "Compiler/TargetBuildError"}},
      {"%commandline%", {"Compiler/ExportCommandLineSuccess", "Compiler/ExportCommandLineError"}},
      {"%product%", {"Compiler/ResponseError"}}, {"%warnings%", {"Compiler/WarningTotals"}},
      {"%x%", {"Debugger/StepX"}}, {"%timeout%", {"Debugger/TimeoutError"}}, {"%lines%", {"Debugger/CheckLines"}},
      {"%port%", {"NetworkDebugger/ServerTitle", "NetworkDebugger/ServerTitleNamed"}},
      {"%size%", {"Form/OutOfMemoryError"}}, {"%s%", {"Form/MessageNewer", "Form/MessageOlder", "Form/MessageBackward"}},
      {"%id%", {"Form/ParentTitle", "Form/EditItemsTitle", "Form/EditColumnsTitle"}},
  };
  for (const auto& [token, keys] : uses)
    for (const char* where : keys) {
      QString w = QString::fromLatin1(where);
      QString text = Language(w.section('/', 0, 0), w.section('/', 1));
      EXPECT_TRUE(text.contains(QString::fromLatin1(token), Qt::CaseInsensitive)) << where << " lacks " << token;
    }
}

TEST_F(Catalog, OverlayFromABomFileChangesOnlyWhatItNames) {
  reset("Deutsch");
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
  LoadLanguage();
  EXPECT_EQ(Language("MenuTitle", "File"), "&File");
}

TEST_F(Catalog, OverlayFromUtf8AndWindows1252Files) {
  struct Case {
    const char* language;
    const char* close;
    const char* file;
  };
  const Case cases[] = {
      {"Français", "Fermer la fenêtre\r\nmaintenant", "catalogs/Francais.catalog"},
      {"français", "Fermer la fenêtre\r\nmaintenant", "catalogs/Francais.catalog"},
      {"Ancien", "Fenêtre fermée € “", "catalogs/more/Ancien.catalog"},  // Windows-1252 bytes
  };
  for (const Case& c : cases) {
    reset(QString::fromUtf8(c.language));
    LoadLanguage();
    EXPECT_EQ(Language("Misc", "Close").toStdString(), c.close) << c.language;
    EXPECT_EQ(languageSettings().languageFile, kInstall + c.file);
    EXPECT_EQ(Language("Misc", "Yes"), "Yes");
  }
}

TEST_F(Catalog, ScanFindsTheIdeCatalogsOneLevelDeep) {
  ScanLanguageCatalogs();
  QStringList names;
  for (const auto& e : AvailableLanguages()) names << e.Language;
  // Not listed: another application's, a lower-case application, English, a deeper folder,
  // a file without the extension.
  EXPECT_EQ(names, (QStringList{"English", "Deutsch", "Français", "Ancien"}));
  const auto& english = AvailableLanguages()[0];
  EXPECT_EQ(english.FileName, "-------");
  EXPECT_EQ(english.Creator, "Tarnwick Team");
  EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4}$").match(english.LastUpdated).hasMatch());
  const auto& german = AvailableLanguages()[1];
  EXPECT_EQ(german.LastUpdated, "01/02/2026");
  EXPECT_EQ(german.Creator, "Test");
  EXPECT_EQ(german.Email, "-");
}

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
  EXPECT_TRUE(AvailableLanguages().empty());
}

TEST_F(Catalog, MissingLanguageFallsBackOnce) {
  reset("Hidden");
  languageSettings().languageFile = kInstall + "catalogs/Removed.catalog";
  catchMessages();
  LoadLanguage();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "Tarnwick|The language 'Hidden' cannot be found!\r\nThe default language will be used.|16");
  EXPECT_EQ(languageSettings().currentLanguage, "English");
  EXPECT_EQ(languageSettings().languageFile, kInstall + "catalogs/Removed.catalog");
  // Build mode prints two lines instead, and nothing with /QUIET.
  reset("Hidden");
  QStringList lines;
  languageSettings().buildMode = true;
  languageSettings().printLine = [&](const QString& l) { lines << l; };
  LoadLanguage();
  EXPECT_EQ(lines, (QStringList{"-- The language 'Hidden' cannot be found!", "-- The Default language will be used."}));
  reset("Hidden");
  lines.clear();
  languageSettings().buildMode = languageSettings().quiet = true;
  languageSettings().printLine = [&](const QString& l) { lines << l; };
  LoadLanguage();
  EXPECT_TRUE(lines.isEmpty());
}

TEST_F(Catalog, CatalogFileReading) {
  CatalogFile f;
  f.parse("  ; comment\r\n[Group\r\nkey=value = more\n\t Spaced Key \t=  text with = sign \r[Other]\nnovalue\n=empty key\n");
  EXPECT_EQ(f.value("group", "KEY"), "value = more");
  EXPECT_EQ(f.value("Group", "spaced key"), "text with = sign");
  bool found = true;
  EXPECT_EQ(f.value("Other", "novalue", &found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(f.value("Other", "", &found), "empty key");
  EXPECT_TRUE(found);
  EXPECT_FALSE(f.load(kInstall + "catalogs/none.catalog"));
}

// Whatever bytes a catalog holds, reading it neither fails nor loses a valid line.
TEST_F(Catalog, OddBytesAreReadSafely) {
  std::mt19937 random(7);
  const std::string alphabet = std::string("[]=; \t\r\nabcXYZ\xEF\xBB\xBF\xC3\xA4\x80\xFF\xE2\x82") + '\0';
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    int n = int(random() % 200);
    for (int i = 0; i < n; ++i) bytes += alphabet[random() % alphabet.size()];
    bytes += "\n[Misc]\nYes = Oui\n";
    CatalogFile f;
    f.parse(bytes);
    EXPECT_EQ(f.value("Misc", "Yes"), "Oui") << round;
  }
}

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
  EXPECT_EQ(KeyName(0x07), "");
  reset("Deutsch");
  LoadLanguage();
  EXPECT_EQ(ShortcutDisplayText(0x20000 | 0x53), "Ctrl+S");
}

// Every literal group and key that the code looks up exists in the built-in table.
TEST(CatalogKeys, EveryLiteralLookupInTheCodeExists) {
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
      QString text = QString::fromUtf8(f.readAll());
      for (auto m = call.globalMatch(text); m.hasNext();) {
        auto match = m.next();
        ++checked;
        if (Language(match.captured(1), match.captured(2)) == kStringNotFound)
          missing << QDir(TW_SOURCE_DIR).relativeFilePath(path) + ": " + match.captured(1) + "/" + match.captured(2);
      }
    }
  }
  EXPECT_TRUE(missing.isEmpty()) << missing.join('\n').toStdString();
  EXPECT_GT(checked, 0);
}

}  // namespace
