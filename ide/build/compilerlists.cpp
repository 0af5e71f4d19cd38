/*
 * Asks the standby compiler for its lists, reads a listing file of operating system functions, and
 * answers name lookups from the result. A loader sends a request through AskList and passes the
 * answer to the model's reader, which sorts it without regard to case, rebuilds the prefix tree
 * and indexes, and closes the array with one empty entry. Trees and maps store 1-based positions
 * because 0 means "no value", while lookups return 0-based indexes, so each crossing between the
 * two adds or takes away one. Arrays, trees and indexes must be rebuilt together, since positions
 * from an earlier list would point at other names.
 */
#include "compilerlists.h"

#include "compilerprocess.h"
#include "os/text.h"

#include <QFile>
#include <algorithm>
#include <numeric>

namespace tw::ide {

namespace {

constexpr int kListTimeoutMs = 10000;
constexpr int kMembersTimeoutMs = 2000;
// A listing far beyond any real one is not read: the list stays empty, as without the file.
constexpr qint64 kMaxListingBytes = 64 << 20;
// Ends an answer both for the exchange (as its last-line test) and for the readers (as their loop
// end), so the two must keep using the same text. It is compared as a whole line.
const QString kComplete = QStringLiteral("OUTPUT\tCOMPLETE");

// The items of an answer: the lines between the count line and "OUTPUT\tCOMPLETE", at most
// `limit` of them (a negative limit keeps every one). Nothing is sized from the count.
QStringList AnswerItems(const QStringList& answer, qsizetype limit) {
  // A limit of 0 keeps nothing, so an answer whose count line is no positive number gives an empty
  // list. Empty lines are kept as items and use up the limit.
  QStringList items;
  for (qsizetype i = 1; i < answer.size() && answer[i] != kComplete; ++i) {
    if (limit >= 0 && items.size() >= limit) continue;
    items << answer[i];
  }
  return items;
}

// Gives 0 for an empty answer, for text that is no number and for negative numbers: " 12 " gives
// 12, "-3" and "x" give 0.
int CountOf(const QStringList& answer) {
  bool ok = false;
  const int n = answer.isEmpty() ? 0 : answer.first().trimmed().toInt(&ok);
  return ok && n > 0 ? n : 0;
}

// The order of `keys` (upper-cased), stable, so equal names keep their arrival order.
std::vector<int> SortedOrder(const std::vector<QString>& keys) {
  // Returns positions instead of sorted keys, so a caller can rearrange several parallel arrays by
  // one order. The keys "B", "A", "B" give 1, 0, 2.
  std::vector<int> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
  return order;
}

// The limit counts UTF-8 bytes, not characters.
QByteArray AsciiName(const QString& name) { return name.toUtf8().left(255); }

// Folds only the ASCII letters, so bytes of 128 and above compare as they are.
unsigned char UpperByte(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Sorts the entries; `upperNames` receives the upper-cased names in the new order.
void SortFunctions(std::vector<CompilerFunctionEntry>& entries, PrefixTree& tree, std::vector<QString>* upperNames = nullptr) {
  std::vector<QString> keys;
  keys.reserve(entries.size());
  for (const auto& e : entries) keys.push_back(e.FunctionName.toUpper());
  std::vector<CompilerFunctionEntry> sorted;
  sorted.reserve(entries.size() + 1);
  const std::vector<int> order = SortedOrder(keys);
  if (upperNames) upperNames->reserve(order.size());
  // Each index occurs once in the order, so no entry or key is moved from twice.
  for (int i : order) {
    sorted.push_back(std::move(entries[size_t(i)]));
    if (upperNames) upperNames->push_back(std::move(keys[size_t(i)]));
  }
  // The tree is emptied first; otherwise names of the previous list would stay in it with
  // positions that no longer fit.
  FreePrefixTree(tree);
  for (size_t i = 0; i < sorted.size(); ++i) {
    sorted[i].FunctionNameAscii = AsciiName(sorted[i].FunctionName);
    AddToPrefixTree(tree, sorted[i].FunctionName, int(i) + 1);
  }
  // This is the empty entry after the last real one. Callers take their count as the size minus
  // one.
  sorted.emplace_back();
  entries = std::move(sorted);
}

// Splits at the first blank only: "Left (Text, n)" gives the name "Left" and the prototype "(Text,
// n)". A line without a blank is all name, with an empty prototype.
CompilerFunctionEntry SplitFunctionLine(const QString& line) {
  CompilerFunctionEntry e;
  const qsizetype blank = line.indexOf(' ');
  e.FunctionName = blank < 0 ? line : line.left(blank);
  if (blank >= 0) e.FunctionPrototype = line.mid(blank + 1);
  return e;
}

// Sorted names with their tree and letter index; `skip` characters (the "#") come before the
// letter that chooses the bucket.
void BuildNameList(std::vector<QString> names, std::vector<QString>& out, int& count, PrefixTree& tree,
                   LetterIndex& index, int skip) {
  std::vector<QString> keys;
  keys.reserve(names.size());
  for (const QString& n : names) keys.push_back(n.toUpper());
  out.clear();
  out.reserve(names.size() + 1);
  for (int i : SortedOrder(keys)) out.push_back(std::move(names[size_t(i)]));
  count = int(out.size());
  FreePrefixTree(tree);
  // Starting at (0, -1) makes a loop from first to last run zero times for a letter without names.
  index.fill({0, -1});
  int previous = -1;
  for (int i = 0; i < count; ++i) {
    const QString& n = out[size_t(i)];
    AddToPrefixTree(tree, n, i + 1);
    const int bucket = n.size() > skip ? LetterBucket(n[skip]) : 0;
    // Works because sorting puts names with the same first letter side by side: a change of bucket
    // closes the previous run and opens the next. "Box", "Point", "Points" give bucket 2 = (0, 0)
    // and bucket 16 = (1, 2); the last run is closed after the loop.
    if (bucket != previous) {
      index[size_t(bucket)].first = i;
      if (previous >= 0) index[size_t(previous)].second = i - 1;
      previous = bucket;
    }
  }
  if (previous >= 0) index[size_t(previous)].second = count - 1;
  // Must come after the loop, which also uses bucket 0 for names starting with other characters.
  // Here it gets its lasting meaning, the whole list; with no names it is (0, -1).
  index[0] = {0, count - 1};
  out.emplace_back();
}

// Unlike AnswerItems, empty lines are skipped here and do not count towards the announced number.
void ReadNames(const QStringList& answer, std::vector<QString>& out, int& count, PrefixTree& tree, LetterIndex& index) {
  const int n = CountOf(answer);
  std::vector<QString> names;
  for (qsizetype i = 1; i < answer.size() && answer[i] != kComplete; ++i)
    if (!answer[i].isEmpty() && int(names.size()) < n) names.push_back(answer[i]);
  BuildNameList(std::move(names), out, count, tree, index, 0);
}

// The answer is cleared before the checks, so a refused request leaves it empty and the reader
// then produces an empty list. The loaders ignore the result and parse whatever the answer holds.
bool AskList(CompilerSession& session, const QString& request, QStringList& answer) {
  answer.clear();
  if (!session.CompilerReady || session.CompilerBusy) return false;
  return session.Query(request, kListTimeoutMs, [](const QString& l) { return l == kComplete; }, answer);
}

}  // namespace

bool LessIgnoringCase(const QString& a, const QString& b) { return a.toUpper() < b.toUpper(); }

// Both cases share a bucket: "c" and "C" give 3. Accented letters fall outside A to Z and give 0.
int LetterBucket(QChar c) {
  const char16_t u = QChar(c).toUpper().unicode();
  if (u >= 'A' && u <= 'Z') return u - 'A' + 1;
  return u == '_' ? 27 : 0;
}

std::vector<int> PrefixWalk(const PrefixTree& tree, const QString& prefix) {
  std::vector<int> values;
  const PrefixTreeNode* start = FindPrefixTreeNode(tree, prefix, false);
  if (!start) return values;
  // A value on the start node means the prefix is itself a complete name, which belongs in the
  // result.
  if (start->value) values.push_back(start->value);
  // The node's own subtree: its child and every sibling below it, never the node's siblings.
  std::vector<const PrefixTreeNode*> stack;
  if (start->child) stack.push_back(start->child.get());
  while (!stack.empty()) {
    const PrefixTreeNode* n = stack.back();
    stack.pop_back();
    if (n->value) values.push_back(n->value);
    // The sibling is pushed before the child, so the child is popped first and longer names are
    // visited before the walk moves sideways. The explicit stack keeps the call depth constant.
    if (n->next) stack.push_back(n->next.get());
    if (n->child) stack.push_back(n->child.get());
  }
  return values;
}

CompilerListsModel& compilerListsModel() {
  static CompilerListsModel model;
  return model;
}

void CompilerListsModel::ReadFunctionList(const QStringList& answer) {
  // A count is only a hint: entries are taken as their lines arrive.
  const int count = CountOf(answer);
  const QStringList items = AnswerItems(answer, count);
  std::vector<CompilerFunctionEntry> entries;
  entries.reserve(size_t(items.size()) + 1);
  for (const QString& line : items) entries.push_back(SplitFunctionLine(line));
  std::vector<QString> upperNames;
  // The upper-cased names made for sorting are kept and become the map's keys, which saves folding
  // every name a second time.
  SortFunctions(entries, CompilerFunctionTree, &upperNames);
  CompilerFunctions = std::move(entries);
  CompilerFunctionCount = int(CompilerFunctions.size()) - 1;
  CompilerFunctionIndex.clear();
  CompilerFunctionIndex.reserve(CompilerFunctionCount);
  // Inserting an existing key replaces its value, so of names that differ only in case the map
  // finds the last one.
  for (int i = 0; i < CompilerFunctionCount; ++i) CompilerFunctionIndex.insert(upperNames[size_t(i)], i + 1);
}

// Walks the bytes once with p, which stands at the start of a line at the top of each round. Lines
// may end in "\n", "\r\n" or a lone "\r". Reading stops at the announced count or at the end of
// the bytes, whichever comes first.
void CompilerListsModel::ReadApiFunctionListing(const QByteArray& bytes) {
  const char* p = bytes.constData();
  const char* end = p + bytes.size();
  auto lineEnd = [&](const char* from) {
    while (from < end && *from != '\n' && *from != '\r') ++from;
    return from;
  };
  auto skipLineBreak = [&](const char*& at) {
    if (at < end && *at == '\r') ++at;
    if (at < end && *at == '\n') ++at;
  };
  auto text = [](const char* from, const char* to) {
    return QString::fromStdString(os::lenientUtf8(std::string_view(from, size_t(to - from))));
  };
  const char* e = lineEnd(p);
  // Empty input converts to 0, so no entry is read and the model gets an empty list.
  const long long wanted = QByteArray(p, e - p).trimmed().toLongLong();
  p = e;
  skipLineBreak(p);
  std::vector<CompilerFunctionEntry> entries;
  while (p < end && (long long)entries.size() < wanted) {
    const char* nameEnd = p;
    while (nameEnd < end && *nameEnd != ' ' && *nameEnd != '\r' && *nameEnd != '\n') ++nameEnd;
    CompilerFunctionEntry entry;
    entry.FunctionName = text(p, nameEnd);
    p = nameEnd;
    if (p < end && *p == ' ') {
      // Steps over the one blank after the name; further blanks belong to the prototype.
      const char* protoEnd = lineEnd(++p);
      entry.FunctionPrototype = text(p, protoEnd);
      p = protoEnd;
    }
    // Also moves past an empty line, which becomes an entry with an empty name, so every round
    // makes progress.
    skipLineBreak(p);
    entries.push_back(std::move(entry));
  }
  SortFunctions(entries, ApiFunctionTree);
  ApiFunctions = std::move(entries);
  ApiFunctionCount = int(ApiFunctions.size()) - 1;
  ApiFunctionFirst.fill(0);
  int previous = -1;
  for (int i = 0; i < ApiFunctionCount; ++i) {
    const QByteArray& name = ApiFunctions[size_t(i)].FunctionNameAscii;
    // Empty names sort to the front and have no first byte to index.
    if (name.isEmpty()) continue;
    const int first = UpperByte(static_cast<unsigned char>(name[0]));
    if (first != previous) {
      // A byte seen before (names that sort apart, such as non-letters) keeps its first position.
      if (!ApiFunctionFirst[size_t(first)]) ApiFunctionFirst[size_t(first)] = i + 1;
      previous = first;
    }
  }
}

void CompilerListsModel::ReadStructureList(const QStringList& answer) {
  ReadNames(answer, CompilerStructures, StructureCount, StructureTree, StructureLetterIndex);
}

void CompilerListsModel::ReadInterfaceList(const QStringList& answer) {
  ReadNames(answer, CompilerInterfaces, InterfaceCount, InterfaceTree, InterfaceLetterIndex);
}

void CompilerListsModel::ReadConstantList(const QStringList& answer) {
  // Sorted as "#name=value" with a final "$" of the name taken as "?", so "#Text" comes before
  // "#Text$".
  struct Text {
    QString name, value, key;
  };
  // The count line is not used for constants: every line up to the end mark is taken.
  const QStringList items = AnswerItems(answer, -1);
  std::vector<Text> texts;
  texts.reserve(size_t(items.size()));
  for (const QString& line : items) {
    // Field 1 is the name and field 2 the value; a missing field reads as empty, so a line without
    // a tab is skipped.
    const QStringList f = line.split('\t');
    const QString name = f.value(1);
    if (name.isEmpty()) continue;
    QString sortName = name;
    // Only the sort key changes, the stored name keeps its "$". "=" sorts before "?" but after
    // "$", so "#TEXT=" comes before "#TEXT?=", whereas "#TEXT$=" would come first.
    if (sortName.endsWith('$')) sortName[sortName.size() - 1] = '?';
    texts.push_back({"#" + name, f.value(2), ("#" + sortName + "=" + f.value(2)).toUpper()});
  }
  std::vector<QString> keys;
  keys.reserve(texts.size());
  for (const Text& t : texts) keys.push_back(t.key);
  std::vector<QString> names, values;
  names.reserve(texts.size() + 1);
  values.reserve(texts.size() + 1);
  // Name and value move in the same step, so one index serves both arrays.
  for (int i : SortedOrder(keys)) {
    names.push_back(std::move(texts[size_t(i)].name));
    values.push_back(std::move(texts[size_t(i)].value));
  }
  // The order is fixed already: the name list keeps it (a stable sort of sorted names).
  CompilerConstantCount = int(names.size());
  FreePrefixTree(ConstantTree);
  ConstantLetterIndex.fill({0, -1});
  int previous = -1;
  for (int i = 0; i < CompilerConstantCount; ++i) {
    AddToPrefixTree(ConstantTree, names[size_t(i)], i + 1);
    // Position 0 holds the "#", so the character after it chooses the bucket.
    const int bucket = names[size_t(i)].size() > 1 ? LetterBucket(names[size_t(i)][1]) : 0;
    if (bucket != previous) {
      ConstantLetterIndex[size_t(bucket)].first = i;
      if (previous >= 0) ConstantLetterIndex[size_t(previous)].second = i - 1;
      previous = bucket;
    }
  }
  if (previous >= 0) ConstantLetterIndex[size_t(previous)].second = CompilerConstantCount - 1;
  ConstantLetterIndex[0] = {0, CompilerConstantCount - 1};
  names.emplace_back();
  values.emplace_back();
  CompilerConstants = std::move(names);
  CompilerConstantValues = std::move(values);
}

int CompilerListsModel::FindCompilerFunction(const QString& upperName) const {
  const auto it = CompilerFunctionIndex.constFind(upperName);
  return it == CompilerFunctionIndex.constEnd() ? -1 : it.value() - 1;
}

int CompilerListsModel::FindApiFunction(const char* address, int length) const {
  // The stem before the "_" must have at least two bytes: "ab_" is looked up, "a_" is not.
  if (!address || length <= 2 || address[length - 1] != '_') return -1;
  const int first = ApiFunctionFirst[UpperByte(static_cast<unsigned char>(address[0]))];
  if (!first) return -1;
  const int stem = length - 1;
  // Starts at the first name with the same initial byte and relies on the sort order to stop
  // early: smaller names are passed over and the first greater one ends the search.
  for (int i = first - 1; i < ApiFunctionCount; ++i) {
    const QByteArray& name = ApiFunctions[size_t(i)].FunctionNameAscii;
    if (name.isEmpty()) break;
    // Caseless over the stem's bytes; a shorter name compares as if ended by a zero byte.
    int order = 0;
    for (int k = 0; k < stem && !order; ++k) {
      const int a = k < name.size() ? UpperByte(static_cast<unsigned char>(name[k])) : 0;
      const int b = UpperByte(static_cast<unsigned char>(address[k]));
      order = a - b;
    }
    if (order < 0) continue;
    if (order > 0) break;
    // Equal over the stem is not yet a match: for "Beep_" the stem has 4 bytes, and "BeepEx"
    // agrees on them but has 6, so the search goes on.
    if (name.size() == stem) return i;
  }
  return -1;
}

int CompilerListsModel::FindCompilerConstant(const QString& text) {
  const int value = PrefixTreeValue(ConstantTree, text);
  // The range check protects the array access. When nothing is found, LastFoundConstant keeps its
  // earlier value.
  if (value <= 0 || value > CompilerConstantCount) return 0;
  LastFoundConstant = CompilerConstants[size_t(value - 1)];
  return 1;
}

void LoadCompilerFunctionList(CompilerSession& session, CompilerListsModel& lists) {
  QStringList answer;
  AskList(session, QStringLiteral("FUNCTIONLIST"), answer);
  lists.ReadFunctionList(answer);
  if (!lists.ApiFunctionsRead) {
    // Set before the file is opened, so a missing or oversized listing is not tried again.
    lists.ApiFunctionsRead = true;
    QFile file(session.installationFolder + "compilers/APIFunctionListing.txt");
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxListingBytes) {
      ++lists.ApiListingReads;
      lists.ReadApiFunctionListing(file.readAll());
    } else {
      lists.ReadApiFunctionListing({});
    }
  }
  lists.FunctionListLoaded = true;
}

void LoadCompilerStructureLists(CompilerSession& session, CompilerListsModel& lists) {
  LoadCompilerConstantList(session, lists);
  QStringList answer;
  AskList(session, QStringLiteral("STRUCTURELIST"), answer);
  lists.ReadStructureList(answer);
  AskList(session, QStringLiteral("INTERFACELIST"), answer);
  lists.ReadInterfaceList(answer);
}

void LoadCompilerConstantList(CompilerSession& session, CompilerListsModel& lists) {
  QStringList answer;
  AskList(session, QStringLiteral("CONSTANTLIST"), answer);
  lists.ReadConstantList(answer);
}

bool QueryCompilerMembers(CompilerSession& session, int kind, const QString& name, QStringList& lines) {
  lines.clear();
  // Checked before the switch below, which may restart the compiler and would cut off an exchange
  // that is still running.
  if (!session.CompilerReady || session.CompilerBusy) return false;
  session.UseDefaultCompiler();
  // Checked again because the switch may have left no compiler ready.
  if (!session.CompilerReady || session.CompilerBusy) return false;
  const QString request = (kind == 11 ? QStringLiteral("INTERFACE\t") : QStringLiteral("STRUCTURE\t")) + name.trimmed();
  if (!session.Query(request, kMembersTimeoutMs, [](const QString& l) { return l == kComplete; }, lines))
    return false;
  // Callers get complete answers only: without the end mark the lines are dropped, and with it the
  // mark itself is removed.
  if (lines.isEmpty() || lines.back() != kComplete) {
    lines.clear();
    return false;
  }
  lines.removeLast();
  return true;
}

QString ModelCompilerLists::ApiFunctionName(int index) {
  return index >= 0 && index < model_.ApiFunctionCount ? model_.ApiFunctions[size_t(index)].FunctionName : QString();
}

QString ModelCompilerLists::CompilerFunctionName(int index) {
  return index >= 0 && index < model_.CompilerFunctionCount ? model_.CompilerFunctions[size_t(index)].FunctionName
                                                             : QString();
}

QStringList ModelCompilerLists::NamesWithPrefix(List list, const QString& prefix) {
  QStringList out;
  auto names = [&](const PrefixTree& tree, auto name, int count) {
    // An empty prefix lists the array directly, without a tree walk.
    if (prefix.isEmpty()) {
      for (int i = 0; i < count; ++i) out << name(i);
      return;
    }
    std::vector<int> positions = PrefixWalk(tree, prefix);
    std::sort(positions.begin(), positions.end());  // list order
    for (int p : positions)
      if (p >= 1 && p <= count) out << name(p - 1);
  };
  switch (list) {
    case Functions:
      names(model_.CompilerFunctionTree, [&](int i) { return model_.CompilerFunctions[size_t(i)].FunctionName; },
            model_.CompilerFunctionCount);
      break;
    case ApiFunctions:
      names(model_.ApiFunctionTree, [&](int i) { return model_.ApiFunctions[size_t(i)].FunctionName; },
            model_.ApiFunctionCount);
      break;
    case Constants:
      names(model_.ConstantTree, [&](int i) { return model_.CompilerConstants[size_t(i)]; }, model_.CompilerConstantCount);
      break;
    case Structures:
      names(model_.StructureTree, [&](int i) { return model_.CompilerStructures[size_t(i)]; }, model_.StructureCount);
      break;
    case Interfaces:
      names(model_.InterfaceTree, [&](int i) { return model_.CompilerInterfaces[size_t(i)]; }, model_.InterfaceCount);
      break;
  }
  return out;
}

QString ModelCompilerLists::FunctionPrototype(const QString& name) {
  // The map is keyed by upper-cased names, so the folding has to happen here.
  const int i = model_.FindCompilerFunction(name.toUpper());
  return i >= 0 ? model_.CompilerFunctions[size_t(i)].FunctionPrototype : QString();
}

QString ModelCompilerLists::ApiFunctionPrototype(int index) {
  return index >= 0 && index < model_.ApiFunctionCount ? model_.ApiFunctions[size_t(index)].FunctionPrototype : QString();
}

bool ModelCompilerLists::HasName(List list, const QString& name) {
  const PrefixTree* tree = list == Functions ? &model_.CompilerFunctionTree : list == ApiFunctions ? &model_.ApiFunctionTree
                           : list == Constants ? &model_.ConstantTree : list == Structures ? &model_.StructureTree
                           : &model_.InterfaceTree;
  // Asks for the name as a whole; a mere prefix of a longer name carries no value of its own.
  return PrefixTreeValue(*tree, name) > 0;
}

bool ModelCompilerLists::QueryMembers(int kind, const QString& name, QStringList& lines) {
  // Goes to the shared session, not to the model, so this call can block for the exchange and may
  // restart the compiler.
  return QueryCompilerMembers(compilerSession(), kind, name, lines);
}

}  // namespace tw::ide
