// The staged IDE given sources it cannot edit at a person's pace, driven by a step file,
// offscreen or (--xvfb) on a real X server with a window manager:
// - a source of one 50 MB line: the start until the window is up with the refusal answered
//   (goal 5 s), then a character typed into the new source until painted (the window answers);
// - a source whose one line is as long as the refusal's message says the editor takes (or
//   --line=BYTES, not more): the
//   open until the window is up and until the editor's first paint (goal 5 s), Ctrl+End, and a
//   character typed at its end until painted (goal 100 ms);
// - a 200 MB source of short lines: refused with its message (goal 8 s, peak 1.2 GB).
// A run that fails, a message that is not the refusal, or an editor that does not end with the
// typed character ends the benchmark with exit code 1 and no figure.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/files.h"
#include "timing.h"

namespace {

using tw::bench::Fail;

double Stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) Fail("the run wrote no " + path);
  return double(st.st_mtim.tv_sec) * 1e3 + double(st.st_mtim.tv_nsec) / 1e6;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

const char* const kTyped = "xxxxx";

struct Run {
  std::string folder;  // ends in "/"
  double start = 0;    // ms since 1970
  long peakMb = 0;
  std::string read(const std::string& name) const {
    std::string text;
    tw::os::readFile(folder + name, text);
    return text;
  }
  // The median of the typed characters' times, each until painted.
  double keyMs() const {
    std::vector<double> times;
    const std::string text = read("keys");
    int code = 0;
    double ms = 0;
    for (const char* at = text.c_str(); std::sscanf(at, "%d %lf", &code, &ms) == 2 && code == 'x';) {
      times.push_back(ms);
      at = std::strchr(at, '\n');
      if (!at) break;
      ++at;
    }
    if (times.size() != std::strlen(kTyped)) Fail("not every key was timed in " + folder);
    return tw::bench::Median(times);
  }
};

// The staged IDE opening `source` from its command line with `steps` ("@" stands for the run's folder).
Run RunIde(const std::string& base, const std::string& name, const std::string& source, std::string steps, bool xvfb) {
  Run run;
  run.folder = base + name + "/";
  tw::os::createFolderChain(run.folder + "config");
  ::mkdir((run.folder + "runtime").c_str(), 0700);
  for (std::size_t at; (at = steps.find('@')) != std::string::npos;) steps.replace(at, 1, run.folder);
  if (!tw::os::writeFileAtomic(run.folder + "steps", steps)) Fail("cannot write the steps");
  std::fflush(stdout);
  run.start = Now();
  const pid_t pid = fork();
  if (pid < 0) Fail("cannot start the IDE");
  if (pid == 0) {
    if (!xvfb) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", (run.folder + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (run.folder + "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (run.folder + "runtime").c_str(), 1);
    setenv("TW_TEST_STEPS", (run.folder + "steps").c_str(), 1);
    const std::string log = run.folder + "ide.log";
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
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail("the run failed (see " + run.folder + ")");
  run.peakMb = usage.ru_maxrss / 1024;
  return run;
}

// After a refusal the window is up and answers: a character typed into the new source.
const char* const kRefusedSteps =
    "answer 1 @answers\nwait-window 2 900000\nwrite-file @T0 x\ntime-keys @keys xxxxx\ndump-editor @editor.txt\n"
    "answer 7\nclose\n";

void CheckRefused(const Run& run, const std::string& expected) {
  const std::string answers = run.read("answers"), editor = run.read("editor.txt");
  if (answers.find(expected) == std::string::npos) Fail("no refusal \"" + expected + "\" in " + run.folder + "answers");
  if (editor.rfind("tab 1 of 1 \"<New>", 0) != 0 || editor.find("\ntext \"xxxxx\"\n") == std::string::npos)
    Fail("the refused file left a tab, or the key did not arrive (see " + run.folder + "editor.txt)");
}

}  // namespace

int main(int argc, char** argv) {
  bool xvfb = false;
  std::size_t measured = 0;  // the accepted line's length; 0: the bound
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--xvfb") xvfb = true;
    else if (a.rfind("--line=", 0) == 0) measured = std::strtoull(a.c_str() + 7, nullptr, 10);
    else Fail("usage: bench_longline [--xvfb] [--line=BYTES]");
  }
  std::string base;
  if (!tw::os::makeTempFolder("tw-bench-longline-", base)) Fail("no temporary folder");
  base += "/";
  const char* display = xvfb ? "xvfb" : "offscreen";

  // One line of 50 MB.
  const std::string piece = "a = a + 1 : ";
  std::string line;
  while (line.size() < (std::size_t(50) << 20)) line += piece;
  if (!tw::os::writeFileAtomic(base + "line.tw", line)) Fail("cannot write the source");
  const Run refused = RunIde(base, "refused", base + "line.tw", kRefusedSteps, xvfb);
  const std::string said = "its line 1 holds " + std::to_string(line.size()) + " bytes, more than the ";
  CheckRefused(refused, said);
  const std::string answers = refused.read("answers");
  const std::size_t bound = std::strtoull(answers.c_str() + answers.find(said) + said.size(), nullptr, 10);
  if (bound < 1024) Fail("the refusal names no bound");
  if (measured > bound) Fail("a line of " + std::to_string(measured) + " bytes is refused");
  if (!measured) measured = bound;
  std::printf("one line of 50 MB (%s): refused, window up %.0f ms, then a character typed until painted (median of 5) %.1f ms, "
              "peak %ld MB   goal: <= 5000 ms\n",
              display, Stamp(refused.folder + "T0") - refused.start, refused.keyMs(), refused.peakMb);

  // One line as long as the editor takes.
  line.resize(measured);
  if (!tw::os::writeFileAtomic(base + "bound.tw", line)) Fail("cannot write the source");
  const Run at = RunIde(base, "bound", base + "bound.tw",
                        "wait-window 2 900000\nwrite-file @T0 x\ntime-painted 900000 @painted\nwrite-file @T1 x\n"
                        "key Ctrl+End\nwrite-file @T2 x\ntime-keys @keys xxxxx\ndump-editor @editor.txt\nanswer 7\nclose\n",
                        xvfb);
  const std::string painted = at.read("painted");
  if (painted.empty() || at.read("editor.txt").find(line.substr(measured - 40) + kTyped) == std::string::npos)
    Fail("the line at the bound did not open or did not take the key (see " + at.folder + ")");
  std::printf("one line of %zu bytes (%s): window %.0f ms, painted %.0f ms, Ctrl+End %.0f ms, a character typed at its "
              "end until painted (median of 5) %.1f ms, peak %ld MB   goals: open <= 5000 ms, character <= 100 ms\n",
              measured, display, Stamp(at.folder + "T0") - at.start, std::atof(painted.c_str()) - at.start,
              Stamp(at.folder + "T2") - Stamp(at.folder + "T1"), at.keyMs(), at.peakMb);

  // 200 MB of short lines.
  {
    std::string source;
    source.reserve((std::size_t(200) << 20) + 64);
    for (int i = 0; source.size() < (std::size_t(200) << 20); ++i)
      source += "Procedure P" + std::to_string(i) + "(a.i)\n  Debug a + 1\nEndProcedure\n\n";
    source.resize(std::size_t(200) << 20);
    if (!tw::os::writeFileAtomic(base + "large.tw", source)) Fail("cannot write the source");
  }
  const Run large = RunIde(base, "large", base + "large.tw", kRefusedSteps, xvfb);
  CheckRefused(large, "(200 MB, more than the ");
  std::printf("a source of 200 MB in short lines (%s): refused, window up %.0f ms, then a character typed until painted (median of 5) "
              "%.1f ms, peak %ld MB   goals: <= 8000 ms, <= 1200 MB\n",
              display, Stamp(large.folder + "T0") - large.start, large.keyMs(), large.peakMb);
  tw::os::deleteFolder(base);
  return 0;
}
