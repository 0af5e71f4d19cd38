// The statement parser's entry points into the expression compiler, and the built-in
// constants handed to the constants table.
#include "compilerconstants.h"
#include "constants.h"
#include "emit.h"
#include "expressions.h"
#include "messages.h"
#include "source.h"
#include "statement_expressions.h"
#include "variables.h"

namespace tw::compiler {

namespace {

// Every field is set, in place, so that the texts keep their buffers.
void ToStatementValue(const ExpressionType& e, StatementValue& v) {
  // The cast carries the bare number across, so both enumerations must give the same kinds the
  // same values.
  v.kind = static_cast<StatementValue::Kind>(e.kind);
  v.text = e.text;
  v.literal = e.IsLiteral();
  v.nullString = (e.flags & FlagNullString) != 0;
  // Only a literal's value is read.
  if (v.literal) v.literalText = e.literal;
  else v.literalText.clear();
  v.comparison = (e.flags & FlagBoolean) != 0;
  v.logical = (e.flags & FlagLogical) != 0;
  v.isDouble = e.IsDouble();
  // A double carries the float flag too, so the second test keeps isDouble and isFloat from both
  // being true.
  v.isFloat = e.IsFloat() && !e.IsDouble();
  v.is64 = (e.flags & Flag64) != 0;
  v.structured = (e.flags & FlagStructured) != 0 && !e.pointerMark;
  // List and map elements, structured values and literals are left out even when a variable is
  // recorded, which leaves a variable used on its own.
  v.plainVariable = e.variable != nullptr && (e.kind == KindVariable || e.kind == KindString) &&
                    (e.flags & (FlagListElement | FlagMapElement | FlagStructured)) == 0 && !e.IsLiteral();
  v.size = e.size;
  v.integer = e.integer;
  v.real = e.real;
}

bool Compile(std::uint32_t flags, std::int32_t mode, StatementValue& out) {
  const int ok = CompileExpression(flags, mode);
  // The result is copied on failure too, so out holds whatever had been reached by then and counts
  // only when the return value is true.
  ToStatementValue(Expression(), out);
  return ok != 0 && !CompileErrorIsSet();
}

// The caller learns what was assigned (For checks its counter) from the assignment itself.
bool CompileStatementLine(StatementValue& out, bool& written) {
  TokenState& t = CurrentToken();
  ExpressionState& x = Expr();
  while (IsBlank(*t.pos)) ++t.pos;
  // Noted before the assignment is compiled, because that moves the token past the '#'. A constant
  // leaves no target to report, so out is then emptied.
  const bool constant = *t.pos == '#';
  CompileAssignmentStatement();
  if (CompileErrorIsSet()) return false;
  written = x.statementDone;
  if (!written) ToStatementValue(x.result, out);
  else if (constant) out = StatementValue{};
  else ToStatementValue(x.target, out);
  return true;
}

// Calls must come in pairs that cancel out, since the depth is a running sum.
void RaiseScanDepth(int delta) { Expr().scanDepth += delta; }
bool Scanning() { return ScanMode(); }
std::string PoolName(const std::string& literal) { return LiteralPoolText(literal, false); }
// Just the text is copied again: the kind and flags already in v stay as they were.
void ResetLimit(StatementValue& v) {
  ResetFloatForLimit();
  v.text = Expression().text;
}
void SetDebugMark(bool on) { Expr().inDebug = on; }
void SetExplicit(bool on) { Scope().explicitMode = on; }

void SetConstantInteger(const char* name, std::int64_t value) {
  // Folding reads the integer or the real depending on the mode, so both are set. An unknown name
  // changes nothing.
  if (ConstantRecord* c = FindConstant(name)) {
    c->integer = value;
    c->real = static_cast<double>(value);
  }
}

void DefineBuiltin(const BuiltinConstant& b) {
  ConstantValue v;
  switch (b.kind) {
    case BuiltinConstant::Integer: v.kind = ConstantValue::Integer; v.integer = b.integer; break;
    case BuiltinConstant::Float: v.kind = ConstantValue::Float; v.real = b.real; break;
    case BuiltinConstant::String: v.kind = ConstantValue::String; v.text = b.text; break;
  }
  if (ConstantRecord* c = DefineConstant(b.name.c_str(), v)) c->flags |= ConstBuiltin;
}

// The initialiser makes the installing call while static objects are set up; the comma expression
// then yields true.
const bool kDefinerInstalled = (SetConstantDefiner(DefineBuiltin), true);

}  // namespace

StatementExpressions& StatementExpressionCompiler() {
  // Filled on the first call and returned by reference, so later callers share one table.
  static StatementExpressions table = [] {
    StatementExpressions e;
    e.compile = Compile;
    e.compileStatement = CompileStatementLine;
    e.raiseScanDepth = RaiseScanDepth;
    e.scanning = Scanning;
    e.poolName = PoolName;
    e.resetFloatForLimit = ResetLimit;
    e.setDebugMark = SetDebugMark;
    e.setConstantInteger = SetConstantInteger;
    e.setExplicit = SetExplicit;
    return e;
  }();
  return table;
}

}  // namespace tw::compiler
