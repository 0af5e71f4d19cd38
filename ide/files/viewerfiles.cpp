#include "viewerfiles.h"

#include "sourcetext.h"

#include <QFileInfo>
#include <array>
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
  std::array<std::string, 256> shown;
  std::array<std::array<char, 3>, 256> hex;
  DumpTables() {
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      hex[std::size_t(b)] = {digits[b >> 4], digits[b & 15], ' '};
      const char16_t c = b < 32 || b == 0x7F ? u'.' : b >= 0x80 && b < 0xA0 ? kHigh[std::size_t(b - 0x80)] : char16_t(b);
      shown[std::size_t(b)] = QString(QChar(c)).toUtf8().toStdString();
    }
  }
};

}  // namespace

QByteArray HexDump(std::string_view bytes) {
  static const DumpTables t;
  QByteArray out;
  const std::size_t lines = (bytes.size() + 15) / 16;
  out.reserve(qsizetype(lines * (58 + 16 * 2 + 2)));
  const char* digits = "0123456789ABCDEF";
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    char head[10];
    for (int k = 0; k < 8; ++k) head[k] = digits[(at >> (4 * (7 - k))) & 15];
    head[8] = head[9] = ' ';
    out.append(head, 10);
    const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
    for (std::size_t i = 0; i < n; ++i) out.append(t.hex[static_cast<unsigned char>(bytes[at + i])].data(), 3);
    if (n < 16) out.append(qsizetype((16 - n) * 3), ' ');
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& c = t.shown[static_cast<unsigned char>(bytes[at + i])];
      out.append(c.data(), qsizetype(c.size()));
    }
    out.append("\r\n", 2);
  }
  return out;
}

}  // namespace tw::ide
