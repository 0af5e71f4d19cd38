// Do-nothing bodies of the hooks in editorhooks.h; each goes when its module defines it.
#include "editorhooks.h"

namespace tw::ide {}  // namespace tw::ide
