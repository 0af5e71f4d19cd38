// The main menu of window 2, its popups and the dynamic item groups.
#include "catalog.h"
#include "mainwindow.h"
#include "numbers.h"
#include "qv.h"
#include "shortcuts.h"
#include "startuptables.h"

namespace tw::ide {
namespace {

constexpr int kMainMenu = 0;
constexpr int kEditorPopup = 1, kProjectPanelPopup = 9, kTargetsPopup = 10, kSourceTabPopup = 13;

// Items that carry check marks show no image.
bool checkItem(int number) { return (number >= 9 && number <= 13) || number == 61 || number == 72; }

// In menu text a single & marks the access key, so the names of recent entries and help files have
// theirs doubled: "R&D.txt" goes in as "R&&D.txt" and shows with one &.
QString doubled(QString text) { return text.replace('&', "&&"); }

}  // namespace

QString SystemFileManagerName() { return QStringLiteral("File Manager"); }

// Gives 0, meaning no image, when the item has no action row (row 0) or the image for its row is
// not loaded.
int MainWindow::MenuItemImage(int number) const {
  const int row = ActionRowOfMenuItem(number);
  return row && qv::IsImage(kActionImageBase + row) ? kActionImageBase + row : 0;
}

// The item number doubles as the index into prefs_.Shortcuts, which is why the range is tested
// before the lookup. The key text follows the caption after a tab character; an item without a key
// gets the caption alone.
void MainWindow::AddMenuItem(int number, const QString& text) {
  QString shown = text;
  if (number >= 0 && number < kShortcutCount)
    if (const QString keys = ShortcutDisplayText(prefs_.Shortcuts[number]); !keys.isEmpty()) shown += '\t' + keys;
  const int image = prefs_.EnableMenuIcons && !checkItem(number) ? MenuItemImage(number) : 0;
  qv::MenuItem(number, shown, image);
}

// Entry i keeps its number even when an earlier one is empty and skipped, since OpenRecentEntry
// works back from the number to the entry. The third project, for example, is looked up as 103 and
// becomes item 266, and OpenRecentEntry turns 266 - 163 back into 103. A HistorySize above 100
// would run the file numbers, which start at 164, into the project numbers, which start at 264.
void MainWindow::AddRecentMenuItems(bool projects) {
  int added = 0;
  for (int i = 1; i <= prefs_.HistorySize; ++i) {
    const QString text = services_->files->RecentFilesMenuText(projects ? 100 + i : i);
    if (text.isEmpty()) continue;
    qv::MenuItem((projects ? 263 : 163) + i, doubled(text));
    ++added;
  }
  (projects ? recentProjectItems_ : recentFileItems_) = added;
}

// Also registers the tools' keyboard shortcuts, so it must run after the window's old shortcuts
// are removed. Deactivated tools get neither an item nor a key.
void MainWindow::AddExternalToolMenuItems() {
  const std::vector<ExternalToolView> tools = services_->files->ExternalTools();
  auto hasKey = [](const ExternalToolView& t) { return t.shortcut != 0 && t.shortcut != -1; };
  int count = 0;
  // A tool hidden from the menu still counts when it has a key, because returning early would
  // leave that key unregistered.
  for (const ExternalToolView& t : tools)
    if (!t.deactivate && (hasKey(t) || !t.hideFromMenu)) ++count;
  if (count == 0) return;
  qv::MenuBar();
  for (int n = 0; n < int(tools.size()); ++n) {
    const ExternalToolView& t = tools[n];
    if (t.deactivate) continue;
    // The number comes from the position in the full list, not from the tools that are shown: with
    // tool 0 deactivated, tool 2 is still 367. Item and key send the same number.
    if (hasKey(t)) qv::AddKeyboardShortcut(WINDOW_Main, t.shortcut, 365 + n);
    if (!t.hideFromMenu)
      qv::MenuItem(365 + n, hasKey(t) ? t.menuItemName + '\t' + ShortcutDisplayText(t.shortcut) : t.menuItemName);
  }
}

// Reverses the numbering of AddRecentMenuItems: 164 to 263 are files, 264 to 363 projects, and
// other numbers are ignored. An entry that is empty after trimming opens nothing.
void MainWindow::OpenRecentEntry(int number) {
  if (number < 164 || number > 363) return;
  const QString entry = services_->files->RecentEntry(number - 163).trimmed();
  if (entry.isEmpty()) return;
  if (number < 264) services_->files->LoadSourceFile(entry, 1, 1);
  else services_->files->LoadProject(entry);
}

// Returns false only when the menu itself cannot be made; CreateMainGui then skips the gadgets.
// Low item numbers also index the shortcut table, so an item may move within the menu, but a new
// number changes its key and its image.
bool MainWindow::CreateMainMenu() {
  qv::CreateMenu(kMainMenu, WINDOW_Main);
  if (!qv::IsMenu(kMainMenu)) return false;
  auto title = [](const char* key) { qv::MenuTitle(Language("MenuTitle", key)); };
  auto item = [this](int number, const char* key) { AddMenuItem(number, Language("MenuItem", key)); };
  auto sub = [](const char* key) { qv::OpenSubMenu(Language("MenuItem", key)); };
  const bool folding = prefs_.EnableFolding != 0;

  title("File");
  item(0, "New"), item(1, "Open"), item(2, "Save"), item(3, "SaveAs"), item(4, "SaveAll"), item(5, "Reload");
  item(6, "Close"), item(7, "CloseAll"), item(8, "DiffCurrent");
  qv::MenuBar();
  item(14, "ShowInFolder");
  qv::MenuBar();
  sub("FileFormat");
  item(9, "EncodingPlain"), item(10, "EncodingUtf8");
  qv::MenuBar();
  item(11, "NewlineWindows"), item(12, "NewlineLinux"), item(13, "NewlineMacOS");
  qv::CloseSubMenu();
  qv::MenuBar();
  item(15, "Preferences");
  qv::MenuBar();
  item(16, "EditHistory");
  sub("RecentFiles");
  AddRecentMenuItems(false);
  qv::CloseSubMenu();
  qv::MenuBar();
  item(17, "Quit");

  title("Edit");
  item(18, "Undo"), item(19, "Redo");
  qv::MenuBar();
  item(20, "Cut"), item(21, "Copy"), item(22, "Paste"), item(23, "PasteComment");
  qv::MenuBar();
  item(24, "InsertComment"), item(25, "RemoveComment"), item(26, "AutoIndent");
  qv::MenuBar();
  item(27, "SelectAll");
  qv::MenuBar();
  item(28, "Goto"), item(29, "JumpToKeyword"), item(30, "LastViewedLine");
  if (folding) {
    qv::MenuBar();
    item(31, "ToggleThisFold"), item(32, "ToggleFolds");
  }
  qv::MenuBar();
  item(33, "AddMarker"), item(34, "JumpToMarker"), item(35, "ClearMarkers");
  qv::MenuBar();
  item(36, "Find"), item(37, "FindNext"), item(38, "FindPrevious"), item(39, "FindInFiles"), item(40, "Replace");

  title("Project");
  item(41, "NewProject"), item(42, "OpenProject");
  sub("RecentProjects");
  AddRecentMenuItems(true);
  qv::CloseSubMenu();
  item(43, "CloseProject");
  qv::MenuBar();
  item(44, "ProjectOptions"), item(45, "AddProjectFile"), item(46, "RemoveProjectFile");
  qv::MenuBar();
  item(47, "OpenProjectFolder");

  title("Form");
  item(48, "NewForm"), item(49, "FormSwitch"), item(50, "FormDuplicate"), item(51, "FormImageManager");

  title("Compiler");
  item(52, "Compile"), item(54, "SyntaxCheck");
  qv::MenuBar();
  item(55, "DebuggerCompile"), item(56, "NoDebuggerCompile");
  qv::MenuBar();
  item(57, "RestartCompiler");
  qv::MenuBar();
  item(58, "CompilerOptions"), item(59, "CreateEXE");
  qv::MenuBar();
  sub("SetDefaultTarget");
  services_->files->UpdateDefaultTargetMenu();
  qv::CloseSubMenu();
  sub("BuildTarget");
  services_->files->UpdateBuildTargetMenu();
  qv::CloseSubMenu();
  item(60, "BuildAllTargets");

  title("Debugger");
  item(61, "Debugger");
  qv::MenuBar();
  item(68, "Kill");
  if (!prefs_.AlwaysHideLog) {
    sub("ErrorLog");
    item(72, "ShowLog");
    qv::MenuBar();
    item(73, "ClearLog"), item(74, "CopyLog");
    qv::MenuBar();
    item(75, "ClearErrorMarks");
    qv::CloseSubMenu();
  } else {
    item(75, "ClearErrorMarks");
  }
  qv::MenuBar();
  item(76, "DebugOutput");

  title("Tools");
  item(97, "WebView"), item(87, "FileViewer"), item(86, "StructureViewer"), item(88, "VariableViewer");
  item(96, "Diff"), item(92, "ProcedureBrowser"), item(93, "Issues"), item(94, "ProjectPanel");
  item(95, "Templates"), item(91, "Explorer"), item(89, "ColorPicker"), item(90, "AsciiTable");
  qv::MenuBar();
  item(98, "AddTools");
  AddExternalToolMenuItems();

  title("Help");
  item(99, "Help");
  const QStringList help = services_->tools->ExternalHelpFiles();
  if (!help.isEmpty()) {
    qv::MenuBar();
    sub("ExternalHelp");
    // Help files are numbered from 466 in list order, and the editor popup uses the same numbers.
    // The external tools start at 365, so the two ranges stay apart for up to 101 tools.
    for (int n = 0; n < help.size(); ++n) qv::MenuItem(466 + n, doubled(help[n]));
    qv::CloseSubMenu();
    qv::MenuBar();
  }
  item(101, "About");

  // Item 72 exists only under this condition. The project's flag decides for the info page and for
  // files of the project, the source's own flag for other files; without an active source the mark
  // is off.
  if (!prefs_.AlwaysHideLog) {
    const SourceView source = services_->files->ActiveSource();
    const ProjectView project = services_->files->Project();
    const bool wanted = (source.infoPage || source.projectFile) ? project.showErrorLog : source.showErrorLog;
    qv::SetMenuItemState(kMainMenu, 72, source.present && wanted);
  }
  UpdateMenuStates();
  UpdateDebuggerMenuStates();
  return true;
}

// The order matters: the old keys go first, because CreateMainMenu already adds the external
// tools' keys and a later removal would take them away again. InstallMainShortcuts then brings
// back the fixed keys and the table. An open autocomplete window has its own set of keys and is
// refilled too.
void MainWindow::RebuildMenusAndShortcuts() {
  qv::RemoveKeyboardShortcut(WINDOW_Main, qv::All);
  CreateMainMenu();
  CreatePopupMenus();
  InstallMainShortcuts();
  if (qv::IsWindow(WINDOW_AutoComplete)) {
    qv::RemoveKeyboardShortcut(WINDOW_AutoComplete, qv::All);
    InstallShortcuts(WINDOW_AutoComplete);
  }
}

// Popup items that match a main menu command reuse its number, and so its key text and image,
// through AddMenuItem. Each popup is filled only if it could be created.
void MainWindow::CreatePopupMenus() {
  auto item = [this](int number, const char* key) { AddMenuItem(number, Language("MenuItem", key)); };
  auto image = [this](int number) { return prefs_.EnableMenuIcons && qv::IsImage(number) ? number : 0; };
  const bool folding = prefs_.EnableFolding != 0;
  qv::FreeMenu(kEditorPopup);

  if (qv::CreatePopupMenu(kEditorPopup)) {
    item(20, "Cut"), item(21, "Copy"), item(22, "Paste"), item(23, "PasteComment");
    qv::MenuBar();
    item(24, "InsertComment"), item(25, "RemoveComment"), item(26, "AutoIndent");
    qv::MenuBar();
    item(30, "LastViewedLine");
    if (folding) {
      qv::MenuBar();
      item(31, "ToggleThisFold"), item(32, "ToggleFolds");
    }
    qv::MenuBar();
    item(33, "AddMarker"), item(34, "JumpToMarker");
    qv::MenuBar();
    item(27, "SelectAll");
    qv::MenuBar();
    const QStringList help = services_->tools->ExternalHelpFiles();
    if (!help.isEmpty()) {
      qv::OpenSubMenu(Language("MenuItem", "ExternalHelp"));
      for (int n = 0; n < help.size(); ++n) qv::MenuItem(466 + n, doubled(help[n]));
      qv::CloseSubMenu();
      qv::MenuBar();
    }
    item(99, "Help"), item(4, "SaveAll"), item(7, "CloseAll"), item(6, "Close");
  }
  if (qv::CreatePopupMenu(kProjectPanelPopup)) {
    // Items 783 and 784 are not in the main menu, so they borrow the images of the file viewer
    // (87) and of the project folder command (47).
    const int viewer = prefs_.EnableMenuIcons ? MenuItemImage(87) : 0;
    const int folder = prefs_.EnableMenuIcons ? MenuItemImage(47) : 0;
    qv::MenuItem(782, Language("Project", "PanelOpen"), image(75));
    qv::MenuItem(783, Language("Project", "PanelOpenViewer"), viewer);
    qv::MenuItem(784, LanguagePattern("Project", "PanelOpenIn", "%name%", SystemFileManagerName()), folder);
    qv::MenuBar();
    qv::MenuItem(786, Language("Project", "PanelAdd"), image(76));
    qv::MenuItem(787, Language("Project", "PanelRemove"), image(77));
    qv::MenuBar();
    qv::MenuItem(785, Language("Project", "PanelRescan"), image(78));
  }
  if (qv::CreatePopupMenu(kTargetsPopup)) {
    qv::MenuItem(788, Language("Compiler", "EditTarget"), image(62));
    qv::MenuBar();
    qv::MenuItem(789, Language("Compiler", "DefaultTarget"));
    qv::MenuItem(790, Language("Compiler", "EnableTarget"));
  }
  if (qv::CreatePopupMenu(kSourceTabPopup)) {
    item(2, "Save"), item(3, "SaveAs"), item(4, "SaveAll");
    qv::MenuBar();
    item(5, "Reload");
    qv::MenuBar();
    item(45, "AddProjectFile"), item(46, "RemoveProjectFile");
    qv::MenuBar();
    item(14, "ShowInFolder");
    qv::MenuBar();
    item(6, "Close"), item(7, "CloseAll");
  }
}

}  // namespace tw::ide
