// A form as `name = value` lines, for tests and formtool: every field a form file keeps,
// gadget ids replaced by gadget names so two reads of one file compare equal.
#pragma once
#include "formmodel.h"

namespace tw::form {

QString DumpForm(const FormRecord& form);

}  // namespace tw::form
