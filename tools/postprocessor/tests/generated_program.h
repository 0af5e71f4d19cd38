// JavaScript of the shape the compiler writes: globals, named top-level functions with
// indented bodies, then the async launch function. Shared by the tests and the benchmark.
#pragma once
#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tw::postprocessor::testing {

struct ProgramShape {
  int functions = 20;
  int levels = 4;            // calls go from one level to the next; the last level may await
  int linesPerFunction = 8;  // body lines besides the head and the closing brace
  unsigned seed = 1;
};

inline std::string generateProgram(const ProgramShape& shape) {
  std::mt19937 random(shape.seed);
  const int levels = std::max(1, shape.levels);
  const int functions = std::max(levels, shape.functions);
  auto name = [](int f) { return "f_proc" + std::to_string(f); };
  auto levelOf = [&](int f) { return f * levels / functions; };
  auto firstOf = [&](int level) { return (level * functions + levels - 1) / levels; };
  auto randomIn = [&](int level) {
    const int first = firstOf(level), end = level + 1 < levels ? firstOf(level + 1) : functions;
    return first + static_cast<int>(random() % (end - first));
  };

  // Declared in shuffled order, so that marks must travel up as well as down the file.
  std::vector<int> order(functions);
  for (int f = 0; f < functions; ++f) order[f] = f;
  std::shuffle(order.begin(), order.end(), random);

  std::string out =
      "//\nif (typeof tarn === 'undefined') { var tarn = {}; }\n"
      "tarn.windowTheme = \"default\";\ntarn.dpiAware = 0;\nvar v_total=0;\n";
  for (int f : order) {
    const int level = levelOf(f);
    const bool leaf = level + 1 == levels;
    out += (random() % 16 == 0 ? "async function " : "function ") + name(f) + "(v_a,v_b) {\n";
    out += "var v_x=0;\n";
    for (int line = 0; line < shape.linesPerFunction; ++line) {
      switch (random() % 8) {
        case 0:
          out += leaf && random() % 3 == 0 ? "  await tarn_Delay(v_a);\n" : "  v_x=v_x+1;\n";
          break;
        case 1:
          out += leaf ? "  tarn_Debug(v_x);\n"
                      : "  v_x=" + name(randomIn(level + 1)) + "(v_a,2)+" +
                            name(randomIn(level + 1)) + "(v_x,v_b);\n";
          break;
        case 2:
          out +=
              leaf ? "  if (v_x>10) {\n" : "  if (" + name(randomIn(level + 1)) + "(v_x,1)>10) {\n";
          out += "    v_total=v_total+tarn_Len(\"text\");\n  }\n";
          break;
        case 3:
          out += leaf ? "  v_b = v_b * 2;\n"
                      : "  tarn.debug.RestoreLine(" + name(randomIn(level + 1)) + "(v_b,v_x),5);\n";
          break;
        default:
          out += "  v_x=v_x+v_a*v_b;\n";
      }
    }
    out += "  return v_x;\n}\n";
  }
  out += "TarnLaunch = async function() {\n tarn_InitFunctions();\n";
  for (int call = 0; call < 3; ++call) out += "  v_total=" + name(randomIn(0)) + "(1,2);\n";
  out += "\n}\n\n\nfunction tarn_InitFunctions() {\n}\n\n\ntarn.nbLoadedModules++\n";
  return out;
}

}  // namespace tw::postprocessor::testing
