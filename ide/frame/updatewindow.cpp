#include "updatewindow.h"

#include "catalog.h"
#include "dialogwindow.h"
#include "numbers.h"
#include "os/files.h"
#include "os/system.h"
#include "qv.h"
#include "ui_utilities.h"

#include <algorithm>
#include <cstdint>

#include <QFile>

namespace tw::ide {
namespace {

constexpr int kUpdateTimer = 4;

}  // namespace

QString UpdatesMessage(const std::vector<VersionEntry>& releases) {
  QString text = Language("Updates", releases.size() == 1 ? "MessageSingle" : "MessageMulti") + ":\r\n\r\n";
  for (const VersionEntry& e : releases) text += e.name + "\r\n";
  return text;
}

std::int64_t UpdateCheck::now() const { return c_.now ? c_.now() : os::unixTimeSeconds(); }

void UpdateCheck::RunUpdateCheckWhenDue() {
  manual_ = false;
  if (UpdateCheckDue(c_.prefs->UpdateCheckInterval, c_.prefs->LastUpdateCheck, now())) StartUpdateCheck();
}

void UpdateCheck::CheckForUpdatesNow() {
  // The old list stays until a new one replaces it; only the filter leaves it out.
  manual_ = true;
  if (!checking_) StartUpdateCheck();
}

void UpdateCheck::StartUpdateCheck() {
  if (checking_) return;
  if (qv::IsWindow(WINDOW_Updates)) UpdatesWindowEvents(qv::CloseWindowEvent);
  QString site = c_.prefs->UpdateCheckSite;
  while (site.endsWith('/')) site.chop(1);
  if (!download_.Start(site + "/versions.xml", c_.updateCheckFile + "_new")) return;
  checking_ = true;
  qv::AddWindowTimer(WINDOW_Main, kUpdateTimer, 500);
}

void UpdateCheck::CheckUpdateResult() {
  if (!checking_ || !download_.done()) return;
  qv::RemoveWindowTimer(WINDOW_Main, kUpdateTimer);
  download_.Join();
  checking_ = false;
  const bool manual = manual_;
  const QString title = Language("Updates", "Title");
  if (!download_.succeeded()) {
    if (manual) c_.showMessage(title, Language("Updates", "Error"), 0);
    return;
  }
  const QString fresh = c_.updateCheckFile + "_new";
  std::vector<VersionEntry> previous, releases;
  if (!manual) ReadVersionsFile(c_.updateCheckFile, previous);
  if (!ReadVersionsFile(fresh, releases)) {
    if (manual) c_.showMessage(title, Language("Updates", "Error"), 0);
    os::deleteFile(fresh.toStdString());
    return;
  }
  // Renamed over the old list in one step: a failure keeps the old one.
  if (std::rename(fresh.toLocal8Bit().constData(), c_.updateCheckFile.toLocal8Bit().constData()) != 0) {
    os::deleteFile(fresh.toStdString());
    if (manual) c_.showMessage(title, Language("Updates", "Error"), 0);
    return;
  }
  const IdeRelease ide = ReleaseOfVersionText(c_.compilerVersionText ? c_.compilerVersionText() : QString());
  releases = FilterNewReleases(releases, previous, ide, c_.prefs->UpdateCheckVersions);
  if (!releases.empty()) {
    showUpdates(UpdatesMessage(releases));
  } else if (manual) {
    const int v = c_.prefs->UpdateCheckVersions;
    c_.showMessage(title, Language("Updates", v == 2 ? "NoUpdatesLTS" : v == 0 ? "NoUpdatesBeta" : "NoUpdates"), 64);
  }
  // The preference is 32 bits, as the file has it.
  c_.prefs->LastUpdateCheck = int(std::clamp<std::int64_t>(now(), 0, INT32_MAX));
}

bool UpdateCheck::showUpdates(const QString& text) {
  dialog_ = OpenDialogWindow(17, WINDOW_Main, &c_.prefs->UpdatesWindow);
  if (!dialog_) return false;
  EnsureWindowVisible(WINDOW_Updates);
  qv::SetGadgetText(GADGET_Updates_Message, text);
  qv::SetGadgetColor(GADGET_Updates_Website, qv::ColorFront, 0xF00000);
  qv::SetGadgetColor(GADGET_Updates_Settings, qv::ColorFront, 0xF00000);
  dialog_->SizeUpdate();
  qv::HideWindow(WINDOW_Updates, false);
  return true;
}

void UpdateCheck::UpdatesWindowEvents(int event) {
  int gadget = 0;
  if (event == qv::MenuEvent) gadget = qv::EventMenu();
  else if (event == qv::GadgetEvent) gadget = qv::EventGadget();
  bool close = event == qv::CloseWindowEvent || gadget == GADGET_Updates_Ok;
  if (gadget == GADGET_Updates_Website) {
    OpenDownloadPage();
    close = true;
  } else if (gadget == GADGET_Updates_Settings) {
    if (c_.openPreferences) c_.openPreferences();
    close = true;
  }
  if (!close) return;
  CloseDialog(dialog_, c_.prefs->MemorizeWindow ? &c_.prefs->UpdatesWindow : nullptr);
  if (qv::IsWindow(WINDOW_Updates)) qv::CloseWindow(WINDOW_Updates);
}

void UpdateCheck::OpenDownloadPage() {
  QString site = c_.prefs->UpdateCheckSite;
  while (site.endsWith('/')) site.chop(1);
  if (!IsAllowedUpdateSite(site)) return;
  const QString url = site + DownloadPagePath(c_.prefs->CurrentLanguage);
  if (c_.openUrl) c_.openUrl(url);
  else OpenWithShell(url);
}

void UpdateCheck::Stop() { download_.Join(); }

}  // namespace tw::ide
