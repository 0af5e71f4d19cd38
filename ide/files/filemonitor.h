// Notices open files that another program changed or deleted, and offers each change in the
// monitor window, one file at a time. Runs on the GUI thread: on the main window's activation,
// on timer 1 and after the monitor window closed.
#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "os/files.h"
#include "sources.h"

namespace tw::ide {

enum class DiskVerdict {
  Same,     // nothing to do
  Touched,  // a new date over the same bytes: the new date is taken over, nothing is reported
  Changed,
  Missing,
};

// The change rule. `now` is the file's size and date (nanoseconds), nullopt when it is
// missing; `md5` is asked only when the size is the same and the date is not.
DiskVerdict JudgeDiskFile(qint64 storedSize, qint64 storedDate, const QString& storedMd5,
                          const std::optional<os::FileStamp>& now, const std::function<QString()>& md5);

// The MD5 of a file's bytes as 32 hexadecimal digits; empty when it cannot be read.
QString FileChecksum(const QString& path);

// Window 26 as the monitor drives it.
class MonitorWindow {
 public:
  virtual ~MonitorWindow() = default;
  // Builds the window with the text, fits it to the text, keeps it on top, disables the main
  // window and puts the focus on Reload. False when it cannot be built.
  virtual bool Open(const QString& text) = 0;
  // Enables the main window and closes window 26.
  virtual void Close() = 0;
};

class FileMonitor {
 public:
  FileMonitor(SourceFiles& files, SourceHost& host, MonitorWindow& window, const int& monitorFileChanges)
      : files_(files), host_(host), window_(window), enabled_(monitorFileChanges) {}

  void CheckSourcesOnDisk();
  // The monitor window's buttons and its close request.
  void Reload();
  void Cancel();
  void ViewDifferences();
  void CloseRequested() { closeWindow(); }

  bool busy() const { return busy_; }
  // The source whose change the window shows; null while it is closed.
  SourceFile* shownSource() const;
  // The compare window's entry, a hook until that window exists: (source, file, flags).
  std::function<void(SourceFile&, const QString&, int)> compareSourceWithFile;

 private:
  bool storeDiskState(SourceFile& source);
  void activate(SourceFile& source);
  void closeWindow();
  SourceFiles& files_;
  SourceHost& host_;
  MonitorWindow& window_;
  const int& enabled_;
  bool busy_ = false;
  SourceFile* shown_ = nullptr;
};

}  // namespace tw::ide
