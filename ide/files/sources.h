// Opening, saving and closing sources: the flows of the File menu, the tab bar and the quit
// question. They run over SourceHost, which stands for the editor gadgets, the tab bar, the
// message box, the file requester and the subsystems that are not built yet (their hooks do
// nothing), so that all of it tests without a display.
#pragma once
#include <cstdint>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "optionsblock.h"
#include "sourcefile.h"

namespace tw::ide {

// The editor, its scan and its colouring hold many times a source's size in memory: a larger
// file is refused before any of it is read.
constexpr std::uint64_t kMaxSourceFileBytes = std::uint64_t(64) << 20;
// The editing component lays out a whole line at each change and paint: under Xvfb on a busy
// machine a character typed into a line of 64 KiB paints in 40-50 ms, of 128 KiB in 75-105, of
// 1 MiB in 390. A file with a longer line is refused before its text reaches the editor.
constexpr std::size_t kMaxSourceLineBytes = std::size_t(64) << 10;

// The settings these flows read, with the preferences' defaults.
struct FileSettings {
  int SaveSettingsMode = 0;
  int MemorizeCursor = 1;
  int MemorizeMarkers = 1;
  int AutoReload = 1;
  int LastFilePattern = 0;
  QString SourceDirectory;
  QString CodeFileExtensions;  // group "Editor"
  int EnableFolding = 1;       // group "Folding"
  CompilerDefaults defaults;   // group "CompilerDefaults"
  bool buildMode = false;
  bool quiet = false;  // build mode: the console gets no tool lines
  QString versionText = "Tarnwick";  // the default compiler's version text
  OptionsSettings options() const;
};

// What opening a form file comes to: the user declined after the version check, the file opens
// as a source, or the form designer took it.
enum class FormFileOpening { Declined, AsSource, Taken };

class SourceHost {
 public:
  virtual ~SourceHost() = default;
  // Editor gadgets. Text goes in and out as the editor's bytes, lines ended by CR LF.
  virtual int CreateSourceEditor(SourceFile& source) = 0;  // the gadget number
  virtual void FreeSourceEditor(int gadget) = 0;
  virtual void SetEditorCodePage(int gadget, int codePage) = 0;
  virtual void SetEditorText(int gadget, const std::string& bytes) = 0;
  virtual std::string GetEditorText(int gadget) = 0;
  virtual bool IsEditorModified(int gadget) = 0;
  virtual void SetEditorModified(int gadget, bool modified) = 0;  // false also sets the save point
  virtual int GetLineCount(int gadget) = 0;
  virtual void GoToLine(int gadget, int line, int context) = 0;  // line from 1
  virtual void MoveCaretRight(int gadget, int bytes) {}
  // Fills the source's caret line (from 1) and its columns in bytes, UTF-16 units and on screen.
  virtual void UpdateCaretFields(SourceFile& source) = 0;
  // The caret line as the editor decodes it, so that its columns agree with the editor's.
  virtual QString CaretLineText(SourceFile& source) { return {}; }
  virtual int FirstVisibleLine(int gadget) { return 0; }
  virtual std::vector<bool> FoldHeaderStates(int gadget) { return {}; }
  virtual void SetFoldHeaderStates(int gadget, const std::vector<bool>& expanded) {}
  virtual std::vector<int> MarkerLines(int gadget) { return {}; }  // from 1
  virtual void RestoreMarkers(int gadget, const std::vector<int>& lines) {}
  virtual void FocusEditor(int gadget) {}
  virtual void ShowEditor(const SourceFile* source) {}  // the visible switch to the source's tab
  // The frame.
  virtual int ShowMessage(const QString& title, const QString& text, int flags) = 0;
  virtual void ShowStatusMessage(const QString& text, int displayMs) {}
  virtual void AddTab(const QString& title) = 0;
  virtual void RemoveTab(int index) = 0;
  virtual void SetTabText(int index, const QString& text) = 0;
  virtual void SetTabColors(int index, int textColor, int backgroundColor) {}
  virtual void MoveTab(int from, int to) {}
  virtual void SelectTab(int index) {}
  virtual QString SaveFileRequester(const QString& title, const QString& startPath, const QString& pattern,
                                    int patternIndex, int& chosenPattern) = 0;
  virtual void FlushEvents() {}
  virtual void UpdateMenuStates() {}
  virtual void UpdateMainWindowTitle() {}
  virtual void UpdateCursorPositionStatus() {}
  // Scanning, colouring and folding come with the editor's scanner and folding.
  virtual void ScanAndFold(SourceFile& source) {}
  virtual void RecolorSource(SourceFile& source) {}
  virtual void UpdateCodeMode(SourceFile& source) {}
  // Subsystems that are not built yet.
  virtual bool IsProjectFile(const QString& file) { return false; }                 // projects
  virtual bool LoadProject(const QString& file) { return false; }                   // projects
  virtual void LinkSourceToProject(SourceFile& source) {}                           // projects
  virtual void UnlinkSourceFromProject(SourceFile& source, bool rescan) {}          // projects
  // External tools; triggers 15 to 17 name the file. True when a tool took the file.
  virtual bool RunToolsForTrigger(int trigger, SourceFile* source, const QString& triggerFileName = {}) { return false; }
  virtual void RecordHistoryEvent(SourceFile* source, int kind) {}                   // history
  virtual void AddRecentFile(const QString& file) {}                                 // recent files
  virtual void ShowFileInFileViewer(const QString& file) {}                          // file viewer
  // The form designer takes its files once it has a tab for them; until then they open as sources.
  virtual FormFileOpening OpenFormFile(const QString& file) { return FormFileOpening::AsSource; }
  // A form's save: 1 saved, 0 failed (error says why), -1 nothing saved (the user said No).
  virtual int SaveFormFile(SourceFile& source, const QString& file, QString& error) { return 0; }
  virtual void FormClosed(SourceFile& source) {}                                     // form designer
  virtual void CloseCompilerOptionsWindow() {}                                       // compiler options
  virtual void CloseWarningsWindowOf(SourceFile& source) {}                          // warnings window
  virtual void DropSourceFromCompare(SourceFile& source) {}                          // compare window
  virtual void CopyDebuggerLog(SourceFile& source) {}                                // debugger
};

// The version check before a form file opens, asking through the host's message box
// (title "Tarnwick", Yes and No) as far as `versionWarnings` asks for it.
FormFileOpening CheckFormFileBeforeOpening(SourceHost& host, const QString& file, int versionWarnings);

class SourceFiles {
 public:
  SourceFiles(SourceHost& host, FileSettings& settings) : host_(host), settings_(settings) {}

  // Lookups.
  SourceFile* FindSourceByFileName(const QString& path);
  static CompileTarget* FindCompileTargetById(int id);
  static CompileTarget* GetActiveCompileTarget();
  QString GetSourceTabTitle(const SourceFile& source);
  void RefreshSourceTab(SourceFile& source);
  bool IsSourceModified(const SourceFile& source);
  void SetSourceModified(int state);
  void SwitchToNextSource(bool backwards);
  void ChangeActiveSource(SourceFile* source);
  // A dragged tab landed at position: the active source follows it in OpenSources.
  void MoveActiveSource(int position);

  // Loading.
  SourceFile& NewSource(const QString& fileName, bool runTrigger);
  int LoadSourceFile(const QString& fileName, bool activateIfOpen = true, bool addToRecent = true);
  int ReloadSourceFromFile(const QString& path);
  void ReloadActiveSource();
  void OpenIncludeFileAtCursor();

  // Saving and closing.
  int SaveSourceFile(const QString& fileName);
  int SaveSourceAs();
  int SaveActiveSource();
  void SaveAllSources();
  int SaveSourceCopy(const QString& path);
  int AskSaveModifiedSource(SourceFile* source);
  int CheckSourcesBeforeQuit();
  void CloseSource(SourceFile* source);
  void RefreshSourceColoring();

  // At a session end with nobody to ask: each modified source (a new one with text) goes to a
  // copy in the folder. The count of copies written.
  int KeepRecoveryCopies(const QString& folder);
  // At the next start, each copy in turn: Yes opens its text as a modified source at its own
  // path, No deletes it. rejected: the question was withdrawn (the session ends again), so the
  // answer means nothing and the copy stays.
  void OfferRecoveryCopies(const QString& folder, const std::function<bool()>& rejected);

  FileSettings& settings() { return settings_; }
  // For the saves that other subsystems make through SaveSourceFile.
  void RecordHistoryEvent(SourceFile& source, int kind) { host_.RecordHistoryEvent(&source, kind); }

  // What the quit check collected for the next start, in reverse tab order.
  QStringList reopenList;

 private:
  OptionsSettings options() const { return settings_.options(); }
  EditorSnapshot snapshotOf(SourceFile& source);
  void refreshCaret(SourceFile& source);
  void applyReadState(SourceFile& source, const ReadState& state, bool memorizeCursor, bool markers);
  void writeSideFileQuietly(SourceFile& source);
  int loadFailed(const QString& fileName);
  bool refusedForLongLine(const QString& fileName, std::string_view text);
  SourceHost& host_;
  FileSettings& settings_;
  QString lastSaveFolder_;
};

}  // namespace tw::ide
