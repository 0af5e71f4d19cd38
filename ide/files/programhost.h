// The source flows' host in the running IDE: editors through the editor's operations, tabs
// and status through the main window, messages and requesters through the window layer.
#pragma once
#include <functional>

#include "recentfiles.h"
#include "sources.h"

namespace tw::ide {

// What the main window offers beyond the editor's host.
struct MainWindowAccess {
  // A callback in this struct may stay empty: ProgramSourceHost tests it before calling and
  // otherwise does nothing.
  std::function<void(const QString& text, int displayMs)> showStatusMessage;
  std::function<void(int index)> removeTab;
  std::function<void(int index, int textColor, int backgroundColor)> setTabColors;
  std::function<void()> updateMainWindowTitle;
  std::function<void(int from, int to)> moveTab;
  std::function<void(int index)> selectTab;
  std::function<void()> updateMenuStates;
};

// The main menu's recent items over the main window.
struct RecentMenuAccess {
  std::function<int(bool projects)> madeItems;
  std::function<void()> createMainMenu;
};

// Implements the SourceHost interface that the source flows call. Simple forwards stand here, and
// the calls that need the editor or the window layer are in the .cpp file. Besides the access
// struct given at construction, the public function members connect the form designer, the
// project, the history, the compare view and the tools. Each may stay empty: a void call then does
// nothing, and a question gets a fixed answer such as false or 0.
class ProgramSourceHost : public SourceHost {
 public:
  // The callbacks are moved in, so changing the caller's struct later has no effect here.
  explicit ProgramSourceHost(MainWindowAccess access) : access_(std::move(access)) {}

  int CreateSourceEditor(SourceFile& source) override;
  void FreeSourceEditor(int gadget) override;
  void SetEditorCodePage(int gadget, int codePage) override {}  // every editor runs in UTF-8
  void SetEditorText(int gadget, const std::string& bytes) override;
  std::string GetEditorText(int gadget) override;
  bool IsEditorModified(int gadget) override;
  void SetEditorModified(int gadget, bool modified) override;
  int GetLineCount(int gadget) override;
  void GoToLine(int gadget, int line, int context) override;
  void MoveCaretRight(int gadget, int bytes) override;
  void UpdateCaretFields(SourceFile& source) override;
  QString CaretLineText(SourceFile& source) override;
  int FirstVisibleLine(int gadget) override;
  std::vector<bool> FoldHeaderStates(int gadget) override;
  void SetFoldHeaderStates(int gadget, const std::vector<bool>& expanded) override;
  std::vector<int> MarkerLines(int gadget) override;
  void RestoreMarkers(int gadget, const std::vector<int>& lines) override;
  void FocusEditor(int gadget) override;
  void ShowEditor(const SourceFile* source) override;
  void MoveTab(int from, int to) override {
    // Calling an empty std::function throws, hence the test before this and the other forwards.
    if (access_.moveTab) access_.moveTab(from, to);
  }
  void SelectTab(int index) override {
    if (access_.selectTab) access_.selectTab(index);
  }
  void ScanAndFold(SourceFile& source) override;
  int ShowMessage(const QString& title, const QString& text, int flags) override;
  void ShowStatusMessage(const QString& text, int displayMs) override;
  void AddTab(const QString& title) override;
  void RemoveTab(int index) override;
  void SetTabText(int index, const QString& text) override;
  void SetTabColors(int index, int textColor, int backgroundColor) override;
  QString SaveFileRequester(const QString& title, const QString& startPath, const QString& pattern, int patternIndex,
                            int& chosenPattern) override;
  void FlushEvents() override;
  void CloseWarningsWindowOf(SourceFile& source) override;
  void UpdateMainWindowTitle() override;
  void UpdateCursorPositionStatus() override;
  void AddRecentFile(const QString& file) override {
    if (addRecentFile) addRecentFile(file);
  }
  void ShowFileInFileViewer(const QString& file) override {
    if (showFileInFileViewer) showFileInFileViewer(file);
  }
  FormFileOpening OpenFormFile(const QString& file) override {
    // The check runs first and may settle the matter alone. Only AsSource with a designer
    // connected goes on to openFormTab, whose true becomes Taken and whose false becomes Declined;
    // with no designer, AsSource is returned as it is. An unset formVersionWarnings gives the
    // check the value 7.
    const FormFileOpening checked = CheckFormFileBeforeOpening(*this, file, formVersionWarnings ? formVersionWarnings() : 7);
    if (checked != FormFileOpening::AsSource || !openFormTab) return checked;
    return openFormTab(file) ? FormFileOpening::Taken : FormFileOpening::Declined;
  }
  // The designer takes a form file once the check passed; false: it could not, and no tab opens.
  std::function<bool(const QString&)> openFormTab;
  int SaveFormFile(SourceFile& source, const QString& file, QString& error) override {
    // With no designer connected the result is 0 and error keeps what the caller put in it.
    return saveFormFile ? saveFormFile(source, file, error) : 0;
  }
  void FormClosed(SourceFile& source) override {
    if (formClosed) formClosed(source);
  }
  // The last argument is an output: it is the caller's error string, passed through by reference.
  std::function<int(SourceFile&, const QString&, QString&)> saveFormFile;
  std::function<void(SourceFile&)> formClosed;
  std::function<int()> formVersionWarnings;
  // The && keeps an empty function from being called. With no project code connected, no file
  // counts as a project file, and LoadProject below likewise reports failure.
  bool IsProjectFile(const QString& file) override { return isProjectFile && isProjectFile(file); }
  bool LoadProject(const QString& file) override { return loadProject && loadProject(file); }
  void LinkSourceToProject(SourceFile& source) override {
    // No link is made here; which project file belongs to the source is left to the connected
    // function.
    if (linkSource) linkSource(source);
  }
  void UnlinkSourceFromProject(SourceFile& source, bool rescan) override {
    // rescan is handed on unchanged. In UnlinkSourceFromProject it decides whether a file that
    // loses its source is scanned from disk again.
    if (unlinkSource) unlinkSource(source, rescan);
  }
  void UpdateMenuStates() override {
    if (access_.updateMenuStates) access_.updateMenuStates();
  }
  std::function<bool(const QString&)> isProjectFile, loadProject;
  std::function<void(SourceFile&)> linkSource;
  std::function<void(SourceFile&, bool)> unlinkSource;
  void RecordHistoryEvent(SourceFile* source, int kind) override {
    // The pointer is passed on without a null test, so the connected function must cope with
    // whatever the flows send.
    if (recordHistoryEvent) recordHistoryEvent(source, kind);
  }
  void DropSourceFromCompare(SourceFile& source) override {
    if (dropSourceFromCompare) dropSourceFromCompare(source);
  }
  bool RunToolsForTrigger(int trigger, SourceFile* source, const QString& triggerFileName) override {
    // False is also the answer when no tools are connected.
    return runToolsForTrigger && runToolsForTrigger(trigger, source, triggerFileName);
  }
  std::function<void(const QString&)> addRecentFile, showFileInFileViewer;
  std::function<void(SourceFile*, int)> recordHistoryEvent;
  std::function<void(SourceFile&)> dropSourceFromCompare;
  std::function<bool(int trigger, SourceFile*, const QString& triggerFileName)> runToolsForTrigger;

 private:
  // Set once by the constructor, unlike the public function members, which can be connected or
  // replaced later.
  MainWindowAccess access_;
};

}  // namespace tw::ide

namespace tw::ide {

// The recent items of the main menu: texts replaced in place, or the menu rebuilt with the
// main window's drawing locked.
class ProgramRecentMenu : public RecentMenu {
 public:
  explicit ProgramRecentMenu(RecentMenuAccess access) : access_(std::move(access)) {}
  // Without a callback both kinds of recent items count as 0, so a caller sees no item whose text
  // could be replaced in place.
  int MadeItems(bool projects) override { return access_.madeItems ? access_.madeItems(projects) : 0; }
  void SetItemText(int item, const QString& text) override;
  void RebuildMainMenu() override;

 private:
  RecentMenuAccess access_;
};

}  // namespace tw::ide
