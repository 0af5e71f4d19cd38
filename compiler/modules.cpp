/*
 * Implements the module statements and the name lookup that goes with them. All state sits in
 * gModules: a table of modules, the index of the open one (-1 outside), the list of used ones and
 * a one-shot prefix. Opening a declaration or implementation block saves the outer settings and
 * swaps in the module's own; closing it puts them back. Items of a module live in the shared
 * symbol tables under keys such as "Name::item", and ResolveModuleKey decides which key a bare or
 * prefixed name stands for. InstallModuleStatements has to run first, since it registers the
 * handlers and creates table entry 0.
 */
#include "modules.h"

#include <algorithm>
#include <cstring>

#include "constants.h"
#include "expressions.h"
#include "macros.h"
#include "memory.h"
#include "messages.h"
#include "procedures.h"
#include "source.h"
#include "statement_expressions.h"
#include "statements.h"
#include "structures.h"
#include "types.h"
#include "variables.h"

namespace tw::compiler {

ModuleScope gModules;

namespace {

void SetModuleConstant(std::string_view name) {
  // Nothing happens when the constant is not in the table.
  if (auto* c = TableFindAs<ConstantRecord>(GlobalConstants(), "QV_Compiler_Module"))
    c->text = PoolCopyTextPart(name.data(), name.size());
}

// The mode is held by the statement compiler, the expression compiler and a constant, so change it
// through here to keep them in step. Either callback may be unset.
void SetExplicitMode(bool on) {
  Statements().explicitMode = on;
  StatementExpressions& ex = StatementExpressionCompiler();
  if (ex.setExplicit) ex.setExplicit(on);
  if (ex.setConstantInteger) ex.setConstantInteger("QV_Compiler_EnableExplicit", on ? 1 : 0);
}

// Must run before EnterModule, which overwrites the used list saved here. There is a single set of
// saved values, so blocks cannot nest; both opening statements refuse when gModules.current is
// already set.
void EnterModuleContext() {
  gModules.savedUsed = gModules.used;
  gModules.savedExplicit = Statements().explicitMode;
  gModules.savedLineMarkers = Statements().lineMarkers;
  SetExplicitMode(false);
  Statements().lineMarkers = gState.settings.DEBUGGER && !gState.settings.DLL;
  TypeSuffix().ResetDefaultType();
}

void EnterModule(int index) {
  gModules.current = index;
  // The list starts afresh, so modules used outside the block are not visible inside it until they
  // are used again there.
  gModules.used = {index};
  Scope().module = gModules.modules[static_cast<std::size_t>(index)].name;
  SetModuleConstant(Scope().module);
}

// Serves both closing statements. Whatever must be kept from the block has to be read before this
// call, since it resets the current index, the explicit mode and the default type.
void LeaveModule() {
  gModules.current = -1;
  gModules.used = gModules.savedUsed;
  gModules.insideDeclaration = false;
  gModules.insideImplementation = false;
  Scope().module.clear();
  Scope().insideDeclareModule = false;
  SetExplicitMode(gModules.savedExplicit);
  Statements().lineMarkers = gModules.savedLineMarkers;
  TypeSuffix().ResetDefaultType();
  SetModuleConstant("");
}

// The module name after the keyword; false after an error.
bool ReadModuleName(std::string& name) {
  TokenState& t = CurrentToken();
  if (t.kind != kTokenWord) {
    SetCompileError(MsgSyntaxError);
    return false;
  }
  ReadSourceToken(t);
  if (CompileErrorIsSet()) return false;
  // The read must yield a plain name that also ends the statement, so a literal, a name with a
  // dollar sign or anything following the name is a syntax error. The output name is written only
  // on success.
  if (t.word.empty() || t.literalLength >= 0 || t.dollar || t.kind != kTokenEndOfStatement) {
    SetCompileError(MsgSyntaxError);
    return false;
  }
  name = t.word;
  return true;
}

// Returns -1 for an unknown name. The search starts at 1 because entry 0 is the main program,
// which therefore cannot be declared again, used or prefixed by name through this lookup.
int ModuleIndex(std::string_view name) {
  for (std::size_t i = 1; i < gModules.modules.size(); ++i)
    if (NamesEqual(gModules.modules[i].name.c_str(), std::string(name).c_str())) return static_cast<int>(i);
  return -1;
}

// DeclareModule name
void DeclareModuleStatement(SourceReader& reader) {
  std::string name;
  if (!ReadModuleName(name)) return;
  if (CurrentProcedure()) return SetCompileError(MsgModuleInProcedure);
  if (gModules.current >= 0) return SetCompileError(MsgNestedModule);
  if (int existing = ModuleIndex(name); existing >= 0) {
    const ModuleRecord& m = gModules.modules[static_cast<std::size_t>(existing)];
    std::string where = FormatErrorPosition(m.name.c_str(), m.file.c_str(), m.line + 1, false);
    return SetCompileErrorText(MsgModuleAlreadyDeclared, where.c_str());
  }
  // All checks come before this point, so a refused declaration changes no module state.
  EnterModuleContext();
  ModuleRecord m;
  m.name = name;
  m.declared = true;
  m.file = reader.currentFileName();
  m.line = reader.currentLine();
  gModules.modules.push_back(std::move(m));
  gModules.insideDeclaration = true;
  Scope().insideDeclareModule = true;
  Statements().regions.declareModule = true;
  // The new record is the last one: with the main program and one earlier module in the table, its
  // index is 2.
  EnterModule(static_cast<int>(gModules.modules.size()) - 1);
}

void EndDeclareModuleStatement(SourceReader&) {
  if (!gModules.insideDeclaration) return SetCompileError(MsgEndDeclareModuleWithoutDeclare);
  ModuleRecord& m = gModules.modules[static_cast<std::size_t>(gModules.current)];
  // The settings in force at the end of the declaration are stored, so that ModuleStatement can
  // start the implementation with them.
  m.explicitMode = Statements().explicitMode;
  m.defaultType = TypeSuffix().defaultType;
  m.defaultSize = TypeSuffix().defaultSize;
  m.defaultLetter = TypeSuffix().defaultLetter;
  Statements().regions.declareModule = false;
  LeaveModule();
}

// Module name
void ModuleStatement(SourceReader&) {
  std::string name;
  if (!ReadModuleName(name)) return;
  if (gModules.current >= 0) return SetCompileError(MsgNestedModule);
  const int index = ModuleIndex(name);
  if (index < 0 || gModules.modules[static_cast<std::size_t>(index)].implemented)
    return SetCompileErrorText(MsgModuleNotDeclared, name.c_str());
  EnterModuleContext();
  const ModuleRecord& m = gModules.modules[static_cast<std::size_t>(index)];
  // These lines must follow EnterModuleContext, which has just reset the explicit mode and the
  // default type.
  SetExplicitMode(m.explicitMode);
  TypeSuffix().defaultType = m.defaultType;
  TypeSuffix().defaultSize = m.defaultSize;
  TypeSuffix().defaultLetter = m.defaultLetter;
  gModules.insideImplementation = true;
  Statements().regions.module = true;
  EnterModule(index);
}

void EndModuleStatement(SourceReader&) {
  if (!gModules.insideImplementation) return SetCompileError(MsgEndModuleWithoutModule);
  ModuleRecord& m = gModules.modules[static_cast<std::size_t>(gModules.current)];
  const std::string prefix = m.name + "::";
  SymbolTable* procedures = ProcedureTable();
  TableResetWalk(procedures);
  // Looks through all procedures for keys beginning with this module's prefix, ignoring case. One
  // that is declared but not defined stops the statement with an error, and the module then stays
  // open and not implemented.
  while (TableElement* e = TableNext(procedures)) {
    const ProcedureInfo* p = static_cast<ProcedureRecord*>(e)->info;
    if (strncasecmp(e->name, prefix.c_str(), prefix.size()) != 0) continue;
    if (!p->defined && (p->flags & ProcDeclared)) {
      // The walk position belongs to the table, so an early exit resets it as the normal end does;
      // otherwise a later walk could start in the middle.
      TableResetWalk(procedures);
      return SetCompileErrorText(MsgModuleProcedureNotDefined, p->name.c_str());
    }
  }
  TableResetWalk(procedures);
  m.implemented = true;
  Statements().regions.module = false;
  LeaveModule();
}

// The public items of `module` whose bare names are seen here already.
bool CheckUseClashes(int index) {
  // Returns false with the error set at the first clash found. The module must not be in
  // gModules.used yet, or a lookup through that list could find its own items and report them as
  // clashes.
  const std::string prefix = gModules.modules[static_cast<std::size_t>(index)].name + "::";
  // Gives the part of a key after the module prefix, or null for another module's key: with prefix
  // "Foo::", "foo::Bar" gives "Bar".
  auto bare = [&](const char* key) -> const char* {
    return strncasecmp(key, prefix.c_str(), prefix.size()) == 0 ? key + prefix.size() : nullptr;
  };
  // Variables.
  std::string clash;
  VisitVariables([&](const VariableRecord& v) {
    // The visitor cannot stop the walk, so once a clash is stored the remaining variables are
    // skipped here. Local and non-public variables never clash.
    if (!clash.empty() || !(v.flags & VarPublic) || v.local) return;
    const char* name = bare(v.name);
    if (!name) return;
    // Variable keys can carry a two-character mark after the module prefix, "p_" for pointers and
    // "v_" for others. It is removed before the lookup, so "v_count" is searched as "count", with
    // the pointer property passed separately.
    const std::string key = (v.pointer ? "p_" : "v_");
    const char* plain = std::strncmp(name, key.c_str(), 2) == 0 ? name + 2 : name;
    if (FindVariableInScope(plain, v.pointer != 0)) clash = v.sourceName;
  });
  if (!clash.empty()) {
    SetCompileErrorText(MsgModuleVariableClash, clash.c_str());
    return false;
  }
  // Structures and interfaces.
  VisitModuleStructures(gModules.modules[static_cast<std::size_t>(index)].name, [&](const StructureRecord& s) {
    if (clash.empty() && FindStructure(s.name)) clash = s.name;
  });
  if (!clash.empty()) {
    SetCompileErrorText(MsgModuleStructureClash, clash.c_str());
    return false;
  }
  // Arrays, lists and maps, then procedures: each against what is visible under its bare name.
  auto visibleItem = [](const char* name) {
    return FindArray(name) || FindList(name) || FindMap(name) || FindProcedure(name);
  };
  VisitModuleArrays(gModules.modules[static_cast<std::size_t>(index)].name, [&](const ArrayRecord& a) {
    if (clash.empty() && visibleItem(a.name.c_str())) clash = a.name;
  });
  VisitModuleContainers(gModules.modules[static_cast<std::size_t>(index)].name, [&](const char* name) {
    if (clash.empty() && visibleItem(name)) clash = name;
  });
  if (!clash.empty()) {
    SetCompileErrorText(MsgModuleItemClash, clash.c_str());
    return false;
  }
  SymbolTable* procedures = ProcedureTable();
  TableResetWalk(procedures);
  while (TableElement* e = TableNext(procedures)) {
    const ProcedureInfo* p = static_cast<ProcedureRecord*>(e)->info;
    const char* name = bare(e->name);
    if (!name || !(p->secondFlags & ProcPublic)) continue;
    if (visibleItem(name)) {
      TableResetWalk(procedures);
      SetCompileErrorText(MsgModuleItemClash, p->name.c_str());
      return false;
    }
  }
  TableResetWalk(procedures);
  // Macros.
  SymbolTable* macros = MainMacroTable();
  TableResetWalk(macros);
  while (TableElement* e = TableNext(macros)) {
    const char* name = bare(e->name);
    if (!name || !(static_cast<MacroRecord*>(e)->flags & kMacroPublic)) continue;
    if (FindMacro(name)) {
      TableResetWalk(macros);
      SetCompileErrorText(MsgModuleItemClash, name);
      return false;
    }
  }
  TableResetWalk(macros);
  // Constants: an equal value is no clash.
  SymbolTable* constants = GlobalConstants();
  TableResetWalk(constants);
  while (TableElement* e = TableNext(constants)) {
    const auto* c = static_cast<ConstantRecord*>(e);
    const char* name = bare(e->name);
    if (!name || !(c->flags & ConstPublic)) continue;
    const ConstantRecord* seen = FindConstant(name);
    if (!seen) continue;
    // Type flags must match before values are compared, so an integer 3 and a float 3.0 do clash.
    // A null string counts as empty, and floats must be exactly equal.
    const bool same = (c->flags & (ConstFloat | ConstString)) == (seen->flags & (ConstFloat | ConstString)) &&
                      ((c->flags & ConstString) ? std::strcmp(c->text ? c->text : "", seen->text ? seen->text : "") == 0
                       : (c->flags & ConstFloat) ? c->real == seen->real
                                                 : c->integer == seen->integer);
    if (!same) {
      TableResetWalk(constants);
      SetCompileErrorText(MsgConstantValueClash, name);
      return false;
    }
  }
  TableResetWalk(constants);
  return true;
}

// UseModule name
void UseModuleStatement(SourceReader&) {
  std::string name;
  if (!ReadModuleName(name)) return;
  const int index = ModuleIndex(name);
  if (index < 0) return SetCompileErrorText(MsgModuleNotFound, name.c_str());
  // Using a module twice is accepted silently, which also covers a module naming itself inside its
  // own block, since EnterModule has already listed it.
  if (std::find(gModules.used.begin(), gModules.used.end(), index) != gModules.used.end()) return;
  if (!CheckUseClashes(index)) return;
  // Added only after the check has passed, so a refused module leaves the list as it was. The
  // order of the list is the search order in ResolveModuleKey.
  gModules.used.push_back(index);
}

// UnuseModule name
void UnuseModuleStatement(SourceReader&) {
  std::string name;
  if (!ReadModuleName(name)) return;
  const int index = ModuleIndex(name);
  if (index < 0) return SetCompileErrorText(MsgModuleNotFound, name.c_str());
  // A module never drops itself inside its own scope.
  if (index == gModules.current) return;
  auto& used = gModules.used;
  // A known module that is not in use is no error; nothing is erased then.
  used.erase(std::remove(used.begin(), used.end(), index), used.end());
}

// Stores the module for the next ResolveModuleKey call, which consumes it. An unknown name returns
// false without setting an error and leaves the stored prefix alone.
bool UseModulePrefix(const std::string& module) {
  const int index = ModuleIndex(module);
  if (index < 0) return false;
  gModules.prefix = index;
  return true;
}

}  // namespace

void InitModuleTable() {
  // Discards every module and all scope state; pointers from FindModule must not be kept across
  // this.
  gModules = ModuleScope{};
  ModuleRecord main;
  main.name = kMainModuleName;
  gModules.modules.push_back(std::move(main));
}

// The pointer leads into the module table, which DeclareModule extends, so look the module up
// again rather than storing the result. Returns null for an unknown name.
ModuleRecord* FindModule(std::string_view name) {
  const int index = ModuleIndex(name);
  return index < 0 ? nullptr : &gModules.modules[static_cast<std::size_t>(index)];
}

std::string ModuleKey(std::string_view module, std::string_view name) {
  if (module.empty()) return std::string(name);
  std::string key(module);
  key += "::";
  key += name;
  return key;
}

// The key under which an item of the open block is stored: "x" becomes "Foo::x" inside Foo and
// stays "x" outside any module.
std::string ModuleItemKey(std::string_view name) {
  if (gModules.current < 0) return std::string(name);
  return ModuleKey(gModules.modules[static_cast<std::size_t>(gModules.current)].name, name);
}

// Returns the module name without the "::". It is a view into the module record, so it must not
// outlive that record.
std::string_view ModuleKeyPrefix() {
  if (gModules.current < 0) return {};
  return gModules.modules[static_cast<std::size_t>(gModules.current)].name;
}

// Returns the full key of the item a name refers to, or an empty string when none is reachable.
// The probe tells whether a key exists and how visible it is. Errors are set only for prefixed
// names; a failed bare name is left to the caller.
std::string ResolveModuleKey(std::string_view name,
                             const std::function<ItemVisibility(const std::string&)>& probe,
                             MessageNumber notPublic, MessageNumber notFound, std::string_view text) {
  if (gModules.prefix >= 0) {
    const int index = gModules.prefix;
    // Cleared before the probe, so the prefix applies to this one name even when the lookup fails.
    gModules.prefix = -1;
    std::string key = ModuleKey(gModules.modules[static_cast<std::size_t>(index)].name, name);
    const ItemVisibility v = probe(key);
    // Inside its own module every item is reachable with the prefix.
    if (v == ItemVisibility::Public || (v == ItemVisibility::Private && index == gModules.current)) return key;
    const std::string shown(text);
    // A message number of 0 turns the matching error off, so the caller gets just the empty key.
    if (v == ItemVisibility::Private && notPublic) SetCompileErrorText(notPublic, shown.c_str());
    else if (v == ItemVisibility::None && notFound) SetCompileErrorText(notFound, shown.c_str());
    return {};
  }
  // Used modules come before the module's own items, and only their public items count. Inside Foo
  // with Bar in use, "x" is tried as "Bar::x", then "Foo::x", then plain "x".
  for (int index : gModules.used) {
    if (index == gModules.current) continue;
    std::string key = ModuleKey(gModules.modules[static_cast<std::size_t>(index)].name, name);
    if (probe(key) == ItemVisibility::Public) return key;
  }
  if (gModules.current < 0) {
    std::string key(name);
    return probe(key) != ItemVisibility::None ? key : std::string();
  }
  std::string own = ModuleItemKey(name);
  if (probe(own) != ItemVisibility::None) return own;
  std::string global(name);
  // From inside a module a plain global name counts only when the probe calls it GlobalBuiltin;
  // the main program's other items stay hidden.
  return probe(global) == ItemVisibility::GlobalBuiltin ? global : std::string();
}

void InstallModuleStatements() {
  static const std::pair<const char*, StatementHandler> kHandlers[] = {
      {"DeclareModule", DeclareModuleStatement}, {"EndDeclareModule", EndDeclareModuleStatement},
      {"Module", ModuleStatement},               {"EndModule", EndModuleStatement},
      {"UseModule", UseModuleStatement},         {"UnuseModule", UnuseModuleStatement},
  };
  for (const auto& [keyword, handler] : kHandlers) SetStatementHandler(keyword, handler);
  // This hook lets the expression code report a module prefix, which then waits in
  // gModules.prefix.
  ExpressionResolvers().useModulePrefix = &UseModulePrefix;
  InitModuleTable();
}

int ReportUnimplementedModules() {
  // An earlier error is returned unchanged, so a missing implementation does not hide it.
  if (CompileErrorIsSet()) return gState.error.number;
  // Starts at 1 because no Module block implements the main program. Only the first module lacking
  // an implementation is reported.
  for (std::size_t i = 1; i < gModules.modules.size(); ++i) {
    if (gModules.modules[i].implemented) continue;
    SetCompileErrorText(MsgModuleOnlyDeclared, gModules.modules[i].name.c_str());
    return gState.error.number;
  }
  return 0;
}

}  // namespace tw::compiler
