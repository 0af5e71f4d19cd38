// The preference-file reader and writer on any bytes: a file read and written back, then read
// and written again, gives the same bytes both times.
#include "preferencefile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace tw::ide;

namespace {

QByteArray rewritten(const QByteArray& bytes) {
  PreferenceFile read;
  read.parse(bytes);
  // Some lookups, so that kept and looked-up keys mix.
  read.setGroup("Global");
  read.readInt("Version", 0);
  read.value("Editor", "Width", "");
  PreferenceFile out;
  out.addComment(" head");
  out.addGroup("Global");
  out.writeInt("Version", 640);
  out.keepUnknownFrom(read);
  return out.serialize();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray once = rewritten(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (rewritten(once) != once) std::abort();
  return 0;
}
