// libFuzzer target of the resident reader: any bytes as a resident file, then what a
// compilation takes from it: the structures with their links and layout (SizeOf, OffsetOf),
// the macros expanded, the prototypes and the constants.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "constants.h"
#include "driver.h"
#include "fuzzing.h"
#include "expressions.h"
#include "libraries.h"
#include "macros.h"
#include "memory.h"
#include "messages.h"
#include "residents.h"
#include "source.h"
#include "state.h"
#include "structures.h"
#include "symbols.h"

namespace {

using namespace tw::compiler;

// The previous input's constants, records and texts go, so that every input starts alike.
void ForgetResidents() {
  SymbolTable* table = GlobalConstants();
  TableResetWalk(table);
  while (TableElement* e = TableNext(table))
    if (static_cast<ConstantRecord*>(e)->flags & ConstResident) TableFreeElement(table, TableRemoveCurrent(table));
  ClearResidents();
  ResetResidentPool();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::StartInput();
  ForgetResidents();
  ResetCompilation();
  gState.error = ErrorState{};
  ReadResidentImage("Fuzz.res", std::string(reinterpret_cast<const char*>(data), size));
  ResolveResidentStructureLinks();
  if (CompileErrorIsSet()) return 0;  // the compiler ends here

  std::size_t sum = 0;
  int lines = 0;
  for (const StructureRecord* s : CompilationStructures()) {
    for (const StructureField& f : s->fields) {
      if (f.structure) sum += f.structure->name.size();
      if (lines < 16 && ++lines) fuzzing::CompileLine("x = OffsetOf(" + s->name + "\\" + f.name + ")");
    }
    if (lines < 16 && ++lines) fuzzing::CompileLine("x = SizeOf(" + s->name + ")");
  }
  for (const ResidentStructure* s : ResidentStructures())
    for (const ResidentField& f : s->fields)
      if (f.link) sum += f.link->fields.size();
  // Names first: an expansion looks macros up, which must not disturb a walk of the table.
  std::vector<std::pair<std::string, std::int32_t>> macros;
  SymbolTable* table = MainMacroTable();
  TableResetWalk(table);
  while (TableElement* e = TableNext(table))
    macros.emplace_back(e->name, static_cast<MacroRecord*>(e)->parameterCount);
  for (const auto& [name, parameters] : macros) {
    if (lines >= 32) break;
    ++lines;
    std::string use = "x = " + name, expanded;
    if (parameters > 0) {
      use += '(';
      for (std::int32_t i = 0; i < parameters && i < 64; ++i) use += i ? ", 1" : "1";
      use += ')';
    }
    gState.error = ErrorState{};
    if (ExpandMacroText(use, expanded)) sum += expanded.size();
  }
  SymbolTable* constants = GlobalConstants();
  TableResetWalk(constants);
  while (TableElement* e = TableNext(constants)) {
    const auto* k = static_cast<ConstantRecord*>(e);
    if ((k->flags & ConstResident) && k->text) sum += std::string(k->text).size();
  }
  return sum == static_cast<std::size_t>(-1);
}
