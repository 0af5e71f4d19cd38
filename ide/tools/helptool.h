// F1 help over the installation's HTML help folder: the keyword table, where an answer of the
// compiler sends a word, and the extra help files of the Help menu. Window-free.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tw::ide {

// The page for a keyword (without ".html"), "" for any other word. A final "$" is dropped
// and the word compared upper-cased.
QString KeywordHelpPage(const QString& word);

// The table's rows: the words (upper case) and their page.
struct KeywordHelpRow {
  QStringList words;
  QString page;
};
std::vector<KeywordHelpRow> KeywordHelpTable();

// The files (not folders) of the help folder that the Help menu lists: no ".gid", ".cnt",
// ".chw" (any case), no names beginning with "."; sorted, at most 101.
QStringList ScanHelpFolder(const QString& helpFolder);

// A help page: the folder under help/ ("" the main help) and the page in it ("" its start).
struct HelpPage {
  QString folder;
  QString page;
  bool operator==(const HelpPage&) const = default;
};
// Where F1 on a word goes. The answer is the compiler's to "HELPDIRECTORY" (none when it was
// not asked or not given); nullopt: nothing is shown.
std::optional<HelpPage> HelpPageForWord(const QString& word, const std::optional<QString>& answer);
// Whether a word needs the compiler's answer (an empty word or a keyword does not).
bool HelpNeedsCompiler(const QString& word);
// The file: URL of a page of the installation's help folder (with its trailing "/").
QString HelpPageUrl(const QString& helpFolder, const HelpPage& page);
// A help menu file that the desktop opens rather than the file viewer.
bool OpensWithDesktop(const QString& fileName);

}  // namespace tw::ide
