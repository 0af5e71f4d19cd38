/*
 * Splits two byte texts into lines, finds an edit script between them, and turns such a script
 * into a compact binary delta that can be checked and applied. DiffTexts trims equal lines at both
 * ends, gives equal middle lines a shared id, and lets DiffRange search only the lines that occur
 * on both sides; the pairs found are then expanded into runs over all lines. MakeDelta trims
 * common lines bytewise first, diffs the rest and writes the runs as operations. HistoryDeltaGives
 * and ApplyHistoryDelta read the same format with the same bounds checks. State of one diff lives
 * in the caller's DiffContext, whose runs and lines point into the input texts.
 */
#include "diff.h"

#include <locale.h>
#include <wctype.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "os/text.h"

namespace tw::ide {

namespace {

// zlib takes the length as a uInt, which can be narrower than size_t, so larger data is fed in
// pieces; chaining the calls gives the same value as one pass. Empty data returns the initial CRC
// value.
std::uint32_t Crc(const void* data, std::size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const auto* bytes = static_cast<const Bytef*>(data);
  while (size > 0) {
    const uInt piece = static_cast<uInt>(std::min<std::size_t>(size, std::numeric_limits<uInt>::max()));
    crc = crc32(crc, bytes, piece);
    bytes += piece;
    size -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}

std::size_t TerminatorLength(const char* start, std::size_t length) {
  // The pair must be tested first, otherwise "\r\n" would count as a one-byte terminator and leave
  // the '\r' in the line's text.
  if (length >= 2 && start[length - 2] == '\r' && start[length - 1] == '\n') return 2;
  if (length >= 1 && (start[length - 1] == '\r' || start[length - 1] == '\n')) return 1;
  return 0;
}

// Unicode lower case, whatever locale the process runs in.
char32_t LowerCase(char32_t c) {
  // Created once on first use and kept for the life of the process. If the locale can't be had,
  // only ASCII letters are folded and other characters come back unchanged.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (!utf8) return c;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
}

// Decodes surrogate pairs so that letters above U+FFFF are folded too, then encodes again. For
// example D801 DC00 is U+10400, whose lower case U+10428 goes out as D801 DC28.
void LowerUtf16(std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner is no character to fold; it is copied as it is, so
      // differing broken texts stay different.
      out.push_back(static_cast<char16_t>(c));
      continue;
    }
    c = LowerCase(c);
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  text.swap(out);
}

bool IsBlankOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

// One bucket key of the line table: the bytes or normalised units that make a line equal.
struct LineKey {
  const void* data;
  std::size_t size;
  std::uint32_t hash;
  bool operator==(const LineKey& other) const {
    // The size test short-circuits memcmp for empty keys, whose data pointer need not be valid.
    return size == other.size && (size == 0 || std::memcmp(data, other.data, size) == 0);
  }
};
struct LineKeyHash {
  // The table takes its slot from the low bits, and the low bits of a product depend only on the
  // low bits of its factors. The shift brings down higher bits that more of the hash has
  // influenced.
  std::size_t operator()(const LineKey& key) const { return key.hash * 0x9E3779B97F4A7C15ull >> 16; }
};

// Splits and hashes (flags 0: only when `hash`); with flags the normalised texts are kept in
// `normalised` for equality.
int SplitLines(const char* text, std::size_t length, std::vector<DiffLine>& lines, int flags,
               std::vector<std::u16string>* normalised, bool hash = true) {
  lines.clear();
  lines.reserve(1001);
  if (normalised) normalised->clear();
  std::size_t at = 0;
  while (at < length) {
    std::size_t end = at;
    while (end < length && text[end] != '\n' && text[end] != '\r') ++end;
    // The terminator belongs to its line, so the lines laid end to end cover the text without
    // gaps: "a\r\nb" gives lengths 3 and 1. Text ending in a terminator adds no empty last line.
    if (end < length) end += (text[end] == '\r' && end + 1 < length && text[end + 1] == '\n') ? 2 : 1;
    DiffLine line;
    line.start = text + at;
    line.length = static_cast<std::int32_t>(end - at);
    if (flags == 0) {
      // Without `hash` the field stays 0 on each line, which DiffTexts relies on when it compares
      // lines before hashing them.
      if (hash) line.hash = HashDiffLine(line.start, end - at, 0);
    } else {
      std::u16string norm = NormalizeDiffLine(line.start, end - at, flags);
      // Must be computed before the text is moved into `normalised`. An empty text, such as a last
      // line of blanks with spaces ignored, gets 0, the same as HashDiffLine returns.
      line.hash = norm.empty() ? 0 : Crc(norm.data(), norm.size() * sizeof(char16_t));
      if (normalised) normalised->push_back(std::move(norm));
    }
    lines.push_back(line);
    at = end;
  }
  return static_cast<int>(lines.size());
}

// The middle part of an edit path: it runs from (x, y) to (u, v) over equal lines, x and u
// counting lines of A, y and v lines of B, relative to the searched range. d is the length of the
// whole script; DiffRange only tells 0, 1 and more apart.
struct Snake {
  std::int64_t d = 0;
  std::int32_t x = 0, y = 0, u = 0, v = 0;
};

// Runs arrive in text order, so a run of the kind just added continues the last one. Positions
// count kept lines, not lines of the text, and bytes and start stay empty because DiffTexts reads
// only kind and count.
void AddMatchRun(DiffContext& c, int kind, std::int32_t first, std::int32_t count) {
  if (count <= 0) return;
  if (!c.matchRuns.empty() && c.matchRuns.back().kind == kind) {
    c.matchRuns.back().count += count;
    return;
  }
  c.matchRuns.push_back(DiffRun{kind, first, count, 0, nullptr});
}

// The lines a .. a+n-1 of the kept A lines against b .. b+m-1 of the kept B lines.
Snake FindMiddleSnake(DiffContext& c, std::int32_t a, std::int32_t n, std::int32_t b, std::int32_t m) {
  const std::int32_t* ha = c.idsA.data() + a;
  const std::int32_t* hb = c.idsB.data() + b;
  const std::int64_t delta = std::int64_t(n) - m;
  // Diagonals k = x - y can be negative, so diagonal 0 sits at this offset into the arrays.
  // DiffTexts sizes them for all kept lines, which covers each smaller range of the recursion.
  const std::int64_t o = 2 * (std::int64_t(n) + m);
  std::int32_t* vf = c.forward.data() + o;
  std::int32_t* vr = c.reverse.data() + o;
  const bool odd = (delta & 1) != 0;
  // These two seeds make round 0 start at (0, 0) and (n, m). The arrays still hold values of
  // earlier searches, but a round reads only the seeds or what the round before it wrote.
  vf[1] = 0;
  vr[delta - 1] = n;
  const std::int64_t last = (std::int64_t(n) + m + 1) / 2;
  // A limit for this one search, while c.work adds up over all searches of the diff.
  const std::int64_t bound = DiffWorkBound(std::int64_t(n) + m);
  Snake s;
  for (std::int64_t d = 0; d <= last; ++d) {
    for (std::int64_t k = -d; k <= d; k += 2) {
      // Takes either a step down from diagonal k+1, passing a line of B with x unchanged, or a
      // step right from k-1, passing a line of A, whichever gets further. A tie goes to the step
      // right. The result may lie past n or m, which the loop below and the later clamping allow
      // for.
      std::int32_t x = (k == -d || (k != d && vf[k - 1] < vf[k + 1])) ? vf[k + 1] : vf[k - 1] + 1;
      std::int32_t y = static_cast<std::int32_t>(x - k);
      const std::int32_t x0 = x, y0 = y;
      while (x < n && y < m && ha[x] == hb[y]) ++x, ++y;
      c.work += 1 + (x - x0);
      vf[k] = x;
      // With an odd delta the frontiers can only meet in the forward half. The range test limits k
      // to diagonals the reverse search wrote in round d-1, so the script has d + (d-1) steps.
      if (odd && k >= delta - (d - 1) && k <= delta + (d - 1) && x >= vr[k]) {
        s.d = 2 * d - 1;
        s.x = x0, s.y = y0, s.u = x, s.v = y;
        return s;
      }
    }
    for (std::int64_t k = -d; k <= d; k += 2) {
      const std::int64_t cd = k + delta;
      // The mirror image of the forward step: the smaller x is further from the end corner, so it
      // is preferred.
      std::int32_t x = (k == d || (k != -d && vr[cd - 1] < vr[cd + 1])) ? vr[cd - 1] : vr[cd + 1] - 1;
      std::int32_t y = static_cast<std::int32_t>(x - cd);
      const std::int32_t x1 = x, y1 = y;
      while (x > 0 && y > 0 && ha[x - 1] == hb[y - 1]) --x, --y;
      c.work += 1 + (x1 - x);
      vr[cd] = x;
      // With an even delta the meeting shows here, after both sides took d steps. The reverse walk
      // goes backwards, so its end (x, y) is the start of the snake and (x1, y1) its end.
      if (!odd && cd >= -d && cd <= d && vf[cd] >= x) {
        s.d = 2 * d;
        s.x = x, s.y = y, s.u = x1, s.v = y1;
        return s;
      }
    }
    // Both conditions are needed: short searches stay exact even when the budget is spent, and a
    // long search may go on while budget is left.
    if (d >= bound && c.work > c.budget) {
      // The point on either frontier that has come furthest from its own corner.
      std::int64_t best = -1;
      for (std::int64_t k = -d; k <= d; k += 2) {
        const std::int64_t x = std::min<std::int64_t>(vf[k], n), y = x - k;
        // A point at the far corner would hand the whole range back to DiffRange, which would then
        // never end; the reverse loop leaves out the near corner for the same reason.
        if (y < 0 || y > m || x + y >= std::int64_t(n) + m) continue;
        if (x + y > best) best = x + y, s.x = static_cast<std::int32_t>(x), s.y = static_cast<std::int32_t>(y);
      }
      for (std::int64_t k = -d; k <= d; k += 2) {
        const std::int64_t cd = k + delta;
        const std::int64_t x = std::max<std::int64_t>(vr[cd], 0), y = x - cd;
        if (y < 0 || y > m || x + y <= 0) continue;
        const std::int64_t reach = std::int64_t(n) + m - (x + y);
        if (reach > best) best = reach, s.x = static_cast<std::int32_t>(x), s.y = static_cast<std::int32_t>(y);
      }
      if (best > 0) {
        c.bounded = true;
        // Any value above 1 does: it sends DiffRange into its splitting branch. The snake is
        // empty, so the point just divides the range in two.
        s.d = 2 * d + 2;
        s.u = s.x, s.v = s.y;
        return s;
      }
    }
  }
  // Not reached, as the frontiers meet by d = last; were it, all of A before all of B is a
  // valid split.
  s.d = std::int64_t(n) + m;
  s.x = s.u = n;
  s.y = s.v = 0;
  return s;
}

// Splits the range at the middle snake and handles the parts left to right, so that the match runs
// come out in text order. Recursion ends when one side is empty or at most one edit is left.
void DiffRange(DiffContext& c, std::int32_t a, std::int32_t n, std::int32_t b, std::int32_t m) {
  if (n >= 1 && m == 0) return AddMatchRun(c, DiffDeleted, a, n);
  if (n == 0 && m >= 1) return AddMatchRun(c, DiffAdded, b, m);
  if (n == 0 && m == 0) return;
  const Snake s = FindMiddleSnake(c, a, n, b, m);
  // No edit at all means n equals m and each line matches its counterpart.
  if (s.d == 0) {
    AddMatchRun(c, DiffSame, a, n);
  } else if (s.d > 1) {
    DiffRange(c, a, s.x, b, s.y);
    AddMatchRun(c, DiffSame, a + s.x, s.u - s.x);
    DiffRange(c, a + s.u, n - s.u, b + s.v, m - s.v);
  } else if (n < m) {
    // One line of B is extra: the one the snake's step went down over, at the snake's start.
    AddMatchRun(c, DiffSame, a, s.x);
    AddMatchRun(c, DiffAdded, b + s.y - 1, 1);
    AddMatchRun(c, DiffSame, a + s.x, n - s.x);
  } else {
    // One line of A is extra: the one the step went right over.
    AddMatchRun(c, DiffSame, a, s.x - 1);
    AddMatchRun(c, DiffDeleted, a + s.x - 1, 1);
    AddMatchRun(c, DiffSame, a + s.x, n - s.x);
  }
}

// Lines between two matched pairs: the new ones first, then the old ones.
void AddGap(DiffContext& c, std::int32_t a, std::int32_t endA, std::int32_t b, std::int32_t endB) {
  AddDiffRun(c, DiffAdded, DiffSide::B, b, endB - b);
  AddDiffRun(c, DiffDeleted, DiffSide::A, a, endA - a);
}

void PutInt(std::string& out, std::int64_t value) {
  // Goes through unsigned so the shifts are well defined, and writes byte by byte so the format
  // doesn't depend on the machine: 300 becomes 2C 01 00 00.
  const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::int32_t GetInt(const char* at) {
  std::uint32_t v = 0;
  // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the others. A
  // set top bit yields a negative number, which the readers reject.
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(at[i])) << (8 * i);
  return static_cast<std::int32_t>(v);
}

}  // namespace

// Enough for the shortest script of a large source with thousands of moved or changed lines.
const std::int64_t kWorkPerLine = 300;

int DiffWorkBound(std::int64_t lines) {
  // The floor of 256 holds up to 16384 lines, where sqrt(4 * 16384) is exactly 256; a million
  // lines give 2000.
  const double grow = std::sqrt(4.0 * static_cast<double>(std::max<std::int64_t>(lines, 0)));
  return static_cast<int>(std::max(256.0, grow));
}

// The terminator is set aside so that trimming reaches the blanks before it, and put back
// unfolded: "a\r\n" and "a\n" differ under all flags.
std::u16string NormalizeDiffLine(const char* start, std::size_t length, int flags) {
  const std::size_t terminator = TerminatorLength(start, length);
  std::u16string text = tw::os::utf8ToUtf16(std::string_view(start, length - terminator));
  if (flags & DiffIgnoreCase) LowerUtf16(text);
  // Collapses each run of blanks and tabs to one space and drops it at both ends, so "  a \t b "
  // becomes "a b". Spaces are not removed altogether: "ab" and "a b" still differ. The left and
  // right flags add nothing to this and are not looked at.
  if (flags & DiffIgnoreSpaceAll) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t ch : text) {
      if (ch == u'\t') ch = u' ';
      if (ch == u' ' && (out.empty() || out.back() == u' ')) continue;
      out.push_back(ch);
    }
    if (!out.empty() && out.back() == u' ') out.pop_back();
    text.swap(out);
  } else {
    if (flags & DiffIgnoreSpaceLeft) {
      std::size_t from = 0;
      while (from < text.size() && IsBlankOrTab(text[from])) ++from;
      text.erase(0, from);
    }
    if (flags & DiffIgnoreSpaceRight) {
      while (!text.empty() && IsBlankOrTab(text.back())) text.pop_back();
    }
  }
  for (std::size_t i = length - terminator; i < length; ++i) text.push_back(static_cast<char16_t>(start[i]));
  return text;
}

// Must give the same values as the hashing in SplitLines, as both fill the same field.
std::uint32_t HashDiffLine(const char* start, std::size_t length, int flags) {
  if (length == 0) return 0;
  if (flags == 0) return Crc(start, length);
  const std::u16string text = NormalizeDiffLine(start, length, flags);
  return text.empty() ? 0 : Crc(text.data(), text.size() * sizeof(char16_t));
}

int SplitDiffLines(const char* text, std::size_t length, std::vector<DiffLine>& lines, int flags) {
  // Unlike DiffTexts this hashes each line, also with flags 0; normalised texts are dropped once
  // hashed.
  return SplitLines(text, length, lines, flags, nullptr);
}

// Appends lines to the last run when the kind is the same, else opens a new run. The lines must
// follow on from that run in the same text, because a run keeps one start and a byte sum. A count
// of 0 or less adds nothing, so callers needn't test for empty gaps.
void AddDiffRun(DiffContext& context, int kind, DiffSide side, std::int32_t first, std::int32_t count) {
  if (count <= 0) return;
  const std::vector<DiffLine>& lines = side == DiffSide::A ? context.linesA : context.linesB;
  if (context.runs.empty() || context.runs.back().kind != kind)
    context.runs.push_back(DiffRun{kind, first, 0, 0, lines[static_cast<std::size_t>(first)].start});
  DiffRun& run = context.runs.back();
  run.count += count;
  for (std::int32_t i = first; i < first + count; ++i) run.bytes += lines[static_cast<std::size_t>(i)].length;
}

void DiffTexts(DiffContext& c, const char* textA, std::size_t lengthA, const char* textB, std::size_t lengthB,
               int flags) {
  std::vector<std::u16string> normA, normB;
  // Exact lines are hashed only between the common prefix and suffix, where the hash is used.
  const std::int32_t n = SplitLines(textA, lengthA, c.linesA, flags, flags ? &normA : nullptr, false);
  const std::int32_t m = SplitLines(textB, lengthB, c.linesB, flags, flags ? &normB : nullptr, false);
  c.runs.clear();
  c.matchRuns.clear();
  c.bounded = false;

  auto keyOf = [&](DiffSide side, std::int32_t i) {
    const DiffLine& line = side == DiffSide::A ? c.linesA[static_cast<std::size_t>(i)] : c.linesB[static_cast<std::size_t>(i)];
    if (!flags) return LineKey{line.start, static_cast<std::size_t>(line.length), line.hash};
    const std::u16string& norm = (side == DiffSide::A ? normA : normB)[static_cast<std::size_t>(i)];
    return LineKey{norm.data(), norm.size() * sizeof(char16_t), line.hash};
  };
  auto same = [&](std::int32_t i, std::int32_t j) {
    // With flags 0 the hashes are still 0 on both sides here, so the bytes alone decide; with
    // flags a differing hash saves the comparison.
    return c.linesA[static_cast<std::size_t>(i)].hash == c.linesB[static_cast<std::size_t>(j)].hash &&
           keyOf(DiffSide::A, i) == keyOf(DiffSide::B, j);
  };
  auto hashRange = [&](std::vector<DiffLine>& lines, std::int32_t from, std::int32_t to) {
    if (flags) return;
    for (std::int32_t i = from; i < to; ++i) {
      DiffLine& line = lines[static_cast<std::size_t>(i)];
      line.hash = HashDiffLine(line.start, static_cast<std::size_t>(line.length), 0);
    }
  };
  std::int32_t prefix = 0;
  while (prefix < n && prefix < m && same(prefix, prefix)) ++prefix;
  std::int32_t suffix = 0;
  while (suffix < n - prefix && suffix < m - prefix && same(n - 1 - suffix, m - 1 - suffix)) ++suffix;
  AddDiffRun(c, DiffSame, DiffSide::A, 0, prefix);
  const std::int32_t endA = n - suffix, endB = m - suffix;
  // Has to happen before identify, because keyOf copies the hash into the key.
  hashRange(c.linesA, prefix, endA);
  hashRange(c.linesB, prefix, endB);

  // Equal lines between prefix and suffix get one id: bytes or normalised texts decide, the
  // hash only picks the slot (open addressing, linear probing).
  std::vector<LineKey> keys;
  std::size_t slots = 16;
  while (slots < 2 * (static_cast<std::size_t>(endA - prefix) + static_cast<std::size_t>(endB - prefix))) slots *= 2;
  std::vector<std::int32_t> table(slots, -1);
  // Ids count up from 0 in order of first appearance, A before B, and index `keys`. Keys hold
  // pointers into the texts or into normA and normB; a short string stores its characters inside
  // itself, so those vectors must not be resized while the keys are in use.
  auto identify = [&](DiffSide side, std::int32_t from, std::int32_t to) {
    std::vector<DiffLine>& lines = side == DiffSide::A ? c.linesA : c.linesB;
    for (std::int32_t i = from; i < to; ++i) {
      const LineKey key = keyOf(side, i);
      std::size_t slot = LineKeyHash{}(key) & (slots - 1);
      while (table[slot] >= 0 && !(keys[static_cast<std::size_t>(table[slot])].hash == key.hash &&
                                   keys[static_cast<std::size_t>(table[slot])] == key))
        slot = (slot + 1) & (slots - 1);
      if (table[slot] < 0) {
        table[slot] = static_cast<std::int32_t>(keys.size());
        keys.push_back(key);
      }
      lines[static_cast<std::size_t>(i)].id = table[slot];
    }
  };
  identify(DiffSide::A, prefix, endA);
  identify(DiffSide::B, prefix, endB);
  std::vector<std::int32_t> countA(keys.size(), 0), countB(keys.size(), 0);

  // A line with no equal in the other text's middle is surely added or deleted: the search
  // runs over the others only.
  for (std::int32_t i = prefix; i < endA; ++i) ++countA[static_cast<std::size_t>(c.linesA[i].id)];
  for (std::int32_t j = prefix; j < endB; ++j) ++countB[static_cast<std::size_t>(c.linesB[j].id)];
  c.idsA.clear(), c.idsB.clear(), c.indexA.clear(), c.indexB.clear();
  // idsA is what the search compares, and indexA at the same position leads back to the line's
  // number in the text. Both must be filled together.
  for (std::int32_t i = prefix; i < endA; ++i)
    if (countB[static_cast<std::size_t>(c.linesA[i].id)]) c.idsA.push_back(c.linesA[i].id), c.indexA.push_back(i);
  for (std::int32_t j = prefix; j < endB; ++j)
    if (countA[static_cast<std::size_t>(c.linesB[j].id)]) c.idsB.push_back(c.linesB[j].id), c.indexB.push_back(j);

  const auto keptA = static_cast<std::int32_t>(c.idsA.size()), keptB = static_cast<std::int32_t>(c.idsB.size());
  const std::size_t size = 4 * (static_cast<std::size_t>(keptA) + keptB) + 2;
  c.forward.assign(size, 0);
  c.reverse.assign(size, 0);
  c.work = 0;
  c.budget = kWorkPerLine * (std::int64_t(keptA) + keptB);
  DiffRange(c, 0, keptA, 0, keptB);

  // Turns pairs of kept lines back into runs over all lines. Unmatched kept lines only advance the
  // kept position here; AddGap later picks them up together with the lines the search never saw.
  std::int32_t atA = prefix, atB = prefix, keptAtA = 0, keptAtB = 0;
  for (const DiffRun& run : c.matchRuns) {
    if (run.kind == DiffAdded) {
      keptAtB += run.count;
    } else if (run.kind == DiffDeleted) {
      keptAtA += run.count;
    } else {
      for (std::int32_t t = 0; t < run.count; ++t) {
        const std::int32_t i = c.indexA[static_cast<std::size_t>(keptAtA + t)];
        const std::int32_t j = c.indexB[static_cast<std::size_t>(keptAtB + t)];
        AddGap(c, atA, i, atB, j);
        AddDiffRun(c, DiffSame, DiffSide::A, i, 1);
        atA = i + 1, atB = j + 1;
      }
      keptAtA += run.count, keptAtB += run.count;
    }
  }
  AddGap(c, atA, endA, atB, endB);
  AddDiffRun(c, DiffSame, DiffSide::A, endA, suffix);

  // Swapping with an empty vector gives the memory back, which clear would not. linesA, linesB and
  // runs stay for the caller.
  for (auto* v : {&c.forward, &c.reverse, &c.idsA, &c.idsB, &c.indexA, &c.indexB}) std::vector<std::int32_t>().swap(*v);
  std::vector<DiffRun>().swap(c.matchRuns);
}

namespace {

// One step of a delta before it is written; bytes points into the new text and is null for 'C' and
// 'D'.
struct DeltaOp {
  char op;
  std::size_t count;
  const char* bytes;  // the appended bytes of 'A'
};

// Lines wholly inside the bytes both texts start with: the end of the last one.
std::size_t CommonLinesFront(const char* a, const char* b, std::size_t most) {
  std::size_t same = 0;
  while (same < most && a[same] == b[same]) {
    const std::size_t piece = std::min<std::size_t>(most - same, 4096);
    if (std::memcmp(a + same, b + same, piece) == 0) {
      same += piece;
    } else {
      while (a[same] == b[same]) ++same;
    }
  }
  // A '\r' as the last common byte may still be followed by a '\n' of its line.
  for (std::size_t k = same; k > 0; --k) {
    const char c = a[k - 1];
    // Going backwards, a '\n' is met before its '\r', so a '\r' found before the last common byte
    // ends its line alone. A common last line without terminator is not counted.
    if (c == '\n' || (c == '\r' && k < same)) return k;
  }
  return 0;
}

// Lines wholly inside the bytes both texts end with (at most `most`): their length.
std::size_t CommonLinesBack(const char* aEnd, const char* bEnd, std::size_t most) {
  std::size_t same = 0;
  while (same < most && aEnd[-1 - std::ptrdiff_t(same)] == bEnd[-1 - std::ptrdiff_t(same)]) ++same;
  // A line starts after a '\n', or after a '\r' that no '\n' follows; both bytes common.
  for (std::size_t e = same; e > 0; --e) {
    const char before = aEnd[-1 - std::ptrdiff_t(e)];
    if (e + 1 > same) continue;
    if (before == '\n' || (before == '\r' && aEnd[-std::ptrdiff_t(e)] != '\n')) return e;
  }
  return 0;
}

void PushOp(std::vector<DeltaOp>& ops, char op, std::size_t count, const char* bytes = nullptr) {
  if (count == 0) return;
  // Counts of 'C' and 'D' simply add up, but two 'A' steps may take bytes from different places,
  // so these stay separate.
  if (!ops.empty() && ops.back().op == op && op != 'A') {
    ops.back().count += count;
    return;
  }
  ops.push_back({op, count, bytes});
}

std::optional<std::string> MakeDelta(std::string_view newText, std::string_view oldText, bool narrow) {
  if (newText.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
  // The lines both texts share at their start and end need no diff: only the middle is split.
  const std::size_t shorter = std::min(newText.size(), oldText.size());
  const std::size_t front = CommonLinesFront(oldText.data(), newText.data(), shorter);
  const std::size_t back =
      CommonLinesBack(oldText.data() + oldText.size(), newText.data() + newText.size(), shorter - front);
  DiffContext c;
  DiffTexts(c, oldText.data() + front, oldText.size() - front - back, newText.data() + front,
            newText.size() - front - back, 0);

  std::vector<DeltaOp> ops;
  PushOp(ops, 'C', front);
  // Follows the runs through the old text: same and deleted runs move it on, added runs don't.
  const char* old = oldText.data() + front;
  for (std::size_t r = 0; r < c.runs.size(); ++r) {
    const DiffRun& run = c.runs[r];
    const auto bytes = static_cast<std::size_t>(run.bytes);
    if (run.kind == DiffSame) {
      PushOp(ops, 'C', bytes);
      old += bytes;
      continue;
    }
    const DiffRun* other = r + 1 < c.runs.size() ? &c.runs[r + 1] : nullptr;
    // Narrowing needs an added and a deleted run side by side, in either order; anything else
    // becomes a single operation.
    if (!narrow || !other || other->kind == DiffSame || other->kind == run.kind) {
      if (run.kind == DiffDeleted) PushOp(ops, 'D', bytes), old += bytes;
      else PushOp(ops, 'A', bytes, run.start);
      continue;
    }
    // Changed lines: only the bytes between what they start and end with are skipped and added.
    const DiffRun& added = run.kind == DiffAdded ? run : *other;
    const DiffRun& deleted = run.kind == DiffAdded ? *other : run;
    const auto addedBytes = static_cast<std::size_t>(added.bytes), deletedBytes = static_cast<std::size_t>(deleted.bytes);
    const std::size_t most = std::min(addedBytes, deletedBytes);
    std::size_t head = 0, tail = 0;
    while (head < most && old[head] == added.start[head]) ++head;
    while (tail < most - head && old[deletedBytes - 1 - tail] == added.start[addedBytes - 1 - tail]) ++tail;
    const std::size_t skipped = deletedBytes - head - tail, appended = addedBytes - head - tail;
    // An operation costs 5 bytes, plus its data for 'A'; the plain form is a 'D' and an 'A', thus
    // 10 + addedBytes. Changing "abc\n" to "abd\n" would cost 5 + 5 + 6 + 5 = 21 against 14, so
    // the plain form is taken; in a line of 100 bytes the same change is narrowed.
    const std::size_t narrowSize = (head ? 5 : 0) + (skipped ? 5 : 0) + (appended ? 5 + appended : 0) + (tail ? 5 : 0);
    if (narrowSize > 10 + addedBytes) head = tail = 0;  // a few common bytes cost more than they save
    PushOp(ops, 'C', head);
    PushOp(ops, 'D', deletedBytes - head - tail);
    PushOp(ops, 'A', addedBytes - head - tail, added.start + head);
    PushOp(ops, 'C', tail);
    old += deletedBytes;
    // The partner run has been used up along with this one.
    ++r;
  }
  PushOp(ops, 'C', back);

  const std::size_t limit = newText.size() + 4;
  std::string delta;
  PutInt(delta, static_cast<std::int64_t>(newText.size()));
  for (const DeltaOp& op : ops) {
    // delta.size() starts at 4 and each append is checked first, so the subtraction can't wrap. An
    // unchanged text of 3 bytes gives none: the limit is 7, 4 are used, and 3 are too few for an
    // operation.
    if (limit - delta.size() < 5 || op.count > std::size_t(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    delta.push_back(op.op);
    PutInt(delta, static_cast<std::int64_t>(op.count));
    if (op.op == 'A') {
      if (limit - delta.size() < op.count) return std::nullopt;
      delta.append(op.bytes, op.count);
    }
  }
  return delta;
}

}  // namespace

// The new text comes first here, but HistoryDeltaGives and ApplyHistoryDelta take the old one
// first; all are string views, so swapped arguments still compile.
std::optional<std::string> MakeHistoryDelta(std::string_view newText, std::string_view oldText) {
  return MakeDelta(newText, oldText, false);
}

std::optional<std::string> MakeNarrowHistoryDelta(std::string_view newText, std::string_view oldText) {
  return MakeDelta(newText, oldText, true);
}

bool HistoryDeltaGives(std::string_view oldText, std::string_view delta, std::string_view newText) {
  if (delta.size() < 4 || GetInt(delta.data()) < 0 || static_cast<std::size_t>(GetInt(delta.data())) != newText.size())
    return false;
  // Cursors into the delta, the old text and the new text. Each is moved only after its remaining
  // length was checked, so the subtractions below don't wrap.
  std::size_t at = 4, old = 0, out = 0;
  while (at < delta.size()) {
    if (delta.size() - at < 5) return false;
    const char op = delta[at];
    const std::int32_t count = GetInt(delta.data() + at + 1);
    at += 5;
    if (count < 0) return false;
    const auto n = static_cast<std::size_t>(count);
    if (op == 'C' || op == 'D') {
      if (oldText.size() - old < n) return false;
      if (op == 'C') {
        if (newText.size() - out < n || std::memcmp(oldText.data() + old, newText.data() + out, n) != 0) return false;
        out += n;
      }
      old += n;
    } else if (op == 'A') {
      if (delta.size() - at < n || newText.size() - out < n) return false;
      if (std::memcmp(delta.data() + at, newText.data() + out, n) != 0) return false;
      out += n;
      at += n;
    } else {
      return false;
    }
  }
  // Old bytes left over don't matter: a delta need not skip to the end of the old text.
  return out == newText.size();
}

std::optional<std::string> ApplyHistoryDelta(std::string_view oldText, std::string_view delta) {
  std::string out;
  if (!ApplyHistoryDelta(oldText, delta, out)) return std::nullopt;
  return out;
}

// Old "abcdef" with length 4 and the steps C 2, D 2, C 2 gives "abef". `out` must not be the
// string behind either view, as it is cleared before they are read. After false it may hold a
// partial result.
bool ApplyHistoryDelta(std::string_view oldText, std::string_view delta, std::string& out) {
  out.clear();
  if (delta.size() < 4) return false;
  const std::int32_t length = GetInt(delta.data());
  if (length < 0) return false;
  // The output is never longer than the old text and the delta: a damaged length reserves no more.
  out.reserve(std::min(static_cast<std::size_t>(length), oldText.size() + delta.size()));
  std::size_t at = 4, old = 0;
  while (at < delta.size()) {
    if (delta.size() - at < 5) return false;
    const char op = delta[at];
    const std::int32_t count = GetInt(delta.data() + at + 1);
    at += 5;
    if (count < 0) return false;
    const auto n = static_cast<std::size_t>(count);
    if (op == 'C' || op == 'D') {
      if (oldText.size() - old < n) return false;
      if (op == 'C') {
        // Keeps the output within the stated length, so a text that grows too long is refused
        // before it is appended; one that ends too short fails at the final comparison.
        if (static_cast<std::size_t>(length) - out.size() < n) return false;
        out.append(oldText.data() + old, n);
      }
      old += n;
    } else if (op == 'A') {
      if (delta.size() - at < n || static_cast<std::size_t>(length) - out.size() < n) return false;
      out.append(delta.data() + at, n);
      at += n;
    } else {
      return false;
    }
  }
  return out.size() == static_cast<std::size_t>(length);
}

}  // namespace tw::ide
