// Modules: separate name spaces. A module's items live in the compiler's tables under the
// key "Module::name"; the main program's (".Main") under the bare name. The lookups of the
// other parts resolve names through ResolveModuleKey, which applies the visibility rules.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "messagelist.h"

namespace tw::compiler {

inline constexpr const char* kMainModuleName = ".Main";

struct ModuleRecord {
  std::string name;
  bool declared = false;     // made by DeclareModule (".Main" is not)
  bool implemented = false;  // a Module ... EndModule was met
  std::string file;
  std::int32_t line = 0;
  // Scope state kept from the end of the declaration for the implementation.
  bool explicitMode = false;
  std::uint8_t defaultType = 0;
  std::int32_t defaultSize = 8;
  char defaultLetter = 'i';
};

// What a probe of one key found.
enum class ItemVisibility { None, Private, Public, GlobalBuiltin };

struct ModuleScope {
  std::vector<ModuleRecord> modules;  // [0] is ".Main"
  int current = -1;                   // index of the module being declared or implemented
  bool insideDeclaration = false;
  bool insideImplementation = false;
  int prefix = -1;            // "Module::" in front of the current item, until a lookup
  std::vector<int> used;      // UseModule list in effect
  // Outer state saved on entering a module.
  std::vector<int> savedUsed;
  bool savedExplicit = false;
  bool savedLineMarkers = false;
};

// Read on every name lookup: the checks below stay inline.
extern ModuleScope gModules;
inline ModuleScope& Modules() { return gModules; }
void InitModuleTable();
ModuleRecord* FindModule(std::string_view name);

// The key under which an item declared here is stored.
std::string ModuleItemKey(std::string_view name);
// The module being declared or implemented, empty outside every module: the part of a key
// before "::".
std::string_view ModuleKeyPrefix();
std::string ModuleKey(std::string_view module, std::string_view name);

// The key of the item `name` by the lookup rule, "" when none is visible. `probe` tells what
// a key holds. With a module prefix (consumed here) a private item is error `notPublic`,
// a missing one `notFound` (0: no error). `text` is what those messages name.
std::string ResolveModuleKey(std::string_view name,
                             const std::function<ItemVisibility(const std::string&)>& probe,
                             MessageNumber notPublic, MessageNumber notFound, std::string_view text);
// True while a "Module::" prefix waits for its item.
inline bool ModulePrefixPending() { return gModules.prefix >= 0; }
// True when a lookup resolves to the bare name: outside every module, none in use and no
// prefix waiting. The lookups then find their item directly, without keys.
inline bool PlainModuleLookup() { return gModules.prefix < 0 && gModules.current < 0 && gModules.used.empty(); }

void InstallModuleStatements();
// Error 300 for a module declared and never implemented; the error number or 0.
int ReportUnimplementedModules();

}  // namespace tw::compiler
