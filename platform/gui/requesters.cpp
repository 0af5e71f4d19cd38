// Requesters, the clipboard, and the test side (responders, dumps, grabs, keys).
#include "internal.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace qv {
namespace detail {

// The function-local static is built on first call and shared by every later one, so SetResponder
// and the requesters reach the same object whatever the order of static initialisation.
Responders& responders() {
  static Responders r;
  return r;
}

namespace {

// One shared record of the last answers. The requesters write it and NextSelectedFileName,
// SelectedFilePattern and the SelectedFont getters read it afterwards, so read an answer before
// the next requester replaces it.
struct Selection {
  QStringList files;
  // Index of the file NextSelectedFileName hands out next. The requesters set it to 1 because they
  // return file 0 themselves.
  int nextFile = 0;
  int pattern = 0;
  QString fontName;
  int fontSize = 0;
  int fontStyle = 0;
} selection;

// "Sources (*.tw)|*.tw;*.twi|All|*" -> Qt filters; the shown name keeps its own text.
QStringList qtFilters(const QString& pattern) {
  QStringList parts = pattern.split('|');
  QStringList out;
  // Parts are taken in pairs, name then globs, and a last name without globs is dropped.
  // "Text|*.txt;*.md|All|*.*" becomes "Text (*.txt *.md)" and "All (*)". The position in the
  // result is the pattern index callers see.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString globs = parts[i + 1];
    globs.replace(';', ' ');
    // Only a glob list that is exactly "*.*" is widened to "*", so that names without a dot match
    // too.
    if (globs == "*.*") globs = "*";
    out << parts[i] + " (" + globs + ")";
  }
  return out;
}

QWidget* parentWindow() { return QApplication::activeWindow(); }

// The dialogs in their modal loops, innermost last.
std::vector<QPointer<QDialog>> running;
// RejectRequesters is the only writer and only sets it, so from then on requesters give their
// cancelling answer at once, before asking the responder or making a dialog.
bool rejecting = false;

// Runs a dialog made on the heap modally. A window closed under the loop may delete it with
// its parent: the guard then reads null and the result is Rejected.
int runModal(QDialog* dialog) {
  // Modal loops nest, so the last entry belongs to the loop that ends first and pop_back removes
  // the right one. Callers keep a QPointer of their own and must test it before reading the dialog
  // after this returns.
  running.emplace_back(dialog);
  const int result = dialog->exec();
  running.pop_back();
  return result;
}

}  // namespace
}  // namespace detail

using namespace detail;

// While a responder is set, requesters ask it first and open a dialog only if its answer has
// showDialog set.
void SetResponder(Responder responder) { responders().responder = std::move(responder); }

int RejectRequesters() {
  // Set before the dialogs are rejected, so code that resumes from one and opens another requester
  // is refused at once rather than blocking again.
  rejecting = true;
  int count = 0;
  for (const QPointer<QDialog>& dialog : running)
    if (dialog) {
      // This only asks the dialog's loop to exit. The entry leaves the list when its exec()
      // returns in runModal, after control has gone back there.
      dialog->reject();
      ++count;
    }
  interruptWaits();
  return count;
}

bool RequestersRejected() { return rejecting; }

// Packs two choices into flags: the low four bits pick the buttons, the next four the icon. With
// 36 (0x24), 4 gives Yes and No and 32 gives the question icon. The result is the number paired
// with the clicked button.
int MessageRequester(const QString& title, const QString& text, int flags) {
  struct B {
    QMessageBox::StandardButton button;
    int result;
  };
  std::vector<B> buttons;
  switch (flags & 0x0F) {
    case 1: buttons = {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}}; break;
    case 2: buttons = {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}}; break;
    case 3: buttons = {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}}; break;
    case 4: buttons = {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}}; break;
    case 5: buttons = {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}}; break;
    default: buttons = {{QMessageBox::Ok, 1}}; break;
  }
  // Escape, the close box or a rejection: the cancelling answer where there is one.
  const auto cancelling = [&] {
    for (auto b : buttons)
      if (b.result == 2) return 2;
    // Yes/No has no button with result 2, so No (7) stands in for cancelling. With a lone Ok the
    // answer is 1.
    return buttons.size() == 2 && buttons[1].result == 7 ? 7 : 1;
  };
  if (rejecting) return cancelling();
  if (auto& r = responders().responder)
    if (const RequesterAnswer a = r({Requester::Message, title, text, {}, {}, flags, 0}); !a.showDialog) return a.result;
  QPointer<QMessageBox> box = new QMessageBox(parentWindow());
  box->setWindowTitle(title);
  box->setTextFormat(Qt::PlainText);
  box->setText(text);
  switch (flags & 0xF0) {
    case 16: box->setIcon(QMessageBox::Critical); break;
    case 32: box->setIcon(QMessageBox::Question); break;
    case 48: box->setIcon(QMessageBox::Warning); break;
    case 64: box->setIcon(QMessageBox::Information); break;
    default: break;
  }
  QMessageBox::StandardButtons set;
  for (auto b : buttons) set |= b.button;
  box->setStandardButtons(set);
  // The first pair in the list is the default, so Enter answers Ok, Yes, Abort or Retry, depending
  // on the set.
  box->setDefaultButton(buttons.front().button);
  runModal(box);
  // Read before the delete below. If the box is already gone, or was closed without a button, this
  // is NoButton, which matches no pair, so the cancelling answer is returned.
  const auto clicked = box ? box->standardButton(box->clickedButton()) : QMessageBox::NoButton;
  delete box.data();
  for (auto b : buttons)
    if (b.button == clicked) return b.result;
  return cancelling();
}

QString OpenFileRequester(const QString& title, const QString& defaultFile, const QString& pattern,
                          int patternIndex, bool multiple) {
  // Clears the whole record, font fields included, so files from an earlier call can't be handed
  // out after a cancelled one.
  selection = {};
  bool answered = rejecting;
  if (auto& r = responders().responder; !answered && r) {
    auto a = r({Requester::OpenFile, title, {}, defaultFile, pattern, multiple ? 1 : 0, 0});
    answered = !a.showDialog;
    // With multiple off, a responder's list is cut to its first file, as the dialog branch does
    // too.
    selection.files = multiple ? a.files : a.files.mid(0, 1);
    selection.pattern = a.patternIndex;
  }
  if (!answered) {
    QStringList filters = qtFilters(pattern);
    // value() gives an empty string for an index out of range. No filter is then preselected and
    // Qt keeps its own first choice.
    QString chosen = filters.value(patternIndex);
    QPointer<QFileDialog> dialog = new QFileDialog(parentWindow(), title, defaultFile, filters.join(";;"));
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!chosen.isEmpty()) dialog->selectNameFilter(chosen);
    if (runModal(dialog) == QDialog::Accepted && dialog) {
      selection.files = multiple ? dialog->selectedFiles() : dialog->selectedFiles().mid(0, 1);
      chosen = dialog->selectedNameFilter();
    }
    delete dialog.data();
    // Turns the filter text back into its index. Text that isn't in the list gives -1, which is
    // raised to 0. After a cancel, chosen still holds the caller's filter, so its index is
    // reported.
    selection.pattern = std::max<int>(0, filters.indexOf(chosen));
  }
  selection.nextFile = 1;
  // An empty string means nothing was chosen, since value(0) on an empty list doesn't fail.
  return selection.files.value(0);
}

QString SaveFileRequester(const QString& title, const QString& defaultFile, const QString& pattern, int patternIndex) {
  selection = {};
  bool answered = rejecting;
  if (auto& r = responders().responder; !answered && r) {
    auto a = r({Requester::SaveFile, title, {}, defaultFile, pattern, 0, 0});
    answered = !a.showDialog;
    selection.files = a.files.mid(0, 1);
    selection.pattern = a.patternIndex;
  }
  if (!answered) {
    QStringList filters = qtFilters(pattern);
    QString chosen = filters.value(patternIndex);
    QPointer<QFileDialog> dialog = new QFileDialog(parentWindow(), title, defaultFile, filters.join(";;"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The caller asks about overwriting in its own words.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (!chosen.isEmpty()) dialog->selectNameFilter(chosen);
    if (runModal(dialog) == QDialog::Accepted && dialog) selection.files = dialog->selectedFiles().mid(0, 1);
    // Read even when the dialog was cancelled, so a filter the user switched to is still reported.
    if (dialog) chosen = dialog->selectedNameFilter();
    delete dialog.data();
    selection.pattern = std::max<int>(0, filters.indexOf(chosen));
  }
  selection.nextFile = 1;
  return selection.files.value(0);
}

// Continues after the file OpenFileRequester returned. With three files chosen, two calls give the
// second and third, and further calls give an empty string.
QString NextSelectedFileName() {
  if (selection.nextFile >= selection.files.size()) return {};
  return selection.files[selection.nextFile++];
}

int SelectedFilePattern() { return selection.pattern; }

QString PathRequester(const QString& title, const QString& initialPath) {
  QString path;
  if (rejecting) return path;
  bool answered = false;
  if (auto& r = responders().responder) {
    const RequesterAnswer a = r({Requester::Path, title, {}, initialPath, {}, 0, 0});
    answered = !a.showDialog;
    path = a.files.value(0);
  }
  if (!answered) {
    QPointer<QFileDialog> dialog = new QFileDialog(parentWindow(), title, initialPath);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    if (runModal(dialog) == QDialog::Accepted && dialog) path = dialog->selectedFiles().value(0);
    delete dialog.data();
  }
  // A chosen folder ends in exactly one added slash if it had none, so callers can append a file
  // name directly. A cancelled request stays empty and isn't turned into the root.
  if (!path.isEmpty() && !path.endsWith('/')) path += '/';
  return path;
}

int ColorRequester(int color) {
  if (rejecting) return -1;
  if (auto& r = responders().responder)
    if (const RequesterAnswer a = r({Requester::Color, {}, {}, QString::number(color), {}, color, 0}); !a.showDialog) return a.result;
  QPointer<QColorDialog> dialog = new QColorDialog(
      QColor(Red(std::uint32_t(color)), Green(std::uint32_t(color)), Blue(std::uint32_t(color))), parentWindow());
  // A default QColor is invalid, so a cancelled or deleted dialog falls through to the -1 below,
  // which can't be mistaken for black.
  QColor c;
  if (runModal(dialog) == QDialog::Accepted && dialog) c = dialog->selectedColor();
  delete dialog.data();
  return c.isValid() ? int(RGB(c.red(), c.green(), c.blue())) : -1;
}

bool FontRequester(const QString& family, int size, int style) {
  if (rejecting) return false;
  if (auto& r = responders().responder)
    if (const RequesterAnswer a = r({Requester::Font, {}, {}, family, {}, size, style}); !a.showDialog) {
      if (a.fontName.isEmpty()) return false;
      selection.fontName = a.fontName;
      // For a font request the responder's result field carries the size, and an empty font name
      // means cancelled.
      selection.fontSize = a.result;
      selection.fontStyle = a.fontStyle;
      return true;
    }
  QFont initial(family, size);
  initial.setBold(style & FontBold);
  initial.setItalic(style & FontItalic);
  QPointer<QFontDialog> dialog = new QFontDialog(initial, parentWindow());
  const bool ok = runModal(dialog) == QDialog::Accepted && dialog;
  const QFont f = ok ? dialog->selectedFont() : QFont();
  delete dialog.data();
  // The stored font is left as it was when the dialog is cancelled.
  if (!ok) return false;
  selection.fontName = f.family();
  selection.fontSize = f.pointSize();
  selection.fontStyle = (f.bold() ? FontBold : 0) | (f.italic() ? FontItalic : 0) | (f.underline() ? FontUnderline : 0) |
                        (f.strikeOut() ? FontStrikeOut : 0);
  return true;
}

QString InputRequester(const QString& title, const QString& text, const QString& preset) {
  if (rejecting) return {};
  if (auto& r = responders().responder)
    if (const RequesterAnswer a = r({Requester::Input, title, text, preset, {}, 0, 0}); !a.showDialog) return a.input;
  QPointer<QInputDialog> dialog = new QInputDialog(parentWindow());
  dialog->setWindowTitle(title);
  dialog->setLabelText(text);
  dialog->setTextValue(preset);
  QString answer;
  if (runModal(dialog) == QDialog::Accepted && dialog) answer = dialog->textValue();
  delete dialog.data();
  return answer;
}

QString SelectedFontName() { return selection.fontName; }
int SelectedFontSize() { return selection.fontSize; }
int SelectedFontStyle() { return selection.fontStyle; }

void SetClipboardText(const QString& text) { QApplication::clipboard()->setText(text); }
QString GetClipboardText() { return QApplication::clipboard()->text(); }

namespace {

// Keeps each dumped record on one line and its quotes unambiguous. The backslash must be replaced
// first, or the backslashes added by the later steps would be doubled.
QString escaped(QString t) {
  t.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r").replace('\t', "\\t").replace('"', "\\\"");
  return t;
}

// The gadgets below a widget that no other gadget holds, by number.
void collect(QWidget* parent, std::map<int, QWidget*>& found) {
  for (QObject* o : parent->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w || w->isWindow()) continue;
    // The search stops at a gadget, whose own children dumpChildren visits one level deeper.
    // Widgets with number 0 are plain containers and are searched through. The map sorts by
    // number, so the dump doesn't depend on child order.
    if (int n = gadgetFromWidget(w)) found[n] = w;
    else collect(w, found);
  }
}

void dumpChildren(QWidget* parent, int depth, QStringList& out) {
  std::map<int, QWidget*> found;
  collect(parent, found);
  for (auto [n, w] : found) {
    Gadget* g = findGadget(n);
    // The position is relative to the direct Qt parent, which may be a plain container rather than
    // the gadget one level up.
    QPoint at = w->pos();
    QString line = QString(depth * 2, ' ') + kindName(g->kind) + ' ' + QString::number(n) + ' ' +
                   QString("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(w->width()).arg(w->height()) + " \"" +
                   escaped(g->text()) + "\" " + QString::number(g->state());
    QString extra = g->dumpExtra();
    if (!extra.isEmpty()) line += ' ' + extra;
    if (w->isHidden()) line += " hidden";
    // isEnabled() is also false when an ancestor widget is disabled, so disabling a container
    // marks the gadgets inside it.
    if (!w->isEnabled()) line += " disabled";
    out << line;
    dumpChildren(w, depth + 1, out);
  }
}

}  // namespace

QString DumpWindow(int window) {
  Window* w = windowByNumber(window);
  if (!w) return {};
  // Applies a pending layout now, so the sizes and positions below are current even if the event
  // loop hasn't run since the last change.
  if (auto* l = w->layout()) l->activate();
  QStringList out;
  out << QString("window %1 \"%2\" %3x%4").arg(window).arg(escaped(w->windowTitle())).arg(w->client->width()).arg(w->client->height()) +
             (IsWindowDisabled(window) ? " disabled" : "");
  dumpChildren(w->client, 1, out);
  return out.join('\n') + '\n';
}

// One line per item: position, level, quoted columns, image, colours, then the flags that are set.
// An item at level 0 with one column "a" and image 0 starts as: item 0 0 "a" image 0. An unknown
// gadget gives an empty list.
QStringList DumpGadgetItems(int gadget) {
  QStringList out;
  Gadget* g = findGadget(gadget);
  if (!g) return out;
  int index = 0;
  for (const DumpedItem& item : g->dumpItems()) {
    QString line = QStringLiteral("item %1 %2").arg(index++).arg(item.level);
    for (const QString& c : item.columns) line += " \"" + escaped(c) + '"';
    line += QStringLiteral(" image %1").arg(item.image);
    for (const QString& c : item.colors) line += ' ' + c;
    if (item.checked) line += " checked";
    if (item.selected) line += " selected";
    out << line;
  }
  return out;
}

bool GrabWindow(int window, const QString& pngPath) {
  Window* w = windowByNumber(window);
  if (!w) return false;
  if (auto* l = w->layout()) l->activate();
  return w->grab().save(pngPath, "PNG");
}

bool GrabScreen(const QString& pngPath) {
  // Lets queued paint and layout events run first, so the picture shows the current state.
  QApplication::processEvents();
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen && screen->grabWindow(0).save(pngPath, "PNG");
}

namespace {

void sendKeyTo(int window, int key, bool pastShortcuts) {
  Window* w = windowByNumber(window);
  if (!w) return;
  QWidget* target = w->focusWidget() ? w->focusWidget() : w->client;
  int q = qtKeyFromKey(key);
  // A key without a Qt counterpart sends nothing at all.
  if (!q) return;
  QKeyCombination c = QKeyCombination::fromCombined(q);
  QString text;
  // Text accompanies the key only without Control or Alt, and edit fields insert that text rather
  // than the key. Letters follow Shift: 0x41 alone gives 65 + 32 = 97, "a", and with Shift "A".
  // Keys outside these cases carry empty text.
  if (!(key & (ShortcutControl | ShortcutAlt))) {
    int vk = key & 0xFFFF;
    if (vk == 0x0D) text = "\r";
    else if (vk == 0x09) text = "\t";
    else if (vk == 0x1B) text = QString(QChar(27));
    else if (vk == 0x20) text = " ";
    else if (vk >= 0x41 && vk <= 0x5A) text = QChar(key & ShortcutShift ? vk : vk + 32);
    else if (vk >= 0x30 && vk <= 0x39) text = QChar(vk);
  }
  // Shift+Tab arrives from Qt as Backtab.
  Qt::Key k = c.key() == Qt::Key_Tab && (c.keyboardModifiers() & Qt::ShiftModifier) ? Qt::Key_Backtab : c.key();
  // Raised around both events and lowered afterwards. sendEvent returns only when handling is
  // done, so the bypass covers just this key, and a counter lets deliveries nest.
  if (pastShortcuts) ++shortcutBypass;
  QKeyEvent press(QEvent::KeyPress, k, c.keyboardModifiers(), text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, k, c.keyboardModifiers(), text);
  QApplication::sendEvent(target, &release);
  if (pastShortcuts) --shortcutBypass;
}

}  // namespace

void SendKey(int window, int key) { sendKeyTo(window, key, false); }
void DeliverKey(int window, int key) { sendKeyTo(window, key, true); }

void SendText(int window, const QString& text) {
  Window* w = windowByNumber(window);
  if (!w) return;
  for (QChar ch : text) {
    // Looked up again for each character, because handling the previous one may have moved the
    // focus.
    QWidget* target = w->focusWidget() ? w->focusWidget() : w->client;
    // The key of a character as a US layout reports it; Qt's keys of Latin letters are upper case.
    const int qtKey = ch.isLetter() && ch.unicode() < 128 ? ch.toUpper().unicode() : ch.unicode();
    // "a" and "A" both send key 65. Only the modifier and the text tell them apart.
    const Qt::KeyboardModifiers mods = ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, QString(ch));
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, QString(ch));
    QApplication::sendEvent(target, &release);
  }
}

}  // namespace qv

namespace qv {
namespace {
int beeps = 0;
}

void Beep() {
  ++beeps;
  QApplication::beep();
}

int BeepCount() { return beeps; }

// Index 14 gives the colour of selected text, and every other index the selection background, both
// from the active palette group.
std::uint32_t SystemColor(int index) {
  const QColor c = QApplication::palette().color(QPalette::Active, index == 14 ? QPalette::HighlightedText : QPalette::Highlight);
  return RGB(c.red(), c.green(), c.blue());
}

}  // namespace qv
