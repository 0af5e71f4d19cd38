/*
 * Turns descriptor text into a LibraryDescription, collecting errors with their line numbers.
 * Reader delivers the relevant lines, with comments, blank lines and excluded COMPILERIF parts
 * removed. parseDescriptor takes the fixed header from it in order, then hands each further line
 * to readCommand, which also fetches the flags line that follows. FunctionList keeps the commands
 * sorted while they arrive. The error list in the result is shared state: anything reported
 * through Reader makes failed() true and ends the command loop.
 */
#include "libmaker/descriptor.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <list>
#include <set>

#include "os/text.h"

namespace tw::lib {

namespace {

// Strips spaces only; tabs have already become spaces in Reader::nextLine. The result is a view
// into the caller's text and lives no longer than it.
std::string_view trimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Control characters (C0, DEL and the UTF-8 form of C1) as \xNN or \u00NN, so that a message
// of a binary file cannot move the cursor or recolour the terminal.
std::string escapeControls(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  const auto escaped = [&](const char* prefix, unsigned char b) {
    out += prefix;
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a plain char may be negative from 0x80 up, which would break the
    // comparisons and the index into kHex.
    const auto c = static_cast<unsigned char>(text[i]);
    // At the end of the text the 0 fails the range test below, so a final lone 0xC2 is copied as
    // it is.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c < 0x20 || c == 0x7F) {
      escaped("\\x", c);
    } else if (c == 0xC2 && next >= 0x80 && next < 0xA0) {
      escaped("\\u00", next);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct TypeKeyword {
  const char* keyword;
  std::uint8_t first;
  std::uint8_t second;  // 0: none
};

// Keywords are upper case because the lookup folds its input that way. LIST and LINKEDLIST give
// the same byte, and two-byte entries put the companion second.
constexpr TypeKeyword kTypeKeywords[] = {
    {"BYTE", kParamByte, 0},
    {"WORD", kParamWord, 0},
    {"LONG", kParamLong, 0},
    {"FLOAT", kParamFloat, 0},
    {"STRING", kParamString, 0},
    {"REUSABLESTRING", kParamReusableString, 0},
    {"ARRAY", kParamArray, 0},
    {"LIST", kParamList, 0},
    {"LINKEDLIST", kParamList, 0},
    {"MAP", kParamMap, 0},
    {"ANY", kParamAny, 0},
    {"DOUBLE", kParamDouble, 0},
    {"QUAD", kParamQuad, 0},
    {"STRUCTURE", kParamStructure, kParamStructureCompanion},
    {"RUNTIMEARRAY", kParamRuntimeArray, kParamRuntimeArrayCompanion},
    {"RUNTIMELIST", kParamRuntimeList, kParamRuntimeListCompanion},
    {"RUNTIMEMAP", kParamRuntimeMap, kParamRuntimeMapCompanion},
    {"RUNTIMESTRUCTURE", kParamRuntimeStructure, kParamRuntimeStructureCompanion},
};

struct FlagKeyword {
  const char* keyword;
  std::uint32_t bits;
};

// Several words may share bits, as the three debugger words do. NONE and WORD are valid words that
// add no bits, so a result of 0 does not mean unknown.
constexpr FlagKeyword kFlagKeywords[] = {
    {"DEBUGGERCHECK", kFlagDebuggerCheck}, {"DEBUGGER", kFlagDebuggerCheck},
    {"DEBUG", kFlagDebuggerCheck},         {"BYTE", kFlagByte},
    {"LONG", kFlagLong},                   {"FLOAT", kFlagFloat},
    {"STRING", kFlagString},               {"INITFUNCTION", kFlagInitFunction},
    {"ENDFUNCTION", kFlagEndFunction},     {"LAST", kFlagLast},
    {"STDCALL", kFlagStdCall},             {"ASYNC", kFlagAsync},
    {"MMX", kFlagMmx},                     {"SSE", kFlagSse},
    {"SSE2", kFlagSse2},                   {"3DNOW", kFlag3DNow},
    {"CDECL", kFlagCDecl},                 {"VIRTUAL", kFlagVirtual},
    {"THREAD", kFlagThread},               {"PARALLEL", kFlagParallel},
    {"ASSEMBLY", kFlagAssembly},           {"DOUBLE", kFlagDouble},
    {"QUAD", kFlagQuad},                   {"DEPRECATED", kFlagDeprecated},
    {"PURIFIER", kFlagPurifier},           {"NONE", 0},
    {"WORD", 0},
};

// Line reading with comments and COMPILERIF blocks; one per descriptor.
class Reader {
 public:
  // Keeps a view and two references, so the text, the constants and the result must outlive the
  // reader. The byte order mark is dropped because it would otherwise stick to the library type on
  // the first line.
  Reader(std::string_view text, const DescriptorConstants& constants, DescriptorResult& result)
      : text_(text), constants_(constants), result_(result) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  }

  bool atEnd() const { return pos_ >= text_.size(); }
  bool failed() const { return !result_.errors.empty(); }
  bool active() const { return active_; }
  int line() const { return line_; }

  // Messages quote the descriptor's text, which may hold any byte.
  void error(std::string_view message) { result_.errors.push_back({line_, escapeControls(message)}); }

  // The next taken line, trimmed; empty at the end of the text.
  std::string nextLine() {
    while (!atEnd()) {
      std::string raw = physicalLine();
      std::replace(raw.begin(), raw.end(), '\t', ' ');
      std::string_view line = trimSpaces(raw);
      // A semicolon starts a comment only at the front of a line; further along it belongs to the
      // text.
      if (line.empty() || line.front() == ';') continue;
      // The folded copy serves the directives alone. The line itself is returned in its own case,
      // which names and help texts need.
      const std::string up = os::toUpperAscii(line);
      if (up.starts_with("COMPILERIF ")) {
        // The stack holds the state around each open block. Inside an excluded block the constant
        // is not tested and the new block stays excluded, yet it is still pushed so that its
        // CompilerEndIf finds its partner.
        stack_.push_back(active_);
        if (active_ && !constants_.contains(trimSpaces(up.substr(11)))) active_ = false;
        continue;
      }
      if (up == "COMPILERELSE") {
        if (stack_.empty()) error("'CompilerElse' without 'CompilerIf'");
        else if (stack_.back()) active_ = !active_;
        continue;
      }
      if (up == "COMPILERENDIF") {
        if (stack_.empty()) {
          error("'CompilerEndIf' without 'CompilerIf'");
        } else {
          active_ = stack_.back();
          stack_.pop_back();
        }
        continue;
      }
      // Tested after the directives, which have to be followed in excluded text too, or its end
      // would never be noticed.
      if (!active_) continue;
      // A zero byte would end the text early in the library file and shift every later field.
      if (line.find('\0') != std::string_view::npos) error("Invalid zero byte in the line");
      return std::string(line);
    }
    // Blank lines are skipped above, so an empty string can only mean that the text has ended.
    return std::string();
  }

 private:
  std::string physicalLine() {
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(pos_, end - pos_);
    // Without a final line feed this lands one past the size: for the text "C" it becomes 2. That
    // is why atEnd compares with >=.
    pos_ = end + 1;
    ++line_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return std::string(line);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 0;
  bool active_ = true;
  std::vector<bool> stack_;
  const DescriptorConstants& constants_;
  DescriptorResult& result_;
};

// A header count: a plain decimal number within the storage of the description.
bool parseCount(std::string_view text, int& count) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), count);
  // The whole text must be used up, so "12 files" is refused, as are a negative number and one
  // above the limit. An overflowing number fails through `ec`.
  return ec == std::errc() && end == text.data() + text.size() && count >= 0 &&
         count <= kMaxListEntries;
}

void readList(Reader& reader, std::vector<std::string>& list) {
  const std::string countLine = reader.nextLine();
  int count = 0;
  // After a bad count no entries are read, since it is unknown how many of the next lines belong
  // to the list.
  if (!parseCount(countLine, count)) {
    reader.error("'" + countLine + "' is not a valid number of entries (0 to " +
                 std::to_string(kMaxListEntries) + ")");
    return;
  }
  for (int i = 0; i < count; ++i) list.push_back(reader.nextLine());
}

// The command list in ascending order of folded names, a command's variants right after it,
// with an index so that placing a command costs log n instead of a scan.
class FunctionList {
 public:
  using Position = std::list<DescriptorFunction>::iterator;

  // Where a new command goes: before the first entry that sorts after it, or after an equal
  // one, which is reported as a duplicate.
  Position insertionPlace(Reader& reader, std::string_view name) {
    const auto found = index_.lower_bound(name);
    // lower_bound gives the first entry not less than the name, so one comparison is enough to
    // tell an equal name from a later one.
    if (found == index_.end()) return list_.end();
    if (compareFoldedNames((*found)->name, name) != 0) return *found;
    reader.error("Duplicate function name detected: " + (*found)->name);
    return std::next(*found);
  }

  // The name is final: the index orders by it.
  Position insert(Position before, DescriptorFunction function) {
    const Position at = list_.insert(before, std::move(function));
    index_.insert(at);
    return at;
  }

  std::vector<DescriptorFunction> take() {
    // The index holds iterators into the list, so it is emptied before the list's entries are
    // moved out and erased.
    index_.clear();
    std::vector<DescriptorFunction> out(std::make_move_iterator(list_.begin()), std::make_move_iterator(list_.end()));
    list_.clear();
    return out;
  }

 private:
  // The mixed overloads let lower_bound search by a plain name, without building an entry for it.
  struct FoldedOrder {
    using is_transparent = void;
    bool operator()(Position a, Position b) const { return compareFoldedNames(a->name, b->name) < 0; }
    bool operator()(Position a, std::string_view b) const { return compareFoldedNames(a->name, b) < 0; }
    bool operator()(std::string_view a, Position b) const { return compareFoldedNames(a, b->name) < 0; }
  };

  // A linked list, because its iterators stay valid while other entries are inserted, and both the
  // index and readCommand hold on to them.
  std::list<DescriptorFunction> list_;
  std::multiset<Position, FoldedOrder> index_;
};

// Name [, parameter]* [help] followed by its flags line.
void readCommand(Reader& reader, std::string_view line, FunctionList& functions) {
  std::string help;
  std::string_view head = line;
  if (const std::size_t paren = line.find('('); paren != std::string_view::npos) {
    help = std::string(line.substr(paren));
    head = trimSpaces(line.substr(0, paren));
  }
  const std::size_t comma = head.find(',');
  const std::string_view name = trimSpaces(head.substr(0, comma));
  std::string_view rest = comma == std::string_view::npos ? std::string_view() : head.substr(comma + 1);
  // A space inside the name usually means a missing comma, and an empty name a line that starts
  // with a comma or parenthesis.
  if (name.empty() || name.find(' ') != std::string_view::npos) reader.error("Syntax error");

  DescriptorFunction first;
  first.name = std::string(name);
  first.help = help;
  const FunctionList::Position base = functions.insert(functions.insertionPlace(reader, name), std::move(first));
  FunctionList::Position current = base;
  int variant = 1;
  std::vector<std::uint8_t> params;
  bool tooMany = false;

  for (;;) {
    rest = trimSpaces(rest);
    if (rest.empty()) break;
    std::string_view param;
    const std::size_t next = rest.find(',');
    if (next != std::string_view::npos) {
      param = trimSpaces(rest.substr(0, next));
      rest = rest.substr(next + 1);
      if (param.starts_with('[')) {
        // A bracket ends the current form: it keeps the parameters read so far, and the new
        // variant begins with a copy of them.
        current->paramBytes = params;
        current->nbParamBytes = static_cast<std::int16_t>(params.size());
        ++variant;
        DescriptorFunction v;
        v.name = base->name + std::to_string(variant);
        v.flags = kFlagVariant;
        v.paramBytes = params;
        v.nbParamBytes = static_cast<std::int16_t>(params.size());
        // Placed right behind the previous form, so that base to current is one unbroken run for
        // the flags loop at the end.
        current = functions.insert(std::next(current), std::move(v));
        param.remove_prefix(1);
      }
      if (param.ends_with(']')) param.remove_suffix(1);
    } else {
      param = rest;
      rest = std::string_view();
    }
    std::vector<std::uint8_t> bytes = parameterTypeBytes(param);
    if (bytes.empty()) {
      reader.error("'" + std::string(param) + "' is not a valid argument type");
      bytes.push_back(0);
    }
    // Checked before inserting, so a two-byte type at 126 bytes is refused whole instead of being
    // cut in half. The message appears once per command.
    if (params.size() + bytes.size() > static_cast<std::size_t>(kMaxParamBytes)) {
      if (!tooMany) reader.error("Too many parameters (at most " + std::to_string(kMaxParamBytes) + " type bytes)");
      tooMany = true;
      continue;
    }
    params.insert(params.end(), bytes.begin(), bytes.end());
  }
  // The form still open at the end, the last variant or the command itself, gets the complete
  // parameter list.
  current->paramBytes = params;
  current->nbParamBytes = static_cast<std::int16_t>(params.size());

  // The next taken line is the flags line whatever it holds. If the text has ended, the empty
  // keyword is reported as an invalid result.
  const std::string flagsLine = os::toUpperAscii(reader.nextLine());
  std::uint32_t flags = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = flagsLine.find('|', start);
    const std::string_view keyword =
        trimSpaces(std::string_view(flagsLine).substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    std::uint32_t bits = 0;
    // "Long | StdCall" gives 0x8 | 0x8000 = 0x8008.
    if (commandFlagBits(keyword, bits)) flags |= bits;
    else reader.error("'" + std::string(keyword) + "' is not a valid result");
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  base->flags = flags;
  // The variants take the command's flags on top of kFlagVariant, hence |= here and a plain
  // assignment for the base. Without variants the range is empty.
  for (FunctionList::Position v = std::next(base); v != std::next(current); ++v) v->flags |= flags;
}

}  // namespace

std::string descriptorErrorText(const DescriptorError& error) {
  return "Error at line " + std::to_string(error.line) + ": " + error.message;
}

void DescriptorConstants::add(std::string_view name) {
  std::string up = os::toUpperAscii(name);
  // contains() folds its argument again, so it can be asked with a name in any case.
  if (!contains(up)) names_.push_back(std::move(up));
}

bool DescriptorConstants::contains(std::string_view name) const {
  const std::string up = os::toUpperAscii(name);
  return std::find(names_.begin(), names_.end(), up) != names_.end();
}

// Compares the whole keyword without trimming, so the caller has to remove spaces first. No type
// byte is 0, which leaves 0 free to mean that there is no second one.
std::vector<std::uint8_t> parameterTypeBytes(std::string_view keyword) {
  const std::string up = os::toUpperAscii(keyword);
  for (const auto& k : kTypeKeywords) {
    if (up != k.keyword) continue;
    if (k.second) return {k.first, k.second};
    return {k.first};
  }
  return {};
}

// `bits` is written only on success; the return value tells an unknown word from one whose bits
// are 0.
bool commandFlagBits(std::string_view keyword, std::uint32_t& bits) {
  const std::string up = os::toUpperAscii(keyword);
  for (const auto& k : kFlagKeywords) {
    if (up == k.keyword) {
      bits = k.bits;
      return true;
    }
  }
  return false;
}

DescriptorResult parseDescriptor(std::string_view text, std::string_view libraryName,
                                 const DescriptorConstants& constants) {
  DescriptorResult result;
  LibraryDescription& lib = result.library;
  lib.libraryName = std::string(libraryName);
  Reader reader(text, constants, result);

  const std::string type = os::toUpperAscii(reader.nextLine());
  if (type == "C") lib.libraryType = 1;
  else if (type == "ASM") lib.libraryType = 2;
  else if (type == "QV") lib.libraryType = 3;
  else reader.error("Library type must be 'C', 'ASM' or 'QV'");
  // The header is read to its end even after an error, so several header errors can be reported
  // together. Only the command loop is held back.
  readList(reader, lib.cordovaLines);
  const std::string object = os::toUpperAscii(reader.nextLine());
  if (object == "OBJ") lib.objectType = 1;
  else if (object == "LIB") lib.objectType = 2;
  else reader.error("Object type must be 'OBJ' or 'LIB'");
  readList(reader, lib.neededLibraries);
  lib.helpName = reader.nextLine();

  FunctionList functions;
  while (!reader.atEnd() && !reader.failed()) {
    const std::string line = reader.nextLine();
    // Comments or blank lines after the last command leave atEnd() false although no taken line
    // remains.
    if (line.empty()) continue;
    readCommand(reader, line, functions);
  }
  lib.functions = functions.take();
  if (!reader.failed() && !reader.active()) reader.error("End of file reached, missing 'CompilerEndIf'.");
  // Kept for errors found after the parse, which then carry the number of physical lines read.
  result.linesRead = reader.line();
  return result;
}

}  // namespace tw::lib
