/*
 * Keeps the table that ties the fields of a CompileTarget to their keys in a source's settings
 * block and in a project file, along with the open project's target list and the shared id
 * counter. A row pairs the two keys with a pointer to the member that holds the value, so code
 * that walks the table can read or set a field without naming it. PlainSettingsKey searches the
 * same table and passes over the rows of kind Own, whose values need code of their own. The table
 * does not change once it is built, while the counter and the target list are plain globals
 * without a lock.
 */
#include "compiletarget.h"

namespace tw::ide {

// Holds the id given out last, not the next free one, so the first call of NextUniqueId returns 1.
// Setting it back would hand out ids again that other objects may still carry.
std::int32_t UniqueIdCounter = 0;
// The list owns its targets: erasing an entry destroys the target, and raw pointers to it then
// dangle. When the vector grows, only the unique_ptrs move, so a CompileTarget keeps its address
// for as long as it stays in the list.
std::vector<std::unique_ptr<CompileTarget>> ProjectTargets;
// Points into the list without owning the target, and is null until other code sets it. Nothing
// here keeps it in step with the Default fields, so code that removes the target or moves the
// default must update this pointer as well.
CompileTarget* ProjectDefaultTarget = nullptr;

// Advances the shared counter and returns the new value. The step is not atomic, so two threads
// must not call this at the same time. An id comes round again only after all 4294967295 non-zero
// values have been used.
int NextUniqueId() {
  // Unsigned arithmetic: the counter wraps past the largest value without undefined behaviour.
  auto next = [](std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u); };
  // After 2147483647 the unsigned sum is 0x80000000, which reads as -2147483648 when turned back
  // to signed; from there the ids climb towards -1. A negative id is therefore as valid as a
  // positive one, and a test such as "greater than 0" would reject good ids.
  UniqueIdCounter = next(UniqueIdCounter);
  // The step after -1 gives 0, the value that CompileTarget::ID has before an id is assigned.
  // Stepping once more gives 1, so a single test is enough and 0 stays free to mean "no id".
  if (UniqueIdCounter == 0) UniqueIdCounter = next(UniqueIdCounter);
  return UniqueIdCounter;
}

// Builds the table on the first call and returns the same one from then on. It lives until the
// program ends, which lets PlainSettingsKey hand out pointers to its rows. The order of the rows
// is part of the settings block's format, so a new field belongs where its line should appear when
// the block is written.
const std::vector<TargetKey>& CompileTargetKeys() {
  using K = SettingKind;
  using T = CompileTarget;
  // The last two places of a row are the text member and the number member; a number row needs
  // nullptr in the text place, and a place left out is null. Constants, ConstantEnabled,
  // VersionField and Resources are arrays and have neither pointer, so a walker must test both
  // before using one. Several Own rows may share a settings key, as CustomCompiler and
  // CompilerVersion share "Compiler". EnableDebugger is stored under the opposite name,
  // "DisableDebugger", and so cannot be handled as an ordinary flag.
  static const std::vector<TargetKey> keys = {
      {"Enabled", "", "target/enabled", K::Own, nullptr, &T::Enabled},
      {"Default", "", "target/default", K::Own, nullptr, &T::Default},
      {"Name", "", "target/name", K::Own, &T::Name},
      {"OutputFile", "", "outputfile/value", K::Own, &T::OutputFile},
      {"ExecutableFormat", "ExecutableFormat", "format/exe", K::Own, nullptr, &T::ExecutableFormat},
      {"WindowTheme", "WindowTheme", "options/windowtheme", K::Text, &T::WindowTheme},
      {"GadgetTheme", "GadgetTheme", "options/gadgettheme", K::Text, &T::GadgetTheme},
      {"WebServerAddress", "WebServerAddress", "options/webserveraddress", K::Text, &T::WebServerAddress},
      {"WebAppName", "WebAppName", "export/webappname", K::Text, &T::WebAppName},
      {"WebAppIcon", "WebAppIcon", "export/webappicon", K::Path, &T::WebAppIcon},
      {"HtmlFilename", "HtmlFilename", "export/htmlfilename", K::Text, &T::HtmlFilename},
      {"JavaScriptFilename", "JavaScriptFilename", "export/javascriptfilename", K::Text, &T::JavaScriptFilename},
      {"JavaScriptPath", "JavaScriptPath", "export/javascriptpath", K::Path, &T::JavaScriptPath},
      {"ExportCommandLine", "ExportCommandLine", "export/exportcommandline", K::Text, &T::ExportCommandLine},
      {"ExportArguments", "ExportArguments", "export/exportarguments", K::Text, &T::ExportArguments},
      {"ResourceDirectory", "ResourceDirectory", "export/resourcedirectory", K::Path, &T::ResourceDirectory},
      {"EnableResourceDirectory", "EnableResourceDirectory", "export/enableresourcedirectory", K::Flag, nullptr,
       &T::EnableResourceDirectory},
      {"CopyJavaScriptLibrary", "CopyJavaScriptLibrary", "export/copyjavascriptlibrary", K::Flag, nullptr,
       &T::CopyJavaScriptLibrary},
      {"WebAppEnableDebugger", "WebAppEnableDebugger", "export/webappenabledebugger", K::Flag, nullptr,
       &T::WebAppEnableDebugger},
      {"iOSAppName", "iOSAppName", "export/iosappname", K::Text, &T::iOSAppName},
      {"iOSAppIcon", "iOSAppIcon", "export/iosappicon", K::Path, &T::iOSAppIcon},
      {"iOSAppVersion", "iOSAppVersion", "export/iosappversion", K::Text, &T::iOSAppVersion},
      {"iOSAppPackageID", "iOSAppPackageID", "export/iosapppackageid", K::Text, &T::iOSAppPackageID},
      {"iOSAppStartupImage", "iOSAppStartupImage", "export/iosappstartupimage", K::Path, &T::iOSAppStartupImage},
      {"iOSAppOutput", "iOSAppOutput", "export/iosappoutput", K::Path, &T::iOSAppOutput},
      {"iOSAppResourceDirectory", "iOSAppResourceDirectory", "export/iosappresourcedirectory", K::Path,
       &T::iOSAppResourceDirectory},
      {"iOSAppEnableResourceDirectory", "iOSAppEnableResourceDirectory", "export/iosappenableresourcedirectory",
       K::Flag, nullptr, &T::iOSAppEnableResourceDirectory},
      {"iOSAppOrientation", "iOSAppOrientation", "export/iosapporientation", K::Number, nullptr, &T::iOSAppOrientation},
      {"iOSAppFullScreen", "iOSAppFullScreen", "export/iosappfullscreen", K::Flag, nullptr, &T::iOSAppFullScreen},
      {"iOSAppAutoUpload", "iOSAppAutoUpload", "export/iosappautoupload", K::Flag, nullptr, &T::iOSAppAutoUpload},
      {"iOSAppEnableDebugger", "iOSAppEnableDebugger", "export/iosappenabledebugger", K::Flag, nullptr,
       &T::iOSAppEnableDebugger},
      {"iOSAppKeepAppDirectory", "iOSAppKeepAppDirectory", "export/iosappkeepappdirectory", K::Flag, nullptr,
       &T::iOSAppKeepAppDirectory},
      {"AndroidAppName", "AndroidAppName", "export/androidappname", K::Text, &T::AndroidAppName},
      {"AndroidAppIcon", "AndroidAppIcon", "export/androidappicon", K::Path, &T::AndroidAppIcon},
      {"AndroidAppVersion", "AndroidAppVersion", "export/androidappversion", K::Text, &T::AndroidAppVersion},
      {"AndroidAppCode", "AndroidAppCode", "export/androidappcode", K::Number, nullptr, &T::AndroidAppCode},
      {"AndroidAppPackageID", "AndroidAppPackageID", "export/androidapppackageid", K::Text, &T::AndroidAppPackageID},
      {"AndroidAppIAPKey", "AndroidAppIAPKey", "export/androidappiapkey", K::Text, &T::AndroidAppIAPKey},
      {"AndroidAppStartupImage", "AndroidAppStartupImage", "export/androidappstartupimage", K::Path,
       &T::AndroidAppStartupImage},
      {"AndroidAppStartupColor", "AndroidAppStartupColor", "export/androidappstartupcolor", K::Text,
       &T::AndroidAppStartupColor},
      {"AndroidAppOutput", "AndroidAppOutput", "export/androidappoutput", K::Path, &T::AndroidAppOutput},
      {"AndroidAppResourceDirectory", "AndroidAppResourceDirectory", "export/androidappresourcedirectory", K::Path,
       &T::AndroidAppResourceDirectory},
      {"AndroidAppEnableResourceDirectory", "AndroidAppEnableResourceDirectory",
       "export/androidappenableresourcedirectory", K::Flag, nullptr, &T::AndroidAppEnableResourceDirectory},
      {"AndroidAppOrientation", "AndroidAppOrientation", "export/androidapporientation", K::Number, nullptr,
       &T::AndroidAppOrientation},
      {"AndroidAppFullScreen", "AndroidAppFullScreen", "export/androidappfullscreen", K::Flag, nullptr,
       &T::AndroidAppFullScreen},
      {"AndroidAppAutoUpload", "AndroidAppAutoUpload", "export/androidappautoupload", K::Flag, nullptr,
       &T::AndroidAppAutoUpload},
      {"AndroidAppEnableDebugger", "AndroidAppEnableDebugger", "export/androidappenabledebugger", K::Flag, nullptr,
       &T::AndroidAppEnableDebugger},
      {"AndroidAppKeepAppDirectory", "AndroidAppKeepAppDirectory", "export/androidappkeepappdirectory", K::Flag,
       nullptr, &T::AndroidAppKeepAppDirectory},
      {"AndroidAppInsecureFileMode", "AndroidAppInsecureFileMode", "export/androidappinsecurefilemode", K::Flag,
       nullptr, &T::AndroidAppInsecureFileMode},
      {"Optimizer", "Optimizer", "options/optimizer", K::Flag, nullptr, &T::Optimizer},
      {"EnableAsm", "EnableAsm", "options/asm", K::Flag, nullptr, &T::EnableAsm},
      {"EnableThread", "EnableThread", "options/thread", K::Flag, nullptr, &T::EnableThread},
      {"EnableXP", "EnableXP", "options/xpskin", K::Flag, nullptr, &T::EnableXP},
      {"EnableWayland", "EnableWayland", "options/wayland", K::Flag, nullptr, &T::EnableWayland},
      {"EnableAdmin", "EnableAdmin", "options/admin", K::Flag, nullptr, &T::EnableAdmin},
      {"EnableUser", "EnableUser", "options/user", K::Flag, nullptr, &T::EnableUser},
      {"DPIAware", "DPIAware", "options/dpiaware", K::Flag, nullptr, &T::DPIAware},
      {"DllProtection", "DllProtection", "options/dllprotection", K::Flag, nullptr, &T::DllProtection},
      {"SharedUCRT", "SharedUCRT", "options/shareducrt", K::Flag, nullptr, &T::SharedUCRT},
      {"EnableOnError", "EnableOnError", "options/onerror", K::Flag, nullptr, &T::EnableOnError},
      {"EnableUnicode", "", "options/unicode", K::Own, nullptr, &T::EnableUnicode},
      {"UseIcon", "UseIcon", "icon/enable", K::Own, nullptr, &T::UseIcon},
      {"Icon", "UseIcon", "icon/text", K::Own, &T::Icon},
      {"UseMainFile", "UseMainFile", "", K::Own, nullptr, &T::UseMainFile},
      {"MainFile", "UseMainFile", "inputfile/value", K::Own, &T::MainFile},
      {"Executable", "Executable", "executable/value", K::Own, &T::Executable},
      {"CPU", "CPU", "format/cpu", K::Own, nullptr, &T::CPU},
      {"SubSystem", "SubSystem", "subsystem/value", K::Text, &T::SubSystem},
      {"LinkerOptions", "LinkerOptions", "linker/value", K::Path, &T::LinkerOptions},
      {"EnableDebugger", "DisableDebugger", "options/debug", K::Own, nullptr, &T::EnableDebugger},
      {"CommandLine", "CommandLine", "commandline/value", K::Text, &T::CommandLine},
      {"CurrentDirectory", "CurrentDirectory", "directory/value", K::Path, &T::CurrentDirectory},
      {"CompileSourceDirectory", "CompileSourceDirectory", "temporaryexe/value", K::Flag, nullptr,
       &T::CompileSourceDirectory},
      {"EnabledTools", "EnabledTools", "tools/text", K::Own, &T::EnabledTools},
      {"CustomCompiler", "Compiler", "compiler/present", K::Own, nullptr, &T::CustomCompiler},
      {"CompilerVersion", "Compiler", "compiler/version", K::Own, &T::CompilerVersion},
      {"CustomDebugger", "Debugger", "debugger/custom", K::Own, nullptr, &T::CustomDebugger},
      {"DebuggerType", "Debugger", "debugger/type", K::Own, nullptr, &T::DebuggerType},
      {"CustomWarning", "Warnings", "warnings/custom", K::Own, nullptr, &T::CustomWarning},
      {"WarningMode", "Warnings", "warnings/type", K::Own, nullptr, &T::WarningMode},
      {"EnablePurifier", "EnablePurifier", "purifier/enable", K::Own, nullptr, &T::EnablePurifier},
      {"PurifierGranularity", "EnablePurifier", "purifier/granularity", K::Own, &T::PurifierGranularity},
      {"EnableCompileCount", "EnableCompileCount", "compilecount/enable", K::Own, nullptr, &T::EnableCompileCount},
      {"CompileCount", "EnableCompileCount", "compilecount/value", K::Own, nullptr, &T::CompileCount},
      {"EnableBuildCount", "EnableBuildCount", "buildcount/enable", K::Own, nullptr, &T::EnableBuildCount},
      {"BuildCount", "EnableBuildCount", "buildcount/value", K::Own, nullptr, &T::BuildCount},
      {"EnableExeConstant", "EnableExeConstant", "execonstant/enable", K::Flag, nullptr, &T::EnableExeConstant},
      {"Constants", "Constant", "constants/constant", K::Own},
      {"ConstantEnabled", "ConstantOff", "constant/enable", K::Own},
      {"IncludeVersionInfo", "IncludeVersionInfo", "versioninfo/enable", K::Flag, nullptr, &T::IncludeVersionInfo},
      {"VersionField", "VersionField", "versioninfo/field", K::Own},
      {"Watchlist", "Watchlist", "watchlist/text", K::Own, &T::Watchlist},
      {"Resources", "AddResource", "resources/resource", K::Own},
  };
  // Returned by reference, so walking the table copies nothing. A caller that copies the vector
  // gets rows at other addresses than the ones PlainSettingsKey returns.
  return keys;
}

// Scans the rows in order and returns the first match, which is also the only one, since no two
// plain rows share a settings key. For example "enablexp" finds the EnableXP row, whose kind Flag
// and number pointer tell the caller how to store the value.
const TargetKey* PlainSettingsKey(const QString& key) {
  // The row is bound by reference because its address is returned; the address of a copy would
  // dangle. The test of the first character skips rows with an empty settings key, so an empty key
  // from a caller matches nothing.
  for (const TargetKey& k : CompileTargetKeys())
    if (k.kind != SettingKind::Own && *k.settingsKey && key.compare(QLatin1String(k.settingsKey), Qt::CaseInsensitive) == 0) return &k;
  // Null stands for two cases: a key that is in no row, and a key of an Own row such as "CPU" or
  // "UseIcon". A caller has to deal with the Own keys itself before it takes null to mean an
  // unknown key.
  return nullptr;
}

}  // namespace tw::ide
