// Test-only driver of the expression compiler.
//
//   expression_dump <cases file>       one case a line: "<form> | <source>"; prints each case
//                                      followed by " => " and its result
//   expression_dump --program <file> [<library.js> ...]
//                                      compiles every line as an assignment or constant
//                                      definition into a whole JavaScript program, with the
//                                      libraries' code in its head, that ends by printing
//                                      each variable as name=value; writes it to standard output
//
// Forms: expr (integer), cond (a condition), float, double, quad (the target's numeric
// mode), const (untyped, literals kept), stmt (assignment lines; ':' separates statements).
// Results: "<JavaScript> [<kind> <flags>]", the lines written for stmt, or "error <n>: <text>".
#include <cstdio>
#include <string>
#include <vector>

#include "constants.h"
#include "expressions.h"
#include "lexer.h"
#include "memory.h"
#include "messages.h"
#include "output.h"
#include "source.h"
#include "variables.h"

namespace tc = tw::compiler;

namespace {

// Every case runs in the same process, so whatever one leaves behind has to go before the next: a
// constant defined by an earlier case would still resolve, and an error left set would be reported
// as the result of a case that compiles.
void FreshCompilation() {
  tc::gState.error = tc::ErrorState{};
  tc::RecreateCompilationHeap();
  tc::ResetCompilePool();
  tc::ResetOutputBuffers();
  tc::ResetExpressionCompiler();
  tc::CurrentToken() = tc::TokenState{};
}

// Builds the bracketed part of a result. The kind comes first and the flags follow in a fixed
// order, such as "computed double boolean", so the printed text can be compared literally. A
// string is the one kind split in two, depending on whether it is still a literal.
std::string KindText(const tc::ExpressionType& e) {
  std::string s;
  switch (e.kind) {
    case tc::KindVariable: s = "variable"; break;
    case tc::KindConstant: s = "constant"; break;
    case tc::KindComputed: s = "computed"; break;
    case tc::KindString: s = e.IsLiteral() ? "literal" : "string"; break;
    default: s = "none"; break;
  }
  if (e.IsDouble()) s += " double";
  else if (e.IsFloat()) s += " float";
  if (e.flags & tc::Flag64) s += " 64";
  if (e.flags & tc::FlagBoolean) s += " boolean";
  if (e.flags & tc::FlagLogical) s += " logical";
  if (e.flags & tc::FlagAddress) s += " address";
  return s;
}

std::string ErrorText() {
  return "error " + std::to_string(tc::gState.error.number) + ": " + tc::gState.error.message;
}

// Compiles the statements of one line; the JavaScript lines they wrote are in the main buffer.
void CompileStatements(const char* line) {
  // This is the shared token state, not a copy: CompileAssignmentStatement moves it on, and the
  // loop condition below reads where it stopped. The text behind line must stay alive until the
  // loop ends.
  tc::TokenState& t = tc::CurrentToken();
  t.Begin(line);
  // The body runs once even for an empty line. Another round needs a separator with text behind
  // it, so a ':' that is the last character of the line does not start an empty statement.
  do {
    tc::CompileAssignmentStatement();
  } while (!tc::CompileErrorIsSet() && t.kind == tc::kTokenEndOfStatement && t.separator && *t.pos);
}

std::string RunCase(const std::string& form, const std::string& source) {
  FreshCompilation();
  std::string& main = tc::CurrentOutput().text;
  // The statements append to this buffer, so clearing it makes the stmt result hold this case's
  // lines alone.
  main.clear();
  if (form == "stmt") {
    CompileStatements(source.c_str());
    if (tc::CompileErrorIsSet()) return ErrorText();
    std::string lines = main;
    while (!lines.empty() && lines.back() == '\n') lines.pop_back();
    // A result has to fit on the case's own line. With the final newline already dropped,
    // "v_a=1;\nv_b=2;\n" becomes "v_a=1; v_b=2;".
    for (char& c : lines)
      if (c == '\n') c = ' ';
    return lines;
  }
  std::uint32_t flags = tc::ExprStatementStart | tc::ExprResetSlots | tc::ExprWholeLine;
  std::int32_t mode = tc::ModeInteger32;
  // The form alters the defaults set above: cond adds a flag and stays in integer mode, the
  // numeric forms change the mode, and const does both. An unknown form returns before anything is
  // compiled, and its message is printed as the result of the case.
  if (form == "cond") flags |= tc::ExprCondition;
  else if (form == "float") mode = tc::ModeFloat;
  else if (form == "double") mode = tc::ModeDouble;
  else if (form == "quad") mode = tc::ModeInteger64;
  else if (form == "const") mode = tc::ModeUntyped, flags |= tc::ExprKeepLiteral;
  else if (form != "expr") return "unknown form";
  tc::CurrentToken().Begin(source.c_str());
  tc::CompileExpression(flags, mode);
  if (tc::CompileErrorIsSet()) return ErrorText();
  const tc::ExpressionType& e = tc::Expression();
  // A literal is held in e.literal instead of e.text. The quotes are added for display and its
  // characters are printed unescaped.
  std::string text = e.IsLiteral() ? "\"" + e.literal + "\"" : e.text;
  return text + " [" + KindText(e) + "]";
}

int RunCases(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, f)) {
    std::string line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // The first " | " divides form from source, so the source may hold the same characters: "expr
    // | a | b" gives the form "expr" and the source "a | b".
    std::size_t bar = line.find(" | ");
    // Blank lines, ';' comments and lines without a separator are echoed unchanged, which keeps
    // the output lined up with the cases file.
    if (line.empty() || line[0] == ';' || bar == std::string::npos) {
      std::printf("%s\n", line.c_str());
      continue;
    }
    std::string form = line.substr(0, bar);
    std::string source = line.substr(bar + 3);
    std::printf("%s => %s\n", line.c_str(), RunCase(form, source).c_str());
  }
  std::fclose(f);
  // Compile errors are results here, so they do not affect the exit code; an unreadable file does.
  return 0;
}

int RunProgram(const char* path, const std::vector<std::string>& libraries) {
  std::string text;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  FreshCompilation();
  tc::WriteLaunchHead(false);
  std::vector<std::string> lines;
  std::size_t start = 0;
  int lineNumber = 0;
  // A last line without a newline ends at text.size(), and start then lies beyond the text, which
  // ends the loop.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so that the number in an error message
    // is that of the line in the file.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';') continue;
    CompileStatements(line.c_str());
    if (tc::CompileErrorIsSet()) {
      std::fprintf(stderr, "line %d: %s\n", lineNumber, ErrorText().c_str());
      return 1;
    }
  }
  // The check hook: every variable of the program, in declaration order.
  std::string globals = tc::GlobalVariableDeclarations();
  // Takes the name between "var " and '=': "var v_count=0;" yields v_count and writes a line that
  // prints "v_count=" and its value. Each declaration must therefore have an initial value. Lists,
  // declared as "var t_MyList;", would not fit, but this mode declares none.
  for (std::size_t at = 0; (at = globals.find("var ", at)) != std::string::npos;) {
    std::size_t equals = globals.find('=', at);
    std::string name = globals.substr(at + 4, equals - at - 4);
    tc::AppendOutputLine("tarn.debug.Print(\"" + name + "=\"+" + name + ");");
    at = equals;
  }
  // The linker's library list stays empty, because the libraries named on the command line are
  // added as plain text below. Both vectors must outlive in, which holds pointers to them.
  std::vector<tc::JsLibrary> none;
  std::vector<int> order;
  tc::WriteInitFunctions(none, order);
  // WriteJavaScriptHead writes to the current buffer, so the head is made current around it and
  // popped before the file text is put together.
  tc::PushOutputBuffer(tc::Output().head);
  tc::JavaScriptHeadInput in;
  in.libraries = &none;
  in.order = &order;
  // Read only now, when all statements are compiled and every string they use has its number in
  // the pool.
  in.sections.globals = tc::StringPoolDeclarations() + globals;
  for (const std::string& library : libraries) {
    std::FILE* lib = std::fopen(library.c_str(), "rb");
    if (!lib) {
      std::fprintf(stderr, "cannot read %s\n", library.c_str());
      return 1;
    }
    while ((n = std::fread(buffer, 1, sizeof buffer, lib)) > 0) in.sections.globals.append(buffer, n);
    std::fclose(lib);
  }
  tc::WriteJavaScriptHead(in);
  tc::PopOutputBuffer();
  std::string js = tc::JavaScriptFileText(false, false, false);
  // Standard output carries nothing but the program, so it can be saved and run as it is; messages
  // go to stderr.
  std::fwrite(js.data(), 1, js.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The pools and buffers are set up once for either mode, ahead of FreshCompilation, which only
  // resets them.
  tc::InitMemoryPools();
  tc::InitOutputBuffers();
  // With no libraries argc is 3, both pointers are equal and the vector is empty.
  if (argc >= 3 && std::string(argv[1]) == "--program") {
    return RunProgram(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  }
  if (argc == 2) return RunCases(argv[1]);
  std::fprintf(stderr, "usage: expression_dump <cases> | --program <source>\n");
  return 2;
}
