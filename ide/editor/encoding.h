// The editor's bytes and the IDE's UTF-16 strings. Every editor holds UTF-8 and keeps the
// file's bytes; a byte that begins no valid UTF-8 sequence (by the editing component's own
// rule) is read as its Windows-1252 character. Columns are counted in UTF-16 code units.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>

namespace tw::ide {

// The length (2 to 4) of the valid sequence that begins at p, 1 for an ASCII byte, 0 when the
// byte begins no valid sequence. Besides overlong forms, surrogates and values above U+10FFFF
// this rejects U+FDD0 to U+FDEF and every U+nFFFE and U+nFFFF, as the editing component does.
int ValidUtf8Length(const unsigned char* p, std::size_t available);

// Bytes taken from an editor as an IDE string.
QString DecodeEditorBytes(QByteArrayView bytes);
// The same into out, whose storage is reused when it is not shared.
void DecodeEditorBytes(QByteArrayView bytes, QString& out);
// An IDE string as editor bytes.
QByteArray EncodeEditorText(const QString& text);
// The UTF-16 code units that the bytes decode to.
int CountCodeUnits(QByteArrayView bytes);

// Both converters of a source's encoding switch: valid UTF-8 stays, every other byte becomes
// the UTF-8 of its Windows-1252 character (never "?"). Applying either twice changes nothing.
QByteArray EightBitToUtf8(QByteArrayView bytes);
QByteArray Utf8ToEightBit(QByteArrayView bytes);

// The address after count characters (UTF-16 code units): with format 24 address + count;
// otherwise over UTF-8 as above, stopping early at a zero byte or at end. A count that ends
// inside a surrogate pair goes after the whole character.
const char* AdvanceCharacters(const char* address, const char* end, int count, int format);

// The bytes that count code units take after the first start code units of a line's bytes;
// a boundary inside a surrogate pair goes after it.
int SubstringByteLength(QByteArrayView lineBytes, int start, int count);

}  // namespace tw::ide
