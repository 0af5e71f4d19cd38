/*
 * Starts other programs in three ways: run to the end with the output collected, kept as a child
 * to talk to line by line, or detached. The first two share spawnChild, whose caller then owns the
 * child's pid and our ends of its input and output, and must reap the one and close the others.
 * runProcess serves input, output, exit and deadline from one poll loop, while ChildProcess keeps
 * them as fields between calls. The detached start forks twice and learns only whether the start
 * failed.
 */
#include "os/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

#if defined(__SANITIZE_ADDRESS__)
#define TW_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_LEAK_CHECK 1
#endif
#endif
#ifdef TW_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#include "os/files.h"
#include "os/paths.h"
#include "os/system.h"

extern char** environ;

namespace tw::os {

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The child's environment: ours with the options' changes (removals win over settings).
std::vector<std::string> childEnvironment(const ProcessOptions& options) {
  // The map holds the values, `order` the place where a name first appeared. If our environment
  // has a name twice the first entry counts; among the settings the last one does.
  std::map<std::string, std::string> vars;
  std::vector<std::string> order;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry = *e;
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    std::string name(entry.substr(0, eq));
    if (vars.emplace(name, std::string(entry.substr(eq + 1))).second) order.push_back(name);
  }
  for (const auto& [name, value] : options.setEnvironment) {
    if (name.empty() || name.find('=') != std::string::npos) continue;  // not a variable name
    auto [it, added] = vars.insert_or_assign(name, value);
    if (added) order.push_back(name);
  }
  for (const auto& name : options.unsetEnvironment) vars.erase(name);
  std::vector<std::string> out;
  for (const auto& name : order) {
    auto it = vars.find(name);
    if (it != vars.end()) out.push_back(name + "=" + it->second);
  }
  return out;
}

// The argument and environment vectors a spawn or exec takes, owning their strings.
struct ChildVectors {
  // argv and envp point into args and env, so each list is complete before pointers are taken:
  // growth would move the strings. A copy of this struct would still point into the original.
  std::vector<std::string> args, env;
  std::vector<char*> argv, envp;
  ChildVectors(const std::string& program, const ProcessOptions& options) : env(childEnvironment(options)) {
    args.push_back(program);
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
};

std::string searchPathFor(const ProcessOptions& options) {
  if (!options.searchPath.empty()) return options.searchPath;
  for (const auto& name : options.unsetEnvironment) {
    if (name == "PATH") return {};
  }
  // Searched from the end because the last setting of a name also wins in childEnvironment.
  for (auto it = options.setEnvironment.rbegin(); it != options.setEnvironment.rend(); ++it) {
    if (it->first == "PATH") return it->second;
  }
  return getEnv("PATH").value_or("");
}

struct Spawned {
  int pid = -1;
  int inFd = -1;   // our end of the child's standard input (a socket: writes never raise SIGPIPE)
  int outFd = -1;  // our end of the merged standard output and error
};

// Starts the child; on failure returns false with `error` set and nothing left open.
bool spawnChild(const ProcessOptions& options, bool ownGroup, Spawned& spawned, std::string& error) {
  if (options.program.empty()) {
    error = "no program given";
    return false;
  }
  auto found = findProgram(options.program, searchPathFor(options));
  if (!found) {
    error = options.program.find('/') != std::string::npos
                ? options.program + ": not an executable file"
                : options.program + ": program not found on PATH";
    return false;
  }
  // A relative program path means the caller's folder, not the child's working folder.
  std::string program = absolutePath(*found);

  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  const bool pipes = !options.inheritOutput;
  // Close-on-exec keeps these ends out of programs that another thread starts meanwhile. The
  // shutdowns below make the socket one-way, from us to the child.
  if (pipes && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
    error = std::string("socketpair: ") + std::strerror(errno);
    return false;
  }
  if (pipes && ::pipe2(out, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  if (pipes) {
    ::shutdown(in[0], SHUT_WR);
    ::shutdown(in[1], SHUT_RD);
  }
  auto closeIfOpen = [](int fd) {
    if (fd >= 0) ::close(fd);
  };

  ChildVectors child(program, options);
  const auto& argv = child.argv;
  const auto& envp = child.envp;

  // The child performs these actions in the order added: first the standard descriptors, then the
  // closing of everything from 3 up, then the change of folder. The copies made by dup2 lack
  // close-on-exec, so they survive into the program.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipes) {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    switch (options.errorOutput) {
      case ErrorOutput::Merged: posix_spawn_file_actions_adddup2(&actions, out[1], 2); break;
      case ErrorOutput::Inherited: break;
      case ErrorOutput::Discarded: posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0); break;
    }
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigset_t all;
  // Blocked and ignored signals stay so across exec, so the child is given an empty mask and
  // default handling whatever this process has set.
  sigemptyset(&none);
  sigfillset(&all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  if (ownGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child has its own copies. If our copy of the output's write end stayed open, reading would
  // never meet the end of the output.
  closeIfOpen(in[0]);
  closeIfOpen(out[1]);
  if (rc != 0) {
    // The returned code does not say which step failed, so the working folder is named when it
    // turns out not to be a folder.
    error = (!options.workingDirectory.empty() && !isFolder(options.workingDirectory)
                 ? options.workingDirectory
                 : program) +
            ": " + std::strerror(rc);
    closeIfOpen(in[1]);
    closeIfOpen(out[0]);
    return false;
  }
  // drain needs this to stop at an empty pipe. The child's end is not affected and still blocks
  // when the pipe is full.
  if (pipes) ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
  spawned = {pid, in[1], out[0]};
  return true;
}

// Reads between two looks at the clock, so a fast writer cannot outrun the time limit.
constexpr size_t kDrainSlice = 1 << 20;
// More than a full pipe: everything an ended child can have left in it.
constexpr size_t kFinalDrainLimit = 4 << 20;

// A pid fd becomes readable when the process ends, so poll can wait for the exit. When the call
// fails this is -1 and the callers check at short intervals instead.
int openPidFd(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Reaps `pid`, waiting at most `timeoutMs` (< 0: forever). The raw wait status, or nullopt.
std::optional<int> reap(int pid, int timeoutMs) {
  int status = 0;
  if (timeoutMs < 0) {
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return std::nullopt;
    }
    return status;
  }
  // waitpid is asked before the clock, so a timeout of 0 still collects a child that has already
  // ended. nullopt stands for a passed deadline as well as for a failed waitpid.
  const std::int64_t deadline = monotonicMs() + timeoutMs;
  int pidfd = -1;
  for (;;) {
    int r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      closeFd(pidfd);
      return std::nullopt;
    }
    std::int64_t left = deadline - monotonicMs();
    if (left <= 0) {
      closeFd(pidfd);
      return std::nullopt;
    }
    if (pidfd < 0) pidfd = openPidFd(pid);
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left));
    } else {
      ::usleep(static_cast<useconds_t>(std::min<std::int64_t>(left, 10) * 1000));
    }
  }
  closeFd(pidfd);
  return status;
}

// `group` is for a child that leads its own group: the signal then also reaches the processes it
// started that stayed in the group.
void killChild(int pid, bool group) {
  if (group) ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
}

// Reads what is there without blocking, at most `limit` bytes; false at the end of the output.
bool drain(int fd, std::string& into, size_t limit = SIZE_MAX) {
  char buffer[65536];
  // The limit is tested between reads, so the last read can pass it by less than one buffer.
  // Stopping there returns true, since more may be waiting.
  for (size_t total = 0; total < limit;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      total += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
  return true;
}

}  // namespace

std::optional<std::string> findProgram(std::string_view name, std::string_view searchPath) {
  if (name.empty()) return std::nullopt;
  std::string n(name);
  if (n.find('/') != std::string::npos) {
    if (isExecutableFile(n)) return n;
    return std::nullopt;
  }
  std::string path = searchPath.empty() ? getEnv("PATH").value_or("") : std::string(searchPath);
  size_t start = 0;
  while (start <= path.size()) {
    size_t colon = path.find(':', start);
    // The last folder has no colon after it: in "/bin:/usr/bin" the second search yields 13, the
    // length, and `start` becomes 14, which ends the loop.
    if (colon == std::string::npos) colon = path.size();
    std::string folder = path.substr(start, colon - start);
    start = colon + 1;
    if (folder.empty() || folder[0] != '/') continue;  // never the current folder
    std::string candidate = withTrailingSeparator(folder) + n;
    if (isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

// Quotes may open and close inside an argument and keep its blanks. "" gives an empty argument,
// and a quote left open runs to the end of the line.
std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return out;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        // Backslashes are special only before a quote, where each pair gives one. Three and a
        // quote give a backslash and a literal quote; two and a quote give a backslash, and the
        // quote then opens or closes quoting. Elsewhere, as in C:\dir, they stay as written.
        size_t run = 0;
        while (i < line.size() && line[i] == '\\') ++run, ++i;
        if (i < line.size() && line[i] == '"') {
          arg.append(run / 2, '\\');
          if (run % 2) arg += '"', ++i;  // an escaped quote; otherwise the quote is seen next
        } else {
          arg.append(run, '\\');
        }
      } else if (line[i] == '"') {
        quoted = !quoted;
        ++i;
      } else {
        arg += line[i++];
      }
    }
    out.push_back(std::move(arg));
  }
}

bool startDetached(const ProcessOptions& options, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (options.program.empty()) return fail("no program given");
  auto found = findProgram(options.program, searchPathFor(options));
  if (!found) return fail(options.program + ": program not found on PATH");
  // Everything the children need is made before the fork: after it only calls that are safe
  // in a forked copy of a threaded process are made.
  std::string program = absolutePath(*found);
  ChildVectors child(program, options);
  const auto& argv = child.argv;
  const auto& envp = child.envp;
  const char* folder = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
  // Both ends close on exec, which makes silence the sign of success: a started program leaves the
  // pipe empty, while a failed chdir or execve sends its errno through it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  const pid_t middle = ::fork();
  if (middle < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return fail(std::string("fork: ") + std::strerror(errno));
  }
  if (middle == 0) {
    // The middle child ends at once, so the program is adopted by init and reaped there.
    if (::fork() == 0) {
      ::setsid();
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      ::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */);
      // The descriptors above 2 are marked to close at exec instead of being closed here, because
      // report[1] must still carry `code` after a failure.
      int code = 0;
      if (folder && ::chdir(folder) != 0) code = errno;
      if (!code) {
        ::execve(program.c_str(), argv.data(), envp.data());
        code = errno;
      }
      [[maybe_unused]] ssize_t n = ::write(report[1], &code, sizeof code);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int code = 0;
  ssize_t n;
  // Waits for an errno or for the last write end to close. With our own write end still open it
  // would not return after a successful start.
  while ((n = ::read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == sizeof code) return fail(program + ": " + std::strerror(code));
  return true;
}

ProcessResult runProcess(const ProcessOptions& options) {
  ProcessResult result;
  const bool limited = options.timeoutMs >= 0;
  const std::int64_t deadline = limited ? monotonicMs() + options.timeoutMs : 0;
  Spawned child;
  if (options.inheritOutput) {
    result.error = "runProcess reads the output: it cannot be inherited";
    return result;
  }
  // With a time limit the child gets its own group, so that a timeout can also kill what it
  // started. Otherwise it stays in ours and shares signals sent to that group.
  if (!spawnChild(options, limited, child, result.error)) {
    result.status = ProcessStatus::CannotStart;
    return result;
  }
  std::string_view input = options.input;
  // Without input the child meets the end of its standard input at once. With input our end is
  // made non-blocking, so that a child slow to read cannot hold up the loop.
  if (input.empty()) closeFd(child.inFd);
  else ::fcntl(child.inFd, F_SETFL, ::fcntl(child.inFd, F_GETFL) | O_NONBLOCK);
  int pidfd = openPidFd(child.pid);

  size_t lineStart = 0;  // where the next unreported line begins in the output
  size_t scanned = 0;    // a long line without LF is searched only once
  // Text "ab\ncd" reports "ab" and leaves lineStart at 3 and scanned at 5. When "e\n" follows, the
  // search resumes at 5, finds the LF at 6 and reports "cde". The view passed to onLine is good
  // only during the call, as later output may move the string.
  auto reportLines = [&] {
    if (!options.onLine) return;
    for (size_t lf; (lf = result.output.find('\n', scanned)) != std::string::npos; lineStart = scanned = lf + 1) {
      options.onLine(std::string_view(result.output).substr(lineStart, lf - lineStart));
    }
    scanned = result.output.size();
  };

  bool outputOpen = true;
  bool exited = false;
  bool timedOut = false;
  int status = 0;
  while (!exited) {
    // Rebuilt each turn without the descriptors that are done, since a pipe at its end would wake
    // poll every time. An index of -1 marks one left out.
    pollfd fds[3];
    int count = 0;
    int outAt = -1, inAt = -1, pidAt = -1;
    if (outputOpen) outAt = count, fds[count++] = {child.outFd, POLLIN, 0};
    if (child.inFd >= 0) inAt = count, fds[count++] = {child.inFd, POLLOUT, 0};
    if (pidfd >= 0) pidAt = count, fds[count++] = {pidfd, POLLIN, 0};
    int wait = -1;
    if (limited) {
      std::int64_t left = deadline - monotonicMs();
      if (left <= 0) {
        timedOut = true;
        break;
      }
      wait = static_cast<int>(left);
    }
    // Without a pid fd the exit is noticed by polling.
    if (pidfd < 0 && (wait < 0 || wait > 20)) wait = 20;
    int n = ::poll(fds, static_cast<nfds_t>(count), wait);
    if (n < 0 && errno != EINTR) break;
    if (outAt >= 0 && fds[outAt].revents) {
      outputOpen = drain(child.outFd, result.output, kDrainSlice);
      reportLines();
    }
    if (inAt >= 0 && fds[inAt].revents) {
      // Sends what the socket takes now and keeps the rest for a later turn. Closing gives the
      // child its end of input; a send error, as when the child closed its side, stops the input
      // but not the run.
      ssize_t w = ::send(child.inFd, input.data(), input.size(), MSG_NOSIGNAL);
      if (w > 0) input.remove_prefix(static_cast<size_t>(w));
      if (input.empty() || (w < 0 && errno != EAGAIN && errno != EINTR)) closeFd(child.inFd);
    }
    if (pidAt < 0 || fds[pidAt].revents) {
      int r = ::waitpid(child.pid, &status, WNOHANG);
      if (r == child.pid) exited = true;
      else if (r < 0 && errno != EINTR) break;
    }
  }
  closeFd(child.inFd);
  closeFd(pidfd);
  // A timeout implies a limit, so the child has its own group to kill. Output read so far stays in
  // the result; what is still in the pipe is not read.
  if (timedOut) {
    killChild(child.pid, true);
    reap(child.pid, -1);
    result.status = ProcessStatus::TimedOut;
  } else {
    if (!exited) {  // poll or waitpid failed: do not leave the child behind
      killChild(child.pid, limited);
      reap(child.pid, -1);
    }
    // Whatever the child wrote before it ended is in the pipe; a grandchild that keeps the
    // pipe open is not waited for.
    // (bounded: such a grandchild may go on writing).
    if (outputOpen) drain(child.outFd, result.output, kFinalDrainLimit);
    reportLines();
    if (!exited) {
      result.status = ProcessStatus::Signaled;
      result.exitCode = SIGKILL;
    } else if (WIFEXITED(status)) {
      result.status = ProcessStatus::Exited;
      result.exitCode = WEXITSTATUS(status);
    } else {
      result.status = ProcessStatus::Signaled;
      result.exitCode = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
  }
  closeFd(child.outFd);
  // lineStart stands just after the last LF, so this hands over the unfinished line, also after a
  // timeout.
  if (options.onLine && options.lineForFinalPartial && lineStart < result.output.size()) {
    options.onLine(std::string_view(result.output).substr(lineStart));
  }
  return result;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exitCode_) kill();
  closeInput();
  if (outFd_ >= 0) ::close(outFd_);
}

bool ChildProcess::start(const ProcessOptions& options, std::string* error) {
  // A child that has ended still counts as running until wait, running or kill has collected its
  // exit code.
  if (pid_ > 0 && !exitCode_) {
    if (error) *error = "a child is already running";
    return false;
  }
  closeInput();
  if (outFd_ >= 0) ::close(outFd_);
  outFd_ = -1;
  pid_ = -1;
  Spawned child;
  std::string reason;
  if (!spawnChild(options, true, child, reason)) {
    if (error) *error = reason;
    return false;
  }
  pid_ = child.pid;
  inFd_ = child.inFd;
  outFd_ = child.outFd;
  outputEnded_ = outFd_ < 0;
  exitCode_.reset();
  pending_.clear();
  return true;
}

// Blocks while the socket is full and the child does not read. After a false, part of the data may
// already have been sent.
bool ChildProcess::write(std::string_view data) {
  if (inFd_ < 0) return false;
  while (!data.empty()) {
    ssize_t n = ::send(inFd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void ChildProcess::closeInput() {
  if (inFd_ >= 0) ::close(inFd_);
  inFd_ = -1;
}

// Takes lines from pending_ and reads the pipe only when no full line is there. On a timeout an
// unfinished line stays in pending_ for the next call. false covers timeout, poll error and end of
// output; of these only the end sets outputEnded_ here.
bool ChildProcess::readLine(std::string& line, int timeoutMs) {
  const std::int64_t deadline = timeoutMs < 0 ? 0 : monotonicMs() + timeoutMs;
  for (;;) {
    size_t lf = pending_.find('\n');
    if (lf != std::string::npos) {
      line.assign(pending_, 0, lf);
      pending_.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (outFd_ < 0) {
      outputEnded_ = true;
      if (pending_.empty()) return false;
      line = std::move(pending_);  // a last line without LF
      pending_.clear();
      return true;
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      std::int64_t left = deadline - monotonicMs();
      if (left < 0) return false;
      wait = static_cast<int>(left);
    }
    pollfd p{outFd_, POLLIN, 0};
    int n = ::poll(&p, 1, wait);
    if (n < 0 && errno != EINTR) return false;
    // The end of the pipe does not end the call: the next turns still give out whole lines, then a
    // rest without LF.
    if (n > 0 && !drain(outFd_, pending_)) {
      ::close(outFd_);
      outFd_ = -1;
    } else if (n == 0 && timeoutMs >= 0) {
      return false;
    }
  }
}

// Also true once the output has ended, because readLine then returns without waiting. Text read
// here goes into pending_ for readLine.
bool ChildProcess::lineReady() {
  if (pending_.find('\n') != std::string::npos || outFd_ < 0) return true;
  pollfd p{outFd_, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  if (!drain(outFd_, pending_)) {
    ::close(outFd_);
    outFd_ = -1;
    return true;
  }
  return pending_.find('\n') != std::string::npos;
}

// A child can be reaped only once, so its code is kept for later calls. One ended by signal 9
// gives 128 + 9 = 137.
std::optional<int> ChildProcess::wait(int timeoutMs) {
  if (exitCode_) return exitCode_;
  if (pid_ <= 0) return std::nullopt;
  auto status = reap(pid_, timeoutMs);
  if (!status) return std::nullopt;
  exitCode_ = WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
  return exitCode_;
}

// Once the child is reaped its pid may pass to another process, so nothing is signalled after the
// exit code is known.
void ChildProcess::kill() {
  if (pid_ <= 0 || exitCode_) return;
  killChild(pid_, true);
  wait(-1);
}

bool ChildProcess::running() {
  if (pid_ <= 0 || exitCode_) return false;
  return !wait(0);
}

std::optional<std::string> getEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

void setEnv(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void unsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

// Works on one snapshot of /proc, so processes started later are missed. The kernel keeps only 15
// bytes of a program's command name there, so a longer `name` finds no ordinary program.
void killDescendants(std::string_view name) {
  struct Entry {
    int pid, parent;
    std::string command;
  };
  std::vector<Entry> all;
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* d = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(d->d_name, &end, 10);
      if (pid <= 0 || *end) continue;
      std::string stat;
      if (!readFile("/proc/" + std::string(d->d_name) + "/stat", stat)) continue;
      // "pid (command) state ppid ...": the command may itself hold blanks and brackets.
      const auto open = stat.find('('), close = stat.rfind(')');
      // In "12 (a b) S 7" the last ")" is at 7, so the parent's pid begins at 7 + 4 = 11 and the
      // command is "a b".
      if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size()) continue;
      all.push_back({int(pid), std::atoi(stat.c_str() + close + 4), stat.substr(open + 1, close - open - 1)});
    }
    ::closedir(proc);
  }
  // The list grows while it is walked, hence the index: each pass adds one process's children, so
  // grandchildren follow. Entry 0 is this process, which the search from begin() + 1 keeps from
  // being killed.
  std::vector<int> below{int(::getpid())};
  for (std::size_t i = 0; i < below.size(); ++i)
    for (const Entry& e : all)
      if (e.parent == below[i]) below.push_back(e.pid);
  for (const Entry& e : all)
    if (e.command == name && std::find(below.begin() + 1, below.end(), e.pid) != below.end()) {
      ::kill(e.pid, SIGKILL);
      if (e.parent == ::getpid()) ::waitpid(e.pid, nullptr, 0);
    }
}

void endProcess(int code) {
  // _Exit runs no exit handlers or static destructors and may leave buffered output unwritten, so
  // the streams are flushed first.
  std::fflush(nullptr);
#ifdef TW_LEAK_CHECK
  // The exit code the leak checker itself would give.
  if (__lsan_do_recoverable_leak_check() != 0 && code == 0) code = 23;
#endif
  std::_Exit(code);
}

}  // namespace tw::os
