/*
 * Runs a program in a forked child that sets its own limits before exec, so the test process keeps
 * its rights and file sizes. The parent collects the joined output through one pipe and then turns
 * the wait status into a ProcessResult.
 */
#include "testsupport/limited_run.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace tw::test {

os::ProcessResult runLimited(const std::string& program, const std::vector<std::string>& arguments,
                             Limits limits) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    // Groups go first and the user last: after setuid the process would no longer have the right
    // to change its groups.
    if (limits.asNobody && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(126);
    if (limits.fileSize != RLIM_INFINITY) {
      // An ignored signal stays ignored across exec, so the program sees the failed write instead
      // of being killed.
      const rlimit limit{limits.fileSize, limits.fileSize};
      ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  os::ProcessResult result;
  char buffer[256];
  // Read to the end before waitpid, or a child that fills the pipe would block forever. The end
  // comes only once every write end is closed, the parent's own included.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? os::ProcessStatus::Exited : os::ProcessStatus::Signaled;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace tw::test
