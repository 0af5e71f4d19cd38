/*
 * Builds project targets, either in a window with a target list and a log or headless with its
 * output on stdout. BuildAllTargets and BuildSingleTarget check the compiler and choose the
 * targets, OpenBuildWindow prepares the window and hands them to BuildTargets, and progress comes
 * back through a BuildSink. Two flags in the shared CompilerSession are raised around that call;
 * they let log lines in and hold off closing the window. The command line path loads the project
 * itself, reports through a console sink and saves the project unless told not to.
 */
#include "buildwindow.h"

#include "aftercompile.h"
#include "buildtargets.h"
#include "buildtext.h"
#include "compilerui.h"
#include "compiletarget.h"
#include "dialogwindow.h"
#include "numbers.h"
#include "os/files.h"
#include "project.h"
#include "projectio.h"
#include "projecttargets.h"
#include "qv.h"
#include "ui_utilities.h"
#include "windowgeometry.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace tw::ide {

namespace {

constexpr int kLogFont = 21;
// Indexed by a target's state, so the order has to match the state numbers given to targetDone;
// state 3, for example, shows Compiler:TargetOK.
constexpr const char* kStateImages[] = {"Compiler:TargetNotDone", "Compiler:TargetError", "Compiler:TargetWarning",
                                        "Compiler:TargetOK"};

// Outlives the single window: the font is loaded once, and the name and pattern of the last saved
// log are where the next save starts.
struct BuildWindowState {
  std::unique_ptr<DialogWindow> dialog;
  bool fontLoaded = false;
  QString lastSaveName;
  int lastSavePattern = 0;
};
BuildWindowState& win() {
  static BuildWindowState s;
  return s;
}

// Closing goes through a posted event, and FlushEvents follows at once so that the request does
// not wait in the queue.
void CloseWindowByEvent(int window) {
  if (!qv::IsWindow(window)) return;
  qv::PostEvent(qv::CloseWindowEvent, window, 0);
  FlushEvents();
}

class WindowSink : public BuildSink {
 public:
  void line(const QString& text) override { AddBuildLogLine(text, -1); }
  void targetStarted(int index) override { qv::SetGadgetState(GADGET_Build_Targets, index); }
  // The state must lie in 0 to 3 because it indexes kStateImages. It is also kept as the row's
  // item data, from which UpdateBuildTargetImages finds the picture again.
  void targetDone(int index, int state, const QString& status) override {
    qv::SetGadgetItemText(GADGET_Build_Targets, index, status, 1);
    qv::SetGadgetItemImage(GADGET_Build_Targets, index, CompilerTargetImage(kStateImages[state]));
    qv::SetGadgetItemData(GADGET_Build_Targets, index, state);
  }
};

// The checkbox is read before CloseDialog, while its gadget still exists, and goes into the
// project so that the next window opens with the same choice.
void CloseBuildWindow() {
  BuildWindowState& s = win();
  if (!s.dialog) return;
  Project.BuildWindowAutoClose = qv::GetGadgetState(GADGET_Build_CloseWhenDone);
  CloseDialog(s.dialog, dialogRecords().onClose(dialogRecords().build));
}

// The log's lines, each ended by CR LF, as Copy puts them.
QString LogText() {
  QString text;
  for (int i = 0, n = qv::CountGadgetItems(GADGET_Build_Log); i < n; ++i)
    text += qv::GetGadgetItemText(GADGET_Build_Log, i) + "\r\n";
  return text;
}

void SaveLog() {
  BuildWindowState& s = win();
  QString start = s.lastSaveName.isEmpty() ? Project.ProjectFolder() : s.lastSaveName;
  for (;;) {
    QString name = qv::SaveFileRequester(Language("Debugger", "SaveFileTitle"), start,
                                         Language("Debugger", "SaveFilePattern"), s.lastSavePattern);
    if (name.isEmpty()) return;
    s.lastSavePattern = qv::SelectedFilePattern();
    // Added before the existence check, so that the overwrite question is about the name really
    // written: "log" with pattern 0 becomes "log.txt".
    if (s.lastSavePattern == 0 && QFileInfo(name).suffix().isEmpty()) name += ".txt";
    s.lastSaveName = start = name;
    if (os::pathExists(name.toStdString())) {
      const int answer = ShowMessage(QStringLiteral("Tarnwick"),
                                     Language("FileStuff", "FileExists") + "\r\n" + Language("FileStuff", "OverWrite"), 51);
      // Answer 7 opens the requester again, starting at the name just declined; 6 goes on to
      // write, and anything else leaves without writing.
      if (answer == 7) continue;
      if (answer != 6) return;
    }
    // A failed write keeps the old file whole.
    if (!os::writeFileAtomic(name.toStdString(), LogText().toUtf8().toStdString(), nullptr))
      ShowMessage(QStringLiteral("Tarnwick"), Language("Debugger", "SaveError").replace("%filename%", name), 16);
    return;
  }
}

// A row's item data is its index into BuildWarnings(). Plain lines carry -1 and lead nowhere, as
// does an index past the end of the list.
void ShowWarningOfRow(int row) {
  if (row < 0) return;
  const auto index = qv::GetGadgetItemData(GADGET_Build_Log, row);
  const std::vector<BuildWarning>& list = BuildWarnings();
  if (index < 0 || index >= std::intptr_t(list.size())) return;
  const BuildWarning& w = list[std::size_t(index)];
  if (buildHooks().showErrorPosition) buildHooks().showErrorPosition(w.file, w.line);
}

class ConsoleSink : public BuildSink {
 public:
  void line(const QString& text) override { std::printf("%s\n", text.toUtf8().constData()); }
};

// Nobody is asked anything in a headless build: each question is answered with no, and an error is
// printed without its title.
class ConsoleMessages : public ProjectMessages {
 public:
  bool AskYesNo(const QString&, const QString&) override { return false; }
  void ShowError(const QString& title, const QString& text) override { PrintConsole(text); }
  void PrintConsole(const QString& text) override { std::printf("%s\n", text.toUtf8().constData()); }
};

}  // namespace

bool IsBuildWindowOpen() { return win().dialog && qv::IsWindow(WINDOW_Build); }

// The row count taken before the append is the new line's index: with 5 rows present, the line
// becomes row 5. Its data is then set on that row, and the selection follows the newest line.
void AddBuildLogLine(const QString& text, int data) {
  if (!compilerSession().BuildInProgress || !IsBuildWindowOpen()) return;
  const int row = qv::CountGadgetItems(GADGET_Build_Log);
  qv::AddGadgetItem(GADGET_Build_Log, -1, text);
  qv::SetGadgetItemData(GADGET_Build_Log, row, data);
  qv::SetGadgetState(GADGET_Build_Log, row);
}

void BuildAllTargets() {
  CompilerSession& session = compilerSession();
  if (!session.CompilerReady || session.CompilerBusy) {
    ShowMessage(QStringLiteral("Tarnwick"), CompilerText("NotReady"), 0);
    return;
  }
  // Plain pointers to targets that ProjectTargets owns, so none of them may be removed from it
  // before the build returns.
  std::vector<CompileTarget*> targets;
  for (auto& t : ProjectTargets)
    if (t->Enabled) targets.push_back(t.get());
  if (targets.empty()) {
    ShowMessage(QStringLiteral("Tarnwick"), CompilerText("NoBuildTargets"), 0);
    return;
  }
  OpenBuildWindow(targets);
}

// Enabled is not looked at, so a target that BuildAllTargets skips can still be built alone. An
// index out of range is ignored without a message.
void BuildSingleTarget(int index) {
  CompilerSession& session = compilerSession();
  if (!session.CompilerReady || session.CompilerBusy) {
    ShowMessage(QStringLiteral("Tarnwick"), CompilerText("NotReady"), 0);
    return;
  }
  if (index < 0 || index >= int(ProjectTargets.size())) return;
  OpenBuildWindow({ProjectTargets[std::size_t(index)].get()});
}

// Returns only after the build has ended. An open window is emptied and reused, with its work
// buttons shown again; otherwise a new dialog is made.
void OpenBuildWindow(const std::vector<CompileTarget*>& targets) {
  BuildWindowState& s = win();
  CompilerSession& session = compilerSession();
  ClearCompilerWarnings();
  CloseWindowByEvent(WINDOW_MacroError);
  CloseWindowByEvent(WINDOW_Option);
  if (IsBuildWindowOpen()) {
    qv::ClearGadgetItems(GADGET_Build_Targets);
    qv::ClearGadgetItems(GADGET_Build_Log);
    qv::HideGadget(GADGET_Build_DoneContainer, true);
    qv::HideGadget(GADGET_Build_WorkContainer, false);
    qv::SetActiveWindow(WINDOW_Build);
  } else {
    s.dialog = OpenDialogWindow(13, WINDOW_Main, dialogRecords().build);
    // Neither session flag is set yet and the main window is still enabled, so there is nothing to
    // undo here.
    if (!s.dialog) return;
    qv::SetGadgetState(GADGET_Build_CloseWhenDone, Project.BuildWindowAutoClose ? 1 : 0);
    if (!s.fontLoaded) s.fontLoaded = qv::LoadFont(kLogFont, QStringLiteral("Courier New"), 10) != 0;
    if (s.fontLoaded) qv::SetGadgetFont(GADGET_Build_Log, kLogFont);
    EnsureWindowVisible(WINDOW_Build);
  }
  for (CompileTarget* t : targets) {
    const int row = qv::CountGadgetItems(GADGET_Build_Targets);
    qv::AddGadgetItem(GADGET_Build_Targets, -1, t->Name + "\n-", CompilerTargetImage(kStateImages[0]));
    qv::SetGadgetItemData(GADGET_Build_Targets, row, StateNotBuilt);
  }
  if (qv::IsWindow(WINDOW_Main)) qv::DisableWindow(WINDOW_Main, true);
  // Both flags must be up before BuildTargets runs: AddBuildLogLine drops text without
  // BuildInProgress, and BuildWindowEvents ignores a close while either is set.
  session.BuildInProgress = true;
  session.CompilerBusy = true;
  FlushEvents();

  WindowSink sink;
  const BuildTotals totals = BuildTargets(ideCompileRequests(), session, targets, sink, false, false);

  if (qv::IsWindow(WINDOW_Main)) qv::DisableWindow(WINDOW_Main, false);
  session.CompilerBusy = false;
  session.BuildInProgress = false;
  if (buildHooks().refreshProjectInfo) buildHooks().refreshProjectInfo();
  if (!IsBuildWindowOpen()) return;
  // Read after the build, so a change of the checkbox during it counts. A single failed target
  // keeps the window open with its log.
  if (qv::GetGadgetState(GADGET_Build_CloseWhenDone) && totals.failed == 0) {
    CloseBuildWindow();
    return;
  }
  qv::HideGadget(GADGET_Build_WorkContainer, true);
  qv::HideGadget(GADGET_Build_DoneContainer, false);
  qv::SetGadgetState(GADGET_Build_Targets, -1);
  qv::SetGadgetState(GADGET_Build_Log, -1);
}

void BuildWindowEvents(int event) {
  CompilerSession& session = compilerSession();
  if (event == qv::SizeWindowEvent) {
    if (win().dialog) win().dialog->ResizeToWindow();
    return;
  }
  if (event == qv::CloseWindowEvent) {
    if (!session.CompilerBusy && !session.BuildInProgress) CloseBuildWindow();
    return;
  }
  if (event != qv::GadgetEvent && event != qv::MenuEvent) return;
  // Menu items and gadgets share their numbers here, so both kinds of event reach the same cases.
  // The log checks the event kind again because a double click exists only for a gadget.
  const int gadget = event == qv::MenuEvent ? qv::EventMenu() : qv::EventGadget();
  switch (gadget) {
    case GADGET_Build_Log:
      if (event == qv::GadgetEvent && qv::EventType() == qv::EventTypeLeftDoubleClick)
        ShowWarningOfRow(qv::GetGadgetState(GADGET_Build_Log));
      break;
    // Just raises a flag in the session; the window stays open, and OpenBuildWindow does its
    // closing steps when BuildTargets returns.
    case GADGET_Build_Abort: session.CompileAbortRequested = true; break;
    case GADGET_Build_Copy: qv::SetClipboardText(LogText()); break;
    case GADGET_Build_Save: SaveLog(); break;
    case GADGET_Build_Close:
      if (!session.CompilerBusy && !session.BuildInProgress) CloseBuildWindow();
      break;
    default: break;
  }
}

void UpdateBuildTargetImages() {
  if (!IsBuildWindowOpen()) return;
  for (int i = 0, n = qv::CountGadgetItems(GADGET_Build_Targets); i < n; ++i) {
    const auto state = qv::GetGadgetItemData(GADGET_Build_Targets, i);
    // The range check guards the index into kStateImages.
    if (state >= 0 && state <= 3) qv::SetGadgetItemImage(GADGET_Build_Targets, i, CompilerTargetImage(kStateImages[state]));
  }
  win().dialog->LanguageUpdate();
  win().dialog->SizeUpdate();
}

bool BuildTargetsFromCommandLine(const QString& projectFile, const QStringList& names, bool quiet, bool readOnly,
                                 const QString& codeFileExtensions, const QString& creator) {
  ConsoleMessages messages;
  std::string bytes;
  std::shared_ptr<XmlElement> root;
  if (ReadProjectBytes(projectFile, bytes)) root = ParseProjectDocument(bytes);
  if (!root) {
    messages.PrintConsole(Language("Project", "TitleShort"));
    messages.PrintConsole(Language("Project", "LoadError"));
    return false;
  }
  if (!CheckProjectVersion(projectFile, *root, messages, true)) return false;
  ReadProject(*root, projectFile, codeFileExtensions, Project, ProjectTargets);
  // Cleared after the project is read, so that EnsureDefaultTarget starts without a pointer from
  // before.
  ProjectDefaultTarget = nullptr;
  static const CompilerDefaults defaults;
  EnsureDefaultTarget(defaults);

  std::vector<CompileTarget*> targets;
  if (names.isEmpty()) {
    for (auto& t : ProjectTargets)
      if (t->Enabled) targets.push_back(t.get());
    if (targets.empty() && ProjectDefaultTarget) targets.push_back(ProjectDefaultTarget);
  } else {
    // Targets are built in project order, not in the order of the names. Each match uses up one
    // name, so what remains in the list had no target; those names are printed and the others are
    // still built.
    QStringList left = names;
    for (auto& t : ProjectTargets)
      if (left.removeOne(t->Name)) targets.push_back(t.get());
    for (const QString& name : left) messages.PrintConsole(CompilerText("TargetNotFound") + ": " + name);
  }
  if (targets.empty()) {
    messages.PrintConsole(CompilerText("NoTargets"));
    return false;
  }
  CompilerSession& session = compilerSession();
  if (!session.WaitCompilerReady(quiet)) return false;
  ConsoleSink sink;
  const BuildTotals totals = BuildTargets(ideCompileRequests(), session, targets, sink, true, quiet);
  std::fflush(stdout);
  // Reached after failed targets too: the result of the build does not decide whether the project
  // is saved.
  if (!readOnly) {
    ProjectWriteContext context;
    context.clock = [] {
      const QDateTime now = QDateTime::currentDateTime();
      // Adds the zone offset to get local wall clock time as seconds: two hours east of UTC, 7200
      // is added.
      return now.toSecsSinceEpoch() + now.offsetFromUtc();
    };
    // getpwuid may return null for a user without an entry; context.user then keeps its initial
    // value.
    if (const passwd* user = getpwuid(getuid()); user && user->pw_name) context.user = QString::fromLocal8Bit(user->pw_name);
    context.host = QSysInfo::machineHostName();
    context.creator = creator;
    SaveProject(Project, ProjectTargets, context, nullptr, &messages, true);
  }
  return totals.failed == 0;
}

}  // namespace tw::ide
