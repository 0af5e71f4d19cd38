// twmongoose: a static web server for the pages that the IDE runs. It serves the files of
// one document root at "/" and of the installation at "/tarnwick/", on one loopback (or
// given) address, and nothing else: no listings, no scripts run, no uploads.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::webserver {

struct Options {
  std::string address;  // dotted IPv4, as given
  int port = 0;
  std::string documentRoot;
  std::string tarnwickRoot;
  // Host names that requests may name besides the bound address and "localhost".
  std::vector<std::string> allowedHosts;
};

// The command line after the program name; nullopt with `error` set when it is not usable.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error);

// "a.b.c.d:port" with a dotted IPv4 address and a port of 1..65535.
bool parseListeningAddress(std::string_view text, std::string& address, int& port);

// Whether a request's Host header names this server (an empty header never does).
bool hostAllowed(std::string_view host, const Options& options);

// The MIME type for a file name, by its extension.
std::string_view mimeType(std::string_view fileName);

// Decodes %XX escapes; nullopt for a malformed escape or an escaped NUL.
std::optional<std::string> percentDecode(std::string_view text);

struct Roots {
  std::string document;  // real paths, without a trailing "/"
  std::string tarnwick;
};

enum class Resolution { File, NotFound, Forbidden };

// Maps the raw (still encoded) path of a request to a regular file below one of the roots,
// its real path in `file`. Dot segments, encoded or not, and paths that lead out of the
// roots through a symlink are forbidden; folders are forbidden (nothing is listed).
Resolution resolvePath(std::string_view rawPath, const Roots& roots, std::string& file);

// The exit code when another socket holds the address: the caller may try another port.
// Other failures to listen exit with 1, after a line "twmongoose: cannot listen on <address>:
// <the system's reason>" on standard error.
inline constexpr int kExitAddressInUse = 98;

// Connections are served by this many workers, each holding its connection to the end; a
// request header not complete within the limit (also a connection that sends nothing) is closed.
inline constexpr int kWorkerThreads = 1024;
inline constexpr int kRequestHeaderLimitMs = 2000;
inline constexpr int kListenBacklog = 4096;

// Runs the server until SIGTERM, SIGINT or SIGHUP, or until its parent ends; the exit code.
int run(const std::vector<std::string>& arguments);

}  // namespace tw::webserver
