#include "numbers.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "lexer.h"
#include "messages.h"

namespace tw::compiler {

namespace {

constexpr std::size_t kMaxBinaryDigits = 64;
constexpr std::size_t kMaxHexDigits = 16;
constexpr std::size_t kMaxDecimalCharacters = 21;
constexpr double kTooBig = 9.2234e18;

// Floats are read in the C locale whatever the user's locale says about decimal points.
double ReadDouble(const std::string& text, bool& overflow) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  double value = strtod_l(text.c_str(), &end, c);
  overflow = std::isinf(value);
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

MessageNumber ParseBinaryOrHex(std::string_view text, int radix, NumberValue& out) {
  const MessageNumber invalid = radix == 2 ? MsgBadBinaryNumber : MsgBadHexadecimalNumber;
  if (text.empty()) return invalid;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = radix == 2 ? ((c == '0' || c == '1') ? c - '0' : -1) : HexDigit(c);
    if (digit < 0) return invalid;
    // Bits beyond 64 wrap: the length limit below rejects such literals.
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
  }
  if (text.size() > (radix == 2 ? kMaxBinaryDigits : kMaxHexDigits)) return MsgTooManyDigits;
  out.integer = static_cast<std::int64_t>(value);
  return MsgNone;
}

// Most literals are a few decimal digits, which cannot overflow below 19 of them: such a
// word sets `out` (fresh) and gives true; any other text gives false and leaves it.
bool ReadShortDecimal(std::string_view text, NumberValue& out) {
  if (text.empty() || text.size() > 18) return false;
  std::int64_t value = 0;
  for (char c : text) {
    const unsigned digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    value = value * 10 + digit;
  }
  out.integer = value;
  out.real = static_cast<double>(value);
  out.is64 = value > INT32_MAX;
  return true;
}

}  // namespace

MessageNumber ParseNumberText(std::string_view text, int radix, bool rangeCheck, NumberValue& out) {
  out = NumberValue{};
  if (radix == 2 || radix == 16) {
    MessageNumber error = ParseBinaryOrHex(text, radix, out);
    if (error == MsgNone) out.is64 = out.integer < INT32_MIN || out.integer > INT32_MAX;
    return error;
  }
  if (text.empty() || !IsDigit(static_cast<unsigned char>(text[0]))) return MsgBadDecimalNumber;

  if (ReadShortDecimal(text, out)) return MsgNone;

  std::int64_t integer = 0;
  bool overflow = false;
  bool fraction = false;
  bool exponent = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (IsDigit(static_cast<unsigned char>(c))) {
      if (!fraction && !overflow) {
        overflow = __builtin_mul_overflow(integer, 10, &integer) ||
                   __builtin_add_overflow(integer, c - '0', &integer);
      }
    } else if (c == '.') {
      if (fraction) return MsgBadFloatNumber;
      fraction = true;
    } else if (c == 'e' || c == 'E') {
      exponent = true;
      ++i;
      break;
    } else {
      return MsgBadDecimalNumber;
    }
  }
  if (exponent) {
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size()) return MsgSyntaxError;
    for (; i < text.size(); ++i) {
      if (!IsDigit(static_cast<unsigned char>(text[i]))) return MsgSyntaxError;
    }
  }
  if (overflow || text.size() > kMaxDecimalCharacters) return MsgTooManyDigits;

  if (fraction || exponent) {
    bool infinite = false;
    double value = ReadDouble(std::string(text), infinite);
    if (infinite) return MsgNumberTooBig;
    if (rangeCheck && (value > kTooBig || value < -kTooBig)) return MsgNumberTooBig;
    out.isFloat = true;
    out.real = value;
    double rounded = std::nearbyint(value);
    // Beyond the 64-bit range (float mode only) the integer value saturates.
    if (rounded >= 9223372036854775807.0) {
      out.integer = std::numeric_limits<std::int64_t>::max();
    } else if (rounded <= -9223372036854775808.0) {
      out.integer = std::numeric_limits<std::int64_t>::min();
    } else {
      out.integer = static_cast<std::int64_t>(rounded);
    }
    return MsgNone;
  }
  out.integer = integer;
  out.real = static_cast<double>(integer);
  out.is64 = integer < INT32_MIN || integer > INT32_MAX;
  return MsgNone;
}

namespace {

// ParseNumberText with its error set as the compile error.
bool ParseReported(std::string_view text, int radix, bool rangeCheck, NumberValue& out) {
  const MessageNumber error = ParseNumberText(text, radix, rangeCheck, out);
  if (error != MsgNone) SetCompileError(error);
  return error == MsgNone;
}

// The literal with the tokens that continue it, when it has any.
[[gnu::noinline]] bool ParseJoinedNumber(TokenState& t, int radix, NumberValue& out,
                                         bool rangeCheck, std::string* joined) {
  out = NumberValue{};
  const std::string& word = t.word;
  if (radix == 10 && (word.empty() || !IsDigit(static_cast<unsigned char>(word[0])))) {
    return false;
  }
  // When no token continues the number (a '.', or a sign after an exponent 'e'), the word is
  // the whole literal and is read where it stands.
  const bool exponentSign = radix == 10 && !word.empty() &&
                            (word.back() == 'e' || word.back() == 'E') &&
                            (t.kind == '-' || t.kind == '+');
  if (t.kind != '.' && !exponentSign) {
    if (joined != nullptr) *joined = word;
    return ParseReported(word, radix, rangeCheck, out);
  }
  std::string text = word;
  while (t.kind == '.') {
    if (t.blankBefore || IsBlank(*t.pos)) {
      SetCompileError(MsgSyntaxError);
      return false;
    }
    ReadSourceToken(t);
    text.push_back('.');
    text += t.word;
  }
  if (radix == 10 && !text.empty() && (text.back() == 'e' || text.back() == 'E') &&
      (t.kind == '-' || t.kind == '+')) {
    text.push_back(static_cast<char>(t.kind));
    ReadSourceToken(t);
    text += t.word;
  }
  if (joined != nullptr) *joined = text;
  return ParseReported(text, radix, rangeCheck, out);
}

}  // namespace

bool ParseNumberLiteral(TokenState& t, int radix, NumberValue& out, bool rangeCheck,
                        std::string* joined) {
  // Most literals are a few decimal digits with no fraction after them: read in place.
  out = NumberValue{};
  if (radix == 10 && t.kind != '.' && ReadShortDecimal(t.word, out)) {
    if (joined != nullptr) *joined = t.word;
    return true;
  }
  return ParseJoinedNumber(t, radix, out, rangeCheck, joined);
}

}  // namespace tw::compiler
