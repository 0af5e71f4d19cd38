/*
 * Works out the type text of a source item and qualifies type names with their module.
 * ResolveItemType takes the item's own type first, then searches the enclosing procedure, then the
 * modules of this source through FindTypeInModules, and last the other sources of the workspace.
 * Type names found on the way mostly pass through ResolveVariableType, which does the qualifying.
 * The lookups read the item index, so BuildItemIndex has to run on a source before it is searched.
 */
#include "keywords.h"
#include "scancontext.h"

namespace tw::ide {

namespace {

std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

bool isBasicLetter(std::string_view t) {
  return t.size() == 1 && std::string_view("bawuclqifd").find(LowerByte(t[0])) != std::string_view::npos;
}

}  // namespace

// Returns basic letters, names that already hold "::" and text starting with "s{" unchanged,
// before any index is built. A name that no source can qualify also comes back as it was, so a
// non-empty type never gives an empty result.
std::string ResolveVariableType(ParserData& d, EditorDocument* doc, SourceItem* item, int line, std::string_view type) {
  if (type.empty() || type.find("::") != std::string_view::npos || isBasicLetter(type) ||
      (type.size() >= 2 && LowerByte(type[0]) == 's' && type[1] == '{'))
    return std::string(type);
  BuildItemIndex(d, doc);
  const std::vector<std::string> list = ModuleNameList(d, line, item);
  std::string q = QualifyTypeName(d, type, list, doc);
  if (!q.empty()) return q;
  for (ScanSource& s : scanWorkspace().OtherSources(&d)) {
    BuildItemIndex(*s.data, s.doc, s.isCode);
    // The module names as seen from the item apply in the other file too.
    q = QualifyTypeName(*s.data, type, list, s.doc);
    if (!q.empty()) return q;
  }
  return std::string(type);
}

SourceItem* FindPrototypeForType(ParserData& d, EditorDocument* doc, std::string_view type) {
  if (type.empty()) return nullptr;
  BuildItemIndex(d, doc);
  const std::size_t sep = type.find("::");
  if (sep != std::string_view::npos) {
    const std::string module(type.substr(0, sep));
    const std::string_view name = type.substr(sep + 2);
    // A name such as "M::Cb" is looked up in module "M" first and in "IMPL::M" only if that fails.
    if (SourceItem* it = FindPrototypeItem(d, doc, name, module)) return it;
    return FindPrototypeItem(d, doc, name, "IMPL::" + module);
  }
  return FindPrototypeItem(d, doc, type, "");
}

// Tries the modules in the order of names, and the first item that fits decides. A found item
// without a type gives an empty result although kind is already set, so callers must not read kind
// as proof of a type.
std::string FindTypeInModules(ParserData& d, EditorDocument* doc, SourceItem* item, const std::vector<std::string>& names,
                              int& kind) {
  BuildItemIndex(d, doc);
  const std::string name = item->Name.str();
  for (const std::string& m : names) {
    const SortedModule* e = FindModuleEntry(d, m);
    if (!e) continue;
    // Macros come before all other kinds. One whose parameters don't suit the use, such as a macro
    // with parameters named like a variable, ends the whole search rather than just this module.
    if (SourceItem* macro = FindTreeItem(e->Indexed[5], name)) {
      const bool hasParameters = !macro->StringData.empty();
      const bool variableUse = item->Type == ItemVariable;
      if ((variableUse && hasParameters) || (!variableUse && !hasParameters)) return {};
      kind = ItemMacro;
      return macro->StringData.str();
    }
    if (item->Type == ItemCall) {
      // The comma operator sets kind first and then returns the string.
      if (SourceItem* p = FindTreeItem(e->Indexed[4], name)) return kind = ItemProcedure, p->StringData.str();
      if (SourceItem* p = FindTreeItem(e->Indexed[13], name)) return kind = ItemDeclare, p->StringData.str();
      for (int k : {int(ItemArray), int(ItemList), int(ItemMap)})
        if (SourceItem* p = FindTreeItem(e->Indexed[std::size_t(k)], name)) {
          kind = k;
          // The type is resolved from the line where the item is declared, not from where it is
          // used, since the module names that apply depend on the place.
          return ResolveVariableType(d, doc, p, p->SortedLine, firstLine(p->StringData.str()));
        }
      if (SourceItem* v = FindTreeItem(e->Indexed[0], name)) {
        const std::string t = ResolveVariableType(d, doc, v, v->SortedLine, firstLine(v->StringData.str()));
        // A variable answers for a call only if its type leads to a prototype; otherwise the next
        // module is tried.
        if (FindPrototypeForType(d, doc, t)) return kind = ItemVariable, t;
      }
      continue;
    }
    // The range check keeps the type usable as an index into Indexed.
    if (item->Type >= 0 && item->Type <= 13) {
      if (SourceItem* p = FindTreeItem(e->Indexed[std::size_t(item->Type)], name)) {
        kind = item->Type;
        return ResolveVariableType(d, doc, p, p->SortedLine, firstLine(p->StringData.str()));
      }
    }
  }
  return {};
}

std::string ResolveItemType(ParserData& d, EditorDocument* doc, SourceItem* item, int line, int& kind) {
  BuildItemIndex(d, doc);
  kind = item->Type;
  int scope = item->NumericData;
  const std::string own = firstLine(item->StringData.str());
  if (item->Type != ItemCall && !own.empty()) return ResolveVariableType(d, doc, item, line, own);
  const std::string name = item->Name.str();
  // The procedure search works on a copy, because the module search below needs the original line.
  int pl = line;
  if (SourceItem* proc = FindEnclosingProcedure(d, pl, item)) {
    int l = pl;
    // The scan covers the whole procedure up to its end item, without stopping at the item's own
    // line, and l follows x so that types resolve at the declaring line.
    for (SourceItem* x = NextItem(d, l, proc); x && x->Type != ItemEndProcedure; x = NextItem(d, l, x)) {
      // Bodies that declare nothing for the procedure.
      if (x->Type == ItemMacro || (x->Type == ItemKeyword && (x->NumericData == Keyword_Structure ||
                                                              x->NumericData == Keyword_Interface ||
                                                              x->NumericData == Keyword_Import))) {
        const bool macro = x->Type == ItemMacro;
        const int endId = macro ? 0 : x->NumericData == Keyword_Structure ? Keyword_EndStructure
                                 : x->NumericData == Keyword_Interface ? Keyword_EndInterface : Keyword_EndImport;
        SourceItem* y = NextItem(d, l, x);
        while (y && !(macro ? y->Type == ItemEndMacro : (y->Type == ItemKeyword && y->NumericData == endId)))
          y = NextItem(d, l, y);
        // A body without its end item stops the local scan. Otherwise x moves to the end item and
        // the loop goes on behind it.
        if (!y) break;
        x = y;
        continue;
      }
      // A name with a module prefix can't be a local declaration of the procedure.
      if (!x->ModulePrefix.empty() || !EqualsNoCase(x->Name, name)) continue;
      const std::string t = firstLine(x->StringData.str());
      if (x->Type == ItemArray || x->Type == ItemList || x->Type == ItemMap) {
        if (x->Type == item->Type || item->Type == ItemCall) {
          kind = x->Type;
          if (!t.empty()) return ResolveVariableType(d, doc, x, l, t);
          // Only a scope of -1 is filled in, so the first matching declaration without a type sets
          // it and later ones don't change it.
          if (scope == -1) scope = x->NumericData;
        }
      } else if (x->Type == ItemVariable && item->Type == ItemVariable) {
        if (!t.empty()) return ResolveVariableType(d, doc, x, l, t);
        if (scope == -1) scope = x->NumericData;
      } else if (x->Type == ItemVariable && item->Type == ItemCall) {
        const std::string r = ResolveVariableType(d, doc, x, l, t);
        if (FindPrototypeForType(d, doc, r)) return kind = ItemVariable, r;
      }
    }
    // With these scopes the search ends at the procedure, so an item of the same name in a module
    // can't supply the type.
    if (scope == 3 || scope == 4) return {};
  }
  std::vector<std::string> names;
  {
    int l = line;
    SourceItem* m = item;
    const int inModule = FindEnclosingModule(d, l, m, names);
    // The order of names is the order of lookup. An explicit prefix replaces the enclosing
    // module's own names, and outside a module the empty name is searched instead.
    if (!item->ModulePrefix.empty()) names.push_back(item->ModulePrefix.str());
    else if (inModule) {
      names.push_back(m->Name.str());
      if (m->Type == ItemModule) names.push_back("IMPL::" + m->Name.str());
    } else {
      names.push_back("");
    }
  }
  std::string r = FindTypeInModules(d, doc, item, names, kind);
  if (!r.empty()) return r;
  for (ScanSource& s : scanWorkspace().OtherSources(&d)) {
    BuildItemIndex(*s.data, s.doc, s.isCode);
    r = FindTypeInModules(*s.data, s.doc, item, names, kind);
    if (!r.empty()) return r;
  }
  return {};
}

// Replaces only the type between the dot and the first bracket part: if "Point" resolves to
// "M::Point", "x.Point[4]" becomes "x.M::Point[4]". Text without a dot, or with nothing behind it,
// is returned unchanged.
std::string ResolveTypeSuffix(ParserData& d, EditorDocument* doc, SourceItem* item, int line, std::string_view memberLine) {
  const std::size_t dot = memberLine.find('.');
  if (dot == std::string_view::npos) return std::string(memberLine);
  std::size_t end = memberLine.find('(', dot);
  if (end == std::string_view::npos) end = memberLine.find('[', dot);
  if (end == std::string_view::npos) end = memberLine.find('{', dot);
  if (end == std::string_view::npos) end = memberLine.size();
  std::string type;
  // Blanks around the type are dropped, so they neither disturb the lookup nor appear in the
  // result.
  for (char c : memberLine.substr(dot + 1, end - dot - 1))
    if (!IsBlank(c)) type += c;
  const std::string r = ResolveVariableType(d, doc, item, line, type);
  if (r.empty()) return std::string(memberLine);
  return std::string(memberLine.substr(0, dot + 1)) + r + std::string(memberLine.substr(end));
}

}  // namespace tw::ide
