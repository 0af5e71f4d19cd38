// libFuzzer target of the options block readers: the first byte picks where the block is read
// from (the end of the source, "<file>.cfg" or the folder's "project.cfg", both written as
// scratch files in the working folder), the rest is its text. What was read, written back in
// the same place and read again, must give the same option lines.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "optionsblock.h"
#include "os/files.h"

using namespace tw::ide;

namespace {

const QString& sourcePath() {
  static const QString path = [] {
    char folder[4096];
    if (!::getcwd(folder, sizeof folder)) std::abort();
    return QString::fromUtf8(folder) + "/fuzz.tw";
  }();
  return path;
}

// Unsynced: a sync per input would bound the run by the disk.
void write(const QString& path, std::string_view bytes) {
  if (!tw::os::writeFileAtomic(path.toStdString(), bytes, nullptr, tw::os::Durability::Unsynced)) std::abort();
}

// Reads the block from `where` with `bytes` as that place's text; the option lines it yields.
QStringList readBack(int where, std::string_view bytes, SourceFile& record) {
  OptionsSettings settings;
  settings.SaveSettingsMode = where;
  record.FileName = where == 0 ? QString() : sourcePath();
  tw::os::deleteFile(CfgFilePath(sourcePath()).toStdString());
  tw::os::deleteFile(ProjectCfgFilePath(sourcePath()).toStdString());
  std::string_view buffer = bytes;
  if (where == 1) write(CfgFilePath(sourcePath()), bytes);
  if (where == 2) write(ProjectCfgFilePath(sourcePath()), bytes);
  if (where != 0) buffer = {};
  ReadState state;
  const size_t code = ReadSourceSettings(record, buffer, 0, settings, state);
  if (code > buffer.size()) std::abort();
  return BuildOptionLines(record, true, false, settings, EditorSnapshot{});
}

// One line each, control bytes as \xNN.
std::string shown(const QStringList& lines) {
  std::string out;
  for (const QString& line : lines) {
    for (const char c : line.toStdString()) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(static_cast<unsigned char>(c)));
      out += static_cast<unsigned char>(c) < 0x20 ? std::string(hex) : std::string(1, c);
    }
    out += '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int where = data[0] % 3;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  SourceFile first;
  const QStringList lines = readBack(where, bytes, first);
  std::string written;
  if (where == 0) written = "x = 1" + InSourceBlock(lines, 1);
  else if (where == 1) written = CfgFileText(lines);
  else written = ProjectCfgText(bytes, "fuzz.tw", lines);
  SourceFile second;
  const QStringList again = readBack(where, written, second);
  if (again != lines) {
    // Both readings, so that the fuzzer's report shows which line changed.
    std::fprintf(stderr, "read:\n%s\nread back:\n%s\n", shown(lines).c_str(), shown(again).c_str());
    std::abort();
  }
  return 0;
}
