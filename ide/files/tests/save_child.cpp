// A separate process that saves sources through the files core, for the tests that limit,
// de-privilege or kill the saving process.
//   save_child once <file> <mode> <bytes>   one save of a source of that size
//   save_child loop <file> <bytes>          saves two alternating texts until it is killed
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sourceio.h"

using namespace tw::ide;

static std::string text(size_t size, char fill) {
  std::string line = "Debug \"" + std::string(60, fill) + "\"\r\n";
  std::string out;
  while (out.size() + line.size() <= size) out += line;
  out.append(size - out.size(), fill);
  return out;
}

int main(int argc, char** argv) {
  if (argc < 4) return 64;
  const std::string command = argv[1];
  SourceFile source;
  source.FileName = QString::fromLocal8Bit(argv[2]);
  source.IsCode = 1;
  source.EnableDebugger = 1;
  source.ErrorLog = 1;
  OptionsSettings settings;
  SaveReport report;
  if (command == "once" && argc == 5) {
    settings.SaveSettingsMode = std::atoi(argv[3]);
    const std::string code = text(std::strtoul(argv[4], nullptr, 10), 'n');
    if (!SaveSourceToFile(source, source.FileName, code, "", settings, {}, report)) {
      std::printf("SaveError %s\n", report.error.toLocal8Bit().constData());
      return 1;
    }
    if (!report.sideFileError.isEmpty()) {
      std::printf("SaveConfigError %s\n", report.sideFileError.toLocal8Bit().constData());
      return 2;
    }
    std::printf("saved\n");
    return 0;
  }
  if (command == "loop") {
    settings.SaveSettingsMode = 3;
    const size_t size = std::strtoul(argv[3], nullptr, 10);
    const std::string a = text(size, 'a'), b = text(size, 'b');
    for (unsigned i = 0;; ++i) SaveSourceToFile(source, source.FileName, i % 2 ? b : a, "", settings, {}, report);
  }
  return 64;
}
