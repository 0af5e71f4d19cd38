// The compiler's settings: one member per command-line switch or standby option, named
// after it. Text settings are absent until given; flags are off until given.
#pragma once
#include <optional>
#include <string>

namespace tw::compiler {

using TextSetting = std::optional<std::string>;

// Absent and empty are treated alike by most checks.
inline bool IsGiven(const TextSetting& s) { return s.has_value() && !s->empty(); }

struct CompilerSettings {
  // Text settings.
  TextSetting SOURCE;  // the source file (command line) or the SOURCE option (standby)
  TextSetting OUTPUT;
  TextSetting JAVASCRIPT;
  TextSetting LIBRARYPATH;
  TextSetting COPYLIBRARIES;
  TextSetting WINDOWTHEME;
  TextSetting GADGETTHEME;
  TextSetting RESIDENT;
  TextSetting IGNORERESIDENT;
  TextSetting LANGUAGE;
  TextSetting ICON;
  TextSetting CREATETESTFILE;
  TextSetting PREPROCESS;
  TextSetting APPNAME;
  TextSetting APPVERSION;
  TextSetting APPVERSIONCODE;
  TextSetting STARTUPIMAGE;
  TextSetting STARTUPCOLOR;
  TextSetting JDK;
  TextSetting PACKAGEID;
  TextSetting CUSTOMAPPDIR;
  TextSetting REBUILDAPPDIR;
  TextSetting APPLETEAMID;
  TextSetting ORIENTATION;
  TextSetting RESOURCEDIRECTORY;
  TextSetting IAPKEY;
  // Standby only.
  TextSetting SOURCEALIAS;
  TextSetting INCLUDEPATH;

  // Flags.
  bool STANDBY = false;
  bool COMMENTED = false;
  bool DEBUGGER = false;
  bool DPIAWARE = false;
  bool QUIET = false;
  bool VERSION = false;
  bool VERBOSE = false;
  bool CHECK = false;
  bool OPTIMIZEJS = false;
  bool ANDROID = false;
  bool IOS = false;
  bool KEEPAPPDIR = false;
  bool DEPLOY = false;
  bool FULLSCREEN = false;
  bool INSECUREFILEMODE = false;
  // Standby only.
  bool ONERROR = false;
  bool DLL = false;
  bool PROGRESS = false;
  bool WARNINGS = false;
  bool REDIRECT = false;
};

}  // namespace tw::compiler
