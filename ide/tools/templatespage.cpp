// The code templates tool's page: the buttons, the tree and its popup, the comment display,
// the template window and the preferences page.
#include "catalog.h"
#include "dialogwindow.h"
#include "numbers.h"
#include "operations.h"
#include "preferencefile.h"
#include "preferences.h"
#include "qv.h"
#include "scintilla.h"
#include "sourcefile.h"
#include "templates.h"
#include "toolpagehost.h"
#include "toolsregistry.h"
#include "ui_utilities.h"
#include "utilities.h"

#include <array>
#include <memory>

namespace tw::ide {
namespace {

constexpr int kTemplatePopup = 14;
// This array, the tips and the images run in parallel: position k means the same button in each,
// and also its place from left to right.
constexpr std::array<int, 7> kButtons = {GADGET_Template_Add,       GADGET_Template_Edit, GADGET_Template_Remove,
                                         GADGET_Template_AddDir,    GADGET_Template_RemoveDir,
                                         GADGET_Template_Up,        GADGET_Template_Down};
constexpr std::array<const char*, 7> kTips = {"New", "Edit", "Delete", "NewDir", "DeleteDir", "Up", "Down"};
constexpr std::array<int, 7> kImages = {ImageTemplateNew,     ImageTemplateEdit,      ImageTemplateDelete, ImageTemplateNewDir,
                                        ImageTemplateDeleteDir, ImageTemplateUp, ImageTemplateDown};
// The popup's items are the main menu's commands 773 to 781.
constexpr int kMenuUse = 773, kMenuNew = 774, kMenuEdit = 775, kMenuDelete = 776, kMenuNewDir = 777,
              kMenuDeleteDir = 778, kMenuRename = 779, kMenuUp = 780, kMenuDown = 781;

// dragged and current are positions in the template list, which are also tree rows. The tool is
// null while the page does not exist.
struct TemplatesState {
  ToolsPanelTool* present = nullptr;
  int dragged = -1;
  int workAskDelete = 1;
  int current = -1;  // the entry the template window edits
  std::unique_ptr<DialogWindow> window;
};
TemplatesState& state() {
  static TemplatesState s;
  return s;
}

std::vector<TemplateEntry>& list() { return TemplateList(); }
bool valid(int row) { return row >= 0 && row < int(list().size()); }
// Gives -1 without a tree, without a selection, or for a row the list does not have, so callers
// need only test for a negative value.
int selectedRow() {
  const int row = qv::IsGadget(GADGET_Template_Tree) ? qv::GetGadgetState(GADGET_Template_Tree) : -1;
  return valid(row) ? row : -1;
}
bool windowOpen() { return state().window && state().window->IsOpen() && qv::IsWindow(WINDOW_Template); }

QString templatesFile() { return toolPageHost().templatesFile ? toolPageHost().templatesFile() : QString(); }

// Without a path nothing is saved and no message appears.
void saveFile() {
  QString why;
  const QString path = templatesFile();
  if (path.isEmpty() || SaveTemplatesFile(path, &why)) return;
  ShowMessage("Tarnwick", Language("Templates", "SaveError").replace("%filename%", path) + "\n" + why, 16);
}

void updateButtons() {
  if (!qv::IsGadget(GADGET_Template_Tree)) return;
  const bool open = windowOpen();
  // While the template window is open the buttons and the tree are locked, so that no entry can be
  // moved or removed under the position in current.
  for (int b : kButtons) qv::DisableGadget(b, open);
  qv::DisableGadget(GADGET_Template_Tree, open);
  if (open) return;
  const int row = selectedRow();
  const bool none = row < 0;
  const bool folder = !none && list()[std::size_t(row)].isDirectory;
  const bool up = !none && TemplateUpTarget(list(), row) >= 0;
  const bool down = !none && TemplateDownTarget(list(), row) >= 0;
  qv::DisableGadget(GADGET_Template_Edit, none || folder);
  qv::DisableGadget(GADGET_Template_Remove, none || folder);
  qv::DisableGadget(GADGET_Template_RemoveDir, none || !folder);
  qv::DisableGadget(GADGET_Template_Up, !up);
  qv::DisableGadget(GADGET_Template_Down, !down);
  // The menu may be absent, as createPopup() gives up when it cannot be created.
  if (qv::IsMenu(kTemplatePopup)) {
    qv::DisableMenuItem(kTemplatePopup, kMenuRename, none);
    qv::DisableMenuItem(kTemplatePopup, kMenuUp, !up);
    qv::DisableMenuItem(kTemplatePopup, kMenuDown, !down);
    qv::DisableMenuItem(kTemplatePopup, kMenuEdit, none || folder);
    qv::DisableMenuItem(kTemplatePopup, kMenuDelete, none || folder);
    qv::DisableMenuItem(kTemplatePopup, kMenuDeleteDir, none || !folder);
  }
  // A folder or an empty selection clears the comment display.
  qv::SetGadgetText(GADGET_Template_Comment,
                    none || folder ? QString() : UnescapeText(list()[std::size_t(row)].comment, "\n"));
}

void createPopup() {
  if (!qv::CreatePopupMenu(kTemplatePopup)) return;
  // Without host preferences the items have no images.
  const bool images = toolPageHost().prefs && toolPageHost().prefs->EnableMenuIcons;
  auto item = [images](int number, const char* key, int image) {
    qv::MenuItem(number, Language("Templates", key), images ? image : 0);
  };
  item(kMenuUse, "MenuUse", 0);
  qv::MenuBar();
  item(kMenuNew, "MenuNew", ImageTemplateNew);
  item(kMenuEdit, "MenuEdit", ImageTemplateEdit);
  item(kMenuDelete, "MenuDelete", ImageTemplateDelete);
  qv::MenuBar();
  item(kMenuNewDir, "MenuNewDir", ImageTemplateNewDir);
  item(kMenuDeleteDir, "MenuDeleteDir", ImageTemplateDeleteDir);
  qv::MenuBar();
  item(kMenuRename, "MenuRename", 0);
  qv::MenuBar();
  item(kMenuUp, "MenuUp", ImageTemplateUp);
  item(kMenuDown, "MenuDown", ImageTemplateDown);
}

int create(ToolsPanelTool& tool) {
  for (std::size_t k = 0; k < kButtons.size(); ++k) {
    qv::ButtonImageGadget(kButtons[k], 0, 0, 0, 0, kImages[k]);
    qv::GadgetToolTip(kButtons[k], Language("Templates", kTips[k]));
  }
  qv::TreeGadget(GADGET_Template_Tree, 0, 0, 0, 0, qv::TreeAlwaysShowSelection);
  qv::EditorGadget(GADGET_Template_Comment, 0, 0, 0, 0, qv::EditorReadOnly);
  // Before the tree is filled: RefreshTemplateTree() ends in updateButtons(), which also sets the
  // popup's items.
  createPopup();
  state().present = &tool;
  RefreshTemplateTree();
  ApplyToolStyle(tool, GADGET_Template_Tree);
  qv::EnableGadgetPrivateDrop(GADGET_Template_Tree, kTemplateDrag, qv::DragMove);
  return 0;
}

int destroy(ToolsPanelTool&) {
  // Reads the selection, the open folders and the scroll position while the tree still exists; the
  // next create() restores them.
  StoreTemplateTreeState();
  state().present = nullptr;
  return 0;
}

int resize(ToolsPanelTool& tool, int width, int height) {
  int b = 0, h = 0;
  qv::GetRequiredSize(kButtons[0], b, h);
  // The first button's size serves for all. With a width of 24 they start at 5, 34, 63 and so on.
  for (int k = 0; k < int(kButtons.size()); ++k) qv::ResizeGadget(kButtons[std::size_t(k)], 5 + k * (b + 5), 5, b, h);
  if (!tool.IsSeparateWindow) {
    // The tree ends at height - 70, which leaves 5 above the comment. A separate window also gets
    // 5 at the sides and below.
    qv::ResizeGadget(GADGET_Template_Tree, 0, h + 10, width, height - h - 80);
    qv::ResizeGadget(GADGET_Template_Comment, 0, height - 65, width, 65);
  } else {
    qv::ResizeGadget(GADGET_Template_Tree, 5, h + 10, width - 10, height - h - 80);
    qv::ResizeGadget(GADGET_Template_Comment, 5, height - 65, width - 10, 60);
  }
  return 0;
}

QString askName(const char* key, const QString& preset, bool colon) {
  return qv::InputRequester(Language("Templates", "Title"), Language("Templates", key) + (colon ? ":" : ""), preset);
}

// An empty name cancels. A template opens its window at once, which relies on the new row being
// selected.
void addEntry(bool folder) {
  const QString name = askName(folder ? "EnterDirName" : "EnterName", {}, true);
  if (name.isEmpty()) return;
  // First of all, since the place depends on whether the selected folder is open, which the list
  // learns only here. The rebuild below also takes the open folders from the list.
  StoreTemplateTreeState();
  const TemplatePlace p = TemplateAddPlace(list(), selectedRow());
  TemplateEntry e;
  e.name = name;
  e.isDirectory = folder ? 1 : 0;
  e.level = p.level;
  list().insert(list().begin() + p.index, e);
  templatesSettings().Selection = p.index;
  RefreshTemplateTree();
  qv::SetGadgetState(GADGET_Template_Tree, p.index);
  updateButtons();
  if (!folder) OpenTemplateWindow();
}

// Stores the tree before the list changes, then selects the entry at its new place. A refused move
// leaves list and tree as they are.
void move(int entry, int target, int mode) {
  StoreTemplateTreeState();
  const int at = MoveTemplate(list(), entry, target, mode);
  if (at < 0) return;
  templatesSettings().Selection = at;
  RefreshTemplateTree();
}

int events(ToolsPanelTool& tool, int gadget) {
  const int row = selectedRow();
  switch (gadget) {
    case GADGET_Template_Add: addEntry(false); break;
    case GADGET_Template_AddDir: addEntry(true); break;
    case GADGET_Template_Edit:
      if (row >= 0 && !list()[std::size_t(row)].isDirectory) OpenTemplateWindow();
      break;
    case GADGET_Template_Remove:
      if (row < 0 || list()[std::size_t(row)].isDirectory) break;
      if (templatesSettings().AskDelete &&
          ShowMessage("Tarnwick", Language("Templates", "DeleteQuestion"), 36) != 6)
        break;
      // Must precede the erase: the tree's rows are matched to the list by position, and one entry
      // less would give the open flags to the wrong folders. The stored selection then falls on
      // the entry that moves up, or on none after the last.
      StoreTemplateTreeState();
      list().erase(list().begin() + row);
      RefreshTemplateTree();
      break;
    case GADGET_Template_RemoveDir: {
      if (row < 0 || !list()[std::size_t(row)].isDirectory) break;
      const int end = TemplateBlockEnd(list(), row);
      // An empty folder goes without a question, whatever AskDelete says.
      if (end > row + 1 && ShowMessage("Tarnwick", Language("Templates", "DeleteNonEmpty"), 36) != 6)
        break;
      StoreTemplateTreeState();
      // Folder and contents go together; left alone, the contents would end up under another
      // entry.
      list().erase(list().begin() + row, list().begin() + end);
      RefreshTemplateTree();
      break;
    }
    case GADGET_Template_Rename: {
      if (row < 0) break;
      TemplateEntry& e = list()[std::size_t(row)];
      const QString name = askName(e.isDirectory ? "EnterDirName" : "EnterName", e.name, false);
      if (name.isEmpty()) break;
      e.name = name;
      // Position and level stay the same, so the row's text is changed without a rebuild.
      qv::SetGadgetItemText(GADGET_Template_Tree, row, name);
      break;
    }
    case GADGET_Template_Use: InsertTemplate(); break;
    case GADGET_Template_Up:
      // Mode 1 puts the entry before its previous sibling, contents included.
      if (row >= 0 && TemplateUpTarget(list(), row) >= 0) move(row, TemplateUpTarget(list(), row), 1);
      break;
    case GADGET_Template_Down:
      // Mode 2 goes past the next sibling's contents too: with levels 0 0 1, entry 0 moves behind
      // the folder and what it holds.
      if (row >= 0 && TemplateDownTarget(list(), row) >= 0) move(row, TemplateDownTarget(list(), row), 2);
      break;
    case GADGET_Template_Tree:
      switch (qv::EventType()) {
        case qv::EventTypeLeftDoubleClick: InsertTemplate(); break;
        case qv::EventTypeDragStart:
          // Kept here for DropTemplateItem(), which takes the source row from the state.
          state().dragged = row;
          qv::DragPrivate(kTemplateDrag, qv::DragMove);
          break;
        case qv::EventTypeRightClick:
          // Sets the popup's items for the selected row before they are seen.
          updateButtons();
          qv::DisplayPopupMenu(kTemplatePopup, tool.IsSeparateWindow ? tool.ToolWindow : WINDOW_Main);
          break;
        default: break;
      }
      break;
    default: break;
  }
  updateButtons();
  return 0;
}

int preferenceLoad(ToolsPanelTool&, const PreferenceFile& file) {
  LoadTemplatesPreferences(file, templatesFile());
  return 0;
}
int preferenceSave(ToolsPanelTool&, PreferenceFile& file) {
  // Without a page the settings still hold what destroy() stored.
  if (state().present) StoreTemplateTreeState();
  SaveTemplatesSettings(file);
  saveFile();
  return 0;
}
int preferenceStart(ToolsPanelTool&) {
  // The preferences page edits this copy; the setting itself changes in preferenceApply().
  state().workAskDelete = templatesSettings().AskDelete;
  return 0;
}
int preferenceApply(ToolsPanelTool&) {
  templatesSettings().AskDelete = state().workAskDelete;
  return 0;
}
int preferenceCreate(ToolsPanelTool&) {
  qv::CheckBoxGadget(GADGET_Preferences_TemplatesAskDelete, 10, 10, 0, 0, Language("Templates", "DeletePreference"));
  int w = 0, h = 0;
  // The box is created without a size, then measured with its text in the current language.
  qv::GetRequiredSize(GADGET_Preferences_TemplatesAskDelete, w, h);
  qv::ResizeGadget(GADGET_Preferences_TemplatesAskDelete, 10, 10, w, h);
  qv::SetGadgetState(GADGET_Preferences_TemplatesAskDelete, state().workAskDelete);
  return 0;
}
int preferenceDestroy(ToolsPanelTool&) {
  // Saves the box before it goes, so that the choice outlives a change of page and reaches
  // preferenceApply().
  state().workAskDelete = qv::GetGadgetState(GADGET_Preferences_TemplatesAskDelete);
  return 0;
}
int preferenceEvents(ToolsPanelTool&, int) { return 0; }
int preferenceChanged(ToolsPanelTool&, int isShownPage) {
  // The shown page's box may be newer than the copy, which is updated only when the page is
  // destroyed.
  const int ask = isShownPage ? qv::GetGadgetState(GADGET_Preferences_TemplatesAskDelete) : state().workAskDelete;
  return ask != templatesSettings().AskDelete;
}

void closeTemplateWindow() {
  TemplatesSettings& s = templatesSettings();
  WindowGeometry g{s.WindowX, s.WindowY, s.WindowWidth, s.WindowHeight, 0};
  const bool memorize = !toolPageHost().prefs || toolPageHost().prefs->MemorizeWindow;
  CloseDialog(state().window, memorize ? &g : nullptr);
  // Copied back only when places are remembered, which is also the case without host preferences.
  if (memorize) s.WindowX = g.x, s.WindowY = g.y, s.WindowWidth = g.width, s.WindowHeight = g.height;
  state().current = -1;
  if (ToolsPanelTool* t = state().present) {
    // After the dialog has closed, as it tests for the open window, and before the tree gets the
    // focus, as the tree is locked until then.
    updateButtons();
    if (t->IsSeparateWindow && qv::IsWindow(t->ToolWindow)) qv::SetActiveWindow(t->ToolWindow);
    qv::SetActiveGadget(GADGET_Template_Tree);
  }
}

}  // namespace

// Rebuilds the tree from the list and the settings. What the user changed in the old tree is lost
// unless StoreTemplateTreeState() ran before.
void RefreshTemplateTree() {
  if (!qv::IsGadget(GADGET_Template_Tree)) return;
  const TemplatesSettings& s = templatesSettings();
  DisableGadgetRedraw(GADGET_Template_Tree);
  qv::ClearGadgetItems(GADGET_Template_Tree);
  int open = 0;  // folders opened so far
  for (const TemplateEntry& e : list()) {
    // A row can be at most one deeper than the folder before it, and no deeper than a template
    // before it. Levels 0 and 3 after a folder at 0 thus show as 0 and 1.
    const int depth = std::min(e.level, open);
    qv::AddGadgetItem(GADGET_Template_Tree, -1, e.name, e.isDirectory ? ImageTemplateFolder : ImageTemplate, depth);
    open = e.isDirectory ? depth + 1 : depth;
  }
  if (valid(s.Selection)) qv::SetGadgetState(GADGET_Template_Tree, s.Selection);
  // A second pass, when each folder already has its contents in the tree.
  for (int i = 0; i < int(list().size()); ++i)
    if (list()[std::size_t(i)].isDirectory && list()[std::size_t(i)].expanded)
      qv::SetGadgetItemState(GADGET_Template_Tree, i, qv::ItemExpanded);
  if (valid(s.Selection)) qv::SetGadgetState(GADGET_Template_Tree, s.Selection);
  // After the folders are opened, since that changes which rows are in view.
  if (valid(s.FirstVisible)) qv::SetGadgetTopItem(GADGET_Template_Tree, s.FirstVisible);
  updateButtons();
  EnableGadgetRedraw(GADGET_Template_Tree);
}

// Call it before the list changes, while row i still shows entry i. The loop stops at the shorter
// of the two.
void StoreTemplateTreeState() {
  if (!qv::IsGadget(GADGET_Template_Tree)) return;
  TemplatesSettings& s = templatesSettings();
  s.Selection = qv::GetGadgetState(GADGET_Template_Tree);
  for (int i = 0; i < int(list().size()) && i < qv::CountGadgetItems(GADGET_Template_Tree); ++i)
    if (list()[std::size_t(i)].isDirectory)
      list()[std::size_t(i)].expanded = (qv::GetGadgetItemState(GADGET_Template_Tree, i) & qv::ItemExpanded) ? 1 : 0;
  s.FirstVisible = qv::GetGadgetTopItem(GADGET_Template_Tree);
}

void DropTemplateItem() {
  const int dragged = state().dragged;
  if (!valid(dragged) || !qv::IsGadget(GADGET_Template_Tree)) return;
  int target = int(qv::EventData());
  // A drop on no row goes to the selected entry, failing that to the last one.
  if (!valid(target)) target = selectedRow();
  if (!valid(target)) target = int(list().size()) - 1;
  if (target == dragged) return;
  // On a folder the entry becomes its first content, on a template it goes before it. A folder
  // dropped into its own contents stays where it is.
  move(dragged, target, 3);
  state().dragged = -1;
}

void InsertTemplate() {
  const int row = selectedRow();
  if (!ActiveSource || ActiveSource == ProjectInfoSource || row < 0 || list()[std::size_t(row)].isDirectory) return;
  UpdateCursorPosition();
  // The column counts from 1: at column 5 the four characters before the caret set the
  // indentation.
  const QString before = GetCurrentLineText().left(std::max(0, ActiveSource->CurrentColumnChars - 1));
  InsertTextAtCursor(IndentedTemplateCode(list()[std::size_t(row)].code, before), 1);
  FocusEditor();
}

void OpenTemplateWindow() {
  const int row = selectedRow();
  if (row < 0 || list()[std::size_t(row)].isDirectory) return;
  if (windowOpen()) {
    qv::SetActiveWindow(WINDOW_Template);
    return;
  }
  TemplatesSettings& s = templatesSettings();
  WindowGeometry g{s.WindowX, s.WindowY, s.WindowWidth, s.WindowHeight, 0};
  state().window.reset();
  state().window = OpenDialogWindow(10, WINDOW_Main, &g);
  if (!state().window) return;
  // Set only once the window exists. It names the entry that Save writes to.
  state().current = row;
  const TemplateEntry& e = list()[std::size_t(row)];
  qv::SetWindowTitle(WINDOW_Template, Language("Templates", "Title") + " - " + e.name);
  ScintillaEditor code(GADGET_Template_Editor);
  for (int m = 0; m < 5; ++m) code.SetMarginWidth(m, 0);
  code.SetSelectionColours(int(qv::SystemColor(13)), int(qv::SystemColor(14)));
  code.ClearAll();
  code.AddText(UnescapeText(e.code, "\r\n").toUtf8());
  qv::SetGadgetText(GADGET_Template_SetComment, UnescapeText(e.comment, "\r\n"));
  EnsureWindowVisible(WINDOW_Template);
  // Now that the window is open, this locks the tree and its buttons.
  updateButtons();
  qv::HideWindow(WINDOW_Template, false);
  qv::SetActiveGadget(GADGET_Template_Editor);
}

bool TemplateWindowEvents(int event) {
  if (!windowOpen()) return false;
  switch (event) {
    case qv::GadgetEvent:
      if (qv::EventGadget() == GADGET_Template_Save) {
        // Entry and texts are read before closing, which resets current and closes the window that
        // holds the fields.
        const int row = state().current;
        if (valid(row)) {
          TemplateEntry& e = list()[std::size_t(row)];
          e.code = EscapeTemplateText(QString::fromUtf8(ScintillaEditor(GADGET_Template_Editor).Text()));
          e.comment = EscapeTemplateText(qv::GetGadgetText(GADGET_Template_SetComment));
        }
        closeTemplateWindow();
        updateButtons();
        // Save writes the file at once. Cancel leaves the entry as it was, so a template just
        // added stays in the list with empty code.
        saveFile();
      } else if (qv::EventGadget() == GADGET_Template_Cancel) {
        closeTemplateWindow();
      }
      break;
    case qv::CloseWindowEvent: closeTemplateWindow(); break;
    case qv::SizeWindowEvent:
      if (state().window) state().window->ResizeToWindow();
      break;
    default: break;
  }
  return true;
}

void TemplatesToolEvents(int gadget) {
  // Commands that arrive while the page does not exist are dropped.
  if (ToolsPanelTool* t = state().present) events(*t, gadget);
}

const ToolFunctions& TemplatesFunctions() {
  // Filled on the first call; the reference stays valid for the rest of the program.
  static const ToolFunctions f = [] {
    ToolFunctions t;
    t.Create = create;
    t.Destroy = destroy;
    t.Resize = resize;
    t.Events = events;
    t.PreferenceLoad = preferenceLoad;
    t.PreferenceSave = preferenceSave;
    t.PreferenceStart = preferenceStart;
    t.PreferenceApply = preferenceApply;
    t.PreferenceCreate = preferenceCreate;
    t.PreferenceDestroy = preferenceDestroy;
    t.PreferenceEvents = preferenceEvents;
    t.PreferenceChanged = preferenceChanged;
    return t;
  }();
  return f;
}

}  // namespace tw::ide
