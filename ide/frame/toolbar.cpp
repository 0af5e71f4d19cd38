// The toolbar of window 2, built from the configurable layout.
#include "catalog.h"
#include "mainwindow.h"
#include "numbers.h"
#include "qv.h"
#include "startuptables.h"
#include "ui_utilities.h"

namespace tw::ide {
namespace {

constexpr int kToolBar = 0;
constexpr int kMainMenu = 0;

}  // namespace

// Builds toolbar 0 from the entries in prefs_.Toolbar and returns 1, or 0 when the main window
// does not exist yet. Entries whose action matches no command are skipped.
int MainWindow::CreateToolbar() {
  // The layer returns the number made, which is 0 for toolbar 0: success is the window's.
  if (!qv::IsWindow(WINDOW_Main)) return 0;
  qv::CreateToolBar(kToolBar, WINDOW_Main);
  const std::vector<ExternalToolView> tools = services_->files->ExternalTools();
  int spaces = 0;
  for (ToolbarItem& entry : prefs_.Toolbar) {
    if (entry.icon == "Separator") {
      qv::ToolBarSeparator();
      continue;
    }
    if (entry.icon == "Space") {
      // Each space is a disabled button with a number of its own, the first 794, the second 795.
      const int number = 793 + ++spaces;
      qv::ToolBarImageButton(number, kSpaceImage);
      qv::DisableToolBarButton(kToolBar, number, true);
      continue;
    }
    int command = -1;
    QString tooltip;
    for (const ActionRow& row : ActionTable())
      if (entry.action == QLatin1String(row.name)) {
        command = row.menuItem;
        // Dropping the five characters of "Menu:" leaves the catalog key, so "Menu:Debugger" looks
        // up "Debugger".
        tooltip = Language("MenuItem", QString::fromLatin1(row.name).mid(5));
      }
    if (entry.action.startsWith("Tool:"))
      for (int n = 0; n < int(tools.size()); ++n)
        if (command < 0 && "Tool:" + tools[n].menuItemName == entry.action) {
          // The tool at index 2 gets command 367. The test for a negative command lets the first
          // of two tools with the same name win.
          command = 365 + n;
          tooltip = tools[n].menuItemName;
        }
    // The form designer's own command has no button here.
    if (command < 0 || entry.action == "Menu:VisualDesigner") continue;
    const bool toggle = entry.action == "Menu:Debugger";
    int image = 0;
    if (entry.icon.startsWith("External:")) {
      const QString file = entry.icon.mid(9);
      // The image number stays in the entry so that FreeToolbarImages can release it. A failed
      // load leaves 0 and skips only this button.
      entry.image = qv::LoadImage(qv::Any, file);
      if (!entry.image) {
        ShowMessage("Tarnwick", Language("Misc", "ToolbarError") + ":\r\n" + file, 16);
        continue;
      }
      image = entry.image;
    } else {
      for (const ActionRow& row : ActionTable())
        if (entry.icon == QLatin1String(row.name)) image = MenuItemImage(row.menuItem);
    }
    qv::ToolBarImageButton(command, image ? image : kMissingImage, toggle);
    if (image) qv::ToolBarToolTip(kToolBar, command, QString(tooltip).remove('&'));
  }
  // A flag that the toolbar exists, not its number, which is 0.
  toolbarHandle_ = 1;
  if (services_->files->ActiveSource().present)
    qv::SetToolBarButtonState(kToolBar, 61, services_->compiler->ActiveCompileTarget().debugger);
  if (!services_->compiler->IsCompilerReady()) {
    qv::DisableToolBarButton(kToolBar, 52, true);
    qv::DisableToolBarButton(kToolBar, 54, true);
  }
  qv::HideToolBar(kToolBar, !prefs_.ShowToolbar);
  layout_.settings.toolbarHeight = qv::ToolBarHeight(kToolBar);
  return toolbarHandle_;
}

// Frees the toolbar before the external images its buttons show. Zeroing each entry keeps a second
// call from freeing an image twice.
void MainWindow::FreeToolbarImages() {
  if (!toolbarHandle_) return;
  qv::FreeToolBar(kToolBar);
  toolbarHandle_ = 0;
  for (ToolbarItem& entry : prefs_.Toolbar)
    if (entry.image) {
      qv::FreeImage(entry.image);
      entry.image = 0;
    }
}

// Menu and toolbar share command numbers, so one item number serves both.
void MainWindow::DisableMenuAndToolbarItem(int item, bool disabled) {
  qv::DisableMenuItem(kMainMenu, item, disabled);
  if (toolbarHandle_) qv::DisableToolBarButton(kToolBar, item, disabled);
}

}  // namespace tw::ide
