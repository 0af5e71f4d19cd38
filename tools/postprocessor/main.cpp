// twpostprocessor --input <file> --output <file> [--verbose]
// The compiler runs it on every JavaScript file it writes and trusts the exit code alone.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "os/files.h"
#include "postprocessor.h"

namespace {

void printUsage(const char* program) {
  std::printf("Usage: %s --input <input_file> --output <output_file>\n", program);
  std::fputs(
      "\n"
      "Description:\n"
      "  Post-processes JavaScript code to add async/await keywords automatically.\n"
      "  Detects functions with 'await' calls and propagates async requirements\n"
      "  to all calling functions.\n"
      "\n"
      "Options:\n"
      "  --input   <file>    Input JavaScript file to process\n"
      "  --output  <file>    Output file for processed JavaScript\n"
      "  --verbose           Enable verbose diagnostic output\n"
      "  --help, -h          Show this help message\n",
      stdout);
}

// The input mapped rather than read: the page cache serves it as it is, with no copy and no
// pages of our own to fault in one by one. Anything but a regular file is read.
class InputText {
 public:
  ~InputText() {
    if (mapped_) ::munmap(mapped_, size_);
  }
  bool load(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular && st.st_size > 0) {
      void* at = ::mmap(nullptr, st.st_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (at != MAP_FAILED) {
        mapped_ = at;
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    ::close(fd);
    if (mapped_ || (regular && st.st_size == 0)) return true;
    return tw::os::readFile(path, read_);
  }
  std::string_view text() const {
    return mapped_ ? std::string_view(static_cast<const char*>(mapped_), size_) : std::string_view(read_);
  }

 private:
  void* mapped_ = nullptr;
  std::size_t size_ = 0;
  std::string read_;
};

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

int run(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "twpostprocessor";
  std::string input, output;
  bool haveInput = false, haveOutput = false, verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      printUsage(program);
      return 1;
    }
    if (arg == "--input" && i + 1 < argc) {
      input = argv[++i];
      haveInput = true;
    } else if (arg == "--output" && i + 1 < argc) {
      output = argv[++i];
      haveOutput = true;
    } else if (arg == "--verbose") {
      verbose = true;
    }
  }
  if (!haveInput || !haveOutput) {
    printUsage(program);
    return 1;
  }

  InputText inputText;
  if (!inputText.load(input)) return fail("Error: Cannot open input file '" + input + "'");
  const std::string_view source = inputText.text();

  std::string result;
  bool unchanged = false;
  const tw::postprocessor::LogSink toStdout = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  };
  if (tw::postprocessor::postProcess(source, result, unchanged, verbose ? &toStdout : nullptr) !=
      tw::postprocessor::Status::Ok)
    return fail("Error: Memory allocation failed");
  std::fflush(stdout);

  // A file rewritten in place with what it holds already needs no write.
  const auto inputFile = tw::os::fileIdentity(input);
  const bool inPlace = inputFile && inputFile == tw::os::fileIdentity(output);
  // Written beside the target and renamed over it: a failure leaves the old file whole. It is
  // made again from its input, so it is not synced.
  if (!(unchanged && inPlace) &&
      !tw::os::writeFileAtomic(output, unchanged ? source : std::string_view(result), nullptr,
                               tw::os::Durability::Unsynced))
    return fail("Error: Cannot create output file '" + output + "'");

  std::puts("JavaScript post-processing completed successfully.");
  if (verbose) {
    std::printf("Input: %s\n", input.c_str());
    std::printf("Output: %s\n", output.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return fail("Error: Memory allocation failed");
  }
}
