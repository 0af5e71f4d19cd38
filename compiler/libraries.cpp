#include "libraries.h"

#include "messages.h"
#include "os/files.h"
#include "symbols.h"

namespace tw::compiler {

namespace {
LoadedFileNames gLoaded;

std::vector<std::string>& NamesOf(LoadKind kind) {
  switch (kind) {
    case LoadKind::Library: return gLoaded.libraries;
    case LoadKind::Import: return gLoaded.imports;
    default: return gLoaded.residents;
  }
}

bool SameNameNoCase(const std::string& a, const std::string& b) {
  return NamesEqual(a.c_str(), b.c_str());
}
}  // namespace

LoadedFileNames& LoadedFiles() { return gLoaded; }

int RememberLoadedFileName(std::vector<std::string>& names, const std::string& fileName) {
  for (const std::string& n : names)
    if (SameNameNoCase(n, fileName)) return 1;
  names.push_back(fileName);
  return 0;
}

void LoadLibraryDirectory(const std::string& folder, LoadKind kind, int error) {
  std::string path = gState.paths.home + folder;
  std::vector<os::FolderEntry> entries;
  if (!os::listFolder(path, entries)) {
    if (error) SetCompileError(error);
    return;
  }
  if (!path.empty() && path.back() != '/') path += '/';
  for (const os::FolderEntry& entry : entries) {
    if (entry.isFolder) continue;
    if (kind == LoadKind::Resident && gState.settings.IGNORERESIDENT &&
        SameNameNoCase(entry.name, *gState.settings.IGNORERESIDENT))
      continue;
    if (RememberLoadedFileName(NamesOf(kind), entry.name)) continue;
    switch (kind) {
      case LoadKind::Library: ReadLibraryFile(path + entry.name); break;
      case LoadKind::Import: ReadImportFile(path + entry.name); break;
      case LoadKind::Resident: ReadResidentFile(path + entry.name); break;
    }
  }
}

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
    LoadLibraryDirectory(folder + "libraries/", LoadKind::Library, 0);
    LoadLibraryDirectory(folder + "libraries/userlibraries/", LoadKind::Library, 0);
    LoadLibraryDirectory(folder + "libraries/javascript/", LoadKind::Import, 0);
    LoadLibraryDirectory(folder + "residents/", LoadKind::Resident, 0);
  }
  ResolveResidentStructureLinks();
  return true;
}

// The file formats come with their readers; until then a file is only remembered.
void ReadLibraryFile(const std::string&) {}
void ReadImportFile(const std::string&) {}
void ReadResidentFile(const std::string&) {}
void ResolveResidentStructureLinks() {}

}  // namespace tw::compiler
