#include "state.h"

namespace tw::compiler {

CompilerState gState;

}  // namespace tw::compiler
