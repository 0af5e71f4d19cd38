/*
 * Decodes, repairs and measures editor bytes by one shared rule: ValidUtf8Length tells whether a
 * character starts at the current byte, and where it answers 0 exactly one byte is taken as its
 * Windows-1252 character. Because decoding, counting and advancing all step this way, a column
 * from CountCodeUnits fits the string from DecodeEditorBytes. The functions keep no state between
 * calls.
 */
#include "encoding.h"

#include "os/text.h"

namespace tw::ide {
namespace {

bool trail(unsigned char b) { return (b & 0xC0) == 0x80; }

// One character of the bytes: its byte length and its code units.
struct Step {
  int bytes;
  int units;
};

// Needs at least one byte available. Only four-byte sequences lie above U+FFFF and take a
// surrogate pair: F0 9F 98 80 gives {4, 2}, E2 82 AC gives {3, 1}, a lone E9 gives {1, 1}.
Step stepAt(const unsigned char* p, std::size_t available) {
  int n = ValidUtf8Length(p, available);
  if (n == 0) return {1, 1};
  return {n, n == 4 ? 2 : 1};
}

const char* advanceUnits(const char* from, const char* end, int units, bool stopAtZero) {
  const auto* p = reinterpret_cast<const unsigned char*>(from);
  const auto* e = reinterpret_cast<const unsigned char*>(end);
  // A count that ends inside a pair leaves units at -1, which ends the loop after the whole
  // character.
  while (units > 0 && p < e && !(stopAtZero && *p == 0)) {
    Step s = stepAt(p, std::size_t(e - p));
    p += s.bytes;
    units -= s.units;
  }
  return reinterpret_cast<const char*>(p);
}

QByteArray repair(QByteArrayView in) {
  QByteArray out;
  out.reserve(in.size());
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = std::size_t(in.size());
  for (std::size_t i = 0; i < n;) {
    int len = ValidUtf8Length(p + i, n - i);
    if (len) {
      out.append(reinterpret_cast<const char*>(p + i), len);
      i += std::size_t(len);
    } else {
      std::string utf8;
      // A lone E9 becomes C3 A9 and 80 becomes E2 82 AC, so the result can outgrow the reserved
      // size.
      os::appendUtf8(utf8, os::windows1252ToUnicode(p[i]));
      out.append(utf8.data(), qsizetype(utf8.size()));
      ++i;
    }
  }
  return out;
}

}  // namespace

int ValidUtf8Length(const unsigned char* p, std::size_t available) {
  if (available == 0) return 0;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return 1;
  // C0 and C1 could only begin overlong forms, so two-byte sequences need no such test further
  // down.
  int length = b0 < 0xC2 ? 0 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : b0 < 0xF5 ? 4 : 0;
  // A sequence cut off by the end is refused here, before p[1] to p[3] are read.
  if (length == 0 || std::size_t(length) > available) return 0;
  for (int i = 1; i < length; ++i)
    if (!trail(p[i])) return 0;
  if (length == 3) {
    if (b0 == 0xE0 && (p[1] & 0xE0) == 0x80) return 0;  // overlong
    if (b0 == 0xED && (p[1] & 0xE0) == 0xA0) return 0;  // surrogate
    if (b0 == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) return 0;  // U+FFFE, U+FFFF
    if (b0 == 0xEF && p[1] == 0xB7 && p[2] >= 0x90 && p[2] <= 0xAF) return 0;    // U+FDD0..U+FDEF
  }
  if (length == 4) {
    if (b0 == 0xF0 && (p[1] & 0xF0) == 0x80) return 0;  // overlong
    if (b0 == 0xF4 && p[1] > 0x8F) return 0;            // above U+10FFFF
    // The low 16 bits of the value end the second byte and fill the last two: F0 9F BF BE is
    // U+1FFFE.
    if ((p[1] & 0x0F) == 0x0F && p[2] == 0xBF && (p[3] == 0xBE || p[3] == 0xBF)) return 0;  // U+nFFFE, U+nFFFF
  }
  return length;
}

QString DecodeEditorBytes(QByteArrayView bytes) {
  QString out;
  out.reserve(bytes.size());
  DecodeEditorBytes(bytes, out);
  return out;
}

void DecodeEditorBytes(QByteArrayView bytes, QString& out) {
  // Never more code units than bytes: written in place, cut to length at the end.
  out.resize(bytes.size());
  char16_t* o = reinterpret_cast<char16_t*>(out.data());
  char16_t* const first = o;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = std::size_t(bytes.size());
  for (std::size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      *o++ = p[i++];
      continue;
    }
    const int len = ValidUtf8Length(p + i, n - i);
    char32_t cp;
    if (len == 0) {
      cp = os::windows1252ToUnicode(p[i]);
      ++i;
    } else {
      // The mask drops the length bits of the first byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = len == 2 ? (p[i] & 0x1F) : len == 3 ? (p[i] & 0x0F) : (p[i] & 0x07);
      for (int k = 1; k < len; ++k) cp = (cp << 6) | (p[i + std::size_t(k)] & 0x3F);
      i += std::size_t(len);
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      *o++ = char16_t(0xD800 + (cp >> 10));
      *o++ = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = char16_t(cp);
    }
  }
  out.truncate(o - first);
}

// A byte that was read as Windows-1252 does not come back as itself: E9 is encoded as C3 A9.
QByteArray EncodeEditorText(const QString& text) { return text.toUtf8(); }

int CountCodeUnits(QByteArrayView bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = std::size_t(bytes.size());
  int units = 0;
  for (std::size_t i = 0; i < n;) {
    Step s = stepAt(p + i, n - i);
    units += s.units;
    i += std::size_t(s.bytes);
  }
  return units;
}

QByteArray EightBitToUtf8(QByteArrayView bytes) { return repair(bytes); }
QByteArray Utf8ToEightBit(QByteArrayView bytes) { return repair(bytes); }

const char* AdvanceCharacters(const char* address, const char* end, int count, int format) {
  // Neither end nor a zero byte limits this branch; the caller keeps count in range.
  if (format == 24) return address + count;
  return advanceUnits(address, end, count, true);
}

int SubstringByteLength(QByteArrayView lineBytes, int start, int count) {
  const char* e = lineBytes.data() + lineBytes.size();
  // A zero byte in a line is a character like any other.
  const char* from = advanceUnits(lineBytes.data(), e, start, false);
  return int(advanceUnits(from, e, count, false) - from);
}

}  // namespace tw::ide
