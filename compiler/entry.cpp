#include "entry.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "commandline.h"
#include "driver.h"
#include "libraries.h"
#include "memory.h"
#include "messages.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "os/system.h"
#include "phases.h"

namespace tw::compiler {

std::string HomeFolderOf(const std::string& executable) {
  std::string folder = os::withoutTrailingSeparator(os::pathPart(executable));
  return os::pathPart(folder);
}

void SetChildEnvironment() {
  const std::string& home = gState.paths.home;
  const std::string android = home + "android";
  const std::string sdk = android + "/android/sdk";
  os::setEnv("TARNWICK_HOME", home);
  os::setEnv("ANDROID_HOME", sdk);

  const TextSetting& jdk = gState.settings.JDK;
  std::vector<std::string> entries;
  if (jdk) entries.push_back(*jdk + "/bin");
  for (const char* sub : {"/nodejs", "/gradle/bin", "/apache-ant/bin"}) entries.push_back(android + sub);
  for (const char* sub : {"/tools", "/platform-tools", "/cmdline-tools/latest/bin"}) entries.push_back(sdk + sub);
  // Relative or missing folders on PATH would let a child find programs by accident (the
  // inherited ones too: an empty or "." entry is the child's current folder).
  if (auto old = os::getEnv("PATH")) {
    std::size_t start = 0;
    for (std::size_t end; start <= old->size(); start = end + 1) {
      end = old->find(':', start);
      if (end == std::string::npos) end = old->size();
      entries.push_back(old->substr(start, end - start));
    }
  }
  std::string path;
  for (const std::string& e : entries) {
    if (!os::isAbsolutePath(e) || !os::isFolder(e)) continue;
    if (!path.empty()) path += ':';
    path += e;
  }
  // Without any PATH before and nothing to add, the variable stays unset.
  if (!path.empty() || os::getEnv("PATH")) os::setEnv("PATH", path);

  if (jdk) os::setEnv("JAVA_HOME", *jdk);
  else os::unsetEnv("JAVA_HOME");
}

int CompilerMain(int argc, const char* const* argv) {
  CompilerSettings& s = gState.settings;
  // Standard containers report a refused allocation the same way as the heaps.
  std::set_new_handler([] { OutOfMemory(0); });
  InitCompilerTables();

  // The IDE creates a lock of the same name; the compiler never holds it.
  static os::NamedLock running("Tarnwick_Running");

  gState.paths.home = HomeFolderOf(os::executablePath());
  if (!ParseCompilerCommandLine(argc, argv)) return 1;

  if (s.STANDBY) {
    WriteStandbyLine("STARTING\t4.00\t%s\n", kCompilerBanner);
    FlushStandardOutput();
  }
  SetChildEnvironment();
  // A compiler that was killed left its work folder (the app project included) behind.
  os::removeStaleOwnedTempFolders(kWorkFolderPrefix);
  PrintCompilerMessage("\n******************************************\n");
  PrintCompilerMessage("%s\n", kCompilerBanner);
  PrintCompilerMessage("******************************************\n\n");

  gState.paths.compilerFolder = gState.paths.home + "compilers/";
  gState.line.currentLine = -1;

  if (!LoadSubsystems()) return 1;
  LoadLibraryDirectory("residents/", LoadKind::Resident, MsgNoResidents);
  ResolveResidentStructureLinks();

  if (!s.STANDBY && s.SOURCE) {
    PrintCompilerMessage("Compiling '%s'\n", s.SOURCE->c_str());
    gState.paths.sourceFolder = os::withTrailingSeparator(os::currentDirectory());
    ReadMainSource(*s.SOURCE);
  }

  PrintCompilerMessage("Loading libraries...\n");
  LoadLibraryDirectory("libraries/", LoadKind::Library, MsgBuiltinLibrariesMissing);
  LoadLibraryDirectory("libraries/userlibraries/", LoadKind::Library, MsgBuiltinLibrariesMissing);

  if (CompileErrorIsSet()) {
    ReportCompileResult();
    return 1;
  }
  if (s.CREATETESTFILE) return WriteTestSource(*s.CREATETESTFILE) ? 0 : 1;
  if (s.STANDBY) return RunStandbyLoop();

  CompileProgram();
  // The process ends here: the system takes the tables back faster than freeing them would.
  FlushStandardOutput();
  std::fflush(nullptr);
  std::_Exit(CompileErrorIsSet() ? 1 : 0);
}

}  // namespace tw::compiler
