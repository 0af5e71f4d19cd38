// Built with AddressSanitizer: loads every truncation and many byte flips of the staged
// library files through the compiler's loader (from memory: the file path is the same
// after the read, and thousands of files would only make the run slow). Any over-read aborts the run; a refused file
// must be an error that names it. Exit code 0 when every load behaved.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "driver.h"
#include "libraries.h"
#include "messages.h"
#include "os/files.h"
#include "output.h"
#include "state.h"

using namespace tw;
using namespace tw::compiler;

namespace {

int gFailures = 0;

void LoadOne(const std::string& name, const std::string& bytes) {
  InitLibraryTables();
  gState.error = ErrorState{};
  ReadLibraryImage(name, bytes);
  const int n = gState.error.number;
  if (n != 0 && n != 96 && n != 279) {
    std::fprintf(stderr, "%s: unexpected error %d: %s\n", name.c_str(), n, gState.error.message.c_str());
    ++gFailures;
  } else if (n != 0 && gState.error.message.find(name) == std::string::npos) {
    std::fprintf(stderr, "%s: the error does not name the file: %s\n", name.c_str(), gState.error.message.c_str());
    ++gFailures;
  }
  // Touch every text the loader kept, so that a view past the file shows up here.
  std::size_t sum = 0;
  for (ListElement* e = LibraryCommandList()->first; e; e = e->next) {
    const auto* c = static_cast<const LibraryCommand*>(e);
    sum += std::string(c->name).size() + std::string(c->help).size();
    for (int i = 0; i < c->parameterCount; ++i) sum += c->parameterTypes[i];
  }
  for (const JsLibrary& js : JsLibraries()) sum += js.code.size() + js.debuggerCode.size();
  if (sum == static_cast<std::size_t>(-1)) std::puts("");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: library_load_check <staged home>\n");
    return 2;
  }
  const std::string staged = std::string(argv[1]) + "/libraries/";
  InitCompilerTables();
  gState.streams.consoleIsTerminal = 0;

  std::vector<os::FolderEntry> entries;
  if (!os::listFolder(staged, entries)) return 2;
  std::mt19937 random(20261216);
  int files = 0;
  for (const os::FolderEntry& entry : entries) {
    if (entry.isFolder) continue;
    std::string good;
    if (!os::readFile(staged + entry.name, good) || good.empty()) continue;
    ++files;
    for (std::size_t n = 0; n < good.size(); ++n) LoadOne(entry.name, good.substr(0, n));
    for (int i = 0; i < 300; ++i) {
      std::string flipped = good;
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int k = 0; k < flips; ++k) flipped[random() % flipped.size()] ^= static_cast<char>(1 + random() % 255);
      LoadOne(entry.name, flipped);
    }
  }
  // The whole path once per file: a half file in the libraries folder of an installation.
  std::string home;
  if (!os::makeTempFolder("tw-load-check-", home)) return 2;
  home += "/";
  os::createFolderChain(home + "libraries");
  gState.paths.home = home;
  for (const os::FolderEntry& entry : entries) {
    std::string good;
    if (entry.isFolder || !os::readFile(staged + entry.name, good)) continue;
    InitLibraryTables();
    gState.error = ErrorState{};
    os::writeFileAtomic(home + "libraries/" + entry.name, good.substr(0, good.size() / 2));
    LoadLibraryDirectory("libraries/", LoadKind::Library, MsgBuiltinLibrariesMissing);
    if (gState.error.number != 96 || gState.error.message.find(entry.name) == std::string::npos) {
      std::fprintf(stderr, "%s cut in half: %s\n", entry.name.c_str(), gState.error.message.c_str());
      ++gFailures;
    }
    std::remove((home + "libraries/" + entry.name).c_str());
  }
  os::deleteFolder(home);
  if (files == 0) {
    std::fprintf(stderr, "no staged library files in %s\n", staged.c_str());
    return 1;
  }
  std::printf("%d library files checked, %d failures\n", files, gFailures);
  return gFailures ? 1 : 0;
}
