// libFuzzer entry of the form file reader: read, write, read, write. Whatever the bytes, nothing
// crashes; when the first read gives a sound form, the two writes are equal.
#include <cstddef>
#include <cstdint>

#include "formreader.h"
#include "formwriter.h"

using namespace tw::form;

namespace {

// A file keeps the gadgets in tree order, while a read may leave them in another: the list
// order follows the current entry. The comparison starts from the order a file can hold.
void ToTreeOrder(FormRecord& f) {
  std::vector<FormGadget> ordered;
  for (const FormObjectEntry& e : RefreshFormObjectList(f))
    if (e.gadget >= 0 && e.item < 0) ordered.push_back(f.gadgets[e.gadget]);
  if (ordered.size() == f.gadgets.size()) f.gadgets = std::move(ordered);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DesignerState state;
  ReadResult first = ReadFormBytes(QByteArray(reinterpret_cast<const char*>(data), int(size)), state);
  static_cast<void>(WriteFormCode(first.form));  // the list order as read must write too
  ToTreeOrder(first.form);
  const QString once = WriteFormCode(first.form);
  const ReadResult second = ReadFormCode(once, state);
  const QString twice = WriteFormCode(second.form);
  if (ValidateForm(first.form).isEmpty() && once != twice) __builtin_trap();
  return 0;
}
