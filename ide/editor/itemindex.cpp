/*
 * Turns the items a scan left on each source line into sorted name trees per module, and tells
 * what is declared or in force at a position. BuildItemIndex walks the items once, fills the trees
 * and the issue chain and then marks the data valid; lookups by module give null until then.
 * Questions about the surrounding module or procedure walk back from an item through PreviousItem
 * instead, and two small caches keep recent module walks. Module entries are keyed in upper case
 * and tree names in lower case, and a module's body has its own entry under "IMPL::" plus its
 * name.
 */
#include "keywords.h"
#include "scancontext.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tw::ide {

namespace {

// Stands in while no workspace is set, so scanWorkspace() can hand out a reference without a null
// check.
ScanWorkspace gEmptyWorkspace;
// Not owned: a workspace that was set must stay alive until another one, or null, replaces it.
ScanWorkspace* gWorkspace = &gEmptyWorkspace;

// Building and lookup both use this key, so "Foo" and "foo" reach one entry; the "IMPL::" prefix
// is upper case already and passes through unchanged.
std::string moduleKey(std::string_view name) { return UpperAscii(name); }

// An entry met a second time is emptied, so of two modules with one name the later one's items
// remain. The reference has to stay good while more entries are added, because BuildItemIndex
// keeps it as the current and the main module.
SortedModule& resetEntry(ParserData& d, const std::string& key, std::string_view name) {
  SortedModule& m = d.Modules[key];
  for (NameTree& t : m.Indexed) t.clear();
  m.Name = std::string(name);
  return m;
}

// Items that cannot stand inside a structure or interface: meeting one shows that the end is
// missing, and the block must not swallow the code below it.
bool blocksBody(int kind) {
  switch (kind) {
    case ItemProcedure: case ItemEndProcedure: case ItemMacro: case ItemModule: case ItemEndModule:
    case ItemDeclareModule: case ItemEndDeclareModule: case ItemStructure: case ItemInterface:
      return true;
  }
  return false;
}

// Where the body of a structure, interface or macro ends: its end item and line, or null when
// the block is not closed before the end or before an item that cannot stand in it.
SourceItem* findBlockEnd(const ParserData& d, SourceItem* head, int line, int& endLine) {
  // A macro body may hold procedures and structures, so only another macro head stops its search
  // early.
  const bool macro = head->Type == ItemMacro;
  const int endId = head->Type == ItemStructure ? Keyword_EndStructure : Keyword_EndInterface;
  // The search moves a copy of the line; endLine is written only when an end is found.
  int l = line;
  for (SourceItem* it = NextItem(d, l, head); it; it = NextItem(d, l, it)) {
    if (macro) {
      if (it->Type == ItemEndMacro) return endLine = l, it;
      if (it->Type == ItemMacro) return nullptr;
    } else {
      if (it->Type == ItemKeyword && it->NumericData == endId) return endLine = l, it;
      if (blocksBody(it->Type)) return nullptr;
    }
  }
  return nullptr;
}

// Only appends: until the end of BuildItemIndex a tree is unsorted and may hold a name twice. The
// item keeps the original spelling, the tree key is lower case.
void addTo(NameTree& tree, SourceItem* item, int line) {
  item->SortedLine = line;
  tree.emplace_back(LowerAscii(item->Name.str()), item);
}

}  // namespace

ScanWorkspace& scanWorkspace() { return *gWorkspace; }
void SetScanWorkspace(ScanWorkspace* w) { gWorkspace = w ? w : &gEmptyWorkspace; }

// Steps in source order: along the line's chain, then to the first item of the next line that has
// one. line changes only when the step reaches another line and keeps its value when null is
// returned. A null item starts at line + 1, so items on line itself are left out.
SourceItem* NextItem(const ParserData& d, int& line, SourceItem* item) {
  if (item && item->Next) return item->Next;
  for (int l = line + 1; l < d.SourceItemCount; ++l)
    if (SourceItem* f = d.SourceItemArray[std::size_t(l)].First) return line = l, f;
  return nullptr;
}

// The mirror of NextItem, with the same rules for line; a null item starts the search at line - 1.
SourceItem* PreviousItem(const ParserData& d, int& line, SourceItem* item) {
  if (item && item->Previous) return item->Previous;
  for (int l = line - 1; l >= 0; --l)
    if (SourceItem* last = d.SourceItemArray[std::size_t(l)].Last) return line = l, last;
  return nullptr;
}

// Does nothing when the index is already valid, so whoever changes the items has to clear
// SortedValid or the old trees stay in use. doc may be null; import declarations then keep the
// text they already have.
void BuildItemIndex(ParserData& d, EditorDocument* doc, bool isCode) {
  if (d.SortedValid || !isCode) return;
  if (!d.HasLineArray) {
    d.SortedValid = 0;
    return;
  }
  d.Modules.clear();
  SortedModule* current = &resetEntry(d, "", "");
  d.MainModule = current;
  d.SortedIssues = nullptr;
  SourceItem* lastIssue = nullptr;
  bool inProcedure = false, inImport = false, inEnumeration = false;
  int importEnd = -1;

  // Chains issues in the order they are met, which keeps SortedIssues in source order. The main
  // loop does not see the items it jumps over, so each jump has to pass the issues among them to
  // this itself.
  auto linkIssue = [&](SourceItem* it, int line) {
    if (lastIssue) lastIssue->NextSorted = it;
    else d.SortedIssues = it;
    it->NextSorted = nullptr;
    it->SortedLine = line;
    lastIssue = it;
  };

  int line = 0;
  SourceItem* it = nullptr;
  for (int l = 0; l < d.SourceItemCount && !it; ++l)
    if (d.SourceItemArray[std::size_t(l)].First) it = d.SourceItemArray[std::size_t(l)].First, line = l;

  // The item after the rest of a line: the first of the next line with items.
  auto afterLine = [&](int l, SourceItem*& resume, int& resumeLine) {
    // The last item of a line has no Next, so stepping on from it leads to a later line.
    resumeLine = l;
    resume = NextItem(d, resumeLine, d.SourceItemArray[std::size_t(l)].Last);
  };

  // Each pass handles one item. A case that used up more sets jumped and leaves the next item in
  // resume, where null ends the walk.
  while (it) {
    bool jumped = false;
    SourceItem* resume = nullptr;
    int resumeLine = line;
    if (it->Type == ItemIssue) {
      linkIssue(it, line);
    } else if (!it->ModulePrefix.empty()) {
      // written with a qualifier: it declares nothing here
    } else {
      switch (it->Type) {
        case ItemModule:
          // The body goes to its own entry: for a module Foo, "IMPL::FOO" holds the body's names
          // and "FOO" those of the declaration, so a lookup under the plain name does not find
          // private ones.
          current = &resetEntry(d, "IMPL::" + moduleKey(it->Name), it->Name);
          break;
        case ItemDeclareModule:
          // The module's name is filed with the main module, while the items after it go to the
          // module's own entry until an end item leads back to main.
          addTo(d.MainModule->Indexed[8], it, line);
          current = &resetEntry(d, moduleKey(it->Name), it->Name);
          break;
        case ItemEndDeclareModule:
        case ItemEndModule:
          current = d.MainModule;
          break;
        case ItemDeclare:
        case ItemPrototype:
        case ItemLabel:
          addTo(current->Indexed[std::size_t(it->Type)], it, line);
          break;
        case ItemConstant:
          // With NumericData 0 a constant is filed only inside an enumeration.
          if (it->NumericData != 0 || inEnumeration) addTo(current->Indexed[7], it, line);
          break;
        case ItemStructure:
        case ItemInterface:
        case ItemMacro: {
          addTo(current->Indexed[std::size_t(it->Type)], it, line);
          jumped = true;
          int endLine = line;
          // Nothing in a closed body reaches the switch, so a procedure inside a macro neither
          // adds a name nor sets inProcedure for the code after it.
          if (SourceItem* end = findBlockEnd(d, it, line, endLine)) {
            // The body declares nothing; its issues still count.
            int l = line;
            for (SourceItem* x = NextItem(d, l, it); x && x != end; x = NextItem(d, l, x))
              if (x->Type == ItemIssue) linkIssue(x, l);
            resume = end;
            resumeLine = endLine;
          } else {
            // Not closed: the block is its head line alone.
            for (SourceItem* x = it->Next; x; x = x->Next)
              if (x->Type == ItemIssue) linkIssue(x, line);
            afterLine(line, resume, resumeLine);
          }
          break;
        }
        case ItemProcedure:
          addTo(current->Indexed[4], it, line);
          inProcedure = true;
          break;
        case ItemEndProcedure:
          inProcedure = false;
          break;
        case ItemCall:
          if (inImport) {
            // Takes the declaration text behind the name from the document, cut off at the end of
            // the line. With Position 2, Length 5 and FullLength 20 that is bytes 7 to 21.
            if (doc && it->Length < it->FullLength && it->Position >= 0) {
              const QByteArray bytes = doc->LineBytes(line);
              const qsizetype from = qsizetype(it->Position) + it->Length;
              const qsizetype to = std::min<qsizetype>(qsizetype(it->Position) + it->FullLength, bytes.size());
              if (from < to) {
                const QByteArray part = bytes.mid(from, to - from);
                const char* p = part.constData();
                SkipTypeSuffix(p);
                while (IsBlank(*p)) ++p;
                const std::string& old = it->StringData.str();
                // Only the first line of the old text is kept, so building the index again
                // replaces the declaration text instead of adding to it.
                const std::string type = old.substr(0, old.find('\n'));
                it->StringData = d.Store->Text(type + "\n" + NormalizeDeclarationText(p));
              }
            }
            addTo(current->Indexed[6], it, line);
            // Items that start within the call's extent belong to the declaration and are not
            // filed. With Position 2 and FullLength 20, until is 22: an item at 21 is passed over,
            // one at 22 is handled next. A negative position also ends the skip.
            const int until = it->Position + it->FullLength;
            SourceItem* x = it->Next;
            while (x && x->Position >= 0 && x->Position < until) {
              if (x->Type == ItemIssue) linkIssue(x, line);
              x = x->Next;
            }
            jumped = true;
            if (x) resume = x, resumeLine = line;
            else afterLine(line, resume, resumeLine);
          }
          break;
        case ItemVariable:
        case ItemArray:
        case ItemList:
        case ItemMap:
          // Inside a procedure only items with NumericData 1 or 5 are filed, unless an import is
          // open; outside procedures the value does not matter.
          if (it->NumericData == 1 || it->NumericData == 5 || !inProcedure || inImport)
            addTo(current->Indexed[std::size_t(it->Type)], it, line);
          break;
        case ItemKeyword:
          switch (it->NumericData) {
            case Keyword_Import: inImport = true; break;
            case Keyword_EndImport:
              inImport = false;
              importEnd = line;
              break;
            case Keyword_Enumeration:
            case Keyword_EnumerationBinary: inEnumeration = true; break;
            case Keyword_EndEnumeration: inEnumeration = false; break;
          }
          break;
        default:
          break;
      }
    }
    if (jumped) {
      it = resume;
      line = resumeLine;
    } else {
      it = NextItem(d, line, it);
    }
  }

  for (auto& [key, m] : d.Modules)
    for (NameTree& t : m.Indexed) {
      // The stable sort keeps equal names in source order and unique keeps the first of them, so
      // the first declaration of a name wins. FindTreeItem and FindPrefixRange search by halves
      // and rely on this order.
      std::stable_sort(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      t.erase(std::unique(t.begin(), t.end(), [](const auto& a, const auto& b) { return a.first == b.first; }), t.end());
    }
  // The line of the last EndImport, -1 when there was none, and the largest value when an import
  // is still open at the end of the source.
  d.IndexImportEnd = inImport ? std::numeric_limits<std::int32_t>::max() : importEnd;
  d.SortedValid = 1;
}

// Both ends count, so a caret right behind a word still finds it: Position 4 and Length 3 match
// columns 4 to 7. Where two items touch, the earlier one in the chain is returned.
SourceItem* FindItemAtColumn(const ParserData& d, int line, int column) {
  if (!d.HasLineArray || line < 0 || line >= d.SourceItemCount) return nullptr;
  for (SourceItem* it = d.SourceItemArray[std::size_t(line)].First; it; it = it->Next)
    if (it->Position >= 0 && it->Position <= column && column <= it->Position + it->Length) return it;
  return nullptr;
}

// Without a match on the line it takes the last item of the nearest earlier line that has items,
// whatever its position, and moves line there. When null is returned line is unchanged.
SourceItem* FindLastItemBefore(const ParserData& d, int& line, int column) {
  if (!d.HasLineArray || line < 0 || line >= d.SourceItemCount) return nullptr;
  for (SourceItem* it = d.SourceItemArray[std::size_t(line)].Last; it; it = it->Previous)
    if (it->Position >= 0 && it->Position <= column) return it;
  for (int l = line - 1; l >= 0; --l)
    if (SourceItem* last = d.SourceItemArray[std::size_t(l)].Last) return line = l, last;
  return nullptr;
}

// Does not build the index, so callers run BuildItemIndex first. An empty name finds the main
// module. The pointer leads into d.Modules, which the next build clears.
const SortedModule* FindModuleEntry(const ParserData& d, std::string_view moduleName) {
  if (!d.SortedValid) return nullptr;
  auto e = d.Modules.find(moduleKey(moduleName));
  return e == d.Modules.end() ? nullptr : &e->second;
}

SourceItem* FindTreeItem(const NameTree& tree, std::string_view name) {
  const std::string key = LowerAscii(name);
  auto i = std::lower_bound(tree.begin(), tree.end(), key, [](const auto& e, const std::string& k) { return e.first < k; });
  return i != tree.end() && i->first == key ? i->second : nullptr;
}

// kind is a slot number of Indexed; one outside the range gives null, as an unknown module does.
SourceItem* FindModuleItem(ParserData& d, std::string_view name, int kind, std::string_view moduleName) {
  if (kind < 0 || kind >= kSortedTreeCount) return nullptr;
  const SortedModule* m = FindModuleEntry(d, moduleName);
  return m ? FindTreeItem(m->Indexed[std::size_t(kind)], name) : nullptr;
}

// Names with one prefix stand side by side, so a search by halves finds the first and a scan
// forward the last, both included. Among "close", "open" and "openwindow", the prefix "Op" gives
// "open" and "openwindow". An empty prefix spans the whole tree; no match gives 0 and two nulls.
int FindPrefixRange(const NameTree& tree, std::string_view prefix, SourceItem*& first, SourceItem*& last) {
  const std::string key = LowerAscii(prefix);
  auto i = std::lower_bound(tree.begin(), tree.end(), key, [](const auto& e, const std::string& k) { return e.first < k; });
  auto j = i;
  while (j != tree.end() && j->first.compare(0, key.size(), key) == 0) ++j;
  if (i == j) {
    first = last = nullptr;
    return 0;
  }
  first = i->second;
  last = (j - 1)->second;
  return 1;
}

// Takes the first listed module that has the type. For the type Point, the module "IMPL::Geo"
// gives "geo::Point" and the main module's empty name gives plain "Point"; an empty result means
// that none has it.
std::string QualifyTypeName(ParserData& d, std::string_view typeName, const std::vector<std::string>& moduleNames,
                            EditorDocument* doc) {
  BuildItemIndex(d, doc);
  for (const std::string& name : moduleNames) {
    const SortedModule* m = FindModuleEntry(d, name);
    if (!m) continue;
    if (FindTreeItem(m->Indexed[10], typeName) || FindTreeItem(m->Indexed[11], typeName) ||
        FindTreeItem(m->Indexed[9], typeName)) {
      if (name.empty()) return std::string(typeName);
      std::string_view bare = name;
      if (bare.size() >= 6 && EqualsNoCase(bare.substr(0, 6), "IMPL::")) bare.remove_prefix(6);
      return LowerAscii(bare) + "::" + std::string(typeName);
    }
  }
  return {};
}

namespace {

// The walk goes back to the source's start from main code: quick help asks it for each word
// the caret reaches, so the last answers are kept while no scan result's items change.
struct EnclosingModuleAnswer {
  // The first four fields are the question, the rest is the answer. Comparing changes as well
  // keeps an old answer from matching when a new item happens to get the address of a freed one.
  const ParserData* data = nullptr;
  SourceItem* from = nullptr;
  int fromLine = 0;
  long long changes = -1;
  int result = 0;
  int line = 0;
  SourceItem* item = nullptr;
  std::vector<std::string> used;
};
// Slots are filled in turn, so a new question overwrites the oldest answer.
std::array<EnclosingModuleAnswer, 8> enclosingAnswers;
std::size_t nextEnclosingAnswer = 0;

int findEnclosingModule(const ParserData& d, int& line, SourceItem*& item, std::vector<std::string>& used);

// What a walk back from the end of a line meets before the source's start: the UseModule
// and UnuseModule names in walk order (true for a use) and where it stopped. Typing on a line
// asks again for every character; the lines before it stay as they were.
struct WalkBeforeLine {
  const ParserData* data = nullptr;
  int line = -1;  // the walk starts before this line's items
  int result = 0;
  bool cleared = false;  // it stopped in a macro: no modules are used
  int stopLine = 0;
  SourceItem* stopItem = nullptr;
  std::vector<std::pair<bool, std::string>> names;
};
WalkBeforeLine walkBeforeLine;

// The walk of findEnclosingModule, recording the names instead of deciding them.
void walkBack(const ParserData& d, int l, SourceItem* it, WalkBeforeLine& w) {
  // These cases must stop and jump just as those of findEnclosingModule do, because either walk
  // may answer the same question.
  while (it) {
    switch (it->Type) {
      case ItemMacro:
        w.cleared = true;
        w.result = 0;
        return;
      case ItemDeclareModule:
      case ItemModule:
        w.result = 1, w.stopItem = it, w.stopLine = l;
        return;
      case ItemEndDeclareModule:
      case ItemEndModule:
      case ItemEndMacro: {
        const int open = it->Type == ItemEndDeclareModule ? ItemDeclareModule : it->Type == ItemEndModule ? ItemModule : ItemMacro;
        SourceItem* x = PreviousItem(d, l, it);
        while (x && x->Type != open) x = PreviousItem(d, l, x);
        if (!x) {
          w.result = 0;
          return;
        }
        it = x;
        break;
      }
      case ItemUnuseModule:
        w.names.emplace_back(false, it->Name.str());
        break;
      case ItemUseModule:
        w.names.emplace_back(true, it->Name.str());
        break;
    }
    it = PreviousItem(d, l, it);
  }
  w.result = 0;
}

// The answer from the item's own line read back to its first item, then the walk before the
// line (kept while the lines before it keep their items); -1 when the line itself ends the walk.
int enclosingFromLineStart(const ParserData& d, int& line, SourceItem*& item, std::vector<std::string>& used) {
  if (!item || line < 0 || line >= d.SourceItemCount) return -1;
  std::vector<std::pair<bool, std::string>> names;
  // Returns -1 before used, line or item is touched, so the caller can still begin the full walk
  // from the same place.
  for (SourceItem* it = item; it; it = it->Previous) {
    switch (it->Type) {
      case ItemMacro: case ItemDeclareModule: case ItemModule: case ItemEndDeclareModule: case ItemEndModule:
      case ItemEndMacro:
        return -1;
      case ItemUnuseModule: names.emplace_back(false, it->Name.str()); break;
      case ItemUseModule: names.emplace_back(true, it->Name.str()); break;
    }
  }
  WalkBeforeLine& w = walkBeforeLine;
  // The kept walk is not checked against ScanItemChanges; after a change to an earlier line it has
  // to be dropped through ForgetItemWalks.
  if (w.data != &d || w.line != line) {
    w = WalkBeforeLine{&d, line};
    int l = line;
    SourceItem* first = d.SourceItemArray[std::size_t(line)].First;
    walkBack(d, l, first ? PreviousItem(d, l, first) : nullptr, w);
  }
  used.clear();
  if (w.cleared) return 0;
  std::vector<std::string> unused;
  auto take = [&](const std::pair<bool, std::string>& n) {
    if (!n.first) {
      unused.push_back(n.second);
      return;
    }
    bool revoked = false;
    for (const std::string& u : unused) revoked = revoked || EqualsNoCase(u, n.second);
    if (!revoked) used.push_back(n.second);
  };
  // The line's own names come first, as in the full walk, so an UnuseModule on this line also
  // revokes a UseModule kept from an earlier one.
  for (const auto& n : names) take(n);
  for (const auto& n : w.names) take(n);
  if (w.result) line = w.stopLine, item = w.stopItem;
  return w.result;
}

}  // namespace

void ForgetItemWalks(const ParserData& d, int fromLine) {
  if (walkBeforeLine.data == &d && walkBeforeLine.line > fromLine) walkBeforeLine = WalkBeforeLine{};
}

// Returns 1 and moves line and item to the module's head when the position is inside a module,
// otherwise 0 with both unchanged. used receives the names of the modules in use there, nearest
// first.
int FindEnclosingModule(const ParserData& d, int& line, SourceItem*& item, std::vector<std::string>& used) {
  for (const EnclosingModuleAnswer& a : enclosingAnswers)
    if (a.data == &d && a.from == item && a.fromLine == line && a.changes == ScanItemChanges) {
      used = a.used;
      if (a.result) line = a.line, item = a.item;
      return a.result;
    }
  EnclosingModuleAnswer& a = enclosingAnswers[nextEnclosingAnswer++ % enclosingAnswers.size()];
  // The question is stored before the walk, because the walk overwrites line and item.
  a = EnclosingModuleAnswer{&d, item, line, ScanItemChanges};
  a.result = enclosingFromLineStart(d, line, item, used);
  if (a.result < 0) a.result = findEnclosingModule(d, line, item, used);
  a.line = line;
  a.item = item;
  a.used = used;
  return a.result;
}

namespace {

// Going backwards meets an UnuseModule before the UseModule it revokes. After UseModule A,
// UnuseModule A and UseModule B, used holds just B; a UseModule A below the UnuseModule would be
// met first and stay. Reaching a macro head means the position is inside that macro, where no
// modules count as used.
int findEnclosingModule(const ParserData& d, int& line, SourceItem*& item, std::vector<std::string>& used) {
  used.clear();
  std::vector<std::string> unused;
  int l = line;
  SourceItem* it = item;
  while (it) {
    switch (it->Type) {
      case ItemMacro:
        used.clear();
        return 0;
      case ItemDeclareModule:
      case ItemModule:
        item = it;
        line = l;
        return 1;
      case ItemEndDeclareModule:
      case ItemEndModule:
      case ItemEndMacro: {
        const int open = it->Type == ItemEndDeclareModule ? ItemDeclareModule : it->Type == ItemEndModule ? ItemModule : ItemMacro;
        // A closed module or macro is jumped over whole, so a UseModule inside it does not affect
        // the code after it. When its head is missing the walk ends here, keeping the names found
        // so far.
        SourceItem* x = PreviousItem(d, l, it);
        while (x && x->Type != open) x = PreviousItem(d, l, x);
        if (!x) return 0;
        it = x;
        break;
      }
      case ItemUnuseModule:
        unused.push_back(it->Name.str());
        break;
      case ItemUseModule: {
        bool revoked = false;
        for (const std::string& u : unused) revoked = revoked || EqualsNoCase(u, it->Name);
        if (!revoked) used.push_back(it->Name.str());
        break;
      }
    }
    it = PreviousItem(d, l, it);
  }
  return 0;
}

}  // namespace

// The list begins with the modules in use, then names the item's own place. Inside the body of Foo
// with UseModule Bar it is "Bar", "Foo", "IMPL::Foo"; in main code the last entry is the empty
// name. A qualifier on the item takes the place of the enclosing module.
std::vector<std::string> ModuleNameList(const ParserData& d, int line, SourceItem* item) {
  std::vector<std::string> list;
  int l = line;
  SourceItem* m = item;
  const int inModule = FindEnclosingModule(d, l, m, list);
  if (item && !item->ModulePrefix.empty()) {
    list.push_back(item->ModulePrefix.str());
  } else if (inModule) {
    list.push_back(m->Name.str());
    if (m->Type == ItemModule) list.push_back("IMPL::" + m->Name.str());
  } else {
    list.push_back("");
  }
  return list;
}

// A procedure item is its own answer, while an EndProcedure item gives null. Closed macros are
// jumped over, since a procedure in their body does not enclose what follows. line moves only when
// a procedure is found.
SourceItem* FindEnclosingProcedure(const ParserData& d, int& line, SourceItem* item) {
  int l = line;
  for (SourceItem* it = item; it; it = PreviousItem(d, l, it)) {
    if (it->Type == ItemProcedure) return line = l, it;
    if (it->Type == ItemMacro || it->Type == ItemEndProcedure) return nullptr;
    if (it->Type == ItemEndMacro) {
      SourceItem* x = PreviousItem(d, l, it);
      while (x && x->Type != ItemMacro) x = PreviousItem(d, l, x);
      if (!x) return nullptr;
      it = x;
    }
  }
  return nullptr;
}

// Uses the items' original spelling; the order is that of the lower-case keys.
QStringList CollectQualifiedItems(const NameTree& tree, const QString& moduleName) {
  QStringList out;
  for (const auto& [key, item] : tree) {
    const QString name = QString::fromUtf8(item->Name.str());
    out << (moduleName.isEmpty() ? name : moduleName + "::" + name);
  }
  return out;
}

// The current source is asked first, so its prototype wins over one of the same name elsewhere.
// Other sources are indexed only when the search gets to them.
SourceItem* FindPrototypeItem(ParserData& current, EditorDocument* doc, std::string_view name, std::string_view moduleName) {
  BuildItemIndex(current, doc);
  if (SourceItem* it = FindModuleItem(current, name, ItemPrototype, moduleName)) return it;
  for (ScanSource& s : scanWorkspace().OtherSources(&current)) {
    BuildItemIndex(*s.data, s.doc, s.isCode);
    if (SourceItem* it = FindModuleItem(*s.data, name, ItemPrototype, moduleName)) return it;
  }
  return nullptr;
}

// Finds the procedure behind the call at this column. The result is empty when no call stands
// there, no body has the procedure, or the one found in this source starts on the call's own line.
DeclarationPlace FindProcedureDeclaration(ParserData& d, EditorDocument* doc, int line, int column) {
  BuildItemIndex(d, doc);
  SourceItem* call = FindItemAtColumn(d, line, column);
  if (!call || call->Type != ItemCall) return {};
  std::vector<std::string> explicitList, bodies;
  if (!call->ModulePrefix.empty()) {
    explicitList.push_back(call->ModulePrefix.str());
  } else {
    // An unqualified call looks first in the body around it, "IMPL::" plus the module's name or
    // the main module, and then in the modules in use, which end up in explicitList.
    int l = line;
    SourceItem* m = call;
    if (FindEnclosingModule(d, l, m, explicitList)) bodies.push_back("IMPL::" + m->Name.str());
    else bodies.push_back("");
  }
  std::vector<ScanSource> others = scanWorkspace().OtherSources(&d);
  const std::string name = call->Name.str();
  // A module's body is searched only if the module declares the name, so a procedure private to
  // that body is not found from outside.
  for (const std::string& m : explicitList) {
    bool declared = FindModuleItem(d, name, ItemDeclare, m) != nullptr;
    for (std::size_t i = 0; !declared && i < others.size(); ++i)
      declared = others[i].data->SortedValid && FindModuleItem(*others[i].data, name, ItemDeclare, m);
    if (declared) bodies.push_back("IMPL::" + m);
  }
  for (const std::string& b : bodies) {
    if (SourceItem* p = FindModuleItem(d, name, ItemProcedure, b)) {
      if (p->SortedLine == line) return {};
      return {&d, p->SortedLine};
    }
    for (ScanSource& s : others) {
      BuildItemIndex(*s.data, s.doc, s.isCode);
      if (SourceItem* p = FindModuleItem(*s.data, name, ItemProcedure, b)) return {s.data, p->SortedLine};
    }
  }
  return {};
}

}  // namespace tw::ide
