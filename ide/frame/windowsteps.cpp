#include "windowsteps.h"

#include "qv.h"

namespace tw::ide {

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

}  // namespace tw::ide
