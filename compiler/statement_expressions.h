// What the statement parser needs of the expression compiler, as one table of entry points
// (filled in expression_port.cpp), so that the statement handlers read one small result type.
#pragma once
#include <cstdint>
#include <string>

namespace tw::compiler {

// The result of one compiled expression, as the statement handlers read it.
struct StatementValue {
  enum Kind { None = 0, Variable = 1, Constant = 2, Computed = 3, String = 4 };
  Kind kind = None;
  std::string text;          // the JavaScript text
  bool literal = false;      // one literal string and nothing else
  bool nullString = false;   // that literal is the empty string
  std::string literalText;   // its value
  bool comparison = false;   // built by a comparison
  bool logical = false;      // built with And, Or, XOr or Not
  bool isFloat = false;      // 32-bit float
  bool isDouble = false;     // 64-bit float
  bool is64 = false;         // quad or integer
  bool structured = false;   // a structure (not a native value)
  bool plainVariable = false;  // a variable that is no array element, field or list element
  int size = 4;              // byte size of the numeric type
  std::int64_t integer = 0;  // constant value
  double real = 0;

  bool IsNumericConstant() const { return kind == Constant; }
  bool IsFloatingPoint() const { return isFloat || isDouble; }
};

// Expression flags of the statement calls (the bits the expression compiler defines).
enum StatementExpressionFlags : std::uint32_t {
  kExprFreeSlots = 0x001,
  kExprStatementStart = 0x002,
  kExprNoString = 0x010,
  kExprKeepLiterals = 0x040,
  kExprWholeLine = 0x080,
  kExprScanOnly = 0x200,
  kExprCondition = 0x400,
};

struct StatementExpressions {
  // Compiles from the token's reading position; the token is left on the operator that
  // ended the expression. False when an error is set.
  bool (*compile)(std::uint32_t flags, std::int32_t numericMode, StatementValue& out) = nullptr;
  // An expression statement from the token's reading position: an assignment or a call is
  // written as a line (and `written` set), a plain value is left in out.text.
  bool (*compileStatement)(StatementValue& out, bool& written) = nullptr;
  // Above 0 nothing may be written; the statement parser raises it around constant
  // definitions.
  void (*raiseScanDepth)(int delta) = nullptr;
  bool (*scanning)() = nullptr;
  // The pool name of a literal ("_S%d"), entering it when new.
  std::string (*poolName)(const std::string& literal) = nullptr;
  // Makes a float limit of For an integer at run time.
  void (*resetFloatForLimit)(StatementValue& value) = nullptr;
  // Set while a Debug value is compiled (float sums become doubles).
  void (*setDebugMark)(bool on) = nullptr;
  // EnableExplicit / DisableExplicit: variables must be declared before use.
  void (*setExplicit)(bool on) = nullptr;
  // Changes a built-in integer constant in place (QV_Compiler_EnableExplicit, ...).
  void (*setConstantInteger)(const char* name, std::int64_t value) = nullptr;
};

StatementExpressions& StatementExpressionCompiler();

}  // namespace tw::compiler
