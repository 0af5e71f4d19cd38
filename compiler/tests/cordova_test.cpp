/*
 * Runs the app build for Android and iOS and checks the texts it writes, the tools it calls, what
 * it prints and the error number it leaves. Most tests share a fixture that makes a private
 * installation and puts fake tools on PATH; the fakes append their calls to a log, which the tests
 * read back as lists of arguments. A test changes gState.settings, calls CompileProgram() and then
 * reads gState.error, the call log, the console and the files left on disk. As gState belongs to
 * the whole process, a test that compiles again calls ResetCompilation() first, and often deletes
 * the log so that it holds the new run alone. Later tests use the real compiler program, the real
 * icon maker and, where it is installed, the real Cordova.
 */
#include "cordova.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "driver.h"
#include "library_fixture.h"
#include "messages.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "program_fixture.h"
#include "symbols.h"
#include "tools.h"

namespace tw::compiler {
namespace {

// Ends in "/" so that file names are appended directly; kFakes has no final "/" because it also
// serves as an entry of PATH.
const std::string kApps = std::string(TW_TESTDATA_DIR) + "/compiler/apps/";
const std::string kFakes = kApps + "fakes";

// A file that can't be read adds a failure but doesn't end the test, since EXPECT is used; the
// caller goes on with whatever text holds then.
std::string ReadText(const std::string& path) {
  std::string text;
  EXPECT_TRUE(os::readFile(path, text)) << path;
  return text;
}

// TW_UPDATE_GOLDEN=1 rewrites the golden file instead, for a reviewed diff.
void ExpectGolden(const std::string& text, const std::string& name) {
  std::string path = kApps + name;
  // Just the first character counts, so "1" rewrites the file, while an unset, empty or "0"
  // variable compares. A rewriting run checks nothing but that the file could be written.
  if (const char* update = std::getenv("TW_UPDATE_GOLDEN"); update && *update == '1') {
    ASSERT_TRUE(os::writeFileAtomic(path, text));
    return;
  }
  EXPECT_EQ(text, ReadText(path)) << path;
}

// Resolves symbolic links, so that a folder compares equal to the one a started tool sees as its
// current folder. A path that can't be resolved, such as one that doesn't exist, comes back
// unchanged.
std::string RealPath(const std::string& path) {
  // With a null buffer realpath allocates the result itself, so it has to be released with free()
  // after the copy into a string.
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string result = real;
  std::free(real);
  return result;
}

// The values behind config-android.xml. The Android builds that compare their config.xml with that
// file must therefore use this package id and version and set APPNAME to "Example App".
AppConfig SampleConfig() {
  return AppConfig{"com.example.App", "1.0", "Example App", "default", false, "#ffffff", false};
}

TEST(AppConfigTest, ConfigXmlMatchesGolden) {
  ExpectGolden(ConfigXmlText(SampleConfig(), false), "config-android.xml");
  AppConfig ios = SampleConfig();
  // "all" is what MapOrientation() gives on iOS for no particular orientation, where Android has
  // "default".
  ios.orientation = "all";
  ExpectGolden(ConfigXmlText(ios, true), "config-ios.xml");
}

// Looks for single pieces instead of the whole text, with every value different from
// SampleConfig(), so a value that was fixed in the template would be noticed.
TEST(AppConfigTest, ValuesReachConfigXmlEscapedAndInPlace) {
  AppConfig c{"com.x.Y", "2.1", "Tom & Jerry <b>", "portrait", true, "#102030", true};
  std::string x = ConfigXmlText(c, false);
  for (const char* part : {"<widget id='com.x.Y' version='2.1' ", "<name>Tom &amp; Jerry &lt;b&gt;</name>",
                           "<preference name='orientation' value='portrait'/>",
                           "<preference name='fullscreen' value='true'/>",
                           "<preference name='AndroidWindowSplashScreenBackground' value='#102030'/>",
                           "<preference name='AndroidInsecureFileModeEnabled' value='true' />"})
    EXPECT_NE(x.find(part), std::string::npos) << part;
  // The escaped name was found above; this makes sure that the raw one doesn't stand in a second
  // place.
  EXPECT_EQ(x.find("Tom & Jerry"), std::string::npos);
  // iOS has its own spelling of the preference: a capital O and a space before the closing slash.
  EXPECT_NE(ConfigXmlText(c, true).find("<preference name='Orientation' value='portrait' />"), std::string::npos);
}

TEST(AppConfigTest, OrientationMapping) {
  struct Case {
    const char* given;
    const char* android;
    const char* ios;
  };
  // The case of the letters doesn't matter, but the whole word must match: "portraits" is treated
  // like an empty setting and gives "default" on Android and "all" on iOS.
  const Case cases[] = {{"Portrait", "portrait", "portrait"}, {"LANDSCAPE", "landscape", "landscape"},
                        {"any", "default", "all"},           {"", "default", "all"},
                        {"portraits", "default", "all"}};
  for (const Case& c : cases) {
    EXPECT_EQ(MapOrientation(c.given, false), c.android) << c.given;
    EXPECT_EQ(MapOrientation(c.given, true), c.ios) << c.given;
  }
}

TEST(AppConfigTest, BuildJsonAndEscapes) {
  EXPECT_EQ(BuildJsonText("AB12CD34EF"),
            "{\"ios\": {  \"debug\": {    \"developmentTeam\": \"AB12CD34EF\",    \"automaticProvisioning\": true  },"
            "  \"release\": {    \"developmentTeam\": \"AB12CD34EF\",    \"codeSignIdentity\": \"iPhone Developer\","
            "    \"packageType\": \"app-store\",    \"automaticProvisioning\": true  }}}");
  EXPECT_EQ(JsonEscaped("a\"b\\c\x01"), "a\\\"b\\\\c\\u0001");
  EXPECT_EQ(XmlEscaped("<a href='x'>\"&\"</a>"), "&lt;a href=&apos;x&apos;&gt;&quot;&amp;&quot;&lt;/a&gt;");
}

// Where the rest of the tests run: a private installation whose compiler folder holds a
// post-processor that does nothing and the fake icon maker, a source folder with the app
// images, and the fake Cordova and iOS tools first on PATH. Every fake logs its calls.
class AppBuildTest : public ::testing::Test {
 protected:
  // Leaves settings with which an Android debug build succeeds, so that each test states just its
  // difference. The order matters: root_ must exist before the fakes, the log and the private home
  // are placed in it.
  void SetUp() override {
    cwd_ = os::currentDirectory();
    oldPath_ = os::getEnv("PATH").value_or("/usr/bin:/bin");
    ASSERT_TRUE(os::makeTempFolder("tw-apps-", root_));
    // The "/" is added after RealPath(), which gives a folder without one. The tests build their
    // paths as root_ + "src" and so rely on it.
    root_ = RealPath(root_) + "/";
    // An ASSERT inside the helper returns from the helper only; this wrapper makes its failure end
    // SetUp() too.
    ASSERT_NO_FATAL_FAILURE(programs::MakePrivateHome(root_, {"home/libraries/javascript", "src", "jdk"}));
    ASSERT_TRUE(os::writeFileAtomic(root_ + "home/libraries/javascript/lib.js", "// lib"));
    ASSERT_TRUE(os::copyFile(kFakes + "/twcreateappicons", root_ + "home/compilers/twcreateappicons"));
    ::chmod((root_ + "home/compilers/twcreateappicons").c_str(), 0755);
    ASSERT_TRUE(os::writeFileAtomic(root_ + "src/icon.png", "icon"));
    ASSERT_TRUE(os::writeFileAtomic(root_ + "src/start.png", "splash"));
    UseFakes(true);
    os::setEnv("FAKE_LOG", log());
    // TearDown() removes none of these, so a reply set by an earlier test in the same process
    // would otherwise still steer the fakes here.
    for (const char* v : {"FAKE_SAY", "FAKE_FAIL", "FAKE_FAIL_TEXT", "FAKE_FAIL_CODE", "FAKE_DEPLOY_SAY",
                          "FAKE_DEPLOY_CODE", "FAKE_ICONS_SAY", "FAKE_ICONS_CODE"})
      os::unsetEnv(v);

    programs::StartCompilerState();
    programs::UsePrivateHome(root_);
    programs::CaptureConsole(out_, 1);
    // The upload progress is kept for the whole process and ResetCompilation() doesn't clear it,
    // so an earlier deployment would suppress the progress lines a test waits for.
    ResetIosUploadProgress();
    SetCordovaRequestSource({});

    // PACKAGEID, APPVERSION and JDK are required on Android, and DEBUGGER makes it a debug build,
    // which needs no version code. AppChecksInTheirOrder takes these away one by one.
    CompilerSettings& s = gState.settings;
    s.ANDROID = true;
    s.DEBUGGER = true;
    s.PACKAGEID = "com.example.App";
    s.APPVERSION = "1.0";
    s.JDK = root_ + "jdk";
    s.OUTPUT = "app.apk";
    s.ICON = "icon.png";
    s.STARTUPIMAGE = "start.png";
  }
  // Undoes what outlives the fixture: compiler state, settings, console, request source, PATH and
  // current folder. The current folder is put back before root_ is deleted, because it may lie
  // inside it.
  void TearDown() override {
    ResetCompilation();
    gState.settings = CompilerSettings{};
    programs::ReleaseConsole(out_);
    SetCordovaRequestSource({});
    os::setEnv("PATH", oldPath_);
    os::unsetEnv("FAKE_LOG");
    os::setCurrentDirectory(cwd_);
    os::deleteFolder(root_);
  }

  // Off: a PATH with no program at all (the fakes that stay in use need none).
  void UseFakes(bool on) { os::setEnv("PATH", on ? kFakes + ":" + oldPath_ : root_ + "jdk"); }
  // The same path goes to the fakes in FAKE_LOG. Tests delete the file between runs to start
  // counting afresh.
  std::string log() const { return root_ + "calls.log"; }
  std::string src(const std::string& name) const { return root_ + "src/" + name; }

  std::string Console() {
    return programs::ReadConsole(out_);
  }

  // One logged call: tool, folder, then the arguments.
  using Call = std::vector<std::string>;
  // Splits the log into calls at each newline and into fields at each character 0x1F. That
  // separator keeps arguments with spaces, such as "Example App", in one piece. A last line
  // without its newline is not counted.
  std::vector<Call> Calls() {
    std::vector<Call> calls;
    std::string text;
    // No log file means that no fake was started, which tests of refused settings rely on.
    if (!os::readFile(log(), text)) return calls;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      Call call;
      std::string line = text.substr(start, end - start);
      std::size_t from = 0;
      // Takes the fields that have a separator behind them; the last one is added after the loop.
      // A line with the fields cordova, /w and build has two separators, so two fields come from
      // here and "build" from below. Empty arguments stay as empty fields and keep the positions
      // right.
      for (std::size_t at; (at = line.find('\x1f', from)) != std::string::npos; from = at + 1)
        call.push_back(line.substr(from, at - from));
      call.push_back(line.substr(from));
      calls.push_back(call);
    }
    return calls;
  }

  // The work folder without its final "/", as the tools see it.
  std::string work() const { return RealPath(os::withoutTrailingSeparator(gState.workFolder)); }
  // Has no final "/", so callers add "/www" and the like themselves. Read it after
  // CompileProgram() and before ResetCompilation(), as it comes from the state of the run.
  std::string app() const { return gState.appFolder; }

  // root_ ends in "/"; cwd_ and oldPath_ hold what TearDown() puts back.
  std::string root_, cwd_, oldPath_;
  // The file that receives the console output. It grows through the whole test, so tests that
  // compile several times remember its position to look at the last run alone.
  std::FILE* out_ = nullptr;
};

TEST_F(AppBuildTest, AndroidDebugBuildRunsItsStepsInOrder) {
  // Without this the app folder would be gone before its files can be checked. The test then has
  // to delete the folder itself at its end.
  gState.settings.KEEPAPPDIR = true;
  gState.settings.APPNAME = "Example App";
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << Console();
  const std::string a = app();
  // The start image appears in no call: on Android it is copied to splashscreen.png in the app
  // folder, while on iOS the icon maker is called for it as well.
  const std::vector<Call> expected = {
      {"cordova", work(), "create", a, "com.example.App", "Example App"},
      {"twcreateappicons", root_ + "src", "android", "icon", "icon.png", a},
      {"cordova", a, "platform", "add", "android@15.0.0"},
      {"cordova", a, "build", "android", "--debug"},
  };
  EXPECT_EQ(Calls(), expected);
  // The fake build writes its kind into the package, so the text proves that the debug package was
  // the one copied to the output.
  EXPECT_EQ(ReadText(src("app.apk")), "apk debug\n");
  EXPECT_EQ(ReadText(a + "/splashscreen.png"), "splash");
  EXPECT_EQ(ReadText(a + "/www/tarnwick.js").empty(), false);
  EXPECT_TRUE(os::isRegularFile(a + "/www/index.html"));
  EXPECT_TRUE(os::isRegularFile(a + "/www/tarnlibraries/lib.js"));
  EXPECT_EQ(ReadText(a + "/config.xml"), ReadText(kApps + "config-android.xml"));
  // build.json carries the Apple team id and belongs to iOS builds alone.
  EXPECT_FALSE(os::pathExists(a + "/build.json"));
  // Compares the whole console text, so any added, dropped or reordered message shows up here.
  EXPECT_EQ(Console(),
            "Starting compilation...\n0 lines processed.\nCreating app structure... \n"
            "No resource directory specified.\n"
            "Copying javascript dependencies...\nCreating needed icons formats for the app...\n"
            "Creating needed splashscreen images for the app...\nAdding Android support to app...\n"
            "Building Android app...\nApp created: app.apk\nTemp app directory stored: " +
                gState.workFolder + "\n");
  os::deleteFolder(gState.workFolder);
}

TEST_F(AppBuildTest, WorkFolderIsGoneUnlessKept) {
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << Console();
  EXPECT_FALSE(os::pathExists(gState.workFolder));
  EXPECT_TRUE(os::isRegularFile(src("app.apk")));
  // Also after a failed step.
  ResetCompilation();
  os::setEnv("FAKE_FAIL", "build");
  CompileProgram();
  EXPECT_EQ(gState.error.number, 335);
  // The path must still be known after the failure; with an empty one the next check would say
  // nothing about the folder.
  EXPECT_FALSE(gState.workFolder.empty());
  EXPECT_FALSE(os::pathExists(gState.workFolder));
}

TEST_F(AppBuildTest, ReleaseBuildGivesApkAndBundle) {
  struct Case {
    const char* output;
    const char* bundle;
  };
  // The bundle's name is the output's name with its extension replaced by .aab, or with .aab added
  // if there is none. In "out.d/app" the dot belongs to the folder, so the result is
  // "out.d/app.aab" and not "out.aab".
  const Case cases[] = {{"app.apk", "app.aab"}, {"app", "app.aab"}, {"out.d/app", "out.d/app.aab"}};
  ASSERT_TRUE(os::createFolderChain(src("out.d")));
  for (const Case& c : cases) {
    CompilerSettings& s = gState.settings;
    s.DEBUGGER = false;
    // A release build without a version code ends with error 348.
    s.APPVERSIONCODE = "10";
    s.OUTPUT = c.output;
    os::deleteFile(log());
    CompileProgram();
    ASSERT_EQ(gState.error.number, 0) << c.output << Console();
    std::vector<Call> calls = Calls();
    // Create, icons, platform and two builds: Cordova is run once for the APK and once for the
    // bundle.
    ASSERT_EQ(calls.size(), 5u) << c.output;
    // The argument after the lone "--" asks for an APK; the second build leaves it out and gives
    // the AAB.
    EXPECT_EQ(calls[3], (Call{"cordova", app(), "build", "android", "--prod", "--release", "--", "--packageType=apk"}));
    EXPECT_EQ(calls[4], (Call{"cordova", app(), "build", "android", "--prod", "--release"}));
    EXPECT_EQ(ReadText(src(c.output)), "apk release\n") << c.output;
    EXPECT_EQ(ReadText(src(c.bundle)), "aab release\n") << c.output;
    EXPECT_NE(Console().find(std::string("Creating AAB for PlayStore release...\nAAB Bundle created: ") + c.bundle +
                             "\n"),
              std::string::npos)
        << Console();
    ResetCompilation();
  }
}

TEST_F(AppBuildTest, FailuresMapToTheirErrors) {
  struct Case {
    const char* name;
    const char* fail;  // the call that fails
    const char* text;  // what it prints (empty: nothing)
    int code;
    int error;
    const char* report;  // what stands on the console, or empty
  };
  // The error depends on the step and on what the tool printed. Known texts about emulators,
  // signing or a failed build have numbers of their own, other text gives 93 and is repeated on
  // the console, and a silent failure of create gives 333. In the last case the tool succeeds with
  // code 0 but leaves no package, so the report names the file that was expected.
  const Case cases[] = {
      {"create fails silently", "create", "", 1, 333, ""},
      {"platform add explains", "platform add", "Platform download failed", 1, 93,
       "Error: java optimizer\nPlatform download failed\n"},
      {"no emulator", "platform add", "Error: No emulator images (avds) found", 1, 337, ""},
      {"signing", "build android", "Code signing is required for product type", 1, 334, ""},
      {"build", "build android", "BUILD FAILED in 3s", 2, 335, ""},
      {"no package left", "build android", "", 0, 360, "/platforms/android/app/build/outputs/apk/debug/app-debug.apk"},
  };
  for (const Case& c : cases) {
    os::setEnv("FAKE_FAIL", c.fail);
    os::setEnv("FAKE_FAIL_TEXT", c.text);
    os::setEnv("FAKE_FAIL_CODE", std::to_string(c.code));
    std::fflush(out_);
    // Console() returns everything since SetUp(), so this position cuts off the output of the
    // earlier cases.
    long before = std::ftell(out_);
    CompileProgram();
    EXPECT_EQ(gState.error.number, c.error) << c.name;
    std::string console = Console().substr(std::size_t(before));
    // An empty report is skipped, as an empty string is found in every text and would check
    // nothing.
    if (*c.report) EXPECT_NE(console.find(c.report), std::string::npos) << c.name << ": " << console;
    EXPECT_FALSE(os::pathExists(gState.workFolder)) << c.name;
    EXPECT_FALSE(os::pathExists(src("app.apk"))) << c.name;
    ResetCompilation();
  }
}

TEST_F(AppBuildTest, MissingToolsAndImages) {
  UseFakes(false);  // no cordova anywhere
  CompileProgram();
  // The same number as a create that fails without a word: a tool that can't be started has
  // explained nothing either.
  EXPECT_EQ(gState.error.number, 333);
  ResetCompilation();

  UseFakes(true);
  gState.settings.STARTUPIMAGE = "missing.png";
  CompileProgram();
  // On Android the compiler copies the start image itself, so a missing one has its own error, not
  // the 93 of a failing icon maker.
  EXPECT_EQ(gState.error.number, 339);
  ResetCompilation();

  // A line that tells of a missing emulator fails the run it came from.
  gState.settings.STARTUPIMAGE = "start.png";
  os::setEnv("FAKE_SAY", "ERROR: not found: emulator");
  CompileProgram();
  EXPECT_EQ(gState.error.number, 337);
}

TEST_F(AppBuildTest, InAppPurchaseNeedsAKeyOnAndroid) {
  // Stands in for the requests a compiled program would make; TearDown() removes it again.
  SetCordovaRequestSource([] {
    CordovaRequests r;
    r.inAppPurchaseUsed = true;
    return r;
  });
  CompileProgram();
  EXPECT_EQ(gState.error.number, 338);
  ResetCompilation();

  os::deleteFile(log());
  // The space, slash, plus and equals signs check that the key reaches Cordova unchanged and as
  // part of a single argument.
  gState.settings.IAPKEY = "MIIB key/with+signs=";
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << Console();
  std::vector<Call> calls = Calls();
  // Create, icons, platform, plugin and build: the plugin has to be added before the build that
  // needs it.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[3], (Call{"cordova", app(), "plugin", "add", kInAppPurchasePlugin, "--variable",
                            "BILLING_KEY=MIIB key/with+signs="}));
}

TEST_F(AppBuildTest, LibraryAndImportLinesRunOnceAndPluginsJointly) {
  SetCordovaRequestSource([] {
    CordovaRequests r;
    // cordova-plugin-b is asked for twice and "cordova prepare" stands here and in the import
    // lines, yet each is run once. The npm line is no Cordova command and is left out.
    r.libraryLines = {"cordova prepare", "cordova plugin add cordova-plugin-b", "cordova plugin add cordova-plugin-a",
                      "cordova plugin add cordova-plugin-b", "npm install left-pad"};
    r.importLines = {"cordova plugin add cordova-plugin-c --variable KEY=\"two words\"", "cordova prepare"};
    return r;
  });
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << Console();
  std::vector<Call> calls = Calls();
  // Create, icons and platform come first, then prepare, one run for all the plugins, and the
  // build.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[3], (Call{"cordova", app(), "prepare"}));
  // The joint run names every plugin once, in the walk order of the plugin table.
  std::vector<std::string> ids = {"cordova-plugin-b", "cordova-plugin-a",
                                  "cordova-plugin-c --variable KEY=\"two words\""};
  // A stable sort by bucket gives the table's walk order: ids that share a bucket keep the order
  // in which they were requested. The expected list must therefore start in request order, library
  // lines before import lines.
  std::stable_sort(ids.begin(), ids.end(), [](const std::string& x, const std::string& y) {
    return TableBucket(x.c_str()) < TableBucket(y.c_str());
  });
  std::string joint = "plugin add";
  for (const std::string& id : ids) joint += " " + id;
  Call expected{"cordova", app()};
  // Splits the line the way the compiler has to: KEY="two words" becomes the one argument KEY=two
  // words, without its quotes.
  for (const std::string& a : os::splitCommandLine(joint)) expected.push_back(a);
  EXPECT_EQ(calls[4], expected);
  EXPECT_NE(std::find(calls[4].begin(), calls[4].end(), "KEY=two words"), calls[4].end());
  std::string console = Console();
  // The console repeats the command as a line with its quotes, while the logged call above holds
  // the separate arguments.
  EXPECT_NE(console.find("[cordova] prepare\n[cordova] " + joint + "\n"), std::string::npos) << console;
  EXPECT_EQ(console.find("left-pad"), std::string::npos);
}

// The requests come from the compilation itself: the used library's lines, not those of an
// unused one, then the Import statement's, with the plugins in one run.
TEST_F(AppBuildTest, UsedLibraryAndImportStatementReachCordova) {
  // The middle line, styles/p.css, is not a Cordova command; the number of calls below shows that
  // it starts nothing.
  ReadLibraryImage("Plugged", test::LibraryBytes({.name = "Plugged",
                                                  .commands = {{.name = "PlugIt"}},
                                                  .cordovaLines = {"cordova plugin add plugin-lib", "styles/p.css",
                                                                   "cordova prepare"}}));
  ReadLibraryImage("Idle", test::LibraryBytes({.name = "Idle",
                                               .commands = {{.name = "IdleCall"}},
                                               .cordovaLines = {"cordova plugin add plugin-idle"}}));
  ASSERT_EQ(gState.error.number, 0) << gState.error.message;
  // The call of PlugIt() is what makes the library a used one. No line of the source touches
  // IdleCall(), so the plugin of that library must not appear.
  const std::string source =
      "Import \"cordova plugin add plugin-imp\"\nEndImport\nPlugIt()\n";
  ASSERT_TRUE(os::writeFileAtomic(src("p.tw"), source));
  ReadMainSource(src("p.tw"));
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << gState.error.message << Console();
  std::vector<Call> calls = Calls();
  ASSERT_EQ(calls.size(), 6u) << Console();
  EXPECT_EQ(calls[3], (Call{"cordova", app(), "prepare"}));
  // Library first, then import, which is the request order that the stable sort keeps if both ids
  // fall into one bucket.
  std::vector<std::string> ids = {"plugin-lib", "plugin-imp"};
  std::stable_sort(ids.begin(), ids.end(), [](const std::string& x, const std::string& y) {
    return TableBucket(x.c_str()) < TableBucket(y.c_str());
  });
  EXPECT_EQ(calls[4], (Call{"cordova", app(), "plugin", "add", ids[0], ids[1]}));
  EXPECT_EQ(Console().find("plugin-idle"), std::string::npos);
}

// Loaded is not enough: only a used in-app purchase library asks for its plugin and key.
TEST_F(AppBuildTest, InAppPurchaseCountsOnlyWhenUsed) {
  // Read once for both cases: the loaded library outlasts ResetCompilation(), since the second
  // program can still call BuyThing().
  ReadLibraryImage("InAppPurchase",
                   test::LibraryBytes({.name = "InAppPurchase", .commands = {{.name = "BuyThing"}}}));
  ASSERT_EQ(gState.error.number, 0) << gState.error.message;
  struct Case {
    const char* source;
    int error;
  };
  // The first program is a mere comment, so the loaded library asks for nothing and the build
  // succeeds. The second one uses the library without an IAPKEY and ends with 338.
  for (const Case& c : {Case{"; nothing bought\n", 0}, Case{"BuyThing()\n", 338}}) {
    ASSERT_TRUE(os::writeFileAtomic(src("p.tw"), c.source));
    ReadMainSource(src("p.tw"));
    CompileProgram();
    EXPECT_EQ(gState.error.number, c.error) << c.source << Console();
    ResetCompilation();
  }
}

TEST_F(AppBuildTest, HostileAppTexts) {
  // Refused before anything runs.
  struct Case {
    TextSetting CompilerSettings::*setting;
    const char* value;
  };
  // Names are refused for quotes, control characters, a leading dash that a tool would read as an
  // option, and path parts. Versions, colours and keys are checked too: "#12345" has five digits,
  // one fewer than a colour like "#102030".
  const Case refused[] = {
      {&CompilerSettings::APPNAME, "\"; rm -rf ~; \""},
      {&CompilerSettings::APPNAME, "Bob's App"},
      {&CompilerSettings::APPNAME, "line\nbreak"},
      {&CompilerSettings::APPNAME, "--template=/etc"},
      {&CompilerSettings::APPNAME, "../../outside"},
      {&CompilerSettings::APPVERSION, "1.0' evil='"},
      {&CompilerSettings::STARTUPCOLOR, "red' /><x"},
      {&CompilerSettings::STARTUPCOLOR, "#12345"},
      {&CompilerSettings::IAPKEY, "key\" --other"},
  };
  for (const Case& c : refused) {
    // Each case starts from the full valid settings, so the value under test is the one reason for
    // error 330.
    CompilerSettings kept = gState.settings;
    gState.settings.*c.setting = c.value;
    CompileProgram();
    EXPECT_EQ(gState.error.number, 330) << c.value;
    // An empty work folder shows that the refusal comes before even the temporary folder is made.
    EXPECT_TRUE(gState.workFolder.empty()) << c.value;
    EXPECT_TRUE(Calls().empty()) << c.value;
    ResetCompilation();
    gState.settings = kept;
  }
  EXPECT_NE(Console().find("Can't create the app: the app name (APPNAME) holds a quote or a control character."),
            std::string::npos)
      << Console();

  // Shell words without quotes are an ordinary name: one argument, escaped in config.xml.
  const std::string name = "Tom & Jerry <b>; rm -rf ~ $(id) `id`";
  // With neither quotes nor control characters the name passes. It goes to the tool as one
  // argument, and config.xml needs just the &, < and > replaced; the semicolon, $ and backquotes
  // stay as they are.
  gState.settings.APPNAME = name;
  gState.settings.STARTUPCOLOR = "white";
  gState.settings.KEEPAPPDIR = true;
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << Console();
  std::vector<Call> calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], (Call{"cordova", work(), "create", app(), "com.example.App", name}));
  std::string config = ReadText(app() + "/config.xml");
  EXPECT_NE(config.find("<name>Tom &amp; Jerry &lt;b&gt;; rm -rf ~ $(id) `id`</name>"), std::string::npos) << config;
  os::deleteFolder(gState.workFolder);
}

TEST_F(AppBuildTest, IosBuildWithDeployment) {
  CompilerSettings& s = gState.settings;
  s.ANDROID = false;
  s.IOS = true;
  s.APPNAME = "Demo";
  s.APPLETEAMID = "AB12CD34EF";
  // Chooses the longer patch script that edits the app's Info.plist files; without it the script
  // is just "true", as the next iOS test shows.
  s.FULLSCREEN = true;
  s.DEPLOY = true;
  s.KEEPAPPDIR = true;
  s.OUTPUT = "demo.ipa";
  s.ORIENTATION = "Landscape";
  // Of these steps 20, 40 and 80 are reported and 100 becomes "Uploading finished."; 25, just 5
  // above the last reported step, prints nothing.
  os::setEnv("FAKE_DEPLOY_SAY",
             "[....] Waiting for iOS device to be connected\n[ 20%] Copying\n[ 25%] Copying\n[ 40%] Copying\n"
             "[ 80%] Installing\n[100%] Installed package");
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << Console();
  const std::string a = app();
  // The deployment tool runs in the source folder and gets the full path of the finished package,
  // so it works on the copied output and not on the one in the app folder.
  const std::vector<Call> expected = {
      {"cordova", work(), "create", a, "com.example.App", "Demo"},
      {"twcreateappicons", root_ + "src", "ios", "icon", "icon.png", a},
      {"twcreateappicons", root_ + "src", "ios", "splashscreen", "start.png", a},
      {"cordova", a, "platform", "add", "ios@7.1.0"},
      {"cordova", a, "plugin", "add", "cordova-plugin-splashscreen"},
      {"cordova", a, "build", "ios", "--device", "-allowProvisioningUpdates", "--debug"},
      {"ios-deploy", root_ + "src", "--timeout", "3", "--bundle", src("demo.ipa")},
  };
  EXPECT_EQ(Calls(), expected);
  EXPECT_EQ(ReadText(src("demo.ipa")), "ipa Debug-iphoneos\n");
  EXPECT_EQ(ReadText(a + "/build.json"), BuildJsonText("AB12CD34EF"));
  std::string patch = ReadText(a + "/patchplist.sh");
  EXPECT_EQ(patch.size(), 226u);
  // Searching backwards from position 0 can match at the very start only, so this is a test for
  // the beginning of the text.
  EXPECT_EQ(patch.rfind("#!/bin/bash\n\nPLIST=platforms/ios/*/*-Info.plist\n", 0), 0u);
  struct stat info {};
  ASSERT_EQ(::stat((a + "/patchplist.sh").c_str(), &info), 0);
  // The script must be executable by its owner to be started as a program.
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  EXPECT_NE(ReadText(a + "/config.xml").find("<preference name='Orientation' value='landscape' />"),
            std::string::npos);
  std::string console = Console();
  EXPECT_NE(console.find("Building iOS app...\nApp created: demo.ipa\nDeploying app...\n"
                         "Waiting for iOS device to be connected...\nUploading in progress (20%)...\n"
                         "Uploading in progress (40%)...\nUploading in progress (80%)...\nUploading finished.\n"),
            std::string::npos)
      << console;
  os::deleteFolder(gState.workFolder);

  // The upload progress lasts for the process: a second deployment reports no steps.
  ResetCompilation();
  std::fflush(out_);
  long before = std::ftell(out_);
  // ResetCompilation() leaves the settings alone, so this is the same deployment with KEEPAPPDIR
  // still set, and its new work folder has to be deleted as well.
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0);
  console = Console().substr(std::size_t(before));
  EXPECT_EQ(console.find("Uploading"), std::string::npos) << console;
  EXPECT_NE(console.find("Waiting for iOS device to be connected...\n"), std::string::npos) << console;
  os::deleteFolder(gState.workFolder);
}

TEST_F(AppBuildTest, IosPatchWithoutFullscreenAndFailedDeployment) {
  CompilerSettings& s = gState.settings;
  s.ANDROID = false;
  s.IOS = true;
  s.APPNAME = "Demo";
  s.APPLETEAMID = "TEAM";
  s.DEPLOY = true;
  // A folder of the user's choice is not deleted after a failure, so the patch script can be read
  // although KEEPAPPDIR is off.
  s.CUSTOMAPPDIR = "build";
  // A deployment that fails without printing anything ends with 309. Once the tool also prints a
  // reason, as in the second run below, the error is 93 and the reason stands on the console.
  os::setEnv("FAKE_DEPLOY_CODE", "253");
  CompileProgram();
  EXPECT_EQ(gState.error.number, 309);
  EXPECT_EQ(ReadText(src("build/app/patchplist.sh")), "#!/bin/bash\ntrue");
  ResetCompilation();

  os::setEnv("FAKE_DEPLOY_SAY", "Error: device locked");
  CompileProgram();
  EXPECT_EQ(gState.error.number, 93);
  EXPECT_NE(Console().find("Error: java optimizer\nError: device locked\n"), std::string::npos);
}

TEST_F(AppBuildTest, CustomAppFolderIsReused) {
  gState.settings.CUSTOMAPPDIR = "appwork";
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << Console();
  ResetCompilation();
  os::deleteFile(log());
  std::fflush(out_);
  long before = std::ftell(out_);
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << Console();
  // The second run leaves out create and platform add, as the folder already holds both results,
  // but makes the icons again and builds.
  const std::vector<Call> expected = {
      {"twcreateappicons", root_ + "src", "android", "icon", "icon.png", root_ + "src/appwork/app"},
      {"cordova", root_ + "src/appwork/app", "build", "android", "--debug"},
  };
  EXPECT_EQ(Calls(), expected);
  std::string console = Console().substr(std::size_t(before));
  EXPECT_EQ(console.rfind("Starting compilation...\n0 lines processed.\n"
                          "Using '(appwork)' as custom app build directory\n"
                          "Reusing already created app structure... \n",
                          0),
            0u)
      << console;
  EXPECT_TRUE(os::isFolder(src("appwork/app/platforms/android")));
}

TEST_F(AppBuildTest, ProgressAndVerboseLines) {
  CompilerSettings& s = gState.settings;
  s.PROGRESS = true;
  s.VERBOSE = true;
  s.DEPLOY = true;
  // The carriage return checks that line ends of that kind are stripped: the expected lines below
  // end without it.
  os::setEnv("FAKE_SAY", "BUILD SUCCESSFUL\r");
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << Console();
  std::string console = Console();
  std::string progress;
  // Collects the PROGRESS lines in order and joins them with "|", so that other console output
  // between them doesn't matter. Moving on by one character is enough to get past the match just
  // found.
  for (std::size_t at = 0; (at = console.find("PROGRESS\t", at)) != std::string::npos; ++at)
    progress += console.substr(at, console.find('\n', at) - at) + "|";
  // create, platform add, build, deploy each print the line once.
  const std::string line = "PROGRESS\tCORDOVALINE\tBUILD SUCCESSFUL|";
  EXPECT_EQ(progress, "PROGRESS\tLINES\t0|" + line + "PROGRESS\tCREATINGAPP\t20|PROGRESS\tCREATINGAPP\t30|"
                          "PROGRESS\tCREATINGAPP\t40|" + line + "PROGRESS\tCREATINGAPP\t50|"
                          "PROGRESS\tCREATINGAPP\t60|" + line + "PROGRESS\tCREATINGAPP\t90|"
                          "PROGRESS\tCREATINGAPP\t100|PROGRESS\tDEPLOYINGAPP|" + line);
  // With both settings on, a tool's line appears twice: first as a progress record and directly
  // after it as plain text.
  EXPECT_NE(console.find("CORDOVALINE\tBUILD SUCCESSFUL\nBUILD SUCCESSFUL\n"), std::string::npos) << console;
  // Android deploys through Cordova itself; the two options keep it from preparing or building
  // again what was just built.
  EXPECT_EQ(Calls().back(), (Call{"cordova", app(), "run", "android", "--noprepare", "--nobuild"}));
}

// The compiler program itself, as the acceptance command line runs it.
TEST_F(AppBuildTest, CommandLineAndroidBuild) {
  const std::string home = root_ + "home/";
  // The compiler runs from inside the private home, so it takes the icon maker and the default
  // images from there and not from the real installation.
  ASSERT_TRUE(os::copyFile(std::string(TW_HOME_DIR) + "/compilers/twcompiler", home + "compilers/twcompiler"));
  ::chmod((home + "compilers/twcompiler").c_str(), 0755);
  for (const char* f : {"libraries/userlibraries", "residents", "catalogs", "subsystems"})
    ASSERT_TRUE(os::createFolderChain(home + f));
  ASSERT_TRUE(os::writeFileAtomic(src("x.tw"), "; an app\n"));
  // The installation's default images.
  ASSERT_TRUE(os::writeFileAtomic(home + "compilers/tarn.png", "icon"));
  ASSERT_TRUE(os::writeFileAtomic(home + "compilers/splashscreen.png", "splash"));

  os::ProcessOptions options;
  options.program = home + "compilers/twcompiler";
  options.workingDirectory = root_ + "src";
  options.timeoutMs = 60000;
  // Sets PATH for the started compiler, leaving out the test's own. FAKE_LOG comes from the
  // environment of this process, so the calls land in the log that Calls() reads.
  options.setEnvironment = {{"PATH", kFakes + ":/usr/bin:/bin"}};
  const std::vector<std::string> base = {"/ANDROID", "/DEBUGGER", "/PACKAGEID", "com.example.App", "/APPVERSION",
                                         "1.0",      "/JDK",      root_ + "jdk", "/OUTPUT", "app.apk"};
  // Puts the case's options between the common ones and the source file. The old log is deleted
  // first, so Calls() shows this run alone.
  auto run = [&](std::vector<std::string> extra) {
    options.arguments = base;
    options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
    options.arguments.push_back("x.tw");
    os::deleteFile(log());
    return os::runProcess(options);
  };

  os::ProcessResult r = run({});
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_EQ(ReadText(src("app.apk")), "apk debug\n");
  std::vector<Call> calls = Calls();
  ASSERT_EQ(calls.size(), 4u);
  ASSERT_EQ(calls[0].size(), 6u);
  // The compiler runs as its own process, so gState knows nothing of its work folder; the path is
  // taken from the logged create call.
  std::string appFolder = calls[0][3];
  // Without /APPNAME the app is called "TarnApp".
  EXPECT_EQ(calls[0], (Call{"cordova", os::withoutTrailingSeparator(os::pathPart(appFolder)), "create", appFolder,
                            "com.example.App", "TarnApp"}));
  EXPECT_EQ(calls[1], (Call{"twcreateappicons", root_ + "src", "android", "icon", home + "compilers/tarn.png",
                            appFolder}));
  EXPECT_EQ(calls[2], (Call{"cordova", appFolder, "platform", "add", "android@15.0.0"}));
  EXPECT_EQ(calls[3], (Call{"cordova", appFolder, "build", "android", "--debug"}));
  EXPECT_FALSE(os::pathExists(os::pathPart(appFolder))) << "the work folder stays behind";

  r = run({"/APPNAME", "Example App", "/KEEPAPPDIR"});
  ASSERT_TRUE(r.ok()) << r.output;
  // at() throws if no call was logged, which fails the test cleanly where [] on an empty list
  // would be undefined.
  appFolder = Calls().at(0).at(3);
  EXPECT_EQ(ReadText(appFolder + "/config.xml"), ReadText(kApps + "config-android.xml"));
  os::deleteFolder(os::pathPart(appFolder));

  r = run({"/APPNAME", "Tom & Jerry; rm -rf ~"});
  ASSERT_TRUE(r.ok()) << r.output;
  EXPECT_EQ(Calls().at(0).at(5), "Tom & Jerry; rm -rf ~");

  r = run({"/APPNAME", "\"; rm -rf ~; \""});
  // The refusal reaches the caller as exit code 1 with the message in the output, and no tool was
  // started.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.output.find("Can't create the app: the app name (APPNAME) holds a quote or a control character."),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
}  // namespace tw::compiler

namespace tw::compiler {
namespace {

// The real Cordova tool, where it is installed (on PATH or by npm in the source tree), for
// the one step that needs no SDK.
TEST_F(AppBuildTest, RealCordovaCreatesTheProject) {
  // The copy in the source tree comes first and so wins over an installed one; the fakes folder is
  // not on this PATH at all.
  os::setEnv("PATH", std::string(TW_SOURCE_DIR) + "/node_modules/.bin:" + oldPath_);
  if (!os::findProgram("cordova")) GTEST_SKIP() << "cordova is not installed";
  gState.settings.APPNAME = "Tom & Jerry; rm -rf ~";
  std::string folder = root_ + "work/app";
  ASSERT_TRUE(os::createFolderChain(root_ + "work"));
  ASSERT_TRUE(os::setCurrentDirectory(root_ + "work"));
  // Calls the step directly, without CompileProgram(), so the test makes the parent folder and
  // sets the current folder itself.
  ASSERT_TRUE(RunCordovaCreate(folder)) << Console();
  EXPECT_EQ(gState.error.number, 0);
  std::string config = ReadText(folder + "/config.xml");
  // Cordova's own project file uses double quotes, unlike the text of ConfigXmlText(), so this
  // shows that the real tool wrote it.
  EXPECT_NE(config.find("id=\"com.example.App\""), std::string::npos) << config;
  EXPECT_NE(config.find("<name>Tom &amp; Jerry; rm -rf ~</name>"), std::string::npos) << config;
  EXPECT_TRUE(os::isFolder(folder + "/www"));

  // A second create on the same folder fails with Cordova's own explanation.
  ASSERT_FALSE(RunCordovaCreate(folder));
  EXPECT_EQ(gState.error.number, 93);
  EXPECT_NE(Console().find("Error: java optimizer\n"), std::string::npos) << Console();
}

}  // namespace
}  // namespace tw::compiler

namespace tw::compiler {
namespace {

// The installation's icon maker, on images it can read.
class RealIconMakerTest : public AppBuildTest {
 protected:
  // The base SetUp() must come first: it makes the home and places the fake icon maker, which is
  // then overwritten under the same path.
  void SetUp() override {
    AppBuildTest::SetUp();
    std::string tool = root_ + "home/compilers/twcreateappicons";
    ASSERT_TRUE(os::copyFile(std::string(TW_HOME_DIR) + "/compilers/twcreateappicons", tool));
    ::chmod(tool.c_str(), 0755);
    CompilerSettings& s = gState.settings;
    s.ANDROID = false;
    s.IOS = true;
    s.APPNAME = "Demo";
    s.APPLETEAMID = "TEAM";
    // Real images with absolute paths, because the icon.png and start.png in the source folder
    // hold plain words that no image reader accepts.
    s.ICON = kApps + "icon.png";
    s.STARTUPIMAGE = kApps + "splash-2048.png";
  }
};

TEST_F(RealIconMakerTest, IconsAndSplashScreensLandInTheAppFolder) {
  gState.settings.KEEPAPPDIR = true;
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << Console();
  // A sample from both runs of the tool: two icons and two splash screens.
  for (const char* file : {"icon-60@3x.png", "icon-1024.png", "splash~iphone.png", "splash-Landscape-736h.png"})
    EXPECT_TRUE(os::isRegularFile(app() + "/" + file)) << file;
  os::deleteFolder(gState.workFolder);
}

TEST_F(RealIconMakerTest, ImagesItRefuseFailTheBuild) {
  struct Case {
    const char* name;
    TextSetting CompilerSettings::*setting;
    std::string value;
  };
  // The second case gives the existing icon as start image. It can be read but has the wrong size,
  // so the icons succeed and the splash screens fail.
  const Case cases[] = {
      {"missing icon", &CompilerSettings::ICON, "missing.png"},
      {"splash screen not 2048 pixels square", &CompilerSettings::STARTUPIMAGE, kApps + "icon.png"},
  };
  for (const Case& c : cases) {
    CompilerSettings kept = gState.settings;
    gState.settings.*c.setting = c.value;
    os::deleteFile(log());
    CompileProgram();
    // The icon maker explains its refusal, which gives the general error 93 with its text on the
    // console.
    EXPECT_EQ(gState.error.number, 93) << c.name;
    EXPECT_NE(Console().find("Error: java optimizer\n"), std::string::npos) << c.name;
    // The project goes no further than its splash screens.
    for (const Call& call : Calls()) EXPECT_NE(call[2], "build") << c.name;
    ResetCompilation();
    gState.settings = kept;
  }
}

TEST_F(AppBuildTest, RebuildAppFolderOnlyBuilds) {
  gState.settings.CUSTOMAPPDIR = "previous";
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << Console();
  ResetCompilation();
  os::deleteFile(log());
  // The first build's package has to go, or reading it at the end would not prove that the second
  // build made one.
  os::deleteFile(src("app.apk"));
  // The two settings are used one at a time: CUSTOMAPPDIR fills the folder in the first run,
  // REBUILDAPPDIR names the same folder in the second.
  gState.settings.CUSTOMAPPDIR.reset();
  gState.settings.REBUILDAPPDIR = "previous";
  CompileProgram();
  ASSERT_EQ(gState.error.number, 0) << Console();
  // Unlike a reused CUSTOMAPPDIR, this skips the icon maker too and leaves the build as the single
  // call.
  EXPECT_EQ(Calls(), (std::vector<Call>{{"cordova", root_ + "src/previous/app", "build", "android", "--debug"}}));
  EXPECT_EQ(ReadText(src("app.apk")), "apk debug\n");
}

}  // namespace
}  // namespace tw::compiler

namespace tw::compiler {
namespace {

// What the app steps read of a run to pick their message.
TEST(ToolRunTest, StartedAndPrinted) {
  struct Case {
    const char* name;
    ToolCommand command;
    bool started, printed;
  };
  // "printed" is about the tool's own output, and an unfinished line counts as well. A tool
  // stopped at its limit is treated as having printed although sleep writes nothing, so it is not
  // taken for a silent failure.
  const Case cases[] = {
      {"missing", {"/no/such/tool", {}}, false, false},
      {"silent failure", {"/bin/sh", {"-c", "exit 3"}}, true, false},
      {"explained failure", {"/bin/sh", {"-c", "echo broken; exit 1"}}, true, true},
      {"partial line only", {"/bin/sh", {"-c", "printf x; exit 1"}}, true, true},
      {"stopped at its limit", {"/bin/sh", {"-c", "sleep 30"}, "", "", 200}, true, true},
  };
  for (const Case& c : cases) {
    std::string output;
    ToolRun run;
    EXPECT_FALSE(RunToolProcess(c.command, &output, {}, &run)) << c.name;
    EXPECT_EQ(run.started, c.started) << c.name;
    EXPECT_EQ(run.printed, c.printed) << c.name;
    // The output holds some text even for a missing or silent tool, so it can't tell these cases
    // apart; that is what "started" and "printed" are for.
    EXPECT_FALSE(output.empty()) << c.name;
  }
}

}  // namespace
}  // namespace tw::compiler

namespace tw::compiler {
namespace {

// The first failing check sets its error, before anything is compiled or run.
TEST_F(AppBuildTest, AppChecksInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void(CompilerSettings&)> change;
    int error;
  };
  // Where two things are missing, the number shows which check comes first: without version and
  // JDK it is 347, the version's error, and not 350. On iOS the team id is required instead, and a
  // build with neither version nor JDK succeeds.
  const Case cases[] = {
      {"no package id", [](CompilerSettings& s) { s.PACKAGEID.reset(); }, 341},
      {"empty package id", [](CompilerSettings& s) { s.PACKAGEID = ""; }, 341},
      {"package id with a digit first", [](CompilerSettings& s) { s.PACKAGEID = "1abc"; }, 342},
      {"package id with a dot first", [](CompilerSettings& s) { s.PACKAGEID = ".com.x"; }, 342},
      {"package id with an underscore", [](CompilerSettings& s) { s.PACKAGEID = "com.my_app"; }, 342},
      {"package id with a quote", [](CompilerSettings& s) { s.PACKAGEID = "com.x'"; }, 342},
      {"no version", [](CompilerSettings& s) { s.APPVERSION.reset(); }, 347},
      {"no version and no JDK", [](CompilerSettings& s) { s.APPVERSION.reset(), s.JDK.reset(); }, 347},
      {"release without version code", [](CompilerSettings& s) { s.DEBUGGER = false; }, 348},
      {"no JDK", [](CompilerSettings& s) { s.JDK.reset(); }, 350},
      {"iOS without team id", [](CompilerSettings& s) { s.ANDROID = false, s.IOS = true; }, 349},
      {"iOS needs no version or JDK",
       [](CompilerSettings& s) {
         s.ANDROID = false, s.IOS = true, s.APPLETEAMID = "T";
         s.APPVERSION.reset(), s.JDK.reset();
       },
       0},
      {"debug build needs no version code", [](CompilerSettings&) {}, 0},
  };
  for (const Case& c : cases) {
    // The changes are made on the live settings, so the copy brings back the valid set for the
    // next case.
    CompilerSettings kept = gState.settings;
    c.change(gState.settings);
    os::deleteFile(log());
    CompileProgram();
    EXPECT_EQ(gState.error.number, c.error) << c.name;
    // Works in both directions: a failed check must leave no call at all, and a build without
    // error must have made some.
    EXPECT_EQ(Calls().empty(), c.error != 0) << c.name;
    ResetCompilation();
    gState.settings = kept;
  }
}

}  // namespace
}  // namespace tw::compiler
