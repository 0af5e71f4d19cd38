// Generated forms as programs: each golden form, written standalone, compiles with the staged
// compiler and its run prints the calls of its `.calls` golden through the GUI stand-in.
#include "formfixtures.h"
#include "formwriter.h"

#include <QFile>
#include <gtest/gtest.h>

#include "os/process.h"
#include "testsupport/files.h"
#include "testsupport/temp_folder.h"

namespace tw::form::test {
namespace {

// What a custom gadget's own source would give: its init and creation calls.
constexpr const char* kCustomGadgetSource =
    "Procedure MyGadgetInit() : Debug \"MyGadgetInit()\" : EndProcedure\n"
    "Procedure MyGadget(id, x, y, w, h, text$) : Debug \"MyGadget \" + Str(x) + \" \" + text$ : EndProcedure\n";

// The run's lines, or the compiler's first line when it refuses the program.
std::string CompileAndRun(tw::test::TempFolder& t, const std::string& main) {
  os::ProcessOptions compile;
  compile.program = std::string(TW_HOME_DIR) + "/compilers/twcompiler";
  compile.arguments = {main, "/DEBUGGER"};
  compile.workingDirectory = t.path();
  compile.timeoutMs = 60000;
  const os::ProcessResult c = os::runProcess(compile);
  if (c.exitCode != 0) {
    std::string first = (c.output + c.error).substr(0, (c.output + c.error).find('\n'));
    return "compiler: " + first + "\n";
  }
  os::ProcessOptions node;
  node.program = "node";
  node.arguments = {std::string(TW_SOURCE_DIR) + "/runtime/run-node.js", t / "tarnwick.js"};
  node.timeoutMs = 60000;
  const os::ProcessResult run = os::runProcess(node);
  EXPECT_EQ(run.exitCode, 0) << run.error;
  return run.output;
}

void CompareWithGolden(const std::string& got, const QString& file) {
  if (qEnvironmentVariableIsSet("TW_UPDATE_GOLDENS")) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(got));
  }
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
  EXPECT_EQ(got, in.readAll().toStdString()) << file.toStdString();
}

class FormPrograms : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(FormPrograms, StandaloneOutputRunsAndPrintsItsCalls) {
  const GoldenCase& c = GetParam();
  tw::test::TempFolder t;
  DesignerState s;
  WriterOptions o = c.options;
  o.standalone = true;
  tw::test::writeBytes(t / "form.tw", WriteFormCode(c.build(s), o).toStdString());
  tw::test::writeBytes(t / "mygadget.tw", kCustomGadgetSource);
  QString stem = c.file;
  stem.chop(4);
  CompareWithGolden(CompileAndRun(t, "form.tw"), GoldenPath(stem + ".calls"));
}

INSTANTIATE_TEST_SUITE_P(Forms, FormPrograms, ::testing::ValuesIn(GoldenCases()), [](const auto& info) {
  std::string n = info.param.file;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// The example: the all-kinds form included by a main file that holds its event procedures.
TEST(FormPrograms, TheExampleIncludesItsFormAndRunsItsEvents) {
  tw::test::TempFolder t;
  const std::string examples = std::string(TW_SOURCE_DIR) + "/examples/forms/";
  const std::string demo = tw::test::readBytes(examples + "demo.twf");
  EXPECT_EQ(demo, ReadGolden("all-kinds.twf").toStdString()) << "examples/forms/demo.twf is the all-kinds golden";
  tw::test::writeBytes(t / "demo.twf", demo);
  tw::test::writeBytes(t / "main.tw", tw::test::readBytes(examples + "main.tw"));
  CompareWithGolden(CompileAndRun(t, "main.tw"), GoldenPath("example-main.calls"));
}

// The stand-in's names are the library's: a procedure of the same name is refused.
TEST(FormPrograms, AProcedureNamedLikeAGuiCommandIsRefused) {
  tw::test::TempFolder t;
  tw::test::writeBytes(t / "p.tw", "Procedure MenuItem()\nEndProcedure\n");
  EXPECT_EQ(CompileAndRun(t, "p.tw"),
            "compiler: Error: Line 1 - Invalid name: same as a command (from library 'Gui').\n");
}

}  // namespace
}  // namespace tw::form::test
