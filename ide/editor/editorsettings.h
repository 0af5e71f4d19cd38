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
  // "AutoComplete": the list window.
  int AutoCompleteWidth = 230;
  int AutoCompleteHeight = 300;
  int AutoPopup = 1;
  int AutoPopupLength = 3;
  int CompleteStructures = 1;
  int CompleteModules = 1;
  int AddEndKeywords = 0;
  // "AutoComplete": what the candidates hold.
  int AddBrackets = 0;
  int AddSpaces = 0;
  int ProjectItems = 1;
  int AllFileItems = 0;
  // Source item kinds 0 to 12 (6 unused); kind 13 follows Procedure (4).
  int ItemKinds[13] = {1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0};
  int QVKeywords = 1;
  int ASMKeywords = 0;
  int QVFunctions = 1;
  int APIFunctions = 0;
  int QVConstants = 1;
  int QVStructures = 0;
  int QVInterfaces = 0;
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

  // For completion: the names of a list that begin with the prefix (any case), in list order;
  // an empty prefix gives every name.
  enum List { Functions, ApiFunctions, Constants, Structures, Interfaces };
  virtual QStringList NamesWithPrefix(List list, const QString& prefix) { return {}; }
  virtual QString FunctionPrototype(const QString& name) { return {}; }
  virtual QString ApiFunctionPrototype(int index) { return {}; }
  virtual bool HasName(List list, const QString& name) { return false; }
  // The STRUCTURE (kind 10) or INTERFACE (kind 11) exchange with the ready, idle compiler,
  // through its bounded wait: false when it is not asked or gives no complete answer.
  virtual bool QueryMembers(int kind, const QString& name, QStringList& lines) { return false; }
};

CompilerLists& compilerLists();
void SetCompilerLists(CompilerLists* lists);  // null: the empty lists again

}  // namespace tw::ide
