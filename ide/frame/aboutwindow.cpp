/*
 * Shows the About window and closes it again. Opening builds the dialog from its description,
 * fills in the logo and the text, fits the sizes and only then shows the window; the event handler
 * closes it on OK or the close box. One static state carries the dialog and the choice to remember
 * its place from opening to closing.
 */
#include "aboutwindow.h"

#include "buildinfo.h"
#include "catalog.h"
#include "dialogwindow.h"
#include "numbers.h"
#include "qv.h"
#include "ui_utilities.h"
#include "updatecheck.h"
#include "windowgeometry.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <cmath>

namespace tw::ide {

extern const unsigned char kAboutLogo[];
extern const std::size_t kAboutLogoSize;

namespace {

constexpr int kLogoImage = 182;

}  // namespace

QString AboutText(const QString& version) {
  const QString crlf = "\r\n";
  QString t = version + crlf;
  t += "BASIC for the web, the browser and the phone" + crlf;
  t += crlf + crlf + "Team Members :" + crlf;
  t += "The Tarnwick project's contributors" + crlf + crlf + crlf;
  t += "Tarnwick is made by the Tarnwick project - " + QString(kDefaultUpdateCheckSite) + crlf;
  t += "Thanks to everyone who uses and tests it and tells us what breaks." + crlf + crlf;
  t += "Toolbar icon design: the Tarnwick project" + crlf;
  t += "Icon set: the Breeze icon theme of the KDE community" + crlf;
  t += "Editing component: Scintilla by Neil Hodgson and its contributors" + crlf;
  t += "Colour palette: the Tango desktop project" + crlf;
  t += crlf + crlf + "IDE build on " + QString(BuildDateTime()) + " for Linux" + crlf;
  t += "Build " + QString(BuildIdentification()) + crlf;
  return t;
}

// Returns the image's number, or 0 if the logo can't be decoded. A new factor decodes the original
// bytes again instead of scaling an already scaled picture: a logo 200 pixels wide becomes 100 at
// factor 1 and 150 at 1.5.
int AboutLogoImage(double dpi) {
  // No real factor is -1, so the first call decodes the logo.
  static double loadedFor = -1;
  if (qv::IsImage(kLogoImage) && loadedFor == dpi) return kLogoImage;
  if (!qv::CatchImage(kLogoImage, kAboutLogo, kAboutLogoSize)) return 0;
  const int w = int(std::lround(qv::ImageWidth(kLogoImage) / 2 * dpi));
  const int h = int(std::lround(qv::ImageHeight(kLogoImage) / 2 * dpi));
  qv::ResizeImage(kLogoImage, w, h);
  loadedFor = dpi;
  return kLogoImage;
}

namespace {

struct AboutState {
  std::unique_ptr<DialogWindow> dialog;
  WindowGeometry geometry;  // without preferences (tests of the window alone)
  bool memorize = true;
};
AboutState& about() {
  static AboutState state;
  return state;
}

}  // namespace

// The place kept with the preferences if there is one, else the one in the static state.
WindowGeometry& AboutWindowGeometry() {
  WindowGeometry* record = dialogRecords().about;
  return record ? *record : about().geometry;
}

void OpenAboutWindow(const QString& version, bool memorizeWindow) {
  AboutState& a = about();
  // Set before the check for an open window, so the latest call decides even when it just brings
  // the window to the front.
  a.memorize = memorizeWindow;
  if (a.dialog && a.dialog->IsOpen() && qv::IsWindow(WINDOW_About)) {
    BringWindowToFront(WINDOW_About);
    return;
  }
  a.dialog = OpenDialogWindow(8, WINDOW_Main, &AboutWindowGeometry());
  if (!a.dialog) return;
  EnsureWindowVisible(WINDOW_About);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The factor is at least 1: 144 DPI gives 1.5, while 72 DPI or no screen gives 1.
  const double dpi = screen ? std::max(1.0, screen->logicalDotsPerInch() / 96.0) : 1.0;
  if (const int logo = AboutLogoImage(dpi)) qv::SetGadgetState(GADGET_About_Image, logo);
  qv::SetGadgetAttribute(GADGET_About_Editor, qv::AttributeCentered, 1);
  qv::SetGadgetText(GADGET_About_Editor, AboutText(version));
  a.dialog->SizeUpdate();
  qv::HideWindow(WINDOW_About, false);
}

void AboutWindowEvents(int event) {
  // A menu event carrying the OK button's number closes the window just as a click on the button
  // does.
  int gadget = 0;
  if (event == qv::MenuEvent) gadget = qv::EventMenu();
  else if (event == qv::GadgetEvent) gadget = qv::EventGadget();
  if (event == qv::CloseWindowEvent || gadget == GADGET_About_Ok) {
    AboutState& a = about();
    // A null record means that the place is not remembered.
    CloseDialog(a.dialog, a.memorize ? &AboutWindowGeometry() : nullptr);
    if (qv::IsWindow(WINDOW_About)) qv::CloseWindow(WINDOW_About);
  }
}

}  // namespace tw::ide
