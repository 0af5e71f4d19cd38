// libFuzzer entry of the form file reader: read, write, read, write. Whatever the bytes, nothing
// crashes; when the first read gives a sound form, the two writes are equal.
#include <cstddef>
#include <cstdint>

#include "formreader.h"
#include "formwriter.h"

using namespace tw::form;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DesignerState state;
  const ReadResult first = ReadFormBytes(QByteArray(reinterpret_cast<const char*>(data), int(size)), state);
  const QString once = WriteFormCode(first.form);
  const ReadResult second = ReadFormCode(once, state);
  const QString twice = WriteFormCode(second.form);
  if (ValidateForm(first.form).isEmpty() && once != twice) __builtin_trap();
  return 0;
}
