// Runs a program with limits that os::runProcess does not offer, its output and errors joined.
#pragma once
#include <sys/resource.h>

#include <string>
#include <vector>

#include "os/process.h"

namespace tw::test {

struct Limits {
  bool asNobody = false;            // drop to uid/gid 65534 when root
  rlim_t fileSize = RLIM_INFINITY;  // a larger write fails with EFBIG, as on a full disk
};

// Exit code 126: a limit could not be set; 127: the program could not start.
os::ProcessResult runLimited(const std::string& program, const std::vector<std::string>& arguments,
                             Limits limits);

}  // namespace tw::test
