// A tool for the tests: appends one JSON line with its arguments, working folder and QV_TOOL_
// variables to $TOOLPROBE_OUT; TOOLPROBE_APPEND appends that text and a line break to the
// file named by its first argument, TOOLPROBE_SLEEP_MS waits, TOOLPROBE_EXIT is its exit code.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace {

std::string Json(const char* text) {
  std::string out = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p == '"' || *p == '\\') {
      out += '\\';
      out += char(*p);
    } else if (*p < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", *p);
      out += buf;
    } else {
      out += char(*p);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  std::string line = "{\"args\":[";
  for (int i = 1; i < argc; ++i) line += (i > 1 ? "," : "") + Json(argv[i]);
  char cwd[4096] = {};
  line += "],\"cwd\":" + Json(getcwd(cwd, sizeof cwd) ? cwd : "") + ",\"env\":{";
  bool first = true;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "QV_TOOL_", 8) != 0) continue;
    const char* eq = std::strchr(*e, '=');
    line += (first ? "" : ",") + Json(std::string(static_cast<const char*>(*e), eq).c_str()) + ":" + Json(eq + 1);
    first = false;
  }
  line += "}}\n";
  if (const char* out = std::getenv("TOOLPROBE_OUT")) {
    if (FILE* f = std::fopen(out, "a")) {
      std::fputs(line.c_str(), f);
      std::fclose(f);
    }
  }
  if (const char* append = std::getenv("TOOLPROBE_APPEND"); append && argc > 1) {
    if (FILE* f = std::fopen(argv[1], "a")) {
      std::fprintf(f, "%s\n", append);
      std::fclose(f);
    }
  }
  if (const char* ms = std::getenv("TOOLPROBE_SLEEP_MS")) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
  const char* code = std::getenv("TOOLPROBE_EXIT");
  return code ? std::atoi(code) : 0;
}
