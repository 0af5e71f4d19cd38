/*
 * Classifies the raw bytes of a source file, rewrites its line breaks and turns wide encodings
 * into UTF-8. Size counting, appending and the long-line search share walkBreaks, so all three
 * agree on what one break is, while DetectNewlineType scans by itself because it must tell the
 * kinds apart. DecodeWideContent takes the content without its mark, so the mark has to be
 * detected and cut off first.
 */
#include "sourcetext.h"

#include <cstring>

#include <QStringList>

#include "os/text.h"

namespace tw::ide {

MarkInfo DetectByteOrderMark(std::string_view b) {
  auto starts = [&](std::string_view m) { return b.substr(0, m.size()) == m; };
  using namespace std::string_view_literals;
  // The sv suffix keeps the zero bytes. As a plain C string the UTF-32BE mark would be empty and
  // match every input.
  if (starts("\xFF\xFE\x00\x00"sv)) return {ByteOrderMark::Utf32LE, 4};
  if (starts("\x00\x00\xFE\xFF"sv)) return {ByteOrderMark::Utf32BE, 4};
  if (starts("\xEF\xBB\xBF"sv)) return {ByteOrderMark::Utf8, 3};
  if (starts("\xFF\xFE"sv)) return {ByteOrderMark::Utf16LE, 2};
  if (starts("\xFE\xFF"sv)) return {ByteOrderMark::Utf16BE, 2};
  return {};
}

bool IsBinaryContent(std::string_view bytes) {
  int count = 0;
  for (unsigned char c : bytes) {
    // The count rises only for a control byte, and the eleventh one decides. Unsigned bytes keep
    // UTF-8 bytes from 0x80 up out of the test.
    if (c < 32 && c != 9 && c != 10 && c != 13 && ++count > 10) return true;
  }
  return false;
}

int DetectNewlineType(std::string_view b) {
  int state = -1;
  const size_t n = b.size();
  for (size_t i = 0; i < n; ++i) {
    int kind;
    if (b[i] == '\r') {
      if (i + 1 < n && b[i + 1] == '\n') {
        kind = 0;
        ++i;
      } else {
        kind = 2;
      }
    } else if (b[i] == '\n') {
      if (i + 1 < n && b[i + 1] == '\r') return 0;
      kind = 1;
    } else {
      continue;
    }
    // The first break sets the style and a different one ends the scan: CR LF followed by a lone
    // LF gives kinds 0 and 1, so the result is 0.
    if (state < 0) state = kind;
    else if (state != kind) return 0;
  }
  return state < 0 ? 0 : state;
}

namespace {

// Calls `run` for each stretch between breaks and `brk` for each break (a pair counts once).
template <class Run, class Break>
void walkBreaks(std::string_view b, Run run, Break brk) {
  const size_t n = b.size();
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = b[i];
    if (c != '\r' && c != '\n') continue;
    run(start, i - start);
    brk();
    // Only two different break bytes form a pair, so "\n\n" stays two breaks and keeps its blank
    // line.
    if (i + 1 < n && (b[i + 1] == '\r' || b[i + 1] == '\n') && b[i + 1] != c) ++i;
    start = i + 1;
  }
  // Runs even when nothing follows the last break, so there is one stretch more than there are
  // breaks.
  run(start, n - start);
}

}  // namespace

size_t NormalizedNewlinesSize(std::string_view b, int style) {
  const size_t brk = style == 0 ? 2 : 1;
  size_t size = 0;
  walkBreaks(b, [&](size_t, size_t length) { size += length; }, [&] { size += brk; });
  return size;
}

void AppendNormalizedNewlines(std::string& out, std::string_view b, int style) {
  const std::string_view brk = style == 1 ? "\n" : style == 2 ? "\r" : "\r\n";
  // Sized first: large sources must not grow by doubling.
  out.reserve(out.size() + NormalizedNewlinesSize(b, style));
  walkBreaks(b, [&](size_t from, size_t length) { out.append(b.data() + from, length); }, [&] { out.append(brk); });
}

LongLine FindLineLongerThan(std::string_view b, size_t bound) {
  // A stretch between two LF holds every line it splits into: when none is longer than the
  // bound, neither is any line, and one search for LF over the bytes decides.
  const char* p = b.data();
  const char* const end = p + b.size();
  bool longer = false;
  while (!longer) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    const char* stop = lf ? lf : end;
    size_t length = size_t(stop - p);
    // The length test keeps stop[-1] inside the stretch when the line is empty.
    if (length > 0 && stop[-1] == '\r') --length;
    longer = length > bound;
    if (!lf) break;
    p = lf + 1;
  }
  LongLine found;
  if (!longer) return found;
  std::int64_t line = 0;
  // The first pass ignores lone CRs, so it can only overestimate: "aaa\rbbb" is 7 bytes, but with
  // bound 5 the walk finds two lines of 3 and line stays 0.
  walkBreaks(b, [&](size_t, size_t length) {
    ++line;
    if (!found.line && length > bound) found = {line, length};
  }, [] {});
  return found;
}

std::string NormalizeNewlines(std::string_view b, int style) {
  std::string out;
  AppendNormalizedNewlines(out, b, style);
  return out;
}

QString NormalizeMultilineText(const QString& text) {
  QString t = text;
  // Pairs go first; otherwise each CR LF would become two LFs and add an empty line.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = t.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    while (line.startsWith(QLatin1Char(' '))) line.remove(0, 1);
    while (line.endsWith(QLatin1Char(' '))) line.chop(1);
  }
  while (!lines.isEmpty() && lines.first().isEmpty()) lines.removeFirst();
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines.join(QLatin1String("\r\n"));
}

QByteArray TextToEditorBytes(int codePage, const QString& text) { return text.toUtf8(); }

// On false, utf8 may already hold the characters decoded before the malformed one.
bool DecodeWideContent(ByteOrderMark mark, std::string_view c, std::string& utf8) {
  utf8.clear();
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(c[i]); };
  if (mark == ByteOrderMark::Utf32LE || mark == ByteOrderMark::Utf32BE) {
    if (c.size() % 4) return false;
    utf8.reserve(c.size());
    for (size_t i = 0; i < c.size(); i += 4) {
      // The top byte is widened before its shift, because a byte of 0x80 or more shifted by 24
      // would not fit a signed int.
      const char32_t v = mark == ByteOrderMark::Utf32LE
                             ? byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16 | char32_t(byte(i + 3)) << 24
                             : char32_t(byte(i)) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3);
      if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
      os::appendUtf8(utf8, v);
    }
    return true;
  }
  if (mark != ByteOrderMark::Utf16LE && mark != ByteOrderMark::Utf16BE) return false;
  if (c.size() % 2) return false;
  // A two-byte unit needs at most three UTF-8 bytes, and a four-byte pair needs four.
  utf8.reserve(c.size() + c.size() / 2);
  const bool le = mark == ByteOrderMark::Utf16LE;
  const auto unit = [&](size_t i) -> char32_t { return le ? byte(i) | byte(i + 1) << 8 : byte(i) << 8 | byte(i + 1); };
  for (size_t i = 0; i < c.size(); i += 2) {
    char32_t u = unit(i);
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 2 >= c.size()) return false;
      const char32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    os::appendUtf8(utf8, u);
  }
  return true;
}

}  // namespace tw::ide
