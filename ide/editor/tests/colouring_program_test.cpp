// The staged Tarnwick program colouring a source that a person types into it.
#include "editor_program.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using tw::test::readText;

// Each line: the change of indentation (Enter keeps the previous line's), then the text.
struct TypedLine {
  int indent;
  const char* text;
};
const TypedLine kFixture[] = {
    {0, "; colouring demo: keywords typed in lower case"},
    {0, "enableexplicit"},
    {0, "structure point"},
    {2, "x.l : y.l"},
    {-2, "endstructure"},
    {0, "global count.l = $ff + %101"},
    {0, "procedure.l area(*p.point, scale.d = 1.5e3)"},
    {2, "protected r.l = *p\\x * *p\\y"},
    {0, "if r > 100 and scale <> 0 ; TODO check the bounds"},
    {2, "debug \"big \" + str(r)"},
    {-2, "elseif r = 0"},
    {2, "debug ~\"zero\\n \\q\""},
    {-2, "endif"},
    {0, "procedurereturn r"},
    {-2, "endprocedure"},
    {0, "define p.point"},
    {0, "for count = 1 to 10 : p\\x + count : next"},
    {0, "m::helper(@p, #null)"},
    {0, "start:"},
    {0, "debug area(@p) ; FIXME: rounding"},
};

// Under a real X server: the source that start-up opens, typed line by line; the PNG shows
// it coloured with its keywords corrected, for a person to look at.
TEST(ColouringProgram, ATypedSourceIsColouredAndItsKeywordsCorrected) {
  QTemporaryDir dir;
  const QString dump = dir.filePath("dump.txt");
  const QString png = TW_BINARY_DIR "/ide-editor-colouring.png";
  std::string s = "wait-window 2\nwait-text 2 20000 statusbar 0\nactivate 2\npause 200\n";
  bool first = true;
  for (const TypedLine& line : kFixture) {
    if (!first) s += "key Return\n";
    first = false;
    for (int i = 0; i < line.indent; ++i) s += "key 0x20\n";
    for (int i = 0; i > line.indent; --i) s += "key 0x08\n";
    s += std::string("text ") + line.text + "\n";
  }
  s += "pause 300\ngrab 2 " + png.toStdString() + "\ndump-editor " + dump.toStdString() + "\nanswer 7\nclose\n";
  QFile::remove(png);
  const tw::os::ProcessResult r = tw::test::RunEditorProgram(dir, s, 600);
  ASSERT_TRUE(r.ok()) << r.output;
  const std::string d = readText(dump);
  for (const char* corrected :
       {"EnableExplicit\\x0D\\x0AStructure point", "  x.l : y.l\\x0D\\x0AEndStructure", "Global count.l",
        "Procedure.l area(", "  Protected r.l", "  If r > 100 And scale", "    Debug \"big", "  ElseIf r = 0",
        "  EndIf\\x0D\\x0A  ProcedureReturn r\\x0D\\x0AEndProcedure", "Define p.point", "For count = 1 To 10 : p\\x5Cx + count : Next",
        "Debug area(@p)"})
    EXPECT_NE(d.find(corrected), std::string::npos) << corrected << "\n" << d;
  EXPECT_EQ(readText(png).substr(0, 8), "\x89PNG\r\n\x1A\n");
}

}  // namespace
