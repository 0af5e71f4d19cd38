#include "aboutwindow.h"

#include "buildinfo.h"
#include "catalog.h"
#include "numbers.h"
#include "qv.h"
#include "ui_utilities.h"
#include "updatecheck.h"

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

int AboutLogoImage(double dpi) {
  static double loadedFor = -1;
  if (qv::IsImage(kLogoImage) && loadedFor == dpi) return kLogoImage;
  if (!qv::CatchImage(kLogoImage, kAboutLogo, kAboutLogoSize)) return 0;
  const int w = int(std::lround(qv::ImageWidth(kLogoImage) / 2 * dpi));
  const int h = int(std::lround(qv::ImageHeight(kLogoImage) / 2 * dpi));
  qv::ResizeImage(kLogoImage, w, h);
  loadedFor = dpi;
  return kLogoImage;
}

void OpenAboutWindow(const QString& version) {
  if (qv::IsWindow(WINDOW_About)) {
    BringWindowToFront(WINDOW_About);
    return;
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? std::max(1.0, screen->logicalDotsPerInch() / 96.0) : 1.0;
  const int logo = AboutLogoImage(dpi);
  const int lw = logo ? qv::ImageWidth(logo) : 381, lh = logo ? qv::ImageHeight(logo) : 68;
  const int width = std::max(lw + 20, 480), height = 400;
  if (!qv::OpenWindow(WINDOW_About, 0, 0, width, height, Language("Misc", "AboutWindowTitle"),
                      qv::WindowSystemMenu | qv::WindowTitleBar | qv::WindowInvisible | qv::WindowWindowCentered,
                      WINDOW_Main))
    return;
  EnsureWindowVisible(WINDOW_About);
  qv::UseGadgetList(WINDOW_About);
  qv::ImageGadget(GADGET_About_Image, (width - lw) / 2, 10, lw, lh, logo);
  const int editorTop = 10 + lh + 10, buttonTop = height - 10 - 30;
  qv::EditorGadget(GADGET_About_Editor, 10, editorTop, width - 20, buttonTop - 10 - editorTop, qv::EditorReadOnly);
  qv::SetGadgetAttribute(GADGET_About_Editor, qv::AttributeCentered, 1);
  qv::SetGadgetText(GADGET_About_Editor, AboutText(version));
  qv::ButtonGadget(GADGET_About_Ok, (width - 120) / 2, buttonTop, 120, 30, Language("Misc", "Ok"));
  qv::AddKeyboardShortcut(WINDOW_About, 13, GADGET_About_Ok);
  qv::AddKeyboardShortcut(WINDOW_About, 27, GADGET_About_Ok);
  qv::HideWindow(WINDOW_About, false);
}

void AboutWindowEvents(int event) {
  int gadget = 0;
  if (event == qv::MenuEvent) gadget = qv::EventMenu();
  else if (event == qv::GadgetEvent) gadget = qv::EventGadget();
  if ((event == qv::CloseWindowEvent || gadget == GADGET_About_Ok) && qv::IsWindow(WINDOW_About))
    qv::CloseWindow(WINDOW_About);
}

}  // namespace tw::ide
