#include "windowsteps.h"

#include "dialogwindow.h"
#include "numbers.h"
#include "os/files.h"
#include "preferences.h"
#include "qv.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tw::ide {
namespace {

struct StepDialog {
  std::vector<std::uint8_t> description;
  std::unique_ptr<DialogWindow> dialog;
  WindowPosition* record = nullptr;
};
StepDialog& stepDialog() {
  static StepDialog d;
  return d;
}

WindowPosition* findRecord(Preferences& prefs, const QString& name) {
  const QString group = name.section('/', 0, 0), prefix = name.section('/', 1);
  for (const WindowGeometryRecord& r : WindowGeometryRecords())
    if (r.group.compare(group, Qt::CaseInsensitive) == 0 && r.prefix.compare(prefix, Qt::CaseInsensitive) == 0)
      return &(prefs.*r.field);
  return nullptr;
}

}  // namespace

QString StepWindowGeometry(int window) {
  if (!qv::IsWindow(window)) return {};
  const int state = qv::GetWindowState(window);
  const char* name = state == qv::WindowMaximized ? "maximized" : state == qv::WindowMinimized ? "minimized" : "normal";
  return QStringLiteral("%1 %2 %3 %4 %5")
      .arg(qv::WindowX(window))
      .arg(qv::WindowY(window))
      .arg(qv::WindowWidth(window))
      .arg(qv::WindowHeight(window))
      .arg(QLatin1String(name));
}

void StepWindowState(int window, int state) {
  qv::SetWindowState(window, state == 1 ? qv::WindowMaximized : state == 2 ? qv::WindowMinimized : qv::WindowNormal);
}

QString OpenStepDialog(Preferences& prefs, const QString& file, const QString& record) {
  StepDialog& d = stepDialog();
  if (d.dialog) return "a dialog is open already";
  d.record = findRecord(prefs, record);
  if (!d.record) return "no window record " + record;
  std::string bytes;
  if (!os::readFile(file.toStdString(), bytes)) return "cannot read " + file;
  d.description.assign(bytes.begin(), bytes.end());
  d.dialog = OpenDialogWindow(d.description, WINDOW_Main, d.record);
  if (!d.dialog) return "no dialog in " + file;
  return {};
}

QString CloseStepDialog(Preferences& prefs) {
  StepDialog& d = stepDialog();
  if (!d.dialog) return "no dialog is open";
  CloseDialog(d.dialog, prefs.MemorizeWindow ? d.record : nullptr);
  return {};
}

bool StepDialogEvents(Preferences& prefs, int window, int event) {
  StepDialog& d = stepDialog();
  if (!d.dialog || d.dialog->Window() != window) return false;
  if (event == qv::SizeWindowEvent) d.dialog->ResizeToWindow();
  else if (event == qv::CloseWindowEvent) CloseStepDialog(prefs);
  return true;
}

}  // namespace tw::ide
