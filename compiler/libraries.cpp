/*
 * Loads command libraries from folders and answers the compiler's lookups of their commands.
 * Library files pass from the folder scan through the image reader to the command inserter, which
 * puts each command both into one ordered list and into a lookup table over the same records.
 * Imports and residents found by the same scan go to their own readers. The tables must be
 * initialised before anything is loaded. Use marks live in the JavaScript library entries, while
 * use counts and the disabled state live here.
 */
#include "libraries.h"

#include <cstring>

#include "commands.h"
#include "lexer.h"
#include "messages.h"
#include "os/files.h"
#include "os/paths.h"
#include "output.h"
#include "source.h"
#include "statements.h"
#include "types.h"
#include "unpacker.h"

namespace tw::compiler {

namespace {

// The list owns the command records and the table only links them. Commands point to their
// LibraryRecord, so records are held by unique_ptr and keep their address while the vector grows.
struct LibraryTables {
  std::vector<std::unique_ptr<LibraryRecord>> libraries;
  SymbolList* commands = nullptr;
  SymbolTable* table = nullptr;
  LibraryRecord builtin;  // owner of the compile-time functions; has no name
  // The compile-time functions' parameter types: never read as type codes.
  std::uint8_t noTypes[2] = {TypeInteger, TypeInteger};
};

LibraryTables gTables;
LoadedFileNames gLoaded;

// File names are remembered per kind, so an import and a library may share a name and both load.
std::vector<std::string>& NamesOf(LoadKind kind) {
  switch (kind) {
    case LoadKind::Library: return gLoaded.libraries;
    case LoadKind::Import: return gLoaded.imports;
    default: return gLoaded.residents;
  }
}

bool SameNameNoCase(std::string_view a, std::string_view b) {
  return tw::lib::foldedNamesEqual(a, b);
}

// Adds a zeroed record after the list's cursor. Zeroing would also wipe the links ListAdd has just
// set, so they are saved first and put back afterwards. It clears the table links too, so
// TableLinkElement may only be called on the record after this returns.
LibraryCommand* NewCommandAfterCursor() {
  auto* command = ListAdd<LibraryCommand>(gTables.commands);
  ListElement links = *command;
  std::memset(static_cast<void*>(command), 0, sizeof(LibraryCommand));
  static_cast<ListElement&>(*command) = links;
  return command;
}

// Init commands, End commands and variants stay in the list and table, but a lookup by name passes
// over them.
constexpr std::uint32_t kLookupHidden = CmdInit | CmdEnd | CmdVariant;

bool Findable(const LibraryCommand* command) {
  return command && !command->library->disabled && !(command->fileFlags & kLookupHidden);
}

// Runs at the end of each directory load, since any of them may bring the command in. Setting the
// flag again changes nothing, and without such a command nothing happens.
void MarkChrCommand() {
  LibraryCommand* chr = FindLibraryCommand("chr");
  if (chr) chr->internalFlags |= CmdChrFolding;
}

// DisableQuorLibrary Name: that library's commands are not found for the rest of this
// compilation; an unknown name is ignored.
void DisableLibraryStatement(SourceReader&) {
  // The operand is read again from its start as a plain word. A literalLength of 0 or more means a
  // quoted string, which is refused just like a missing name.
  TokenState& t = CurrentToken();
  StepBackBeforeExpression(t);
  ReadSourceToken(t);
  if (t.word.empty() || t.literalLength >= 0) {
    SetCompileError(MsgSyntaxError);
    return;
  }
  DisableLibrary(t.word);
}

}  // namespace

// With a reason the message text reads "name (reason)", without one it is the bare file name.
void RaiseLoadError(const std::string& fileName, const std::string& reason) {
  std::string text = reason.empty() ? fileName : fileName + " (" + reason + ")";
  SetCompileErrorText(MsgCantLoadLibrary, text.c_str());
}

// The mark is kept in the JsLibraries entry, reached by index because that container grows as
// libraries load. A record with a negative index has no entry: it reads as unused, and setting the
// mark does nothing.
bool LibraryRecord::used() const { return jsIndex >= 0 && JsLibraries()[jsIndex].used; }
void LibraryRecord::setUsed(bool value) {
  if (jsIndex >= 0) JsLibraries()[jsIndex].used = value;
}

LoadedFileNames& LoadedFiles() { return gLoaded; }
const std::vector<std::unique_ptr<LibraryRecord>>& LoadedLibraries() { return gTables.libraries; }
SymbolList* LibraryCommandList() { return gTables.commands; }

// Returns 1 when the name is already known, without regard to case, and 0 after adding it. The
// first file of a name therefore wins, and later ones in other folders are skipped.
int RememberLoadedFileName(std::vector<std::string>& names, const std::string& fileName) {
  for (const std::string& n : names)
    if (SameNameNoCase(n, fileName)) return 1;
  names.push_back(fileName);
  return 0;
}

// Maps the type codes of the file to those of the compiler. Codes 8 and 16 both become a list, and
// a code not listed here becomes an integer. Input and output are different numberings, so each
// byte may be translated only once.
std::uint8_t TranslateLibraryTypeByte(std::uint8_t b) {
  switch (b) {
    case 8: case 16: return TypeList;
    case 32: return TypeArray;
    case 64: return TypeString;
    case 65: return TypeFloat;
    case 66: return TypeAny;
    case 67: return TypeDouble;
    case 68: return TypeQuad;
    case 69: return TypeMap;
    case 70: return TypeStructure;
    case 71: return TypeRuntimeArray;
    case 72: return TypeRuntimeMap;
    case 73: return TypeRuntimeList;
    case 74: return TypeRuntimeStructure;
    case 75: return TypeRuntimeArrayStructure;
    case 76: return TypeRuntimeMapStructure;
    case 77: return TypeRuntimeListStructure;
    case 78: return TypeRuntimeStructureStructure;
    case 79: return TypeStructureCompanion;
    case 80: return TypeReusableString;
    default: return TypeInteger;
  }
}

void InitLibraryTables() {
  gTables.libraries.clear();
  JsLibraries().clear();
  gLoaded = LoadedFileNames{};
  // A second call (a fuzzer's next input) frees the old tables; the table's elements are the
  // list's own records.
  if (gTables.commands) {
    // The elements must go before the list head that leads to them. The table is then freed alone,
    // as it owns no elements.
    ListClear(gTables.commands);
    HeapFree(HeapSelector::Permanent, gTables.commands);
  }
  if (gTables.table) HeapFree(HeapSelector::Permanent, gTables.table);
  gTables.commands = NewSymbolList(sizeof(LibraryCommand), HeapSelector::Permanent);
  gTables.table = NewSymbolTable(sizeof(LibraryCommand), HeapSelector::Permanent);
  gTables.builtin = LibraryRecord{};

  struct CompileTimeFunction {
    const char* name;
    int parameters;
    const char* help;
  };
  static const CompileTimeFunction kFunctions[] = {
      {"Bool", 1, "(Expression) - Test the expression and return #True or #False."},
      {"Defined", 2, "(Name, Type) - Returns 1 if the object is defined, or 0 if not."},
      {"OffsetOf", 2, "(Structure\\Field) - Returns the offset of the specified structure field."},
      {"SizeOf", 1, "(Structure) - Returns the size of the given structure."},
      {"TypeOf", 1, "(Object) - Returns the type of the given object."},
      {"Subsystem", 1, "(Name) - Check if a subsystem is in use."},
  };
  // Entered in table order at the end, so Subsystem stays behind TypeOf.
  for (const CompileTimeFunction& f : kFunctions) {
    // Moving the cursor to the end makes each new record append, which keeps the order of the
    // array above.
    gTables.commands->current = gTables.commands->last;
    LibraryCommand* command = NewCommandAfterCursor();
    command->name = f.name;
    command->help = f.help;
    // A count of -1 means uncounted: UseLibraryCommand raises only counts from 0 up, and
    // ResetLibraryUseMarks clears only positive ones, so the value stays.
    command->useCount = -1;
    command->library = &gTables.builtin;
    command->parameterCount = f.parameters;
    command->internalFlags = CmdCompileTime;
    command->parameterTypes = gTables.noTypes;
    // Eight bytes per parameter, so Defined with 2 parameters gets 16. The shared noTypes array
    // has two entries, so a function with more parameters needs a longer one.
    command->argumentSize = static_cast<std::uint16_t>(8 * f.parameters);
    TableLinkElement(gTables.table, command);
  }
  ListResetWalk(gTables.commands);
  InstallCommandCallHooks();
  SetStatementHandler("DisableQuorLibrary", DisableLibraryStatement);
}

// Inserts one record, continuing the sorted search from the list's cursor (the previous
// record of the same library), so that a sorted file loads in linear time.
LibraryCommand* ReadLibraryCommand(LibraryRecord& library, const tw::lib::LibraryCommandRecord& record) {
  // The walk goes forward only. With Bool and Defined in the list and the cursor before the first
  // element, "Abs" stops at Bool and goes to the front; a following "Chr" starts behind Abs,
  // passes Bool, stops at Defined and lands between them.
  SymbolList* list = gTables.commands;
  ListElement* before = list->current;  // insert after this one (none: at the front)
  ListElement* at = before ? before->next : list->first;
  LibraryCommand* clash = nullptr;
  while (at) {
    const int c = tw::lib::compareFoldedNames(static_cast<LibraryCommand*>(at)->name, record.name);
    if (c > 0) break;
    before = at;
    at = at->next;
    if (c == 0) {
      clash = static_cast<LibraryCommand*>(before);
      break;
    }
  }
  // A duplicate sets the error but is still inserted, right behind the command it clashes with.
  // The loading loop sees the error and stops before the next record.
  if (clash)
    SetCompileErrorTexts(MsgDuplicatedCommand, {record.name, library.name, clash->library->name});
  list->current = before;
  LibraryCommand* command = NewCommandAfterCursor();
  command->name = record.name.data();  // NUL-terminated in the file image
  command->help = record.help.data();
  command->library = &library;
  command->parameterCount = record.paramCount;
  command->fileFlags = record.flags;
  // A negative count leaves parameterTypes null and argumentSize 0 from the zeroing. Otherwise the
  // type bytes are translated in place inside the library's own image, and the command points at
  // them there, so the image must live as long as the command. Three type bytes give an argument
  // size of 24.
  if (record.paramCount >= 0) {
    auto* types = reinterpret_cast<std::uint8_t*>(const_cast<char*>(record.paramBytes.data()));
    for (std::size_t i = 0; i < record.paramBytes.size(); ++i) types[i] = TranslateLibraryTypeByte(types[i]);
    command->parameterTypes = types;
    command->argumentSize = static_cast<std::uint16_t>(8 * record.paramBytes.size());
  }
  // CmdEnd is tested first, so a record carrying both flags becomes the end command only. Neither
  // kind is counted.
  if (record.flags & CmdEnd) {
    library.endCommand = command;
    command->useCount = -1;
  } else if (record.flags & CmdInit) {
    library.initCommand = command;
    command->useCount = -1;
  }
  if (library.isDebuggerFunctions) command->internalFlags |= CmdDebuggerFunction;
  TableLinkElement(gTables.table, command);
  return command;
}

// A file that can't be read is reported by its name without the folder and with no reason.
void ReadLibraryFile(const std::string& path) {
  std::string bytes;
  if (!os::readFile(path, bytes)) {
    RaiseLoadError(os::filePart(path), "");
    return;
  }
  ReadLibraryImage(os::filePart(path), std::move(bytes));
}

void ReadLibraryImage(const std::string& fileName, std::string bytes) {
  auto library = std::make_unique<LibraryRecord>();
  library->fileName = fileName;
  // The image moves into the record before it is parsed, because the parsed view and the command
  // names point into these bytes.
  library->bytes = std::move(bytes);
  std::string reason;
  switch (tw::lib::readLibraryFile(library->bytes, library->file, &reason)) {
    // A file that is no library is passed over without an error, so other files may lie in the
    // folder.
    case tw::lib::ReadStatus::NotALibrary: return;
    case tw::lib::ReadStatus::TooOld: SetCompileErrorText(MsgLibraryTooOld, fileName.c_str()); return;
    case tw::lib::ReadStatus::Corrupt: RaiseLoadError(fileName, reason); return;
    case tw::lib::ReadStatus::Ok: break;
  }
  const tw::lib::LibraryFileView& file = library->file;
  // Every command calls into the library's JavaScript: a file cut behind its command records
  // would compile into calls of functions that are not there.
  if (!file.hasJavaScript && !file.commands.empty()) {
    RaiseLoadError(fileName, "no JavaScript for its commands");
    return;
  }
  // The JavaScript entry is built completely before anything is registered. If decoding fails, the
  // return drops both the entry and the record, and the tables are untouched.
  JsLibrary js;
  js.name = std::string(file.name);
  for (std::string_view n : file.neededLibraries) js.needed.emplace_back(n);
  for (std::string_view line : file.cordovaLines) js.pageFiles.emplace_back(line);
  if (file.hasJavaScript) {
    if (file.version == 3) {
      if (!DecodeLib3JavaScript(file.javaScript, file.flags, js.code, &reason)) {
        RaiseLoadError(fileName, reason);
        return;
      }
    } else {
      js.code = std::string(file.javaScript);
    }
  }
  if (file.hasDebugJavaScript) js.debuggerCode = std::string(file.debugJavaScript);

  library->name = file.name.data();
  library->version = file.version;
  library->libraryType = file.libraryType;
  library->objectType = file.objectType;
  library->isDebuggerFunctions = SameNameNoCase(file.name, "debuggerfunctions");
  // The index is taken before the push, so it is the position the new entry gets.
  library->jsIndex = static_cast<int>(JsLibraries().size());
  JsLibraries().push_back(std::move(js));
  // The reference is taken before the move, which leaves the pointer empty; the record itself
  // stays where it is.
  LibraryRecord& record = *library;
  gTables.libraries.push_back(std::move(library));

  // The sorted search must start at the front for each library, not where the previous one ended.
  ListResetWalk(gTables.commands);
  for (const tw::lib::LibraryCommandRecord& command : record.file.commands) {
    if (CompileErrorIsSet()) break;
    ++record.commandCount;
    ReadLibraryCommand(record, command);
  }
  ListResetWalk(gTables.commands);
  // The output side gets the init command's name and whether it is asynchronous, known only once
  // the records have been read.
  if (record.initCommand) {
    JsLibrary& entry = JsLibraries()[record.jsIndex];
    entry.initCommand = record.initCommand->name;
    entry.initAsync = (record.initCommand->fileFlags & CmdAsync) != 0;
  }
}

// Also makes libraries switched off by DisableLibrary findable again. Commands stay loaded.
void ResetLibraryUseMarks() {
  for (auto& library : gTables.libraries) {
    library->setUsed(false);
    library->disabled = false;
  }
  if (!gTables.commands) return;
  for (ListElement* e = gTables.commands->first; e; e = e->next) {
    auto* command = static_cast<LibraryCommand*>(e);
    if (command->useCount > 0) command->useCount = 0;
  }
}

// A name written with a module prefix never matches a library command. Hidden commands and those
// of disabled libraries are skipped, and the search goes on to the next entry of the same name.
LibraryCommand* FindLibraryCommand(const char* name, bool modulePrefix) {
  if (modulePrefix || !gTables.table) return nullptr;
  // The table may hold a clashing name twice after error 95; any visible one will do.
  for (TableElement* e = TableFind(gTables.table, name); e; e = TableFindAgain(gTables.table, e)) {
    auto* command = static_cast<LibraryCommand*>(e);
    if (Findable(command)) return command;
  }
  return nullptr;
}

// A probing call still raises the command's count but leaves its library unmarked.
void UseLibraryCommand(const char* name, bool modulePrefix, bool probing) {
  LibraryCommand* command = FindLibraryCommand(name, modulePrefix);
  if (!command) return;
  if (command->useCount >= 0) ++command->useCount;
  if (!probing) command->library->setUsed(true);
}

// Compares without regard to case and returns the first match, disabled libraries included, or
// null.
LibraryRecord* FindLibrary(std::string_view name) {
  for (auto& library : gTables.libraries)
    if (SameNameNoCase(std::string_view(library->name), name)) return library.get();
  return nullptr;
}

void MarkLibraryUsedByName(std::string_view name) {
  if (LibraryRecord* library = FindLibrary(name)) library->setUsed(true);
}

void DisableLibrary(std::string_view name) {
  if (LibraryRecord* library = FindLibrary(name)) library->disabled = true;
}

// The folder is relative to the home path. A folder that can't be listed is an error only when the
// caller passes a message number; MsgNone makes it optional.
void LoadLibraryDirectory(const std::string& folder, LoadKind kind, MessageNumber error) {
  std::string path = gState.paths.home + folder;
  std::vector<os::FolderEntry> entries;
  if (!os::listFolder(path, entries)) {
    if (error) SetCompileError(error);
    MarkChrCommand();
    return;
  }
  if (!path.empty() && path.back() != '/') path += '/';
  for (const os::FolderEntry& entry : entries) {
    if (entry.isFolder) continue;
    // Both resident exclusions come before the name is remembered, so an excluded file does not
    // count as loaded.
    if (kind == LoadKind::Resident && gState.settings.IGNORERESIDENT &&
        SameNameNoCase(entry.name, *gState.settings.IGNORERESIDENT))
      continue;
    // The installed copy of the resident being made again: the source defines it anew.
    if (kind == LoadKind::Resident && gState.settings.RESIDENT &&
        SameNameNoCase(entry.name, os::filePart(*gState.settings.RESIDENT)))
      continue;
    // The name is recorded before reading, so a file that fails to load is not tried again under
    // the same name.
    if (RememberLoadedFileName(NamesOf(kind), entry.name)) continue;
    switch (kind) {
      case LoadKind::Library: ReadLibraryFile(path + entry.name); break;
      case LoadKind::Import: ReadImportFile(path + entry.name); break;
      case LoadKind::Resident: ReadResidentFile(path + entry.name); break;
    }
  }
  MarkChrCommand();
}

// Returns false only in standby mode, at the first missing subsystem, after writing a
// tab-separated line and flushing it. Otherwise a missing subsystem sets an error and the loop
// goes on with the next name.
bool LoadSubsystems() {
  for (const std::string& name : gState.subsystemNames) {
    std::string folder = "subsystems/" + name + "/";
    if (!os::isFolder(gState.paths.home + folder)) {
      if (gState.settings.STANDBY) {
        WriteStandbyLine("ERROR\tSUBSYSTEM\t%s\n", name.c_str());
        FlushStandardOutput();
        return false;
      }
      SetCompileErrorText(MsgSubsystemMissing, name.c_str());
      continue;
    }
    PrintCompilerMessage("Loading '%s' subsystem\n", name.c_str());
    // Each of the four folders may be absent, as MsgNone is passed for all of them.
    LoadLibraryDirectory(folder + "libraries/", LoadKind::Library, MsgNone);
    LoadLibraryDirectory(folder + "libraries/userlibraries/", LoadKind::Library, MsgNone);
    LoadLibraryDirectory(folder + "libraries/javascript/", LoadKind::Import, MsgNone);
    LoadLibraryDirectory(folder + "residents/", LoadKind::Resident, MsgNone);
  }
  // Runs once, after the residents of all the subsystems have been read, rather than after each
  // one.
  ResolveResidentStructureLinks();
  return true;
}


}  // namespace tw::compiler
