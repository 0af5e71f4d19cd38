// Shelfwright's window: its dialog, its preferences file and the runs started from it.
#pragma once
#include <QString>

#include "libmaker/shelfwright.h"

namespace tw::lib {

inline constexpr const char* kShelfwrightPrefs = "Shelfwright.prefs";

struct ShelfwrightPrefs {
  QString sourcePath, destinationPath;
  int processAll = 0;
  int compression = 1;
};

// Keys of any case before any group; a missing file or key gives the default.
ShelfwrightPrefs readShelfwrightPrefs(const QString& path);
// Re-creates the file in one step: false with the reason, and the old file stays.
bool writeShelfwrightPrefs(const QString& path, const ShelfwrightPrefs& prefs, QString* error);

// Until Quit or the close box; the command line's other options (/NOLOG, /CONSTANT) apply to
// every run started from it. The exit code: 1 when a descriptor of the last Start failed or
// its requester was cancelled, 0 when nothing ran.
int runShelfwrightWindow(const ShelfwrightOptions& options, int argc, char** argv);

}  // namespace tw::lib
