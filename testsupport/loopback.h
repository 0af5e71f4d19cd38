// Talking to servers that tests start on the loopback address.
#pragma once
#include <map>
#include <string>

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

}  // namespace tw::test
