// libFuzzer entry for what start-up reads: the command line (the preference file has a fuzzer
// of its own).
#include "commandline.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  // NUL bytes separate the arguments.
  QStringList arguments;
  for (const QByteArray& part : bytes.split('\0')) arguments << QString::fromUtf8(part);
  tw::ide::CommandLineContext context{"/nonexistent/fuzz", "/opt/tw/", [] { return QString("/cfg/"); }, true};
  tw::ide::ParseCommandLine(arguments, context);
  return 0;
}
