// The staged compiler run as a new user would run it: argument vector in, output and exit
// code out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/process.h"

namespace {

const std::string kCompiler = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
const std::string kHint = "'twcompiler /?' for quick help.\n";

struct RunResult {
  int exitCode;
  std::string output;
};

// Runs a program in the given folder and returns its exit code and output. A run that does not end
// by itself within 30 seconds fails the status check, with the reason in the message; the result
// is still returned, so the caller's comparisons run too.
RunResult RunCompiler(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& folder) {
  tw::os::ProcessOptions options;
  options.program = program;
  options.arguments = arguments;
  options.workingDirectory = folder;
  options.timeoutMs = 30000;
  tw::os::ProcessResult r = tw::os::runProcess(options);
  EXPECT_EQ(r.status, tw::os::ProcessStatus::Exited) << r.error;
  return {r.exitCode, r.output};
}

// The compiler with its standard output on a terminal, where console messages show.
RunResult RunOnTerminal(const std::vector<std::string>& arguments, const std::string& folder) {
  int master = -1, slave = -1;
  termios raw{};
  cfmakeraw(&raw);
  raw.c_oflag &= ~OPOST;  // keep "\n" as written
  // The settings are passed at creation so that they are in force before the child writes its
  // first byte. With output processing on, a "\n" could reach the master as "\r\n" and the
  // expected texts would not match.
  if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) return {-1, "openpty failed"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Output and errors both go to the terminal and so arrive in one stream, in the order written.
  // Standard input is not redirected; the child has the test's own.
  posix_spawn_file_actions_adddup2(&actions, slave, 1);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // The list holds pointers into kCompiler and arguments, which both outlive the spawn call. It
  // starts with the program path and must end with a null pointer. The casts are needed because
  // posix_spawn takes char* pointers, though it does not change the text.
  std::vector<char*> argv{const_cast<char*>(kCompiler.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, kCompiler.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(slave);
  if (spawned != 0) {
    ::close(master);
    return {-1, "spawn failed"};
  }
  std::string output;
  char buffer[4096];
  // Reads until the child is gone. That end is seen only because the slave was closed in this
  // process above: with a copy still open here, read would give no EIO and the loop would wait out
  // the poll limit.
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // The 30 seconds limit each wait for output, not the whole run. A timeout or an error ends the
    // loop with the text so far.
    if (::poll(&p, 1, 30000) <= 0) break;
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    output.append(buffer, std::size_t(n));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Owns a temporary folder for the length of a test: it is made on construction and deleted by the
// destructor, even when an ASSERT leaves the test early.
class TempFolder {
 public:
  TempFolder() { EXPECT_TRUE(tw::os::makeTempFolder("tw-compiler-", path_)); }
  ~TempFolder() { tw::os::deleteFolder(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// One command line and what it must give. The name also becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string output;  // the whole output (standard output is no terminal: no console messages)
  int exitCode;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its reports
// instead of the raw bytes of the struct.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class ArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentTest, OutputAndExitCode) {
  const ArgumentCase& c = GetParam();
  TempFolder folder;
  // This is the only file in the folder. Cases that name missing.tw use its absence as a marker:
  // the not-found error shows that the switches were accepted.
  ASSERT_TRUE(tw::os::writeFileAtomic(folder / "ok.tw", "Debug 1\n"));
  RunResult r = RunCompiler(kCompiler, c.arguments, folder.path());
  EXPECT_EQ(r.output, c.output);
  EXPECT_EQ(r.exitCode, c.exitCode);
}

const std::string kVersion = "Tarnwick 4.00 (Linux - x64)\n";
const std::string kNotFound = "Error: File not found (missing.tw).\n";

// Where a case combines switches, the output shows which check comes first. An unknown switch
// after /version is reported before the version line. The Android cases add one setting at a time:
// with a package ID the version string is asked for next, with "-av 1.0" the version code, and
// adding -d skips that and stops at the JDK. QV_Compiler_Unicode is accepted as a constant
// although qv_compiler_os is refused as built in. Version output ends with code 1, a plain compile
// with 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentTest,
    ::testing::Values(
        ArgumentCase{"NoArgument", {}, kVersion + "A filename need to be specified.\n" + kHint, 1},
        ArgumentCase{"OnlyFlags", {"/DEBUGGER"}, "A filename need to be specified.\n" + kHint, 1},
        ArgumentCase{"Version", {"/VERSION", "ok.tw"}, kVersion, 1},
        ArgumentCase{"VersionShort", {"-v"}, kVersion, 1},
        // Short forms are exact; slash forms ignore case; -da and -s ignore case too.
        ArgumentCase{"UnknownShortForm", {"-O", "x.tw"}, "Unknown switch: -O\n", 1},
        ArgumentCase{"UnknownLongForm", {"--OUTPUT", "x.tw"}, "Unknown switch: --OUTPUT\n", 1},
        ArgumentCase{"UnknownAfterVersion", {"/version", "/nothing"}, "Unknown switch: /nothing\n" + kVersion, 1},
        ArgumentCase{"SlashFormAnyCase", {"/output", "o.html", "missing.tw"}, kNotFound, 1},
        ArgumentCase{"DpiAwareAnyCase", {"-DA", "--DPIAWARE", "missing.tw"}, kNotFound, 1},
        ArgumentCase{"LastFileWins", {"ok.tw", "missing.tw"}, kNotFound, 1},
        ArgumentCase{"SwitchArgumentTakenAsItStands", {"/OUTPUT", "-q", "missing.tw"}, kNotFound, 1},
        ArgumentCase{"OutputAsLastArgument", {"missing.tw", "/OUTPUT"}, kNotFound, 1},
        ArgumentCase{"AbsolutePathIsAFile", {"/no/such/folder/missing.tw"},
                     "Error: File not found (/no/such/folder/missing.tw).\n", 1},
        // The checks after the loop, in their order.
        ArgumentCase{"TestFileWithoutName", {"/CREATETESTFILE"},
                     "A filename need to be specified after /CREATETESTFILE.\n" + kHint, 1},
        ArgumentCase{"AndroidWithoutOutput", {"/ANDROID", "ok.tw"},
                     "Output filename need to be specified when creating an Android package.\n" + kHint, 1},
        ArgumentCase{"IosWithoutOutput", {"--ios", "x.tw"},
                     "Output filename need to be specified when creating an iOS package.\n" + kHint, 1},
        ArgumentCase{"BadOrientation", {"-a", "-o", "a.apk", "-w", "sideways", "ok.tw"},
                     "Invalid orientation (should be 'any', 'portrait' or 'landscape').\n" + kHint, 1},
        ArgumentCase{"OrientationAnyCase", {"-a", "-o", "a.apk", "-w", "Portrait", "missing.tw"}, kNotFound, 1},
        ArgumentCase{"OrientationIgnoredForWeb", {"-w", "sideways", "missing.tw"}, kNotFound, 1},
        ArgumentCase{"DeployWithoutApp", {"/DEPLOY", "ok.tw"},
                     "App deployment is only supported for Android or iOS apps.\n" + kHint, 1},
        ArgumentCase{"AndroidDeployNeedsDebugger", {"/ANDROID", "/OUTPUT", "a.apk", "/DEPLOY", "ok.tw"},
                     "Android app deployment is only supported in debug mode.\n" + kHint, 1},
        ArgumentCase{"IosDeployWithoutDebugger", {"-i", "-o", "a.ipa", "-p", "missing.tw"}, kNotFound, 1},
        // /CONSTANT takes the next argument whatever it looks like.
        ArgumentCase{"ConstantTakesASwitch", {"/CONSTANT", "/DEBUGGER", "ok.tw"},
                     "Error in constant definition: /DEBUGGER.\n", 1},
        ArgumentCase{"ConstantWithoutName", {"/CONSTANT", "=5", "ok.tw"},
                     "A constant name must be specified after /CONSTANT.\n", 1},
        ArgumentCase{"ConstantBuiltIn", {"-t", "qv_compiler_os=1", "ok.tw"},
                     "Can't define a value for a built-in constant: qv_compiler_os\n", 1},
        ArgumentCase{"ConstantLast", {"ok.tw", "--constant"}, "Error in constant definition: no value specified.\n", 1},
        ArgumentCase{"ConstantAccepted", {"-t", "QV_Compiler_Unicode=1", "-t", "DEBUG=", "ok.tw"}, "", 0},
        // App settings are checked before the source is compiled.
        ArgumentCase{"PackageIdMissing", {"-a", "-o", "a.apk", "ok.tw"},
                     "Error: A PackageID needs to be specified when creating an app.\n", 1},
        ArgumentCase{"PackageIdDigit", {"-a", "-o", "a.apk", "-pi", "1abc", "ok.tw"},
                     "Error: Incorrect PackageID format. Should be like 'com.yourcompany.appname'.\n", 1},
        ArgumentCase{"PackageIdCharacter", {"-a", "-o", "a.apk", "-pi", "com.ex_ample", "ok.tw"},
                     "Error: Incorrect PackageID format. Should be like 'com.yourcompany.appname'.\n", 1},
        ArgumentCase{"AndroidVersion", {"-a", "-o", "a.apk", "-pi", "com.example.App", "ok.tw"},
                     "Error: A version string needs to be specified when creating an Android app (for "
                     "example: 2.0.1).\n", 1},
        ArgumentCase{"AndroidVersionCode", {"-a", "-o", "a.apk", "-pi", "com.example.App", "-av", "1.0", "ok.tw"},
                     "Error: A version code needs to be specified when creating an Android App Bundle (for "
                     "example: 10).\n", 1},
        ArgumentCase{"AndroidDebugNeedsNoVersionCode",
                     {"-a", "-d", "-o", "a.apk", "-pi", "com.example.App", "-av", "1.0", "ok.tw"},
                     "Error: A JDK has to be specified when creating an Android package.\n", 1},
        ArgumentCase{"IosTeam", {"-i", "-o", "a.ipa", "-pi", "com.example.App", "ok.tw"},
                     "Error: An AppleTeamID certificate needs to be specified when creating an iOS app.\n", 1},
        ArgumentCase{"MissingSubsystem", {"/SUBSYSTEM", "nothere", "ok.tw"},
                     "Error: Can't load the 'nothere' subsystem.\n", 1},
        ArgumentCase{"Compiles", {"ok.tw"}, "", 0},
        ArgumentCase{"ChecksOnly", {"/CHECK", "/OPTIMIZEJS", "ok.tw"}, "", 0},
        // With /STANDBY the banner is silent and the STARTING line comes first.
        ArgumentCase{"Standby", {"/STANDBY"}, "STARTING\t4.00\tTarnwick 4.00 (Linux - x64)\nREADY\n", 0},
        ArgumentCase{"StandbyMissingSubsystem", {"-sb", "-S", "nothere"},
                     "STARTING\t4.00\tTarnwick 4.00 (Linux - x64)\nERROR\tSUBSYSTEM\tnothere\n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UsageTest, MatchesTheGoldenText) {
  std::string golden;
  ASSERT_TRUE(tw::os::readFile(std::string(TW_TESTDATA_DIR) + "/compiler/usage/usage.txt", golden));
  TempFolder folder;
  // ok.tw is not created here, so getting the help text alone shows that help is given without
  // reading the source. All three forms must match the golden file byte for byte.
  for (const char* form : {"/?", "-h", "--help"}) {
    RunResult r = RunCompiler(kCompiler, {form, "ok.tw"}, folder.path());
    EXPECT_EQ(r.output, golden) << form;
    EXPECT_EQ(r.exitCode, 1) << form;
  }
}

TEST(TerminalTest, ConsoleMessagesShowOnATerminalOnly) {
  TempFolder folder;
  ASSERT_TRUE(tw::os::writeFileAtomic(folder / "ok.tw", ""));
  const std::string banner =
      "\n******************************************\nTarnwick 4.00 (Linux - x64)\n"
      "******************************************\n\n";
  RunResult r = RunOnTerminal({"ok.tw"}, folder.path());
  EXPECT_EQ(r.output, banner +
                          "Compiling 'ok.tw'\nLoading libraries...\nStarting compilation...\n"
                          "0 lines processed.\nNo resource directory specified.\n");
  EXPECT_EQ(r.exitCode, 0);

  r = RunOnTerminal({"/QUIET", "missing.tw"}, folder.path());
  EXPECT_EQ(r.output, kNotFound);  // errors are never silenced
  EXPECT_EQ(r.exitCode, 1);

  // Standby leaves out the banner even on a terminal: its own lines are the whole output, with
  // fields split by tabs.
  r = RunOnTerminal({"--standby"}, folder.path());
  EXPECT_EQ(r.output, "STARTING\t4.00\tTarnwick 4.00 (Linux - x64)\nREADY\n");
}

// A private installation: the compiler finds its home from its own path.
class InstallationTest : public ::testing::Test {
 protected:
  // Builds a home that holds just the named folders, empty, besides the compiler, so a test breaks
  // an installation by leaving a folder out. It must run before Compile. A failed ASSERT in here
  // returns from Install only.
  void Install(const std::vector<std::string>& folders) {
    for (const std::string& f : folders) ASSERT_TRUE(tw::os::createFolderChain(home_ / f));
    ASSERT_TRUE(tw::os::createFolderChain(home_ / "compilers"));
    // A copy is needed, since kCompiler started from its own place would find the staged home
    // instead of this one. The mode is set afterwards so that the copy can be executed.
    ASSERT_TRUE(tw::os::copyFile(kCompiler, compiler()));
    ::chmod(compiler().c_str(), 0755);
  }
  std::string compiler() const { return home_ / "compilers/twcompiler"; }
  RunResult Compile(const std::vector<std::string>& arguments) {
    return RunCompiler(compiler(), arguments, work_.path());
  }

  TempFolder home_;
  TempFolder work_;
};

TEST_F(InstallationTest, MissingLibrariesFolder) {
  Install({"residents"});
  RunResult r = Compile({"missing.tw"});
  // The source is read before the libraries; its error comes first.
  EXPECT_EQ(r.output, kNotFound);
  // An empty but existing source gets past the read, and the missing libraries folder becomes the
  // first failure.
  ASSERT_TRUE(tw::os::writeFileAtomic(work_ / "ok.tw", ""));
  r = Compile({"ok.tw"});
  EXPECT_EQ(r.output, "Error: Can't load built-in libraries, please re-install Tarnwick.\n");
  EXPECT_EQ(r.exitCode, 1);
}

TEST_F(InstallationTest, MissingResidentsFolder) {
  Install({"libraries/userlibraries"});
  RunResult r = Compile({"missing.tw"});
  // Residents come before the source: missing.tw is not reported here, though it is when only the
  // libraries are missing. The order is residents, source, libraries.
  EXPECT_EQ(r.output, "Error: Can't load any residents.\n");
  EXPECT_EQ(r.exitCode, 1);
  // Standby meets the same failure after its STARTING line and reports it as a tab-separated ERROR
  // line, again with code 1.
  r = Compile({"/STANDBY"});
  EXPECT_EQ(r.output, "STARTING\t4.00\tTarnwick 4.00 (Linux - x64)\nERROR\tCan't load any residents.\n");
  EXPECT_EQ(r.exitCode, 1);
}

TEST_F(InstallationTest, CompleteInstallationCompiles) {
  Install({"residents", "libraries/userlibraries"});
  // A compilation ends with the post-processor run; this one accepts every file.
  ASSERT_TRUE(tw::os::writeFileAtomic(home_ / "compilers/twpostprocessor", "#!/bin/sh\nexit 0\n"));
  ::chmod((home_ / "compilers/twpostprocessor").c_str(), 0755);
  ASSERT_TRUE(tw::os::writeFileAtomic(work_ / "ok.tw", ""));
  RunResult r = Compile({"ok.tw"});
  // Empty residents and libraries folders are enough: it is a missing folder that stops the
  // compiler, not one without files.
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(InstallationTest, LanguageCatalogReplacesMessages) {
  Install({"residents", "libraries/userlibraries", "catalogs"});
  // Without the catalog: the built-in English text.
  RunResult r = Compile({"/LANGUAGE", "Deutsch", "missing.tw"});
  EXPECT_EQ(r.output, kNotFound);

  ASSERT_TRUE(tw::os::createFolderChain(home_ / "catalogs/Deutsch"));
  ASSERT_TRUE(tw::os::writeFileAtomic(home_ / "catalogs/Deutsch/compiler.catalog",
                                      "[LanguageInfo]\nLanguage = Deutsch\nApplication = QV_Compiler\n"
                                      "[ErrorCodes]\n91 = Datei nicht gefunden (%s).\n"));
  // The command is the same as before, so the catalog alone makes the difference. Entry 91
  // replaces the message text, while the "Error: " prefix stays.
  r = Compile({"/LANGUAGE", "Deutsch", "missing.tw"});
  EXPECT_EQ(r.output, "Error: Datei nicht gefunden (missing.tw).\n");
  EXPECT_EQ(r.exitCode, 1);

  // As the last argument /LANGUAGE names no language: English stays.
  r = Compile({"missing.tw", "-g"});
  // The Deutsch catalog is still in place, so this also shows that it is not used unless its
  // language is asked for.
  EXPECT_EQ(r.output, kNotFound);
}

}  // namespace
