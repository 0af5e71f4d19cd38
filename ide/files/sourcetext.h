// The bytes of a source file: byte-order marks, binary content, line ends, and the texts that
// go to and from the editor. Bytes stay bytes here; nothing is decoded that the editor keeps.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::ide {

enum class ByteOrderMark { None, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

struct MarkInfo {
  ByteOrderMark mark = ByteOrderMark::None;
  int length = 0;  // bytes of the mark; the content follows
};

// FF FE 00 00 is tested before FF FE, so it reads as UTF-32.
MarkInfo DetectByteOrderMark(std::string_view bytes);

// More than 10 bytes below 32 other than TAB, LF and CR.
bool IsBinaryContent(std::string_view bytes);

// 0 CRLF, 1 LF, 2 CR; 0 for mixed breaks, an LF CR pair, or none at all.
int DetectNewlineType(std::string_view bytes);

// Every break (CR LF, LF CR, lone CR, lone LF) becomes the style's break: 0 CR LF, 1 LF, 2 CR.
std::string NormalizeNewlines(std::string_view bytes, int style);
void AppendNormalizedNewlines(std::string& out, std::string_view bytes, int style);
size_t NormalizedNewlinesSize(std::string_view bytes, int style);

// The first line (1-based, breaks as NormalizeNewlines counts them) longer than `bound` bytes
// and its length in bytes; line 0 when no line is.
struct LongLine {
  std::int64_t line = 0;
  size_t length = 0;
};
LongLine FindLineLongerThan(std::string_view bytes, size_t bound);

// Breaks to LF, spaces trimmed off every line and off the whole, outer empty lines dropped,
// the lines joined with CR LF.
QString NormalizeMultilineText(const QString& text);

// The text as the editor's bytes (zero-terminated). Both code pages are UTF-8 here.
QByteArray TextToEditorBytes(int codePage, const QString& text);

// UTF-16 or UTF-32 content (after its mark) as UTF-8; false when it is not well formed
// (a length that does not fit, an unpaired surrogate, a value beyond U+10FFFF).
bool DecodeWideContent(ByteOrderMark mark, std::string_view content, std::string& utf8);

}  // namespace tw::ide
