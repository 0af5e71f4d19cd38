/*
 * Finds the help page for a word, first in a fixed keyword table and otherwise from an answer the
 * caller supplies. HelpNeedsCompiler() tells whether that answer is needed, HelpPageForWord()
 * turns word and answer into a folder and page, and HelpPageUrl() makes a file URL of them. An
 * empty HelpPage stands for the start page, while no value at all means the answer is still
 * needed. Listing the help folder's files and choosing those for the desktop are separate from
 * this path.
 */
#include "helptool.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

namespace tw::ide {

namespace {

// The words are split at single spaces, so a doubled space would add an empty keyword. The page
// has no ".html", which HelpPageForWord() appends.
struct KeywordRow {
  const char* words;
  const char* page;
};
// Words must be in capitals, because the lookup converts to capitals before searching. Where a row
// spans several literals, each but the last needs its closing space, or two words would fuse into
// one.
constexpr KeywordRow kKeywordPages[] = {
    {"FOR TO STEP NEXT", "Reference/for_next"},
    {"FOREACH", "Reference/foreach_next"},
    {"GOSUB RETURN FAKERETURN", "Reference/gosub_return"},
    {"IF ELSEIF ELSE ENDIF", "Reference/if_endif"},
    {"REPEAT UNTIL FOREVER", "Reference/repeat_until"},
    {"SELECT CASE DEFAULT ENDSELECT", "Reference/select_endselect"},
    {"WHILE WEND", "Reference/while_wend"},
    {"GOTO END SWAP", "Reference/others"},
    {"DEFINE", "Reference/define"},
    {"DIM REDIM ARRAY", "Reference/dim"},
    {"MACRO ENDMACRO UNDEFINEMACRO MACROEXPANDEDCOUNT", "Reference/macros"},
    {"IMPORT IMPORTC ENDIMPORT", "Reference/import_endimport"},
    {"WITH ENDWITH", "Reference/with_endwith"},
    {"PROTOTYPE PROTOTYPEC", "Reference/prototypes"},
    {"NEWLIST LIST", "Reference/newlist"},
    {"NEWMAP MAP", "Reference/newmap"},
    {"STRUCTURE STRUCTUREUNION ENDSTRUCTUREUNION ENDSTRUCTURE", "Reference/structures"},
    {"INTERFACE ENDINTERFACE EXTENDS", "Reference/interfaces"},
    {"ENUMERATION ENUMERATIONBINARY ENDENUMERATION", "Reference/enumerations"},
    {"MODULE ENDMODULE DECLAREMODULE ENDDECLAREMODULE USEMODULE UNUSEMODULE", "Reference/module"},
    {"BREAK CONTINUE", "Reference/break_continue"},
    {"RUNTIME", "Reference/runtime"},
    {"GLOBAL", "Reference/global"},
    {"PROCEDURE ENDPROCEDURE PROCEDURERETURN DECLARE", "Reference/procedures"},
    {"PROCEDUREDLL PROCEDURECDLL DECLAREDLL DECLARECDLL", "Reference/dll"},
    {"SHARED", "Reference/shared"},
    {"STATIC", "Reference/static"},
    {"THREADED", "Reference/threaded"},
    {"PROTECTED", "Reference/protected"},
    {"DATASECTION ENDDATASECTION DATA RESTORE READ", "Reference/data"},
    {"CALLDEBUGGER DEBUG DEBUGLEVEL DISABLEDEBUGGER ENABLEDEBUGGER", "Reference/debugger"},
    {"INCLUDEFILE XINCLUDEFILE INCLUDEBINARY INCLUDEPATH", "Reference/includes"},
    {"COMPILERIF COMPILERELSE COMPILERENDIF COMPILERSELECT COMPILERCASE COMPILERDEFAULT COMPILERENDSELECT "
     "COMPILERERROR COMPILERWARNING ENABLEEXPLICIT DISABLEEXPLICIT DISABLEQUORLIBRARY ENABLEJS DISABLEJS",
     "Reference/compilerdirectives"},
    {"HEADERSECTION ENDHEADERSECTION", "Reference/headersection_endheadersection"},
    {"SIZEOF OFFSETOF TYPEOF SUBSYSTEM DEFINED CLEARSTRUCTURE COPYSTRUCTURE RESETSTRUCTURE INITIALIZESTRUCTURE BOOL "
     "COMPARESTRUCTURE",
     "Reference/compilerfunctions"},
};

// Built on the first call from the table above. If a word stood in two rows, the later row would
// win, since inserting replaces the value.
const QHash<QString, QString>& keywordPages() {
  static const QHash<QString, QString> pages = [] {
    QHash<QString, QString> h;
    for (const KeywordRow& r : kKeywordPages)
      for (const QString& w : QString::fromLatin1(r.words).split(' ')) h.insert(w, QString::fromLatin1(r.page));
    return h;
  }();
  return pages;
}

// An answer read from a library is trusted only as one folder name of the help folder.
bool isBareName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains('/') &&
         !name.contains('\\') && !name.contains(QChar(0));
}

}  // namespace

// Built from the array rather than the hash, so the rows and their words keep the table's order.
std::vector<KeywordHelpRow> KeywordHelpTable() {
  std::vector<KeywordHelpRow> rows;
  for (const KeywordRow& r : kKeywordPages) rows.push_back({QString::fromLatin1(r.words).split(' '), QString::fromLatin1(r.page)});
  return rows;
}

// One trailing "$" is dropped and case is ignored, so "debug" and "Debug$" both give
// "Reference/debugger". An unknown word gives an empty string, which the callers test for.
QString KeywordHelpPage(const QString& word) {
  QString w = word;
  if (w.endsWith('$')) w.chop(1);
  return keywordPages().value(w.toUpper());
}

QStringList ScanHelpFolder(const QString& helpFolder) {
  QStringList files;
  for (const QFileInfo& f : QDir(helpFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
    const QString name = f.fileName();
    const QString ext = f.suffix().toUpper();
    if (name.startsWith('.') || ext == QLatin1String("GID") || ext == QLatin1String("CNT") || ext == QLatin1String("CHW"))
      continue;
    files << name;
  }
  // Sorts by character code, so capitals come before small letters. It has to precede the cut to
  // 101 names, as the order decides which are kept.
  std::sort(files.begin(), files.end());
  if (files.size() > 101) files.resize(101);
  return files;
}

// False for an empty word and for keywords: HelpPageForWord() settles both before it looks at the
// answer.
bool HelpNeedsCompiler(const QString& word) { return !word.isEmpty() && KeywordHelpPage(word).isEmpty(); }

std::optional<HelpPage> HelpPageForWord(const QString& word, const std::optional<QString>& answer) {
  if (word.isEmpty()) return HelpPage{};
  if (const QString page = KeywordHelpPage(word); !page.isEmpty()) return HelpPage{{}, page + ".html"};
  // Differs from the empty HelpPage returned elsewhere: the caller has to get an answer first, and
  // the start page is not meant.
  if (!answer) return std::nullopt;
  const QString a = *answer;
  // No API help viewer exists here: the start page, as when it fails.
  if (a == QLatin1String("API") || a == QLatin1String("UNKNOWN")) return HelpPage{};
  if (!isBareName(a)) return HelpPage{};
  // For "Foo.chm" and the word "Bar", the folder is "Foo" and the page "Foo/Bar.html".
  if (QFileInfo(a).suffix().toLower() == QLatin1String("chm")) {
    const QString folder = QFileInfo(a).completeBaseName();
    // Checked again because removing the suffix can leave a bad name: "...chm" passes the first
    // test but becomes "..", and ".chm" becomes empty.
    if (!isBareName(folder)) return HelpPage{};
    return HelpPage{folder, folder + "/" + word + ".html"};
  }
  // An answer "Lib" for the word "Bar" gives "Lib/Bar.html", directly under the help folder.
  return HelpPage{{}, a + "/" + word + ".html"};
}

QString HelpPageUrl(const QString& helpFolder, const HelpPage& page) {
  QString folder = helpFolder;
  if (!folder.endsWith('/')) folder += '/';
  // The page's own folder comes between help folder and page, so "/h" with folder "Foo" and page
  // "Foo/Bar.html" leads to "/h/Foo/Foo/Bar.html".
  if (!page.folder.isEmpty()) folder += page.folder + "/";
  QString p = page.page.isEmpty() ? QStringLiteral("Reference/reference.html") : page.page;
  while (p.startsWith('/')) p.remove(0, 1);
  return QUrl::fromLocalFile(folder + p).toString();
}

// Goes by the last suffix alone, in any case, so "Guide.CHM" counts; the file is not opened or
// looked up.
bool OpensWithDesktop(const QString& fileName) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  return ext == QLatin1String("chm") || ext == QLatin1String("hlp");
}

}  // namespace tw::ide
