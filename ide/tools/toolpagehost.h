// What the pages of the procedure browser, the variable viewer, the issues tool and the
// character table reach of the IDE, and their operation tables.
#pragma once
#include <QString>
#include <functional>
#include <span>

namespace tw::ide {

struct ToolFunctions;
struct ThemeIconName;
struct Preferences;

struct ToolPageHost {
  // Opens the file as the user would; true when it is then the active source.
  std::function<bool(const QString& file)> loadSourceFile;
  // The IDE's record (group "Issues", "SourceDirectory"); a record of defaults when unset.
  Preferences* prefs = nullptr;
};
ToolPageHost& toolPageHost();

const ToolFunctions& ProcedureBrowserFunctions();
const ToolFunctions& VariableViewerFunctions();
const ToolFunctions& IssuesFunctions();
const ToolFunctions& AsciiTableFunctions();
const ToolFunctions& ColorPickerFunctions();

// Called by the editor, the source files and the main window (ToolsService). The browser keeps
// each source's top row (SourceFile::ProcedureBrowserScroll) over switches between sources.
void UpdateProcedureBrowser(int topIndex);
void UpdateVariableViewer();
void UpdateIssueList();

// Images of the pages' buttons and of the issue priorities (icon theme).
constexpr int kToolImageBase = 600;
enum ToolImage : int {
  ImageHideModuleNames = kToolImageBase, ImageHighlightProcedure, ImageScrollProcedure, ImageEnableFolding,
  ImageFrontColor, ImageBackColor, ImageRestoreColor, ImageCopyClipboard, ImageSwitchButtons,
  ImageSingleFile, ImageMultiFile, ImageExport, ImagePriority0,  // five priorities follow
};
// Loaded with the other theme images at start-up.
std::span<const ThemeIconName> ToolImageNames();

}  // namespace tw::ide
