// Small text helpers every part of the compiler uses.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tw::compiler {

// Each "%s" of a message text in turn gets the next text (an empty one when they run out);
// every other "%" stays as it is, so a catalog text can never act as a format.
std::string FillPlaceholders(std::string_view text, std::initializer_list<std::string_view> texts);

// At most maxBytes bytes, cut at a character boundary.
std::string CutUtf8(std::string text, std::size_t maxBytes);

// Appends the parts in order: a text is built in its buffer, without temporaries.
inline void AppendParts(std::string&) {}
template <class... Rest>
void AppendParts(std::string& out, std::string_view first, const Rest&... rest) {
  out.append(first);
  AppendParts(out, rest...);
}

// Decimal text of a signed 64-bit value into buffer (at least 21 bytes), NUL-terminated;
// returns buffer, or the digits as a view.
char* Int64ToText(char* buffer, std::int64_t value);
std::string_view Int64ToView(char* buffer, std::int64_t value);

// 'A'-'Z' lowered into one static buffer that the next call overwrites. Identifiers are at
// most 255 characters; longer texts are cut.
const char* LowerCaseCopy(const char* text);

// A compile-pool copy with every backslash doubled.
const char* EscapeBackslashes(const char* text);

// UTF-16 units to UTF-8, each unit on its own (surrogates are not combined); NUL-terminated.
std::string WideToUtf8(const char16_t* wide);

// UTF-8 to UTF-16. outUnits: capacity on entry, units written on return; inBytes: length on
// entry, bytes consumed on return. 0, or -2 at an invalid lead byte.
int Utf8ToWide(char16_t* out, std::size_t& outUnits, const char* in, std::size_t& inBytes);

}  // namespace tw::compiler
