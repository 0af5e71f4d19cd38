// The source scanner: line chains of found items, kept current while the user types, and the
// per-module index of declared names with its lookups. Works on raw bytes; no window.
#pragma once
#include "document.h"
#include "parserdata.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::ide {

extern const char* const ItemKindNames[kItemKindCount];

// ---- model -------------------------------------------------------------------------------

class ScanContext;
// Appends a new item to the chain of `line` of the running scan.
SourceItem* NewSourceItem(ScanContext& scan, int kind, int line, int position, int length);
void DeleteElementChain(ParserData& data, SourceItem* first);
void FreeParserData(ParserData& data);
// Sizes the line array for count lines plus spare entries, every entry empty.
bool AllocateLineArray(ParserData& data, int count, int spare);
// The invariants of the model; "" when they hold, else what is broken.
std::string ValidateParserData(const ParserData& data);

// ---- readers -----------------------------------------------------------------------------

// Identifier bytes (and a leading "*", one trailing "$") at p; p moves past them.
std::string ReadIdentifier(const char*& p);
std::string NormalizeDeclarationText(std::string_view text);
// Without a scan context (outside a scan) the group may not cross lines.
int SkipBracketGroup(const char*& p, char open, char close, ScanContext* scan = nullptr);
// Past one "(...)" group at p (nothing moves when p is not at "("); 1 when it closed.
inline int SkipParentheses(const char*& p) { return SkipBracketGroup(p, '(', ')'); }
std::string ReadTypeSuffix(const char*& p, std::string_view name, ScanContext* scan = nullptr);
void SkipTypeSuffix(const char*& p, ScanContext* scan = nullptr);
std::string ReadParameterText(const char*& p, ScanContext* scan = nullptr);
// How many UTF-16 units of `text` from startChar on take up byteCount bytes of the source.
int CharsForBytes(const QString& text, int startChar, int encoding, int byteCount);
int CompilerFunctionIndex(const QString& upperName);

// ---- line scanner ------------------------------------------------------------------------

// text: the bytes of lines firstLine..lastLine, with a zero byte at text[length].
int ScanSourceLines(ParserData& data, const char* text, std::size_t length, int firstLine, int lastLine, int compare);
int CompareRecordLists(const SourceItem* oldFirst, const SourceItem* newFirst);

// ---- issue patterns ----------------------------------------------------------------------

// A compiled pattern with what its matches need; freed with the last definition that holds it,
// so replacing or dropping a definition list frees its patterns.
struct IssuePattern;

struct IssueDefinition {
  QString Name;
  QString Expression;
  int Priority = 0;
  int Color = 0;
  int Mode = 0;  // 1 colour in the editor, 2 mark the line
  int InTool = 1;
  int InBrowser = 0;
  std::shared_ptr<IssuePattern> Regex;  // none when the expression did not compile
  int Style = -1;
  int Marker = -1;
};
std::vector<IssueDefinition>& issueDefinitions();
// The two built-in definitions.
std::vector<IssueDefinition> BuiltInIssueDefinitions();
void PrepareIssueDefinitions(std::vector<IssueDefinition>& list);
// The engine's error text for an expression that does not compile, "" for one that does.
QString IssueExpressionError(const QString& expression);
void FreeIssueExpressions(std::vector<IssueDefinition>& list);

struct IssueMatch {
  QString Text;
  int Position = 0;  // 1-based UTF-16 position in the comment text
  int Length = 0;
  int Priority = 0;
  int Issue = 0;
  int Style = -1;
};
void FindIssueMatches(const QString& text, std::vector<IssueMatch>& list, int colouring);

// ---- whole and incremental scanning ------------------------------------------------------

// The source's text and what scanning needs of it; the IDE gives a source's editor.
struct ScanTarget {
  ParserData& data;
  EditorDocument& doc;
  bool isCode = true;
};
// A test hook: the lines that ScanSourceLines scanned since the last reset.
extern long long ScannedLineCount;
// Advances with every whole scan and every rescan that changed items (caches compare it).
extern long long StructuralScanChanges;
// Advances whenever the items of any scan result are replaced or move to other lines: what
// is remembered of item addresses holds while it stays.
extern long long ScanItemChanges;

int ScanWholeSource(ScanTarget t);
int RescanLines(ScanTarget t, int firstLine, int lastLine);
int RescanLine(ScanTarget t, int line);
void AdjustLineArray(ScanTarget t, int line, int linesAdded);

// The typing path: what the editor's notifications call. Each answers whether items changed.
struct TypingState {
  int CurrentLine = 0;  // 0-based
  int CurrentLineOld = 0;
  int ModifiedSinceUpdate = 0;
  int ParserDataChanged = 0;
};
// Step 1 and 2: a modification at the line (linesAdded lines added or removed).
int ScanAfterModification(ScanTarget t, TypingState& state, int line, int linesAdded, bool loading);
// Step 3: the caret moved to newLine.
int ScanAfterCaretMove(ScanTarget t, TypingState& state, int newLine);
// Step 4: a reader of the scan needs the caret line current.
int ScanCaretLine(ScanTarget t, TypingState& state);

// ---- index and lookups -------------------------------------------------------------------

// doc: the source's text, for the Import fix-up; null for a closed file.
void BuildItemIndex(ParserData& data, EditorDocument* doc, bool isCode = true);
SourceItem* FindItemAtColumn(const ParserData& data, int line, int column);
SourceItem* FindLastItemBefore(const ParserData& data, int& line, int column);
SourceItem* FindModuleItem(ParserData& data, std::string_view name, int kind, std::string_view moduleName);
int FindPrefixRange(const NameTree& tree, std::string_view prefix, SourceItem*& first, SourceItem*& last);
const SortedModule* FindModuleEntry(const ParserData& data, std::string_view moduleName);
SourceItem* FindTreeItem(const NameTree& tree, std::string_view name);
std::string QualifyTypeName(ParserData& data, std::string_view typeName, const std::vector<std::string>& moduleNames,
                            EditorDocument* doc = nullptr);
// The previous item (earlier on the line, else the last of the nearest earlier line with items).
SourceItem* PreviousItem(const ParserData& data, int& line, SourceItem* item);
SourceItem* NextItem(const ParserData& data, int& line, SourceItem* item);
int FindEnclosingModule(const ParserData& data, int& line, SourceItem*& item, std::vector<std::string>& usedModules);
// The items of the lines from fromLine on were replaced or moved: what is remembered of the
// lines before it holds.
void ForgetItemWalks(const ParserData& data, int fromLine);
// The module names that a name written at the item is looked up in.
std::vector<std::string> ModuleNameList(const ParserData& data, int line, SourceItem* item);
// The procedure around the item: its ItemProcedure and line, or null.
SourceItem* FindEnclosingProcedure(const ParserData& data, int& line, SourceItem* item);
// Every item of the tree qualified by the module.
QStringList CollectQualifiedItems(const NameTree& tree, const QString& moduleName);

// What the lookups across sources see: the current source first, then the project's files
// and the other open sources in the order the search preferences give.
struct ScanSource {
  ParserData* data = nullptr;
  EditorDocument* doc = nullptr;  // null: a closed file
  bool isCode = true;
};
class ScanWorkspace {
 public:
  virtual ~ScanWorkspace() = default;
  // The sources after the current one, in search order: those the search preferences allow, or
  // with `everyOpenSource` every open one whatever they say (quick help).
  virtual std::vector<ScanSource> OtherSources(const ParserData* current, bool everyOpenSource = false) { return {}; }
};
ScanWorkspace& scanWorkspace();
void SetScanWorkspace(ScanWorkspace* workspace);

SourceItem* FindPrototypeItem(ParserData& current, EditorDocument* doc, std::string_view name, std::string_view moduleName);
// Where the declaration of the call at (line, column) stands: the source and line; -1 none.
struct DeclarationPlace {
  ParserData* data = nullptr;
  int line = -1;
};
DeclarationPlace FindProcedureDeclaration(ParserData& data, EditorDocument* doc, int line, int column);

// ---- closed files ------------------------------------------------------------------------

int ScanFileForItems(const QString& fileName, ParserData& data);
int ScanBytesForItems(std::string bytes, ParserData& data);
void CollectInterfaceMethods(const char* text, std::size_t length, std::vector<std::string>& methods);
void CollectStructureFields(const char* text, std::size_t length, std::vector<std::string>& fields);
// The EndStructure or EndInterface item closing a body, its line in `line`; none when the block is left open.
SourceItem* FindBodyEnd(ParserData& data, SourceItem* item, int kind, int& line);

// ---- declared types ----------------------------------------------------------------------

std::string ResolveVariableType(ParserData& data, EditorDocument* doc, SourceItem* item, int line, std::string_view type);
std::string FindTypeInModules(ParserData& data, EditorDocument* doc, SourceItem* item,
                              const std::vector<std::string>& moduleNames, int& kind);
std::string ResolveItemType(ParserData& data, EditorDocument* doc, SourceItem* item, int line, int& kind);
std::string ResolveTypeSuffix(ParserData& data, EditorDocument* doc, SourceItem* item, int line, std::string_view memberLine);
// The prototype a resolved type names, searched like the other lookups; "" when none.
SourceItem* FindPrototypeForType(ParserData& data, EditorDocument* doc, std::string_view type);

// ---- test dumps --------------------------------------------------------------------------

std::string DumpScan(const ParserData& data);
std::string DumpIndex(const ParserData& data);

}  // namespace tw::ide
