/*
 * Moves the app settings of one compile target between its record and the window's gadgets, and
 * runs the export from there. Opening fills the gadgets from the record. Each later event except
 * resizing first looks the record up again, because it may have gone meanwhile. OK stores and
 * closes; Create stores, checks the shown page, closes the window and only then compiles, reports
 * and, for a web page, runs the post-processing command. One static state object links these steps
 * and keeps the last page for the next opening.
 */
#include "createappwindow.h"

#include "buildtext.h"
#include "compilerui.h"
#include "compiletarget.h"
#include "createapp.h"
#include "dialogwindow.h"
#include "numbers.h"
#include "os/process.h"
#include "project.h"
#include "projecttargets.h"
#include "qv.h"
#include "targetfile.h"
#include "ui_utilities.h"
#include "utilities.h"
#include "windowgeometry.h"

#include <set>

namespace tw::ide {

namespace {

using S = QString CompileTarget::*;
using F = int CompileTarget::*;
// Fill, Store and CreateAppOptionsChanged all loop over these tables, so a row added here is
// shown, saved and compared without further code. A text setting missing here would be lost on OK.
const std::pair<int, S> kStrings[] = {
    {GADGET_WebApp_Name, &CompileTarget::WebAppName},
    {GADGET_WebApp_Icon, &CompileTarget::WebAppIcon},
    {GADGET_WebApp_HtmlFilename, &CompileTarget::HtmlFilename},
    {GADGET_WebApp_JavaScriptFilename, &CompileTarget::JavaScriptFilename},
    {GADGET_WebApp_JavaScriptPath, &CompileTarget::JavaScriptPath},
    {GADGET_WebApp_ResourceDirectory, &CompileTarget::ResourceDirectory},
    {GADGET_WebApp_ExportCommandLine, &CompileTarget::ExportCommandLine},
    {GADGET_WebApp_ExportArguments, &CompileTarget::ExportArguments},
    {GADGET_iOSApp_Name, &CompileTarget::iOSAppName},
    {GADGET_iOSApp_Version, &CompileTarget::iOSAppVersion},
    {GADGET_iOSApp_Icon, &CompileTarget::iOSAppIcon},
    {GADGET_iOSApp_PackageID, &CompileTarget::iOSAppPackageID},
    {GADGET_iOSApp_StartupImage, &CompileTarget::iOSAppStartupImage},
    {GADGET_iOSApp_ResourceDirectory, &CompileTarget::iOSAppResourceDirectory},
    {GADGET_iOSApp_Output, &CompileTarget::iOSAppOutput},
    {GADGET_AndroidApp_Name, &CompileTarget::AndroidAppName},
    {GADGET_AndroidApp_Version, &CompileTarget::AndroidAppVersion},
    {GADGET_AndroidApp_Icon, &CompileTarget::AndroidAppIcon},
    {GADGET_AndroidApp_PackageID, &CompileTarget::AndroidAppPackageID},
    {GADGET_AndroidApp_IAPKey, &CompileTarget::AndroidAppIAPKey},
    {GADGET_AndroidApp_StartupImage, &CompileTarget::AndroidAppStartupImage},
    {GADGET_AndroidApp_ResourceDirectory, &CompileTarget::AndroidAppResourceDirectory},
    {GADGET_AndroidApp_Output, &CompileTarget::AndroidAppOutput},
    {GADGET_AndroidApp_StartupColor, &CompileTarget::AndroidAppStartupColor},
};
// Store writes plain 0 or 1, while Fill ticks the box for any non-zero value. A record holding 2
// therefore comes back as 1 and counts as changed.
const std::pair<int, F> kFlags[] = {
    {GADGET_WebApp_EnableResourceDirectory, &CompileTarget::EnableResourceDirectory},
    {GADGET_WebApp_CopyJavaScriptLibrary, &CompileTarget::CopyJavaScriptLibrary},
    {GADGET_WebApp_EnableDebugger, &CompileTarget::WebAppEnableDebugger},
    {GADGET_iOSApp_FullScreen, &CompileTarget::iOSAppFullScreen},
    {GADGET_iOSApp_EnableResourceDirectory, &CompileTarget::iOSAppEnableResourceDirectory},
    {GADGET_iOSApp_AutoUpload, &CompileTarget::iOSAppAutoUpload},
    {GADGET_iOSApp_EnableDebugger, &CompileTarget::iOSAppEnableDebugger},
    {GADGET_iOSApp_KeepAppDirectory, &CompileTarget::iOSAppKeepAppDirectory},
    {GADGET_AndroidApp_FullScreen, &CompileTarget::AndroidAppFullScreen},
    {GADGET_AndroidApp_EnableResourceDirectory, &CompileTarget::AndroidAppEnableResourceDirectory},
    {GADGET_AndroidApp_EnableDebugger, &CompileTarget::AndroidAppEnableDebugger},
    {GADGET_AndroidApp_AutoUpload, &CompileTarget::AndroidAppAutoUpload},
    {GADGET_AndroidApp_InsecureFileMode, &CompileTarget::AndroidAppInsecureFileMode},
    {GADGET_AndroidApp_KeepAppDirectory, &CompileTarget::AndroidAppKeepAppDirectory},
};
// The fields hold the index of the chosen entry; Fill accepts 0 to 2.
const std::pair<int, F> kCombos[] = {
    {GADGET_iOSApp_Orientation, &CompileTarget::iOSAppOrientation},
    {GADGET_AndroidApp_Orientation, &CompileTarget::AndroidAppOrientation},
};

// The dialog, the target and the swatch belong to an open window and are reset by
// CloseCreateAppWindow. The other fields outlive it: ExportApp still reads projectMode after the
// window has closed, and lastPage serves the next opening.
struct CreateAppState {
  std::unique_ptr<DialogWindow> dialog;
  CompileTarget* target = nullptr;
  QString targetFile;  // to find the record again: a source may close while the window is open
  bool projectMode = false;
  int lastPage = 0;
  QString baseFolder;
  QString shownCommand;  // the post-processing command as the window opened
  // Image handle of the colour button, 0 when there is none. This state owns it and must free it.
  int swatch = 0;
};
CreateAppState& app() {
  static CreateAppState s;
  return s;
}

// Post-processing commands typed or confirmed in this run: they start without asking again.
std::set<QString>& trustedCommands() {
  // Held in memory only, so every start of the program begins with an empty set and asks again.
  static std::set<QString> commands;
  return commands;
}
// The line break keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise give
// the same key. CreatePressed and OpenCreateAppWindow join the texts in the same way for their
// comparison.
QString CommandKey(const CompileTarget& t) { return t.ExportCommandLine + '\n' + t.ExportArguments; }

QString AppText(const char* group, const char* key) { return Language(QLatin1String(group), QLatin1String(key)); }
void Refuse(const QString& text) { ShowMessage(QStringLiteral("Tarnwick"), text, 16); }

bool Checked(int gadget) { return qv::GetGadgetState(gadget) != 0; }
// DisableGadget takes the opposite sense, hence the negation.
void Enable(int gadget, bool on) { qv::DisableGadget(gadget, !on); }

// The record the window edits, when it is still there; its address is only compared.
CompileTarget* LiveTarget() {
  // Returns null once the record can no longer be found, and CreateAppWindowEvents then closes the
  // window without storing. The saved pointer must not be read before one of these comparisons has
  // matched.
  CreateAppState& s = app();
  if (!s.target) return nullptr;
  if (s.projectMode) {
    for (const auto& t : ProjectTargets)
      if (t.get() == s.target) return s.target;
    return nullptr;
  }
  // The source may still be open without being the active one, so the second try asks for it by
  // the file name noted at opening. Each hook may be unset and is tested before its call.
  if (buildHooks().activeSource && buildHooks().activeSource() == s.target) return s.target;
  if (buildHooks().openSource && buildHooks().openSource(s.targetFile) == s.target) return s.target;
  return nullptr;
}

void ShowStartupColor(const QString& text) {
  CreateAppState& s = app();
  // Text not of the form "#RRGGBB" (from a file) shows beside a white swatch.
  const Rgb c = StartupColorOf(text).value_or(Rgb{});
  // Only one swatch image is kept: the previous one goes before its handle is overwritten, so
  // repeated colour choices do not pile up images.
  if (s.swatch) qv::FreeImage(s.swatch);
  s.swatch = qv::CreateImage(qv::Any, 30, 30, 24, int(qv::RGB(c.red, c.green, c.blue)));
  qv::SetGadgetAttribute(GADGET_AndroidApp_SelectStartupColor, qv::AttributeImage, s.swatch);
  // The text is shown as it came, even when it is no valid colour, so Store writes it back
  // unaltered unless the user picks or types another.
  qv::SetGadgetText(GADGET_AndroidApp_StartupColor, text);
}

// Derives the enabled state of dependent gadgets from their check boxes. It reads the gadgets and
// not the record, so it has to run after they are filled and again after a click on one of those
// boxes.
void UpdateCreateAppGadgetStates() {
  Enable(GADGET_WebApp_ResourceDirectory, Checked(GADGET_WebApp_EnableResourceDirectory));
  Enable(GADGET_WebApp_SelectResourceDirectory, Checked(GADGET_WebApp_EnableResourceDirectory));
  Enable(GADGET_iOSApp_ResourceDirectory, Checked(GADGET_iOSApp_EnableResourceDirectory));
  Enable(GADGET_iOSApp_SelectResourceDirectory, Checked(GADGET_iOSApp_EnableResourceDirectory));
  Enable(GADGET_AndroidApp_ResourceDirectory, Checked(GADGET_AndroidApp_EnableResourceDirectory));
  Enable(GADGET_AndroidApp_SelectResourceDirectory, Checked(GADGET_AndroidApp_EnableResourceDirectory));
  const bool debugger = Checked(GADGET_AndroidApp_EnableDebugger);
  Enable(GADGET_AndroidApp_AutoUpload, debugger);
  // Cleared as well as disabled, so that Store writes AndroidAppAutoUpload as 0 whenever the
  // debugger is off.
  if (!debugger) qv::SetGadgetState(GADGET_AndroidApp_AutoUpload, 0);
}

// The dependent states come last because they read the check boxes set by the loops above them.
void Fill(const CompileTarget& t) {
  for (auto [g, field] : kStrings) qv::SetGadgetText(g, t.*field);
  for (auto [g, field] : kFlags) qv::SetGadgetState(g, t.*field ? 1 : 0);
  // An index outside 0 to 2, as a damaged file may hold, shows the first entry.
  for (auto [g, field] : kCombos) qv::SetGadgetState(g, t.*field >= 0 && t.*field <= 2 ? t.*field : 0);
  qv::SetGadgetText(GADGET_AndroidApp_Code, QString::number(t.AndroidAppCode));
  ShowStartupColor(t.AndroidAppStartupColor);
  UpdateCreateAppGadgetStates();
}

// Exact counterpart of Fill, reading the gadgets, so the window must still be open. A combo box
// without a selection (-1) is stored as 0. A version code that is no number becomes 0, which the
// next opening turns into 1.
void Store(CompileTarget& t) {
  for (auto [g, field] : kStrings) t.*field = qv::GetGadgetText(g);
  for (auto [g, field] : kFlags) t.*field = Checked(g) ? 1 : 0;
  for (auto [g, field] : kCombos) t.*field = std::max(0, qv::GetGadgetState(g));
  t.AndroidAppCode = qv::GetGadgetText(GADGET_AndroidApp_Code).toInt();
}

// Stores the gadgets into a copy and compares that with the record, so both sides have passed
// through the same conversions. Only settings this window edits are compared; the record itself
// stays untouched.
bool CreateAppOptionsChanged(const CompileTarget& t) {
  CompileTarget stored = t;
  Store(stored);
  for (auto [g, field] : kStrings)
    if (stored.*field != t.*field) return true;
  for (auto [g, field] : kFlags)
    if (stored.*field != t.*field) return true;
  for (auto [g, field] : kCombos)
    if (stored.*field != t.*field) return true;
  return stored.AndroidAppCode != t.AndroidAppCode;
}

// The comparison has to precede Store: afterwards record and gadgets agree and no change would be
// seen.
void StoreCreateAppOptions(CompileTarget& t) {
  if (CreateAppOptionsChanged(t) && buildHooks().setActiveSourceModified) buildHooks().setActiveSourceModified();
  Store(t);
}

// Does nothing when no dialog is open, so a second call is harmless. Nothing is stored here;
// callers that want to keep the input store it first.
void CloseCreateAppWindow() {
  CreateAppState& s = app();
  if (!s.dialog) return;
  // Read while the panel still exists; -1 for no page becomes 0.
  s.lastPage = std::max(0, qv::GetGadgetState(GADGET_App_Panel));
  CloseDialog(s.dialog, dialogRecords().onClose(dialogRecords().createApp));
  // Freed after the dialog, whose colour button shows this image until then.
  if (s.swatch) qv::FreeImage(s.swatch);
  s.swatch = 0;
  s.target = nullptr;
}

// Where a requester starts: the base folder for an empty field, otherwise the field's path
// resolved from it. This reverses the relative paths that the two select functions write.
QString StartOf(int gadget) {
  const QString current = qv::GetGadgetText(gadget);
  return current.isEmpty() ? app().baseFolder : ResolvePath(app().baseFolder, current);
}

// An empty result means the requester was cancelled, and the field keeps its text. A chosen file
// is written relative to the base folder.
void SelectFileForGadget(int gadget, const QString& title, const QString& pattern) {
  const QString file = qv::OpenFileRequester(title, StartOf(gadget), pattern);
  if (!file.isEmpty()) qv::SetGadgetText(gadget, CreateRelativePath(app().baseFolder, file));
}

void SelectFolderForGadget(int gadget) {
  const QString folder = qv::PathRequester(AppText("App", "SelectResourceDirectory"), StartOf(gadget));
  if (!folder.isEmpty()) qv::SetGadgetText(gadget, CreateRelativePath(app().baseFolder, folder));
}

void AddSuccessLine(const QString& target) {
  if (buildHooks().addErrorLogLine)
    buildHooks().addErrorLogLine(CompilerText("ExportSuccess").replace(QLatin1String("%target%"), target));
}

// The command comes from a settings block or project file: unless typed or confirmed in this
// run it starts only after Yes to a box naming the program and each argument.
void RunPostProcessing(const CompileTarget& t) {
  // Serves twice: a relative program path is looked up from here, and the process gets it as
  // working folder.
  const QString folder = FolderOf(t.FileName);
  const PostCommand command = PostProcessingCommand(t.ExportCommandLine, t.ExportArguments, folder);
  const QString named = CompilerText("ExportCommandLineAsk").replace(QLatin1String("%commandline%"), t.ExportCommandLine);
  if (!trustedCommands().count(CommandKey(t))) {
    // Names the full path that would start, so a bare program name shows which file PATH led to.
    // When nothing was found, the name as written stands in its place.
    QString text = named + "\r\n\r\n" + (command.found.isEmpty() ? command.program : command.found);
    for (const QString& a : command.arguments) text += "\r\n" + a;
    // Any answer but Yes (6) leaves before the key is remembered, so the next export asks again.
    if (ShowMessage(QStringLiteral("Tarnwick"), text, 4 | 32) != 6) return;
    // Remembered before the start is tried: a confirmed command that fails reports its error next
    // time without asking first.
    trustedCommands().insert(CommandKey(t));
  }
  // Stays false both when the program was not found and when it could not be started, so one error
  // message serves both cases.
  bool started = false;
  if (!command.found.isEmpty()) {
    os::ProcessOptions options;
    options.program = command.found.toStdString();
    // Each argument remains an entry of its own, so one containing blanks is not split a second
    // time.
    for (const QString& a : command.arguments) options.arguments.push_back(a.toStdString());
    options.workingDirectory = folder.toStdString();
    started = os::startDetached(options);
  }
  const QString shown = t.ExportCommandLine;
  if (started) {
    if (buildHooks().addErrorLogLine)
      buildHooks().addErrorLogLine(CompilerText("ExportCommandLineSuccess").replace(QLatin1String("%commandline%"), shown));
  } else {
    Refuse(CompilerText("ExportCommandLineError").replace(QLatin1String("%commandline%"), shown));
  }
}

// Clears BuildInProgress before looking at the session, even when the answer is then no. A
// compiler that is not ready or is busy gives a message and false.
bool CompilerUsable() {
  CompilerSession& session = compilerSession();
  session.BuildInProgress = false;
  if (session.CompilerReady && !session.CompilerBusy) return true;
  ShowMessage(QStringLiteral("Tarnwick"), CompilerText("NotReady"), 0);
  return false;
}

// Checks the compiler here, since OpenCreateAppWindow does not. The source path has that check in
// CreateAppForActiveSource, before the window opens.
bool ExportProjectApp(CompileTarget& target) {
  if (!CompilerUsable()) return false;
  const QString output = CreateExecutable(ideCompileRequests(), compilerSession(), target, OwnOutput, true, false);
  // An empty name means the compile failed: the counters, the last output file and the tools after
  // it are all left alone.
  if (output.isEmpty()) return false;
  if (target.EnableCompileCount) target.CompileCount += 1;
  if (target.EnableBuildCount) target.BuildCount += 1;
  if ((target.EnableCompileCount || target.EnableBuildCount) && buildHooks().refreshProjectInfo)
    buildHooks().refreshProjectInfo();
  // Set before the tools run, so that they can already find the new file there.
  compileResults().LastOutputFile = output;
  ideCompileRequests().runToolsForTrigger(7, target);
  return true;
}

// Compiles the source straight to `output`. The tools of trigger 6 run before the compiler window
// opens, and the counters move only after success.
bool ExportSourceApp(CompileTarget& target, const QString& output) {
  CompileRequestHost& host = ideCompileRequests();
  const QString sourcePath = target.FileName;
  compileResults().CompileFile = sourcePath;
  host.runToolsForTrigger(6, target);
  host.openCompilerWindow();
  // A relative page name is the source's neighbour, not the compiler's working folder's.
  const QString resolved = ResolvePath(FolderOf(sourcePath), output);
  if (!CompileTargetToFile(host, compilerSession(), sourcePath, resolved, target, true, false)) return false;
  if (target.EnableCompileCount || target.EnableBuildCount) {
    if (target.EnableCompileCount) target.CompileCount += 1;
    if (target.EnableBuildCount) target.BuildCount += 1;
    // Raised counters live in the record and still have to reach the file. A source other than the
    // active one is handed to markSourceCounted. The active one is saved at once with AutoSave;
    // without AutoSave, or when that save fails, it is marked as modified instead.
    CompileTarget* active = buildHooks().activeSource ? buildHooks().activeSource() : nullptr;
    if (active != &target) {
      if (buildHooks().markSourceCounted) buildHooks().markSourceCounted(target);
    } else if (!(buildPreferences().AutoSave && buildHooks().saveActiveSource && buildHooks().saveActiveSource())) {
      if (buildHooks().setActiveSourceModified) buildHooks().setActiveSourceModified();
    }
  }
  return true;
}

// `output` counts only for a source: a project target is built with OwnOutput and takes no name
// from here. The mode is read after the window closed, so closing must not reset it.
bool ExportApp(CompileTarget& target, const QString& output) {
  return app().projectMode ? ExportProjectApp(target) : ExportSourceApp(target, output);
}

// Stores first, so the input is kept even when the export is refused. A refusal leaves the window
// open for correction; only an export that goes ahead closes it.
void CreatePressed(CompileTarget& t) {
  StoreCreateAppOptions(t);
  const int page = std::max(0, qv::GetGadgetState(GADGET_App_Panel));
  if (page == 1) {
    Refuse(AppText("App", "iOSMacOnly"));
    return;
  }
  if (page == 0) {
    // Set after the settings were stored and compared, so a changed AppKind alone does not mark
    // the source as modified.
    t.AppKind = 0;
    if (t.HtmlFilename.isEmpty()) {
      Refuse(CompilerText("ExportHtmlMissingError"));
      return;
    }
    // Text that differs from what the window opened with was entered here by the user, and
    // RunPostProcessing then starts it without asking. A command left as the file supplied it is
    // still asked about, unless confirmed earlier in this run. The gadgets are read, so this must
    // precede closing.
    if (qv::GetGadgetText(GADGET_WebApp_ExportCommandLine) + '\n' + qv::GetGadgetText(GADGET_WebApp_ExportArguments) !=
        app().shownCommand)
      trustedCommands().insert(CommandKey(t));
    // From here on only the record is used, as the gadgets are gone. Closing drops the window's
    // pointer to the record but not the record.
    CloseCreateAppWindow();
    if (!ExportApp(t, t.HtmlFilename)) return;
    AddSuccessLine(t.HtmlFilename);
    if (!t.ExportCommandLine.isEmpty()) RunPostProcessing(t);
    return;
  }
  t.AppKind = 2;
  if (const auto refused = AndroidExportRefusal(t, buildPreferences().JDK)) {
    Refuse(AppText(refused->group, refused->key));
    // Only this refusal concerns a single field that can be pointed at, so the input focus goes
    // there.
    if (QLatin1String(refused->key) == QLatin1String("InvalidPackageID")) qv::SetActiveGadget(GADGET_AndroidApp_PackageID);
    return;
  }
  CloseCreateAppWindow();
  if (!ExportApp(t, t.AndroidAppOutput)) return;
  AddSuccessLine(t.AndroidAppOutput);
  // Without the debugger a bundle is reported beside the package. Dropping four characters relies
  // on an ending such as ".apk": "game.apk" becomes "game" and then "game.aab".
  if (!t.AndroidAppEnableDebugger) {
    QString bundle = t.AndroidAppOutput;
    bundle.chop(4);
    AddSuccessLine(bundle + ".aab");
  }
}

}  // namespace

// Asks both the state and the window system, so a leftover of just one of them does not count as
// open.
bool IsCreateAppWindowOpen() { return app().dialog && qv::IsWindow(WINDOW_CreateApp); }

// With the window already open this only brings it to the front; the new target is ignored and the
// one being edited stays.
void OpenCreateAppWindow(CompileTarget& target, bool projectMode) {
  CreateAppState& s = app();
  if (IsCreateAppWindowOpen()) {
    qv::SetActiveWindow(WINDOW_CreateApp);
    return;
  }
  const bool projectBase = (buildHooks().projectTabActive && buildHooks().projectTabActive()) ||
                           (buildHooks().activeSourceInProject && buildHooks().activeSourceInProject());
  const CompileTarget* active = buildHooks().activeSource ? buildHooks().activeSource() : nullptr;
  // Relative paths in the fields refer to this folder: the project's when its tab or one of its
  // sources is active, else that of the active source, else none.
  s.baseFolder = projectBase ? Project.ProjectFolder() : active ? FolderOf(active->FileName) : QString();
  // These defaults go into the record before it is shown, so they do not count as a change on OK,
  // and they remain after Cancel.
  if (target.AndroidAppStartupColor.isEmpty()) target.AndroidAppStartupColor = QStringLiteral("#FFFFFF");
  if (target.AndroidAppCode == 0) target.AndroidAppCode = 1;
  s.dialog = OpenDialogWindow(18, WINDOW_Main, dialogRecords().createApp);
  // On failure the target is not set, so no half-open state is left behind.
  if (!s.dialog) return;
  EnsureWindowVisible(WINDOW_CreateApp);
  s.target = &target;
  s.targetFile = target.FileName;
  s.projectMode = projectMode;
  Fill(target);
  // The baseline for CreatePressed, which compares the command fields against it to tell whether
  // the user changed them.
  s.shownCommand = target.ExportCommandLine + '\n' + target.ExportArguments;
  qv::SetGadgetState(GADGET_App_Panel, s.lastPage);
  s.dialog->SizeUpdate();
  qv::HideWindow(WINDOW_CreateApp, false);
  s.dialog->ResizeToWindow();
}

// The compile works from files, so an unnamed source has to be saved under a name first, and
// cancelling that ends the call. This must precede the main file lookup, which resolves its path
// from the source's folder.
void CreateAppForActiveSource() {
  CompileTarget* active = buildHooks().activeSource ? buildHooks().activeSource() : nullptr;
  if (!active || !CompilerUsable()) return;
  if (active->FileName.isEmpty()) {
    if (!buildHooks().saveActiveSourceAs || !buildHooks().saveActiveSourceAs()) return;
  } else if (buildPreferences().AutoSave && buildHooks().saveSourcesBeforeCompile) {
    buildHooks().saveSourcesBeforeCompile();
  }
  CompileTarget* target = active;
  if (active->UseMainFile) {
    const QString path = ResolvePath(FolderOf(active->FileName), active->MainFile);
    // The window then edits the settings of the main file and not those of the active source.
    // Failing to load it ends here with a message.
    target = buildHooks().loadSource ? buildHooks().loadSource(path) : nullptr;
    if (!target) {
      ShowMessage(QStringLiteral("Error"), "Can't load the main file to create the executable: " + path, 16);
      return;
    }
  }
  OpenCreateAppWindow(*target, false);
}

// Resizing is served before the record is looked up, as it needs none. A close request and a
// vanished record end alike: the window goes and the input is dropped.
void CreateAppWindowEvents(int event) {
  CreateAppState& s = app();
  if (!s.dialog) return;
  if (event == qv::SizeWindowEvent) {
    s.dialog->ResizeToWindow();
    return;
  }
  CompileTarget* t = LiveTarget();
  if (event == qv::CloseWindowEvent || !t) {
    CloseCreateAppWindow();
    return;
  }
  if (event != qv::GadgetEvent && event != qv::MenuEvent) return;
  // Menu items and gadgets share one set of numbers, so a keyboard shortcut reaches the same case
  // as its button.
  const int gadget = event == qv::MenuEvent ? qv::EventMenu() : qv::EventGadget();
  const QString png = QStringLiteral("PNG images|*.png");
  switch (gadget) {
    case GADGET_App_Cancel: CloseCreateAppWindow(); break;
    case GADGET_App_OK:
      // Storing reads the gadgets and therefore comes before closing.
      StoreCreateAppOptions(*t);
      CloseCreateAppWindow();
      break;
    case GADGET_App_Create: CreatePressed(*t); break;
    case GADGET_WebApp_SelectIcon: SelectFileForGadget(GADGET_WebApp_Icon, AppText("App", "SelectIcon"), png); break;
    case GADGET_AndroidApp_SelectIcon: SelectFileForGadget(GADGET_AndroidApp_Icon, AppText("App", "SelectIcon"), png); break;
    case GADGET_iOSApp_SelectIcon: SelectFileForGadget(GADGET_iOSApp_Icon, AppText("App", "SelectIcon"), png); break;
    case GADGET_WebApp_SelectHtmlFilename:
      SelectFileForGadget(GADGET_WebApp_HtmlFilename, AppText("WebApp", "SelectHtmlFile"), QStringLiteral("HTML files|*.html"));
      break;
    case GADGET_AndroidApp_SelectStartupImage:
      SelectFileForGadget(GADGET_AndroidApp_StartupImage, AppText("App", "SelectStartupImage"), png);
      break;
    case GADGET_iOSApp_SelectStartupImage:
      SelectFileForGadget(GADGET_iOSApp_StartupImage, AppText("App", "SelectStartupImage"), png);
      break;
    case GADGET_AndroidApp_SelectOutput:
      SelectFileForGadget(GADGET_AndroidApp_Output, AppText("Android", "SelectOutput"), QStringLiteral("APK files|*.apk"));
      break;
    case GADGET_iOSApp_SelectOutput:
      SelectFileForGadget(GADGET_iOSApp_Output, AppText("iOS", "SelectOutput"), QStringLiteral("IPA files|*.ipa"));
      break;
    case GADGET_WebApp_SelectResourceDirectory: SelectFolderForGadget(GADGET_WebApp_ResourceDirectory); break;
    case GADGET_AndroidApp_SelectResourceDirectory: SelectFolderForGadget(GADGET_AndroidApp_ResourceDirectory); break;
    case GADGET_iOSApp_SelectResourceDirectory: SelectFolderForGadget(GADGET_iOSApp_ResourceDirectory); break;
    // Each of these boxes governs other gadgets; the remaining boxes need no action until the
    // settings are stored.
    case GADGET_WebApp_EnableResourceDirectory:
    case GADGET_AndroidApp_EnableResourceDirectory:
    case GADGET_AndroidApp_EnableDebugger:
    case GADGET_iOSApp_EnableResourceDirectory: UpdateCreateAppGadgetStates(); break;
    case GADGET_AndroidApp_SelectStartupColor: {
      const Rgb now = StartupColorOf(qv::GetGadgetText(GADGET_AndroidApp_StartupColor)).value_or(Rgb{});
      const int chosen = qv::ColorRequester(int(qv::RGB(now.red, now.green, now.blue)));
      // The colour number holds red in its lowest byte and blue in the third: 0x3366CC splits into
      // red CC, green 66, blue 33 and gives "#CC6633". A negative number means no choice, and the
      // old colour stays.
      if (chosen >= 0) ShowStartupColor(StartupColorText(chosen & 255, (chosen >> 8) & 255, (chosen >> 16) & 255));
      break;
    }
    case GADGET_iOSApp_CheckInstall:
      // No Terminal.app here: Yes names the platform and starts nothing.
      if (ShowMessage(QStringLiteral("Tarnwick"), AppText("iOSApp", "DoCheckInstall"), 4 | 64) == 6)
        Refuse(AppText("App", "iOSMacOnly"));
      break;
    default: break;
  }
}

}  // namespace tw::ide
