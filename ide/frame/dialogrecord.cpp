/*
 * Decodes dialog descriptions from little-endian bytes into records and looks up their text and
 * attributes. The cursor only moves forward, so the fields must be read in exactly the order they
 * are stored. Attribute values stay strings until DialogNumber() converts them on request.
 */
#include "dialogrecord.h"

#include "catalog.h"

namespace tw::ide {

int DialogCursor::peek() const {
  // This -1 looks the same as a stored closing -1; callers that must tell them apart ask atEnd()
  // first.
  if (at_ + 4 > bytes_.size()) return -1;
  return int(std::uint32_t(bytes_[at_]) | std::uint32_t(bytes_[at_ + 1]) << 8 | std::uint32_t(bytes_[at_ + 2]) << 16 |
             std::uint32_t(bytes_[at_ + 3]) << 24);
}

int DialogCursor::readInt() {
  const int v = peek();
  // Clamped so that a tail shorter than four bytes is used up and later reads keep returning -1.
  at_ = std::min(at_ + 4, bytes_.size());
  return v;
}

QString DialogCursor::readString() {
  QString s;
  // UTF-16 units up to a zero unit, which is consumed but not stored; without one, the text read
  // so far is returned.
  while (at_ + 2 <= bytes_.size()) {
    const char16_t unit = char16_t(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    if (!unit) return s;
    s += QChar(unit);
  }
  return s;
}

bool DialogCursor::readRecord(DialogRecord& r) {
  // 28 bytes are the seven integers; the strings after them check their own bounds.
  if (at_ + 28 > bytes_.size()) return false;
  r.type = readInt();
  r.number = readInt();
  r.flags = readInt();
  r.minWidth = readInt();
  r.minHeight = readInt();
  r.hasText = readInt();
  const int count = readInt();
  r.name = readString();
  r.text = readString();
  r.catalogGroup = readString();
  r.catalogKey = readString();
  r.attributes.clear();
  for (int i = 0; i < count && at_ < bytes_.size(); ++i) {
    QString name = readString();
    QString value = readString();
    r.attributes.emplace_back(std::move(name), std::move(value));
  }
  return true;
}

QString DialogElementText(const DialogRecord& r) {
  if (!r.catalogGroup.isEmpty() && !r.catalogKey.isEmpty()) return Language(r.catalogGroup, r.catalogKey) + r.text;
  return r.text;
}

QString GetDialogAttribute(const DialogRecord& r, const QString& name) {
  for (const auto& [n, v] : r.attributes)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

// Only blank text gives the default: "abc" yields 0, "12px" yields 12 and "-$1F" yields -31.
int DialogNumber(const QString& text, int defaultValue) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return defaultValue;
  qsizetype i = 0;
  bool negative = false;
  if (s[i] == '-') {
    negative = true;
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  }
  long long v = 0;
  for (; i < s.size(); ++i) {
    const int d = s[i].isDigit() ? s[i].digitValue()
                  : base == 16 && QStringLiteral("abcdef").contains(s[i].toLower()) ? s[i].toLower().unicode() - 'a' + 10
                                                                                   : -1;
    if (d < 0) break;
    // The cap keeps long digit strings from overflowing, while 32-bit patterns still pass:
    // "$FFFFFFFF" comes out as -1.
    v = std::min(v * base + d, 0xFFFFFFFFLL);
  }
  return int(std::uint32_t(negative ? -v : v));
}

int DialogAttributeNumber(const DialogRecord& r, const QString& name, int defaultValue) {
  return DialogNumber(GetDialogAttribute(r, name), defaultValue);
}

}  // namespace tw::ide
