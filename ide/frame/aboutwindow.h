// The About window (3): the project's logo, its version, credits and build date.
#pragma once
#include "dialoggeometry.h"

#include <QString>

namespace tw::ide {

// The About text for the default compiler's version text, lines ended by CR LF.
QString AboutText(const QString& compilerVersionText);
// The logo at half size times the screen's DPI / 96: loaded once, kept for the run.
int AboutLogoImage(double dpiFactor);

// The window from its built-in description, at its remembered place; a second call brings it
// to the front. memorizeWindow: closing remembers the place (the MemorizeWindow preference).
void OpenAboutWindow(const QString& compilerVersionText, bool memorizeWindow = true);
void AboutWindowEvents(int event);
WindowGeometry& AboutWindowGeometry();

}  // namespace tw::ide
