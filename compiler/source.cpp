#include "source.h"

#include <algorithm>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "constants.h"
#include "memory.h"
#include "messages.h"
#include "modules.h"
#include "os/files.h"
#include "phases.h"
#include "standby.h"
#include "os/paths.h"
#include "output.h"

namespace tw::compiler {

namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// Outside strings, only line ends, quotes and comments change how a line splits (and a NUL,
// which is refused).
struct PlainCharacters {
  bool plain[256] = {};
  constexpr PlainCharacters() {
    for (int c = 0; c < 256; ++c) plain[c] = c != '\n' && c != '\r' && c != '"' && c != '\'' && c != ';' && c != 0;
  }
};
constexpr PlainCharacters kPlainCharacters;
bool IsPlainCharacter(char c) { return kPlainCharacters.plain[static_cast<unsigned char>(c)]; }

// The first character at or after p that is not plain; the text up to `end` ends in a NUL.
// Most lines are one plain run: with SSE2 it is stepped over sixteen bytes at a time.
const char* SkipPlainCharacters(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i apostrophe = _mm_set1_epi8('\'');
  const __m128i semicolon = _mm_set1_epi8(';');
  const __m128i nul = _mm_setzero_si128();
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i special = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lineFeed), _mm_cmpeq_epi8(v, carriageReturn)),
                     _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, apostrophe))),
        _mm_or_si128(_mm_cmpeq_epi8(v, semicolon), _mm_cmpeq_epi8(v, nul)));
    if (const int bits = _mm_movemask_epi8(special)) return p + __builtin_ctz(static_cast<unsigned>(bits));
    p += 16;
  }
#else
  (void)end;
#endif
  while (IsPlainCharacter(*p)) ++p;
  return p;
}

// The first character at or after p that is no blank; the text up to `end` ends in a NUL.
// Indentation is the first run of most lines: with SSE2 sixteen bytes are looked at at once.
const char* SkipIndentation(const char* p, const char* end) {
#if defined(__SSE2__)
  if (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFF;
    if (other != 0) return p + __builtin_ctz(other);
    p += 16;
  }
#else
  (void)end;
#endif
  while (IsBlank(*p)) ++p;
  return p;
}

// Only these last characters can continue a line; IsContinuationOperator looks closer.
bool MayContinue(char last) {
  switch (last) {
    case '+': case ',': case '|': case 'd': case 'D': case 'r': case 'R': return true;
    default: return false;
  }
}

// A NUL would end the line in the middle and drop the rest of it without a word; the error
// names the physical line it is on, in code that is compiled or skipped alike.
void RefuseNulByte(const char* at) {
  gState.line.readingPosition = at;
  SetCompileErrorAlways(MsgNulInSource);
}

// Text before the line being read is never read again (errors keep its position only as an
// address), so a large file gives its pages back as it is compiled.
constexpr std::ptrdiff_t kReleaseBytes = 1 << 20;

// Gives back the whole pages in [from, to); returns where the next release begins.
char* ReleaseReadText(char* from, char* to) {
#if defined(__linux__)
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
  if (last <= first) return from;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  return reinterpret_cast<char*>(last);
#else
  (void)to;
  return from;
#endif
}

// The encoding that a byte-order mark other than UTF-8's names, or none.
const char* ForeignByteOrderMark(const char* text, std::size_t length) {
  auto starts = [&](std::string_view mark) { return std::string_view(text, length).starts_with(mark); };
  using namespace std::string_view_literals;
  if (starts("\xFF\xFE\0\0"sv)) return "UTF-32 LE";
  if (starts("\0\0\xFE\xFF"sv)) return "UTF-32 BE";
  if (starts("\xFF\xFE"sv)) return "UTF-16 LE";
  if (starts("\xFE\xFF"sv)) return "UTF-16 BE";
  return nullptr;
}

bool StartsWithWordNoCase(const char* p, const char* end, std::string_view word) {
  if (static_cast<std::size_t>(end - p) < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = p[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    char w = word[i];
    if (w >= 'a' && w <= 'z') w = static_cast<char>(w - 32);
    if (c != w) return false;
  }
  return p + word.size() == end || !IsWordCharacter(static_cast<unsigned char>(p[word.size()]));
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Steps back over one line end ("\n", "\r\n" or "\r") that ends just before `pos`.
std::size_t BeforeLineEnd(const char* text, std::size_t pos) {
  if (pos > 0 && text[pos - 1] == '\n') --pos;
  if (pos > 0 && text[pos - 1] == '\r') --pos;
  return pos;
}

}  // namespace

std::size_t IdeOptionsCut(const char* text, std::size_t length) {
  // A final line end closes the last line; it does not open an empty one.
  std::size_t lineEnd = BeforeLineEnd(text, length);
  for (;;) {
    std::size_t lineStart = lineEnd;
    while (lineStart > 0 && !IsLineEnd(text[lineStart - 1])) --lineStart;
    if (lineStart == lineEnd || text[lineStart] != ';') return length;
    std::string_view line(text + lineStart, lineEnd - lineStart);
    constexpr std::string_view kMark = "; IDE Options";
    if (line.size() >= kMark.size() && EqualsNoCase(line.substr(0, kMark.size()), kMark)) {
      return BeforeLineEnd(text, lineStart);
    }
    if (lineStart == 0) return length;
    lineEnd = BeforeLineEnd(text, lineStart);
  }
}

bool IsContinuationOperator(char last, const char* lineStart, const char* lineEnd) {
  if (last == '+' || last == ',' || last == '|') return true;
  if (last != 'd' && last != 'D' && last != 'r' && last != 'R') return false;
  auto passed = [](char c) { return IsBlank(c) || c == ')' || c == ']' || c == '$'; };
  const char* wordEnd = lineEnd;
  while (wordEnd > lineStart && passed(wordEnd[-1])) --wordEnd;
  const char* wordStart = wordEnd;
  while (wordStart > lineStart && !passed(wordStart[-1])) --wordStart;
  std::string_view word(wordStart, static_cast<std::size_t>(wordEnd - wordStart));
  return EqualsNoCase(word, "And") || EqualsNoCase(word, "Or") || EqualsNoCase(word, "XOr");
}

void SourceClient::ProgressLines(std::int64_t totalLines) {
  if (!gState.settings.PROGRESS) return;
  WriteStandbyLine("PROGRESS\tLINES\t%lld\n", static_cast<long long>(totalLines));
  FlushStandardOutput();
}

void SourceClient::ProgressInclude(const std::string& path) {
  if (!gState.settings.STANDBY || !gState.settings.PROGRESS) return;
  WriteStandbyLine("PROGRESS\tINCLUDES\t%s\n", path.c_str());
  FlushStandardOutput();
}

void SourceClient::IncludingSource(std::string_view literal) {
  if (gState.settings.STANDBY) return;
  PrintCompilerMessage("Including source: %.*s\n", static_cast<int>(literal.size()),
                       literal.data());
}

bool SourceClient::WantsPhysicalLines() const {
  return gState.settings.COMMENTED && IsGiven(gState.settings.PREPROCESS);
}

void SourceClient::PhysicalLine(SourceReader&, std::string_view text) {
  if (!WantsPhysicalLines()) return;
  AppendRawOutput("; ");
  AppendRawOutput(text);
  AppendRawOutput("\n");
}

void SourceClient::LogicalLine(SourceReader& reader, std::string_view text) {
  if (!gState.settings.COMMENTED) return;
  if (SkippingStatements()) return;
  AppendCommentLine("// ", text);
}

namespace {

bool IsIncludeKeyword(std::string_view word, std::string_view keyword) {
  return word.size() == keyword.size() &&
         StartsWithWordNoCase(word.data(), word.data() + word.size(), keyword);
}

// Moves the reading position behind the statement, over strings and character literals.
void PassOverStatement(TokenState& t) {
  const char* p = t.pos;
  while (IsBlank(*p)) ++p;
  t.separator = 0;
  t.macroSeparator = 0;
  if (*p == '!') {
    while (*p != 0) ++p;
  }
  char quote = 0;
  bool escapes = false;
  for (; *p != 0; ++p) {
    char c = *p;
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else if (c == kMacroSeparator) {
        break;
      } else if (escapes && c == '\\' && p[1] != 0) {
        ++p;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      escapes = c == '"' && p > t.pos && p[-1] == '~';
    } else if (c == ':' && p[1] == ':' && p > t.pos && !IsBlank(p[-1])) {
      ++p;
    } else if (c == ':' || c == kMacroSeparator) {
      t.separator = 1;
      t.macroSeparator = c == kMacroSeparator ? 1 : 0;
      ++p;
      break;
    } else if (c == ';') {
      // In expanded macro text a comment ends at the next statement.
      while (*p != 0 && *p != kMacroSeparator) ++p;
      break;
    }
  }
  if (*p == kMacroSeparator && t.separator == 0) {
    t.separator = 1;
    t.macroSeparator = 1;
    ++p;
  }
  t.pos = p;
  t.kind = kTokenEndOfStatement;
  SyncReadingPosition(t);
}

}  // namespace

void IncludeStatements::CompileStatement(SourceReader& reader) {
  TokenState& t = reader.token();
  const char* start = t.pos;
  if (SkippingStatements()) {
    PassOverStatement(t);
    return;
  }
  // A keyword is followed by a word, not by an operator.
  ReadTokenBeforeWord(t);
  if (IsIncludeKeyword(t.word, "IncludePath")) {
    reader.IncludePathStatement();
  } else if (IsIncludeKeyword(t.word, "IncludeFile")) {
    reader.IncludeFileStatement(false);
  } else if (IsIncludeKeyword(t.word, "XIncludeFile")) {
    reader.IncludeFileStatement(true);
  } else {
    t.pos = start;
    PassOverStatement(t);
  }
}

TokenState gCurrentToken;

namespace {
IncludeStatements gIncludeStatements;
}

SourceReader& MainSourceReader() {
  static SourceReader reader(CurrentToken(), gIncludeStatements);
  return reader;
}

void SetStatementCompiler(SourceClient& client) { MainSourceReader().SetClient(client); }

SourceReader::SourceReader(TokenState& token, SourceClient& client)
    : token_(token), client_(&client) {}

void SourceReader::Reset() {
  token_ = TokenState{};
  std::string().swap(mainBuffer_);  // a standby process keeps no source between compilations
  mainFolder_.clear();
  currentFile_.clear();
  currentIncludeName_.clear();
  mainPath_.clear();
  fileIndex_ = 0;
  gState.line.currentLine = -1;
  gState.line.continuationCount = 0;
  gState.line.includeFileLine = -1;
  gState.line.includeFileName.clear();
  gState.totalLines = 0;
  progressCounter_ = 0;
  includeDepth_ = 0;
  includeCount_ = 0;
  includeFiles_.clear();
  identities_.clear();
  includePath_.clear();
  rawJavaScript_ = false;
  textEnd_ = nullptr;
  logicalEnd_ = nullptr;
  firstWord_ = nullptr;
  constants_ = FileConstants{};
  lineConstant_ = nullptr;
}

bool SourceReader::ReadMainSource(const std::string& path) {
  if (!os::isRegularFile(path) || !os::readFile(path, mainBuffer_)) {
    mainBuffer_.clear();
    SetCompileErrorText(MsgFileNotFound, path.c_str());
    return false;
  }
  std::string folder = os::pathPart(path);
  mainFolder_ = os::isAbsolutePath(path) ? folder
                                         : os::withTrailingSeparator(os::currentDirectory()) +
                                               os::normalizeSeparators(folder);
  mainPath_ = path;
  return true;
}

void SourceReader::ProcessMainSource(std::string_view alias) {
  constants_.home = gState.paths.home;
  std::string name =
      os::combinePath(os::currentDirectory(), alias.empty() ? std::string_view(mainPath_) : alias);
  // The buffer keeps one spare NUL so that the text can be cut in place to its end.
  std::size_t length = mainBuffer_.size();
  mainBuffer_.push_back('\0');
  ProcessSourceBuffer(mainBuffer_.data(), length, name, false);
  // Nothing reads the text once it is compiled (error positions are only compared as
  // addresses): the rest of the compilation runs without it.
  std::string().swap(mainBuffer_);
}

void SourceReader::SetFileConstants(const std::string& name) {
  constants_.file = name;
  constants_.filePath = os::pathPart(name);
  constants_.filename = os::filePart(name);
  PublishConstants();
}

// Inside a module the name may resolve elsewhere: only the main module's record is kept.
ConstantRecord* SourceReader::FindLineConstant() const {
  static constexpr std::uint32_t kHash = TableHash(std::string_view("QV_Compiler_Line"));
  if (!PlainModuleLookup()) return FindConstant("QV_Compiler_Line", kHash);
  lineConstant_ = FindConstant("QV_Compiler_Line", kHash);
  return lineConstant_;
}

// The built-in constants of the source position, as the program reads them.
void SourceReader::PublishLineConstant() const {
  ConstantRecord* c = lineConstant_ && PlainModuleLookup() ? lineConstant_ : FindLineConstant();
  if (c) {
    c->integer = constants_.line;
    c->real = static_cast<double>(constants_.line);
  }
}

void SourceReader::PublishConstants() const {
  auto text = [](const char* name, const std::string& value) {
    if (ConstantRecord* c = FindConstant(name)) c->text = PoolCopyText(value.c_str());
  };
  auto number = [](const char* name, std::int64_t value) {
    if (ConstantRecord* c = FindConstant(name)) {
      c->integer = value;
      c->real = static_cast<double>(value);
    }
  };
  text("QV_Compiler_File", constants_.file);
  text("QV_Compiler_FilePath", constants_.filePath);
  text("QV_Compiler_Filename", constants_.filename);
  text("QV_Compiler_Home", constants_.home);
  PublishLineConstant();
  number("QV_Compiler_IsMainFile", constants_.isMainFile);
  number("QV_Compiler_IsIncludeFile", constants_.isIncludeFile);
}

void SourceReader::ProcessSourceBuffer(char* text, std::size_t length, const std::string& name,
                                       bool isInclude) {
  LinePosition& at = gState.line;
  const std::int32_t callerContinuations = at.continuationCount;
  length = IdeOptionsCut(text, length);
  text[length] = '\0';
  char* const end = text + length;

  // The main file is registered so that an XIncludeFile of it includes nothing. Its name
  // may be the IDE's alias of an unsaved source: then the file that was read stands in, and
  // a text with no file behind it registers nothing rather than failing the compilation.
  if (!isInclude) {
    lineConstant_ = nullptr;  // the constants table is made anew for each compilation
    std::optional<os::FileIdentity> id = os::fileIdentity(name);
    if (!id && !mainPath_.empty()) id = os::fileIdentity(mainPath_);
    if (id) identities_.emplace(id->device, id->inode);
  }
  if (length > 2 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
    token_.utf8 = true;
    text += 3;
  } else {
    token_.utf8 = false;
  }
  currentFile_ = name;
  std::string callerInclude = std::move(at.readingIncludeName);
  at.readingIncludeName = isInclude ? name : std::string();
  at.currentLine = 0;
  constants_.line = 1;
  SetFileConstants(name);

  char* const callerEnd = textEnd_;
  textEnd_ = end;
  char* line = text < end ? text : nullptr;
  char* released = text;
  // Read as bytes, such a file would give a syntax error or a NUL on its first line.
  if (const char* encoding = ForeignByteOrderMark(text, static_cast<std::size_t>(end - text))) {
    token_.Begin(text);
    SyncReadingPosition(token_);
    SetCompileErrorText(MsgForeignSourceEncoding, encoding);
    FinishLine(isInclude);
    line = nullptr;
  }
  // The settings that decide it stay the same for the whole compilation.
  const bool physicalLines = client_->WantsPhysicalLines();
  while (line != nullptr && !CompileErrorIsSet()) {
    if (physicalLines) {
      client_->PhysicalLine(
          *this, std::string_view(
                     line, static_cast<std::size_t>(std::find_if(line, end, IsLineEnd) - line)));
    }
    // An error while cutting the line names the line's first physical line.
    token_.Begin(line);
    SyncReadingPosition(token_);
    char* next = SplitLogicalLine(line);
    if (!CompileErrorIsSet()) {
      client_->LogicalLine(*this,
                           std::string_view(line, static_cast<std::size_t>(logicalEnd_ - line)));
      std::size_t mark = client_->MacroBufferMark();
      // The cut has stepped over the indentation already: reading starts behind it.
      const char* expanded = client_->ExpandLine(*this, line);
      token_.Begin(expanded == line ? firstWord_ : expanded);
      token_.separator = 1;
      token_.precedence = 0;
      constants_.line = at.currentLine + 1;
      PublishLineConstant();
      while (!CompileErrorIsSet() && token_.separator == 1) {
        token_.separator = 0;
        client_->CompileStatement(*this);
      }
      client_->RestoreMacroBuffer(mark);
    }
    FinishLine(isInclude);
    if (next != nullptr && next - released >= kReleaseBytes) released = ReleaseReadText(released, next);
    line = next;
  }
  textEnd_ = callerEnd;
  at.readingIncludeName = std::move(callerInclude);
  if (!CompileErrorIsSet()) client_->FileFinished(MakeLineId(fileIndex_, at.currentLine));
  at.continuationCount = callerContinuations;
  // Conditional compilation never reaches past the end of the main file.
  if (!isInclude) gState.error.inactiveBranch = false;
}

void SourceReader::FinishLine(bool isInclude) {
  LinePosition& at = gState.line;
  at.currentLine += at.continuationCount + 1;
  gState.totalLines += at.continuationCount + 1;
  if (gState.settings.STANDBY && ++progressCounter_ >= kProgressLineInterval) {
    client_->ProgressLines(gState.totalLines);
    progressCounter_ = 0;
  }
  constants_.line = at.currentLine + 1;
  // Only an error has anything to report.
  if (!CompileErrorIsSet()) return;
  if (isInclude && gState.error.reportMark == 0) {
    at.includeFileLine = at.currentLine;
    at.includeFileName = currentFile_;
  }
  ReportCompileResult();
}

char* SourceReader::SplitLogicalLine(char* lineStart) {
  char* const end = textEnd_;
  LinePosition& at = gState.line;
  at.continuationCount = 0;
  char* p = lineStart;

  // Ends the line at the line end at p; returns where the next line begins.
  auto endLine = [&](char* q) -> char* {
    while (q < end && *q != '\n' && *q != '\r') {
      if (*q == '\0') {
        RefuseNulByte(q);
        return nullptr;
      }
      ++q;
    }
    logicalEnd_ = q;
    if (q >= end) return nullptr;
    const bool crlf = q[0] == '\r' && q + 1 < end && q[1] == '\n';
    q[0] = '\0';
    if (crlf) q[1] = '\0';
    char* next = q + 1 + crlf;
    return next < end ? next : nullptr;
  };

  // The text ends in a NUL, which is no blank. Blanks mean nothing to the split either: the
  // plain run starts after them.
  p += SkipIndentation(p, end) - p;
  firstWord_ = p;
  if (rawJavaScript_ || (p < end && *p == '!')) return endLine(lineStart);

  char* physicalStart = lineStart;
  char last = 0;
  bool inString = false;
  bool escapedString = false;
  bool inCharacter = false;
  for (;;) {
    if (!inString && !inCharacter) {
      // Most characters mean nothing to the split: step over them in one run, then find the
      // last non-blank.
      const char* run = p;
      p += SkipPlainCharacters(p, end) - p;
      const char* q = p;
      while (q > run && IsBlank(q[-1])) --q;
      if (q > run) last = q[-1];
    }
    if (p >= end) {
      logicalEnd_ = p;
      return nullptr;
    }
    char c = *p;
    if (c == '\0') {
      RefuseNulByte(p);
      return nullptr;
    }
    if (IsLineEnd(c)) {
      bool continues = MayContinue(last) && IsContinuationOperator(last, physicalStart, p);
      if (!continues || (SkippingStatements() && !token_.modes.definingMacro)) return endLine(p);
      if (inString) {
        SetCompileError(MsgUnfinishedDoubleQuote);
        return nullptr;
      }
      if (inCharacter) {
        SetCompileError(MsgUnfinishedSingleQuote);
        return nullptr;
      }
      char* next = p + ((c == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1);
      char* q = next;
      while (q < end && IsBlank(*q)) ++q;
      if (StartsWithWordNoCase(q, end, "EndMacro")) return endLine(p);
      for (char* z = p; z < next; ++z) *z = ' ';
      at.continuationStarts[static_cast<std::size_t>(at.continuationCount)] = next;
      ++at.continuationCount;
      if (q >= end || IsLineEnd(*q) || *q == ';') {
        SetCompileError(MsgUnfinishedSplitLine);
        return nullptr;
      }
      if (at.continuationCount >= kMaxContinuationLines) {
        SetCompileError(MsgTooManyContinuationLines);
        return nullptr;
      }
      physicalStart = next;
      p = q;
      continue;
    }
    if (inString) {
      if (c == '"') {
        inString = false;
      } else if (escapedString && c == '\\' && p + 1 < end && !IsLineEnd(p[1])) {
        // An escaped character, a quote included, never closes the string.
        ++p;
      }
    } else if (inCharacter) {
      if (c == '\'') inCharacter = false;
    } else if (c == '"') {
      inString = true;
      escapedString = p > lineStart && p[-1] == '~';
    } else if (c == '\'') {
      inCharacter = true;
    } else if (c == ';') {
      char* commentEnd = p;
      while (commentEnd < end && !IsLineEnd(*commentEnd)) {
        if (*commentEnd == '\0') {
          RefuseNulByte(commentEnd);
          return nullptr;
        }
        ++commentEnd;
      }
      if (MayContinue(last) && IsContinuationOperator(last, physicalStart, p)) {
        std::memset(p, ' ', static_cast<std::size_t>(commentEnd - p));
      } else {
        *p = '\0';
        char* next = endLine(commentEnd);
        logicalEnd_ = p;
        return next;
      }
      p = commentEnd;
      continue;
    }
    if (!IsBlank(c)) last = *p;
    ++p;
  }
}

std::string SourceReader::ComposeIncludePath(std::string_view literal) const {
  std::string folder = os::combinePath(os::pathPart(currentFile_), includePath_);
  return os::combinePath(folder, literal);
}

bool SourceReader::SourceFileIdentity(const std::string& path, bool registerOnly,
                                      std::string_view literal) {
  std::optional<os::FileIdentity> id = os::fileIdentity(path);
  if (!id || !os::isRegularFile(path)) {
    SetCompileErrorText(MsgFileNotFound, path.c_str());
    return false;
  }
  if (!identities_.emplace(id->device, id->inode).second) return false;
  if (!registerOnly) IncludeSourceFile(path, literal);
  return true;
}

void SourceReader::IncludeSourceFile(const std::string& path, std::string_view literal) {
  const std::string savedFile = currentFile_;
  const std::uint8_t savedSeparator = token_.separator;
  const bool savedUtf8 = token_.utf8;
  const std::string savedIncludeName = currentIncludeName_;
  std::string savedIncludePath = std::move(includePath_);
  includePath_.clear();

  if (includeDepth_ >= kMaxIncludeDepth) {
    SetCompileError(MsgIncludeTooDeep);
  } else if (includeCount_ >= kMaxIncludeCount) {
    SetCompileError(MsgTooManyIncludedFiles);
  }
  if (!path.empty() && !CompileErrorIsSet()) {
    std::string opened = client_->RedirectInclude(path);
    std::string text;
    if (!os::isRegularFile(opened) || !os::readFile(opened, text)) {
      SetCompileErrorText(MsgFileNotFound, path.c_str());
    } else {
      includeFiles_.push_back(path);
      client_->ProgressInclude(path);
      ++includeDepth_;
      ++includeCount_;
      const std::int32_t savedIndex = fileIndex_;
      fileIndex_ = includeCount_;
      currentIncludeName_ = path;
      constants_.isIncludeFile = 1;
      constants_.isMainFile = 0;
      PublishConstants();
      client_->IncludingSource(literal);

      LinePosition& at = gState.line;
      const char* savedPos = token_.pos;
      const std::int32_t savedLine = at.currentLine;
      const std::int32_t savedKind = token_.kind;
      const std::int64_t savedLineConstant = constants_.line;
      // The includer's error report needs its own continuation starts back.
      const std::vector<const char*> savedStarts(
          at.continuationStarts.begin(), at.continuationStarts.begin() + at.continuationCount);
      at.currentLine = 0;
      client_->FileStarted(MakeLineId(fileIndex_, 0));

      std::size_t length = text.size();
      text.push_back('\0');
      ProcessSourceBuffer(text.data(), length, path, true);

      token_.pos = savedPos;
      token_.separator = savedSeparator;
      token_.kind = savedKind;
      constants_.line = savedLineConstant;
      at.currentLine = savedLine;
      std::copy(savedStarts.begin(), savedStarts.end(), at.continuationStarts.begin());
      SyncReadingPosition(token_);
      fileIndex_ = savedIndex;
      --includeDepth_;
      currentIncludeName_ = savedIncludeName;
      if (includeDepth_ == 0) {
        constants_.isIncludeFile = 0;
        constants_.isMainFile = 1;
      }
      PublishConstants();
    }
  }
  token_.utf8 = savedUtf8;
  currentFile_ = savedFile;
  SetFileConstants(currentFile_);
  includePath_ = std::move(savedIncludePath);
}

bool SourceReader::ParseLiteralStringArgument(std::string_view statement, std::string& value) {
  // Right after the keyword the operator step has taken the opening quote.
  if (token_.kind == '"') --token_.pos;
  ReadSourceToken(token_);
  if (token_.literalLength < 0 || token_.kind != kTokenEndOfStatement) {
    SetCompileErrorText(MsgLiteralStringExpected, std::string(statement).c_str());
    return false;
  }
  value = token_.literal;
  return true;
}

void SourceReader::IncludePathStatement() {
  std::string value;
  if (!ParseLiteralStringArgument("IncludePath", value)) return;
  // A longer folder could not be named on the systems the sources come from.
  if (value.size() > kMaxIncludePathBytes) {
    SetCompileErrorText(MsgFileNotFound, value.c_str());
    return;
  }
  includePath_ = os::normalizeSeparators(value);
}

void SourceReader::IncludeFileStatement(bool once) {
  std::string literal;
  if (!ParseLiteralStringArgument(once ? "XIncludeFile" : "IncludeFile", literal)) return;
  std::string path = ComposeIncludePath(literal);
  if (!SourceFileIdentity(path, false, literal) && !once && !CompileErrorIsSet()) {
    IncludeSourceFile(path, literal);
  }
}

std::string SourceClient::RedirectInclude(const std::string& path) {
  return gState.settings.STANDBY ? AskIdeRedirect("INCLUDEFILE", path) : path;
}

}  // namespace tw::compiler
