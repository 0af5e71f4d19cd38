#include "lexer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "messages.h"
#include "os/text.h"

namespace tw::compiler {

namespace {

constexpr std::array<const char*, 92> kReservedKeywords = {
    "AND", "AS", "BREAK", "CALLDEBUGGER", "CASE", "COMPILERCASE", "COMPILERDEFAULT",
    "COMPILERELSE", "COMPILERELSEIF", "COMPILERENDIF", "COMPILERENDSELECT", "COMPILERIF",
    "COMPILERSELECT", "CONTINUE", "DATA", "DATASECTION", "DEBUG", "DEBUGLEVEL", "DECLARE",
    "DECLAREC", "DECLARECDLL", "DECLAREDLL", "DECLAREMODULE", "DEFAULT", "DEFINE", "DIM",
    "DISABLEDEBUGGER", "DISABLEEXPLICIT", "DISABLEQUORLIBRARY", "ELSE", "ELSEIF",
    "ENABLEDEBUGGER", "ENABLEEXPLICIT", "END", "ENDDATASECTION", "ENDDECLAREMODULE",
    "ENDENUMERATION", "ENDIF", "ENDIMPORT", "ENDMACRO", "ENDMODULE", "ENDPROCEDURE",
    "ENDSELECT", "ENDSTRUCTURE", "ENDWITH", "ENUMERATION", "ENUMERATIONBINARY", "FAKERETURN",
    "FOR", "FOREVER", "GLOBAL", "GOSUB", "GOTO", "IF", "IMPORT", "IMPORTC", "INCLUDEFILE",
    "INCLUDEPATH", "MACRO", "MACROEXPANDEDCOUNT", "MODULE", "NEWLIST", "NEXT", "NOT", "OR",
    "PROCEDURE", "PROCEDUREC", "PROCEDURECDLL", "PROCEDUREDLL", "PROCEDURERETURN",
    "PROTECTED", "PROTOTYPE", "READ", "REDIM", "REPEAT", "RESTORE", "RETURN", "RUNTIME",
    "SELECT", "SHARED", "STATIC", "STEP", "STRUCTURE", "TO", "UNTIL", "UNUSEMODULE",
    "USEMODULE", "WEND", "WHILE", "WITH", "XINCLUDEFILE", "XOR"};

struct CharacterClasses {
  std::array<bool, 256> wordStart{};
  std::array<bool, 256> wordChar{};
  std::array<std::int16_t, 26> keywordStart{};  // first keyword index per letter, -1 when none
  std::array<std::uint32_t, 26> keywordLengths{};  // bit n: a keyword of the letter has n letters

  constexpr CharacterClasses() {
    for (int c = 0; c < 256; ++c) {
      bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
      wordStart[c] = letter;
      wordChar[c] = letter || (c >= '0' && c <= '9');
    }
    for (auto& start : keywordStart) start = -1;
    for (std::size_t i = kReservedKeywords.size(); i-- > 0;) {
      keywordStart[kReservedKeywords[i][0] - 'A'] = static_cast<std::int16_t>(i);
      std::size_t length = 0;
      while (kReservedKeywords[i][length] != 0) ++length;
      keywordLengths[kReservedKeywords[i][0] - 'A'] |= 1u << length;
    }
  }
};

// Built by the compiler itself: nothing to set up at start-up, nothing to guard.
constexpr CharacterClasses kClasses;

// The keyword table must stay sorted: IsReservedKeyword stops at the first larger entry.
constexpr bool KeywordsSorted() {
  for (std::size_t i = 1; i < kReservedKeywords.size(); ++i) {
    std::string_view a = kReservedKeywords[i - 1], b = kReservedKeywords[i];
    if (!(a < b)) return false;
  }
  return true;
}
static_assert(KeywordsSorted());

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Compares a name with an upper-case table entry, ignoring the name's case.
int CompareUpper(std::string_view name, const char* entry) {
  std::size_t i = 0;
  for (; i < name.size() && entry[i] != 0; ++i) {
    unsigned char a = static_cast<unsigned char>(UpperAscii(name[i]));
    unsigned char b = static_cast<unsigned char>(entry[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (i == name.size()) return entry[i] == 0 ? 0 : -1;
  return 1;
}

// And, Or, XOr, Not, To, Step, Extends and As begin so.
bool StartsOperatorWord(char c) {
  switch (UpperAscii(c)) {
    case 'A': case 'O': case 'X': case 'N': case 'T': case 'S': case 'E': return true;
    default: return false;
  }
}

bool EqualsUpper(std::string_view name, const char* entry) {
  return CompareUpper(name, entry) == 0;
}

void SkipBlanks(const char*& p) {
  while (IsBlank(*p)) ++p;
}

// The length of the valid UTF-8 sequence at p, or 0 when p does not begin one.
std::size_t Utf8SequenceLength(const char* p) {
  unsigned char lead = static_cast<unsigned char>(*p);
  std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (n <= 1) return n;
  for (std::size_t i = 1; i < n; ++i) {
    if (p[i] == 0) return 0;
  }
  return os::isValidUtf8(std::string_view(p, n)) ? n : 0;
}

// A string literal. Reading starts after the opening quote.
void ReadStringLiteral(TokenState& t) {
  const char* p = t.pos;
  const bool escapes = t.escapeMode != 0;
  const bool passOver = SkippingStatements() || t.modes.definingMacro || t.modes.expandingMacro;
  std::string& out = t.literal;
  out.clear();
  bool tooLong = false;
  auto add = [&](std::string_view bytes) {
    if (out.size() + bytes.size() > kMaxLiteralBytes) {
      if (!tooLong) SetCompileError(MsgLiteralStringTooLong);
      tooLong = true;
      return;
    }
    if (!passOver) out.append(bytes);
  };
  std::string scratch;
  while (*p != '"' && *p != 0 && *p != kMacroSeparator) {
    if (escapes && *p == '\\') {
      int escaped = EscapedCharacter(static_cast<unsigned char>(p[1]));
      if (escaped < 0) {
        std::string bad;
        if (p[1] != 0) AppendSourceCharacter(p + 1, t.utf8, bad);
        SetCompileErrorText(MsgInvalidEscapeSequence, bad.c_str());
        p += p[1] != 0 ? 2 : 1;
        continue;
      }
      char byte = static_cast<char>(escaped);
      if (!passOver) add(std::string_view(&byte, 1));
      p += 2;
      continue;
    }
    if (passOver) {
      ++p;
      continue;
    }
    scratch.clear();
    p += AppendSourceCharacter(p, t.utf8, scratch);
    add(scratch);
  }
  if (*p == '"') {
    ++p;
  } else {
    SetCompileError(MsgStringNotTerminated);
  }
  t.pos = p;
  t.literalLength = passOver ? 0 : static_cast<std::int32_t>(out.size());
}

// A character literal. Reading starts after the opening quote.
void ReadCharacterLiteral(TokenState& t) {
  const char* p = t.pos;
  std::int64_t value = 0;
  if (*p != '\'') {
    if (*p == 0 || *p == kMacroSeparator) {
      SetCompileError(MsgQuotedCharTooLong);
    } else {
      std::size_t length = 0;
      value = DecodeSourceCharacter(p, t.utf8, length);
      p += length;
      if (*p != '\'') SetCompileError(MsgQuotedCharTooLong);
    }
  }
  // Whatever followed, step past a closing quote so that reading goes on behind it.
  while (*p != '\'' && *p != 0 && *p != kMacroSeparator) ++p;
  if (*p == '\'') ++p;
  t.pos = p;
  t.characterValue = value;
  t.word = std::to_string(value);
}

}  // namespace

bool SkippingStatements() { return gState.error.inactiveBranch; }

bool IsWordStart(unsigned char c) { return kClasses.wordStart[c]; }
bool IsWordCharacter(unsigned char c) { return kClasses.wordChar[c]; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

std::string TokenKindName(std::int32_t kind) {
  switch (kind) {
#define TW_TOKEN_NAME(name, code, text) \
  case code:                            \
    return text;
    TW_TOKEN_KINDS(TW_TOKEN_NAME)
#undef TW_TOKEN_NAME
    default:
      break;
  }
  if (kind > 27 && kind < 256) return std::string(1, static_cast<char>(kind));
  return std::string();
}

std::int8_t OperatorPrecedence(std::int32_t kind) {
  switch (kind) {
    case kTokenWord:
      return -1;
    case kTokenAnd:
    case kTokenOr:
    case kTokenXOr:
    case kTokenNot:
      return 1;
    case '=':
    case '<':
    case '>':
    case kTokenNotEqual:
    case kTokenLessEqual:
    case kTokenGreaterEqual:
      return 2;
    case '+':
    case '-':
      return 3;
    case '*':
    case '/':
      return 4;
    case '&':
    case '|':
      return 5;
    case '%':
    case '!':
    case kTokenShiftLeft:
    case kTokenShiftRight:
      return 7;
    case '~':
      return 9;
    default:
      return 0;
  }
}

int EscapedCharacter(unsigned char c) {
  switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case '"': return 34;
    case '\\': return 92;
    default: return -1;
  }
}

std::size_t AppendSourceCharacter(const char* p, bool utf8File, std::string& out) {
  if (*p == 0) return 0;
  if (utf8File) {
    out.push_back(*p);
    return 1;
  }
  std::size_t n = Utf8SequenceLength(p);
  if (n > 0) {
    out.append(p, n);
    return n;
  }
  os::appendUtf8(out, os::windows1252ToUnicode(static_cast<unsigned char>(*p)));
  return 1;
}

std::int64_t DecodeSourceCharacter(const char* p, bool utf8File, std::size_t& length) {
  std::size_t n = Utf8SequenceLength(p);
  if (n == 0) {
    length = 1;
    // A UTF-8 file has no other reading of a broken sequence than the replacement.
    if (utf8File) return '?';
    return os::windows1252ToUnicode(static_cast<unsigned char>(*p));
  }
  length = n;
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  std::uint32_t code = n == 1   ? u[0]
                       : n == 2 ? ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu)
                       : n == 3 ? ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu)
                                : ((u[0] & 0x07u) << 18) | ((u[1] & 0x3Fu) << 12) |
                                      ((u[2] & 0x3Fu) << 6) | (u[3] & 0x3Fu);
  // Character literals are 16-bit codes.
  return code > 0xFFFF ? '?' : code;
}

namespace {
void ReadOperator(TokenState& t, bool wordMayFollow);
char ReadToken(TokenState& t, bool wordMayFollow);
}  // namespace

char ReadSourceToken(TokenState& t) { return ReadToken(t, false); }
char ReadTokenBeforeWord(TokenState& t) { return ReadToken(t, true); }
void ReadOperatorAfterWord(TokenState& t) { ReadOperator(t, false); }
void ReadOperatorOnly(TokenState& t) {
  t.word.clear();
  t.literalLength = -1;
  t.precedence = 0;
  ReadOperator(t, false);
}
void ClearWordAfterWord() {
  if (gState.error.number == MsgNotAnOperator) gState.error = ErrorState{};
}

namespace {

char ReadToken(TokenState& t, bool wordMayFollow) {
  t.word.clear();
  t.literalLength = -1;
  t.dollar = false;
  const char* p = t.pos;
  SkipBlanks(p);
  gState.line.readingPosition = p;
  char first = 0;
  unsigned char c = static_cast<unsigned char>(*p);
  if (c == '"') {
    t.pos = p + 1;
    ReadStringLiteral(t);
    first = '"';
  } else if (c == '\'') {
    t.pos = p + 1;
    ReadCharacterLiteral(t);
    first = t.word.empty() ? 0 : t.word[0];
  } else if (IsWordCharacter(c)) {
    const char* start = p;
    while (IsWordCharacter(static_cast<unsigned char>(*p))) ++p;
    std::size_t length = static_cast<std::size_t>(p - start);
    if (length > kMaxNameLength) {
      SetCompileError(MsgNameTooLong);
      length = kMaxNameLength;
    }
    t.word.assign(start, length);
    if (IsWordStart(c) && *p == '$') {
      t.word.push_back('$');
      t.dollar = true;
      ++p;
    }
    t.pos = p;
    first = static_cast<char>(c);
  } else {
    t.pos = p;
  }
  ReadOperator(t, wordMayFollow);
  return first;
}

void ReadOperator(TokenState& t, bool wordMayFollow) {
  const std::int8_t previousPrecedence = t.precedence;
  const char* p = t.pos;
  gState.line.readingPosition = p;
  const char* beforeBlanks = p;
  SkipBlanks(p);
  t.blankBefore = p != beforeBlanks;
  t.kind = kTokenWord;
  unsigned char c = static_cast<unsigned char>(*p);

  if (IsWordStart(c)) {
    const char* start = p;
    while (IsWordCharacter(static_cast<unsigned char>(*p)) &&
           static_cast<std::size_t>(p - start) < kMaxOperatorWordLength) {
      ++p;
    }
    std::string_view w(start, static_cast<std::size_t>(p - start));
    std::int32_t kind = kTokenWord;
    if (IsWordCharacter(static_cast<unsigned char>(*p))) {
      kind = kTokenWord;  // longer than any operator word
    } else if (!StartsOperatorWord(w[0])) {
      kind = kTokenWord;  // no operator word starts so
    } else if (EqualsUpper(w, "AND")) {
      kind = kTokenAnd;
    } else if (EqualsUpper(w, "OR")) {
      kind = kTokenOr;
    } else if (EqualsUpper(w, "XOR")) {
      kind = kTokenXOr;
    } else if (EqualsUpper(w, "NOT")) {
      kind = kTokenNot;
    } else if (EqualsUpper(w, "TO")) {
      kind = kTokenTo;
    } else if (EqualsUpper(w, "STEP")) {
      kind = kTokenStep;
    } else if (t.modes.inStructure && EqualsUpper(w, "EXTENDS")) {
      kind = kTokenExtends;
    } else if (t.modes.inImport && EqualsUpper(w, "AS")) {
      kind = kTokenAs;
    }
    if (kind == kTokenWord) {
      // Formatting the message only to clear it again was a large share of all lexing.
      if (!wordMayFollow) SetCompileErrorText(MsgNotAnOperator, std::string(w).c_str());
      t.pos = start;
      t.precedence = -1;
      SyncReadingPosition(t);
      return;
    }
    t.kind = kind;
    t.pos = p;
    t.precedence = OperatorPrecedence(kind);
    SyncReadingPosition(t);
    return;
  }

  t.separator = 0;
  t.macroSeparator = 0;
  if (c == 0) {
    t.kind = kTokenEndOfStatement;
  } else {
    ++p;
    switch (c) {
      case kMacroSeparator:
        t.kind = kTokenEndOfStatement;
        t.separator = 1;
        t.macroSeparator = 1;
        break;
      case ':':
        if (!t.blankBefore && *p == ':') {
          t.kind = kTokenModuleSeparator;
          ++p;
        } else {
          t.kind = kTokenEndOfStatement;
          t.separator = 1;
        }
        break;
      case ';':
        t.kind = kTokenEndOfStatement;
        if (t.modes.inMacroText) {
          // In expanded text a comment ends at the next statement of the macro.
          while (*p != 0 && *p != kMacroSeparator) ++p;
          if (*p == kMacroSeparator) {
            ++p;
            t.separator = 1;
          }
        }
        break;
      case '<': {
        const char* q = p;
        SkipBlanks(q);
        if (*q == '<') {
          t.kind = kTokenShiftLeft, p = q + 1;
        } else if (*q == '=') {
          t.kind = kTokenLessEqual, p = q + 1;
        } else if (*q == '>') {
          t.kind = kTokenNotEqual, p = q + 1;
        } else {
          t.kind = '<';
        }
        break;
      }
      case '=': {
        const char* q = p;
        SkipBlanks(q);
        if (*q == '<') {
          t.kind = kTokenLessEqual, p = q + 1;
        } else if (*q == '>') {
          t.kind = kTokenGreaterEqual, p = q + 1;
        } else {
          t.kind = '=';
        }
        break;
      }
      case '>': {
        const char* q = p;
        SkipBlanks(q);
        if (*q == '=') {
          t.kind = kTokenGreaterEqual, p = q + 1;
        } else if (*q == '>') {
          t.kind = kTokenShiftRight, p = q + 1;
        } else {
          t.kind = '>';
        }
        break;
      }
      default:
        t.kind = c;
        break;
    }
  }
  t.pos = p;
  t.precedence = OperatorPrecedence(t.kind);
  if (t.kind == '-' && t.word.empty() && t.literalLength < 0 && previousPrecedence != 0) {
    t.precedence = 9;  // an operand is expected here: unary minus
  }
  SyncReadingPosition(t);
}

}  // namespace

void SyncReadingPosition(const TokenState& t) { gState.line.readingPosition = t.pos; }

bool ReadPointerName(TokenState& t) {
  if (t.kind != '*') return false;
  if (!t.word.empty() || IsBlank(*t.pos)) SetCompileError(MsgSyntaxError);
  ReadSourceToken(t);
  return true;
}

bool IsReservedKeyword(std::string_view name) {
  if (name.empty()) return false;
  char first = UpperAscii(name[0]);
  if (first < 'A' || first > 'Z') return false;
  int start = kClasses.keywordStart[first - 'A'];
  if (start < 0) return false;
  // Most names have no keyword of their first letter and length.
  if (name.size() >= 32 || !(kClasses.keywordLengths[first - 'A'] & (1u << name.size()))) return false;
  for (std::size_t i = static_cast<std::size_t>(start); i < kReservedKeywords.size(); ++i) {
    int order = CompareUpper(name, kReservedKeywords[i]);
    if (order <= 0) return order == 0;
  }
  return false;
}

bool IsNativeTypeName(std::string_view name) {
  if (name.size() != 1) return false;
  return std::strchr("abcdfilqsuw", name[0] | 0x20) != nullptr && IsWordStart(name[0]);
}

}  // namespace tw::compiler
