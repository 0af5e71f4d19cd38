// The line diff: the edge cases against diff_dump goldens, seeded pairs against an O(n·m)
// reference, line equality under every flag, and the work bound on unrelated texts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "diffcheck.h"
#include "os/files.h"
#include "os/process.h"
#include "os/text.h"

namespace tw::ide {
namespace {

namespace check = diffcheck;

std::string Fixture(const std::string& name) { return std::string(TW_DIFF_FIXTURES) + "/" + name; }

// Every diff made here also passes CheckDiff, so a test that only looks at the shape still checks
// the runs against both texts. Pass keep to look at the context afterwards; the runs are returned
// as a copy because the local context ends here.
std::vector<DiffRun> Diff(std::string_view a, std::string_view b, int flags, DiffContext* keep = nullptr) {
  DiffContext local;
  DiffContext& c = keep ? *keep : local;
  const std::string error = check::CheckDiff(a, b, flags, &c);
  EXPECT_EQ(error, "") << "flags " << flags;
  return c.runs;
}

// kind letters and counts, "s3 a1 s2"
std::string Shape(const std::vector<DiffRun>& runs) {
  std::string s;
  for (const DiffRun& r : runs) {
    if (!s.empty()) s += ' ';
    // Added and deleted runs stay separate, so a replaced line reads "a1 d1" rather than as one
    // change.
    s += r.kind == DiffSame ? 's' : r.kind == DiffAdded ? 'a' : 'd';
    s += std::to_string(r.count);
  }
  return s;
}

// --- the edge cases, through the dump tool ---

struct GoldenCase {
  // The three names are files in the fixture folder; golden holds the output expected from the
  // tool. A row with delta set needs flags 0, because the tool refuses a delta with any other
  // value.
  const char* golden;
  const char* a;
  const char* b;
  int flags;
  bool delta;
};

class DiffDumpGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(DiffDumpGolden, PrintsTheRunsOrDeltaAndRebuildsB) {
  const GoldenCase& g = GetParam();
  os::ProcessOptions options;
  options.program = TW_DIFF_DUMP;
  options.arguments = {Fixture(g.a), Fixture(g.b), "--flags", std::to_string(g.flags)};
  if (g.delta) options.arguments.push_back("--delta");
  const os::ProcessResult result = os::runProcess(options);
  // Stops here when the tool fails, so that its error output can't be written over a golden file
  // in the update step below.
  ASSERT_TRUE(result.ok()) << result.output;
  const std::string golden = Fixture(g.golden);
  // With this variable set, the current output becomes the golden file and the comparison below
  // then passes by itself. The new files must be read through before they are kept.
  if (std::getenv("TW_UPDATE_GOLDEN")) {
    ASSERT_TRUE(os::writeFileAtomic(golden, result.output));
  }
  std::string expected;
  ASSERT_TRUE(os::readFile(golden, expected)) << golden;
  EXPECT_EQ(result.output, expected);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DiffDumpGolden,
    ::testing::Values(
        // equal texts: one same run of every line
        GoldenCase{"equal.runs", "equal.a", "equal.b", 0, false},
        GoldenCase{"equal.delta", "equal.a", "equal.b", 0, true},
        // an empty A gives one added run, an empty B one deleted run
        GoldenCase{"added.runs", "empty.a", "three.b", 0, false},
        GoldenCase{"deleted.runs", "three.b", "empty.a", 0, false},
        GoldenCase{"deleted.delta", "three.b", "empty.a", 0, true},
        // CR LF against LF differs, with flag 1 too: the terminator is part of the line
        GoldenCase{"crlf.f0.runs", "crlf.a", "lf.b", 0, false},
        GoldenCase{"crlf.f1.runs", "crlf.a", "lf.b", 1, false},
        GoldenCase{"crlf.f2.runs", "crlf.a", "lf.b", 2, false},
        // letters of another case are equal with flag 1 only
        GoldenCase{"case.f0.runs", "case.a", "case.b", 0, false},
        GoldenCase{"case.f1.runs", "case.a", "case.b", 1, false},
        // a last line without terminator differs from it with CR LF
        GoldenCase{"ended.runs", "unended.a", "ended.b", 0, false},
        GoldenCase{"ended.delta", "unended.a", "ended.b", 0, true},
        // one line inserted in the middle of 1,000: same, added 1, same
        GoldenCase{"inserted.runs", "thousand.a", "inserted.b", 0, false},
        GoldenCase{"inserted.delta", "thousand.a", "inserted.b", 0, true},
        // the middle of three replaced: same, added, deleted, same
        GoldenCase{"replaced.runs", "middle.a", "replaced.b", 0, false},
        GoldenCase{"replaced.delta", "middle.a", "replaced.b", 0, true},
        // flag 2 on last lines without terminator: blanks between words, a leading tab
        GoldenCase{"words.f0.runs", "words.a", "words.b", 0, false},
        GoldenCase{"words.f2.runs", "words.a", "words.b", 2, false},
        GoldenCase{"tab.f2.runs", "tab.a", "tab.b", 2, false},
        GoldenCase{"tab.f8.runs", "tab.a", "tab.b", 8, false}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "equal.runs" becomes
      // "equal_runs". The name comes from the golden file alone, so two rows can't share one.
      std::string name = info.param.golden;
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

// Exit code 2 stands for usage and read errors, apart from 1 for a failed diff. 16 is the first
// value above the accepted range, and the last case has a valid flag that is refused only because
// of --delta.
TEST(DiffDump, FailsOnAMissingFileAndBadFlags) {
  os::ProcessOptions options;
  options.program = TW_DIFF_DUMP;
  options.arguments = {Fixture("equal.a"), Fixture("no-such-file")};
  EXPECT_EQ(os::runProcess(options).exitCode, 2);
  options.arguments = {Fixture("equal.a"), Fixture("equal.b"), "--flags", "16"};
  EXPECT_EQ(os::runProcess(options).exitCode, 2);
  options.arguments = {Fixture("equal.a"), Fixture("equal.b"), "--flags", "1", "--delta"};
  EXPECT_EQ(os::runProcess(options).exitCode, 2);
}

// --- splitting ---

struct SplitCase {
  const char* name;
  std::string text;
  // The expected byte length of each line, with its terminator counted: "a\r\nb\r\n" gives 3 and
  // 3.
  std::vector<int> lengths;
};

class DiffSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(DiffSplit, EndsLinesAfterCrLfLoneCrOrLf) {
  const SplitCase& s = GetParam();
  std::vector<DiffLine> lines;
  // Must be an assertion that stops the test, since the loop below indexes the expected lengths by
  // line number.
  ASSERT_EQ(SplitDiffLines(s.text.data(), s.text.size(), lines, 0), static_cast<int>(s.lengths.size()));
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].length, s.lengths[i]) << i;
    // Lines point into the caller's text and follow each other without a gap, so the text must
    // outlive them. The running offset proves that no byte is skipped or taken twice.
    EXPECT_EQ(lines[i].start, s.text.data() + at) << i;
    EXPECT_EQ(lines[i].hash, HashDiffLine(lines[i].start, static_cast<std::size_t>(lines[i].length), 0));
    at += static_cast<std::size_t>(lines[i].length);
  }
}

// An LF CR pair is two terminators here: "a\n\rb\n" splits into "a\n", "\r" and "b\n", unlike in
// NormalizeNewlines, which counts it as one break. The explicit size 5 keeps the zero byte and
// what follows it in the string.
INSTANTIATE_TEST_SUITE_P(Texts, DiffSplit,
                         ::testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"NoTerminator", "ab", {2}},
                                           SplitCase{"CrLf", "a\r\nb\r\n", {3, 3}},
                                           SplitCase{"LoneCrs", "a\r\rb", {2, 1, 1}},
                                           SplitCase{"LfCr", "a\n\rb\n", {2, 1, 2}},
                                           SplitCase{"BlankLines", "\n\r\n\n", {1, 2, 1}},
                                           SplitCase{"ZeroByte", std::string("a\0b\nc", 5), {4, 1}}),
                         [](const auto& info) { return info.param.name; });

// With flags 0 the hash covers the line's own bytes, terminator included. With a flag set it
// covers the UTF-16 units of the normalised line, so the expected value takes two bytes for each
// unit.
TEST(DiffHash, IsCrcOfTheBytesOrOfTheNormalisedUnits) {
  const std::string line = "Debug x\r\n";
  EXPECT_EQ(HashDiffLine(line.data(), line.size(), 0),
            crc32(0, reinterpret_cast<const Bytef*>(line.data()), static_cast<uInt>(line.size())));
  EXPECT_EQ(HashDiffLine(line.data(), 0, 0), 0u);
  const std::u16string norm = u"debug x\r\n";
  EXPECT_EQ(HashDiffLine(line.data(), line.size(), 1),
            crc32(0, reinterpret_cast<const Bytef*>(norm.data()), static_cast<uInt>(norm.size() * 2)));
  // only blanks, no terminator: an empty normalised text
  EXPECT_EQ(HashDiffLine(" \t ", 3, DiffIgnoreSpaceAll), 0u);
}

// --- line equality under the flags ---

struct EqualityCase {
  const char* name;
  std::string a, b;
  int flags;
  bool equal;
};

class DiffEquality : public ::testing::TestWithParam<EqualityCase> {};

TEST_P(DiffEquality, LinesAreEqualOnlyWhenTheirTextsAre) {
  const EqualityCase& e = GetParam();
  // in the middle, at the start and at the end of a text
  for (const auto& [head, tail] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"before\n", "after\n"}, {"before\r\n", ""}, {"", "after\r\n"}}) {
    const auto runs = Diff(head + e.a + tail, head + e.b + tail, e.flags);
    // Equal texts give a single same run over everything, as neighbouring equal lines are joined.
    // An added or deleted line anywhere makes a second run or one of another kind.
    const bool equal = runs.size() == 1 && runs[0].kind == DiffSame;
    EXPECT_EQ(equal, e.equal) << Shape(runs) << " with " << head.size() << "/" << tail.size();
  }
}

// The flags combine as bits: 1 ignores case, 2 blanks everywhere, 4 leading blanks and 8 trailing
// ones. So 12 trims both ends but still compares inner blanks, and 6 acts like 2. No combination
// makes different terminators equal.
INSTANTIATE_TEST_SUITE_P(
    Flags, DiffEquality,
    ::testing::Values(
        EqualityCase{"CrLfAgainstLf", "alpha\r\n", "alpha\n", 0, false},
        EqualityCase{"CrLfAgainstLfIgnoringCase", "alpha\r\n", "alpha\n", 1, false},
        EqualityCase{"CrLfAgainstLfIgnoringSpace", "alpha \r\n", "alpha\n", 2, false},
        // blanks before CR LF go with flags 2 and 8, not with 4 or none
        EqualityCase{"TrailingBlanksAll", "foo  \r\n", "foo\r\n", 2, true},
        EqualityCase{"TrailingBlanksRight", "foo  \r\n", "foo\r\n", 8, true},
        EqualityCase{"TrailingTabRight", "foo\t\r\n", "foo\r\n", 8, true},
        EqualityCase{"TrailingBlanksLeft", "foo  \r\n", "foo\r\n", 4, false},
        EqualityCase{"TrailingBlanksExact", "foo  \r\n", "foo\r\n", 0, false},
        EqualityCase{"TrailingBlanksBeforeLf", "foo \n", "foo\n", 8, true},
        EqualityCase{"TrailingBlanksBeforeCr", "foo \r", "foo\r", 2, true},
        EqualityCase{"LeadingBlanksAll", "  foo\r\n", "foo\r\n", 2, true},
        EqualityCase{"LeadingTabLeft", "\t foo\r\n", "foo\r\n", 4, true},
        EqualityCase{"LeadingBlanksRight", "  foo\r\n", "foo\r\n", 8, false},
        EqualityCase{"BothEnds", "\t a \t\n", "a\n", 12, true},
        EqualityCase{"InnerBlanksAll", "a  b\r\n", "a b\r\n", 2, true},
        EqualityCase{"InnerTabAll", "a\tb\n", "a b\n", 2, true},
        EqualityCase{"InnerBlanksLeftRight", "a  b\n", "a b\n", 12, false},
        EqualityCase{"InnerBlanksAllBeatsLeft", " a  b \n", "a b\n", 6, true},
        EqualityCase{"BlankLineAll", " \t \n", "\n", 2, true},
        EqualityCase{"NoBlankGainedAll", "ab\n", "a b\n", 2, false},
        // decoded in full: what follows a zero byte still counts
        EqualityCase{"ZeroByteCase", std::string("ab\0cd\n", 6), std::string("ab\0XY\n", 6), 1, false},
        EqualityCase{"ZeroByteCaseEqual", std::string("ab\0CD\n", 6), std::string("ab\0cd\n", 6), 1, true},
        EqualityCase{"ZeroByteExact", std::string("ab\0cd\n", 6), std::string("ab\0CD\n", 6), 0, false},
        EqualityCase{"CaseAscii", "Debug X\n", "debug x\n", 1, true},
        EqualityCase{"CaseExact", "Debug X\n", "debug x\n", 0, false},
        EqualityCase{"CaseUtf8", "CAF\xC3\x89\n", "caf\xC3\xA9\n", 1, true},
        EqualityCase{"CaseCyrillic", "\xD0\x94\xD0\x90\n", "\xD0\xB4\xD0\xB0\n", 1, true},
        // an invalid UTF-8 byte is its Windows-1252 character
        EqualityCase{"Case1252", "CAF\xC9\n", "caf\xE9\n", 1, true},
        EqualityCase{"Case1252Exact", "CAF\xC9\n", "caf\xE9\n", 0, false},
        EqualityCase{"Ansi1252AgainstUtf8", "caf\xE9\n", "caf\xC3\xA9\n", 1, true},
        EqualityCase{"OtherLetters", "cafe\n", "caf\xC3\xA9\n", 15, false}),
    [](const auto& info) { return info.param.name; });

// CRC-32 is linear: four bytes appended to any text give it any CRC wanted.
std::string ForgeCrc(const std::string& text, std::uint32_t wanted) {
  std::uint32_t reverse[256];
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    // The 256 table entries of CRC-32 all differ in their top byte. That byte therefore tells
    // which entry a step used, and this table can undo the step.
    reverse[c >> 24] = (c << 8) ^ i;
  }
  // zlib inverts the register before returning it. Inverting again gives the state after the text,
  // from which four more bytes would go on.
  std::uint32_t forward = ~static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
  std::uint32_t back = ~wanted;
  // Goes back four steps from the wanted state and mixes in the state after the text, highest byte
  // first. What remains in back is the four bytes that lead from one state to the other; they are
  // appended lowest byte first.
  for (int i = 3; i >= 0; --i) back = (back << 8) ^ reverse[back >> 24] ^ ((forward >> (8 * i)) & 0xFF);
  std::string out = text;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((back >> (8 * i)) & 0xFF));
  return out;
}

TEST(DiffEquality, LinesWithOneCrcStillDiffer) {
  const std::string first = "  Debug \"the old line\"";
  const auto wanted = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(first.data()), static_cast<uInt>(first.size())));
  std::string second;
  for (int tries = 0; tries < 100; ++tries) {
    second = ForgeCrc("  Debug \"the new line " + std::to_string(tries) + "\"", wanted);
    // The forged bytes may take any value, and a CR or LF among them would split the line. Another
    // number in the prefix gives other bytes, so the loop tries until a candidate has neither.
    if (second.find_first_of("\r\n") == std::string::npos) break;
  }
  // Both lines get the same ending after reaching the same CRC, so their full hashes stay equal as
  // well.
  const std::string lineA = first + "\r\n", lineB = second + "\r\n";
  ASSERT_NE(lineA, lineB);
  ASSERT_EQ(HashDiffLine(lineA.data(), lineA.size(), 0), HashDiffLine(lineB.data(), lineB.size(), 0));
  const std::string head = "Procedure P()\r\n", tail = "EndProcedure\r\n";
  // A diff that trusted the hash alone would give "s3" here. The separate added and deleted runs
  // show that lines with equal hashes are also compared by their text.
  EXPECT_EQ(Shape(Diff(head + lineA + tail, head + lineB + tail, 0)), "s1 a1 d1 s1");
  EXPECT_EQ(Shape(Diff(lineA, lineB, 0)), "a1 d1");
}

TEST(DiffEquality, NormalisedLinesWithOneCrcStillDiffer) {
  // Forged on the UTF-16 units that flag 1 hashes: two more characters make the CRC wanted.
  const std::string first = "debug \"the old line\"";
  // The text is ASCII, so widening each char gives exactly its UTF-16 units. It is already lower
  // case with single blanks, so normalising leaves it as it is.
  const std::u16string units(first.begin(), first.end());
  const std::string unitBytes(reinterpret_cast<const char*>(units.data()), units.size() * 2);
  const auto wanted = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(unitBytes.data()), static_cast<uInt>(unitBytes.size())));
  std::string lineA = first + "\n", lineB;
  for (int tries = 0; tries < 1000 && lineB.empty(); ++tries) {
    const std::string prefix = "debug \"the new line " + std::to_string(tries) + "\"";
    const std::u16string prefixUnits(prefix.begin(), prefix.end());
    const std::string forged =
        ForgeCrc(std::string(reinterpret_cast<const char*>(prefixUnits.data()), prefixUnits.size() * 2), wanted);
    std::string candidate = prefix;
    // The four forged bytes are read as two UTF-16 units, low byte first, and each becomes one
    // UTF-8 character of the candidate line.
    for (std::size_t at = forged.size() - 4; at < forged.size(); at += 2) {
      const char32_t unit = static_cast<unsigned char>(forged[at]) | (static_cast<unsigned char>(forged[at + 1]) << 8);
      // A unit below 0x80 could be a line break, a blank or a capital letter, and a surrogate is
      // no character of its own. Either one drops the candidate, and once empty it stays empty for
      // the second unit.
      if (unit < 0x80 || (unit >= 0xD800 && unit <= 0xDFFF)) candidate.clear();
      if (!candidate.empty()) tw::os::appendUtf8(candidate, unit);
    }
    if (candidate.empty()) continue;
    candidate += "\n";
    // only when the two characters are their own lower case
    if (HashDiffLine(candidate.data(), candidate.size(), DiffIgnoreCase) ==
        HashDiffLine(lineA.data(), lineA.size(), DiffIgnoreCase))
      lineB = candidate;
  }
  // Without this check an exhausted search would compare against an empty line, and the shapes
  // below would say nothing about equal hashes.
  ASSERT_FALSE(lineB.empty());
  const std::string head = "Procedure P()\n", tail = "EndProcedure\n";
  EXPECT_EQ(Shape(Diff(head + lineA + tail, head + lineB + tail, DiffIgnoreCase)), "s1 a1 d1 s1");
  EXPECT_EQ(Shape(Diff(head + lineA + tail, head + lineB + tail, 15)), "s1 a1 d1 s1");
}

// --- seeded pairs against the reference ---

std::int64_t Lcs(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b, int flags) {
  // Lines are compared as the diff compares them under the same flags. With flags 0 each byte just
  // becomes one unit, which keeps the comparison exact.
  auto key = [flags](std::string_view l) {
    return flags ? NormalizeDiffLine(l.data(), l.size(), flags) : std::u16string(l.begin(), l.end());
  };
  std::vector<std::u16string> ka, kb;
  for (auto l : a) ka.push_back(key(l));
  for (auto l : b) kb.push_back(key(l));
  // Two rows of the usual table are enough: row belongs to the line of A after the current one,
  // next to the current one. The extra last column stays 0 in both and stands for the end of B.
  std::vector<std::int64_t> row(kb.size() + 1, 0), next(kb.size() + 1, 0);
  for (std::size_t i = ka.size(); i-- > 0;) {
    // Equal lines extend the result for both remainders by one; otherwise the better of skipping
    // A's line or B's line counts. Going from the last j down has next[j + 1] ready when it is
    // needed.
    for (std::size_t j = kb.size(); j-- > 0;) next[j] = ka[i] == kb[j] ? row[j + 1] + 1 : std::max(row[j], next[j + 1]);
    std::swap(row, next);
  }
  // After the final swap, row[0] covers both whole texts: lines a, b, c against a, c give 2. With
  // an empty A the loop never runs and the result is 0.
  return row[0];
}

std::string SeededText(std::mt19937& rng, const std::vector<std::string>& words, int lines) {
  static const char* const kEnds[] = {"\n", "\r\n", "\r"};
  std::string text;
  for (int i = 0; i < lines; ++i) text += words[rng() % words.size()] + kEnds[rng() % 3];
  // About one text in three loses all the terminators at its end, not just one, so that last lines
  // without a break are covered too. With empty words at the end this can remove several lines.
  if (!text.empty() && rng() % 3 == 0) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  }
  return text;
}

// B from A by a few random edits, or unrelated.
std::string Edited(std::mt19937& rng, const std::string& a, const std::vector<std::string>& words) {
  // One pair in five is unrelated; the others get up to five edits, and with no edit the texts are
  // equal.
  if (rng() % 5 == 0) return SeededText(rng, words, static_cast<int>(rng() % 30));
  auto lines = check::Lines(a);
  std::vector<std::string> out(lines.begin(), lines.end());
  const int edits = static_cast<int>(rng() % 6);
  for (int e = 0; e < edits; ++e) {
    // The position may be one past the last entry, where an insertion appends. Erasing and
    // replacing have nothing to act on there and are skipped by their size checks.
    const std::size_t at = out.empty() ? 0 : rng() % (out.size() + 1);
    switch (rng() % 3) {
      // One inserted entry may hold up to three lines, or lack its final break and run into the
      // next entry. The entries are therefore no longer one line each.
      case 0: out.insert(out.begin() + static_cast<long>(at), SeededText(rng, words, 1 + static_cast<int>(rng() % 3))); break;
      case 1: if (at < out.size()) out.erase(out.begin() + static_cast<long>(at)); break;
      default: if (at < out.size()) out[at] = SeededText(rng, words, 1); break;
    }
  }
  std::string b;
  for (const auto& l : out) b += l;
  return b;
}

TEST(DiffRebuild, SeededPairsCoverRebuildAndAreShortest) {
  // few distinct lines, so that many lines match in many ways
  const std::vector<std::string> words = {"a", "b", "A", " a", "a ", "\ta", "", "B  b", "b b", "c"};
  std::mt19937 rng(20240501);
  int checked = 0;
  for (int pair = 0; pair < 20000; ++pair) {
    const std::string a = SeededText(rng, words, static_cast<int>(rng() % 25));
    const std::string b = Edited(rng, a, words);
    // Split again from the finished texts, since the edits in B can join or divide lines.
    const auto la = check::Lines(a), lb = check::Lines(b);
    // Each pair runs with no flag, with all four, and with one random mix from 1 to 14.
    for (int flags : {0, 15, static_cast<int>(1 + rng() % 14)}) {
      DiffContext c;
      const std::string error = check::CheckDiff(a, b, flags, &c);
      ASSERT_EQ(error, "") << "pair " << pair << " flags " << flags;
      // Only a search that stayed within its work bound has to give the shortest script, so the
      // comparison below depends on this.
      ASSERT_FALSE(c.bounded);
      std::int64_t changed = 0;
      for (const DiffRun& r : c.runs) changed += r.kind == DiffSame ? 0 : r.count;
      // The shortest script keeps one longest common subsequence and changes all the rest. For
      // lines a, b, c against a, c that is 3 + 2 - 2 * 2 = 1 changed line.
      ASSERT_EQ(changed, static_cast<std::int64_t>(la.size() + lb.size()) - 2 * Lcs(la, lb, flags))
          << "pair " << pair << " flags " << flags;
      ++checked;
    }
  }
  // 20,000 pairs with three flag values each; a lower count would mean that some were skipped.
  EXPECT_EQ(checked, 60000);
}

TEST(DiffRebuild, OneExtraLineLiesWhereTheSnakeSteppedNotAtAnEnd) {
  // "N", "EA" and "EB" have no equal and are set aside; what is left begins with equal lines
  // and has one extra "z" after them, not at either end.
  EXPECT_EQ(Shape(Diff("a\nz\nw\nq\nEA\n", "a\nN\nz\nw\nz\nq\nEB\n", 0)), "s1 a1 s2 a1 s1 a1 d1");
  // With the texts swapped the insertions become deletions, but in the replaced last line the
  // added run still comes before the deleted one.
  EXPECT_EQ(Shape(Diff("a\nN\nz\nw\nz\nq\nEB\n", "a\nz\nw\nq\nEA\n", 0)), "s1 d1 s2 d1 s1 a1 d1");
}

// The context is reused with no reset between calls. The empty pair shows that old runs are
// cleared, and the last diff that new flags take effect after one with flags 0.
TEST(DiffRebuild, OneContextServesManyDiffs) {
  DiffContext c;
  EXPECT_EQ(check::CheckDiff("a\nb\nc\n", "a\nc\n", 0, &c), "");
  EXPECT_EQ(Shape(c.runs), "s1 d1 s1");
  EXPECT_EQ(check::CheckDiff("", "", 0, &c), "");
  EXPECT_TRUE(c.runs.empty());
  EXPECT_EQ(check::CheckDiff("x\r\ny\r\n", "x\r\nY\r\n", 1, &c), "");
  EXPECT_EQ(Shape(c.runs), "s2");
}

// --- the work bound ---

TEST(DiffBound, UnrelatedTextsOfFewLinesGiveAValidScript) {
  // Seven different words over 50,000 lines make nearly every line match thousands of others, so
  // no line can be set aside as unique and the search has to work through them.
  const std::vector<std::string> words = {"Next", "EndIf", "  i + 1", "  Debug x", "EndProcedure", "", "Else"};
  for (unsigned seed : {1u, 2u}) {
    std::mt19937 rng(seed);
    const std::string a = SeededText(rng, words, 50000);
    const std::string b = SeededText(rng, words, 50000);
    DiffContext c;
    // Reaching the bound may cost the shortest script but not a correct one: the runs must still
    // cover both texts and rebuild B.
    ASSERT_EQ(check::CheckDiff(a, b, 0, &c), "") << seed;
    EXPECT_TRUE(c.bounded) << "these texts should reach the bound";
  }
}

TEST(DiffBound, UnrelatedTextsOfDistinctLinesAreAllChanged) {
  std::string a, b;
  for (int i = 0; i < 50000; ++i) a += "old line " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 50000; ++i) b += "new line " + std::to_string(i) + "\n";
  DiffContext c;
  ASSERT_EQ(check::CheckDiff(a, b, 0, &c), "");
  // No line of one text occurs in the other, so everything is one added and one deleted run. The
  // bound stays unused although the texts are as long as in the test before.
  EXPECT_EQ(Shape(c.runs), "a50000 d50000");
  EXPECT_FALSE(c.bounded);
}

TEST(DiffBound, SmallChangesInLargeTextsStayShortest) {
  std::mt19937 rng(9);
  const std::vector<std::string> words = {"x = 1", "y = 2", "Next", "EndIf", ""};
  // The extra break ends the last line even when SeededText took its terminator away, so text
  // added in B can't run into it.
  const std::string a = SeededText(rng, words, 20000) + "\n";
  auto lines = check::Lines(a);
  std::string b;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Over 20,000 lines these two conditions make 20 insertions and 20 deletions, which is where
    // the limit of 40 below comes from. A shortest script may find fewer changes but never needs
    // more.
    if (i % 1000 == 7) b += "inserted\n";
    if (i % 1000 != 500) b += lines[i];
  }
  DiffContext c;
  ASSERT_EQ(check::CheckDiff(a, b, 0, &c), "");
  EXPECT_FALSE(c.bounded);
  std::int64_t changed = 0;
  for (const DiffRun& r : c.runs) changed += r.kind == DiffSame ? 0 : r.count;
  EXPECT_LE(changed, 40);
}

// --- history deltas ---

struct BadDelta {
  const char* name;
  std::string delta;
};

// Writes a number as deltas store it, lowest byte first. Going through the unsigned type gives
// negative values defined shifts, so -1 becomes four 0xFF bytes.
std::string Int(std::int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
  return s;
}

class DiffDeltaRefused : public ::testing::TestWithParam<BadDelta> {};

TEST_P(DiffDeltaRefused, NeverReadsOrWritesPastEitherText) {
  // The old text has 4 bytes, and the damaged rows are built around that size. A refusal is an
  // empty result, not a shortened text.
  EXPECT_FALSE(ApplyHistoryDelta("abc\n", GetParam().delta).has_value());
}

// Each delta begins with the length of the new text, followed by its operations. CopyPastLength
// copies 4 bytes that the old text has, but only 2 are announced; ShortOfLength announces 9 and
// delivers 4. CutOperation ends after two of the four count bytes, and its explicit size keeps the
// zero byte.
INSTANTIATE_TEST_SUITE_P(
    Damaged, DiffDeltaRefused,
    ::testing::Values(BadDelta{"UnknownOperation", Int(4) + "X" + Int(4)},
                      BadDelta{"CopyPastOld", Int(8) + "C" + Int(8)},
                      BadDelta{"SkipPastOld", Int(0) + "D" + Int(5)},
                      BadDelta{"CopyPastLength", Int(2) + "C" + Int(4)},
                      BadDelta{"AppendPastDelta", Int(9) + "A" + Int(9) + "abc"},
                      BadDelta{"AppendPastLength", Int(1) + "A" + Int(3) + "abc"},
                      BadDelta{"ShortOfLength", Int(9) + "C" + Int(4)},
                      BadDelta{"NegativeCount", Int(4) + "C" + Int(-1)},
                      BadDelta{"NegativeLength", Int(-1)},
                      BadDelta{"CutOperation", Int(4) + "C" + std::string("\x04\0", 2)},
                      BadDelta{"NoLength", "ab"}),
    [](const auto& info) { return info.param.name; });

TEST_P(DiffDeltaRefused, IsNeverFoundToGiveAText) {
  // The texts are picked to tempt a loose check: "abc\n" is what the copy in ShortOfLength yields,
  // and "abc\nabc\n" has the 8 bytes that CopyPastOld announces.
  for (const char* text : {"", "abc\n", "abcd", "abc\nabc\n"}) EXPECT_FALSE(HistoryDeltaGives("abc\n", GetParam().delta, text)) << text;
}

// The three lines have 12, 13 and 12 bytes, 37 together, and the tail has 20. The counts in the
// narrowing cases below rest on these sizes, so changing either text means working them out again.
const std::string kLines = "first line\r\nsecond line\r\nthird line\r\n";
const std::string kTail = "and a line after it\n";

TEST(DiffDelta, GivesOnlyTheTextItRebuilds) {
  const std::string oldText = kLines + kTail, newText = kLines + "2\n" + kTail;
  const auto delta = MakeHistoryDelta(newText, oldText);
  ASSERT_TRUE(delta.has_value());
  EXPECT_TRUE(HistoryDeltaGives(oldText, *delta, newText));
  // Each text is wrong in one way: another appended byte, one byte too many, nothing at all, a
  // different first byte and a different last byte. The first and last bytes lie in copied
  // stretches, which therefore have to be compared too.
  for (const std::string& other : {kLines + "3\n" + kTail, kLines + "2\n" + kTail + "\n", std::string(), "F" + newText.substr(1),
                                   newText.substr(0, newText.size() - 1) + "!"})
    EXPECT_FALSE(HistoryDeltaGives(oldText, *delta, other)) << other;
  EXPECT_FALSE(HistoryDeltaGives("F" + oldText.substr(1), *delta, newText));  // another old text
}

// A changed line is narrowed to its changed bytes, wherever it lies and whatever ends it.
struct NarrowCase {
  const char* name;
  std::string oldText, newText, ops;  // ops: "C4 D1 A1 C3", appended bytes not shown
};

std::string Ops(const std::string& delta) {
  std::string ops;
  // Starts after the length and stops when fewer than five bytes are left, the size of a letter
  // and its count.
  for (std::size_t at = 4; at + 5 <= delta.size();) {
    const char op = delta[at];
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= std::uint32_t(static_cast<unsigned char>(delta[at + 1 + i])) << (8 * i);
    if (!ops.empty()) ops += ' ';
    ops += op + std::to_string(n);
    // The text after an A is stepped over, as its bytes could otherwise be read as operations.
    at += 5 + (op == 'A' ? n : 0);
  }
  return ops;
}

class DiffNarrowDelta : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(DiffNarrowDelta, CopiesWhatAChangedLineKeeps) {
  const NarrowCase& c = GetParam();
  const auto delta = MakeNarrowHistoryDelta(c.newText, c.oldText);
  ASSERT_TRUE(delta.has_value());
  EXPECT_EQ(Ops(*delta), c.ops);
  // The operations alone could look right and still be wrong, so the delta is also applied and
  // must return the new text exactly.
  EXPECT_EQ(ApplyHistoryDelta(c.oldText, *delta), c.newText);
  EXPECT_EQ(check::CheckDiff(c.oldText, c.newText, 0), "");
}

// The C and D counts add up to the old text: FirstLine has 4 + 1 + 32 = 37. TwoLinesOfOneRun
// replaces one stretch from the first changed byte to the last, 13 + 5 = 18 bytes. TwoRunsApart
// narrows each run alone, and the 6 bytes after the first change, the 6 between the runs and the 6
// before the second change join into C18.
INSTANTIATE_TEST_SUITE_P(
    Edits, DiffNarrowDelta,
    ::testing::Values(
        NarrowCase{"FirstLine", kLines, "firsT line\r\nsecond line\r\nthird line\r\n", "C4 D1 A1 C32"},
        NarrowCase{"MiddleLine", kLines, "first line\r\nsecond lime\r\nthird line\r\n", "C21 D1 A1 C15"},
        NarrowCase{"LastLine", kLines, "first line\r\nsecond line\r\nthird line!\r\n", "C35 A1 C2"},
        NarrowCase{"LastLineUnended", kLines + "the last line of all", kLines + "the lost line of all", "C42 D1 A1 C14"},
        NarrowCase{"LineEndOnly", kLines + kTail, "first line\nsecond line\r\nthird line\r\n" + kTail, "C10 D1 C46"},
        NarrowCase{"LoneCrBecomesCrLf", "first line\rsecond line\n" + kTail, "first line\r\nsecond line\n" + kTail,
                   "C11 A1 C32"},
        NarrowCase{"CharacterInserted", kLines, "first line\r\nseconds line\r\nthird line\r\n", "C18 A1 C19"},
        NarrowCase{"CharacterDeleted", kLines, "first line\r\nsecod line\r\nthird line\r\n", "C16 D1 C20"},
        NarrowCase{"TwoLinesOfOneRun", kLines + kTail, "first line\r\nSecond line\r\nthirD line\r\n" + kTail,
                   "C12 D18 A18 C27"},
        NarrowCase{"TwoRunsApart", "line a1 here\nb\nc\nd\nline e1 here\n" + kTail,
                   "line a2 here\nb\nc\nd\nline e2 here\n" + kTail, "C6 D1 A1 C18 D1 A1 C26"},
        // Few common bytes would cost more than they save: the lines stay whole.
        NarrowCase{"FewBytesInCommon", kLines + "ab\n" + kTail, kLines + "xb\n" + kTail, "C37 D3 A3 C20"},
        NarrowCase{"LineAddedBeside", kLines, "first line\r\nnew\r\nsecond line\r\nthird line\r\n", "C12 A5 C25"}),
    [](const auto& info) { return info.param.name; });

// One byte changed in the middle of a large text costs a delta of fixed size, at every place.
TEST(DiffNarrowDelta, OneByteEditIsTwentyFiveBytesAnywhere) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " = value + " + std::to_string(i * 7) + "\r\n";
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::string edited = text;
    std::size_t at = random() % text.size();
    while (edited[at] == '\r' || edited[at] == '\n') at = random() % text.size();
    // Swaps in a byte that surely differs from the present one. Break bytes were passed over
    // above, so the edit stays inside a line.
    edited[at] = edited[at] == 'x' ? 'y' : 'x';
    const auto delta = MakeNarrowHistoryDelta(edited, text);
    ASSERT_TRUE(delta.has_value());
    // 4 bytes of length, 5 each for a copy, a skip and the closing copy, and 6 for the appended
    // byte make 25. An edit at the very start needs no first copy and takes less.
    EXPECT_LE(delta->size(), 25u) << "at " << at;
    EXPECT_TRUE(HistoryDeltaGives(text, *delta, edited)) << "at " << at;
  }
}

TEST(DiffDelta, IsRefusedWhenLongerThanTheNewTextAndFourBytes) {
  // every line changed: the delta would hold the new text and two operations more
  EXPECT_FALSE(MakeHistoryDelta("b\n", "a\n").has_value());
  // An empty new text allows 4 bytes, which the length alone uses up, so even a single skip is too
  // much.
  EXPECT_FALSE(MakeHistoryDelta("", "a\nb\n").has_value());
  const std::string oldText = "line one\nline three\n", newText = "line one\nline two\nline three\n";
  const auto delta = MakeHistoryDelta(newText, oldText);
  ASSERT_TRUE(delta.has_value());
  // The new text has 9 + 9 + 11 = 29 bytes. The delta takes 4 + 5 + 5 + 9 + 5 = 28, within the
  // limit of 33.
  EXPECT_EQ(*delta, Int(29) + "C" + Int(9) + "A" + Int(9) + "line two\n" + "C" + Int(11));
  EXPECT_EQ(ApplyHistoryDelta(oldText, *delta), newText);
}

}  // namespace
}  // namespace tw::ide
