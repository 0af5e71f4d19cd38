// Loading the installation's library, import and resident folders.
#pragma once
#include <string>
#include <vector>

namespace tw::compiler {

enum class LoadKind { Library = 0, Import = 1, Resident = 2 };

// Reads every file of `folder` (below the home folder) as the given kind; raises `error`
// (when not 0) when the folder cannot be listed.
void LoadLibraryDirectory(const std::string& folder, LoadKind kind, int error);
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

// The readers of the three file kinds; they do nothing yet.
void ReadLibraryFile(const std::string& path);
void ReadImportFile(const std::string& path);
void ReadResidentFile(const std::string& path);
void ResolveResidentStructureLinks();

}  // namespace tw::compiler
