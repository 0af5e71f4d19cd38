// libFuzzer target of twmongoose's request handling: any bytes as a request head (request
// line, then header lines), its method, target and Host header answered over a scratch
// document root and installation. A file handed out must be a regular file inside a root,
// whatever the path's escapes, dot segments or symlinks.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "os/files.h"
#include "webserver/webserver.h"

using namespace tw::webserver;

namespace {

struct Scratch {
  Options options;
  Roots roots;
  Scratch() {
    std::string folder;
    if (!tw::os::makeTempFolder("tw-request-fuzz-", folder)) std::abort();
    tw::os::createFolderChain(folder + "/doc/sub");
    tw::os::createFolderChain(folder + "/home/libraries");
    for (const char* f : {"/doc/index.html", "/doc/sub/a b.js", "/home/libraries/x.js", "/secret.txt"})
      std::ofstream(folder + f) << "x";
    // Links out of the roots, and one that stays inside.
    (void)::symlink((folder + "/secret.txt").c_str(), (folder + "/doc/out.txt").c_str());
    (void)::symlink("/etc", (folder + "/doc/etc").c_str());
    (void)::symlink((folder + "/doc/index.html").c_str(), (folder + "/doc/in.html").c_str());
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real)) std::abort();
    roots.document = std::string(real) + "/doc";
    roots.tarnwick = std::string(real) + "/home";
    options.address = "127.0.0.1";
    options.port = 19080;
    options.allowedHosts = {"tarnwick.test"};
    root = real;
  }
  ~Scratch() { tw::os::deleteFolder(root); }
  std::string root;
};

std::string_view nextLine(std::string_view& rest) {
  std::size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool within(const std::string& file, const std::string& root) { return file.starts_with(root + "/"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view requestLine = nextLine(rest);
  const std::size_t space = requestLine.find(' ');
  const std::string method(requestLine.substr(0, space));
  std::string target;
  bool hasTarget = space != std::string_view::npos;
  if (hasTarget) {
    const std::string_view after = requestLine.substr(space + 1);
    target = std::string(after.substr(0, after.find(' ')));
  }
  std::string host;
  bool hasHost = false;
  while (!rest.empty()) {
    const std::string_view line = nextLine(rest);
    if (line.empty()) break;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon != 4) continue;
    std::string name(line.substr(0, 4));
    for (char& c : name) c = static_cast<char>(c | 0x20);
    if (name != "host" || hasHost) continue;
    std::string_view value = line.substr(5);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    host = std::string(value);
    hasHost = true;
  }
  // The library hands strings over up to their NUL.
  if (host.find('\0') != std::string::npos || target.find('\0') != std::string::npos) return 0;
  std::string file;
  const int status = answerRequest(method, hasHost ? host.c_str() : nullptr, hasTarget ? target.c_str() : nullptr,
                                   scratch.options, scratch.roots, file);
  switch (status) {
    case 200: {
      struct stat st {};
      if (!within(file, scratch.roots.document) && !within(file, scratch.roots.tarnwick)) std::abort();
      if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) std::abort();
      break;
    }
    case 400: case 403: case 404: case 405: break;
    default: std::abort();
  }
  return 0;
}
