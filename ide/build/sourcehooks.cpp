/*
 * Fills the hooks of the compile commands with functions that work on the open sources, the editor
 * and the run service. Much of this goes through the global ActiveSource, so a quiet save or a
 * load in the background puts the former source back afterwards. The lambdas keep references to
 * files and run, so both must outlive the hooks.
 */
#include "sourcehooks.h"

#include "compilerui.h"
#include "numbers.h"
#include "operations.h"
#include "qv.h"
#include "sources.h"
#include "ui_utilities.h"

namespace tw::ide {

namespace {

bool isCodeSource(const SourceFile* s) { return s && s != ProjectInfoSource && s->IsCode && s->EditorGadget; }

// Saves a named source (a modified one unless forced) as the active one for the time of its
// save, without a tab switch.
int SaveQuietly(SourceFiles& files, SourceFile& source, bool force = false) {
  // The result 0 also stands for nothing to save; callers take only 1 as saved.
  if (source.FileName.isEmpty() || !(force || files.IsSourceModified(source))) return 0;
  SourceFile* previous = ActiveSource;
  ActiveSource = &source;
  const int result = files.SaveSourceFile(source.FileName);
  ActiveSource = previous;
  if (result == 1) files.RecordHistoryEvent(source, 3);
  return result;
}

}  // namespace

void ConnectBuildHooks(SourceFiles& files, RunService& run) {
  BuildHooks& h = buildHooks();
  h.activeSource = []() -> CompileTarget* { return isCodeSource(ActiveSource) ? ActiveSource : nullptr; };
  h.saveSourceCopy = [&files](const QString& path) { return files.SaveSourceCopy(path) == 1; };
  h.showErrorPosition = [&files](const QString& file, int line) {
    // When the file can't be loaded, the line must not be selected: it would be shown in whatever
    // source is active.
    if (!file.isEmpty() && !files.LoadSourceFile(file)) return;
    if (line == -1 || !isCodeSource(ActiveSource)) return;
    GoToLine(line, 5);
    SelectLineRange(line, 1, line, -1);
  };
  h.focusEditor = [] { FocusEditor(); };
  // The error log's hooks (addErrorLogLine, clearErrorLog) are the error log's own.
  h.saveSourcesBeforeCompile = [&files] {
    if (!buildPreferences().AutoSaveAll) {
      if (isCodeSource(ActiveSource)) SaveQuietly(files, *ActiveSource);
      return;
    }
    // Sources that aren't code are saved here too; SaveQuietly passes over the unnamed and the
    // unmodified ones.
    for (auto& s : OpenSources)
      if (s.get() != ProjectInfoSource) SaveQuietly(files, *s);
  };
  h.saveActiveSource = [&files] {
    if (!isCodeSource(ActiveSource) || ActiveSource->FileName.isEmpty() ||
        files.SaveSourceFile(ActiveSource->FileName) != 1)
      return false;
    files.RecordHistoryEvent(*ActiveSource, 3);
    return true;
  };
  h.setActiveSourceModified = [&files] { files.SetSourceModified(1); };
  h.openSource = [&files](const QString& path) -> CompileTarget* { return files.FindSourceByFileName(path); };
  h.loadSource = [&files](const QString& path) -> CompileTarget* {
    SourceFile* previous = ActiveSource;
    if (!files.FindSourceByFileName(path) && files.LoadSourceFile(path, false, false) != 1) return nullptr;
    // Loading can make the new source the active one, so the user's tab is brought back before the
    // source is looked up.
    if (previous && ActiveSource != previous) files.ChangeActiveSource(previous);
    return files.FindSourceByFileName(path);
  };
  h.saveActiveSourceAs = [&files] { return isCodeSource(ActiveSource) && files.SaveSourceAs() == 1; };
  h.markSourceCounted = [&files](CompileTarget& target) {
    // The cast holds only for a target that is an open source; a project target must not come
    // here.
    auto& source = static_cast<SourceFile&>(target);
    // Forced, since the source need not be marked as modified yet. If either preference is off or
    // the save doesn't succeed, the source is marked as modified and its tab refreshed instead.
    if (buildPreferences().AutoSave && buildPreferences().AutoSaveAll && SaveQuietly(files, source, true) == 1) return;
    source.ScintillaModified = 1;
    source.DisplayModified = 1;
    files.RefreshSourceTab(source);
  };
  h.runCompiledApp = [&run](CompileTarget& target, int compiled) {
    run.RunCompiledApp(RunTargetOf(target), compiled);
  };
}

}  // namespace tw::ide
