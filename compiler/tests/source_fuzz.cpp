// libFuzzer target of the front end: any bytes as a main source, every statement read token
// by token with its numbers, include statements followed. Seeds: testdata/compiler/source.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "lexer.h"
#include "messages.h"
#include "numbers.h"
#include "source.h"

namespace {

using namespace tw::compiler;

// Include statements go to the base class; any other statement is read token by token up to its
// end, an error or the guard.
class FuzzClient : public IncludeStatements {
 public:
  void CompileStatement(SourceReader& reader) override {
    TokenState& t = reader.token();
    const char* start = t.pos;
    ReadSourceToken(t);
    // Error 79 is dropped so that reading goes on; other errors end the loop below.
    if (gState.error.number == 79) gState.error = ErrorState{};
    if (t.word == "IncludeFile" || t.word == "XIncludeFile" || t.word == "IncludePath") {
      // The first word has been consumed already, so the position goes back for the base class to
      // read the statement from its start.
      t.pos = start;
      IncludeStatements::CompileStatement(reader);
      return;
    }
    for (int guard = 0; guard < 100000 && t.kind != kTokenEndOfStatement && !CompileErrorIsSet();
         ++guard) {
      // Taken from the previous token, before the next read replaces it: digits after "$" are
      // parsed in base 16, after "%" in base 2.
      bool radix = t.word.empty() && (t.kind == '$' || t.kind == '%');
      int base = t.kind == '$' ? 16 : 2;
      t.escapeMode = t.kind == '~' ? 1 : 0;
      if (t.kind == '"' || t.kind == '\'') --t.pos;
      ReadPointerName(t);
      ReadSourceToken(t);
      if (gState.error.number == 79) gState.error = ErrorState{};
      NumberValue value;
      if (!t.word.empty() && (radix || IsDigit(static_cast<unsigned char>(t.word[0])))) {
        ParseNumberLiteral(t, radix ? base : 10, value);
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  gState.streams.standard = sink;
  gState.error = ErrorState{};
  // Client, token and reader live across inputs, so the reader and token are reset for each one.
  static FuzzClient client;
  static TokenState token;
  static SourceReader reader(token, client);
  reader.Reset();
  token = TokenState{};
  std::string text(reinterpret_cast<const char*>(data), size);
  // The zero byte ends the buffer but is not counted in size.
  text.push_back('\0');
  reader.ProcessSourceBuffer(text.data(), size, "/nonexistent/fuzz.tw", false);
  return 0;
}
