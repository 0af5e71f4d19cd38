// What the standby list answers read of the tables that exist. Each walk follows the links
// itself, so that a list request never moves a table's own cursor.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "constants.h"
#include "libraries.h"
#include "standby.h"
#include "state.h"
#include "symbols.h"

namespace tw::compiler {

namespace {
// Turns the library command list and the constants table into the plain records that the list
// answers format. Constants come from two places: first the table's buckets, then those
// command-line constants whose names the table lacks. SnapshotConstants and RemoveConstantsNotIn
// work as a pair around a step that defines constants: the snapshot is taken before it, and
// afterwards the entries it does not hold are removed.
constexpr std::uint32_t kUnlistedCommandFlags = CmdInit | CmdEnd | CmdVariant | CmdDeprecated;

template <class Visit>
void WalkConstants(Visit visit) {
  SymbolTable* table = GlobalConstants();
  for (TableElement* head : table->buckets)
    for (TableElement* e = head; e; e = e->chain) visit(static_cast<ConstantRecord*>(e));
}

// The string flag is tested before the float flag, and a record with neither keeps the default
// kind, Integer. The text is a view of the record's own characters, so the result must not outlive
// the record.
ListedConstant Listed(const ConstantRecord& c) {
  ListedConstant listed;
  listed.name = c.name;
  if (c.flags & ConstString) {
    listed.kind = ListedConstant::String;
    listed.text = c.text ? c.text : "";
  } else if (c.flags & ConstFloat) {
    listed.kind = ListedConstant::Float;
    listed.real = c.real;
  } else {
    listed.integer = c.integer;
  }
  return listed;
}

// A constant given from outside that no compilation has defined in the table yet.
ListedConstant Listed(const CommandLineConstant& c) {
  ListedConstant listed;
  listed.name = c.name;
  if (c.kind == CommandLineConstant::Integer) {
    // Text without a leading number gives 0.
    listed.integer = static_cast<std::int32_t>(std::strtol(c.value.c_str(), nullptr, 10));
  } else if (c.kind == CommandLineConstant::Float) {
    listed.kind = ListedConstant::Float;
    listed.real = std::strtod(c.value.c_str(), nullptr);
  } else {
    listed.kind = ListedConstant::String;
    listed.text = c.value;
  }
  return listed;
}
}  // namespace

void VisitCommandList(const std::function<void(const ListedFunction&)>& visit) {
  SymbolList* list = LibraryCommandList();
  if (!list) return;
  for (ListElement* e = list->first; e; e = e->next) {
    const auto* command = static_cast<const LibraryCommand*>(e);
    // A string_view must not be built from a null pointer, so a missing help text becomes an empty
    // one.
    visit({command->name, command->help ? command->help : "", command->fileFlags});
  }
}

// The word is copied because a string_view need not end in a zero byte, which c_str() supplies.
std::optional<std::string> LibraryHelpNameOf(std::string_view word) {
  // Disabled libraries and hidden records are not found.
  const LibraryCommand* command = FindLibraryCommand(std::string(word).c_str());
  if (!command || (command->fileFlags & kUnlistedCommandFlags)) return std::nullopt;
  const LibraryRecord& library = *command->library;
  if (!library.file.helpName.empty()) return std::string(library.file.helpName);
  return std::string(library.name ? library.name : "");
}

void VisitConstants(const std::function<void(const ListedConstant&)>& visit) {
  WalkConstants([&](const ConstantRecord* c) { visit(Listed(*c)); });
  // A command-line constant that is already in the table was visited above, so it is skipped here
  // to avoid listing it twice.
  for (const CommandLineConstant& c : gState.commandLineConstants)
    if (!FindConstant(c.name.c_str())) visit(Listed(c));
}

ConstantSnapshot SnapshotConstants() {
  ConstantSnapshot entries;
  WalkConstants([&](const ConstantRecord* c) { entries.push_back(c); });
  // RemoveConstantsNotIn looks entries up by binary search, which needs this order.
  std::sort(entries.begin(), entries.end());
  return entries;
}

void RemoveConstantsNotIn(const ConstantSnapshot& kept) {
  // The entries are collected first and removed after the walk, because removing one during it
  // would disturb the chain being followed.
  std::vector<ConstantRecord*> added;
  WalkConstants([&](ConstantRecord* c) {
    if (!std::binary_search(kept.begin(), kept.end(), static_cast<const void*>(c))) added.push_back(c);
  });
  for (ConstantRecord* c : added) TableRemove(GlobalConstants(), c);
}

}  // namespace tw::compiler
