// Window 25, the compare dialog, and the ways into the compare window: two files, an open
// source against a file, two folders.
#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "diffwindow.h"
#include "preferences.h"

namespace tw::ide {

class DialogWindow;
struct SourceFile;

class DiffCompare {
 public:
  DiffCompare(Preferences& prefs);
  ~DiffCompare();

  DiffWindow window;
  // The project file, for "." while the project information tab is active.
  std::function<QString()> projectFile;
  std::function<void(const QString&)> loadSourceFile;
  std::function<void(SourceFile*)> activateSource;

  void OpenDiffDialogWindow();
  void DiffDialogWindowEvents(int event);
  void UpdateDiffDialogWindow();
  void CloseDiffDialog();
  bool IsDialogOpen() const;

  // 1 when shown, 0 when refused or cancelled. mode 0 from the dialog, 1 from the list.
  int CompareFiles(const QString& file1, const QString& file2, bool swapped, int mode);
  // swapped: the editor text on the right (the menu command), else on the left (the monitor).
  void CompareSourceWithFile(SourceFile* source, const QString& file, bool swapped);
  int CompareDirectories(const QString& folder1, const QString& folder2, const QString& pattern, bool swapped, int mode);

 private:
  bool askSize(const QString& file, double limit);
  bool readFile(const QString& file, std::string& data);
  void storeOptions();
  void storeHistories();
  QString currentFolder();
  Preferences& prefs_;
  std::unique_ptr<DialogWindow> dialog_;
  int patternIndex_ = 0;
};

}  // namespace tw::ide
