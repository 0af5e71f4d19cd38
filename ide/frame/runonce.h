// The single-instance hand-over between IDE processes of one installation: a lock per program
// path and, beside it, a local socket that carries frames (code, length, payload; both numbers
// 32-bit big-endian). Here the names, the frames and the records; no socket.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace tw::ide {

enum RunOnceCode : std::uint32_t {
  RunOnceOpen = 0x4F50454E,  // new instance -> IDE: asks for HWND while RunOnce is on
  RunOnceFind = 0x46494E44,  // any program -> IDE: always answered with HWND
  RunOnceHwnd = 0x48574E44,  // IDE -> asker: the IDE's process id
  RunOnceDone = 0x444F4E45,  // IDE -> new instance: the hand-over was accepted
  RunOnceOnce = 0x4F4E4345,  // new instance -> IDE: program path, count, line, files
  RunOnceLog = 0x004C4F47,   // any program -> IDE: one line for the active source's log
};

constexpr std::uint32_t kRunOnceMaxRecord = 1u << 20;
constexpr int kRunOnceWaitMs = 10000;

// "Tarnwick_" + the MD5 of the program path's UTF-8 bytes in 32 lowercase hex digits.
QString RunOnceName(const QString& programPath);

struct RunOnceFrame {
  std::uint32_t code = 0;
  QByteArray payload;
};
QByteArray EncodeRunOnceFrame(std::uint32_t code, const QByteArray& payload);

// Collects bytes as they arrive and hands out whole frames; a length over the limit breaks
// the stream for good (the peer is dropped).
class RunOnceFrameReader {
 public:
  void append(const QByteArray& bytes) { buffer_ += bytes; }
  std::optional<RunOnceFrame> next();
  bool broken() const { return broken_; }

 private:
  QByteArray buffer_;
  qsizetype start_ = 0;  // of the next frame; the bytes before it go once they are many
  bool broken_ = false;
};

// The ONCE record: LF between the fields, UTF-8.
struct RunOnceRecord {
  QString program;
  int startLine = -1;
  QStringList files;  // as many as the count names and the record holds; empty ones kept
};
QByteArray EncodeOnceRecord(const QString& program, int startLine, const QStringList& files);
// Nothing when the record has no program field.
std::optional<RunOnceRecord> DecodeOnceRecord(const QByteArray& payload);

// The LOG text: up to the first NUL; bytes that are not UTF-8 read as Windows-1252.
QString DecodeLogRecord(const QByteArray& payload);

QByteArray EncodePid(std::int64_t pid);
std::int64_t DecodePid(const QByteArray& payload);  // -1 when it is no pid

}  // namespace tw::ide
