/*
 * Expands the list in numbers.def into a constant array and copies it into a hash, where a name
 * with its leading "#" finds its number at run time.
 */
#include "numbers.h"

#include <QHash>

namespace tw::ide {
namespace {

constexpr NamedNumber kNumbers[] = {
#define TW_NUMBER(value, identifier) {"#" #identifier, value},
#include "numbers.def"
#undef TW_NUMBER
};

// Built on first use, so a caller that runs during static initialisation finds it constructed.
QHash<QString, int>& constantNames() {
  static QHash<QString, int> table = [] {
    QHash<QString, int> t;
    t.reserve(1024);
    return t;
  }();
  return table;
}

}  // namespace

std::span<const NamedNumber> namedNumbers() { return kNumbers; }

// A name registered twice keeps the later value.
void RegisterConstantName(const QString& name, int value) { constantNames().insert(name, value); }

std::optional<int> ConstantNameValue(const QString& name) {
  auto it = constantNames().constFind(name);
  if (it == constantNames().constEnd()) return std::nullopt;
  return *it;
}

void RegisterWindowAndGadgetNames() {
  for (const auto& n : kNumbers) RegisterConstantName(QString::fromLatin1(n.name), n.value);
}

}  // namespace tw::ide
