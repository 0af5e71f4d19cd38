// Text encodings. The system's text is UTF-8; bytes that do not begin a valid UTF-8
// sequence (a file written on Windows) are read as Windows-1252.
#pragma once
#include <string>
#include <string_view>

namespace tw::os {

bool isValidUtf8(std::string_view bytes);

// The Unicode character of a Windows-1252 byte (the five unassigned bytes map to themselves).
char32_t windows1252ToUnicode(unsigned char byte);

// Every byte read as Windows-1252.
std::string windows1252ToUtf8(std::string_view bytes);

// Valid UTF-8 sequences kept as they are; every other byte read as Windows-1252.
std::string lenientUtf8(std::string_view bytes);

// UTF-8 (read leniently, as above) to UTF-16 and back; unpaired surrogates become U+FFFD.
std::u16string utf8ToUtf16(std::string_view bytes);
std::string utf16ToUtf8(std::u16string_view text);

void appendUtf8(std::string& out, char32_t codePoint);

std::string toLowerAscii(std::string_view text);
std::string toUpperAscii(std::string_view text);

}  // namespace tw::os
