// Shelfwright's window: its dialog, its preferences file and the runs started from it.
#pragma once
#include <QString>
#include <cstddef>

#include "libmaker/shelfwright.h"

namespace tw::ide {
// The dialog's description, compiled at build time.
extern const unsigned char kShelfwrightDialog[];
extern const std::size_t kShelfwrightDialogSize;
}  // namespace tw::ide

namespace tw::lib {

// Window 1 and gadgets 1-8 as libmaker/numbers.def names them.
enum Number : int {
#define TW_NUMBER(value, identifier) identifier = value,
#include "libmaker/numbers.def"
#undef TW_NUMBER
};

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
