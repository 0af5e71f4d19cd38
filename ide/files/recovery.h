// Copies of modified sources kept when the session ends with nobody to ask, so that a log-off
// loses no text. Each copy is one file in the recovery folder: a short head, then the editor's
// bytes. A copy is written beside the others and renamed into place, never over a source.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace tw::ide {

struct RecoveryCopy {
  QString path;        // the copy itself (set when written or read)
  QString fileName;    // the source's file; empty for a new source
  QDateTime kept;      // when it was kept (UTC, whole seconds)
  QByteArray diskDigest;  // the source file's digest when kept; empty when it had none on disk
  std::string text;    // the editor's bytes
};

// $XDG_DATA_HOME/tarnwick/recovery/ (default ~/.local/share/tarnwick/recovery/).
QString RecoveryFolder();

// The digest of a file's bytes; empty when it cannot be read.
QByteArray FileDigest(const QString& fileName);

// Writes the copy into the folder (made with mode 0700 when missing) as a new file of mode
// 0600; sets copy.path. False with the reason when it could not be written whole.
bool WriteRecoveryCopy(const QString& folder, RecoveryCopy& copy, QString* error = nullptr);

// A copy's bytes and back; the path is not part of them.
std::string RecoveryCopyBytes(const RecoveryCopy& copy);
std::optional<RecoveryCopy> ParseRecoveryCopy(const std::string& bytes);
std::optional<RecoveryCopy> ReadRecoveryCopy(const QString& path);
// Every readable copy in the folder, oldest first.
std::vector<RecoveryCopy> ReadRecoveryCopies(const QString& folder);
bool HasRecoveryCopies(const QString& folder);

// The source's file differs from what was on disk when the copy was kept (or was made or
// deleted since).
bool SourceChangedSinceKept(const RecoveryCopy& copy);

}  // namespace tw::ide
