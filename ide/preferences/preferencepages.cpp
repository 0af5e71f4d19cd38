/*
 * Runs the preferences window's pages for shortcuts, toolbar, icon theme and the export and import
 * of settings. Fill loads the gadgets from the window's PreferencesEdit copy; after that Events
 * and Dropped turn user actions into changes of that copy and redraw what changed. The fold words
 * and the colour check boxes are kept in the gadgets themselves, so transfer collects from both
 * places. The theme choice skips the copy: Apply writes it straight into the live record. Fill
 * must run before the other calls, since it builds lists_ and resets the editor state they share.
 */
#include "preferencepages.h"

#include "catalog.h"
#include "numbers.h"
#include "qv.h"
#include "utilities.h"

#include <QFileInfo>

namespace tw::ide {
namespace {

// Marks a drag that began in the toolbar list: toolbarEvent starts the drag with it and Dropped
// ignores a drop of another type.
constexpr int kToolbarDrag = 2;
// The one answer of the message callback that counts as consent. Without a callback ask returns 0,
// so each question here is then taken as refused.
constexpr int kYes = 6;

QStringList comboItems(int gadget) {
  QStringList items;
  for (int i = 0, n = qv::CountGadgetItems(gadget); i < n; ++i) items << qv::GetGadgetItemText(gadget, i);
  return items;
}

// What OpenImportFile switches off together when the file cannot be read: the four part boxes and
// the import button.
constexpr int kImportControls[] = {GADGET_Preferences_ImpShortcut, GADGET_Preferences_ImpToolbar,
                                   GADGET_Preferences_ImpColor, GADGET_Preferences_ImpFolding, GADGET_Preferences_Import};

// Used for the fold word lists, whose rows are the only copy of the user's edits while the window
// is open.
QStringList listRows(int gadget) {
  QStringList rows;
  for (int i = 0, n = qv::CountGadgetItems(gadget); i < n; ++i) rows << qv::GetGadgetItemText(gadget, i);
  return rows;
}

// Clearing comes first, so a caller that wants a row selected has to set the state after this
// call.
void setComboItems(int gadget, const QStringList& items) {
  qv::ClearGadgetItems(gadget);
  for (const QString& item : items) qv::AddGadgetItem(gadget, -1, item);
}

}  // namespace

// Starts the pages afresh. lists_ has to be made before UpdateToolbarItemEditor, which passes it
// on to fill the editor, and a row remembered from an earlier drag is dropped.
void PreferencePages::Fill(PreferencesEdit& edit) {
  lists_ = MakeToolbarLists(c_.externalToolNames ? c_.externalToolNames() : QStringList());
  editor_ = {};
  draggedItem_ = -1;
  FillShortcutList(edit);
  qv::SetGadgetState(GADGET_Preferences_SelectShortcut, 0);
  FillToolbarList(edit);
  UpdateToolbarItemEditor(false, edit);
  themes_.FillThemeList(c_.installationFolder ? c_.installationFolder() : QString(),
                        c_.prefs ? c_.prefs->CurrentTheme : QString(), c_.builtInIconName);
}

// Also false when there is no preferences record, which is what lets Apply use c_.prefs without a
// test of its own.
bool PreferencePages::ThemeChanged() { return c_.prefs && themes_.ThemeSelectionChanged(c_.prefs->CurrentTheme); }

// The edit copy is not needed: shortcuts and toolbar are not stored here. The new theme name goes
// into the record before the images are loaded again, so that the callback can find it there.
void PreferencePages::Apply(const PreferencesEdit&) {
  if (!ThemeChanged()) return;
  c_.prefs->CurrentTheme = themes_.SelectedTheme(c_.prefs->CurrentTheme);
  if (c_.loadThemeImages) c_.loadThemeImages();
}

void PreferencePages::Close() { themes_.FreeThemeList(); }

void PreferencePages::Refresh(PreferencesEdit& edit) {
  // The catalog may have changed: texts of both lists and of the editor's lists follow it.
  lists_ = MakeToolbarLists(c_.externalToolNames ? c_.externalToolNames() : QStringList());
  // FillShortcutList clears the list, so the selected row is read before and put back after.
  const int shortcutRow = qv::GetGadgetState(GADGET_Preferences_ShortcutList);
  FillShortcutList(edit);
  qv::SetGadgetState(GADGET_Preferences_ShortcutList, shortcutRow);
  // The remembered editor state belongs to the old texts; it is reset so that the update below
  // starts from the rebuilt lists.
  editor_ = {};
  const int row = qv::GetGadgetState(GADGET_Preferences_ToolbarList);
  FillToolbarList(edit);
  qv::SetGadgetState(GADGET_Preferences_ToolbarList, row);
  UpdateToolbarItemEditor(false, edit);
}

// Row i of the list is action i, and setShortcut and Events use the row number as index into
// edit.shortcuts. The newline parts the action's name from the key's text in the second column.
void PreferencePages::FillShortcutList(const PreferencesEdit& edit) {
  qv::ClearGadgetItems(GADGET_Preferences_ShortcutList);
  for (int i = 0; i < kShortcutCount; ++i)
    qv::AddGadgetItem(GADGET_Preferences_ShortcutList, -1,
                      ShortcutActionText(i) + "\n" + ShortcutDisplayText(edit.shortcuts[std::size_t(i)]));
}

// Gives the chosen key to the selected action, in the edit copy and in the list. With no row
// selected nothing happens. If the conflict test finds the key taken, the user must agree before
// it is moved.
void PreferencePages::setShortcut(PreferencesEdit& edit) {
  const int key = qv::GetGadgetState(GADGET_Preferences_SelectShortcut);
  const int action = qv::GetGadgetState(GADGET_Preferences_ShortcutList);
  if (action < 0 || action >= kShortcutCount) return;
  if (c_.isShortcutUsed && c_.isShortcutUsed(key, action)) {
    const QString owner = c_.shortcutOwnerName ? c_.shortcutOwnerName(key) : QString();
    const QString text = Language("Shortcuts", "AllreadyUsed") + "\r\n\"" + owner + "\"\r\n\r\n" +
                         Language("Shortcuts", "ReassignPrompt");
    // Leaving here changes nothing: the old owner keeps the key and the selected action keeps its
    // own.
    if (ask("Tarnwick", text, 36) != kYes) return;
    // A tool, a menu title, Tab or a system key keep their key: only actions give it up.
    for (int i = 0; i < kShortcutCount; ++i)
      if (edit.shortcuts[std::size_t(i)] == key) {
        // Old owners are cleared before the key is assigned below. The other way round, this loop
        // would also wipe the new assignment. Moving a key from action 3 to action 7 sets entry 3
        // to 0 with an empty text, then fills entry 7.
        edit.shortcuts[std::size_t(i)] = 0;
        qv::SetGadgetItemText(GADGET_Preferences_ShortcutList, i, "", 1);
      }
  }
  edit.shortcuts[std::size_t(action)] = key;
  qv::SetGadgetItemText(GADGET_Preferences_ShortcutList, action, ShortcutDisplayText(key), 1);
}

// Fits the number of rows to the items by adding or removing at the end, then rewrites the texts.
// With 12 rows and 10 items, rows 11 and 10 go and the other ten get new texts. Callers that want
// a fresh list clear it first.
void PreferencePages::FillToolbarList(const PreferencesEdit& edit) {
  const int list = GADGET_Preferences_ToolbarList;
  const int count = int(edit.toolbar.size());
  while (qv::CountGadgetItems(list) > count) qv::RemoveGadgetItem(list, qv::CountGadgetItems(list) - 1);
  while (qv::CountGadgetItems(list) < count) qv::AddGadgetItem(list, -1, "");
  for (int i = 0; i < count; ++i) {
    // Column 0 shows the icon and column 1 the action; both are rewritten for every row, so a
    // caller need not say which item changed.
    qv::SetGadgetItemText(list, i, ToolbarIconColumn(edit.toolbar[std::size_t(i)]), 0);
    qv::SetGadgetItemText(list, i, ToolbarActionColumn(edit.toolbar[std::size_t(i)]), 1);
  }
}

// Carries the editor's gadgets through the free function of the same name: their state is read
// into a view, the function decides on it with the selected row and editor_, and the view is
// written back. No toolbar item is changed here, since edit is const.
void PreferencePages::UpdateToolbarItemEditor(bool force, const PreferencesEdit& edit) {
  ToolbarEditorView view;
  view.iconType = qv::GetGadgetState(GADGET_Preferences_ToolbarIconType);
  view.iconSelected = qv::GetGadgetState(GADGET_Preferences_ToolbarIconList);
  view.iconName = qv::GetGadgetText(GADGET_Preferences_ToolbarIconName);
  view.actionType = qv::GetGadgetState(GADGET_Preferences_ToolbarActionType);
  view.actionItems = comboItems(GADGET_Preferences_ToolbarActionList);
  view.actionSelected = qv::GetGadgetState(GADGET_Preferences_ToolbarActionList);
  // The namespace must be written out, because the bare name would find this member instead of the
  // free function.
  tw::ide::UpdateToolbarItemEditor(force, qv::GetGadgetState(GADGET_Preferences_ToolbarList), edit.toolbar, lists_,
                                   editor_, view);
  qv::SetGadgetState(GADGET_Preferences_ToolbarIconType, view.iconType);
  // Items are replaced only when the view says it filled them, and before the selection is set, as
  // clearing the combo box would undo it.
  if (view.iconItemsFilled) setComboItems(GADGET_Preferences_ToolbarIconList, view.iconItems);
  qv::SetGadgetState(GADGET_Preferences_ToolbarIconList, view.iconSelected);
  qv::SetGadgetText(GADGET_Preferences_ToolbarIconName, view.iconName);
  qv::SetGadgetState(GADGET_Preferences_ToolbarActionType, view.actionType);
  if (view.actionItemsFilled) setComboItems(GADGET_Preferences_ToolbarActionList, view.actionItems);
  qv::SetGadgetState(GADGET_Preferences_ToolbarActionList, view.actionSelected);
  // The view speaks of enabled and shown while the gadget calls take disabled and hidden, hence
  // the negations. The icon name field and its open button are shown and hidden together.
  qv::DisableGadget(GADGET_Preferences_ToolbarIconType, !view.iconTypeEnabled);
  qv::HideGadget(GADGET_Preferences_ToolbarIconList, !view.iconListShown);
  qv::DisableGadget(GADGET_Preferences_ToolbarIconList, !view.iconListEnabled);
  qv::HideGadget(GADGET_Preferences_ToolbarIconName, !view.iconNameShown);
  qv::HideGadget(GADGET_Preferences_ToolbarOpenIcon, !view.iconNameShown);
  qv::DisableGadget(GADGET_Preferences_ToolbarActionType, !view.actionEnabled);
  qv::DisableGadget(GADGET_Preferences_ToolbarActionList, !view.actionEnabled);
}

void PreferencePages::selectToolbarRow(int row) { qv::SetGadgetState(GADGET_Preferences_ToolbarList, row); }

// Handles the toolbar page's gadgets and tells whether the gadget was one of them. A known gadget
// gives true even when nothing could be done, for example Delete with no row selected.
bool PreferencePages::toolbarEvent(int gadget, int type, PreferencesEdit& edit) {
  const int row = qv::GetGadgetState(GADGET_Preferences_ToolbarList);
  // Builds an item from what the editor shows at the moment of the call. Add and Set use it; the
  // other cases have no need to read the gadgets.
  auto editorItem = [&] {
    ToolbarEditorView view;
    view.iconType = qv::GetGadgetState(GADGET_Preferences_ToolbarIconType);
    view.iconSelected = qv::GetGadgetState(GADGET_Preferences_ToolbarIconList);
    view.iconName = qv::GetGadgetText(GADGET_Preferences_ToolbarIconName);
    view.actionType = qv::GetGadgetState(GADGET_Preferences_ToolbarActionType);
    view.actionItems = comboItems(GADGET_Preferences_ToolbarActionList);
    view.actionSelected = qv::GetGadgetState(GADGET_Preferences_ToolbarActionList);
    return ToolbarItemFromEditor(view, lists_);
  };
  switch (gadget) {
    case GADGET_Preferences_ToolbarList:
      // The row is kept in draggedItem_ until Dropped asks for it. A drag start does not refresh
      // the editor; other events of the list fall through and do.
      if (type == qv::EventTypeDragStart) {
        if (row < 0) return true;
        draggedItem_ = row;
        qv::DragPrivate(kToolbarDrag, qv::DragMove);
        return true;
      }
      [[fallthrough]];
    case GADGET_Preferences_ToolbarIconType:
    case GADGET_Preferences_ToolbarIconList:
    case GADGET_Preferences_ToolbarActionType:
    case GADGET_Preferences_ToolbarActionList: UpdateToolbarItemEditor(false, edit); return true;
    case GADGET_Preferences_ToolbarOpenIcon: {
      const QString file = qv::OpenFileRequester(Language("Preferences", "OpenIcon"),
                                                 qv::GetGadgetText(GADGET_Preferences_ToolbarIconName),
                                                 Language("Preferences", "IconPattern"));
      // An empty result leaves the name that was there.
      if (!file.isEmpty()) qv::SetGadgetText(GADGET_Preferences_ToolbarIconName, file);
      return true;
    }
    case GADGET_Preferences_ToolbarAdd:
      // When the item is refused the user is told and the list needs no redraw, as nothing was
      // added.
      if (!AddToolbarItem(edit.toolbar, editorItem())) {
        ask("Quorvel", Language("Preferences", "MaxItems"), 16);
        return true;
      }
      FillToolbarList(edit);
      return true;
    case GADGET_Preferences_ToolbarSet:
      // The selection may be -1 or lie past the end, and either would index outside the vector.
      if (row < 0 || row >= int(edit.toolbar.size())) return true;
      edit.toolbar[std::size_t(row)] = editorItem();
      FillToolbarList(edit);
      return true;
    case GADGET_Preferences_ToolbarMoveUp:
    case GADGET_Preferences_ToolbarMoveDown: {
      // Returns the row where the item now stands. Getting the same row back means that it could
      // not move, so selection and texts are left alone.
      const int to = MoveToolbarItem(edit.toolbar, row, gadget == GADGET_Preferences_ToolbarMoveUp ? -1 : 1);
      if (to == row) return true;
      selectToolbarRow(to);
      FillToolbarList(edit);
      // The editor follows the item, which now stands in the selected row.
      editor_.lastRow = to;
      return true;
    }
    case GADGET_Preferences_ToolbarDelete: {
      if (row < 0 || row >= int(edit.toolbar.size())) return true;
      // Gives the row to select once the item is gone.
      const int selected = RemoveToolbarItem(edit.toolbar, row);
      // The deleted row itself is taken out, so the rows below it move up just as the items did.
      // FillToolbarList then finds the counts equal and only renews the texts.
      qv::RemoveGadgetItem(GADGET_Preferences_ToolbarList, row);
      selectToolbarRow(selected);
      FillToolbarList(edit);
      qv::SetActiveGadget(GADGET_Preferences_ToolbarList);
      UpdateToolbarItemEditor(false, edit);
      return true;
    }
    case GADGET_Preferences_ToolbarDefault:
    case GADGET_Preferences_ToolbarClassic:
      // The rows belong to another layout now, so the list is emptied rather than fitted, and the
      // editor is updated with force set.
      qv::ClearGadgetItems(GADGET_Preferences_ToolbarList);
      edit.toolbar = gadget == GADGET_Preferences_ToolbarDefault ? DefaultToolbar() : ClassicToolbar();
      FillToolbarList(edit);
      UpdateToolbarItemEditor(true, edit);
      return true;
    default: return false;
  }
}

// Resolves the typed name against the current directory, so that export, opening and import treat
// a relative name alike. Without the callback the base is empty.
QString PreferencePages::fieldPath(int gadget) const {
  return ResolvePath(c_.currentDirectory ? c_.currentDirectory() : QString(), qv::GetGadgetText(gadget));
}

// Gathers the present settings of all parts. Export writes from it; import starts from it, so that
// what a file does not supply keeps its present value.
PreferenceTransfer PreferencePages::transfer(const PreferencesEdit& edit) const {
  PreferenceTransfer v;
  v.shortcuts = edit.shortcuts;
  v.toolbar = edit.toolbar;
  for (int i = 0; i < kColorCount; ++i) {
    v.colors[std::size_t(i)] = edit.colors[std::size_t(i)].EditValue;
    // Whether a colour is used is asked of its check box, as the edit copy is read here only for
    // the value.
    v.used[std::size_t(i)] = qv::GetGadgetState(GADGET_Preferences_FirstColorCheck + i) ? 1 : 0;
  }
  v.toolsFront = edit.toolsFront;
  v.toolsBack = edit.toolsBack;
  v.startWords = listRows(GADGET_Preferences_FoldStartList);
  v.endWords = listRows(GADGET_Preferences_FoldEndList);
  return v;
}

void PreferencePages::ExportPreferences(const PreferencesEdit& edit) {
  const QString path = fieldPath(GADGET_Preferences_ExportFile);
  // An existing file is replaced only after a yes; other answers leave it and show nothing more.
  if (QFileInfo::exists(path) &&
      ask("Tarnwick", Language("FileStuff", "FileExists") + "\r\n" + Language("FileStuff", "OverWrite"), 52) != kYes)
    return;
  TransferParts parts;
  parts.shortcuts = qv::GetGadgetState(GADGET_Preferences_ExpShortcut) != 0;
  parts.toolbar = qv::GetGadgetState(GADGET_Preferences_ExpToolbar) != 0;
  parts.colors = qv::GetGadgetState(GADGET_Preferences_ExpColor) != 0;
  parts.folding = qv::GetGadgetState(GADGET_Preferences_ExpFolding) != 0;
  // Written whole beside the file and renamed over it: a failure leaves the old file.
  if (!ExportPreferenceFile(parts, transfer(edit)).save(path)) {
    ask("Tarnwick", LanguagePattern("Misc", "PreferenceError", "%filename%", path), 16);
    return;
  }
  ask("Tarnwick", Language("Preferences", "ExportComplete"), 64);
}

// Looks at the import file and offers the parts it holds, without changing any setting.
// ImportPreferences loads the file again by itself, so the name or content may change in between.
void PreferencePages::OpenImportFile() {
  PreferenceFile file;
  if (!file.load(fieldPath(GADGET_Preferences_ImportFile))) {
    ask("Tarnwick", Language("Misc", "ReadError") + ".", 0);
    for (int n : kImportControls) qv::DisableGadget(n, true);
    return;
  }
  const ImportOffer offer = ExamineImportFile(file);
  qv::DisableGadget(GADGET_Preferences_ImpShortcut, !offer.parts.shortcuts);
  qv::DisableGadget(GADGET_Preferences_ImpToolbar, !offer.parts.toolbar);
  qv::DisableGadget(GADGET_Preferences_ImpColor, !offer.parts.colors);
  qv::DisableGadget(GADGET_Preferences_ImpFolding, !offer.parts.folding);
  // Import only when it can take something: "complete" then never stands for a skipped part.
  qv::DisableGadget(GADGET_Preferences_Import, !offer.parts.any());
  if (offer.format == ImportFormat::Unknown) ask("Tarnwick", Language("Preferences", "UnknownPrefFormat"), 16);
}

// Reads the file anew, takes the ticked parts into a transfer record and copies back those that
// were really taken. Until that copying, each return leaves the settings as they were.
void PreferencePages::ImportPreferences(PreferencesEdit& edit) {
  PreferenceFile file;
  if (!file.load(fieldPath(GADGET_Preferences_ImportFile))) {
    ask("Tarnwick", Language("Misc", "ReadError") + ".", 16);
    return;
  }
  const ImportOffer offer = ExamineImportFile(file);
  if (offer.format == ImportFormat::Unknown) {
    ask("Tarnwick", Language("Preferences", "UnknownPrefFormat"), 16);
    return;
  }
  TransferParts ticked;
  ticked.shortcuts = qv::GetGadgetState(GADGET_Preferences_ImpShortcut) != 0;
  ticked.toolbar = qv::GetGadgetState(GADGET_Preferences_ImpToolbar) != 0;
  ticked.colors = qv::GetGadgetState(GADGET_Preferences_ImpColor) != 0;
  ticked.folding = qv::GetGadgetState(GADGET_Preferences_ImpFolding) != 0;
  PreferenceTransfer v = transfer(edit);
  // The result can differ from the ticks, so the blocks below go by taken and not by the boxes.
  const TransferParts taken = ImportPreferenceFile(file, ticked, v);
  if (taken.shortcuts) {
    edit.shortcuts = v.shortcuts;
    FillShortcutList(edit);
  }
  if (taken.toolbar) {
    edit.toolbar = v.toolbar;
    // Emptied so that no row of the old toolbar stays behind; the selection and the remembered
    // editor state are reset with it before the editor is updated.
    qv::ClearGadgetItems(GADGET_Preferences_ToolbarList);
    FillToolbarList(edit);
    qv::SetGadgetState(GADGET_Preferences_ToolbarList, -1);
    editor_ = {};
    UpdateToolbarItemEditor(false, edit);
  }
  if (taken.colors) {
    // Such a file changes the colour values alone: the check boxes, the enabled state of the
    // controls and the two tool panel colours stay as they are.
    const bool foreign = offer.format == ImportFormat::ForeignColors;
    for (int i = 0; i < kColorCount; ++i) {
      const int color = v.colors[std::size_t(i)];
      edit.colors[std::size_t(i)].EditValue = color;
      if (!foreign) {
        qv::SetGadgetState(GADGET_Preferences_FirstColorCheck + i, v.used[std::size_t(i)]);
        // A value of -1 leaves nothing to pick, so the colour's text and its select button are
        // disabled.
        qv::DisableGadget(GADGET_Preferences_FirstColorText + i, color == -1);
        qv::DisableGadget(GADGET_Preferences_FirstSelectColor + i, color == -1);
      }
      if (UpdateColorSwatch) UpdateColorSwatch(i);
    }
    if (!foreign) {
      edit.toolsFront = v.toolsFront;
      edit.toolsBack = v.toolsBack;
      if (UpdateColorSwatch) UpdateColorSwatch(ToolsPanelFrontColorIndex), UpdateColorSwatch(ToolsPanelBackColorIndex);
    }
  }
  if (taken.folding) {
    // The words go into the gadgets and not into edit, as the lists are where transfer reads them.
    for (auto [list, words] : {std::pair{GADGET_Preferences_FoldStartList, &v.startWords},
                               std::pair{GADGET_Preferences_FoldEndList, &v.endWords}}) {
      qv::ClearGadgetItems(list);
      for (const QString& w : *words) qv::AddGadgetItem(list, -1, w);
    }
  }
  ask("Tarnwick", Language("Preferences", "ImportComplete"), 64);
}

// Offers the event to the transfer buttons first, then to the theme list, then to the shortcut
// gadgets and last to the toolbar page, whose answer is returned for whatever is left.
bool PreferencePages::Events(int gadget, int type, PreferencesEdit& edit) {
  switch (gadget) {
    case GADGET_Preferences_Export: ExportPreferences(edit); return true;
    case GADGET_Preferences_OpenImport: OpenImportFile(); return true;
    case GADGET_Preferences_Import: ImportPreferences(edit); return true;
    default: break;
  }
  if (themes_.IsOption(gadget)) return true;
  switch (gadget) {
    case GADGET_Preferences_ShortcutList: {
      const int row = qv::GetGadgetState(GADGET_Preferences_ShortcutList);
      // Shows the key of the selected action, or 0 when no row is selected, so that the key of an
      // earlier row does not linger.
      qv::SetGadgetState(GADGET_Preferences_SelectShortcut,
                         row >= 0 && row < kShortcutCount ? edit.shortcuts[std::size_t(row)] : 0);
      return true;
    }
    // Picking a key changes nothing yet; it is assigned when the set button is pressed.
    case GADGET_Preferences_SelectShortcut: return true;
    case GADGET_Preferences_ShortcutSet: setShortcut(edit); return true;
    default: return toolbarEvent(gadget, type, edit);
  }
}

// Finishes a drag that toolbarEvent began. row is where the drop landed and draggedItem_ where it
// started; a negative result means that nothing moved. The list is refilled before the item's new
// row is selected.
void PreferencePages::Dropped(int gadget, int type, int row, PreferencesEdit& edit) {
  if (gadget != GADGET_Preferences_ToolbarList || type != kToolbarDrag) return;
  const int to = DropToolbarItem(edit.toolbar, draggedItem_, row);
  if (to < 0) return;
  FillToolbarList(edit);
  selectToolbarRow(to);
  UpdateToolbarItemEditor(false, edit);
}

}  // namespace tw::ide
