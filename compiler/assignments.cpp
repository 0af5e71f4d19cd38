// Assignment statements (target = value and the short form x + 1) with the casts the
// target's type asks for, and constant definitions (#Name = value).
#include <climits>
#include <cstring>

#include "constants.h"
#include "expressions.h"
#include "lexer.h"
#include "messages.h"
#include "output.h"
#include "source.h"
#include "texthelpers.h"
#include "types.h"

namespace tw::compiler {

namespace {

bool Failed() { return CompileErrorIsSet(); }

struct Range {
  std::int64_t low;
  std::int64_t high;
};

// The values a small integer type holds; false for the types without a cast.
bool SmallRange(int type, Range& r, const char*& cast) {
  switch (type) {
    case TypeByte: r = {-128, 127}; cast = "tarn_CastByte"; return true;
    case TypeAsciiCharacter: r = {0, 255}; cast = "tarn_CastAscii"; return true;
    case TypeWord: r = {-32768, 32767}; cast = "tarn_CastWord"; return true;
    case TypeCharacter:
    case TypeUnicodeCharacter: r = {0, 65535}; cast = "tarn_CastUnicode"; return true;
    case TypeLong: r = {INT32_MIN, INT32_MAX}; cast = "tarn_CastLong"; return true;
    default: return false;
  }
}

// A run-time value whose type already keeps it inside the target's range needs no cast.
bool FitsWithoutCast(const ExpressionType& value, const Range& target) {
  if (value.flags & (FlagBoolean | FlagLogical)) return target.low <= 0 && target.high >= 1;
  if (value.kind != KindVariable || value.pointerMark || value.IsFloat()) return false;
  Range source;
  const char* unused = nullptr;
  if (!SmallRange(value.elementType, source, unused)) return false;
  return source.low >= target.low && source.high <= target.high;
}

void WriteLine(std::string_view line) {
  if (ScanMode()) return;
  AppendOutputLine(line);
}

// target=value with the form of value that the target's type asks for.
void EmitAssignment(const ExpressionType& target, const ExpressionType& value) {
  // A syntax check writes nothing: the line is not built either.
  if (ScanMode() || !OutputEnabled()) return;
  Borrowed<std::string> lineLoan;
  std::string& line = *lineLoan;
  line.clear();
  const std::string& T = target.text;
  if (target.kind == KindString) {
    if (target.flags & FlagFixedString) {
      AppendParts(line, T, "=tarn_AssignFixedString(", value.text, ",", std::to_string(target.fixedLength), ");");
    } else {
      AppendParts(line, T, "=", value.text, ";");
    }
    WriteLine(line);
    return;
  }
  if (target.IsFloat()) {
    if (value.kind == KindConstant) AppendParts(line, T, "=", FormatDouble(value.real), ";");
    else AppendParts(line, T, "=", value.text, ";");
    WriteLine(line);
    return;
  }
  Range range{};
  const char* cast = nullptr;
  const bool small = !target.pointerMark && SmallRange(target.elementType, range, cast);
  if (value.kind == KindConstant) {
    // A float constant stored into an integer is its value rounded to the nearest, ties to
    // even (the number reader keeps that value beside the double).
    const std::int64_t v = value.integer;
    char number[24];
    Int64ToText(number, v);
    // The smallest long is wrapped as well.
    const bool outside = small && (v < range.low || v > range.high ||
                                   (target.elementType == TypeLong && v == INT32_MIN));
    if (outside) AppendParts(line, T, "=", cast, "(", number, ");");
    else AppendParts(line, T, "=", number, ";");
    WriteLine(line);
    return;
  }
  const bool round = value.IsFloat();
  const bool castValue = small && !FitsWithoutCast(value, range);
  AppendParts(line, T, "=");
  if (castValue) AppendParts(line, cast, "(");
  if (round) line += "tarn_BankerRound(";
  line += value.text;
  if (round) line += ")";
  if (castValue) line += ")";
  line += ";";
  WriteLine(line);
}

// #Name = constant expression
void CompileConstantDefinition() {
  TokenState& t = CurrentToken();
  ExpressionState& x = Expr();
  ReadSourceToken(t);  // the name after '#'
  const std::string name = t.word;
  if (name.empty()) {
    SetCompileError(MsgConstantNameStart);
    return;
  }
  if (t.kind == '.' && !t.blankBefore) {
    SetCompileError(MsgConstantWithType);
    return;
  }
  if (t.kind != '=') {
    SetCompileError(MsgSyntaxError);
    return;
  }
  const bool saved = x.constantDefinition;
  x.constantDefinition = true;
  CompileExpression(ExprResetSlots | ExprKeepLiteral, ModeUntyped);
  x.constantDefinition = saved;
  if (Failed()) return;
  const ExpressionType& e = x.result;
  ConstantValue value;
  if (e.IsLiteral()) {
    value.kind = ConstantValue::String;
    value.text = (e.flags & FlagNullString) ? std::string(kNullStringMarker) : e.literal;
  } else if (e.kind == KindConstant) {
    if (e.IsFloat()) {
      value.kind = ConstantValue::Float;
      value.real = e.real;
    } else {
      value.integer = e.integer;
    }
  } else {
    SetCompileError(MsgConstantNotConstant);
    return;
  }
  if (t.kind != kTokenEndOfStatement) {
    SetCompileError(MsgGarbageAtEndOfLine);
    return;
  }
  DefineConstant(name.c_str(), value);
  x.statementDone = true;
}

}  // namespace

// target = expression | target op expression (the short form)
void CompileAssignment(const char* statementStart, bool shortForm, bool wholeStatement) {
  ExpressionState& x = Expr();
  TokenState& t = CurrentToken();
  // A literal target is refused below, so its literal text is not taken along.
  x.target.Head() = x.result;
  x.target.text = x.result.text;
  x.target.literal.clear();
  const ExpressionType& target = x.target;
  if (target.IsLiteral() || target.kind == KindConstant || target.kind == KindComputed) {
    SetCompileError(MsgSyntaxError);
    return;
  }
  if (x.inDataSection) {
    SetCompileError(MsgCodeInDataSection);
    return;
  }
  ResetTemporarySlots();
  std::int32_t mode = ModeInteger32;
  if (target.kind != KindString && !target.pointerMark) {
    if (target.IsFloat()) mode = target.IsDouble() ? ModeDouble : ModeFloat;
    else if (target.flags & Flag64) mode = ModeInteger64;
  }
  if (shortForm) t.pos = statementStart;
  const std::int32_t savedMode = x.mode;
  const bool savedCondition = x.condition;
  x.mode = mode;
  x.condition = false;
  CompileExpressionLevel(0);
  x.mode = savedMode;
  x.condition = savedCondition;
  if (Failed()) return;
  // Nothing reads the result after an assignment: the value is finished in place.
  ExpressionType& value = x.result;
  if (value.kind == KindNone) {
    SetCompileError(MsgSyntaxError);
    return;
  }
  // For's start assignment ends at To; the statement parser refuses anything left over.
  if (wholeStatement && t.kind != kTokenEndOfStatement && t.kind != kTokenTo) {
    SetCompileError(MsgGarbageAtEndOfLine);
    return;
  }
  FinishLiteralOperand(value);
  if (Failed()) return;

  if ((target.flags & FlagStructured) && !target.pointerMark) {
    if (!(value.flags & FlagStructured)) {
      SetCompileError(MsgAssignToStructure);
    } else if (value.structure != target.structure) {
      SetCompileError(MsgStructuredCopyMismatch);
    } else {
      Borrowed<std::string> lineLoan;
      lineLoan->clear();
      AppendParts(*lineLoan, value.text, ".copy(", target.text, ");");
      WriteLine(*lineLoan);
    }
    x.statementDone = true;
    return;
  }
  if (target.IsFloat() && (value.flags & (FlagPointer | FlagAddress))) {
    SetCompileError(MsgPointerIntoFloat);
    return;
  }
  if (target.kind == KindString && value.kind != KindString) {
    SetCompileError(MsgNumberIntoString);
    return;
  }
  if (target.kind != KindString && value.kind == KindString) {
    SetCompileError(MsgStringIntoNumber);
    return;
  }
  EmitAssignment(target, value);
  x.statementDone = true;
}

void CompileAssignmentStatement(bool wholeStatement) {
  TokenState& t = CurrentToken();
  ExpressionState& x = Expr();
  if (Failed()) return;
  while (IsBlank(*t.pos)) ++t.pos;
  const char* start = t.pos;
  x.statementStart = start;
  x.statementDone = false;
  x.result.Clear();
  ResetTemporarySlots();
  if (*start == '#') {
    t.pos = start + 1;
    CompileConstantDefinition();
    return;
  }
  const std::int32_t savedMode = x.mode;
  x.mode = ModeInteger32;
  ReadAndCompileOperand();
  x.mode = savedMode;
  if (Failed()) return;
  const ExpressionType& first = x.result;
  const bool assignable = first.kind == KindVariable || (first.kind == KindString && !first.IsLiteral());
  if (t.kind == '=') {
    CompileAssignment(start, false, wholeStatement);
    return;
  }
  const int precedence = t.kind == kTokenWord ? 0 : OperatorPrecedence(t.kind);
  const bool shortOperator = precedence == 3 || precedence == 4 || precedence == 5 ||
                             precedence == 7 || precedence == 9;
  if (assignable && shortOperator) {
    CompileAssignment(start, true, wholeStatement);
    return;
  }
  // A call on its own: the statement parser writes its text as the statement.
  if (t.kind == kTokenEndOfStatement && (first.flags & FlagCall)) return;
  SetCompileError(MsgSyntaxError);
}

}  // namespace tw::compiler
