/*
 * Rebuilds a FormRecord from the source text of a form file, without a general parser: each line
 * is trimmed, tested against a fixed sequence of rules and turned into changes of the record.
 * ReadFormCode creates one Reader; its run splits the text, process picks the rule by the current
 * block or the call's name, handle and creation fill in gadgets, menus and bars, and finish
 * settles what needs the whole text. References go by name to things already read, so images,
 * fonts and splitter children must come before the lines that use them. The DesignerState supplies
 * gadget ids and holds the images during the read. The free functions at the end are the entry
 * points, the argument and number scanners, and the conversion between bytes and text.
 */
#include "formreader.h"

#include "os/text.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <climits>
#include <emmintrin.h>
#include <cmath>
#include <string_view>

namespace tw::form {

namespace {

using namespace std::string_view_literals;

// A plain search: short lines and short needles, so no search tables are worth building.
bool has(QStringView line, std::u16string_view needle) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(line.utf16()), size_t(line.size())).find(needle) !=
         std::u16string_view::npos;
}

// Whether one of the words the line rules look for starts at `i` (`i + 1` is inside the line).
inline bool markerAt(std::u16string_view v, size_t i) {
  // compare cuts the range at the end of the line, so a word that would run past it compares
  // unequal and nothing is read beyond the text.
  const auto at = [&v, i](std::u16string_view w) { return v.compare(i, w.size(), w) == 0; };
  const char16_t next = v[i + 1];
  // These letter pairs must agree with the ones hasAnyMarker filters for. A new marker word needs
  // its pair in both places, or process's guarded search will never find it. EndSelect and
  // EndDataSection need no entry, because they contain Select and DataSection.
  switch (v[i]) {
    case u'C': return (next == u'u' && at(u"Custom gadget"sv)) || (next == u'a' && at(u"Case"sv));
    case u'P': return next == u'r' && at(u"Procedure Open"sv);
    case u'D': return (next == u'a' && at(u"DataSection"sv)) || (next == u'e' && at(u"Default"sv));
    case u'S': return next == u'e' && at(u"Select"sv);
    case u'X': return next == u'I' && at(u"XIncludeFile"sv);
    default: return false;
  }
}

// Whether `i` lies inside a quoted text: an odd number of quotes before it.
bool quotedAt(std::u16string_view v, size_t i) {
  // In `7, "Case"` one quote stands before the C, so the word counts as quoted; after the closing
  // quote the count is two and a word there counts again. The line is counted from its start,
  // which is affordable because this runs just for places where a marker was found.
  return std::count(v.begin(), v.begin() + std::ptrdiff_t(i), u'"') % 2 == 1;
}

// Whether a line holds any of the words the line rules look for: one pass, and most lines hold
// none, so the rules' own searches run only on the few that do. A word inside a quoted text is
// a caption's or a path's, never the line's own: a button titled "DataSection" stays a button.
bool hasAnyMarker(QStringView l) {
  const std::u16string_view v(reinterpret_cast<const char16_t*>(l.utf16()), size_t(l.size()));
  const char16_t* c = v.data();
  const size_t n = v.size();
  size_t i = 0;
  // Eight characters at a time: only the places where the first two letters of a word stand
  // are looked at one by one.
  const auto is = [](__m128i x, char16_t ch) { return _mm_cmpeq_epi16(x, _mm_set1_epi16(short(ch))); };
  // Lane by lane, both keeps the positions where the first letter and the letter after it match
  // together.
  const auto both = [](__m128i a, __m128i b) { return _mm_and_si128(a, b); };
  // One round reads characters i to i + 8, because the second load is shifted by one, so nine must
  // remain. With 20 characters the rounds start at 0 and 8, and the plain loop below takes over at
  // 16.
  for (; i + 9 <= n; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
    // Shifted by one character, so lane k of y holds the character that follows lane k of x.
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i + 1));
    const __m128i ya = is(y, u'a'), ye = is(y, u'e');
    const __m128i pairs = _mm_or_si128(
        _mm_or_si128(both(is(x, u'C'), _mm_or_si128(is(y, u'u'), ya)), both(is(x, u'P'), is(y, u'r'))),
        _mm_or_si128(_mm_or_si128(both(is(x, u'D'), _mm_or_si128(ya, ye)), both(is(x, u'S'), ye)),
                     both(is(x, u'X'), is(y, u'I'))));
    // movemask gives two bits for each 16-bit lane, and 0x5555 keeps the lower one. A match in
    // lane 3 sets bits 6 and 7, bit 6 stays, and 6 / 2 leads back to character i + 3. Clearing the
    // lowest set bit moves on to the next candidate when the first is no marker or is quoted.
    for (unsigned mask = unsigned(_mm_movemask_epi8(pairs)) & 0x5555u; mask; mask &= mask - 1)
      if (const size_t k = i + unsigned(__builtin_ctz(mask)) / 2; markerAt(v, k) && !quotedAt(v, k)) return true;
  }
  // The rest of the line, or all of a short one. It stops one before the end because markerAt
  // reads the next character too.
  for (; i + 1 < n; ++i)
    if (markerAt(v, i) && !quotedAt(v, i)) return true;
  return false;
}

// A plain loop: on these short lines the library's search costs more in setting up than in searching.
inline int charAt(QStringView l, char16_t c, int from = 0) {
  // A negative start counts as 0, and -1 means the character was not found.
  const char16_t* text = reinterpret_cast<const char16_t*>(l.utf16());
  for (int i = std::max(from, 0), n = int(l.size()); i < n; ++i)
    if (text[i] == c) return i;
  return -1;
}

bool startsWith(QStringView l, std::u16string_view word) {
  // The length is compared first, so the view built from `word.size()` never reaches past a
  // shorter line.
  return size_t(l.size()) >= word.size() &&
         std::u16string_view(reinterpret_cast<const char16_t*>(l.utf16()), word.size()) == word;
}


// Spaces, tabs and carriage returns: a tab-indented or CR LF line reads like any other.
[[gnu::always_inline]] inline QStringView trimmed(QStringView s) {
  const QChar* a = s.data();
  const QChar* b = a + s.size();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; };
  while (a < b && blank(*a)) ++a;
  while (b > a && blank(b[-1])) --b;
  // The result points into the caller's text and is valid no longer than that text. A line of
  // blanks alone gives an empty view, since both ends meet.
  return QStringView(a, b - a);
}
QString trim(QStringView s) { return trimmed(s).toString(); }

// A quoted argument without its quotes. The writer's pieces ("a" + Chr(34) + "b") are read as
// a chain of literals, so a text that itself looks like a piece stays as it was; a Chr(9) piece
// starts the menu shortcut when `shortcut` is given. Anything else loses its first and last characters.
QString literal(QStringView arg, bool itemText = false, QString* shortcut = nullptr) {
  // The fallback for everything that is not a proper chain. The max keeps the length from going
  // negative for an argument of fewer than two characters, which then gives an empty text.
  const QStringView plain = arg.mid(1, std::max<qsizetype>(0, arg.size() - 2));
  if (std::u16string_view(reinterpret_cast<const char16_t*>(arg.utf16()), size_t(arg.size())).find(u"+ Chr("sv) ==
      std::u16string_view::npos)
    return plain.toString();
  // `into` is where the next piece goes: the text itself, or the shortcut once a tab piece has
  // been seen. For `"a" + Chr(34) + "b"` the loop adds a, then the character 34, then b, and
  // returns a"b when the last quote ends the argument.
  QString out, *into = &out;
  int i = 0;
  const int n = int(arg.size());
  while (true) {
    // Each round must begin at an opening quote. Whatever breaks the pattern of literal, Chr
    // piece, literal sends the whole argument back to the plain reading.
    if (i >= n || arg[i] != '"') return plain.toString();
    const int close = arg.indexOf('"', i + 1);
    if (close < 0) return plain.toString();
    *into += arg.mid(i + 1, close - i - 1);
    i = close + 1;
    if (i == n) return out;
    static const QString join = QStringLiteral(" + Chr(");
    if (!arg.mid(i).startsWith(join)) return plain.toString();
    const int end = arg.indexOf(QStringLiteral(") + "), i + join.size());
    if (end < 0) return plain.toString();
    bool ok = false;
    const int code = arg.mid(i + join.size(), end - i - join.size()).toInt(&ok);
    if (!ok) return plain.toString();
    // Just the first tab switches to the shortcut; after that `into` no longer points at `out`,
    // and a further Chr(9) is kept as a character. A line feed becomes "|" for item texts.
    if (code == 9 && shortcut && into == &out) into = shortcut;
    else if (code == 10 && itemText) *into += '|';
    else *into += QChar(code);
    // Steps over the four characters of ") + " to the next opening quote.
    i = end + 4;
  }
}

// Converts from 96 dpi units to the given dpi, rounding to the nearest whole number with halves
// away from zero: 100 at 144 dpi gives 150, and 2 at 120 dpi is 2.5 and gives 3. At 96 dpi the
// value skips the floating-point step.
int scaled(int64_t v, int dpi) {
  if (dpi == 96) return int(v);
  return int(std::llround(double(v) * dpi / 96.0));
}

// Walks the arguments of a call from just after its "(".
struct Args {
  // A reference, so the line must outlive the Args and must not change while its arguments are
  // being read.
  const QString& line;
  int pos;
  Args(const QString& l, int start) : line(l), pos(start) {}
  // The next argument as a view into the line, so that one only looked at is not copied.
  QStringView view() {
    // Reading past the last argument is allowed and gives empty views, so callers need not check
    // whether optional arguments exist. In `F(a)` the first call gives a and leaves pos at the end
    // of the line, and each later call gives nothing.
    if (pos > line.size()) return {};
    const int end = FindArgumentEnd(line, pos);
    const QStringView a = trimmed(QStringView(line.constData() + pos, end - pos));
    // Skips the comma or bracket that ended the argument. At the end of the line pos becomes one
    // more than the size, which the test above recognises.
    pos = end + 1;
    return a;
  }
  QString next() { return view().toString(); }
};

void removeAll(QString& s, const char* what) { s.remove(QLatin1String(what)); }
// Cuts `word` up to the next ")" and the one character after it.
void cutCall(QString& s, const char* word) {
  const int a = s.indexOf(QLatin1String(word));
  if (a < 0) return;
  const int b = s.indexOf(')', a);
  if (b < 0) return;
  // The extra character is normally the space after the bracket. The min covers a call that ends
  // the text, where no such character exists.
  s.remove(a, std::min<int>(b + 2, s.size()) - a);
}
// The text after the first "-" after the first of `words` found; `found` tells whether one was.
QString afterWord(const QString& s, std::initializer_list<const char*> words, bool& found) {
  // The words are tried in the order of the list, not of the text. `WindowWidth(#W) - 120` gives "
  // 120", which ReadNumber reads as 120; without a "-" the result is empty and reads as 0.
  for (const char* w : words) {
    const int at = s.indexOf(QLatin1String(w));
    if (at < 0) continue;
    found = true;
    const int dash = s.indexOf('-', at);
    return dash < 0 ? QString() : s.mid(dash + 1);
  }
  found = false;
  return s;
}

// Calls that hold nothing the record needs. They are named here so that process does not count
// their lines as dropped.
const QSet<QString>& passOverCalls() {
  static const QSet<QString> names = {
      "CreateToolbar", "CreateStatusBar", "CreateMenu", "CreateImageMenu", "AddKeyboardShortcut",
      "UseJPEGImageDecoder", "UsePNGImageDecoder", "UseJTAImageDecoder", "UseTIFFImageDecoder",
      "WindowWidth", "WindowHeight", "WaitWindowEvent"};
  return names;
}
// Tells whether a line is ordinary program structure that may be skipped without being counted as
// dropped. The words are prefixes, so "End" covers EndIf and every other line that begins with it.
bool fixedLine(QStringView l) {
  static constexpr std::u16string_view words[] = {u"Declare ", u"Until ", u"Repeat", u"End", u"Select ", u"Case ",
                                                  u"Default", u"EndSelect", u"XIncludeFile", u"IncludeFile"};
  for (std::u16string_view w : words)
    if (startsWith(l, w)) return true;
  return false;
}

// The order must stay the same as in Reader's enum Call, because a name's index here is compared
// with those values in handle. The gadget property calls stay at the end, starting with
// AddGadgetItem.
const char* const kReadCallNames[] = {"LoadImage", "CatchImage", "ToolBarImageButton", "ToolBarToolTip", "ToolBarSeparator", "MenuTitle", "MenuBar", "OpenSubMenu", "MenuItem", "CloseSubMenu", "AddStatusBarField", "StatusBarText", "StatusBarProgress", "StatusBarImage", "SetWindowColor", "HideWindow", "DisableWindow", "LoadFont", "CloseGadgetList", "AddGadgetItem", "AddGadgetColumn", "SetGadgetColor", "SetGadgetFont", "SetGadgetState", "HideGadget", "DisableGadget", "GadgetToolTip", "ResizeGadget"};

// The number of a call the reader takes, in the order of the reader's own list; -1 for others.
int ReadCallNumber(const QString& call) {
  // Built once, on the first call, and shared by every later read.
  static const QHash<QString, int> calls = [] {
    QHash<QString, int> h;
    for (int i = 0; i < int(std::size(kReadCallNames)); ++i) h.insert(QString::fromLatin1(kReadCallNames[i]), i);
    return h;
  }();
  return calls.value(call, -1);
}
// Gives an empty name past the end of the table, which lets callOf run over a fixed range without
// knowing the table's length.
QString CallNameOfNumber(int i) {
  return i < int(std::size(kReadCallNames)) ? QString::fromLatin1(kReadCallNames[i]) : QString();
}

// The call's name: before the "(", after an "=" before it. `paren` and `equals` get the first
// "(" and the first "=" before it, -1 for none.
QStringView CallNameOf(QStringView line, int* paren = nullptr, int* equals = nullptr) {
  // The scan stops at the first "(", so an "=" inside the arguments is not mistaken for an
  // assignment. `Win = OpenWindow(...)` gives OpenWindow with `equals` at 4. Without a "(" the
  // name is empty, though `equals` may still be set.
  int e = -1, p = 0;
  const int n = int(line.size());
  for (; p < n && line[p] != u'('; ++p)
    if (e < 0 && line[p] == u'=') e = p;
  if (paren) *paren = p == n ? -1 : p;
  if (equals) *equals = e;
  if (p == n) return {};
  if (e >= 0) return trimmed(line.mid(e + 1, p - e - 1));
  return trimmed(line.left(p));
}

// Reads one text: construct it, call run once, then take. It carries the block the current line
// belongs to, the open containers and the name lookups from line to line.
class Reader {
 public:
  Reader(DesignerState& s, const ReaderOptions& o) : st_(s), o_(o) {
    f_.flags = 1;
    // Image references are positions in this list, so entries left from an earlier read would
    // shift every number.
    st_.ScratchImages.clear();
  }

  void run(const QString& text) {
    // A gadget takes a hundred characters and more: the list is not moved while it grows.
    f_.gadgets.reserve(size_t(text.size() / 100));
    // A character search: the two-character one is slow on a long text.
    for (int at = int(text.indexOf('\r')); at >= 0 && !r_.crlf; at = int(text.indexOf('\r', at + 1)))
      r_.crlf = at + 1 < text.size() && text[at + 1] == '\n';
    // The text is split at line feeds alone; a carriage return before one stays on the line and is
    // trimmed in process. A last line without a line feed is read as well.
    const QStringView all(text);
    for (qsizetype at = 0; at < all.size();) {
      qsizetype end = all.indexOf(u'\n', at);
      if (end < 0) end = all.size();
      process(all.mid(at, end - at));
      at = end + 1;
    }
    finish();
  }

  // Moves the form and the result out, so the reader must not be used afterwards.
  ReadResult take() {
    r_.form = std::move(f_);
    return std::move(r_);
  }

 private:
  // The state and the options are held by reference and must outlive the reader.
  DesignerState& st_;
  const ReaderOptions& o_;
  FormRecord f_;
  ReadResult r_;
  // Which block the current line lies in. process tests these flags in a fixed order, and an
  // earlier one keeps the line from the rules after it.
  bool inEnum_ = false, inData_ = false, menuBlock_ = false, gadgetBlock_ = false, defaultPending_ = false;
  // 1 for the gadgets' enumeration, 2 for the windows', 0 for one whose entries are passed over.
  int enumKind_ = 0;
  // Constant values from the enumerations, by name without "#"; finish gives them to the gadgets
  // and the window.
  QHash<QString, int> gadgetNumbers_, windowNumbers_;
  // The label of the last Case line, waiting for the following line to name its handler.
  QString pendingCase_;
  bool casePending_ = false;
  // The level the next menu entry gets. MenuTitle sets it to 1, OpenSubMenu raises it and
  // CloseSubMenu lowers it.
  int menuLevel_ = 0;
  // Copied into the record by windowLine, so the XIncludeFile line has to come before OpenWindow.
  QString eventFile_;
  struct Level {
    int id, item;
  };
  // The containers still open, the innermost last. `item` is the item of a kind 80 gadget that new
  // children belong to, -1 until one has been added and for other containers.
  std::vector<Level> stack_;
  struct Font {
    QString constant, face;
    int size;
    uint32_t style;
  };
  std::vector<Font> fonts_;
  QHash<QString, int> fontByConstant_;  // the first font of each constant
  // Initialisation code by the number in its marker. customGadget looks it up by the number of the
  // creation marker, so both markers must carry the same one.
  QHash<int, QString> customInit_;
  int customNumber_ = 0;
  // initPending_ collects the lines after an initialisation marker up to a blank line or the next
  // marker. creationPending_ hands the next line that reaches it to customGadget.
  bool initPending_ = false, creationPending_ = false;
  QString template_;
  // New gadgets are inserted right behind this entry, not simply at the end, so every lookup that
  // moves it also decides the place of the next gadget.
  int cur_ = -1;  // the gadget list's current entry
  int paren_ = -1;                   // the current line's first "("
  bool equalsBeforeParen_ = false;   // and whether an "=" stands before it

  int sx(int64_t v) const { return scaled(v, o_.dpiX); }
  int sy(int64_t v) const { return scaled(v, o_.dpiY); }

  // The first gadget of each name, by position; rebuilt only after an insertion before the end.
  QHash<QString, int> firstByName_;
  int namedUpTo_ = 0;  // gadgets [0, namedUpTo_) are in firstByName_

  QString line_, call_, key_;  // reused for lookups by a view, so that a lookup allocates nothing
  // The first menu entry of each id; entries are only ever added at the end.
  QHash<QString, int> menuById_;
  int menusIndexed_ = 0;
  int firstMenuWithId(const QString& id) {
    // Indexes just the entries added since the last call. The contains test keeps the first entry
    // when several share an id.
    for (; menusIndexed_ < int(f_.menu.size()); ++menusIndexed_)
      if (!menuById_.contains(f_.menu[menusIndexed_].id)) menuById_.insert(f_.menu[menusIndexed_].id, menusIndexed_);
    return menuById_.value(id, -1);
  }
  int lastNamed_ = -1;  // the last answer: a gadget's property lines name it one after another
  int firstNamed(QStringView name) {
    // addGadget sets namedUpTo_ to INT_MAX when an insertion moves positions. That is larger than
    // any list, so the map and the remembered answer are thrown away here and built again.
    if (namedUpTo_ > int(f_.gadgets.size())) {
      firstByName_.clear();
      namedUpTo_ = 0;
      lastNamed_ = -1;
    }
    // Still the first of its name: gadgets only come after it while no position moves.
    if (lastNamed_ >= 0 && QStringView(f_.gadgets[lastNamed_].name) == name) return lastNamed_;
    // Copies the name into a reused buffer, because the map is keyed by QString and the caller has
    // just a view.
    key_.setUnicode(name.data(), name.size());
    for (; namedUpTo_ < int(f_.gadgets.size()); ++namedUpTo_)
      if (!firstByName_.contains(f_.gadgets[namedUpTo_].name)) firstByName_.insert(f_.gadgets[namedUpTo_].name, namedUpTo_);
    const int i = firstByName_.value(key_, -1);
    if (i >= 0) lastNamed_ = i;
    return i;
  }
  // Finds a gadget by its reference, with or without the leading "#". With makeCurrent an unknown
  // name makes the last gadget the current one, so the next creation is appended. The pointer is
  // valid until the next gadget is added.
  FormGadget* findGadget(QStringView ref, bool makeCurrent = true) {
    const int i = firstNamed(ref.startsWith('#') ? ref.mid(1) : ref);
    if (makeCurrent) cur_ = i >= 0 ? i : int(f_.gadgets.size()) - 1;
    return i >= 0 ? &f_.gadgets[i] : nullptr;
  }
  FormGadget& addGadget(int kind) {
    FormGadget g;
    g.kind = kind;
    g.lockleft = g.locktop = false;
    // With cur_ at 1 in a list of four, the new gadget goes to index 2 and the two behind it move
    // up. In an empty list cur_ is -1 and the index is 0. The returned reference lasts until the
    // next insertion.
    const int at = std::clamp(cur_ + 1, 0, int(f_.gadgets.size()));
    if (at < int(f_.gadgets.size())) namedUpTo_ = INT_MAX;  // positions move: build the map again
    f_.gadgets.insert(f_.gadgets.begin() + at, std::move(g));
    cur_ = at;
    return f_.gadgets[at];
  }
  // Gives the 1-based position of the image, 0 when the name is empty or not found. It sees just
  // the images read so far, so a LoadImage or CatchImage line must precede its use.
  int resolveImage(const QString& name) const {
    if (name.isEmpty()) return 0;
    for (int i = 0; i < int(st_.ScratchImages.size()); ++i)
      if (st_.ScratchImages[i].id == name) return i + 1;
    return 0;
  }
  uint32_t flagsOf(int kind, const QString& arg) const {
    uint32_t bits = 0;
    if (arg.isEmpty()) return 0;
    // Names are looked up in the gadget's own kind: the same constant means other bits elsewhere.
    for (const QString& n : arg.split('|')) bits |= KindFlagBit(kind, trim(n));
    // A name the kind does not offer adds no bit and raises no error.
    return bits;
  }
  // Reads a colour as RGB(r, g, b), as a "$" number or as a plain number. The first ")" from
  // `start` ends it, because the commas inside RGB make the ordinary argument scan unsuitable.
  static int colour(const QString& line, int start) {
    const int close = charAt(line, u')', start);
    QStringView t = trimmed(QStringView(line).mid(start, (close < 0 ? line.size() : close) - start));
    static constexpr QStringView rgb = u"RGB(";
    const auto holds = [](QStringView v) {
      return std::u16string_view(reinterpret_cast<const char16_t*>(v.utf16()), size_t(v.size())).find(u"RGB("sv) !=
             std::u16string_view::npos;
    };
    QString joined;  // only when "RGB(" stands elsewhere than in front: cutting it joins the rest
    if (startsWith(t, u"RGB("sv) && !holds(t.mid(rgb.size()))) {
      t = trimmed(t.mid(rgb.size()));
    } else if (holds(t)) {
      joined = t.toString();
      joined.remove(QStringLiteral("RGB("));
      t = trimmed(joined);
    }
    if (t.startsWith('$')) return int(ReadNumber(t));
    // Missing parts stay 0. RGB(255, 128, 0) gives 255 + 128 * 256 = 33023. A number without
    // commas goes whole into the first part and comes out unchanged, so -1 stays -1.
    uint32_t c[3] = {0, 0, 0};
    for (qsizetype i = 0, from = 0; i < 3; ++i) {
      qsizetype comma = from;
      while (comma < t.size() && t[comma] != u',') ++comma;
      c[i] = uint32_t(ReadNumber(t.mid(from, comma - from)));
      if (comma >= t.size()) break;
      from = comma + 1;
    }
    return int(c[0] | (c[1] << 8) | (c[2] << 16));
  }

  // Applies the rules to one line; the first that takes it ends the work. The order matters:
  // collected custom code comes before everything, block rules before calls, and what no rule
  // knows is counted as dropped at the end.
  void process(QStringView raw) {
    const QStringView trimmedLine = trimmed(raw);
    line_.setUnicode(trimmedLine.data(), trimmedLine.size());  // shared copies detach, so a kept one stays
    const QString& l = line_;
    const bool marked = hasAnyMarker(l);
    // Hides the namespace's has and answers false at once on a line without markers. It therefore
    // works just for words that markerAt knows; any other word needs form::has, as in the
    // enumeration rule.
    const auto has = [marked](QStringView line, std::u16string_view needle) __attribute__((always_inline)) {
      return marked && form::has(line, needle);
    };
    if (initPending_) {
      if (l.isEmpty()) {
        initPending_ = false;
        return;
      }
      // Code lines are kept raw, with their indentation and without the trailing carriage return,
      // and are joined by line feeds. Another marker ends the collection too, and then falls
      // through to be handled as a marker.
      if (!has(l, u"Custom gadget initialisation"sv) && !has(l, u"Custom gadget creation"sv)) {
        QString code = raw.toString();
        if (code.endsWith('\r')) code.chop(1);
        QString& init = customInit_[customNumber_];
        init += (init.isEmpty() ? "" : "\n") + code;
        return;
      }
      initPending_ = false;
    }
    // 1. Custom gadget markers.
    if (has(l, u"Custom gadget initialisation"sv) || has(l, u"Custom gadget creation"sv)) {
      // The number begins at the third character of the line. This rule has to stand before the
      // one that skips comments, which would swallow a marker written behind a ";".
      customNumber_ = int(ReadNumber(QStringView(l).mid(2)));
      if (has(l, u"Custom gadget initialisation"sv)) {
        initPending_ = true;
      } else {
        // The creation template is everything after the first ") " of the marker line, or empty
        // without one.
        const int at = l.indexOf(QLatin1String(") "));
        template_ = at < 0 ? QString() : l.mid(at + 2);
        creationPending_ = true;
      }
      return;
    }
    // 2. Comments, declarations, procedure heads and ends.
    if (l.isEmpty()) return;
    // The line is known not to be empty here. Testing the first letter spares most lines the word
    // comparisons that follow.
    const char16_t first = l[0].unicode();
    // A head containing "Procedure Open" is let through, because its default values hold the
    // window's position and size.
    if ((first == u';' || (first == u'G' && startsWith(l, u"Global"sv)) ||
         (first == u'P' && (startsWith(l, u"Protected"sv) || startsWith(l, u"Procedure"sv))) ||
         (first == u'E' && startsWith(l, u"EndProcedure"sv))) &&
        !has(l, u"Procedure Open"sv))
      return;
    // 3.-5. Enumerations.
    if (first == u'E' && startsWith(l, u"Enumeration"sv)) {
      inEnum_ = true;
      // These words are no markers, so the unguarded search is used. A line that holds both counts
      // as the windows' enumeration.
      enumKind_ = form::has(l, u"FormWindow"sv) ? 2 : form::has(l, u"FormGadget"sv) ? 1 : 0;
      return;
    }
    if (first == u'E' && startsWith(l, u"EndEnumeration"sv)) {
      inEnum_ = false;
      return;
    }
    if (inEnum_) {
      const int eq = l.indexOf('=');
      if (enumKind_ != 0 && l.startsWith('#') && eq > 0) {
        const QString name = trim(QStringView(l).mid(1, eq - 1));
        const int value = int(ReadNumber(QStringView(l).mid(eq + 1)));
        // `#Main = 5` is stored as Main with 5. Entries without "=" or with the value 0 are left
        // out, since 0 in the record means that no constant is known.
        if (!name.isEmpty() && value != 0) (enumKind_ == 1 ? gadgetNumbers_ : windowNumbers_).insert(name, value);
      }
      return;
    }
    // 6.-7. Data section: labels become the files their IncludeBinary lines name.
    if (has(l, u"EndDataSection"sv)) {
      inData_ = false;
      return;
    }
    if (has(l, u"DataSection"sv)) {
      inData_ = true;
      return;
    }
    // CatchImage has stored the label as the image's path. Here `Logo: IncludeBinary "a.png"`
    // replaces Logo by a.png in each image that carries it, so the data section has to come after
    // the CatchImage lines.
    if (inData_) {
      const int colon = l.indexOf(':');
      const QString label = colon < 0 ? QString() : l.left(colon);
      const int q1 = l.indexOf('"'), q2 = q1 < 0 ? -1 : l.lastIndexOf('"');
      const QString path = q2 > q1 ? literal(l.mid(q1, q2 - q1 + 1)) : QString();
      for (FormImg& i : st_.ScratchImages)
        if (i.img == label) i.img = path;
      return;
    }
    // 8.-13. Event blocks.
    if (has(l, u"Select EventGadget()"sv)) {
      f_.generateevents = true;
      gadgetBlock_ = true;
      menuBlock_ = false;
      casePending_ = false;
      return;
    }
    if (has(l, u"Select EventMenu()"sv)) {
      f_.generateevents = true;
      menuBlock_ = true;
      casePending_ = false;
      return;
    }
    if (menuBlock_ && has(l, u"EndSelect"sv)) {
      menuBlock_ = false;
      casePending_ = false;
      return;
    }
    // Unlike the menu block, the gadget block stays on until the text ends. A line without a
    // waiting Case or Default goes on to the ordinary rules.
    if (gadgetBlock_ && has(l, u"EndSelect"sv)) return;
    int paren, equals;
    const QStringView name = CallNameOf(l, &paren, &equals);
    // Kept for head and handle, which would otherwise search the same line again.
    paren_ = paren;
    equalsBeforeParen_ = equals >= 0;
    const auto beforeParen = [&] { return paren < 0 ? QString() : l.left(paren); };
    if (menuBlock_) {
      if (has(l, u"Case"sv)) {
        // Skips the five characters of "Case ". Menu labels keep their "#", because menu entries
        // and toolbar buttons store their ids with it; gadget names are stored without, so the
        // gadget block below removes it.
        pendingCase_ = trim(QStringView(l).mid(5));
        casePending_ = true;
        return;
      }
      // The line after a Case names the handler as the text before its "(". The first menu entry
      // and the first toolbar button with that id both get it, as one command may appear in both.
      if (casePending_) {
        if (const int i = firstMenuWithId(pendingCase_); i >= 0) f_.menu[i].event = beforeParen();
        for (FormToolbar& t : f_.toolbar)
          if (t.id == pendingCase_) {
            t.event = beforeParen();
            break;
          }
        casePending_ = false;
        return;
      }
    }
    // Keeps the handler line after Default from being counted as dropped when no call rule takes
    // it.
    bool eventTaken = false;
    if (gadgetBlock_) {
      if (has(l, u"Case"sv)) {
        pendingCase_ = trim(QStringView(l).mid(5));
        if (pendingCase_.startsWith('#')) pendingCase_.remove(0, 1);
        casePending_ = true;
        return;
      }
      if (has(l, u"Default"sv)) {
        defaultPending_ = true;
        return;
      }
      // The line after Default names the procedure for the window's own events.
      if (defaultPending_) {
        f_.eventproc = beforeParen();
        defaultPending_ = false;
        eventTaken = true;
      }
      if (casePending_) {
        if (const int i = firstNamed(pendingCase_); i >= 0) f_.gadgets[i].event = beforeParen();
        casePending_ = false;
        return;
      }
    }
    // 14. Custom gadget lines.
    call_.setUnicode(name.data(), name.size());  // one buffer for every line's lookups
    const QString& call = call_;
    // This comes before any look at the call's name, since a custom gadget may be created by any
    // call, even one the reader knows.
    if (creationPending_) {
      creationPending_ = false;
      customGadget(l);
      return;
    }
    // 15. The event file.
    if (has(l, u"XIncludeFile"sv)) {
      // Takes the text between the first two quotes; without a quoted path the previous value
      // stays.
      const int q1 = l.indexOf('"'), q2 = q1 < 0 ? -1 : l.indexOf('"', q1 + 1);
      if (q2 > q1) eventFile_ = trim(QStringView(l).mid(q1 + 1, q2 - q1 - 1));
      return;
    }
    // 16.-18. The window and every other call.
    if (has(l, u"Procedure Open"sv)) {
      procedureOpen(l);
      return;
    }
    // OpenWindow is in neither table of callOf and so needs its own test.
    if (call == QLatin1String("OpenWindow")) {
      windowLine(l);
      return;
    }
    if (handle(call, l) || eventTaken) return;
    // Two names depend on the form: its ResizeGadgets and Open procedures carry the window name,
    // which is known once OpenWindow has been read. An empty name skips the hash lookup.
    if (call.isEmpty() ? fixedLine(l)
                       : passOverCalls().contains(call) || call == u"ResizeGadgets" + f_.name ||
                             call == u"Open" + f_.name || fixedLine(l))
      return;
    // Counts the lines that were neither read nor known to be skippable, for the caller to judge
    // how much of the text the form does not hold.
    ++r_.dropped;
  }

  // Reads the default values in the procedure head, such as `x = 10` or `width = 600`. windowLine
  // keeps them when OpenWindow passes the parameters by name.
  void procedureOpen(const QString& l) {
    Args a(l, l.indexOf('(') + 1);
    auto value = [](QString t, const char* spaced, const char* tight) {
      t.remove(QLatin1String(spaced));
      t.remove(QLatin1String(tight));
      return trim(t);
    };
    const QString x = value(a.next(), "x =", "x="), y = value(a.next(), "y =", "y=");
    const QString w = value(a.next(), "width =", "width="), h = value(a.next(), "height =", "height=");
    // The ignore value is a mark and not a coordinate, so it is stored without scaling.
    f_.x = x == QLatin1String("#QV_Ignore") ? kIgnore : sx(ReadNumber(x));
    f_.y = y == QLatin1String("#QV_Ignore") ? kIgnore : sy(ReadNumber(y));
    f_.width = sx(ReadNumber(w));
    f_.height = sy(ReadNumber(h));
  }

  void windowLine(const QString& l) {
    f_.filename = o_.fileName;
    // Puts back what other lines may have set, so that just the lines after OpenWindow decide
    // these fields.
    f_.generateevents = f_.captionvariable = f_.hidden = f_.disabled = false;
    f_.constant = 0;
    f_.eventproc.clear();
    f_.color = -1;
    const int paren = l.indexOf('('), eq = l.indexOf('=');
    Args a(l, paren + 1);
    // In `Main = OpenWindow(...)` the name stands left of the "=", and the first argument is
    // passed over. Otherwise the first argument is the name with one leading character cut off.
    if (eq >= 0 && eq < paren) {
      f_.name = trim(QStringView(l).left(eq));
      f_.qvany = true;
      a.view();
    } else {
      f_.name = a.next().mid(1);
      f_.qvany = false;
    }
    const QString x = a.next(), y = a.next(), w = a.next(), h = a.next();
    // An argument that merely repeats the parameter's name leaves the value from the procedure
    // head, so that head must be read first.
    if (x != QLatin1String("x")) f_.x = x == QLatin1String("#QV_Ignore") ? kIgnore : sx(ReadNumber(x));
    if (y != QLatin1String("y")) f_.y = y == QLatin1String("#QV_Ignore") ? kIgnore : sy(ReadNumber(y));
    if (w != QLatin1String("width")) f_.width = sx(ReadNumber(w));
    if (h != QLatin1String("height")) f_.height = sy(ReadNumber(h));
    const QString caption = a.next();
    if (caption.startsWith('"')) {
      f_.caption = literal(caption);
    } else {
      f_.caption = caption;
      f_.captionvariable = true;
    }
    const bool hasFlags = a.pos <= l.size();
    const QString flags = a.next();
    // Clears the default flag, so a window line without flags gives a window without any.
    f_.flags = 0;
    if (hasFlags && !flags.isEmpty()) {
      const QStringList names = flags.split('|');
      for (const QString& raw : names) {
        // A name the window kind does not know is kept once in extraflags, so it is not lost. A
        // lone 0 means no flags and is not kept.
        const QString n = trim(raw);
        if (const uint32_t bit = KindFlagBit(kWindowKind, n)) f_.flags |= bit;
        else if (!n.isEmpty() && !f_.extraflags.contains(n) && !(names.size() == 1 && n == QLatin1String("0"))) f_.extraflags << n;
      }
    }
    QString parent = a.next();
    // WindowID(#Main) is stored as #Main. Any other expression gets a leading "=", which tells the
    // two forms apart.
    if (parent.contains(QLatin1String("WindowID("))) {
      parent.remove(QLatin1String("WindowID("));
      parent.remove(')');
      f_.parent = parent;
    } else if (!parent.isEmpty()) {
      f_.parent = "=" + parent;
    }
    f_.eventfile = eventFile_;
  }

  // Most positions are bare numbers, which none of the cuts below would change.
  static bool bareNumber(QStringView t) {
    // A "-" is allowed, since ReadNumber takes a sign. A hexadecimal number with letters goes the
    // long way and gives the same value.
    for (QChar c : t)
      if (c.isLetter() || c == '+' || c == '(') return false;
    return true;
  }

  // Steps 4 to 7 of the gadget head, shared with the custom gadget placeholders.
  void readX(QStringView v, FormGadget& g) {
    if (bareNumber(v)) {
      g.lockleft = true;
      g.x1 = sx(ReadNumber(v));
      return;
    }
    QString t = v.toString();
    bool found;
    // `WindowWidth(#W) - 120` sets lockright and stores 120, so x1 is then the distance from the
    // right edge and not a position from the left.
    t = afterWord(t, {"GadgetWidth", "WindowWidth", "GetGadgetAttribute"}, found);
    if (found) g.lockright = true;
    else g.lockleft = true;
    g.x1 = sx(ReadNumber(t));
  }
  void readY(QStringView v, FormGadget& g, bool dropTop = true) {
    if (bareNumber(v)) {
      g.locktop = true;
      g.y1 = sy(ReadNumber(v));
      return;
    }
    QString t = v.toString();
    // What is added in front of the number must go, because ReadNumber stops at the first letter.
    // `ToolBarHeight(0) + 10` loses its "+", then the call, and " 10" remains.
    removeAll(t, "MenuHeight()");
    removeAll(t, "+");
    if (dropTop) removeAll(t, "FormWindowTop");
    cutCall(t, "ToolBarHeight(");
    bool found;
    t = afterWord(t, {"GadgetHeight", "WindowHeight", "GetGadgetAttribute"}, found);
    if (found) g.lockbottom = true;
    else g.locktop = true;
    g.y1 = sy(ReadNumber(t));
  }
  // Stores the right edge as x1 plus the width, so readX must have run. For `WindowWidth(#W) - 20`
  // the 20 is the margin left over: both sides are locked and x2 becomes x1 + 20.
  void readW(QStringView v, FormGadget& g) {
    if (bareNumber(v)) {
      // The sum is formed in 64 bits, so extreme numbers in the text cannot overflow a signed int;
      // the cast then narrows the result.
      g.x2 = int(int64_t(g.x1) + sx(ReadNumber(v)));
      return;
    }
    QString t = v.toString();
    removeAll(t, "MenuHeight()");
    bool found;
    t = afterWord(t, {"GadgetWidth", "WindowWidth", "GetGadgetAttribute"}, found);
    if (found) g.lockleft = g.lockright = true;
    g.x2 = int(int64_t(g.x1) + sx(ReadNumber(t)));
  }
  // The counterpart of readW for the height; readY must have set y1 before.
  void readH(QStringView v, FormGadget& g, bool dropTop = true) {
    if (bareNumber(v)) {
      g.y2 = int(int64_t(g.y1) + sy(ReadNumber(v)));
      return;
    }
    QString t = v.toString();
    if (dropTop) {
      removeAll(t, "FormWindowTop");
      removeAll(t, "+");
    }
    cutCall(t, "ToolBarHeight(");
    cutCall(t, "StatusBarHeight(");
    bool found;
    t = afterWord(t, {"GadgetHeight", "WindowHeight", "GetGadgetAttribute"}, found);
    // A height taken from the window or container ties the gadget to both edges, which overrides
    // the single lock chosen by readY.
    if (found) g.locktop = g.lockbottom = true;
    g.y2 = int(int64_t(g.y1) + sy(ReadNumber(t)));
  }

  // Raises the counter of a default name so that new gadgets do not get a number already used. In
  // Main_Button_3 the prefix is Button and the number 3; if that prefix is counted, a counter of 3
  // or less becomes 4. Names without "_" are ignored.
  void countName(const QString& name) {
    const int last = int(name.lastIndexOf('_'));
    if (last < 0) return;
    // With the underscore in front, last - 1 would be -1, which lastIndexOf takes as the end of
    // the text; hence the separate case.
    const int before = last == 0 ? -1 : int(name.lastIndexOf('_', last - 1));
    const QStringView prefix = QStringView(name).mid(before + 1, last - before - 1);
    const int number = int(ReadNumber(QStringView(name).mid(last + 1)));
    struct Counted {
      QString prefix;
      int counter;
    };
    static const std::vector<Counted> counted = [] {
      std::vector<Counted> c;
      for (const GadgetKind& k : GadgetKinds())
        if (k.readerCounts) c.push_back({QString::fromLatin1(k.prefix), k.counter});
      return c;
    }();
    for (const Counted& k : counted)
      if (k.prefix.size() == prefix.size() && prefix == k.prefix) {
        if (number >= f_.counters[k.counter]) f_.counters[k.counter] = int(int64_t(number) + 1);
        return;
      }
  }

  // Reads what all creation calls share: name, then x, y, width and height in that order. The
  // returned Args stands at the first argument of the particular kind. It uses paren_ and
  // equalsBeforeParen_, so it must be given the line process is working on.
  Args head(const QString& l, FormGadget& g) {
    g.id = st_.takeGadgetId();
    const int paren = paren_;
    Args a(l, paren + 1);
    if (equalsBeforeParen_) {
      const int eq = charAt(l, u'=');
      g.name = trim(QStringView(l).left(eq));
      g.qvany = true;
      a.view();
    } else {
      // The first argument may carry the constant's value: `#Ok=5` gives the name Ok and the
      // constant 5. Without it, finish looks for the value in the enumerations.
      const QStringView ref = a.view().mid(1);
      const int e = int(ref.indexOf('='));
      if (e >= 0) {
        g.name = trim(ref.left(e));
        g.constant = int(ReadNumber(ref.mid(e + 1)));
      } else {
        g.name = ref.toString();
      }
    }
    countName(g.name);
    readX(a.view(), g);
    readY(a.view(), g);
    readW(a.view(), g);
    readH(a.view(), g);
    return a;
  }

  void caption(QStringView arg, FormGadget& g) {
    if (arg.startsWith(u'"')) {
      g.caption = literal(arg);
    } else {
      g.caption = arg.toString();
      g.captionvariable = true;
    }
  }
  // Reads an image argument such as ImageID(#Logo), or a 0 for none. The bracket must open before
  // the next comma; otherwise it belongs to a later argument and this one is just passed over.
  void imageArg(Args& a, FormGadget& g) {
    const int open = a.line.indexOf('(', a.pos), close = open < 0 ? -1 : a.line.indexOf(')', open);
    const int start = a.pos;
    const int comma = a.line.indexOf(',', start);
    if (open >= 0 && close > open && (comma < 0 || open < comma)) {
      g.img = resolveImage(trim(QStringView(a.line).mid(open + 1, close - open - 1)));
      // Moves from the closing bracket past the comma, so that the next read gives the argument
      // after the image.
      a.pos = FindArgumentEnd(a.line, close + 1) + 1;
    } else {
      a.view();
    }
  }
  void placeInContainer(FormGadget& g) {
    g.frontcolor = g.backcolor = -1;
    // The innermost open container becomes the parent. With none open, the gadget keeps parent 0,
    // the window itself.
    if (!stack_.empty()) {
      g.parent = stack_.back().id;
      g.parentitem = stack_.back().item;
    }
  }

  // Creates a gadget from its creation line: the shared head, then the arguments its KindArgs
  // names, then the flags. A container is pushed on the stack last, so that it becomes its
  // children's parent and not its own.
  void creation(const GadgetKind& k, const QString& l) {
    FormGadget& g = addGadget(k.id);
    Args a = head(l, g);
    QString first, second;
    switch (k.args) {
      case KindArgs::Text: caption(a.view(), g); break;
      case KindArgs::TextOnly: caption(a.view(), g); break;
      case KindArgs::Image: imageArg(a, g); break;
      case KindArgs::MinMax:
        g.min = int(ReadNumber(a.view()));
        g.max = int(ReadNumber(a.view()));
        break;
      case KindArgs::ScrollBar:
      case KindArgs::ScrollArea:
        g.min = int(ReadNumber(a.view()));
        g.max = int(ReadNumber(a.view()));
        // The page length of a scroll bar or the step of a scroll area is not kept, but must be
        // read past to reach the flags.
        a.view();
        break;
      case KindArgs::Hyperlink:
      case KindArgs::Date:
        caption(a.view(), g);
        a.view();
        break;
      case KindArgs::Calendar: a.next(); break;
      case KindArgs::ListIcon: {
        const QString title = a.next();
        // The first column comes with the creation call; AddGadgetColumn lines append the others
        // behind it.
        g.columns.push_back({literal(title), int(ReadNumber(a.view()))});
        break;
      }
      case KindArgs::Scintilla: {
        // The callback's name is kept in the caption without its first character, and a callback
        // of 0 leaves the caption empty.
        const QString cb = a.next().mid(1);
        g.caption = cb == QLatin1String("0") || cb.isEmpty() ? QString() : cb;
        break;
      }
      case KindArgs::Splitter:
        first = a.next();
        second = a.next();
        if (first.startsWith('#')) first.remove(0, 1);
        if (second.startsWith('#')) second.remove(0, 1);
        break;
      default: break;
    }
    // The flags are the last argument of every kind except these three, which have none.
    if (k.args != KindArgs::TextOnly && k.args != KindArgs::Bare && k.args != KindArgs::Scintilla)
      g.flags = flagsOf(k.id, a.next());
    placeInContainer(g);
    const int id = g.id;
    const bool opens = IsContainer(g);
    if (k.args == KindArgs::Splitter) {
      FormGadget* s = f_.gadgetById(id);
      // The first pass links gadget1, the second gadget2. Both children must have been created by
      // earlier lines; a name that is not found leaves the link at 0.
      for (int pass = 0; pass < 2; ++pass) {
        const QString& name = pass == 0 ? first : second;
        int link = 0;
        for (FormGadget& c : f_.gadgets)
          if (c.id != id && c.name == name) {
            link = c.id;
            c.splitter = id;
          }
        (pass == 0 ? s->gadget1 : s->gadget2) = link;
      }
      LayoutSplitterChildren(f_, o_.skin);
    }
    if (opens) stack_.push_back({id, -1});
  }

  // Reads a custom gadget by comparing its line with the template. For `%id% = Dial(%x%, %y%, %w%,
  // %h%)` and `d1 = Dial(10, 20, 100, 30)` at 96 dpi, the name is d1, x1 is 10, y1 is 20, x2 is
  // 110 and y2 is 50.
  void customGadget(const QString& l) {
    FormGadget& g = addGadget(kCustomKind);
    g.id = st_.takeGadgetId();
    g.custominit = customInit_.value(customNumber_);
    g.customcreate = template_;
    static const char* holders[] = {"%id%", "%x%", "%y%", "%w%", "%h%", "%txt%", "%hwnd%"};
    std::vector<std::pair<int, int>> found;  // position in the template, placeholder
    for (int h = 0; h < 7; ++h)
      if (const int at = template_.indexOf(QLatin1String(holders[h])); at >= 0) found.push_back({at, h});
    // Sorted by position in the template, the placeholders stand in the order in which the line
    // gives their values.
    std::sort(found.begin(), found.end());
    const int tEq = template_.indexOf('=');
    const int lEq = l.indexOf('=');
    Args a(l, l.indexOf('(') + 1);
    for (auto [at, h] : found) {
      // A placeholder left of the template's "=" takes the text left of the line's "=". Each other
      // one takes the next argument, so the template's arguments must be placeholders without
      // fixed values between them.
      const QString v = tEq >= 0 && at < tEq ? trim(QStringView(l).left(std::max(lEq, 0))) : a.next();
      switch (h) {
        case 0:
          // An id without "#" is a variable that receives the gadget's number, not a constant.
          g.qvany = !v.contains('#');
          g.name = v.startsWith('#') ? v.mid(1) : v;
          break;
        case 1: readX(v, g); break;
        case 2: readY(v, g, false); break;
        case 3: readW(v, g); break;
        case 4: readH(v, g, false); break;
        case 5: caption(v, g); break;
        default: break;
      }
    }
    placeInContainer(g);
  }

  // The calls the reader takes besides gadget creation; the property calls come last.
  enum Call { cLoadImage, cCatchImage, cToolBarImageButton, cToolBarToolTip, cToolBarSeparator, cMenuTitle, cMenuBar, cOpenSubMenu, cMenuItem, cCloseSubMenu, cAddStatusBarField, cStatusBarText, cStatusBarProgress, cStatusBarImage, cSetWindowColor, cHideWindow, cDisableWindow, cLoadFont, cCloseGadgetList, cAddGadgetItem, cAddGadgetColumn, cSetGadgetColor, cSetGadgetFont, cSetGadgetState, cHideGadget, cDisableGadget, cGadgetToolTip, cResizeGadget };
  // One lookup per line for both tables: a creation call first, else the call's number.
  struct ReadCall {
    const GadgetKind* kind = nullptr;
    int number = -1;
  };
  // An unknown name gives the default entry: no kind and number -1. Frame3DGadget is added by hand
  // because the kinds table lists one call for each kind, and this is a second name.
  static ReadCall callOf(const QString& call) {
    static const QHash<QString, ReadCall> calls = [] {
      QHash<QString, ReadCall> h;
      QStringList names = {"Frame3DGadget"};
      for (const GadgetKind& k : GadgetKinds())
        if (*k.call) names << QString::fromLatin1(k.call);
      // The range is fixed at 64 and empty names are skipped, so the call table may grow to that
      // size before this bound has to change.
      for (int i = 0; i < 64; ++i)
        if (const QString n = CallNameOfNumber(i); !n.isEmpty()) names << n;
      for (const QString& n : names) h.insert(n, {FindKindByCall(n), ReadCallNumber(n)});
      return h;
    }();
    return calls.value(call);
  }

  // Returns true when the line was taken. False, also for a known call whose target is not found,
  // sends the line back to process, which may count it as dropped.
  bool handle(const QString& call, const QString& l) {
    const ReadCall found = callOf(call);
    if (const GadgetKind* k = found.kind) {
      creation(*k, l);
      return true;
    }
    const int which = found.number;
    const int paren = paren_;
    if (which < 0 || paren < 0) return false;
    Args a(l, paren + 1);
    if (which == cLoadImage || which == cCatchImage) {
      FormImg img;
      img.isInline = which == cCatchImage;
      const int eq = l.indexOf('=');
      if (eq >= 0 && eq < paren) {
        img.id = trim(QStringView(l).left(eq));
        img.qvany = true;
        a.view();
      } else {
        img.id = a.next();
      }
      QString path = a.next();
      // CatchImage names a label as `?Logo`; without the "?" it matches the label that the data
      // section later replaces by the path.
      if (img.isInline) img.img = path.remove('?');
      else img.img = path.startsWith('"') ? literal(path) : path;
      st_.ScratchImages.push_back(img);
      return true;
    }
    if (which == cToolBarImageButton) {
      FormToolbar t;
      t.id = a.next();
      const int open = l.indexOf('(', a.pos), close = open < 0 ? -1 : l.indexOf(')', open);
      const int comma = l.indexOf(',', a.pos);
      // As in imageArg, a bracket counts just when it opens before the next comma. The toggle flag
      // is the argument after the image in both branches.
      if (open >= 0 && close > open && (comma < 0 || open < comma)) {
        t.img = resolveImage(trim(QStringView(l).mid(open + 1, close - open - 1)));
        Args rest(l, FindArgumentEnd(l, close + 1) + 1);
        t.toggle = rest.next() == QLatin1String("#QV_ToolBar_Toggle");
      } else {
        a.view();  // a button without an image: 0
        t.toggle = a.next() == QLatin1String("#QV_ToolBar_Toggle");
      }
      f_.toolbar.push_back(t);
      return true;
    }
    if (which == cToolBarToolTip) {
      // The first argument names the toolbar and is passed over. The button must already have been
      // read, or the line is not taken.
      a.view();
      const QString id = a.next(), text = a.next();
      for (FormToolbar& t : f_.toolbar)
        if (t.id == id) {
          t.tooltip = literal(text);
          return true;
        }
      return false;
    }
    if (which == cToolBarSeparator) {
      FormToolbar t;
      t.separator = true;
      f_.toolbar.push_back(t);
      return true;
    }
    if (which == cMenuTitle) {
      FormMenu m;
      m.item = literal(a.next());
      f_.menu.push_back(m);
      menuLevel_ = 1;
      return true;
    }
    if (which == cMenuBar) {
      FormMenu m;
      m.separator = true;
      m.level = menuLevel_;
      f_.menu.push_back(m);
      return true;
    }
    // The submenu's own entry gets the current level and what follows is one deeper. Below a title
    // that is level 1 for the submenu and 2 for its items, until CloseSubMenu returns to 1.
    if (which == cOpenSubMenu) {
      FormMenu m;
      m.item = literal(a.next());
      m.level = menuLevel_++;
      f_.menu.push_back(m);
      return true;
    }
    if (which == cMenuItem) {
      FormMenu m;
      m.id = a.next();
      const int textStart = a.pos;
      const QString text = a.next();
      // `"Open" + Chr(9) + "Ctrl+O"` gives the item Open and the shortcut Ctrl+O.
      m.item = literal(text, false, &m.shortcut);
      // The icon's bracket is searched for behind the text, or the one in a Chr piece of the
      // caption would be taken for it.
      const int textEnd = FindArgumentEnd(l, textStart);
      const int open = l.indexOf('(', textEnd), close = open < 0 ? -1 : l.indexOf(')', open);
      if (open >= 0 && close > open) m.icon = resolveImage(trim(QStringView(l).mid(open + 1, close - open - 1)));
      m.level = menuLevel_;
      f_.menu.push_back(m);
      return true;
    }
    if (which == cCloseSubMenu) {
      --menuLevel_;
      return true;
    }
    if (which == cAddStatusBarField) {
      FormStatusbar s;
      const QString w = a.next();
      s.width = w == QLatin1String("#QV_Ignore") ? -1 : int(ReadNumber(w));
      f_.statusbar.push_back(s);
      return true;
    }
    if (which == cStatusBarText || which == cStatusBarProgress || which == cStatusBarImage) {
      a.view();
      const int index = int(ReadNumber(a.view()));
      // The index refers to fields already added by AddStatusBarField; a line for another index
      // changes nothing and is not taken.
      if (index < 0 || index >= int(f_.statusbar.size())) return false;
      FormStatusbar& s = f_.statusbar[index];
      if (which == cStatusBarText) {
        s.text = literal(a.next());
      } else if (which == cStatusBarProgress) {
        s.progressbar = true;
        a.view();
      } else {
        const int open = l.indexOf('(', a.pos), close = open < 0 ? -1 : l.indexOf(')', open);
        if (open >= 0 && close > open) {
          s.img = resolveImage(trim(QStringView(l).mid(open + 1, close - open - 1)));
          a.pos = FindArgumentEnd(l, close + 1) + 1;
        } else {
          a.view();
        }
      }
      s.flags = flagsOf(kStatusBarKind, a.next());
      return true;
    }
    if (which == cSetWindowColor || which == cHideWindow || which == cDisableWindow) {
      QString w = a.next();
      if (w.startsWith('#')) w.remove(0, 1);
      // Just lines about this form's window are taken, so OpenWindow must have set the name
      // before.
      if (w != f_.name) return false;
      // colour gets the position instead of an argument, because it finds the end of an RGB call
      // itself.
      if (which == cSetWindowColor) f_.color = colour(l, a.pos);
      else (which == cHideWindow ? f_.hidden : f_.disabled) = ReadNumber(a.view()) != 0;
      return true;
    }
    if (which == cLoadFont) {
      Font font;
      font.constant = a.next();
      font.face = literal(a.next());
      font.size = int(ReadNumber(a.view()));
      font.style = 0;
      const QString styles = a.next();
      if (!styles.isEmpty())
        for (const QString& n : styles.split('|'))
          for (const GadgetFlag& s : FontStyles())
            if (trim(n) == QLatin1String(s.name)) font.style |= s.bit;
      // When a constant is loaded twice, SetGadgetFont uses the first font.
      if (!fontByConstant_.contains(font.constant)) fontByConstant_.insert(font.constant, int(fonts_.size()));
      fonts_.push_back(font);
      return true;
    }
    if (which == cCloseGadgetList) {
      // A surplus CloseGadgetList leaves the empty stack alone and still counts as taken.
      if (!stack_.empty()) stack_.pop_back();
      return true;
    }
    // From here on each call names a gadget first, and an unknown gadget makes the line not taken.
    if (which < cAddGadgetItem) return false;
    // Adding items does not move the current entry; the other property calls make their gadget
    // current, so the next created gadget is placed behind it.
    const bool keepCurrent = which == cAddGadgetItem;
    FormGadget* g = findGadget(a.view(), !keepCurrent);
    if (!g) return false;
    if (which == cAddGadgetItem) {
      const int position = int(ReadNumber(a.view()));
      FormGadgetItem item;
      item.name = literal(a.next(), g->kind != 80);
      a.view();
      item.level = int(ReadNumber(a.view()));
      int index;
      if (position == -1) {
        index = int(g->items.size());
      } else {
        // With three items, position 1 inserts before the second, -1 appends, and a position
        // outside the list inserts at the front.
        index = position >= 0 && position < int(g->items.size()) ? position : 0;
      }
      g->items.insert(g->items.begin() + index, item);
      // Gadgets created from now on inside this kind 80 gadget belong to the item just added,
      // which placeInContainer reads from the stack.
      if (g->kind == 80)
        for (Level& lv : stack_)
          if (lv.id == g->id) lv.item = index;
    } else if (which == cAddGadgetColumn) {
      // The column's position is passed over: columns are appended in the order of the lines.
      a.view();
      const QString title = a.next();
      g->columns.push_back({literal(title), int(ReadNumber(a.view()))});
    } else if (which == cSetGadgetColor) {
      const QStringView type = a.view();
      if (type == QLatin1String("#QV_Gadget_BackColor")) g->backcolor = colour(l, a.pos);
      else if (type == QLatin1String("#QV_Gadget_FrontColor")) g->frontcolor = colour(l, a.pos);
    } else if (which == cSetGadgetFont) {
      const int close = l.indexOf(')', a.pos);
      const QStringView cut = QStringView(l).mid(a.pos, (close < 0 ? l.size() : close) - a.pos);
      static constexpr std::u16string_view fontId = u"FontID(";
      const QStringView bare = trimmed(cut);
      QString name;
      // The quick way holds when "FontID(" stands in front and nowhere else. The other branch
      // removes it wherever it occurs.
      if (startsWith(bare, fontId) &&
          std::u16string_view(reinterpret_cast<const char16_t*>(bare.utf16()), size_t(bare.size())).find(fontId, 1) ==
              std::u16string_view::npos) {
        name = trimmed(bare.mid(qsizetype(fontId.size()))).toString();  // the usual "FontID(#Font_…"
      } else {
        name = cut.toString();
        name.remove(QStringLiteral("FontID("));
        name = trim(name);
      }
      // An unknown font leaves the gadget's font fields as they were, and the line still counts as
      // taken.
      if (const int n = fontByConstant_.value(name, -1); n >= 0) {
        const Font& ft = fonts_[n];
        g->fontname = ft.face;
        g->fontsize = ft.size;
        g->fontflags = ft.style;
      }
    } else if (which == cSetGadgetState) {
      const QString s = a.next();
      g->state = s == QLatin1String("#QV_Checkbox_Checked") ? 1 : int(ReadNumber(s));
      // The creation line laid out the splitters before this state was known, so they are laid out
      // again.
      LayoutSplitterChildren(f_, o_.skin);
    } else if (which == cHideGadget) {
      g->hidden = ReadNumber(a.view()) != 0;
    } else if (which == cDisableGadget) {
      g->disabled = ReadNumber(a.view()) != 0;
    } else if (which == cGadgetToolTip) {
      const QStringView t = a.view();
      if (t.startsWith(u'"')) {
        g->tooltip = literal(t);
        g->tooltipvariable = false;
      } else {
        g->tooltip = t.toString();
        g->tooltipvariable = true;
      }
    } else if (which == cResizeGadget) {
      // The sizes are not read here, just which edges the gadget follows. A position taken from
      // the container's size moves the lock to the far edge. A size taken from it locks both edges
      // and is tested last, so it prevails.
      const QString x = a.next(), y = a.next(), w = a.next(), h = a.next();
      auto has = [](const QString& t, std::initializer_list<const char*> words) {
        for (const char* wd : words)
          if (t.contains(QLatin1String(wd))) return true;
        return false;
      };
      if (has(x, {"FormWindowWidth", "WindowWidth", "GadgetWidth", "GetGadgetAttribute"})) {
        g->lockleft = false;
        g->lockright = true;
      }
      if (has(y, {"FormWindowHeight", "WindowHeight", "GadgetHeight", "GetGadgetAttribute"})) {
        g->locktop = false;
        g->lockbottom = true;
      }
      if (has(w, {"FormWindowWidth", "WindowWidth", "GadgetWidth", "GetGadgetAttribute"})) g->lockleft = g->lockright = true;
      if (has(h, {"FormWindowHeight", "WindowHeight", "GadgetHeight", "GetGadgetAttribute"})) g->locktop = g->lockbottom = true;
    }
    return true;
  }

  // Runs after the last line, because an enumeration may stand anywhere in the text and the image
  // list is complete only now.
  void finish() {
    f_.images = st_.ScratchImages;
    const int n = int(f_.images.size());
    auto check = [n](int& ref) {
      // References are 1-based, so n itself is valid; anything outside 0 to n becomes 0, no image.
      if (ref < 0 || ref > n) ref = 0;
    };
    for (FormGadget& g : f_.gadgets) {
      check(g.img);
      // A value on the creation line wins over the enumeration. Gadgets held in a variable have no
      // constant and are left alone.
      if (!g.qvany && g.constant == 0) g.constant = gadgetNumbers_.value(g.name, 0);
    }
    for (FormMenu& m : f_.menu) check(m.icon);
    for (FormToolbar& t : f_.toolbar) check(t.img);
    for (FormStatusbar& s : f_.statusbar) check(s.img);
    if (!f_.qvany && f_.constant == 0) f_.constant = windowNumbers_.value(f_.name, 0);
  }
};

}  // namespace

// Covers the three places a call is recognised: the kinds table, the list of other calls, and
// OpenWindow, which process tests by itself.
bool IsReadCall(const QString& name) {
  return FindKindByCall(name) || ReadCallNumber(name) >= 0 || name == QLatin1String("OpenWindow");
}

QStringView TrimBlanks(QStringView s) { return trimmed(s); }

// Finds the comma or closing bracket that ends the argument beginning at `start`, or the line's
// length when there is none. In `10, "a,b", 3` from position 3 the quoted text is skipped and the
// result is 9, the comma after it.
int FindArgumentEnd(const QString& line, int start) {
  const char16_t* text = reinterpret_cast<const char16_t*>(line.utf16());
  const int n = int(line.size());
  int i = std::max(start, 0);
  const auto find = [&](char16_t c, int from) {
    for (int j = from; j < n; ++j)
      if (text[j] == c) return j;
    return -1;
  };
  while (i < n) {
    const char16_t c = text[i];
    // The quote and both brackets have codes up to that of ")", and the comma is the one sign
    // above it, so this single test passes over letters and digits.
    if (c > u')' && c != u',') {  // most characters: none of the four signs
      ++i;
    } else if (c == u'"' || c == u'(') {
      // A quote or bracket is skipped to the next closing sign of its sort, so commas between them
      // do not end the argument. One that is never closed takes the rest of the line.
      const int close = find(c == u'"' ? u'"' : u')', i + 1);
      if (close < 0) return n;
      i = close + 1;
    } else if (c == u',' || c == u')') {
      return i;
    } else {
      ++i;
    }
  }
  return n;
}

QString GetCallName(const QString& line) { return CallNameOf(line).toString(); }

// Reads the number at the start of the text and ignores what follows: " 120)" gives 120, "-$1F"
// gives -31 and "%101" gives 5. Text without a leading number gives 0, so callers cannot tell that
// from a written 0.
int64_t ReadNumber(QStringView text) {
  int i = 0;
  const int n = int(text.size());
  const char16_t* t = reinterpret_cast<const char16_t*>(text.utf16());
  while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  int base = 10;
  if (i < n && t[i] == '$') base = 16, ++i;
  else if (i < n && t[i] == '%') base = 2, ++i;
  // Unsigned, so a number too long for 64 bits wraps around instead of overflowing, and the
  // negation below is defined for every value.
  uint64_t v = 0;
  for (; i < n; ++i) {
    const char16_t c = t[i];
    int d;
    if (c >= u'0' && c <= u'9') {
      d = c - u'0';
    } else if (c > 127) {  // another script's digit ends the number like any other letter
      const QChar q(c);
      d = q.isDigit() ? c - u'0'
          : (base == 16 && q.toLower() >= u'a' && q.toLower() <= u'f') ? q.toLower().unicode() - 'a' + 10
                                                                        : -1;
    } else {
      d = base == 16 && (c | 0x20) >= u'a' && (c | 0x20) <= u'f' ? (c | 0x20) - 'a' + 10 : -1;
    }
    // A digit too large for the base ends the number as well: "%102" gives 2.
    if (d < 0 || d >= base) break;
    v = v * base + d;
  }
  return int64_t(negative ? 0 - v : v);
}

// `except` is compared by address, so it must point into state.Forms to leave a form out. Forms
// without a file name never match, and names are compared exactly.
bool IsFormFileOpen(const DesignerState& state, const QString& fileName, const FormRecord* except) {
  for (const FormRecord& f : state.Forms)
    if (&f != except && !f.filename.isEmpty() && f.filename == fileName) return true;
  return false;
}

// The form is returned and not added to state.Forms. The state still changes: gadget ids are used
// up, and ScratchImages holds this text's images.
ReadResult ReadFormCode(const QString& text, DesignerState& state, const ReaderOptions& options) {
  Reader r(state, options);
  r.run(text);
  return r.take();
}

// The mark's three bytes are cut off before decoding, so that they do not become a character of
// the first line. byteOrderMark may be null.
QString DecodeFormBytes(const QByteArray& bytes, bool* byteOrderMark) {
  const bool bom = bytes.startsWith("\xEF\xBB\xBF");
  if (byteOrderMark) *byteOrderMark = bom;
  const std::string_view v(bytes.constData() + (bom ? 3 : 0), size_t(bytes.size() - (bom ? 3 : 0)));
  return QString::fromStdString(os::lenientUtf8(v));
}

ReadResult ReadFormBytes(const QByteArray& bytes, DesignerState& state, const ReaderOptions& options) {
  bool bom = false;
  const QString text = DecodeFormBytes(bytes, &bom);
  ReadResult r = ReadFormCode(text, state, options);
  r.byteOrderMark = bom;
  return r;
}

// Turns text back into a file's bytes with the mark and line ends found when it was read. The text
// must use plain line feeds: one that already has CR LF would get a second carriage return.
QByteArray FormFileBytes(const QString& text, bool byteOrderMark, bool crlf) {
  QByteArray out = byteOrderMark ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  QString t = text;
  if (crlf) t.replace('\n', QStringLiteral("\r\n"));
  out += t.toUtf8();
  return out;
}

}  // namespace tw::form
