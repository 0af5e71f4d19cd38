// The error log: the time prefix, the two list bounds, the gadget refilled from the log in use
// and the three actions' states, offscreen.
#include "errorlog.h"

#include "numbers.h"
#include "qv.h"
#include "project.h"
#include "sourcefile.h"

#include <gtest/gtest.h>

namespace tw::ide {
namespace {

// A fixed time whose hour, minute and second all differ, so a line stamped with it must begin
// "[12:34:56] " and a mix-up of the fields would show.
const QDateTime kNoon(QDate(2026, 12, 17), QTime(12, 34, 56));

// The log's state is spread over globals (ProjectLog, ProjectShowLog, ActiveSource,
// ProjectInfoSource) and the two sources a and b. SetUp puts the globals back before each test,
// while a and b are new with each fixture object. Tests that look at the gadget or the actions
// call OpenMain first; the others run without a main window.
class ErrorLog : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    errorLogSettings() = {};
    ProjectLog.clear();
    ProjectShowLog = 1;
    a.ErrorLog = b.ErrorLog = 1;
    ActiveSource = &a;
    ProjectInfoSource = nullptr;
  }
  void TearDown() override {
    // The globals point into this fixture, whose sources are destroyed after TearDown, so they are
    // cleared here.
    ActiveSource = nullptr;
    ProjectInfoSource = nullptr;
    qv::ResetAll();
  }
  // The main window's log gadget, with the menu items and toolbar buttons the actions set.
  void OpenMain() {
    qv::OpenWindow(WINDOW_Main, 0, 0, 400, 300, "main");
    qv::CreateMenu(0, WINDOW_Main);
    qv::MenuTitle("Debugger");
    for (int item : {72, 73, 74}) qv::MenuItem(item, QString::number(item));
    qv::CreateToolBar(0, WINDOW_Main);
    // Item 72 gets no toolbar button, which is why Actions compares the bar with the menu from the
    // second character on.
    for (int item : {73, 74}) qv::ToolBarImageButton(item, 0);
    qv::UseGadgetList(WINDOW_Main);
    qv::ListViewGadget(GADGET_ErrorLog, 0, 40, 400, 100);
  }
  static QStringList Gadget() {
    QStringList lines;
    for (int i = 0; i < qv::CountGadgetItems(GADGET_ErrorLog); ++i) lines << qv::GetGadgetItemText(GADGET_ErrorLog, i);
    return lines;
  }
  // "72 73 74" with "-" for a disabled item; the toolbar's two buttons must agree with the menu.
  static QString Actions() {
    QString out;
    // Items are the indented lines of the dump; the menu title is not indented and is skipped.
    for (const QString& line : qv::DumpMenu(0))
      if (line.startsWith(' ')) out += line.contains("(disabled)") ? "-" : "+";
    QString bar;
    for (const QString& line : qv::DumpToolBar(0)) bar += line.contains("disabled") ? "-" : "+";
    EXPECT_EQ(bar, out.mid(1)) << "toolbar buttons 73 and 74";
    return out;
  }
  SourceFile a, b;
};

TEST_F(ErrorLog, TimePrefixFromTheCatalogMask) {
  AddErrorLogLine(&a, "[COMPILER] one", kNoon);
  AddErrorLogLine(&a, "[COMPILER] two", QDateTime());  // date 0 still gets a prefix
  errorLogSettings().LogTimeStamp = 0;
  // The switch is read when a line is added: the two lines already stored keep their prefix.
  AddErrorLogLine(&a, "[COMPILER] three", kNoon);
  EXPECT_EQ(ErrorLogLinesOf(&a),
            (QStringList{"[12:34:56] [COMPILER] one", "[00:00:00] [COMPILER] two", "[COMPILER] three"}));
  // %yyyy has to be matched before %yy, or 2026 would come out as "26yy". A doubled percent sign
  // is no escape and stays as it is.
  EXPECT_EQ(FormatLogDate("%yyyy-%mm-%dd %hh:%ii:%ss %yy %%", kNoon), "2026-12-17 12:34:56 26 %%");
}

TEST_F(ErrorLog, EachListDropsItsOldestLineWhenFull) {
  errorLogSettings().LogTimeStamp = 0;
  struct Case {
    const char* name;
    SourceFile* source;
    bool project;
    int bound;
  } cases[] = {{"own list", &a, false, kMaxLogLines}, {"information tab", &b, true, kMaxProjectLogLines}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.project) ProjectInfoSource = c.source;
    // One line more than fits: "1" falls out, "2" becomes the first and the number bound + 1 the
    // last.
    for (int i = 1; i <= c.bound + 1; ++i) AddErrorLogLine(c.source, QString::number(i), kNoon);
    const QStringList lines = ErrorLogLinesOf(c.source);
    ASSERT_EQ(lines.size(), c.bound);
    EXPECT_EQ(lines.first(), "2");
    EXPECT_EQ(lines.last(), QString::number(c.bound + 1));
    EXPECT_EQ(c.project ? ProjectLog.size() : c.source->LogSize, c.bound);
  }
  EXPECT_EQ(a.LogSize, kMaxLogLines) << "the project's lines never reach a source's own list";
}

// Lines given together end as the same lines given one by one, in either list, for batches
// around each list's bound, and the gadget shows them.
TEST_F(ErrorLog, ABatchKeepsWhatOneLineAtATimeKeeps) {
  OpenMain();
  for (const bool project : {false, true}) {
    const int bound = project ? kMaxProjectLogLines : kMaxLogLines;
    SourceFile* s = project ? &b : &a;
    ProjectInfoSource = project ? &b : nullptr;
    ActiveSource = s;
    // With five lines already there, a batch of bound - 1 pushes out four of them, and bound
    // pushes out all five. A batch of 3 * bound + 5 loses its own beginning too, so its first line
    // kept is n followed by 2 * bound + 5.
    for (const int size : {1, 7, bound - 1, bound, bound + 1, 3 * bound + 5}) {
      SCOPED_TRACE(std::to_string(size) + (project ? " information tab" : " own list"));
      QStringList batch;
      for (int i = 0; i < size; ++i) batch << "n" + QString::number(i);
      auto fill = [&](bool together) {
        // Emptying the lists by hand does not touch the gadget, so rows from the previous run are
        // still in it when the next lines arrive.
        ProjectLog.clear();
        s->LogSize = 0;
        for (int i = 0; i < 5; ++i) AddErrorLogLine(s, "before" + QString::number(i), kNoon);
        if (together) AddErrorLogLines(s, batch, kNoon);
        else
          for (const QString& line : batch) AddErrorLogLine(s, line, kNoon);
        return ErrorLogLinesOf(s);
      };
      // The one-by-one run comes first so that the gadget, read last, shows the result of the
      // batch.
      const QStringList expected = fill(false);
      EXPECT_EQ(fill(true), expected);
      EXPECT_EQ(Gadget(), expected);
    }
  }
}

TEST_F(ErrorLog, AProjectFileWritesToTheSharedList) {
  ProjectFile projectEntry;
  // Two ways lead to the shared list: a is the information source, and b belongs to a project.
  // Neither line may land in a source's own list.
  b.ProjectFile = &projectEntry;
  ProjectInfoSource = &a;
  AddErrorLogLine(&a, "info", kNoon);
  AddErrorLogLine(&b, "file", kNoon);
  EXPECT_EQ(ProjectLog, (QStringList{"[12:34:56] info", "[12:34:56] file"}));
  EXPECT_EQ(a.LogSize + b.LogSize, 0);
  EXPECT_EQ(ErrorLogLinesOf(&b), ProjectLog);
  // Clearing through b also removes the line a wrote, since both use the one list.
  ClearErrorLogOf(&b);
  EXPECT_TRUE(ProjectLog.isEmpty());
}

TEST_F(ErrorLog, SwitchingSourcesRefillsTheGadget) {
  OpenMain();
  AddErrorLogLine(&a, "a1", kNoon);
  AddErrorLogLine(&a, "a2", kNoon);
  EXPECT_EQ(Gadget(), (QStringList{"[12:34:56] a1", "[12:34:56] a2"}));
  EXPECT_EQ(qv::GetGadgetState(GADGET_ErrorLog), 1) << "the last line is selected";
  AddErrorLogLine(&b, "b1", kNoon);  // not the active source: the gadget keeps a's lines
  EXPECT_EQ(Gadget().size(), 2);
  ActiveSource = &b;
  // Assigning ActiveSource alone leaves the old rows in the gadget; the refill has to follow each
  // switch.
  RefillErrorLog();
  EXPECT_EQ(Gadget(), QStringList{"[12:34:56] b1"});
  EXPECT_EQ(qv::GetGadgetState(GADGET_ErrorLog), 0);
  ActiveSource = nullptr;
  RefillErrorLog();
  EXPECT_TRUE(Gadget().isEmpty());
}

TEST_F(ErrorLog, ActionsFollowTheLogInUse) {
  OpenMain();
  ProjectFile projectEntry;
  struct Case {
    const char* name;
    bool active;
    int alwaysHide, shown, lines;
    bool project;
    const char* expected;
  } cases[] = {
      {"no active source", false, 0, 1, 1, false, "---"},
      {"always hidden", true, 1, 1, 1, false, "---"},
      {"shown, empty", true, 0, 1, 0, false, "+--"},
      {"hidden, with lines", true, 0, 0, 1, false, "+--"},
      {"shown, with lines", true, 0, 1, 1, false, "+++"},
      {"project log shown", true, 0, 1, 1, true, "+++"},
      {"project log hidden", true, 0, 0, 1, true, "+--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a.ProjectFile = c.project ? &projectEntry : nullptr;
    errorLogSettings().AlwaysHideLog = c.alwaysHide;
    // The flag of the log not in use stays at 1, so "project log hidden" can give "+--" only if
    // ProjectShowLog is the one consulted. The line counts work the same way: a's own list is
    // empty in the project rows.
    a.ErrorLog = c.project ? 1 : c.shown;
    ProjectShowLog = c.project ? c.shown : 1;
    a.LogSize = c.project ? 0 : c.lines;
    ProjectLog = c.project && c.lines ? QStringList{"x"} : QStringList{};
    ActiveSource = c.active ? &a : nullptr;
    UpdateErrorLogActions();
    EXPECT_EQ(Actions(), QString(c.expected));
  }
}

}  // namespace
}  // namespace tw::ide
