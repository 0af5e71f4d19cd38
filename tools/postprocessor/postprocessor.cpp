#include "postprocessor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tw::postprocessor {
namespace {

constexpr std::size_t kMaxNameLength = 99;
constexpr std::size_t kMaxCallsPerLine = 50;
constexpr std::int32_t kNoFunction = -1;
constexpr std::size_t kNone = std::string_view::npos;

constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

constexpr bool isIdentifierByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

// Calls are read backwards a byte at a time: one load per byte instead of five compares.
constexpr auto kIdentifierBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = isIdentifierByte(static_cast<unsigned char>(c));
  return table;
}();

bool isIdentifierChar(char c) { return kIdentifierBytes[static_cast<unsigned char>(c)]; }

// For a short line, where the set-up of a general search would cost more than the scan.
std::size_t findInLine(std::string_view text, std::string_view what, std::size_t from) {
  const char first = what[0];
  while (from + what.size() <= text.size()) {
    const void* hit = std::memchr(text.data() + from, first, text.size() - what.size() + 1 - from);
    if (!hit) break;
    const std::size_t at = static_cast<const char*>(hit) - text.data();
    if (std::memcmp(text.data() + at + 1, what.data() + 1, what.size() - 1) == 0) return at;
    from = at + 1;
  }
  return kNone;
}

// Whether "await " occurs: found by its rarer 'w', so that the search stops seldom.
bool holdsAwait(std::string_view text) {
  const char* data = text.data();
  const std::size_t size = text.size();
  for (std::size_t from = 1; from + 5 <= size;) {
    const void* hit = std::memchr(data + from, 'w', size - 4 - from);
    if (!hit) return false;
    const std::size_t at = static_cast<const char*>(hit) - data;
    if (data[at - 1] == 'a' && std::memcmp(data + at + 1, "ait ", 4) == 0) return true;
    from = at + 1;
  }
  return false;
}

#if defined(__SSE2__)
unsigned bytesEqual(__m128i chunk, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(c))));
}

__m128i load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// Bits of the 16 bytes that can stand in a name; each range is checked as one signed compare.
unsigned identifierBytes(__m128i chunk) {
  auto below = [](__m128i bytes, char first, int count) {
    const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(128 - first)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + count)));
  };
  const __m128i letters = below(_mm_or_si128(chunk, _mm_set1_epi8(0x20)), 'a', 26);
  const __m128i digits = below(chunk, '0', 10);
  const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('_')),
                                     _mm_cmpeq_epi8(chunk, _mm_set1_epi8('$')));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letters, digits), marks)));
}
#endif

// Where the name that ends at `end` begins, not before `lineBegin`. Sixteen bytes are read at
// a time, as far back as the text allows: the line feed before a line ends a name there.
std::size_t nameBegin(const char* data, std::size_t lineBegin, std::size_t end) {
#if defined(__SSE2__)
  while (end >= 16 && end > lineBegin) {
    const unsigned others = ~identifierBytes(load(data + end - 16)) & 0xFFFF;
    if (others != 0) return std::max(lineBegin, end - 16 + 32 - __builtin_clz(others));
    end -= 16;
  }
#endif
  while (end > lineBegin && isIdentifierChar(data[end - 1])) --end;
  return end;
}

// Counted before the line table is made: one grown by doubling would hold two copies at its end.
std::size_t countLineFeeds(std::string_view text) {
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t count = 0, at = 0;
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  while (at + 16 <= size) {
    // Each match subtracts one from its byte lane; a lane holds at most 255 before it is summed.
    __m128i lanes = _mm_setzero_si128();
    for (int round = 0; round < 255 && at + 16 <= size; ++round, at += 16)
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(load(data + at), lineFeed));
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; at < size; ++at) count += data[at] == '\n';
  return count;
}

// Words that are never taken as callees, whatever functions the file declares.
bool isCalleeIdentifier(std::string_view word) {
  if (word.empty()) return false;
  const char first = word[0];
  if (!isIdentifierChar(first) || (first >= '0' && first <= '9')) return false;
  for (char c : word)
    if (!isIdentifierChar(c)) return false;
  static constexpr std::string_view kExcluded[] = {
      "return", "var", "let", "const", "if", "for", "while", "Promise", "new", "console", "input"};
  for (std::string_view excluded : kExcluded)
    if (word == excluded) return false;
  return true;
}

// The --verbose diagnostics, handed on in pieces so that a long trace is never held whole.
class Trace {
 public:
  explicit Trace(const LogSink* sink) : sink_(sink) {}
  bool on() const { return sink_ != nullptr; }

  Trace& operator<<(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kFlushSize) flush();
    return *this;
  }
  Trace& operator<<(const char* text) { return *this << std::string_view(text); }
  Trace& operator<<(std::size_t number) {
    return *this << std::string_view(std::to_string(number));
  }
  Trace& operator<<(bool flag) { return *this << std::string_view(flag ? "1" : "0"); }

  void flush() {
    if (sink_ && !buffer_.empty()) (*sink_)(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kFlushSize = 1 << 16;
  const LogSink* sink_;
  std::string buffer_;
};

struct Line {
  std::size_t end = 0;  // past the line end; the line starts where the one before ends
  std::int32_t function = kNoFunction;
  bool declaration = false;
  bool yieldsNoCalls = false;  // holds "function "
  bool awaits = false;         // holds "await "
};

struct Function {
  std::string_view name;
  std::size_t asyncAt = 0;  // before the first "function ", else at the line start
  bool needsAsync = false;
  bool alreadyAsync = false;
  bool callee = false;  // the name can be taken as a callee at all
};

constexpr std::uint32_t kNoCallAt = UINT32_MAX;

struct Call {
  std::int32_t function;
  // Where the line first writes the name right before "(", from the line start, as far as the
  // scan of the line went; kNoCallAt when it has not seen one there.
  std::uint32_t at;
};

// The calls of one line that has any: calls_[begin] up to the begin of the next.
struct CallLine {
  std::size_t line;
  std::size_t begin;
};

// A name hashed eight bytes at a time. The name is text[begin, end); a short one is read
// from the bytes before it when the text has them, shifted out.
[[gnu::always_inline]] inline std::uint32_t hashName(const char* text, std::size_t begin, std::size_t end) {
  auto word = [text](std::size_t at) {
    std::uint64_t w;
    std::memcpy(&w, text + at, 8);
    return w;
  };
  const std::size_t length = end - begin;
  std::uint64_t h = length * 0x9E3779B97F4A7C15ull;
  auto mix = [&h](std::uint64_t w) { h = (h ^ w) * 0xC2B2AE3D27D4EB4Full; };
  if (length >= 8) {
    for (std::size_t at = begin; at + 8 < end; at += 8) mix(word(at));
    mix(word(end - 8));  // the last eight, overlapping the word before
  } else if (end >= 8) {
    mix(word(end - 8) >> (8 * (8 - length)));
  } else {
    std::uint64_t w = 0;
    for (std::size_t at = begin; at < end; ++at)
      w |= std::uint64_t{static_cast<unsigned char>(text[at])} << (8 * (at - begin));
    mix(w);
  }
  // The products carry a change only upwards: these steps bring it down to the slot bits.
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h);
}

// Names to the first function of that name: open addressing over a power-of-two table, the
// hash kept beside each entry so that most misses compare no text.
class NameIndex {
 public:
  void build(const std::vector<Function>& functions) {
    std::size_t size = 16;
    while (size < functions.size() * 2) size *= 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    functions_ = &functions;
    for (std::size_t f = 0; f < functions.size(); ++f) {
      const std::uint32_t h = hashName(functions[f].name.data(), 0, functions[f].name.size());
      std::size_t slot = h & mask_;
      while (slots_[slot].function != kNoFunction && !matches(slots_[slot], h, functions[f].name))
        slot = (slot + 1) & mask_;
      if (slots_[slot].function == kNoFunction) slots_[slot] = {h, static_cast<std::int32_t>(f)};
    }
  }

  std::int32_t find(std::uint32_t h, std::string_view name) const {
    for (std::size_t slot = h & mask_;; slot = (slot + 1) & mask_) {
      const Slot& entry = slots_[slot];
      if (entry.function == kNoFunction || matches(entry, h, name)) return entry.function;
    }
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;
    std::int32_t function = kNoFunction;
  };

  bool matches(const Slot& slot, std::uint32_t h, std::string_view name) const {
    return slot.hash == h && (*functions_)[slot.function].name == name;
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  const std::vector<Function>* functions_ = nullptr;
};

class Processor {
 public:
  Processor(std::string_view input, const LogSink* log) : input_(input), trace_(log) {}

  // False when nothing changes and `copyUnchanged` is false: `output` is then left empty.
  bool run(std::string& output, bool copyUnchanged) {
    // Nothing awaits: nothing can change, and one look over the bytes tells.
    if (!trace_.on() && !holdsAwait(input_)) {
      if (copyUnchanged) output.assign(input_);
      return copyUnchanged;
    }
    readLines();
    if (trace_.on()) markAwaits();
    bool anyMarked = false;
    for (const Function& f : functions_) anyMarked = anyMarked || f.needsAsync;
    // Nothing awaits: nothing can change, so the calls need not be collected.
    if (!anyMarked && !trace_.on()) {
      if (copyUnchanged) output.assign(input_);
      return copyUnchanged;
    }
    poolNames();
    index_.build(functions_);
    collectCalls();
    if (trace_.on()) {
      propagateInPasses();
      logFinalStates();
    } else {
      propagateByWorklist();
    }
    write(output);
    trace_.flush();
    return true;
  }

 private:
  // What one line has shown so far of "function" and "await ".
  struct LineScan {
    std::size_t begin = 0;
    std::size_t firstKeyword = kNone;  // the first "function"
    std::size_t firstDeclarer = kNone;  // the first "function "
    bool async = false;  // some "function" follows "async "
    bool awaits = false;
  };

  // One scan finds the line ends and every "function" and "await " together.
  void readLines() {
    const char* data = input_.data();
    const std::size_t size = input_.size();
    lines_.reserve(countLineFeeds(input_) + 1);
    LineScan line;
    // A byte that ends a line or may start a keyword.
    auto visit = [&](std::size_t at) {
      if (data[at] != '\n') {
        seeKeyword(line, at);
      } else if (line.firstKeyword == kNone && !line.awaits) {
        // Most lines hold neither keyword: nothing to classify or mark.
        lines_.push_back({at + 1, current_});
        line.begin = at + 1;
      } else {
        endLine(line, at + 1);
        line = LineScan{at + 1};
      }
    };
    std::size_t at = 0;
#if defined(__SSE2__)
    // Keywords are told by two of their bytes ("await " by its rarer ones), then compared
    // whole; 32 bytes a round.
    auto events = [data](std::size_t from) {
      const __m128i first = load(data + from);
      return bytesEqual(first, '\n') |
             (bytesEqual(first, 'f') & bytesEqual(load(data + from + 7), 'n')) |
             (bytesEqual(load(data + from + 1), 'w') & bytesEqual(load(data + from + 5), ' '));
    };
    for (; at + 39 <= size; at += 32)
      for (unsigned bits = events(at) | events(at + 16) << 16; bits != 0; bits &= bits - 1)
        visit(at + static_cast<std::size_t>(__builtin_ctz(bits)));
#endif
    for (; at < size; ++at)
      if (data[at] == '\n' || data[at] == 'f' || data[at] == 'a') visit(at);
    if (line.begin < size) endLine(line, size);
    if (trace_.on()) trace_ << "Total lines read: " << lines_.size() << "\n";
  }

  bool holdsAt(std::size_t at, std::string_view word) const {
    return at + word.size() <= input_.size() &&
           std::memcmp(input_.data() + at, word.data(), word.size()) == 0;
  }

  // The first "function" may declare; any one followed by a blank stops call collection;
  // any one after "async " makes the declaration async. Neither keyword holds a line end, so
  // each lies whole in its line, and an "async " before one never reaches into the line before.
  void seeKeyword(LineScan& line, std::size_t at) {
    if (holdsAt(at, "function")) {
      if (line.firstKeyword == kNone) line.firstKeyword = at;
      if (line.firstDeclarer == kNone && at + 8 < input_.size() && input_[at + 8] == ' ')
        line.firstDeclarer = at;
      if (at >= 6 && holdsAt(at - 6, "async ")) line.async = true;
    } else if (holdsAt(at, "await ")) {
      line.awaits = true;
    }
  }

  void endLine(const LineScan& scan, std::size_t end) {
    Line line{end, current_};
    line.awaits = scan.awaits;
    line.yieldsNoCalls = scan.firstDeclarer != kNone;
    if (scan.firstKeyword != kNone && input_[scan.begin] != ' ' && input_[scan.begin] != '\t')
      classify(line, scan);
    // The trace tells the marks after the count of lines, so it makes them then.
    if (line.awaits && line.function != kNoFunction && !trace_.on())
      functions_[line.function].needsAsync = true;
    lines_.push_back(line);
  }

  // Names copied together: lookups then touch a few kilobytes, not all of the input.
  void poolNames() {
    std::size_t total = 0;
    for (const Function& f : functions_) total += f.name.size();
    names_.reserve(total);
    for (const Function& f : functions_) names_ += f.name;
    std::size_t at = 0;
    for (Function& f : functions_) {
      f.name = std::string_view(names_).substr(at, f.name.size());
      at += f.name.size();
    }
  }

  // An unindented line whose first "function" stands at `scan.firstKeyword`. The text keeps
  // the blanks that trimming would cut: "function" holds none, so it lies inside the trimmed part.
  void classify(Line& line, const LineScan& scan) {
    const char* data = input_.data();
    const std::size_t end = line.end;
    std::size_t next = scan.firstKeyword + 8;
    if (next < end && !isBlank(data[next]) && data[next] != '(') return;
    while (next < end && isBlank(data[next])) ++next;
    if (next == end) return;
    if (data[next] == '(') {
      current_ = kNoFunction;  // an anonymous function ends the named one before it
      line.function = kNoFunction;
      return;
    }
    std::size_t nameEnd = next;
    while (nameEnd < end && data[nameEnd] != '(' && !isBlank(data[nameEnd])) ++nameEnd;
    // In front of the whole line when the keyword is followed by another blank.
    const std::size_t asyncAt = scan.firstDeclarer != kNone ? scan.firstDeclarer : scan.begin;
    addFunction(input_.substr(next, std::min(nameEnd - next, kMaxNameLength)), asyncAt, scan.async);
    line.function = current_;
    line.declaration = true;
  }

  void addFunction(std::string_view name, std::size_t asyncAt, bool alreadyAsync) {
    const auto index = static_cast<std::int32_t>(functions_.size());
    functions_.push_back({name, asyncAt, false, alreadyAsync, isCalleeIdentifier(name)});
    current_ = index;
    if (trace_.on())
      trace_ << "Found function: " << name << " (already_async: " << alreadyAsync << ")\n";
  }

  void markAwaits() {
    for (const Line& line : lines_) {
      if (line.function == kNoFunction || !line.awaits) continue;
      Function& f = functions_[line.function];
      f.needsAsync = true;
      trace_ << "Marking " << f.name << " as async (contains await)\n";
    }
  }

  std::size_t lineBegin(std::size_t line) const { return line == 0 ? 0 : lines_[line - 1].end; }

  // The callees of every line, once: the propagation and the writing both read this index.
  // One scan of the whole text for "(", the line of each found by walking the line table.
  void collectCalls() {
    // Reserved at their bounds (a list a line, a call to two bytes): pages never written stay
    // untouched, where tables grown by doubling would be copied on the way.
    callLines_.reserve(lines_.size() + 1);
    if (!functions_.empty()) {
      const char* data = input_.data();
      const std::size_t size = input_.size();
      calls_.reserve(std::min(size / 2, lines_.size() * kMaxCallsPerLine));
      CallScan scan;
      std::size_t at = 0;
#if defined(__SSE2__)
      for (; at + 32 <= size; at += 32) {
        unsigned bits = bytesEqual(load(data + at), '(') | bytesEqual(load(data + at + 16), '(') << 16;
        for (; bits != 0; bits &= bits - 1)
          seeCall(scan, at + static_cast<std::size_t>(__builtin_ctz(bits)));
      }
#endif
      for (; at < size; ++at)
        if (data[at] == '(') seeCall(scan, at);
      closeCallLine(scan);
    }
    callLines_.push_back({lines_.size(), calls_.size()});
  }

  struct CallScan {
    std::size_t line = 0;
    std::size_t begin = 0;      // of the line
    std::size_t listBegin = 0;  // its calls in calls_
  };

  void closeCallLine(const CallScan& scan) {
    if (calls_.size() > scan.listBegin) callLines_.push_back({scan.line, scan.listBegin});
  }

  void seeCall(CallScan& scan, std::size_t open) {
    if (lines_[scan.line].end <= open) {
      closeCallLine(scan);
      while (lines_[scan.line].end <= open) ++scan.line;
      scan.begin = lineBegin(scan.line);
      scan.listBegin = calls_.size();
    }
    if (lines_[scan.line].yieldsNoCalls || calls_.size() - scan.listBegin >= kMaxCallsPerLine)
      return;
    const char* data = input_.data();
    std::size_t end = open;
    while (end > scan.begin && isBlank(data[end - 1])) --end;
    const std::size_t begin = nameBegin(data, scan.begin, end);
    if (begin == end || end - begin > kMaxNameLength) return;
    const std::string_view name = input_.substr(begin, end - begin);
    const std::int32_t callee = index_.find(hashName(data, begin, end), name);
    if (callee == kNoFunction || !functions_[callee].callee) return;
    // Only a name written right before its "(" can get an await.
    const std::size_t offset = begin - scan.begin;
    const std::uint32_t at =
        end == open && offset < kNoCallAt ? static_cast<std::uint32_t>(offset) : kNoCallAt;
    for (std::size_t i = scan.listBegin; i < calls_.size(); ++i) {
      if (calls_[i].function != callee) continue;
      if (calls_[i].at == kNoCallAt) calls_[i].at = at;
      return;
    }
    calls_.push_back({callee, at});
  }

  // The tool's own order of marking, pass after pass, so that --verbose tells it as it runs.
  // Lines without calls neither print nor mark anything.
  void propagateInPasses() {
    for (std::size_t iteration = 1;; ++iteration) {
      trace_ << "Propagation iteration " << iteration << "\n";
      bool changed = false;
      for (std::size_t k = 0; k + 1 < callLines_.size(); ++k) {
        const std::size_t line = callLines_[k].line;
        const std::size_t first = callLines_[k].begin, last = callLines_[k + 1].begin;
        trace_ << "Line " << line + 1 << ": ";
        for (std::size_t c = first; c < last; ++c)
          trace_ << functions_[calls_[c].function].name << "() ";
        trace_ << "\n";
        const std::int32_t owner = lines_[line].function;
        if (owner == kNoFunction || functions_[owner].alreadyAsync) continue;
        for (std::size_t c = first; c < last; ++c) {
          const Function& callee = functions_[calls_[c].function];
          if (callee.needsAsync && !functions_[owner].needsAsync) {
            functions_[owner].needsAsync = true;
            changed = true;
            trace_ << "Marking " << functions_[owner].name << " as async (calls " << callee.name
                   << ")\n";
          }
        }
      }
      if (!changed) break;
    }
  }

  // Reaches the same fixed point as the passes in time linear in the number of calls:
  // each marked function marks its unmarked callers once.
  void propagateByWorklist() {
    std::vector<std::size_t> callerBegin(functions_.size() + 1, 0);
    for (std::size_t k = 0; k + 1 < callLines_.size(); ++k) {
      if (!canBeMarkedByCalls(lines_[callLines_[k].line].function)) continue;
      for (std::size_t c = callLines_[k].begin; c < callLines_[k + 1].begin; ++c)
        ++callerBegin[calls_[c].function + 1];
    }
    for (std::size_t f = 0; f < functions_.size(); ++f) callerBegin[f + 1] += callerBegin[f];
    std::vector<std::int32_t> callers(callerBegin.back());
    std::vector<std::size_t> fill(callerBegin.begin(), callerBegin.end() - 1);
    for (std::size_t k = 0; k + 1 < callLines_.size(); ++k) {
      const std::int32_t owner = lines_[callLines_[k].line].function;
      if (!canBeMarkedByCalls(owner)) continue;
      for (std::size_t c = callLines_[k].begin; c < callLines_[k + 1].begin; ++c)
        callers[fill[calls_[c].function]++] = owner;
    }

    std::vector<std::int32_t> pending;
    for (std::size_t f = 0; f < functions_.size(); ++f)
      if (functions_[f].needsAsync) pending.push_back(static_cast<std::int32_t>(f));
    while (!pending.empty()) {
      const std::int32_t callee = pending.back();
      pending.pop_back();
      for (std::size_t k = callerBegin[callee]; k < callerBegin[callee + 1]; ++k) {
        Function& caller = functions_[callers[k]];
        if (caller.needsAsync) continue;
        caller.needsAsync = true;
        pending.push_back(callers[k]);
      }
    }
  }

  bool canBeMarkedByCalls(std::int32_t function) const {
    return function != kNoFunction && !functions_[function].alreadyAsync;
  }

  void logFinalStates() {
    trace_ << "\nFinal function states:\n";
    for (const Function& f : functions_)
      trace_ << f.name << ": needs_async=" << f.needsAsync << ", already_async=" << f.alreadyAsync
             << "\n";
  }

  // The insertions are found first, so that the output is reserved once and then copied in
  // long runs between them.
  void write(std::string& output) {
    std::vector<std::size_t> awaits;
    for (std::size_t k = 0; k + 1 < callLines_.size(); ++k) {
      const std::size_t line = callLines_[k].line;
      if (lines_[line].declaration) continue;  // a declaration only ever gets async
      const std::size_t begin = lineBegin(line);
      const std::string_view text = input_.substr(begin, lines_[line].end - begin);
      const std::size_t first = awaits.size();
      for (std::size_t c = callLines_[k].begin; c < callLines_[k + 1].begin; ++c) {
        const Function& callee = functions_[calls_[c].function];
        if (!callee.needsAsync) continue;
        const std::size_t at =
            calls_[c].at != kNoCallAt ? calls_[c].at : firstCall(text, callee.name);
        if (at == kNone || (at >= 6 && text.substr(at - 6, 6) == "await ")) continue;
        awaits.push_back(begin + at);
      }
      // Each name's first call lies apart from every other's: the awaits do not move them.
      if (awaits.size() - first > 1) std::sort(awaits.begin() + first, awaits.end());
    }
    std::size_t asyncs = 0;
    for (const Function& f : functions_) asyncs += f.needsAsync && !f.alreadyAsync;

    output.clear();
    output.reserve(input_.size() + 6 * (awaits.size() + asyncs));
    const char* data = input_.data();
    std::size_t copied = 0;
    auto insert = [&](std::size_t at, const char (&word)[7]) {
      output.append(data + copied, at - copied).append(word, 6);
      copied = at;
    };
    auto a = awaits.begin();
    for (const Function& f : functions_) {
      if (!f.needsAsync || f.alreadyAsync) continue;
      for (; a != awaits.end() && *a < f.asyncAt; ++a) insert(*a, "await ");
      insert(f.asyncAt, "async ");
    }
    for (; a != awaits.end(); ++a) insert(*a, "await ");
    output.append(data + copied, input_.size() - copied);
  }

  // Where the first call written as name( that is not the tail of a longer identifier begins.
  static std::size_t firstCall(std::string_view text, std::string_view name) {
    for (std::size_t at = findInLine(text, name, 0); at != kNone;
         at = findInLine(text, name, at + 1)) {
      const std::size_t after = at + name.size();
      if (after >= text.size() || text[after] != '(') continue;
      if (at > 0 && isIdentifierChar(text[at - 1])) continue;
      return at;
    }
    return kNone;
  }

  std::string_view input_;
  Trace trace_;
  std::vector<Line> lines_;
  std::vector<Function> functions_;
  std::string names_;
  NameIndex index_;
  std::int32_t current_ = kNoFunction;
  std::vector<Call> calls_;
  std::vector<CallLine> callLines_;  // and one past the last, whose begin ends the calls
};

}  // namespace

Status postProcess(std::string_view input, std::string& output, const LogSink* log) {
  try {
    Processor(input, log).run(output, true);
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    output.clear();
    return Status::OutOfMemory;
  }
}

Status postProcess(std::string_view input, std::string& output, bool& unchanged, const LogSink* log) {
  try {
    output.clear();
    unchanged = !Processor(input, log).run(output, false);
    // Text already marked (a file processed before) awaits, yet comes out as it went in.
    if (!unchanged && output == input) {
      output.clear();
      unchanged = true;
    }
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    output.clear();
    return Status::OutOfMemory;
  }
}

}  // namespace tw::postprocessor
