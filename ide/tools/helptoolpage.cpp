// The help tool's page (a web view of the help folder with its four buttons), its preferences
// page, F1 help and the Help menu's extra help files.
#include "catalog.h"
#include "helptool.h"
#include "numbers.h"
#include "preferences.h"
#include "qv.h"
#include "toolpagehost.h"
#include "toolspanel.h"
#include "toolsregistry.h"
#include "ui_utilities.h"
#include "webview.h"

#include <array>

namespace tw::ide {
namespace {

// One instance serves the tool page, its preferences page, F1 help and the Help menu, so what one
// of them stores here the others see.
struct HelpState {
  bool open = false;
  // The preferences page edits this copy: preferenceStart fills it, preferenceDestroy reads the
  // checkbox into it and preferenceApply writes it to the preferences.
  int useF1Copy = 1;
  QStringList externalFiles;
};
HelpState& state() {
  static HelpState s;
  return s;
}

// Without preferences from the host a local default object stands in, so callers can read and
// write without a test; what they write there stays out of the host's preferences.
Preferences& prefs() {
  static Preferences defaults;
  return toolPageHost().prefs ? *toolPageHost().prefs : defaults;
}

QString helpFolder() { return toolPageHost().helpFolder ? toolPageHost().helpFolder() : QString(); }
QString homePage() { return HelpPageUrl(helpFolder(), {}); }

// The three arrays run in parallel: create takes button, tip and image by the same index. The
// first three buttons must stay in front, as resize lays out indexes 0 to 2 from the left.
constexpr std::array<int, 4> kButtons = {GADGET_HelpTool_Back, GADGET_HelpTool_Forward, GADGET_HelpTool_Home,
                                         GADGET_HelpTool_Help};
constexpr std::array<const char*, 4> kTips = {"Back", "Forward", "Home", "OpenHelp"};
constexpr std::array<int, 4> kImages = {ImageHelpBack, ImageHelpForward, ImageHelpHome, ImageHelpOpen};

// Gadgets start with size zero and get their place in resize. The open flag is set last, once the
// viewer exists, because ShowHelpForKeyword sends pages to the viewer on the strength of it.
int create(ToolsPanelTool&) {
  for (std::size_t k = 0; k < kButtons.size(); ++k) {
    qv::ButtonImageGadget(kButtons[k], 0, 0, 0, 0, kImages[k]);
    qv::GadgetToolTip(kButtons[k], Language("Help", kTips[k]));
  }
  qv::WebViewGadget(GADGET_HelpTool_Viewer, 0, 0, 0, 0);
  qv::MakeWebViewLocalPages(GADGET_HelpTool_Viewer);
  qv::SetGadgetText(GADGET_HelpTool_Viewer, homePage());
  state().open = true;
  return 0;
}

int destroy(ToolsPanelTool&) {
  state().open = false;
  return 0;
}

// All four buttons take the size of Back. With bw 24 the left three stand at 5, 34 and 63, and
// afterHome is 92. The fourth is right-aligned, at 171 for width 200, but at width 100 it stays at
// 92 rather than cover Home.
int resize(ToolsPanelTool&, int width, int height) {
  int bw = 0, bh = 0;
  qv::GetRequiredSize(GADGET_HelpTool_Back, bw, bh);
  for (int k = 0; k < 3; ++k) qv::ResizeGadget(kButtons[std::size_t(k)], 5 + k * (bw + 5), 5, bw, bh);
  const int afterHome = 5 + 3 * (bw + 5);
  qv::ResizeGadget(GADGET_HelpTool_Help, std::max(width - bw - 5, afterHome), 5, bw, bh);
  qv::ResizeGadget(GADGET_HelpTool_Viewer, 0, bh + 10, width, height - bh - 10);
  return 0;
}

int events(ToolsPanelTool&, int gadget) {
  switch (gadget) {
    case GADGET_HelpTool_Back: qv::WebViewGoBack(GADGET_HelpTool_Viewer); break;
    case GADGET_HelpTool_Forward: qv::WebViewGoForward(GADGET_HelpTool_Viewer); break;
    case GADGET_HelpTool_Home: qv::SetGadgetText(GADGET_HelpTool_Viewer, homePage()); break;
    case GADGET_HelpTool_Help: OpenWebBrowser(qv::GetGadgetText(GADGET_HelpTool_Viewer)); break;
    default: break;
  }
  return 0;
}

int preferenceStart(ToolsPanelTool&) {
  state().useF1Copy = prefs().UseHelpToolF1;
  return 0;
}
int preferenceApply(ToolsPanelTool&) {
  prefs().UseHelpToolF1 = state().useF1Copy;
  return 0;
}
int preferenceCreate(ToolsPanelTool&) {
  qv::CheckBoxGadget(GADGET_Preferences_UseHelpToolF1, 10, 10, 0, 0, Language("Help", "OpenF1"));
  int w = 0, h = 0;
  qv::GetRequiredSize(GADGET_Preferences_UseHelpToolF1, w, h);
  qv::ResizeGadget(GADGET_Preferences_UseHelpToolF1, 10, 10, w, h);
  qv::SetGadgetState(GADGET_Preferences_UseHelpToolF1, state().useF1Copy);
  return 0;
}
int preferenceDestroy(ToolsPanelTool&) {
  // preferenceApply reads the copy, not the checkbox, so a changed tick reaches the preferences
  // only after this has run.
  state().useF1Copy = qv::GetGadgetState(GADGET_Preferences_UseHelpToolF1);
  return 0;
}
int preferenceEvents(ToolsPanelTool&, int) { return 0; }
int preferenceChanged(ToolsPanelTool&, int isShownPage) {
  // The checkbox is asked only while its page is shown; otherwise the copy holds the current
  // choice.
  const int shown = isShownPage ? qv::GetGadgetState(GADGET_Preferences_UseHelpToolF1) : state().useF1Copy;
  return shown != prefs().UseHelpToolF1 ? 1 : 0;
}

}  // namespace

// The compiler is asked only for words that need it and when the host offers the call. Otherwise
// the answer stays empty and HelpPageForWord decides without one.
void ShowHelpForKeyword(const QString& word) {
  std::optional<QString> answer;
  if (HelpNeedsCompiler(word) && toolPageHost().helpDirectory) answer = toolPageHost().helpDirectory(word);
  const std::optional<HelpPage> page = HelpPageForWord(word, answer);
  if (!page) return;
  const QString url = HelpPageUrl(helpFolder(), *page);
  // The page goes to the tool when the preference is set and the tool is open; in the other cases
  // the web browser gets the same URL.
  if (prefs().UseHelpToolF1 && state().open) {
    qv::SetGadgetText(GADGET_HelpTool_Viewer, url);
    OpenTool("HelpTool");
    return;
  }
  OpenWebBrowser(url);
}

void ScanHelpDirectory() { state().externalFiles = ScanHelpFolder(helpFolder()); }
QStringList ExternalHelpFiles() { return state().externalFiles; }

void OpenExternalHelpFile(int item) {
  // Menu item 466 is the first file of the last ScanHelpDirectory, 467 the second. Numbers outside
  // that list are ignored.
  const int index = item - 466;
  if (index < 0 || index >= state().externalFiles.size()) return;
  QString folder = helpFolder();
  if (!folder.endsWith('/')) folder += '/';
  const QString path = folder + state().externalFiles[index];
  if (OpensWithDesktop(path)) OpenWithShell(path);
  else if (toolPageHost().showInFileViewer) toolPageHost().showInFileViewer(path);
}

const ToolFunctions& HelpToolFunctions() {
  static const ToolFunctions f = [] {
    ToolFunctions t;
    t.Create = create;
    t.Destroy = destroy;
    t.Resize = resize;
    t.Events = events;
    t.PreferenceStart = preferenceStart;
    t.PreferenceApply = preferenceApply;
    t.PreferenceCreate = preferenceCreate;
    t.PreferenceDestroy = preferenceDestroy;
    t.PreferenceEvents = preferenceEvents;
    t.PreferenceChanged = preferenceChanged;
    return t;
  }();
  return f;
}

}  // namespace tw::ide
