// The lexer: cuts one logical line (a NUL-terminated text) into tokens on demand. A token
// is read in two halves, a word (name, number, string or character literal) and then the
// operator or terminator after it, so that a caller knows both after one call.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::compiler {

// Token kinds beyond the one-character operators (whose kind is their byte value).
// The message names below are indexed by these numbers; keep the two in step.
#define TW_TOKEN_KINDS(X)   \
  X(EndOfStatement, 0, "")  \
  X(NotEqual, 4, "<>")      \
  X(LessEqual, 5, "<=")     \
  X(GreaterEqual, 6, ">=")  \
  X(ShiftLeft, 10, "<<")    \
  X(ShiftRight, 13, ">>")   \
  X(To, 18, "To")           \
  X(Step, 19, "Step")       \
  X(Extends, 20, "Extends") \
  X(As, 21, "As")           \
  X(XOr, 22, "XOr")         \
  X(Not, 23, "Not")         \
  X(And, 24, "And")         \
  X(Or, 25, "Or")           \
  X(Align, 26, "Align")     \
  X(ModuleSeparator, 27, "::")

enum TokenKind : std::int32_t {
#define TW_TOKEN_ENUM(name, code, text) kToken##name = code,
  TW_TOKEN_KINDS(TW_TOKEN_ENUM)
#undef TW_TOKEN_ENUM
  kTokenWord = -1,  // another word follows: no operator here
};

// The text that messages use for a token kind ("And", "<>", ...); empty for kinds that
// have none. One-character operators give their character.
std::string TokenKindName(std::int32_t kind);

// The precedence of an operator kind for the expression compiler (0 ends an expression).
std::int8_t OperatorPrecedence(std::int32_t kind);

inline constexpr std::size_t kMaxNameLength = 128;
inline constexpr std::size_t kMaxLiteralBytes = 8192;
inline constexpr std::size_t kMaxOperatorWordLength = 255;

// Byte 0x01 separates statements in expanded macro text.
inline constexpr char kMacroSeparator = '\x01';

// Letters and '_' begin a word; digits may follow. Every part of the compiler asks this per
// character, so the answer is one table lookup the caller can inline.
struct CharacterClasses {
  static constexpr std::uint8_t kWordStart = 1;
  static constexpr std::uint8_t kWordCharacter = 2;
  static constexpr std::uint8_t kBlank = 4;  // ' ' and tab
  std::uint8_t bits[256] = {};
  constexpr CharacterClasses() {
    for (int c = 0; c < 256; ++c) {
      const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
      const bool digit = c >= '0' && c <= '9';
      bits[c] = static_cast<std::uint8_t>((letter ? kWordStart : 0) |
                                          (letter || digit ? kWordCharacter : 0) |
                                          (c == ' ' || c == '\t' ? kBlank : 0));
    }
  }
};
inline constexpr CharacterClasses kCharacterClasses;

inline bool IsWordStart(unsigned char c) {
  return (kCharacterClasses.bits[c] & CharacterClasses::kWordStart) != 0;
}
inline bool IsWordCharacter(unsigned char c) {
  return (kCharacterClasses.bits[c] & CharacterClasses::kWordCharacter) != 0;
}
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Statements are being skipped (an inactive conditional-compilation branch or a raw region):
// the compiler's inactive-branch mark, which also mutes ordinary errors.
bool SkippingStatements();

// What the rest of the compiler tells the lexer about where it stands.
struct LexerModes {
  bool definingMacro = false;   // between Macro and EndMacro
  bool expandingMacro = false;  // a macro is being expanded
  bool inMacroText = false;     // reading expanded macro text, where ';' runs to the next 0x01
  bool inStructure = false;     // inside Structure or Interface: Extends is an operator
  bool inImport = false;        // inside Import: As is an operator
};

struct TokenState {
  const char* pos = nullptr;        // reading position in a NUL-terminated line
  std::string word;                 // the word of the last token (at most 128 characters plus '$')
  bool dollar = false;              // the word carries a '$' suffix
  std::string literal;              // the value of the last string literal, UTF-8
  std::int32_t literalLength = -1;  // its length in bytes; -1 when the token was no string
  std::int64_t characterValue = 0;  // the value of the last character literal
  std::int32_t kind = kTokenEndOfStatement;
  std::int8_t precedence = 0;
  bool blankBefore = false;         // a blank or tab stood before the operator
  std::uint8_t separator = 0;       // the statement ended at ':' or at 0x01
  std::uint8_t macroSeparator = 0;  // it ended at 0x01
  std::int32_t escapeMode = 0;      // the next string was written with the prefix '~'
  bool utf8 = false;                // the current file is UTF-8 (it has a byte-order mark)
  LexerModes modes;

  // Starts reading a line; the rest of the state is left to the caller.
  void Begin(const char* line) { pos = line; }
};

// Reads the next token: a word, then the operator after it. Returns the first character of
// the word ('"' for a string literal), 0 when there is none.
char ReadSourceToken(TokenState& token);

// ReadSourceToken for a keyword or type name, which a word may follow: where that read
// would set error 79, the token is left the same and no error is set.
char ReadTokenBeforeWord(TokenState& token);

// ReadSourceToken before a ClearWordAfterWord: error 79 is set without its text, which
// nothing reads before the clear.
char ReadTokenBeforeDroppedWord(TokenState& token);

// Reads the operator or terminator at the reading position; sets kind and precedence.
void ReadOperatorAfterWord(TokenState& token);

// ReadOperatorAfterWord after an operand the word half did not end (a parenthesis, a
// field): the word and the earlier precedence are dropped first.
void ReadOperatorOnly(TokenState& token);

// A keyword or type name may be followed by a word: drops the error 79 a read set for it.
void ClearWordAfterWord();

// Tells the error report where reading stands (the lexer does so after every token).
void SyncReadingPosition(const TokenState& token);

// When the kind is '*', reads the pointer name after it and returns true.
bool ReadPointerName(TokenState& token);

// The reserved keyword check for declared names, without regard to case.
bool IsReservedKeyword(std::string_view name);

// One of the native type letters a, b, c, d, f, i, l, q, s, u, w, without regard to case.
bool IsNativeTypeName(std::string_view name);

// The escaped byte of "\c" in a string written with '~', or -1 when c is no escape.
int EscapedCharacter(unsigned char c);

// Source bytes to UTF-8: a valid UTF-8 sequence stays, any other byte is read as
// Windows-1252. Returns the number of bytes consumed (at least 1 unless at NUL).
std::size_t AppendSourceCharacter(const char* p, bool utf8File, std::string& out);

// The code of one source character for a character literal, and the bytes it takes.
std::int64_t DecodeSourceCharacter(const char* p, bool utf8File, std::size_t& length);

}  // namespace tw::compiler
