/*
 * Runs the library maker from a small dialog and keeps its four choices in a preferences file
 * between sessions. One loop takes events, raised by the user or by a scripted step file, and
 * handles each before fetching the next. Start lays the dialog's fields over the command line's
 * options and runs the maker in place, showing failures as message boxes. The gadgets hold the
 * current choices, so they are filled after the dialog opens and read back before it closes.
 */
#include "libmaker/window.h"

#include <QCoreApplication>
#include <cstdio>
#include <span>

#include "dialogwindow.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/process.h"
#include "preferencefile.h"
#include "qv.h"
#include "stephost.h"
#include "teststeps.h"

namespace tw::lib {
namespace {

const QString kTitle = QString::fromUtf8(kShelfwrightTitle);

// A variable that is set but empty counts as unset. QT_QPA_PLATFORM counts too, since Qt's
// offscreen platform needs no display server.
bool haveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (!os::getEnv(name).value_or("").empty()) return true;
  return false;
}

// Paints what changed without taking the user's input: a run is under way.
void repaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

class WindowReport : public ShelfwrightReport {
 public:
  void descriptorError(const std::string&, const std::string& title, const DescriptorError& error) override {
    qv::MessageRequester(QString::fromStdString(title), QString::fromStdString(descriptorErrorText(error)), 16);
  }
  void runError(const std::string& text) override { qv::MessageRequester(kTitle, QString::fromStdString(text), 16); }
  // The run holds up the event loop, so without this the window would stay stale through a long
  // folder run.
  void beforeDescriptor() override { repaint(); }
};

class ShelfwrightWindow {
 public:
  explicit ShelfwrightWindow(const ShelfwrightOptions& options) : options_(options) {}

  int run() {
    const std::span<const std::uint8_t> description(ide::kShelfwrightDialog, ide::kShelfwrightDialogSize);
    dialog_ = ide::OpenDialogWindow(description, 0, nullptr);
    if (!dialog_) {
      std::fprintf(stderr, "Shelfwright: the window could not be made\n");
      return 1;
    }
    // Set after the layout is built, so that no stored text can change it.
    const ShelfwrightPrefs prefs = readShelfwrightPrefs(kShelfwrightPrefs);
    qv::SetGadgetText(GADGET_Source, prefs.sourcePath);
    qv::SetGadgetText(GADGET_Destination, prefs.destinationPath);
    qv::SetGadgetState(GADGET_ProcessAll, prefs.processAll ? 1 : 0);
    qv::SetGadgetState(GADGET_Compression, prefs.compression ? 1 : 0);
    loadSteps();

    while (!quit_) handle(waitEvent());

    // Must come before CloseDialog, because the choices are read from the gadgets. Quit and the
    // close box both get here.
    savePrefs();
    ide::CloseDialog(dialog_, nullptr);
    return exitCode_;
  }

 private:
  void loadSteps() {
    const std::string file = os::getEnv("TW_TEST_STEPS").value_or("");
    if (file.empty()) return;
    std::string text;
    QString error;
    if (!os::readFile(file, text)) error = "cannot read " + QString::fromStdString(file);
    else steps_.parse(QString::fromUtf8(text), &error);
    if (!error.isEmpty()) failSteps(error);
  }

  [[noreturn]] void failSteps(const QString& message) {
    std::fprintf(stderr, "Shelfwright: test steps: %s\n", message.toUtf8().constData());
    // _Exit runs no destructors and flushes no streams, so buffered output is flushed first. The
    // preferences are not saved on this path.
    std::fflush(nullptr);
    std::_Exit(2);
  }

  // The next event; the steps run here, each after what the one before raised was handled.
  int waitEvent() {
    ide::WindowLayerStepHost host(repaint);
    while (!steps_.done()) {
      // Raised events go out before the next step, so a click's whole run ends before the
      // following step begins. With "click 1 4" then "click 1 5", Start is handled first and a
      // later call advances to Quit.
      if (const int event = qv::WindowEvent()) return event;
      const ide::StepResult r = steps_.advance(host);
      if (r == ide::StepResult::Failed) failSteps(steps_.error());
      // The step is not finished: wait at most one poll interval, then try it again, unless an
      // event comes first and is handled.
      if (r == ide::StepResult::Waiting)
        if (const int event = qv::WaitWindowEvent(steps_.pollMs())) return event;
    }
    return qv::WaitWindowEvent();
  }

  void handle(int event) {
    if (event == qv::CloseWindowEvent && qv::EventWindow() == WINDOW_Shelfwright) {
      quit_ = true;
      return;
    }
    if (event != qv::GadgetEvent || qv::EventWindow() != WINDOW_Shelfwright) return;
    switch (qv::EventGadget()) {
      case GADGET_Start: start(); break;
      case GADGET_Quit: quit_ = true; break;
      case GADGET_SelectSource: choosePath(GADGET_Source, "Select the source directory"); break;
      case GADGET_SelectDestination: choosePath(GADGET_Destination, "Select the destination directory"); break;
      default: break;
    }
  }

  void choosePath(int gadget, const char* title) {
    const QString chosen = qv::PathRequester(QString::fromUtf8(title), qv::GetGadgetText(gadget));
    if (!chosen.isEmpty()) qv::SetGadgetText(gadget, chosen);
  }

  void start() {
    // A fresh copy each time: options without a gadget, such as the constants, carry over from the
    // command line, and nothing stays from an earlier Start.
    ShelfwrightOptions run = options_;
    const std::string source = os::withTrailingSeparator(qv::GetGadgetText(GADGET_Source).toStdString());
    // The separator makes the path a folder prefix: "libs" becomes "libs/", and the library Small
    // lands in libs/Small, not libsSmall.
    run.destination = os::withTrailingSeparator(qv::GetGadgetText(GADGET_Destination).toStdString());
    run.compress = qv::GetGadgetState(GADGET_Compression) != 0;
    run.processAll = qv::GetGadgetState(GADGET_ProcessAll) != 0;
    qv::DisableGadget(GADGET_Start, true);
    repaint();
    // Each Start overwrites this, so the program's exit code is that of the last run: a failure
    // followed by a success ends with 0.
    exitCode_ = run.processAll ? ProcessAllDescriptors(run, source) : ProcessChosenDescriptor(run, source);
    qv::DisableGadget(GADGET_Start, false);
  }

  // The folder itself ("" the current one): the run deletes the log first.
  int ProcessAllDescriptors(ShelfwrightOptions& run, const std::string& source) {
    WindowReport report;
    run.descriptorPath = source;
    return runShelfwright(run, systemFiles(), report);
  }

  // A cancelled requester fails the run without a word.
  int ProcessChosenDescriptor(ShelfwrightOptions& run, const std::string& source) {
    const QString chosen = qv::OpenFileRequester(QString(), QString::fromStdString(source),
                                                 QStringLiteral("Quor Descriptors|*.desc;*.desc"));
    if (chosen.isEmpty()) return 1;
    WindowReport report;
    run.descriptorPath = chosen.toStdString();
    return runShelfwright(run, systemFiles(), report);
  }

  void savePrefs() {
    ShelfwrightPrefs prefs;
    prefs.sourcePath = qv::GetGadgetText(GADGET_Source);
    prefs.destinationPath = qv::GetGadgetText(GADGET_Destination);
    prefs.processAll = qv::GetGadgetState(GADGET_ProcessAll) != 0;
    prefs.compression = qv::GetGadgetState(GADGET_Compression) != 0;
    QString why;
    if (writeShelfwrightPrefs(kShelfwrightPrefs, prefs, &why)) return;
    // The reason names the file first where the system gives one.
    const QString file = QString::fromUtf8(kShelfwrightPrefs);
    // From "Shelfwright.prefs: denied" the 17 characters of the name and the 2 of ": " are
    // dropped, so the box names the file once.
    if (why.startsWith(file + ": ")) why = why.mid(file.size() + 2);
    qv::MessageRequester(kTitle, "Can't write the preferences file " + file + (why.isEmpty() ? "" : ":\n" + why), 16);
  }

  // Held by reference: the caller's options must outlive the window.
  const ShelfwrightOptions& options_;
  std::unique_ptr<ide::DialogWindow> dialog_;
  ide::TestSteps steps_;
  bool quit_ = false;
  int exitCode_ = 0;
};

}  // namespace

// A missing file or key gives the defaults: empty paths, whole-folder off and compression on.
ShelfwrightPrefs readShelfwrightPrefs(const QString& path) {
  ide::PreferenceFile file;
  file.load(path);
  ShelfwrightPrefs prefs;
  prefs.sourcePath = file.readString("SourcePath");
  prefs.destinationPath = file.readString("DestinationPath");
  prefs.processAll = file.readInt("ProcessAll", 0);
  prefs.compression = file.readInt("Compression", 1);
  return prefs;
}

// The file is built anew from prefs, so other lines in an existing one are lost. error may be null
// and is set on failure alone.
bool writeShelfwrightPrefs(const QString& path, const ShelfwrightPrefs& prefs, QString* error) {
  ide::PreferenceFile file;
  file.writeString("SourcePath", prefs.sourcePath);
  file.writeString("DestinationPath", prefs.destinationPath);
  file.writeInt("ProcessAll", prefs.processAll);
  file.writeInt("Compression", prefs.compression);
  const QByteArray bytes = file.serialize();
  std::string why;
  if (os::writeFileAtomic(path.toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())), &why))
    return true;
  if (error) *error = QString::fromStdString(why);
  return false;
}

int runShelfwrightWindow(const ShelfwrightOptions& options, int argc, char** argv) {
  // Tested before InitApplication, because Qt aborts the process when it cannot reach a display,
  // and this message would never appear.
  if (!haveDisplay()) {
    std::fprintf(stderr, "Shelfwright: no display for the window mode; give a descriptor path to run without a window\n");
    return 1;
  }
  qv::InitApplication(argc, argv);
  return ShelfwrightWindow(options).run();
}

}  // namespace tw::lib
