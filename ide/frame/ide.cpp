/*
 * Carries the development environment from process start to exit: it reads the command line and
 * the preferences, builds the main window and joins the subsystems in `services` through callbacks
 * and global hook tables. Settings go from the preference file into `prefs`, from there into the
 * subsystems' own copies, and back to the file on saving. Events leave WaitWindowEvent and reach
 * their handlers through MainWindowEvents or WindowEvents. The compiler service and the run-once
 * channel exist from the constructor on, but main_, services.files and services.preferences come
 * only with CreateMainGui. The application object is made on demand, because a console build
 * shares these steps.
 */
#include "ide.h"

#include <QFileInfo>

#include "aboutwindow.h"
#include "aftercompile.h"
#include "autocomplete.h"
#include "buildinfo.h"
#include "buildwindow.h"
#include "catalog.h"
#include "compilerlists.h"
#include "compilerprocess.h"
#include "compilerui.h"
#include "crashreport.h"
#include "debuggerui.h"
#include "libraryviewer.h"
#include "editorservices.h"
#include "environment.h"
#include "errorlog.h"
#include "editorhooks.h"
#include "findwindow.h"
#include "formdesigner.h"
#include "gridview.h"
#include "imagemanagerhost.h"
#include "keywords.h"
#include "operations.h"
#include "sourcescan.h"
#include "numbers.h"
#include "os/files.h"
#include "preferencepages.h"
#include "themes.h"
#include "preferenceswindow.h"
#include "indentation.h"
#include "styles.h"
#include "programhost.h"
#include "sourcehooks.h"
#include "filepatterns.h"
#include "sourceservice.h"
#include "os/paths.h"
#include "os/process.h"
#include "os/system.h"
#include "qv.h"
#include "scintilla.h"
#include "tabbardraw.h"
#include "stephost.h"
#include "teststeps.h"
#include "toolpagehost.h"
#include "themeimages.h"
#include "ui_utilities.h"
#include "utilities.h"
#include "weblink.h"
#include "windowsteps.h"
#include "webview.h"
#include "toolspanel.h"
#include "toolsregistry.h"
#include "webviewtool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QTimer>
#include <QFontDatabase>
#include <QPalette>
#include <QImage>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace tw::ide {

namespace {

// The data of the project information tab's item in the tab bar.
constexpr int kInfoTabMark = 1;

// The pipe that carries a signal from the handler to the GUI thread: [0] is read, [1] is written.
// A value of -1 means it was not made, and CatchSessionEnd and ensureApplication both test [0] for
// that.
int gEndPipe[2] = {-1, -1};

// The frame's own commands that the main window reaches through its services.
class FrameCommands : public LaterFrameService {
 public:
  // The object sits in services.frame of the same TarnwickIde it refers to, so a plain reference
  // is enough.
  explicit FrameCommands(TarnwickIde& ide) : ide_(ide) {}
  void CheckForUpdatesNow() override {
    // The update check may not exist yet, and the command then does nothing.
    if (UpdateCheck* u = ide_.updateCheck()) u->CheckForUpdatesNow();
  }
  void CheckUpdateResult() override {
    if (UpdateCheck* u = ide_.updateCheck()) u->CheckUpdateResult();
  }
  void OpenAboutWindow() override {
    // The qualification is needed: inside the class the bare name finds this member, which takes
    // no arguments, and hides the free function.
    tw::ide::OpenAboutWindow(ide_.defaultCompilerVersionText(), ide_.prefs.MemorizeWindow != 0);
  }

 private:
  TarnwickIde& ide_;
};

// volatile sig_atomic_t is the type a signal handler may write portably. Nothing here sets it back
// to 0, so code that was busy when the signal came can still test it later, as WaitWindowEvent and
// WarnCrashedSessions do.
volatile std::sig_atomic_t gSessionEnd = 0;

// The session's end (log-off, system shutdown) arrives as SIGTERM or SIGHUP; the handler only
// marks it and wakes the GUI thread, whose main loop shuts down in order.
void onSessionEnd(int) {
  // The flag is set before the byte is written, so whoever the byte wakes already finds it set.
  gSessionEnd = 1;
  const char byte = 1;
  // write() may be called in a signal handler, while Qt and stdio may not. The result is ignored
  // on purpose: a full pipe refuses the byte, but the bytes it already holds wake the reader just
  // as well.
  [[maybe_unused]] ssize_t n = ::write(gEndPipe[1], &byte, 1);
}

}  // namespace

// From the first moment of start-up, so that an early signal is a session end, not a kill.
void CatchSessionEnd() {
  // A second call returns at once because the read end is open. If the pipe can't be made, no
  // handler is installed and the signals keep their default action. O_CLOEXEC keeps started tools
  // from inheriting the ends; O_NONBLOCK keeps the handler from blocking on a full pipe and lets
  // the reader's loop end on an empty one.
  if (gEndPipe[0] >= 0 || pipe2(gEndPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = onSessionEnd;
  sigemptyset(&sa.sa_mask);
  // System calls that can be restarted go on after the signal and don't fail with EINTR; the
  // wake-up comes through the pipe, not through an interrupted call.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

// Sets up what needs neither a display nor the preference file. The callbacks below capture this
// and read prefs, main_ and mainLoopRunning_ when they are called, so they see values loaded
// later; the object must therefore stay at one address.
TarnwickIde::TarnwickIde(int argc, char** argv) : argc_(argc), argv_(argv) {
  CatchSessionEnd();
  programPath = QString::fromStdString(os::executablePath());
  compilerVersionText = kDefaultCompilerVersionText;
  traceSteps_ = os::getEnv("TW_TRACE_STARTUP").value_or("") == "1";
  services.editor = std::make_unique<SourceEditorService>();
  services.tools = std::make_unique<ToolsPanel>(toolsRegistry(), prefs);
  services.debugger = std::make_unique<IdeDebuggerService>();
  auto compiler = std::make_unique<IdeCompilerService>(services);
  // run_ keeps the concrete type for Configure() and Servers(). services.compiler owns the object,
  // so replacing that pointer would leave run_ dangling.
  run_ = compiler.get();
  services.compiler = std::move(compiler);
  RunOnceHost host;
  host.programPath = programPath;
  host.runOnce = [this] { return prefs.RunOnce != 0; };
  // Files from another instance can be opened only while the main loop runs and the window exists.
  // The first WaitWindowEvent sets mainLoopRunning_ and then calls Resume() on the channel.
  host.canOpen = [this] { return mainLoopRunning_ && qv::IsWindow(WINDOW_Main); };
  host.openFiles = [this](const RunOnceRecord& record) {
    for (const QString& file : record.files) {
      if (file.isEmpty()) continue;
      trace("LoadSourceFile " + file);
      LoadSourceFile(file);
      FlushEvents();
    }
    // Done once after the loop, so the line applies to the source that is active after the last
    // file, not to each file. A start line of 0 or less means that no jump is wanted.
    if (record.startLine > 0 && record.startLine < GetLineCount()) GoToLine(record.startLine, -5);
    BringWindowToFront(WINDOW_Main);
  };
  host.logLines = [](const QStringList& lines) { DeliverRunOnceLogLines(lines); };
  runOnce_ = std::make_unique<RunOnceChannel>(std::move(host));
  // The calls into subsystems that are not built yet show in the trace beside the steps.
  if (traceSteps_)
    serviceLog().sink = [](const QString& line) { std::fprintf(stderr, "service %s\n", line.toUtf8().constData()); };
}

TarnwickIde::~TarnwickIde() {
  // The three hooks below and the session handler are set by ensureApplication, so without it
  // there is nothing to undo here.
  if (!applicationReady_) return;
  // The hooks and the session handler outlive this object in a process that makes another.
  frameHooks().closeSplashScreen = nullptr;
  frameHooks().dispatchEvent = nullptr;
  frameHooks().handlePendingEditorClick = nullptr;
  // The handler is a lambda and can't be named for a disconnect, so every connection to this
  // signal of the application is removed. qApp is null if the application object went first.
  if (qApp) QObject::disconnect(qApp, &QGuiApplication::commitDataRequest, nullptr, nullptr);
}

void TarnwickIde::trace(const QString& step) {
  // Tracing is on when TW_TRACE_STARTUP is 1. Each splitter prints as position/extent: "log
  // 500/620" is a splitter at 500 in a gadget 620 high. Before main_ exists only the step's name
  // is printed.
  if (!traceSteps_) return;
  if (main_)
    std::fprintf(stderr, "step %s  window %dx%d  log %d/%d  tools %d/%d\n", step.toUtf8().constData(),
                 qv::WindowWidth(WINDOW_Main), qv::WindowHeight(WINDOW_Main), qv::GetGadgetState(GADGET_LogSplitter),
                 qv::GadgetHeight(GADGET_LogSplitter), qv::GetGadgetState(GADGET_ToolsSplitter),
                 qv::GadgetWidth(GADGET_ToolsSplitter));
  else
    std::fprintf(stderr, "step %s\n", step.toUtf8().constData());
}

// May be called any number of times; the first call does the work. Each step that needs a window
// or a message box calls it first, so the application comes into being at the first real need.
void TarnwickIde::ensureApplication() {
  if (applicationReady_) return;
  // Without a display Qt would abort in its set-up; say why and fail instead.
  if (!os::getEnv("QT_QPA_PLATFORM") && os::getEnv("DISPLAY").value_or("").empty() &&
      os::getEnv("WAYLAND_DISPLAY").value_or("").empty()) {
    // Reached when no Qt platform is named and neither display variable has a value; an empty
    // DISPLAY counts as none. Any setting of QT_QPA_PLATFORM skips the test, for example
    // offscreen, which needs no display.
    std::fprintf(stderr, "Tarnwick: Critical Error! Can't create GUI! (no display)\n");
    std::exit(1);
  }
  qv::PrepareWebView();
  qv::InitApplication(argc_, argv_);
  // FlushEvents, IsWindowOpen, endSession, SavePreferences and the destructor test this flag
  // before they touch the window layer, which is what lets them run in a console build.
  applicationReady_ = true;
  frameHooks().closeSplashScreen = [this] { CloseSplashScreen(); };
  frameHooks().dispatchEvent = [this](int event) { DispatchEvent(*this, event); };
  frameHooks().handlePendingEditorClick = [this] { HandlePendingEditorClick(); };
  frameHooks().setupReadOnlyEditor = SetupReadOnlyEditor;
  // The desktop session asks before it ends: modified sources may refuse the logout.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [this](QSessionManager& manager) {
    // CheckSourcesBeforeQuit may put a question to the user, which the session manager has to
    // permit first. Without that permission the sources are not asked about and the logout isn't
    // refused.
    if (manager.allowsInteraction() && !services.files->CheckSourcesBeforeQuit()) manager.cancel();
  });
  if (gEndPipe[0] >= 0) {
    // The notifier turns the handler's byte into an ordinary event, so endSession runs on the GUI
    // thread outside signal context, where Qt calls are allowed. It is a child of qApp and goes
    // with it.
    auto* notifier = new QSocketNotifier(gEndPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [this] {
      char byte;
      // Several signals leave several bytes, and the notifier fires again as long as one is
      // unread. The loop ends when the non-blocking read finds the pipe empty and returns -1.
      while (::read(gEndPipe[0], &byte, 1) > 0) {
      }
      endSession();
    });
  }
  // A console build does not offer itself as the running instance that takes over files.
  if (!commandLine.buildMode) runOnce_->Listen();
}

void TarnwickIde::RegisterWindowAndGadgetNames() { tw::ide::RegisterWindowAndGadgetNames(); }

void TarnwickIde::SetupTabBarSettings() {
  // The system colours are read when the window layer is up (CreateMainGui); the lengths are
  // for a 96-DPI screen.
  tabBarSettings().scale(1.0);
}

void TarnwickIde::StartTabRepeatThread() { tw::ide::StartTabRepeatThread(); }

void TarnwickIde::StopWorkerThreads() {
  StopTabRepeatThread();
  // update_ is made in CreateMainGui, so it is null in a run that never got that far.
  if (update_) update_->Stop();
}

void TarnwickIde::InstallCrashReport() { tw::ide::InstallCrashReport({programPath.toStdString(), false}); }

void TarnwickIde::RegisterTools() {
  registeredTools = RegisteredToolTable();
  SetToolFunctions("ProjectPanel", ProjectPanelFunctions());
  toolsRegistry().RegisterTools();
}

void TarnwickIde::FillBlockKeywordTable() { blockKeywords = BlockKeywordTable(); }

void TarnwickIde::LoadActionTable() {
  actions = ActionTable();
  // Image 180 is a toolbar space, 181 an icon that could not be found: a small red cross.
  qv::CreateImage(180, 16, 16, 32, 0);
  qv::CreateImage(181, 16, 16, 32, 0);
  if (QImage* missing = qv::imageObject(181)) {
    missing->fill(Qt::transparent);
    // Draws both diagonals from row 3 to row 12: the first pass sets (3,3) and (12,3), the last
    // (12,12) and (3,12), which leaves a margin of 3 pixels on each side of the 16. The colour is
    // ARGB with full alpha.
    for (int i = 3; i < 13; ++i) {
      missing->setPixel(i, i, 0xFFC00000);
      missing->setPixel(15 - i, i, 0xFFC00000);
    }
  }
  if (QImage* space = qv::imageObject(180)) space->fill(Qt::transparent);
}

// Also called later by the preference pages through pages.loadThemeImages, so it has to stay
// repeatable. The current theme comes last, after the frame's images and those the tools name.
void TarnwickIde::LoadThemeImages() {
  ensureApplication();
  tw::ide::LoadThemeImages();
  tw::ide::LoadThemeImages(ToolImageNames());
  LoadCurrentTheme(prefs.CurrentTheme, environment().installationFolder);
}

// Fills commandLine and copies into state what the start-up sequence reads there. Help and version
// requests end the process here with status 0, before any preference is read or window opened.
void TarnwickIde::ParseCommandLine() {
  QStringList arguments;
  for (int i = 1; i < argc_; ++i) arguments << QString::fromLocal8Bit(argv_[i]);
  CommandLineContext context;
  context.currentDirectory = QString::fromStdString(os::currentDirectory());
  context.programFolder = QString::fromStdString(os::pathPart(programPath.toStdString()));
  // Handed over as a function, so the folder is worked out only if the parser asks for it.
  context.configurationFolder = [] { return ConfigurationFolder(); };
  // Faults for tests can be requested on the command line only when TW_TEST_FAULTS is 1.
  context.testFaultsAllowed = os::getEnv("TW_TEST_FAULTS").value_or("") == "1";
  commandLine = tw::ide::ParseCommandLine(arguments, context);
  if (commandLine.action == CommandLine::Action::Help) {
    for (const QString& line : UsageLines()) std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
    std::exit(0);
  }
  if (commandLine.action == CommandLine::Action::Version) {
    std::printf("%s\n", VersionLine().toUtf8().constData());
    std::fflush(stdout);
    std::exit(0);
  }
  SetCrashBuildMode(commandLine.buildMode);
  if (commandLine.buildMode) {
    // A console build has no session to end: a signal ends it as it ends any tool.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    // A signal that came since CatchSessionEnd was merely recorded. The default actions are
    // restored first and the flag is read afterwards, so a signal arriving in between ends the
    // process itself and none is lost. SIGTERM is raised whichever of the two had come.
    if (gSessionEnd) std::raise(SIGTERM);
  }
  state.buildMode = commandLine.buildMode;
  state.startLine = commandLine.startLine;
  state.filesToOpen = commandLine.filesToOpen;
  if (!commandLine.testFault.isEmpty()) InjectFault(commandLine.testFault.toStdString());
}

void TarnwickIde::PrepareEnvironment() { tw::ide::PrepareEnvironment(commandLine, programPath); }

// The subsystems' copies of the settings, from the record: at start-up and after every Apply.
void TarnwickIde::FillSubsystemSettings() {
  EditorSettings& editor = editorSettings();
  editor.EnableLineNumbers = prefs.EnableLineNumbers;
  editor.ShowWhiteSpace = prefs.ShowWhiteSpace;
  editor.ShowIndentGuides = prefs.ShowIndentGuides;
  editor.TabLength = prefs.TabLength;
  editor.RealTab = prefs.RealTab;
  editor.ExtraWordChars = prefs.ExtraWordChars;
  editor.EditorFontName = prefs.EditorFontName;
  editor.EditorFontSize = prefs.EditorFontSize;
  // Translates the preference's font bits into the editor's own: bold becomes 1, italic 2, so bold
  // italic gives 3 and any other style bit is dropped.
  editor.EditorFontStyle = (prefs.EditorFontStyle & kFontBold ? 1 : 0) | (prefs.EditorFontStyle & kFontItalic ? 2 : 0);
  editor.EnableCaseCorrection = prefs.EnableCaseCorrection;
  editor.EnableKeywordBolding = prefs.EnableKeywordBolding;
  editor.EnableAccessibility = prefs.EnableAccessibility;
  editor.IndentMode = prefs.IndentMode;
  editor.EnableFolding = prefs.EnableFolding;
  editor.StartWords = prefs.StartWords;
  editor.EndWords = prefs.EndWords;
  editor.CustomKeywordFile = prefs.CustomKeywordFile;
  editor.CustomKeywords = prefs.CustomKeywords;
  editor.FindNoComments = prefs.FindNoComments;
  editor.FindNoStrings = prefs.FindNoStrings;
  editor.AddBrackets = prefs.AddBrackets;
  editor.AddSpaces = prefs.AddSpaces;
  editor.AddEndKeywords = prefs.AddEndKeywords;
  editor.AutoCompleteWidth = prefs.AutoCompleteWidth;
  editor.AutoCompleteHeight = prefs.AutoCompleteHeight;
  editor.AutoPopup = prefs.AutoPopup;
  editor.AutoPopupLength = prefs.AutoPopupLength;
  editor.CompleteStructures = prefs.CompleteStructures;
  editor.CompleteModules = prefs.CompleteModules;
  editor.ProjectItems = prefs.AutoCompleteProjectItems;
  editor.AllFileItems = prefs.AutoCompleteAllFileItems;
  {
    // The position here is the index in ItemKinds: variables are 0, arrays 1, and so on up to
    // labels at 12. A new kind needs the 13 raised and room in ItemKinds, since std::copy checks
    // no bounds there.
    const int kinds[13] = {prefs.AutoCompleteVariable, prefs.AutoCompleteArray, prefs.AutoCompleteList, prefs.AutoCompleteMap,
                           prefs.AutoCompleteProcedure, prefs.AutoCompleteMacro, prefs.AutoCompleteImport,
                           prefs.AutoCompleteConstant, prefs.AutoCompleteModule, prefs.AutoCompletePrototype,
                           prefs.AutoCompleteStructure, prefs.AutoCompleteInterface, prefs.AutoCompleteLabel};
    std::copy(std::begin(kinds), std::end(kinds), std::begin(editor.ItemKinds));
  }
  editor.QVKeywords = prefs.QVKeywords;
  editor.ASMKeywords = prefs.ASMKeywords;
  editor.QVFunctions = prefs.QVFunctions;
  editor.APIFunctions = prefs.APIFunctions;
  editor.QVConstants = prefs.QVConstants;
  editor.QVStructures = prefs.QVStructures;
  editor.QVInterfaces = prefs.QVInterfaces;
  colorTable() = prefs.Colors;  // what the editor draws from
  // This assigns the whole record, so it must stay ahead of the single members set below, which it
  // would otherwise reset. The pointers lead into prefs itself and stay valid when prefs gets new
  // values.
  dialogRecords() = {&prefs.FindWindow, &prefs.AboutWindow, prefs.MemorizeWindow};
  dialogRecords().grep = &prefs.GrepWindow;
  dialogRecords().grepOutput = &prefs.GrepOutputWindow;
  dialogRecords().build = &prefs.BuildWindow;
  dialogRecords().compilerOptions = &prefs.CompilerOptionsWindow;
  dialogRecords().projectCompilerOptions = &prefs.ProjectCompilerOptionsWindow;
  dialogRecords().createApp = &prefs.CreateAppWindow;
  std::vector<IssueDefinition>& issues = issueDefinitions();
  // The old definitions are released while the list still holds them, because the assignment below
  // overwrites it. Preparation follows the assignment and so works on this copy, not on
  // prefs.Issues.
  FreeIssueExpressions(issues);
  issues = prefs.Issues;
  PrepareIssueDefinitions(issues);
  // Both tables are built from the editor settings, so the keyword fields copied above have to be
  // in place first.
  BuildCustomKeywordTable(editorSettings());
  BuildFoldingKeywordTables(editorSettings());
  editor.EnableBraceMatch = prefs.EnableBraceMatch;
  editor.EnableKeywordMatch = prefs.EnableKeywordMatch;
  editor.UseTabIndentForSplittedLines = prefs.UseTabIndentForSplittedLines;
  editor.BackspaceUnindent = prefs.BackspaceUnindent;
  CopyToFileSettings(prefs, fileSettings);
  afterCompileSettings().MemorizeWindow = prefs.MemorizeWindow;
  errorLogSettings().LogTimeStamp = prefs.LogTimeStamp;
  errorLogSettings().AlwaysHideLog = prefs.AlwaysHideLog;
  frameHooks().webBrowser = prefs.WebBrowser;
  compilerSession().ExtraCompilers = prefs.ExtraCompilers;
  compilerSession().jdk = prefs.JDK;
}

// Runs when the preferences window reports its changes as applied; prefs then holds the new values
// already. They go first into derived tables and subsystem copies, then into the menus, the open
// editors, the panel and the file, and the compiler restarts last.
void TarnwickIde::ApplyPreferencesEffects() {
  // Paired with UnlockWindowUpdates near the end. A return added in between would leave the main
  // window locked.
  LockWindowUpdates(WINDOW_Main);
  prefs.ProcedureBackground = ApplyColorTable(prefs.Colors);
  // Highest key first; compilers with equal keys keep the order they had. This runs before
  // FillSubsystemSettings, which copies the list into the compiler session.
  std::stable_sort(prefs.ExtraCompilers.begin(), prefs.ExtraCompilers.end(),
                   [](const CompilerInfo& a, const CompilerInfo& b) { return ExtraCompilerSortKey(a) > ExtraCompilerSortKey(b); });
  indentKeywords() = prefs.IndentKeywords;
  BuildIndentKeywordIndex();
  FillSubsystemSettings();
  state.runOnce = prefs.RunOnce != 0;
  state.autoHide = prefs.AutoHide != 0;
  state.memorizeWindow = prefs.MemorizeWindow != 0;
  UpdateFileMonitorTimer();
  // Comes before the menus, the title and the panel are rebuilt below, so that they take their
  // texts from the new language.
  LoadLanguage();
  services.editor->LoadEditorFont();
  {
    // The panel takes the new order at its rebuild below, which first ends the tools it has
    // now; the tools' window places stay as the panel holds them.
    Preferences live = prefs;
    // The registry writes into a copy, and only ToolWindows is taken back from it. Passing prefs
    // itself would let anything else the registry writes go over the values the user has just
    // applied.
    toolsRegistry().GivePreferences(live);
    prefs.ToolWindows = live.ToolWindows;
    toolsRegistry().ConfigurePanelTools(prefs.ActiveTools);
    SetToolsPanelStyle(prefs);
    toolsRegistry().PreferenceApply();
  }
  // The debugger windows' shortcuts and texts follow the new table and catalog.
  services.debugger->AfterPreferencesChange([this] {
    // The debugger service may call this before a main window object exists.
    if (!main_) return;
    main_->ApplyFilesPanelOptions();
    main_->RebuildMenusAndShortcuts();
    // The toolbar follows the layout and the theme's images.
    main_->FreeToolbarImages();
    main_->CreateToolbar();
    main_->ResizeMainWindow();
  });
  // The viewer belongs to the concrete service and isn't reachable through the interface pointer,
  // hence the cast; with another implementation this step is skipped.
  if (auto* files = dynamic_cast<SourceFilesService*>(services.files.get())) files->viewer.SetupFileViewerWindow();
  // Every open source takes the new styles, tabs and word characters.
  SourceFile* active = ActiveSource;
  for (const auto& source : OpenSources) {
    // The project information entry and sources without an editor gadget have nothing to restyle.
    if (source.get() == ProjectInfoSource || !source->EditorGadget) continue;
    // The global is pointed at each source in turn so that code which looks at ActiveSource acts
    // on the one being styled. The user's own active source is put back after the loop, so the
    // loop must not be left by a return.
    ActiveSource = source.get();
    ApplySourceStyles(*source);
    ApplyEditorBackground(source->EditorGadget);
    ScintillaEditor e(source->EditorGadget);
    e.SetBackspaceUnindents(prefs.BackspaceUnindent != 0);
  }
  ActiveSource = active;
  if (main_) {
    main_->projectName = Project.ProjectOpen ? Project.ProjectName : QString();
    main_->UpdateMainWindowTitle();
    main_->UpdateMenuStates();
  }
  UpdateRunOnceMutex();
  if (run_) {
    WebServerSettings servers;
    servers.installationFolder = environment().installationFolder;
    servers.webServerPort = prefs.WebServerPort;
    run_->Configure(servers);
  }
  services.formDesigner->ApplyFormSkinMetrics();
  services.tools->RebuildToolsPanel();
  services.files->UpdateProjectWindows();
  // Saved after the panel's rebuild, because SavePreferences collects the tool registry's state
  // into prefs before it writes.
  SavePreferences();
  UnlockWindowUpdates(true);
  services.compiler->RestartCompiler(0);
}

// Needs the parsed command line and the prepared environment, whose paths it reads. The raw file
// stays in prefsFile, since some subsystems and later SavePreferences look up single keys there,
// while prefs holds the typed record.
void TarnwickIde::LoadPreferences() {
  prefsFile.load(commandLine.preferencesFile);
  PreferencesEnvironment& env = prefsEnvironment;
  env.installationFolder = environment().installationFolder;
  env.sourceDirectory = commandLine.sourceDirectory;
  env.sourceDirectoryGiven = commandLine.sourceDirectoryGiven;
  if (qApp) {
    // The system's selection colours, as the desktop's palette gives them.
    const auto bgr = [](const QColor& c) { return c.red() + 256 * c.green() + 65536 * c.blue(); };
    // Colours are packed with red in the lowest byte: pure red is 255, pure blue 65536 * 255 =
    // 16711680. Without an application there is no palette to ask, and env.system is left as it
    // was.
    env.system = {bgr(QGuiApplication::palette().color(QPalette::Highlight)),
                  bgr(QGuiApplication::palette().color(QPalette::HighlightedText))};
  }
  // Fontconfig's name for the fixed-width family, until a display is open to ask.
  env.fixedFontFamily = qApp ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family() : QStringLiteral("Monospace");
  env.tools = RegisteredPanelTools();
  env.preferenceLoad = [](int tool, const PreferenceFile& file) { toolsRegistry().PreferenceLoad(tool, file); };
  env.preferenceSave = [](int tool, PreferenceFile& file) { toolsRegistry().PreferenceSave(tool, file); };
  env.fingerprint = [](const QString& path) { return FileFingerprint(path); };
  env.queryCompilerVersion = [](const QString& path, CompilerInfo& info) { return QueryCompilerVersion(path, info); };
  tw::ide::LoadPreferences(prefsFile, prefs, env);
  SetBuildPreferences(&prefs);
  // The second argument is true when the file names no ActiveTools: the missing key yields the
  // default -1, which is below 0. A stored count of 0 gives false, so an emptied panel is told
  // apart from a file without the key.
  toolsRegistry().TakePreferences(prefs, prefsFile.intValue("ToolsPanel", "ActiveTools", -1) < 0);
  // The size as loaded is kept aside so that StoreMainWindowGeometry can put it back when the
  // window's size is not to be remembered.
  loadedWidth = prefs.Width;
  loadedHeight = prefs.Height;
  state.runOnce = prefs.RunOnce != 0;
  state.noSplashScreen = prefs.NoSplashScreen != 0;
  state.isWindowMaximized = prefs.IsWindowMaximized != 0;
  state.autoReload = prefs.AutoReload != 0;
  state.defaultProject = prefs.DefaultProject;
  state.openedProject = prefs.OpenedProject;
  state.filesToReopen = prefs.OpenedFiles;
  state.autoHide = prefs.AutoHide != 0;
  state.memorizeWindow = prefs.MemorizeWindow != 0;
  // The neighbours read a few keys of the file as read; the record's values go over them.
  SetDebuggerPreferences(&prefs);
  InstallAfterCompile(prefsFile, services);
  {
    // The structure viewer's names come from the lists the ready compiler gave.
    BuildHooks& h = buildHooks();
    // The hook in place so far is captured by value before the assignment and still runs first, so
    // this adds to it and replaces nothing. An empty earlier hook is allowed.
    h.compilerReadyRefresh = [refresh = h.compilerReadyRefresh] {
      if (refresh) refresh();
      StructureViewerShowList();
    };
  }
  FillSubsystemSettings();
  SharedZoom = 0;
  // For now this is the built-in text; StartCompiler replaces it once the compiler has reported
  // its own version.
  fileSettings.versionText = compilerVersionText;
  fileSettings.buildMode = commandLine.buildMode;
  fileSettings.quiet = commandLine.quiet;
}

// Returns true when this process should end, with state.handOverExitCode set: 0 if the running
// instance took the files, 1 if it gave no answer. Returns false when this is the first instance
// and start-up goes on.
bool TarnwickIde::HandOverToRunningInstance(int startLine) {
  switch (runOnce_->HandOverToRunningInstance(startLine, state.filesToOpen)) {
    case HandOverResult::FirstInstance: return false;
    case HandOverResult::HandedOver: state.handOverExitCode = 0; return true;
    case HandOverResult::NoAnswer: break;
  }
  // A running IDE that does not answer (stopped, hung) must not swallow the files silently.
  const QString text = "Another Tarnwick is running here but did not answer within 10 seconds; "
                       "the files were not opened.";
  std::fprintf(stderr, "Tarnwick: %s\n", text.toUtf8().constData());
  // The line on stderr is printed in any case; the message box needs a display. The test comes
  // first because ensureApplication would end the process if it found none.
  if (os::getEnv("QT_QPA_PLATFORM") || os::getEnv("DISPLAY")) {
    ensureApplication();
    // A test answers the message through its step file.
    loadTestSteps();
    runStepsNow();
    tw::ide::ShowMessage("Tarnwick", text, 16);
  }
  state.handOverExitCode = 1;
  return true;
}

bool TarnwickIde::HandleRunOnceMessage(int event) { return runOnce_->HandleRunOnceMessage(event, qv::EventWindow()); }

void TarnwickIde::UpdateRunOnceMutex() { runOnce_->UpdateRunOnceMutex(prefs.RunOnce != 0); }

void TarnwickIde::LoadLanguage() {
  LanguageSettings& ls = languageSettings();
  ls.currentLanguage = prefs.CurrentLanguage;
  ls.languageFile = prefs.LanguageFile;
  ls.installationFolder = environment().installationFolder;
  ls.buildMode = commandLine.buildMode;
  ls.quiet = commandLine.quiet;
  ls.printLine = [](const QString& line) { std::printf("%s\n", line.toUtf8().constData()); };
  // The language is loaded early in the start as well as after each Apply, so the application may
  // not exist yet when the loader has something to report.
  ls.showMessage = [this](const QString& title, const QString& text, int flags) {
    ensureApplication();
    tw::ide::ShowMessage(title, text, flags);
  };
  tw::ide::LoadLanguage();
  // The loader may settle on a language or file other than the one asked for, so both are read
  // back; the next save then stores what is really in use.
  prefs.CurrentLanguage = ls.currentLanguage;
  prefs.LanguageFile = ls.languageFile;
}

// If CompilerStarting is not set after the call, compilerVersionText keeps its earlier value, so
// there is a text to show even without a compiler.
void TarnwickIde::StartCompiler() {
  services.compiler->StartCompiler();
  // The title and the splash screen show what the compiler says it is.
  if (compilerSession().CompilerStarting) compilerVersionText = compilerSession().DefaultCompiler.VersionText;
  fileSettings.versionText = compilerVersionText;  // the options blocks' head line
}

void TarnwickIde::OpenSplashScreen() {
  ensureApplication();
  // The splash screen is optional: if the window can't be opened, start-up simply goes on without
  // it.
  if (!qv::OpenWindow(WINDOW_Startup, 0, 0, 500, 200, "Tarnwick loading...",
                      qv::WindowBorderLess | qv::WindowInvisible | qv::WindowScreenCentered))
    return;
  // The start-up picture: a plain gradient drawn here in place of a stored image.
  constexpr int kSplashImage = 1;
  if (!qv::CreateImage(kSplashImage, 1000, 400, 32)) {
    // Without its picture the window would be empty, so it is closed again.
    qv::CloseWindow(WINDOW_Startup);
    return;
  }
  if (qv::StartDrawing(qv::ImageOutput(kSplashImage))) {
    qv::DrawingMode(qv::DrawGradient);
    qv::LinearGradient(0, 0, 0, 400);
    qv::GradientColor(0.0, qv::RGBA(250, 250, 252, 255));
    qv::GradientColor(1.0, qv::RGBA(214, 222, 236, 255));
    qv::Box(0, 0, 1000, 400);
    qv::StopDrawing();
  }
  // The gradient was drawn at twice the final size. The text follows only after this reduction, so
  // its letters are drawn at their real size and not scaled.
  qv::ResizeImage(kSplashImage, 500, 200);
  if (qv::StartDrawing(qv::ImageOutput(kSplashImage))) {
    qv::DrawingMode(qv::DrawTransparent);
    const std::uint32_t grey = qv::RGB(0x77, 0x77, 0x77);
    const int x0 = 130, y0 = 145, W = qv::ImageWidth(kSplashImage);
    // Centres a text between x0 and the right edge, leaving the left part of the picture free.
    // With W = 500 and a text 200 wide, x is 130 + (500 - 200 - 130) / 2 = 215, which leaves 85 on
    // both sides.
    auto centred = [&](const QString& t, int y, int width) { qv::DrawText(x0 + (W - width - x0) / 2, y, t, grey, 0); };
    const QString& V = compilerVersionText;
    if (qv::TextWidth(V) > 480 && V.contains("- (c)")) {
      const int at = int(V.indexOf("- (c)"));
      const QString one = V.left(at).trimmed(), two = V.mid(at + 1).trimmed();
      centred(one, y0, qv::TextWidth(one));
      centred(two, y0 + qv::TextHeight(one) + 1, qv::TextWidth(two));
    } else {
      centred(V, y0, qv::TextWidth(V));
      // The width comes from a fixed pattern, so the date's position doesn't shift with its
      // digits.
      centred(BuildDate(), y0 + qv::TextHeight(V) + 1, qv::TextWidth("00/00/0000"));
    }
    qv::StopDrawing();
  }
  qv::UseGadgetList(WINDOW_Startup);
  qv::ImageGadget(GADGET_Startup_Image, 0, 0, 500, 200, kSplashImage);
  qv::StickyWindow(WINDOW_Startup, true);
  // Opened invisible and shown only now, so the user doesn't see an empty frame while the picture
  // is being drawn.
  qv::HideWindow(WINDOW_Startup, false);
  // Start-up goes on without returning to an event loop, so the queued events are handled here for
  // the window to appear.
  FlushEvents();
}

// Reached directly and through the frame hook, possibly more than once. splashClosed_ lets only
// the first call close the window and free image 1.
void TarnwickIde::CloseSplashScreen() {
  if (splashClosed_ || prefs.NoSplashScreen) return;
  splashClosed_ = true;
  if (qv::IsWindow(WINDOW_Startup)) qv::CloseWindow(WINDOW_Startup);
  qv::FreeImage(1);
}

// Does nothing until the application exists, so shared code can call it in a console build too.
void TarnwickIde::FlushEvents() {
  if (applicationReady_) tw::ide::FlushEvents();
}

void TarnwickIde::BuildTargetsFromCommandLine() {
  state.buildSucceeded =
      tw::ide::BuildTargetsFromCommandLine(commandLine.buildProject, commandLine.buildTargets, commandLine.quiet,
                                           commandLine.readOnly, fileSettings.CodeFileExtensions,
                                           defaultCompilerVersionText());
}

void TarnwickIde::DeleteRegisteredTempFiles() {
  for (const QString& path : TemporaryFiles()) os::deleteFile(path.toStdString());
}

// The tools are read here, before the main window builds its menu from them.
void TarnwickIde::ConnectToolRuns(SourceFilesService& files) {
  // a and w refer to records inside the service, so the callbacks stored in them live as long as
  // the service does.
  ToolRunAccess& a = files.toolRuns.access;
  // Filled in anew for each request, so a changed language, compiler or preference file path
  // reaches the next tool without further notice.
  a.snapshot = [this](ToolSnapshot& s) {
    s.installationFolder = environment().installationFolder;
    s.idePath = programPath;
    s.preferencesPath = commandLine.preferencesFile;
    s.defaultCompilerPath = compilerSession().DefaultCompiler.ExecutablePath;
    // A version that no known compiler has gives an empty path.
    s.compilerPath = [](const QString& version) {
      const CompilerInfo* c = compilerSession().FindCompiler(version);
      return c ? c->ExecutablePath : QString();
    };
    s.mainWindowId = QString::number(qv::WindowID(WINDOW_Main));
    // An empty setting stands for the built-in language, and tools are given its name and not an
    // empty string.
    s.language = prefs.CurrentLanguage.isEmpty() ? QStringLiteral("English") : prefs.CurrentLanguage;
  };
  a.sessionEnding = [this] { return state.sessionEnding; };
  a.showMainWindow = [](bool maximized) {
    if (maximized) MaximizeWindow(WINDOW_Main);
    else qv::HideWindow(WINDOW_Main, false);
  };
  a.temporaryFolder = [] { return environment().temporaryFolder; };
  a.registerTempFile = [](const QString& path) { RegisterTempFile(path); };
  ToolsWindowsAccess& w = files.toolsWindows.access;
  w.rebuildMenus = [this, &files] {
    main_->RebuildMenusAndShortcuts();
    files.BuildFilePatternLists();
  };
  // The asker's own entry must not count as a conflict. Here that is a tool, passed last, with -1
  // for the menu action; the preference pages in CreateMainGui pass an action and -1 for the tool.
  w.isShortcutUsed = [this](int key, int ownTool) { return main_->IsShortcutUsed(key, -1, ownTool); };
  w.shortcutOwnerName = [this](int key) { return main_->ShortcutOwnerName(key); };
  w.showMessage = [](const QString& title, const QString& text, int flags) { return tw::ide::ShowMessage(title, text, flags); };
  files.toolsFile = commandLine.toolsFile;
  // Reads from toolsFile, so the path has to be set before.
  files.LoadTools();
  // The hook refers to the service object itself. CreateMainGui later moves the owning pointer
  // into services.files, which doesn't change the object's address.
  buildHooks().runToolsForTrigger = [&files](int trigger, CompileTarget& target) { files.RunToolsForTarget(trigger, target); };
}

// Builds the objects in order of need. MainWindow is created early because many callbacks handed
// out below use main_ without a check; the source files service, with its tools and hooks,
// follows; only then does main_->CreateMainGui open the window. Returns false if that fails, and
// the server and debugger set-up after it is then skipped.
bool TarnwickIde::CreateMainGui() {
  ensureApplication();
  UpdateCheckContext update;
  update.prefs = &prefs;
  update.updateCheckFile = commandLine.updateCheckFile;
  update.compilerVersionText = [this] { return defaultCompilerVersionText(); };
  update.showMessage = [](const QString& title, const QString& text, int flags) {
    return tw::ide::ShowMessage(title, text, flags);
  };
  update.openPreferences = [this] { services.preferences->OpenPreferencesWindow(); };
  update_ = std::make_unique<UpdateCheck>(std::move(update));
  services.frame = std::make_unique<FrameCommands>(*this);
  // The window is given the address of the whole services record and not single services, because
  // services.preferences, services.files and services.formDesigner are filled in only further
  // down.
  main_ = std::make_unique<MainWindow>(prefs, &services);
  main_->flushEvents = [this] { FlushEvents(); };
  {
    PreferencesWindowContext window;
    window.prefs = &prefs;
    window.system = prefsEnvironment.system;
    window.defaultCompilerVersion = [this] { return defaultCompilerVersionText(); };
    window.defaultCompilerPath = [] { return compilerSession().DefaultCompiler.ExecutablePath; };
    window.compilerBusy = [this] { return services.compiler->IsCompilerBusy(); };
    window.applied = [this] { ApplyPreferencesEffects(); };
    // Success is read from the list's length: a call that leaves it unchanged counts as nothing
    // added.
    window.addCompiler = [](const QString& path, std::vector<CompilerInfo>& list) {
      const std::size_t before = list.size();
      AddCompilerToPreferences(path, list, compilerSession().DefaultCompiler);
      return list.size() != before;
    };
    window.historyDatabasePath = [this] {
      auto* files = dynamic_cast<SourceFilesService*>(services.files.get());
      return files ? files->historyFile : QString();
    };
    window.showMessage = [](const QString& title, const QString& text, int flags) {
      return tw::ide::ShowMessage(title, text, flags);
    };
    window.toolNames = [] {
      QStringList names;
      for (const auto& tool : toolsRegistry().tools()) names << ToolLongName(*tool);
      return names;
    };
    // prefs is first brought up to the panel's present state, so that the tools' pages start from
    // what is in use and not from the values last stored.
    window.toolsStart = [this] {
      toolsRegistry().GivePreferences(prefs);
      toolsRegistry().PreferenceStart();
    };
    window.toolPageChanged = [] { return toolsRegistry().PreferenceChanged(); };
    window.toolEvents = [](int gadget) { return toolsRegistry().PreferenceEvents(gadget); };
    // A default QSize is invalid, which tells the window that there is no such tool or that the
    // tool has no configuration area of its own.
    window.toolPageCreate = [](int index) {
      ToolsPanelTool* tool = toolsRegistry().tool(index);
      if (!tool) return QSize();
      toolsRegistry().PreferenceCreate(*tool);
      return tool->NeedConfiguration ? QSize(tool->ConfigurationWidth, tool->ConfigurationHeight) : QSize();
    };
    window.toolPageDestroy = [] { toolsRegistry().PreferenceDestroy(); };
    PreferencePagesContext pages;
    pages.isShortcutUsed = [this](int key, int action) { return main_->IsShortcutUsed(key, action, -1); };
    pages.shortcutOwnerName = [this](int key) { return main_->ShortcutOwnerName(key); };
    pages.showMessage = window.showMessage;
    pages.externalToolNames = [this] {
      QStringList names;
      for (const ExternalToolView& tool : services.files->ExternalTools()) names << tool.menuItemName;
      return names;
    };
    pages.currentDirectory = [this] { return commandLine.currentDirectory; };
    pages.prefs = &prefs;
    pages.installationFolder = [] { return environment().installationFolder; };
    // An image number that isn't among the theme's icons gives an empty name.
    pages.builtInIconName = [](int image) {
      for (const ThemeIconName& icon : ThemeIconNames())
        if (icon.image == image) return QString::fromUtf8(icon.name);
      return QString();
    };
    pages.loadThemeImages = [this] { LoadThemeImages(); };
    window.ownPages = std::make_unique<PreferencePages>(std::move(pages));
    services.preferences = std::make_unique<PreferencesWindow>(std::move(window));
  }
  // The global keeps a plain pointer and main_ remains the owner, which is why CloseMainWindow
  // sets the host back to null.
  SetEditorHost(main_.get());
  UseProjectWorkspaceForLookups();
  toolPageHost().prefs = &prefs;
  toolPageHost().loadSourceFile = [this](const QString& file) {
    // A non-zero result alone is not enough: the file must also have become the active source,
    // which is checked by path, as the loader may leave another one in front.
    return services.files->LoadSourceFile(file, 1, 1) != 0 && ActiveSource && IsSamePath(ActiveSource->FileName, file);
  };
  toolPageHost().compilerReady = [] { return compilerSession().CompilerReady; };
  toolPageHost().queryMembers = [](int kind, const QString& name, QStringList& lines) {
    return QueryCompilerMembers(compilerSession(), kind, name, lines);
  };
  toolPageHost().helpFolder = [] { return environment().installationFolder + "help/"; };
  toolPageHost().helpDirectory = [](const QString& word) -> std::optional<QString> {
    CompilerSession& c = compilerSession();
    if (!c.CompilerReady || c.CompilerBusy) return std::nullopt;
    c.UseDefaultCompiler();
    // UseDefaultCompiler can change which compiler the session talks to, so its state is tested a
    // second time. Not ready, busy, a failed query and an answer without lines all give nullopt;
    // an empty first line is still an answer.
    if (!c.CompilerReady || c.CompilerBusy) return std::nullopt;
    QStringList lines;
    if (!c.Query("HELPDIRECTORY\t" + word, 2000, [](const QString&) { return true; }, lines) || lines.isEmpty())
      return std::nullopt;
    return lines.first();
  };
  toolPageHost().templatesFile = [this] { return commandLine.templatesFile; };
  MainWindowAccess access;
  access.showStatusMessage = [this](const QString& text, int ms) { main_->ShowStatusMessage(text, ms); };
  access.removeTab = [this](int index) {
    main_->tabBar().RemoveItem(index);
    main_->RedrawTabBar();
  };
  access.updateMainWindowTitle = [this] {
    main_->projectName = Project.ProjectOpen ? Project.ProjectName : QString();
    main_->UpdateMainWindowTitle();
  };
  access.updateMenuStates = [this] { main_->UpdateMenuStates(); };
  access.moveTab = [this](int from, int to) {
    TabBar& bar = main_->tabBar();
    // The information tab goes to the front by its mark: a drag's events name places the bar
    // has passed already.
    if (to == 0 && ProjectInfoSource)
      for (int i = 0; i < bar.ItemCount(); ++i)
        if (bar.Item(i)->Data == kInfoTabMark) from = i;
    // When the target is place 0 and a project information source exists, `from` has just been
    // replaced by the present index of the marked tab, whatever index the caller passed. Other
    // moves use the caller's index as it is.
    bar.MoveItem(from, to);
    main_->RedrawTabBar();
  };
  access.selectTab = [this](int index) {
    main_->tabBar().SelectItem(index);
    main_->RedrawTabBar();
  };
  access.setTabColors = [this](int index, int text, int background) {
    main_->tabBar().SetItemColor(index, 1, text);
    main_->tabBar().SetItemColor(index, 2, background);
    main_->RedrawTabBar();
  };
  ProjectWindowAccess project;
  // These two are copied while access still holds them; access is moved into the source host
  // further down and must not be used after that.
  project.updateMenuStates = access.updateMenuStates;
  project.updateMainWindowTitle = access.updateMainWindowTitle;
  project.updateErrorLogVisibility = [this](bool resize) {
    const SourceView source = services.files->ActiveSource();
    // The information page and files of the project follow the project's own log setting; any
    // other source follows its own.
    const bool wanted = source.infoPage || source.projectFile ? ProjectShowLog != 0 : source.showErrorLog;
    main_->UpdateErrorLogVisibility(wanted, resize);
  };
  project.setTabImage = [this](int index, int image) {
    // The tab is marked here, and moveTab finds the information tab again by this mark. An index
    // without a tab gives null and sets no mark.
    if (TabBarEntry* item = main_->tabBar().Item(index)) item->Data = kInfoTabMark;
    main_->tabBar().SetItemImage(index, image);
    main_->RedrawTabBar();
  };
  project.closeProjectWindows = [this] {
    const SourceView source = services.files->ActiveSource();
    if (IsWindowOpen(WINDOW_ProjectOptions)) WindowEvents(WINDOW_ProjectOptions, 13116);
    // The options window is sent the event only if the active source is the information page or a
    // project file; for any other source it stays as it is. The project options and build windows
    // get theirs whichever source is active.
    if (IsWindowOpen(WINDOW_Option) && (source.infoPage || source.projectFile)) WindowEvents(WINDOW_Option, 13116);
    if (IsWindowOpen(WINDOW_Build)) WindowEvents(WINDOW_Build, 13116);
  };
  RecentMenuAccess menu;
  menu.madeItems = [this](bool projects) { return main_->RecentMenuItems(projects); };
  menu.createMainMenu = [this] { main_->CreateMainMenu(); };
  auto files = std::make_unique<SourceFilesService>(std::make_unique<ProgramSourceHost>(std::move(access)),
                                                    fileSettings, prefs, std::make_unique<ProgramRecentMenu>(menu),
                                                    std::move(project));
  ConnectBuildHooks(files->files, *run_);
  // The raw pointer is captured because the unique_ptr named files is moved into services.files
  // below. Ownership changes hands there, but the service stays at the same address.
  buildHooks().refreshProjectInfo = [f = files.get()] { f->RefreshProjectInfo(); };
  buildHooks().projectTabActive = [] { return ActiveSource && ActiveSource == ProjectInfoSource; };
  buildHooks().activeSourceInProject = [] { return ActiveSource && ActiveSource->ProjectFile; };
  buildHooks().updateDebuggerMenu = [this] { main_->UpdateDebuggerMenuStates(); };
  buildHooks().rebuildMainMenu = [this] { main_->RebuildMenusAndShortcuts(); };
  buildHooks().openProjectOptions = [f = files.get()] { f->OpenProjectOptionsWindow(0); };
  buildHooks().sourceTools = [f = files.get()] {
    std::vector<SourceTool> tools;
    for (const ExternalTool& t : f->tools)
      if (t.SourceSpecific) tools.push_back({t.MenuItemName, t.Trigger, t.Deactivate != 0});
    return tools;
  };
  ConnectToolRuns(*files);
  files->historyFile = commandLine.historyFile;
  files->compilerVersion = [this] { return defaultCompilerVersionText(); };
  files->infoPage.targetStateImage = [this](int target) { return services.compiler->TargetStateImage(target); };
  files->optionsWindow.access.openCompilerOptions = [this] { services.compiler->OpenCompilerOptionsWindow(1, 0); };
  buildHooks().defaultCompilerReady = [f = files.get()](const QString& version) { f->UpdateHistorySessionVersion(version); };
  connectFormDesigner(*files);
  services.files = std::move(files);
  // The outer files has been moved from and is null; this inner name is the plain pointer to the
  // same service.
  if (auto* files = dynamic_cast<SourceFilesService*>(services.files.get())) {
    toolPageHost().fillExplorerPatterns = [files](int selected) {
      files->ExplorerPatternIndex = selected;
      files->BuildFilePatternLists();
    };
    toolPageHost().explorerPattern = [files](int index) { return ExplorerPatternAt(files->ExplorerPatterns, index); };
    toolPageHost().showInFileViewer = [files](const QString& file) { files->viewer.ShowFileInFileViewer(file); };
  }
  // Opens the window only now, since its menus draw on the loaded tools and its events may reach
  // any of the hooks set above.
  if (!main_->CreateMainGui(compilerVersionText)) return false;
  state.toolsPanelHasTools = services.tools->PanelHasTools();
  WebServerSettings servers;
  servers.installationFolder = environment().installationFolder;
  servers.webServerPort = prefsFile.intValue("CompilerDefaults", "WebServerPort", 19080);
  run_->Configure(servers);
  DebuggerFrameHooks debugger;
  debugger.showStatusMessage = [this](const QString& text, int ms) { main_->ShowStatusMessage(text, ms); };
  debugger.updateDebuggerMenuStates = [this] { main_->UpdateDebuggerMenuStates(); };
  debugger.loadSourceFile = [this](const QString& file) {
    return services.files->LoadSourceFile(file, 1, 1) != 0 && ActiveSource && IsSamePath(ActiveSource->FileName, file);
  };
  debugger.isIdeServerPage = [this](const QUrl& page) {
    // Servers() can be null, and a page then counts as not ours.
    return run_->Servers() && IsPageOfServers(page, run_->Servers()->DocumentRootServers().values());
  };
  debuggerHost_ = std::make_unique<IdeDebuggerHost>(std::move(debugger));
  // The debugger side gets a plain pointer; debuggerHost_ keeps the object alive.
  SetDebuggerHost(debuggerHost_.get());
  // The plug-ins' log goes where the user may write: beside the preferences.
  SetLibraryViewerFolders(environment().installationFolder + "debugger/",
                          QFileInfo(commandLine.preferencesFile).absolutePath() + "/LibraryViewer.log");
  // The main loop leaves these size events to the callback (see DispatchEvent).
  SizeEventRoutes sizes;
  sizes.mainWindow = [this] { main_->ResizeMainWindow(); };
  sizes.fileViewer = [this] { WindowEvents(WINDOW_FileViewer, qv::SizeWindowEvent); };
  sizes.macroError = [this] { WindowEvents(WINDOW_MacroError, qv::SizeWindowEvent); };
  BindSizeWindowEvent(std::move(sizes));
  return true;
}

void TarnwickIde::ShowMessage(const QString& title, const QString& text, int flags) {
  ensureApplication();
  tw::ide::ShowMessage(title, text, flags);
}

void TarnwickIde::EnsureMainWindowVisible() { EnsureWindowVisible(WINDOW_Main); }

void TarnwickIde::ShowMainWindow(bool maximized) {
  if (maximized) MaximizeWindow(WINDOW_Main);
  else qv::HideWindow(WINDOW_Main, false);
  main_->UpdateMainWindowTitle();
  // Laid out after the window is shown, because maximizing changes the size that the layout has to
  // fill.
  main_->ResizeMainWindow();
}

void TarnwickIde::UpdateFileMonitorTimer() { main_->UpdateFileMonitorTimer(); }

void TarnwickIde::ApplyErrorLogHeight() {
  MainWindowLayout& l = main_->layout();
  // The splitter's position is the height above the log, so the wanted log height is taken from
  // the total: 700 high with a log of 150 puts the splitter at 550. While the log is hidden the
  // height is only remembered for when it is shown.
  if (l.errorLogShown) main_->setSplitterPosition(GADGET_LogSplitter, qv::GadgetHeight(GADGET_LogSplitter) - prefs.ErrorLogHeight);
  else l.rememberedLogHeight = prefs.ErrorLogHeight;
}

void TarnwickIde::ApplyToolsPanelWidth() {
  MainWindowLayout& l = main_->layout();
  if (l.panelExpanded) {
    // On side 1 the panel is the splitter's first part and its width is the position itself. On
    // the other side the position is what remains: 1000 wide with a panel of 200 gives 800. A
    // collapsed panel has no position to set, so the width is only remembered.
    main_->setSplitterPosition(GADGET_ToolsSplitter, l.settings.side == 1 ? prefs.ToolsPanelWidth
                                                                          : qv::GadgetWidth(GADGET_ToolsSplitter) - prefs.ToolsPanelWidth);
    // The source area (its tab bar) takes the width the panel leaves.
    main_->ResizeSourceArea();
  } else {
    l.rememberedPanelWidth = prefs.ToolsPanelWidth;
  }
}

void TarnwickIde::CollapseToolsPanel() { main_->layout().CollapseToolsPanel(); }

int TarnwickIde::IsScreenReaderActive() {
  // The desktop's accessibility setting stands for the system's screen-reader flag.
  if (!os::findProgram("gsettings")) return 0;
  os::ProcessOptions options;
  options.program = "gsettings";
  options.arguments = {"get", "org.gnome.desktop.a11y.applications", "screen-reader-enabled"};
  // The limit keeps a gsettings that doesn't answer from holding up the start for longer than two
  // seconds.
  options.timeoutMs = 2000;
  const os::ProcessResult r = os::runProcess(options);
  // Compares only the start of the output, since the printed value ends with a line break. A run
  // that failed or timed out counts as no screen reader.
  return r.ok() && r.output.rfind("true", 0) == 0 ? 1 : 0;
}

// The question is put once: ScreenReaderChecked is set whatever the answer. When no screen reader
// is active the method returns without setting it, so a later start looks again.
void TarnwickIde::AskForScreenReaderMode() {
  if (prefs.ScreenReaderChecked || !IsScreenReaderActive()) return;
  if (tw::ide::ShowMessage("Tarnwick", Language("Misc", "AskScreenReader"), 4) == 6) {
    prefs.EnableAccessibility = 1;
    prefs.EnableMenuIcons = 0;
    const ColorScheme& access = BuiltInColorSchemes()[2];
    for (int i = 0; i < kColorCount; ++i) prefs.Colors[std::size_t(i)].Value = access.Colors[std::size_t(i)];
    // The scheme leaves the selection to the system.
    prefs.Colors[SelectionColor].Value = prefsEnvironment.system.highlight;
    prefs.Colors[SelectionFrontColor].Value = prefsEnvironment.system.highlightText;
    prefs.ToolsPanelFrontColor = access.Colors[ToolsPanelFrontColorIndex];
    prefs.ToolsPanelBackColor = access.Colors[ToolsPanelBackColorIndex];
    prefs.ProcedureBackground = ApplyColorTable(prefs.Colors);
    // The editor draws from this table, which FillSubsystemSettings filled with the former
    // colours, so the new ones have to be copied over again.
    colorTable() = prefs.Colors;
    // The menus, the editors' styles and the tools panel are applied by their subsystems,
    // which are not built yet.
  }
  prefs.ScreenReaderChecked = 1;
  SavePreferences();
}

QString TarnwickIde::defaultCompilerVersionText() const {
  // What the compiler itself reported comes first. Until it has answered, the text is empty and
  // the one known since start-up is returned.
  const QString& answered = compilerSession().DefaultCompiler.VersionText;
  return answered.isEmpty() ? compilerVersionText : answered;
}

void TarnwickIde::RunUpdateCheckWhenDue() {
  if (update_) update_->RunUpdateCheckWhenDue();
}

bool TarnwickIde::LoadProject(const QString& file) {
  // The load may ask (missing files, versions) or fail: a test answers through its step file.
  if (!testSteps_) {
    loadTestSteps();
    runStepsNow();
  }
  const bool loaded = services.files->LoadProject(file) != 0;
  // An open project takes one place among the open sources for its information page, which isn't a
  // file: 4 open sources with a project count as 3.
  state.openSources = services.files->OpenSourceCount() - (services.files->Project().open ? 1 : 0);
  return loaded;
}

void TarnwickIde::WarnCrashedSessions() {
  // A test answers the questions through its step file, as for a hand-over's message: its
  // first answer steps before the crashed sessions are asked about, the rest before the copies.
  const bool fresh = !testSteps_ || onlyStartAnswersRun_;
  // The flag was read into fresh before it is cleared here, so another call with the steps already
  // loaded runs none of them.
  onlyStartAnswersRun_ = false;
  if (fresh) {
    if (!testSteps_) loadTestSteps();
    runAnswerStepsNow();
  }
  services.files->WarnCrashedSessions();
  // The questions above may have stayed open for a long time, and the main loop, which otherwise
  // looks at the flag, isn't running yet. An ending session must not go on to ask about the
  // recovery copies.
  if (gSessionEnd) endSession();
  if (state.sessionEnding || !services.files->HasRecoveryCopies()) return;
  if (fresh) runStepsNow();
  services.files->OfferRecoveryCopies();
}

void TarnwickIde::AddWelcomeLine() { qv::AddGadgetItem(GADGET_ErrorLog, -1, Language("Misc", "Welcome")); }

namespace {

// The running program as the test steps see it.
class ProgramStepHost : public WindowLayerStepHost {
 public:
  // Made anew on the stack wherever steps are run, so it can't carry anything from one step to the
  // next; what has to last belongs in TestSteps or in the program.
  explicit ProgramStepHost(TarnwickIde& ide) : WindowLayerStepHost([&ide] { ide.FlushEvents(); }), ide_(ide) {}
  // qv::Ignore leaves that value of the window unchanged, so moving keeps the size and, in
  // sizeWindow, sizing keeps the place.
  void moveWindow(int window, int x, int y) override { qv::ResizeWindow(window, x, y, qv::Ignore, qv::Ignore); }
  void sizeWindow(int window, int width, int height) override {
    qv::ResizeWindow(window, qv::Ignore, qv::Ignore, width, height);
  }
  void setWindowState(int window, int state) override { StepWindowState(window, state); }
  QString windowGeometry(int window) override { return StepWindowGeometry(window); }
  QString windowDump(int window) override {
    // Windows that hide rather than close (the debug output) say which they are.
    QString dump = gadgetsDump(window);
    if (window == WINDOW_AutoComplete) dump += DumpAutoComplete();
    dump += itemsDump(window);
    // The compare window's toolbar has its window's number.
    if (window == WINDOW_Diff)
      for (const QString& line : qv::DumpToolBar(WINDOW_Diff)) dump += "toolbar " + line + '\n';
    // The main window's bars are numbered 0.
    if (window == WINDOW_Main) {
      for (const QString& line : qv::DumpMenu(0)) dump += "menu " + line + '\n';
      for (const QString& line : qv::DumpToolBar(0)) dump += "toolbar " + line + '\n';
      for (const QString& line : qv::DumpStatusBar(0)) dump += "statusbar " + line + '\n';
      for (int i = 0; i < qv::CountGadgetItems(GADGET_ErrorLog); ++i)
        dump += "errorlog \"" + qv::GetGadgetItemText(GADGET_ErrorLog, i) + "\"\n";
      // Where each tab is drawn, for a click or a drag on it.
      if (TabBar* bar = TabBarOf(GADGET_FilesPanel); bar)
        for (int i = 0; i < bar->ItemCount(); ++i) {
          const TabBarEntry& t = *bar->Items()[std::size_t(i)];
          // Keeps the low 24 bits and pads them to six hex digits, so that 255 prints as 0000ff
          // and the colour columns have a fixed width.
          auto colour = [](std::uint32_t c) { return QString::number(c & 0xFFFFFFu, 16).rightJustified(6, '0'); };
          dump += QString("tab %1 \"%2\" %3 %4 %5 %6 front %7 back %8 image %9").arg(i).arg(t.Text).arg(t.Rect.x)
                      .arg(t.Rect.y).arg(t.Rect.width).arg(t.Rect.height).arg(colour(t.TextColor), colour(t.BackColor))
                      .arg(t.Image) + (&t == bar->SelectedItem ? " selected\n" : "\n");
        }
    }
    return dump;
  }
  QString editorDump() override { return DumpActiveEditor(); }
  bool addMarker(int line, int marker) override {
    if (line < 1 || line > GetLineCount()) return false;
    EditorOf(*ActiveSource).AddMarker(line - 1, marker);
    return true;
  }
  bool setFoldLevel(int line, int level, bool header) override {
    if (line < 1 || line > GetLineCount()) return false;
    // The editor stores the depth as an offset from a base number, with the header mark as a
    // separate bit: level 2 with a header becomes (base + 2) | flag.
    EditorOf(*ActiveSource).SetFoldLevel(line - 1, (kFoldBaseLevel + level) | (header ? kFoldHeaderFlag : 0));
    return true;
  }
  QString scanDump() override { return ActiveSource && ActiveSource->EditorGadget ? ScanDumpText(*ActiveSource) : QString(); }
  QString formDump() override { return ide_.services.formDesigner->ActiveFormDump(); }
  QString gridDump(int window) override { return form::DumpWindowGrid(window); }
  int editorPaints() override {
    // -1 says that there is no editor to count for, which can't be mistaken for an editor that
    // hasn't painted yet.
    return ActiveSource && ActiveSource->EditorGadget ? qv::ScintillaPaintCount(ActiveSource->EditorGadget) : -1;
  }
  // Types the text one character at a time and returns for each the milliseconds from sending it
  // to the editor's next paint. On failure error is filled and the times gathered so far are
  // thrown away.
  std::vector<double> timeKeys(const QString& text, QString& error) override {
    std::vector<double> times;
    for (const QChar ch : text) {
      const int editor = ActiveSource ? ActiveSource->EditorGadget : 0;
      // Taken before the key is sent, so that a paint during the sending is noticed too. The
      // editor is looked up again for each character because a key may change the active source.
      const int before = qv::ScintillaPaintCount(editor);
      if (before < 0) {
        error = "no editor is active";
        return {};
      }
      QElapsedTimer clock;
      clock.start();
      qv::SendText(WINDOW_Main, QString(ch));
      // What the key queued is handled as the main loop would, until the editor has painted.
      for (;;) {
        ide_.FlushEvents();
        if (qv::ScintillaPaintCount(editor) != before) break;
        if (clock.elapsed() > 5000) {
          error = QStringLiteral("the editor did not paint character %1 within 5000 ms").arg(ch.unicode());
          return {};
        }
        QEventLoop wait;
        // The timer makes the wait below return after 20 ms even if nothing else happens; without
        // it a missing paint would block there and the 5000 ms limit would never be tested.
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.processEvents(QEventLoop::WaitForMoreEvents);
      }
      // Read before the flush that follows, so the work left over after the paint isn't counted
      // but is still finished before the next key. Nanoseconds become milliseconds: 2500000 gives
      // 2.5.
      times.push_back(double(clock.nsecsElapsed()) / 1e6);
      ide_.FlushEvents();
    }
    return times;
  }

 private:
  TarnwickIde& ide_;
};

}  // namespace

// Joins the two sides: the designer gets functions that act on the open sources, and the source
// host gets the designer's for opening, saving and closing forms. services.files is still unset at
// this point, so the parameter is used throughout.
void TarnwickIde::connectFormDesigner(SourceFilesService& files) {
  FormDesignerHost host;
  // Read from prefs at each request, so changed form settings count without making a new designer.
  host.settings = [this] {
    FormDesignerSettings s;
    s.skin = prefs.FormSkin;
    s.look = prefs.FormSkinVersion;
    s.grid = prefs.FormGrid != 0;
    s.gridSize = prefs.FormGridSize;
    s.variable = prefs.FormVariable != 0;
    s.variableCaption = prefs.FormVariableCaption != 0;
    s.eventProcedure = prefs.FormEventProcedure != 0;
    return s;
  };
  SourceFiles* sources = &files.files;
  host.newSource = [sources](const QString& file) { return &sources->NewSource(file, false); };
  host.changeActiveSource = [sources](SourceFile* s) { sources->ChangeActiveSource(s); };
  host.refreshTab = [sources](SourceFile& s) { sources->RefreshSourceTab(s); };
  host.setSourceModified = [sources](int state) { sources->SetSourceModified(state); };
  host.rescan = [this](SourceFile& s) {
    // The scan comes first because the folding and the two tool panels are refreshed from what it
    // finds.
    ScanSourceWhole(s);
    if (s.IsCode) UpdateLineFolding(s, 0, -1);
    services.tools->UpdateProcedureBrowser(-1);
    services.tools->UpdateVariableViewer();
  };
  host.resizeMainWindow = [this] { main_->ResizeMainWindow(); };
  host.showMessage = [](const QString& title, const QString& text, int flags) { return tw::ide::ShowMessage(title, text, flags); };
  host.updateMenuStates = [this] { main_->UpdateMenuStates(); };
  host.editorText = [](int gadget) { return QString::fromUtf8(ScintillaEditor(gadget).Text()); };
  host.replaceEditorText = [](int gadget, const QString& text) {
    ScintillaEditor e(gadget);
    e.ClearAll();
    e.AddText(text.toUtf8());
    // Without this, undo could take the replacement back and leave the editor with a text that the
    // designer didn't write.
    e.EmptyUndoBuffer();
    e.ShowStart();
  };
  host.showEditor = [](int gadget, bool show) {
    if (qv::IsGadget(gadget)) qv::HideGadget(gadget, !show);
  };
  host.focusEditor = [](int gadget) {
    if (qv::IsGadget(gadget)) qv::SetActiveGadget(gadget);
  };
  auto designer = std::make_unique<FormDesigner>(std::move(host));
  // The callbacks below keep this plain pointer. The owner moves to services.formDesigner at the
  // end, which leaves the object where it is.
  FormDesigner* d = designer.get();
  if (auto* program = dynamic_cast<ProgramSourceHost*>(&files.host())) {
    program->openFormTab = [d](const QString& file) { return d->OpenFormFile(file); };
    program->saveFormFile = [d](SourceFile& s, const QString& file, QString& error) { return d->SaveFormFile(s, file, error); };
    program->formClosed = [d](SourceFile& s) { d->CloseForm(s); };
  }
  form::SetImageManagerHost(form::DesignerImageManagerHost(*sources, *d));
  services.formDesigner = std::move(designer);
}

// Makes testSteps_ even if none of the variables is set, so a non-null pointer means that the
// environment has been read. An empty list leaves the program running as usual.
void TarnwickIde::loadTestSteps() {
  testSteps_ = std::make_unique<TestSteps>();
  QString error;
  bool ok = true;
  // The picture of the window for a person comes first, the close request last.
  if (const auto grab = os::getEnv("TW_TEST_GRAB"); grab && !grab->empty())
    ok = testSteps_->add("grab 2 " + QString::fromStdString(*grab), &error);
  if (const auto file = os::getEnv("TW_TEST_STEPS"); ok && file && !file->empty()) {
    std::string text;
    if (!os::readFile(*file, text)) {
      error = "cannot read " + QString::fromStdString(*file);
      ok = false;
    } else {
      ok = testSteps_->parse(QString::fromUtf8(text), &error);
    }
  }
  if (ok && os::getEnv("TW_TEST_CLOSE").value_or("") == "1") ok = testSteps_->add("close 2", &error);
  // An unreadable or faulty step file ends the process, so a test can't pass by running without
  // its steps.
  if (!ok) failTestSteps(error);
  // A command that waits (a compile) runs one step per wait, so that steps see it at work.
  if (!testSteps_->empty())
    frameHooks().waitWindowEvent = [this](int timeoutMs) {
      if (testSteps_->done() || state.sessionEnding) return qv::WaitWindowEvent(timeoutMs);
      // Waiting events go ahead of the next step, which then acts on a program that has handled
      // what came before.
      if (const int event = qv::WindowEvent()) return event;
      ProgramStepHost host(*this);
      const StepResult r = testSteps_->advance(host);
      if (r == StepResult::Failed) failTestSteps(testSteps_->error());
      // A finished step returns 0 at once, so the caller's loop can look at its own condition
      // between two steps. A waiting step uses the caller's time limit for a real wait.
      return r == StepResult::Waiting ? qv::WaitWindowEvent(timeoutMs) : 0;
    };
}

// Runs only the answers at the head of the list, so that they are ready before a question opens.
// The first step of another kind stays for later, when the window it needs exists.
void TarnwickIde::runAnswerStepsNow() {
  ProgramStepHost host(*this);
  while (testSteps_ && (testSteps_->nextKind() == "answer" || testSteps_->nextKind() == "answer-file"))
    if (testSteps_->advance(host) != StepResult::Done) break;
}

// Runs steps until one is not done. That one and those after it stay in the list, and the main
// loop goes on with them.
void TarnwickIde::runStepsNow() {
  ProgramStepHost host(*this);
  while (testSteps_ && !testSteps_->done())
    if (testSteps_->advance(host) != StepResult::Done) break;
}

// Does not return. The program is shut down in order first; the open files are then flushed by
// hand, since _Exit doesn't do that, and the status 2 tells a failed test from the status 1 used
// for a missing display.
void TarnwickIde::failTestSteps(const QString& message) {
  std::fprintf(stderr, "Tarnwick: test steps: %s\n", message.toUtf8().constData());
  ShutdownIde(*this);
  // Called from inside nested event loops: static destructors must not run after the windows.
  std::fflush(nullptr);
  std::_Exit(2);
}

void TarnwickIde::endSession() {
  if (state.sessionEnding) return;
  // Set before the dialogs are rejected, so the code they return to already sees that the session
  // is ending. It also makes a second call return at once.
  state.sessionEnding = true;
  // The loops of open dialogs and waits unwind; the main loop then shuts down.
  const int rejected = applicationReady_ ? qv::RejectRequesters() : 0;
  trace(QString("SessionEnd rejected %1").arg(rejected));
}

// Returns the next event for the main loop, or 0 when the session is ending. Test steps are run
// from here, between events, so each finds the program in the state a user would.
int TarnwickIde::WaitWindowEvent() {
  // Covers a signal whose byte has not been read yet, or that came before the notifier was set up.
  if (gSessionEnd) endSession();
  if (state.sessionEnding) return 0;
  if (firstWait_) {
    firstWait_ = false;
    // Set before Resume(), because the channel's canOpen callback tests it and would otherwise
    // still refuse the files that have been waiting.
    mainLoopRunning_ = true;
    runOnce_->Resume();
    if (!testSteps_) loadTestSteps();
  }
  if (testSteps_) {
    ProgramStepHost host(*this);
    while (!testSteps_->done() && !state.sessionEnding) {
      // What earlier steps raised is dispatched before the next step runs.
      if (const int event = qv::WindowEvent()) return event;
      const StepResult r = testSteps_->advance(host);
      if (r == StepResult::Failed) failTestSteps(testSteps_->error());
      // A waiting step is tried again after each poll interval, while an event that comes in the
      // meantime is returned for dispatch at once.
      if (r == StepResult::Waiting)
        if (const int event = qv::WaitWindowEvent(testSteps_->pollMs())) return event;
    }
  }
  // Tested once more, since a step may have ended the session; a wait without a limit would then
  // keep the program from shutting down.
  return state.sessionEnding ? 0 : qv::WaitWindowEvent(-1);
}

int TarnwickIde::EventWindow() { return qv::EventWindow(); }

int TarnwickIde::MainWindowEvents(int event) { return main_ ? main_->MainWindowEvents(event) : 0; }

bool TarnwickIde::IsWindowOpen(int window) { return applicationReady_ && qv::IsWindow(window); }

// Offers the event to one handler after another until one takes it. Windows with a known number
// are matched directly; the after-compile, source file and tool panel handlers tell by their
// result whether the window was theirs.
void TarnwickIde::WindowEvents(int window, int event) {
  if (window == WINDOW_Compiler) {
    CompilerWindowEvents(event);
    return;
  }
  if (AfterCompileWindowEvents(window, event)) return;
  if (window == WINDOW_About) {
    AboutWindowEvents(event);
    return;
  }
  // Without an update check the event goes on down the chain, so a close request is still met at
  // the end.
  if (window == WINDOW_Updates && update_) {
    update_->UpdatesWindowEvents(event);
    return;
  }
  if (window == form::kImageManagerWindow) {
    form::ImageManagerWindowEvents(event);
    return;
  }
  if (window == WINDOW_Find) {
    FindWindowEvents(event);
    return;
  }
  if (window == WINDOW_Preferences) {
    services.preferences->PreferencesWindowEvents(event);
    return;
  }
  if (window == WINDOW_AutoComplete) {
    // The list passes on events meant for the main window through the callback. Only a non-zero
    // result is stored, so a later event can't take back a request to quit.
    if (const int quit = AutoCompleteWindowEvents(event, [this](int e) { return MainWindowEvents(e); })) state.quitRequested = quit;
    return;
  }
  if (auto* files = dynamic_cast<SourceFilesService*>(services.files.get()); files && files->WindowEvents(window, event))
    return;
  if (services.tools->ToolsWindowEvents(window, event)) return;
  // The windows' own handlers come with their subsystems; a close request still closes.
  if (event == qv::CloseWindowEvent && qv::IsWindow(window)) qv::CloseWindow(window);
}

void TarnwickIde::ScanHelpDirectory() {
  // Scanned first, because the help menu is then filled from the files found.
  services.tools->ScanHelpDirectory();
  if (auto* files = dynamic_cast<SourceFilesService*>(services.files.get()))
    files->UpdateExternalHelpMenu(services.tools->ExternalHelpFiles());
}

void TarnwickIde::StoreMainWindowGeometry() {
  if (!main_) return;
  // A minimized window is treated like one whose size isn't to be remembered: the loaded width and
  // height go back into prefs, while the position and the maximized flag stay as they are.
  if (prefs.MemorizeWindow && !IsWindowMinimized(WINDOW_Main)) {
    prefs.IsWindowMaximized = IsWindowMaximized(WINDOW_Main);
    // The geometry of the window in its normal state is stored even while it is maximized, so the
    // next run can restore it to a sensible size. An empty rectangle means none is known, and the
    // stored values are kept.
    const LayoutRect& r = main_->layout().normalGeometry;
    if (r.width > 0 && r.height > 0) {
      prefs.X = r.x;
      prefs.Y = r.y;
      prefs.Width = r.width;
      prefs.Height = r.height;
    }
  } else {
    prefs.Width = loadedWidth;
    prefs.Height = loadedHeight;
  }
}

void TarnwickIde::StoreErrorLogHeight() {
  // Without a main window, as in a console build, the loaded value stays and is saved unchanged.
  if (main_) prefs.ErrorLogHeight = main_->layout().currentErrorLogHeight();
}

void TarnwickIde::StoreToolsPanelWidth() {
  if (main_) prefs.ToolsPanelWidth = main_->layout().currentPanelWidth();
}

void TarnwickIde::CloseMainWindow() {
  // The editors go with the window; no source stays active.
  ActiveSource = nullptr;
  // ActiveSource points at an element of this list, so it was reset first and can't be left
  // pointing at a deleted source.
  OpenSources.clear();
  SetEditorHost(nullptr);
  if (!qv::IsWindow(WINDOW_Main)) return;
  // Hidden first, so that the focused canvas loses its focus while its gadget still exists.
  qv::HideWindow(WINDOW_Main, true);
  qv::CloseWindow(WINDOW_Main);
}

void TarnwickIde::SavePreferences() {
  // Gathers what is kept outside prefs, beginning with the tool registry, before the record is
  // written; a value that isn't collected here would be saved as it was loaded.
  toolsRegistry().GivePreferences(prefs);
  prefs.OpenedProject = state.openedProject;
  prefs.LastFilePattern = fileSettings.LastFilePattern;
  // The neighbours that remember window sizes keep them in the file as read.
  const PreferenceFile& f = prefsFile;
  WindowPosition& w = prefs.WarningWindow;
  // The record's own value serves as the default, so a key missing from the file changes nothing.
  w.x = f.intValue("MiscWindows", "WarningX", w.x);
  w.y = f.intValue("MiscWindows", "WarningY", w.y);
  w.width = f.intValue("MiscWindows", "WarningWidth", w.width);
  w.height = f.intValue("MiscWindows", "WarningHeight", w.height);
  prefs.MacroErrorWidth = f.intValue("MacroErrorWindow", "Width", prefs.MacroErrorWidth);
  prefs.MacroErrorHeight = f.intValue("MacroErrorWindow", "Height", prefs.MacroErrorHeight);
  QString error;
  if (!SavePreferencesFile(prefs, prefsEnvironment, prefsFile, commandLine.preferencesFile, &error)) {
    QString text = Language("Misc", "PreferenceError");
    text.replace("%filename%", commandLine.preferencesFile);
    // The application isn't created just for this message, so a console build without a display
    // reports the failure on stderr and carries on.
    if (applicationReady_) tw::ide::ShowMessage("Tarnwick", text, 16);
    else std::fprintf(stderr, "%s (%s)\n", text.toUtf8().constData(), error.toUtf8().constData());
  }
}

}  // namespace tw::ide
