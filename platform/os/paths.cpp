/*
 * Treats paths as plain text; the system is asked just for the current folder and the program's
 * own path, and to change folder. Joining a path and making it absolute both end in normalizePath,
 * which splits at the slashes and rebuilds the path from the parts that remain. The functions that
 * cut off a file name, folder or extension look for the last separator and return the text as
 * written, without normalising it.
 */
#include "os/paths.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace tw::os {

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

std::string normalizeSeparators(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::string normalizePath(std::string_view path) {
  std::string p = normalizeSeparators(path);
  if (p.empty()) return p;
  const bool absolute = p.front() == '/';
  const bool trailing = p.back() == '/';
  // The parts are views into `p`, so `p` must stay unchanged until `out` is built.
  std::vector<std::string_view> parts;
  std::string_view rest(p);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." removes the part before it unless that is a kept "..": "a/../../b" gives "../b".
      // Directly below the root it is dropped, so "/../b" gives "/b".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);  // a relative path may climb above its start
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  // Parts that cancel out still name the current folder: "a/.." gives "." and "a/../" gives "./".
  if (out.empty()) return trailing ? "./" : ".";
  if (trailing && out.back() != '/') out += '/';
  return out;
}

std::string combinePath(std::string_view folder, std::string_view name) {
  if (isAbsolutePath(name) || folder.empty()) return normalizePath(name);
  if (name.empty()) return normalizePath(folder);
  std::string joined = normalizeSeparators(folder);
  if (joined.back() != '/') joined += '/';
  joined += name;
  return normalizePath(joined);
}

static size_t lastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

std::string filePart(std::string_view path) {
  size_t at = lastSeparator(path);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string pathPart(std::string_view path) {
  size_t at = lastSeparator(path);
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

// Position of the extension's dot within `path`, or npos.
static size_t extensionDot(std::string_view path) {
  size_t sep = lastSeparator(path);
  // A folder's dot does not count, so "a.b/c" has no extension, but a leading dot does: ".rc" has
  // the extension "rc".
  size_t start = sep == std::string_view::npos ? 0 : sep + 1;
  size_t dot = path.rfind('.');
  return dot != std::string_view::npos && dot >= start ? dot : std::string_view::npos;
}

std::string extensionPart(std::string_view path) {
  size_t dot = extensionDot(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string withoutExtension(std::string_view path) {
  size_t dot = extensionDot(path);
  return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

bool isAbsolutePath(std::string_view path) { return !path.empty() && isPathSeparator(path.front()); }

std::string withoutTrailingSeparator(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && isPathSeparator(path[end - 1])) --end;
  // A path of separators alone shrinks to the root, not to an empty string.
  if (end == 0 && !path.empty()) return "/";
  return std::string(path.substr(0, end));
}

std::string withTrailingSeparator(std::string_view path) {
  if (path.empty()) return {};
  std::string out = withoutTrailingSeparator(path);
  if (out != "/") out += '/';
  return out;
}

std::string currentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool setCurrentDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

std::string absolutePath(std::string_view path) {
  if (isAbsolutePath(path)) return normalizePath(path);
  return combinePath(currentDirectory(), path.empty() ? std::string_view(".") : path);
}

std::string executablePath() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long target silently, so a completely filled buffer may hold a shortened
    // path and is read again at twice the size.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tw::os
