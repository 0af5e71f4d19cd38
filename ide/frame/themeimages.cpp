#include "themeimages.h"

#include "mainwindow.h"
#include "projecttargets.h"
#include "qv.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QScreen>

namespace tw::ide {
namespace {

// Action-table rows by their position (kActionImageBase + row), then the popup images.
constexpr ThemeIconName kIcons[] = {
    {kActionImageBase + 1, "document-new"},  // New
    {kActionImageBase + 2, "document-open"},  // Open
    {kActionImageBase + 3, "document-save"},  // Save
    {kActionImageBase + 4, "document-save-as"},  // SaveAs
    {kActionImageBase + 6, "document-revert"},  // Reload
    {kActionImageBase + 7, "window-close"},  // Close
    {kActionImageBase + 15, "preferences-system"},  // Preferences
    {kActionImageBase + 16, "document-open-recent"},  // EditHistory
    {kActionImageBase + 17, "application-exit"},  // Quit
    {kActionImageBase + 18, "edit-undo"},  // Undo
    {kActionImageBase + 19, "edit-redo"},  // Redo
    {kActionImageBase + 20, "edit-cut"},  // Cut
    {kActionImageBase + 21, "edit-copy"},  // Copy
    {kActionImageBase + 22, "edit-paste"},  // Paste
    {kActionImageBase + 23, "format-indent-more"},  // InsertComment
    {kActionImageBase + 24, "format-indent-less"},  // RemoveComment
    {kActionImageBase + 25, "format-justify-left"},  // AutoIndent
    {kActionImageBase + 26, "edit-select-all"},  // SelectAll
    {kActionImageBase + 27, "go-jump"},  // Goto
    {kActionImageBase + 29, "go-previous"},  // LastViewedLine
    {kActionImageBase + 32, "bookmark-new"},  // AddMarker
    {kActionImageBase + 33, "go-down"},  // JumpToMarker
    {kActionImageBase + 34, "edit-clear"},  // ClearMarkers
    {kActionImageBase + 35, "edit-find"},  // Find
    {kActionImageBase + 36, "go-next"},  // FindNext
    {kActionImageBase + 38, "system-search"},  // FindInFiles
    {kActionImageBase + 39, "edit-find-replace"},  // Replace
    {kActionImageBase + 40, "folder-new"},  // NewProject
    {kActionImageBase + 41, "folder-open"},  // OpenProject
    {kActionImageBase + 43, "document-properties"},  // ProjectOptions
    {kActionImageBase + 44, "list-add"},  // AddProjectFile
    {kActionImageBase + 45, "list-remove"},  // RemoveProjectFile
    {kActionImageBase + 46, "system-file-manager"},  // OpenProjectFolder
    {kActionImageBase + 47, "window-new"},  // NewForm
    {kActionImageBase + 50, "insert-image"},  // FormImageManager
    {kActionImageBase + 51, "media-playback-start"},  // Compile
    {kActionImageBase + 52, "system-run"},  // RunExe
    {kActionImageBase + 53, "tools-check-spelling"},  // SyntaxCheck
    {kActionImageBase + 56, "view-refresh"},  // RestartCompiler
    {kActionImageBase + 57, "preferences-other"},  // CompilerOptions
    {kActionImageBase + 59, "applications-development"},  // Debugger
    {kActionImageBase + 60, "process-stop"},  // Kill
    {kActionImageBase + 63, "text-x-generic"},  // FileViewer
    {kActionImageBase + 66, "accessories-character-map"},  // AsciiTable
    {kActionImageBase + 67, "system-file-manager"},  // Explorer
    {kActionImageBase + 69, "dialog-warning"},  // Issues
    {kActionImageBase + 73, "internet-web-browser"},  // WebView
    {kActionImageBase + 75, "help-contents"},  // Help
    {kActionImageBase + 76, "system-software-update"},  // UpdateCheck
    {kActionImageBase + 77, "help-about"},  // About
    {62, "document-properties"},  // edit target
    {70, "folder-development"},   // project panel: the project folder's root
    {71, "folder-remote"},        // project panel: the external files' root
    {72, "folder"},               // project panel: a folder
    {73, "text-x-generic"},       // project panel: a file
    {74, "text-x-script"},        // project panel: a scanned file
    {75, "document-open"},        // project panel: open
    {76, "list-add"},             // project panel: add
    {77, "list-remove"},          // project panel: remove
    {78, "view-refresh"},         // project panel: rescan
    {5, "document-open"},         // file viewer: open
    {6, "window-close"},          // file viewer: close
    {7, "go-previous"},           // file viewer: previous
    {8, "go-next"},               // file viewer: next
    {kFilePanelNewImage, "tab-new"},  // Misc:FilePanelNew
    {kFilePanelProjectImage, "project-development"},  // Misc:FilePanelProject
    {kHistoryFileImage, "text-x-generic"},               // History:File
    {kHistoryEventImage + 0, "document-new"},            // History:EventCreate
    {kHistoryEventImage + 1, "document-open"},           // History:EventOpen
    {kHistoryEventImage + 2, "window-close"},            // History:EventClose
    {kHistoryEventImage + 3, "document-save"},           // History:EventSave
    {kHistoryEventImage + 4, "document-save-as"},        // History:EventSaveAs
    {kHistoryEventImage + 5, "view-refresh"},            // History:EventReload
    {kHistoryEventImage + 6, "accessories-text-editor"}, // History:EventEdit
    {kDiffImageBase + 0, "edit-find"},                    // compare: ShowTool
    {kDiffImageBase + 1, "document-open"},                // compare: Open1
    {kDiffImageBase + 2, "document-open"},                // compare: Open2
    {kDiffImageBase + 3, "preferences-desktop-theme"},    // compare: Colors
    {kDiffImageBase + 4, "object-rotate-right"},          // compare: Vertical
    {kDiffImageBase + 5, "view-restore"},                 // compare: HideFiles
    {kDiffImageBase + 6, "object-flip-horizontal"},       // compare: Swap
    {kDiffImageBase + 7, "view-refresh"},                 // compare: Refresh
    {kDiffImageBase + 8, "go-up"},                        // compare: Up
    {kDiffImageBase + 9, "go-down"},                      // compare: Down
    {kDiffImageBase + 10, "list-add"},                    // compare: FileAdd
    {kDiffImageBase + 11, "list-remove"},                 // compare: FileDelete
    {kTargetImageBase + 0, "favorite"},                   // Compiler:DefaultTarget
    {kTargetImageBase + 1, "view-task"},                  // Compiler:NormalTarget
    {kTargetImageBase + 2, "emblem-unavailable"},         // Compiler:DisabledTarget
    {kTargetImageBase + 3, "media-playback-pause"},       // Compiler:TargetNotDone
    {kTargetImageBase + 4, "dialog-error"},               // Compiler:TargetError
    {kTargetImageBase + 5, "dialog-warning"},             // Compiler:TargetWarning
    {kTargetImageBase + 6, "dialog-ok-apply"},            // Compiler:TargetOK
    {kTargetButtonImageBase + 0, "list-add"},             // Compiler:AddTarget
    {kTargetButtonImageBase + 1, "document-edit"},        // Compiler:EditTarget
    {kTargetButtonImageBase + 2, "edit-copy"},            // Compiler:CopyTarget
    {kTargetButtonImageBase + 3, "list-remove"},          // Compiler:RemoveTarget
    {kTargetButtonImageBase + 4, "go-up"},                // Compiler:TargetUp
    {kTargetButtonImageBase + 5, "go-down"},              // Compiler:TargetDown
    {kProfilerImageBase + 0, "tool-pointer"},             // profiler: pointer
    {kProfilerImageBase + 1, "select-rectangular"},       // profiler: select
    {kProfilerImageBase + 2, "crosshairs"},               // profiler: crosshair
    {kProfilerImageBase + 3, "zoom-in"},                  // profiler: zoom in
    {kProfilerImageBase + 4, "zoom-out"},                 // profiler: zoom out
    {kProfilerImageBase + 5, "zoom-fit-best"},            // profiler: zoom to fit
};

}  // namespace

std::span<const ThemeIconName> ThemeIconNames() { return kIcons; }

void LoadThemeImages(std::span<const ThemeIconName> names) {
  // Platforms without a desktop theme (offscreen) search nowhere: the freedesktop folders.
  QStringList paths = QIcon::themeSearchPaths();
  QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(':', Qt::SkipEmptyParts);
  if (dataDirs.isEmpty()) dataDirs = {"/usr/local/share", "/usr/share"};
  for (const QString& dir : dataDirs)
    if (!paths.contains(dir + "/icons")) paths << dir + "/icons";
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(QStringLiteral("breeze"));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double scale = screen ? std::max(1.0, screen->logicalDotsPerInch() / 96.0) : 1.0;
  const int size = int(16 * scale + 0.5);
  for (const ThemeIconName& icon : names) {
    qv::FreeImage(icon.image);
    if (!QIcon::hasThemeIcon(QString::fromUtf8(icon.name))) continue;
    const QImage picture = QIcon::fromTheme(QString::fromUtf8(icon.name)).pixmap(size, size).toImage();
    if (picture.isNull() || !qv::CreateImage(icon.image, size, size, 32)) continue;
    *qv::imageObject(icon.image) = picture.convertToFormat(QImage::Format_ARGB32).scaled(size, size);
  }
}

}  // namespace tw::ide
