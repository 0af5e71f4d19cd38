// The reply reader over scripted answers: each row is the compiler's lines after COMPILE and
// the calls the IDE makes, in order. Texts are built from the catalog so that a row pins
// down the order and the parts, not the wording.
#include "replies.h"

#include "catalog.h"
#include "compiletarget.h"
#include "recording.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

using fakes::RecordingOutput;

class ScriptedReplies : public ReplySource {
 public:
  explicit ScriptedReplies(QStringList lines) : lines_(std::move(lines)) {}
  Next next(QString& line) override {
    if (lines_.isEmpty()) return Next::Ended;
    line = lines_.takeFirst();
    if (line == "<abort>") return Next::Aborted;
    return Next::Line;
  }
  int left() const { return int(lines_.size()); }

 private:
  QStringList lines_;
};

QString C(const char* key) { return Language("Compiler", key); }
QString Log() { return C("LogCompiler"); }

struct ReaderCase {
  const char* why;
  QStringList lines;
  CompileEnd end;
  QStringList calls;
  CompileOutput::Mode mode = CompileOutput::Mode::Ide;
  bool quiet = false;
};
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.why; }

CompileTarget SavedTarget() {
  CompileTarget t;
  t.FileName = "/src/main.tw";
  return t;
}

std::vector<ReaderCase> ReaderCases() {
  const QString lineText = C("ErrorLine");
  QStringList eight, eightShown, twenty, twentyShown;
  for (int i = 1; i <= 20; ++i) {
    const QString l = "optimizer line " + QString::number(i);
    if (i <= 8) eight << l;
    twenty << l;
  }
  QString eightText, twentyText;
  for (int i = 0; i < 7; ++i) eightText += eight[i] + "\r\n", twentyText += twenty[i] + "\r\n";
  eightText += "...\r\n" + eight[7];
  twentyText += "...\r\n" + twenty[19];
  const QString box = "box Tarnwick [%1] 16";
  return {
      {"success closes the window",
       {"SUCCESS"},
       CompileEnd::Success,
       {"close window"}},
      {"a warning in the compiled file: one log line, totals and the warnings window",
       {"WARNING\t4", "MESSAGE\tcheck\tthis", "OUTPUT\tCOMPLETE", "SUCCESS"},
       CompileEnd::Success,
       {"warning /src/main.tw|main.tw|4|check\tthis", "log " + Log() + " " + lineText + " 4: " + C("Warning") + ": check\tthis",
        "close window", "log " + LanguagePattern("Compiler", "WarningTotals", "%warnings%", "1"), "warnings window"}},
      {"a warning in an include file: the file line first, the include's own line",
       {"WARNING\t-1", "MESSAGE\tw", "INCLUDEFILE\tinc/x.twi\t7", "OUTPUT\tCOMPLETE", "SUCCESS"},
       CompileEnd::Success,
       {"warning /src/inc/x.twi|inc/x.twi|7|w", "log " + Log() + " " + Language("Misc", "File") + ": inc/x.twi",
        "log " + Log() + " " + lineText + " 7: " + C("Warning") + ": w", "close window",
        "log " + LanguagePattern("Compiler", "WarningTotals", "%warnings%", "1"), "warnings window"}},
      {"a syntax error selects its line",
       {"ERROR\tSYNTAX\t3", "MESSAGE\tSyntax error.", "OUTPUT\tCOMPLETE"},
       CompileEnd::Failed,
       {"close window", "goto /src/main.tw 3", "log [COMPILER] " + lineText + " 3: Syntax error.",
        box.arg(lineText + " 3: Syntax error."), "focus after error"}},
      {"an error in an include file is decided on the include line and closes the window",
       {"ERROR\tSYNTAX\t-1", "MESSAGE\tbad", "INCLUDEFILE\tinc/bad.twi\t5", "OUTPUT\tCOMPLETE"},
       CompileEnd::Failed,
       {"close window", "goto /src/inc/bad.twi 5", "log [COMPILER] " + lineText + " 5: bad",
        box.arg(lineText + " 5: bad"), "focus after error"}},
      {"an error without a position keeps the window open",
       {"ERROR\tSYNTAX\t-1", "MESSAGE\tFile not found.", "OUTPUT\tCOMPLETE"},
       CompileEnd::Failed,
       {"not busy", "goto /src/main.tw -1", "log [COMPILER] File not found.", box.arg("File not found."),
        "focus after error"}},
      {"a macro body holding MACRO COMPLETE stays whole when the count is right",
       {"ERROR\tSYNTAX\t9", "MESSAGE\tm", "MACRO\t2\t3", "a", "MACRO\tCOMPLETE", "c", "MACRO\tCOMPLETE",
        "OUTPUT\tCOMPLETE"},
       CompileEnd::Failed,
       {"close window", "goto /src/main.tw 9", "log [COMPILER] " + lineText + " 9: m", "macro 2 [a|MACRO\tCOMPLETE|c]",
        box.arg(lineText + " 9: m"), "focus after error"}},
      {"OUTPUT COMPLETE inside a macro ends the whole block",
       {"ERROR\tSYNTAX\t9", "MESSAGE\tm", "MACRO\t2\t5", "a", "OUTPUT\tCOMPLETE", "SUCCESS"},
       CompileEnd::Failed,
       {"close window", "goto /src/main.tw 9", "log [COMPILER] " + lineText + " 9: m", "macro 2 [a]",
        box.arg(lineText + " 9: m"), "focus after error"}},
      {"an optimizer block of eight lines shows them all, with ... before the eighth",
       QStringList{"ERROR\tJAVAOPTIMIZER"} + eight + QStringList{"OUTPUT\tCOMPLETE"},
       CompileEnd::Failed,
       {"close window", "log [COMPILER] !", "box Tarnwick -  [" + eightText + "] 16", "focus editor"}},
      {"an optimizer block of twenty lines shows 1 to 7, ... and 20",
       QStringList{"ERROR\tJAVAOPTIMIZER"} + twenty + QStringList{"OUTPUT\tCOMPLETE"},
       CompileEnd::Failed,
       {"close window", "log [COMPILER] !", "box Tarnwick -  [" + twentyText + "] 16", "focus editor"}},
      {"an ending line that is none of the compiler's is a crash",
       {"PROGRESS\tLINES\t1000", "SUCCES"},
       CompileEnd::Crashed,
       {"status " + C("Compiling") + "  (1000 " + C("Lines") + ")"}},
      {"the answer ending inside a block is a crash",
       {"WARNING\t1", "MESSAGE\tx"},
       CompileEnd::Crashed,
       {}},
      {"an abort inside a block is seen at once",
       {"ERROR\tSYNTAX\t2", "<abort>", "OUTPUT\tCOMPLETE"},
       CompileEnd::Aborted,
       {}},
      {"progress kinds in the IDE; CORDOVALINE ending in CR is trimmed; unknown kinds ignored",
       {"PROGRESS\tINCLUDES\t/src/inc/a.twi", "PROGRESS\tCREATINGAPP\t20", "PROGRESS\tCREATINGAPP\t40",
        "PROGRESS\tDEPLOYINGAPP", "PROGRESS\tCORDOVALINE\t  built \r", "PROGRESS\tCORDOVALINE\t \r",
        "PROGRESS\tNEWKIND\tx", "SUCCESS"},
       CompileEnd::Success,
       {"list " + C("Including") + ": inc/a.twi", "list " + Language("App", "Creating") + "...",
        "status " + Language("App", "Creating") + ": 20 %", "status " + Language("App", "Creating") + ": 40 %",
        "list " + Language("App", "Deploying"), "status " + Language("App", "Deploying"), "list built",
        "close window"}},
      {"build mode prints progress and warnings, and the error's file and text",
       {"PROGRESS\tINCLUDES\t/src/inc/a.twi", "WARNING\t2", "MESSAGE\tw", "OUTPUT\tCOMPLETE", "ERROR\tSYNTAX\t3",
        "MESSAGE\tbad", "OUTPUT\tCOMPLETE"},
       CompileEnd::Failed,
       {"print " + C("Including") + ": inc/a.twi", "buildwarning /src/main.tw 2 1",
        "print " + lineText + " 2: " + C("Warning") + ": w", "print " + Language("Misc", "Error") + ": /src/main.tw",
        "print " + lineText + " 3: bad"},
       CompileOutput::Mode::Console},
      {"quiet build mode prints errors only",
       {"PROGRESS\tINCLUDES\t/src/inc/a.twi", "WARNING\t2", "MESSAGE\tw", "OUTPUT\tCOMPLETE", "ERROR\tSYNTAX\t3",
        "MESSAGE\tbad", "OUTPUT\tCOMPLETE"},
       CompileEnd::Failed,
       {"buildwarning /src/main.tw 2 1", "print " + Language("Misc", "Error") + ": /src/main.tw", "print " + lineText + " 3: bad"},
       CompileOutput::Mode::Console,
       true},
      {"the build log gets the warning and error entries' indexes",
       {"WARNING\t2", "MESSAGE\tw", "INCLUDEFILE\t/src/inc/x.twi\t8", "OUTPUT\tCOMPLETE", "ERROR\tSYNTAX\t3",
        "MESSAGE\tbad", "OUTPUT\tCOMPLETE"},
       CompileEnd::Failed,
       {"buildwarning /src/inc/x.twi 8 1", "buildlog 0 " + Language("Misc", "File") + ": inc/x.twi",
        "buildlog 0 " + lineText + " 8: " + C("Warning") + ": w", "close window", "buildwarning /src/main.tw 3 0",
        "buildlog 1 " + lineText + " 3: bad"},
       CompileOutput::Mode::BuildLog},
  };
}

class ReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTest, Calls) {
  const ReaderCase& c = GetParam();
  CompileTarget target = SavedTarget();
  ScriptedReplies source(c.lines);
  RecordingOutput out(c.mode, c.quiet);
  EXPECT_EQ(ReadCompileAnswer(source, target, out), c.end);
  EXPECT_EQ(out.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderTest, testing::ValuesIn(ReaderCases()));

TEST(Reader, ReadsNoLineAfterTheEnd) {
  CompileTarget target = SavedTarget();
  ScriptedReplies source({"ERROR\tSYNTAX\t1", "MESSAGE\tx", "OUTPUT\tCOMPLETE", "SUCCESS"});
  RecordingOutput out;
  EXPECT_EQ(ReadCompileAnswer(source, target, out), CompileEnd::Failed);
  EXPECT_EQ(source.left(), 1);
}

TEST(Reader, MainFileErrorNamesTheMainFile) {
  CompileTarget target = SavedTarget();
  target.UseMainFile = 1;
  target.MainFile = "../app/start.tw";
  ScriptedReplies source({"ERROR\tSYNTAX\t2", "MESSAGE\tx", "OUTPUT\tCOMPLETE"});
  RecordingOutput out;
  out.displayErrors = false;
  EXPECT_EQ(ReadCompileAnswer(source, target, out), CompileEnd::Failed);
  EXPECT_EQ(out.calls, (QStringList{"close window", "goto /app/start.tw 2",
                                     "log [COMPILER] " + C("ErrorMainFile") + " '../app/start.tw'",
                                     "log [COMPILER] " + C("ErrorLine") + " 2: x", "focus after error"}));
}

// The progress bar's 100 % mark is the previous compile's count.
TEST(Reader, ProgressAgainstThePreviousCount) {
  struct Case {
    int previous;
    QStringList lines;
    QList<int> bars;
    int after;
  };
  const Case cases[] = {
      {0, {"PROGRESS\tLINES\t1000", "PROGRESS\tLINES\t2000", "SUCCESS"}, {}, 2000},
      {5000, {"PROGRESS\tLINES\t1000", "PROGRESS\tLINES\t2000", "PROGRESS\tLINES\t2500", "SUCCESS"}, {200, 400, 500}, 2500},
      {2000, {"PROGRESS\tLINES\t1000", "PROGRESS\tLINES\t3000", "SUCCESS"}, {500, 1000}, 3000},
      {3, {"PROGRESS\tLINES\t2000000000", "SUCCESS"}, {1000}, 2000000000},
      {2000000000, {"PROGRESS\tLINES\t1999999999", "SUCCESS"}, {999}, 1999999999},
  };
  for (const Case& c : cases) {
    CompileTarget target = SavedTarget();
    target.LineCount = c.previous;
    ScriptedReplies source(c.lines);
    RecordingOutput out;
    ReadCompileAnswer(source, target, out);
    QList<int> bars;
    for (const QString& call : out.calls)
      if (call.startsWith("progress ")) bars << call.mid(9).toInt();
    EXPECT_EQ(bars, c.bars) << c.previous;
    EXPECT_EQ(target.LineCount, c.after);
  }
}

TEST(Replies, Kinds) {
  const std::pair<const char*, ReplyKind> cases[] = {
      {"STARTING\t4.00\tTarnwick 4.00", ReplyKind::Starting},
      {"READY", ReplyKind::Ready},
      {"READY\tx", ReplyKind::Other},
      {"ERROR\tSUBSYSTEM\tnosuch", ReplyKind::SubsystemError},
      {"ERROR\tSYNTAX\t3", ReplyKind::SyntaxError},
      {"ERROR\tSYNTAX", ReplyKind::Error},
      {"ERROR\tCan't load", ReplyKind::Error},
      {"ERROR", ReplyKind::Other},
      {"MACRO\tCOMPLETE", ReplyKind::MacroComplete},
      {"MACRO\t1\t2", ReplyKind::Macro},
      {"OUTPUT\tCOMPLETE", ReplyKind::OutputComplete},
      {"OUTPUT\tCOMPLETE\tx", ReplyKind::Other},
      {"SUCCESS", ReplyKind::Success},
      {"success", ReplyKind::Other},
      {"", ReplyKind::Other},
  };
  for (const auto& [line, kind] : cases) EXPECT_EQ(ParseReply(line).kind, kind) << line;
}

}  // namespace
}  // namespace tw::ide
