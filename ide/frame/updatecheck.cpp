/*
 * Fetches a list of released versions, reads it and picks out the releases newer than the running
 * IDE. DownloadFile writes the list to disk through curl, and UpdateDownload runs it on a thread
 * of its own. ReadVersionsFile then passes the bytes to expat, whose callbacks fill a list sorted
 * newest first. FilterNewReleases compares that list with the IDE's own release and with the
 * previously known list. The same size limit, kMaxVersionsFile, applies to both the download and
 * the reading.
 */
#include "updatecheck.h"

#include "os/files.h"
#include "utilities.h"

#include <QDateTime>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <curl/curl.h>
#include <expat.h>

namespace tw::ide {
namespace {

// State handed to the expat callbacks. The depth is 1 inside the root element, and entries count
// only if the root had the expected name.
struct Parse {
  std::vector<VersionEntry>* list;
  int depth = 0;
  bool rootOk = false;
};

// Expat passes names and values alternately, ended by a null pointer. A missing attribute gives a
// null string, which toInt() turns into 0.
QString attribute(const XML_Char** atts, const char* name) {
  for (int i = 0; atts[i]; i += 2)
    if (std::strcmp(atts[i], name) == 0) return QString::fromUtf8(atts[i + 1]);
  return {};
}

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& p = *static_cast<Parse*>(data);
  ++p.depth;
  if (p.depth == 1) {
    // The parser joins namespace and local name with a slash, so the comparison covers both.
    p.rootOk = std::string(name) == std::string(kVersionsNamespace) + "/versions";
    return;
  }
  // Only direct children of the root count; a version element nested deeper is ignored.
  if (p.depth != 2 || !p.rootOk || std::string(name) != std::string(kVersionsNamespace) + "/version") return;
  const QString category = attribute(atts, "category");
  VersionEntry e;
  if (category == "final") e.category = 3;
  else if (category == "bugfix") e.category = 2;
  else if (category == "beta") e.category = 1;
  else return;
  e.name = attribute(atts, "name");
  e.number = VersionNumberFromWord(attribute(atts, "number"));
  e.beta = attribute(atts, "beta").toInt();
  e.lts = attribute(atts, "lts").toInt();
  // Orders by number, then category, then beta: 640 final gives 6400300 and 640 beta 2 gives
  // 6400102, so the final ranks higher. Beta must stay below 100 to keep out of the category
  // digits.
  e.sortKey = std::int64_t(e.number) * 10000 + e.category * 100 + e.beta;
  p.list->push_back(e);
}

void XMLCALL endElement(void* data, const XML_Char*) { --static_cast<Parse*>(data)->depth; }

// Year and month (1 to 12) of a time on the local calendar.
std::pair<int, int> yearMonth(std::int64_t seconds) {
  const QDate d = QDateTime::fromSecsSinceEpoch(seconds).date();
  return {d.year(), d.month()};
}

struct Sink {
  std::FILE* file;
  std::int64_t written = 0;
  bool tooLarge = false;
};

// Called by curl for each piece of the body. Returning fewer bytes than were offered makes curl
// abort the transfer, which is how both the size limit and a failed write stop it.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  const std::int64_t n = std::int64_t(size * count);
  if (sink.written + n > kMaxVersionsFile) {
    sink.tooLarge = true;
    return 0;
  }
  sink.written += n;
  return std::fwrite(data, 1, size_t(n), sink.file);
}

}  // namespace

// Replaces the list and sorts it newest first. Returns false with an empty list if the text is not
// well formed or has another root; a valid root without entries is a success.
bool ReadVersionsText(const std::string& bytes, std::vector<VersionEntry>& list) {
  list.clear();
  XML_Parser parser = XML_ParserCreateNS(nullptr, '/');
  if (!parser) return false;
  Parse p{&list};
  XML_SetUserData(parser, &p);
  XML_SetElementHandler(parser, startElement, endElement);
  const bool wellFormed = XML_Parse(parser, bytes.data(), int(bytes.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  // An error late in the text comes after earlier entries were already added, so they are thrown
  // away.
  if (!wellFormed || !p.rootOk) {
    list.clear();
    return false;
  }
  std::stable_sort(list.begin(), list.end(), [](const VersionEntry& a, const VersionEntry& b) { return a.sortKey > b.sortKey; });
  return true;
}

bool ReadVersionsFile(const QString& path, std::vector<VersionEntry>& list) {
  list.clear();
  std::string bytes;
  if (!os::readFile(path.toStdString(), bytes) || std::int64_t(bytes.size()) > kMaxVersionsFile) return false;
  return ReadVersionsText(bytes, list);
}

// Text that cannot be parsed counts as version 640, with the default category and beta of
// IdeRelease.
IdeRelease ReleaseOfVersionText(const QString& text) {
  IdeRelease r;
  VersionInfo info;
  if (!ParseVersionString(text, info) || info.version == 0) {
    r.version = 640;
    return r;
  }
  r.version = info.version;
  // 0xFFFF marks a version that is not a beta. A number ending in 0 is then a final and another a
  // bugfix: 640 gives 3, 641 gives 2.
  if (info.beta == 0xFFFF) {
    r.category = info.version % 10 == 0 ? 3 : 2;
    r.beta = 0;
  } else {
    r.category = 1;
    // The beta number sits above the low byte: 0x0200 gives 2.
    r.beta = info.beta / 256;
  }
  return r;
}

// Keeps the order of the fresh list. For an IDE at 640 beta 2, 640 beta 3 and 640 final pass,
// while 640 beta 2 is dropped. Setting 2 keeps only LTS releases that are not betas, 1 drops
// betas, and other values keep every category.
std::vector<VersionEntry> FilterNewReleases(const std::vector<VersionEntry>& fresh,
                                            const std::vector<VersionEntry>& previous, const IdeRelease& ide,
                                            int versions) {
  std::vector<VersionEntry> out;
  for (const VersionEntry& e : fresh) {
    if (e.number < ide.version) continue;
    if (e.number == ide.version && e.category < ide.category) continue;
    if (e.number == ide.version && e.category == ide.category && e.beta <= ide.beta) continue;
    if (versions == 2 && (e.lts == 0 || e.category == 1)) continue;
    if (versions == 1 && e.category == 1) continue;
    // An entry is known only if all these fields match, so a renamed release is reported again.
    const bool known = std::any_of(previous.begin(), previous.end(), [&](const VersionEntry& p) {
      return p.category == e.category && p.number == e.number && p.beta == e.beta && p.lts == e.lts && p.name == e.name;
    });
    if (!known) out.push_back(e);
  }
  return out;
}

// Interval 0 is due at every call, 1 after more than seven days (604800 seconds), 2 when the
// calendar month has moved on, and other values are not due. With 2, a check on 31 January makes
// the next one due on 1 February.
bool UpdateCheckDue(int interval, std::int64_t last, std::int64_t now) {
  switch (interval) {
    case 0: return true;
    case 1: return now > last + 604800;
    case 2: {
      const auto [ny, nm] = yearMonth(now);
      const auto [ly, lm] = yearMonth(last);
      return ny > ly || nm > lm;
    }
    default: return false;
  }
}

bool IsAllowedUpdateSite(const QString& site) {
  const QUrl url(site);
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == "https") return true;
  const QString host = url.host();
  return url.scheme() == "http" && (host == "localhost" || host == "127.0.0.1" || host == "::1" || host.startsWith("127."));
}

// The language name is compared without regard to case; languages other than these two get the
// main page.
QString DownloadPagePath(const QString& language) {
  const QString upper = language.toUpper();
  if (upper == "DEUTSCH") return "/german/download.php";
  if (upper == "FRANCAIS") return "/french/download.php";
  return "/download.php";
}

// Blocks until the transfer ends and returns true only for a complete file with status 200.
// Opening the target empties an existing file, and a failure after that removes it.
bool DownloadFile(const QString& url, const QString& target) {
  const QUrl parsed(url);
  const QString site = parsed.scheme() + "://" + parsed.authority();
  if (!IsAllowedUpdateSite(site)) return false;
  // Runs once per process; a failed initialisation is remembered, so later calls fail too.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return false;
  const std::string path = target.toStdString();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  Sink sink{file};
  CURL* curl = curl_easy_init();
  bool ok = false;
  if (curl) {
    const std::string u = url.toStdString();
    const std::string scheme = parsed.scheme().toStdString();
    curl_easy_setopt(curl, CURLOPT_URL, u.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Both lists hold only the starting scheme, so a redirect cannot lead from https to http.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, scheme.c_str());
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // This acts on a size curl knows beforehand; writeBody counts the bytes that arrive.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxVersionsFile));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    long status = 0;
    // Curl reports success for an error page such as 404 too, so the status is checked as well.
    if (curl_easy_perform(curl) == CURLE_OK && curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
      ok = status == 200 && !sink.tooLarge;
    curl_easy_cleanup(curl);
  }
  // Closing comes first in the condition so that it happens even after a failure; buffered data
  // that cannot be written also fails the download.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

// Returns false while a download is running. A finished thread must be joined before thread_ is
// assigned again, since assigning over a joinable std::thread ends the program.
bool UpdateDownload::Start(const QString& url, const QString& target) {
  if (running()) return false;
  Join();
  done_.store(false, std::memory_order_relaxed);
  result_ = 0;
  thread_ = std::thread([this, url, target] {
    result_ = DownloadFile(url, target) ? 1 : 0;
    // Stored after result_ with release order, so a thread that reads done_ as true with acquire
    // order also sees the result.
    done_.store(true, std::memory_order_release);
  });
  return true;
}

// Waits for a running download to finish rather than cancelling it; does nothing if no thread was
// started.
void UpdateDownload::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace tw::ide
