/*
 * Carries the project flows' requests to the real windows, through the callbacks in the window
 * access, the gadget and menu functions and the scanner. A callback that is not set is skipped.
 * The information page starts here as an empty hidden container, which a callback then fills, and
 * freeing it allows it to be created again.
 */
#include "projecthost.h"

#include "errorlog.h"
#include "numbers.h"
#include "qv.h"
#include "scanner.h"
#include "sourceeditor.h"
#include "themeimages.h"
#include "ui_utilities.h"

#include <QDateTime>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace tw::ide {

void ProgramProjectHost::UpdateActiveSourceState() {
  if (access_.updateMenuStates) access_.updateMenuStates();
  if (access_.updateMainWindowTitle) access_.updateMainWindowTitle();
  if (access_.updateErrorLogVisibility) access_.updateErrorLogVisibility(true);
}

void ProgramProjectHost::ScanFileForItems(const QString& fileName, ParserData& data) {
  tw::ide::ScanFileForItems(fileName, data);
}

void ProgramProjectHost::FreeParserData(ParserData& data) { tw::ide::FreeParserData(data); }

QString ProgramProjectHost::OpenFileRequester(const QString& title, const QString& file, const QString& pattern) {
  const QString chosen = qv::OpenFileRequester(title, file, pattern, 0, false);
  // What the requester left in the queue is dropped, not handled.
  if (!chosen.isEmpty())
    while (qv::WindowEvent() != qv::NoEvent) {
    }
  return chosen;
}

ProjectWriteContext ProgramProjectHost::WriteContext() {
  ProjectWriteContext c;
  // The file keeps the local time as it reads.
  c.clock = [] {
    // The zone's offset is added because the project file and the information page format these
    // seconds as UTC: two hours ahead adds 7200, so the text shows local time.
    const QDateTime now = QDateTime::currentDateTime();
    return now.toSecsSinceEpoch() + now.offsetFromUtc();
  };
  // An account without an entry leaves the user name empty.
  if (const passwd* user = getpwuid(getuid()); user && user->pw_name) c.user = QString::fromLocal8Bit(user->pw_name);
  c.host = QSysInfo::machineHostName();
  c.creator = creator;
  return c;
}

void ProgramProjectHost::RebuildMainMenu() { menu_.RebuildMainMenu(); }

void ProgramProjectHost::CreateProjectInfoPanel() {
  // Does nothing when the page exists already or the source area that must hold it does not.
  if (qv::IsGadget(GADGET_ProjectInfo) || !qv::IsGadget(GADGET_SourceContainer)) return;
  qv::OpenGadgetList(GADGET_SourceContainer);
  qv::ContainerGadget(GADGET_ProjectInfo, 0, 0, 1, 1, qv::ContainerBorderLess);
  // Two lists are open here: the first close ends the container's own, the second the source
  // area's.
  qv::CloseGadgetList();
  qv::CloseGadgetList();
  if (buildProjectInfoPanel) buildProjectInfoPanel();
  qv::HideGadget(GADGET_ProjectInfo, true);
}

void ProgramProjectHost::FreeProjectInfoPanel() {
  if (qv::IsGadget(GADGET_ProjectInfo)) qv::FreeGadget(GADGET_ProjectInfo);
}

void ProgramProjectHost::SetInfoTabImage(int index) {
  if (access_.setTabImage) access_.setTabImage(index, kFilePanelProjectImage);
}

void ProgramProjectHost::ResizeMainWindow() { editorHost().ResizeMainWindow(); }

void ProgramProjectHost::ResetProjectLog(int showLog) {
  ProjectLog.clear();
  ProjectShowLog = showLog;
}

int ProgramProjectHost::ProjectShowLogNow() { return ProjectShowLog; }

void ProgramProjectHost::AddMenuItem(int item, const QString& text, bool checked) {
  qv::MenuItem(item, text);
  if (checked) qv::SetMenuItemState(0, item, true);
}

}  // namespace tw::ide
