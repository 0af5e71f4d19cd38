// Times the line diff against `diff A B > /dev/null` on the 100,000-line source A and seven
// B texts: one line changed, 1 % and 10 % of lines replaced, 1,000 lines inserted and 1,000
// deleted, 100 blocks of 50 lines moved, LF line ends, and another seed's file. One round runs
// every case once for each side, interleaved; the best of the rounds is printed with the ratio
// and both script sizes (changed lines). Our time covers reading both files and DiffTexts; the
// runs are checked (cover, rebuild, delta) outside the timing. A run that fails, or a diff
// exit code above 1, ends the benchmark with exit code 1 and no figure.
//
//   bench_diff [--rounds N]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "diffcheck.h"
#include "os/files.h"
#include "os/process.h"
#include "scanner/source100k.h"
#include "timing.h"

namespace os = tw::os;
using tw::ide::DiffContext;
using tw::ide::DiffRun;

namespace {

// Copies each view that Lines yields into its own string, so a case can edit its copy without
// touching textA. Every element must carry its own line end, because Join puts nothing between
// them.
std::vector<std::string> SplitKeep(const std::string& text) {
  std::vector<std::string> lines;
  for (std::string_view l : tw::ide::diffcheck::Lines(text)) lines.emplace_back(l);
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l;
  return s;
}

// The drawn number makes one replacement differ from the next. The text ends in CR LF itself
// because Join adds no line ends.
std::string Fresh(std::mt19937& rng) { return "  NewCall" + std::to_string(rng()) + "(x, y) ; replaced\r\n"; }

// The lines of A at `share` of the places (picked by the seed) replaced by new lines.
std::string Replaced(const std::vector<std::string>& a, double share, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> b = a;
  // The share is cut down to a whole number of lines but is at least one: 0.10 of 100,000 lines
  // gives 10,000.
  const std::size_t count = std::max<std::size_t>(1, static_cast<std::size_t>(share * static_cast<double>(a.size())));
  std::vector<std::size_t> places(a.size());
  for (std::size_t i = 0; i < places.size(); ++i) places[i] = i;
  // Taking the first places of a shuffled index list gives distinct lines, so exactly `count`
  // lines are replaced; separate random draws could hit a line twice.
  std::shuffle(places.begin(), places.end(), rng);
  for (std::size_t i = 0; i < count; ++i) b[places[i]] = Fresh(rng);
  return Join(b);
}

// Both sets of places are marked on A's indices before B is built, so an insertion does not shift
// a later deletion. A place drawn twice counts once, and a place with both marks gets a new line
// instead of its old one.
std::string InsertedDeleted(const std::vector<std::string>& a) {
  std::mt19937 rng(3);
  std::vector<char> drop(a.size(), 0), insert(a.size(), 0);
  for (int i = 0; i < 1000; ++i) drop[rng() % a.size()] = 1;
  for (int i = 0; i < 1000; ++i) insert[rng() % a.size()] = 1;
  std::vector<std::string> b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (insert[i]) b.push_back(Fresh(rng));
    if (!drop[i]) b.push_back(a[i]);
  }
  return Join(b);
}

// 100 blocks of 50 lines, each cut out and put back at another place.
std::string Moved(const std::vector<std::string>& a) {
  std::mt19937 rng(5);
  std::vector<std::string> b = a;
  for (int i = 0; i < 100; ++i) {
    // Needs more than 50 lines. With 100,000 lines `from` is at most 99,949 and the block ends at
    // index 99,998, so the last line is never cut out.
    const std::size_t from = rng() % (b.size() - 50);
    std::vector<std::string> block(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + 50));
    b.erase(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + 50));
    // Drawn after the erase, so it indexes the shortened list. The block goes in before an
    // existing line, which keeps the last line last. A later block may take lines of an earlier
    // one along.
    const std::size_t to = rng() % b.size();
    b.insert(b.begin() + static_cast<long>(to), block.begin(), block.end());
  }
  return Join(b);
}

// Drops a CR only directly before an LF: "a\r\nb" becomes "a\nb", while a lone CR or one at the
// end of the text stays.
std::string LfEnds(const std::string& a) {
  std::string b;
  b.reserve(a.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == '\r' && i + 1 < a.size() && a[i + 1] == '\n')) b.push_back(a[i]);
  return b;
}

// diff's run with its output in `output` (to count its script) or on /dev/null.
bool RunDiff(const std::string& a, const std::string& b, double& seconds, std::string* output) {
  const auto start = tw::bench::Clock::now();
  // This way captures the whole output, so its time includes passing the output to this process;
  // main does not count it.
  if (output) {
    os::ProcessOptions options;
    options.program = "diff";
    options.arguments = {a, b};
    options.errorOutput = os::ErrorOutput::Inherited;
    const os::ProcessResult r = os::runProcess(options);
    seconds = tw::bench::MillisecondsSince(start) / 1e3;
    *output = r.output;
    // diff exits with 0 for equal files, 1 for differing ones and 2 for trouble, so 1 is a success
    // here.
    return r.status == os::ProcessStatus::Exited && (r.exitCode == 0 || r.exitCode == 1);
  }
  // The clock started before the fork, so diff's process start counts as part of its time.
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    // The child leaves by _exit, which neither flushes the stdio buffers copied from the parent
    // nor runs its exit handlers. 126 and 127 are above 1, so the parent sees a failed run.
    if (null < 0) _exit(126);
    dup2(null, 1);
    execlp("diff", "diff", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  seconds = tw::bench::MillisecondsSince(start) / 1e3;
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

// One compared text and its results. `ours` and `theirs` hold seconds, one entry per finished
// round; `theirScript` is counted in the first round only.
struct Case {
  const char* name;
  std::string pathB;
  std::vector<double> ours, theirs;
  std::int64_t ourScript = 0, theirScript = 0;
  bool bounded = false;
};

// Sums the lines of every run that is not DiffSame, to stand beside the count of diff's marked
// lines.
std::int64_t Changed(const std::vector<DiffRun>& runs) {
  std::int64_t n = 0;
  for (const DiffRun& r : runs) n += r.kind == tw::ide::DiffSame ? 0 : r.count;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  // A last argument without a value is not looked at. Zero, a negative number or text becomes one
  // round, since the table needs at least one time per case.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));

  // mkdtemp writes the final name into this array, so it must be writable; rmdir uses the same
  // array at the end.
  char folderTemplate[] = "/tmp/tw-bench-diff.XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = std::string(folderTemplate) + "/";
  const std::string textA = tw::bench::Source100k().toStdString();
  const auto linesA = SplitKeep(textA);
  const std::string pathA = folder + "a.tw";
  // The order must match `texts` below: case i is paired with texts[i] by index alone and written
  // to b1.tw to b7.tw.
  std::vector<Case> cases = {{"1 one line changed", {}, {}, {}},   {"2 1 % replaced", {}, {}, {}},
                             {"3 10 % replaced", {}, {}, {}},      {"4 1,000 in, 1,000 out", {}, {}, {}},
                             {"5 100 blocks moved", {}, {}, {}},   {"6 LF line ends", {}, {}, {}},
                             {"7 another seed", {}, {}, {}}};
  {
    // The enclosing block frees the seven texts before the timed rounds begin.
    std::vector<std::string> one = linesA;
    one[50000] = "  Debug \"the one changed line\"\r\n";
    const std::string texts[] = {Join(one),           Replaced(linesA, 0.01, 11), Replaced(linesA, 0.10, 12),
                                 InsertedDeleted(linesA), Moved(linesA),          LfEnds(textA),
                                 tw::bench::MakeSource100k(8).toStdString()};
    bool ok = os::writeFileAtomic(pathA, textA);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      cases[i].pathB = folder + "b" + std::to_string(i + 1) + ".tw";
      ok = ok && os::writeFileAtomic(cases[i].pathB, texts[i]);
    }
    if (!ok) {
      std::printf("bench_diff: cannot write the texts in %s\n", folder.c_str());
      return 1;
    }
  }

  bool failed = false;
  for (int round = 0; round < rounds && !failed; ++round) {
    for (Case& c : cases) {
      const auto start = tw::bench::Clock::now();
      std::string a, b;
      DiffContext context;
      // Reading is inside the timed part because diff has to read both files too.
      const bool read = os::readFile(pathA, a) && os::readFile(c.pathB, b);
      if (read) tw::ide::DiffTexts(context, a.data(), a.size(), b.data(), b.size(), 0);
      const double ours = tw::bench::MillisecondsSince(start) / 1e3;
      // Runs after `ours` is taken, so checking costs no measured time. An empty string means the
      // check passed; the delta is checked in the first round only.
      const std::string error = !read ? "cannot read the texts" : tw::ide::diffcheck::CheckRuns(context.runs, a, b, 0);
      const std::string deltaError = error.empty() && round == 0 ? tw::ide::diffcheck::CheckDelta(context.runs, a, b) : "";
      if (!error.empty() || !deltaError.empty()) {
        std::printf("bench_diff: case %s: %s\n", c.name, (error + deltaError).c_str());
        failed = true;
        // Leaves the case loop, and `failed` then stops the rounds. Returning here would skip the
        // removal of the files below.
        break;
      }
      c.ours.push_back(ours);
      c.ourScript = Changed(context.runs);
      c.bounded = context.bounded;

      double theirs = 0, untimed = 0;
      std::string output;
      // The first round runs diff a second time to get its output; that time goes to `untimed` and
      // is dropped.
      if (!RunDiff(pathA, c.pathB, theirs, nullptr) || (round == 0 && !RunDiff(pathA, c.pathB, untimed, &output))) {
        std::printf("bench_diff: case %s: diff failed\n", c.name);
        failed = true;
        break;
      }
      c.theirs.push_back(theirs);
      if (round == 0) {
        // diff marks a removed line with '<' and an added one with '>', so one replaced line
        // counts as 2. Headers such as "5c5" and the "---" separator are not counted.
        for (std::string_view l : tw::ide::diffcheck::Lines(output))
          if (!l.empty() && (l[0] == '<' || l[0] == '>')) ++c.theirScript;
      }
    }
  }
  // Done before the failure exit so both outcomes clean up; the files go first because rmdir
  // removes only an empty folder.
  for (Case& c : cases) std::remove(c.pathB.c_str());
  std::remove(pathA.c_str());
  rmdir(folderTemplate);
  if (failed) return 1;

  std::printf("%-24s %10s %10s %7s %12s %12s %s\n", "case", "ours (ms)", "diff (ms)", "ratio", "our script",
              "diff script", "");
  for (const Case& c : cases) {
    // The list cannot be empty: there is at least one round, and a failed run has already
    // returned. Seconds become milliseconds here, and a ratio of 0.50 means half of diff's time.
    const double ours = *std::min_element(c.ours.begin(), c.ours.end()) * 1e3;
    const double theirs = *std::min_element(c.theirs.begin(), c.theirs.end()) * 1e3;
    std::printf("%-24s %10.1f %10.1f %7.2f %12lld %12lld %s\n", c.name, ours, theirs, theirs > 0 ? ours / theirs : 0.0,
                static_cast<long long>(c.ourScript), static_cast<long long>(c.theirScript),
                c.bounded ? "(bound reached)" : "");
  }
  return 0;
}
