// The staged Tarnwick program with its editor, driven by a step file as a person uses it.
#include "os/files.h"
#include "os/process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

std::string readText(const QString& path) {
  std::string text;
  tw::os::readFile(path.toStdString(), text);
  return text;
}

TEST(EditorProgram, AFreshStartHasOneNewSourceWithTheFocusAndCommandZeroAddsOne) {
  QTemporaryDir config, data, dir;
  const QString steps = dir.filePath("steps");
  const QString first = dir.filePath("first.txt"), second = dir.filePath("second.txt"), typed = dir.filePath("typed.txt");
  {
    QFile f(steps);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("wait-window 2\n"
             "wait-text 2 20000 statusbar 0\n"
             "dump-editor " + first + "\n"
             "command 0\n"
             "dump-editor " + second + "\n"
             "text ab\n"
             "key Return\n"
             "text c\n"
             "dump-editor " + typed + "\n"
             "answer 7\n"  // the typed source is not saved
             "close\n")
                .toUtf8());
  }
  tw::os::ProcessOptions options;
  options.program = TW_HOME_DIR "/Tarnwick";
  options.timeoutMs = 60000;
  options.setEnvironment = {{"XDG_CONFIG_HOME", config.path().toStdString()},
                            {"XDG_DATA_HOME", data.path().toStdString()},
                            {"QT_QPA_PLATFORM", "offscreen"},
                            {"TW_TEST_STEPS", steps.toStdString()}};
  options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "TW_TEST_FAULTS"};
  options.arguments = {"/NOEXT"};
  const tw::os::ProcessResult r = tw::os::runProcess(options);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string a = readText(first), b = readText(second), c = readText(typed);
  EXPECT_EQ(a.rfind("tab 1 of 1 \"<New>\"\nfocus 1 shown 1\ncaret 1:1\ntext \"\"\n", 0), 0u) << a;
  EXPECT_EQ(b.rfind("tab 2 of 2 \"<New>\"\nfocus 1 shown 1\n", 0), 0u) << b;
  // Return goes through the window's command and leaves a CR LF.
  EXPECT_EQ(c.rfind("tab 2 of 2 \"<New>*\"\nfocus 1 shown 1\ncaret 2:2\ntext \"ab\\x0D\\x0Ac\"\n", 0), 0u) << c;
  EXPECT_NE(a.find("\ncodepage 65001\neolmode 0 pasteconvert 1\n"), std::string::npos) << a;
}

}  // namespace
