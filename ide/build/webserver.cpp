/*
 * Starts and tracks one child web server process for each folder of pages, and hands out the
 * address under which a page can be opened. A request first drops servers that have ended, then
 * reuses the folder's known address or goes through startServer to launch, which waits for the
 * child's first output line before it registers the server. servers_ holds the processes and
 * documentRootServers_ the current address of each folder; launch, forget and EndAll change both
 * together. Waiting runs a nested event loop, so other events, such as the end of an older server,
 * can change these containers during a start.
 */
#include "webserver.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tw::ide {
namespace {

// Compared as a prefix of the child's first line; a server that prints anything else there is
// killed and counted as failed.
constexpr char kBanner[] = "Mongoose web server v.4.2 started";
// twmongoose's exit code when another socket holds its address.
constexpr int kServerAddressInUse = 98;

void forwardErrors(const QByteArray& errors) {
  if (errors.isEmpty()) return;
  // Written by length rather than as a C string, so that zero bytes in the output do not cut it
  // short.
  std::fwrite(errors.constData(), 1, std::size_t(errors.size()), stderr);
  std::fflush(stderr);
}

// The system's reason from the server's "cannot listen on <address>: <reason>" line, or "".
QString listenFailureReason(const QByteArray& errors, const QString& listening) {
  const QByteArray mark = "cannot listen on " + listening.toLatin1() + ": ";
  const qsizetype at = errors.lastIndexOf(mark);
  if (at < 0) return {};
  const qsizetype from = at + mark.size();
  const qsizetype end = errors.indexOf('\n', from);
  return QString::fromLocal8Bit(errors.mid(from, end < 0 ? -1 : end - from)).trimmed();
}

bool isDottedIpv4(const QString& text) {
  in_addr unused{};
  return inet_pton(AF_INET, text.toUtf8().constData(), &unused) == 1;
}

// Also an end that the event loop has not reported yet: the child is gone or a zombie.
bool hasEnded(QProcess* process) {
  if (process->state() != QProcess::Running) return true;
  QFile stat(QString("/proc/%1/stat").arg(process->processId()));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  // The state letter follows the command name, as in "812 (twmongoose) S 1". The name is in
  // parentheses and may itself contain ")", so the last one is searched for and the letter is two
  // characters on. Text that cannot be parsed counts as ended.
  const qsizetype close = text.lastIndexOf(')');
  return close < 0 || close + 2 >= text.size() || text[close + 2] == 'Z' || text[close + 2] == 'X';
}

}  // namespace

QString RunPageUrl(const QString& address, const QString& pageFileName, std::int64_t seconds) {
  return "http://" + address + "/" + QString::fromLatin1(QUrl::toPercentEncoding(pageFileName)) + "?t=" +
         QString::number(seconds);
}

QString ResolveHostAddress(const QString& hostName) {
  QByteArray name = hostName.toUtf8();
  if (name.isEmpty()) {
    char own[256] = "";
    // The buffer starts zeroed and its last byte is kept out of the call, so the name stays
    // terminated even if it is cut.
    if (::gethostname(own, sizeof own - 1) != 0) return {};
    name = own;
  }
  addrinfo hints{};
  // Restricting the lookup to IPv4 is what makes the cast to sockaddr_in below valid. Of several
  // addresses the first is taken.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found) return {};
  char dotted[INET_ADDRSTRLEN] = "";
  const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  inet_ntop(AF_INET, &ipv4->sin_addr, dotted, sizeof dotted);
  ::freeaddrinfo(found);
  return QString::fromLatin1(dotted);
}

QString ServerChildPath(const QString& compilerFolder, const QString& currentPath) {
  QString folder = compilerFolder;
  while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
  // With no current PATH the colon is left off too, because an empty PATH entry means the current
  // directory. "/opt/tw/compilers/" and "/usr/bin" give "/opt/tw/compilers:/usr/bin".
  return currentPath.isEmpty() ? folder : folder + ":" + currentPath;
}

// The process is a raw pointer, so removing a Server does not end or free it: forget and EndAll do
// that themselves before they drop the entry.
struct WebServerRegistry::Server {
  QProcess* process = nullptr;  // deleted later: it may be ending inside its own signal
  QString documentRoot;
  QString address;
};

WebServerRegistry::WebServerRegistry(WebServerSettings settings) : settings_(std::move(settings)) {}

// The finished handlers capture this registry, so they have to be disconnected before its members
// go away.
WebServerRegistry::~WebServerRegistry() { EndAll(); }

std::vector<std::int64_t> WebServerRegistry::WebServers() const {
  std::vector<std::int64_t> pids;
  // Relies on the state QProcess has noticed so far, not on /proc as hasEnded does, so a child
  // that ended a moment ago may still be listed.
  for (const auto& s : servers_)
    if (s->process->state() == QProcess::Running) pids.push_back(s->process->processId());
  return pids;
}

// Called from the finished signal and from ServerForPage. A process that is not in the list is
// ignored.
void WebServerRegistry::forget(QProcess* process) {
  auto it = std::find_if(servers_.begin(), servers_.end(), [&](const auto& s) { return s->process == process; });
  if (it == servers_.end()) return;
  auto root = documentRootServers_.find((*it)->documentRoot);
  // A folder can have had a second server started under another address, which then took over its
  // map entry. The end of the older one must leave that entry alone, hence the comparison of
  // addresses.
  if (root != documentRootServers_.end() && root.value() == (*it)->address) documentRootServers_.erase(root);
  // Without this, a process forgotten before its end was reported would call forget again from its
  // finished signal.
  process->disconnect();
  process->deleteLater();
  servers_.erase(it);
}

void WebServerRegistry::EndAll() {
  for (const auto& s : servers_) {
    // waitForFinished can emit finished, and its handler would erase from servers_ in the middle
    // of this loop.
    s->process->disconnect();
    s->process->terminate();
    // Each server gets two seconds to end on its own before it is killed, so a stubborn one can
    // hold up the caller for about four.
    if (!s->process->waitForFinished(2000)) {
      s->process->kill();
      s->process->waitForFinished(2000);
    }
    delete s->process;
  }
  servers_.clear();
  documentRootServers_.clear();
}

QString WebServerRegistry::ServerForPage(const QString& pageFile, const QString& compilerFolder,
                                         const QString& serverAddress) {
  const QString documentRoot = QFileInfo(pageFile).absolutePath();
  // A server that has ended since is forgotten, so that its folder gets a new one.
  std::vector<QProcess*> processes;
  // The pointers are copied first because forget erases from servers_, which would invalidate an
  // iteration over it.
  for (const auto& s : servers_) processes.push_back(s->process);
  // Forgotten ones stay valid until the event loop deletes them.
  for (QProcess* process : processes)
    if (hasEnded(process)) forget(process);
  auto known = documentRootServers_.constFind(documentRoot);
  // An automatic request accepts whatever address the folder already has; an explicit one only the
  // identical text. Otherwise a further server is started for the same folder.
  if (known != documentRootServers_.constEnd() && (serverAddress.isEmpty() || serverAddress == known.value()))
    return known.value();
  return startServer(documentRoot, compilerFolder, serverAddress);
}

QString WebServerRegistry::startServer(const QString& documentRoot, const QString& compilerFolder,
                                       const QString& serverAddress) {
  auto show = [&](const QString& title, const QString& text, int flags) {
    // Without a message function the answer is 0, which is not Yes, so a start that needs consent
    // is then refused.
    return settings_.showMessage ? settings_.showMessage(title, text, flags) : 0;
  };
  // Returns the empty address that means failure, so that callers can report and return in one
  // statement.
  auto failed = [&](const QString& address, const QString& port, const QString& reason) {
    show("Error",
         "Can't start mongoose on address " + address +
             (reason.isEmpty() ? " (may be the port '" + port + "' is in use)" : " (" + reason + ")"),
         16);
    return QString();
  };
  if (serverAddress.isEmpty()) {
    // Another program (another user's IDE, any server) may hold the port: the next ones are
    // tried, and the page is shown from the address that was bound.
    const int first = settings_.webServerPort + webServerCount_;
    const QString firstAddress = "127.0.0.1:" + QString::number(first);
    QString reason;
    int tried = 0, last = first;
    // At least one port is tried even if the setting is zero or negative. Ports held by this
    // registry's own servers are skipped without using up a try.
    for (int port = first; tried < std::max(1, settings_.automaticPortTries) && port <= 65535; ++port) {
      const QString address = "127.0.0.1:" + QString::number(port);
      if (std::find(documentRootServers_.cbegin(), documentRootServers_.cend(), address) != documentRootServers_.cend())
        continue;  // one of ours
      ++tried;
      last = port;
      const Start start = launch(documentRoot, compilerFolder, address, {}, address, reason);
      if (start == Start::Started) return address;
      // Only an address in use is worth another port; any other failure would probably repeat, so
      // it ends the search at once.
      if (start == Start::Failed) return failed(address, QString::number(port), reason);
    }
    if (!reason.isEmpty() && last != first)
      reason += ", tried ports " + QString::number(first) + " to " + QString::number(last);
    return failed(firstAddress, QString::number(first), reason);
  }

  if (!serverAddress.contains(':')) {
    show("Error", "Invalid server address (" + serverAddress + "). It should be specified as 'address:port'", 16);
    return {};
  }
  const QString address = serverAddress;
  QString listening = address;
  QString hostName;  // a name the address gives, passed on for the server's Host check
  const QString host = address.section(':', 0, 0);
  const QString triedPort = address.section(':', 1);
  if (!isDottedIpv4(host)) {
    const QString resolved = ResolveHostAddress(host);
    if (!resolved.isEmpty()) {
      listening = triedPort.isEmpty() ? resolved : resolved + ":" + triedPort;
      hostName = host;
    }
  }
  // A match belongs to another folder, since ServerForPage has already returned when this folder's
  // own entry had the same address.
  for (const QString& used : documentRootServers_) {
    if (used == address) {
      show("Error",
           "Invalid server address (" + address + "). This adress is already in use in another tarnwick source.", 16);
      return {};
    }
  }
  // Other machines can reach a server that listens beyond the loopback addresses.
  if (!listening.startsWith("127.") || !isDottedIpv4(listening.section(':', 0, 0))) {
    const QString question = "The program's web server would listen on " + listening +
                             ", where other computers may reach it.\nStart the web server?";
    if (show("Tarnwick", question, 36) != 6) return {};
  }
  QString reason;
  if (launch(documentRoot, compilerFolder, listening, hostName, address, reason) == Start::Started) return address;
  return failed(address, triedPort, reason);
}

WebServerRegistry::Start WebServerRegistry::launch(const QString& documentRoot, const QString& compilerFolder,
                                                   const QString& listening, const QString& hostName,
                                                   const QString& address, QString& reason) {
  reason.clear();
  auto* process = new QProcess;
  QStringList arguments{"-listening_ports", listening, "-document_root", documentRoot, "-tarnwick_root",
                        settings_.installationFolder};
  if (!hostName.isEmpty()) arguments << "-allowed_host" << hostName;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH", ServerChildPath(compilerFolder, environment.value("PATH")));
  process->setProcessEnvironment(environment);
  // Its error output says why it could not listen; it is passed on to the IDE's own.
  process->setProcessChannelMode(QProcess::SeparateChannels);
  process->setProgram(settings_.installationFolder + "compilers/twmongoose");
  process->setArguments(arguments);

  // The first line, awaited with a deadline; events go on meanwhile, user input waits.
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  // Four events end the wait: the deadline, a complete first line, the end of the process and a
  // process error.
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(process, &QProcess::readyReadStandardOutput, &loop, [&] {
    if (process->canReadLine()) loop.quit();
  });
  QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  process->start();
  deadline.start(settings_.bannerTimeoutMs);
  // A failed start may be reported before the loop runs, and a quit sent then has no effect, so
  // the state is checked first to avoid waiting out the whole deadline.
  if (!process->canReadLine() && process->state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
  QObject::disconnect(process, nullptr, &loop, nullptr);
  // An incomplete line counts as no line, and so as a failed start.
  const QByteArray firstLine = process->canReadLine() ? process->readLine() : QByteArray();
  if (!firstLine.startsWith(kBanner) || process->state() != QProcess::Running) {
    process->kill();
    process->waitForFinished(2000);
    const QByteArray errors = process->readAllStandardError();
    forwardErrors(errors);
    // The exit code counts only after a normal exit; a child killed above because it stayed silent
    // is reported as Failed.
    const bool inUse = process->exitStatus() == QProcess::NormalExit && process->exitCode() == kServerAddressInUse;
    delete process;
    reason = listenFailureReason(errors, listening);
    return inUse ? Start::AddressInUse : Start::Failed;
  }
  // Whatever the server writes later is read and dropped (its errors passed on), so that it
  // never blocks on a full pipe.
  process->readAllStandardOutput();
  forwardErrors(process->readAllStandardError());
  // These handlers see only later output, so what arrived during the wait was drained just before.
  QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process] { process->readAllStandardOutput(); });
  QObject::connect(process, &QProcess::readyReadStandardError, process,
                   [process] { forwardErrors(process->readAllStandardError()); });
  QObject::connect(process, &QProcess::finished, process, [this, process] { forget(process); });
  servers_.push_back(std::make_unique<Server>(Server{process, documentRoot, address}));
  // Counts successful starts only and is not lowered when a server ends.
  ++webServerCount_;
  documentRootServers_[documentRoot] = address;
  return Start::Started;
}

}  // namespace tw::ide
