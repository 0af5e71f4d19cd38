// The expression compiler: one Tarnwick expression of the current line becomes the text of
// one JavaScript expression, with its kind and numeric type, in one pass over the tokens
// (precedence climbing on global state, no syntax tree). Constants fold at compile time;
// pending left operands wait in seven temporary slots.
//
// How a statement handler uses it: put the token's reading position at the start of the
// expression (CurrentToken().pos), call CompileExpression, read Expression() (text and
// kind); the token then holds the operator that ended the expression (kind 0 at the end of
// the statement, ')' ',' To ...). Assignment lines go to CompileAssignmentStatement.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "texthelpers.h"

namespace tw::compiler {

struct StructureRecord;
struct VariableRecord;
struct TokenState;

enum ExpressionKind : std::int32_t {
  KindNone = 0,
  KindVariable = 1,  // a numeric variable, element or field that can be assigned to
  KindConstant = 2,  // a number known at compile time
  KindComputed = 3,  // a number computed at run time
  KindString = 4,    // a string: variable, literal or expression
};

enum ExpressionFlag : std::uint32_t {
  FlagFloat = 1u << 0,   // a 32-bit float (with FlagDouble: a 64-bit float)
  FlagDouble = 1u << 1,
  FlagLiteralString = 1u << 2,  // one literal of the pool (its text in ExpressionType::literal)
  FlagStringExpression = 1u << 3,
  FlagFixedString = 1u << 4,
  FlagUnsignedSmall = 1u << 5,  // .a, .c, .u
  Flag64 = 1u << 6,             // quad or integer, or a constant outside the 32-bit range
  FlagStructured = 1u << 7,
  FlagPointer = 1u << 8,
  FlagAddress = 1u << 9,
  FlagBoolean = 1u << 10,  // from a comparison
  FlagLogical = 1u << 11,  // from And, Or, XOr or Not
  FlagProcedureAddress = 1u << 12,
  FlagListElement = 1u << 13,
  FlagMapElement = 1u << 14,
  FlagGlobal = 1u << 15,   // a Global of the main program or a public module variable
  FlagNullString = 1u << 16,  // the literal is the null string
  FlagCall = 1u << 17,        // a call of a command or procedure: may stand as a statement
  FlagWholeContainer = 1u << 18,  // a whole list or map field ("x\\f()"), elementType TypeList or TypeMap
};

// The numeric modes: how arithmetic is compiled.
enum NumericMode : std::int32_t {
  ModeInteger32 = 0,
  ModeUntyped = 1,  // results kept as they come (constant definitions, Debug, arguments)
  ModeFloat = 4,
  ModeDouble = 12,  // ModeFloat | 8
  ModeList = 16,
  ModeInteger64 = 0x20,
  ModeMap = 64,
  ModeStructureName = 0x80,
};

inline bool IsFloatMode(std::int32_t mode) { return (mode & ModeFloat) != 0; }

// The type and value of an operand, without its texts.
struct ExpressionHead {
  std::int32_t kind = KindNone;
  std::uint32_t flags = 0;
  std::int32_t size = 8;  // byte size of the numeric type (range casts of assignments)
  std::int64_t integer = 0;  // constant value, kept in step with `real` for constants
  double real = 0;
  std::uint8_t elementType = 0;  // type code of the last variable operand
  StructureRecord* structure = nullptr;
  bool pointerMark = false;  // the variable was written *name
  std::int32_t fixedLength = 0;
  VariableRecord* variable = nullptr;  // the last variable operand, when the result is one
  std::int32_t logicalOperator = 0;  // kTokenAnd or kTokenOr at the top of a logical text

  bool IsFloat() const { return (flags & FlagFloat) != 0; }
  bool IsDouble() const { return (flags & FlagDouble) != 0; }
  bool IsLiteral() const { return kind == KindString && (flags & FlagLiteralString) != 0; }
};

// Copied from memory, which is cheaper than building a temporary head to copy.
inline constexpr ExpressionHead kEmptyHead{};

// The result of the last operand or expression.
struct ExpressionType : ExpressionHead {
  std::string text;     // the JavaScript text
  std::string literal;  // the text of a literal string not (yet) in the pool

  // The default state, in place: the texts keep their buffers.
  void Clear() {
    static_cast<ExpressionHead&>(*this) = kEmptyHead;
    text.clear();
    literal.clear();
  }
  ExpressionHead& Head() { return *this; }
};

inline constexpr std::size_t kExpressionTextMax = 20480;
inline constexpr int kTemporarySlotCount = 7;
inline constexpr int kMaxConcatenationLevels = 126;
// Nested parentheses, unary operators and calls inside one expression; deeper is error 111.
inline constexpr int kMaxExpressionNesting = 256;

// The seven slots that hold pending left operands, numbered 6 down to 0.
struct TemporarySlots {
  std::array<std::string, kTemporarySlotCount> text;
  std::array<bool, kTemporarySlotCount> busy{};
  int index = kTemporarySlotCount - 1;
  int lowest = kTemporarySlotCount - 1;
  std::vector<int> saved;
};

// CompileExpression flags.
enum ExpressionFlags : std::uint32_t {
  ExprResetSlots = 0x001,
  ExprStatementStart = 0x002,
  ExprIntegerOnly = 0x008,
  ExprNoString = 0x010,
  ExprKeepLiteral = 0x040,  // literals stay compile-time text (constant definitions)
  ExprWholeLine = 0x080,
  ExprStringRequired = 0x100,
  ExprScanOnly = 0x200,
  ExprCondition = 0x400,
};

// The global expression state of the compilation in progress.
struct ExpressionState {
  ExpressionType result;
  ExpressionType target;  // what the last assignment assigned to
  std::int32_t mode = ModeInteger32;
  int scanDepth = 0;        // above 0: nothing is written, nothing is counted
  bool condition = false;   // comparisons and logical operators allowed
  bool keepLiteral = false;  // ExprKeepLiteral in force
  bool constantDefinition = false;
  bool inDebug = false;     // set by the Debug statement: float sums are doubles
  bool inDataSection = false;
  bool statementDone = false;  // the statement was compiled whole (assignment, constant)
  bool usesStrings = false;
  // Set while the operand of "@" is read: an interface method gives its function.
  bool methodAddressWanted = false;
  // Set while an argument or operand that names a whole list or map is read: a list or map
  // field written "f()" then stands for the container itself.
  bool wholeContainerWanted = false;
  int nesting = 0;
  int concatenationDepth = 0;
  bool inConcatenation = false;  // reading an operand of a concatenation
  const char* statementStart = nullptr;  // where the statement's first operand begins
  TemporarySlots slots;
};

ExpressionState& Expr();
inline ExpressionType& Expression() { return Expr().result; }
inline bool ScanMode() { return Expr().scanDepth > 0; }

// What later parts of the compiler resolve for the expression compiler. Each hook left
// null means "not known yet".
struct ExpressionHooks {
  // A name followed by "(": a command, procedure, imported function, prototype variable,
  // array, list or map. The token stands on the "(" (kind '('). Returns true when it
  // compiled the operand into Expression() (or set an error), false when the name is
  // none of them.
  bool (*compileCall)(const std::string& name, bool modulePrefix) = nullptr;
  // "*name(": a pointer variable typed by a prototype, called through. Same contract.
  bool (*compilePointerCall)(const std::string& name) = nullptr;
  // "Name::": true when the module exists; it becomes the prefix of the next item.
  bool (*useModulePrefix)(const std::string& module) = nullptr;
  // Marks a library command used so that its library is linked (Str, StrF, StrD).
  void (*markCommandUsed)(const char* name) = nullptr;
  // "@Name()": the procedure's JavaScript name, or empty when there is none.
  std::string (*procedureAddress)(const std::string& name) = nullptr;
  // A backslash after a structured variable: field access or method call.
  bool (*compileStructureAccess)() = nullptr;
  // A structure name as an operand (numeric mode ModeStructureName): fills Expression()
  // and returns true when the structure exists.
  bool (*structureOperand)(const std::string& name) = nullptr;
};
ExpressionHooks& ExpressionResolvers();

// Per-compilation reset of every state of this module (expression state, variables,
// constants of the compilation, string pool).
void ResetExpressionCompiler();

// Compiles from the token's reading position to the end of the expression. Returns 1 when
// no error is set afterwards, else 0.
int CompileExpression(std::uint32_t flags, std::int32_t numericMode);
// One operand and every operator above `level` (6, then 0, for a whole expression).
void CompileExpressionLevel(int level);

// The slot discipline (also used by array element access).
void PushTemporarySlot();
void PopTemporarySlot();
void ResetTemporarySlots();
void StoreOperandInSlot(int slot);
void KeepOperandInSlot(int slot);

// The result type of a call from the callee's return flags (library command flags).
void SetResultTypeFromFlags(std::uint32_t flags);
const char* ComparisonOperatorText(std::int32_t token);
// Writes second, the operator and first into the expression text.
void FormatComparison(const std::string& first, const std::string& second, std::int32_t token);
void ResetFloatForLimit();

// Argument scan of a call: the token stands on the "(" after the name. Fills, for each
// argument, where it starts and whether it is a string expression. `parameterKind` (may be
// null) gives the callee's parameter type for an argument position, so that structure
// parameters are scanned as structure names and two-position kinds count twice.
struct ScannedArguments {
  std::vector<const char*> starts;
  std::vector<bool> isString;
  int count = 0;
};
bool ScanCallArguments(ScannedArguments& out, const char* name, int (*parameterKind)(int position) = nullptr);

// An object lent for the length of one call, cleared by the borrower; a nested call borrows
// the next one. The objects keep their buffers from loan to loan, so that the texts and
// lists an operand builds allocate nothing once they have grown.
template <class T>
class Borrowed {
 public:
  Borrowed() {
    Lender& l = State();
    if (l.depth == l.objects.size()) l.objects.push_back(&l.pool.emplace_back());
    object_ = l.objects[l.depth++];
  }
  ~Borrowed() { --State().depth; }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }

 private:
  // A deque: growing it leaves the objects lent out where they are. The vector finds the
  // object of a depth without the deque's index arithmetic.
  struct Lender {
    std::deque<T> pool;
    std::vector<T*> objects;
    std::size_t depth = 0;
  };
  static Lender& State() {
    static Lender lender;
    return lender;
  }
  T* object_;
};

std::string FormatDouble(double value);  // "%.100g"
std::string Int64Text(std::int64_t value);
// The pool name of the current literal (entered in the pool now), or "" for the null string.
std::string LiteralPoolText(const std::string& literal, bool nullString);
// Turns a pending literal into its pool reference (outside constant folding).
void FinishLiteralOperand(ExpressionType& e);
// Raises error 111 when a text grew past the expression text limit.
bool CheckExpressionText(const std::string& text);

// Part of the string and logical operators (strings.cpp) and assignments (assignments.cpp).
void CompileStringOperators(int level);
void CompileLogicalOperators();
// x = value, or the short form x + 1, from the statement's first operand. The target has
// been compiled into Expression() and the token stands on the operator after it.
// With `wholeStatement` a token left after the value is error 4; without it the value ends
// at any operator that cannot continue it (For i = 1 To 10 stops at To).
void CompileAssignment(const char* statementStart, bool shortForm, bool wholeStatement = true);
// A whole assignment or constant definition line from the token's reading position; error
// 1 when the line is neither. Writes the assignment line to the current output.
void CompileAssignmentStatement(bool wholeStatement = true);

// Internal entry points of the operand reader, used by strings.cpp.
void ReadAndCompileOperand();
void CompileOperatorsAbove(int level);

}  // namespace tw::compiler
