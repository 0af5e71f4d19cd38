/*
 * Turns the hand-over's frames and records into bytes and back. A sender encodes a record and
 * wraps it in a frame; a receiver appends whatever bytes arrive to a RunOnceFrameReader, calls
 * next() until it yields nothing, and decodes each payload according to the frame's code.
 */
#include "runonce.h"

#include "os/text.h"

#include <QCryptographicHash>

namespace tw::ide {
namespace {

void putBE(QByteArray& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(char(v >> shift & 0xFF));
}

std::uint32_t getBE(const QByteArray& in, qsizetype at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | std::uint8_t(in[at + i]);
  return v;
}

}  // namespace

QString RunOnceName(const QString& programPath) {
  return "Tarnwick_" + QString::fromLatin1(QCryptographicHash::hash(programPath.toUtf8(), QCryptographicHash::Md5).toHex());
}

QByteArray EncodeRunOnceFrame(std::uint32_t code, const QByteArray& payload) {
  QByteArray out;
  putBE(out, code);
  putBE(out, std::uint32_t(payload.size()));
  out += payload;
  return out;
}

std::optional<RunOnceFrame> RunOnceFrameReader::next() {
  // Frames read in one go are taken from the front without moving the rest each time.
  if (start_ > 0 && start_ * 2 >= buffer_.size()) {
    // Dropping the read part only once it is at least half of the buffer means that the bytes
    // moved never outnumber the bytes freed.
    buffer_.remove(0, start_);
    start_ = 0;
  }
  if (broken_ || buffer_.size() - start_ < 8) return std::nullopt;
  const std::uint32_t length = getBE(buffer_, start_ + 4);
  // Judged from the header alone, so an oversized frame is refused without waiting for its
  // payload; exactly 1048576 bytes still pass.
  if (length > kRunOnceMaxRecord) {
    broken_ = true;
    buffer_.clear();
    start_ = 0;
    return std::nullopt;
  }
  // start_ stays put while a frame is incomplete, so the next call reads the same header again: a
  // 5-byte payload needs 13 bytes.
  if (std::uint64_t(buffer_.size() - start_) < 8ull + length) return std::nullopt;
  RunOnceFrame frame{getBE(buffer_, start_), buffer_.mid(start_ + 8, qsizetype(length))};
  start_ += 8 + qsizetype(length);
  return frame;
}

QByteArray EncodeOnceRecord(const QString& program, int startLine, const QStringList& files) {
  QStringList fields{program, QString::number(files.size()), QString::number(startLine)};
  fields += files;
  return fields.join('\n').toUtf8();
}

std::optional<RunOnceRecord> DecodeOnceRecord(const QByteArray& payload) {
  const QString text = QString::fromStdString(os::lenientUtf8(std::string_view(payload.constData(), payload.size())));
  const QStringList fields = text.split('\n');
  if (fields.isEmpty() || fields[0].isEmpty()) return std::nullopt;
  RunOnceRecord record;
  record.program = fields[0];
  bool ok = false;
  // A count beyond the fields present names only those.
  const int count = fields.size() > 1 ? fields[1].trimmed().toInt(&ok) : 0;
  if (fields.size() > 2) {
    bool lineOk = false;
    const int line = fields[2].trimmed().toInt(&lineOk);
    record.startLine = lineOk ? line : -1;
  }
  // With a count of 3 but two file fields, two files come back; a count that is no number leaves
  // ok false and gives none.
  for (int i = 0; ok && i < count && 3 + i < fields.size(); ++i) record.files << fields[3 + i];
  return record;
}

QString DecodeLogRecord(const QByteArray& payload) {
  const int end = payload.indexOf('\0');
  const QByteArray text = end >= 0 ? payload.left(end) : payload;
  return QString::fromStdString(os::lenientUtf8(std::string_view(text.constData(), text.size())));
}

QByteArray EncodePid(std::int64_t pid) { return QByteArray::number(qlonglong(pid)); }

std::int64_t DecodePid(const QByteArray& payload) {
  bool ok = false;
  const qlonglong pid = payload.toLongLong(&ok);
  // Zero and negative numbers count as no pid, as does text that does not parse.
  return ok && pid > 0 ? pid : -1;
}

}  // namespace tw::ide
