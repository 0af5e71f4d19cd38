// The staged IDE, offscreen, opening a source of one 50 MB line and typing one character at
// its end, driven by a step file. The open is the time from the start to the first step; the
// character the time between the steps before and after it (each step writes a marker file).
// A run that fails, or whose editor does not end with the typed character, ends with exit
// code 1 and no figure.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "os/files.h"
#include "timing.h"

namespace {

double Stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return double(st.st_mtim.tv_sec) * 1e3 + double(st.st_mtim.tv_nsec) / 1e6;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace

int main() {
  std::string folder;
  if (!tw::os::makeTempFolder("tw-bench-longline-", folder)) return 1;
  folder += "/";
  const std::string source = folder + "line.tw";
  std::string line;
  while (line.size() < (std::size_t(50) << 20)) line += "a = a + 1 : ";
  if (!tw::os::writeFileAtomic(source, line)) return 1;
  tw::os::createFolderChain(folder + "config");
  ::mkdir((folder + "runtime").c_str(), 0700);
  const std::string steps = "wait-window 2 900000\nwrite-file " + folder + "T0 x\nkey Ctrl+End\nwrite-file " + folder +
                            "T1 x\ntext x\nwrite-file " + folder + "T2 x\ndump-editor " + folder +
                            "editor.txt\nanswer 7\nclose\n";
  if (!tw::os::writeFileAtomic(folder + "steps", steps)) return 1;

  const double start = Now();
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder + "runtime").c_str(), 1);
    setenv("TW_TEST_STEPS", (folder + "steps").c_str(), 1);
    const std::string log = folder + "ide.log";
    std::freopen(log.c_str(), "w", stdout);
    std::freopen(log.c_str(), "a", stderr);
    execl(TW_HOME_DIR "/Tarnwick", "Tarnwick", source.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  std::string dump;
  tw::os::readFile(folder + "editor.txt", dump);
  const double t0 = Stamp(folder + "T0"), t1 = Stamp(folder + "T1"), t2 = Stamp(folder + "T2");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || t0 < 0 || t1 < 0 || t2 < 0 ||
      dump.find("a = a + 1 : x") == std::string::npos) {
    std::printf("the run failed (see %s)\n", folder.c_str());
    return 1;
  }
  std::printf("one line of 50 MB: open %.0f ms, Ctrl+End %.0f ms, a character typed at its end %.0f ms, "
              "peak %ld MB\n",
              t0 - start, t1 - t0, t2 - t1, usage.ru_maxrss / 1024);
  tw::os::deleteFolder(folder);
  return 0;
}
