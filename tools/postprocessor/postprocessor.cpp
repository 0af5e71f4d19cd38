#include "postprocessor.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_map>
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

bool contains(std::string_view text, std::string_view what) {
  return find(text, what) != std::string_view::npos;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Words that are never taken as callees, whatever functions the file declares.
bool isCalleeIdentifier(std::string_view word) {
  if (word.empty()) return false;
  const char first = word[0];
  if (!isIdentifierChar(first) || (first >= '0' && first <= '9')) return false;
  for (char c : word)
    if (!isIdentifierChar(c)) return false;
  static constexpr std::string_view kExcluded[] = {"return", "var",     "let",     "const",
                                                   "if",     "for",     "while",   "Promise",
                                                   "new",    "console", "input"};
  for (std::string_view excluded : kExcluded)
    if (word == excluded) return false;
  return true;
}

struct Line {
  std::string_view text;  // line end included
  std::int32_t function = kNoFunction;
  bool declaration = false;
};

struct Function {
  std::string_view name;
  bool needsAsync = false;
  bool alreadyAsync = false;
};

class Processor {
 public:
  Processor(std::string_view input, std::string* log) : input_(input), log_(log) {}

  void run(std::string& output) {
    readLines();
    markAwaits();
    bool anyMarked = false;
    for (const Function& f : functions_) anyMarked = anyMarked || f.needsAsync;
    // Nothing awaits: nothing can change, so the calls need not be collected.
    if (!anyMarked && !log_) {
      output.assign(input_);
      return;
    }
    collectCalls();
    if (log_) {
      propagateInPasses();
      logFinalStates();
    } else {
      propagateByWorklist();
    }
    write(output);
  }

 private:
  void readLines() {
    std::size_t pos = 0;
    while (pos < input_.size()) {
      const void* lf = std::memchr(input_.data() + pos, '\n', input_.size() - pos);
      const std::size_t end = lf ? static_cast<const char*>(lf) - input_.data() + 1 : input_.size();
      classify(input_.substr(pos, end - pos));
      pos = end;
    }
    if (log_) *log_ += "Total lines read: " + std::to_string(lines_.size()) + "\n";
  }

  void classify(std::string_view text) {
    Line line{text, current_, false};
    if (text[0] != ' ' && text[0] != '\t') {
      const std::string_view trimmed = trim(text);
      const std::size_t at = find(trimmed, "function");
      if (at != std::string_view::npos) {
        std::size_t next = at + 8;
        if (next == trimmed.size() || isBlank(trimmed[next]) || trimmed[next] == '(') {
          while (next < trimmed.size() && isBlank(trimmed[next])) ++next;
          if (next < trimmed.size() && trimmed[next] == '(') {
            current_ = kNoFunction;  // an anonymous function ends the named one before it
            line.function = kNoFunction;
          } else if (next < trimmed.size()) {
            std::size_t end = next;
            while (end < trimmed.size() && trimmed[end] != '(' && !isBlank(trimmed[end])) ++end;
            const std::string_view name = trimmed.substr(next, std::min(end - next, kMaxNameLength));
            addFunction(name, contains(trimmed, "async function"));
            line.function = current_;
            line.declaration = true;
          }
        }
      }
    }
    lines_.push_back(line);
  }

  void addFunction(std::string_view name, bool alreadyAsync) {
    const auto index = static_cast<std::int32_t>(functions_.size());
    functions_.push_back({name, false, alreadyAsync});
    firstByName_.try_emplace(name, index);  // lookups find the first of equal names
    current_ = index;
    if (log_) {
      *log_ += "Found function: ";
      *log_ += name;
      *log_ += " (already_async: ";
      *log_ += alreadyAsync ? "1" : "0";
      *log_ += ")\n";
    }
  }

  std::int32_t findFunction(std::string_view name) const {
    const auto it = firstByName_.find(name);
    return it == firstByName_.end() ? kNoFunction : it->second;
  }

  void markAwaits() {
    for (const Line& line : lines_) {
      if (line.function == kNoFunction || !contains(line.text, "await ")) continue;
      Function& f = functions_[line.function];
      f.needsAsync = true;
      if (log_) {
        *log_ += "Marking ";
        *log_ += f.name;
        *log_ += " as async (contains await)\n";
      }
    }
  }

  // The callees of every line, once: the propagation and the writing both read this index.
  void collectCalls() {
    callsBegin_.reserve(lines_.size() + 1);
    callsBegin_.push_back(0);
    for (const Line& line : lines_) {
      if (!functions_.empty()) scanLineCalls(line.text);
      callsBegin_.push_back(calls_.size());
    }
  }

  void scanLineCalls(std::string_view text) {
    if (contains(text, "function ")) return;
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
      const std::string_view word = text.substr(begin, end - begin);
      if (word.size() > kMaxNameLength || !isCalleeIdentifier(word)) continue;
      const std::int32_t callee = findFunction(word);
      if (callee == kNoFunction) continue;
      bool listed = false;
      for (std::size_t i = listBegin; i < calls_.size() && !listed; ++i) listed = calls_[i] == callee;
      if (!listed) calls_.push_back(callee);
    }
  }

  const std::int32_t* callsOf(std::size_t line, std::size_t& count) const {
    count = callsBegin_[line + 1] - callsBegin_[line];
    return calls_.data() + callsBegin_[line];
  }

  // The tool's own order of marking, pass after pass, so that --verbose tells it as it runs.
  void propagateInPasses() {
    for (int iteration = 1;; ++iteration) {
      *log_ += "Propagation iteration " + std::to_string(iteration) + "\n";
      bool changed = false;
      for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::size_t count;
        const std::int32_t* calls = callsOf(i, count);
        if (count > 0) {
          *log_ += "Line " + std::to_string(i + 1) + ": ";
          for (std::size_t c = 0; c < count; ++c) {
            *log_ += functions_[calls[c]].name;
            *log_ += "() ";
          }
          *log_ += "\n";
        }
        const std::int32_t owner = lines_[i].function;
        if (owner == kNoFunction || functions_[owner].alreadyAsync) continue;
        for (std::size_t c = 0; c < count; ++c) {
          if (functions_[calls[c]].needsAsync && !functions_[owner].needsAsync) {
            functions_[owner].needsAsync = true;
            changed = true;
            *log_ += "Marking ";
            *log_ += functions_[owner].name;
            *log_ += " as async (calls ";
            *log_ += functions_[calls[c]].name;
            *log_ += ")\n";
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
    *log_ += "\nFinal function states:\n";
    for (const Function& f : functions_) {
      *log_ += f.name;
      *log_ += ": needs_async=";
      *log_ += f.needsAsync ? "1" : "0";
      *log_ += ", already_async=";
      *log_ += f.alreadyAsync ? "1" : "0";
      *log_ += "\n";
    }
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
          const std::size_t at = find(line.text, "function ");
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
    for (std::size_t at = find(view, name); at != std::string_view::npos;
         at = find(view, name, at + 1)) {
      const std::size_t after = at + name.size();
      if (after >= view.size() || view[after] != '(') continue;
      if (at > 0 && isIdentifierChar(view[at - 1])) continue;
      if (at < 6 || view.substr(at - 6, 6) != "await ") text.insert(at, "await ");
      return;
    }
  }

  std::string_view input_;
  std::string* log_;
  std::vector<Line> lines_;
  std::vector<Function> functions_;
  std::unordered_map<std::string_view, std::int32_t> firstByName_;
  std::int32_t current_ = kNoFunction;
  std::vector<std::int32_t> calls_;
  std::vector<std::size_t> callsBegin_;
};

}  // namespace

Status postProcess(std::string_view input, std::string& output, std::string* log) {
  try {
    Processor(input, log).run(output);
    return Status::Ok;
  } catch (const std::bad_alloc&) {
    output.clear();
    return Status::OutOfMemory;
  }
}

}  // namespace tw::postprocessor
