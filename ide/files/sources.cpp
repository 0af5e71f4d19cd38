/*
 * Opens, saves and closes the IDE's source tabs and keeps OpenSources, the tab bar and
 * ActiveSource in step. Loading looks for an open copy first, then sorts the file by size and
 * content before NewSource makes a record and an editor for it. Saving takes an EditorSnapshot,
 * writes through SaveSourceToFile or the form writer and then clears the modified mark. Saving and
 * marking act on ActiveSource, so a source has to be active first. Save results are 1 for saved, 0
 * for not saved and -1 for cancelled.
 */
#include "sources.h"

#include "formversion.h"

#include <QFile>

#include "catalog.h"
#include "filenames.h"
#include "foldstate.h"
#include "project.h"
#include "os/files.h"
#include "recovery.h"
#include "sourceio.h"
#include "utilities.h"

#include <algorithm>
#include <cstdio>

namespace tw::ide {
namespace {

constexpr const char* kTitle = "Tarnwick";
// The same values as Win32's IDYES, IDNO and IDCANCEL.
constexpr int kYes = 6, kNo = 7, kCancel = 2;

bool isProjectInfo(const SourceFile* s) { return s && s == ProjectInfoSource; }

// Same path, or (for files that exist) the same file through another name.
bool sameFile(const QString& a, const QString& b) {
  if (IsSamePath(a, b)) return true;
  if (a.isEmpty() || b.isEmpty()) return false;
  // A path without an identity matches nothing here, so a file not yet on disk is compared by path
  // alone.
  const auto x = os::fileIdentity(a.toStdString()), y = os::fileIdentity(b.toStdString());
  return x && y && *x == *y;
}

bool isIdentifierChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// The file and the system's reason, from a write's error text (which names the file first).
QString FileAndReason(const QString& file, const QString& error) {
  // For a.tw, the error "a.tw: no space" is cut to "no space", and the name is then put in front
  // once. An empty reason gives the name alone.
  const QString reason = error.startsWith(file + ": ") ? error.mid(file.size() + 2) : error;
  return reason.isEmpty() ? file : file + ": " + reason;
}

}  // namespace

OptionsSettings FileSettings::options() const {
  OptionsSettings o;
  o.SaveSettingsMode = SaveSettingsMode;
  o.MemorizeCursor = MemorizeCursor;
  o.MemorizeMarkers = MemorizeMarkers;
  o.EnableFolding = EnableFolding;
  o.buildMode = buildMode;
  o.versionText = versionText;
  o.defaults = defaults;
  return o;
}

SourceFile* SourceFiles::FindSourceByFileName(const QString& path) {
  for (auto& s : OpenSources)
    if (!isProjectInfo(s.get()) && sameFile(s->FileName, path)) return s.get();
  return nullptr;
}

// Id 0 finds nothing. Open sources are searched before the project's targets, so with the same ID
// in both the open source is returned.
CompileTarget* SourceFiles::FindCompileTargetById(int id) {
  if (id == 0) return nullptr;
  for (auto& s : OpenSources)
    if (!isProjectInfo(s.get()) && s->ID == id) return s.get();
  for (auto& t : ProjectTargets)
    if (t->ID == id) return t.get();
  return nullptr;
}

// A source that belongs to the project gives the project's default target, not its own options.
// The information tab does the same, and so does having no active source while a project is open.
// Outside a project a code file is its own target and other files give null.
CompileTarget* SourceFiles::GetActiveCompileTarget() {
  if (!ActiveSource) return ProjectInfoSource ? ProjectDefaultTarget : nullptr;
  if (isProjectInfo(ActiveSource) || ActiveSource->ProjectFile) return ProjectDefaultTarget;
  return ActiveSource->IsCode ? ActiveSource : nullptr;
}

bool SourceFiles::IsSourceModified(const SourceFile& s) {
  return s.ScintillaModified || (s.EditorGadget && host_.IsEditorModified(s.EditorGadget));
}

QString SourceFiles::GetSourceTabTitle(const SourceFile& s) {
  QString title;
  if (isProjectInfo(&s)) title = Language("Project", "TabTitle") + " [" + Project.ProjectName + "]";
  else if (s.FileName.isEmpty()) title = Language("FileStuff", s.Form ? "NewForm" : "NewSource");
  else title = FilePart(s.FileName);
  if (!isProjectInfo(&s) && IsSourceModified(s)) title += "*";
  return title;
}

void SourceFiles::RefreshSourceTab(SourceFile& s) {
  const int index = SourceIndex(&s);
  if (index < 0) return;
  host_.SetTabText(index, GetSourceTabTitle(s));
  int background = -1;
  // A form is kept out of the first case even inside a project, because the next one has separate
  // colours for forms in and out of a project.
  if (isProjectInfo(&s) || (s.ProjectFile && !s.Form)) background = 0xD5ABAD;
  else if (s.Form) background = s.ProjectFile ? 0xBDBB97 : 0x9EBA9E;
  host_.SetTabColors(index, 0, background);
}

// A negative state takes over what the editor reports. The flags are changed before the tab is
// refreshed, because the title's asterisk comes from IsSourceModified, which reads them.
// DisplayModified remembers what the tab shows, so tab and menus are updated only when that
// changes.
void SourceFiles::SetSourceModified(int state) {
  SourceFile* s = ActiveSource;
  if (!s || !s->EditorGadget) return;
  const bool editor = host_.IsEditorModified(s->EditorGadget);
  if (state < 0) state = editor;
  if (bool(state) != editor) host_.SetEditorModified(s->EditorGadget, state);
  if (!state) s->ScintillaModified = 0;
  if (state != s->DisplayModified) {
    s->DisplayModified = state;
    RefreshSourceTab(*s);
    host_.UpdateMenuStates();
  }
}

void SourceFiles::SwitchToNextSource(bool backwards) {
  const int count = int(OpenSources.size());
  if (count < 2) return;
  // Wraps at both ends: with 3 tabs, forwards from 2 goes to 0 and backwards from 0 goes to 2.
  int i = SourceIndex(ActiveSource);
  i = backwards ? (i <= 0 ? count - 1 : i - 1) : (i + 1 >= count ? 0 : i + 1);
  ChangeActiveSource(OpenSources[i].get());
}

void SourceFiles::MoveActiveSource(int position) {
  const int from = SourceIndex(ActiveSource);
  const int count = int(OpenSources.size());
  if (from < 0 || position < 0 || position >= count) return;
  // The project information tab stays first: nothing moves before it, and it moves nowhere.
  int to = position;
  // Dragging tab 3 to position 0 gives to = 1: the bar then has the information tab at 1 (position
  // + 1), from where it is moved to 0. Dragging the information tab to 2 gives to = 0, and it is
  // fetched back from 2 itself.
  if (ProjectInfoSource && SourceIndex(ProjectInfoSource) == 0) to = ActiveSource == ProjectInfoSource ? 0 : std::max(to, 1);
  // The bar put the dragged tab at position: the information tab goes back to the front.
  if (to != position) host_.MoveTab(ActiveSource == ProjectInfoSource ? position : position + 1, 0);
  if (to != from) {
    // Before the element at the new place when moved left, after it when moved right.
    std::unique_ptr<SourceFile> moved = std::move(OpenSources[from]);
    // The new index counts in the list after the removal, so erase comes first: moving 1 to 3 in A
    // B C D gives A C D B.
    OpenSources.erase(OpenSources.begin() + from);
    OpenSources.insert(OpenSources.begin() + to, std::move(moved));
  }
  // The tab of the new place is the selected one: a selection event handled after the bar
  // had moved selected by the old order.
  host_.SelectTab(to);
}

void SourceFiles::ChangeActiveSource(SourceFile* s) {
  // Set before ShowEditor, so host code that reads ActiveSource during the switch finds the new
  // source.
  ActiveSource = s;
  host_.ShowEditor(s);
}

void SourceFiles::refreshCaret(SourceFile& s) {
  if (settings_.buildMode || &s != ActiveSource || !s.EditorGadget) return;
  host_.UpdateCaretFields(s);
  host_.UpdateCursorPositionStatus();
}

// Gathers what the options block stores about the editor and updates the record's caret fields on
// the way. For a source that is not active, only isActive = false comes back, without fold, marker
// or scroll values.
EditorSnapshot SourceFiles::snapshotOf(SourceFile& s) {
  refreshCaret(s);
  EditorSnapshot e;
  e.isActive = &s == ActiveSource && s.EditorGadget;
  if (!e.isActive) return e;
  e.firstLine = host_.FirstVisibleLine(s.EditorGadget);
  if (s.IsCode) e.foldStates = EncodeFoldStates(host_.FoldHeaderStates(s.EditorGadget));
  e.markers = MarkersString(host_.MarkerLines(s.EditorGadget));
  return e;
}

SourceFile& SourceFiles::NewSource(const QString& fileName, bool runTrigger) {
  // The list holds pointers, so the reference s stays valid when later sources make the vector
  // grow.
  OpenSources.push_back(std::make_unique<SourceFile>());
  SourceFile& s = *OpenSources.back();
  s.ID = NextUniqueId();
  const QString title = fileName.isEmpty() ? Language("FileStuff", "NewSource") : FilePart(fileName);
  s.FileName = fileName;
  s.IsCode = fileName.isEmpty() ? 1 : IsSourceFileName(fileName, settings_.CodeFileExtensions);
  ApplyNewSourceDefaults(s, settings_.defaults);
  s.EditorGadget = host_.CreateSourceEditor(s);
  host_.SetEditorCodePage(s.EditorGadget, s.Parser.Encoding ? 65001 : 0);
  host_.AddTab(title);
  ChangeActiveSource(&s);
  host_.LinkSourceToProject(s);
  // Works on ActiveSource, so it has to follow ChangeActiveSource.
  SetSourceModified(0);
  if (runTrigger) {
    host_.RunToolsForTrigger(14, &s);
    // The tools may have put text in the editor, which is not to count as an unsaved change.
    SetSourceModified(0);
    host_.GoToLine(s.EditorGadget, host_.GetLineCount(s.EditorGadget), 0);
    host_.UpdateCursorPositionStatus();
  }
  return s;
}

int SourceFiles::loadFailed(const QString& fileName) {
  host_.ShowMessage(kTitle, Language("FileStuff", "LoadError") + "\r\n" + fileName, 16);
  host_.ShowStatusMessage(Language("FileStuff", "LoadError"), 3000);
  return 0;
}

// True means the message was shown and the caller has to stop. Both loaders ask before they touch
// an editor, so a refused file leaves no new tab and a refused reload leaves the old text.
bool SourceFiles::refusedForLongLine(const QString& fileName, std::string_view text) {
  const LongLine found = FindLineLongerThan(text, kMaxSourceLineBytes);
  if (!found.line) return false;
  QString message = LanguagePattern("FileStuff", "LineTooLong", "%filename%", fileName);
  message.replace("%line%", QString::number(found.line));
  message.replace("%length%", QString::number(found.length));
  message.replace("%limit%", QString::number(kMaxSourceLineBytes));
  host_.ShowMessage(kTitle, message, 16);
  host_.ShowStatusMessage(Language("FileStuff", "LoadError"), 3000);
  return true;
}

// The text has to be set and scanned first, because the fold states are decoded for the number of
// headers the editor has by then.
void SourceFiles::applyReadState(SourceFile& s, const ReadState& state, bool memorizeCursor, bool markers) {
  const int gadget = s.EditorGadget;
  if (settings_.EnableFolding && s.IsCode && !state.foldStates.isEmpty()) {
    const std::vector<bool> headers = host_.FoldHeaderStates(gadget);
    const std::vector<bool> wanted = DecodeFoldStates(state.foldStates, int(headers.size()));
    host_.SetFoldHeaderStates(gadget, wanted);
    s.ToggleFolds = ToggleFoldsAfter(wanted);
  }
  if (memorizeCursor) {
    int p = state.cursorPosition;
    const int f = state.firstLine;
    if (f > p) p = f;
    if (p > 0) host_.GoToLine(gadget, p + 1, f - p - 1);
  } else {
    host_.GoToLine(gadget, 1, 0);
    host_.UpdateCursorPositionStatus();
  }
  if (markers && !state.markers.isEmpty()) host_.RestoreMarkers(gadget, ParseMarkersString(state.markers));
}

// Returns 1 when the file was opened or taken over by the viewer, a tool or the host's form
// handling, so 1 does not promise a source in OpenSources; a caller who needs one looks it up with
// FindSourceByFileName. 0 covers errors, a declined form and projects, which go to the host.
int SourceFiles::LoadSourceFile(const QString& fileName, bool activateIfOpen, bool addToRecent) {
  if (host_.IsProjectFile(fileName)) {
    host_.LoadProject(fileName);
    return 0;
  }
  // The file may be open already, perhaps under another name; a second editor on it would
  // overwrite the first one's saves.
  if (SourceFile* open = FindSourceByFileName(fileName)) {
    if (activateIfOpen) {
      ChangeActiveSource(open);
      host_.ShowStatusMessage("", 0);
    }
    return 1;
  }
  if (IsFormFileName(fileName)) {
    switch (host_.OpenFormFile(fileName)) {
      case FormFileOpening::Declined: return 0;
      case FormFileOpening::Taken:
        if (ActiveSource) {
          host_.AddRecentFile(fileName);
          host_.RunToolsForTrigger(8, ActiveSource);
          host_.LinkSourceToProject(*ActiveSource);
        }
        return 1;
      case FormFileOpening::AsSource: break;
    }
  }

  // Checked before the read, so a file known to be too large is not brought into memory. The size
  // shown is rounded up to whole MiB: 1,048,577 bytes gives 2. When no size can be had, the read
  // below decides.
  if (const auto size = os::fileSize(fileName.toStdString()); size && *size > kMaxSourceFileBytes) {
    QString why = LanguagePattern("FileStuff", "TooLarge", "%size%", QString::number((*size + 0xFFFFF) >> 20));
    why.replace("%limit%", QString::number(kMaxSourceFileBytes >> 20));
    host_.ShowMessage(kTitle, Language("FileStuff", "LoadError") + "\r\n" + fileName + "\r\n" + why, 16);
    host_.ShowStatusMessage(Language("FileStuff", "LoadError"), 3000);
    return 0;
  }
  host_.ShowStatusMessage(Language("FileStuff", "StatusLoading"), 0);
  std::string bytes;
  if (!ReadSourceBytes(fileName, bytes)) return loadFailed(fileName);
  SourceFile* reuse = nullptr;
  // An unmodified, unnamed source that is alone but for the information tab gives way to the
  // loaded file. It is picked now because NewSource changes ActiveSource.
  if (ActiveSource && ActiveSource->FileName.isEmpty() && !isProjectInfo(ActiveSource) &&
      !IsSourceModified(*ActiveSource) &&
      (OpenSources.size() == 1 || (OpenSources.size() == 2 && ProjectInfoSource)))
    reuse = ActiveSource;
  // The result may point into bytes, which must stay unchanged until the editor has the text.
  const PreparedContent content = PrepareContent(fileName, bytes);
  ReadState state;
  SourceFile* s = nullptr;
  // Also true for a file that holds a byte order mark and nothing else.
  if (bytes.size() == size_t(DetectByteOrderMark(bytes).length)) {
    s = &NewSource(fileName, false);  // empty: the preference defaults stay
  } else {
    if (!HasIdeFileExtension(fileName) && !IsSourceFileName(fileName, settings_.CodeFileExtensions)) {
      // Files that are neither IDE files nor known source names are offered to the tools: first
      // with trigger 15, and when none takes the file, with 16 for binary or 17 for other content.
      bool taken = host_.RunToolsForTrigger(15, nullptr, fileName);
      if (!taken) taken = host_.RunToolsForTrigger(content.binary ? 16 : 17, nullptr, fileName);
      if (taken) {
        host_.ShowStatusMessage("", 0);
        return 1;
      }
    }
    if (content.route == ContentRoute::Viewer) {
      host_.ShowStatusMessage("", 0);
      host_.ShowFileInFileViewer(fileName);
      return 1;
    }
    if (content.route == ContentRoute::Malformed) return loadFailed(fileName);
    if (refusedForLongLine(fileName, content.text())) return 0;
    s = &NewSource(fileName, false);
    // Replaces the preference default, so a later save writes a mark only if the file had one.
    s->Parser.Encoding = content.encoding;
    host_.SetEditorCodePage(s->EditorGadget, content.encoding ? 65001 : 0);
    host_.SetEditorText(s->EditorGadget, LoadSourceText(*s, content.text(), 0, options(), state));
  }
  // Size and checksum come from the bytes as read, before line ends and options block were changed
  // for the editor.
  ApplyDiskState(*s, DiskStateOf(fileName, bytes));
  if (addToRecent) host_.AddRecentFile(fileName);
  host_.RunToolsForTrigger(8, s);
  host_.ScanAndFold(*s);
  // Closed only now that the new source is in the list: with no other source left, CloseSource
  // would make a fresh one to fill the gap.
  if (reuse) {
    CloseSource(reuse);
    ChangeActiveSource(s);
  }
  applyReadState(*s, state, settings_.MemorizeCursor, settings_.MemorizeMarkers);
  host_.ShowStatusMessage(Language("FileStuff", "StatusLoaded"), 1000);
  SetSourceModified(0);
  host_.CopyDebuggerLog(*s);
  ChangeActiveSource(s);
  host_.RecordHistoryEvent(s, 1);
  host_.FocusEditor(s->EditorGadget);
  return 1;
}

// Replaces the active source's text with that of path, which need not be its own file. Reading,
// decoding and the line length check come before the first change, so a result of 0 leaves record
// and editor as they were. Mode 1 keeps the record's line end type.
int SourceFiles::ReloadSourceFromFile(const QString& path) {
  SourceFile* s = ActiveSource;
  if (!s || isProjectInfo(s)) return 0;
  std::string bytes;
  if (!ReadSourceBytes(path, bytes)) return 0;
  const MarkInfo mark = DetectByteOrderMark(bytes);
  std::string decoded;
  std::string_view content = std::string_view(bytes).substr(mark.length);
  // Unlike in a load, wide content is decoded whatever the file's extension, and there is no
  // binary test.
  if (mark.mark != ByteOrderMark::None && mark.mark != ByteOrderMark::Utf8) {
    if (!DecodeWideContent(mark.mark, content, decoded)) return 0;
    content = decoded;
  }
  if (refusedForLongLine(path, content)) return 0;
  s->Parser.Encoding = mark.mark != ByteOrderMark::None;
  host_.SetEditorCodePage(s->EditorGadget, s->Parser.Encoding ? 65001 : 0);
  ReadState state;
  host_.SetEditorText(s->EditorGadget, content.empty() ? std::string() : LoadSourceText(*s, content, 1, options(), state));
  host_.ScanAndFold(*s);
  // Cursor and markers are restored whatever the preferences say.
  applyReadState(*s, state, true, true);
  // The column counts from 1, so column 5 is 4 steps right of the line's start.
  if (state.cursorColumn > 1) {
    host_.MoveCaretRight(s->EditorGadget, state.cursorColumn - 1);
    host_.UpdateCursorPositionStatus();
  }
  host_.CopyDebuggerLog(*s);
  ChangeActiveSource(s);
  host_.FocusEditor(s->EditorGadget);
  return 1;
}

void SourceFiles::ReloadActiveSource() {
  SourceFile* s = ActiveSource;
  if (!s || isProjectInfo(s) || s->FileName.isEmpty()) return;
  if (IsSourceModified(*s) && host_.ShowMessage(kTitle, Language("FileStuff", "ReloadModified"), 52) != kYes) return;
  if (!s->ProjectFile) host_.CloseCompilerOptionsWindow();
  if (ReloadSourceFromFile(s->FileName)) {
    SetSourceModified(0);
    host_.RecordHistoryEvent(s, 5);
  }
}

void SourceFiles::OpenIncludeFileAtCursor() {
  SourceFile* s = ActiveSource;
  if (!s || !s->EditorGadget) return;
  host_.UpdateCaretFields(*s);
  // Columns are UTF-16 code units, as the editor counts them.
  const QString line = host_.CaretLineText(*s);
  // Turns the 1-based column into an index and clips it, so a caret past the end of the line
  // counts as at the end.
  int i = qBound(0, s->CurrentColumnChars - 1, int(line.size()));
  int start = i;
  while (start > 0 && isIdentifierChar(line[start - 1])) --start;
  while (i < line.size() && isIdentifierChar(line[i])) ++i;
  const QString word = line.mid(start, i - start).toLower();
  while (i < line.size() && line[i] == QLatin1Char(' ')) ++i;
  if (i >= line.size() || line[i] != QLatin1Char('"')) return;
  const int close = line.indexOf(QLatin1Char('"'), i + 1);
  // Without a closing quote the name runs to the end of the line.
  const QString name = line.mid(i + 1, close < 0 ? -1 : close - i - 1);
  if (name.isEmpty()) return;
  const QString path = ResolvePath(FolderPart(s->FileName), name);
  if (!os::fileSize(path.toStdString())) return;
  if (word == "includebinary") host_.ShowFileInFileViewer(path);
  else LoadSourceFile(path, true, true);
}

// The snapshot is taken before the write, so the options block has the caret, folds and markers of
// this moment. The result is 1 once the source itself is written; a side file that fails shows a
// message but does not change it.
int SourceFiles::SaveSourceFile(const QString& fileName) {
  SourceFile* s = ActiveSource;
  if (!s || isProjectInfo(s)) return 0;
  if (!s->ProjectFile) host_.CloseCompilerOptionsWindow();
  host_.ShowStatusMessage(Language("FileStuff", "StatusSaving"), 0);
  const EditorSnapshot editor = snapshotOf(*s);
  SaveReport report;
  bool ok = false;
  if (s->Form) {
    // A form is written from its records, without the IDE's options block.
    const int saved = host_.SaveFormFile(*s, fileName, report.error);
    // A negative result ends the save without an error message, while 0 goes on to the error
    // below.
    if (saved < 0) {
      host_.ShowStatusMessage("", 0);
      return 0;
    }
    ok = saved == 1;
  } else {
    ok = SaveSourceToFile(*s, fileName, host_.GetEditorText(s->EditorGadget), settings_.CodeFileExtensions, options(),
                          editor, report);
  }
  if (!ok) {
    host_.ShowMessage(kTitle, Language("FileStuff", "SaveError") + "\r\n" + FileAndReason(fileName, report.error), 16);
    host_.ShowStatusMessage(Language("FileStuff", "SaveError"), 3000);
  } else {
    if (!report.sideFileError.isEmpty())
      host_.ShowMessage(kTitle,
                        Language("FileStuff", "SaveConfigError") + ":\r\n" +
                            FileAndReason(report.sideFilePath, report.sideFileError),
                        16);
    host_.ShowStatusMessage(Language("FileStuff", "StatusSaved"), 1000);
    SetSourceModified(0);
    host_.AddRecentFile(fileName);
    host_.RunToolsForTrigger(9, s);
  }
  host_.FocusEditor(s->EditorGadget);
  host_.UpdateMenuStates();
  return ok ? 1 : 0;
}

// Returns -1 when the requester gives no name. Declining to close the open file or to overwrite
// goes back to the requester.
int SourceFiles::SaveSourceAs() {
  SourceFile* s = ActiveSource;
  if (!s || isProjectInfo(s)) return 0;
  for (;;) {
    QString start = s->FileName;
    if (start.isEmpty()) start = lastSaveFolder_.isEmpty() ? settings_.SourceDirectory : lastSaveFolder_;
    int pattern = settings_.LastFilePattern;
    QString name = host_.SaveFileRequester(Language("FileStuff", "SaveFileTitle"), start,
                                           Language("FileStuff", "Pattern"), settings_.LastFilePattern, pattern);
    if (name.isEmpty()) return -1;
    settings_.LastFilePattern = pattern;
    lastSaveFolder_ = FolderPart(name);
    // The suffix is added before the open and overwrite checks, so they test the name that will be
    // written. A name that already has a dot is left as typed.
    if (!FilePart(name).contains(QLatin1Char('.'))) {
      if (pattern == 0 || pattern == 1) name += s->Form ? ".twf" : ".tw";
      else if (pattern == 2) name += ".twi";
      else if (pattern == 4) name += ".twf";
    }
    SourceFile* other = FindSourceByFileName(name);
    if (other == s) other = nullptr;
    if (other) {
      if (host_.ShowMessage(kTitle, Language("FileStuff", "FileIsOpen") + "\r\n" + Language("FileStuff", "CloseOverWrite"),
                            52) != kYes)
        continue;
      // Closed before the write, so no second editor is left with the old text of a file that s
      // takes over.
      CloseSource(other);
    } else if (os::fileSize(name.toStdString()) && !sameFile(name, s->FileName) &&
               host_.ShowMessage(kTitle, Language("FileStuff", "FileExists") + "\r\n" + Language("FileStuff", "OverWrite"),
                                 52) == kNo) {
      continue;
    }
    const int result = SaveSourceFile(name);
    if (result == 1) {
      // The name may have changed, so the project link is dropped and made again.
      host_.UnlinkSourceFromProject(*s, true);
      host_.LinkSourceToProject(*s);
      host_.UpdateMainWindowTitle();
      RefreshSourceTab(*s);
      host_.RecordHistoryEvent(s, 4);
      host_.UpdateCodeMode(*s);
    }
    return result;
  }
}

int SourceFiles::SaveActiveSource() {
  SourceFile* s = ActiveSource;
  if (!s || isProjectInfo(s)) return 0;
  if (s->FileName.isEmpty()) return SaveSourceAs();
  const int result = SaveSourceFile(s->FileName);
  if (result == 1) host_.RecordHistoryEvent(s, 3);
  return result;
}

void SourceFiles::SaveAllSources() {
  SourceFile* previous = ActiveSource;
  // Works on a copy of the list, because saving under a new name can close another source and
  // change OpenSources. The SourceIndex test below skips closed ones before their records are
  // read.
  std::vector<SourceFile*> all;
  for (auto& s : OpenSources) all.push_back(s.get());
  for (SourceFile* s : all) {
    if (isProjectInfo(s) || SourceIndex(s) < 0 || !IsSourceModified(*s)) continue;
    if (!s->FileName.isEmpty()) {
      ActiveSource = s;  // for the time of its save, without switching the tab
      if (SaveSourceFile(s->FileName) == 1) host_.RecordHistoryEvent(s, 3);
      ActiveSource = previous;
    } else {
      // An unnamed source needs the requester, so its tab is shown first and the user sees what is
      // being named.
      ChangeActiveSource(s);
      host_.FlushEvents();
      SaveSourceAs();
    }
  }
  if (SourceIndex(previous) >= 0) ChangeActiveSource(previous);
}

// Leaves the source's name, disk state and modified mark alone, so unsaved changes still count as
// unsaved afterwards.
int SourceFiles::SaveSourceCopy(const QString& path) {
  SourceFile* s = ActiveSource;
  if (!s || isProjectInfo(s)) return 0;
  const EditorSnapshot editor = snapshotOf(*s);
  const std::string bytes = ComposeSourceCopy(*s, host_.GetEditorText(s->EditorGadget), options(), editor);
  // A copy for the compiler, made again at every compile: not worth a sync.
  const bool ok = os::writeFileAtomic(path.toStdString(), bytes, nullptr, os::Durability::Unsynced);
  host_.FocusEditor(s->EditorGadget);
  return ok ? 1 : 0;
}

void SourceFiles::writeSideFileQuietly(SourceFile& s) {
  if (s.FileName.isEmpty()) return;
  SaveSideFileOnly(s, options(), snapshotOf(s), nullptr);
}

// Returns 1 to go on, 0 when the save failed and -1 when the user cancelled. An unnamed source
// without text is not asked about. After a No or a failed save the options still go to the side
// file, if the mode has one.
int SourceFiles::AskSaveModifiedSource(SourceFile* source) {
  SourceFile* s = source ? source : ActiveSource;
  if (!s || isProjectInfo(s)) return 1;
  const bool named = !s->FileName.isEmpty();
  const bool ask = IsSourceModified(*s) && (named || !host_.GetEditorText(s->EditorGadget).empty());
  if (!ask) {
    writeSideFileQuietly(*s);
    return 1;
  }
  if (s != ActiveSource) {
    ChangeActiveSource(s);
    host_.FlushEvents();
  }
  const QString text = named ? LanguagePattern("FileStuff", "Modified", "%filename%", FilePart(s->FileName))
                             : Language("FileStuff", "ModifiedNew");
  switch (host_.ShowMessage(kTitle, text, 35)) {
    case kYes: {
      const int result = SaveActiveSource();
      if (result == 0) writeSideFileQuietly(*s);
      return result;
    }
    case kNo:
      writeSideFileQuietly(*s);
      return 1;
    case kCancel:
      return -1;
    default:
      return 1;
  }
}

// Goes from the last tab to the first, so reopenList has the files in reverse tab order, without
// project files and unnamed sources. The first result other than 1 stops the quit.
int SourceFiles::CheckSourcesBeforeQuit() {
  reopenList.clear();
  SourceFile* previous = ActiveSource;
  for (int i = int(OpenSources.size()) - 1; i >= 0; --i) {
    SourceFile* s = OpenSources[i].get();
    if (isProjectInfo(s)) continue;
    if (IsSourceModified(*s)) ChangeActiveSource(s);
    if (AskSaveModifiedSource(s) != 1) {
      if (SourceIndex(previous) >= 0) ChangeActiveSource(previous);
      return 0;
    }
    if (settings_.AutoReload && !s->FileName.isEmpty() && !s->ProjectFile) reopenList << s->FileName;
  }
  if (SourceIndex(previous) >= 0) ChangeActiveSource(previous);
  return 1;
}

// Closes without asking; AskSaveModifiedSource is the place for the question. Tools, compare,
// project and form handling are told while the record is still in the list, then list and tab bar
// lose the same index.
void SourceFiles::CloseSource(SourceFile* source) {
  host_.FlushEvents();
  SourceFile* s = source ? source : ActiveSource;
  // Tested after the flush, because a handled event may have closed the source already.
  if (!s || isProjectInfo(s) || SourceIndex(s) < 0) return;
  host_.RecordHistoryEvent(s, 2);
  host_.RunToolsForTrigger(13, s);
  host_.DropSourceFromCompare(*s);
  const bool wasActive = s == ActiveSource;
  if (wasActive && !s->ProjectFile) host_.CloseCompilerOptionsWindow();
  host_.UnlinkSourceFromProject(*s, true);
  host_.CloseWarningsWindowOf(*s);
  if (!s->RunOutputFile.isEmpty()) os::deleteFile(s->RunOutputFile.toStdString());
  if (s->Form) host_.FormClosed(*s);
  const int index = SourceIndex(s);
  // Keeps the record alive to the end of the method, as its editor is freed only after another
  // source is shown.
  std::unique_ptr<SourceFile> closed = std::move(OpenSources[index]);
  OpenSources.erase(OpenSources.begin() + index);
  host_.RemoveTab(index);
  SourceFile* current = ActiveSource;
  if (wasActive) {
    ActiveSource = nullptr;
    // The left neighbour takes over: closing tab 2 shows tab 1, and closing tab 0 shows the one
    // that moved to 0.
    current = OpenSources.empty() ? nullptr : OpenSources[index > 0 ? index - 1 : 0].get();
  }
  // The information tab has no editor, so a new source is made when nothing else is left.
  if (OpenSources.empty() || (OpenSources.size() == 1 && ProjectInfoSource)) {
    current = &NewSource("", true);
    host_.RecordHistoryEvent(current, 0);
  }
  ChangeActiveSource(current);
  if (current && !current->ProjectFile && wasActive) host_.CloseCompilerOptionsWindow();
  if (current) host_.FocusEditor(current->EditorGadget);
  host_.FlushEvents();
  if (closed->EditorGadget) host_.FreeSourceEditor(closed->EditorGadget);
}

void SourceFiles::RefreshSourceColoring() {
  SourceFile* s = ActiveSource;
  if (!s || isProjectInfo(s) || !s->EditorGadget) return;
  // Taken before the recolouring and put back after it, in case it changes them.
  const std::vector<bool> folds = host_.FoldHeaderStates(s->EditorGadget);
  host_.RecolorSource(*s);
  if (s->IsCode) host_.SetFoldHeaderStates(s->EditorGadget, folds);
}

// Returns the number of copies written. A failure goes to stderr and the loop goes on, so one bad
// write does not cost the other sources their copies.
int SourceFiles::KeepRecoveryCopies(const QString& folder) {
  int kept = 0;
  for (const auto& source : OpenSources) {
    SourceFile& s = *source;
    if (isProjectInfo(&s) || !s.EditorGadget || !IsSourceModified(s)) continue;
    RecoveryCopy copy;
    copy.text = host_.GetEditorText(s.EditorGadget);
    if (s.FileName.isEmpty() && copy.text.empty()) continue;
    copy.fileName = s.FileName;
    // The digest is of the file on disk now, not of the edited text.
    copy.diskDigest = FileDigest(s.FileName);
    QString error;
    if (WriteRecoveryCopy(folder, copy, &error)) ++kept;
    else std::fprintf(stderr, "Tarnwick: %s\n", error.toUtf8().constData());
  }
  return kept;
}

// Yes opens the kept text, No drops it, and both delete the copy; another answer leaves it in the
// folder.
void SourceFiles::OfferRecoveryCopies(const QString& folder, const std::function<bool()>& rejected) {
  for (const RecoveryCopy& copy : ReadRecoveryCopies(folder)) {
    const QString time = copy.kept.toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
    QString text = copy.fileName.isEmpty() ? Language("FileStuff", "RecoveryKeptNew")
                                           : LanguagePattern("FileStuff", "RecoveryKept", "%filename%", copy.fileName);
    text.replace("%time%", time);
    if (SourceChangedSinceKept(copy)) text += "\r\n" + Language("FileStuff", "RecoveryChanged");
    text += "\r\n" + Language("FileStuff", "RecoveryOpen");
    const int answer = host_.ShowMessage(kTitle, text, 36);
    // Asked once the message has returned and before the answer is used, so a rejection leaves
    // this copy and those after it in the folder.
    if (rejected && rejected()) return;
    if (answer == kYes) {
      SourceFile* s = nullptr;
      // A load can succeed without opening a source, so the source is looked up; when there is
      // none, a new one takes the name below.
      if (!copy.fileName.isEmpty() && os::isRegularFile(copy.fileName.toStdString()) && LoadSourceFile(copy.fileName, true, false))
        s = FindSourceByFileName(copy.fileName);
      // The start's empty new source takes a new source's text rather than stay beside it.
      SourceFile* start = ActiveSource;
      if (!s && copy.fileName.isEmpty() && start && start->FileName.isEmpty() && !isProjectInfo(start) &&
          !IsSourceModified(*start) && host_.GetEditorText(start->EditorGadget).empty())
        s = start;
      if (!s) s = &NewSource(copy.fileName, false);
      ChangeActiveSource(s);
      host_.SetEditorText(s->EditorGadget, copy.text);
      host_.ScanAndFold(*s);
      // With the copy deleted below, the text is only in the editor, so the source has to count as
      // unsaved.
      SetSourceModified(1);
    } else if (answer != kNo) {
      continue;
    }
    os::deleteFile(copy.path.toStdString());
  }
}

// A file that can't be opened is checked as empty bytes. Only a No to the version question
// declines; otherwise the file goes on as source text.
FormFileOpening CheckFormFileBeforeOpening(SourceHost& host, const QString& file, int versionWarnings) {
  QFile f(file);
  const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  if (const auto question = form::CheckFormFileVersion(bytes, versionWarnings))
    if (host.ShowMessage(kTitle, question->text, 52) == 7) return FormFileOpening::Declined;
  return FormFileOpening::AsSource;
}

}  // namespace tw::ide
