/*
 * Helps tests talk to local servers and put them under load. Single requests go through
 * loopbackRequest, which parses the reply into lower-case headers and a body. HeldConnections
 * fills its list of sockets in the constructor and then leaves it to run, which replaces the ones
 * the server closes. mutex_ guards that list between run and held, while the counters are atomic
 * and read without it.
 */
#include "testsupport/loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace tw::test {

// Binds to port 0, reads the number the system chose and closes the socket again. Nothing reserves
// the port afterwards, so another process may take it before the caller does.
int freeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

HttpReply loopbackRequest(int port, const std::string& request) {
  HttpReply r;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return r;
  }
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string all;
  char buffer[65536];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  size_t end = all.find("\r\n\r\n");
  // A reply without a complete header, or one that is not HTTP/1.x, is returned with status 0 like
  // a refused connection.
  if (end == std::string::npos || !all.starts_with("HTTP/1.")) return r;
  std::istringstream head(all.substr(0, end));
  std::string line;
  std::getline(head, line);
  // In "HTTP/1.0 404 X" the first space is at 8, so atoi starts at 9 and stops after 404. Without
  // a space npos + 1 wraps to 0, and atoi finds no number and gives 0.
  r.status = std::atoi(line.c_str() + line.find(' ') + 1);
  while (std::getline(head, line)) {
    // getline splits at "\n" only and leaves the "\r" of each header line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t value = line.find_first_not_of(' ', colon + 1);
    // A header that occurs twice keeps its last value.
    r.headers[name] = value == std::string::npos ? "" : line.substr(value);
  }
  r.body = all.substr(end + 4);
  return r;
}

bool processEnds(int pid) {
  // 200 rounds of 50 ms make the 10 s limit.
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    // No readable stat line means that the process is gone.
    if (!std::getline(stat, text)) return true;
    // The program name stands in parentheses and may itself contain spaces or ")", so the last ")"
    // is the one to trust. In "12 (a b) Z 1" it is at 7 and the state letter at 9.
    size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size() && (text[close + 2] == 'Z' || text[close + 2] == 'X'))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

long raiseOpenFileLimit(long wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  // Only ever raises the soft limit: a higher one is left alone. It is read back after setting, so
  // the result is what really applies even if setrlimit failed.
  if (limit.rlim_cur < static_cast<rlim_t>(wanted)) {
    limit.rlim_cur = std::min(limit.rlim_max, static_cast<rlim_t>(wanted));
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
  }
  return static_cast<long>(limit.rlim_cur);
}

namespace {

// A connection that has sent `prefix`, or -1 when the server does not take it within 3 s.
int connectHolding(int port, const std::string& prefix) {
  // Non-blocking, so that a server with a full backlog costs at most the 3 s of the poll below.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (!ok && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    // A refused connection also makes the socket writable; only SO_ERROR tells it from a completed
    // one.
    ok = ::poll(&p, 1, 3000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  if (!ok ||
      (!prefix.empty() && ::send(fd, prefix.data(), prefix.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(prefix.size()))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

HeldConnections::HeldConnections(int port, int count, std::string prefix)
    : port_(port), count_(count), prefix_(std::move(prefix)) {
  // The extra 256 leave room for the descriptors the test process uses besides these connections.
  raiseOpenFileLimit(count + 256L);
  // A server that stops taking connections ends the first round early.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Past the deadline the remaining places are filled with -1, so fds_ always has count_ entries
  // and run can retry the empty ones.
  for (int i = 0; i < count_; ++i) {
    const int fd = std::chrono::steady_clock::now() < deadline ? connectHolding(port_, prefix_) : -1;
    if (fd >= 0) ++opened_;
    fds_.push_back(fd);
  }
  thread_ = std::thread([this] { run(); });
}

HeldConnections::~HeldConnections() {
  // Once the thread is joined nobody else touches fds_, so the sockets are closed without the
  // lock.
  stop_ = true;
  thread_.join();
  for (int fd : fds_)
    if (fd >= 0) ::close(fd);
}

int HeldConnections::held() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(fds_.begin(), fds_.end(), [](int fd) { return fd >= 0; }));
}

void HeldConnections::run() {
  std::vector<pollfd> watched;
  while (!stop_) {
    // The open sockets are copied under the lock and polled without it, so held need not wait out
    // the 50 ms. The copies stay valid because only this thread closes or replaces sockets while
    // it runs.
    watched.clear();
    {
      std::lock_guard lock(mutex_);
      for (int fd : fds_)
        if (fd >= 0) watched.push_back({fd, POLLIN, 0});
    }
    ::poll(watched.data(), watched.size(), 50);
    std::lock_guard lock(mutex_);
    for (const pollfd& p : watched) {
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      // Zero bytes or an error means that the server has ended the connection. The place becomes
      // -1 and is refilled in the loop below.
      const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) continue;  // an answer: the close follows
      for (int& fd : fds_)
        if (fd == p.fd) {
          ::close(fd);
          fd = -1;
          ++closed_;
        }
    }
    for (int& fd : fds_) {
      // Checking stop_ for each place keeps the destructor from waiting for a whole round of
      // reconnects, each of which can take 3 s.
      if (fd >= 0 || stop_) continue;
      fd = connectHolding(port_, prefix_);
      if (fd >= 0) ++opened_;
    }
  }
}

}  // namespace tw::test
