// The generated 100,000-line source of the editor benchmarks (modules, structures, procedures
// of 20 to 60 lines, calls, strings, issue comments, a long Import block), CR LF line ends.
#pragma once
#include <QByteArray>
#include <random>
#include <string>

namespace tw::bench {

// The same shape from another seed (7 gives Source100k).
inline QByteArray MakeSource100k(unsigned seed) {
  // The standard fixes the output of mt19937, and the remainders below use no library
  // distribution, so one seed gives the same text everywhere.
  std::mt19937 rng(seed);
  std::string s;
  int lines = 0;
  auto add = [&](const std::string& l) {
    s += l;
    s += "\r\n";
    ++lines;
  };
  add("Import \"libbench.a\"");
  for (int i = 0; i < 600; ++i) add("  ImportedFunction" + std::to_string(i) + ".l(a.l, b.s, *c)");
  add("EndImport");
  int proc = 0, module = 0;
  // A pass adds at most 76 lines: 12 for a module, 4 around the body and 60 in it. Starting from
  // 99,899 at the latest, it ends by 99,975, and the filler loop then reaches exactly 100,000.
  while (lines < 99900) {
    if (proc % 40 == 0) {
      add("DeclareModule Mod" + std::to_string(module));
      add("  Structure Point" + std::to_string(module));
      add("    x.l : y.l");
      add("    Array names.s(10)");
      add("  EndStructure");
      add("  Declare Area" + std::to_string(module) + "(*p.Point" + std::to_string(module) + ")");
      add("EndDeclareModule");
      add("Module Mod" + std::to_string(module));
      add("  Procedure Area" + std::to_string(module) + "(*p.Point" + std::to_string(module) + ")");
      add("    ProcedureReturn *p\\x * *p\\y");
      add("  EndProcedure");
      add("EndModule");
      ++module;
    }
    add("Procedure.l Work" + std::to_string(proc) + "(a.l, b.s = \"x\", List items.Point())");
    // The semicolon inside the string tests that a scanner does not start a comment there.
    add("  Protected i.l, total.q, name$ = \"caf\xC3\xA9 ; not a comment\"");
    // The remainder is 0 to 40, so a body has 20 to 60 lines.
    const int body = 20 + int(rng() % 41);
    for (int j = 0; j < body; ++j) {
      switch (rng() % 5) {
        // Calls go to the procedure itself or an earlier one: with proc = 3, Work0 to Work3.
        case 0: add("  t + Work" + std::to_string(rng() % (proc + 1)) + "(i, s$) ; TODO " + std::to_string(j)); break;
        case 1: add("  If a > #MAX And b <> \"\" : i + 1 : EndIf"); break;
        case 2: add("  ForEach l() : t + l()\\x : Next"); break;
        case 3: add("  Debug Str(t) + \"n\" ; FIXME"); break;
        default: add("  s$ = Left(s$, 3) + Mid(b, 2)"); break;
      }
    }
    add("  ProcedureReturn total");
    add("EndProcedure");
    ++proc;
  }
  while (lines < 100000) add("x = 1");
  // Without the last CR LF the text has 100,000 lines and no empty one after them.
  s.erase(s.size() - 2);
  return QByteArray::fromStdString(s);
}

inline const QByteArray& Source100k() {
  static const QByteArray text = MakeSource100k(7);
  return text;
}

}  // namespace tw::bench
