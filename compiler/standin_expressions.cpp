// The stand-in expression compiler: enough of the language for the statement parser's
// programs to run (numbers, literal strings, variables with a type suffix, #constants,
// parentheses and the arithmetic, comparison and logical operators). Calls are error 12.
// The real expression compiler replaces this table as a whole.
#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "compilerconstants.h"
#include "emit.h"
#include "lexer.h"
#include "messages.h"
#include "numbers.h"
#include "output.h"
#include "source.h"
#include "statement_expressions.h"

namespace tw::compiler {

namespace {

// Translates expressions directly into JavaScript text by precedence climbing, without building a
// syntax tree. Compile and CompileStatementLine start from the lexer's current token; Binary
// fetches operands through Operand and joins their texts through Combine. Literal texts, variables
// and constants gather in one static state on the way. HeadDeclarations writes the declarations
// from that state, so it has to run after the expressions are compiled and before Reset empties
// it. Failures are recorded in the shared compile error, and a value returned after one is
// meaningless.
constexpr int kMaxNesting = 200;

struct StandInState {
  // Above 0, statements are parsed but write no output line.
  int scanDepth = 0;
  int nesting = 0;
  std::vector<std::string> pool;                // literal texts, pool number = index + 1
  std::map<std::string, char> variables;        // JavaScript name -> type letter
  // The map sorts by name; this keeps the order of first use for the declarations.
  std::vector<std::string> variableOrder;
  std::map<std::string, StatementValue> constants;  // lower-case name -> value
};

StandInState& S() {
  static StandInState state;
  return state;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Number 1 belongs to the empty string, which HeadDeclarations puts in front of the pool, so the
// text at index 0 is _S2. A repeated text gets the name it already has, and an empty one is
// written in place without an entry.
std::string PoolName(const std::string& literal) {
  if (literal.empty()) return "\"\"";
  StandInState& s = S();
  for (std::size_t i = 0; i < s.pool.size(); ++i)
    if (s.pool[i] == literal) return "_S" + std::to_string(i + 2);
  s.pool.push_back(literal);
  return "_S" + std::to_string(s.pool.size() + 1);
}

StatementValue IntegerConstant(std::int64_t v) {
  StatementValue r;
  r.kind = StatementValue::Constant;
  r.integer = v;
  r.real = static_cast<double>(v);
  // 2147483647 still has size 4; 2147483648 becomes a 64-bit value of size 8.
  r.is64 = v < INT32_MIN || v > INT32_MAX;
  r.size = r.is64 ? 8 : 4;
  r.text = std::to_string(v);
  return r;
}

StatementValue DoubleConstant(double v) {
  StatementValue r;
  r.kind = StatementValue::Constant;
  r.isDouble = true;
  r.real = v;
  // The integer part is cut toward zero: 2.9 gives 2.
  r.integer = static_cast<std::int64_t>(v);
  r.size = 8;
  r.text = FormatDoubleText(v);
  return r;
}

StatementValue StringLiteral(const std::string& text) {
  StatementValue r;
  r.kind = StatementValue::String;
  r.literal = true;
  r.literalText = text;
  r.nullString = text.empty();
  r.text = PoolName(text);
  return r;
}

// A variable by name and optional type letter, declared on first use.
StatementValue VariableOperand(const std::string& name, char type) {
  // Lower-casing makes Count and COUNT the same variable, v_count, and the prefix keeps names
  // clear of JavaScript's reserved words.
  std::string js = "v_" + Lower(name);
  StandInState& s = S();
  auto it = s.variables.find(js);
  if (it == s.variables.end()) {
    // The type is settled at first use, and later mentions take the stored letter. Without a
    // letter, a name ending in $ is a string and any other a 4-byte integer.
    if (type == 0) type = (!name.empty() && name.back() == '$') ? 's' : 'i';
    it = s.variables.emplace(js, type).first;
    s.variableOrder.push_back(js);
  }
  StatementValue r;
  r.text = js;
  r.plainVariable = true;
  switch (it->second) {
    case 's': r.kind = StatementValue::String; break;
    case 'f': r.kind = StatementValue::Variable; r.isFloat = true; r.size = 4; break;
    case 'd': r.kind = StatementValue::Variable; r.isDouble = true; r.size = 8; break;
    case 'q': r.kind = StatementValue::Variable; r.is64 = true; r.size = 8; break;
    case 'b': case 'a': r.kind = StatementValue::Variable; r.size = 1; break;
    case 'w': case 'u': case 'c': r.kind = StatementValue::Variable; r.size = 2; break;
    default: r.kind = StatementValue::Variable; r.size = 4; break;
  }
  return r;
}

bool IsNumeric(const StatementValue& v) { return v.kind != StatementValue::String && v.kind != StatementValue::None; }

StatementValue Binary(TokenState& t, int minPrecedence);

// One operand; the token is left on the operator after it.
StatementValue Operand(TokenState& t) {
  StatementValue r;
  if (++S().nesting > kMaxNesting) {
    SetCompileError(111);
    return r;
  }
  // The destructor lowers the nesting count at each return below, including the early ones after
  // an error.
  struct Leave {
    ~Leave() { --S().nesting; }
  } leave;
  char first = ReadSourceToken(t);
  if (CompileErrorIsSet()) return r;
  // The length is 0 for an empty literal, so the test is for not negative rather than for above 0.
  if (t.literalLength >= 0) return StringLiteral(t.literal);
  if (t.word.empty()) {
    if (t.kind == '(') {
      r = Binary(t, 1);
      if (CompileErrorIsSet()) return r;
      if (t.kind != ')') {
        SetCompileError(2);
        return r;
      }
      // A word's token already carries the operator after it, but a closing parenthesis does not,
      // so that operator is read here for Binary to find.
      ReadOperatorAfterWord(t);
      if (r.kind == StatementValue::Variable) r.kind = StatementValue::Computed;
      r.plainVariable = false;
      // A constant stays without parentheses so that folding can go on: (2+3)*4 becomes 5*4 and
      // then 20. Other texts need them to keep the grouping in JavaScript.
      if (r.kind != StatementValue::Constant) r.text = "(" + r.text + ")";
      return r;
    }
    if (t.kind == '-' || t.kind == '+') {
      bool minus = t.kind == '-';
      // A sign takes a single operand, so it binds tighter than the binary operators: -a*b is
      // (-a)*b.
      r = Operand(t);
      if (CompileErrorIsSet() || !minus) return r;
      if (!IsNumeric(r)) {
        SetCompileError(1);
        return r;
      }
      if (r.kind == StatementValue::Constant)
        return r.IsFloatingPoint() ? DoubleConstant(-r.real) : IntegerConstant(-r.integer);
      r.kind = StatementValue::Computed;
      r.plainVariable = false;
      r.text = "-" + r.text;
      return r;
    }
    if (t.kind == kTokenNot) {
      // Minimum 2 takes in comparisons but stops at the logical operators: Not a = b And c becomes
      // !(v_a==v_b)&&v_c.
      r = Binary(t, 2);
      r.kind = StatementValue::Computed;
      r.plainVariable = false;
      r.logical = true;
      r.text = "!(" + r.text + ")";
      return r;
    }
    if (t.kind == '#') {
      ReadSourceToken(t);
      // The program's own constants are searched before the built-in ones, so they win when the
      // names are equal.
      auto it = S().constants.find(Lower(t.word));
      if (it != S().constants.end()) return it->second;
      const BuiltinConstant* b = FindCompilerConstant(t.word);
      if (!b) {
        SetCompileErrorText(60, t.word.c_str());
        return r;
      }
      if (b->kind == BuiltinConstant::Integer) return IntegerConstant(b->integer);
      if (b->kind == BuiltinConstant::Float) return DoubleConstant(b->real);
      return StringLiteral(b->text);
    }
    SetCompileError(1);
    return r;
  }
  if (IsDigit(static_cast<unsigned char>(first))) {
    NumberValue n;
    if (!ParseNumberLiteral(t, 10, n)) {
      if (!CompileErrorIsSet()) SetCompileError(1);
      return r;
    }
    return n.isFloat ? DoubleConstant(n.real) : IntegerConstant(n.integer);
  }
  // Copied because reading a type suffix below overwrites t.word.
  std::string name = t.word;
  if (t.kind == '(') {
    SetCompileErrorText(12, name.c_str());
    return r;
  }
  char type = 0;
  if (t.kind == '.' && !t.dollar) {
    // This read also moves the token on to the operator after the suffix, where Binary expects it.
    ReadSourceToken(t);
    if (t.word.size() != 1 || !IsNativeTypeName(t.word)) {
      SetCompileError(1);
      return r;
    }
    type = static_cast<char>(std::tolower(static_cast<unsigned char>(t.word[0])));
  }
  return VariableOperand(name, type);
}

const char* OperatorText(std::int32_t kind) {
  switch (kind) {
    case '=': return "==";
    case kTokenNotEqual: return "!=";
    case '<': return "<";
    case '>': return ">";
    case kTokenLessEqual: return "<=";
    case kTokenGreaterEqual: return ">=";
    case kTokenAnd: return "&&";
    case kTokenOr: return "||";
    // This only has to be non-null, as Combine writes XOr with a text of its own.
    case kTokenXOr: return "!=";
    case '+': return "+";
    case '-': return "-";
    case '*': return "*";
    case '/': return "/";
    case '&': return "&";
    case '|': return "|";
    case '%': return "%";
    case kTokenShiftLeft: return "<<";
    case kTokenShiftRight: return ">>";
    default: return nullptr;
  }
}

StatementValue Combine(std::int32_t op, StatementValue a, StatementValue b) {
  StatementValue r;
  const char* text = OperatorText(op);
  if (!text) {
    SetCompileError(1);
    return r;
  }
  const bool strings = a.kind == StatementValue::String || b.kind == StatementValue::String;
  const std::int8_t precedence = OperatorPrecedence(op);
  // Strings combine only with strings, and only by + or a comparison, which has precedence 2.
  if (strings && (a.kind != b.kind || (op != '+' && precedence != 2))) {
    SetCompileError(op == '+' ? 189 : 1);
    if (op == '+') gState.error.message = "String and numeric values can not be added.";
    return r;
  }
  // Only integer +, - and * are folded; other operations on constants stay as JavaScript text and
  // become Computed.
  if (a.kind == StatementValue::Constant && b.kind == StatementValue::Constant && !a.IsFloatingPoint() &&
      !b.IsFloatingPoint() && (op == '+' || op == '-' || op == '*')) {
    std::int64_t v = op == '+' ? a.integer + b.integer : op == '-' ? a.integer - b.integer : a.integer * b.integer;
    return IntegerConstant(v);
  }
  r.kind = strings && op == '+' ? StatementValue::String : StatementValue::Computed;
  r.isDouble = a.IsFloatingPoint() || b.IsFloatingPoint();
  r.is64 = a.is64 || b.is64;
  r.size = r.isDouble || r.is64 ? 8 : 4;
  r.comparison = precedence == 2;
  r.logical = precedence == 1;
  // JavaScript divides in floating point, so an integer quotient is cut toward zero: 7/2 becomes
  // Math.trunc(7/2), which is 3.
  if (op == '/' && !r.isDouble) {
    r.text = "Math.trunc(" + a.text + "/" + b.text + ")";
  } else if (op == kTokenXOr) {
    // Each side is reduced to 0 or 1 first. For 5 XOr 3 that gives 1^1, which is 0, while 5^3 on
    // the numbers would be 6.
    r.text = "((" + a.text + ")?1:0)^((" + b.text + ")?1:0)";
  } else {
    r.text = a.text + text + b.text;
  }
  // The result is a truth value even when the operands were doubles.
  if (r.comparison || r.logical) r.isDouble = false, r.size = 4;
  return r;
}

// The right side is read with a minimum one higher than the operator's own precedence, so equal
// operators group to the left: 10-4-3 is (10-4)-3, or 3. In 2+3*4 the inner call takes 3*4 before
// the sum is made.
StatementValue Binary(TokenState& t, int minPrecedence) {
  StatementValue left = Operand(t);
  while (!CompileErrorIsSet() && t.precedence >= minPrecedence && t.precedence > 0) {
    // Saved because the recursive call moves the token on.
    std::int32_t op = t.kind;
    int precedence = t.precedence;
    StatementValue right = Binary(t, precedence + 1);
    if (CompileErrorIsSet()) break;
    left = Combine(op, std::move(left), std::move(right));
  }
  return left;
}

bool Compile(std::uint32_t flags, std::int32_t, StatementValue& out) {
  TokenState& t = CurrentToken();
  // A condition keeps comparisons and logical operators; elsewhere they end the value.
  out = Binary(t, (flags & kExprCondition) ? 1 : 3);
  if (!CompileErrorIsSet() && (flags & kExprNoString) && out.kind == StatementValue::String)
    SetCompileErrorText(189, "To");
  return !CompileErrorIsSet();
}

bool CompileStatementLine(StatementValue& out, bool& written) {
  TokenState& t = CurrentToken();
  written = false;
  // This looks ahead without consuming anything. Operand would take a leading # for the use of a
  // constant and fail on a name not yet defined.
  const char* start = t.pos;
  while (IsBlank(*start)) ++start;
  if (*start == '#') {
    // #Name = value: a constant of the compilation, no JavaScript.
    ReadSourceToken(t);
    // The first read takes the #, this one the name together with the = after it.
    ReadSourceToken(t);
    std::string name = Lower(t.word);
    if (t.kind != '=') {
      SetCompileError(1);
      return false;
    }
    StatementValue value = Binary(t, 1);
    if (CompileErrorIsSet()) return false;
    // The value must be known now: #N = 2*3 stores 6, but an expression left as JavaScript text is
    // refused. Defining a name again replaces its value.
    if (value.kind != StatementValue::Constant && !value.literal) {
      SetCompileError(1);
      return false;
    }
    S().constants[name] = value;
    out = StatementValue{};
    return true;
  }
  // Operand is used because Binary would take the = for a comparison.
  StatementValue target = Operand(t);
  if (CompileErrorIsSet()) return false;
  if (t.kind != '=') {
    // A variable standing alone is a declaration, already made by VariableOperand; written stays
    // false.
    if (t.kind == kTokenEndOfStatement && target.plainVariable) {
      out = target;
      return true;
    }
    SetCompileError(1);
    return false;
  }
  // Only the first = assigns. In a = b = c the second one compares, giving v_a=((v_b==v_c)?1:0).
  StatementValue value = Binary(t, 1);
  if (CompileErrorIsSet()) return false;
  if ((target.kind == StatementValue::String) != (value.kind == StatementValue::String)) {
    SetCompileErrorText(target.kind == StatementValue::String ? 94 : 189, "=");
    return false;
  }
  std::string text = value.text;
  // JavaScript's true and false are turned into 1 and 0. Otherwise a floating-point value is
  // rounded for an integer target, so 2.6 is stored as 3.
  if (value.comparison || value.logical) text = "((" + text + ")?1:0)";
  else if (target.kind == StatementValue::Variable && !target.IsFloatingPoint() && value.IsFloatingPoint())
    text = "Math.round(" + text + ")";
  // While scanning, the line is left out but written is still set, and the variables and literals
  // met remain in the state.
  if (S().scanDepth == 0) AppendOutputLine(target.text + "=" + text);
  written = true;
  out = target;
  return true;
}

// A depth rather than a switch, so that scans can nest; each raise needs a matching call with a
// negative delta.
void RaiseScanDepth(int delta) { S().scanDepth += delta; }
bool Scanning() { return S().scanDepth > 0; }

void ResetFloatForLimit(StatementValue& v) {
  if (v.kind != StatementValue::Constant && v.IsFloatingPoint()) v.text = "Math.round(" + v.text + ")";
}

// This clears the scan depth and nesting count too, so it must not run inside an expression, where
// Leave would then take the new count below 0.
void Reset() { S() = StandInState{}; }

std::string HeadDeclarations() {
  StandInState& s = S();
  std::vector<std::string> pool;
  pool.reserve(s.pool.size() + 1);
  pool.push_back("");  // number 1, the empty string, is never declared
  pool.insert(pool.end(), s.pool.begin(), s.pool.end());
  std::string out = StringPoolText(pool, 1);
  // Start values make a variable that is read before its first assignment an empty string or 0
  // instead of undefined.
  for (const std::string& js : s.variableOrder)
    out += "var " + js + (s.variables[js] == 's' ? "=\"\";\n" : "=0;\n");
  return out;
}

}  // namespace

StatementExpressions StandInExpressionCompiler() {
  StatementExpressions e;
  e.compile = Compile;
  e.compileStatement = CompileStatementLine;
  e.raiseScanDepth = RaiseScanDepth;
  e.scanning = Scanning;
  e.poolName = PoolName;
  e.resetFloatForLimit = ResetFloatForLimit;
  e.reset = Reset;
  e.headDeclarations = HeadDeclarations;
  return e;
}

// The table is built on the first call and returned by reference, so assigning to it replaces the
// expression compiler for later callers.
StatementExpressions& StatementExpressionCompiler() {
  static StatementExpressions table = StandInExpressionCompiler();
  return table;
}

}  // namespace tw::compiler
