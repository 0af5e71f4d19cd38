// libFuzzer entry for what start-up reads: the command line and the preference file.
#include "commandline.h"
#include "startprefs.h"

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

  // A file read, saved and read again saves the same bytes.
  tw::ide::PreferenceFile file;
  file.parse(bytes);
  tw::ide::FramePreferences prefs;
  tw::ide::ReadFramePreferences(file, prefs);
  tw::ide::WriteFramePreferences(prefs, file);
  const QByteArray once = file.serialize();
  tw::ide::PreferenceFile again;
  again.parse(once);
  if (again.serialize() != once) std::abort();
  return 0;
}
