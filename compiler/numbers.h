// Number literals: the digits of a word (with its fraction and exponent joined from the
// tokens that follow it) turned into a value.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "messagelist.h"

namespace tw::compiler {

struct TokenState;

struct NumberValue {
  std::int64_t integer = 0;  // for a float, the double rounded to the nearest (ties to even)
  double real = 0;
  bool isFloat = false;  // written with a fraction or an exponent: a double
  bool is64 = false;     // an integer outside the signed 32-bit range
};

// A double truncated toward zero, saturating beyond the 64-bit range, NaN as 0 (a plain cast
// of such a value is undefined).
inline std::int64_t SaturatedTruncate(double value) {
  if (!(value == value)) return 0;
  if (value >= 9223372036854775807.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(value);
}

// Converts the complete text of a literal ("255", "FF" in radix 16, "1.5e-3").
// Returns MsgNone, or the number of the error the text raises. With `rangeCheck` (output is
// written and the numeric mode is not float) a value beyond +-9.2234e18 is MsgNumberTooBig.
MessageNumber ParseNumberText(std::string_view text, int radix, bool rangeCheck, NumberValue& out);

// Converts the number whose first word the lexer has just read; for a decimal point or an
// exponent sign it reads the tokens that continue the number. Sets the error and returns
// false when the text is no valid number; returns false without error when a decimal word
// does not begin with a digit.
// `text`, when given, receives the literal as joined ("1.5e-3").
bool ParseNumberLiteral(TokenState& token, int radix, NumberValue& out, bool rangeCheck = true,
                        std::string* text = nullptr);

}  // namespace tw::compiler
