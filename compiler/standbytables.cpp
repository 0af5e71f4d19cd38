// What the standby list answers read of the tables that exist. Each walk follows the links
// itself, so that a list request never moves a table's own cursor.
#include <string>

#include "libraries.h"
#include "standby.h"
#include "symbols.h"

namespace tw::compiler {

namespace {
constexpr std::uint32_t kUnlistedCommandFlags = CmdInit | CmdEnd | CmdVariant | CmdDeprecated;
}

void VisitCommandList(const std::function<void(const ListedFunction&)>& visit) {
  SymbolList* list = LibraryCommandList();
  if (!list) return;
  for (ListElement* e = list->first; e; e = e->next) {
    const auto* command = static_cast<const LibraryCommand*>(e);
    visit({command->name, command->help ? command->help : "", command->fileFlags});
  }
}

std::optional<std::string> LibraryHelpNameOf(std::string_view word) {
  // Disabled libraries and hidden records are not found.
  const LibraryCommand* command = FindLibraryCommand(std::string(word).c_str());
  if (!command || (command->fileFlags & kUnlistedCommandFlags)) return std::nullopt;
  const LibraryRecord& library = *command->library;
  if (!library.file.helpName.empty()) return std::string(library.file.helpName);
  return std::string(library.name ? library.name : "");
}

}  // namespace tw::compiler
