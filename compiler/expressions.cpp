/*
 * Compiles source expressions to JavaScript text by precedence climbing, folding constants on the
 * way. An operand is read into the shared result, then CompileOperatorsAbove looks at the operator
 * in the current token and hands it to the routine for its level, which reads its right side
 * through the same two steps. While a right side is read, the left side's text waits in a
 * temporary slot, because the result is overwritten. Some decisions need a look ahead: the code
 * raises the scan depth, compiles once, puts the state back and compiles again for real. Errors
 * are held globally, so callers test for failure after a step before they use its result.
 */
#include "expressions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "constants.h"
#include "lexer.h"
#include "messages.h"
#include "numbers.h"
#include "output.h"
#include "source.h"
#include "symbols.h"
#include "texthelpers.h"
#include "types.h"
#include "variables.h"

namespace tw::compiler {

namespace {

ExpressionState gExpr;
// A hook may be unset, so each use tests it before the call.
ExpressionHooks gHooks;

TokenState& Tok() { return CurrentToken(); }
bool Failed() { return CompileErrorIsSet(); }

const char* SkipBlanksAt(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

// The operator keyword (And, Or, XOr, Not) that starts at p, or 0.
std::int32_t KeywordAt(const char* p) {
  static constexpr struct {
    std::string_view text;
    std::int32_t kind;
  } kWords[] = {{"not", kTokenNot}, {"and", kTokenAnd}, {"or", kTokenOr}, {"xor", kTokenXOr}};
  // Every operand starts here: most begin with none of the words' letters.
  const char first = static_cast<char>(*p | 0x20);
  if (first != 'n' && first != 'a' && first != 'o' && first != 'x') return 0;
  for (const auto& w : kWords) {
    const std::size_t n = w.text.size();
    bool same = true;
    // The loop stops at the first difference, so a text that ends early is not read past its
    // closing zero.
    for (std::size_t i = 0; i < n && same; ++i) same = (p[i] | 0x20) == w.text[i];
    // The word must end here: "Notify" and "or$" are names, not operators.
    if (same && !IsWordCharacter(static_cast<unsigned char>(p[n])) && p[n] != '$') return w.kind;
  }
  return 0;
}

// After an operand that the lexer's word half did not end (a parenthesis, a folded call):
// reads the operator that follows.
void ReadNextOperator() { ReadOperatorOnly(Tok()); }

std::int64_t SaturatedRound(double value) {
  double rounded = std::nearbyint(value);
  if (!(rounded == rounded)) return 0;
  // As a double this bound is 2^63, one more than the largest int64. Such values are caught here
  // because converting them would be undefined.
  if (rounded >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

bool Outside32(std::int64_t v) { return v < INT32_MIN || v > INT32_MAX; }

// Number texts are written into the caller's buffer of kNumberTextMax bytes.
constexpr std::size_t kNumberTextMax = 160;

// The view points into the caller's buffer, which must outlive it. With 100 significant digits the
// binary value is written out in full where it fits, so 0.1 appears as
// 0.1000000000000000055511151231257827021181583404541015625.
std::string_view DoubleView(char* buffer, double v) {
  const int n = std::snprintf(buffer, kNumberTextMax, "%.100g", v);
  return {buffer, std::min(static_cast<std::size_t>(n), kNumberTextMax - 1)};
}

// The text of the operator being written. No operand is read while it is built, and it
// ends swapped into the result, so that the two buffers take turns.
std::string& ScratchText() {
  // There is one buffer for everyone: a second call empties the text that an earlier caller still
  // holds by reference.
  static std::string text;
  text.clear();
  return text;
}

// The value is passed by copy, so a caller may compute it from e itself although e is cleared
// first. Width follows from the value alone: 2147483647 gets no flag, 2147483648 gets Flag64.
void SetIntegerConstant(ExpressionType& e, std::int64_t v) {
  e.Clear();
  e.kind = KindConstant;
  e.integer = v;
  e.real = static_cast<double>(v);
  e.flags = Outside32(v) ? static_cast<std::uint32_t>(Flag64) : 0u;
  e.size = 8;
  char buffer[kNumberTextMax];
  e.text.append(Int64ToView(buffer, v));  // cleared above
}

// Both views of the number are filled in, so code that reads the integer of a float constant gets
// the rounded value: 65.4 has the integer 65.
void SetRealConstant(ExpressionType& e, double d, bool isDouble = true) {
  e.Clear();
  e.kind = KindConstant;
  e.real = d;
  e.integer = SaturatedRound(d);
  e.flags = FlagFloat | (isDouble ? static_cast<std::uint32_t>(FlagDouble) : 0u);
  e.size = isDouble ? 8 : 4;
  char buffer[kNumberTextMax];
  e.text.append(DoubleView(buffer, d));  // cleared above
}

// A computed value whose text is already in place.
void MarkComputed(ExpressionType& e, std::uint32_t flags) {
  // Type and value fields are reset but the text is not touched, since it already holds the new
  // expression.
  e.Head() = kEmptyHead;
  e.kind = KindComputed;
  e.flags = flags;
  e.size = 8;
  e.literal.clear();
  CheckExpressionText(e.text);
}

// A computed value with `text`, which takes the result's old buffer in exchange.
void SetComputed(ExpressionType& e, std::string& text, std::uint32_t flags) {
  // After the swap the caller's string holds the old operand text, so anything that still views
  // the operand must have been used before this call.
  e.text.swap(text);
  MarkComputed(e, flags);
}

// Constant arithmetic goes through unsigned numbers, where overflow wraps modulo 2^64; on signed
// numbers it would be undefined.
std::uint64_t U(std::int64_t v) { return static_cast<std::uint64_t>(v); }
std::int64_t S(std::uint64_t v) { return static_cast<std::int64_t>(v); }

// A float operand met in an integer mode turns the rest of the expression to float.
void SwitchToFloatFor(const ExpressionHead& operand) {
  // The first float operand decides. A mode that is float already stays as it is, whatever operand
  // follows.
  if (!operand.IsFloat() || IsFloatMode(gExpr.mode)) return;
  gExpr.mode = operand.IsDouble() ? ModeDouble : ModeFloat;
}

// A constant carries an integer and a real value, and the mode at the time of writing picks one. A
// constant read before the switch to float is therefore still written correctly as long as its
// text is made late.
std::string_view ConstText(char* buffer, const ExpressionHead& c) {
  return IsFloatMode(gExpr.mode) ? DoubleView(buffer, c.real) : Int64ToView(buffer, c.integer);
}

// The constant as the low 32 bits read as a signed number (integer modes).
std::string_view Const32Text(char* buffer, const ExpressionHead& c) {
  if (IsFloatMode(gExpr.mode)) return DoubleView(buffer, c.real);
  // The cut keeps the low 32 bits: 4294967295 is written as -1.
  return Int64ToView(buffer, static_cast<std::int32_t>(static_cast<std::uint32_t>(U(c.integer))));
}

std::uint32_t ResultFlags(bool wide) {
  if (IsFloatMode(gExpr.mode)) return FlagFloat | (gExpr.mode == ModeDouble ? static_cast<std::uint32_t>(FlagDouble) : 0u);
  return wide ? static_cast<std::uint32_t>(Flag64) : 0u;
}

bool IsWide(const ExpressionHead& e) { return (e.flags & Flag64) != 0; }

void CompileUnaryMinus();
void CompileBinaryNot();
void CompileParenthesis();
void CompileNotOperand();
void CompileAddressOperand();
void CompileNameOperand(bool modulePrefix);
void CompileNumericOperators(int level);

// Bounds the recursion of operands within operands. The count goes up even when the limit is
// passed, so the destructor can lower it without a test and the two stay balanced.
struct NestingGuard {
  bool ok;
  NestingGuard() : ok(++gExpr.nesting <= kMaxExpressionNesting) {
    if (!ok) SetCompileError(MsgTooComplexForCpu);
  }
  ~NestingGuard() { --gExpr.nesting; }
};

// The text is not made here. FinishLiteralOperand writes it when the literal turns out to be
// needed as an expression; until then the bytes in literal can still be read or folded.
void CompileLiteralOperand() {
  TokenState& t = Tok();
  ExpressionType& e = gExpr.result;
  e.Clear();
  e.kind = KindString;
  e.flags = FlagLiteralString;
  e.literal = t.literal;
}

void CompileNumberOperand(int radix) {
  TokenState& t = Tok();
  NumberValue value;
  const bool rangeCheck = OutputEnabled() && !ScanMode() && !IsFloatMode(gExpr.mode);
  if (!ParseNumberLiteral(t, radix, value, rangeCheck)) {
    // The parser may have reported something more exact, so the general message is set only when
    // there is no error yet.
    if (!Failed()) SetCompileError(radix == 16 ? MsgBadHexadecimalNumber : radix == 2 ? MsgBadBinaryNumber : MsgSyntaxError);
    return;
  }
  if (value.isFloat) {
    SetRealConstant(gExpr.result, value.real);
  } else {
    SetIntegerConstant(gExpr.result, value.integer);
  }
}

// #Name: the constant's value in place of the name.
void CompileConstantOperand() {
  TokenState& t = Tok();
  ReadSourceToken(t);
  // Copied because the token's word is shared state that later reads replace.
  const std::string name = t.word;
  if (name.empty() || !IsWordStart(static_cast<unsigned char>(name[0]))) {
    SetCompileError(MsgConstantNameStart);
    return;
  }
  // A dot directly after the name would be a type suffix, which a constant cannot have. With a
  // blank before it, the dot is left for the operator code.
  if (t.kind == '.' && !t.blankBefore) {
    SetCompileError(MsgConstantWithType);
    return;
  }
  if (t.kind == '(') {
    SetCompileError(MsgSyntaxError);
    return;
  }
  ConstantRecord* c = FindConstant(name.c_str());
  if (!c) {
    if (!Failed()) SetCompileErrorText(MsgConstantNotFound, name.c_str());
    return;
  }
  ExpressionType& e = gExpr.result;
  if (c->flags & ConstString) {
    e.Clear();
    e.kind = KindString;
    e.flags = FlagLiteralString;
    // A null string constant is stored as a marker text. It becomes an empty literal with
    // FlagNullString, so the marker itself does not reach the output.
    if (std::strcmp(c->text, kNullStringMarker) == 0) {
      e.flags |= FlagNullString;
    } else {
      e.literal = c->text;
    }
  } else if (c->flags & ConstFloat) {
    // A named float constant is marked as a single float, while a number written in the source is
    // marked as a double.
    SetRealConstant(e, c->real, false);
  } else {
    SetIntegerConstant(e, c->integer);
  }
}

// ( expression )
void CompileParenthesis() {
  if (gExpr.inConcatenation) {
    SetCompileError(MsgParensInStringOperation);
    return;
  }
  const bool savedConcatenation = gExpr.inConcatenation;
  ReadAndCompileOperand();
  // Level 0 takes in every operator, the logical ones included, and stops at the first token that
  // is none, which has to be the closing parenthesis.
  if (!Failed()) CompileOperatorsAbove(0);
  gExpr.inConcatenation = savedConcatenation;
  if (Failed()) return;
  TokenState& t = Tok();
  if (t.kind != ')') {
    SetCompileError(MsgCloseParenExpected);
    return;
  }
  ExpressionType& e = gExpr.result;
  // Constants and literals get no parentheses, so they remain foldable: (2+3)*4 becomes 5*4 and
  // then 20.
  if ((e.kind == KindComputed || e.kind == KindVariable || (e.kind == KindString && !e.IsLiteral())) &&
      !e.text.empty()) {
    if (e.kind == KindVariable) e.kind = KindComputed;  // no longer something to assign to
    e.text.insert(e.text.begin(), '(');
    e.text.push_back(')');
    e.logicalOperator = 0;
    CheckExpressionText(e.text);
  }
  // The token still holds the ')'. The caller's operator loop looks at the token's kind, so the
  // operator behind the parenthesis must be read now.
  ReadNextOperator();
}

// - operand
void CompileUnaryMinus() {
  // Only an operand is read, no operators, so the minus binds tighter than any binary operator:
  // -a*b is (-a)*b.
  ReadAndCompileOperand();
  if (Failed()) return;
  ExpressionType& e = gExpr.result;
  if (e.kind == KindString) {
    SetCompileError(MsgMixStringsAndNumbers);
    return;
  }
  if ((e.flags & FlagStructured) && !e.pointerMark) {
    SetCompileError(MsgSyntaxError);
    return;
  }
  if (e.kind == KindConstant) {
    if (e.IsFloat()) {
      SetRealConstant(e, -e.real, e.IsDouble());
    } else {
      // The flags are worked out again from the new value: 2147483648 needs 64 bits, but its
      // negation -2147483648 does not. The smallest int64 wraps to itself.
      SetIntegerConstant(e, S(0 - U(e.integer)));
    }
    return;
  }
  // Only the number type survives. The result is a new value, so marks such as address or
  // comparison no longer apply.
  std::uint32_t flags = e.flags & (FlagFloat | FlagDouble | Flag64);
  std::string& text = ScratchText();
  // The outer parentheses keep two minus signs apart: a - -b gives (a-(-(b))), where a bare "--"
  // would be JavaScript's decrement.
  AppendParts(text, "(-(", e.text, "))");
  SetComputed(e, text, flags);
}

// ~ operand
void CompileBinaryNot() {
  ReadAndCompileOperand();
  if (Failed()) return;
  ExpressionType& e = gExpr.result;
  if (e.kind == KindString) {
    SetCompileError(MsgMixStringsAndNumbers);
    return;
  }
  if (e.IsFloat()) {
    SetCompileError(MsgBinaryNotFloat);
    return;
  }
  if (e.kind == KindConstant) {
    // All 64 bits are inverted, so 5 gives -6.
    SetIntegerConstant(e, ~e.integer);
    return;
  }
  std::string& text = ScratchText();
  AppendParts(text, "~(", e.text, ")");
  SetComputed(e, text, e.flags & Flag64);
}

// Not operand [comparison]
void CompileNotOperand() {
  if (!gExpr.condition) {
    SetCompileError(MsgComparisonOutsideCondition);
    return;
  }
  ReadAndCompileOperand();
  // Level 1 takes in comparisons but leaves And, Or and XOr to the caller: Not a = b And c negates
  // a = b and then continues with And.
  if (!Failed()) CompileOperatorsAbove(1);
  if (Failed()) return;
  ExpressionType& e = gExpr.result;
  if (e.kind == KindString) {
    SetCompileErrorText(MsgStringOperand, "Not");
    return;
  }
  if (e.kind == KindConstant) {
    // The real value is tested too, because 0.25 has the integer 0 and would otherwise count as
    // false. Not 0.25 gives 0.
    SetIntegerConstant(e, e.integer == 0 && e.real == 0 ? 1 : 0);
    return;
  }
  std::string& text = ScratchText();
  AppendParts(text, "!(", e.text, ")");
  SetComputed(e, text, FlagLogical);
}

// After "@" and its operand: the operand becomes an address value.
void FinishAddressOf() {
  ExpressionType& e = gExpr.result;
  if (e.kind == KindConstant) {
    SetCompileError(MsgAddressOfLiteral);
    return;
  }
  if (gExpr.constantDefinition) {
    SetCompileError(MsgDynamicAddressConstant);
    return;
  }
  // Among strings, only list and map elements have an address here.
  if (e.kind == KindString && !(e.flags & (FlagListElement | FlagMapElement))) {
    SetCompileError(MsgStringAddress);
    return;
  }
  // The type marks described the value at the address, not the address itself. The text stays as
  // the operand wrote it.
  e.flags &= ~(FlagFloat | FlagDouble | Flag64 | FlagFixedString | FlagStructured);
  e.flags |= FlagAddress;
  e.kind = KindComputed;
  e.size = 8;
}

// Name(...) as a list or map element; false when the name is neither.
bool CompileContainerElement(const std::string& name) {
  // Lists are looked up first, so a name declared as both is compiled as a list element.
  if (const ContainerRecord* list = FindList(name)) {
    CompileListElement(*list);
    return true;
  }
  if (const ContainerRecord* map = FindMap(name)) {
    CompileMapElement(*map);
    return true;
  }
  return false;
}

// @operand | @Procedure()
void CompileAddressOperand() {
  TokenState& t = Tok();
  // Looks ahead in the raw text without reading a token, so that when no '(' follows the name the
  // operand can be read from the start by the general path below.
  const char* at = SkipBlanksAt(t.pos);
  // @Name(): the address of a procedure (or an array, list or map element).
  if (IsWordStart(static_cast<unsigned char>(*at))) {
    const char* p = at;
    while (IsWordCharacter(static_cast<unsigned char>(*p))) ++p;
    // @Module::Name(): the module's procedure.
    const bool prefixed = p[0] == ':' && p[1] == ':' && IsWordStart(static_cast<unsigned char>(p[2]));
    if (prefixed) {
      p += 2;
      while (IsWordCharacter(static_cast<unsigned char>(*p))) ++p;
    }
    if (*p == '$') ++p;
    const char* q = SkipBlanksAt(p);
    if (*q == '(') {
      ReadSourceToken(t);
      if (prefixed) {
        const std::string module = t.word;
        if (!gHooks.useModulePrefix || !gHooks.useModulePrefix(module)) {
          if (!Failed()) SetCompileErrorText(MsgModuleNotFound, module.c_str());
          return;
        }
        ReadSourceToken(t);
      }
      const std::string name = t.word;
      // Procedures are asked first; an empty answer means that the name is none. With a module
      // prefix that is an error, otherwise the name may still be an array, list or map.
      std::string js = gHooks.procedureAddress ? gHooks.procedureAddress(name) : std::string();
      if (prefixed && js.empty()) {
        if (!Failed()) SetCompileErrorText(MsgModuleProcedureNotFound, name.c_str());
        return;
      }
      if (!js.empty()) {
        ReadSourceToken(t);
        // The parentheses after a procedure name must be empty, since its address is taken and
        // nothing is called.
        if (!t.word.empty() || t.kind != ')') {
          SetCompileError(MsgSyntaxError);
          return;
        }
        ReadNextOperator();
        SetComputed(gExpr.result, js, FlagAddress | FlagProcedureAddress);
        return;
      }
      // The hook returns true when it has handled the name. Lists and maps are tried only when it
      // declined without setting an error.
      if ((gHooks.compileCall && gHooks.compileCall(name, false)) || (!Failed() && CompileContainerElement(name))) {
        if (!Failed()) FinishAddressOf();
        return;
      }
      if (!Failed()) SetCompileErrorText(MsgNotDeclared, name.c_str());
      return;
    }
  }
  // A two-way signal: it is set before the operand is read, and code that has produced a method's
  // address clears it. The result is then finished already and must not go through
  // FinishAddressOf.
  gExpr.methodAddressWanted = true;
  ReadAndCompileOperand();
  const bool method = !gExpr.methodAddressWanted;
  gExpr.methodAddressWanted = false;
  if (!Failed() && !method) FinishAddressOf();
}

// Chr(constant): a one-character literal.
bool TryFoldChr() {
  TokenState& t = Tok();
  const TokenState saved = t;
  ExpressionType savedResult = gExpr.result;
  ++gExpr.scanDepth;
  // A trial in scan mode finds out whether the argument is a constant directly before ')'. If it
  // is not, token and result are put back and false is returned, so that the name is compiled as
  // an ordinary call.
  CompileExpression(0, ModeUntyped);
  --gExpr.scanDepth;
  const bool foldable = !Failed() && gExpr.result.kind == KindConstant && t.kind == ')';
  t = saved;
  gExpr.result = savedResult;
  if (!foldable || Failed()) return false;
  // The argument is read once more for real, because the number range check is skipped during a
  // scan.
  CompileExpression(0, ModeUntyped);
  if (Failed()) return true;
  const std::int64_t code = gExpr.result.integer;
  // One UTF-16 unit is the limit, and the surrogates 0xD800 to 0xDFFF are refused because they are
  // not characters on their own.
  if (code < 0 || code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    SetCompileError(MsgChrRange);
    return true;
  }
  std::string text;
  // Encodes the code as UTF-8 in one to three bytes: 233 gives C3 A9 and 0x20AC gives E2 82 AC.
  const auto c = static_cast<std::uint32_t>(code);
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  ExpressionType& e = gExpr.result;
  e.Clear();
  e.kind = KindString;
  e.flags = FlagLiteralString;
  e.literal = std::move(text);
  ReadNextOperator();
  return true;
}

// Name(...) | Name (a variable)
void CompileNameOperand(bool modulePrefix) {
  TokenState& t = Tok();
  if (t.kind == '(') {
    gExpr.result.Clear();
    // The callee reads on: the name must outlive the token's word.
    const std::string name = t.word;
    // Folding is tried before the hook is asked. A Chr with a module prefix means the module's own
    // procedure and is not folded.
    if (!modulePrefix && name.size() == 3 && NamesEqual(name.c_str(), "Chr") && TryFoldChr()) return;
    if (gHooks.compileCall && gHooks.compileCall(name, modulePrefix)) return;
    // The hook can return false after setting an error, and that error must not be replaced by the
    // messages below.
    if (Failed()) return;
    if (!modulePrefix && CompileContainerElement(name)) return;
    if (modulePrefix) {
      SetCompileErrorText(MsgModuleProcedureNotFound, name.c_str());
    } else {
      SetCompileErrorText(MsgNotFunctionArrayListMap, name.c_str());
    }
    return;
  }
  // In this mode a bare name is an operand for the structure hook instead of a variable.
  if (gExpr.mode & ModeStructureName) {
    gExpr.result.Clear();
    const std::string name = t.word;
    if (!gHooks.structureOperand || !gHooks.structureOperand(name)) {
      if (!Failed()) SetCompileErrorText(MsgNotStructure, name.c_str());
    }
    return;
  }
  CompileVariableOperand(true, false);  // sets the whole result
  if (Failed()) return;
  ExpressionType& e = gExpr.result;
  if (e.kind == KindNone) SetCompileError(MsgObjectTypeNotDetected);
  // A whole structured variable stands for its object reference.
  if ((e.flags & FlagStructured) && !e.pointerMark && e.variable) e.flags |= FlagAddress;
}

// Puts the temporary slots back as they were before a scan. A scan that starts outside any
// other one busies no slot and writes only slots that are not busy, whose texts are written
// again before they are read: only the stack position changes. Inside another scan no slot
// is busy, and every text is put back.
class SlotsKeeper {
 public:
  SlotsKeeper()
      : index_(gExpr.slots.index),
        lowest_(gExpr.slots.lowest),
        depth_(gExpr.slots.saved.size()),
        nested_(ScanMode()) {
    // The full copy is made only for a nested scan, the case in which Restore needs the texts.
    if (nested_) *copy_ = gExpr.slots;
  }
  // Restoring is not done by the destructor, so the owner has to call this once the scan is over,
  // after a failed scan as well.
  void Restore() {
    TemporarySlots& s = gExpr.slots;
    if (nested_) {
      std::swap(s.text, copy_->text);
      s.busy = copy_->busy;
    }
    s.index = index_;
    s.lowest = lowest_;
    // A scan that hit an error returns without popping its slots, so whatever it pushed is cut off
    // here.
    s.saved.resize(depth_);
  }

 private:
  int index_;
  int lowest_;
  std::size_t depth_;
  bool nested_;
  Borrowed<TemporarySlots> copy_;
};

// The token and result before a scan, put back after it.
struct ScanSnapshot {
  TokenState token;
  ExpressionType result;
};

// A comparison's right side that is one decimal integer: it is no float, and reading it in
// a scan and then for real reads the same tokens with the same errors.
bool LoneIntegerAt(const char* p) {
  p = SkipBlanksAt(p);
  const char* digits = p;
  while (IsDigit(static_cast<unsigned char>(*p))) ++p;
  // Rules out 10.5, 10$ and 10ab, which are not plain integers.
  if (p == digits || IsWordCharacter(static_cast<unsigned char>(*p)) || *p == '$' || *p == '.') return false;
  p = SkipBlanksAt(p);
  // "10 And" and "10)" qualify, while "10 + b" does not, because b might be a float.
  const char c = *p;
  // Nothing that binds tighter than a comparison can follow.
  return c == 0 || c == ')' || c == ',' || c == ':' || c == ';' || c == kMacroSeparator ||
         IsWordStart(static_cast<unsigned char>(c));
}

// An argument that is one decimal integer or one short plain literal before ',' or ')'. Its
// scan would read that token and change nothing else (no number overflows, no literal is too
// long), so the scan reads the token alone.
bool LoneTokenArgument(const char* p) {
  // The caller must pass a position behind the blanks, since none are skipped at the start.
  const char* q = p;
  if (IsDigit(static_cast<unsigned char>(*q))) {
    while (IsDigit(static_cast<unsigned char>(*q))) ++q;
    // Any number of 18 digits is below 9223372036854775807, so it cannot overflow.
    if (q - p > 18 || IsWordCharacter(static_cast<unsigned char>(*q)) || *q == '$' || *q == '.') return false;
  } else if (*q == '"') {
    ++q;
    while (*q >= 0x20 && *q <= 0x7E && *q != '"') ++q;
    // The distance includes the opening quote, so at most 63 characters pass. Longer ones take the
    // full scan.
    if (*q != '"' || q - p > 64) return false;
    ++q;
  } else {
    return false;
  }
  q = SkipBlanksAt(q);
  return *q == ',' || *q == ')';
}

// Whether any float operand stands in the right side that starts at the token.
bool RightSideIsFloat(int level) {
  TokenState& t = Tok();
  // The shortcut is limited to comparisons in integer modes, the case LoneIntegerAt was written
  // for.
  if (level == 2 && !IsFloatMode(gExpr.mode) && LoneIntegerAt(t.pos)) return false;
  Borrowed<ScanSnapshot> saved;
  saved->token = t;
  saved->result = gExpr.result;
  const std::int32_t savedMode = gExpr.mode;
  SlotsKeeper slots;
  ++gExpr.scanDepth;
  ReadAndCompileOperand();
  if (!Failed()) CompileOperatorsAbove(level);
  // Both are asked, because a float met inside the right side may show in the switched mode or in
  // the result.
  const bool isFloat = gExpr.result.IsFloat() || IsFloatMode(gExpr.mode);
  --gExpr.scanDepth;
  // Token, result, mode and slots all go back, so the right side can be read again from the same
  // place. An error from the scan stays set, and the caller has to test for it.
  t = saved->token;
  std::swap(gExpr.result, saved->result);
  gExpr.mode = savedMode;
  slots.Restore();
  return isFloat;
}

// The right operand of a binary operator: everything that binds tighter than `level`; false
// (with the error set) when there is none or it is a string. Its text stays in the result,
// where the caller reads it while it writes the operator's text.
bool ReadRightOperand(int level, ExpressionHead& right) {
  ReadAndCompileOperand();
  if (Failed()) return false;
  // An operand that yields nothing is a syntax error, and it has to be caught before the operators
  // behind it are compiled.
  if (gExpr.result.kind == KindNone) {
    SetCompileError(MsgSyntaxError);
    return false;
  }
  // Operators of the same level are left to the caller's loop, which makes chains group from the
  // left: a-b-c becomes ((a-b)-c).
  CompileOperatorsAbove(level);
  if (Failed()) return false;
  right = gExpr.result;
  if (right.kind == KindString) {
    SetCompileError(MsgMixStringsAndNumbers);
    return false;
  }
  // Done before the caller writes any text, so that constants on either side are written as floats
  // when this operand is one.
  SwitchToFloatFor(right);
  return true;
}

// The running constant and runtime terms of a + and - chain.
void CompileAdditionChain(const ExpressionHead& left) {
  // Constants are summed apart from the runtime terms and appended once at the end: 1+a+2 gives
  // (a+3). Reordering like this works because a subtracted constant is added to the sum with its
  // sign turned.
  TokenState& t = Tok();
  std::int64_t constant = 0;
  double real = 0;
  bool haveRuntime = false;
  // The runtime terms' text is in the result after the last runtime term, else in the slot;
  // it goes to the slot only when another term follows.
  bool inResult = false;
  // An untyped expression counts as 64-bit from the start, so its constant is not cut to 32 bits.
  bool wide = IsWide(left) || (gExpr.mode & ModeInteger64) || gExpr.mode == ModeUntyped;
  const int slot = gExpr.slots.index;
  if (left.kind == KindConstant) {
    constant = left.integer;
    real = left.real;
  } else {
    haveRuntime = true;
    KeepOperandInSlot(slot);
  }
  while (!Failed() && (t.kind == '+' || t.kind == '-')) {
    const std::int32_t op = t.kind;
    ExpressionHead right;
    // Level 3 lets products and other tighter operators finish first, so each term of the chain
    // arrives complete.
    if (!ReadRightOperand(3, right)) return;
    wide = wide || IsWide(right);
    if (right.kind == KindConstant) {
      if (op == '+') {
        // Integer and real sums run side by side, since a later float term can still switch the
        // mode after constants have been added.
        constant = S(U(constant) + U(right.integer));
        real += right.real;
      } else {
        constant = S(U(constant) - U(right.integer));
        real -= right.real;
      }
      continue;
    }
    // The first runtime term added stays as it is.
    if (haveRuntime || op != '+') {
      // A first runtime term that is subtracted is negated by itself: 5-a gives (-(a)) here and
      // ((-(a))+5) at the end.
      std::string& text = ScratchText();
      if (!haveRuntime) {
        AppendParts(text, "(-(", gExpr.result.text, "))");
      } else {
        AppendParts(text, "(", gExpr.slots.text[slot], op == '+' ? "+" : "-", gExpr.result.text, ")");
      }
      gExpr.result.text.swap(text);
    }
    haveRuntime = true;
    // Checked after each term, so a long chain stops with an error as soon as its text passes the
    // limit.
    if (!CheckExpressionText(gExpr.result.text)) return;
    // The token now holds what follows the term. If the chain goes on, the next operand will
    // overwrite the result, so the text must move to the slot.
    inResult = t.kind != '+' && t.kind != '-';
    if (!inResult) KeepOperandInSlot(slot);
  }
  if (Failed()) return;
  const bool isFloat = IsFloatMode(gExpr.mode);
  if (!haveRuntime) {
    if (isFloat) {
      SetRealConstant(gExpr.result, real, gExpr.mode == ModeDouble || gExpr.inDebug);
    } else {
      SetIntegerConstant(gExpr.result, constant);
    }
    return;
  }
  char buffer[kNumberTextMax];
  std::string_view constantText;
  if (isFloat) {
    if (real != 0) constantText = DoubleView(buffer, real);
  } else if (wide) {
    if (constant != 0) constantText = Int64ToView(buffer, constant);
  } else {
    // In 32-bit arithmetic the sum wraps before it is written: a+2147483647+1 gives
    // (a+-2147483648). A sum that is or wraps to zero is left out.
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(U(constant)));
    if (low != 0) constantText = Int64ToView(buffer, low);
  }
  std::uint32_t flags = ResultFlags(wide);
  if (isFloat && gExpr.inDebug) flags |= FlagDouble;
  // The text is already in the result, so only its type has to be set and no copy is made.
  if (inResult && constantText.empty()) {
    MarkComputed(gExpr.result, flags);
    return;
  }
  const std::string& runtime = inResult ? gExpr.result.text : gExpr.slots.text[slot];
  std::string& text = ScratchText();
  if (constantText.empty()) AppendParts(text, runtime);
  else AppendParts(text, "(", runtime, "+", constantText, ")");
  SetComputed(gExpr.result, text, flags);
}

bool FoldComparison(std::int32_t op, const ExpressionHead& l, const ExpressionHead& r) {
  // One float side makes the comparison use the reals. Rounded to integers, 2 = 1.5 would compare
  // 2 with 2 and be true.
  if (l.IsFloat() || r.IsFloat()) {
    switch (op) {
      case '=': return l.real == r.real;
      case kTokenNotEqual: return l.real != r.real;
      case '<': return l.real < r.real;
      case '>': return l.real > r.real;
      case kTokenLessEqual: return l.real <= r.real;
      default: return l.real >= r.real;
    }
  }
  switch (op) {
    case '=': return l.integer == r.integer;
    case kTokenNotEqual: return l.integer != r.integer;
    case '<': return l.integer < r.integer;
    case '>': return l.integer > r.integer;
    case kTokenLessEqual: return l.integer <= r.integer;
    default: return l.integer >= r.integer;
  }
}

// Folds two constants under a binary operator of levels 4 to 7 into `out`. False when an
// error was set.
bool FoldConstants(std::int32_t op, const ExpressionHead& l, const ExpressionHead& r, ExpressionType& out) {
  const bool isFloat = IsFloatMode(gExpr.mode);
  // The remainder counts as a bit operator here, so like the shifts it is refused in a float mode.
  const bool bitOperator = op != '*' && op != '/';
  if (isFloat && bitOperator) {
    SetCompileError(MsgFloatOperand);
    return false;
  }
  // The mode decides which zero is meant: 0.4 has the integer 0 but is a valid float divisor.
  if ((op == '/' || op == '%') && (isFloat ? r.real == 0 : r.integer == 0)) {
    SetCompileError(MsgDivisionByZero);
    return false;
  }
  if (isFloat) {
    SetRealConstant(out, op == '*' ? l.real * r.real : l.real / r.real, gExpr.mode == ModeDouble);
    return true;
  }
  // Both operands are copies of their type and value, so out may be the very result they came
  // from.
  const std::int64_t a = l.integer, b = r.integer;
  std::int64_t v = 0;
  switch (op) {
    case '*': v = S(U(a) * U(b)); break;
    // Dividing the smallest int64 by -1 overflows, which is undefined in C++, so the dividend is
    // returned. The remainder by -1 is 0 and is not computed, for the same reason.
    case '/': v = (a == INT64_MIN && b == -1) ? a : a / b; break;
    case '%': v = (b == -1) ? 0 : a % b; break;
    case '&': v = a & b; break;
    case '|': v = a | b; break;
    case '!': v = a ^ b; break;
    case kTokenShiftLeft:
    case kTokenShiftRight:
      if (b < 0) {
        // A scan goes on with 0 instead of an error.
        if (!ScanMode()) {
          SetCompileError(MsgShiftCountRangeExpression);
          return false;
        }
        v = 0;
      } else if (op == kTokenShiftLeft) {
        // C++ leaves shifts by 64 or more undefined, so the result is written out: 0 to the left,
        // and to the right 0 or, for a negative number, -1.
        v = b >= 64 ? 0 : S(U(a) << b);
      } else {
        v = b >= 64 ? (a < 0 ? -1 : 0) : (a >> b);
      }
      break;
    default: break;
  }
  SetIntegerConstant(out, v);
  return true;
}

// The JavaScript of one operator of levels 4 to 7 when at least one side is computed, with
// the texts of the computed sides.
// JavaScript numbers are doubles: &, |, ! (^), << and >> work on 32-bit integers there, so
// those operators cut their operands to 32 bits. In 64-bit mode << and >> are written as
// multiplications and floor divisions by powers of two, and division as Math.trunc, which
// keep values up to 2^53 exact.
bool EmitOperator(std::int32_t op, const ExpressionHead& l, std::string_view lText, const ExpressionHead& r,
                  std::string_view R, bool wide, std::string& text) {
  const bool isFloat = IsFloatMode(gExpr.mode);
  const bool lc = l.kind == KindConstant, rc = r.kind == KindConstant;
  char lBuffer[kNumberTextMax], l32Buffer[kNumberTextMax], rBuffer[kNumberTextMax];
  const std::string_view L = lc ? Const32Text(l32Buffer, l) : lText;
  if (isFloat && op != '*' && op != '/') {
    SetCompileError(MsgFloatOperand);
    return false;
  }
  switch (op) {
    case '*':
      if (lc) {
        if (isFloat) {
          AppendParts(text, "(", DoubleView(lBuffer, l.real), "*", R, ")");
        } else if (l.integer == 2) {
          // Doubling is written as an addition, with the right text appearing twice; a factor of 1
          // disappears. Both apply only when the constant is on the left.
          AppendParts(text, "(", R, "+", R, ")");
        } else if (l.integer == 1) {
          AppendParts(text, R);
        } else {
          AppendParts(text, "(", R, "*", ConstText(lBuffer, l), ")");
        }
      } else {
        AppendParts(text, "(", lText, "*", rc ? ConstText(rBuffer, r) : R, ")");
      }
      return true;
    case '/': {
      if (isFloat) {
        if (lc) AppendParts(text, "(", DoubleView(lBuffer, l.real), "/", R, ")");
        else AppendParts(text, "((", lText, "/", rc ? ConstText(rBuffer, r) : R, "))");
        return true;
      }
      const std::string_view left = lc ? (wide ? ConstText(lBuffer, l) : L) : lText;
      const std::string_view right = rc ? ConstText(rBuffer, r) : R;
      // Both forms cut toward zero: -7/2 is -3.5 and gives -3. The "|0" form also reduces the
      // quotient to 32 bits, which is why wide values use Math.trunc.
      if (wide) AppendParts(text, "Math.trunc(", left, "/", right, ")");
      else AppendParts(text, "((", left, "/", right, ")|0)");
      return true;
    }
    case kTokenShiftLeft:
    case kTokenShiftRight: {
      // Only a constant count can be checked here. A computed one goes into the text as it is.
      if (rc && (r.integer < 0 || r.integer > 63) && !ScanMode()) {
        SetCompileError(MsgShiftCountRangeExpression);
        return false;
      }
      const std::string_view right = rc ? ConstText(rBuffer, r) : R;
      if (lc) {
        AppendParts(text, "(", L, op == kTokenShiftLeft ? "<<" : ">>", right, ")");
      } else if (wide) {
        if (op == kTokenShiftLeft) AppendParts(text, "(", lText, "*Math.pow(2,", right, "))");
        else AppendParts(text, "Math.floor(", lText, "/Math.pow(2,", right, "))");
      } else {
        if (op == kTokenShiftLeft) AppendParts(text, "(", lText, "<<", right, ")");
        else AppendParts(text, "((", lText, ">>", right, ")|0)");
      }
      return true;
    }
    case '%':
      AppendParts(text, "(", lc ? L : lText, "%", rc ? ConstText(rBuffer, r) : R, ")");
      return true;
    case '!':
    case '&':
    case '|': {
      // The source writes exclusive or as '!', JavaScript as '^'.
      const char* sign = op == '!' ? "^" : op == '&' ? "&" : "|";
      if (lc || rc) {
        // These operators do not depend on the order of their sides, so a constant is written
        // second wherever it stood.
        const std::string_view runtime = lc ? R : lText;
        const std::string_view c = lc ? ConstText(lBuffer, l) : ConstText(rBuffer, r);
        AppendParts(text, "(", runtime, op == '&' ? " & " : sign, c, ")");
      } else {
        AppendParts(text, "(", lText, sign, R, ")");
      }
      return true;
    }
    default:
      SetCompileError(MsgSyntaxError);
      return false;
  }
}

// left (= | <> | < | > | <= | >=) right, once
void CompileComparison(const ExpressionHead& left) {
  TokenState& t = Tok();
  const std::int32_t op = t.kind;
  const int slot = gExpr.slots.index;
  // Parentheses keep the comparison mark, so (a = b) = c is refused here. The unparenthesised a =
  // b = c is refused by the last test below.
  if (left.flags & FlagBoolean) {
    SetCompileError(MsgSyntaxError);
    return;
  }
  // Must come before the look at the right side, which overwrites the result.
  if (left.kind != KindConstant) KeepOperandInSlot(slot);
  // An integer left side has to know of a float on the right before the real pass. A constant left
  // side needs no such help, because its text is made after the right side has been read.
  if (RightSideIsFloat(2) && left.kind != KindConstant && !left.IsFloat()) {
    if (!IsFloatMode(gExpr.mode)) gExpr.mode = ModeDouble;
  }
  if (Failed()) return;
  ExpressionHead right;
  if (!ReadRightOperand(2, right)) return;
  if (left.kind == KindConstant && right.kind == KindConstant) {
    SetIntegerConstant(gExpr.result, FoldComparison(op, left, right) ? 1 : 0);
    // The folded result is the integer 1 or 0, so a float mode set by the operands must not carry
    // on.
    gExpr.mode = ModeInteger32;
  } else {
    char lBuffer[kNumberTextMax], rBuffer[kNumberTextMax];
    std::string& text = ScratchText();
    AppendParts(text, left.kind == KindConstant ? ConstText(lBuffer, left) : gExpr.slots.text[slot],
                ComparisonOperatorText(op), right.kind == KindConstant ? ConstText(rBuffer, right) : gExpr.result.text);
    SetComputed(gExpr.result, text, FlagBoolean);
  }
  if (!Failed() && OperatorPrecedence(t.kind) == 2) SetCompileError(MsgSyntaxError);
}

// left op right [op right ...], all operators of one precedence level
// Out of line: most calls of CompileOperatorsAbove find no operator and return at once.
[[gnu::noinline]] void CompileNumericOperators(int level) {
  TokenState& t = Tok();
  PushTemporarySlot();
  if (Failed()) return;
  if (level == 2 && !gExpr.condition) {
    SetCompileError(MsgComparisonOutsideCondition);
    return;
  }
  // The slot keeps the left operand's text: only its type and value are copied. Constants
  // fold into the result, where the folded value stays when nothing is computed.
  ExpressionHead left = gExpr.result;
  if (left.kind == KindString) {
    SetCompileError(MsgMixStringsAndNumbers);
    return;
  }
  // Comes before any right operand, so that a float on the left already governs how that side is
  // read and written.
  SwitchToFloatFor(left);
  if (level == 3) {
    CompileAdditionChain(left);
    PopTemporarySlot();
    return;
  }
  if (level == 2) {
    CompileComparison(left);
    PopTemporarySlot();
    return;
  }
  const int slot = gExpr.slots.index;
  if (left.kind != KindConstant) KeepOperandInSlot(slot);
  while (!Failed() && OperatorPrecedence(t.kind) == level) {
    const std::int32_t op = t.kind;
    // The sign has a precedence but is valid only before an operand, not between two.
    if (op == '~') {
      SetCompileError(MsgSyntaxError);
      return;
    }
    ExpressionHead right;
    if (!ReadRightOperand(level, right)) return;
    const bool wide = IsWide(left) || IsWide(right) || (gExpr.mode & ModeInteger64);
    if (left.kind == KindConstant && right.kind == KindConstant) {
      if (!FoldConstants(op, left, right, gExpr.result)) return;
      // The folded value becomes the next left side: 6*2*a becomes 12*a and is written as (a*12).
      left = gExpr.result;
      continue;
    }
    // A view into the slot, good until the slot is written again at the end of this round.
    const std::string_view leftText = left.kind == KindConstant ? std::string_view() : gExpr.slots.text[slot];
    std::string& text = ScratchText();
    // Slot, result and scratch text are three separate strings, so both operands can be read while
    // the new text is built.
    if (!EmitOperator(op, left, leftText, right, gExpr.result.text, wide, text)) return;
    SetComputed(gExpr.result, text, ResultFlags(wide));
    left = gExpr.result;
    // Only a further operator of the level reads the text from the slot.
    if (!Failed() && OperatorPrecedence(t.kind) == level) KeepOperandInSlot(slot);
  }
  if (Failed()) return;
  PopTemporarySlot();
}

}  // namespace

ExpressionState& Expr() { return gExpr; }
ExpressionHooks& ExpressionResolvers() { return gHooks; }

void ResetExpressionCompiler() {
  // The hooks are kept apart from this state and stay installed.
  gExpr = ExpressionState{};
  ResetVariables();
  ResetStringPool();
  RemoveCompilationConstants();
}

std::string FormatDouble(double value) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.100g", value);
  return buffer;
}

std::string Int64Text(std::int64_t value) {
  // The longest value, the smallest int64, takes 20 characters with its sign.
  char buffer[24];
  return Int64ToText(buffer, value);
}

bool CheckExpressionText(const std::string& text) {
  if (text.size() <= kExpressionTextMax) return true;
  SetCompileError(MsgTooComplexForCpu);
  return false;
}

std::string LiteralPoolText(const std::string& literal, bool nullString) {
  if (nullString) return "\"\"";
  if (ScanMode()) return "_S0";
  return PoolName(InternString(literal));
}

void FinishLiteralOperand(ExpressionType& e) {
  // With keepLiteral set the caller wants the bytes themselves, so no text is made and the literal
  // is not pooled.
  if (!e.IsLiteral() || gExpr.keepLiteral) return;
  if (e.literal.size() > kMaxStringConstantBytes) {
    SetCompileError(MsgLiteralStringTooLong);
    return;
  }
  e.text = LiteralPoolText(e.literal, (e.flags & FlagNullString) != 0);
}

// Slots are handed out from the highest index down. The present one is reused while it is free;
// once it holds a left operand, the next lower one is taken. Each push needs a matching pop.
void PushTemporarySlot() {
  TemporarySlots& s = gExpr.slots;
  s.saved.push_back(s.index);
  if (s.index >= 0 && s.busy[s.index]) --s.index;
  if (s.index < 0) {
    s.index = 0;
    // Marks the entry for PopTemporarySlot, which then drops it without moving the index.
    s.saved.back() = -1;  // nothing to step back from
    SetCompileError(MsgTooComplexForCpu);
    return;
  }
  if (s.index < s.lowest) s.lowest = s.index;
}

void PopTemporarySlot() {
  TemporarySlots& s = gExpr.slots;
  if (s.saved.empty()) return;
  const int back = s.saved.back();
  s.saved.pop_back();
  if (back < 0) return;
  // Scans do not mark slots as busy, so they must not release one either: it may belong to the
  // real pass around them.
  if (!ScanMode()) s.busy[s.index] = false;
  // A push moves down by one slot at most, so a single step up returns to the saved index.
  if (s.index != back) ++s.index;
}

// The texts are left as they are: a slot's text is written whenever it is taken, before
// anything reads it, and keeps its buffer from statement to statement.
void ResetTemporarySlots() {
  TemporarySlots& s = gExpr.slots;
  s.busy.fill(false);
  s.index = kTemporarySlotCount - 1;
  s.lowest = kTemporarySlotCount - 1;
  s.saved.clear();
}

void StoreOperandInSlot(int slot) {
  if (slot < 0 || slot >= kTemporarySlotCount) return;
  ExpressionType& e = gExpr.result;
  // A constant's text is made anew from its value. A single float is narrowed first, so that the
  // text shows the value at that precision.
  if (e.kind == KindConstant) {
    char buffer[kNumberTextMax];
    if (e.IsDouble()) e.text.assign(DoubleView(buffer, e.real));
    else if (e.IsFloat()) e.text.assign(DoubleView(buffer, static_cast<double>(static_cast<float>(e.real))));
    else e.text.assign(Int64ToView(buffer, e.integer));
  } else if (e.IsLiteral()) {
    FinishLiteralOperand(e);
  }
  gExpr.slots.text[static_cast<std::size_t>(slot)] = e.text;
}

void KeepOperandInSlot(int slot) {
  StoreOperandInSlot(slot);
  if (slot < 0 || slot >= kTemporarySlotCount) return;
  // Unmarked in a scan, so nested levels there may share a slot and overwrite each other's text.
  if (!ScanMode()) gExpr.slots.busy[slot] = true;
  // From here on the result counts as computed, so a constant or literal that went into the slot
  // is not folded again.
  gExpr.result.kind = KindComputed;
  gExpr.result.size = 8;
}

void SetResultTypeFromFlags(std::uint32_t flags) {
  ExpressionType& e = gExpr.result;
  e.kind = KindComputed;
  e.flags = 0;
  // The tests run in order of priority: when several of these bits are set, the first match
  // decides. The text is not changed.
  if (flags & 0x08000000u) {
    e.flags = FlagFloat | FlagDouble;
    e.size = 8;
  } else if (flags & 0x20u) {
    e.flags = FlagFloat;
    e.size = 4;
  } else if (flags & 0x10u) {
    e.kind = KindString;
    e.flags = FlagStringExpression;
    gExpr.usesStrings = true;
  } else {
    e.size = 8;
  }
}

const char* ComparisonOperatorText(std::int32_t token) {
  switch (token) {
    case '=': return "==";
    case kTokenNotEqual: return "!=";
    case '<': return "<";
    case '>': return ">";
    case kTokenLessEqual: return "<=";
    // Any other token ends up here, so callers must pass a comparison operator.
    default: return ">=";
  }
}

void FormatComparison(const std::string& first, const std::string& second, std::int32_t token) {
  // The second text goes on the left: "a", "b" and '<' give "b<a".
  gExpr.result.text = second + ComparisonOperatorText(token) + first;
}

void ResetFloatForLimit() {
  // Applies to single float mode alone; in the other modes the result is left as it is.
  if (gExpr.mode != ModeFloat) return;
  gExpr.mode = ModeInteger32;
  ExpressionType& e = gExpr.result;
  e.kind = KindComputed;
  e.size = 8;
  e.flags = 0;
}

void ReadAndCompileOperand() {
  NestingGuard guard;
  if (!guard.ok || Failed()) return;
  TokenState& t = Tok();
  const char* at = SkipBlanksAt(t.pos);
  // Looked for in the raw text, before a token is read, because Not is an operand prefix. The
  // other three words need a left side and are errors here.
  if (std::int32_t keyword = KeywordAt(at)) {
    if (keyword != kTokenNot) {
      SetCompileError(MsgSyntaxError);
      return;
    }
    t.pos = at + 3;
    CompileNotOperand();
    return;
  }
  ReadSourceToken(t);
  if (Failed()) return;
  // A literal, a number and a variable set the whole result; the other operands start from
  // a clear one.
  if (t.literalLength >= 0) {
    CompileLiteralOperand();
    return;
  }
  if (!t.word.empty()) {
    if (IsDigit(static_cast<unsigned char>(t.word[0]))) {
      CompileNumberOperand(10);
      return;
    }
    bool prefix = false;
    if (t.kind == kTokenModuleSeparator) {
      gExpr.result.Clear();
      // Kept as a copy, since reading the name behind the separator replaces the token's word.
      const std::string module = t.word;
      if (!gHooks.useModulePrefix || !gHooks.useModulePrefix(module)) {
        if (!Failed()) SetCompileErrorText(MsgModuleNotFound, module.c_str());
        return;
      }
      prefix = true;
      ReadSourceToken(t);
      if (t.word.empty()) {
        if (t.kind == '#') {
          CompileConstantOperand();
        } else {
          SetCompileError(MsgSyntaxError);
        }
        return;
      }
    }
    CompileNameOperand(prefix);
    return;
  }
  gExpr.result.Clear();
  switch (t.kind) {
    case '(':
      CompileParenthesis();
      return;
    case '-':
      CompileUnaryMinus();
      return;
    case '~':
      if (*t.pos == '"') {
        // Switched on for this one token and off again at once, so later literals are read in the
        // normal way.
        t.escapeMode = 1;
        ReadSourceToken(t);
        t.escapeMode = 0;
        if (!Failed()) CompileLiteralOperand();
        return;
      }
      CompileBinaryNot();
      return;
    case '#':
      CompileConstantOperand();
      return;
    case '$':
    case '%': {
      const int radix = t.kind == '$' ? 16 : 2;
      // The digits must follow the sign directly.
      if (IsBlank(*t.pos)) {
        SetCompileError(MsgSyntaxError);
        return;
      }
      ReadSourceToken(t);
      if (t.word.empty()) {
        SetCompileError(radix == 16 ? MsgBadHexadecimalNumber : MsgBadBinaryNumber);
        return;
      }
      CompileNumberOperand(radix);
      return;
    }
    case '*':
      if (!IsWordStart(static_cast<unsigned char>(*t.pos))) {
        SetCompileError(MsgSyntaxError);
        return;
      }
      ReadSourceToken(t);
      // A name behind '*' with a parenthesis may be a call through a pointer. If the hook declines
      // without an error, it is read as a pointer variable.
      if (t.kind == '(' && gHooks.compilePointerCall && gHooks.compilePointerCall(t.word)) return;
      if (Failed()) return;
      CompileVariableOperand(true, true);
      return;
    case '@':
      CompileAddressOperand();
      return;
    default:
      SetCompileError(MsgSyntaxError);
      return;
  }
}

// Consumes operators that bind tighter than level and leaves the token at the first one that does
// not. For a+b*c the '+' is taken here at level 3, and its right side calls this again with 3, so
// b*c is finished before the addition is written.
void CompileOperatorsAbove(int level) {
  TokenState& t = Tok();
  while (!Failed()) {
    const int precedence = t.kind == kTokenWord ? 0 : OperatorPrecedence(t.kind);
    if (precedence <= level) return;
    if (precedence == 1) {
      CompileLogicalOperators();
      continue;
    }
    // The left side chooses the routine; mixing strings and numbers is sorted out there.
    if (gExpr.result.kind == KindString) {
      CompileStringOperators(precedence);
    } else {
      CompileNumericOperators(precedence);
    }
  }
}

void CompileExpressionLevel(int level) {
  ReadAndCompileOperand();
  if (!Failed()) CompileOperatorsAbove(level);
}

int CompileExpression(std::uint32_t flags, std::int32_t numericMode) {
  // Leaves before anything has been changed, so there is nothing to put back.
  if (Failed()) return 0;
  // Calls nest, for example for arguments, so the settings of the surrounding expression are
  // saved. The result and the token are not: they are how the caller gets its answer.
  const std::int32_t savedMode = gExpr.mode;
  const bool savedCondition = gExpr.condition;
  const bool savedKeep = gExpr.keepLiteral;
  const bool savedConcatenation = gExpr.inConcatenation;
  if (flags & ExprResetSlots) ResetTemporarySlots();
  if (flags & ExprStatementStart) {
    gExpr.result.Clear();
    gExpr.slots.index = kTemporarySlotCount - 1;
    gExpr.statementDone = false;
  }
  if (flags & ExprScanOnly) ++gExpr.scanDepth;
  gExpr.mode = numericMode;
  gExpr.condition = (flags & ExprCondition) != 0;
  gExpr.keepLiteral = (flags & ExprKeepLiteral) != 0;
  gExpr.inConcatenation = false;

  CompileExpressionLevel(0);
  ExpressionType& e = gExpr.result;
  if (!Failed()) {
    if (e.IsLiteral() && !gExpr.keepLiteral) FinishLiteralOperand(e);
    if (e.kind == KindNone) SetCompileError(MsgSyntaxError);
  }
  if (!Failed()) {
    const bool isString = e.kind == KindString;
    if ((flags & ExprIntegerOnly) && (isString || e.IsFloat())) SetCompileError(MsgIntegerExpressionExpected);
    else if ((flags & ExprNoString) && isString) SetCompileError(MsgIntegerExpressionExpected);
    else if ((flags & ExprStringRequired) && !isString) SetCompileError(MsgStringExpressionExpected);
    else if ((flags & ExprWholeLine) && Tok().kind != kTokenEndOfStatement) SetCompileError(MsgGarbageAtEndOfLine);
  }
  // There is no early return after the depth was raised, so a failed expression also comes through
  // here and leaves depth and settings as they were.
  if (flags & ExprScanOnly) --gExpr.scanDepth;
  gExpr.mode = savedMode;
  gExpr.condition = savedCondition;
  gExpr.keepLiteral = savedKeep;
  gExpr.inConcatenation = savedConcatenation;
  return Failed() ? 0 : 1;
}

// Finds where each argument starts and whether it is a string, without producing code. On success
// the token ends up behind the closing parenthesis; to compile the arguments, a caller goes back
// through out.starts.
bool ScanCallArguments(ScannedArguments& out, const char* name, int (*parameterKind)(int position)) {
  TokenState& t = Tok();
  out.starts.clear();
  out.isString.clear();
  out.count = 0;
  Borrowed<ExpressionType> savedResult;
  *savedResult = gExpr.result;
  SlotsKeeper slots;
  ++gExpr.scanDepth;
  const char* p = SkipBlanksAt(t.pos);
  if (*p == ')') {
    t.pos = p + 1;
    ReadNextOperator();
  } else {
    int position = 0;
    while (!Failed()) {
      const char* start = SkipBlanksAt(t.pos);
      const int kind = parameterKind ? parameterKind(position) : 0;
      bool isString = false;
      // At the nesting limit the shortcut is not taken, so that the full path reports the error.
      if (LoneTokenArgument(start) && gExpr.nesting < kMaxExpressionNesting) {
        ReadSourceToken(t);
      } else {
        const std::int32_t mode =
            (kind == TypeStructure || kind == TypeRuntimeStructure) ? ModeStructureName : ModeUntyped;
        const bool savedWhole = gExpr.wholeContainerWanted;
        gExpr.wholeContainerWanted = kind == TypeList || kind == TypeMap || kind == TypeRuntimeList || kind == TypeRuntimeMap;
        CompileExpression(0, mode);
        // Put back before the failure test, so that leaving the loop cannot leave the flag
        // changed.
        gExpr.wholeContainerWanted = savedWhole;
        if (Failed()) break;
        const ExpressionType& e = gExpr.result;
        // A literal is reported as no string, which agrees with the shortcut above, where isString
        // stays false.
        isString = e.kind == KindString && !e.IsLiteral();
        if ((e.flags & FlagFixedString) && (kind == TypeList || kind == TypeMap || kind == TypeRuntimeList ||
                                           kind == TypeRuntimeMap)) {
          isString = false;
        }
      }
      // These kinds fill two parameter positions, so their start is listed twice and count covers
      // positions, not written arguments: a number followed by a structure gives 3.
      const int copies = (kind == TypeStructure || kind == TypeRuntimeArray || kind == TypeRuntimeList ||
                          kind == TypeRuntimeMap || kind == TypeRuntimeStructure)
                             ? 2
                             : 1;
      for (int i = 0; i < copies; ++i) {
        out.starts.push_back(start);
        out.isString.push_back(isString);
        ++position;
      }
      if (t.kind == ',') continue;
      if (t.kind == ')') {
        ReadNextOperator();
        break;
      }
      if (t.kind == kTokenEndOfStatement) {
        SetCompileErrorText(MsgIncorrectParameterCount, name);
      } else {
        SetCompileError(MsgSyntaxError);
      }
      break;
    }
  }
  --gExpr.scanDepth;
  // Runs after the depth has been lowered, on the failure path too, before the caller's result is
  // put back.
  slots.Restore();
  gExpr.result = *savedResult;  // one copy back; a swap moves both objects thrice
  out.count = static_cast<int>(out.starts.size());
  return !Failed();
}

}  // namespace tw::compiler
