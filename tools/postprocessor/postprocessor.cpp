#include "postprocessor.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace tw::postprocessor {
namespace {

constexpr std::size_t kMaxNameLength = 99;
constexpr std::size_t kMaxCallsPerLine = 50;
constexpr std::int32_t kNoFunction = -1;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

std::size_t find(std::string_view text, std::string_view what, std::size_t from = 0) {
  if (from > text.size()) return std::string_view::npos;
  const void* hit = memmem(text.data() + from, text.size() - from, what.data(), what.size());
  return hit ? static_cast<const char*>(hit) - text.data() : std::string_view::npos;
}

// The occurrences of one text in the whole input, asked for in increasing order: one search
// per occurrence instead of one per line.
class Finder {
 public:
  Finder(std::string_view input, std::string_view what) : input_(input), what_(what) { search(0); }

  // The first occurrence at or after `from`, or the input's size when there is none.
  std::size_t next(std::size_t from) {
    if (next_ < from) search(from);
    return next_;
  }
  bool inside(std::size_t begin, std::size_t end) { return next(begin) < end; }

 private:
  void search(std::size_t from) {
    const std::size_t at = find(input_, what_, from);
    next_ = at == std::string_view::npos ? input_.size() : at;
  }

  std::string_view input_;
  std::string_view what_;
  std::size_t next_ = 0;
};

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
  return std::string_view::npos;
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
  std::string_view text;  // line end included
  std::int32_t function = kNoFunction;
  bool declaration = false;
  bool yieldsNoCalls = false;  // holds "function "
  bool awaits = false;         // holds "await "
};

struct Function {
  std::string_view name;
  bool needsAsync = false;
  bool alreadyAsync = false;
  bool callee = false;  // the name can be taken as a callee at all
};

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
      const std::uint32_t h = hash(functions[f].name);
      std::size_t slot = h & mask_;
      while (slots_[slot].function != kNoFunction && !matches(slots_[slot], h, functions[f].name))
        slot = (slot + 1) & mask_;
      if (slots_[slot].function == kNoFunction) slots_[slot] = {h, static_cast<std::int32_t>(f)};
    }
  }

  std::int32_t find(std::string_view name) const {
    const std::uint32_t h = hash(name);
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

  static std::uint32_t hash(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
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
    markAwaits();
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
  void readLines() {
    Finder keyword(input_, "function");
    Finder await(input_, "await ");
    // Counted first: a vector grown by doubling would hold two copies of the table at its end.
    std::size_t count = 1;
    for (const char* at = input_.data(), *end = at + input_.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', end - at))); ++at)
      ++count;
    lines_.reserve(count);
    std::size_t pos = 0;
    while (pos < input_.size()) {
      const void* lf = std::memchr(input_.data() + pos, '\n', input_.size() - pos);
      const std::size_t end = lf ? static_cast<const char*>(lf) - input_.data() + 1 : input_.size();
      Line line{input_.substr(pos, end - pos), current_};
      line.awaits = await.inside(pos, end);
      // The first "function" may declare; any one followed by a blank stops call collection;
      // any one after "async " makes the declaration async.
      const std::size_t first = keyword.next(pos);
      bool async = false;
      for (std::size_t at = first; at < end; at = keyword.next(at + 1)) {
        if (at + 8 < end && input_[at + 8] == ' ') line.yieldsNoCalls = true;
        if (at >= pos + 6 && input_.substr(at - 6, 6) == "async ") async = true;
      }
      if (first < end && input_[pos] != ' ' && input_[pos] != '\t')
        classify(line, first - pos, async);
      lines_.push_back(line);
      pos = end;
    }
    if (trace_.on()) trace_ << "Total lines read: " << lines_.size() << "\n";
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

  // An unindented line whose first "function" stands at `at`. The text keeps the blanks
  // that trimming would cut: "function" holds none, so it lies inside the trimmed part.
  void classify(Line& line, std::size_t at, bool async) {
    const std::string_view text = line.text;
    std::size_t next = at + 8;
    if (next < text.size() && !isBlank(text[next]) && text[next] != '(') return;
    while (next < text.size() && isBlank(text[next])) ++next;
    if (next == text.size()) return;
    if (text[next] == '(') {
      current_ = kNoFunction;  // an anonymous function ends the named one before it
      line.function = kNoFunction;
      return;
    }
    std::size_t end = next;
    while (end < text.size() && text[end] != '(' && !isBlank(text[end])) ++end;
    addFunction(text.substr(next, std::min(end - next, kMaxNameLength)), async);
    line.function = current_;
    line.declaration = true;
  }

  void addFunction(std::string_view name, bool alreadyAsync) {
    const auto index = static_cast<std::int32_t>(functions_.size());
    functions_.push_back({name, false, alreadyAsync, isCalleeIdentifier(name)});
    current_ = index;
    if (trace_.on())
      trace_ << "Found function: " << name << " (already_async: " << alreadyAsync << ")\n";
  }

  void markAwaits() {
    for (const Line& line : lines_) {
      if (line.function == kNoFunction || !line.awaits) continue;
      Function& f = functions_[line.function];
      f.needsAsync = true;
      if (trace_.on()) trace_ << "Marking " << f.name << " as async (contains await)\n";
    }
  }

  // The callees of every line, once: the propagation and the writing both read this index.
  void collectCalls() {
    callsBegin_.reserve(lines_.size() + 1);
    callsBegin_.push_back(0);
    for (const Line& line : lines_) {
      if (!line.yieldsNoCalls && !functions_.empty()) scanLineCalls(line.text);
      callsBegin_.push_back(calls_.size());
    }
  }

  void scanLineCalls(std::string_view text) {
    const std::size_t listBegin = calls_.size();
    const char* data = text.data();
    std::size_t pos = 0;
    while (calls_.size() - listBegin < kMaxCallsPerLine) {
      const void* paren = std::memchr(data + pos, '(', text.size() - pos);
      if (!paren) break;
      const std::size_t open = static_cast<const char*>(paren) - data;
      pos = open + 1;
      std::size_t end = open;
      while (end > 0 && isBlank(data[end - 1])) --end;
      std::size_t begin = end;
      while (begin > 0 && isIdentifierChar(data[begin - 1])) --begin;
      if (begin == end || end - begin > kMaxNameLength) continue;
      const std::int32_t callee = index_.find(text.substr(begin, end - begin));
      if (callee == kNoFunction || !functions_[callee].callee) continue;
      bool listed = false;
      for (std::size_t i = listBegin; i < calls_.size() && !listed; ++i)
        listed = calls_[i] == callee;
      if (!listed) calls_.push_back(callee);
    }
  }

  const std::int32_t* callsOf(std::size_t line, std::size_t& count) const {
    count = callsBegin_[line + 1] - callsBegin_[line];
    return calls_.data() + callsBegin_[line];
  }

  // The tool's own order of marking, pass after pass, so that --verbose tells it as it runs.
  void propagateInPasses() {
    for (std::size_t iteration = 1;; ++iteration) {
      trace_ << "Propagation iteration " << iteration << "\n";
      bool changed = false;
      for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::size_t count;
        const std::int32_t* calls = callsOf(i, count);
        if (count > 0) {
          trace_ << "Line " << i + 1 << ": ";
          for (std::size_t c = 0; c < count; ++c) trace_ << functions_[calls[c]].name << "() ";
          trace_ << "\n";
        }
        const std::int32_t owner = lines_[i].function;
        if (owner == kNoFunction || functions_[owner].alreadyAsync) continue;
        for (std::size_t c = 0; c < count; ++c) {
          if (functions_[calls[c]].needsAsync && !functions_[owner].needsAsync) {
            functions_[owner].needsAsync = true;
            changed = true;
            trace_ << "Marking " << functions_[owner].name << " as async (calls "
                   << functions_[calls[c]].name << ")\n";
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
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (!canBeMarkedByCalls(lines_[i].function)) continue;
      std::size_t count;
      const std::int32_t* calls = callsOf(i, count);
      for (std::size_t c = 0; c < count; ++c) ++callerBegin[calls[c] + 1];
    }
    for (std::size_t f = 0; f < functions_.size(); ++f) callerBegin[f + 1] += callerBegin[f];
    std::vector<std::int32_t> callers(callerBegin.back());
    std::vector<std::size_t> fill(callerBegin.begin(), callerBegin.end() - 1);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (!canBeMarkedByCalls(lines_[i].function)) continue;
      std::size_t count;
      const std::int32_t* calls = callsOf(i, count);
      for (std::size_t c = 0; c < count; ++c) callers[fill[calls[c]]++] = lines_[i].function;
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

  void write(std::string& output) {
    output.clear();
    output.reserve(input_.size() + input_.size() / 16);
    std::string edited;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      const Line& line = lines_[i];
      if (line.declaration) {
        const Function& f = functions_[line.function];
        if (f.needsAsync && !f.alreadyAsync) {
          // In front of the whole line when the keyword is followed by another blank.
          const std::size_t at = findInLine(line.text, "function ", 0);
          const std::size_t split = at == std::string_view::npos ? 0 : at;
          output += line.text.substr(0, split);
          output += "async ";
          output += line.text.substr(split);
        } else {
          output += line.text;
        }
        continue;
      }
      std::size_t count;
      const std::int32_t* calls = callsOf(i, count);
      bool copied = false;
      for (std::size_t c = 0; c < count; ++c) {
        const Function& callee = functions_[calls[c]];
        if (!callee.needsAsync) continue;
        if (!copied) {
          edited.assign(line.text);
          copied = true;
        }
        awaitFirstCall(edited, callee.name);
      }
      output += copied ? std::string_view(edited) : line.text;
    }
  }

  // Only the first call written as name( that is not the tail of a longer identifier counts.
  static void awaitFirstCall(std::string& text, std::string_view name) {
    const std::string_view view(text);
    for (std::size_t at = findInLine(view, name, 0); at != std::string_view::npos;
         at = findInLine(view, name, at + 1)) {
      const std::size_t after = at + name.size();
      if (after >= view.size() || view[after] != '(') continue;
      if (at > 0 && isIdentifierChar(view[at - 1])) continue;
      if (at < 6 || view.substr(at - 6, 6) != "await ") text.insert(at, "await ");
      return;
    }
  }

  std::string_view input_;
  Trace trace_;
  std::vector<Line> lines_;
  std::vector<Function> functions_;
  std::string names_;
  NameIndex index_;
  std::int32_t current_ = kNoFunction;
  std::vector<std::int32_t> calls_;
  std::vector<std::size_t> callsBegin_;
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
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    output.clear();
    return Status::OutOfMemory;
  }
}

}  // namespace tw::postprocessor
