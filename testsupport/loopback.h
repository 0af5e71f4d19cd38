// Talking to servers that tests start on the loopback address.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tw::test {

// A port that was free a moment ago on 127.0.0.1.
int freeLoopbackPort();

struct HttpReply {
  int status = 0;                              // 0: no answer
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// Sends `request` to 127.0.0.1:port as it is and reads the answer to the close of the
// connection (at most 10 s of silence).
HttpReply loopbackRequest(int port, const std::string& request);

// Whether a process (not necessarily our child) has ended, or is a zombie, within 10 s.
bool processEnds(int pid);

// Raises this process's limit of open files as far as the hard limit allows (up to `wanted`);
// the limit now.
long raiseOpenFileLimit(long wanted);

// Connections to 127.0.0.1:port that each send `prefix` (such as a request header without its
// end) and then wait, as a local user who stalls a server would. A thread of its own opens
// them again as the server closes them, so that `count` are held all the time.
class HeldConnections {
 public:
  HeldConnections(int port, int count, std::string prefix);
  ~HeldConnections();
  HeldConnections(const HeldConnections&) = delete;
  HeldConnections& operator=(const HeldConnections&) = delete;
  int opened() const { return opened_; }  // connections made so far
  int closed() const { return closed_; }  // of them, closed by the server
  int held() const;                       // connected now

 private:
  void run();
  int port_, count_;
  std::string prefix_;
  std::vector<int> fds_;
  mutable std::mutex mutex_;
  std::atomic<int> opened_{0}, closed_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tw::test
