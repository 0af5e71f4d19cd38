#include "entry.h"

int main(int argc, char** argv) { return tw::compiler::CompilerMain(argc, argv); }
