/*
 * Compares each open source with its file on disk and lets the user settle a difference. A deleted
 * file is asked about in a message box within the loop; a changed one opens the monitor window and
 * ends the check, with busy_ and shown_ holding that state. Reload and Cancel settle the shown
 * source and end in closeWindow, which starts the check again for the rest. Events dispatched on
 * the way may close sources or start nested checks, so pointers and indexes are tested again after
 * each such step.
 */
#include "filemonitor.h"

#include "catalog.h"
#include "filenames.h"
#include "sourceio.h"

#include <QCryptographicHash>
#include <QFile>

namespace tw::ide {
namespace {

constexpr int kYes = 6;

// Ask this before using a source pointer kept across FlushEvents or a message box.
bool stillOpen(const SourceFile* s) { return SourceIndex(s) >= 0; }

}  // namespace

DiskVerdict JudgeDiskFile(qint64 storedSize, qint64 storedDate, const QString& storedMd5,
                          const std::optional<os::FileStamp>& now, const std::function<QString()>& md5) {
  if (!now) return DiskVerdict::Missing;
  if (qint64(now->size) != storedSize) return DiskVerdict::Changed;
  // Equal size and date are taken as the same file without reading it.
  if (now->lastWriteDate == storedDate) return DiskVerdict::Same;
  return md5() == storedMd5 ? DiskVerdict::Touched : DiskVerdict::Changed;
}

QString FileChecksum(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Md5);
  // A read error part way gives an empty result, not the checksum of the part that was read.
  if (!hash.addData(&file)) return {};
  return QString::fromLatin1(hash.result().toHex());
}

SourceFile* FileMonitor::shownSource() const { return stillOpen(shown_) ? shown_ : nullptr; }

bool FileMonitor::storeDiskState(SourceFile& s) {
  std::string bytes;
  if (!ReadSourceBytes(s.FileName, bytes)) return false;
  ApplyDiskState(s, DiskStateOf(s.FileName, bytes));
  return true;
}

void FileMonitor::activate(SourceFile& s) {
  if (ActiveSource != &s) files_.ChangeActiveSource(&s);
}

void FileMonitor::CheckSourcesOnDisk() {
  if (!enabled_ || busy_) return;
  for (int i = 0; i < int(OpenSources.size()); ++i) {
    SourceFile* s = OpenSources[i].get();
    if (s == ProjectInfoSource || !s->ExistsOnDisk || s->FileName.isEmpty() || s->Form) continue;
    const std::optional<os::FileStamp> now = os::fileStamp(s->FileName.toStdString());
    const DiskVerdict verdict =
        JudgeDiskFile(s->DiskFileSize, s->LastWriteDate, s->DiskChecksum, now, [s] { return FileChecksum(s->FileName); });
    if (verdict == DiskVerdict::Same) continue;
    if (verdict == DiskVerdict::Touched) {
      // Taken over, so that the file is hashed once and not on every check.
      s->LastWriteDate = now->lastWriteDate;
      continue;
    }
    if (verdict == DiskVerdict::Missing) {
      // Cleared before the flush, so a nested check skips this source and does not ask about it a
      // second time.
      s->ExistsOnDisk = 0;
      activate(*s);
      host_.FlushEvents();
      // What the flush dispatched may have started a check of its own that opened the window:
      // this source is asked after the window closed, not beside it.
      if (!stillOpen(s)) return;
      if (busy_) {
        // Set back so that the check run by closeWindow finds the file missing again and asks
        // then.
        s->ExistsOnDisk = 1;
        return;
      }
      const int answer = host_.ShowMessage(
          "Tarnwick", LanguagePattern("FileStuff", "DeletedOnDisk", "%filename%", FilePart(s->FileName)), 4);
      if (!stillOpen(s)) return;
      activate(*s);
      if (answer == kYes) {
        if (files_.SaveSourceFile(s->FileName) == 1) host_.RecordHistoryEvent(s, 3);
      } else {
        files_.SetSourceModified(1);
      }
      if (busy_) return;
      // Sources may have been opened or closed meanwhile; the loop goes on from where this one
      // stands now.
      i = SourceIndex(s);
      continue;
    }
    // Set before the flush below, so that a nested check returns at once.
    busy_ = true;
    // Stored at once, so that the same change is reported once.
    if (!storeDiskState(*s)) {
      // The bytes could not be read, so the stamp alone is kept; while size and date stay as they
      // are, the next check answers Same.
      s->DiskFileSize = now ? qint64(now->size) : 0;
      s->LastWriteDate = now ? now->lastWriteDate : 0;
      s->DiskChecksum.clear();
    }
    activate(*s);
    host_.FlushEvents();
    if (!stillOpen(s)) {
      busy_ = false;
      return;
    }
    activate(*s);
    const char* key = files_.IsSourceModified(*s) ? "ModifiedOnDisk2" : "ModifiedOnDisk1";
    shown_ = s;
    if (!window_.Open(LanguagePattern("FileStuff", key, "%filename%", FilePart(s->FileName)))) {
      // The new disk state is already stored, so this change is not offered again and the loop
      // moves on.
      busy_ = false;
      shown_ = nullptr;
      i = SourceIndex(s);
      continue;
    }
    return;  // the rest is checked after the window closed
  }
}

void FileMonitor::Reload() {
  if (SourceFile* s = shownSource()) {
    activate(*s);
    if (!s->ProjectFile) host_.CloseCompilerOptionsWindow();
    if (files_.ReloadSourceFromFile(s->FileName)) {
      files_.SetSourceModified(0);
      host_.RecordHistoryEvent(s, 5);
    }
    // Done even when the reload failed; otherwise the check in closeWindow would offer the same
    // change again.
    storeDiskState(*s);
  }
  closeWindow();
}

void FileMonitor::Cancel() {
  if (SourceFile* s = shownSource()) {
    activate(*s);
    // A later save writes the editor's text back.
    files_.SetSourceModified(1);
    storeDiskState(*s);
  }
  closeWindow();
}

void FileMonitor::ViewDifferences() {
  SourceFile* s = shownSource();
  // The monitor window stays open and busy_ stays set, so Reload or Cancel can still follow.
  if (s && compareSourceWithFile) compareSourceWithFile(*s, s->FileName, 0);
}

void FileMonitor::closeWindow() {
  if (!busy_) return;
  window_.Close();
  shown_ = nullptr;
  // Has to be cleared before the next call, which does nothing while busy_ is set.
  busy_ = false;
  CheckSourcesOnDisk();
}

}  // namespace tw::ide
