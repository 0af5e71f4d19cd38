// The hand-over's frame reader and record decoders over arbitrary bytes.
#include "runonce.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tw::ide::RunOnceFrameReader reader;
  const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
  // In two pieces, so that a frame split anywhere is read too.
  reader.append(bytes.left(int(size / 2)));
  while (auto frame = reader.next()) tw::ide::DecodeOnceRecord(frame->payload);
  reader.append(bytes.mid(int(size / 2)));
  while (auto frame = reader.next()) {
    tw::ide::DecodeOnceRecord(frame->payload);
    tw::ide::DecodeLogRecord(frame->payload);
    tw::ide::DecodePid(frame->payload);
  }
  return 0;
}
