// The source the build benchmarks compile: comments, strings with separators in them and
// several statements on a line, as large programs hold them.
#pragma once
#include <string>

namespace tw::bench {

inline std::string GeneratedSource(int lines) {
  std::string text = "; generated\n";
  for (int i = 1; i < lines; ++i) {
    switch (i % 4) {
      case 0: text += "value" + std::to_string(i) + " = " + std::to_string(i) + " * 2 ; a comment\n"; break;
      case 1: text += "text$ = \"a; b: c\" + Str(" + std::to_string(i) + ")\n"; break;
      case 2: text += "If value > 3 : value - 1 : EndIf\n"; break;
      default: text += "total = total + value\n"; break;
    }
  }
  return text;
}

}  // namespace tw::bench
