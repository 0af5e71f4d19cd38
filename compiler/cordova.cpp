/*
 * Turns an app folder into an iOS or Android package by running Cordova and a few helper tools.
 * BuildAppProject makes the splash screen, writes config.xml, adds platform and plugins, and hands
 * over to BuildApp, which builds, copies the package to the output path and deploys it on request.
 * Settings and paths come from gState, and failures go to the shared compile error, which is
 * tested between stages. Cordova works in the current directory, so the code switches between app
 * folder and source folder, and the order of those switches matters.
 */
#include "cordova.h"

#include <sys/stat.h>

#include <deque>
#include <optional>

#include "messages.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "symbols.h"
#include "tools.h"

namespace tw::compiler {

namespace {

// The highest upload step already announced. It lasts from one output line to the next, so that a
// step is not printed twice.
int gUploadProgress = 0;
// When set, it takes the place of CollectCordovaRequests in BuildAppProject.
std::function<CordovaRequests()> gRequestSource;

// File name and side length in pixels; the icons are square. ConfigXmlText relies on there being
// 17 entries, two of which it leaves out for iOS.
const char* const kIcons[][2] = {
    {"icon-60@3x.png", "180"}, {"icon-60.png", "60"},     {"icon-60@2x.png", "120"},   {"icon-76.png", "76"},
    {"icon-76@2x.png", "152"}, {"icon-40.png", "40"},     {"icon-40@2x.png", "80"},    {"icon.png", "57"},
    {"icon@2x.png", "114"},    {"icon-72.png", "72"},     {"icon-72@2x.png", "144"},   {"icon-small.png", "29"},
    {"icon-small@2x.png", "58"}, {"icon-small@3x.png", "87"}, {"icon-50.png", "50"}, {"icon-50@2x.png", "100"},
    {"icon-1024.png", "1024"},
};

// File name, width and height in pixels, used for iOS only.
const char* const kSplashScreens[][3] = {
    {"splash~iphone.png", "320", "480"},           {"splash@2x~iphone.png", "640", "960"},
    {"splash-Portrait~ipad.png", "768", "1024"},   {"splash-Portrait@2x~ipad.png", "1536", "2048"},
    {"splash-Landscape~ipad.png", "1024", "768"},  {"splash-Landscape@2x~ipad.png", "2048", "1536"},
    {"splash-568h@2x~iphone.png", "640", "1136"},  {"splash-667h.png", "750", "1334"},
    {"splash-736h.png", "1242", "2208"},           {"splash-Landscape-736h.png", "2208", "1242"},
};

// Feeds two Add commands to PlistBuddy, one line at a time. The closing "true" makes the script
// succeed even when an Add fails, for instance because the key is already there; otherwise the
// hook would stop the build.
const char kFullscreenPatch[] =
    "#!/bin/bash\n\nPLIST=platforms/ios/*/*-Info.plist\n\ncat << EOF |\nAdd :UIStatusBarHidden bool YES\n"
    "Add :UIViewControllerBasedStatusBarAppearance bool NO\nEOF\nwhile read line\ndo\n"
    "  /usr/libexec/PlistBuddy -c \"$line\" $PLIST\ndone\n\ntrue\n";

// substr stops at the end of the text, so a text shorter than the prefix compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Folds ASCII letters only; other bytes must match exactly, whatever the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A setting that was not given reads as the empty string. That string is static, so the returned
// reference stays valid.
const std::string& Text(const TextSetting& setting) {
  static const std::string empty;
  return setting ? *setting : empty;
}

std::string CombineWithSourceFolder(const std::string& path) {
  return os::combinePath(gState.paths.sourceFolder, path);
}

// An empty folder leaves the current directory as it is.
void ChangeDirectory(const std::string& folder) {
  if (!folder.empty()) os::setCurrentDirectory(folder);
}

// The icon maker for the app folder; failure with output is reported, failure without
// output gives `silentError` (0: none).
void RunIconMaker(const char* mode, const std::string& image, MessageNumber silentError) {
  const CompilerSettings& s = gState.settings;
  ToolCommand command;
  std::optional<std::string> found = FindTool("twcreateappicons", gState.paths.compilerFolder);
  // Without a found tool the path in the compiler folder is used, so a missing tool shows up as a
  // run that did not start.
  command.program = found ? *found : os::combinePath(gState.paths.compilerFolder, "twcreateappicons");
  command.arguments = {s.IOS ? "ios" : "android", mode, image, gState.appFolder};
  command.workingDirectory = gState.paths.sourceFolder;
  std::string output;
  ToolRun run;
  if (RunToolProcess(command, &output, {}, &run)) return;
  // A tool that did not start is reported even though it printed nothing. Only one that ran and
  // failed without output falls through to silentError.
  if (!run.started || run.printed) ReportToolFailure(output);
  else if (silentError) SetCompileError(silentError);
}

// Refuses control characters, DEL and both kinds of quotes. The unsigned type matters: as signed
// chars, the bytes of UTF-8 letters would be negative and count as control characters.
bool UsableText(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\'') return false;
  return true;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// "#rgb", "#rgba", "#rrggbb", "#aarrggbb" or a colour name.
bool IsColour(std::string_view text) {
  if (text.empty()) return false;
  if (text[0] == '#') {
    std::size_t n = text.size() - 1;
    // Counts the digits after the '#': "#ffffff" has 6 and passes, "#fffff" has 5 and does not.
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    for (char c : text.substr(1))
      if (!IsHexDigit(c)) return false;
    return true;
  }
  // A name is checked for its letters only, not against a list of known colours.
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

void RefuseAppText(const char* what) { SetCompileErrorText(MsgCannotCreateApp, what); }

// Looks for the dot in the file part alone, so a dot in a folder name does no harm: "out/game.apk"
// gives "out/game.aab", and "out.v1/game" gives "out.v1/game.aab".
std::string AabName(const std::string& output) {
  std::string file = os::filePart(output);
  std::size_t dot = file.rfind('.');
  if (dot == std::string::npos) return output + ".aab";
  return output.substr(0, output.size() - (file.size() - dot)) + ".aab";
}

}  // namespace

// Anything but the two known words, the empty text included, means no restriction, which is "all"
// for iOS and "default" for Android.
std::string MapOrientation(std::string_view orientation, bool ios) {
  if (EqualsIgnoringCase(orientation, "landscape")) return "landscape";
  if (EqualsIgnoringCase(orientation, "portrait")) return "portrait";
  return ios ? "all" : "default";
}

// Both quotes are escaped, so the result fits element text as well as the single-quoted attributes
// of ConfigXmlText.
std::string XmlEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += "&apos;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string JsonEscaped(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(char(c));
    } else if (c < 0x20) {
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(char(c));
    }
  }
  return out;
}

// Writes the whole config.xml as text. The head and the first elements are common to both
// platforms, then one platform element follows. Files it names, such as the hook scripts, must be
// put into the app folder by BuildAppProject under the same names.
std::string ConfigXmlText(const AppConfig& c, bool ios) {
  std::string x = "<?xml version='1.0' encoding='utf-8'?>\n";
  // Appends one line, indented by two blanks per level.
  auto line = [&x](int level, const std::string& text) {
    x.append(std::size_t(level) * 2, ' ');
    x += text;
    x.push_back('\n');
  };
  std::string head = "widget id='" + XmlEscaped(c.packageId) + "' version='" + XmlEscaped(c.version) +
                     "' xmlns='http://www.w3.org/ns/widgets' xmlns:cdv='http://cordova.apache.org/ns/1.0'";
  if (ios) line(0, "<" + head + ">");
  else line(1, "<" + head + " xmlns:android='http://schemas.android.com/apk/res/android'>");
  line(1, "<name>" + XmlEscaped(c.name) + "</name>");
  line(1, "<description>");
  line(1, "</description>");
  line(1, "<content src='index.html' />");
  line(1, "<access origin='*' />");
  for (const char* href : {"http://*/*", "https://*/*", "tel:*", "sms:*", "mailto:*", "geo:*"})
    line(1, std::string("<allow-intent href='") + href + "' />");
  std::string orientation = XmlEscaped(c.orientation);
  // The number of icons written, not of entries visited. For iOS it is the 17 entries less the two
  // skipped below. If kIcons or the skip list changes, this must change too, or the loop would run
  // past the table.
  std::size_t iconCount = ios ? 15 : 17;
  auto icons = [&] {
    for (std::size_t i = 0, n = 0; n < iconCount; ++i) {
      std::string file = kIcons[i][0];
      if (ios && (file == "icon-small@3x.png" || file == "icon-1024.png")) continue;
      line(2, "<icon src='" + file + "' width='" + kIcons[i][1] + "' height='" + kIcons[i][1] + "' />");
      // Reached only for an icon that was written, so skipped entries do not count towards
      // iconCount.
      ++n;
    }
  };
  if (!ios) {
    line(1, "");
    line(1, "<preference name='orientation' value='" + orientation + "'/>");
    line(1, "");
    line(1, std::string("<preference name='fullscreen' value='") + (c.fullscreen ? "true" : "false") + "'/>");
    line(1, "");
    line(1, "<platform name='android'>");
    // Merge mode adds the attribute to the manifest that Cordova generates and leaves the rest of
    // that element alone.
    line(2, "<edit-config file=\"AndroidManifest.xml\" mode=\"merge\" target=\"/manifest/application\">");
    line(3, "<application android:usesCleartextTraffic=\"true\" />");
    line(2, "</edit-config>");
    line(2, "<edit-config file=\"AndroidManifest.xml\" mode=\"merge\" target=\"/manifest/application/activity\">");
    line(3, "<activity android:exported=\"true\" />");
    line(2, "</edit-config>");
    line(2, "");
    line(2, "<allow-intent href='itms:*' />");
    line(2, "<allow-intent href='itms-apps:*' />");
    line(2, "");
    line(2, "<preference name='android-targetSdkVersion' value='36'/>");
    line(2, "");
    icons();
    line(2, "");
    // The name under which BuildAppProject copies the start-up image into the app folder.
    line(2, "<preference name='AndroidWindowSplashScreenAnimatedIcon' value='splashscreen.png'/>");
    line(2, "<preference name='AndroidWindowSplashScreenBackground' value='" + XmlEscaped(c.startupColor) + "'/>");
    line(2, "<preference name='ShowSplashScreenSpinner' value='false'/>");
    line(2, "<preference name='FadeSplashScreenDuration' value='0'/>");
    line(2, "<preference name='SplashShowOnlyFirstTime' value='true'/>");
    line(2, "<preference name='webviewbounce' value='false'/>");
    line(2, "<preference name='DisallowOverscroll' value='true'/>");
    line(2, "<preference name='AutoHideSplashScreen' value='false'/>");
    line(2, std::string("<preference name='AndroidInsecureFileModeEnabled' value='") +
                (c.insecureFileMode ? "true" : "false") + "' />");
    line(2, "");
    // BuildAppProject copies this script from the compiler folder when it sets up a new app
    // folder.
    line(2, "<hook src='after_prepare.js' type='after_prepare' />");
  } else {
    line(1, "<platform name='ios'>");
    line(2, "<allow-intent href='itms:*' />");
    line(2, "<allow-intent href='itms-apps:*' />");
    line(2, "");
    icons();
    line(2, "");
    for (const auto& s : kSplashScreens)
      line(2, std::string("<splash src='") + s[0] + "' width='" + s[1] + "' height='" + s[2] + "'/>");
    line(2, "");
    // BuildAppProject writes this script for each iOS build, also when there is nothing to patch,
    // because the hook is always listed.
    line(2, "<hook type='after_prepare' src='patchplist.sh' />");
    line(2, "");
    line(2, "<preference name='Orientation' value='" + orientation + "' />");
    line(2, "<preference name='AutoHideSplashScreen' value='false'/>");
    line(2, "<preference name='scheme' value='app'/>");
    line(2, std::string("<preference name='hostname' value='") + kIosHostName + "'/>");
    line(2, "");
  }
  line(1, "</platform>");
  line(0, "</widget>");
  return x;
}

std::string BuildJsonText(std::string_view appleTeamId) {
  std::string team = JsonEscaped(appleTeamId);
  return "{\"ios\": {  \"debug\": {    \"developmentTeam\": \"" + team +
         "\",    \"automaticProvisioning\": true  },  \"release\": {    \"developmentTeam\": \"" + team +
         "\",    \"codeSignIdentity\": \"iPhone Developer\",    \"packageType\": \"app-store\",    "
         "\"automaticProvisioning\": true  }}}";
}

// Refuses setting texts that would not survive being put into config files, command arguments or
// file names. It stops at the first refusal, so the message names one setting.
void CheckAppTexts() {
  const CompilerSettings& s = gState.settings;
  // Pairs references to the settings with their messages, so no text is copied.
  const struct {
    const TextSetting& value;
    const char* refusal;
  } texts[] = {
      {s.APPNAME, "the app name (APPNAME) holds a quote or a control character"},
      {s.APPVERSION, "the app version (APPVERSION) holds a quote or a control character"},
      {s.PACKAGEID, "the package id (PACKAGEID) holds a quote or a control character"},
      {s.IAPKEY, "the in-app purchase key (IAPKEY) holds a quote or a control character"},
      {s.APPLETEAMID, "the Apple team id (APPLETEAMID) holds a quote or a control character"},
  };
  for (const auto& t : texts) {
    // A setting that was not given passes; only a present text is examined.
    if (t.value && !UsableText(*t.value)) {
      RefuseAppText(t.refusal);
      return;
    }
  }
  // Cordova would read a leading "-" as one of its options.
  if (Text(s.APPNAME)[0] == '-') {
    RefuseAppText("the app name (APPNAME) begins with '-'");
    return;
  }
  // The app name is also the file name of the iOS package.
  if (Text(s.APPNAME).find('/') != std::string::npos) {
    RefuseAppText("the app name (APPNAME) holds a '/'");
    return;
  }
  // A missing colour is refused too, because IsColour rejects the empty text.
  if (!IsColour(Text(s.STARTUPCOLOR)))
    RefuseAppText("the start-up colour (STARTUPCOLOR) is not a colour such as #ffffff or white");
}

// The line goes to a program reading the output, and the flush makes it arrive at once rather than
// when the buffer fills.
void ReportAppProgress(int percent) {
  if (!gState.settings.PROGRESS) return;
  WriteStandbyLine("PROGRESS\tCREATINGAPP\t%d\n", percent);
  FlushStandardOutput();
}

// Called for each output line while a Cordova command runs. It can set the no-device error by
// itself, so a caller may find an error even after a run that succeeded.
void ForwardCordovaLine(std::string_view line) {
  if (Contains(line, "not found: emulator")) SetCompileError(MsgNoDevice);
  // A copy is needed because a string_view has no closing NUL for %s to stop at.
  std::string text(line);
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (gState.settings.PROGRESS) {
    WriteStandbyLine("PROGRESS\tCORDOVALINE\t%s\n", text.c_str());
    FlushStandardOutput();
  }
  if (gState.settings.VERBOSE) PrintCompilerMessage("%s\n", text.c_str());
}

// Needed between two uploads in one process: after a finished one the mark stands at 100, and the
// next would announce no steps.
void ResetIosUploadProgress() { gUploadProgress = 0; }

void ReportIosUploadProgress(std::string_view line) {
  std::string text(line);
  if (gState.settings.VERBOSE) {
    WriteStandbyLine("%s\n", text.c_str());
    FlushStandardOutput();
  }
  // A mark matches the tens digit of a bracketed percentage. A line with "[ 45%]" holds "[ 4" and
  // announces 40%; a later "[ 47%]" prints nothing, since 40 is already recorded.
  static const struct {
    const char* mark;
    int step;
  } steps[] = {{"[ 2", 20}, {"[ 4", 40}, {"[ 6", 60}, {"[ 8", 80}};
  for (const auto& s : steps) {
    if (Contains(line, s.mark) && gUploadProgress < s.step) {
      PrintCompilerMessage("Uploading in progress (%d%%)...\n", s.step);
      gUploadProgress = s.step;
      return;
    }
  }
  // "[10" can only match 100%, because two-digit percentages have a blank after the bracket.
  if (Contains(line, "[10") && gUploadProgress < 100) {
    PrintCompilerMessage("Uploading finished.\n");
    gUploadProgress = 100;
  } else if (Contains(line, "Waiting for iOS")) {
    PrintCompilerMessage("Waiting for iOS device to be connected...\n");
  }
}

namespace {

ToolCommand CordovaCommand(const std::vector<std::string>& arguments) {
  ToolCommand command;
  command.program = "cordova";  // found on the PATH that the compiler set up
  command.arguments = arguments;
  // Taken when the command is built, so the caller has to change to the right folder first.
  command.workingDirectory = os::currentDirectory();
  command.timeoutMs = kCordovaTimeoutMs;
  return command;
}

}  // namespace

// Runs one command and passes its output on line by line. On failure the collected output decides
// the message: none at all, a missing emulator image, or the tool's own text.
bool RunCordova(const std::vector<std::string>& arguments) {
  std::string output;
  ToolRun run;
  if (RunToolProcess(CordovaCommand(arguments), &output, ForwardCordovaLine, &run)) return true;
  // Not there at all, or failing without a word: most likely not installed.
  if (!run.printed) SetCompileError(MsgCordovaMissing);
  else if (Contains(output, "Error: No emulator images (avds) found")) SetCompileError(MsgNoDevice);
  else ReportToolFailure(output);
  return false;
}

bool RunCordovaCreate(const std::string& appFolder) {
  const CompilerSettings& s = gState.settings;
  // Cordova expects folder, package id and name in this order. Each is an argument of its own, so
  // a blank in the app name does not split it.
  return RunCordova({"create", appFolder, Text(s.PACKAGEID), Text(s.APPNAME)});
}

// MsgNone lets the compilation go on when the icon maker fails without a word.
void CreateAppIcons() { RunIconMaker("icon", Text(gState.settings.ICON), MsgNone); }

// An empty function brings back the default, CollectCordovaRequests.
void SetCordovaRequestSource(std::function<CordovaRequests()> source) { gRequestSource = std::move(source); }

// Runs the Cordova commands that libraries and imports ask for, each distinct line once. Plugin
// additions are gathered and run as one command at the end; other commands run as they are met, so
// before the plugins.
void RunLibraryCordovaCommands(const CordovaRequests& requests) {
  // The tables hold pointers to these names only while the commands run.
  std::deque<std::string> names;
  SymbolTable* seen = NewSymbolTable(sizeof(TableElement), HeapSelector::Compilation);
  SymbolTable* plugins = NewSymbolTable(sizeof(TableElement), HeapSelector::Compilation);
  auto run = [](const std::string& text) {
    PrintCompilerMessage("[cordova] %s\n", text.c_str());
    // Splitting respects the way a command line is written; a line with nothing in it runs no
    // command.
    std::vector<std::string> arguments = os::splitCommandLine(text);
    if (!arguments.empty()) RunCordova(arguments);
  };
  auto take = [&](const std::string& line) {
    // Lines for other tools are ignored, and so is a line already seen, whether it came from a
    // library or an import.
    if (!StartsWith(line, "cordova ") || TableFind(seen, line.c_str())) return;
    TableAdd(seen, names.emplace_back(line).c_str());
    static constexpr std::string_view kPluginAdd = "cordova plugin add ";
    // Stores only what follows the command words, so "cordova plugin add a" leaves "a".
    if (StartsWith(line, kPluginAdd)) TableAdd(plugins, names.emplace_back(line.substr(kPluginAdd.size())).c_str());
    else run(line.substr(8));
  };
  // Library lines come first, so their commands run before those of the imports.
  for (const std::string& line : requests.libraryLines) take(line);
  for (const std::string& line : requests.importLines) take(line);
  if (plugins->count == 0) return;
  // With "a" and "b" gathered, the command becomes "plugin add a b".
  std::string joint = "plugin add";
  TableResetWalk(plugins);
  for (TableElement* e; (e = TableNext(plugins)) != nullptr;) {
    joint.push_back(' ');
    joint += e->name;
  }
  run(joint);
}

// Prepares the app folder and then builds it. Plugins can be added only once the platform is
// there, and config.xml and the hook scripts must be in place before Cordova builds.
void BuildAppProject() {
  CompilerSettings& s = gState.settings;
  const std::string& app = gState.appFolder;

  // The start-up image is given relative to the source folder.
  ChangeDirectory(gState.paths.sourceFolder);
  PrintCompilerMessage("Creating needed splashscreen images for the app...\n");
  ReportAppProgress(40);
  if (s.IOS) {
    RunIconMaker("splashscreen", Text(s.STARTUPIMAGE), MsgCannotCreateSplashscreen);
  } else if (!os::copyFile(CombineWithSourceFolder(Text(s.STARTUPIMAGE)), app + "/splashscreen.png")) {
    SetCompileError(MsgCannotCreateSplashscreen);
  }
  // Without a splash screen the function ends here, before it writes config.xml or runs Cordova.
  if (CompileErrorIsSet()) return;

  // From here on the Cordova commands must run inside the app folder, where they find the project.
  ChangeDirectory(app);
  // The mapped value is stored back, which also guarantees that the setting holds a text when it
  // is read on the next line.
  s.ORIENTATION = MapOrientation(Text(s.ORIENTATION), s.IOS);
  AppConfig config{Text(s.PACKAGEID), Text(s.APPVERSION), Text(s.APPNAME), *s.ORIENTATION,
                   s.FULLSCREEN, Text(s.STARTUPCOLOR), s.INSECUREFILEMODE};
  os::writeFileAtomic(app + "/config.xml", ConfigXmlText(config, s.IOS));  // a failure shows in the build

  // A reused folder already has its platform from an earlier build, so the slow adding is skipped.
  if (!gState.reuseAppFolder) {
    if (s.IOS) {
      PrintCompilerMessage("Adding iOS support to app...\n");
      RunCordova({"platform", "add", "ios@7.1.0"});
      RunCordova({"plugin", "add", "cordova-plugin-splashscreen"});
    } else {
      // config.xml lists this file as a hook, so it must be in the folder when Cordova prepares
      // the platform. The plain concatenation relies on compilerFolder ending in a separator.
      os::copyFile(gState.paths.compilerFolder + "after_prepare.js", app + "/after_prepare.js");
      PrintCompilerMessage("Adding Android support to app...\n");
      RunCordova({"platform", "add", "android@15.0.0"});
    }
  }

  CordovaRequests requests = gRequestSource ? gRequestSource() : CollectCordovaRequests();
  // For iOS the plugin needs nothing more. For Android it takes the billing key as a plugin
  // variable, and a key that was not given is an error.
  if (requests.inAppPurchaseUsed) {
    if (s.IOS) RunCordova({"plugin", "add", kInAppPurchasePlugin});
    else if (IsGiven(s.IAPKEY))
      RunCordova({"plugin", "add", kInAppPurchasePlugin, "--variable", "BILLING_KEY=" + *s.IAPKEY});
    else SetCompileError(MsgApiKeyMissing);
  }
  RunLibraryCordovaCommands(requests);
  ReportAppProgress(50);

  if (s.IOS) {
    std::string patch = app + "/patchplist.sh";
    // Without full screen the script does nothing and succeeds. It is written all the same, which
    // also replaces a patching script left in a reused folder.
    std::string_view script = s.FULLSCREEN ? std::string_view(kFullscreenPatch) : "#!/bin/bash\ntrue";
    os::writeFileAtomic(patch, script);
    ::chmod(patch.c_str(), 0755);
    os::writeFileAtomic(app + "/build.json", BuildJsonText(Text(s.APPLETEAMID)));
  }
  BuildApp(app);
}

// Builds the prepared folder, copies the package to the output path, adds a bundle for Android
// releases and deploys if asked. A failed build or copy ends it early.
void BuildApp(const std::string& appFolder) {
  const CompilerSettings& s = gState.settings;
  const bool debug = s.DEBUGGER;
  ReportAppProgress(60);
  ChangeDirectory(appFolder);

  std::vector<std::string> build;
  if (s.IOS) {
    PrintCompilerMessage("Building iOS app...\n");
    build = {"build", "ios", "--device", "-allowProvisioningUpdates", debug ? "--debug" : "--release"};
  } else {
    PrintCompilerMessage("Building Android app...\n");
    // A release asks for an APK by name because Cordova builds a bundle by default there. What
    // follows the lone "--" is handed to the platform's own build.
    if (debug) build = {"build", "android", "--debug"};
    else build = {"build", "android", "--prod", "--release", "--", "--packageType=apk"};
  }
  std::string output;
  // The output is kept so that a signing problem gets its own message instead of the general build
  // failure.
  if (!RunToolProcess(CordovaCommand(build), &output, ForwardCordovaLine))
    SetCompileError(Contains(output, "Code signing is required") ? MsgAppSigningFailed : MsgAppBuildFailed);
  // This also stops on an error set before the build or by ForwardCordovaLine during it, even if
  // the command itself succeeded.
  if (CompileErrorIsSet()) return;

  ReportAppProgress(90);
  ChangeDirectory(gState.paths.sourceFolder);
  // Where Cordova leaves its result. The iOS package is named after the app; the Android one has a
  // fixed name, such as app-debug.apk or app-release-unsigned.apk.
  std::string package;
  if (s.IOS)
    package = appFolder + "/platforms/ios/build/" + (debug ? "Debug-iphoneos" : "Release-iphoneos") + "/" +
              Text(s.APPNAME) + ".ipa";
  else
    package = appFolder + "/platforms/android/app/build/outputs/apk/" + (debug ? "debug" : "release") + "/app-" +
              (debug ? "debug" : "release-unsigned") + ".apk";
  // A full output path wins over the OUTPUT setting, which is relative to the source folder.
  std::string target = gState.fullOutputPath.empty() ? CombineWithSourceFolder(Text(s.OUTPUT)) : gState.fullOutputPath;
  if (!os::copyFile(package, target)) {
    SetCompileErrorText(MsgPackageFileCopyFailed, package.c_str());
    return;
  }
  PrintCompilerMessage("App created: %s\n", Text(s.OUTPUT).c_str());
  // The first build gave an APK to install; the store wants a bundle, so a release is built a
  // second time without the package type.
  if (s.ANDROID && !debug) {
    PrintCompilerMessage("Creating AAB for PlayStore release...\n");
    // The build has to run in the app folder, and the source folder is restored right after it.
    ChangeDirectory(appFolder);
    if (!RunToolProcess(CordovaCommand({"build", "android", "--prod", "--release"}), nullptr, ForwardCordovaLine))
      SetCompileError(MsgAppBuildFailed);
    ChangeDirectory(gState.paths.sourceFolder);
    if (!CompileErrorIsSet()) {
      std::string bundle = appFolder + "/platforms/android/app/build/outputs/bundle/release/app-release.aab";
      std::string name = AabName(Text(s.OUTPUT));
      if (os::copyFile(bundle, CombineWithSourceFolder(name)))
        PrintCompilerMessage("AAB Bundle created: %s\n", name.c_str());
      else SetCompileErrorText(MsgPackageFileCopyFailed, bundle.c_str());
    }
  }
  ReportAppProgress(100);

  // Deploying needs an error-free build, the bundle included.
  if (!s.DEPLOY || CompileErrorIsSet()) return;
  if (s.PROGRESS) {
    WriteStandbyLine("PROGRESS\tDEPLOYINGAPP\n");
    FlushStandardOutput();
  }
  PrintCompilerMessage("Deploying app...\n");
  if (s.IOS) {
    ToolCommand deploy;
    deploy.program = "ios-deploy";
    deploy.arguments = {"--timeout", "3", "--bundle", target};
    deploy.workingDirectory = gState.paths.sourceFolder;
    deploy.timeoutMs = kCordovaTimeoutMs;
    std::string deployOutput;
    ToolRun run;
    // The output lines go to ReportIosUploadProgress, which turns the tool's percentages into a
    // few messages.
    if (!RunToolProcess(deploy, &deployOutput, ReportIosUploadProgress, &run)) {
      if (!run.started || run.printed) ReportToolFailure(deployOutput);
      else SetCompileError(MsgOptimizerFailed);
    }
  } else {
    ChangeDirectory(appFolder);
    // The app has just been built, so Cordova is told to skip preparing and building and only
    // install and start it.
    RunCordova({"run", "android", "--noprepare", "--nobuild"});
  }
}

}  // namespace tw::compiler
