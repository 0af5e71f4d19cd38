/*
 * Serves files over HTTP, for GET and HEAD only, from two folders: the document root and, under
 * /tarnwick/, the installation. run reads the options, resolves both folders, starts the CivetWeb
 * library and then waits for a signal to end the process. A library thread takes each request
 * through handleRequest: the Host header first, then the method, then resolvePath, which turns the
 * raw path into a real file below a root, and sendFile, which answers with its bytes or a 304. The
 * threads share one Server, filled before the start and only read afterwards, so it needs no lock.
 */
#include "webserver/webserver.h"

#include <arpa/inet.h>
#include <civetweb.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace tw::webserver {
namespace {

// Changes ASCII letters only and does not depend on the locale; bytes of UTF-8 names pass through
// unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// False for an empty text, so that a missing port is refused. The callers also limit the length to
// five digits, which keeps atoi within the range of int.
bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// inet_pton takes the full form of four decimal parts only; short forms such as 127.1 are refused,
// as are names.
bool isDottedIpv4(const std::string& text) {
  in_addr unused{};
  return inet_pton(AF_INET, text.c_str(), &unused) == 1;
}

// The folder's path with its symlinks resolved, or nothing if it is missing or not a folder.
// resolvePath compares resolved file paths with this text as a prefix; a root left with a symlink
// in it would match none of its own files.
std::optional<std::string> realFolder(const std::string& path) {
  char buffer[PATH_MAX];
  if (!::realpath(path.c_str(), buffer)) return std::nullopt;
  struct stat st {};
  if (::stat(buffer, &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  std::string real = buffer;
  if (real.size() > 1 && real.back() == '/') real.pop_back();
  return real;
}

}  // namespace

bool parseListeningAddress(std::string_view text, std::string& address, int& port) {
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string host(text.substr(0, colon));
  std::string_view portText = text.substr(colon + 1);
  if (!isDottedIpv4(host) || !allDigits(portText) || portText.size() > 5) return false;
  int value = std::atoi(std::string(portText).c_str());
  if (value < 1 || value > 65535) return false;
  address = host;
  port = value;
  return true;
}

std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error) {
  Options options;
  bool haveAddress = false;
  bool haveDocumentRoot = false;
  bool haveTarnwickRoot = false;
  // Names and values come in pairs, so a name at an even index without a partner is an error,
  // whatever the name is. A repeated option replaces the earlier value, except -allowed_host,
  // which adds one more name. Whether the folders exist is left to run.
  for (size_t i = 0; i < arguments.size(); i += 2) {
    const std::string& name = arguments[i];
    if (i + 1 >= arguments.size()) {
      error = "option " + name + " needs a value";
      return std::nullopt;
    }
    const std::string& value = arguments[i + 1];
    if (name == "-listening_ports") {
      if (!parseListeningAddress(value, options.address, options.port)) {
        error = "listening address '" + value + "' is not address:port (a dotted IPv4 address)";
        return std::nullopt;
      }
      haveAddress = true;
    } else if (name == "-document_root") {
      options.documentRoot = value;
      haveDocumentRoot = true;
    } else if (name == "-tarnwick_root") {
      options.tarnwickRoot = value;
      haveTarnwickRoot = true;
    } else if (name == "-allowed_host") {
      // Kept in small letters, because hostAllowed lowers the request's name before it compares.
      options.allowedHosts.push_back(lower(value));
    } else {
      error = "unknown option '" + name + "'";
      return std::nullopt;
    }
  }
  if (!haveAddress || !haveDocumentRoot || !haveTarnwickRoot) {
    error = "usage: twmongoose -listening_ports <address:port> -document_root <folder> "
            "-tarnwick_root <folder> [-allowed_host <name>]...";
    return std::nullopt;
  }
  return options;
}

bool hostAllowed(std::string_view host, const Options& options) {
  std::string name = lower(host);
  int port = 80;
  size_t colon = name.rfind(':');
  if (colon != std::string::npos) {
    // A view into name, so the port has to be read before the name is cut at the colon.
    std::string_view portText = std::string_view(name).substr(colon + 1);
    if (!allDigits(portText) || portText.size() > 5) return false;
    port = std::atoi(std::string(portText).c_str());
    name.resize(colon);
  }
  if (name.empty() || port != options.port) return false;
  if (name == options.address || name == "localhost") return true;
  if (std::find(options.allowedHosts.begin(), options.allowedHosts.end(), name) != options.allowedHosts.end())
    return true;
  // Bound to every address, the server is named by any of them; a rebinding attack needs a
  // host name, never a numeric address.
  return options.address == "0.0.0.0" && isDottedIpv4(name);
}

std::string_view mimeType(std::string_view fileName) {
  static const struct {
    const char* extension;
    const char* type;
  } kTypes[] = {
      {"html", "text/html"},          {"htm", "text/html"},
      {"js", "text/javascript"},      {"mjs", "text/javascript"},
      {"css", "text/css"},            {"json", "application/json"},
      {"map", "application/json"},    {"txt", "text/plain"},
      {"xml", "application/xml"},     {"wasm", "application/wasm"},
      {"png", "image/png"},           {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},         {"gif", "image/gif"},
      {"webp", "image/webp"},         {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},        {"bmp", "image/bmp"},
      {"woff", "font/woff"},          {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},            {"otf", "font/otf"},
      {"eot", "application/vnd.ms-fontobject"},
      {"mp3", "audio/mpeg"},          {"ogg", "audio/ogg"},
      {"oga", "audio/ogg"},           {"opus", "audio/opus"},
      {"wav", "audio/wav"},           {"m4a", "audio/mp4"},
      {"aac", "audio/aac"},           {"flac", "audio/flac"},
      {"weba", "audio/webm"},         {"mid", "audio/midi"},
      {"midi", "audio/midi"},
  };
  // Only the last part of the path counts, so a dot in a folder's name is not taken for an
  // extension: "a.js/readme" has none.
  size_t slash = fileName.rfind('/');
  std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string_view::npos) {
    // What follows the last dot, in small letters: "style.CSS" gives "css". Extensions not in the
    // table, those of scripts among them, fall to the general binary type, and nosniff in the
    // answer tells the browser not to guess another.
    std::string extension = lower(base.substr(dot + 1));
    for (const auto& entry : kTypes)
      if (extension == entry.extension) return entry.type;
  }
  return "application/octet-stream";
}

// Decodes once, from left to right, and does not look at its own result again: "%252e" gives
// "%2e", not a dot. A "+" stays a plus, since this is a path and not a form.
std::optional<std::string> percentDecode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two more characters; "%2" at the end of the text is malformed.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hex(text[i + 1]);
    int low = hex(text[i + 2]);
    // An escaped NUL is refused too: the file calls take C strings, so "/page.html%00.txt" would
    // otherwise open page.html.
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Sets file only when the result is File. The checks on the text come before the disk is asked,
// and they work on the decoded path, because an encoded slash or dot counts like a plain one from
// there on.
Resolution resolvePath(std::string_view rawPath, const Roots& roots, std::string& file) {
  std::optional<std::string> decoded = percentDecode(rawPath);
  if (!decoded || decoded->empty() || (*decoded)[0] != '/') return Resolution::Forbidden;
  const std::string& path = *decoded;
  // Walks the parts between slashes. "/sub/..%2f..%2fx" arrives here as "/sub/../../x" and is
  // refused at its second part. A single dot is refused as well, while an empty part, from a
  // doubled slash, is let through.
  for (size_t start = 1; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view segment = std::string_view(path).substr(start, end - start);
    if (segment == "." || segment == "..") return Resolution::Forbidden;
    start = end + 1;
  }
  static constexpr std::string_view kAlias = "/tarnwick/";
  // The alias counts only with its closing slash; "/tarnwick" alone is looked up in the document
  // root.
  const std::string& root = path.starts_with(kAlias) ? roots.tarnwick : roots.document;
  // "//etc/passwd" leaves "/etc/passwd", which is then joined below the root and so cannot become
  // an absolute path.
  std::string rest = path.substr(path.starts_with(kAlias) ? kAlias.size() : 1);
  if (rest.empty() || rest.back() == '/') return Resolution::Forbidden;

  char buffer[PATH_MAX];
  // Resolves every symlink on the way. Only a missing file is reported as not found; other
  // failures, such as a folder that may not be read, count as forbidden.
  if (!::realpath((root + "/" + rest).c_str(), buffer))
    return errno == ENOENT || errno == ENOTDIR ? Resolution::NotFound : Resolution::Forbidden;
  std::string real = buffer;
  // The slash at the end keeps out a neighbour whose name merely starts like the root:
  // "/srv/root2/a" does not begin with "/srv/root/". A root of "/" already ends in it.
  std::string prefix = root == "/" ? root : root + "/";
  // Catches a symlink that leads out of the root, which the text of the request cannot show.
  if (!real.starts_with(prefix)) return Resolution::Forbidden;
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0) return Resolution::NotFound;
  // Folders end here, so none is listed or redirected; devices and pipes are refused as well.
  if (!S_ISREG(st.st_mode)) return Resolution::Forbidden;
  file = real;
  return Resolution::File;
}

namespace {

struct Server {
  Options options;
  Roots roots;
};

// The extra headers must be whole lines, each with its CRLF, since they go straight before the
// Connection line. The length is that of the body even when HEAD leaves the body out: for 403 it
// is 14, the newline included.
void sendPlain(mg_connection* conn, int status, const char* reason, bool withBody,
               const char* extraHeaders = "") {
  std::string body = std::to_string(status) + " " + reason + "\n";
  mg_printf(conn,
            "HTTP/1.1 %d %s\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: %zu\r\n"
            "Cache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\n%sConnection: close\r\n\r\n",
            status, reason, body.size(), extraHeaders);
  if (withBody) mg_write(conn, body.data(), body.size());
}

// The file's version as its validator: a page compiled again, or a file replaced, gets
// another one.
std::string entityTag(const struct stat& st) {
  char text[96];
  // Size, modification time in seconds and nanoseconds, and inode, in hexadecimal within quotes: a
  // file of 11 bytes has a tag that begins with "b-. The inode tells apart a file put in another's
  // place with the same size and time. At most 69 characters, so the buffer is large enough.
  std::snprintf(text, sizeof text, "\"%llx-%llx-%lx-%llx\"", static_cast<unsigned long long>(st.st_size),
                static_cast<unsigned long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec),
                static_cast<unsigned long long>(st.st_ino));
  return text;
}

// HTTP dates are in GMT with English names, so gmtime is used and the names rely on the default C
// locale.
std::string httpDate(time_t t) {
  struct tm parts {};
  ::gmtime_r(&t, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

// If-None-Match: "*" or a list of tags, weak ones ("W/") compared as strong.
bool tagMatches(const char* header, const std::string& tag) {
  // The caller makes sure the header is there; an empty one names no tag and gives false. The list
  // can be split at every comma, because the server's own tags contain none.
  std::string_view rest = header;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    std::string_view one = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    while (!one.empty() && (one.front() == ' ' || one.front() == '\t')) one.remove_prefix(1);
    while (!one.empty() && (one.back() == ' ' || one.back() == '\t')) one.remove_suffix(1);
    if (one.starts_with("W/")) one.remove_prefix(2);
    if (one == "*" || one == tag) return true;
  }
  return false;
}

int sendFile(mg_connection* conn, const std::string& path, bool withBody) {
  // resolvePath has already followed the symlinks, so O_NOFOLLOW refuses a file whose last part
  // has become a link since then. The size and the tag come from the open descriptor and so belong
  // to the file that is read, not to one that has replaced it under the same name.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    sendPlain(conn, 404, "Not Found", withBody);
    return 404;
  }
  // Every use asks again (no-cache); an unchanged file is answered without its bytes.
  const std::string tag = entityTag(st), modified = httpDate(st.st_mtim.tv_sec);
  if (const char* match = mg_get_header(conn, "If-None-Match"); match && tagMatches(match, tag)) {
    ::close(fd);
    mg_printf(conn,
              "HTTP/1.1 304 Not Modified\r\nETag: %s\r\nLast-Modified: %s\r\nCache-Control: no-cache\r\n"
              "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n",
              tag.c_str(), modified.c_str());
    return 304;
  }
  std::string type(mimeType(path));
  mg_printf(conn,
            "HTTP/1.1 200 OK\r\nContent-Type: %s\r\nContent-Length: %lld\r\nCache-Control: no-cache\r\n"
            "ETag: %s\r\nLast-Modified: %s\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n",
            type.c_str(), static_cast<long long>(st.st_size), tag.c_str(), modified.c_str());
  if (withBody) {
    // On the heap: the library's worker threads may have small stacks.
    std::vector<char> chunk(65536);
    for (;;) {
      // An interrupted read is tried again. The loop ends at the end of the file, at a read error,
      // or when the client has gone and mg_write fails; the header is out by then, so the status
      // can no longer change.
      ssize_t n = ::read(fd, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || mg_write(conn, chunk.data(), static_cast<size_t>(n)) <= 0) break;
    }
  }
  ::close(fd);
  return 200;
}

// The return value is the status for the library's log; one other than 0 also tells it that the
// request has been answered.
int handleRequest(mg_connection* conn, void* data) {
  const Server& server = *static_cast<const Server*>(data);
  const mg_request_info* info = mg_get_request_info(conn);
  bool head = std::strcmp(info->request_method, "HEAD") == 0;
  bool withBody = !head;
  // Checked before anything else, so a request under a foreign name learns neither which methods
  // are allowed nor which files exist.
  const char* host = mg_get_header(conn, "Host");
  if (!host || !hostAllowed(host, server.options)) {
    sendPlain(conn, 403, "Forbidden", withBody);
    return 403;
  }
  if (!head && std::strcmp(info->request_method, "GET") != 0) {
    // HEAD never gets here, so the body can always be sent.
    sendPlain(conn, 405, "Method Not Allowed", true, "Allow: GET, HEAD\r\n");
    return 405;
  }
  if (!info->local_uri_raw) {
    sendPlain(conn, 400, "Bad Request", withBody);
    return 400;
  }
  // The raw path: with decoding off, the library hands it over as the client sent it
  // (without the query), so that encoded dot segments are seen here.
  std::string_view raw = info->local_uri_raw;
  raw = raw.substr(0, raw.find('?'));
  std::string file;
  switch (resolvePath(raw, server.roots, file)) {
    case Resolution::File:
      return sendFile(conn, file, withBody);
    case Resolution::NotFound:
      sendPlain(conn, 404, "Not Found", withBody);
      return 404;
    case Resolution::Forbidden:
      break;
  }
  sendPlain(conn, 403, "Forbidden", withBody);
  return 403;
}

// The return value 1 tells the library that the message is dealt with and needs no log of its own.
int logMessage(const mg_connection*, const char* message) {
  std::fprintf(stderr, "twmongoose: %s\n", message);
  return 1;
}

// Why the address cannot be bound (the system's error number), or 0 when it can.
int bindError(const Options& options) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  // Without this option, old connections of an earlier server that the system still keeps in
  // TIME_WAIT could make the address look taken; a socket that is really listening still gives
  // EADDRINUSE.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(options.port));
  inet_pton(AF_INET, options.address.c_str(), &address.sin_addr);
  // The error number is kept before close, which may change errno.
  const int code = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  ::close(fd);
  return code;
}

// Every held connection is a socket: room for as many as the hard limit allows.
void raiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int run(const std::vector<std::string>& arguments) {
  // The server must not outlive the program that started it.
  pid_t parent = ::getppid();
  // The signals that end the server. They stay pending while blocked, so one that comes during the
  // start is not lost but ends the process as soon as sigwait is reached.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGTERM);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGHUP);
  // Blocked before any thread starts, so that every thread inherits the mask and the main
  // thread alone takes them with sigwait.
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The kernel signals only a parent's death that comes after prctl. If the parent died before
  // that, the process has a new parent by now and ends here.
  if (::getppid() != parent) return 1;

  std::string error;
  std::optional<Options> options = parseOptions(arguments, error);
  if (!options) {
    std::fprintf(stderr, "twmongoose: %s\n", error.c_str());
    return 2;
  }
  // The library gets a plain pointer to this local. It stays valid, because after a successful
  // start the function is never left: the process ends inside it.
  Server server;
  server.options = *options;
  std::optional<std::string> document = realFolder(options->documentRoot);
  std::optional<std::string> tarnwick = realFolder(options->tarnwickRoot);
  if (!document || !tarnwick) {
    // Names the first folder that fails, the document root before the installation.
    std::fprintf(stderr, "twmongoose: '%s' is not a folder\n",
                 (!document ? options->documentRoot : options->tarnwickRoot).c_str());
    return 2;
  }
  server.roots = {*document, *tarnwick};

  std::string listening = options->address + ":" + std::to_string(options->port);
  raiseOpenFileLimit();
  const std::string threads = std::to_string(kWorkerThreads);
  const std::string headerLimit = std::to_string(kRequestHeaderLimitMs);
  const std::string backlog = std::to_string(kListenBacklog);
  // No document root is given to the library: every request comes to our handler, so
  // nothing is listed, run as a script or written; the patterns are emptied all the same.
  // A connection holds a worker from its accept to its close: enough workers that held,
  // half-sent requests leave room for a real one, and a short limit for the request header
  // (a loopback client sends it at once), which also closes idle connections; no keep-alive.
  const char* config[] = {
      "listening_ports", listening.c_str(),
      "num_threads", threads.c_str(),
      "listen_backlog", backlog.c_str(),
      "enable_keep_alive", "no",
      "decode_url", "no",
      "enable_directory_listing", "no",
      "cgi_pattern", "",
      "ssi_pattern", "",
      "index_files", "",
      "access_control_allow_origin", "",
      "access_control_allow_methods", "",
      "access_control_allow_headers", "",
      "request_timeout_ms", headerLimit.c_str(),
      nullptr,
  };
  mg_callbacks callbacks{};
  callbacks.log_message = logMessage;
  mg_init_data init{};
  init.callbacks = &callbacks;
  init.user_data = &server;
  init.configuration_options = config;
  char errorText[256] = "";
  unsigned errorCode = 0;
  mg_error_data errorData{&errorCode, errorText, sizeof errorText};
  // Has to come before the library starts; 0 asks for no optional features such as TLS.
  mg_init_library(0);
  mg_context* context = mg_start2(&init, &errorData);
  if (!context) {
    // The library's text does not say why; the system does, asked again.
    const int why = bindError(*options);
    std::fprintf(stderr, "twmongoose: cannot listen on %s: %s\n", listening.c_str(),
                 why ? std::strerror(why) : errorText[0] ? errorText : "the server did not start");
    return why == EADDRINUSE ? kExitAddressInUse : 1;
  }
  // The handler for "/" takes every path. It is set before the banner is printed, so a program
  // that waits for the banner finds the server ready to answer.
  mg_set_request_handler(context, "/", handleRequest, &server);
  std::printf("Mongoose web server v.4.2 started on %s\n", listening.c_str());
  // Output to a pipe is held back in a buffer; without the flush the program that started the
  // server would wait for the banner in vain.
  std::fflush(stdout);

  int signal = 0;
  // sigwait gives an error number when it fails and 0 when it has taken one of the signals, so the
  // loop waits on until one has come.
  while (sigwait(&endSignals, &signal) != 0) {
  }
  // Nothing is written by the server, so nothing needs an orderly stop; ending at once
  // keeps a busy connection from holding the process.
  std::_Exit(0);
}

}  // namespace tw::webserver
