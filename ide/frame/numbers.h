// The IDE's fixed window and gadget numbers and the table of their names.
#pragma once
#include <QString>
#include <optional>
#include <span>

namespace tw::ide {

enum Number : int {
#define TW_NUMBER(value, identifier) identifier = value,
#include "numbers.def"
#undef TW_NUMBER
};

struct NamedNumber {
  const char* name;  // with the leading "#"
  int value;
};
// Every registered name in list order: 30 windows, then 727 gadgets.
std::span<const NamedNumber> namedNumbers();

// The process-wide name table that dialog descriptions resolve their ids through.
void RegisterConstantName(const QString& name, int value);
std::optional<int> ConstantNameValue(const QString& name);
// Enters every window and gadget name (start-up, before the command line is read).
void RegisterWindowAndGadgetNames();

}  // namespace tw::ide
