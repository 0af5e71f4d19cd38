// Test-only dumps of the tools panel's tools: tooldump procedures FILE SORT [FILTER],
// highlight FILE LINE..., issues FILE... [--csv], variables KIND FILE..., ascii,
// palette FILE LANGUAGE, colorlayout WIDTH HEIGHT [alpha].
#include "tooldumps.h"

#include <iostream>

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const std::string out = tw::ide::DumpTool(args);
  std::cout << out;
  return out == "usage\n" || out.starts_with("cannot read") ? 2 : 0;
}
