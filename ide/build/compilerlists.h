// The compiler's lists of functions, structures, interfaces and constants, and the listing of
// the operating system's functions: sorted arrays with prefix trees, a name map and letter
// indexes, for the editor's colouring, completion and help. Window-free.
#pragma once
#include "editorsettings.h"
#include "utilities.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>
#include <vector>

namespace tw::ide {

class CompilerSession;

struct CompilerFunctionEntry {
  QString FunctionName;
  QString FunctionPrototype;   // the rest of the line after the first blank
  QByteArray FunctionNameAscii;  // the name in the system code page, at most 255 bytes
};

// 28 buckets of (first, last) 0-based positions: 0 the whole list, 1 to 26 "A" to "Z", 27 "_".
// An empty bucket is (0, -1).
using LetterIndex = std::array<std::pair<int, int>, 28>;

// Every array holds its count entries and one empty entry after them; tree and map values are
// the 1-based positions.
struct CompilerListsModel {
  std::vector<CompilerFunctionEntry> CompilerFunctions{1};
  int CompilerFunctionCount = 0;
  PrefixTree CompilerFunctionTree;
  QHash<QString, int> CompilerFunctionIndex;  // upper-cased name -> position

  std::vector<CompilerFunctionEntry> ApiFunctions{1};
  int ApiFunctionCount = 0;
  PrefixTree ApiFunctionTree;
  std::array<int, 256> ApiFunctionFirst{};  // upper-cased first byte -> position, 0 none

  std::vector<QString> CompilerStructures{1};
  int StructureCount = 0;
  PrefixTree StructureTree;
  LetterIndex StructureLetterIndex{};

  std::vector<QString> CompilerInterfaces{1};
  int InterfaceCount = 0;
  PrefixTree InterfaceTree;
  LetterIndex InterfaceLetterIndex{};

  std::vector<QString> CompilerConstants{1};  // with the leading "#"
  std::vector<QString> CompilerConstantValues{1};
  int CompilerConstantCount = 0;
  PrefixTree ConstantTree;
  LetterIndex ConstantLetterIndex{};

  bool FunctionListLoaded = false;
  bool ApiFunctionsRead = false;  // once per run, whatever the compiler does
  int ApiListingReads = 0;        // how often the listing file was opened (test side)
  QString LastFoundConstant;      // the spelling FindCompilerConstant found last

  // The answers as the exchange gives them: the count line, the items, "OUTPUT\tCOMPLETE"
  // (missing when the answer broke off).
  void ReadFunctionList(const QStringList& answer);
  void ReadStructureList(const QStringList& answer);
  void ReadInterfaceList(const QStringList& answer);
  void ReadConstantList(const QStringList& answer);
  // The listing file's bytes: the count line, then one "name prototype" line per entry.
  void ReadApiFunctionListing(const QByteArray& bytes);

  // The 0-based index of an upper-cased function name, or -1.
  int FindCompilerFunction(const QString& upperName) const;
  // An API call "name_" of length bytes: the 0-based index of "name", or -1.
  int FindApiFunction(const char* address, int length) const;
  // 1 when the constant (with its "#") is known; its spelling becomes LastFoundConstant.
  int FindCompilerConstant(const QString& text);
};

CompilerListsModel& compilerListsModel();

// The ordering of the lists: an ordinal comparison of the upper-cased names.
bool LessIgnoringCase(const QString& a, const QString& b);
// The letter bucket of a character: 1 to 26 for a letter, 27 for "_", 0 for anything else.
int LetterBucket(QChar c);
// The 1-based positions of every name of the tree that starts with the prefix, in tree order.
std::vector<int> PrefixWalk(const PrefixTree& tree, const QString& prefix);

// The lists asked of the standby compiler over the bounded exchange, while it is ready and no
// other exchange runs; a list that cannot be asked stays empty. The first function list of a
// run also reads "compilers/APIFunctionListing.txt" of the installation.
void LoadCompilerFunctionList(CompilerSession& session, CompilerListsModel& lists);
void LoadCompilerStructureLists(CompilerSession& session, CompilerListsModel& lists);
void LoadCompilerConstantList(CompilerSession& session, CompilerListsModel& lists);
// The member lines of a compiler structure (kind 10) or interface (11), asked over the
// bounded exchange (about 2 s, no events dispatched); false when it cannot be asked, breaks
// off or times out.
bool QueryCompilerMembers(CompilerSession& session, int kind, const QString& name, QStringList& lines);

// The editor's view of the model.
class ModelCompilerLists : public CompilerLists {
 public:
  explicit ModelCompilerLists(CompilerListsModel& model) : model_(model) {}
  int FindApiFunction(const char* address, int length) override { return model_.FindApiFunction(address, length); }
  int FindCompilerConstant(const QString& text) override { return model_.FindCompilerConstant(text); }
  int CompilerFunctionIndex(const QString& upperName) override { return model_.FindCompilerFunction(upperName); }
  QString LastFoundConstant() override { return model_.LastFoundConstant; }
  QString ApiFunctionName(int index) override;
  QString CompilerFunctionName(int index) override;
  QStringList NamesWithPrefix(List list, const QString& prefix) override;
  QString FunctionPrototype(const QString& name) override;
  QString ApiFunctionPrototype(int index) override;
  bool HasName(List list, const QString& name) override;
  bool QueryMembers(int kind, const QString& name, QStringList& lines) override;

 private:
  CompilerListsModel& model_;
};

}  // namespace tw::ide
