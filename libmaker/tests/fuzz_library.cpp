// libFuzzer entry: library files and descriptors from the same input. Built with Clang only;
// run as `libmaker_fuzz_library -max_total_time=60 ../testdata/libmaker/small/expected`.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "libmaker/descriptor.h"
#include "libmaker/library_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tw::lib::LibraryFileView view;
  tw::lib::readLibraryFile(bytes, view);

  tw::lib::DescriptorConstants constants;
  constants.add("X");
  tw::lib::DescriptorResult parsed = tw::lib::parseDescriptor(bytes, "Fuzz", constants);
  if (parsed.errors.empty()) {
    // What the parser accepts, the writer must write and the reader read back.
    std::string file;
    if (tw::lib::buildLibraryFile(parsed.library, bytes, nullptr, file) &&
        tw::lib::readLibraryFile(file, view) != tw::lib::ReadStatus::Ok)
      __builtin_trap();
  }
  return 0;
}
