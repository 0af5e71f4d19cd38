// After a compile: the warnings window #WINDOW_Warnings, the macro-error window
// #WINDOW_MacroError, and the compile commands' hooks that reach them, the error log and the
// compiler's lists.
#pragma once
#include <QString>
#include <QStringList>

namespace tw::ide {

class PreferenceFile;
struct Services;
struct SourceFile;

// The preferences read here, with their defaults. Closing a window writes its keys into the
// preference file given to InstallAfterCompile.
struct AfterCompileSettings {
  int WarningX = -1, WarningY = -1, WarningWidth = 470, WarningHeight = 180;  // "MiscWindows"
  int MacroErrorWidth = 450, MacroErrorHeight = 300;                          // "MacroErrorWindow"
  int MemorizeWindow = 1;
};
AfterCompileSettings& afterCompileSettings();
void ReadAfterCompileSettings(const PreferenceFile& file);

// The first column of the warnings list: WarningWidth - 210, at least 180.
int WarningColumnWidth(int warningWidth);

void ClearCompilerWarnings();
void OpenWarningsWindow();
void WarningsWindowEvents(int event);
void UpdateWarningsWindowTexts();
// Closing a source closes the window that shows its warnings.
void CloseWarningsWindowOf(const SourceFile& source);

void OpenMacroErrorWindow(int macroLine, const QStringList& lines);
void MacroErrorWindowEvents(int event);
void UpdateMacroErrorWindowTexts();
// Activates the window and its Close button; false when it is not open.
bool FocusMacroErrorWindow();

// The handlers of both windows for the main dispatcher; false for another window.
bool AfterCompileWindowEvents(int window, int event);

// Fills the compile commands' hooks of the error log, both windows and the ready refresh, and
// the editor's view of the compiler's lists; reads the preferences.
void InstallAfterCompile(PreferenceFile& preferences, Services& services);

}  // namespace tw::ide
