/*
 * Checks crash reporting in three steps: the mapping from a signal to a fault description, the
 * wording of the report, and real crashes. The first two only call functions and compare strings.
 * The last runs in a child process that installs the handler, registers a temporary file and then
 * injects a fault, in that order, because the fault ends the child. The parent judges it by its
 * exit code, its error output and the file being gone.
 */
#include "crashreport.h"

#include "buildinfo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <csignal>

namespace tw::ide {
namespace {

// One signal with its si_code. The overflow flag is needed because a stack overflow can arrive as
// the same SIGSEGV and code as any other bad access.
struct SignalCase {
  int signal, code;
  bool overflow;
  const char* description;
};

TEST(CrashReport, SignalsMapToTheFaultDescriptions) {
  // The texts are compared exactly, including the blank at the end of "Division by zero ".
  const SignalCase cases[] = {
      {SIGSEGV, SEGV_MAPERR, false, "Invalid memory access"},
      {SIGSEGV, SEGV_MAPERR, true, "Stack overflow"},
      {SIGFPE, FPE_INTDIV, false, "Division by zero "},
      {SIGFPE, FPE_FLTDIV, false, "Division by zero (floating-point)"},
      {SIGFPE, FPE_INTOVF, false, "Integer overflow"},
      {SIGFPE, FPE_FLTOVF, false, "Floating-point overflow (exponent to great)"},
      {SIGFPE, FPE_FLTSUB, false, "Array bounds exceeded"},
      {SIGBUS, BUS_ADRALN, false, "Misaligned data access"},
      {SIGBUS, BUS_ADRERR, false, "Memory page error"},
      {SIGILL, ILL_ILLOPC, false, "Illegal instruction"},
      {SIGILL, ILL_PRVOPC, false, "Privileged instruction"},
      {SIGTRAP, TRAP_BRKPT, false, "Debugger breakpoint reached"},
      {SIGTRAP, TRAP_TRACE, false, "Single step trap"},
      {SIGABRT, 0, false, "Unknown error code"},
  };
  for (const SignalCase& c : cases)
    EXPECT_STREQ(FaultDescription(FaultCodeForSignal(c.signal, c.code, c.overflow)), c.description) << c.signal;
  // Fault codes are plain numbers: the Windows access violation status gives the same text as a
  // SIGSEGV, and a number without an entry gets the fallback text.
  EXPECT_STREQ(FaultDescription(0xC0000005), "Invalid memory access");
  EXPECT_STREQ(FaultDescription(12345), "Unknown error code");
}

TEST(CrashReport, TextPiecesInOrder) {
  // Put together from the same functions the report uses, since date and identification change
  // with the build.
  const std::string build = std::string("IDE build on ") + BuildDateTime() + "\r\n" + BuildIdentification();
  // Without a file name the File and Line lines are left out, not printed empty.
  EXPECT_EQ(CrashReportText("Invalid memory access"),
            "An Error has been detected in the IDE!\r\nError: Invalid memory access\r\n\r\n" + build);
  EXPECT_EQ(CrashReportText("Stack overflow", "main.cpp", 12),
            "An Error has been detected in the IDE!\r\nError: Stack overflow\r\nFile : main.cpp\r\nLine : 12\r\n\r\n" +
                build);
  // The date reads mm/dd/yyyy [hh:ii].
  const std::string stamp = BuildDateTime();
  // Ten characters of date, two for " [", five of time and the closing bracket make 18. The test
  // stops here on another length because the checks below index up to 17.
  ASSERT_EQ(stamp.size(), 18u);
  EXPECT_EQ(stamp[2], '/');
  EXPECT_EQ(stamp[5], '/');
  EXPECT_EQ(stamp.substr(10, 2), " [");
  EXPECT_EQ(stamp[17], ']');
}

// One injected fault. The kind also names the temporary file and the test, and an empty
// description accepts any error text.
struct Fault {
  const char* kind;
  int signal;
  const char* description;
};

class CrashDeath : public testing::TestWithParam<Fault> {};

// The report runs in a forked child: console text, temporary files gone, non-zero exit.
TEST_P(CrashDeath, ReportsDeletesTempFilesAndFails) {
  // In this style the child starts the test program afresh instead of going on from a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto [kind, signal, description] = GetParam();
  // A fixed path: the death test's child runs this test again from its start.
  const QString temp = QStringLiteral(TW_BINARY_DIR "/crash-test-%1.tw").arg(kind);
  {
    // The inner scope closes the file before the crash, so the handler finds a finished file on
    // disk.
    QFile f(temp);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // ExitedWithCode accepts only a normal exit, so the handler has to end the process itself
  // instead of letting the signal kill it. The code follows the shell's convention: on Linux
  // SIGSEGV is 11 and gives 139, SIGABRT is 6 and gives 134.
  EXPECT_EXIT(
      {
        InstallCrashReport({"", true});
        CrashRegisterTempFile(temp.toStdString());
        InjectFault(kind);
      },
      testing::ExitedWithCode(128 + signal), std::string("An Error has been detected in the IDE!\r\nError: ") + description);
  EXPECT_FALSE(QFile::exists(temp));
}

// An uncaught exception ends in abort(), so "throw" expects the same signal and text as "abort".
INSTANTIATE_TEST_SUITE_P(Faults, CrashDeath,
                         testing::Values(Fault{"segv", SIGSEGV, "Invalid memory access"},
                                         Fault{"stack", SIGSEGV, "Stack overflow"}, Fault{"fpe", SIGFPE, ""},
                                         Fault{"abort", SIGABRT, "Unknown error code"},
                                         Fault{"throw", SIGABRT, "Unknown error code"}),
                         [](const auto& info) { return std::string(info.param.kind); });

}  // namespace
}  // namespace tw::ide
