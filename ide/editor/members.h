// The members of structures and interfaces, and the field chain written before the caret: pure
// functions over the scan results, for completion and quick help.
#pragma once
#include "scanner.h"

#include <string>
#include <string_view>
#include <vector>

namespace tw::ide {

// The compiler's member lists for the types it knows; the IDE's compiler process answers,
// tests fake it. Asked only for names of the main code.
class MemberCompiler {
 public:
  virtual ~MemberCompiler() = default;
  // Ready, idle and listing the name among its structures (kind 10) or interfaces (kind 11).
  virtual bool Knows(std::string_view name, int kind) { return false; }
  // The member lines of that answer; false when none came.
  virtual bool Members(std::string_view name, int kind, std::vector<std::string>& lines) { return false; }
};
MemberCompiler& memberCompiler();
void SetMemberCompiler(MemberCompiler* compiler);

// The member lines of the structure (kind 10) or interface (kind 11) typeName ("module::name"
// or "name"), bases first; 1 when the type was found. The active source is searched first,
// then the workspace's other sources in their order.
int GetStructureMembers(ParserData& active, EditorDocument* doc, std::string_view typeName, int kind,
                        std::vector<std::string>& members, int depth = 0);

std::string MemberName(std::string_view memberLine);
std::string MemberContainer(std::string_view memberLine);
std::string MemberType(std::string_view memberLine);

// The field chain that ends just before byte `column` of `line` of the active source: its base
// item (line changes to the base's when it comes from a With line) and the field names from
// left to right; 1 when a base was found.
int ParseFieldChain(const ParserData& data, EditorDocument* doc, std::string_view lineText, int column, int& line,
                    SourceItem*& base, std::vector<std::string>& fields);

}  // namespace tw::ide
