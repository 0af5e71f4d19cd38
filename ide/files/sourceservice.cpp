#include "sourceservice.h"

#include "findwindow.h"
#include "windowgeometry.h"

#include "errorlog.h"

namespace tw::ide {

SourceView SourceFilesService::ActiveSource() {
  SourceView v;
  const SourceFile* s = tw::ide::ActiveSource;
  if (!s) return v;
  v.present = true;
  v.infoPage = s == ProjectInfoSource;
  v.code = s->IsCode != 0;
  v.form = s->Form != nullptr;
  v.projectFile = s->ProjectFile != nullptr;
  v.fileName = s->FileName;
  v.modified = files.IsSourceModified(*s);
  v.utf8 = s->Parser.Encoding != 0;
  v.newline = s->NewLineType;
  v.showErrorLog = s->ErrorLog != 0;
  v.editorGadget = s->EditorGadget;
  return v;
}

void SourceFilesService::ActivateSource(int position) {
  if (position >= 0 && position < int(OpenSources.size())) files.ChangeActiveSource(OpenSources[position].get());
}

int SourceFilesService::CheckSourcesBeforeQuit() {
  if (!files.CheckSourcesBeforeQuit()) return 0;
  // The quit check lists the files from the last tab to the first.
  openedFiles_.clear();
  for (const QString& file : files.reopenList) openedFiles_.prepend(file);
  return 1;
}

QString SourceFilesService::GetSourceTabTitle(int position) {
  if (position < 0 || position >= int(OpenSources.size())) return {};
  return files.GetSourceTabTitle(*OpenSources[position]);
}

void SourceFilesService::SetErrorLogOption(int show) {
  if (UsesProjectLog(tw::ide::ActiveSource)) ProjectShowLog = show;
  else if (tw::ide::ActiveSource) tw::ide::ActiveSource->ErrorLog = show;
}

QStringList SourceFilesService::ErrorLogLines() { return ErrorLogLinesOf(tw::ide::ActiveSource); }

void SourceFilesService::ClearErrorLogLines() {
  ClearErrorLogOf(tw::ide::ActiveSource);
  UpdateErrorLogActions();
}

// Until the preferences keep its place, the window opens centred.
void SourceFilesService::OpenFindWindow(int replace) { tw::ide::OpenFindWindow(replace, ActiveSource().infoPage, dialogRecords().find); }

}  // namespace tw::ide
