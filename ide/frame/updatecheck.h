// The update check's parts that need no window: the versions file, the filter of what is new
// to the user, the schedule, and the download worker (libcurl on a thread of its own).
#pragma once
#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace tw::ide {

// Where the versions file and the download pages are; UpdateCheckSite (group Global) may move it.
inline constexpr const char* kDefaultUpdateCheckSite = "https://www.tarnwick.invalid";
// The versions file's root is `versions` in this namespace.
inline constexpr const char* kVersionsNamespace = "https://www.tarnwick.invalid/xml/versions";
inline constexpr std::int64_t kMaxVersionsFile = 1 << 20;

struct VersionEntry {
  QString name;
  int category = 0;  // 3 final, 2 bugfix, 1 beta
  int number = 0;    // "6.40" is 640
  int beta = 0;
  int lts = 0;
  std::int64_t sortKey = 0;
  friend bool operator==(const VersionEntry&, const VersionEntry&) = default;
};

// False when the file is not well-formed XML with the right root; the list is sorted newest first.
bool ReadVersionsFile(const QString& path, std::vector<VersionEntry>& list);
bool ReadVersionsText(const std::string& bytes, std::vector<VersionEntry>& list);

// The compiler's version text as the check compares it: version, category and beta number.
// A text without a version ("Tarnwick" before the compiler answers) counts as the IDE's own
// final release, so that old releases are not reported.
struct IdeRelease {
  int version = 0, category = 3, beta = 0;
};
IdeRelease ReleaseOfVersionText(const QString& compilerVersionText);

// What remains of the new list: releases newer than the IDE's, of the kinds the setting asks
// for (0 all, 1 final, 2 long-term support), that the previous check did not list.
std::vector<VersionEntry> FilterNewReleases(const std::vector<VersionEntry>& fresh,
                                            const std::vector<VersionEntry>& previous, const IdeRelease& ide,
                                            int updateCheckVersions);

// UpdateCheckInterval: 0 every start, 1 weekly, 2 monthly (local calendar), 3 never.
bool UpdateCheckDue(int interval, std::int64_t lastCheck, std::int64_t now);

// https, or http to a loopback host; anything else is refused.
bool IsAllowedUpdateSite(const QString& site);
// "/german/download.php", "/french/download.php" or "/download.php" for the language.
QString DownloadPagePath(const QString& language);

// One download at a time: the result is written before the done flag (release/acquire).
class UpdateDownload {
 public:
  ~UpdateDownload() { Join(); }
  // Starts the worker; false when one still runs.
  bool Start(const QString& url, const QString& target);
  bool done() const { return done_.load(std::memory_order_acquire); }
  bool succeeded() const { return result_ != 0; }
  bool running() const { return thread_.joinable() && !done(); }
  void Join();

 private:
  std::thread thread_;
  int result_ = 0;
  std::atomic<bool> done_{false};
};

// The download itself: status 200, at most kMaxVersionsFile bytes, no change of scheme on
// redirects. A failed download leaves no file at target.
bool DownloadFile(const QString& url, const QString& target);

}  // namespace tw::ide
