// The preferences that the editor reads, with their built-in defaults; the preferences
// subsystem fills it when it loads or applies the settings.
#pragma once
#include <QString>
#include <QStringList>

namespace tw::ide {

struct EditorSettings {
  // "Global"
  int EnableLineNumbers = 1;
  int ShowWhiteSpace = 0;
  int ShowIndentGuides = 0;
  int TabLength = 2;
  int RealTab = 0;
  int UseTabIndentForSplittedLines = 0;
  int EnableBraceMatch = 1;
  int EnableKeywordMatch = 1;
  // "Indentation"
  int BackspaceUnindent = 1;
  // "Editor"
  QString ExtraWordChars = "$#*%";
  QString EditorFontName = "Monospace";
  int EditorFontSize = 10;
  int EditorFontStyle = 0;  // flags: 1 bold, 2 italic
  int EnableCaseCorrection = 1;
  int EnableKeywordBolding = 1;
  int EnableAccessibility = 0;
  int IndentMode = 2;  // 0 none, 1 block, 2 sensitive
  // "Folding"
  int EnableFolding = 1;
  QStringList StartWords = {";{", "Macro", "Procedure", "ProcedureC", "ProcedureDLL", "ProcedureCDLL", "Module",
                            "DeclareModule", "CompilerIf", "EnableJS", "HeaderSection"};
  QStringList EndWords = {";}", "EndMacro", "EndProcedure", "EndModule", "EndDeclareModule", "CompilerEndIf",
                          "DisableJS", "EndHeaderSection"};
  // "CustomKeywords"
  QString CustomKeywordFile;
  QStringList CustomKeywords;
  // "FindWindow"
  int FindNoComments = 0;
  int FindNoStrings = 0;
  // "AutoComplete": always on, nothing changes them.
  int AutoCompleteNoComments = 1;
  int AutoCompleteNoStrings = 1;
};

EditorSettings& editorSettings();

// What the compiler interface knows of the compiler's lists; nothing until it is connected.
class CompilerLists {
 public:
  virtual ~CompilerLists() = default;
  // An API call "name_" of length bytes: its index in the API function list, or -1.
  virtual int FindApiFunction(const char* address, int length) { return -1; }
  // 1 when the compiler's constant list holds the constant (text with its "#").
  virtual int FindCompilerConstant(const QString& text) { return 0; }
  // The spelling of the constant FindCompilerConstant found last.
  virtual QString LastFoundConstant() { return {}; }
  // The index of an upper-case name in the compiler's function list, or -1.
  virtual int CompilerFunctionIndex(const QString& upperName) { return -1; }
  // The spellings behind those indexes, for case correction.
  virtual QString ApiFunctionName(int index) { return {}; }
  virtual QString CompilerFunctionName(int index) { return {}; }
};

CompilerLists& compilerLists();
void SetCompilerLists(CompilerLists* lists);  // null: the empty lists again

}  // namespace tw::ide
