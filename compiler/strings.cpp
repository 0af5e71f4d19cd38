// The operators after a string operand (comparison and concatenation) and the logical
// operators And, Or, XOr and Not.
#include <cstdio>
#include <cstring>

#include "constants.h"
#include "expressions.h"
#include "lexer.h"
#include "messages.h"
#include "source.h"
#include "texthelpers.h"

namespace tw::compiler {

namespace {

// Turns the operators that follow a first operand into JavaScript text, or folds them to a
// constant. CompileStringOperators picks the routine by precedence level: 1 for logical operators,
// 2 for comparison, 3 for concatenation. The routines take their left side from the shared
// Expr().result, read the next operand with ReadAndCompileOperand, which overwrites that result,
// and leave the combined value there. The operator after the last operand stays in CurrentToken()
// for the caller. Errors are recorded rather than thrown, so Failed() has to be checked after a
// nested read before the result is used.
bool Failed() { return CompileErrorIsSet(); }

// A float constant in a concatenation: "%f" without trailing zeros and point.
std::string FloatConcatenationText(double value) {
  // The largest double prints as 309 digits, a point and six decimals, plus a sign, so 400 bytes
  // are enough.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%f", value);
  std::string text = buffer;
  // A locale may print a decimal comma, which the search for the point below would miss.
  for (char& c : text)
    if (c == ',') c = '.';
  // 1.500000 becomes 1.5, and 3.000000 loses its zeros and then its point to become 3.
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text;
}

void MarkCommand(const char* name) {
  if (ScanMode()) return;
  if (ExpressionResolvers().markCommandUsed) ExpressionResolvers().markCommandUsed(name);
}

// Literal parts that follow each other merge into one pooled literal.
// string + part [+ part ...]
void CompileConcatenation() {
  ExpressionState& x = Expr();
  TokenState& t = CurrentToken();
  // An operand can hold a concatenation of its own, so the levels are counted. The count is taken
  // back here and after the loop, which is why errors inside the loop must break and not return.
  if (++x.concatenationDepth > kMaxConcatenationLevels) {
    --x.concatenationDepth;
    SetCompileError(MsgSyntaxError);
    return;
  }
  // Both texts are lent for the concatenation: they keep their buffers from one to the next.
  Borrowed<std::string> bufferLoan, pendingLoan;
  std::string& buffer = *bufferLoan;
  std::string& pending = *pendingLoan;
  buffer.clear();
  pending.clear();
  bool havePending = false;
  auto append = [&](const auto&... parts) {
    if (!buffer.empty()) buffer.push_back('+');
    AppendParts(buffer, parts...);
    return CheckExpressionText(buffer);
  };
  // Turns the collected literal text into one pool entry. Empty text writes nothing, so "" + a$
  // yields just the text of a$. It has to run before a computed part is appended, or the parts
  // would change order.
  auto flush = [&]() {
    if (!havePending) return true;
    havePending = false;
    if (pending.empty()) return true;
    if (pending.size() > kMaxStringConstantBytes) {
      SetCompileError(MsgLiteralStringTooLong);
      return false;
    }
    std::string text = LiteralPoolText(pending, false);
    pending.clear();
    return append(text);
  };
  // Numeric constants are converted at compile time and join the pending literal: "n=" + 5 + a$
  // collects n=5 and flushes it when a$ arrives. Computed numbers are wrapped in the tarn_
  // function for their type.
  auto add = [&](const ExpressionType& part) {
    if (part.IsLiteral()) {
      pending += part.literal;
      havePending = true;
    } else if (part.kind == KindString) {
      if (!flush()) return false;
      if (!append(part.text)) return false;
    } else if (part.kind == KindConstant) {
      if (part.IsFloat()) {
        pending += FloatConcatenationText(part.real);
      } else {
        char number[24];
        pending += Int64ToText(number, part.integer);
      }
      havePending = true;
    } else {
      // A structure value has no text form; a pointer is a number and passes.
      if ((part.flags & FlagStructured) && !part.pointerMark) {
        SetCompileError(MsgStructureToString);
        return false;
      }
      if (!flush()) return false;
      const char* command = part.IsDouble() ? "StrD" : part.IsFloat() ? "StrF" : "Str";
      MarkCommand(command);
      if (!append("tarn_", command, "(", part.text, ")")) return false;
    }
    if (pending.size() > kMaxStringConstantBytes) {
      SetCompileError(MsgLiteralStringTooLong);
      return false;
    }
    return true;
  };

  bool ok = add(x.result);
  while (ok && !Failed() && t.kind == '+') {
    const bool saved = x.inConcatenation;
    x.inConcatenation = true;
    ReadAndCompileOperand();
    x.inConcatenation = saved;
    if (Failed()) break;
    if (x.result.kind == KindNone) {
      SetCompileError(MsgSyntaxError);
      break;
    }
    // Numbers in a concatenation are single operands.
    const int next = t.kind == kTokenWord ? 0 : OperatorPrecedence(t.kind);
    // Only another + or a weaker operator may follow an operand here. A weaker one ends the loop
    // and is left for the caller.
    if (next > 3 || (next == 3 && t.kind != '+')) {
      SetCompileError(MsgSyntaxError);
      break;
    }
    ok = add(x.result);
  }
  --x.concatenationDepth;
  if (Failed()) return;
  ExpressionType& e = x.result;
  // No computed part was met, so the result stays a literal that can still merge or fold: "a" + 1
  // + "b" gives the literal a1b.
  if (buffer.empty()) {
    e.Clear();
    e.kind = KindString;
    e.flags = FlagLiteralString;
    e.literal.swap(pending);
    return;
  }
  if (!flush()) return;
  e.Clear();
  e.kind = KindString;
  e.flags = FlagStringExpression;
  e.text.swap(buffer);
  x.usesStrings = true;
}

// string (= | <> | < | > | <= | >=) string
void CompileStringComparison() {
  ExpressionState& x = Expr();
  TokenState& t = CurrentToken();
  if (!x.condition) {
    SetCompileError(MsgComparisonOutsideCondition);
    return;
  }
  const std::int32_t op = t.kind;
  Borrowed<ExpressionType> leftLoan;
  ExpressionType& left = *leftLoan;
  // A copy is needed because reading the right side overwrites x.result.
  left = x.result;
  ReadAndCompileOperand();
  // Takes in the concatenations of the right side first, so a$ = b$ + "c" compares a$ with the
  // joined text.
  if (!Failed()) CompileOperatorsAbove(2);
  if (Failed()) return;
  // The right side is read where it stands: the result is set only after its last use.
  ExpressionType& right = x.result;
  if (right.kind != KindString) {
    SetCompileError(right.kind == KindNone ? MsgSyntaxError : MsgCompareStringNumber);
    return;
  }
  // Two literals are decided now: "a" < "b" gives a negative order and the constant 1.
  if (left.IsLiteral() && right.IsLiteral() && !ScanMode()) {
    const int order = std::strcmp(left.literal.c_str(), right.literal.c_str());
    bool value = false;
    switch (op) {
      case '=': value = order == 0; break;
      case kTokenNotEqual: value = order != 0; break;
      case '<': value = order < 0; break;
      case '>': value = order > 0; break;
      case kTokenLessEqual: value = order <= 0; break;
      default: value = order >= 0; break;
    }
    ExpressionType& e = x.result;
    e.Clear();
    e.kind = KindConstant;
    e.integer = value ? 1 : 0;
    e.real = e.integer;
    e.text = value ? "1" : "0";
  } else {
    // Both literals must be finished before their text is used; up to here a literal operand is
    // held in its literal member.
    FinishLiteralOperand(left);
    FinishLiteralOperand(right);
    Borrowed<std::string> textLoan;
    std::string& text = *textLoan;
    text.clear();
    AppendParts(text, left.text, ComparisonOperatorText(op), right.text);
    ExpressionType& e = x.result;
    e.Clear();
    e.kind = KindComputed;
    e.flags = FlagBoolean;
    e.text.swap(text);
    CheckExpressionText(e.text);
  }
  // Comparisons do not chain: a$ = b$ = c$ ends here with a syntax error.
  if (!Failed() && OperatorPrecedence(t.kind) == 2) SetCompileError(MsgSyntaxError);
}

// The operand's text; a constant's is written into `number`.
std::string_view OperandText(const ExpressionType& e, std::string& number) {
  // The returned view points into e.text or into number, so both must outlive it and stay
  // unchanged while it is used.
  if (e.kind != KindConstant) return e.text;
  number = e.IsFloat() ? FormatDouble(e.real) : Int64Text(e.integer);
  return number;
}

}  // namespace

void CompileStringOperators(int level) {
  TokenState& t = CurrentToken();
  if (level == 1) {
    CompileLogicalOperators();
  } else if (level == 2) {
    CompileStringComparison();
  } else if (level == 3 && t.kind == '+') {
    CompileConcatenation();
  } else {
    SetCompileError(MsgSyntaxError);
  }
}

// left (And | Or | XOr) right [...]
void CompileLogicalOperators() {
  ExpressionState& x = Expr();
  TokenState& t = CurrentToken();
  // One round per operator, with the result so far as the next left side, so the operators group
  // from the left.
  while (!Failed() && t.kind != kTokenWord && OperatorPrecedence(t.kind) == 1) {
    if (!x.condition) {
      SetCompileError(MsgComparisonOutsideCondition);
      return;
    }
    const std::int32_t op = t.kind;
    // Not takes a single operand, so finding it between two operands is an error.
    if (op == kTokenNot) {
      SetCompileError(MsgSyntaxError);
      return;
    }
    Borrowed<ExpressionType> leftLoan;
    ExpressionType& left = *leftLoan;
    left = x.result;
    ReadAndCompileOperand();
    // Comparisons and concatenations bind tighter and are completed first, so the right side is a
    // whole comparison.
    if (!Failed()) CompileOperatorsAbove(1);
    if (Failed()) return;
    // The right side is read where it stands: the result is set only after its last use.
    const ExpressionType& right = x.result;
    if (right.kind == KindNone) {
      SetCompileError(MsgSyntaxError);
      return;
    }
    ExpressionType& e = x.result;
    // JavaScript has no logical exclusive-or operator, so a runtime call does it. Its closing
    // parenthesis also means that a later && needs no extra grouping.
    if (op == kTokenXOr) {
      if (left.kind == KindString || right.kind == KindString) {
        SetCompileErrorText(MsgStringOperand, "XOr");
        return;
      }
      Borrowed<std::string> textLoan;
      std::string& text = *textLoan;
      text.clear();
      std::string leftNumber, rightNumber;
      AppendParts(text, "tarn_XOr(", OperandText(left, leftNumber), ",", OperandText(right, rightNumber), ")");
      e.Clear();
      e.kind = KindComputed;
      e.flags = FlagLogical;
      e.text.swap(text);
      CheckExpressionText(e.text);
      continue;
    }
    if (left.IsLiteral() || right.IsLiteral()) {
      SetCompileError(MsgLiteralStringExpression);
      return;
    }
    if (left.kind == KindConstant && right.kind == KindConstant) {
      // Either member being nonzero counts as true, so a fraction such as 0.5 is true even if its
      // integer member is 0.
      const bool a = left.integer != 0 || left.real != 0;
      const bool b = right.integer != 0 || right.real != 0;
      const bool value = op == kTokenAnd ? (a && b) : (a || b);
      e.Clear();
      e.kind = KindConstant;
      e.integer = value ? 1 : 0;
      e.real = e.integer;
      e.text = value ? "1" : "0";
      e.flags = FlagLogical;
      continue;
    }
    // Both operators have one precedence here and group from the left, while JavaScript
    // binds && tighter than ||: a left side that ends in || needs its parentheses.
    Borrowed<std::string> textLoan;
    std::string& text = *textLoan;
    text.clear();
    std::string leftNumber, rightNumber;
    const std::string_view leftText = OperandText(left, leftNumber);
    // a Or b And c becomes (a || b) && c, while a And b Or c needs no parentheses.
    if (op == kTokenAnd && left.logicalOperator == kTokenOr) AppendParts(text, "(", leftText, ")");
    else AppendParts(text, leftText);
    AppendParts(text, op == kTokenAnd ? " && " : " || ", OperandText(right, rightNumber));
    e.Clear();
    e.kind = KindComputed;
    e.flags = FlagLogical;
    // Remembered for the next round, where this result is the left side and the test above decides
    // on parentheses.
    e.logicalOperator = op;
    e.text.swap(text);
    CheckExpressionText(e.text);
  }
}

}  // namespace tw::compiler
