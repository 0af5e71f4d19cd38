// The steps of start-up and of one compilation that later parts of the compiler provide.
// Each is defined in phases.cpp as a stub that does nothing yet; the part that brings a
// step removes its stub there and defines the function in its own file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tw::compiler {

// Output buffers and the JavaScript file.
void InitOutputBuffers();
void InitTrailerBuffers();  // the trailer buffer and the third debugger text
void ResetTrailerBuffers();
void ResetOutputBuffers();
void AppendMainLine(std::string_view line);  // dropped while output is disabled
void WriteJavaScriptHead();                  // the head buffer as the JavaScript head
void WriteInitFunctions();
bool WriteJavaScriptOutput(const std::string& path, bool crlf);
bool WritePreprocessedFile(const std::string& path);

// Source reading (main file and include files) and the statement parser.
bool ReadMainSource(const std::string& path);
void ProcessMainSource();
void CheckUnclosedBlocks();
void ResetSourceState();

// Declarations and their per-compilation state.
void InitSymbolTables();            // every symbol table and list of the compiler
void RemoveCompilationEntries();    // permanent-table entries that a compilation added
void ResetComponentState();         // library marks, imports, variables, modules, ...
void ResetMacroExpansion();

// Files made after the source is compiled.
void WriteResidentFile(const std::string& path);
void RunPostProcessor(const std::string& javaScriptFile);
void WriteHtmlPage(const std::string& path);

// Apps.
void BuildApp(const std::string& appFolder);
void ReportAppProgress(int percent);
bool RunCordovaCreate(const std::string& appFolder);
void CreateAppIcons();
void BuildAppProject();
// What the compilation asks of Cordova: the "cordova ..." lines of the used libraries (in
// load order, each library's lines in file order), those of the Import statements, and
// whether the library "InAppPurchase" is used.
struct CordovaRequests {
  std::vector<std::string> libraryLines;
  std::vector<std::string> importLines;
  bool inAppPurchaseUsed = false;
};
CordovaRequests CollectCordovaRequests();

// Standby mode.
int RunStandbyLoop();

// The test source.
int WriteTestSource(const std::string& path);
std::string TestSourceText();  // what WriteTestSource writes

}  // namespace tw::compiler
