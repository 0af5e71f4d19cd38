/*
 * Serves canned answers to tests from one background thread. The constructor binds and listens
 * before it starts serve, so url is usable as soon as the object exists. Tests call set and
 * requestedPaths from their own thread while serve looks up answers and records paths, and mutex_
 * guards both containers. Clients are handled one after another, so a slow one delays the next.
 */
#include "testsupport/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tw::test {

TestHttpServer::TestHttpServer() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // sin_port stays zero, which lets the system choose a free port; getsockname then tells which.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  ::listen(fd_, 16);
  thread_ = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer() { stop(); }

std::string TestHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::set(const std::string& path, Answer answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

std::vector<std::string> TestHttpServer::requestedPaths() {
  std::lock_guard lock(mutex_);
  return requested_;
}

void TestHttpServer::stop() {
  // The destructor calls this too, so a second call must do nothing. The thread is joined before
  // the socket closes because serve still polls fd_ until then.
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  ::close(fd_);
  fd_ = -1;
}

void TestHttpServer::serve() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    // The 50 ms timeout bounds how long an idle server takes to notice stop_.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::string request;
    char buffer[2048];
    // Only the header is awaited. After 2 s of silence or a closed connection, whatever has
    // arrived is still recorded and answered.
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd c{client, POLLIN, 0};
      if (::poll(&c, 1, 2000) <= 0) break;
      const ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, std::size_t(n));
    }
    const std::size_t first = request.find(' '), second = request.find(' ', first + 1);
    // In "GET /a HTTP/1.0" the spaces are at 3 and 6, so two characters from 4 give "/a".
    const std::string path = first == std::string::npos ? "" : request.substr(first + 1, second - first - 1);
    Answer answer{404, "", "not here"};
    {
      std::lock_guard lock(mutex_);
      requested_.push_back(path);
      if (auto it = answers_.find(path); it != answers_.end()) answer = it->second;
    }
    const std::string reply = "HTTP/1.0 " + std::to_string(answer.status) + " X\r\nContent-Length: " +
                              std::to_string(answer.body.size()) + "\r\n" + answer.headers + "\r\n" + answer.body;
    std::size_t done = 0;
    while (done < reply.size()) {
      // send may take only part of a large body, so the rest is offered again.
      const ssize_t n = ::send(client, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
      if (n <= 0) break;
      done += std::size_t(n);
    }
    ::close(client);
  }
}

}  // namespace tw::test
