// Window 23, the compare window: two loaded texts side by side (or one above the other) with
// their differences marked and scrolled together, and in modes 1 and 2 the file list of a
// folder compare.
#pragma once
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "diff.h"
#include "diffblocks.h"
#include "dircompare.h"
#include "preferences.h"

namespace qv {
struct ScintillaNotification;
}

namespace tw::ide {

struct SourceFile;

// The toolbar's items, raised as menu events on window 23; the toolbar's own number.
enum DiffWindowItem : int {
  kDiffShowTool = 1, kDiffOpen1, kDiffOpen2, kDiffColors, kDiffVertical, kDiffHideFiles,
  kDiffSwap, kDiffRefresh, kDiffUp, kDiffDown, kDiffOpenFile,
};
constexpr int kDiffToolbar = 23;

class DiffWindow {
 public:
  explicit DiffWindow(Preferences& prefs) : prefs_(prefs) {}

  struct Text {
    std::string bytes;
    QString title;
    bool utf8 = false;
  };
  // The last compare, for refresh: kind 0 two files, 1 a source against a file.
  Text textA, textB;
  int compareKind = 0;
  QString file1, file2;
  SourceFile* source = nullptr;
  bool swapped = false;
  int mode = 0;
  QString folder1, folder2, pattern;
  std::vector<DirectoryCompareEntry> results;

  // Filled by the compare flows: what refresh, the list and the open buttons run.
  std::function<void()> openDialog;
  std::function<int(const QString&, const QString&, bool swapped, int mode)> compareFiles;
  std::function<void(SourceFile*, const QString&, bool swapped)> compareSource;
  std::function<int(const QString&, const QString&, const QString&, bool swapped, int mode)> compareDirectories;
  std::function<void(const QString&)> loadSourceFile;
  std::function<void(SourceFile*)> activateSource;

  // side 1 is A, 0 is B. A leading UTF-8 mark is dropped and sets utf8.
  void SetDiffText(int side, std::string data, const QString& title, bool utf8);
  bool IsOpen() const;
  // folders: placed from the folder compare's record, else from the texts' one.
  void OpenDiffWindow(bool folders = false);
  void CompareLoadedTexts();
  void SetDiffWindowMode(int mode);
  void SetDiffBusy(bool busy);
  void UpdateDiffToolbar();
  void LayoutDiffEditors();
  void ShowDiffSide(int side, bool reload);
  void GoToDifference(int gadget, bool forward, bool fromStart);
  void SyncDiffScrolling(int gadget, const qv::ScintillaNotification& n);
  void DiffWindowEvents(int event);
  void UpdateDiffWindow();
  void CloseDiffForSource(SourceFile* source);
  void ShowDirectoryResults();
  void CloseDiffWindow();

  // Test side: per display line of an editor "line markers margin "bytes"".
  QString DumpDiffSide(int gadget) const;
  const DiffBlocks& blocks() const { return blocks_; }

 private:
  void createToolbar();
  void createTextSides();
  void resizeWindow();
  void openSelectedRow();
  void storeGeometry();
  WindowPosition& geometry();
  Preferences& prefs_;
  DiffContext context_;
  DiffBlocks blocks_;
  int linesA_ = 0, linesB_ = 0;
  int lastZoom_ = 0, lastXOffset_ = 0, lastFirstLine_ = 0;
  int shownMode_ = -1;  // the layout that stands
};

}  // namespace tw::ide
