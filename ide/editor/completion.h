// What the completion list offers: structure members and field chains, the member candidates
// after a backslash, and the candidate set of the plain and module-prefix contexts. Works on
// scan results and raw line bytes; no window. Columns here are 0-based byte indexes.
#pragma once
#include "document.h"
#include "scanner.h"
#include "utilities.h"

#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tw::ide {

// ---- members and field chains ------------------------------------------------------------

std::string MemberName(std::string_view memberLine);
std::string MemberContainer(std::string_view memberLine);
std::string MemberType(std::string_view memberLine);
std::string InterfaceMethodName(std::string_view methodLine);

// Member lines of a structure (kind 10) or interface (11), bases first; true when found. A
// (module, name) met again on the base chain ends it, so a cycle lists its members once.
bool GetStructureMembers(ParserData& data, EditorDocument* doc, std::string_view typeName, int kind,
                         std::vector<std::string>& members, int depth = 0);
inline bool GetStructureFields(ParserData& d, EditorDocument* doc, std::string_view t, std::vector<std::string>& out) {
  return GetStructureMembers(d, doc, t, ItemStructure, out);
}
inline bool GetInterfaceMethods(ParserData& d, EditorDocument* doc, std::string_view t, std::vector<std::string>& out) {
  return GetStructureMembers(d, doc, t, ItemInterface, out);
}

// The chain of fields ending just before column of the line (0-based); true with a base.
struct FieldChain {
  SourceItem* base = nullptr;
  int line = 0;
  std::vector<std::string> fields;
};
bool ParseFieldChain(ParserData& data, EditorDocument* doc, const std::string& lineText, int column, int line,
                     FieldChain& chain);
// The structure named inside OffsetOf/SizeOf/TypeOf before a backslash at index i, or "".
std::string SizeQueryStructureName(const std::string& lineText, int i);
// The module name before "::" in front of index, or "".
std::string ModulePrefixBeforeWord(const std::string& lineText, int index);

// ---- the candidate set -------------------------------------------------------------------

class CandidateSet {
 public:
  void Clear();
  void Add(const QString& text);  // the first spelling of a word (any case) stays in the tree
  // Ascending by lower-cased text; an empty prefix lists every word.
  QStringList WithPrefix(const QString& prefix) const;
  const QStringList& Added() const { return candidates_; }

 private:
  QStringList candidates_;
  PrefixTree tree_;
};
CandidateSet& completionCandidates();

// Constant hints: "name,argument" (name lower case) -> the constants, in order.
std::map<QString, QStringList>& constantHints();

// Where the caret stands and what the list then holds.
struct CompletionRequest {
  ParserData* data = nullptr;
  EditorDocument* doc = nullptr;
  bool inProject = false;  // the active source is a file of the open project
  int line = 0;            // 0-based
  int column = 0;          // the caret's 0-based byte index in the line
  QString callName;        // the innermost call around the caret, "" none
  int argumentIndex = 0;   // 1-based
};
struct CompletionResult {
  enum Mode { Plain, ModulePrefix, Structure, StructureDirect } mode = Plain;
  std::string word;          // the typed word
  std::string prefixModule;
  std::string structureName;
  int backslashIndex = -1;
};
// Decides the context and fills completionCandidates().
CompletionResult CollectCompletion(const CompletionRequest& request);

// The parts, for tests.
void AddStructureMemberCandidates(ParserData& data, EditorDocument* doc, const std::string& word,
                                  const std::string& directType, SourceItem* base, int baseLine,
                                  const std::vector<std::string>& chain, std::string& structureName);
void AddItemCandidate(const SourceItem& item);

}  // namespace tw::ide
