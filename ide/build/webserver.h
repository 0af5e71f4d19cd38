// The local web servers that show compiled pages: one twmongoose per document root, started on
// the first run of a page in a folder and reused by later runs, all ended with the IDE.
#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QProcess;

namespace tw::ide {

// The page's URL: the file name percent-encoded, and a stamp so that no cached page is shown.
QString RunPageUrl(const QString& address, const QString& pageFileName, std::int64_t seconds);

// The numeric IPv4 address of a host name through the system resolver, in dotted form; empty
// when it cannot be resolved. An empty name stands for this machine's host name.
QString ResolveHostAddress(const QString& hostName);

// The PATH of a server child: the compiler's folder first (":" separated).
QString ServerChildPath(const QString& compilerFolder, const QString& currentPath);

struct WebServerSettings {
  QString installationFolder;  // ends with "/"
  int webServerPort = 19080;
  int bannerTimeoutMs = 10000;
  // An automatic address whose port another program holds: the next ports are tried.
  int automaticPortTries = 100;
  // ShowMessage of the frame: returns 6 for Yes.
  std::function<int(const QString& title, const QString& text, int flags)> showMessage;
};

class WebServerRegistry {
 public:
  explicit WebServerRegistry(WebServerSettings settings);
  ~WebServerRegistry();  // ends every server
  WebServerRegistry(const WebServerRegistry&) = delete;
  WebServerRegistry& operator=(const WebServerRegistry&) = delete;

  // The address under which the page's folder is served, starting a server when none serves
  // it yet (or the target names another address); empty after a message when none could be
  // started. `serverAddress` is the target's own, empty for automatic.
  QString ServerForPage(const QString& pageFile, const QString& compilerFolder, const QString& serverAddress);

  // Ends every server (the IDE's temporary build files go with them).
  void EndAll();

  // document root -> address, as entered or made.
  const QMap<QString, QString>& DocumentRootServers() const { return documentRootServers_; }
  int WebServerCount() const { return webServerCount_; }
  // Process ids of the servers still running, in start order.
  std::vector<std::int64_t> WebServers() const;

 private:
  struct Server;
  QString startServer(const QString& documentRoot, const QString& compilerFolder, const QString& serverAddress);
  enum class Start { Started, AddressInUse, Failed };
  // One start of twmongoose on `listening`; `reason` is the server's own when it says why not.
  Start launch(const QString& documentRoot, const QString& compilerFolder, const QString& listening,
               const QString& hostName, const QString& address, QString& reason);
  void forget(QProcess* process);

  WebServerSettings settings_;
  std::vector<std::unique_ptr<Server>> servers_;
  QMap<QString, QString> documentRootServers_;
  int webServerCount_ = 0;
};

}  // namespace tw::ide
