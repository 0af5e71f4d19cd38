// The About window (3): the project's logo, its version, credits and build date.
#pragma once
#include <QString>

namespace tw::ide {

// The About text for the default compiler's version text, lines ended by CR LF.
QString AboutText(const QString& compilerVersionText);
// The logo at half size times the screen's DPI / 96: loaded once, kept for the run.
int AboutLogoImage(double dpiFactor);

void OpenAboutWindow(const QString& compilerVersionText);
void AboutWindowEvents(int event);

}  // namespace tw::ide
