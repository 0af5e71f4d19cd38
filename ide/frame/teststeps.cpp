#include "teststeps.h"

#include "catalog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tw::ide {
namespace {

constexpr int kMainWindow = 2;
constexpr std::int64_t kDefaultWaitMs = 10000;
constexpr std::int64_t kSteadyMs = 300;

bool toInt(const QString& word, int& value) {
  bool ok = false;
  value = word.toInt(&ok, 0);
  return ok;
}

int windowWord(const TestStep& s, int index) {
  int window = kMainWindow;
  if (index < s.words.size()) toInt(s.words[index], window);
  return window;
}

// Starts a wait's clock on its first try; true once its bound has passed.
bool expired(TestStep& s, TestStepHost& host, std::int64_t bound) {
  const std::int64_t now = host.nowMs();
  if (s.deadline < 0) s.deadline = now + bound;
  return now > s.deadline;
}

using StepRun = StepResult (*)(TestStep&, TestStepHost&, QString& error);

struct StepKind {
  const char* name;
  const char* usage;
  int fixedWords;    // arguments before the rest of the line
  int optionalWords; // of those, how many may be left out at the end
  int rest;          // 0: no text after the words, 1: a text, 2: a text that must not be empty
  StepRun run;
  int pollMs = 50;   // how soon a waiting step is tried again
};

// The mouse steps: window, gadget, x, y (and notches for the wheel), then modifier words.
StepResult mouseStep(TestStep& s, TestStepHost& host, QString& error, int action) {
  const int numbers = action == 4 ? 5 : 4;
  int v[5] = {};
  for (int i = 0; i < numbers; ++i)
    if (!toInt(s.words[i], v[i])) {
      error = "bad number";
      return StepResult::Failed;
    }
  int modifiers = 0;
  for (const QString& word : s.rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (word == "shift") modifiers |= 0x10000;
    else if (word == "control") modifiers |= 0x20000;
    else if (word == "alt") modifiers |= 0x40000;
    else {
      error = "not a modifier: " + word;
      return StepResult::Failed;
    }
  }
  if (host.mouseAction(v[0], v[1], action, QPoint(v[2], v[3]), modifiers, v[4])) return StepResult::Done;
  error = QStringLiteral("gadget %1 of window %2 is not shown").arg(v[1]).arg(v[0]);
  return StepResult::Failed;
}

// Appends a line to a file of figures.
bool appendLine(const QString& path, const QString& line) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  return f.write((line + '\n').toUtf8()) > 0;
}

// The step kinds. A new kind is a row here; the usage is what an error shows.
const StepKind kStepKinds[] = {
    // Posts a menu event, as a menu item, toolbar button or shortcut would.
    {"command", "command <number> [<window>]", 2, 1, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int command = 0;
       if (!toInt(s.words[0], command)) {
         error = "not a command number: " + s.words[0];
         return StepResult::Failed;
       }
       host.postCommand(windowWord(s, 1), command);
       return StepResult::Done;
     }},
    // Types keys one after another: key <key> [<key> ...] on window 2.
    {"key", "key <key> [<key> ...]", 0, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       const QStringList keys = s.rest.split(' ', Qt::SkipEmptyParts);
       if (keys.isEmpty()) {
         error = "no key given";
         return StepResult::Failed;
       }
       for (const QString& k : keys) {
         const int key = ParseStepKey(k);
         if (key <= 0) {
           error = "not a key: " + k;
           return StepResult::Failed;
         }
         host.typeKey(kMainWindow, key);
       }
       return StepResult::Done;
     }},
    // The same into another window's focused gadget (a popup that has the keyboard).
    {"key-to", "key-to <window> <key> [<key> ...]", 1, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int window = 0;
       if (!toInt(s.words[0], window)) {
         error = "bad number";
         return StepResult::Failed;
       }
       for (const QString& k : s.rest.split(' ', Qt::SkipEmptyParts)) {
         const int key = ParseStepKey(k);
         if (key <= 0) {
           error = "not a key: " + k;
           return StepResult::Failed;
         }
         host.typeKey(window, key);
       }
       return StepResult::Done;
     }},
    // Types the rest of the line as characters into window 2's focused gadget.
    {"text", "text <characters>", 0, 0, 1,
     [](TestStep& s, TestStepHost& host, QString&) {
       host.typeText(kMainWindow, s.rest);
       return StepResult::Done;
     }},
    // The same into another window's focused gadget.
    {"text-to", "text-to <window> <characters>", 1, 0, 1,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int window = 0;
       if (!toInt(s.words[0], window)) {
         error = "bad number";
         return StepResult::Failed;
       }
       host.typeText(window, s.rest);
       return StepResult::Done;
     }},
    // Gives a gadget the keyboard, as a click into a field would.
    {"focus", "focus <window> <gadget>", 2, 0, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int window = 0, gadget = 0;
       if (!toInt(s.words[0], window) || !toInt(s.words[1], gadget)) {
         error = "bad number";
         return StepResult::Failed;
       }
       if (host.focusGadget(window, gadget)) return StepResult::Done;
       error = QStringLiteral("no gadget %1 in window %2").arg(gadget).arg(window);
       return StepResult::Failed;
     }},
    {"wait-window", "wait-window <window> [<ms>]", 2, 1, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int window = 0, bound = int(kDefaultWaitMs);
       if (!toInt(s.words[0], window) || (s.words.size() > 1 && !toInt(s.words[1], bound))) {
         error = "bad number";
         return StepResult::Failed;
       }
       if (host.windowOpen(window)) return StepResult::Done;
       if (!expired(s, host, bound)) return StepResult::Waiting;
       error = QStringLiteral("window %1 did not open within %2 ms").arg(window).arg(bound);
       return StepResult::Failed;
     }},
    // Waits until the window's dump holds the text (the rest of the line).
    {"wait-text", "wait-text <window> <ms> <text>", 2, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int window = 0, bound = 0;
       if (!toInt(s.words[0], window) || !toInt(s.words[1], bound)) {
         error = "bad number";
         return StepResult::Failed;
       }
       if (s.rest.isEmpty()) {
         error = "no text to wait for";
         return StepResult::Failed;
       }
       if (host.windowOpen(window) && host.windowDump(window).contains(s.rest)) return StepResult::Done;
       if (!expired(s, host, bound)) return StepResult::Waiting;
       error = QStringLiteral("window %1 did not show \"%2\" within %3 ms").arg(window).arg(s.rest).arg(bound);
       return StepResult::Failed;
     }},
    // Lets the program run for a while: a web page paints a moment after its load ends.
    {"pause", "pause <ms>", 1, 0, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int bound = 0;
       if (!toInt(s.words[0], bound)) {
         error = "bad number";
         return StepResult::Failed;
       }
       return expired(s, host, bound) ? StepResult::Done : StepResult::Waiting;
     }},
    // Waits until a file exists: what a program that the IDE started writes.
    {"wait-file", "wait-file <ms> <path>", 1, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int bound = 0;
       if (!toInt(s.words[0], bound)) {
         error = "bad number";
         return StepResult::Failed;
       }
       if (QFileInfo::exists(s.rest)) return StepResult::Done;
       if (!expired(s, host, bound)) return StepResult::Waiting;
       error = QStringLiteral("%1 did not appear within %2 ms").arg(s.rest).arg(bound);
       return StepResult::Failed;
     }},
    // Writes a file as another program would: the text after the path, "\n" a line break.
    {"write-file", "write-file <path> <text>", 1, 0, 1,
     [](TestStep& s, TestStepHost& host, QString& error) {
       if (!host.writeFile(s.words[0], QString(s.rest).replace("\\n", "\n"))) {
         error = "cannot write " + s.words[0];
         return StepResult::Failed;
       }
       return StepResult::Done;
     }},
    {"dump", "dump <window> <file>", 1, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       const int window = windowWord(s, 0);
       const QString file = s.rest.trimmed();
       if (!host.windowOpen(window)) {
         error = QStringLiteral("window %1 is not open").arg(window);
         return StepResult::Failed;
       }
       if (!host.writeFile(file, host.windowDump(window))) {
         error = "cannot write " + file;
         return StepResult::Failed;
       }
       return StepResult::Done;
     }},
    {"dump-editor", "dump-editor <file>", 0, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       const QString file = s.rest.trimmed();
       const QString dump = host.editorDump();
       if (dump.isEmpty()) {
         error = "no editor is active";
         return StepResult::Failed;
       }
       if (!host.writeFile(file, dump)) {
         error = "cannot write " + file;
         return StepResult::Failed;
       }
       return StepResult::Done;
     }},
    {"dump-scan", "dump-scan <file>", 0, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       const QString file = s.rest.trimmed();
       const QString dump = host.scanDump();
       if (dump.isEmpty()) {
         error = "no source is active";
         return StepResult::Failed;
       }
       if (!host.writeFile(file, dump)) {
         error = "cannot write " + file;
         return StepResult::Failed;
       }
       return StepResult::Done;
     }},
    {"dump-grid", "dump-grid <window> <file>", 1, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int window = 0;
       if (!toInt(s.words[0], window)) {
         error = "not a window number: " + s.words[0];
         return StepResult::Failed;
       }
       const QString dump = host.gridDump(window);
       if (dump.isEmpty()) {
         error = QStringLiteral("window %1 has no grid").arg(window);
         return StepResult::Failed;
       }
       if (!host.writeFile(s.rest.trimmed(), dump)) {
         error = "cannot write " + s.rest.trimmed();
         return StepResult::Failed;
       }
       return StepResult::Done;
     }},
    {"grab", "grab <window> <file.png>", 1, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       const int window = windowWord(s, 0);
       const QString file = s.rest.trimmed();
       if (!host.grab(window, file)) {
         error = QStringLiteral("cannot grab window %1 into %2").arg(window).arg(file);
         return StepResult::Failed;
       }
       return StepResult::Done;
     }},
    // Puts a marker (0 to 31) on a line (from 1) of the active editor, as the debugger, the
    // warnings or the user would.
    {"marker", "marker <line> <marker>", 2, 0, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int line = 0, marker = 0;
       if (!toInt(s.words[0], line) || !toInt(s.words[1], marker) || marker < 0 || marker > 31) {
         error = "bad number";
         return StepResult::Failed;
       }
       if (!host.addMarker(line, marker)) {
         error = QStringLiteral("no line %1 in the active editor").arg(line);
         return StepResult::Failed;
       }
       return StepResult::Done;
     }},
    // Sets a line's fold depth (0 the outermost) and, with "header", makes it open a fold.
    {"fold-level", "fold-level <line> <level> [header]", 3, 1, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int line = 0, level = 0;
       if (!toInt(s.words[0], line) || !toInt(s.words[1], level) || level < 0 || level > 0xBFF) {
         error = "bad number";
         return StepResult::Failed;
       }
       if (s.words.size() > 2 && s.words[2] != QLatin1String("header")) {
         error = "not \"header\": " + s.words[2];
         return StepResult::Failed;
       }
       if (!host.setFoldLevel(line, level, s.words.size() > 2)) {
         error = QStringLiteral("no line %1 in the active editor").arg(line);
         return StepResult::Failed;
       }
       return StepResult::Done;
     }},
    // Answers the message boxes that follow with a button number, as a person would click it;
    // with a log file, each answered box's title and text are appended to it.
    {"answer", "answer <button> [<log file>]", 1, 0, 1,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int button = 0;
       if (!toInt(s.words[0], button)) {
         error = "not a button number: " + s.words[0];
         return StepResult::Failed;
       }
       host.answerMessages(button, s.rest.trimmed());
       return StepResult::Done;
     }},
    // File requesters that follow choose this path; "cancel" cancels them.
    {"answer-file", "answer-file <path>", 0, 0, 2,
     [](TestStep& s, TestStepHost& host, QString&) {
       host.answerFiles(s.rest);
       return StepResult::Done;
     }},
    // Popup menus that follow choose this item, as a person would click it; a disabled item
    // cannot be chosen and the menu closes without a choice.
    {"answer-menu", "answer-menu <item>", 1, 0, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int item = 0;
       if (!toInt(s.words[0], item)) {
         error = "not a menu item: " + s.words[0];
         return StepResult::Failed;
       }
       host.answerMenus(item);
       return StepResult::Done;
     }},
    // Input requesters that follow give this text, or are cancelled.
    {"answer-input", "answer-input <text>|cancel", 0, 0, 2,
     [](TestStep& s, TestStepHost& host, QString&) {
       host.answerInputs(s.rest == QLatin1String("cancel") ? QString() : s.rest);
       return StepResult::Done;
     }},
    // Colour requesters that follow choose this colour, written as in the dumps, or are cancelled.
    {"answer-color", "answer-color <RRGGBB>|cancel", 1, 0, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       if (s.words[0] == QLatin1String("cancel")) {
         host.answerColors(-1);
         return StepResult::Done;
       }
       bool ok = false;
       const uint rgb = s.words[0].toUInt(&ok, 16);
       if (!ok || s.words[0].size() != 6) {
         error = "not a colour: " + s.words[0];
         return StepResult::Failed;
       }
       host.answerColors(int((rgb >> 16 & 255) | (rgb & 0xFF00) | (rgb & 255) << 16));  // red in the low byte
       return StepResult::Done;
     }},
    // A gadget event as a click would raise it: type 0 a click, 2 a double click (the window
    // layer's event types); the item is selected first.
    {"gadget", "gadget <window> <gadget> <type> [<item>]", 4, 1, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int window = 0, gadget = 0, type = 0, item = -1;
       if (!toInt(s.words[0], window) || !toInt(s.words[1], gadget) || !toInt(s.words[2], type) ||
           (s.words.size() > 3 && !toInt(s.words[3], item))) {
         error = "bad number";
         return StepResult::Failed;
       }
       host.gadgetEvent(window, gadget, type, item);
       return StepResult::Done;
     }},
    // A press and release of the left mouse button on a gadget: at gadget pixels, or on the
    // gadget of a window, in its middle or on a row or tab, once or twice; a gadget that is
    // not shown fails.
    {"click", "click <gadget> <x> <y> | click <window> <gadget> [row <row>] [double]", 5, 3, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       const QStringList& w = s.words;
       int v[3] = {};
       const bool pixels = w.size() == 3 && toInt(w[0], v[0]) && toInt(w[1], v[1]) && toInt(w[2], v[2]);
       if (pixels) {
         if (host.mouse(v[0], {QPoint(v[1], v[2])})) return StepResult::Done;
         error = QStringLiteral("no gadget %1").arg(v[0]);
         return StepResult::Failed;
       }
       int window = 0, gadget = 0, row = -1;
       qsizetype next = 2;
       bool twice = false, ok = w.size() >= 2 && toInt(w[0], window) && toInt(w[1], gadget);
       if (ok && next < w.size() && w[next] == "row") ok = next + 1 < w.size() && toInt(w[next + 1], row) && row >= 0, next += 2;
       if (ok && next < w.size() && w[next] == "double") twice = true, ++next;
       if (!ok || next != w.size()) {
         error = "expected click <gadget> <x> <y> or click <window> <gadget> [row <row>] [double]";
         return StepResult::Failed;
       }
       if (host.click(window, gadget, row, twice)) return StepResult::Done;
       error = row < 0 ? QStringLiteral("gadget %1 of window %2 is not shown").arg(gadget).arg(window)
                       : QStringLiteral("gadget %1 of window %2 has no shown row %3").arg(gadget).arg(window).arg(row);
       return StepResult::Failed;
     }},
    // Press, move and release of the left button over a gadget (a tab dragged along its bar).
    {"drag", "drag <gadget> <x1> <y1> <x2> <y2>", 5, 0, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int v[5] = {};
       for (int i = 0; i < 5; ++i)
         if (!toInt(s.words[i], v[i])) {
           error = "bad number";
           return StepResult::Failed;
         }
       if (host.mouse(v[0], {QPoint(v[1], v[2]), QPoint(v[3], v[4])})) return StepResult::Done;
       error = QStringLiteral("no gadget %1").arg(v[0]);
       return StepResult::Failed;
     }},
    // One mouse action at gadget pixels of a gadget of a window, with modifier words.
    {"mouse-press", "mouse-press <window> <gadget> <x> <y> [shift] [control] [alt]", 4, 0, 1,
     [](TestStep& s, TestStepHost& host, QString& error) { return mouseStep(s, host, error, 0); }},
    {"mouse-move", "mouse-move <window> <gadget> <x> <y> [shift] [control] [alt]", 4, 0, 1,
     [](TestStep& s, TestStepHost& host, QString& error) { return mouseStep(s, host, error, 1); }},
    {"mouse-release", "mouse-release <window> <gadget> <x> <y> [shift] [control] [alt]", 4, 0, 1,
     [](TestStep& s, TestStepHost& host, QString& error) { return mouseStep(s, host, error, 2); }},
    {"right-click", "right-click <window> <gadget> <x> <y> [shift] [control] [alt]", 4, 0, 1,
     [](TestStep& s, TestStepHost& host, QString& error) { return mouseStep(s, host, error, 3); }},
    {"wheel", "wheel <window> <gadget> <x> <y> <notches> [shift] [control] [alt]", 5, 0, 1,
     [](TestStep& s, TestStepHost& host, QString& error) { return mouseStep(s, host, error, 4); }},
    {"dump-form", "dump-form <file>", 0, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       const QString file = s.rest.trimmed();
       const QString dump = host.formDump();
       if (dump.isEmpty()) {
         error = "no form is active";
         return StepResult::Failed;
       }
       if (!host.writeFile(file, dump)) {
         error = "cannot write " + file;
         return StepResult::Failed;
       }
       return StepResult::Done;
     }},
    // Activates a window: its focused gadget gets the keyboard.
    {"activate", "activate [<window>]", 1, 1, 0,
     [](TestStep& s, TestStepHost& host, QString&) {
       host.activateWindow(windowWord(s, 0));
       return StepResult::Done;
     }},
    {"move-window", "move-window <window> <x> <y>", 3, 0, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int window = 0, x = 0, y = 0;
       if (!toInt(s.words[0], window) || !toInt(s.words[1], x) || !toInt(s.words[2], y)) {
         error = "bad number";
         return StepResult::Failed;
       }
       host.moveWindow(window, x, y);
       return StepResult::Done;
     }},
    // The inner size.
    {"size-window", "size-window <window> <width> <height>", 3, 0, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int window = 0, width = 0, height = 0;
       if (!toInt(s.words[0], window) || !toInt(s.words[1], width) || !toInt(s.words[2], height) || width <= 0 ||
           height <= 0) {
         error = "bad number";
         return StepResult::Failed;
       }
       host.sizeWindow(window, width, height);
       return StepResult::Done;
     }},
    {"window-state", "window-state <window> normal|maximized|minimized", 2, 0, 0,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int window = 0;
       const int state = s.words[1] == QLatin1String("normal")      ? 0
                         : s.words[1] == QLatin1String("maximized") ? 1
                         : s.words[1] == QLatin1String("minimized") ? 2
                                                                    : -1;
       if (!toInt(s.words[0], window) || state < 0) {
         error = "usage: window-state <window> normal|maximized|minimized";
         return StepResult::Failed;
       }
       host.setWindowState(window, state);
       return StepResult::Done;
     }},
    // Waits until the window's place is the text, "*" for a value that may be anything: a
    // window manager answers moves later.
    {"wait-geometry", "wait-geometry <window> <ms> <x> <y> <width> <height> <state>", 2, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int window = 0, bound = 0;
       const QStringList want = s.rest.split(' ', Qt::SkipEmptyParts);
       if (!toInt(s.words[0], window) || !toInt(s.words[1], bound) || want.size() != 5) {
         error = "usage: wait-geometry <window> <ms> <x> <y> <width> <height> <state>";
         return StepResult::Failed;
       }
       const QString place = host.windowGeometry(window);
       const QStringList have = place.split(' ');
       bool same = have.size() == 5;
       for (int i = 0; same && i < 5; ++i) same = want[i] == QLatin1String("*") || want[i] == have[i];
       // Held for a moment: the window layer answers at once what the window manager may undo.
       const std::int64_t now = host.nowMs();
       if (!same) s.heldSince = -1;
       else if (s.heldSince < 0) s.heldSince = now;
       else if (now - s.heldSince >= kSteadyMs) return StepResult::Done;
       if (!expired(s, host, bound)) return StepResult::Waiting;
       error = QStringLiteral("window %1 is at \"%2\", not \"%3\", after %4 ms").arg(window).arg(place, s.rest).arg(bound);
       return StepResult::Failed;
     }},
    {"dump-geometry", "dump-geometry <window> <file>", 1, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       const int window = windowWord(s, 0);
       const QString geometry = host.windowGeometry(window);
       if (geometry.isEmpty()) {
         error = QStringLiteral("window %1 is not open").arg(window);
         return StepResult::Failed;
       }
       if (!host.writeFile(s.rest.trimmed(), geometry + '\n')) {
         error = "cannot write " + s.rest.trimmed();
         return StepResult::Failed;
       }
       return StepResult::Done;
     }},
    {"grab-screen", "grab-screen <file.png>", 0, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       if (!host.grabScreen(s.rest.trimmed())) {
         error = "cannot grab the screen into " + s.rest.trimmed();
         return StepResult::Failed;
       }
       return StepResult::Done;
     }},
    // Types the text as "text" does, timing each key until the active editor has painted it;
    // appends "<character code> <ms>" for each to the file.
    {"time-keys", "time-keys <file> <text>", 1, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       const std::vector<double> times = host.timeKeys(s.rest, error);
       if (times.size() != std::size_t(s.rest.size())) {
         if (error.isEmpty()) error = "not every key was timed";
         return StepResult::Failed;
       }
       QStringList lines;
       for (qsizetype i = 0; i < s.rest.size(); ++i)
         lines << QStringLiteral("%1 %2").arg(s.rest[i].unicode()).arg(times[std::size_t(i)], 0, 'f', 3);
       if (!appendLine(s.words[0], lines.join('\n'))) {
         error = "cannot write " + s.words[0];
         return StepResult::Failed;
       }
       return StepResult::Done;
     }},
    // Waits until the active editor has painted, then appends the clock time (ms since 1970).
    {"time-painted", "time-painted <ms> <file>", 1, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int bound = 0;
       if (!toInt(s.words[0], bound)) {
         error = "bad number";
         return StepResult::Failed;
       }
       if (host.editorPaints() > 0) {
         if (appendLine(s.rest, QString::number(QDateTime::currentMSecsSinceEpoch()))) return StepResult::Done;
         error = "cannot write " + s.rest;
         return StepResult::Failed;
       }
       if (!expired(s, host, bound)) return StepResult::Waiting;
       error = QStringLiteral("no editor painted within %1 ms").arg(bound);
       return StepResult::Failed;
     },
     1},
    // As wait-text, and appends the ms from the start of the step before it until the text showed.
    {"time-text", "time-text <window> <ms> <file> <text>", 3, 0, 2,
     [](TestStep& s, TestStepHost& host, QString& error) {
       int window = 0, bound = 0;
       if (!toInt(s.words[0], window) || !toInt(s.words[1], bound)) {
         error = "bad number";
         return StepResult::Failed;
       }
       // The text showed when this look began; a long window's dump does not count.
       const std::int64_t now = host.nowMs();
       if (host.windowOpen(window) && host.windowDump(window).contains(s.rest)) {
         const std::int64_t took = now - (s.previousStarted >= 0 ? s.previousStarted : s.started);
         if (appendLine(s.words[2], QString::number(took))) return StepResult::Done;
         error = "cannot write " + s.words[2];
         return StepResult::Failed;
       }
       if (!expired(s, host, bound)) return StepResult::Waiting;
       error = QStringLiteral("window %1 did not show \"%2\" within %3 ms").arg(window).arg(s.rest).arg(bound);
       return StepResult::Failed;
     },
     2},
    // Asks the window to close, as its close box does.
    {"close", "close [<window>]", 1, 1, 0,
     [](TestStep& s, TestStepHost& host, QString&) {
       host.close(windowWord(s, 0));
       return StepResult::Done;
     }},
};

const StepKind* findKind(const QString& name) {
  for (const StepKind& k : kStepKinds)
    if (name == QLatin1String(k.name)) return &k;
  return nullptr;
}

}  // namespace

int ParseStepKey(const QString& text) {
  if (text.isEmpty()) return -1;
  if (text.startsWith("0x")) {
    int value = 0;
    return toInt(text, value) && value > 0 ? value : -1;
  }
  QStringList parts = text.split('+');
  // "Ctrl++" names the key "+"; the table calls it "Plus".
  if (text.endsWith("++")) {
    parts.removeLast();
    parts.last() = "Plus";
  }
  int value = 0;
  for (int i = 0; i + 1 < parts.size(); ++i) {
    const QString m = parts[i].toLower();
    if (m == "ctrl" || m == "control") value |= 0x20000;
    else if (m == "alt") value |= 0x40000;
    else if (m == "shift") value |= 0x10000;
    else return -1;
  }
  const QString name = parts.last();
  if (name == "=") return value | 0xBB;
  if (name == "-") return value | 0xBD;
  for (int code = 1; code <= 0xFF; ++code)
    if (QString known = KeyName(code).remove(' '); !known.isEmpty() && known.compare(name, Qt::CaseInsensitive) == 0)
      return value | code;
  return -1;
}

bool TestSteps::parseLine(const QString& raw, int number, QString* error) {
  const QString line = raw.trimmed();
  if (line.isEmpty() || line.startsWith('#')) return true;
  const QString kindName = line.section(' ', 0, 0, QString::SectionSkipEmpty);
  const StepKind* kind = findKind(kindName);
  auto fail = [&](const QString& why) {
    if (error) *error = QStringLiteral("line %1: %2").arg(number).arg(why);
    return false;
  };
  if (!kind) return fail("unknown step \"" + kindName + "\"");
  TestStep step;
  step.line = number;
  step.kind = kindName;
  const QString after = line.mid(kindName.size()).trimmed();
  if (kind->rest) {
    // The fixed words come first, the text after them keeps its inner spaces.
    QString rest = after;
    for (int i = 0; i < kind->fixedWords; ++i) {
      const QString word = rest.section(' ', 0, 0, QString::SectionSkipEmpty);
      if (word.isEmpty()) return fail("usage: " + QLatin1String(kind->usage));
      step.words << word;
      rest = rest.mid(rest.indexOf(word) + word.size());
      if (rest.startsWith(' ')) rest = rest.mid(1);
    }
    step.rest = kind->rest == 2 ? rest.trimmed() : rest;
    if (kind->rest == 2 && step.rest.isEmpty()) return fail("usage: " + QLatin1String(kind->usage));
  } else {
    step.words = after.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    const int n = int(step.words.size());
    if (n > kind->fixedWords || n < kind->fixedWords - kind->optionalWords)
      return fail("usage: " + QLatin1String(kind->usage));
  }
  steps_.push_back(std::move(step));
  return true;
}

bool TestSteps::parse(const QString& text, QString* error) {
  const QStringList lines = text.split('\n');
  for (int i = 0; i < lines.size(); ++i)
    if (!parseLine(lines[i], i + 1, error)) return false;
  return true;
}

int TestSteps::pollMs() const { return done() ? 50 : findKind(steps_[next_].kind)->pollMs; }

bool TestSteps::add(const QString& line, QString* error) { return parseLine(line, 0, error); }

StepResult TestSteps::advance(TestStepHost& host) {
  if (next_ >= steps_.size()) return StepResult::Done;
  TestStep& s = steps_[next_];
  if (s.started < 0) {
    s.started = host.nowMs();
    if (next_ > 0) s.previousStarted = steps_[next_ - 1].started;
  }
  QString why;
  const StepResult r = findKind(s.kind)->run(s, host, why);
  if (r == StepResult::Waiting) return r;
  if (r == StepResult::Failed) {
    error_ = (s.line ? QStringLiteral("line %1 (%2): ").arg(s.line).arg(s.kind) : s.kind + ": ") + why;
    next_ = steps_.size();
    return r;
  }
  ++next_;
  return StepResult::Done;
}

}  // namespace tw::ide
