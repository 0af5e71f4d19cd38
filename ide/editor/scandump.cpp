/*
 * Writes scan results as text that tests can compare. DumpScan gives one line per item, in line
 * and chain order; DumpIndex gives the indexed names of each module, then the issue chain. Both
 * only read the data, and stored 0-based lines come out 1-based.
 */
#include "scancontext.h"

namespace tw::ide {

namespace {

// Escapes line feeds so that an item stays on one output line, and doubles backslashes so that a
// written "\n" stays distinct from a real one.
std::string shown(std::string_view s) {
  std::string r;
  for (char c : s) {
    if (c == '\n') r += "\\n";
    else if (c == '\t') r += "\\t";
    else if (c == '\\') r += "\\\\";
    else r += c;
  }
  return r;
}

// The order must follow the tree positions in Indexed, since the position picks the label.
const char* const kTreeNames[kSortedTreeCount] = {"Variables", "Arrays", "LinkedLists", "Maps", "Procedures",
                                                  "Macros", "Imports", "Constants", "Modules", "Prototypes",
                                                  "Structures", "Interfaces", "Labels", "Declares"};

}  // namespace

std::string DumpScan(const ParserData& d) {
  std::string out;
  for (int l = 0; l < d.SourceItemCount; ++l)
    for (const SourceItem* it = d.SourceItemArray[std::size_t(l)].First; it; it = it->Next) {
      out += std::to_string(l + 1) + " " + ItemKindNames[it->Type] + " " + std::to_string(it->Position) + " " +
             std::to_string(it->Length) + " " + std::to_string(it->FullLength) + " name=" + shown(it->Name) +
             " module=" + shown(it->ModulePrefix) + " text=" + shown(it->StringData) + " value=" +
             std::to_string(it->NumericData) + "\n";
    }
  return out;
}

std::string DumpIndex(const ParserData& d) {
  std::string out;
  // The index is not built here, so BuildItemIndex has to run first.
  if (!d.SortedValid) return "not indexed\n";
  for (const auto& [key, m] : d.Modules) {
    out += "[" + key + "] " + m.Name + "\n";
    for (int t = 0; t < kSortedTreeCount; ++t) {
      if (m.Indexed[std::size_t(t)].empty()) continue;
      out += "  " + std::string(kTreeNames[t]) + ":";
      for (const auto& [name, item] : m.Indexed[std::size_t(t)])
        out += " " + item->Name.str() + "@" + std::to_string(item->SortedLine + 1);
      out += "\n";
    }
  }
  out += "issues:";
  for (const SourceItem* i = d.SortedIssues; i; i = i->NextSorted) out += " " + shown(i->Name) + "@" + std::to_string(i->SortedLine + 1);
  out += "\n";
  return out;
}

}  // namespace tw::ide
