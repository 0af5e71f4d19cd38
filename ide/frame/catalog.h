// Language catalogs: every text the IDE shows, by group and key.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tw::ide {

inline const QString kStringNotFound = QStringLiteral("##### String not found! #####");

// What the catalog reads of the preferences and the start-up; the owner of the preferences
// fills it before LoadLanguage and reads CurrentLanguage and LanguageFile back afterwards.
struct LanguageSettings {
  QString currentLanguage = QStringLiteral("English");
  QString languageFile;
  QString installationFolder;  // with a trailing "/"
  bool buildMode = false;
  bool quiet = false;
  // Shows the "cannot be found" message (ShowMessage once the window layer is up).
  std::function<void(const QString& title, const QString& text, int flags)> showMessage;
  // Console lines of build mode.
  std::function<void(const QString& line)> printLine;
};
LanguageSettings& languageSettings();

struct LanguageCatalogEntry {
  QString Language, FileName, LastUpdated, Creator, Email;
};
std::vector<LanguageCatalogEntry>& AvailableLanguages();

// Builds the tables from the built-in English catalog and overlays the chosen language.
void LoadLanguage();
// Safe before LoadLanguage: the built-in table is built on first use.
QString Language(const QString& group, const QString& key);
QString LanguagePattern(const QString& group, const QString& key, const QString& token, const QString& value);
const QString& LanguageToGlobal(const QString& group, const QString& key);
void ScanLanguageCatalogs();
void ReadCatalogInfo(const QString& path);

// The built-in catalog as it is embedded: groups in order with their (key, text) pairs.
struct CatalogGroup {
  QString name;
  std::vector<std::pair<QString, QString>> pairs;
};
const std::vector<CatalogGroup>& BuiltinCatalog();

// A catalog file as read: groups and keys upper-cased, values decoded.
class CatalogFile {
 public:
  bool load(const QString& path);  // false when the file cannot be read
  void parse(const std::string& bytes);
  // Empty optional-like: found is false when the file lacks it.
  QString value(const QString& group, const QString& key, bool* found = nullptr) const;
  bool hasGroup(const QString& group) const;

 private:
  std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> groups_;
};

// Key names for shortcut texts, rebuilt with every LoadLanguage.
void BuildKeyNameTable();
QString KeyName(int virtualKey);  // empty when the table has no name for it
// "Ctrl+Alt+Shift+F5" in catalog words; empty for no shortcut (0 or -1).
QString ShortcutDisplayText(int key);

}  // namespace tw::ide
