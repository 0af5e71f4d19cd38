// The compiler lists' readers on arbitrary input: the first byte picks the reader (the listing
// file, or one of the four answers as lines), then the lookups run on what was read.
#include "compilerlists.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tw::ide;
  if (size == 0) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  CompilerListsModel m;
  const QStringList lines = QString::fromUtf8(bytes).split('\n');
  switch (data[0] % 5) {
    case 0: m.ReadApiFunctionListing(bytes); break;
    case 1: m.ReadFunctionList(lines); break;
    case 2: m.ReadConstantList(lines); break;
    case 3: m.ReadStructureList(lines); break;
    default: m.ReadInterfaceList(lines); break;
  }
  const QByteArray word = bytes.left(40) + "_";
  (void)m.FindApiFunction(word.constData(), int(word.size()));
  const QString text = QString::fromUtf8(bytes.left(40));
  (void)m.FindCompilerConstant("#" + text);
  (void)m.FindCompilerFunction(text.toUpper());
  (void)PrefixWalk(m.CompilerFunctionTree, text.left(2));
  (void)PrefixWalk(m.ConstantTree, "#" + text.left(1));
  return 0;
}
