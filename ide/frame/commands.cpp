// Window 2's events and the main menu handler: every menu item, toolbar button and shortcut
// of the main window arrives here as its command number.
#include "catalog.h"
#include "mainwindow.h"

#include "editorhooks.h"
#include "numbers.h"
#include "os/system.h"
#include "qv.h"
#include "tabbardraw.h"
#include "ui_utilities.h"

#include <QFileInfo>

namespace tw::ide {
namespace {

constexpr int kMainMenu = 0, kToolBar = 0;
constexpr int kEditorPopup = 1, kTargetsPopup = 10, kSourcesPopup = 11, kErrorLogPopup = 12, kSourceTabPopup = 13;
constexpr int kReturnKey = 0x0D, kTabKey = 0x09;
constexpr int kShiftTab = 0x10009;

// Commands 88 to 95 and 97 open these tools.
const char* toolOfCommand(int command) {
  switch (command) {
    case 88: return "VariableViewer";
    case 89: return "ColorPicker";
    case 90: return "AsciiTable";
    case 91: return "Explorer";
    case 92: return "ProcedureBrowser";
    case 93: return "Issues";
    case 94: return "ProjectPanel";
    case 95: return "Templates";
    case 97: return "WebView";
    default: return nullptr;
  }
}

// Commands 76 to 84 and 71 open the program's windows.
const char* debuggerWindowOfCommand(int command) {
  static const char* const names[] = {"ShowDebugOutputWindow", "OpenWatchListWindow", "OpenVariableViewer",
                                      "OpenProfiler",          "OpenHistoryWindow",   "OpenMemoryViewer",
                                      "OpenLibraryViewer",     "OpenAsmWindow",       "OpenPurifierWindow"};
  if (command == 71) return "OpenDataBreakpointWindow";
  return command >= 76 && command <= 84 ? names[command - 76] : nullptr;
}

// The templates tool's buttons, in the order of its popup items 773 to 781.
constexpr int kTemplateButtons[] = {GADGET_Template_Use,    GADGET_Template_Add,       GADGET_Template_Edit,
                                    GADGET_Template_Remove, GADGET_Template_AddDir,    GADGET_Template_RemoveDir,
                                    GADGET_Template_Rename, GADGET_Template_Up,        GADGET_Template_Down};

}  // namespace

bool MainWindow::projectPage() {
  const SourceView s = services_->files->ActiveSource();
  return s.infoPage || (s.projectFile && services_->files->Project().open);
}

bool MainWindow::editorFocused() {
  const SourceView s = services_->files->ActiveSource();
  return s.present && s.editorGadget && qv::GetActiveGadget() == s.editorGadget;
}

void MainWindow::focusProjectList(int list) {
  qv::SetActiveGadget(list);
  if (qv::GetGadgetState(list) < 0 && qv::CountGadgetItems(list) > 0) qv::SetGadgetState(list, 0);
}

void MainWindow::routeReturn() {
  EditorService& editor = *services_->editor;
  const bool confirmsWithReturn = prefs_.Shortcuts[120] == kReturnKey;
  const int focus = qv::GetActiveGadget();
  // A key for the editor while the list has the keyboard closes the list and goes on there.
  const bool listOpen = editor.IsAutoCompleteOpen();
  if (listOpen && !confirmsWithReturn) CloseAutoComplete();
  if (listOpen && confirmsWithReturn) {
    editor.InsertAutoCompleteSelection();
  } else if (listOpen || editorFocused()) {
    if (confirmsWithReturn && editor.HasPendingEndKeyword()) editor.InsertPendingEndKeyword();
    else editor.EditorNewLine();
  } else if (services_->files->Project().open && (focus == GADGET_ProjectInfo_Files || focus == GADGET_ProjectInfo_Targets)) {
    qv::PostEvent(qv::GadgetEvent, WINDOW_Main, focus, qv::EventTypeLeftDoubleClick);
  } else {
    // Passed on past the shortcut filter, which would raise 770 again.
    qv::DeliverKey(WINDOW_Main, kReturnKey);
  }
}

void MainWindow::routeTab(bool backwards) {
  EditorService& editor = *services_->editor;
  const bool confirmsWithTab = prefs_.Shortcuts[120] == kTabKey;
  const bool listOpen = !backwards && editor.IsAutoCompleteOpen();
  if (listOpen && !confirmsWithTab) CloseAutoComplete();
  if (listOpen && confirmsWithTab) {
    editor.InsertAutoCompleteSelection();
  } else if (listOpen || editorFocused()) {
    int first = 0, last = 0;
    if (!backwards && confirmsWithTab && editor.HasPendingEndKeyword()) {
      editor.InsertPendingEndKeyword();
      return;
    }
    editor.GetSelectionRange(first, last);
    if (first == last) backwards ? editor.EditorBackTab() : editor.EditorTab();
    else backwards ? editor.UnindentSelection() : editor.IndentSelection();
  } else if (services_->files->Project().open && qv::GetActiveGadget() == GADGET_ProjectInfo_Files) {
    focusProjectList(GADGET_ProjectInfo_Targets);
  } else if (services_->files->Project().open && services_->files->ActiveSource().infoPage) {
    focusProjectList(GADGET_ProjectInfo_Files);
  } else {
    // Elsewhere the key moves the focus as usual, so that it never stays caught in a panel.
    qv::DeliverKey(WINDOW_Main, backwards ? kShiftTab : kTabKey);
  }
}

void MainWindow::JumpToNextMarker() {
  EditorService& editor = *services_->editor;
  editor.UpdateCursorPosition();
  int line = editor.NextMarkerLine(editor.CaretLine() - 1);
  if (line < 0) line = editor.NextMarkerLine(-1);
  if (line >= 0) editor.GoToLine(line + 1, 0);
}

void MainWindow::OpenDroppedFiles(const QString& files) {
  for (const QString& file : files.split('\n', Qt::SkipEmptyParts)) {
    services_->files->LoadSourceFile(file, 1, 1);
    if (flushEvents) flushEvents();
  }
}

void MainWindow::ShowMarkedStatus(const QString& text, int low, int high) {
  if (statusExpiry_ != 0 && os::monotonicMs() <= statusExpiry_) return;
  statusExpiry_ = 0;
  statusKept_ = false;
  qv::StatusBarMarkedText(0, 1, text, std::uint32_t(low & 0xFFFF) | std::uint32_t(high & 0xFFFF) << 16);
}

void MainWindow::targetCommand(int command) {
  FilesService& files = *services_->files;
  const std::vector<TargetView> targets = files.ProjectTargets();
  const int t = files.SelectedTarget();
  if (t < 0 || t >= int(targets.size())) return;
  const int n = int(targets.size());
  if (command == 789) {
    if (targets[t].isDefault) {
      // The only target stays default; among several the first other one takes over.
      if (n > 1) {
        files.SetTargetFlags(t, 0, targets[t].enabled);
        const int other = t == 0 ? 1 : 0;
        files.SetTargetFlags(other, 1, targets[other].enabled);
      }
    } else {
      for (int i = 0; i < n; ++i)
        if (i == t || targets[i].isDefault) files.SetTargetFlags(i, i == t, targets[i].enabled);
    }
    for (int i = 0; i < n; ++i) qv::SetGadgetItemImage(GADGET_ProjectInfo_Targets, i, services_->compiler->TargetStateImage(i));
  } else {
    files.SetTargetFlags(t, targets[t].isDefault, !targets[t].enabled);
    qv::SetGadgetItemImage(GADGET_ProjectInfo_Targets, t, services_->compiler->TargetStateImage(t));
  }
}

int MainWindow::MainMenuHandler(int command) {
  Services& s = *services_;
  FilesService& files = *s.files;
  EditorService& editor = *s.editor;
  CompilerService& compiler = *s.compiler;
  DebuggerService& debugger = *s.debugger;
  const SourceView active = files.ActiveSource();
  const ProjectView project = files.Project();
  const bool page = projectPage();
  const bool projectTarget = page && project.hasDefaultTarget;
  const bool formDesign = active.form && active.designView;
  auto defaultTarget = [&] {
    const std::vector<TargetView> targets = files.ProjectTargets();
    for (int i = 0; i < int(targets.size()); ++i)
      if (targets[i].isDefault) return i;
    return 0;
  };
  auto compile = [&](int check, bool regenerate) {
    if (projectTarget) return compiler.CompileRunProjectTarget(check);
    if (regenerate && active.form) s.formDesigner->RegenerateFormSource(1);
    compiler.CompileRunActiveSource(check);
  };

  switch (command) {
    case 0:
      files.NewSource("", 1);
      files.RecordHistoryEvent(0);
      break;
    case 1: files.OpenSourceDialog(); break;
    case 2: files.SaveActiveSource(); break;
    case 3: files.SaveSourceAs(); break;
    case 4: files.SaveAllSources(); break;
    case 5: files.ReloadActiveSource(); break;
    case 6:
      if (files.AskSaveModifiedSource() == 1) files.CloseSource();
      break;
    case 7:
      if (files.CheckSourcesBeforeQuit()) {
        // Every source but the information page goes, one at a time.
        for (int guard = files.OpenSourceCount(); guard > 0; --guard) {
          const int count = files.OpenSourceCount();
          if (count - (project.open ? 1 : 0) <= 0 || !files.ActiveSource().present) break;
          if (files.ActiveSource().infoPage) files.ActivateSource(count - 1);
          files.CloseSource();
        }
      }
      break;
    case 8:
      if (active.present && !active.fileName.isEmpty()) files.CompareSourceWithFile(active.fileName, 1);
      break;
    case 9:
    case 10:
      editor.SetSourceEncoding(command - 9);
      UpdateMenuStates();
      break;
    case 11:
    case 12:
    case 13:
      if (active.present && active.newline != command - 11) {
        files.SetSourceNewline(command - 11);
        files.SetSourceModified(1);
        UpdateMenuStates();
      }
      break;
    case 14: files.ShowActiveFileInExplorer(); break;
    case 15: s.preferences->OpenPreferencesWindow(); break;
    case 16: files.OpenEditHistoryWindow(-1); break;
    case 17: return files.CheckSourcesBeforeQuit() != 0;
    case 18: formDesign ? s.formDesigner->FormUndo() : editor.Undo(); break;
    case 19: formDesign ? s.formDesigner->FormRedo() : editor.Redo(); break;
    case 20: formDesign ? s.formDesigner->FormDesignerCut() : editor.Cut(); break;
    case 21: formDesign ? s.formDesigner->FormDesignerCopy() : editor.Copy(); break;
    case 22: formDesign ? s.formDesigner->FormDesignerPaste() : editor.Paste(); break;
    case 23:
      if (!active.form) editor.PasteAsComment();
      break;
    case 24: editor.InsertCommentInSelection(); break;
    case 25: editor.RemoveCommentFromSelection(); break;
    case 26: editor.FormatIndentation(); break;
    case 27: editor.SelectAll(); break;
    case 28: files.OpenGotoWindow(); break;
    case 29: editor.JumpToMatchingKeyword(); break;
    case 30:
      if (const int line = editor.PreviousViewedLine(); line > 0) editor.GoToLine(line, -5);
      break;
    case 31:
      editor.UpdateCursorPosition();
      editor.ToggleThisFold();
      break;
    case 32: editor.ToggleFolds(); break;
    case 33: editor.ToggleMarker(); break;
    case 34: JumpToNextMarker(); break;
    case 35: editor.ClearMarkers(); break;
    case 36: files.OpenFindWindow(0); break;
    case 37:
    case 38:
      if (!active.infoPage) {
        if (files.FindText().isEmpty()) files.OpenFindWindow(0);
        else files.FindNextMatch(1, command == 38);
      }
      break;
    case 39: files.OpenGrepWindow(); break;
    case 40: files.OpenFindWindow(1); break;
    case 41: files.OpenProjectOptionsWindow(1); break;
    case 42: files.OpenProjectDialog(); break;
    case 43: files.CloseProject(0); break;
    case 44: files.OpenProjectOptionsWindow(0); break;
    case 45: files.AddSourceToProject(); break;
    case 46: files.RemoveSourceFromProject(); break;
    case 47:
      if (project.open) files.ShowFolder(QFileInfo(project.file).path() + '/');
      break;
    case 48: s.formDesigner->NewFormFromMenu(); break;
    case 49:
      if (active.form) s.formDesigner->FormMenuCommand(49);
      break;
    case 50:
      if (formDesign) s.formDesigner->FormMenuCommand(50);
      break;
    case 51: s.formDesigner->OpenImageManager(); break;
    case 52:
    case 54:
      compiler.SetForceDebugger(0, 0);
      compile(command == 54, true);
      break;
    case 53: projectTarget ? compiler.RunProjectTarget() : compiler.RunActiveSource(); break;
    case 55:
    case 56:
      compiler.SetForceDebugger(command == 55, command == 56);
      compile(0, false);
      break;
    case 57:
      if (compiler.IsCompilerBusy()) ShowMessage("Tarnwick", Language("Compiler", "Busy"), 0);
      else compiler.RestartCompiler(0);
      break;
    case 58:
      if (page || (active.present && active.code)) compiler.OpenCompilerOptionsWindow(0, 0);
      break;
    case 59:
      if (projectTarget) {
        compiler.OpenCreateAppWindow(defaultTarget(), 1);
      } else {
        if (active.form) s.formDesigner->RegenerateFormSource(1);
        compiler.CreateAppForActiveSource();
      }
      break;
    case 60:
      if (project.open) compiler.BuildAllTargets();
      break;
    case 61:
      if (const TargetView target = compiler.ActiveCompileTarget(); target.present) {
        compiler.SetActiveTargetDebugger(!target.debugger);
        UpdateDebuggerMenuStates();
      }
      break;
    case 62: debugger.StopProgram(); break;
    case 63: debugger.ContinueProgram(); break;
    case 64: debugger.DebuggerStep(); break;
    case 65: debugger.DebuggerStepX(); break;
    case 66: debugger.DebuggerStepOver(); break;
    case 67: debugger.DebuggerStepOut(); break;
    case 68: compiler.ShowUrlInWebViewTool(""); break;
    case 69:
      editor.UpdateCursorPosition();
      debugger.ToggleBreakpoint(editor.CaretLine() - 1);
      break;
    case 70: debugger.ClearAllBreakpoints(); break;
    case 72: {
      const bool show = !(page ? project.showErrorLog : active.showErrorLog);
      files.SetErrorLogOption(show);
      UpdateErrorLogVisibility(show, true);
      qv::SetMenuItemState(kMainMenu, 72, show);
      break;
    }
    case 73:
      qv::ClearGadgetItems(GADGET_ErrorLog);
      files.ClearErrorLogLines();
      UpdateDebuggerMenuStates();
      break;
    case 74: {
      QString text;
      for (const QString& line : files.ErrorLogLines()) text += line + "\r\n";
      if (!text.isEmpty()) qv::SetClipboardText(text);
      break;
    }
    case 75: debugger.ClearDebuggerMarkers(); break;
    case 85: s.tools->OpenTool("Form"); break;
    case 86: s.tools->OpenStructureViewer(); break;
    case 87: files.OpenFileViewerWindow(); break;
    case 96: files.OpenDiffDialogWindow(); break;
    case 98: files.OpenAddToolsWindow(); break;
    case 99: s.tools->ShowHelpForKeyword(editor.GetWordAtCursor()); break;
    case 100: s.frame->CheckForUpdatesNow(); break;
    case 101: s.frame->OpenAboutWindow(); break;
    case 102:
    case 103: files.SwitchToNextSource(command - 102); break;
    case 104:
    case 105: editor.ShiftComments(command == 104); break;
    case 106: editor.SelectSurroundingBlock(); break;
    case 107: editor.DeselectBlock(); break;
    case 108:
      if (!active.form) editor.MoveSelectedLinesUp();
      break;
    case 109:
      if (!active.form) editor.MoveSelectedLinesDown();
      break;
    case 110:
      if (!active.form) editor.DeleteSelectedLines();
      break;
    case 111:
      if (!active.form) editor.DuplicateSelection();
      break;
    case 112:
    case 113:
    case 114:
    case 115: editor.ChangeSelectionCase(command - 112); break;
    case 116:
    case 117:
    case 118:
      if (active.present && active.code) command == 118 ? editor.ResetZoom() : editor.Zoom(command == 116 ? 1 : -1);
      break;
    case 119: editor.OpenAutoComplete(); break;
    case 120:
      if (editor.IsAutoCompleteOpen()) editor.InsertAutoCompleteSelection();
      else if (editor.HasPendingEndKeyword()) editor.InsertPendingEndKeyword();
      break;
    case 122:
      editor.ScanWholeSource();
      editor.UpdateLineFolding(0, -1);
      s.tools->UpdateProcedureBrowser(-1);
      s.tools->UpdateVariableViewer();
      editor.HighlightSelectionRepeats(-1, -1);
      break;
    case 770: routeReturn(); break;
    case 771: routeTab(false); break;
    case 772: routeTab(true); break;
    case 788:
      if (const int t = files.SelectedTarget(); t >= 0) compiler.OpenCompilerOptionsWindow(1, t);
      break;
    case 789:
    case 790: targetCommand(command); break;
    default:
      if (const char* tool = toolOfCommand(command)) {
        s.tools->OpenTool(tool);
      } else if (const char* window = debuggerWindowOfCommand(command)) {
        if (debugger.GetDebuggerOfSource().present) debugger.OpenDebuggerWindow(window);
      } else if (command >= 164 && command <= 363) {
        OpenRecentEntry(command);
      } else if (command >= 365 && command <= 465) {
        files.RunToolsForTrigger(0, command);
      } else if (command >= 466 && command <= 566) {
        s.tools->OpenExternalHelpFile(command);
      } else if (command >= 567 && command <= 667) {
        if (!project.open) break;
        const std::vector<TargetView> targets = files.ProjectTargets();
        const int n = command - 567;
        for (int i = 0; i < int(targets.size()); ++i) {
          files.SetTargetFlags(i, i == n, targets[i].enabled);
          qv::SetMenuItemState(kMainMenu, 567 + i, i == n);
        }
      } else if (command >= 668 && command <= 768) {
        if (project.open) compiler.BuildSingleTarget(command - 668);
      } else if (command >= 773 && command <= 781) {
        s.tools->TemplatesToolEvents(kTemplateButtons[command - 773]);
      } else if (command >= 782 && command <= 787) {
        files.ProjectPanelMenuCommand(command);
      } else if (command >= 1793) {
        files.ActivateSource(command - 1793);
      }
      break;
  }
  return 0;
}

int MainWindow::MainWindowEvents(int event) {
  Services& s = *services_;
  switch (event) {
    case qv::ActivateWindowEvent:
      if (qv::GetActiveWindow() == WINDOW_Main) {
        const SourceView active = s.files->ActiveSource();
        if (active.present && active.code && !active.infoPage && !active.form && active.editorGadget)
          qv::SetActiveGadget(active.editorGadget);
        s.files->CheckSourcesOnDisk();
      }
      break;
    case qv::CloseWindowEvent: return s.files->CheckSourcesBeforeQuit() != 0;
    case qv::WindowDropEvent: OpenDroppedFiles(qv::EventDropText()); break;
    case qv::GadgetDropEvent:
      if (qv::EventGadget() == GADGET_Template_Tree) s.tools->DropTemplateItem();
      else if (qv::EventGadget() == GADGET_Explorer_Favorites) s.tools->ExplorerAddFavorite();
      break;
    case qv::TimerEvent:
      switch (qv::EventTimer()) {
        case 1:
          if (qv::GetActiveWindow() == WINDOW_Main) s.files->CheckSourcesOnDisk();
          break;
        case 2: s.files->RecordTimedHistoryEvents(); break;
        case 4: s.frame->CheckUpdateResult(); break;
        case 5: CheckToolsPanelAutoHide(); break;
      }
      break;
    case qv::MenuEvent: return MainMenuHandler(qv::EventMenu());
    case qv::MoveWindowEvent:
      if (windowIsNormal()) windowNormalGeometry(layout_.normalGeometry);
      break;
    case qv::GadgetEvent: {
      const int gadget = qv::EventGadget(), type = qv::EventType();
      const int tools = qv::GetGadgetState(GADGET_ToolsSplitter), log = qv::GetGadgetState(GADGET_LogSplitter);
      switch (gadget) {
        case GADGET_ToolsSplitter:
          if (tools != toolsSplitterPosition_) {
            toolsSplitterPosition_ = tools;
            s.tools->ResizePanelTool();
            if (!layout_.errorLogShown) ResizeSourceArea();
          }
          break;
        case GADGET_LogSplitter:
          if (log != logSplitterPosition_) {
            logSplitterPosition_ = log;
            if (layout_.errorLogShown) ResizeSourceArea();
          }
          break;
        case GADGET_SourceContainer:
          if (tools != toolsSplitterPosition_ || log != logSplitterPosition_) {
            toolsSplitterPosition_ = tools;
            logSplitterPosition_ = log;
            ResizeSourceArea();
          }
          break;
        case GADGET_FilesPanel: {
          if (TabBarGadgetEvent(type, qv::EventData()) && type == TabBarEvent_HeightChanged) break;
          const int position = TabBarOf(GADGET_FilesPanel) ? tabBar().ItemPosition(TabBarEventItem) : -1;
          if (type == qv::EventTypeRightClick && position >= 0) {
            if (position != s.files->ActiveSourcePosition()) s.files->ActivateSource(position);
            RedrawTabBar();
            const SourceView a = s.files->ActiveSource();
            const bool projectOpen = s.files->Project().open;
            qv::DisableMenuItem(kSourceTabPopup, 45, !(projectOpen && !a.infoPage && !a.projectFile));
            qv::DisableMenuItem(kSourceTabPopup, 46, !a.projectFile);
            qv::DisableMenuItem(kSourceTabPopup, 2, a.infoPage);
            qv::DisableMenuItem(kSourceTabPopup, 3, a.infoPage);
            qv::DisableMenuItem(kSourceTabPopup, 5, a.fileName.isEmpty() || a.infoPage || a.form);
            qv::DisableMenuItem(kSourceTabPopup, 14, a.fileName.isEmpty());
            qv::DisplayPopupMenu(kSourceTabPopup, WINDOW_Main);
          } else if (type == TabBarEvent_NewItem) {
            s.files->NewSource("", 1);
            s.files->RecordHistoryEvent(0);
          } else if (type == TabBarEvent_CloseItem && position >= 0) {
            if (position != s.files->ActiveSourcePosition()) s.files->ActivateSource(position);
            if (s.files->ActiveSource().infoPage) {
              if (ShowMessage("Tarnwick", Language("Project", "ReallyClose"), 4 | 32) == 6) s.files->CloseProject(0);
            } else if (s.files->AskSaveModifiedSource() == 1) {
              s.files->CloseSource();
            }
          } else if (type == TabBarEvent_Selected && position >= 0) {
            s.files->ActivateSource(position);
          } else if (type == TabBarEvent_Moved && position >= 0) {
            s.files->MoveActiveSource(position);
          } else if (type == TabBarEvent_ListButton) {
            qv::CreatePopupMenu(kSourcesPopup);
            for (int i = 0; i < s.files->OpenSourceCount(); ++i) qv::MenuItem(1793 + i, s.files->GetSourceTabTitle(i));
            qv::DisplayPopupMenu(kSourcesPopup, WINDOW_Main);
          }
          break;
        }
        case GADGET_ToolsPanel:
          if (s.tools->PanelHasTools() && qv::GetGadgetState(GADGET_ToolsPanel) >= 0)
            s.tools->SelectPanelTool(qv::GetGadgetState(GADGET_ToolsPanel));
          break;
        case GADGET_ErrorLog:
          if (type == qv::EventTypeRightClick) {
            qv::CreatePopupMenu(kErrorLogPopup);
            AddMenuItem(73, Language("MenuItem", "ClearLog"));
            AddMenuItem(74, Language("MenuItem", "CopyLog"));
            qv::MenuBar();
            AddMenuItem(75, Language("MenuItem", "ClearErrorMarks"));
            qv::DisplayPopupMenu(kErrorLogPopup, WINDOW_Main);
          }
          break;
        case GADGET_ProjectInfo_FilterInput:
          if (type == qv::EventTypeChange) s.files->SetProjectInfoFilter(qv::GetGadgetText(gadget));
          break;
        case GADGET_ProjectInfo_SortFiles:
          s.files->SetProjectFilesSort(qv::GetGadgetState(gadget));
          break;
        case GADGET_ProjectInfo_Files:
          if (type == qv::EventTypeLeftDoubleClick) {
            if (const QString file = s.files->ProjectInfoSelectedFile(); !file.isEmpty()) s.files->LoadSourceFile(file, 1, 1);
          } else if (type == qv::EventTypeDragStart) {
            if (const QString file = s.files->ProjectInfoSelectedFile(); !file.isEmpty()) qv::DragFiles(file);
          } else if (type == qv::EventTypeRightClick) {
            s.files->UpdateProjectPanelMenu(0, GADGET_ProjectInfo_Files);
          }
          break;
        case GADGET_ProjectInfo_Targets:
          if (type == qv::EventTypeLeftDoubleClick) {
            if (const int t = s.files->SelectedTarget(); t >= 0) s.compiler->OpenCompilerOptionsWindow(1, t);
          } else if (type == qv::EventTypeRightClick) {
            if (s.compiler->IsCompilerOptionsWindowOpen()) {
              qv::SetActiveWindow(WINDOW_Option);
            } else if (const int t = s.files->SelectedTarget(); t >= 0) {
              const std::vector<TargetView> targets = s.files->ProjectTargets();
              if (t < int(targets.size())) {
                qv::SetMenuItemState(kTargetsPopup, 789, targets[t].isDefault);
                qv::SetMenuItemState(kTargetsPopup, 790, targets[t].enabled);
              }
              qv::DisplayPopupMenu(kTargetsPopup, WINDOW_Main);
            }
          }
          break;
        case GADGET_ProjectInfo_OpenOptions: s.files->OpenProjectOptionsWindow(0); break;
        case GADGET_ProjectInfo_OpenCompilerOptions: s.compiler->OpenCompilerOptionsWindow(1, 0); break;
        default: {
          // A right click and the context-menu request are one event here: popup 1 opens once.
          const SourceView a = s.files->ActiveSource();
          if (type == qv::EventTypeRightClick && a.present && gadget == a.editorGadget)
            qv::DisplayPopupMenu(kEditorPopup, WINDOW_Main);
          s.tools->PanelToolEvents(gadget, type);
          break;
        }
      }
      break;
    }
    default: break;
  }
  return 0;
}

void MainWindow::UpdateMenuStates() {
  FilesService& files = *services_->files;
  const SourceView a = files.ActiveSource();
  if (!a.present) return;
  const ProjectView project = files.Project();
  auto disable = [this](int item, bool d) { DisableMenuAndToolbarItem(item, d); };
  for (int item : {49, 50, 51}) qv::DisableMenuItem(kMainMenu, item, !a.form);
  qv::SetMenuItemState(kMainMenu, 9, !a.utf8);
  qv::SetMenuItemState(kMainMenu, 10, a.utf8);
  for (int n = 0; n < 3; ++n) qv::SetMenuItemState(kMainMenu, 11 + n, a.newline == n);
  disable(16, !files.HistoryInUse());
  if (project.open) {
    for (int item : {43, 44, 47}) disable(item, false);
    disable(45, a.infoPage || a.projectFile);
    disable(46, a.infoPage || !a.projectFile);
  } else {
    for (int item = 43; item <= 47; ++item) disable(item, true);
  }
  const int targets = int(files.ProjectTargets().size());
  for (int n = 0; n < targets; ++n) {
    disable(567 + n, !project.open);
    disable(668 + n, !project.open);
  }
  for (int item : {2, 3, 6}) disable(item, a.infoPage);
  for (int item = 9; item <= 13; ++item) disable(item, a.infoPage);
  for (int item = 18; item <= 38; ++item) disable(item, a.infoPage);
  disable(5, a.fileName.isEmpty() || a.infoPage || a.form);
  disable(8, a.fileName.isEmpty() || a.infoPage || a.form || !a.modified);
  disable(14, a.fileName.isEmpty());
  const bool codeOrProject = a.code || a.projectFile;
  if (!a.infoPage)
    for (int item : {24, 25, 26, 29, 31, 32}) disable(item, !codeOrProject);
  const bool compiles = codeOrProject || a.infoPage;
  for (int item : {52, 53, 54, 55, 56, 58, 59, 60}) disable(item, !compiles);
  // The compile buttons wait for the compiler.
  if (!services_->compiler->IsCompilerReady() && toolbarHandle_)
    for (int item : {52, 54}) qv::DisableToolBarButton(kToolBar, item, true);
}

void MainWindow::UpdateDebuggerMenuStates() {
  const SourceView a = services_->files->ActiveSource();
  const TargetView target = services_->compiler->ActiveCompileTarget();
  const bool flag = target.present && target.debugger;
  qv::SetMenuItemState(kMainMenu, 61, flag);
  if (toolbarHandle_) qv::SetToolBarButtonState(kToolBar, 61, flag);
  const DebuggerView program = services_->debugger->GetDebuggerOfSource();
  auto disable = [this](int item, bool d) { DisableMenuAndToolbarItem(item, d); };
  auto range = [&](int first, int last, bool d) {
    for (int item = first; item <= last; ++item) disable(item, d);
  };
  if (program.present && program.state != -1) {
    if (program.state == 0 || program.state == -2) {
      disable(62, false);
      range(63, 67, true);
    } else if (program.state == 5 || program.state == 6) {
      range(62, 67, true);
    } else {
      disable(62, true);
      range(63, 67, false);
    }
    disable(84, !program.purifier);
    disable(68, false);
    disable(71, false);
    range(76, 83, false);
  } else if (flag || program.present) {
    disable(61, false);
    range(62, 67, true);
    disable(71, true);
    range(76, 84, true);
  } else {
    const bool compiles = a.present && (projectPage() || a.code);
    for (int item : {61, 69, 70}) disable(item, !compiles);
    range(62, 67, true);
    disable(71, true);
    disable(72, true);
    range(76, 84, true);
  }
  for (int item : {69, 70, 75}) disable(item, !(a.present && !a.infoPage));
  services_->compiler->UpdateErrorLogActions();
}

}  // namespace tw::ide
