// Library files and the command table; the loading of the installation's library, import
// and resident folders and of subsystems.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "messagelist.h"
#include "libmaker/library_file.h"
#include "symbols.h"

namespace tw::compiler {

enum class LoadKind { Library = 0, Import = 1, Resident = 2 };

// File flags of a command record, as the library file stores them.
enum CommandFileFlag : std::uint32_t {
  CmdAsync = 0x40,            // the call (and an init command's call) is awaited
  CmdDebuggerVariant = 0x100,  // with the debugger on, the "_DEBUG" function is called
  CmdInit = 0x200,
  CmdEnd = 0x400,
  CmdVariant = 0x2000,  // an argument-count variant of the command before it
  CmdDeprecated = 0x80000000u,
};

// The compiler's own marks on a command.
enum CommandInternalFlag : std::uint32_t {
  CmdChrFolding = 0x8,
  CmdDebuggerFunction = 0x200,  // of the library "debuggerfunctions"
  CmdCompileTime = 0x2000,
};

struct LibraryRecord;

// Element of the command list (sorted by folded name) and of the command table at once.
// Texts and parameter types point into the library's file image.
struct LibraryCommand : TableElement {
  const char* help;
  std::int32_t useCount;  // -1: init and end commands and compile-time functions
  LibraryRecord* library;
  std::int32_t parameterCount;  // negative: no parameter block
  std::uint32_t fileFlags;
  std::uint32_t internalFlags;
  const std::uint8_t* parameterTypes;  // compiler type codes, max(parameterCount, 0) of them
  std::uint16_t argumentSize;          // 8 per parameter
  std::uint16_t callMark;              // used by the call compiler during a compilation
};

struct LibraryRecord {
  std::string fileName;  // the name part of the path it was read from
  std::string bytes;     // the file image; the view's texts point into it
  tw::lib::LibraryFileView file;
  const char* name = "";
  int version = 0;
  int commandCount = 0;
  LibraryCommand* initCommand = nullptr;
  LibraryCommand* endCommand = nullptr;
  int libraryType = 0;
  int objectType = 0;
  bool isDebuggerFunctions = false;
  bool disabled = false;
  // Index into JsLibraries(), where the used mark, the code and the page files live for the
  // file writer; -1 for the compiler's built-in record.
  int jsIndex = -1;

  bool used() const;
  void setUsed(bool value);
};

// Reads every file of `folder` (below the home folder) as the given kind; raises `error`
// (when not 0) when the folder cannot be listed.
void LoadLibraryDirectory(const std::string& folder, LoadKind kind, MessageNumber error);
// The folders of every subsystem named with /SUBSYSTEM; false (standby) when one is missing
// and the process must end.
bool LoadSubsystems();
// 1 when the list already holds the name (case-insensitively); else remembers it, 0.
int RememberLoadedFileName(std::vector<std::string>& names, const std::string& fileName);

struct LoadedFileNames {
  std::vector<std::string> libraries;
  std::vector<std::string> imports;
  std::vector<std::string> residents;
};
LoadedFileNames& LoadedFiles();

// Empties every library table (and the loaded-name lists) and enters the compile-time
// functions; runs at start-up, and again frees what an earlier call made.
void InitLibraryTables();
// Error 96 with the file name part, and the reason for a damaged file when there is one.
void RaiseLoadError(const std::string& fileName, const std::string& reason);
// One library file into a new record. A file without the magic is skipped silently; an
// unreadable, too old, truncated or corrupt one is an error that names the file.
void ReadLibraryFile(const std::string& path);
// The same for a file image already read; `fileName` names it in messages.
void ReadLibraryImage(const std::string& fileName, std::string bytes);
// One command record into the command list and table, the search continuing from the
// list's cursor; error 95 when another library defines the name.
LibraryCommand* ReadLibraryCommand(LibraryRecord& library, const tw::lib::LibraryCommandRecord& record);
void ReadImportFile(const std::string& path);
void ReadResidentFile(const std::string& path);
void ResolveResidentStructureLinks();

// The file's type byte as a compiler type code.
std::uint8_t TranslateLibraryTypeByte(std::uint8_t fileByte);

// Per compilation: used and disabled marks cleared, positive use counts back to 0.
void ResetLibraryUseMarks();
// None with a module prefix, for unknown names, disabled libraries, and init, end and
// variant records.
LibraryCommand* FindLibraryCommand(const char* name, bool modulePrefix = false);
// Counts a use and (unless only probing) marks the command's library used.
void UseLibraryCommand(const char* name, bool modulePrefix = false, bool probing = false);
void MarkLibraryUsedByName(std::string_view name);
void DisableLibrary(std::string_view name);
LibraryRecord* FindLibrary(std::string_view name);

// The libraries in load order, and the command list in name order.
const std::vector<std::unique_ptr<LibraryRecord>>& LoadedLibraries();
SymbolList* LibraryCommandList();

}  // namespace tw::compiler
