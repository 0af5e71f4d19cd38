// Test-only driver: reads a source with its include files and prints every file, every
// logical line with its line id, and the tokens of every statement.
//
//   frontend_dump <source>
//
// Lines:   file <index> <name>  |  line <index>:<line> id=<id> | <text>  |  end <index> id=<id>
// Tokens:  <line>:<column> <class> <word> <operator>
#include <cstdio>
#include <string>

#include "lexer.h"
#include "messages.h"
#include "numbers.h"
#include "source.h"

namespace tc = tw::compiler;

namespace {

// Feeds one source through the compiler's reader and prints each callback, so the result is plain
// text. The reader calls LogicalLine with a line's text, then CompileStatement for its statements;
// LogicalLine must come first because Print measures columns from the start it saved. Include
// statements go back to the reader, whose progress call supplies the name FileStarted prints.
// Errors live in the compiler's global state: CompileStatement checks it after each token, and
// main turns it into the exit code.
std::string Quoted(std::string_view bytes) {
  std::string out = "\"";
  char hex[8];
  for (unsigned char c : bytes) {
    // Bytes from 0x80 up pass unchanged, so UTF-8 stays readable, while a newline becomes \x0A and
    // cannot break the one-line format.
    if (c < 0x20 || c == '"' || c == '\\' || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

std::string OperatorText(const tc::TokenState& t) {
  if (t.kind == tc::kTokenWord) return "word";
  if (t.kind == tc::kTokenEndOfStatement) {
    // The macro separator is tested first because the lexer sets separator for it as well.
    return t.macroSeparator ? "end\\x01" : t.separator ? "end:" : "end";
  }
  std::string name = tc::TokenKindName(t.kind);
  if (name.empty() || static_cast<unsigned char>(name[0]) >= 0x80) {
    return "#" + std::to_string(t.kind);
  }
  return name;
}

class DumpClient : public tc::SourceClient {
 public:
  void LogicalLine(tc::SourceReader& reader, std::string_view text) override {
    lineStart_ = text.data();
    std::printf("line %d:%d id=%d | %.*s\n", reader.fileIndex(), reader.currentLine() + 1,
                reader.CurrentLineId(), static_cast<int>(text.size()), text.data());
  }

  void FileStarted(std::int32_t lineId) override {
    // The file index sits above the low 20 bits of a line id: 3145733 is 3 * 1048576 + 5, so it
    // gives file 3.
    std::printf("file %d %s\n", lineId >> 20, lastInclude_.c_str());
  }

  void FileFinished(std::int32_t lineId) override {
    std::printf("end %d id=%d\n", lineId >> 20, lineId);
  }

  void ProgressInclude(const std::string& path) override { lastInclude_ = path; }

  void CompileStatement(tc::SourceReader& reader) override {
    tc::TokenState& t = reader.token();
    bool first = true;
    bool radixNext = false;
    int radix = 10;
    do {
      // Saved before the read, which moves pos on; skipping blanks makes the column point at the
      // token itself.
      const char* start = t.pos;
      while (tc::IsBlank(*start)) ++start;
      tc::ReadSourceToken(t);
      // The parser forgives a word after the first word of a statement (a keyword and its
      // argument); it reads that word as the next token.
      if (first && tw::compiler::gState.error.number == 79) {
        // Without this, "Debug x" would stop at its first token; in "Debug a b" the error raised
        // at "a" still ends the statement.
        tw::compiler::gState.error.number = 0;
        tw::compiler::gState.error.message.clear();
      }
      if (first && t.kind == '"' && IsIncludeStatement(t.word)) {
        Include(reader, t.word);
        return;
      }
      first = false;
      if (tc::CompileErrorIsSet()) return;
      Print(reader, start, radixNext ? radix : 10);
      if (tc::CompileErrorIsSet()) return;
      // Taken after Print, since parsing a number such as 1.5e-3 reads on and changes the
      // operator. A '$' or '%' with no operand before it is a radix prefix: "$FF" reads FF in base
      // 16, while "a % 3" keeps base 10.
      radixNext = t.word.empty() && t.literalLength < 0 && (t.kind == '$' || t.kind == '%');
      radix = t.kind == '$' ? 16 : 2;
      t.escapeMode = (t.kind == '~' && *t.pos == '"') ? 1 : 0;
      // A string or character literal right after a word: read it whole as the next word.
      if (t.kind == '"' || t.kind == '\'') --t.pos;
    } while (t.kind != tc::kTokenEndOfStatement);
  }

 private:
  static bool IsIncludeStatement(const std::string& word) {
    return EqualsNoCase(word, "IncludeFile") || EqualsNoCase(word, "XIncludeFile") ||
           EqualsNoCase(word, "IncludePath");
  }

  static bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Setting bit 0x20 folds ASCII case; it is exact here because the compared keywords consist
      // of letters only.
      if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    }
    return true;
  }

  void Include(tc::SourceReader& reader, const std::string& keyword) {
    std::printf("  %s\n", keyword.c_str());
    if (EqualsNoCase(keyword, "IncludePath")) {
      reader.IncludePathStatement();
      std::printf("  path %s\n", Quoted(reader.includePath()).c_str());
    } else {
      reader.IncludeFileStatement(EqualsNoCase(keyword, "XIncludeFile"));
    }
  }

  void Print(tc::SourceReader& reader, const char* start, int radix) {
    tc::TokenState& t = reader.token();
    // The physical line of the token, as the error report finds it.
    int k = 0;
    while (k < reader.continuationCount() && reader.continuationStart(k) <= start) ++k;
    // k counts the continuations that start at or before the token. With k = 1 the column counts
    // from continuation 0 and the line is one below the first.
    const char* physical = k == 0 ? lineStart_ : reader.continuationStart(k - 1);
    int line = reader.currentLine() + k + 1;
    int column = static_cast<int>(start - physical) + 1;

    std::string word;
    const char* kind = "none";
    // An empty string has length 0 and must still print as a string, hence the test against zero.
    if (t.literalLength >= 0) {
      kind = "string";
      word = Quoted(t.literal);
    } else if (*start == '\'') {
      kind = "char";
      word = t.word;
    } else if (!t.word.empty() &&
               (radix != 10 || tc::IsDigit(static_cast<unsigned char>(t.word[0])))) {
      kind = "number";
      tc::NumberValue value;
      // Prints nothing on failure; the caller checks the error state right after.
      if (!tc::ParseNumberLiteral(t, radix, value, true, &word)) return;
      char buffer[64];
      if (value.isFloat) {
        std::snprintf(buffer, sizeof buffer, "%.17g double (%lld)", value.real,
                      static_cast<long long>(value.integer));
      } else {
        std::snprintf(buffer, sizeof buffer, "%lld%s", static_cast<long long>(value.integer),
                      value.is64 ? " 64-bit" : "");
      }
      word += " = ";
      word += buffer;
    } else if (!t.word.empty()) {
      kind = "name";
      word = t.word;
    }
    std::printf("  %d:%d %s %s %s\n", line, column, kind, word.c_str(), OperatorText(t).c_str());
  }

  const char* lineStart_ = nullptr;
  std::string lastInclude_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: frontend_dump <source>\n");
    return 2;
  }
  tc::TokenState token;
  DumpClient client;
  tc::SourceReader reader(token, client);
  reader.Reset();
  std::printf("file 0 %s\n", argv[1]);
  // A failed read skips processing but still reaches the report and exit code 1.
  if (reader.ReadMainSource(argv[1])) reader.ProcessMainSource();
  tc::ReportCompileResult();
  for (const std::string& name : reader.includeFiles()) std::printf("included %s\n", name.c_str());
  std::fflush(stdout);
  return tc::CompileErrorIsSet() ? 1 : 0;
}
