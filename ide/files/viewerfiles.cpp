#include "viewerfiles.h"

#include "sourcetext.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace tw::ide {

ViewerToolbarState FileViewerToolbarState(int n, int i) {
  ViewerToolbarState s;
  if (n <= 0) return s;
  s.close = true;
  s.previous = n > 1 && i > 0;
  s.next = n > 1 && i < n - 1;
  return s;
}

ViewerKind ViewerKindOf(const QString& fileName) {
  const QString ext = QFileInfo(fileName).suffix().toLower();
  for (const char* image : {"bmp", "png", "jpg", "jpeg", "tga", "ico"})
    if (ext == QLatin1String(image)) return ViewerKind::Image;
  if (ext == QLatin1String("html") || ext == QLatin1String("htm")) return ViewerKind::Html;
  return ViewerKind::Other;
}

ViewerSize ViewerSizeRule(long long bytes) {
  constexpr long long kMiB = 1048576;
  if (bytes > 10 * kMiB) return ViewerSize::Refuse;
  if (bytes > 4 * kMiB) return ViewerSize::Ask;
  return ViewerSize::Show;
}

bool ViewerShowsDump(std::string_view bytes) {
  return IsBinaryContent(bytes) || bytes.find('\0') != std::string_view::npos;
}

namespace {

// Windows-1252 at 0x80 to 0x9F; the five unassigned codes (control codes, drawn as wide
// marks that would break the columns) are dots, as is 0x7F.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, u'.', 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, u'.', 0x017D, u'.',
    u'.', 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, u'.', 0x017E, 0x0178};

struct DumpTables {
  std::array<std::array<char, 4>, 256> shown;  // the UTF-8 of each byte's character
  std::array<unsigned char, 256> shownLength;
  std::array<std::array<char, 3>, 256> hex;
  DumpTables() {
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      hex[std::size_t(b)] = {digits[b >> 4], digits[b & 15], ' '};
      const char16_t c = b < 32 || b == 0x7F ? u'.' : b >= 0x80 && b < 0xA0 ? kHigh[std::size_t(b - 0x80)] : char16_t(b);
      const QByteArray u = QString(QChar(c)).toUtf8();
      shown[std::size_t(b)] = {};
      std::copy(u.begin(), u.end(), shown[std::size_t(b)].begin());
      shownLength[std::size_t(b)] = static_cast<unsigned char>(u.size());
    }
  }
};

}  // namespace

QByteArray HexDump(std::string_view bytes) {
  static const DumpTables t;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size(), lines = (n + 15) / 16;
  if (n == 0) return {};
  // The exact size first, then one pass writing into the buffer.
  std::size_t size = lines * (58 + 2);
  for (std::size_t i = 0; i < n; ++i) size += t.shownLength[in[i]];
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  char* o = out.data();
  const char* digits = "0123456789ABCDEF";
  for (std::size_t at = 0; at < n; at += 16) {
    for (int k = 0; k < 8; ++k) *o++ = digits[(at >> (4 * (7 - k))) & 15];
    *o++ = ' ';
    *o++ = ' ';
    const std::size_t count = std::min<std::size_t>(16, n - at);
    for (std::size_t i = 0; i < count; ++i) {
      std::memcpy(o, t.hex[in[at + i]].data(), 3);
      o += 3;
    }
    for (std::size_t i = count; i < 16; ++i, o += 3) std::memcpy(o, "   ", 3);
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char b = in[at + i];
      // Four bytes stored, the character's length kept: no branch on random data. The spare
      // bytes fall on what follows (at the very end: CR LF and the terminator's byte).
      std::memcpy(o, t.shown[b].data(), 4);
      o += t.shownLength[b];
    }
    *o++ = '\r';
    *o++ = '\n';
  }
  out.data()[size] = '\0';  // the terminator, which the last character's store may have covered
  return out;
}

}  // namespace tw::ide
