// A tiny HTTP/1.0 server on 127.0.0.1 for tests: canned answers by path, one request per
// connection, served from a thread of its own.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tw::test {

class TestHttpServer {
 public:
  struct Answer {
    int status = 200;
    std::string headers;  // extra header lines, each ending with "\r\n"
    std::string body;
  };
  TestHttpServer();  // listens on a free port at once
  ~TestHttpServer();
  int port() const { return port_; }
  std::string url(const std::string& path = "") const;
  void set(const std::string& path, Answer answer);
  void stop();  // closes the port: later requests are refused
  std::vector<std::string> requestedPaths();

 private:
  void serve();
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<std::string> requested_;
  std::thread thread_;
};

}  // namespace tw::test
