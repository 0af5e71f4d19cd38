// The update check on the GUI side: when it runs, the result read on timer 4 of the main
// window, and the Updates window (29) that shows what is new.
#pragma once
#include "dialogwindow.h"
#include "preferences.h"
#include "updatecheck.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace tw::ide {

struct UpdateCheckContext {
  Preferences* prefs = nullptr;
  QString updateCheckFile;  // "UpdateCheck.xml" of the configuration folder
  std::function<QString()> compilerVersionText;
  std::function<std::int64_t()> now;  // seconds since 1970; the system clock when empty
  std::function<int(const QString& title, const QString& text, int flags)> showMessage;
  std::function<void()> openPreferences;
  std::function<void(const QString& url)> openUrl;
};

class UpdateCheck {
 public:
  explicit UpdateCheck(UpdateCheckContext context) : c_(std::move(context)) {}
  ~UpdateCheck() { Stop(); }

  void RunUpdateCheckWhenDue();
  void CheckForUpdatesNow();
  void StartUpdateCheck();
  void CheckUpdateResult();  // each tick of timer 4
  void UpdatesWindowEvents(int event);
  void OpenDownloadPage();
  void Stop();  // waits for a running download
  bool checking() const { return checking_; }
  bool manual() const { return manual_; }

 private:
  std::int64_t now() const;
  bool showUpdates(const QString& text);
  UpdateCheckContext c_;
  UpdateDownload download_;
  std::unique_ptr<DialogWindow> dialog_;
  bool manual_ = false;
  bool checking_ = false;
};

// The text of window 29 for the releases that remain (newest first).
QString UpdatesMessage(const std::vector<VersionEntry>& releases);

}  // namespace tw::ide
