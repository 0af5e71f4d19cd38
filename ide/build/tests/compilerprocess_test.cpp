// The compiler process against the staged compiler in build/home, and scripted fakes only for
// compilers that hang or die. Waits are shortened; no test looks at a clock.
#include "compilerprocess.h"

#include "catalog.h"
#include "compiletarget.h"
#include "os/files.h"
#include "recording.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tw::ide {
namespace {

using fakes::RecordingHost;
using fakes::RecordingOutput;

// The session expects its installation folder to end in a slash.
const QString kHome = QString(TW_HOME_DIR) + "/";
const std::string kRealCompiler = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
constexpr int kGuardMs = 60000;  // a hang guard for the real compiler, not a timing check

// Fetches the text from the catalog at run time, so the expectations follow its wording instead of
// repeating it.
QString C(const char* key) { return Language("Compiler", key); }

// Each test has its own session, recording host and temporary folder. The staged compiler is used
// until a test puts another installation folder into the session, which has to happen before
// StartCompiler.
class Session : public testing::Test {
 protected:
  void SetUp() override {
    s.host = &host;
    s.installationFolder = kHome;
    s.waits.startMs = kGuardMs;
  }
  void TearDown() override { s.StopCompiler(); }

  // An installation whose compiler is a script; the real compiler stays reachable.
  QString FakeInstallation(const std::string& script) {
    // Writes the script under the name and folder where the session looks for its compiler, and
    // returns the folder with the closing slash. A second call in one test replaces the script.
    // The caller still has to hand the folder to the session.
    const std::string compilers = dir / "home/compilers";
    os::createFolderChain(compilers);
    const std::string path = compilers + "/twcompiler";
    // The two variables go before the script's own text, so it can start the real compiler through
    // REAL and keep notes in LOG. The single quotes keep the shell from splitting or expanding the
    // paths.
    test::writeBytes(path, "#!/bin/sh\nREAL='" + kRealCompiler + "'\nLOG='" + (dir / "log") + "'\n" + script);
    ::chmod(path.c_str(), 0755);
    return QString::fromStdString(dir / "home/");
  }

  test::TempFolder dir;
  RecordingHost host;
  CompilerSession s;
};

TEST_F(Session, RealCompilerStartsAnswersAndStops) {
  s.StartCompiler(s.DefaultCompiler);
  // StartCompiler returns once the greeting with the version has come, while the compiler is still
  // loading. WaitCompilerReady sees the start through to its end and clears this flag.
  ASSERT_TRUE(s.CompilerStarting);
  EXPECT_EQ(s.DefaultCompiler.VersionNumber, 400);
  EXPECT_TRUE(s.DefaultCompiler.VersionText.startsWith("Tarnwick 4.00 (")) << s.DefaultCompiler.VersionText.toStdString();
  EXPECT_EQ(s.CurrentCompiler, &s.DefaultCompiler);
  ASSERT_TRUE(s.WaitCompilerReady(false));
  EXPECT_FALSE(s.CompilerStarting);
  EXPECT_EQ(host.calls, QStringList{"ready refresh"});

  // A bounded list query comes back whole: the count line matches the items.
  QStringList lines;
  // The raw query returns the count line and the closing line as well, so at least three lines
  // mean at least one item. queryList below strips both, which the comparison with the middle part
  // checks.
  ASSERT_TRUE(s.CompilerProcess.query("FUNCTIONLIST", kGuardMs,
                                      [](const QString& l) { return l == "OUTPUT\tCOMPLETE"; }, lines));
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines.front().toInt(), lines.size() - 2);
  QStringList items;
  ASSERT_TRUE(s.CompilerProcess.queryList("FUNCTIONLIST", kGuardMs, items));
  EXPECT_EQ(items, lines.mid(1, lines.size() - 2));
  // One exchange at a time: a query while a compile holds the link answers nothing.
  ASSERT_TRUE(s.CompilerProcess.beginExchange());
  EXPECT_FALSE(s.CompilerProcess.queryList("FUNCTIONLIST", kGuardMs, items));
  EXPECT_TRUE(items.size() > 0);  // untouched
  s.CompilerProcess.endExchange();
  EXPECT_TRUE(s.CompilerProcess.running());

  s.StopCompiler();
  // An exit code of 0 shows that the compiler ended by itself when told to and was not killed.
  EXPECT_EQ(s.LastExitCode, 0);
  EXPECT_FALSE(s.CompilerReady);
  EXPECT_FALSE(s.CompilerProcess.exists());
}

TEST_F(Session, MissingSubsystem) {
  s.CurrentSubsystem = "nosuch";
  s.StartCompiler(s.DefaultCompiler);
  EXPECT_FALSE(s.WaitCompilerReady(false));
  EXPECT_FALSE(s.CompilerProcess.exists());
  // The window is closed before the box appears. The error text is the catalog's message followed
  // by the name of the subsystem.
  EXPECT_EQ(host.calls, (QStringList{"close window", "box Tarnwick - Compiler Error [" + C("SubSystemError") + ": nosuch] 16"}));
}

TEST_F(Session, BrokenLibraryIsACompilerError) {
  const std::string home = dir / "home";
  ASSERT_TRUE(test::copyInstallation(home));
  const std::string library = home + "/libraries/Math";
  const std::string bytes = test::readBytes(library);
  // Cutting the library in half keeps the file in place but makes it impossible to load. This is
  // done in a copy, because the other tests share the staged installation.
  test::writeBytes(library, bytes.substr(0, bytes.size() / 2));
  s.installationFolder = QString::fromStdString(home + "/");
  s.StartCompiler(s.DefaultCompiler);
  EXPECT_FALSE(s.WaitCompilerReady(false));
  // An ASSERT, because the lines below index into the calls. The error is logged first, then the
  // window closes, then the box appears. Only the beginning of the message is compared, which
  // leaves the rest of it open.
  ASSERT_EQ(host.calls.size(), 4) << host.calls.join("\n").toStdString();
  EXPECT_EQ(host.calls[0], "log [COMPILER] Compiler error!");
  EXPECT_TRUE(host.calls[1].startsWith("log [COMPILER] Can't load the following library: ")) << host.calls[1].toStdString();
  EXPECT_EQ(host.calls[2], "close window");
  EXPECT_TRUE(host.calls[3].startsWith("box Tarnwick - Compiler Error [Can't load the following library: "));
}

TEST_F(Session, WrongProgramIsAResponseError) {
  const std::string home = dir / "home";
  ASSERT_TRUE(os::createFolderChain(home + "/compilers"));
  // Some other program under the compiler's name. It does not greet as the compiler does, so
  // StartCompiler itself reports the error and drops the process. The wait afterwards adds no
  // second message.
  ASSERT_TRUE(os::copyFile(std::string(TW_HOME_DIR) + "/swapword", home + "/compilers/twcompiler"));
  ::chmod((home + "/compilers/twcompiler").c_str(), 0755);
  s.installationFolder = QString::fromStdString(home + "/");
  const QString box = "box Tarnwick [" + LanguagePattern("Compiler", "ResponseError", "%product%", "Tarnwick") + "] 16";
  s.StartCompiler(s.DefaultCompiler);
  EXPECT_FALSE(s.CompilerProcess.exists());
  EXPECT_FALSE(s.WaitCompilerReady(false));
  EXPECT_EQ(host.calls, QStringList{box});

  host.calls.clear();
  // In build mode the same failure is printed and ends the program with code 1, since a box would
  // need somebody to close it.
  host.build = true;
  s.StartCompiler(s.DefaultCompiler);
  EXPECT_EQ(host.calls, (QStringList{"print " + LanguagePattern("Compiler", "ResponseError", "%product%", "Tarnwick"),
                                     "exit 1"}));
}

TEST_F(Session, SilenceIsEndedAtTheDeadline) {
  s.waits.startMs = 200;
  // Before STARTING: a wrong response.
  s.installationFolder = FakeInstallation("exec sleep 30\n");
  s.StartCompiler(s.DefaultCompiler);
  EXPECT_FALSE(s.CompilerProcess.exists());
  EXPECT_FALSE(s.WaitCompilerReady(false));
  ASSERT_EQ(host.calls.size(), 1);
  EXPECT_TRUE(host.calls[0].startsWith("box Tarnwick ["));
  EXPECT_GT(host.steps, 0);  // the wait dispatched events

  // After STARTING: killed, nothing shown, not ready.
  host.calls.clear();
  // This fake greets and then never says READY. The version is taken from the greeting, so it is
  // known although the start fails.
  s.installationFolder = FakeInstallation("printf 'STARTING\\t4.20\\tTarnwick 4.20 (Linux - x64)\\n'\nexec sleep 30\n");
  s.StartCompiler(s.DefaultCompiler);
  EXPECT_TRUE(s.CompilerStarting);
  EXPECT_EQ(s.DefaultCompiler.VersionNumber, 420);
  EXPECT_FALSE(s.WaitCompilerReady(false));
  EXPECT_FALSE(s.CompilerProcess.exists());
  EXPECT_FALSE(s.CompilerStarting);
  EXPECT_TRUE(host.calls.isEmpty());
}

// A fake that greets like the compiler, runs `onCompile` at the first COMPILE, and on its
// next start is the real compiler.
std::string FakeThatFailsOnce(const std::string& onCompile) {
  // The marker file tells the two starts apart. The first finds none, creates it and plays the
  // fake; the next finds it and becomes the real compiler with the same arguments. Each line
  // received goes to the log. END is met with a long sleep, so this fake goes away only by force.
  return "if [ -e \"$LOG.started\" ]; then exec \"$REAL\" \"$@\"; fi\n"
         ": > \"$LOG.started\"\n"
         "printf 'STARTING\\t4.00\\tTarnwick 4.00 (Linux - x64) fake\\nREADY\\n'\n"
         "while IFS= read -r l; do printf '%s\\n' \"$l\" >> \"$LOG\"\n"
         "  case \"$l\" in COMPILE*) " + onCompile + " ;; END) sleep 30 ;; esac\n"
         "done\n";
}

// The text in why is for the reader of the table. The command in onCompile runs inside the
// script's loop, so an exit or a kill there ends the whole fake.
struct CrashCase {
  const char* why;
  std::string onCompile;
};

class CrashTest : public Session, public testing::WithParamInterface<CrashCase> {};

TEST_P(CrashTest, CrashIsReportedAndTheCompilerRestarted) {
  // Shortened for the case that neither dies nor obeys END. The session waits this long before it
  // ends the process by force.
  s.waits.abortMs = 300;
  s.installationFolder = FakeInstallation(FakeThatFailsOnce(GetParam().onCompile));
  s.StartCompiler(s.DefaultCompiler);
  ASSERT_TRUE(s.WaitCompilerReady(true));
  // Set by hand in place of the code that starts a compile. ReadCompilerResult has to clear it on
  // the way out, even after a crash.
  s.CompilerBusy = true;
  ASSERT_TRUE(s.Send("SOURCE\t/x.tw"));
  ASSERT_TRUE(s.Send("COMPILE\tPROGRESS\tWARNINGS"));
  CompileTarget target;
  RecordingOutput out;
  EXPECT_EQ(s.ReadCompilerResult(target, out), 0);
  // The order matters: the crash is reported, the menu items go off, the new compiler reports
  // ready, and only then do the items come back.
  EXPECT_EQ(host.calls, (QStringList{"box Tarnwick [" + C("CompilerCrash") + "] 16", "items off", "ready refresh", "items on"}));
  EXPECT_EQ(out.calls.front(), "hide window");
  EXPECT_EQ(out.calls.mid(out.calls.size() - 2), (QStringList{"close window", "focus editor"}));
  EXPECT_FALSE(s.CompilerBusy);
  EXPECT_TRUE(s.CompilerReady);
  // The new compiler is the real one and answers.
  EXPECT_EQ(s.DefaultCompiler.VersionText, "Tarnwick 4.00 (Linux - x64)");
  QStringList items;
  EXPECT_TRUE(s.CompilerProcess.queryList("STRUCTURELIST", kGuardMs, items));
}

// The cases are a line cut off in the middle, a death without a word, and a whole line that means
// nothing. Tests are named by their index because googletest allows no spaces or commas in names.
INSTANTIATE_TEST_SUITE_P(Table, CrashTest,
                         testing::Values(CrashCase{"a partial line, then the end", "printf 'PROGRESS\\tLI'; exit 3"},
                                         CrashCase{"a signal", "kill -9 $$"},
                                         CrashCase{"a line that ends nothing", "printf 'SUCCES\\n'"}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(Session, AbortEndsAHangingCompile) {
  s.waits.abortMs = 300;
  // The colon is the shell's empty command, so the fake logs COMPILE and then answers nothing.
  s.installationFolder = FakeInstallation(FakeThatFailsOnce(":"));
  s.StartCompiler(s.DefaultCompiler);
  ASSERT_TRUE(s.WaitCompilerReady(true));
  ASSERT_TRUE(s.Send("COMPILE\tPROGRESS\tWARNINGS"));
  // The Abort button is pressed while the reader waits.
  host.steps = 0;
  host.onStep = [this] {
    if (host.steps == 3) s.CompileAbortRequested = true;
  };
  CompileTarget target;
  RecordingOutput out;
  EXPECT_EQ(s.ReadCompilerResult(target, out), 0);
  EXPECT_EQ(out.calls, (QStringList{"status " + C("Aborting"), "list " + C("Aborting"), "close window", "focus editor"}));
  // Compared with a crash there is no box, since the user asked for the end. The restart runs
  // through the same steps.
  EXPECT_EQ(host.calls, (QStringList{"items off", "ready refresh", "items on"}));
  // END is sent before force is used, which gives a compiler that still listens the chance to
  // leave by itself. The restarted compiler does not write to this log.
  EXPECT_EQ(test::readBytes(dir / "log"), "COMPILE\tPROGRESS\tWARNINGS\nEND\n");
  EXPECT_TRUE(s.CompilerReady);
}

TEST_F(Session, WritingToAnEndedCompilerFails) {
  s.installationFolder = FakeInstallation("printf 'STARTING\\t4.00\\tTarnwick 4.00 (Linux - x64)\\nREADY\\n'\n");
  s.StartCompiler(s.DefaultCompiler);
  ASSERT_TRUE(s.WaitCompilerReady(true));
  // Waits for the real end of the process. Without this the write could still land in the pipe of
  // a script about to exit, and Send would succeed.
  ASSERT_TRUE(s.CompilerProcess.waitExit(kGuardMs));
  EXPECT_FALSE(s.Send("COMPILE"));
}

TEST(StartArguments, Table) {
  struct Case {
    QString subsystems, jdk, language;
    int version;
    QStringList args;
  };
  // Subsystems are split at commas and trimmed, and the first empty entry ends the list: "a,,b"
  // passes only "a", and " , a" passes none. /JDK is passed even when empty, with backslashes
  // turned into slashes. /LANGUAGE is left out for English and for version 400, while 430 gets it.
  const Case cases[] = {
      {"", "", "English", 640, {"/STANDBY", "/JDK", ""}},
      {"a, b", "", "English", 640, {"/STANDBY", "/SUBSYSTEM", "a", "/SUBSYSTEM", "b", "/JDK", ""}},
      {"a,,b", "C:\\jdk\\17", "English", 640, {"/STANDBY", "/SUBSYSTEM", "a", "/JDK", "C:/jdk/17"}},
      {" , a", "/opt/jdk", "English", 640, {"/STANDBY", "/JDK", "/opt/jdk"}},
      {"", "", "Deutsch", 400, {"/STANDBY", "/JDK", ""}},
      {"", "", "Deutsch", 430, {"/STANDBY", "/JDK", "", "/LANGUAGE", "Deutsch"}},
      {"", "", "Deutsch", 640, {"/STANDBY", "/JDK", "", "/LANGUAGE", "Deutsch"}},
      {"", "", "English", 430, {"/STANDBY", "/JDK", ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompilerStartArguments(c.subsystems, c.jdk, c.language, c.version), c.args) << c.subsystems.toStdString();
  // The home folder is what remains after removing the program and its folder, with the closing
  // slash kept.
  EXPECT_EQ(CompilerHomeFolder("/opt/tw/compilers/twcompiler"), "/opt/tw/");
}

TEST(FindCompiler, Order) {
  CompilerSession s;
  s.DefaultCompiler.VersionText = "Tarnwick 4.20 (Linux - x64)";
  // Makes an entry with just the fields that the search is tested on. It is usable unless the
  // caller says otherwise.
  auto extra = [](const char* text, int number, int usable = 1) {
    CompilerInfo c;
    c.VersionText = text;
    c.VersionNumber = number;
    c.Usable = usable;
    return c;
  };
  // The order of the entries counts, because a loose match takes the first one that fits. For a
  // request of 4.25 the default with 420 and the extra with 410 are too low, so 430 at index 1 is
  // chosen.
  s.ExtraCompilers = {extra("Tarnwick 4.10 BETA 2 (Linux - x64)", 410), extra("Tarnwick 4.30 (Linux - x64)", 430),
                      extra("Tarnwick 4.00 (Linux - x64)", 400), extra("Tarnwick 4.50 (Linux - x64)", 450, 0),
                      extra("Tarnwick 4.10 BETA 3 (Linux - x64)", 410)};
  struct Case {
    const char* requested;
    int expected;  // -1 default, -2 none, else the extra's index
  };
  const Case cases[] = {
      {"Tarnwick 4.20 (Linux - x64)", -1},         // exact: the default
      {"Tarnwick 4.30 (Linux - x64)", 1},          // exact: an extra
      {"Tarnwick 4.10 BETA 2 (Linux - x64)", 0},   // exact before loose
      {"Tarnwick 4.10 BETA 3 (Linux - x64)", 4},
      {"Tarnwick 4.10 BETA 1 (Linux - x64)", 0},   // flags 50: beta not lower
      {"Tarnwick 4.30 BETA 1 (Linux - x64)", 1},   // flags 50 on the extra with the same number
      {"Tarnwick 4.00 (Linux - x64)", -1},         // flags 36: the default's 420 is not lower
      {"Tarnwick 4.25 (Linux - x64)", 1},          // flags 36: the first usable not lower
      {"Tarnwick 4.40 (Linux - x64)", -2},         // 4.50 is not usable
      {"Tarnwick 4.00 (Linux - x86)", -2},         // another processor
      {"Tarnwick 4.00 C BACKEND (Linux - x64)", -2},
      {"Other 4.20 (Linux - x64)", -2},
  };
  for (const Case& c : cases) {
    CompilerInfo* found = s.FindCompiler(c.requested);
    // The result points either at the default or into the extras' storage, so subtracting the
    // start of that storage gives the index. Such a pointer is good only until the extras are
    // assigned again.
    const int index = !found ? -2 : found == &s.DefaultCompiler ? -1 : int(found - s.ExtraCompilers.data());
    EXPECT_EQ(index, c.expected) << c.requested;
  }
  // An extra below 410 is never chosen, even when it says it is usable.
  s.DefaultCompiler.VersionText = "Tarnwick 3.00 (Linux - x64)";
  // The entry at index 2 has exactly the requested text but only number 400, so the search passes
  // it over and takes the first usable extra that is not lower, which is 410 at index 0.
  EXPECT_EQ(s.FindCompiler("Tarnwick 4.00 (Linux - x64)"), &s.ExtraCompilers[0]);
  s.ExtraCompilers = {extra("Tarnwick 4.00 (Linux - x64)", 400)};
  EXPECT_EQ(s.FindCompiler("Tarnwick 4.00 (Linux - x64)"), nullptr);
}

TEST(VersionQuery, Answers) {
  test::TempFolder dir;
  struct Case {
    std::string script;
    bool usable;
    QString text;
    int number;
  };
  // Only the first line of standard output counts, cut before the " - " that follows the bracket.
  // The number is the major version times 100 plus the minor, so 10.00 gives 1000. Version 4.00 is
  // recognised but not usable. "Tarnwicker" shows that the product name must match as a whole
  // word.
  const Case cases[] = {
      {"echo 'Tarnwick 4.10 (Linux - x64) - (c) 2026 Maker'; sleep 30", true, "Tarnwick 4.10 (Linux - x64)", 410},
      {"echo 'Tarnwick 10.00 (Linux - x64)'", true, "Tarnwick 10.00 (Linux - x64)", 1000},
      {"echo 'Tarnwick 4.00 (Linux - x64)'", false, "Tarnwick 4.00 (Linux - x64)", 400},
      {"echo 'Tarnwicker 4.10'", false, "", 0},
      {"echo noise >&2; sleep 30", false, "", 0},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "compiler";
    test::writeBytes(path, "#!/bin/sh\n" + c.script + "\n");
    ::chmod(path.c_str(), 0755);
    // A new entry for each round, so that values left from the case before cannot satisfy the
    // checks.
    CompilerInfo info;
    // The first script keeps running after its line and still counts as usable, so the query does
    // not need the program to end. The limit of 300 matters for the script that prints nothing on
    // standard output.
    EXPECT_EQ(QueryCompilerVersion(QString::fromStdString(path), info, 300), c.usable) << c.script;
    EXPECT_EQ(info.VersionText, c.text);
    EXPECT_EQ(info.VersionNumber, c.number);
    // The path is filled in even when the query fails. The fingerprint is there only when a
    // version text was recognised.
    EXPECT_EQ(info.ExecutablePath.toStdString(), path);
    EXPECT_EQ(info.Fingerprint.isEmpty(), c.text.isEmpty());
  }
  CompilerInfo real;
  EXPECT_FALSE(QueryCompilerVersion(QString::fromStdString(kRealCompiler), real, kGuardMs));
  EXPECT_TRUE(real.VersionText.startsWith("Tarnwick 4.00 (")) << real.VersionText.toStdString();
  EXPECT_EQ(real.VersionNumber, 400);
}

TEST(AddCompiler, WorkingList) {
  test::TempFolder dir;
  const std::string folder = dir / "tw5";
  os::createFolderChain(folder + "/compilers");
  const std::string exe = folder + "/compilers/twcompiler";
  test::writeBytes(exe, "#!/bin/sh\necho 'Tarnwick 5.00 (Linux - x64)'\n");
  ::chmod(exe.c_str(), 0755);
  CompilerInfo def;
  def.ExecutablePath = QString::fromStdString(kRealCompiler);
  std::vector<CompilerInfo> working;

  // Given an installation folder, the function finds the compiler below it. The row text is the
  // version and the full path on two lines.
  AddCompilerResult r = AddCompilerToPreferences(QString::fromStdString(folder + "/"), working, def, 2000);
  EXPECT_EQ(r.action, AddCompilerResult::Added);
  EXPECT_EQ(r.rowText.toStdString(), "Tarnwick 5.00 (Linux - x64)\n" + exe);
  ASSERT_EQ(working.size(), 1u);
  EXPECT_TRUE(working[0].Usable);

  // The same compiler named by its own path is recognised as the entry at index 0 and not added
  // again.
  r = AddCompilerToPreferences(QString::fromStdString(exe), working, def, 2000);
  EXPECT_EQ(r.action, AddCompilerResult::SelectedExisting);
  EXPECT_EQ(r.index, 0);
  // This folder leads to the default compiler, which does not belong among the extras. The list
  // stays as it was and the selection is cleared.
  r = AddCompilerToPreferences(QString::fromStdString(std::string(TW_HOME_DIR)), working, def, 2000);
  EXPECT_EQ(r.action, AddCompilerResult::ClearedSelection);
  r = AddCompilerToPreferences(QString::fromStdString(dir / "nothing"), working, def, 2000);
  EXPECT_EQ(r.action, AddCompilerResult::AddedUnknown);
  // The slash binds tighter than the plus, so the folder and the name are joined to a path before
  // it is added to the text.
  EXPECT_EQ(r.rowText.toStdString(), C("UnknownVersion").toStdString() + "\n" + dir / "nothing");
  // A path without a compiler is still listed, under the text for an unknown version, which makes
  // two entries together with the first one.
  EXPECT_EQ(working.size(), 2u);
}

}  // namespace
}  // namespace tw::ide
