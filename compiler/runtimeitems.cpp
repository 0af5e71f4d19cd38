/*
 * Compiles the Runtime statement and writes the registration calls it leads to. Constants and
 * procedures are only flagged in their own records, while a variable is turned into a finished
 * output line at once and kept in a list. FillRuntimeItemSections later walks the constant table
 * for flagged records and puts the variable lines after them, so it has to run once the Runtime
 * lines are compiled. The list outlives a compilation unless ResetRuntimeItems empties it.
 */
#include <string>
#include <vector>

#include "constants.h"
#include "declarations.h"
#include "expressions.h"
#include "messages.h"
#include "output.h"
#include "procedures.h"
#include "source.h"
#include "statements.h"
#include "symbols.h"
#include "types.h"
#include "variables.h"

namespace tw::compiler {

void StartRuntimeEnumeration(bool binary);

namespace {

std::vector<std::string> gVariableRegistrations;

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// One item of a Runtime line; the token is left on the operator after it.
void RuntimeItem(TokenState& t) {
  const char* p = SkipBlanks(t.pos);
  if (*p == '#') {
    t.pos = p + 1;
    ReadTokenBeforeWord(t);
    if (CompileErrorIsSet()) return;
    if (t.word.empty()) return SetCompileError(MsgSyntaxError);
    ConstantRecord* c = FindConstant(t.word.c_str());
    if (!c) return SetCompileErrorText(MsgRuntimeUndeclared, ("#" + t.word).c_str());
    c->flags |= ConstRuntime;
    return;
  }
  const bool pointer = *p == '*';
  t.pos = pointer ? p + 1 : p;
  // The name must touch the asterisk: "*p" passes, "* p" is a syntax error.
  if (!IsWordStart(static_cast<unsigned char>(*t.pos))) return SetCompileError(MsgSyntaxError);
  ReadTokenBeforeWord(t);
  if (CompileErrorIsSet()) return;
  const std::string name = t.word;
  // An opening parenthesis makes the item a procedure, written with empty parentheses. It must end
  // the statement: "a, p()" is accepted, "p(), a" is not.
  if (t.kind == '(') {
    ReadTokenBeforeWord(t);
    if (CompileErrorIsSet()) return;
    if (!t.word.empty() || t.kind != ')') return SetCompileError(MsgSyntaxError);
    ProcedureInfo* procedure = FindProcedure(name);
    if (!procedure) return SetCompileErrorText(MsgRuntimeUndeclared, (name + "()").c_str());
    procedure->secondFlags |= ProcRuntime;
    ++procedure->useCount;
    ReadTokenBeforeWord(t);
    if (!CompileErrorIsSet() && (!t.word.empty() || t.kind != kTokenEndOfStatement)) SetCompileError(MsgSyntaxError);
    return;
  }
  const VariableRecord* v = FindVariableInScope(name, pointer);
  const std::string shown = (pointer ? "*" : "") + name;
  if (!v) return SetCompileErrorText(MsgRuntimeUndeclared, shown.c_str());
  // A pointer to a structure is accepted, as the asterisk form skips this test.
  if (v->type == TypeStructure && !pointer) return SetCompileErrorText(MsgRuntimeStructured, shown.c_str());
  if (v->type == TypeFixedString) return SetCompileErrorText(MsgRuntimeFixedString, shown.c_str());
  // The asterisk stays part of the registered name. The script name is copied now, so a later
  // change to the record would not show.
  gVariableRegistrations.push_back("tarn_Runtime_AddVariable(\"" + JsStringText(shown) + "\", \"" +
                                   std::string(v->javaScriptName ? v->javaScriptName : "") + "\");\n");
}

}  // namespace

// The rest of a Runtime line after the keyword: Enumeration forms or a list of items.
void RuntimeItemsStatement() {
  TokenState& t = CurrentToken();
  const char* p = SkipBlanks(t.pos);
  const char* q = p;
  while (IsWordCharacter(static_cast<unsigned char>(*q))) ++q;
  // Looks ahead without moving the token, because the word may also be the first item.
  const std::string word(p, q);
  if (t.kind == kTokenWord && (NamesEqual(word.c_str(), "Enumeration") || NamesEqual(word.c_str(), "EnumerationBinary"))) {
    ReadTokenBeforeWord(t);
    if (CompileErrorIsSet()) return;
    // "Enumeration" has 11 letters, so only "EnumerationBinary" is longer.
    return StartRuntimeEnumeration(word.size() > 11);
  }
  if (t.kind != kTokenWord && t.kind != '#' && t.kind != '*') return SetCompileError(MsgSyntaxError);
  // The operator step has already taken this character; RuntimeItem needs to see it again.
  if (t.kind == '#' || t.kind == '*') --t.pos;
  for (;;) {
    RuntimeItem(t);
    if (CompileErrorIsSet() || t.kind != ',') return;
  }
}

void FillRuntimeItemSections(HeadSections& sections) {
  std::string out;
  SymbolTable* table = GlobalConstants();
  TableResetWalk(table);
  while (TableElement* e = TableNext(table)) {
    const auto* c = static_cast<ConstantRecord*>(e);
    if (!(c->flags & ConstRuntime)) continue;
    // Records hold the name without its mark: Max with value 5 gives
    // tarn_Runtime_AddInteger("#Max", 5).
    const std::string name = "\"#" + JsStringText(c->name) + "\", ";
    if (c->flags & ConstString) {
      out += "tarn_Runtime_AddString(" + name + "\"" + JsStringText(c->text ? c->text : "") + "\");\n";
    } else if (c->flags & ConstFloat) {
      out += "tarn_Runtime_AddDouble(" + name + FormatDouble(c->real) + ");\n";
    } else {
      out += "tarn_Runtime_AddInteger(" + name + std::to_string(c->integer) + ");\n";
    }
  }
  for (const std::string& line : gVariableRegistrations) out += line;
  sections.runtimeRegistrations += out;
}

void ResetRuntimeItems() { gVariableRegistrations.clear(); }

}  // namespace tw::compiler
