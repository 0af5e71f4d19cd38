/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, and changes the case of ASCII letters.
 * decodeOne is the strict core: isValidUtf8 stops at its first refusal, while lenientUtf8 and
 * utf8ToUtf16 read the refused byte as Windows-1252, move on by one and try again, so no input
 * makes them fail. appendUtf8 and appendUtf16 encode one code point at a time onto a string of the
 * caller.
 */
#include "os/text.h"

#include <optional>

namespace tw::os {

namespace {

// 0x80..0x9F; the unassigned bytes map to themselves.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// length is the number of bytes used, 1 to 4, so a loop that adds it always moves on.
struct Decoded {
  char32_t codePoint;
  size_t length;
};

// One strict UTF-8 sequence at `at`: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<Decoded> decodeOne(std::string_view s, size_t at) {
  // char may be signed, and bytes from 0x80 up would then compare as negative.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(at);
  if (b0 < 0x80) return Decoded{b0, 1};
  size_t length;
  char32_t cp;
  // The smallest code point that needs this length. E0 80 AF decodes to 0x2F, which is below 0x800
  // and so overlong.
  char32_t minimum;
  // C0 and C1 could only start overlong forms, and 80 to BF only continue a sequence; these end in
  // the refusal below.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // Must come before the loop, which would otherwise read past the end of a truncated sequence.
  if (at + length > s.size()) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    unsigned char b = byte(at + i);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, length};
}

// Expects no surrogate and nothing above 0x10FFFF; decodeOne and the 1252 table deliver neither.
void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  for (size_t at = 0; at < bytes.size();) {
    auto d = decodeOne(bytes, at);
    if (!d) return false;
    at += d->length;
  }
  return true;
}

char32_t windows1252ToUnicode(unsigned char byte) {
  // Outside 0x80 to 0x9F the byte value is already the code point.
  return byte >= 0x80 && byte <= 0x9F ? kHigh1252[byte - 0x80] : byte;
}

void appendUtf8(std::string& out, char32_t cp) {
  // Replacing these here keeps the appended bytes valid UTF-8 for any cp.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  // Only a lower bound, as a byte from 0x80 up grows to two or three.
  out.reserve(bytes.size());
  for (unsigned char b : bytes) appendUtf8(out, windows1252ToUnicode(b));
  return out;
}

std::string lenientUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    // A run of ASCII is copied whole.
    size_t run = at;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
    if (run > at) {
      out.append(bytes.substr(at, run - at));
      at = run;
    } else if (auto d = decodeOne(bytes, at)) {
      out.append(bytes.substr(at, d->length));
      at += d->length;
    } else {
      // Just one byte is used up, since the next may start something valid: C3 followed by 'x'
      // gives U+00C3 and then a plain x.
      appendUtf8(out, windows1252ToUnicode(static_cast<unsigned char>(bytes[at])));
      ++at;
    }
  }
  return out;
}

std::u16string utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  // Enough for the whole result: only a four-byte sequence gives two units, the others one.
  out.reserve(bytes.size());
  for (size_t at = 0; at < bytes.size();) {
    if (auto d = decodeOne(bytes, at)) {
      appendUtf16(out, d->codePoint);
      at += d->length;
    } else {
      appendUtf16(out, windows1252ToUnicode(static_cast<unsigned char>(bytes[at])));
      ++at;
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i then passes
      // over the low half.
      u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    appendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
  }
  return out;
}

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes from 0x80 up are outside the range whether char is signed or not, so UTF-8 sequences
    // stay intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string toUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Does not depend on the locale, as toupper would.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace tw::os
