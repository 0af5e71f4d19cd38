/*
 * Lets test steps drive a program through its window layer and read back what it shows. Commands,
 * gadget events and closes are posted as events for the program to handle, while single mouse
 * actions are sent straight to the Qt widget. Answers to requesters take another path: an answer
 * step stores its choice in one shared StepAnswers, applyStepAnswers installs or removes the
 * responder, and answerRequester later reads the choice when a requester comes up. Dumps are built
 * as plain text with one line per entry.
 */
#include "stephost.h"

#include "os/files.h"
#include "os/system.h"
#include "qv.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

namespace tw::ide {
namespace {

// What the answer steps chose; it outlives each step's host.
struct StepAnswers {
  // 0 means no button was chosen, so messages are shown as usual.
  int button = 0;
  // Receives one line per answered message. It doesn't count in any(), so a log without a button
  // installs nothing.
  QString log;
  QString file;  // "cancel" cancels
  int menuItem = 0;
  // Kept apart from the text because an empty text is itself an answer.
  bool inputAnswered = false;
  QString input;  // empty cancels
  bool colorAnswered = false;
  int color = -1;  // -1 cancels
  // Decides whether a responder is needed. A button of 0, an empty path or menu item 0 takes that
  // answer back; the input and colour flags stay set once a step has set them.
  bool any() const { return button != 0 || !file.isEmpty() || menuItem != 0 || inputAnswered || colorAnswered; }
};

// One object for the whole process, so hosts created one after another share the same answers.
StepAnswers& stepAnswers() {
  static StepAnswers answers;
  return answers;
}

// Reads the choices at the moment a requester comes up, so a later step changes the answer to the
// next one. Kinds without a case get the default answer.
qv::RequesterAnswer answerRequester(const qv::RequesterCall& call) {
  const StepAnswers& chosen = stepAnswers();
  qv::RequesterAnswer answer;
  switch (call.kind) {
    case qv::Requester::Message:
      // The responder may be installed for another kind alone, say files. The button is then 0 and
      // the message must still show.
      answer.showDialog = chosen.button == 0;
      answer.result = chosen.button;
      if (!answer.showDialog && !chosen.log.isEmpty()) {
        QString text = call.text;
        // Line breaks are first unified and then written as a backslash and an n, so a message
        // stays on one log line. Handling "\r\n" before a lone '\r' keeps a Windows line break
        // from counting twice.
        text.replace("\r\n", "\n").replace('\r', '\n').replace('\n', "\\n");
        QFile f(chosen.log);
        // The file is opened anew for each message and appended to; if that fails, the line is
        // lost but the answer still stands.
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write((call.title + '\t' + text + '\n').toUtf8());
      }
      break;
    case qv::Requester::OpenFile:
    case qv::Requester::SaveFile:
    case qv::Requester::Path:
      if (!chosen.file.isEmpty() && chosen.file != QLatin1String("cancel")) answer.files = {chosen.file};
      break;
    case qv::Requester::PopupMenu:
      answer.result = chosen.menuItem;
      break;
    case qv::Requester::Input:
      answer.showDialog = !chosen.inputAnswered;
      answer.input = chosen.input;
      break;
    case qv::Requester::Color:
      if (chosen.colorAnswered) answer.result = chosen.color;
      break;
    default:
      break;
  }
  return answer;
}

// Must run after each change to the answers, as it also removes the responder once nothing is
// chosen any more.
void applyStepAnswers() {
  if (stepAnswers().any()) qv::SetResponder(answerRequester);
  else qv::SetResponder({});
}

}  // namespace

void WindowLayerStepHost::postCommand(int window, int command) { qv::PostEvent(qv::MenuEvent, window, command); }
void WindowLayerStepHost::typeKey(int window, int key) { qv::SendKey(window, key); }
void WindowLayerStepHost::typeText(int window, const QString& text) { qv::SendText(window, text); }
void WindowLayerStepHost::activateWindow(int window) { qv::SetActiveWindow(window); }
bool WindowLayerStepHost::windowOpen(int window) { return qv::IsWindow(window); }

QString WindowLayerStepHost::windowDump(int window) { return gadgetsDump(window) + itemsDump(window); }

QString WindowLayerStepHost::gadgetsDump(int window) {
  QString dump = qv::DumpWindow(window);
  // Windows that hide rather than close say which they are.
  if (!dump.isEmpty()) dump += QString("visible %1\n").arg(qv::IsWindowVisible(window) ? 1 : 0);
  return dump;
}

// Lists the items of the gadget kinds that have them, with the gadget number before each line so
// that equal items of two lists can be told apart.
QString WindowLayerStepHost::itemsDump(int window) {
  QString dump;
  for (const int gadget : qv::WindowGadgets(window)) {
    const qv::Kind kind = qv::GadgetKind(gadget);
    if (kind != qv::Kind::ListView && kind != qv::Kind::ListIcon && kind != qv::Kind::Tree && kind != qv::Kind::ComboBox &&
        kind != qv::Kind::Panel && kind != qv::Kind::ExplorerList)
      continue;
    for (const QString& line : qv::DumpGadgetItems(gadget)) dump += QString("gadget %1 ").arg(gadget) + line + '\n';
  }
  return dump;
}

bool WindowLayerStepHost::writeFile(const QString& path, const QString& text) {
  return os::writeFileAtomic(path.toStdString(), text.toStdString(), nullptr);
}

bool WindowLayerStepHost::grab(int window, const QString& path) {
  // Runs pending paints first, so that the picture shows the window's latest state.
  if (flush_) flush_();
  return qv::GrabWindow(window, path);
}

bool WindowLayerStepHost::grabScreen(const QString& path) {
  if (flush_) flush_();
  return qv::GrabScreen(path);
}

// Posts the close event instead of closing the window, which leaves the decision to the program's
// own handler.
void WindowLayerStepHost::close(int window) { qv::PostEvent(qv::CloseWindowEvent, window, 0); }

bool WindowLayerStepHost::mouse(int gadget, const QList<QPoint>& points) {
  if (!qv::IsGadget(gadget)) return false;
  qv::SendMouse(gadget, points);
  return true;
}

// Action 0 presses the left button, 1 moves with it held, 2 releases it, 3 is a full right click
// and other values turn the wheel. The position is relative to the gadget's widget. Returns false
// for a gadget that is missing, in another window or not visible.
bool WindowLayerStepHost::mouseAction(int window, int gadget, int action, QPoint at, int modifiers, int wheel) {
  if (!qv::IsGadget(gadget) || qv::GadgetWindow(gadget) != window || qv::IsGadgetHidden(gadget)) return false;
  QWidget* target = qv::gadgetWidget(gadget);
  if (!target || !target->isVisible()) return false;
  Qt::KeyboardModifiers held;
  if (modifiers & qv::ShortcutShift) held |= Qt::ShiftModifier;
  if (modifiers & qv::ShortcutControl) held |= Qt::ControlModifier;
  if (modifiers & qv::ShortcutAlt) held |= Qt::AltModifier;
  const QPointF local(at), global(target->mapToGlobal(at));
  // Qt wants the button that caused the event and, apart from it, the buttons held afterwards. A
  // move therefore has no causing button but the left one held, and a release has none held.
  auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, local, global, button, buttons, held);
    QApplication::sendEvent(target, &e);
  };
  switch (action) {
    case 0: send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton); break;
    case 1: send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton); break;
    case 2: send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton); break;
    case 3:
      send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
      send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
      break;
    default: {
      // One wheel notch is 120 units in Qt, so wheel -2 sends -240.
      QWheelEvent e(local, global, QPoint(), QPoint(0, wheel * 120), Qt::NoButton, held, Qt::NoScrollPhase, false);
      QApplication::sendEvent(target, &e);
    }
  }
  return true;
}

bool WindowLayerStepHost::click(int window, int gadget, int row, bool twice) {
  if (!qv::IsGadget(gadget) || qv::GadgetWindow(gadget) != window) return false;
  return qv::ClickGadget(gadget, row, twice);
}

void WindowLayerStepHost::gadgetEvent(int window, int gadget, int type, int item) {
  // The item is set before the event is posted, so a handler that reads the gadget's state finds
  // it; -1 leaves the state alone.
  if (item != -1) qv::SetGadgetState(gadget, item);
  qv::PostEvent(qv::GadgetEvent, window, gadget, type);
}

void WindowLayerStepHost::answerMessages(int button, const QString& log) {
  stepAnswers().button = button;
  stepAnswers().log = log;
  applyStepAnswers();
}

void WindowLayerStepHost::answerFiles(const QString& path) {
  stepAnswers().file = path;
  applyStepAnswers();
}

void WindowLayerStepHost::answerMenus(int item) {
  stepAnswers().menuItem = item;
  applyStepAnswers();
}

void WindowLayerStepHost::answerInputs(const QString& text) {
  stepAnswers().inputAnswered = true;
  stepAnswers().input = text;
  applyStepAnswers();
}

void WindowLayerStepHost::answerColors(int color) {
  stepAnswers().colorAnswered = true;
  stepAnswers().color = color;
  applyStepAnswers();
}

bool WindowLayerStepHost::focusGadget(int window, int gadget) {
  if (!qv::IsGadget(gadget) || qv::GadgetWindow(gadget) != window) return false;
  // The window is activated before the gadget, so the focus lands in the active window.
  qv::SetActiveWindow(window);
  qv::SetActiveGadget(gadget);
  return true;
}

std::int64_t WindowLayerStepHost::nowMs() { return os::monotonicMs(); }

}  // namespace tw::ide
