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

struct KeywordIndex {
  std::array<std::int16_t, 26> keywordStart{};  // first keyword index per letter, -1 when none
  std::array<std::uint32_t, 26> keywordLengths{};  // bit n: a keyword of the letter has n letters

  constexpr KeywordIndex() {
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
constexpr KeywordIndex kKeywordIndex;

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

// The lexer's own blank test shares the table its word tests read.
void SkipBlanks(const char*& p) {
  while (kCharacterClasses.bits[static_cast<unsigned char>(*p)] & CharacterClasses::kBlank) ++p;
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
    if (static_cast<unsigned char>(*p) < 0x80) {
      // ASCII stands for itself in either encoding: a run of it is taken in one step.
      const char* run = p;
      do {
        ++p;
      } while (static_cast<unsigned char>(*p) < 0x80 && *p != '"' && *p != 0 &&
               *p != kMacroSeparator && !(escapes && *p == '\\'));
      const std::string_view bytes(run, static_cast<std::size_t>(p - run));
      if (out.size() + bytes.size() <= kMaxLiteralBytes) {
        out.append(bytes);
      } else {
        for (char byte : bytes) add(std::string_view(&byte, 1));
      }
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

namespace {

constexpr std::int8_t PrecedenceOf(std::int32_t kind) {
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

// The precedence of every kind the operator step gives, read once per token.
struct PrecedenceTable {
  std::int8_t of[256] = {};
  constexpr PrecedenceTable() {
    for (int kind = 0; kind < 256; ++kind) of[kind] = PrecedenceOf(kind);
  }
};
constexpr PrecedenceTable kPrecedence;

// The characters the operator step reads more than one byte at, or stops at; any other is a
// one-character operator.
struct OperatorStarts {
  bool special[256] = {};
  constexpr OperatorStarts() {
    for (char c : {'\0', kMacroSeparator, ':', ';', '<', '=', '>'}) {
      special[static_cast<unsigned char>(c)] = true;
    }
  }
};
constexpr OperatorStarts kOperatorStarts;

}  // namespace

std::int8_t OperatorPrecedence(std::int32_t kind) { return PrecedenceOf(kind); }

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

// What a word where an operator may stand means: error 79, the next word, or error 79 the
// caller drops again.
enum class WordAfter { Error, Allowed, Dropped };

// True when w spells the lower-case letters `lower` in any case: for a letter, "| 0x20"
// matches exactly its two cases.
bool SpellsLetters(const char* w, std::string_view lower) {
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if ((static_cast<unsigned char>(w[i]) | 0x20) != static_cast<unsigned char>(lower[i])) return false;
  }
  return true;
}

// The operator word (And, Or, XOr, Not, To, Step; Extends and As where they are operators)
// that the word of `length` letters at w is, or kTokenWord.
std::int32_t OperatorWordKind(const TokenState& t, const char* w, std::size_t length) {
  switch (length) {
    case 2:
      if (SpellsLetters(w, "or")) return kTokenOr;
      if (SpellsLetters(w, "to")) return kTokenTo;
      if (t.modes.inImport && SpellsLetters(w, "as")) return kTokenAs;
      return kTokenWord;
    case 3:
      if (SpellsLetters(w, "and")) return kTokenAnd;
      if (SpellsLetters(w, "xor")) return kTokenXOr;
      if (SpellsLetters(w, "not")) return kTokenNot;
      return kTokenWord;
    case 4:
      return SpellsLetters(w, "step") ? kTokenStep : kTokenWord;
    case 7:
      return t.modes.inStructure && SpellsLetters(w, "extends") ? kTokenExtends : kTokenWord;
    default:
      return kTokenWord;
  }
}

// A word where an operator may stand: an operator word, or the next word, which the
// reading position is left at. `before` is where the operator step began.
[[gnu::noinline]] void ReadOperatorWord(TokenState& t, const char* before, const char* start,
                                      WordAfter wordAfter) {
  const char* p = start;
  while (IsWordCharacter(static_cast<unsigned char>(*p))) ++p;
  // No operator word is as long as the limit; the message quotes the word up to it.
  const std::size_t length = std::min(static_cast<std::size_t>(p - start), kMaxOperatorWordLength);
  const std::int32_t kind = OperatorWordKind(t, start, length);
  t.kind = kind;
  if (kind == kTokenWord) {
    // Most callers drop this error again: the text is made only when it would be kept.
    if (wordAfter != WordAfter::Allowed && !CompileErrorIsSet() && !SkippingStatements()) {
      gState.line.readingPosition = before;
      if (wordAfter == WordAfter::Dropped) {
        // The caller clears it unread; until then it blocks later errors as the full one would.
        gState.error.number = MsgNotAnOperator;
        gState.error.position = before;
      } else {
        SetCompileErrorText(MsgNotAnOperator, std::string(start, length).c_str());
      }
    }
    t.pos = start;
    t.precedence = -1;
  } else {
    t.pos = p;
    t.precedence = kPrecedence.of[kind];
  }
  SyncReadingPosition(t);
}

// Inlined into ReadToken: the two halves of a token share one call.
[[gnu::always_inline]] inline void ReadOperator(TokenState& t, WordAfter wordAfter) {
  const char* const before = t.pos;
  const char* p = before;
  SkipBlanks(p);
  t.blankBefore = p != before;
  const unsigned char c = static_cast<unsigned char>(*p);
  if (IsWordStart(c)) return ReadOperatorWord(t, before, p, wordAfter);

  t.separator = 0;
  t.macroSeparator = 0;
  std::int32_t kind = c;
  if (!kOperatorStarts.special[c]) {
    ++p;
  } else {
    switch (c) {
      case 0:
        break;
      case kMacroSeparator:
        ++p;
        kind = kTokenEndOfStatement;
        t.separator = 1;
        t.macroSeparator = 1;
        break;
      case ':':
        ++p;
        if (!t.blankBefore && *p == ':') {
          kind = kTokenModuleSeparator;
          ++p;
        } else {
          kind = kTokenEndOfStatement;
          t.separator = 1;
        }
        break;
      case ';':
        ++p;
        kind = kTokenEndOfStatement;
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
        const char* q = ++p;
        SkipBlanks(q);
        if (*q == '<') {
          kind = kTokenShiftLeft, p = q + 1;
        } else if (*q == '=') {
          kind = kTokenLessEqual, p = q + 1;
        } else if (*q == '>') {
          kind = kTokenNotEqual, p = q + 1;
        }
        break;
      }
      case '=': {
        const char* q = ++p;
        SkipBlanks(q);
        if (*q == '<') {
          kind = kTokenLessEqual, p = q + 1;
        } else if (*q == '>') {
          kind = kTokenGreaterEqual, p = q + 1;
        }
        break;
      }
      case '>': {
        const char* q = ++p;
        SkipBlanks(q);
        if (*q == '=') {
          kind = kTokenGreaterEqual, p = q + 1;
        } else if (*q == '>') {
          kind = kTokenShiftRight, p = q + 1;
        }
        break;
      }
      default:
        break;
    }
  }
  t.kind = kind;
  t.pos = p;
  // After an operator (the precedence still is the last token's) a '-' with no operand
  // before it is the unary minus.
  std::int8_t precedence = kPrecedence.of[kind];
  if (kind == '-' && t.precedence != 0 && t.word.empty() && t.literalLength < 0) precedence = 9;
  t.precedence = precedence;
  SyncReadingPosition(t);
}

// A string or character literal, whose quote is at p. Kept out of ReadToken, so that the
// path of names and numbers stays short.
[[gnu::noinline]] char ReadQuotedToken(TokenState& t, const char* p) {
  t.word.clear();
  t.pos = p + 1;
  if (*p == '"') {
    ReadStringLiteral(t);
    return '"';
  }
  ReadCharacterLiteral(t);
  return t.word.empty() ? 0 : t.word[0];
}

// A name longer than the limit is an error; the name is cut.
[[gnu::noinline]] void ReadLongName(TokenState& t, const char* start, bool dollar) {
  SetCompileError(MsgNameTooLong);
  t.word.assign(start, kMaxNameLength);
  if (dollar) t.word.push_back('$');
}

char ReadToken(TokenState& t, WordAfter wordAfter) {
  const char* p = t.pos;
  SkipBlanks(p);
  gState.line.readingPosition = p;
  t.literalLength = -1;
  t.dollar = false;
  const unsigned char c = static_cast<unsigned char>(*p);
  char first = 0;
  if (IsWordCharacter(c)) {
    const char* start = p;
    std::size_t length = 1;
    while (IsWordCharacter(static_cast<unsigned char>(start[length]))) ++length;
    p = start + length;
    const bool dollar = *p == '$' && IsWordStart(c);
    if (length > kMaxNameLength) {
      ReadLongName(t, start, dollar);
    } else {
      // The '$' stands right after the word: one copy takes both.
      t.word.assign(start, length + dollar);
    }
    t.dollar = dollar;
    t.pos = p + dollar;
    first = static_cast<char>(c);
  } else if (c == '"' || c == '\'') {
    first = ReadQuotedToken(t, p);
  } else {
    t.word.clear();
    t.pos = p;
  }
  ReadOperator(t, wordAfter);
  return first;
}

}  // namespace

char ReadSourceToken(TokenState& t) { return ReadToken(t, WordAfter::Error); }
char ReadTokenBeforeWord(TokenState& t) { return ReadToken(t, WordAfter::Allowed); }
char ReadTokenBeforeDroppedWord(TokenState& t) { return ReadToken(t, WordAfter::Dropped); }
void ReadOperatorAfterWord(TokenState& t) { ReadOperator(t, WordAfter::Error); }
void ReadOperatorOnly(TokenState& t) {
  t.word.clear();
  t.literalLength = -1;
  t.precedence = 0;
  ReadOperator(t, WordAfter::Error);
}
void ClearWordAfterWord() {
  if (gState.error.number == MsgNotAnOperator) gState.error = ErrorState{};
}

void SyncReadingPosition(const TokenState& t) { gState.line.readingPosition = t.pos; }

bool ReadPointerName(TokenState& t) {
  if (t.kind != '*') return false;
  if (!t.word.empty() || IsBlank(*t.pos)) SetCompileError(MsgSyntaxError);
  ReadSourceToken(t);
  return true;
}

bool IsReservedKeyword(std::string_view name) {
  if (name.empty() || name.size() >= 32) return false;
  // Clearing bit 0x20 brings exactly the ASCII letters, of either case, onto 'A'-'Z'.
  const unsigned letter = (static_cast<unsigned char>(name[0]) & 0xDFu) - 'A';
  if (letter >= 26) return false;
  // Most names have no keyword of their first letter and length (a letter without keywords
  // has no lengths).
  if (!((kKeywordIndex.keywordLengths[letter] >> name.size()) & 1u)) return false;
  const int start = kKeywordIndex.keywordStart[letter];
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
