/*
 * Fills message templates, formats integers, changes or escapes ASCII text and converts between
 * UTF-8 and UTF-16. The functions share no state and need no order of calls; Int64ToText is the
 * only one here that builds on another. They differ in who holds the result: a returned
 * std::string, the caller's buffer, a static buffer, or a block from PoolAlloc, so how long a
 * result stays valid depends on the function.
 */
#include "texthelpers.h"

#include <cstring>

#include "memory.h"

namespace tw::compiler {

std::string FillPlaceholders(std::string_view text, std::initializer_list<std::string_view> texts) {
  std::string out;
  out.reserve(text.size() + 32);
  auto next = texts.begin();
  // The text between placeholders is copied in runs.
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find("%s", from);
    if (at == std::string_view::npos) {
      out.append(text.substr(from));
      return out;
    }
    out.append(text.substr(from, at - from));
    // An inserted text is not searched itself, because the search position only moves through the
    // template; a "%s" inside it stays literal. Texts left over after the last placeholder are
    // dropped.
    if (next != texts.end()) out.append(*next++);
    from = at + 2;
  }
}

std::string CutUtf8(std::string text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t cut = maxBytes;
  // Back off over continuation bytes so that no character is split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

namespace {
// "00" to "99": two digits per division.
struct DigitPairs {
  char text[200] = {};
  constexpr DigitPairs() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs kDigitPairs;
}  // namespace

std::string_view Int64ToView(char* buffer, std::int64_t value) {
  char* out = buffer;
  // Negating as unsigned keeps the smallest value representable.
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *out++ = '-';
    // For -5 the cast gives 2^64 - 5, and 0 minus that wraps to 5.
    magnitude = 0 - magnitude;
  }
  // The digits are counted first, so that they are written in place from the last.
  int count = 1;
  // At count k the power is 10^k. 10^19 still fits in 64 bits, and the bound on count ends the
  // loop before a wrapped power could be compared.
  for (std::uint64_t power = 10; count < 20 && magnitude >= power; power *= 10) ++count;
  char* d = out + count;
  *d = 0;
  // 12345 is written as 45, then 23, then the single digit 1 below.
  while (magnitude >= 100) {
    const char* pair = kDigitPairs.text + 2 * (magnitude % 100);
    magnitude /= 100;
    *--d = pair[1];
    *--d = pair[0];
  }
  if (magnitude >= 10) {
    *--d = kDigitPairs.text[2 * magnitude + 1];
    *--d = kDigitPairs.text[2 * magnitude];
  } else {
    *--d = static_cast<char>('0' + magnitude);
  }
  return {buffer, static_cast<std::size_t>(out + count - buffer)};
}

char* Int64ToText(char* buffer, std::int64_t value) {
  Int64ToView(buffer, value);
  return buffer;
}

const char* LowerCaseCopy(const char* text) {
  static char buffer[288];
  std::size_t i = 0;
  // At most 287 characters are copied, which leaves the last byte for the NUL.
  for (; text[i] && i < sizeof buffer - 1; ++i) {
    char c = text[i];
    buffer[i] = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
  }
  buffer[i] = 0;
  return buffer;
}

const char* EscapeBackslashes(const char* text) {
  std::size_t extra = 0;
  // Counting first gives the exact block size: three characters with one backslash among them need
  // 3 + 1 + 1 bytes.
  for (const char* p = text; *p; ++p) extra += *p == '\\';
  std::size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(PoolAlloc(length + extra + 1));
  char* out = copy;
  for (const char* p = text; *p; ++p) {
    *out++ = *p;
    if (*p == '\\') *out++ = '\\';
  }
  *out = 0;
  return copy;
}

std::string WideToUtf8(const char16_t* wide) {
  std::string out;
  for (const char16_t* p = wide; *p; ++p) {
    unsigned u = *p;
    if (u < 0x80) {
      out.push_back(char(u));
    } else if (u < 0x800) {
      out.push_back(char(0xC0 | (u >> 6)));
      out.push_back(char(0x80 | (u & 0x3F)));
    } else {
      // 0x20AC becomes E2 82 AC.
      out.push_back(char(0xE0 | (u >> 12)));
      out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
      out.push_back(char(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

int Utf8ToWide(char16_t* out, std::size_t& outUnits, const char* in, std::size_t& inBytes) {
  const std::size_t capacity = outUnits;
  const std::size_t length = inBytes;
  outUnits = 0;
  inBytes = 0;
  if (!in) return 0;
  auto* bytes = reinterpret_cast<const unsigned char*>(in);
  std::size_t i = 0;
  while (i < length) {
    unsigned lead = bytes[i];
    std::uint32_t value;
    int follow;
    if (lead < 0x80) { value = lead; follow = 0; }
    else if (lead < 0xC0 || lead > 0xF7) { inBytes = i; return -2; }
    else if (lead < 0xE0) { value = lead & 0x1F; follow = 1; }
    else if (lead < 0xF0) { value = lead & 0x0F; follow = 2; }
    else { value = lead & 0x07; follow = 3; }
    // A sequence cut off by the end of the input is not consumed: the result is 0 and inBytes
    // stops before its lead byte. Callers must compare inBytes with the length they passed to see
    // whether everything was converted.
    if (length - i - 1 < std::size_t(follow)) break;
    std::size_t j = i + 1;
    for (int f = 0; f < follow; ++f) {
      unsigned c = bytes[j++];
      if (c < 0x80 || c > 0xBF) break;  // ends the sequence early, consumed with it
      value = (value << 6) | (c & 0x3F);
    }
    if (value > 0x10FFFF) break;
    std::size_t units = value > 0xFFFF ? 2 : 1;
    // A surrogate pair is written whole or not at all.
    if (outUnits + units > capacity) break;
    if (units == 2) {
      // 0x1F600 gives D83D DE00. The low half needs no subtraction, since 0x10000 has no bits in
      // the lower ten.
      out[outUnits++] = char16_t(0xD800 + ((value - 0x10000) >> 10));
      out[outUnits++] = char16_t(0xDC00 + (value & 0x3FF));
    } else {
      out[outUnits++] = char16_t(value);
    }
    i = j;
  }
  inBytes = i;
  return 0;
}

}  // namespace tw::compiler
