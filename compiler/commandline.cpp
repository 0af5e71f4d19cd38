/*
 * Turns the argument list into gState.settings and tells the caller whether to go on.
 * ParseCompilerCommandLine walks the arguments once, and FindSwitch finds the kSwitches row that
 * says what to do and, through a member pointer, which setting to write. An argument that is no
 * switch becomes the source file. Languages, subsystems, constants and help take effect while the
 * walk is under way, so their order counts. Checks on the combination follow, and the first to
 * fail prints its message and returns 0.
 */
#include "commandline.h"

#include <cstring>
#include <string>
#include <string_view>

#include "catalog.h"
#include "compilerconstants.h"
#include "messages.h"
#include "symbols.h"

namespace tw::compiler {

namespace {

// Flag and Text are served by the table alone, so a new switch of these kinds needs only a row.
// The other actions have their own case in ParseCompilerCommandLine.
enum class Action { Flag, Text, Standby, Version, Help, Ios, Constant, Language, Subsystem };

// A Flag row must set flag and a Text row must set text, as the parser uses the pointer without a
// test. The other actions leave both null.
struct Switch {
  const char* slash;  // null: no slash form
  const char* shortForm;
  const char* longForm;
  Action action;
  bool CompilerSettings::*flag = nullptr;
  TextSetting CompilerSettings::*text = nullptr;
  bool formsIgnoreCase = false;  // short and long forms compared without regard to case
};

using S = CompilerSettings;
// Searched in order; the first match wins.
const Switch kSwitches[] = {
    {"/STANDBY", "-sb", "--standby", Action::Standby},
    {"/COMMENTED", "-c", "--commented", Action::Flag, &S::COMMENTED},
    {"/DEBUGGER", "-d", "--debugger", Action::Flag, &S::DEBUGGER},
    {"/DPIAWARE", "-da", "--dpiaware", Action::Flag, &S::DPIAWARE, nullptr, true},
    {"/OUTPUT", "-o", "--output", Action::Text, nullptr, &S::OUTPUT},
    {"/JAVASCRIPT", "-js", "--javascript", Action::Text, nullptr, &S::JAVASCRIPT},
    {"/LIBRARYPATH", "-lp", "--librarypath", Action::Text, nullptr, &S::LIBRARYPATH},
    {"/COPYLIBRARIES", "-cl", "--copylibraries", Action::Text, nullptr, &S::COPYLIBRARIES},
    {"/WINDOWTHEME", "-wt", "--windowtheme", Action::Text, nullptr, &S::WINDOWTHEME},
    {"/GADGETTHEME", "-gt", "--gadgettheme", Action::Text, nullptr, &S::GADGETTHEME},
    {"/QUIET", "-q", "--quiet", Action::Flag, &S::QUIET},
    {"/RESIDENT", "-r", "--resident", Action::Text, nullptr, &S::RESIDENT},
    {"/VERSION", "-v", "--version", Action::Version},
    {"/VERBOSE", "-vb", "--verbose", Action::Flag, &S::VERBOSE},
    {"/IGNORERESIDENT", "-ir", "--ignoreresident", Action::Text, nullptr, &S::IGNORERESIDENT},
    {"/CONSTANT", "-t", "--constant", Action::Constant},
    {"/LANGUAGE", "-g", "--language", Action::Language},
    {"/ICON", "-n", "--icon", Action::Text, nullptr, &S::ICON},
    {"/CREATETESTFILE", "-ctf", "--createtestfile", Action::Text, nullptr, &S::CREATETESTFILE},
    {"/PREPROCESS", "-pp", "--preprocess", Action::Text, nullptr, &S::PREPROCESS},
    {"/CHECK", "-k", "--check", Action::Flag, &S::CHECK},
    {"/OPTIMIZEJS", "-z", "--optimizejs", Action::Flag, &S::OPTIMIZEJS},
    {"/APPNAME", "-an", "--appname", Action::Text, nullptr, &S::APPNAME},
    {"/APPVERSION", "-av", "--appversion", Action::Text, nullptr, &S::APPVERSION},
    {"/APPVERSIONCODE", "-ac", "--appversioncode", Action::Text, nullptr, &S::APPVERSIONCODE},
    {"/STARTUPIMAGE", "-si", "--startupimage", Action::Text, nullptr, &S::STARTUPIMAGE},
    {"/STARTUPCOLOR", "-sc", "--startupcolor", Action::Text, nullptr, &S::STARTUPCOLOR},
    {"/JDK", "-j", "--jdk", Action::Text, nullptr, &S::JDK},
    {"/PACKAGEID", "-pi", "--packageid", Action::Text, nullptr, &S::PACKAGEID},
    {"/ANDROID", "-a", "--android", Action::Flag, &S::ANDROID},
    {"/KEEPAPPDIR", "-ka", "--keepappdir", Action::Flag, &S::KEEPAPPDIR},
    {"/CUSTOMAPPDIR", "-ca", "--customappdir", Action::Text, nullptr, &S::CUSTOMAPPDIR},
    {"/REBUILDAPPDIR", "-ra", "--rebuildappdir", Action::Text, nullptr, &S::REBUILDAPPDIR},
    {nullptr, "-i", "--ios", Action::Ios},
    {nullptr, "-at", "--appleteamid", Action::Text, nullptr, &S::APPLETEAMID},
    {"/DEPLOY", "-p", "--deploy", Action::Flag, &S::DEPLOY},
    {"/FULLSCREEN", "-fs", "--fullscreen", Action::Flag, &S::FULLSCREEN},
    {"/INSECUREFILEMODE", "-if", "--insecurefilemode", Action::Flag, &S::INSECUREFILEMODE},
    {"/ORIENTATION", "-w", "--orientation", Action::Text, nullptr, &S::ORIENTATION},
    {"/SUBSYSTEM", "-s", "--subsystem", Action::Subsystem, nullptr, nullptr, true},
    {"/RESOURCEDIRECTORY", "-rd", "--resourcedirectory", Action::Text, nullptr, &S::RESOURCEDIRECTORY},
    {"/IAPKEY", "-ik", "--iapkey", Action::Text, nullptr, &S::IAPKEY},
    {"/?", "-h", "--help", Action::Help},
};

// Has to name each action whose case uses a value. If one were left out, its case would see null
// and the argument after the switch would be read as the next switch or as the source.
bool TakesArgument(Action a) {
  return a == Action::Text || a == Action::Constant || a == Action::Language || a == Action::Subsystem;
}

// The slash form ignores case and the dash forms do not, unless the row says so: "/quiet" is found
// and "-Q" is not, while "-DA" finds /DPIAWARE.
bool Matches(const Switch& s, const char* argument) {
  if (s.slash && NamesEqual(s.slash, argument)) return true;
  if (s.formsIgnoreCase) return NamesEqual(s.shortForm, argument) || NamesEqual(s.longForm, argument);
  return std::strcmp(s.shortForm, argument) == 0 || std::strcmp(s.longForm, argument) == 0;
}

const Switch* FindSwitch(const char* argument) {
  for (const Switch& s : kSwitches)
    if (Matches(s, argument)) return &s;
  return nullptr;
}

// No switch holds a "/" after its first character, so such an argument is a path (on this
// system absolute paths begin with "/").
bool LooksLikePath(const char* argument) { return argument[0] == '/' && std::strchr(argument + 1, '/'); }

void PrintCheckFailure(const char* message) {
  WriteStandbyLine("%s\n'twcompiler %s' for quick help.\n", message, kQuickHelpSwitch);
}

// An unset orientation is not valid here, so the caller tests first whether one was given.
bool ValidOrientation(const TextSetting& o) {
  if (!o) return false;
  for (const char* valid : {"any", "portrait", "landscape"})
    if (NamesEqual(valid, o->c_str())) return true;
  return false;
}

}  // namespace

void PrintVersionLine() { WriteStandbyLine("%s\n", kCompilerBanner); }

// This text is separate from kSwitches, so a new switch has to be added here as well to be shown.
// Some rows, such as /WINDOWTHEME and /CREATETESTFILE, have no line in it.
void PrintUsage() {
  static const char* const kLines[] = {
      "  /OUTPUT (-o, --output) \"filename\": name of the output file",
      "  /RESOURCEDIRECTORY (-rd, --resourcedirectory) \"path\": resource directory path",
      "  /JAVASCRIPT (-js, --javascript) \"filename.js\": name of the created javascript file",
      "  /LIBRARYPATH (-lp, --librarypath) \"path\": path of the Tarnwick dependencies",
      "  /COPYLIBRARIES (-cl, --copylibraries) \"path\": copy the Tarnwick dependencies to the specified local path",
      "  /DEBUGGER (-d, --debugger): enable the debugger",
      "  /DPIAWARE (-da, --dpiaware): enable DPI support for application",
      "  /QUIET (-q, --quiet): disable all unnecessary textoutput",
      "  /COMMENTED (-c, --commented): add comments to the javascript output",
      "  /RESIDENT (-r, --resident) \"filename\": create a resident file to the given filename",
      "  /IGNORERESIDENT (-ir, --ignoreresident) \"filename\": ignore the given resident",
      "  /STANDBY (-sb, --standby): wait for external commands (editor, scripts...)",
      "  /CONSTANT (-t, --constant) name=value: declare a new constant at compile time",
      "  /CHECK (-k, --check): check the syntax only, doesn't create the output file",
      "  /OPTIMIZEJS (-z, --optimizejs): create an optimized javascript output",
      "  /ICON (-n, --icon) \"filename.png\": icon to display in the browser tab",
      "  /APPNAME (-an, --appname): set the app name.",
      "  /APPVERSION (-av, --appversion): set the app version",
      "  /APPVERSIONCODE (-ac, --appversioncode): set the GooglePlay app version code (Android only)",
      "  /STARTUPIMAGE (-si, --startupimage) \"image.png\": set the startup image to use when launching the app",
      "  /PACKAGEID (-pi, --packageid) \"com.yourcompany.appid\": set the package id for the app",
      "  /DEPLOY (-p, --deploy): automatically deploy the app on USB connected device",
      "  /FULLSCREEN (-fs, --fullscreen): activate fullscreen mode for the app",
      "  /ORIENTATION (-w, --orientation) \"orientation\": set the app orientation",
      "  /ANDROID (-a, --android): create an Android app",
      "  /INSECUREFILEMODE (-if, --insecurefilemode): enable insecure http protocol for Android app (not recommended)",
      "  /KEEPAPPDIR (-ka --keepappdir: don't delete Cordova temp app directory",
      "  /REBUILDAPPDIR (-ra --rebuildappdir) \"path\": rebuild the specified Cordova temp app directory",
      "  /IAPKEY (-ik, --iapkey): set the InAppPurchase API key (Android only)",
      "  /JDK (-j, --jdk) \"jdk path\": set the path to full JDK 1.8+ used to build Android app",
      "  /PREPROCESS (-pp, --preprocess) \"filename.tw\": creates a single file with all macros expanded and all sources files included",
      "  /LANGUAGE (-g, --language) \"language\": uses the specified language for the compiler",
      "  /VERBOSE (-vb, --verbose): display more information when building an app",
      "  /VERSION (-v, --version): display the version of the compiler",
  };
  WriteStandbyLine("\ntwcompiler \"filename.tw\"\n\n");
  WriteStandbyLine("options:\n\n");
  // The line goes in as an argument, so a percent sign in it would not be taken as a format.
  for (const char* line : kLines) WriteStandbyLine("%s\n", line);
  WriteStandbyLine("\n");
}

void AddSubsystemSwitch(const char* name) {
  if (!name) {
    // A missing name is reported but does not make the parse fail.
    PrintCompilerMessage("Error: a subsystem name needs to be specified.\n");
    return;
  }
  gState.subsystemNames.emplace_back(name);
}

int ParseCompilerCommandLine(int argc, const char* const* argv) {
  CompilerSettings& s = gState.settings;
  // Starts from the default settings, so nothing from an earlier parse remains in them. The
  // subsystem names are outside this structure and are not reset by it.
  s = CompilerSettings{};
  if (argc <= 1) {
    PrintVersionLine();
    PrintCheckFailure("A filename need to be specified.");
    return 0;
  }

  bool failed = false, version = false, testFileGiven = false;
  // Ends at the first failure, so one unknown switch or refused constant is reported and the later
  // arguments are not read.
  for (int i = 1; i < argc && !failed; ++i) {
    const char* argument = argv[i];
    // "/home/a.tw" has a second slash and is taken as a path, while "/a.tw" is looked up as a
    // switch. With several file names the last one stays.
    if ((argument[0] != '/' && argument[0] != '-') || LooksLikePath(argument)) {
      s.SOURCE = argument;
      continue;
    }
    const Switch* sw = FindSwitch(argument);
    if (!sw) {
      WriteStandbyLine("Unknown switch: %s\n", argument);
      failed = true;
      break;
    }
    const char* value = nullptr;
    // The next argument is taken as it stands, even one that looks like a switch: "-o -q" names
    // the output "-q" and does not set QUIET. When the switch comes last, value stays null.
    if (TakesArgument(sw->action) && i + 1 < argc) value = argv[++i];
    switch (sw->action) {
      case Action::Flag: s.*(sw->flag) = true; break;
      case Action::Text:
        if (value) s.*(sw->text) = value;
        // Noted even without a value, so the check below can tell a missing file name from a
        // switch that was not given.
        if (sw->text == &S::CREATETESTFILE) testFileGiven = true;
        break;
      case Action::Standby:
        s.STANDBY = true;
        // Standby implies quiet, whether or not /QUIET is given.
        s.QUIET = true;
        break;
      // Only noted here: the arguments after it are still processed, and the line is printed after
      // the loop. Help, in contrast, returns at once.
      case Action::Version: version = true; break;
      case Action::Help: PrintUsage(); return 0;
      case Action::Ios:
        s.IOS = true;
        // An iOS build also brings in the subsystem "ios", as if it had been given by /SUBSYSTEM.
        AddSubsystemSwitch("ios");
        break;
      case Action::Constant:
        if (!DefineCommandLineConstant(argument, value, 1)) failed = true;
        break;
      case Action::Language:
        if (value) {
          s.LANGUAGE = value;
          // Loaded at once rather than after the loop. The result is not looked at: when no
          // catalog matches, the message texts stay as they were and parsing goes on.
          LoadCompilerCatalog(value);
        }
        break;
      case Action::Subsystem: AddSubsystemSwitch(value); break;
    }
  }

  // Comes before the checks, so asking for the version needs no source file. It returns 0, since
  // there is nothing to compile.
  if (version) {
    PrintVersionLine();
    return 0;
  }
  // Standby and a test file work without a source. After a failure this check is left out, because
  // the cause was dealt with in the loop.
  if (!s.SOURCE && !failed && !s.STANDBY && !testFileGiven) {
    PrintCheckFailure("A filename need to be specified.");
    return 0;
  }
  if (testFileGiven && !s.CREATETESTFILE) {
    PrintCheckFailure("A filename need to be specified after /CREATETESTFILE.");
    return 0;
  }
  if (s.ANDROID && !s.OUTPUT) {
    PrintCheckFailure("Output filename need to be specified when creating an Android package.");
    return 0;
  }
  if (s.IOS && !s.OUTPUT) {
    PrintCheckFailure("Output filename need to be specified when creating an iOS package.");
    return 0;
  }
  // The orientation is checked for app builds only; elsewhere any text passes, and leaving it out
  // is accepted.
  if ((s.ANDROID || s.IOS) && s.ORIENTATION && !ValidOrientation(s.ORIENTATION)) {
    PrintCheckFailure("Invalid orientation (should be 'any', 'portrait' or 'landscape').");
    return 0;
  }
  if (s.DEPLOY && !s.ANDROID && !s.IOS) {
    PrintCheckFailure("App deployment is only supported for Android or iOS apps.");
    return 0;
  }
  // Asks for the debugger whenever Android is set, even together with iOS; an iOS deployment alone
  // passes without it.
  if (s.DEPLOY && s.ANDROID && !s.DEBUGGER) {
    PrintCheckFailure("Android app deployment is only supported in debug mode.");
    return 0;
  }
  // A failure in the loop can get this far, since most checks above do not test for it: "-a -zz"
  // reports the unknown switch and then the missing output name. The result is 0 either way.
  return failed ? 0 : 1;
}

}  // namespace tw::compiler
