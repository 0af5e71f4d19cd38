/*
 * Runs the compiler options window in two modes that share one set of gadgets and one static state
 * object. In source mode OK writes the gadgets straight into the active source's target. In
 * project mode the window edits copies of the project's targets, and the gadgets belong to the row
 * that list.current names, so they have to be stored there before another row is filled in. OK
 * then rebuilds ProjectTargets from the copies, while Cancel drops them. Opening fills the combo
 * boxes before the target's values, because a value is selected by finding its text among the
 * rows.
 */
#include "optionswindow.h"

#include "buildtext.h"
#include "compilerui.h"
#include "compiletarget.h"
#include "dialogwindow.h"
#include "numbers.h"
#include "optionsmodel.h"
#include "project.h"
#include "projecttargets.h"
#include "qv.h"
#include "ui_utilities.h"
#include "utilities.h"
#include "windowgeometry.h"

#include <QDir>
#include <algorithm>

namespace tw::ide {

namespace {

constexpr int kTargetPopup = 8;
constexpr int kMainMenu = 0;
// Greyed out in the main menu while the window is open; CloseOptionsWindow enables it again.
constexpr int kDebuggerItem = 61;

// The state of the one options window. The dialog pointer tells whether it is open, and the list
// is used in project mode only.
struct OptionsWindow {
  std::unique_ptr<DialogWindow> dialog;
  bool projectMode = false;
  OptionsTargetList list;
  // The folder that main file paths are made relative to: the project's folder, or that of the
  // active source.
  QString baseFolder;
};
// The state is built on first use and lives until the program ends, so its values outlast a closed
// window; opening sets the mode and the base folder anew.
OptionsWindow& win() {
  static OptionsWindow w;
  return w;
}

// The two modes open different dialogs but run the same code, so a gadget may be absent. An absent
// one reads as unchecked, and Check and Enable pass over it.
bool Checked(int gadget) { return qv::IsGadget(gadget) && qv::GetGadgetState(gadget) != 0; }
void Check(int gadget, bool on) {
  if (qv::IsGadget(gadget)) qv::SetGadgetState(gadget, on ? 1 : 0);
}
void Enable(int gadget, bool on) {
  if (qv::IsGadget(gadget)) qv::DisableGadget(gadget, !on);
}

// Gives the subfolders sorted by name, each one a theme, without those whose name starts with a
// dot. A folder that doesn't exist gives an empty list.
QStringList ThemeNames(const QString& folder) {
  QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  names.erase(std::remove_if(names.begin(), names.end(), [](const QString& n) { return n.startsWith('.'); }), names.end());
  return names;
}

// Selects the first row whose text matches exactly, letter case included. Without a match no row
// is selected, which ComboText later reads back as an empty string.
void SetComboText(int gadget, const QString& text) {
  for (int i = 0, n = qv::CountGadgetItems(gadget); i < n; ++i)
    if (qv::GetGadgetItemText(gadget, i) == text) {
      qv::SetGadgetState(gadget, i);
      return;
    }
  qv::SetGadgetState(gadget, text.isEmpty() ? -1 : -1);
}

QString ComboText(int gadget) {
  const int i = qv::GetGadgetState(gadget);
  return i < 0 ? QString() : qv::GetGadgetItemText(gadget, i);
}

// Greys out gadgets that have no effect at the moment. A source that uses a main file takes its
// options from there, so its own option gadgets are disabled; project mode has no such switch and
// counts as not using one.
void UpdateOptionGadgetStates() {
  const bool source = !win().projectMode;
  const bool mainFile = source && Checked(GADGET_Option_UseMainFile);
  if (source) {
    Enable(GADGET_Option_MainFile, mainFile);
    Enable(GADGET_Option_SelectMainFile, mainFile);
  }
  // Relies on the gadget numbers from UseCompiler to ConstantLine being consecutive; a gadget
  // numbered in between is switched along with them.
  for (int g = GADGET_Option_UseCompiler; g <= GADGET_Option_ConstantLine; ++g) Enable(g, !mainFile);
  // Stops here with a main file in use, since the lines below could enable single gadgets again.
  if (mainFile) return;
  // These follow their own check boxes and must come after the loop, which has just enabled the
  // whole range without looking at them.
  Enable(GADGET_Option_SelectCompiler, Checked(GADGET_Option_UseCompiler));
  Enable(GADGET_Option_CompileCount, Checked(GADGET_Option_UseCompileCount));
  Enable(GADGET_Option_BuildCount, Checked(GADGET_Option_UseBuildCount));
}

// Shows a target in the gadgets and is the counterpart of StoreCompilerOptions: a field added to
// one needs the other too, or an edit is lost or a stale value is written back. It replaces what
// the gadgets held, so the caller stores the previous target first.
void FillCompilerOptions(const CompileTarget& t) {
  const bool project = win().projectMode;
  qv::SetGadgetText(GADGET_Option_MainFile, t.MainFile);
  if (project) qv::SetGadgetText(GADGET_Option_OutputFile, t.OutputFile);
  else Check(GADGET_Option_UseMainFile, t.UseMainFile);
  Check(GADGET_Option_UseCompiler, t.CustomCompiler);
  // Row 0 is the default compiler and serves as the fallback. An unknown version gives a message
  // and leaves row 0 selected. A version that is found but has no row, as for a compiler not
  // marked usable, ends at -1 in SetComboText and is brought back to 0 below.
  qv::SetGadgetState(GADGET_Option_SelectCompiler, 0);
  if (t.CustomCompiler && !compilerSession().FindCompiler(t.CompilerVersion))
    ShowMessage(QStringLiteral("Tarnwick"), t.CompilerVersion + ":\r\n" + CompilerText("CompilerNotFound"), 48);
  else if (t.CustomCompiler)
    SetComboText(GADGET_Option_SelectCompiler, t.CompilerVersion);
  if (qv::GetGadgetState(GADGET_Option_SelectCompiler) < 0) qv::SetGadgetState(GADGET_Option_SelectCompiler, 0);
  qv::SetGadgetText(GADGET_Option_SubSystem, t.SubSystem);
  Check(GADGET_Option_Debugger, t.EnableDebugger);
  Check(GADGET_Option_Optimizer, t.Optimizer);
  Check(GADGET_Option_DPIAware, t.DPIAware);
  SetComboText(GADGET_Option_SelectWindowTheme, t.WindowTheme);
  SetComboText(GADGET_Option_SelectGadgetTheme, t.GadgetTheme);
  qv::SetGadgetText(GADGET_Option_WebServerAddress, t.WebServerAddress);
  Check(GADGET_Option_UseCompileCount, t.EnableCompileCount);
  Check(GADGET_Option_UseBuildCount, t.EnableBuildCount);
  Check(GADGET_Option_UseCreateExe, t.EnableExeConstant);
  qv::SetGadgetText(GADGET_Option_CompileCount, QString::number(t.CompileCount));
  qv::SetGadgetText(GADGET_Option_BuildCount, QString::number(t.BuildCount));
  qv::ClearGadgetItems(GADGET_Option_ConstantList);
  qv::SetGadgetText(GADGET_Option_ConstantLine, QString());
  // The list was just cleared, so constant i lands in row i and its check mark can be set by the
  // same index. The second bound keeps a too large count within the constants array.
  for (int i = 0; i < t.ConstantCount && i < kMaxConstants; ++i) {
    qv::AddGadgetItem(GADGET_Option_ConstantList, -1, t.Constants[std::size_t(i)]);
    if (t.ConstantEnabled[std::size_t(i)]) qv::SetGadgetItemState(GADGET_Option_ConstantList, i, qv::ItemChecked);
  }
  qv::ClearGadgetItems(GADGET_Option_ToolsList);
  if (buildHooks().sourceTools)
    for (const SourceTool& tool : buildHooks().sourceTools()) {
      // The count before the append is the index of the row about to be added.
      const int row = qv::CountGadgetItems(GADGET_Option_ToolsList);
      qv::AddGadgetItem(GADGET_Option_ToolsList, -1,
                        tool.name + "\n" + Language("AddTools", "Trigger" + QString::number(tool.trigger)) + "\n" +
                            Language("Misc", tool.deactivated ? "Disabled" : "Enabled"));
      if (ToolEnabled(t.EnabledTools, tool.name)) qv::SetGadgetItemState(GADGET_Option_ToolsList, row, qv::ItemChecked);
    }
  // Comes last because the enabled states are read from the check boxes set above.
  UpdateOptionGadgetStates();
}

// Reads the tool's name from each row together with its check mark; the mark is one bit of the
// item state, hence the mask.
QString CollectTools() {
  std::vector<std::pair<QString, bool>> rows;
  for (int i = 0, n = qv::CountGadgetItems(GADGET_Option_ToolsList); i < n; ++i)
    rows.emplace_back(qv::GetGadgetItemText(GADGET_Option_ToolsList, i),
                      (qv::GetGadgetItemState(GADGET_Option_ToolsList, i) & qv::ItemChecked) != 0);
  return CollectEnabledTools(rows);
}

// Reads the gadgets back into a target. Fields that have no gadget, such as the name, the ID and
// the default mark, stay as they are, so the target passed in must be the one the gadgets show.
void StoreCompilerOptions(CompileTarget& t) {
  const bool project = win().projectMode;
  if (!project) t.UseMainFile = Checked(GADGET_Option_UseMainFile);
  t.CustomCompiler = Checked(GADGET_Option_UseCompiler);
  // Without a custom compiler the earlier version text is kept, so ticking the box off doesn't
  // erase it.
  if (t.CustomCompiler) t.CompilerVersion = ComboText(GADGET_Option_SelectCompiler);
  t.EnableDebugger = Checked(GADGET_Option_Debugger);
  t.Optimizer = Checked(GADGET_Option_Optimizer);
  t.DPIAware = Checked(GADGET_Option_DPIAware);
  t.WebServerAddress = qv::GetGadgetText(GADGET_Option_WebServerAddress);
  t.WindowTheme = ComboText(GADGET_Option_SelectWindowTheme);
  t.GadgetTheme = ComboText(GADGET_Option_SelectGadgetTheme);
  t.EnableCompileCount = Checked(GADGET_Option_UseCompileCount);
  t.EnableBuildCount = Checked(GADGET_Option_UseBuildCount);
  t.EnableExeConstant = Checked(GADGET_Option_UseCreateExe);
  if (project) {
    t.MainFile = qv::GetGadgetText(GADGET_Option_MainFile).trimmed();
    t.OutputFile = qv::GetGadgetText(GADGET_Option_OutputFile).trimmed();
    // A project target is compiled from its main file, so its full file name has to follow each
    // change of that field.
    t.FileName = ResolvePath(Project.ProjectFolder(), t.MainFile);
  } else if (t.UseMainFile) {
    // In source mode the main file is taken over only while it is in use; otherwise the target
    // keeps its earlier one, whatever the gadget shows.
    t.MainFile = qv::GetGadgetText(GADGET_Option_MainFile).trimmed();
  }
  t.SubSystem = qv::GetGadgetText(GADGET_Option_SubSystem);
  // Text that is not a whole number is stored as 0, and so is an empty field.
  t.CompileCount = qv::GetGadgetText(GADGET_Option_CompileCount).toInt();
  t.BuildCount = qv::GetGadgetText(GADGET_Option_BuildCount).toInt();
  t.EnabledTools = CollectTools();
  // Caps the rows at the size of the arrays. Entries beyond the new count keep old values, so
  // readers must go by ConstantCount.
  const int rows = std::min(qv::CountGadgetItems(GADGET_Option_ConstantList), kMaxConstants);
  t.ConstantCount = rows;
  for (int i = 0; i < rows; ++i) {
    t.Constants[std::size_t(i)] = qv::GetGadgetItemText(GADGET_Option_ConstantList, i);
    t.ConstantEnabled[std::size_t(i)] = (qv::GetGadgetItemState(GADGET_Option_ConstantList, i) & qv::ItemChecked) ? 1 : 0;
  }
}

// Stores the gadgets into a scratch copy and compares that with the target, so both sides went
// through the same conversions and the target itself stays untouched. It has to run before the
// real store, after which nothing would differ. A new option needs a line here as well, or
// changing it alone won't mark the source as modified.
bool CompilerOptionsChanged(const CompileTarget& t) {
  CompileTarget stored = t;
  StoreCompilerOptions(stored);
  auto same = [&](auto CompileTarget::*field) { return stored.*field == t.*field; };
  bool equal = same(&CompileTarget::UseMainFile) && same(&CompileTarget::CustomCompiler) &&
               (!t.CustomCompiler || same(&CompileTarget::CompilerVersion)) && same(&CompileTarget::EnableDebugger) &&
               same(&CompileTarget::Optimizer) && same(&CompileTarget::DPIAware) && same(&CompileTarget::WindowTheme) &&
               same(&CompileTarget::GadgetTheme) && same(&CompileTarget::WebServerAddress) &&
               same(&CompileTarget::SubSystem) && same(&CompileTarget::MainFile) && same(&CompileTarget::CompileCount) &&
               same(&CompileTarget::BuildCount) && same(&CompileTarget::EnableCompileCount) &&
               same(&CompileTarget::EnableBuildCount) && same(&CompileTarget::EnableExeConstant) &&
               same(&CompileTarget::EnabledTools) && same(&CompileTarget::ConstantCount);
  // Runs only when the counts are equal, so both sides hold the same number of constants, and
  // stops at the first difference.
  for (int i = 0; equal && i < t.ConstantCount; ++i)
    equal = stored.Constants[std::size_t(i)] == t.Constants[std::size_t(i)] &&
            stored.ConstantEnabled[std::size_t(i)] == t.ConstantEnabled[std::size_t(i)];
  return !equal;
}

int TargetRowImage(const CompileTarget& t) { return CompilerTargetImage(TargetStateImage(t)); }

// Brings the target buttons, the two check boxes and the popup menu in line with the selected row.
// Call it after a change of the selection, the order, the default or the enabled mark.
void UpdateTargetButtons() {
  OptionsWindow& w = win();
  const int selected = qv::GetGadgetState(GADGET_Option_TargetList);
  const TargetButtons b = TargetButtonStates(w.list, selected);
  const std::pair<int, bool> states[] = {{GADGET_Option_EditTarget, b.rename}, {GADGET_Option_CopyTarget, b.copy},
                                         {GADGET_Option_RemoveTarget, b.remove}, {GADGET_Option_TargetUp, b.up},
                                         {GADGET_Option_TargetDown, b.down}};
  // The popup entries carry the same numbers as the buttons, so one number addresses both. The
  // default and enabled entries have numbers of their own and are handled below.
  for (auto [gadget, on] : states) {
    Enable(gadget, on);
    qv::DisableMenuItem(kTargetPopup, gadget, !on);
  }
  Enable(GADGET_Option_DefaultTarget, b.defaultEnabled);
  Check(GADGET_Option_DefaultTarget, b.defaultChecked);
  Enable(GADGET_Option_TargetEnabled, b.enabledEnabled);
  Check(GADGET_Option_TargetEnabled, b.enabledChecked);
  qv::DisableMenuItem(kTargetPopup, GADGET_Option_DefaultTargetMenu, !b.defaultEnabled);
  qv::SetMenuItemState(kTargetPopup, GADGET_Option_DefaultTargetMenu, b.defaultChecked);
  qv::DisableMenuItem(kTargetPopup, GADGET_Option_TargetEnabledMenu, !b.enabledEnabled);
  qv::SetMenuItemState(kTargetPopup, GADGET_Option_TargetEnabledMenu, b.enabledChecked);
  Enable(GADGET_Option_AddTarget, true);
}

// Rewrites the name and image of each row from the list, by index. The gadget must already have as
// many rows as the list, so a row is removed there before this is called.
void RefreshTargetRows() {
  OptionsWindow& w = win();
  for (int i = 0; i < int(w.list.targets.size()); ++i) {
    qv::SetGadgetItemText(GADGET_Option_TargetList, i, w.list.targets[std::size_t(i)].Name);
    qv::SetGadgetItemImage(GADGET_Option_TargetList, i, TargetRowImage(w.list.targets[std::size_t(i)]));
  }
}

// Switches the window to another target: the gadgets go into the old one, then the new one is
// shown. A row outside the list is ignored.
void MakeCurrent(int row) {
  OptionsWindow& w = win();
  if (row < 0 || row >= int(w.list.targets.size())) return;
  // For the row already shown nothing is stored or filled, so unsaved edits in its gadgets survive
  // a second click on it.
  if (row != w.list.current) {
    // Must happen while current still names the old row. With current at -1 the gadgets belong to
    // no target and nothing is stored.
    if (w.list.current >= 0) StoreCompilerOptions(w.list.targets[std::size_t(w.list.current)]);
    w.list.current = row;
    FillCompilerOptions(w.list.targets[std::size_t(row)]);
  }
  qv::SetGadgetState(GADGET_Option_TargetList, row);
  UpdateTargetButtons();
}

// Adds the gadget row for a target that is already in the list. It goes to the end, so the target
// has to be the last one for the two to keep matching indexes.
void AppendRow(int row) {
  OptionsWindow& w = win();
  const CompileTarget& t = w.list.targets[std::size_t(row)];
  qv::AddGadgetItem(GADGET_Option_TargetList, -1, t.Name, TargetRowImage(t));
}

void NameRefused() { ShowMessage(CompilerText("OptionsTitle"), CompilerText("NameExists"), 0); }

// Add and Copy: the name asked, the new row current and selected.
void AddOrCopy(bool copy) {
  OptionsWindow& w = win();
  const int selected = qv::GetGadgetState(GADGET_Option_TargetList);
  if (copy && selected < 0) return;
  // Only a suggestion for the name: the source's name, a space and the suffix for a copy, a fixed
  // text for a new target.
  const QString preset =
      copy ? w.list.targets[std::size_t(selected)].Name + " " + CompilerText("TargetCopySuffix") : CompilerText("NewTargetName");
  const QString name =
      qv::InputRequester(CompilerText(copy ? "CopyTarget" : "AddTarget"), CompilerText("EnterTargetName"), preset).trimmed();
  if (name.isEmpty()) return;
  if (w.list.nameUsed(name)) {
    NameRefused();
    return;
  }
  // Stored before the copy is taken, so that a copy of the shown target includes edits made in the
  // gadgets a moment ago.
  if (w.list.current >= 0) StoreCompilerOptions(w.list.targets[std::size_t(w.list.current)]);
  const int row = copy ? w.list.copy(selected, name) : w.list.add(name);
  if (row < 0) return;
  // Set directly instead of through MakeCurrent, as the old target has already been stored and the
  // list gadget has no row for the new one yet.
  w.list.current = row;
  FillCompilerOptions(w.list.targets[std::size_t(row)]);
  AppendRow(row);
  qv::SetGadgetState(GADGET_Option_TargetList, row);
  UpdateTargetButtons();
}

// Used by OK, Cancel and the close box alike. It saves nothing itself, so OK has to write its
// results first, because the working list is emptied here.
void CloseOptionsWindow() {
  OptionsWindow& w = win();
  if (!w.dialog) return;
  // Each mode remembers its window position in its own record, so the mode must still be the one
  // the window was opened with.
  WindowPosition* record = w.projectMode ? dialogRecords().projectCompilerOptions : dialogRecords().compilerOptions;
  CloseDialog(w.dialog, dialogRecords().onClose(record));
  w.list = {};
  if (qv::IsWindow(WINDOW_Main)) qv::DisableMenuItem(kMainMenu, kDebuggerItem, false);
  if (buildHooks().refreshProjectInfo) buildHooks().refreshProjectInfo();
}

// Takes the edits over and closes. In project mode the checks run over all targets before
// ProjectTargets is touched, so backing out of a question leaves the project as it was.
void OkPressed() {
  OptionsWindow& w = win();
  if (!w.projectMode) {
    // The active source is asked for again here; if there is none by now, the window closes
    // without storing anything.
    CompileTarget* active = buildHooks().activeSource ? buildHooks().activeSource() : nullptr;
    if (active) {
      // The comparison needs the old values, so it comes before the store.
      if (CompilerOptionsChanged(*active) && buildHooks().setActiveSourceModified) buildHooks().setActiveSourceModified();
      StoreCompilerOptions(*active);
    }
    if (buildHooks().updateDebuggerMenu) buildHooks().updateDebuggerMenu();
    CloseOptionsWindow();
    return;
  }
  if (w.list.current >= 0) StoreCompilerOptions(w.list.targets[std::size_t(w.list.current)]);
  for (int i = 0; i < int(w.list.targets.size()); ++i) {
    if (!w.list.targets[std::size_t(i)].MainFile.trimmed().isEmpty()) continue;
    // Shows the target the question is about. The switch stores the gadgets into the previous row
    // first, so nothing typed is lost on the way.
    MakeCurrent(i);
    const QString text = CompilerText("NoInputFile").replace("%target%", w.list.targets[std::size_t(i)].Name) + "\r\n" +
                         CompilerText("SaveAnyway");
    // Any answer but 6 goes back to the open window with this target selected; 6 moves on to the
    // next target without a main file.
    if (ShowMessage(CompilerText("OptionsTitle"), text, 52) != 6) return;
  }
  // Destroys the old target objects, so every pointer to one of them is invalid from here on, even
  // where its target was not changed.
  ProjectTargets.clear();
  for (const CompileTarget& t : w.list.targets) ProjectTargets.push_back(std::make_unique<CompileTarget>(t));
  // The old default went with the list. EnsureDefaultTarget finds the new one by the Default marks
  // in the copies and sets the pointer; the defaults passed to it matter only when the list is
  // empty.
  ProjectDefaultTarget = nullptr;
  static const CompilerDefaults defaults;
  EnsureDefaultTarget(defaults);
  if (buildHooks().updateDebuggerMenu) buildHooks().updateDebuggerMenu();
  if (buildHooks().rebuildMainMenu) buildHooks().rebuildMainMenu();
  CloseOptionsWindow();
}

}  // namespace

bool IsCompilerOptionsWindowOpen() { return win().dialog && qv::IsWindow(WINDOW_Option); }

void OpenCompilerOptionsWindow(bool projectRequested, int target) {
  OptionsWindow& w = win();
  // A second call only brings the window to the front. Its mode and its row stay, and the
  // requested target is not looked at.
  if (IsCompilerOptionsWindowOpen()) {
    qv::SetActiveWindow(WINDOW_Option);
    return;
  }
  const bool projectTab = buildHooks().projectTabActive && buildHooks().projectTabActive();
  const bool projectFile = buildHooks().activeSourceInProject && buildHooks().activeSourceInProject();
  // A project tab or an active source that belongs to the project leads to project mode even if
  // the caller didn't ask for it. A request on its own counts only while a project is open.
  w.projectMode = projectTab || projectFile || (Project.ProjectOpen && projectRequested);
  CompileTarget* active = nullptr;
  if (!w.projectMode) {
    active = buildHooks().activeSource ? buildHooks().activeSource() : nullptr;
    // Source mode needs a source to edit; without one no window is opened.
    if (!active) return;
  }
  WindowPosition* record = w.projectMode ? dialogRecords().projectCompilerOptions : dialogRecords().compilerOptions;
  w.dialog = OpenDialogWindow(w.projectMode ? 20 : 19, WINDOW_Main, record);
  if (!w.dialog) return;
  EnsureWindowVisible(WINDOW_Option);
  qv::EnableGadgetDrop(GADGET_Option_MainFile, true);
  if (w.projectMode)
    for (int g : {GADGET_Option_OutputFileLabel, GADGET_Option_OutputFile, GADGET_Option_SelectOutputFile})
      qv::HideGadget(g, true);
  const QString home = compilerSession().installationFolder;
  // The empty first row stands for no theme: SetComboText finds it for an empty theme name, and
  // ComboText gives the empty name back.
  qv::AddGadgetItem(GADGET_Option_SelectWindowTheme, -1, QString());
  for (const QString& n : ThemeNames(home + "libraries/javascript/themes")) qv::AddGadgetItem(GADGET_Option_SelectWindowTheme, -1, n);
  qv::AddGadgetItem(GADGET_Option_SelectGadgetTheme, -1, QString());
  for (const QString& n : ThemeNames(home + "libraries/javascript/dojo/themes"))
    qv::AddGadgetItem(GADGET_Option_SelectGadgetTheme, -1, n);
  CompilerSession& session = compilerSession();
  // The default compiler must be the first row, since FillCompilerOptions falls back to row 0.
  qv::AddGadgetItem(GADGET_Option_SelectCompiler, -1, session.DefaultCompiler.VersionText);
  for (const CompilerInfo& c : session.ExtraCompilers)
    if (c.Usable) qv::AddGadgetItem(GADGET_Option_SelectCompiler, -1, c.VersionText);

  if (w.projectMode) {
    // In the order of the gadget numbers from AddTarget on and of the button images. Index 3, for
    // example, is RemoveTarget with image 182 + 3 = 185.
    static const char* const tips[] = {"AddTarget", "RenameTarget", "CopyTarget", "RemoveTarget", "TargetUp", "TargetDown"};
    for (int i = 0; i < 6; ++i) {
      qv::SetGadgetAttribute(GADGET_Option_AddTarget + i, qv::AttributeImage, kTargetButtonImageBase + i);
      qv::GadgetToolTip(GADGET_Option_AddTarget + i, CompilerText(tips[i]));
    }
    if (qv::CreatePopupMenu(kTargetPopup)) {
      // Entries reuse the buttons' numbers, so the event handler serves both with one case. The
      // two toggles below have separate numbers because their handling must know whether the check
      // box was already flipped.
      qv::MenuItem(GADGET_Option_AddTarget, CompilerText("AddTarget"));
      qv::MenuItem(GADGET_Option_CopyTarget, CompilerText("CopyTarget"));
      qv::MenuItem(GADGET_Option_EditTarget, CompilerText("RenameTarget"));
      qv::MenuBar();
      qv::MenuItem(GADGET_Option_RemoveTarget, CompilerText("RemoveTarget"));
      qv::MenuBar();
      qv::MenuItem(GADGET_Option_TargetUp, CompilerText("TargetUp"));
      qv::MenuItem(GADGET_Option_TargetDown, CompilerText("TargetDown"));
      qv::MenuBar();
      qv::MenuItem(GADGET_Option_DefaultTargetMenu, CompilerText("DefaultTarget"));
      qv::MenuItem(GADGET_Option_TargetEnabledMenu, CompilerText("EnableTarget"));
    }
    w.list = {};
    w.baseFolder = Project.ProjectFolder();
    int show = 0;
    for (int i = 0; i < int(ProjectTargets.size()); ++i) {
      CompileTarget copy = *ProjectTargets[std::size_t(i)];
      // The mark in the copy is set from the pointer ProjectDefaultTarget, which decides here over
      // the flag stored in the target.
      copy.Default = ProjectTargets[std::size_t(i)].get() == ProjectDefaultTarget ? 1 : 0;
      // A requested row wins, otherwise the default is shown. A request past the end matches
      // nothing: with three targets and a request for 5, row 0 is shown.
      if ((target >= 0 && i == target) || (target < 0 && copy.Default)) show = i;
      w.list.targets.push_back(std::move(copy));
      AppendRow(i);
    }
    if (!w.list.targets.empty()) {
      w.list.current = show;
      qv::SetGadgetState(GADGET_Option_TargetList, show);
      FillCompilerOptions(w.list.targets[std::size_t(show)]);
    }
    UpdateTargetButtons();
  } else {
    w.baseFolder = FolderOf(active->FileName);
    FillCompilerOptions(*active);
  }
  if (qv::IsWindow(WINDOW_Main)) qv::DisableMenuItem(kMainMenu, kDebuggerItem, true);
  w.dialog->SizeUpdate();
  qv::HideWindow(WINDOW_Option, false);
  // The panel's pages take their size only once shown; their gadgets follow it now.
  w.dialog->ResizeToWindow();
}

// Handles the window's events. Button clicks and popup entries end up in the same switch, as both
// are reduced to one number.
void CompilerOptionsWindowEvents(int event) {
  OptionsWindow& w = win();
  if (!w.dialog) return;
  if (event == qv::CloseWindowEvent) {
    CloseOptionsWindow();
    return;
  }
  if (event == qv::SizeWindowEvent) {
    w.dialog->ResizeToWindow();
    return;
  }
  if (event == qv::GadgetDropEvent && qv::EventGadget() == GADGET_Option_MainFile) {
    // When several files are dropped, only the first line of the text, thus the first file, is
    // used.
    const QString file = qv::EventDropText().section('\n', 0, 0);
    if (!file.isEmpty()) qv::SetGadgetText(GADGET_Option_MainFile, CreateRelativePath(w.baseFolder, file));
    return;
  }
  if (event != qv::GadgetEvent && event != qv::MenuEvent) return;
  const bool menu = event == qv::MenuEvent;
  const int gadget = menu ? qv::EventMenu() : qv::EventGadget();
  // Source mode has no target list, so the selection counts as none there and the cases that test
  // it do nothing.
  const int selected = w.projectMode ? qv::GetGadgetState(GADGET_Option_TargetList) : -1;
  switch (gadget) {
    case GADGET_Option_SelectMainFile: {
      const QString current = qv::GetGadgetText(GADGET_Option_MainFile);
      const QString start = current.isEmpty() ? w.baseFolder : ResolvePath(w.baseFolder, current);
      const QString file = qv::OpenFileRequester(CompilerText("OpenMainFile"), start, CompilerText("SourcePattern"));
      if (!file.isEmpty()) qv::SetGadgetText(GADGET_Option_MainFile, CreateRelativePath(w.baseFolder, file));
      break;
    }
    case GADGET_Option_UseCompiler: Enable(GADGET_Option_SelectCompiler, Checked(GADGET_Option_UseCompiler)); break;
    case GADGET_Option_UseMainFile:
    case GADGET_Option_UseCompileCount:
    case GADGET_Option_UseBuildCount: UpdateOptionGadgetStates(); break;
    case GADGET_Option_ConstantList: {
      const int row = qv::GetGadgetState(GADGET_Option_ConstantList);
      qv::SetGadgetText(GADGET_Option_ConstantLine, row < 0 ? QString() : qv::GetGadgetItemText(GADGET_Option_ConstantList, row));
      break;
    }
    case GADGET_Option_ConstantAdd: {
      const QString text = qv::GetGadgetText(GADGET_Option_ConstantLine);
      const int rows = qv::CountGadgetItems(GADGET_Option_ConstantList);
      // The new row's index equals the old count: with 30 rows the constant becomes row 30, with
      // 31 it is refused. The constant starts out checked.
      if (text.isEmpty() || rows >= 31) break;
      qv::AddGadgetItem(GADGET_Option_ConstantList, -1, text);
      qv::SetGadgetItemState(GADGET_Option_ConstantList, rows, qv::ItemChecked);
      qv::SetGadgetState(GADGET_Option_ConstantList, rows);
      break;
    }
    case GADGET_Option_ConstantSet: {
      const QString text = qv::GetGadgetText(GADGET_Option_ConstantLine);
      const int row = qv::GetGadgetState(GADGET_Option_ConstantList);
      if (!text.isEmpty() && row >= 0) qv::SetGadgetItemText(GADGET_Option_ConstantList, row, text);
      break;
    }
    case GADGET_Option_ConstantRemove: {
      const int row = qv::GetGadgetState(GADGET_Option_ConstantList);
      if (row >= 0) qv::RemoveGadgetItem(GADGET_Option_ConstantList, row);
      qv::SetGadgetText(GADGET_Option_ConstantLine, QString());
      break;
    }
    case GADGET_Option_ConstantClear:
      qv::ClearGadgetItems(GADGET_Option_ConstantList);
      qv::SetGadgetText(GADGET_Option_ConstantLine, QString());
      break;
    case GADGET_Option_TargetList: {
      int row = selected;
      // A click that leaves no row selected falls back to the default target, so the gadgets keep
      // belonging to a selected row.
      if (row < 0) row = w.list.defaultRow();
      MakeCurrent(row);
      // Opened after MakeCurrent, which has just set the entries' states for the clicked row.
      if (!menu && qv::EventType() == qv::EventTypeRightClick) qv::DisplayPopupMenu(kTargetPopup, WINDOW_Option);
      break;
    }
    case GADGET_Option_AddTarget: AddOrCopy(false); break;
    case GADGET_Option_CopyTarget: AddOrCopy(true); break;
    case GADGET_Option_EditTarget: {
      if (selected < 0) break;
      const QString name = qv::InputRequester(CompilerText("EditTarget"), CompilerText("EnterTargetName"),
                                              w.list.targets[std::size_t(selected)].Name)
                               .trimmed();
      if (name.isEmpty()) break;
      if (!w.list.rename(selected, name)) NameRefused();
      else RefreshTargetRows();
      break;
    }
    case GADGET_Option_RemoveTarget: {
      // The last target can't be removed; a project keeps at least one.
      if (selected < 0 || w.list.targets.size() < 2) break;
      if (ShowMessage(CompilerText("OptionsTitle"), CompilerText("ConfirmTargetDelete"), 36) != 6) break;
      const int next = w.list.remove(selected);
      qv::RemoveGadgetItem(GADGET_Option_TargetList, selected);
      RefreshTargetRows();
      // MakeCurrent can't be used here: the gadgets still show the removed target, and it would
      // first store them into a remaining one. Filling directly discards them.
      w.list.current = next;
      qv::SetGadgetState(GADGET_Option_TargetList, next);
      FillCompilerOptions(w.list.targets[std::size_t(next)]);
      UpdateTargetButtons();
      break;
    }
    case GADGET_Option_TargetUp:
    case GADGET_Option_TargetDown: {
      const int moved = w.list.move(selected, gadget == GADGET_Option_TargetUp ? -1 : 1);
      if (moved < 0) break;
      // The targets changed places in the list only, so the rows are relabelled where they are and
      // the selection moves after the target.
      RefreshTargetRows();
      qv::SetGadgetState(GADGET_Option_TargetList, moved);
      UpdateTargetButtons();
      break;
    }
    case GADGET_Option_DefaultTarget:
    case GADGET_Option_DefaultTargetMenu: {
      if (selected < 0) break;
      // A click on the check box has already flipped it, while the menu entry has not, so the
      // entry flips it first. After that both paths read the new state from the box.
      if (menu) Check(GADGET_Option_DefaultTarget, !Checked(GADGET_Option_DefaultTarget));
      w.list.setDefault(selected, Checked(GADGET_Option_DefaultTarget));
      // Changing the default can alter the mark of another row as well, so all rows are redrawn.
      // The check box is then set again from the list, which may have kept the row as default.
      RefreshTargetRows();
      UpdateTargetButtons();
      break;
    }
    case GADGET_Option_TargetEnabled:
    case GADGET_Option_TargetEnabledMenu: {
      if (selected < 0) break;
      if (menu) Check(GADGET_Option_TargetEnabled, !Checked(GADGET_Option_TargetEnabled));
      w.list.targets[std::size_t(selected)].Enabled = Checked(GADGET_Option_TargetEnabled);
      RefreshTargetRows();
      UpdateTargetButtons();
      break;
    }
    case GADGET_Option_OpenProject:
      if (buildHooks().openProjectOptions) buildHooks().openProjectOptions();
      break;
    case GADGET_Option_Ok: OkPressed(); break;
    case GADGET_Option_Cancel: CloseOptionsWindow(); break;
    default: break;
  }
}

}  // namespace tw::ide
