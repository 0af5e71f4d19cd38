/*
 * Takes one compilation from its settings to the files on disk. The phases share gState: settings
 * are read from it, folders and counters are kept in it, and a failing step records its error
 * there for later steps to test with CompileErrorIsSet. RunCompilation completes the settings,
 * compiles the main source and then either ends in a special mode or hands over to
 * ProduceOutputFiles. It leaves by many returns, and CompileProgram reports the result after
 * whichever one was taken. InitCompilerTables must have run before the first compilation, and
 * ResetCompilation belongs between two of them.
 */
#include "driver.h"

#include <string>

#include "chartables.h"
#include "compilerconstants.h"
#include "cordova.h"
#include "libraries.h"
#include "memory.h"
#include "messages.h"
#include "os/files.h"
#include "os/paths.h"
#include "page.h"
#include "phases.h"
#include "symbols.h"
#include "tools.h"
#include "types.h"

namespace tw::compiler {

namespace {

void Default(TextSetting& setting, const char* value) {
  if (!IsGiven(setting)) setting = value;
}

// Letters, digits, dots, hyphens and stars are accepted, but only a letter may come first:
// "com.example.app" passes, "9lives" fails on its first character and "my_app" on the underscore.
// An empty id would pass, since id[0] is then the terminating zero and the loop has nothing to
// check.
bool ValidPackageId(const std::string& id) {
  char first = id[0];
  if (first == '.' || first == '-' || first == '*' || (first >= '0' && first <= '9')) return false;
  for (char c : id) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-' || c == '*';
    if (!ok) return false;
  }
  return true;
}

// The first failing check sets its error.
void CheckAppSettings() {
  // PACKAGEID is dereferenced only after IsGiven accepted it, so the order of the first two tests
  // matters. An Android build with DEBUGGER on may omit APPVERSIONCODE, but still needs
  // APPVERSION.
  const CompilerSettings& s = gState.settings;
  if (!IsGiven(s.PACKAGEID)) SetCompileError(MsgPackageIdMissing);
  else if (!ValidPackageId(*s.PACKAGEID)) SetCompileError(MsgPackageIdFormat);
  else if (s.ANDROID && !s.APPVERSION) SetCompileError(MsgVersionStringMissing);
  else if (s.ANDROID && !s.DEBUGGER && !s.APPVERSIONCODE) SetCompileError(MsgVersionCodeMissing);
  else if (s.IOS && !s.APPLETEAMID) SetCompileError(MsgTeamIdMissing);
  else if (s.ANDROID && !s.JDK) SetCompileError(MsgJdkMissing);
}

std::string CombineWithSourceFolder(const std::string& path) {
  return os::combinePath(gState.paths.sourceFolder, path);
}

// A private folder per compilation; without one the files go to the current directory.
void SetUpWorkFolder() {
  const CompilerSettings& s = gState.settings;
  std::string& work = gState.workFolder;
  if (IsGiven(s.CUSTOMAPPDIR)) {
    // The final separator is required here and in the temporary folder branch, because
    // ProduceOutputFiles appends "app" by plain concatenation.
    work = os::withTrailingSeparator(CombineWithSourceFolder(*s.CUSTOMAPPDIR));
    os::createFolderChain(work);
    PrintCompilerMessage("Using '(%s)' as custom app build directory\n", s.CUSTOMAPPDIR->c_str());
  } else if (s.KEEPAPPDIR ? os::makeTempFolder(kWorkFolderPrefix, work)
                           : os::makeOwnedTempFolder(kWorkFolderPrefix, work)) {
    work = os::withTrailingSeparator(work);
  } else {
    // An empty name stands for "no folder of our own": ProduceOutputFiles then writes relative to
    // the current directory and has nothing to delete at the end.
    work.clear();
  }
  if (!work.empty()) os::setCurrentDirectory(work);
}

void CopyResources() {
  const CompilerSettings& s = gState.settings;
  if (!IsGiven(s.RESOURCEDIRECTORY) || CompileErrorIsSet()) {
    PrintCompilerMessage("No resource directory specified.\n");
    return;
  }
  PrintCompilerMessage("Copying resource directory (%s)...\n", s.RESOURCEDIRECTORY->c_str());
  // The trailing separator goes first so that filePart finds a name: "media/img/" is copied to
  // "img" in the output folder, not to "media/img".
  std::string setting = os::withoutTrailingSeparator(os::normalizeSeparators(*s.RESOURCEDIRECTORY));
  std::string destination = os::combinePath(gState.outputFolder, os::filePart(setting));
  std::string source = CombineWithSourceFolder(setting);
  if (!os::copyFolder(source, destination)) SetCompileErrorText(MsgResourcesDirectoryCopyFailed, source.c_str());
}

void CopyJavaScriptLibraries() {
  const CompilerSettings& s = gState.settings;
  // App builds get here with a default for COPYLIBRARIES from RunCompilation, while a page build
  // copies the libraries only when the setting was given.
  if (!IsGiven(s.COPYLIBRARIES) || CompileErrorIsSet()) return;
  ReportAppProgress(20);
  std::string destination = os::combinePath(gState.outputFolder, *s.COPYLIBRARIES);
  std::string source = gState.paths.home + "libraries/javascript";
  if (gState.appBuild) PrintCompilerMessage("Copying javascript dependencies...\n");
  else PrintCompilerMessage("Copying javascript dependencies to '%s'...\n", destination.c_str());
  os::createFolderChain(destination);  // its result is not checked; the copy reports
  if (!os::copyFolder(source, destination)) SetCompileErrorText(MsgDependenciesCopyFailed, destination.c_str());
}

void CopyIcon() {
  const CompilerSettings& s = gState.settings;
  if (!IsGiven(s.ICON) || CompileErrorIsSet()) return;
  // The icon is opened below by the name in the setting, so a relative one needs the source folder
  // as current directory. ProduceOutputFiles changes the directory again afterwards.
  os::setCurrentDirectory(gState.paths.sourceFolder);
  if (gState.appBuild) {
    PrintCompilerMessage("Creating needed icons formats for the app...\n");
    ReportAppProgress(30);
    CreateAppIcons();
    return;
  }
  std::string destination = os::combinePath(gState.outputFolder, "favicon.png");
  // An icon that already is the destination is left alone instead of being copied onto itself.
  if (NamesEqual(s.ICON->c_str(), destination.c_str())) return;
  if (!os::copyFile(*s.ICON, destination)) SetCompileErrorText(MsgIconFileCopyFailed, s.ICON->c_str());
}

// Produces the files once the source compiled: steps that always run once the work folder
// exists, then the optional copies, then the clean-up.
void ProduceOutputFiles() {
  CompilerSettings& s = gState.settings;
  SetUpWorkFolder();

  if (gState.appBuild) {
    gState.appFolder = gState.workFolder + "app";
    // This must be tested before the create step makes the folder. A custom directory can hold the
    // project of an earlier build, which is then kept and only gets new contents.
    gState.reuseAppFolder = os::isFolder(gState.appFolder);
    if (gState.reuseAppFolder) {
      PrintCompilerMessage("Reusing already created app structure... \n");
    } else {
      PrintCompilerMessage("Creating app structure... \n");
      RunCordovaCreate(gState.appFolder);
      // The create step may leave another current directory, so the work folder is selected again
      // for the steps that follow.
      if (!gState.workFolder.empty()) os::setCurrentDirectory(gState.workFolder);
    }
    gState.outputFolder = gState.appFolder + "/www";
  } else {
    gState.outputFolder = os::pathPart(gState.fullOutputPath);
    // A user naming out/page.html expects out/ to be made, not a failed copy.
    if (!gState.outputFolder.empty()) os::createFolderChain(gState.outputFolder);
  }

  std::string javaScript = os::combinePath(gState.workFolder, *s.JAVASCRIPT);
  // A custom folder is the user's and may be looked at, and a name with a folder in it may
  // lead out of the work folder: such a file is replaced atomically.
  if (IsGiven(s.CUSTOMAPPDIR) || gState.workFolder.empty() || s.JAVASCRIPT->find('/') != std::string::npos)
    WriteJavaScriptOutput(javaScript, s.COMMENTED);
  else WriteJavaScriptWorkCopy(javaScript, s.COMMENTED);
  // The post-processor gets the file before it is copied, so its changes reach the output folder
  // too.
  RunPostProcessor(javaScript);
  std::string copied = os::combinePath(gState.outputFolder, *s.JAVASCRIPT);
  // With no work folder and no output folder both paths are the same, and the file is already in
  // place.
  if (copied != javaScript) CopyJavaScriptToOutput(javaScript, copied);
  WriteHtmlPage(gState.appBuild ? os::combinePath(gState.outputFolder, "index.html") : gState.fullOutputPath);

  // Each of these steps tests for an error first, so after a failed copy the later ones and the
  // app build do nothing, while the clean-up below still runs.
  CopyResources();
  CopyJavaScriptLibraries();
  CopyIcon();
  if (gState.appBuild && !CompileErrorIsSet()) BuildAppProject();

  // The process steps out of the work folder before deleting it, so that its current directory
  // does not vanish.
  os::setCurrentDirectory(gState.paths.compilerFolder);
  if (s.KEEPAPPDIR) {
    PrintCompilerMessage("Temp app directory stored: %s\n", gState.workFolder.c_str());
    return;
  }
  // Only a temporary folder is deleted. A custom one belongs to the user, and an empty name means
  // that none was made.
  if (!IsGiven(s.CUSTOMAPPDIR) && !gState.workFolder.empty()) os::deleteFolder(gState.workFolder);
}

void RunCompilation() {
  CompilerSettings& s = gState.settings;
  // These fields are cleared at the start of every run, so that a page compilation after an app
  // build in the same process does not take the app branches or reuse its folders.
  gState.appBuild = false;
  gState.fullOutputPath.clear();
  gState.workFolder.clear();
  gState.appFolder.clear();
  gState.reuseAppFolder = false;
  gState.outputFolder.clear();
  s.OPTIMIZEJS = false;  // accepted, but no optimiser ever runs
  Default(s.OUTPUT, "tarnwick.html");
  Default(s.APPNAME, "TarnApp");
  if (s.ANDROID || s.IOS) {
    gState.appBuild = true;
    if (!IsGiven(s.ICON)) s.ICON = os::combinePath(gState.paths.compilerFolder, "tarn.png");
    if (!IsGiven(s.STARTUPIMAGE)) s.STARTUPIMAGE = os::combinePath(gState.paths.compilerFolder, "splashscreen.png");
    Default(s.STARTUPCOLOR, "#ffffff");
    Default(s.ORIENTATION, "any");
    Default(s.COPYLIBRARIES, "tarnlibraries");
    CheckAppSettings();
    if (!CompileErrorIsSet()) CheckAppTexts();
  }
  if (CompileErrorIsSet()) return;

  gState.fullOutputPath = CombineWithSourceFolder(*s.OUTPUT);
  Default(s.JAVASCRIPT, "tarnwick.js");
  // This has to follow the app defaults above, because the library path is worked out from
  // COPYLIBRARIES as well.
  s.LIBRARYPATH = LibraryPathSetting(s.LIBRARYPATH.value_or(""), s.COPYLIBRARIES.value_or(""));

  if (s.PREPROCESS) {
    // Output is muted by a counter, not a flag: with PREPROCESS and CHECK both set it reaches 2,
    // and the test for 0 below still holds.
    ++gState.noOutputCounter;
    s.DEBUGGER = false;
  }
  if (s.CHECK) {
    PrintCompilerMessage("Starting syntax check...\n");
    ++gState.noOutputCounter;
  } else {
    PrintCompilerMessage("Starting compilation...\n");
  }

  s.DLL = false;
  DefineCompilerConstants();
  if (s.COMMENTED && !gState.error.inactiveBranch && gState.noOutputCounter == 0) AppendMainLine("// ");
  // These lines are appended before the main source is processed, so the start-up calls precede
  // the program's own statements.
  AppendMainLine("TarnLaunch = async function() {");
  if (s.DEBUGGER) AppendMainLine(" tarn.debug.Init();");
  AppendMainLine(" tarn_InitFunctions();");

  ProcessMainSource();
  CheckUnclosedBlocks();
  if (CompileErrorIsSet()) return;
  // No source line is being read from here on. CompilerMain sets the same value before it loads
  // anything.
  gState.line.currentLine = -1;

  if (s.PROGRESS) {
    WriteStandbyLine("PROGRESS\tLINES\t%d\n", gState.totalLines);
    FlushStandardOutput();
  }
  // The order of these tests decides between modes given together: CHECK wins over RESIDENT,
  // RESIDENT over REBUILDAPPDIR, and all three over PREPROCESS.
  if (s.CHECK) {
    PrintCompilerMessage("Syntax check finished without error (%d lines).\n", gState.totalLines);
    return;
  }
  if (s.RESIDENT) {
    WriteResidentFile(*s.RESIDENT);
    return;
  }
  if (s.REBUILDAPPDIR) {
    // "app" is the name ProduceOutputFiles gives the project inside its work folder, so the
    // setting names the folder around it.
    BuildApp(os::withTrailingSeparator(CombineWithSourceFolder(*s.REBUILDAPPDIR)) + "app");
    return;
  }

  WriteJavaScriptHead();
  AppendMainLine("");
  WriteInitFunctions();
  // WriteInitFunctions can still fail, and stopping here keeps a failed compilation from creating
  // any folder or file.
  if (CompileErrorIsSet()) return;
  PrintCompilerMessage("%d lines processed.\n", gState.totalLines);

  if (s.PREPROCESS) {
    std::string path = CombineWithSourceFolder(*s.PREPROCESS);
    WritePreprocessedFile(path);
    PrintCompilerMessage("Preprocessed file created (%s)\n", path.c_str());
    return;
  }
  ProduceOutputFiles();
}

}  // namespace

void ResetCompileState() {
  LinePosition& l = gState.line;
  l.readingPosition = nullptr;
  l.currentLine = 0;
  l.continuationCount = 0;
  l.includeFileLine = -1;
  l.includeFileName.clear();
  gState.totalLines = 0;
  // Settings outlive a compilation, so the mark is taken from DEBUGGER again instead of being
  // cleared.
  gState.debuggerMark = gState.settings.DEBUGGER;
  ResetSourceState();
}

void InitCompilerTables() {
  RecreateCompilationHeap();
  InitMemoryPools();
  InitOutputBuffers();
  InitOperatorTables();
  InitSymbolTables();
  InitLexerTables();
  InitLibraryTables();
}

void CompileProgram() {
  RunCompilation();
  ReportCompileResult();
}

void ResetCompilation() {
  // The entries leave the tables before the heap is recreated. In the other order the tables could
  // still point into memory that is gone.
  RemoveCompilationEntries();
  RecreateCompilationHeap();
  ResetCompilePool();
  ResetOutputBuffers();
  ResetTrailerBuffers();
  ResetComponentState();
  ResetLibraryUseMarks();
  TypeSuffix().ResetDefaultType();
  ResetCompileState();
  ResetMacroExpansion();

  gState.error = ErrorState{};
  gState.macro = MacroPosition{};
  // CHECK and PREPROCESS only raise this counter, so without the reset the next compilation would
  // stay muted.
  gState.noOutputCounter = 0;
  AppendMainLine("//");
  // The alias is the exception among the settings, which otherwise carry over to the next
  // compilation.
  gState.settings.SOURCEALIAS.reset();
}

}  // namespace tw::compiler
