// The test side of the real program: a file of steps (TW_TEST_STEPS) that drives the IDE from
// its first wait on, one step a line. Tests of every subsystem drive the program through it;
// a subsystem that needs another kind of step adds a row to the step table (teststeps.cpp)
// and, when the step needs the program, an operation to TestStepHost.
#pragma once
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace tw::ide {

// What steps do to the running program.
class TestStepHost {
 public:
  virtual ~TestStepHost() = default;
  virtual void postCommand(int window, int command) = 0;
  // Typed as a person types: the keys pass the window's shortcut filter.
  virtual void typeKey(int window, int key) = 0;
  virtual void typeText(int window, const QString& text) = 0;
  virtual bool windowOpen(int window) = 0;
  // The window's gadget dump, with its menu, toolbar and status bar where it has them.
  virtual QString windowDump(int window) = 0;
  virtual bool writeFile(const QString& path, const QString& text) = 0;
  // The active source's editor: its tab, focus, caret, text and set-up; empty without one.
  virtual QString editorDump() { return {}; }
  // The active editor's markers and fold levels, lines from 1; false when there is no such line.
  virtual bool addMarker(int line, int marker) { return false; }
  virtual bool setFoldLevel(int line, int level, bool header) { return false; }
  // The active source's scan and index dumps; empty without one.
  virtual QString scanDump() { return {}; }
  // The grid of the window: counts, scroll, ranges, the editor and the shown cells; empty without one.
  virtual QString gridDump(int window) { return {}; }
  virtual bool grab(int window, const QString& path) = 0;
  virtual void close(int window) = 0;
  // From now on every message box is answered at once with this button (0 shows them again);
  // with a log path, each answered box's title and text are appended to that file.
  virtual void answerMessages(int button, const QString& log) {}
  // From now on every file and path requester chooses this path at once.
  virtual void answerFiles(const QString& path) {}
  // From now on every popup menu chooses this item at once (0 shows them again).
  virtual void answerMenus(int item) {}
  // From now on every input requester gives this text at once; empty cancels it.
  virtual void answerInputs(const QString& text) {}
  // From now on every colour requester chooses this colour (qv::RGB) at once; -1 cancels it.
  virtual void answerColors(int color) {}
  // The gadget of that window gets the keyboard; false when the window has no such gadget.
  virtual bool focusGadget(int window, int gadget) { return false; }
  // A gadget event of the given type, with the item (row) selected first when it is not -1.
  virtual void gadgetEvent(int window, int gadget, int type, int item) {}
  // The left mouse button pressed on the gadget at the first point (gadget pixels), moved
  // through the others and released at the last; one point is a click.
  virtual bool mouse(int gadget, const QList<QPoint>& points) { return false; }
  // One mouse action on a shown gadget of the window at gadget pixels, as a person's mouse
  // gives it: 0 press, 1 move with the left button held, 2 release, 3 right click, 4 wheel
  // by `wheel` notches; modifiers as the shortcut bits. False when it is not shown there.
  virtual bool mouseAction(int window, int gadget, int action, QPoint at, int modifiers, int wheel) { return false; }
  // The active form as the form tool's dump gives it; empty without one.
  virtual QString formDump() { return {}; }
  // A click on a shown gadget of the window (row or tab `row`, -1 its middle), twice a double
  // click; false when it is not there to click.
  virtual bool click(int window, int gadget, int row, bool twice) { return false; }
  // Makes the window the active one, as a click on it would (an X server without a window
  // manager activates nothing by itself).
  virtual void activateWindow(int window) {}
  // Window places through the window layer: outer position, inner size, state (0 normal,
  // 1 maximised, 2 minimised), as a window manager would set them.
  virtual void moveWindow(int window, int x, int y) {}
  virtual void sizeWindow(int window, int width, int height) {}
  virtual void setWindowState(int window, int state) {}
  // "<x> <y> <width> <height> <state>": outer position, inner size, normal, maximized or
  // minimized; empty when the window is not open.
  virtual QString windowGeometry(int window) { return {}; }
  // The whole screen, with what a window manager draws around the windows.
  virtual bool grabScreen(const QString& path) { return false; }
  // Types the characters one at a time into window 2's focused gadget as typeText does, and
  // times each from its key event until the active editor has painted it, in milliseconds;
  // empty with the reason when a key was not painted.
  virtual std::vector<double> timeKeys(const QString& text, QString& error) {
    error = "no editor here";
    return {};
  }
  // How often the active editor has painted; -1 without one.
  virtual int editorPaints() { return -1; }
  virtual std::int64_t nowMs() = 0;
};

struct TestStep {
  int line = 0;          // in the file, 0 for steps added from the environment
  QString kind;          // the table row's name
  QStringList words;     // the arguments after the kind
  QString rest;          // the text after the kind's fixed arguments (text and wait-text)
  std::int64_t deadline = -1;  // of a wait, set when it starts
  std::int64_t heldSince = -1; // of a wait for a steady state: when it last became true
  std::int64_t started = -1;   // when the step was first tried
  std::int64_t previousStarted = -1;  // when the step before it was first tried
};

enum class StepResult { Done, Waiting, Failed };

class TestSteps {
 public:
  // Reads the steps of a file's text; false with a message naming the line on a bad step.
  bool parse(const QString& text, QString* error);
  // Adds one step written as a file line (the environment's grab and close).
  bool add(const QString& line, QString* error);
  bool empty() const { return steps_.empty(); }
  bool done() const { return next_ >= steps_.size(); }
  // The kind of the step that runs next, empty when none is left.
  QString nextKind() const { return done() ? QString() : steps_[next_].kind; }
  // Runs the next step once: Done when it finished (the caller dispatches the events it
  // raised before the next), Waiting while a wait is not met, Failed (message in error()).
  StepResult advance(TestStepHost& host);
  const QString& error() const { return error_; }
  // How long the program may wait for events before the waiting step is tried again.
  int pollMs() const;

 private:
  bool parseLine(const QString& line, int number, QString* error);
  std::vector<TestStep> steps_;
  std::size_t next_ = 0;
  QString error_;
};

// A key as a step writes it: "Ctrl+Shift+Tab", "F4", "Return", "Ctrl+Plus", "PageUp", or a
// number ("0x2004E"). The names are the key-name table's without their blanks; -1 when the
// text names no key.
int ParseStepKey(const QString& text);

}  // namespace tw::ide
