/*
 * Runs the compare dialog and starts the three kinds of compare. The dialog's events read the
 * fields, store the options and call CompareFiles or CompareDirectories; the compare window
 * reaches the same methods, and CompareSourceWithFile, through callbacks set in the constructor. A
 * compare sets the window's inputs, opens it, picks its mode and then fills it, and that order
 * matters because a change of mode rebuilds the gadgets that hold the results. Options travel
 * through the shared preferences, so they must be stored before a compare starts.
 */
#include "diffdialog.h"

#include <QDir>
#include <array>

#include "catalog.h"
#include "dialogwindow.h"
#include "filenames.h"
#include "numbers.h"
#include "optionsblock.h"
#include "os/files.h"
#include "qv.h"
#include "scintilla.h"
#include "sourcefile.h"
#include "sourcetext.h"
#include "ui_utilities.h"
#include "windowgeometry.h"

namespace tw::ide {
namespace {

const QString kTitle = QStringLiteral("Tarnwick");
constexpr int kMegabyte = 1048576;

// The five history combos in the order of the DiffHistory lists.
constexpr std::array<int, 5> kCombos = {GADGET_DiffDialog_File1, GADGET_DiffDialog_File2, GADGET_DiffDialog_Directory1,
                                        GADGET_DiffDialog_Directory2, GADGET_DiffDialog_Pattern};

// The window joins folder and file name without a separator, so a folder must end in one.
QString withSlash(QString folder) {
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

}  // namespace

DiffCompare::DiffCompare(Preferences& prefs) : window(prefs), prefs_(prefs) {
  window.openDialog = [this] { OpenDiffDialogWindow(); };
  window.compareFiles = [this](const QString& a, const QString& b, bool swapped, int mode) {
    return CompareFiles(a, b, swapped, mode);
  };
  window.compareSource = [this](SourceFile* s, const QString& file, bool swapped) { CompareSourceWithFile(s, file, swapped); };
  window.compareDirectories = [this](const QString& a, const QString& b, const QString& p, bool swapped, int mode) {
    return CompareDirectories(a, b, p, swapped, mode);
  };
  // The outer callback is looked up at each call, so it may be set after construction or stay
  // empty. The same holds for activateSource.
  window.loadSourceFile = [this](const QString& file) {
    if (loadSourceFile) loadSourceFile(file);
  };
  window.activateSource = [this](SourceFile* s) {
    if (activateSource) activateSource(s);
  };
}

// Defined here and not in the header, which only declares DialogWindow: unique_ptr needs the full
// type to delete it.
DiffCompare::~DiffCompare() = default;

bool DiffCompare::IsDialogOpen() const { return dialog_ && qv::IsWindow(WINDOW_DiffDialog); }

// True means go on. The limit counts units of 1048576 bytes, and a file of just that size passes
// without a question. A size that cannot be read counts as 0, so a missing file passes here and
// readFile reports it. Any answer but 7 goes on.
bool DiffCompare::askSize(const QString& file, double limit) {
  const float size = float(double(os::fileSize(file.toStdString()).value_or(0)) / kMegabyte);
  if (size <= limit) return true;
  const QString text = Language("FileViewer", "SizeWarning") + " (" + QString::number(size, 'f', 1) + " Mb)\r\n" +
                       Language("FileViewer", "SizeQuestion") + "\r\n\r\n" + file;
  return ShowMessage(kTitle, text, 52) != 7;
}

// A path that is no regular file (a folder, a FIFO that would block) cannot be opened either.
bool DiffCompare::readFile(const QString& file, std::string& data) {
  data.clear();
  if (!os::isRegularFile(file.toStdString()) || !os::readFile(file.toStdString(), data)) {
    ShowMessage(kTitle, LanguagePattern("Diff", "FileError", "%file%", file), 0);
    return false;
  }
  if (IsBinaryContent(data)) {
    ShowMessage(kTitle, LanguagePattern("Diff", "FileBinary", "%file%", file), 0);
    data.clear();
    return false;
  }
  return true;
}

// Both files are read before the window is touched, so a refusal or a read error returns 0 and
// leaves the former compare as it was. A mode of 2 or more becomes 0, as two texts need the
// editors.
int DiffCompare::CompareFiles(const QString& file1, const QString& file2, bool swapped, int mode) {
  if (mode >= 2) mode = 0;
  if (!askSize(file1, 3.0)) return 0;
  // A first file of 3 MB or more skips the question for the second, so one compare asks at most
  // once.
  if (os::fileSize(file1.toStdString()).value_or(0) < std::uint64_t(3.0 * kMegabyte) && !askSize(file2, 3.0)) return 0;
  std::string data1, data2;
  if (!readFile(file1, data1) || !readFile(file2, data2)) return 0;
  window.swapped = swapped;
  window.compareKind = 0;
  window.file1 = file1;
  window.file2 = file2;
  window.source = nullptr;
  window.SetDiffText(1, std::move(data1), file1, false);
  window.SetDiffText(0, std::move(data2), file2, false);
  window.OpenDiffWindow(mode != 0);
  // From the list of mode 2 the list is built anew: it shows the same rows, the same one chosen.
  const int row = qv::IsGadget(GADGET_Diff_Files) ? qv::GetGadgetState(GADGET_Diff_Files) : -1;
  // The row had to be read before this call: a change of mode frees the list and makes an empty
  // one.
  window.SetDiffWindowMode(mode);
  if (mode == 1 && qv::CountGadgetItems(GADGET_Diff_Files) == 0 && !window.results.empty()) {
    // This selects the first changed row itself, so the former row is set again after it.
    window.ShowDirectoryResults();
    if (row >= 0) qv::SetGadgetState(GADGET_Diff_Files, row);
  }
  window.CompareLoadedTexts();
  return 1;
}

void DiffCompare::CompareSourceWithFile(SourceFile* source, const QString& file, bool swapped) {
  if (!askSize(file, 2.0)) return;
  std::string data;
  if (!readFile(file, data)) return;
  // The editor holds CR LF breaks and no options block: the file is read the same way.
  const MarkInfo mark = DetectByteOrderMark(data);
  std::string content = NormalizeNewlines(std::string_view(data).substr(std::size_t(mark.length)), 0);
  QStringList blockLines;
  const std::size_t code = FindInSourceBlock(content, blockLines);
  if (code != std::string::npos) content.resize(code);
  // The byte order mark goes back in front because SetDiffText recognises UTF-8 by it and removes
  // it there; the call for this side passes false for utf8.
  data = data.substr(0, std::size_t(mark.length)) + content;

  std::string text;
  QString title;
  bool utf8 = false;
  if (source && source != ProjectInfoSource && source->EditorGadget) {
    const QByteArray bytes = ScintillaEditor(source->EditorGadget).Text();
    text.assign(bytes.constData(), std::size_t(bytes.size()));
    utf8 = source->Parser.Encoding != 0;
    title = (source->FileName.isEmpty() ? Language("FileStuff", "NewSource") : source->FileName) + "  (" +
            Language("Diff", "CurrentEdit") + ")";
  }
  window.swapped = swapped;
  // Kind 1 together with the source lets a refresh read the editor anew and lets
  // CloseDiffForSource recognise this compare.
  window.compareKind = 1;
  window.source = source;
  window.file2 = file;
  window.SetDiffText(1, std::move(text), title, utf8);
  window.SetDiffText(0, std::move(data), file, false);
  window.OpenDiffWindow();
  window.SetDiffWindowMode(0);
  window.CompareLoadedTexts();
}

int DiffCompare::CompareDirectories(const QString& folder1, const QString& folder2, const QString& pattern, bool swapped,
                                    int mode) {
  // Mode 0 has no list for the results, so 1 is the least. The arguments may be the window's own
  // fields, as on a refresh, so no field may be cleared before its argument has been read.
  if (mode < 1) mode = 1;
  window.swapped = swapped;
  window.folder1 = folder1;
  window.folder2 = folder2;
  window.pattern = pattern.trimmed().isEmpty() ? QStringLiteral("*") : pattern;
  window.OpenDiffWindow(true);
  window.SetDiffWindowMode(mode);
  window.SetDiffBusy(true);
  // Gives the busy label a chance to appear before the folder compare holds up the event loop.
  FlushEvents();
  window.results = CompareDirectoryContents(folder1, folder2, window.pattern, prefs_.DiffRecurse != 0);
  window.ShowDirectoryResults();
  window.SetDiffBusy(false);
  qv::SetActiveGadget(GADGET_Diff_Files);
  return 1;
}

void DiffCompare::OpenDiffDialogWindow() {
  if (IsDialogOpen()) {
    BringWindowToFront(WINDOW_DiffDialog);
  } else {
    dialog_ = OpenDialogWindow(4, WINDOW_Main, &prefs_.DiffDialogWindow);
    if (!dialog_) return;
    EnsureWindowVisible(WINDOW_DiffDialog);
    for (int i = 0; i < 4; ++i) qv::EnableGadgetDrop(kCombos[std::size_t(i)], true);
    for (std::size_t i = 0; i < kCombos.size(); ++i) {
      const int combo = kCombos[i];
      // storeHistories pads with empty strings, which must not become rows.
      for (const QString& entry : prefs_.DiffHistory[i])
        if (!entry.isEmpty()) qv::AddGadgetItem(combo, -1, entry);
      if (combo == GADGET_DiffDialog_Pattern && qv::CountGadgetItems(combo) == 0) qv::AddGadgetItem(combo, -1, "*.tw");
      if (qv::CountGadgetItems(combo) > 0) qv::SetGadgetState(combo, 0);
    }
    qv::SetGadgetState(GADGET_DiffDialog_Recurse, prefs_.DiffRecurse);
    qv::SetGadgetState(GADGET_DiffDialog_IgnoreCase, prefs_.DiffIgnoreCase);
    qv::SetGadgetState(GADGET_DiffDialog_IgnoreSpaceAll, prefs_.DiffIgnoreSpaceAll);
    qv::SetGadgetState(GADGET_DiffDialog_IgnoreSpaceLeft, prefs_.DiffIgnoreSpaceLeft);
    qv::SetGadgetState(GADGET_DiffDialog_IgnoreSpaceRight, prefs_.DiffIgnoreSpaceRight);
    qv::DisableGadget(GADGET_DiffDialog_IgnoreSpaceLeft, prefs_.DiffIgnoreSpaceAll != 0);
    qv::DisableGadget(GADGET_DiffDialog_IgnoreSpaceRight, prefs_.DiffIgnoreSpaceAll != 0);
    qv::HideWindow(WINDOW_DiffDialog, false);
  }
  SelectAllAndFocus(GADGET_DiffDialog_File1);
}

void DiffCompare::storeOptions() {
  prefs_.DiffRecurse = qv::GetGadgetState(GADGET_DiffDialog_Recurse);
  prefs_.DiffIgnoreCase = qv::GetGadgetState(GADGET_DiffDialog_IgnoreCase);
  prefs_.DiffIgnoreSpaceAll = qv::GetGadgetState(GADGET_DiffDialog_IgnoreSpaceAll);
  prefs_.DiffIgnoreSpaceLeft = qv::GetGadgetState(GADGET_DiffDialog_IgnoreSpaceLeft);
  prefs_.DiffIgnoreSpaceRight = qv::GetGadgetState(GADGET_DiffDialog_IgnoreSpaceRight);
}

// Writes FindHistorySize entries per combo: a size of 5 with 2 rows gives 2 texts and 3 empty
// strings. The loop index also picks the list in the preferences, so kCombos must not be
// reordered.
void DiffCompare::storeHistories() {
  const int size = prefs_.FindHistorySize;
  for (std::size_t i = 0; i < kCombos.size(); ++i) {
    QStringList entries;
    for (int n = 0; n < size; ++n)
      entries << (n < qv::CountGadgetItems(kCombos[i]) ? qv::GetGadgetItemText(kCombos[i], n) : QString());
    prefs_.DiffHistory[i] = entries;
  }
}

// Options and rows are read while the gadgets still exist, so CloseDialog comes last. Cancel takes
// this path as well, so options changed before it are kept.
void DiffCompare::CloseDiffDialog() {
  if (!dialog_) return;
  if (qv::IsWindow(WINDOW_DiffDialog)) {
    storeOptions();
    storeHistories();
  }
  CloseDialog(dialog_, dialogRecords().onClose(&prefs_.DiffDialogWindow));
}

// The project information tab gives the folder of the project file, a source with a file name
// gives its own folder, and anything else the working directory.
QString DiffCompare::currentFolder() {
  const SourceFile* active = ActiveSource;
  if (active && active == ProjectInfoSource) return FolderPart(projectFile ? projectFile() : QString());
  if (active && !active->FileName.isEmpty()) return FolderPart(active->FileName);
  return withSlash(QDir::currentPath());
}

void DiffCompare::DiffDialogWindowEvents(int event) {
  if (!IsDialogOpen()) return;
  if (event == qv::CloseWindowEvent) {
    CloseDiffDialog();
    return;
  }
  if (event == qv::GadgetDropEvent) {
    const int gadget = qv::EventGadget();
    // Of several lines only the first is used as the path. A file dropped on a folder field is cut
    // to its folder.
    const QString path = qv::EventDropText().section('\n', 0, 0);
    if (path.isEmpty()) return;
    if (gadget == GADGET_DiffDialog_File1 || gadget == GADGET_DiffDialog_File2) qv::SetGadgetText(gadget, path);
    else if (gadget == GADGET_DiffDialog_Directory1 || gadget == GADGET_DiffDialog_Directory2)
      qv::SetGadgetText(gadget, os::isFolder(path.toStdString()) ? path : FolderPart(path));
    return;
  }
  int gadget = 0;
  // Menu events go through the same switch as gadget events, so a menu item with a button's number
  // acts as that button.
  if (event == qv::MenuEvent) gadget = qv::EventMenu();
  else if (event == qv::GadgetEvent) gadget = qv::EventGadget();
  switch (gadget) {
    case GADGET_DiffDialog_ChooseFile1:
    case GADGET_DiffDialog_ChooseFile2: {
      const int field = gadget == GADGET_DiffDialog_ChooseFile1 ? GADGET_DiffDialog_File1 : GADGET_DiffDialog_File2;
      const QString file = qv::OpenFileRequester(Language("FileStuff", "OpenFileTitle"), qv::GetGadgetText(field),
                                                 Language("FileStuff", "Pattern"), patternIndex_);
      if (!file.isEmpty()) {
        // Kept only after a choice, so a cancelled requester leaves the filter as it was.
        patternIndex_ = qv::SelectedFilePattern();
        qv::SetGadgetText(field, file);
      }
      break;
    }
    case GADGET_DiffDialog_ChooseDirectory1:
    case GADGET_DiffDialog_ChooseDirectory2: {
      const int field = gadget == GADGET_DiffDialog_ChooseDirectory1 ? GADGET_DiffDialog_Directory1 : GADGET_DiffDialog_Directory2;
      const QString folder = qv::PathRequester(QString(), qv::GetGadgetText(field));
      if (!folder.isEmpty()) qv::SetGadgetText(field, folder);
      break;
    }
    case GADGET_DiffDialog_CurrentDirectory1:
    case GADGET_DiffDialog_CurrentDirectory2:
      qv::SetGadgetText(gadget == GADGET_DiffDialog_CurrentDirectory1 ? GADGET_DiffDialog_Directory1 : GADGET_DiffDialog_Directory2,
                        currentFolder());
      break;
    case GADGET_DiffDialog_IgnoreSpaceAll: {
      const bool all = qv::GetGadgetState(GADGET_DiffDialog_IgnoreSpaceAll) != 0;
      qv::DisableGadget(GADGET_DiffDialog_IgnoreSpaceLeft, all);
      qv::DisableGadget(GADGET_DiffDialog_IgnoreSpaceRight, all);
      break;
    }
    case GADGET_DiffDialog_CompareFiles:
    case GADGET_DiffDialog_CompareDirectories: {
      // The fields go to the histories even if the check below finds one empty. The options are
      // stored before the compare, which reads them from the preferences.
      for (int combo : kCombos) AddToComboHistory(combo, prefs_.FindHistorySize);
      storeOptions();
      const bool files = gadget == GADGET_DiffDialog_CompareFiles;
      const QString a = qv::GetGadgetText(files ? GADGET_DiffDialog_File1 : GADGET_DiffDialog_Directory1);
      const QString b = qv::GetGadgetText(files ? GADGET_DiffDialog_File2 : GADGET_DiffDialog_Directory2);
      if (a.isEmpty() || b.isEmpty()) {
        ShowMessage(kTitle, Language("Diff", "EmptyField"), 0);
        break;
      }
      const int shown = files ? CompareFiles(a, b, false, 0)
                              : CompareDirectories(withSlash(a), withSlash(b), qv::GetGadgetText(GADGET_DiffDialog_Pattern), false, 2);
      // A refused or failed compare returns 0 and leaves the dialog open for another try.
      if (shown == 1) CloseDiffDialog();
      break;
    }
    case GADGET_DiffDialog_Cancel: CloseDiffDialog(); break;
  }
}

void DiffCompare::UpdateDiffDialogWindow() {
  if (!IsDialogOpen()) return;
  dialog_->LanguageUpdate();
  dialog_->SizeUpdate();
  // The size is held between 0 and 100, and surplus rows go from the end: with a size of 5 and 8
  // rows, the last 3 are removed.
  const int size = std::clamp(prefs_.FindHistorySize, 0, 100);
  for (int combo : kCombos)
    while (qv::CountGadgetItems(combo) > size) qv::RemoveGadgetItem(combo, qv::CountGadgetItems(combo) - 1);
}

}  // namespace tw::ide
