// The desktop's file manager: a folder opened, a file shown selected. Programs are started
// with an argument vector through platform/os, never through a shell; nothing is reported.
#pragma once
#include <QString>

namespace tw::ide {

// Starts "xdg-open" (found on PATH) with the path as its one argument.
bool ShowFolder(const QString& path);

// Asks the file manager on the session bus (org.freedesktop.FileManager1, ShowItems) to show
// the file selected; when none answers, opens the file's folder with ShowFolder.
void ShowFileInExplorer(const QString& path);

// The percent-encoded "file://" URI of an absolute path.
QString FileUri(const QString& path);

}  // namespace tw::ide
