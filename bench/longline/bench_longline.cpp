// The staged IDE opening a source of one 50 MB line and typing one character at its end,
// driven by a step file, offscreen or (--xvfb) on a real X server with a window manager. The
// open is the time from the start to the main window, and to the editor's first paint; Ctrl+End
// the time between the steps around it; the character the time from its key to the editor's
// paint of it (time-keys). A run that fails, or whose editor does not end with the typed
// character, ends with exit code 1 and no figure.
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

int main(int argc, char** argv) {
  const bool xvfb = argc > 1 && std::string(argv[1]) == "--xvfb";
  std::string folder;
  if (!tw::os::makeTempFolder("tw-bench-longline-", folder)) return 1;
  folder += "/";
  const std::string source = folder + "line.tw";
  std::string line;
  while (line.size() < (std::size_t(50) << 20)) line += "a = a + 1 : ";
  if (!tw::os::writeFileAtomic(source, line)) return 1;
  tw::os::createFolderChain(folder + "config");
  ::mkdir((folder + "runtime").c_str(), 0700);
  const std::string steps = "wait-window 2 900000\nwrite-file " + folder + "T0 x\ntime-painted 900000 " + folder +
                            "painted\nwrite-file " + folder + "T1 x\nkey Ctrl+End\nwrite-file " + folder +
                            "T2 x\ntime-keys " + folder + "keys x\ndump-editor " + folder + "editor.txt\nanswer 7\nclose\n";
  if (!tw::os::writeFileAtomic(folder + "steps", steps)) return 1;

  const double start = Now();
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    if (!xvfb) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", (folder + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder + "runtime").c_str(), 1);
    setenv("TW_TEST_STEPS", (folder + "steps").c_str(), 1);
    const std::string log = folder + "ide.log";
    std::freopen(log.c_str(), "w", stdout);
    std::freopen(log.c_str(), "a", stderr);
    if (xvfb) {
      const std::string command = "openbox & sleep 1; exec " TW_HOME_DIR "/Tarnwick '" + source + "'";
      execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1600x1000x24", "sh", "-c", command.c_str(),
             static_cast<char*>(nullptr));
    }
    execl(TW_HOME_DIR "/Tarnwick", "Tarnwick", source.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  std::string dump;
  tw::os::readFile(folder + "editor.txt", dump);
  std::string painted, keys;
  tw::os::readFile(folder + "painted", painted);
  tw::os::readFile(folder + "keys", keys);
  const double t0 = Stamp(folder + "T0"), t1 = Stamp(folder + "T1"), t2 = Stamp(folder + "T2");
  double key = -1;
  int code = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || t0 < 0 || t1 < 0 || t2 < 0 || painted.empty() ||
      std::sscanf(keys.c_str(), "%d %lf", &code, &key) != 2 || code != 'x' ||
      dump.find("a = a + 1 : x") == std::string::npos) {
    std::printf("the run failed (see %s)\n", folder.c_str());
    return 1;
  }
  std::printf("one line of 50 MB (%s): window %.0f ms, painted %.0f ms, Ctrl+End %.0f ms, a character typed at its "
              "end until painted %.0f ms, peak %ld MB   goals: open <= 5000 ms, character <= 100 ms\n",
              xvfb ? "xvfb" : "offscreen", t0 - start, std::atof(painted.c_str()) - start, t2 - t1, key,
              usage.ru_maxrss / 1024);
  tw::os::deleteFolder(folder);
  return 0;
}
