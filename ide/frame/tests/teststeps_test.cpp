/*
 * Drives the step runner with short scripts against a scripted host and checks what comes of them.
 * A script is parsed first, then advanced one step per call; a call answers Done, Waiting or
 * Failed, and the host's log shows what the step asked for. Time is a number in the host that a
 * test moves by hand, so waits and their bounds are checked without sleeping. The parse refuses
 * unknown steps and many wrong word counts, while bad values come out when the step runs.
 */
#include "teststeps.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <set>

namespace tw::ide {
namespace {

// Logs what the steps do; windows open and dumps change as a test scripts them.
struct FakeHost : TestStepHost {
  // Tests compare this list whole, so the order and the exact wording of the entries matter. The
  // window is logged first even where the script names it last: "command 5 7" becomes "command 7
  // 5".
  QStringList log;
  std::map<int, QString> dumps;  // open windows and their dumps
  std::int64_t now = 0;
  std::int64_t dumpMs = 0;  // what making a dump costs on the clock
  bool writable = true;
  void postCommand(int window, int command) override { log << QStringLiteral("command %1 %2").arg(window).arg(command); }
  // The key is logged in hexadecimal so that the modifier bits stay readable: Ctrl+N shows as
  // 0x2004e.
  void typeKey(int window, int key) override { log << QStringLiteral("key %1 0x%2").arg(window).arg(key, 0, 16); }
  void typeText(int window, const QString& text) override { log << QStringLiteral("text %1 [%2]").arg(window).arg(text); }
  // Having an entry is what makes a window open, even when the dump in it is an empty string.
  bool windowOpen(int window) override { return dumps.count(window) != 0; }
  QString windowDump(int window) override {
    // The clock moves before the dump is handed back, so a step that reads the time after the dump
    // sees dumpMs more than one that read it before.
    now += dumpMs;
    return dumps[window];
  }
  bool writeFile(const QString& path, const QString& text) override {
    log << "write " + path + " [" + text + "]";
    return writable;
  }
  bool grab(int window, const QString& path) override {
    log << QStringLiteral("grab %1 %2").arg(window).arg(path);
    // The grab succeeds for an open window, which lets a test make the step fail by leaving the
    // window out of dumps.
    return windowOpen(window);
  }
  void close(int window) override { log << QStringLiteral("close %1").arg(window); }
  void answerMessages(int button, const QString& logFile) override {
    log << QStringLiteral("answer %1 [%2]").arg(button).arg(logFile);
  }
  void answerFiles(const QString& path) override { log << "answer-file [" + path + "]"; }
  void answerInputs(const QString& text) override { log << "answer-input [" + text + "]"; }
  // Written in hexadecimal to show the byte order the host receives: the script's 3366CC arrives
  // as cc6633, with the first and last byte swapped. A cancelled box arrives as -1.
  void answerColors(int color) override { log << "answer-color " + QString::number(color, 16); }
  std::set<std::pair<int, int>> gadgets;  // (window, gadget) pairs that exist
  bool focusGadget(int window, int gadget) override {
    log << QStringLiteral("focus %1 %2").arg(window).arg(gadget);
    return gadgets.count({window, gadget}) != 0;
  }
  void gadgetEvent(int window, int gadget, int type, int item) override {
    log << QStringLiteral("gadget %1 %2 %3 %4").arg(window).arg(gadget).arg(type).arg(item);
  }
  // Bounds the lines that addMarker and setFoldLevel accept. They count from 1, so 1 and 10 work
  // while 0 and 11 make the step fail.
  int editorLines = 10;
  bool addMarker(int line, int marker) override {
    log << QStringLiteral("marker %1 %2").arg(line).arg(marker);
    return line >= 1 && line <= editorLines;
  }
  bool setFoldLevel(int line, int level, bool header) override {
    log << QStringLiteral("fold %1 %2 %3").arg(line).arg(level).arg(header);
    return line >= 1 && line <= editorLines;
  }
  std::map<int, QString> places;  // window geometries as the window layer reports them
  void moveWindow(int window, int x, int y) override { log << QStringLiteral("move %1 %2 %3").arg(window).arg(x).arg(y); }
  void sizeWindow(int window, int width, int height) override {
    log << QStringLiteral("size %1 %2 %3").arg(window).arg(width).arg(height);
  }
  void setWindowState(int window, int state) override { log << QStringLiteral("state %1 %2").arg(window).arg(state); }
  // An empty string means the window is not there. The lookup is guarded by count because
  // operator[] would add an entry for a window that was only asked about.
  QString windowGeometry(int window) override { return places.count(window) ? places[window] : QString(); }
  bool grabScreen(const QString& path) override {
    log << "grab-screen " + path;
    return true;
  }
  std::vector<double> keyTimes;  // what timeKeys answers; fewer than the keys: a key not painted
  // The steps wait on -1 as well as on 0; a count of 1 is what lets time-painted finish.
  int paints = -1;
  std::vector<double> timeKeys(const QString& text, QString& error) override {
    log << "time-keys [" + text + "]";
    // One time is due for each character. With fewer, the error is filled and the short list is
    // still returned, so the step has to go by the error or the count.
    if (keyTimes.size() < std::size_t(text.size())) error = "the editor did not paint";
    return keyTimes;
  }
  int editorPaints() override { return paints; }
  std::int64_t nowMs() override { return now; }
  std::set<std::pair<int, int>> shown;  // (window, gadget) pairs that can be clicked
  int rows = 0;                         // rows or tabs of each of them
  bool click(int window, int gadget, int row, bool twice) override {
    log << QStringLiteral("click %1 %2 %3%4").arg(window).arg(gadget).arg(row).arg(twice ? " twice" : "");
    // A click without a row comes in as row -1, which passes the upper bound whatever rows holds,
    // so just the gadget has to be shown. With rows at 2, rows 0 and 1 work and 3 is refused.
    return shown.count({window, gadget}) != 0 && row < rows;
  }
  bool mouse(int gadget, const QList<QPoint>& points) override {
    // Logs the first point alone, so the list must hold at least one.
    log << QStringLiteral("mouse %1 %2,%3").arg(gadget).arg(points.front().x()).arg(points.front().y());
    return true;
  }
};

// Gives "(missing)" for a file that cannot be opened, so a comparison tells an absent file from an
// empty one.
QString readText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("(missing)");
}

// Runs every step that does not wait; returns the last result.
StepResult runAll(TestSteps& steps, FakeHost& host) {
  // Done is the answer for a script without steps, where the loop body is not entered.
  StepResult r = StepResult::Done;
  // The work happens in the condition. A Waiting result ends the loop as a Failed one does, since
  // the clock stands still here and trying again would spin for ever.
  while (!steps.done() && (r = steps.advance(host)) == StepResult::Done) {
  }
  return r;
}

TEST(TestSteps, EachKindDoesItsAction) {
  FakeHost host;
  // The entry opens window 2, which both the dump and the grab below need in order to succeed.
  host.dumps[2] = "window 2 \"Tarnwick\"\n";
  host.gadgets = {{25, 849}};
  TestSteps steps;
  QString error;
  // The comment line and the blank line produce no step. Paths and texts run to the end of their
  // line, so they may contain spaces without quotes.
  ASSERT_TRUE(steps.parse("# comment\n\n"
                          "command 17\n"
                          "command 5 7\n"
                          "key Ctrl+N Shift+F3 Ctrl+Shift+Tab F4 Ctrl+= Return\n"
                          "key Ctrl++ 0x2004E Alt+F\n"
                          "key-to 16 Down Tab\n"
                          "text  Hello  World \n"
                          "dump 2 /tmp/a dump.txt\n"
                          "grab 2 /tmp/w.png\n"
                          "answer 7\n"
                          "answer 6 /tmp/boxes log.txt\n"
                          "answer-file /tmp/my project.twp\n"
                          "answer-input my web target\n"
                          "answer-input cancel\n"
                          "answer-color 3366CC\n"
                          "answer-color cancel\n"
                          "text-to 25 /tmp/a b.tw\n"
                          "focus 25 849\n"
                          "gadget 19 834 2 1\n"
                          "gadget 2 4 0\n"
                          "marker 3 22\n"
                          "marker 0x4 0\n"
                          "fold-level 1 0 header\n"
                          "fold-level 10 2\n"
                          "close\n"
                          "close 7\n",
                          &error))
      << error.toStdString();
  EXPECT_EQ(runAll(steps, host), StepResult::Done);
  EXPECT_TRUE(steps.done());
  EXPECT_EQ(host.log, (QStringList{"command 2 17", "command 7 5", "key 2 0x2004e", "key 2 0x10072", "key 2 0x30009",
                                   "key 2 0x73", "key 2 0x200bb", "key 2 0xd", "key 2 0x200bb", "key 2 0x2004e",
                                   "key 2 0x40046", "key 16 0x28", "key 16 0x9", "text 2 [Hello  World]",
                                   "write /tmp/a dump.txt [window 2 \"Tarnwick\"\n]", "grab 2 /tmp/w.png",
                                   "answer 7 []", "answer 6 [/tmp/boxes log.txt]",
                                   "answer-file [/tmp/my project.twp]", "answer-input [my web target]",
                                   "answer-input []", "answer-color cc6633", "answer-color -1",
                                   "text 25 [/tmp/a b.tw]", "focus 25 849",
                                   "gadget 19 834 2 1", "gadget 2 4 0 -1", "marker 3 22", "marker 4 0",
                                   "fold 1 0 1", "fold 10 2 0", "close 2", "close 7"}));
}

TEST(TestSteps, WaitsHoldUntilTheirConditionOrFailAtTheirBound) {
  // One host serves all the runs in this test, so its clock and windows carry over from one script
  // to the next.
  FakeHost host;
  TestSteps steps;
  QString error;
  ASSERT_TRUE(steps.parse("wait-window 9 500\nwait-text 9 1000 Ready now\ncommand 1\n", &error));
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);
  host.now = 400;
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);
  host.dumps[9] = "text \"Not yet\"";
  // Any dump will do for wait-window; the text in it matters to the next step, which looks for
  // "Ready now" and must not take "Not yet" for it.
  EXPECT_EQ(steps.advance(host), StepResult::Done);
  // The second wait's clock starts when it is first tried.
  host.now = 1300;
  // Measured from the start of the script at 0, 1300 would already be past the bound of 1000 and
  // the step would fail here.
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);
  host.dumps[9] = "text \"Ready now\"";
  EXPECT_EQ(steps.advance(host), StepResult::Done);
  EXPECT_EQ(steps.advance(host), StepResult::Done);
  EXPECT_EQ(host.log, QStringList{"command 2 1"});

  TestSteps late;
  ASSERT_TRUE(late.parse("wait-text 2 100 never\ncommand 1\n", &error));
  // Opens the window with nothing in it, so the failure below comes from the text and not from a
  // closed window.
  host.dumps[2] = "";
  EXPECT_EQ(late.advance(host), StepResult::Waiting);
  // The wait was first tried at 1300 and is now 101 ms old, just past its bound of 100.
  host.now += 101;
  EXPECT_EQ(late.advance(host), StepResult::Failed);
  EXPECT_EQ(late.error().toStdString(), "line 1 (wait-text): window 2 did not show \"never\" within 100 ms");
  // A failed run runs nothing after it.
  EXPECT_TRUE(late.done());

  // A file wait holds until the file is there.
  QTemporaryDir dir;
  const QString file = dir.path() + "/made by a child";
  TestSteps files;
  // The path takes the rest of the line, spaces included. The second wait names a file that is not
  // created, so the script shows both outcomes.
  ASSERT_TRUE(files.parse("wait-file 1000 " + file + "\nwait-file 100 " + file + ".not\n", &error));
  host.now = 0;
  EXPECT_EQ(files.advance(host), StepResult::Waiting);
  // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
  // the statement. Being there is enough; the wait asks for no content.
  QFile(file).open(QIODevice::WriteOnly);
  EXPECT_EQ(files.advance(host), StepResult::Done);
  EXPECT_EQ(files.advance(host), StepResult::Waiting);
  host.now = 101;
  EXPECT_EQ(files.advance(host), StepResult::Failed);
  // The number in the message is the step's line in the script, here 2, and not a count of
  // failures.
  EXPECT_EQ(files.error(), "line 2 (wait-file): " + file + ".not did not appear within 100 ms");

  // A pause holds for its time and then goes on.
  TestSteps pause;
  ASSERT_TRUE(pause.parse("pause 300\n", &error));
  EXPECT_EQ(pause.advance(host), StepResult::Waiting);
  host.now += 300;
  // Exactly 300 ms after the first try the pause still holds. It ends once more than its time has
  // passed, which is why the next millisecond makes the difference.
  EXPECT_EQ(pause.advance(host), StepResult::Waiting);
  host.now += 1;
  EXPECT_EQ(pause.advance(host), StepResult::Done);
}

// The timing steps append their figures; a run that cannot give one fails and writes none.
TEST(TestSteps, TimingStepsAppendTheirFiguresOrFail) {
  QTemporaryDir dir;
  const QString keys = dir.path() + "/keys", painted = dir.path() + "/painted";
  FakeHost host;
  // One time for each of the three characters of "a +", the space among them.
  host.keyTimes = {1.5, 0.25, 12};
  TestSteps steps;
  QString error;
  // Two time-keys steps write to the same file, so the second one's failure can be checked against
  // what the first one left there.
  ASSERT_TRUE(steps.parse("time-painted 1000 " + painted + "\ntime-keys " + keys + " a +\n" + "time-keys " + keys +
                              " ab\ncommand 9\n",
                          &error))
      << error.toStdString();
  // No editor has painted yet: the step waits, and it is tried again soon.
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);
  // While it waits, a timing step asks to be tried again after 1 ms, as a slower poll would add
  // its own delay to the figure.
  EXPECT_EQ(steps.pollMs(), 1);
  // An editor that exists but has not painted yet counts as not ready, the same as none at all.
  host.paints = 0;
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);
  host.paints = 1;
  EXPECT_EQ(steps.advance(host), StepResult::Done);
  // Thirteen digits cannot come from the host's clock, which still stands at 0; the stamp is real
  // time, so the test checks its length and not its value.
  EXPECT_EQ(readText(painted).trimmed().size(), 13) << readText(painted).toStdString();  // ms since 1970
  EXPECT_EQ(steps.advance(host), StepResult::Done);
  // Each line holds the character code and its time in ms with three decimals: "a" is 97, the
  // space 32 and "+" 43.
  EXPECT_EQ(readText(keys), "97 1.500\n32 0.250\n43 12.000\n");
  // One time for the two characters of "ab" makes the host report an error. The file must then
  // stay as it was, without a line for the "a" that did get its time.
  host.keyTimes = {2};
  EXPECT_EQ(steps.advance(host), StepResult::Failed);
  EXPECT_EQ(steps.error().toStdString(), "line 3 (time-keys): the editor did not paint");
  EXPECT_EQ(readText(keys), "97 1.500\n32 0.250\n43 12.000\n");
  EXPECT_TRUE(steps.done());

  // Without an editor that paints, the wait ends at its bound.
  TestSteps never;
  ASSERT_TRUE(never.parse("time-painted 100 " + painted + "\n", &error));
  host.paints = -1;
  EXPECT_EQ(never.advance(host), StepResult::Waiting);
  // The clock was at 0 on the first try, so this is 101 ms against a bound of 100.
  host.now += 101;
  EXPECT_EQ(never.advance(host), StepResult::Failed);
  EXPECT_EQ(never.error().toStdString(), "line 1 (time-painted): no editor painted within 100 ms");
}

TEST(TestSteps, ATimedTextCountsFromTheStepBeforeIt) {
  QTemporaryDir dir;
  const QString took = dir.path() + "/took";
  FakeHost host;
  TestSteps steps;
  QString error;
  // The second and third step name the same file; the third looks for a text that does not come
  // and must add nothing to it.
  ASSERT_TRUE(steps.parse("pause 100\ntime-text 7 500 " + took + " Debug me\ntime-text 7 50 " + took + " never\n", &error));
  // The pause is first tried at 1000. That moment, and not its end at 1101, is where the next
  // step's figure starts.
  host.now = 1000;
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);
  host.now = 1101;
  EXPECT_EQ(steps.advance(host), StepResult::Done);
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);
  // The poll interval of this step is 2 ms, where time-painted asks for 1.
  EXPECT_EQ(steps.pollMs(), 2);
  // The text is there when the look begins: the dump's own time is not counted.
  host.now = 1180;
  host.dumpMs = 40;
  host.dumps[7] = "text \"Debug me\"";
  EXPECT_EQ(steps.advance(host), StepResult::Done);
  // 1180 less 1000 is 180. Counting from the end of the pause would give 79, and reading the clock
  // after the dump, which moved it to 1220, would give 220.
  EXPECT_EQ(readText(took), "180\n");
  host.dumpMs = 0;
  // Window 7 is open and shows "Debug me", so the step waits for its own text and not for the
  // window. The clock stands at 1220 after the dump above.
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);
  host.now = 1300;
  EXPECT_EQ(steps.advance(host), StepResult::Failed);
  EXPECT_EQ(steps.error().toStdString(), "line 3 (time-text): window 7 did not show \"never\" within 50 ms");
  EXPECT_EQ(readText(took), "180\n");
}

TEST(TestSteps, WindowPlaceStepsGoToTheWindowLayer) {
  FakeHost host;
  host.places[27] = "10 20 300 200 normal";
  TestSteps steps;
  QString error;
  // A position may be negative, as on a screen to the left of the main one, and sizes may be given
  // in hexadecimal: 0x1E0 is 480.
  ASSERT_TRUE(steps.parse("move-window 27 -5 40\nsize-window 27 640 0x1E0\n"
                          "window-state 27 maximized\nwindow-state 27 minimized\nwindow-state 27 normal\n"
                          "dump-geometry 27 /tmp/g t.txt\ngrab-screen /tmp/s.png\n",
                          &error))
      << error.toStdString();
  EXPECT_EQ(runAll(steps, host), StepResult::Done);
  // The states go to the host as 0 for normal, 1 for maximized and 2 for minimized. The geometry
  // file gets a line end that the host's own string does not have.
  EXPECT_EQ(host.log, (QStringList{"move 27 -5 40", "size 27 640 480", "state 27 1", "state 27 2", "state 27 0",
                                   "write /tmp/g t.txt [10 20 300 200 normal\n]", "grab-screen /tmp/s.png"}));
}

// A place counts once it held for a moment: the window layer answers a move at once, a
// window manager may place the window elsewhere a little later.
TEST(TestSteps, AGeometryWaitNeedsThePlaceToHold) {
  FakeHost host;
  TestSteps steps;
  QString error;
  // A star accepts any value in its place. Here x, width and state are fixed, while y and height
  // are free.
  ASSERT_TRUE(steps.parse("wait-geometry 27 2000 10 * 300 * maximized\ncommand 1\n", &error));
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);  // not open
  host.places[27] = "10 20 300 200 maximized";
  host.now = 100;
  // The place matches for the first time at 100, so the holding time begins here.
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);
  host.now = 300;
  host.places[27] = "9 0 300 200 maximized";
  // An x of 9 breaks the match, and the 200 ms held so far are lost.
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);
  host.places[27] = "10 0 300 180 maximized";
  // The match starts again at 300. The y of 0 and the height of 180 differ from the first place
  // but stand where the stars are.
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);
  host.now = 599;
  // Held for 299 ms since 300. Had the break at x 9 been missed, the time would have run out at
  // 400 already.
  EXPECT_EQ(steps.advance(host), StepResult::Waiting);
  host.now = 600;
  // Held for 300 ms, which is enough; unlike a pause, the limit itself counts.
  EXPECT_EQ(steps.advance(host), StepResult::Done);
  EXPECT_EQ(steps.advance(host), StepResult::Done);
  EXPECT_EQ(host.log, QStringList{"command 2 1"});

  TestSteps late;
  ASSERT_TRUE(late.parse("wait-geometry 27 500 10 20 300 200 normal\n", &error));
  EXPECT_EQ(late.advance(host), StepResult::Waiting);
  host.now += 501;
  EXPECT_EQ(late.advance(host), StepResult::Failed);
  // The message gives the place the window has next to the one wanted, so a failed script shows
  // how far off it was.
  EXPECT_EQ(late.error().toStdString(),
            "line 1 (wait-geometry): window 27 is at \"10 0 300 180 maximized\", not \"10 20 300 200 normal\", after 500 ms");
}

TEST(TestSteps, ClickAtPixelsOrOnAShownGadgetsRowOnceOrTwice) {
  struct Case {
    const char* line;
    const char* done;   // what the host saw
    const char* error;  // "" when the step does its work
  };
  // Three numbers mean a gadget and a point in pixels; two mean a window and a gadget, with the
  // row and then the double click as options in that order. A row out of range and a hidden gadget
  // reach the host and are refused there, while a malformed line fails with nothing logged.
  const Case cases[] = {
      {"click 713 5 6", "mouse 713 5,6", ""},
      {"click 2 2", "click 2 2 -1", ""},
      {"click 2 2 row 1", "click 2 2 1", ""},
      {"click 2 2 double", "click 2 2 -1 twice", ""},
      {"click 2 2 row 0 double", "click 2 2 0 twice", ""},
      {"click 2 2 row 3", "click 2 2 3", "line 1 (click): gadget 2 of window 2 has no shown row 3"},
      {"click 2 40", "click 2 40 -1", "line 1 (click): gadget 40 of window 2 is not shown"},
      {"click 2 2 row", "", "line 1 (click): expected click <gadget> <x> <y> or click <window> <gadget> [row <row>] [double]"},
      {"click 2 2 row -1", "", "line 1 (click): expected click <gadget> <x> <y> or click <window> <gadget> [row <row>] [double]"},
      {"click 2 2 twice", "", "line 1 (click): expected click <gadget> <x> <y> or click <window> <gadget> [row <row>] [double]"},
      {"click 2 2 double row 1", "", "line 1 (click): expected click <gadget> <x> <y> or click <window> <gadget> [row <row>] [double]"},
  };
  for (const Case& c : cases) {
    // A new host for each case keeps the log down to what this one line did.
    FakeHost host;
    host.shown = {{2, 2}};
    host.rows = 2;
    TestSteps steps;
    QString error;
    ASSERT_TRUE(steps.parse(c.line, &error)) << c.line << error.toStdString();
    // An empty error text stands for success, so its first character decides which result is
    // expected.
    EXPECT_EQ(runAll(steps, host), *c.error ? StepResult::Failed : StepResult::Done) << c.line;
    EXPECT_EQ(steps.error().toStdString(), c.error) << c.line;
    EXPECT_EQ(host.log.join('|').toStdString(), c.done) << c.line;
  }
  TestSteps steps;
  QString error;
  // The parse counts words: one is too few for either form and six are too many. The malformed
  // cases above have a count that fits, so they get through it and fail when run.
  EXPECT_FALSE(steps.parse("click 2", &error));
  EXPECT_FALSE(steps.parse("click 2 2 row 1 double 5", &error));
}

TEST(TestSteps, StepsThatCannotDoTheirWorkFail) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"dump 4 /tmp/x", "line 1 (dump): window 4 is not open"},
      {"grab 4 /tmp/x.png", "line 1 (grab): cannot grab window 4 into /tmp/x.png"},
      {"key Ctrl+Nothing", "line 1 (key): not a key: Ctrl+Nothing"},
      {"key Hyper+N", "line 1 (key): not a key: Hyper+N"},
      {"key-to 16 Up Hyper+N", "line 1 (key-to): not a key: Hyper+N"},
      {"command x", "line 1 (command): not a command number: x"},
      {"wait-window 2 soon", "line 1 (wait-window): bad number"},
      {"answer-color 33CC", "line 1 (answer-color): not a colour: 33CC"},
      {"answer-color #3366CC", "line 1 (answer-color): not a colour: #3366CC"},
      {"marker 11 22", "line 1 (marker): no line 11 in the active editor"},
      {"marker 0 22", "line 1 (marker): no line 0 in the active editor"},
      {"marker 1 32", "line 1 (marker): bad number"},
      {"marker 1 -1", "line 1 (marker): bad number"},
      {"fold-level 11 0 header", "line 1 (fold-level): no line 11 in the active editor"},
      {"fold-level 1 -1", "line 1 (fold-level): bad number"},
      {"fold-level 1 3072", "line 1 (fold-level): bad number"},
      {"fold-level 1 1 head", "line 1 (fold-level): not \"header\": head"},
      {"dump-geometry 4 /tmp/x", "line 1 (dump-geometry): window 4 is not open"},
      {"size-window 4 0 10", "line 1 (size-window): bad number"},
      {"move-window 4 a 10", "line 1 (move-window): bad number"},
      {"window-state 4 big", "line 1 (window-state): usage: window-state <window> normal|maximized|minimized"},
      {"wait-geometry 4 100 1 2 3 4", "line 1 (wait-geometry): usage: wait-geometry <window> <ms> <x> <y> <width> <height> <state>"},
      {"focus 25 849", "line 1 (focus): no gadget 849 in window 25"},
      {"focus 25 x", "line 1 (focus): bad number"},
      {"text-to main hello", "line 1 (text-to): bad number"},
  };
  for (const Case& c : cases) {
    FakeHost host;
    TestSteps steps;
    QString error;
    ASSERT_TRUE(steps.parse(c.line, &error)) << c.line;
    EXPECT_EQ(runAll(steps, host), StepResult::Failed) << c.line;
    EXPECT_EQ(steps.error().toStdString(), c.error);
  }
}

TEST(TestSteps, BadLinesAreRefusedWithTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"command 1\nfly 2", "line 2: unknown step \"fly\""},
      {"command", "line 1: usage: command <number> [<window>]"},
      {"command 1 2 3", "line 1: usage: command <number> [<window>]"},
      {"wait-text 2 100", "line 1: usage: wait-text <window> <ms> <text>"},
      {"wait-file 100", "line 1: usage: wait-file <ms> <path>"},
      {"write-file", "line 1: usage: write-file <path> <text>"},
      {"pause", "line 1: usage: pause <ms>"},
      {"key-to 16", "line 1: usage: key-to <window> <key> [<key> ...]"},
      {"dump 2", "line 1: usage: dump <window> <file>"},
      {"grab", "line 1: usage: grab <window> <file.png>"},
      {"close 2 3", "line 1: usage: close [<window>]"},
      {"answer", "line 1: usage: answer <button> [<log file>]"},
      {"answer-file", "line 1: usage: answer-file <path>"},
      {"answer-input", "line 1: usage: answer-input <text>|cancel"},
      {"focus 25", "line 1: usage: focus <window> <gadget>"},
      {"text-to", "line 1: usage: text-to <window> <characters>"},
      {"gadget 19 834", "line 1: usage: gadget <window> <gadget> <type> [<item>]"},
      {"marker 3", "line 1: usage: marker <line> <marker>"},
      {"fold-level 3", "line 1: usage: fold-level <line> <level> [header]"},
      {"fold-level 3 1 header 2", "line 1: usage: fold-level <line> <level> [header]"},
      {"move-window 27 1", "line 1: usage: move-window <window> <x> <y>"},
      {"open-dialog EditHistory/Window /tmp/d", "line 1: unknown step \"open-dialog\""},
  };
  for (auto [text, message] : cases) {
    TestSteps steps;
    QString error;
    EXPECT_FALSE(steps.parse(text, &error)) << text;
    EXPECT_EQ(error.toStdString(), message);
  }
  TestSteps steps;
  QString error;
  EXPECT_TRUE(steps.add("close 2", &error));
  EXPECT_FALSE(steps.add("closed", &error));
  EXPECT_EQ(error.toStdString(), "line 0: unknown step \"closed\"");
}

TEST(TestSteps, KeysByName) {
  // Names are matched without regard to case, and a number in hexadecimal is taken as it is.
  // Ctrl+Alt+Delete is 0x20000 + 0x40000 + 0x2E = 0x6002E. A modifier without a key, an unknown
  // name and the empty text give -1, which the key steps report as "not a key".
  const std::pair<const char*, int> cases[] = {
      {"N", 0x4E},           {"ctrl+n", 0x2004E}, {"Control+Alt+Delete", 0x6002E}, {"Shift+Tab", 0x10009},
      {"PageUp", 0x21},       {"F24", 0x87},       {"Escape", 0x1B},               {"Ctrl+Minus", 0x200BD},
      {"Ctrl+-", 0x200BD},   {"0x73", 0x73},      {"Numpad", -1},                 {"", -1}, {"NumpadN", -1}, {"Numpad5", 0x65},
      {"Ctrl+", -1},         {"7", 0x37},
  };
  for (auto [text, key] : cases) EXPECT_EQ(ParseStepKey(text), key) << text;
}

// The grid dump of a window: written when the window has a grid, else the step fails.
TEST(TestSteps, GridDumpOfAWindowWithAGrid) {
  struct GridHost : FakeHost {
    // An empty answer tells the step that the window has no grid.
    QString gridDump(int window) override { return window == 115 ? QString("grid 5x2\n") : QString(); }
  };
  // The grid text is written as the host gives it, with no line end added, unlike dump-geometry.
  // The failing cases expect an empty log, so no file may be written for them.
  const struct { const char* line; const char* error; const char* written; } cases[] = {
      {"dump-grid 115 /tmp/grid dump.txt", "", "write /tmp/grid dump.txt [grid 5x2\n]"},
      {"dump-grid 2 /tmp/x", "line 1 (dump-grid): window 2 has no grid", ""},
      {"dump-grid main /tmp/x", "line 1 (dump-grid): not a window number: main", ""},
  };
  for (const auto& c : cases) {
    GridHost host;
    TestSteps steps;
    QString error;
    ASSERT_TRUE(steps.parse(c.line, &error)) << c.line;
    EXPECT_EQ(runAll(steps, host), *c.error ? StepResult::Failed : StepResult::Done) << c.line;
    EXPECT_EQ(steps.error().toStdString(), c.error);
    EXPECT_EQ(host.log.join("|").toStdString(), c.written);
  }
  TestSteps steps;
  QString error;
  EXPECT_FALSE(steps.parse("dump-grid 115", &error));
}

}  // namespace
}  // namespace tw::ide
