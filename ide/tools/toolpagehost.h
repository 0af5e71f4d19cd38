// What the pages of the procedure browser, the variable viewer, the issues tool and the
// character table reach of the IDE, and their operation tables.
#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <span>

namespace tw::ide {

struct ToolFunctions;
struct CompilerListsModel;
struct ThemeIconName;
struct Preferences;

struct ToolPageHost {
  // Opens the file as the user would; true when it is then the active source.
  std::function<bool(const QString& file)> loadSourceFile;
  // The IDE's record (group "Issues", "SourceDirectory"); a record of defaults when unset.
  Preferences* prefs = nullptr;
  // The explorer's pattern box filled by the source files with `selected` chosen, and the
  // pattern of an entry.
  std::function<void(int selected)> fillExplorerPatterns;
  std::function<QString(int index)> explorerPattern;
  // The templates file (the command line's or the configuration folder's).
  std::function<QString()> templatesFile;
  // The installation's help folder (with its trailing "/").
  std::function<QString()> helpFolder;
  // The standby compiler's one-line answer to "HELPDIRECTORY", none when it cannot be asked.
  std::function<std::optional<QString>(const QString& word)> helpDirectory;
  std::function<void(const QString& file)> showInFileViewer;
  // The structure viewer's lists (the compiler's when unset) and the compiler's members of a
  // structure (kind 10) or interface (11).
  CompilerListsModel* compilerLists = nullptr;
  std::function<bool()> compilerReady;
  std::function<bool(int kind, const QString& name, QStringList& lines)> queryMembers;
};
ToolPageHost& toolPageHost();

const ToolFunctions& ProcedureBrowserFunctions();
const ToolFunctions& VariableViewerFunctions();
const ToolFunctions& IssuesFunctions();
const ToolFunctions& AsciiTableFunctions();
const ToolFunctions& ColorPickerFunctions();
const ToolFunctions& ExplorerFunctions();

// The explorer's selected entries one by one (folders end in "/" and are skipped with
// filesOnly), restarted by ResetDriveEnumeration; a drop of files on its favorites.
void ResetDriveEnumeration(bool filesOnly);
QString NextSelectedExplorerPath();
void ExplorerAddFavorite();

const ToolFunctions& TemplatesFunctions();
// The templates tree's own drag: a row moved within the tree.
constexpr int kTemplateDrag = 6;
void RefreshTemplateTree();
void StoreTemplateTreeState();
void DropTemplateItem();
void InsertTemplate();
void OpenTemplateWindow();
// False when the template window is not open.
bool TemplateWindowEvents(int event);
// A popup item of the tree, as the tool's button or event.
void TemplatesToolEvents(int gadget);

const ToolFunctions& HelpToolFunctions();
// F1 on a word: the help tool when it is open and "UseHelpToolF1" is set, else the browser.
void ShowHelpForKeyword(const QString& word);
void ScanHelpDirectory();
QStringList ExternalHelpFiles();
// Items 466 to 566 of the Help menu.
void OpenExternalHelpFile(int item);

// The structure viewer window; its list is filled again when the compiler is ready.
void OpenStructureViewer();
void StructureViewerShowList();
bool StructureViewerWindowEvents(int event);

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
  ImageAddFavorite = ImagePriority0 + 5, ImageRemoveFavorite, ImageExplorerFolder, ImageExplorerIdeFile, ImageExplorerFile,
  ImageTemplateNew, ImageTemplateEdit, ImageTemplateDelete, ImageTemplateNewDir, ImageTemplateDeleteDir, ImageTemplateUp,
  ImageTemplateDown, ImageTemplate, ImageTemplateFolder, ImageHelpBack, ImageHelpForward, ImageHelpHome, ImageHelpOpen,
};
// Loaded with the other theme images at start-up.
std::span<const ThemeIconName> ToolImageNames();

}  // namespace tw::ide
