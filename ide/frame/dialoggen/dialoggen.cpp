#include "dialoggen.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace tw::dialoggen {
namespace {

// The window and gadget names of the IDE, from the one table the program itself uses.
const NumberNames& ideNumberNames() {
  static const NumberNames names = [] {
    NumberNames m;
#define TW_NUMBER(value, identifier) m["#" #identifier] = value;
#include "numbers.def"
#undef TW_NUMBER
    return m;
  }();
  return names;
}

enum class Holds { Nothing, One, Many, Tabs, Grid, Two, Items };

struct KindRow {
  const char* tag;
  int type;
  Holds holds;
  bool items;    // takes item records
  bool columns;  // takes column records
};

// The element kinds by tag; the type numbers are those the engine reads.
const KindRow kKinds[] = {
    {"window", 1, Holds::One, false, false},        {"button", 3, Holds::Nothing, false, false},
    {"checkbox", 4, Holds::Nothing, false, false},  {"image", 5, Holds::Nothing, false, false},
    {"option", 6, Holds::Nothing, false, false},    {"listview", 7, Holds::Nothing, false, false},
    {"listicon", 8, Holds::Nothing, true, true},    {"tree", 9, Holds::Nothing, true, false},
    {"container", 10, Holds::One, false, false},    {"combobox", 11, Holds::Nothing, true, false},
    {"text", 12, Holds::Nothing, false, false},     {"string", 13, Holds::Nothing, false, false},
    {"panel", 14, Holds::Tabs, false, false},       {"tab", 15, Holds::One, false, false},
    {"scrollarea", 16, Holds::One, false, false},   {"frame", 17, Holds::One, false, false},
    {"item", 18, Holds::Nothing, false, false},     {"column", 19, Holds::Nothing, false, false},
    {"editor", 20, Holds::Nothing, false, false},   {"scintilla", 21, Holds::Nothing, false, false},
    {"scrollbar", 22, Holds::Nothing, false, false}, {"progressbar", 23, Holds::Nothing, false, false},
    {"explorerlist", 24, Holds::Nothing, false, false}, {"explorertree", 25, Holds::Nothing, false, false},
    {"explorercombo", 26, Holds::Nothing, false, false}, {"splitter", 27, Holds::Two, false, false},
    {"shortcutgadget", 28, Holds::Nothing, false, false}, {"imagebutton", 29, Holds::Nothing, false, false},
    {"trackbar", 30, Holds::Nothing, false, false}, {"hyperlink", 31, Holds::Nothing, false, false},
    {"vbox", 32, Holds::Many, false, false},        {"hbox", 33, Holds::Many, false, false},
    {"multibox", 34, Holds::Many, false, false},    {"singlebox", 35, Holds::One, false, false},
    {"gridbox", 36, Holds::Grid, false, false},     {"empty", 37, Holds::Nothing, false, false},
};

const KindRow* kindByTag(const std::string& tag) {
  for (const KindRow& k : kKinds)
    if (tag == k.tag) return &k;
  return nullptr;
}

const KindRow* kindByType(int type) {
  for (const KindRow& k : kKinds)
    if (type == k.type) return &k;
  return nullptr;
}

struct FlagName {
  int type;
  const char* name;
  int value;
};

// Flag names per kind; every other kind takes numbers only.
const FlagName kFlagNames[] = {
    {1, "titlebar", 0xC00000},   {1, "systemmenu", 0x80000}, {1, "sizebox", 0x40000},
    {1, "minimize", 0x20000},    {1, "maximize", 0x10000},   {1, "centered", 1},
    {1, "invisible", 0x10000000},
    {12, "center", 1},           {12, "right", 2},           {12, "border", 0x20000},
    {13, "numeric", 2},
    {20, "readonly", 1},         {31, "underline", 1},       {11, "editable", 66},
    {10, "flat", 1},             {10, "raised", 2},          {10, "single", 4},
    {10, "double", 8},           {27, "vertical", 1},        {27, "separator", 2},
    {8, "checkboxes", 1},        {8, "multiselect", 2},      {8, "gridlines", 4},
    {8, "fullrowselect", 8},     {8, "alwaysshowselection", 16},
    {4, "threestate", 4},        {24, "multiselect", 2},     {3, "toggle", 4096},
};

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// A whole decimal, "$" hex or "0x" hex number, optionally negative.
bool parseInt(const std::string& text, int& value) {
  std::string s = trim(text);
  if (s.empty()) return false;
  bool negative = false;
  if (s[0] == '-') {
    negative = true;
    s.erase(0, 1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.erase(0, 1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.erase(0, 2);
  }
  if (s.empty()) return false;
  long long v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    if (v > 0xFFFFFFFFLL) return false;
  }
  value = int(static_cast<std::uint32_t>(negative ? -v : v));
  return true;
}

// The engine's own reading of a number attribute: leading digits, stopping at anything else.
int leadingInt(const std::string& text, int defaultValue) {
  std::string s = trim(text);
  if (s.empty()) return defaultValue;
  std::size_t i = 0;
  bool negative = false;
  if (s[i] == '-') {
    negative = true;
    ++i;
  }
  long long v = 0;
  bool any = false;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    v = std::min(v * 10 + (s[i] - '0'), 0x7fffffffLL);
    any = true;
  }
  if (!any) return 0;
  return int(negative ? -v : v);
}

struct KeyName {
  const char* name;
  int code;
};
const KeyName kKeyNames[] = {
    {"return", 13}, {"enter", 13}, {"escape", 27}, {"tab", 9},     {"space", 32},  {"pageup", 33},
    {"pagedown", 34}, {"end", 35}, {"home", 36},   {"left", 37},   {"up", 38},     {"right", 39},
    {"down", 40},   {"insert", 45}, {"delete", 46}, {"backspace", 8},
};

bool parseKey(const std::string& text, int& key) {
  if (parseInt(text, key)) return true;
  std::string rest = lower(trim(text));
  int modifiers = 0;
  for (;;) {
    std::size_t plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 == rest.size()) break;
    std::string m = rest.substr(0, plus);
    if (m == "shift") modifiers |= 0x10000;
    else if (m == "control" || m == "ctrl") modifiers |= 0x20000;
    else if (m == "alt") modifiers |= 0x40000;
    else return false;
    rest.erase(0, plus + 1);
  }
  int code = 0;
  for (const KeyName& k : kKeyNames)
    if (rest == k.name) code = k.code;
  if (!code && rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0])))
    code = std::toupper(static_cast<unsigned char>(rest[0]));
  if (!code && rest.size() >= 2 && rest[0] == 'f') {
    int n = 0;
    if (parseInt(rest.substr(1), n) && n >= 1 && n <= 24) code = 111 + n;
  }
  if (!code) return false;
  key = code | modifiers;
  return true;
}

void appendInt(std::vector<std::uint8_t>& out, int value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// UTF-8 in, UTF-16LE with a 16-bit zero out.
void appendString(std::vector<std::uint8_t>& out, const std::string& s) {
  auto unit = [&](std::uint32_t u) {
    out.push_back(std::uint8_t(u & 0xFF));
    out.push_back(std::uint8_t(u >> 8));
  };
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    int n;
    if (c < 0x80) cp = c, n = 1;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, n = 2;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, n = 3;
    else cp = c & 0x07, n = 4;
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 | (cp >> 10));
      unit(0xDC00 | (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  unit(0);
}

void encodeRecord(const Record& r, std::vector<std::uint8_t>& out) {
  for (int v : {r.type, r.number, r.flags, r.minWidth, r.minHeight, r.hasText, int(r.attributes.size())})
    appendInt(out, v);
  for (const std::string* s : {&r.name, &r.text, &r.group, &r.key}) appendString(out, *s);
  for (const auto& [name, value] : r.attributes) {
    appendString(out, name);
    appendString(out, value);
  }
  for (const Record& c : r.children) encodeRecord(c, out);
  appendInt(out, -1);
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// Windows and gadgets share numbers: a window record names a window, everything else a gadget.
// The Last... name of a First... name, "" when the name has no such pair.
std::string lastOfFirst(const NumberNames& names, const std::string& first) {
  const std::size_t at = first.find("_First");
  if (at == std::string::npos) return {};
  std::string last = first;
  last.replace(at, 6, "_Last");
  return names.count(last) ? last : std::string();
}

// The last name of a series counted from 0 ("..._Char0" to "..._Char27"), "" for another name.
std::string lastOfZero(const NumberNames& names, const std::string& first) {
  if (first.size() < 2 || first.back() != '0' || std::isdigit(static_cast<unsigned char>(first[first.size() - 2])))
    return {};
  const std::string stem = first.substr(0, first.size() - 1);
  std::string last;
  for (const auto& [name, value] : names)
    if (name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0 &&
        name.find_first_not_of("0123456789", stem.size()) == std::string::npos && (last.empty() || value > names.at(last)))
      last = name;
  return last == first ? std::string() : last;
}

std::string numberName(const NumberNames& names, int number, bool window) {
  const std::string prefix = window ? "#WINDOW_" : "#GADGET_";
  for (const auto& [name, value] : names)
    if (value == number && name.compare(0, prefix.size(), prefix) == 0) return name;
  // A gadget of a numbered series, named as the description writes it.
  for (const auto& [name, value] : names) {
    const std::string last = lastOfFirst(names, name);
    if (!last.empty() && number > value && number <= names.at(last))
      return name + "+" + std::to_string(number - value);
  }
  return std::to_string(number);
}

void dumpRecord(const NumberNames& names, const Record& r, int depth, std::ostringstream& out) {
  const KindRow* k = kindByType(r.type);
  out << std::string(depth * 2, ' ') << (k ? k->tag : "?");
  if (r.number != -1) out << " id=" << numberName(names, r.number, r.type == 1);
  if (r.flags) out << " flags=" << r.flags;
  if (r.minWidth) out << " minwidth=" << r.minWidth;
  if (r.minHeight) out << " minheight=" << r.minHeight;
  if (!r.group.empty() || !r.key.empty()) out << " lang=" << r.group << ':' << r.key;
  if (!r.text.empty()) out << " text=" << quoted(r.text);
  if (!r.name.empty()) out << " name=" << quoted(r.name);
  if (r.hasText && r.text.empty() && r.group.empty()) out << " hasText=1";
  for (const auto& [name, value] : r.attributes) out << ' ' << name << '=' << quoted(value);
  out << '\n';
  for (const Record& c : r.children) dumpRecord(names, c, depth + 1, out);
}

int countRecords(const Record& r) {
  int n = 0;
  for (const Record& c : r.children) n += 1 + countRecords(c);
  return n;
}

// ---- parsing -------------------------------------------------------------------------------

struct Parser {
  std::string file;
  const CatalogCheck* catalog = nullptr;
  const NumberNames* names = &ideNumberNames();
  bool ownNames = false;
  XML_Parser xml = nullptr;
  Description* out = nullptr;
  std::string error;
  bool sawRoot = false, sawWindow = false, rootClosed = false;
  std::vector<Record*> stack;  // open elements of the window's tree
  int depthOutside = 0;        // open <dialog> / <shortcut> elements

  int line() const { return int(XML_GetCurrentLineNumber(xml)); }
  void fail(const std::string& message, int at = 0) {
    if (!error.empty()) return;
    error = file + ':' + std::to_string(at ? at : line()) + ": " + message;
    XML_StopParser(xml, XML_FALSE);
  }

  // A whole name, or a First... name of a numbered series plus an offset that stays within
  // its Last....
  bool resolveNumber(const std::string& name, int& value) {
    std::string base = trim(name);
    int offset = 0;
    const std::size_t plus = base.find('+');
    if (plus != std::string::npos) {
      const std::string count = trim(base.substr(plus + 1));
      base = trim(base.substr(0, plus));
      if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos || !parseInt(count, offset)) {
        fail("the offset of \"" + name + "\" is not a whole number");
        return false;
      }
    }
    auto it = names->find(base);
    if (it == names->end()) {
      fail("unknown window or gadget name \"" + base + "\"");
      return false;
    }
    value = it->second;
    if (plus == std::string::npos) return true;
    std::string last = lastOfFirst(*names, base);
    if (last.empty()) last = lastOfZero(*names, base);
    if (last.empty()) {
      fail("\"" + base + "\" takes no offset; only a First... name of a numbered series does");
      return false;
    }
    if (value + offset > names->at(last)) {
      fail("\"" + name + "\" is past " + last);
      return false;
    }
    value += offset;
    return true;
  }

  bool parseFlags(int type, const std::string& text, int& flags) {
    if (parseInt(text, flags)) return true;
    flags = 0;
    std::string list = text;
    std::replace(list.begin(), list.end(), ',', '|');
    std::stringstream parts(list);
    std::string part;
    while (std::getline(parts, part, '|')) {
      const std::string name = lower(trim(part));
      int value = 0;
      bool found = parseInt(name, value);
      for (const FlagName& f : kFlagNames)
        if (f.type == type && name == f.name) value = f.value, found = true;
      if (!found) {
        const KindRow* k = kindByType(type);
        fail("unknown flag \"" + trim(part) + "\" for " + (k ? k->tag : "?"));
        return false;
      }
      flags |= value;
    }
    return true;
  }

  void startElement(const std::string& tag, const char** attrs) {
    if (!error.empty()) return;
    if (!sawRoot) {
      if (tag != "dialog") return fail("the root element must be <dialog>, not <" + tag + ">");
      sawRoot = true;
      ++depthOutside;
      bool numbered = false;
      for (const char** a = attrs; *a; a += 2) {
        if (std::string(a[0]) == "number" && parseInt(a[1], out->number) && out->number > 0) numbered = true;
        else return fail("unknown attribute \"" + std::string(a[0]) + "\" on <dialog>");
      }
      if (!numbered) fail("<dialog> needs a positive number=\"...\"");
      return;
    }
    if (stack.empty()) {
      if (tag == "shortcut") return startShortcut(attrs);
      if (tag != "window") return fail("<" + tag + "> outside the window; only <window> and <shortcut> may stand here");
      if (sawWindow) return fail("a second <window>");
      if (!out->shortcuts.empty()) return fail("<window> must come before the shortcuts");
      sawWindow = true;
    } else if (tag == "shortcut") {
      return fail("<shortcut> inside the window's tree; shortcuts follow the window");
    } else if (tag == "window") {
      return fail("<window> inside the window's tree");
    }
    const KindRow* kind = kindByTag(tag);
    if (!kind) return fail("unknown element kind <" + tag + ">");
    Record r;
    r.type = kind->type;
    r.line = line();
    if (!checkPlace(*kind)) return;
    bool haveText = false, haveLang = false;
    for (const char** a = attrs; *a; a += 2) {
      const std::string name = a[0], value = a[1];
      if (name == "id") {
        if (!resolveNumber(value, r.number)) return;
      } else if (name == "flags") {
        if (!parseFlags(r.type, value, r.flags)) return;
      } else if (name == "minwidth" || name == "minheight") {
        int v = 0;
        if (!parseInt(value, v) || v < -1) return fail(name + " must be a number of pixels or -1, not \"" + value + "\"");
        (name == "minwidth" ? r.minWidth : r.minHeight) = v;
      } else if (name == "text") {
        r.text = value;
        haveText = true;
      } else if (name == "lang") {
        if (ownNames) return fail("lang names a text of the IDE's catalog; a description with its own names has none");
        const std::size_t colon = value.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 == value.size())
          return fail("lang must be \"Group:Key\", not \"" + value + "\"");
        r.group = value.substr(0, colon);
        r.key = value.substr(colon + 1);
        if (catalog && *catalog && !(*catalog)(r.group, r.key))
          return fail("catalog key \"" + value + "\" is not in the built-in catalog");
        haveLang = true;
      } else if (name == "name") {
        r.name = value;
      } else {
        r.attributes.emplace_back(name, value);
      }
    }
    r.hasText = haveText || haveLang ? 1 : 0;
    if (r.type == 36) {
      const std::string columns = attribute(r, "COLUMNS");
      const int n = columns.empty() ? 2 : leadingInt(columns, 2);
      if (n > 15) return fail("a grid box of " + std::to_string(n) + " columns; at most 15");
      if (n < 1) return fail("a grid box needs 1 to 15 columns");
    }
    if (stack.empty()) {
      out->window = std::move(r);
      stack.push_back(&out->window);
    } else {
      Record* parent = stack.back();
      parent->children.push_back(std::move(r));
      stack.push_back(&parent->children.back());
    }
  }

  static std::string attribute(const Record& r, const std::string& name) {
    for (const auto& [n, v] : r.attributes)
      if (upper(n) == upper(name)) return v;
    return {};
  }

  // The child about to be added fits its parent.
  bool checkPlace(const KindRow& kind) {
    if (stack.empty()) return true;
    const Record& parent = *stack.back();
    const KindRow* pk = kindByType(parent.type);
    const std::string ptag = pk->tag;
    if (kind.type == 18) {
      if (!pk->items) return fail("<item> outside a list icon, tree or combo box (in <" + ptag + ">)"), false;
      if (parent.children.size() >= 100) return fail("over 100 items and columns in <" + ptag + ">"), false;
      return true;
    }
    if (kind.type == 19) {
      if (!pk->columns) return fail("<column> outside a list icon (in <" + ptag + ">)"), false;
      if (parent.children.size() >= 100) return fail("over 100 items and columns in <" + ptag + ">"), false;
      return true;
    }
    if (kind.type == 15 && pk->holds != Holds::Tabs) return fail("<tab> outside a panel (in <" + ptag + ">)"), false;
    switch (pk->holds) {
      case Holds::Nothing:
        return fail("<" + ptag + "> takes no child elements, found <" + kind.tag + ">"), false;
      case Holds::One:
        if (!parent.children.empty()) return fail("<" + ptag + "> takes one child element, found a second"), false;
        return true;
      case Holds::Tabs:
        if (kind.type != 15) return fail("<" + std::string(kind.tag) + "> in a panel; a panel holds tabs only"), false;
        [[fallthrough]];
      case Holds::Many:
        if (parent.children.size() >= 100) return fail("over 100 children in <" + ptag + ">"), false;
        return true;
      case Holds::Two:
        if (parent.children.size() >= 2) return fail("a splitter with more than two children"), false;
        return true;
      case Holds::Grid:
      case Holds::Items:
        return true;
    }
    return true;
  }

  void startShortcut(const char** attrs) {
    ++depthOutside;
    if (!sawWindow) return fail("<shortcut> before the window");
    Shortcut s;
    bool haveKey = false, haveEvent = false;
    for (const char** a = attrs; *a; a += 2) {
      const std::string name = a[0], value = a[1];
      if (name == "key") {
        if (!parseKey(value, s.key)) return fail("unknown key \"" + value + "\"");
        haveKey = true;
      } else if (name == "event") {
        if (!parseInt(value, s.event) && !resolveNumber(value, s.event)) return;
        haveEvent = true;
      } else {
        return fail("unknown attribute \"" + name + "\" on <shortcut>");
      }
    }
    if (!haveKey || !haveEvent) return fail("<shortcut> needs key and event");
    out->shortcuts.push_back(s);
  }

  void endElement(const std::string& tag) {
    if (!error.empty()) return;
    if (stack.empty()) {
      --depthOutside;
      if (tag == "dialog") rootClosed = true;
      return;
    }
    Record& r = *stack.back();
    if (r.type == 27 && r.children.size() != 2)
      return fail("a splitter with " + std::to_string(r.children.size()) + " children; it needs exactly two", r.line);
    if (r.type == 36) checkGrid(r);
    stack.pop_back();
  }

  // Places the children as the engine will and checks that every span stays within 70 rows.
  void checkGrid(const Record& grid) {
    const std::string columnsText = attribute(grid, "COLUMNS");
    const int columns = columnsText.empty() ? 2 : leadingInt(columnsText, 2);
    std::vector<std::vector<bool>> used(70, std::vector<bool>(15, false));
    int next = 0;
    for (const Record& c : grid.children) {
      for (;;) {
        if (next / columns >= 70) return fail("a grid box over 70 rows", c.line);
        if (!used[next / columns][next % columns]) break;
        ++next;
      }
      const int row = next / columns, column = next % columns;
      int colspan = std::max(1, leadingInt(attribute(c, "COLSPAN"), 1));
      const int rowspan = std::max(1, leadingInt(attribute(c, "ROWSPAN"), 1));
      colspan = std::min(colspan, columns - column);
      if (row + rowspan > 70) return fail("a grid box over 70 rows (a row span reaches row " + std::to_string(row + rowspan) + ")", c.line);
      for (int y = row; y < row + rowspan; ++y)
        for (int x = column; x < column + colspan; ++x) used[y][x] = true;
      ++next;
    }
  }
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attrs) {
  static_cast<Parser*>(data)->startElement(name, attrs);
}
void XMLCALL onEnd(void* data, const XML_Char* name) { static_cast<Parser*>(data)->endElement(name); }
void XMLCALL onText(void* data, const XML_Char* s, int len) {
  auto* p = static_cast<Parser*>(data);
  if (trim(std::string(s, std::size_t(len))).empty()) return;
  p->fail("text between elements; texts are attributes");
}

}  // namespace

bool LoadCatalogKeys(const std::string& path, CatalogCheck& check) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  auto keys = std::make_shared<std::set<std::string>>();
  std::string line, group;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF) line.erase(0, 3);  // byte-order mark
    const std::string t = trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      const std::size_t close = t.find(']');
      group = upper(trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      continue;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    keys->insert(group + '\n' + upper(trim(t.substr(0, eq))));
  }
  check = [keys](const std::string& g, const std::string& k) { return keys->count(upper(g) + '\n' + upper(k)) > 0; };
  return true;
}

bool LoadNumberNames(const std::string& text, const std::string& file, NumberNames& names, std::string& error) {
  names.clear();
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string t = trim(line);
    if (t.empty() || t.compare(0, 2, "//") == 0) continue;
    auto fail = [&](const std::string& why) {
      error = file + ':' + std::to_string(number) + ": " + why;
      names.clear();
      return false;
    };
    const std::size_t comma = t.find(',');
    if (t.compare(0, 10, "TW_NUMBER(") != 0 || t.back() != ')' || comma == std::string::npos)
      return fail("expected TW_NUMBER(value, identifier)");
    int value = 0;
    const std::string identifier = trim(t.substr(comma + 1, t.size() - comma - 2));
    if (!parseInt(t.substr(10, comma - 10), value)) return fail("the value is not a number");
    if (identifier.empty() || identifier.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
      return fail("\"" + identifier + "\" is no identifier");
    if (!names.emplace("#" + identifier, value).second) return fail("\"" + identifier + "\" is given twice");
  }
  return true;
}

bool Compile(const std::string& xml, const std::string& file, const CatalogCheck& catalog, Description& out,
             std::string& error, const NumberNames* names) {
  out = Description{};
  Parser p;
  p.file = file;
  p.catalog = &catalog;
  if (names) {
    p.names = names;
    p.ownNames = true;
  }
  p.out = &out;
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"),
                                                                               XML_ParserFree);
  p.xml = parser.get();
  XML_SetUserData(p.xml, &p);
  XML_SetElementHandler(p.xml, onStart, onEnd);
  XML_SetCharacterDataHandler(p.xml, onText);
  if (XML_Parse(p.xml, xml.data(), int(xml.size()), XML_TRUE) == XML_STATUS_ERROR && p.error.empty())
    p.error = file + ':' + std::to_string(XML_GetCurrentLineNumber(p.xml)) + ": " +
              XML_ErrorString(XML_GetErrorCode(p.xml));
  if (p.error.empty() && !p.sawWindow) p.error = file + ":1: no <window> in the description";
  if (!p.error.empty()) {
    error = p.error;
    out = Description{};
    return false;
  }
  return true;
}

std::vector<std::uint8_t> Encode(const Description& d) {
  std::vector<std::uint8_t> out;
  encodeRecord(d.window, out);
  for (const Shortcut& s : d.shortcuts) {
    appendInt(out, 2);
    appendInt(out, s.key);
    appendInt(out, s.event);
  }
  appendInt(out, -1);
  return out;
}

std::string Dump(const Description& d, const NumberNames* names) {
  const NumberNames& table = names ? *names : ideNumberNames();
  std::ostringstream out;
  dumpRecord(table, d.window, 0, out);
  for (const Shortcut& s : d.shortcuts) out << "shortcut key=" << s.key << " event=" << numberName(table, s.event, false) << '\n';
  return out.str();
}

int RecordCount(const Description& d) { return countRecords(d.window); }

std::string CppSource(const std::vector<Description>& all) {
  std::ostringstream out;
  out << "// Generated by dialoggen from ide/frame/dialogs/*.xml; do not edit.\n"
         "#include <cstdint>\n#include <span>\n\nnamespace tw::ide {\nnamespace {\n";
  for (const Description& d : all) {
    const std::vector<std::uint8_t> bytes = Encode(d);
    out << "const std::uint8_t kDescription" << d.number << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i % 24 == 0) out << "\n   ";
      out << ' ' << int(bytes[i]) << ',';
    }
    out << "\n};\n";
  }
  out << "}  // namespace\n\nstd::span<const std::uint8_t> BuiltinDialogDescription(int number) {\n  switch (number) {\n";
  for (const Description& d : all)
    out << "    case " << d.number << ": return kDescription" << d.number << ";\n";
  out << "    default: return {};\n  }\n}\n\n}  // namespace tw::ide\n";
  return out.str();
}

}  // namespace tw::dialoggen
