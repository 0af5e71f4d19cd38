// Find in files over a seeded tree of 2,000 files in 40 folders three deep (1 to 64 KB each,
// mostly .tw, LF and CR LF, some with a byte-order mark, 20 binary): a rare word (about ten
// hit lines) and a common one (about 20,000), each with and without case. Timed per case:
// `grep_dump --recurse` and `LC_ALL=C grep -rn -F` (with -i when case is off), interleaved,
// best of the rounds on a warm cache; and the staged Tarnwick (offscreen) running the search
// from its window as a person does (Return in the search window until "Search finished"
// shows in the results window), best of the rounds in one IDE run. Printed: times, ratios to
// grep and the hit lines of each side over the text files, which must agree. A failed run or
// disagreeing counts end the benchmark with exit code 1 and no figure.
//
//   bench_findinfiles [--rounds N]
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/process.h"
#include "timing.h"

namespace os = tw::os;

namespace {

constexpr const char* kRare = "Quagmire";
constexpr const char* kCommon = "counter";

// Writes the tree; the rare word on ten lines, the common one on about one line in a hundred,
// half of them in upper case.
bool MakeTree(const std::string& root) {
  std::mt19937 rng(52);
  const char* words[] = {"If",  "EndIf", "Debug", "x",      "=",  "+",    "Procedure", "EndProcedure",
                         "For", "Next",  "value", "result", "(",  ")",    "\"text\"",  "; note"};
  std::vector<std::string> folders;
  for (int a = 0; a < 4; ++a) {
    const std::string fa = root + "/d" + std::to_string(a);
    folders.push_back(fa);
    for (int b = 0; b < 3; ++b) {
      const std::string fb = fa + "/e" + std::to_string(b);
      folders.push_back(fb);
      for (int c = 0; c < 2; ++c) folders.push_back(fb + "/f" + std::to_string(c));
    }
  }
  for (const auto& f : folders)
    if (!os::createFolderChain(f)) return false;
  int rareLeft = 10;
  for (int i = 0; i < 2000; ++i) {
    const std::string& folder = folders[std::size_t(i) % folders.size()];
    const bool binary = i % 100 == 7;
    const bool crlf = i % 3 == 0;
    const std::string name = folder + "/s" + std::to_string(i) + (binary ? ".bin" : i % 10 == 9 ? ".twi" : ".tw");
    const std::size_t size = 1024 + rng() % (63 * 1024);
    std::string text = i % 25 == 0 ? "\xEF\xBB\xBF" : "";
    if (binary) text += std::string(16, '\0') + "\x01\x02\x03";
    while (text.size() < size) {
      std::string line = "  ";
      const int n = 3 + int(rng() % 8);
      for (int w = 0; w < n; ++w) {
        line += words[rng() % std::size(words)];
        line += ' ';
      }
      if (rng() % 100 == 0) line += rng() % 2 ? "Counter " : "counter ";
      if (rareLeft > 0 && i % 199 == 3 && rng() % 50 == 0) line += kRare, --rareLeft;
      if (binary && rng() % 40 == 0) line += '\x05';
      text += line + (crlf ? "\r\n" : "\n");
    }
    if (!os::writeFileAtomic(name, text)) return false;
  }
  return true;
}

// Runs a program with its output in a file; the wall time in ms, -1 when it failed.
double Run(const std::vector<std::string>& argv, const std::string& output, int okCodes) {
  const auto start = tw::bench::Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) _exit(126);
    dup2(fd, 1);
    // grep names each binary file that matches on its error output.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    setenv("LC_ALL", "C", 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  const double ms = tw::bench::MillisecondsSince(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) > okCodes) return -1;
  return ms;
}

// Hit lines of text files: "path:line:..." of grep, "path: line - ..." of the results; binary
// matches and information lines are left out.
long CountGrepLines(const std::string& file) {
  std::string text;
  if (!os::readFile(file, text)) return -1;
  long n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.starts_with("Binary file ") && !line.starts_with("grep: ")) ++n;
  return n;
}

long CountOurLines(const std::string& file) {
  std::string text;
  if (!os::readFile(file, text)) return -1;
  long n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.starts_with(";") && line.find(": Binary file (") == std::string::npos) ++n;
  return n;
}

struct Case {
  const char* word;
  bool caseSensitive;
  std::vector<double> ours, grep, window;
  long ourLines = -1, grepLines = -1, windowLines = -1;
};

// One IDE run: the search window filled once, then the rounds of Return, each timed until
// the results say the search finished, the list cleared between them.
bool WindowRuns(const std::string& folder, const std::string& root, Case& c, int rounds) {
  const std::string config = folder + "/config-" + c.word + (c.caseSensitive ? "-case" : "");
  if (!os::createFolderChain(config + "/tarnwick") || !os::createFolderChain(config + "/runtime")) return false;
  chmod((config + "/runtime").c_str(), 0700);
  const std::string prefs = "[GrepWindow]\r\nCaseSensitive = " + std::string(c.caseSensitive ? "1" : "0") +
                            "\r\nRecurse = 1\r\nExtensionHistory_1 = *\r\n";
  if (!os::writeFileAtomic(config + "/tarnwick/Tarnwick.prefs", prefs)) return false;
  const std::string times = config + "/times.txt", dump = config + "/results.txt";
  std::string steps = "wait-window 2\nactivate\nkey Ctrl+Shift+F\nwait-window 12\ntext-to 12 " + std::string(c.word) +
                      "\nfocus 12 587\ntext-to 12 " + root + "\n";
  for (int r = 0; r < rounds; ++r) {
    if (r > 0) steps += "gadget 13 601 0\n";
    steps += "key-to 12 Return\ntime-text 13 120000 " + times + " Search finished\n";
  }
  steps += "dump 13 " + dump + "\nclose\n";
  if (!os::writeFileAtomic(config + "/steps.txt", steps)) return false;
  os::ProcessOptions o;
  o.program = TW_HOME_DIR "/Tarnwick";
  o.arguments = {"/NOEXT"};
  o.setEnvironment = {{"XDG_CONFIG_HOME", config},        {"XDG_DATA_HOME", config},
                      {"XDG_RUNTIME_DIR", config + "/runtime"}, {"TW_TEST_STEPS", config + "/steps.txt"},
                      {"QT_QPA_PLATFORM", "offscreen"}};
  o.timeoutMs = 600000;
  const os::ProcessResult r = os::runProcess(o);
  if (!r.ok()) {
    std::printf("bench_findinfiles: the IDE run failed: %s\n", r.output.c_str());
    return false;
  }
  std::string text;
  if (!os::readFile(times, text)) return false;
  std::istringstream in(text);
  for (double ms; in >> ms;) c.window.push_back(ms);
  // The list's item lines of the last round: "gadget 599 item <i> 0 "<text>"".
  {
    std::string d;
    if (!os::readFile(dump, d)) return false;
    long n = 0;
    std::istringstream lines(d);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t q = line.find(" item ");
      if (line.find("gadget 599") == std::string::npos || q == std::string::npos) continue;
      const std::size_t open = line.find('"', q);
      if (open == std::string::npos) continue;
      const std::string item = line.substr(open + 1);
      if (!item.starts_with("; ") && item.find(": Binary file (") == std::string::npos) ++n;
    }
    c.windowLines = n;
  }
  return int(c.window.size()) == rounds;
}

double Best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
  std::string folder;
  if (!os::makeTempFolder("tw-bench-grep-", folder)) return 1;
  const std::string root = folder + "/tree";
  if (!MakeTree(root)) {
    std::printf("bench_findinfiles: cannot write the tree in %s\n", folder.c_str());
    return 1;
  }
  std::vector<Case> cases = {{kRare, false, {}, {}, {}}, {kRare, true, {}, {}, {}},
                             {kCommon, false, {}, {}, {}}, {kCommon, true, {}, {}, {}}};
  const std::string out = folder + "/out.txt";
  bool ok = true;
  // One warm-up pass brings the tree into the cache.
  ok = Run({"grep", "-rn", "-F", "x", root}, out, 1) >= 0;
  for (int r = 0; r < rounds && ok; ++r) {
    for (Case& c : cases) {
      std::vector<std::string> ours = {TW_GREP_DUMP, c.word, root, "--recurse"};
      std::vector<std::string> grep = {"grep", "-rn", "-F"};
      if (c.caseSensitive) ours.push_back("--case");
      else grep.push_back("-i");
      grep.push_back(c.word);
      grep.push_back(root);
      const double a = Run(ours, out, 0);
      const long ourLines = CountOurLines(out);
      const double b = Run(grep, out, 1);
      const long grepLines = CountGrepLines(out);
      if (a < 0 || b < 0) {
        std::printf("bench_findinfiles: a run failed (%s)\n", c.word);
        ok = false;
        break;
      }
      c.ours.push_back(a), c.grep.push_back(b);
      c.ourLines = ourLines, c.grepLines = grepLines;
    }
  }
  for (Case& c : cases) ok = ok && WindowRuns(folder, root, c, rounds);
  for (const Case& c : cases)
    if (ok && (c.ourLines != c.grepLines || c.windowLines != c.grepLines)) {
      std::printf("bench_findinfiles: hit lines differ for %s%s: grep_dump %ld, window %ld, grep %ld\n", c.word,
                  c.caseSensitive ? " (case)" : "", c.ourLines, c.windowLines, c.grepLines);
      ok = false;
    }
  os::deleteFolder(folder);
  if (!ok) return 1;
  std::printf("%-22s %12s %10s %7s %12s %7s %10s\n", "case", "grep_dump ms", "grep ms", "ratio", "window ms", "ratio",
              "hit lines");
  for (const Case& c : cases) {
    const double ours = Best(c.ours), grep = Best(c.grep), window = Best(c.window);
    std::printf("%-22s %12.1f %10.1f %7.2f %12.1f %7.2f %10ld\n",
                (std::string(c.word) + (c.caseSensitive ? " case" : " no case")).c_str(), ours, grep, ours / grep,
                window, window / grep, c.grepLines);
  }
  std::printf("goals: grep_dump <= 2x grep; the window <= 3x grep and under 1000 ms\n");
  return 0;
}
