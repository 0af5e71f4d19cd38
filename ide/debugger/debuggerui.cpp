/*
 * Connects the debugger to the running IDE. Host methods pass the debugger's requests on to the
 * window layer, the editors or the frame's hooks, while service methods pass the main window's
 * commands on to the debugger's free functions. The debug output window is built here too: its
 * gadget numbers are kept in the instance's Output record, get their texts, and are then measured
 * and placed by layout(). Appending, clearing and reading the output share a line count stored as
 * the output gadget's data, so a change to one of these has to keep that count right for the
 * others.
 */
#include "debuggerui.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QWidget>

#include "catalog.h"
#include "debugoutput.h"
#include "messages.h"
#include "numbers.h"
#include "operations.h"
#include "os/files.h"
#include "qv.h"
#include "sourceeditor.h"
#include "ui_utilities.h"
#include "debuggerwindows.h"
#include "runcontrol.h"
#include "libraryviewer.h"
#include "windowkit.h"

namespace tw::ide {
namespace {

constexpr int kReturnKey = 13;  // its menu event id is 0: the disabled entry line's

// Null when the gadget has no widget or the widget is no plain text edit; the callers then return
// before they touch the line count.
QPlainTextEdit* outputEdit(const DebuggerInstance& instance) {
  return qobject_cast<QPlainTextEdit*>(qv::gadgetWidget(instance.Output.Output));
}

// Lines held by the output, kept as the gadget's data: an empty document and one empty line
// look alike to the text edit.
int outputLineCount(const DebuggerInstance& instance) { return int(qv::GetGadgetData(instance.Output.Output)); }

QString debuggerText(const char* key) { return Language("Debugger", key); }

// Runs before layout() when the language changes, because the sizes measured there depend on the
// texts set here.
void setButtonTexts(const DebuggerInstance& instance) {
  qv::SetGadgetText(instance.Output.Copy, debuggerText("Copy"));
  qv::SetGadgetText(instance.Output.Save, debuggerText("Save"));
  qv::SetGadgetText(instance.Output.Clear, debuggerText("Clear"));
  qv::SetGadgetText(instance.Output.Display, debuggerText("Display"));
  qv::SetGadgetText(instance.Output.Label, debuggerText("Debug") + ":");
}

// Measures the gadgets as they are now, lets DebugOutputLayout compute the rectangles from those
// sizes and the window's inner size, then moves each gadget. It has to run again after a change of
// the window's size or of the texts.
void layout(const DebuggerInstance& instance, int window) {
  // The slot may hold 0 or a window that is already gone; there is nothing to measure then.
  if (!qv::IsWindow(window)) return;
  const DebugOutputGadgets& g = instance.Output;
  DebugOutputMeasures m;
  // Takes the heights of the other three buttons, which are not used: the height of Copy stands
  // for the whole row.
  int h = 0;
  qv::GetRequiredSize(g.Copy, m.copyWidth, m.buttonHeight);
  qv::GetRequiredSize(g.Save, m.saveWidth, h);
  qv::GetRequiredSize(g.Clear, m.clearWidth, h);
  qv::GetRequiredSize(g.Display, m.displayWidth, h);
  qv::GetRequiredSize(g.Label, m.labelWidth, m.labelHeight);
  // The entry line's own width is dropped; only its height goes into the measures, and its final
  // width comes from the computed rectangle.
  int comboWidth = 0;
  qv::GetRequiredSize(g.Entry, comboWidth, m.comboHeight);
  m.statusHeight = qv::StatusBarHeight(g.StatusBar);
  const DebugOutputRects r =
      DebugOutputLayout(qv::WindowWidth(window), qv::WindowHeight(window), m);
  auto place = [](int gadget, const QRect& rect) { qv::ResizeGadget(gadget, rect.x(), rect.y(), rect.width(), rect.height()); };
  place(g.Output, r.output);
  place(g.Copy, r.copy);
  place(g.Save, r.save);
  place(g.Clear, r.clear);
  place(g.Label, r.label);
  place(g.Entry, r.entry);
  place(g.Display, r.display);
}

}  // namespace

std::int64_t IdeDebuggerHost::NowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

int IdeDebuggerHost::LineCount(SourceFile& source) { return GetLineCount(&source); }
void IdeDebuggerHost::AddMarker(SourceFile& source, int line, int marker) { EditorOf(source).AddMarker(line, marker); }
void IdeDebuggerHost::DeleteMarker(SourceFile& source, int line, int marker) {
  EditorOf(source).DeleteMarker(line, marker);
}
void IdeDebuggerHost::DeleteAllMarkers(SourceFile& source, int marker) { EditorOf(source).DeleteAllMarkers(marker); }
void IdeDebuggerHost::RedrawEditor(SourceFile& source) { RedrawGadget(source.EditorGadget); }
// The tw::ide:: prefix is needed here and in the similar forwards below: without it the name would
// find this member first, and the method would call itself without end.
void IdeDebuggerHost::GoToLine(int line1, int context) { tw::ide::GoToLine(line1, context); }
void IdeDebuggerHost::FocusEditor() { tw::ide::FocusEditor(); }
int IdeDebuggerHost::FindNextBreakpoint(SourceFile& source, int line) { return tw::ide::FindNextBreakpoint(&source, line); }
// A hook that was not set counts as a file that could not be loaded.
bool IdeDebuggerHost::LoadSourceFile(const QString& path) { return hooks_.loadSourceFile && hooks_.loadSourceFile(path); }

void IdeDebuggerHost::ShowStatusMessage(const QString& text, int displayMs) {
  if (hooks_.showStatusMessage) hooks_.showStatusMessage(text, displayMs);
}
void IdeDebuggerHost::UpdateDebuggerMenuStates() {
  if (hooks_.updateDebuggerMenuStates) hooks_.updateDebuggerMenuStates();
}
// Without a prefix this is the host's own BringWindowToFront below, which passes the window on to
// the free function.
void IdeDebuggerHost::BringMainWindowToFront() { BringWindowToFront(WINDOW_Main); }
bool IdeDebuggerHost::IsIdeServerPage(const QUrl& page) { return hooks_.isIdeServerPage && hooks_.isIdeServerPage(page); }

int IdeDebuggerHost::ShowMessage(const QString& title, const QString& text, int flags) {
  return tw::ide::ShowMessage(title, text, flags);
}

QString IdeDebuggerHost::InputRequester(const QString& title, const QString& text, const QString& value) {
  return qv::InputRequester(title, text, value);
}

QString IdeDebuggerHost::SaveFileRequester(const QString& title, const QString& file, const QString& pattern,
                                           int& chosenPattern) {
  // Pattern index 0 is preselected. chosenPattern is overwritten even when the user cancels, so a
  // caller has to test the answer for being empty before it uses the pattern.
  const QString answer = qv::SaveFileRequester(title, file, pattern, 0);
  chosenPattern = qv::SelectedFilePattern();
  return answer;
}

void IdeDebuggerHost::SetClipboardText(const QString& text) { qv::SetClipboardText(text); }
bool IdeDebuggerHost::FileExists(const QString& path) { return os::pathExists(path.toStdString()); }
bool IdeDebuggerHost::WriteFile(const QString& path, const QByteArray& bytes) {
  // The length is passed along with the data, so bytes that contain zeros are written in full
  // instead of ending at the first zero.
  return os::writeFileAtomic(path.toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

bool IdeDebuggerHost::IsWindow(int window) { return qv::IsWindow(window); }

// A window found in an instance's debug output slot has its status bar freed before the window
// itself goes; windows of other slots and windows of no instance are just closed.
void IdeDebuggerHost::CloseWindow(int window) {
  DebuggerInstance* instance = nullptr;
  int slot = 0;
  if (FindDebuggerWindow(window, instance, slot) && slot == SlotDebugOutput && instance->Output.StatusBar)
    qv::FreeStatusBar(instance->Output.StatusBar);
  qv::CloseWindow(window);
}

void IdeDebuggerHost::HideWindow(int window) { qv::HideWindow(window, true); }

void IdeDebuggerHost::RaiseWindow(int window) {
  if (QWidget* w = qv::windowWidget(window)) w->raise();
}

DebuggerWindowGeometry IdeDebuggerHost::WindowGeometry(int window) {
  DebuggerWindowGeometry g;
  g.x = qv::WindowX(window);
  g.y = qv::WindowY(window);
  g.width = qv::WindowWidth(window);
  g.height = qv::WindowHeight(window);
  g.maximized = IsWindowMaximized(window);
  g.minimized = IsWindowMinimized(window);
  return g;
}

// Opens the window invisible, so that its gadgets can be made and laid out before the user sees
// it; ShowWindow makes it appear. qv::Any asks for a new window number, which is the result.
int IdeDebuggerHost::OpenDebuggerWindow(int x, int y, int width, int height, bool maximized, const QString& title) {
  std::uint32_t flags = qv::WindowSystemMenu | qv::WindowTitleBar | qv::WindowMinimizeGadget |
                        qv::WindowMaximizeGadget | qv::WindowSizeGadget | qv::WindowInvisible;
  if (maximized) flags |= qv::WindowMaximize;
  return qv::OpenWindow(qv::Any, x, y, width, height, title, flags);
}

int IdeDebuggerHost::OpenFixedDebuggerWindow(int x, int y, int width, int height, const QString& title) {
  return qv::OpenWindow(qv::Any, x, y, width, height, title,
                        qv::WindowSystemMenu | qv::WindowTitleBar | qv::WindowMinimizeGadget | qv::WindowInvisible);
}

void IdeDebuggerHost::ShowWindow(int window) { qv::HideWindow(window, false); }
void IdeDebuggerHost::BringWindowToFront(int window) { tw::ide::BringWindowToFront(window); }
void IdeDebuggerHost::SetWindowStayOnTop(int window, bool onTop) { tw::ide::SetWindowStayOnTop(window, onTop); }
void IdeDebuggerHost::AddShortcut(int window, int key, int menuItem) { qv::AddKeyboardShortcut(window, key, menuItem); }
void IdeDebuggerHost::RemoveShortcut(int window, int key) { qv::RemoveKeyboardShortcut(window, key); }
void IdeDebuggerHost::UpdateDebugOutputTexts(DebuggerInstance& instance) { tw::ide::UpdateDebugOutputTexts(&instance); }

bool IdeDebuggerHost::CreateDebugOutputGadgets(DebuggerInstance& instance, int window) {
  qv::UseGadgetList(window);
  DebugOutputGadgets& g = instance.Output;
  // Drops the numbers left from an earlier window, so that no text or layout call can reach a
  // gadget that went with it.
  g = {};
  // The 10 by 10 rectangles are placeholders; layout() gives each gadget its real place.
  g.Output = qv::EditorGadget(qv::Any, 0, 0, 10, 10, qv::EditorReadOnly);
  // Zero lines: the first AppendOutputLine sees this and sets the text instead of appending to it.
  qv::SetGadgetData(g.Output, 0);
  g.Entry = qv::ComboBoxGadget(qv::Any, 0, 0, 10, 10, qv::ComboBoxEditable);
  g.Display = qv::ButtonGadget(qv::Any, 0, 0, 10, 10, QString());
  g.Label = qv::TextGadget(qv::Any, 0, 0, 10, 10, QString());
  g.Copy = qv::ButtonGadget(qv::Any, 0, 0, 10, 10, QString());
  g.Save = qv::ButtonGadget(qv::Any, 0, 0, 10, 10, QString());
  g.Clear = qv::ButtonGadget(qv::Any, 0, 0, 10, 10, QString());
  setButtonTexts(instance);
  g.StatusBar = qv::CreateStatusBar(qv::Any, window);
  // Creates field 0, the one ShowDebugOutputWindow empties. The field goes to the status bar made
  // on the line before, so the two calls belong together.
  qv::AddStatusBarField(qv::Ignore);
  qv::DisableGadget(g.Entry, true);
  qv::DisableGadget(g.Display, true);
  qv::AddKeyboardShortcut(window, kReturnKey, 0);
  // False makes OpenDebuggerWindow take the window out of its slot again and close it.
  return g.Output && g.StatusBar;
}

// The debugged program may be in the foreground when its output appears, so the window is first
// shown without taking the focus. Only then is it moved into view and either activated or just
// raised above the others. Without a window in the slot nothing happens.
void IdeDebuggerHost::ShowDebugOutputWindow(DebuggerInstance& instance, bool bringToFront) {
  const int window = instance.Windows[SlotDebugOutput];
  QWidget* w = qv::windowWidget(window);
  if (!w) return;
  w->setAttribute(Qt::WA_ShowWithoutActivating, true);
  qv::HideWindow(window, false);
  // Reset at once: the attribute stays with the widget, and every later show of this window would
  // otherwise come up without activation too.
  w->setAttribute(Qt::WA_ShowWithoutActivating, false);
  EnsureWindowVisible(window);
  // This is the host's own method, not the window layer's.
  if (bringToFront) BringWindowToFront(window);
  else w->raise();
  qv::StatusBarText(instance.Output.StatusBar, 0, QString());
}

void IdeDebuggerHost::LayoutDebugOutputWindow(DebuggerInstance& instance) {
  layout(instance, instance.Windows[SlotDebugOutput]);
}

// Takes the stored count, not the document, to tell whether this is the first line. Starting from
// a cleared output, the line "a" is set as the whole text and makes the count 1; the line "b" is
// then appended and makes it 2.
void IdeDebuggerHost::AppendOutputLine(DebuggerInstance& instance, const QString& line) {
  QPlainTextEdit* e = outputEdit(instance);
  if (!e) return;
  const int count = outputLineCount(instance);
  {
    // The read-only output raises no change events: a busy program would flood the queue.
    const QSignalBlocker quiet(e);
    if (count == 0) e->setPlainText(line);
    else e->appendPlainText(line);
  }
  // Has to follow each line added, since the next call and OutputLines rely on it.
  qv::SetGadgetData(instance.Output.Output, count + 1);
  ScrollGadgetToEnd(instance.Output.Output);
}

void IdeDebuggerHost::ClearOutput(DebuggerInstance& instance) {
  QPlainTextEdit* e = outputEdit(instance);
  if (!e) return;
  // Signals are held back here for the same reason as in AppendOutputLine.
  const QSignalBlocker quiet(e);
  e->clear();
  // Goes together with the clear: with the old count left in place, the next line would be
  // appended instead of set, and OutputLines would return an empty line for the emptied document.
  qv::SetGadgetData(instance.Output.Output, 0);
}

// Returns at most as many lines as were counted. A text document keeps one block even when it is
// empty, so walking the blocks alone would report one empty line after a clear; with a count of 0
// the list stays empty.
QStringList IdeDebuggerHost::OutputLines(DebuggerInstance& instance) {
  QStringList lines;
  QPlainTextEdit* e = outputEdit(instance);
  if (!e) return lines;
  const int count = outputLineCount(instance);
  QTextBlock block = e->document()->firstBlock();
  for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) lines << block.text();
  return lines;
}

int IdeDebuggerHost::EventGadget() { return qv::EventGadget(); }

// Does nothing for an instance whose output window was not opened. The texts are set before the
// layout because a new language can change the width of the buttons.
void UpdateDebugOutputTexts(DebuggerInstance* instance) {
  if (!instance || !instance->Windows[SlotDebugOutput]) return;
  const int window = instance->Windows[SlotDebugOutput];
  qv::SetWindowTitle(window, DebugOutputTitle(instance));
  setButtonTexts(*instance);
  layout(*instance, window);
}

void BindSizeWindowEvent(SizeEventRoutes routes) {
  // Static because the bound function runs long after this call has returned. It captures nothing
  // and reads the routes anew at each event, so a second call changes them for later events as
  // well.
  static SizeEventRoutes bound;
  static int binding = 0;
  bound = std::move(routes);
  // One binding at any time: a size event reaches each route once.
  if (binding) qv::UnbindEvent(binding);
  binding = qv::BindEvent(qv::SizeWindowEvent, qv::Any, [] { OnSizeWindowEvent(qv::EventWindow(), bound); });
}

// Registration happens in the constructor, so it is done before the service can pass on its first
// command.
IdeDebuggerService::IdeDebuggerService() { RegisterDebuggerWindows(); }

// Callers have to test present first: without an instance for the active source, state keeps its
// default and says nothing about a program.
DebuggerView IdeDebuggerService::GetDebuggerOfSource() {
  DebuggerView view;
  if (const DebuggerInstance* instance = tw::ide::GetDebuggerOfSource(ActiveSource)) {
    view.present = true;
    view.state = instance->State;
  }
  return view;
}

// The main window's actions 62 to 67 pass no instance: the active source's is taken.
void IdeDebuggerService::StopProgram() { tw::ide::StopProgram(nullptr); }
void IdeDebuggerService::ContinueProgram() { tw::ide::ContinueProgram(nullptr); }
void IdeDebuggerService::DebuggerStep() { tw::ide::DebuggerStep(nullptr); }
void IdeDebuggerService::DebuggerStepX() { tw::ide::DebuggerStepX(nullptr); }
void IdeDebuggerService::DebuggerStepOver() { tw::ide::DebuggerStepOver(nullptr); }
void IdeDebuggerService::DebuggerStepOut() { tw::ide::DebuggerStepOut(nullptr); }
void IdeDebuggerService::ToggleBreakpoint(int line) { tw::ide::ToggleBreakpoint(line); }
void IdeDebuggerService::ClearAllBreakpoints() { tw::ide::ClearAllBreakpoints(); }

void IdeDebuggerService::ClearDebuggerMarkers() {
  // The project info tab can be the active source but is left out here, as is the case of no
  // active source.
  if (ActiveSource && ActiveSource != ProjectInfoSource) tw::ide::ClearDebuggerMarkers(ActiveSource);
}

void IdeDebuggerService::ClearDebuggerMarkersOfAllSources() {
  for (auto& source : OpenSources) tw::ide::ClearDebuggerMarkers(source.get());
}

void IdeDebuggerService::EnsureWebViewInstance() { tw::ide::EnsureWebViewInstance(); }

// The debug output window has its own branch because its function takes a second argument that
// asks for it to come to the front; the other windows are found by name in the table of openers. A
// name with no opener there goes to the base class, and without an instance for the active source
// nothing opens.
void IdeDebuggerService::OpenDebuggerWindow(const char* operation) {
  DebuggerInstance* instance = tw::ide::GetDebuggerOfSource(ActiveSource);
  if (!instance) return;
  // Compares the characters, not the pointers: two equal literals need not share one address.
  if (QLatin1String(operation) == QLatin1String("ShowDebugOutputWindow")) ShowDebugOutputWindow(instance, true);
  else if (!RunDebuggerWindowOpener(instance, operation)) DebuggerService::OpenDebuggerWindow(operation);
}

void IdeDebuggerService::EndAllDebuggerInstances() { tw::ide::EndAllDebuggerInstances(); }
void IdeDebuggerService::RegisterLibraryViewerEntries() { tw::ide::RegisterLibraryViewerEntries(); }
void IdeDebuggerService::UnloadLibraryViewerPlugins() { tw::ide::UnloadLibraryViewerPlugins(); }

// The chosen menu item is read from the event being handled, so this has to be called while that
// event is current. The result is 1 when the item was one of the debugger's, else 0.
int IdeDebuggerService::OnDebuggerWindowMenu(int window, int event) {
  return tw::ide::OnDebuggerWindowMenu(window, event, qv::EventMenu()) ? 1 : 0;
}

// Returns 1 when the window belongs to a running instance, even if its slot has no handler for
// events.
int IdeDebuggerService::DispatchDebuggerWindowEvent(int window, int event) {
  return tw::ide::DispatchDebuggerWindowEvent(window, event) ? 1 : 0;
}

}  // namespace tw::ide
