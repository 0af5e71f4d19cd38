// JavaScript functions imported by the subsystems' import files and by Import blocks.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::compiler {

struct ProcedureInfo;

struct ImportLibrary {
  std::string name;
  bool used = false;
};

struct ImportCommand {
  std::string name;
  std::string parameterText;
  int useCount = 0;
  ImportLibrary* library = nullptr;
  ProcedureInfo* info = nullptr;  // the form the call compiler uses; holds the JavaScript name
  int stringParameters = 0;
  int stringPointerParameters = 0;
  std::uint16_t argumentSize = 0;
};

// The import table entry of that name (the one read last), counting a use; null when none.
ImportCommand* UseImportCommand(std::string_view name);
const ImportCommand* FindImportCommand(std::string_view name);
// Per compilation: use counts and library marks cleared, no Import file names.
void InitImportState();
// The file names given by Import statements, in order.
const std::vector<std::string>& ImportFileStrings();

// Reads an import file image; `path` names it in messages. Files of another kind are
// skipped; a truncated or corrupt one is an error that names it.
void ReadImportImage(const std::string& path, const std::string& bytes);
void ClearImports();

}  // namespace tw::compiler
