// Arrays and lists as compiled programs keep and give back their elements: sources compiled
// by the staged compiler and run by the Node.js runner. Numeric elements sit in typed storage
// of their own kind (one dimension, and the innermost level of several), so each native type
// is checked in every position an element can stand in against a variable of the type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace tw::compiler {
namespace {

using programs::Compiled;
using programs::RunCase;

class ContainersProgram : public programs::ScratchProgram {
 protected:
  std::vector<std::string> Run(const std::string& source) {
    Compiled c = Compile(source);
    EXPECT_EQ(c.exitCode, 0) << c.messages;
    if (c.exitCode != 0 || c.javaScript.empty()) return {c.messages};
    return RunJavaScript(c.javaScript);
  }
};

// ---- every native type in every element position --------------------------------------------

struct NativeValues {
  const char* name;
  const char* letter;
  // Each value with what a variable of the type prints after it was assigned.
  std::vector<std::pair<const char*, const char*>> values;
};

// The element positions, each given the value as the variable is; Store() gives it to the
// elements of Array parameters, which are the arrays p() and q().
const char* const kPositions[] = {"a(1)", "m(1, 2)", "c(1, 2, 3)", "s\\f[1]", "s\\g(1)", "s\\h(2, 1)"};
const char* const kParameterPositions[] = {"p(0)", "q(1, 1)"};

std::string Declarations(const std::string& t) {
  return "Structure Holder\n  f." + t + "[3]\n  Array g." + t + "(3)\n  Array h." + t + "(2, 2)\nEndStructure\n" +
         "Global x.d\nProcedure Store(Array t." + t + "(1), Array u." + t + "(2))\n  t(0) = x\n  u(1, 1) = x\n" +
         "EndProcedure\nDefine s.Holder, v." + t + "\nDim a." + t + "(3)\nDim m." + t + "(2, 3)\nDim c." + t +
         "(1, 2, 3)\nDim p." + t + "(0)\nDim q." + t + "(1, 1)\n";
}

class NativeElementTest : public ContainersProgram, public ::testing::WithParamInterface<NativeValues> {};

// Each value reaches the variable and the elements once through a double variable (a value
// computed at run time) and once as a constant (cast by the compiler), where it is one; the
// parameters' elements always through the double.
TEST_P(NativeElementTest, ElementsPrintWhatTheVariablePrints) {
  const NativeValues& p = GetParam();
  std::string source = Declarations(p.letter);
  std::vector<std::string> expected;
  for (const auto& [value, shown] : p.values) {
    std::vector<std::string> sources = {"x"};
    // A huge double is no constant of an integer type.
    if (std::string(value).find('e') == std::string::npos) sources.push_back(value);
    for (const std::string& from : sources) {
      if (from == "x") source += std::string("x = ") + value + "\n";
      source += "v = " + from + "\n";
      for (const char* at : kPositions) source += std::string(at) + " = " + from + "\n";
      source += "Store(p(), q())\nDebug v\n";
      expected.push_back(shown);
      for (const char* at : kPositions) {
        source += std::string("Debug ") + at + "\n";
        expected.push_back(shown);
      }
      for (const char* at : kParameterPositions) {
        source += std::string("Debug ") + at + "\n";
        expected.push_back(shown);
      }
    }
  }
  EXPECT_EQ(Run(source), expected) << source;
}

INSTANTIATE_TEST_SUITE_P(
    Containers, NativeElementTest,
    ::testing::Values(
        NativeValues{"Byte", "b",
                     {{"127", "127"}, {"128", "-128"}, {"-128", "-128"}, {"-129", "127"}, {"-1", "-1"},
                      {"255", "-1"}, {"2.5", "2"}, {"3.5", "4"}, {"-2.5", "-2"}, {"0.1", "0"},
                      {"1e300", "0"}, {"-1e300", "0"}}},
        NativeValues{"Ascii", "a",
                     {{"255", "255"}, {"256", "0"}, {"0", "0"}, {"-1", "255"}, {"-128", "128"}, {"2.5", "2"},
                      {"3.5", "4"}, {"-2.5", "254"}, {"1e300", "0"}, {"-1e300", "0"}}},
        NativeValues{"Word", "w",
                     {{"32767", "32767"}, {"32768", "-32768"}, {"-32768", "-32768"}, {"-32769", "32767"},
                      {"-1", "-1"}, {"65535", "-1"}, {"2.5", "2"}, {"-2.5", "-2"}, {"1e300", "0"},
                      {"-1e300", "0"}}},
        NativeValues{"Unicode", "u",
                     {{"65535", "65535"}, {"65536", "0"}, {"0", "0"}, {"-1", "65535"}, {"-32768", "32768"},
                      {"3.5", "4"}, {"-2.5", "65534"}, {"1e300", "0"}, {"-1e300", "0"}}},
        NativeValues{"Character", "c",
                     {{"65535", "65535"}, {"65536", "0"}, {"-1", "65535"}, {"2.5", "2"}, {"1e300", "0"}}},
        NativeValues{"Long", "l",
                     {{"2147483647", "2147483647"}, {"2147483648", "-2147483648"}, {"-2147483648", "-2147483648"},
                      {"-2147483649", "2147483647"}, {"-1", "-1"}, {"4294967297", "1"}, {"2.5", "2"},
                      {"3.5", "4"}, {"-2.5", "-2"}, {"0.1", "0"}, {"1e300", "0"}, {"-1e300", "0"}}},
        NativeValues{"Integer", "i",
                     {{"2147483648", "2147483648"}, {"-2147483649", "-2147483649"},
                      {"9007199254740993", "9007199254740992"}, {"-1", "-1"}, {"2.5", "2"}, {"-2.5", "-2"},
                      {"1e300", "1e+300"}, {"-1e300", "-1e+300"}}},
        NativeValues{"Quad", "q",
                     {{"4294967296", "4294967296"}, {"-9007199254740992", "-9007199254740992"}, {"3.5", "4"},
                      {"0.1", "0"}, {"1e300", "1e+300"}}},
        // A float keeps what a double would: 0.1 or 16777217 in single precision would differ.
        NativeValues{"Float", "f",
                     {{"0.1", "0.1"}, {"-2.5", "-2.5"}, {"16777217", "16777217"},
                      {"3.4028234663852886e38", "3.4028234663852886e+38"}, {"3.5e38", "3.5e+38"},
                      {"1e-46", "1e-46"}, {"1e300", "1e+300"}, {"-1e300", "-1e+300"}}},
        NativeValues{"Double", "d",
                     {{"0.1", "0.1"}, {"-0.1", "-0.1"}, {"9007199254740993", "9007199254740992"},
                      {"1.5e308", "1.5e+308"}, {"5e-324", "5e-324"},
                      {"1e300", "1e+300"}, {"-1e300", "-1e+300"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- arrays -----------------------------------------------------------------------------------

class ArrayRunTest : public ContainersProgram, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ArrayRunTest, PrintsTheExpectedDebugLines) {
  EXPECT_EQ(Run(GetParam().source), GetParam().expected) << GetParam().source;
}

const RunCase kArrayCases[] = {
    // Growing keeps the elements and adds zeros; shrinking drops the ones outside for good.
    {"ReDimOfTwoDimensionsLargerAndSmaller",
     "Dim a.w(2, 3)\na(1, 3) = -5\na(2, 1) = 7\nReDim a(2, 5)\nDebug a(1, 3)\nDebug a(2, 1)\nDebug a(2, 5)\n"
     "Debug ArraySize(a(), 2)\na(2, 5) = 9\na(0, 4) = 4\nReDim a(2, 1)\nDebug a(2, 1)\nDebug ArraySize(a(), 2)\n"
     "Debug ArraySize(a(), 1)\nReDim a(2, 5)\nDebug a(2, 5)\nDebug a(0, 4)\nDebug a(1, 3)\n",
     {"-5", "7", "0", "5", "7", "1", "2", "0", "0", "0"}},
    {"ReDimOfDoublesAndStrings",
     "Dim d.d(1, 1)\nd(1, 1) = 0.1\nReDim d(1, 3)\nd(1, 3) = 2.5\nDebug d(1, 1)\nDebug d(1, 3) + d(1, 2)\n"
     "ReDim d(1, 0)\nDebug ArraySize(d(), 2)\nDim t$(1, 1)\nt$(1, 1) = \"kept\"\nReDim t$(1, 2)\n"
     "Debug t$(1, 1) + \"[\" + t$(1, 2) + \"]\"\nDim o.b(3)\no(3) = -3\nReDim o(5)\nDebug o(3) + o(5)\nReDim o(1)\n"
     "Debug ArraySize(o())\n",
     {"0.1", "2.5", "0", "kept[]", "-3", "1"}},
    {"ThreeDimensions",
     "Dim c.l(2, 3, 4)\nFor i = 0 To 2\n  For j = 0 To 3\n    For k = 0 To 4\n      c(i, j, k) = i * 100 + j * 10 + k\n"
     "    Next\n  Next\nNext\nsum = 0\nFor i = 0 To 2\n  For j = 0 To 3\n    For k = 0 To 4\n      sum + c(i, j, k)\n"
     "    Next\n  Next\nNext\nDebug sum\nDebug c(2, 3, 4)\nDebug ArraySize(c(), 3)\nReDim c(2, 3, 6)\n"
     "Debug c(1, 2, 3)\nDebug c(1, 2, 6)\nDebug ArraySize(c(), 3)\n",
     {"7020", "234", "4", "123", "0", "6"}},
    // The copy takes the source's size and is independent of it.
    {"CopyArrayOfSeveralDimensions",
     "Dim a.l(1, 2)\na(1, 2) = 5\na(0, 1) = -7\nDim b.l(0, 0)\nDebug CopyArray(a(), b())\na(1, 2) = 6\n"
     "Debug b(1, 2)\nDebug b(0, 1)\nDebug ArraySize(b(), 2)\nb(0, 1) = 1\nDebug a(0, 1)\n"
     "Dim f.f(1, 1)\nf(1, 0) = 0.1\nDim g.f(3, 3)\nCopyArray(f(), g())\nDebug g(1, 0)\nDebug ArraySize(g(), 1)\n"
     "Dim one.a(2)\none(2) = 200\nDim other.a(0)\nCopyArray(one(), other())\none(2) = 1\nDebug other(2)\n",
     {"1", "5", "-7", "2", "-7", "0.1", "1", "200"}},
    {"SwapOfElements",
     "Dim m.w(1, 1)\nm(0, 0) = -3\nm(1, 1) = 300\nSwap m(0, 0), m(1, 1)\nDebug m(0, 0)\nDebug m(1, 1)\n"
     "Dim d.d(1, 1)\nd(0, 1) = 0.5\nx.d = 1.25\nSwap d(0, 1), x\nDebug d(0, 1)\nDebug x\n"
     "Dim v.l(2)\nv(0) = 1\nv(2) = 2\nSwap v(0), v(2)\nDebug v(0) * 10 + v(2)\n",
     {"300", "-3", "1.25", "0.5", "21"}},
    // Copying a structure copies its static array field element by element.
    {"StaticArrayFieldCopied",
     "Structure Cells\n  w.w[4]\n  d.d[2]\n  s.s[2]\nEndStructure\nDefine p.Cells, q.Cells\np\\w[3] = -2\n"
     "p\\d[1] = 0.1\np\\s[1] = \"s\"\nq = p\np\\w[3] = 0\np\\d[1] = 0\nDebug q\\w[3]\nDebug q\\d[1]\nDebug q\\s[1]\n"
     "Debug p\\w[3]\nNewList all.Cells()\nAddElement(all())\nall()\\w[0] = 70000\nDebug all()\\w[0]\n",
     {"-2", "0.1", "s", "0", "4464"}},
    // An array parameter is the caller's array: its elements and a ReDim in the procedure.
    {"ArrayParameters",
     "Procedure.l Fill(Array t.b(2), Array g.d(1), n)\n  t(1, 1) = n\n  g(1) = n / 4\n  ReDim t(1, 4)\n"
     "  t(1, 4) = -1\n  ProcedureReturn ArraySize(t(), 2)\nEndProcedure\n"
     "Dim a.b(1, 1)\nDim h.d(1)\nDebug Fill(a(), h(), 200)\nDebug a(1, 1)\nDebug a(1, 4)\nDebug ArraySize(a(), 2)\n"
     "Debug h(1)\n",
     {"4", "-56", "-1", "4", "50"}},
    // Integers and pointers may hold addresses: an element gives back the object it was given.
    {"AddressesInIntegerAndPointerArrays",
     "Structure Point\n  x.l\nEndStructure\nDefine s.Point\ns\\x = 5\nDim a.i(2)\nDim m.q(1, 1)\nDim *r(2)\n"
     "Dim *rm(1, 1)\na(1) = @s\nm(1, 1) = @s\nr(1) = @s\nrm(1, 0) = @s\n*q.Point = a(1)\nDebug *q\\x\n*q = m(1, 1)\n"
     "Debug *q\\x\n*q = r(1)\nDebug *q\\x\n*q = rm(1, 0)\nDebug *q\\x\n",
     {"5", "5", "5", "5"}},
    // Dim, ReDim and CopyArray through an Array parameter of one dimension reach the caller's
    // array, which keeps its elements inside the new size.
    {"OneDimensionParametersResizedInTheProcedure",
     "Procedure Grow(Array t.b(1), Array w.w(1), Array d.d(1))\n  t(1) = 300\n  ReDim t(4)\n  t(4) = -1\n"
     "  Dim w(2)\n  w(2) = 7\n  Dim src.d(3)\n  src(3) = 0.1\n  CopyArray(src(), d())\nEndProcedure\n"
     "Dim a.b(2)\na(2) = 5\nDim v.w(5)\nv(5) = 9\nv(1) = 3\nDim g.d(0)\nGrow(a(), v(), g())\n"
     "Debug Str(a(1)) + \" \" + Str(a(2)) + \" \" + Str(a(4)) + \" \" + Str(ArraySize(a()))\n"
     "Debug Str(v(1)) + \" \" + Str(v(2)) + \" \" + Str(ArraySize(v()))\nDebug StrD(g(3)) + \" \" + Str(ArraySize(g()))\n"
     "ReDim a(1)\nDebug Str(a(1)) + \" \" + Str(ArraySize(a()))\n",
     {"44 5 -1 4", "0 7 2", "0.1 3", "44 1"}},
    // An array copied into itself keeps its elements, whatever its kind.
    {"CopyArrayIntoItself",
     "Dim a.l(3)\na(3) = -4\nDebug CopyArray(a(), a())\nDebug Str(a(3)) + \" \" + Str(ArraySize(a()))\n"
     "Dim m.f(1, 1)\nm(1, 1) = 0.5\nCopyArray(m(), m())\nDebug m(1, 1)\nDim t.s(2)\nt(2) = \"kept\"\n"
     "CopyArray(t(), t())\nDebug t(2)\n",
     {"1", "-4 3", "0.5", "kept"}},
    // The arrays of a structure copied with it, into a variable and a list element: the copy
    // is independent of the source.
    {"StructureWithOneDimensionArrayFieldsCopied",
     "Structure Row\n  Array cells.l(3)\n  marks.a[2]\n  Array names.s(1)\nEndStructure\nDefine p.Row, q.Row\n"
     "p\\cells(3) = 70000\np\\marks[1] = 255\np\\names(1) = \"n\"\nq = p\np\\cells(3) = 1\np\\marks[1] = 1\n"
     "Debug Str(q\\cells(3)) + \" \" + Str(q\\marks[1]) + \" \" + q\\names(1)\n"
     "NewList rows.Row()\nAddElement(rows())\nrows()\\cells(0) = -2\nrows() = q\nDebug rows()\\cells(3) + rows()\\cells(0)\n",
     {"70000 255 n", "70000"}},
    // Numeric arrays of every scope: a static one keeps its elements from call to call, each
    // call of a recursive procedure has its own local one, a global one is reached inside (its
    // short-form sum reads the element before the call).
    {"OneDimensionArraysOfEveryScope",
     "Global Dim g.d(2)\nProcedure.l Count()\n  Static Dim seen.l(2)\n  seen(1) + 1\n  ProcedureReturn seen(1)\n"
     "EndProcedure\nProcedure.l Depth(n)\n  Protected Dim own.w(1)\n  own(1) = n * 1000\n  If n > 0\n"
     "    g(2) + Depth(n - 1)\n  EndIf\n  ProcedureReturn own(1)\nEndProcedure\nCount()\nCount()\nDebug Count()\n"
     "Debug Depth(40)\nDebug g(2)\n",
     {"3", "-25536", "-26536"}},
    // FreeArray leaves an array of size -1 that Dim makes again.
    {"FreeAndDimAgain",
     "Dim m.l(2, 2)\nm(2, 2) = 8\nFreeArray(m())\nDebug ArraySize(m())\nDim m(1, 1)\nDebug m(1, 1)\n"
     "Debug ArraySize(m(), 2)\n",
     {"-1", "0", "1"}},
};

INSTANTIATE_TEST_SUITE_P(Containers, ArrayRunTest, ::testing::ValuesIn(kArrayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- lists and maps ----------------------------------------------------------------------------

class ListRunTest : public ContainersProgram, public ::testing::WithParamInterface<RunCase> {};

TEST_P(ListRunTest, PrintsTheExpectedDebugLines) {
  EXPECT_EQ(Run(GetParam().source), GetParam().expected) << GetParam().source;
}

// Prints the list's elements and then its index.
#define kShow                                                                                        \
  "Procedure Show(List x.i())\n  s$ = \"\"\n  ForEach x()\n    s$ + Str(x()) + \" \"\n  Next\n" \
  "  Debug s$ + \"@\" + Str(ListIndex(x()))\nEndProcedure\n"

const RunCase kListCases[] = {
    // Without a current element AddElement adds at the start; else after the current one.
    {"AddAtStartMiddleAndEnd",
     "NewList l.i()\n" kShow
     "AddElement(l()) : l() = 2\nAddElement(l()) : l() = 4\nResetList(l())\nAddElement(l()) : l() = 1\n"
     "Debug ListIndex(l())\nSelectElement(l(), 1)\nAddElement(l()) : l() = 3\nDebug ListIndex(l())\n"
     "LastElement(l())\nAddElement(l()) : l() = 5\nDebug ListIndex(l())\nShow(l())\n"
     "AddElement(l()) : l() = 6\nDebug ListIndex(l())\nShow(l())\nDebug ListSize(l())\n",
     {"0", "2", "4", "1 2 3 4 5 @-1", "5", "1 2 3 4 5 6 @-1", "6"}},
    // Deleting makes the element before current, so the walk goes on with the next one.
    {"DeleteWhileWalking",
     "NewList l.i()\n" kShow
     "For i = 1 To 6\n  AddElement(l())\n  l() = i\nNext\nForEach l()\n  If l() % 2 = 0\n    DeleteElement(l())\n"
     "  EndIf\nNext\nShow(l())\nForEach l()\n  If l() = 1\n    DeleteElement(l())\n    Debug ListIndex(l())\n  EndIf\n"
     "Next\nShow(l())\nForEach l()\n  DeleteElement(l())\nNext\nDebug ListSize(l())\nDebug ListIndex(l())\n",
     {"1 3 5 @-1", "-1", "3 5 @-1", "0", "-1"}},
    // The steps past either end leave no current element; the next step comes back in.
    {"StepsAtTheEnds",
     "NewList l.i()\nDebug FirstElement(l())\nDebug NextElement(l())\nDebug PreviousElement(l())\n"
     "Debug ListIndex(l())\nFor i = 1 To 3\n  AddElement(l())\n  l() = i * 10\nNext\n"
     "Debug NextElement(l())\nDebug ListIndex(l())\nDebug NextElement(l())\nDebug Bool(PreviousElement(l()) <> 0)\n"
     "Debug l()\nDebug ListIndex(l())\nFirstElement(l())\nDebug PreviousElement(l())\nDebug ListIndex(l())\n"
     "Debug Bool(NextElement(l()) <> 0)\nDebug l()\nDebug Bool(LastElement(l()) <> 0)\nDebug ListIndex(l())\n"
     "ResetList(l())\nDebug Bool(NextElement(l()) <> 0)\nDebug l()\nLastElement(l())\nn = 0\nWhile PreviousElement(l())\n"
     "  n + l()\nWend\nDebug n\nDebug ListIndex(l())\n",
     {"0", "0", "0", "-1", "0", "-1", "0", "1", "30", "2", "0", "-1", "1", "10", "1", "2", "1", "10", "30", "-1"}},
    // Writing through the current element after SelectElement changes that element only.
    {"SelectedElementChanged",
     "NewList l.i()\n" kShow
     "For i = 1 To 4\n  AddElement(l())\n  l() = i\nNext\nDebug Bool(SelectElement(l(), 2) <> 0)\nl() = 30\n"
     "Debug ListIndex(l())\nDebug SelectElement(l(), 4)\nDebug ListIndex(l())\nSelectElement(l(), 0)\nl() + 10\n"
     "Show(l())\n",
     {"1", "2", "0", "2", "11 2 30 4 @-1"}},
    {"CopyListIsIndependent",
     "NewList l.i()\n" kShow
     "For i = 1 To 3\n  AddElement(l())\n  l() = i\nNext\nNewList c.i()\nAddElement(c()) : c() = 99\n"
     "Debug CopyList(l(), c())\nDebug ListIndex(c())\nFirstElement(l())\nl() = 7\nShow(c())\nShow(l())\n"
     "LastElement(c())\nAddElement(c()) : c() = 4\nShow(c())\nDebug ListSize(l())\nClearList(c())\n"
     "Debug FirstElement(c())\nDebug ListSize(c())\n",
     {"1", "-1", "1 2 3 @-1", "7 2 3 @-1", "1 2 3 4 @-1", "3", "0", "0"}},
    // A structured list copied deeply, walked and sorted into another list by structure copies;
    // the fields of an element are only its own.
    {"StructuredListCopiedWalkedAndSorted",
     "Structure Item\n  key.l\n  name.s\n  List tags.s()\nEndStructure\nNewList items.Item()\nFor i = 1 To 4\n"
     "  AddElement(items())\n  items()\\key = (i * 7) % 5\n  items()\\name = \"n\" + Str(i)\n"
     "  AddElement(items()\\tags())\n  items()\\tags() = \"t\" + Str(i)\nNext\nNewList copy.Item()\n"
     "CopyList(items(), copy())\nitems()\\name = \"changed\"\nFirstElement(items())\nitems()\\tags() = \"x\"\n"
     "NewList sorted.Item()\nWhile ListSize(copy())\n  best = 0\n  FirstElement(copy())\n  least = copy()\\key\n"
     "  ForEach copy()\n    If copy()\\key < least\n      least = copy()\\key\n      best = ListIndex(copy())\n"
     "    EndIf\n  Next\n  SelectElement(copy(), best)\n  LastElement(sorted())\n  AddElement(sorted())\n"
     "  sorted() = copy()\n  DeleteElement(copy())\nWend\nForEach sorted()\n  FirstElement(sorted()\\tags())\n"
     "  Debug Str(sorted()\\key) + \" \" + sorted()\\name + \" \" + sorted()\\tags()\nNext\nForEach items()\n"
     "  FirstElement(items()\\tags())\n  Debug Str(items()\\key) + \" \" + items()\\name + \" \" + items()\\tags()\n"
     "Next\nDefine one.Item\n! var keys = []; for (var k in v_one) keys.push(k); tarn.debug.Print(keys.join(','));\n"
     "! tarn.debug.Print(JSON.stringify(Object.keys(new s_string())));\n",
     {"1 n3 t3", "2 n1 t1", "3 n4 t4", "4 n2 t2", "2 n1 x", "4 n2 t2", "1 n3 t3", "3 changed t4",
      "_key,_name,_tags", "[\"_s\"]"}},
    // A map copied into itself keeps its elements.
    {"MapCopiedIntoItself",
     "NewMap m.l()\nm(\"a\") = 1\nm(\"b\") = 2\nDebug CopyMap(m(), m())\nDebug MapSize(m())\nDebug m(\"a\") + m(\"b\")\n",
     {"1", "2", "3"}},
};

INSTANTIATE_TEST_SUITE_P(Containers, ListRunTest, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::compiler
