/*
 * Turns a form record into the source text that describes it, ready to be read back later.
 * WriteFormCode makes a Writer, whose prepare step first collects the tables of images, fonts,
 * menu events and objects; the sections are then appended in file order to one text buffer.
 * Sections refer to images and fonts by their slot in these tables, so a slot must mean the same
 * in every section. The options scale the coordinates, select the skin's bar heights and, for a
 * standalone program, add stubs and a main loop.
 */
#include "formwriter.h"

#include "formreader.h"

#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace tw::form {

// The part after the dot is padded to two digits, so 640 gives 6.40 and 605 would give 6.05, not
// 6.5.
QString FormFileVersionText() { return QString("%1.%2").arg(kFormFileVersion / 100).arg(kFormFileVersion % 100, 2, 10, QChar('0')); }

// A quote or line break can't stand inside the literal, so the literal is closed, joined with a
// Chr() call and opened again: a"b becomes "a" + Chr(34) + "b". Text without such characters, the
// usual case, takes the short way out.
QString QuoteText(const QString& text) {
  bool plain = true;
  for (QChar c : text)
    if (c == '"' || c == '\r' || c == '\n') {
      plain = false;
      break;
    }
  if (plain) return u'"' + text + u'"';
  QString out;
  out.reserve(text.size() + 2);
  out += '"';
  for (QChar c : text) {
    if (c == '"') out += QStringLiteral("\" + Chr(34) + \"");
    else if (c == '\r') out += QStringLiteral("\" + Chr(13) + \"");
    else if (c == '\n') out += QStringLiteral("\" + Chr(10) + \"");
    else out += c;
  }
  out += '"';
  return out;
}

namespace {

// Whole numbers in C form, without the locale machinery of QString::number.
template <typename T>
  requires std::is_integral_v<T>
QString Num(T v) {
  // A 64-bit number needs at most 20 characters with its sign, so the conversion can't run out of
  // room and ec needs no test.
  char buffer[24];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return QString::fromLatin1(buffer, int(end - buffer));
}

// Variable text is an expression and goes out without quotes. An empty one becomes an empty
// literal, because the argument must not vanish from the call.
QString TextValue(const QString& text, bool variable) {
  if (!variable) return QuoteText(text);
  return text.isEmpty() ? QStringLiteral("\"\"") : text;
}

// "RGB(r,g,b)" made in one buffer: a colour is written for most gadgets.
QLatin1StringView RgbText(int c, char (&buffer)[20]) {
  // The low byte is written first, so the value 255 gives RGB(255,0,0). The longest result has 16
  // characters and fits the buffer. The returned view points into that buffer, which the caller
  // must keep alive while using it.
  std::memcpy(buffer, "RGB(", 4);
  char* at = buffer + 4;
  for (int shift = 0; shift < 24; shift += 8) {
    const int v = (c >> shift) & 255;
    // Leading zeros are left out: 7 gives one digit, while 105 passes both tests and gives 1, 0
    // and 5.
    if (v >= 100) *at++ = char('0' + v / 100);
    if (v >= 10) *at++ = char('0' + v / 10 % 10);
    *at++ = char('0' + v % 10);
    *at++ = shift < 16 ? ',' : ')';
  }
  return QLatin1StringView(buffer, int(at - buffer));
}
QString Rgb(int c) {
  char buffer[20];
  // The view is converted to a QString of its own here, before the local buffer ends.
  return RgbText(c, buffer);
}

// Names come in the order of the kind's flag table, whatever order the flags were set in. Bits
// without an entry there, and kinds that aren't found, add no text.
QString FlagNames(int kind, uint32_t bits) {
  QString out;
  if (const GadgetKind* k = FindKind(kind))
    for (const GadgetFlag& f : k->flags)
      if (bits & f.bit) {
        if (!out.isEmpty()) out += " | ";
        out += QLatin1String(f.name);
      }
  return out;
}

// The written text, appended through a raw pointer into one string that grows seldom: a piece
// costs a copy, with no shared-data or capacity checks of QString per piece.
class Text {
 public:
  void reserve(size_t n) { grow(n); }
  Text& operator+=(QStringView v) {
    add(reinterpret_cast<const char16_t*>(v.utf16()), size_t(v.size()));
    return *this;
  }
  Text& operator+=(const QString& v) { return *this += QStringView(v); }
  Text& operator+=(QLatin1StringView v) {
    const size_t n = size_t(v.size());
    room(n);
    const char* from = v.data();
    // The step through uchar keeps bytes above 127 in the range 128 to 255; a signed char would
    // widen to a value near 65535.
    for (size_t i = 0; i < n; ++i) at_[i] = char16_t(uchar(from[i]));
    at_ += n;
    return *this;
  }
  Text& operator+=(const char* v) { return *this += QLatin1StringView(v); }
  Text& operator+=(char16_t c) {
    room(1);
    *at_++ = c;
    return *this;
  }
  Text& operator+=(char c) { return *this += char16_t(uchar(c)); }
  Text& operator+=(QChar c) { return *this += char16_t(c.unicode()); }
  template <typename A, typename B>
  Text& operator+=(const QStringBuilder<A, B>& b) {
    return *this += QString(b);
  }
  // Ends the use of this object: the spare room is cut off and the string is moved out, while at_
  // and end_ still point at the old buffer. Nothing may be appended afterwards.
  QString take() {
    s_.truncate(used());
    return std::move(s_);
  }

 private:
  QString s_;
  // at_ is the next free place and end_ the end of the buffer. The size of s_ includes the spare
  // room, so the length of the text is used(), not s_.size().
  char16_t *at_ = nullptr, *end_ = nullptr;

  qsizetype used() const { return at_ ? at_ - reinterpret_cast<const char16_t*>(s_.constData()) : 0; }
  void grow(size_t n) {
    // The position is kept as an offset because resizing may move the buffer, which makes both
    // pointers stale. The size at least doubles: a full buffer of 10000 that needs 5 more grows to
    // 20000, the larger of 20000 and 14101.
    const qsizetype at = used();
    s_.resize(std::max<qsizetype>(2 * s_.size(), at + qsizetype(n) + 4096));
    char16_t* base = reinterpret_cast<char16_t*>(s_.data());
    at_ = base + at;
    end_ = base + s_.size();
  }
  void room(size_t n) {
    // Before the first growth both pointers are null, their distance is 0 and any piece with
    // content leads to grow.
    if (size_t(end_ - at_) < n) grow(n);
  }
  void add(const char16_t* from, size_t n) {
    if (n == 0) return;  // an empty string may have no buffer at all
    room(n);
    std::memcpy(at_, from, n * sizeof(char16_t));
    at_ += n;
  }
};

// One distinct combination of face, size and style; gadgets with the same three values share one
// entry.
struct Font {
  QString face;
  int size;
  uint32_t style;
};

// Writes one form once. It keeps references to the form and the options and pointers to the form's
// images, so both must stay alive and unchanged until run returns, and run hands its text away, so
// it can't be called twice.
class Writer {
 public:
  Writer(const FormRecord& form, const WriterOptions& o) : f_(form), o_(o), m_(SkinMetricsFor(o.skin)) {
    fv_ = FrameValuesFor(form, o.skin);
    W_ = f_.name;
    // WR_ is how the written code refers to the window: for the name Main it is the variable Main
    // with qvany set and the constant #Main without. W_ is the bare name, used to build procedure,
    // image and font names.
    WR_ = f_.qvany ? W_ : u"#" + W_;
  }

  QString run() {
    // Only an estimate to avoid early growth; a longer text still grows as needed.
    out_.reserve(4096 + (f_.gadgets.size() + f_.menu.size()) * 400);
    // Must come before all sections: it fills table_, refSlot_, fonts_, events_, objects_ and
    // hasResize_, which they read.
    prepare();
    header();
    globals();
    enumerations();
    customInit();
    images();
    fonts();
    if (o_.standalone) scintillaCallbacks();
    declares();
    openProcedure();
    if (hasResize_) resizeProcedure();
    // A standalone program gets this procedure whatever the form says, because the main loop calls
    // it.
    if ((f_.generateevents && o_.eventProcedure) || o_.standalone) eventsProcedure();
    if (o_.standalone) mainLoop();
    dataSection();
    return out_.take();
  }

 private:
  const FormRecord& f_;
  const WriterOptions& o_;
  SkinMetrics m_;
  FrameValues fv_;
  QString W_, WR_;
  Text out_;
  std::vector<int> imageSlot_;       // per form image: its slot in the written table, -1 unused
  // The images that are written, in slot order; the pointers lead into the form's own list.
  std::vector<const FormImg*> table_;
  std::vector<int> refSlot_;  // per form image: the slot its references name, -1 for none
  std::vector<Font> fonts_;
  struct MenuEvent {
    QString id, event;
  };
  // The menu and toolbar ids with the procedure each one calls; the procedure is empty when the id
  // has none.
  std::vector<MenuEvent> events_;
  // The order in which the window, gadgets and items are written. A gadget index below 0 stands
  // for the window, an item index of 0 or more for an item of that gadget.
  std::vector<FormObjectEntry> objects_;
  bool hasResize_ = false;

  void line() { out_ += '\n'; }
  // Pieces appended straight to the text: the lines written per gadget make no strings of their own.
  struct N {
    // Marks a number for put. A bare int variable would convert to char16_t and come out as a
    // single character instead of its digits.
    int64_t v;
  };
  // Holds a reference only, so the text must live until the put or ln it is passed to has
  // finished.
  struct Quoted {
    const QString& text;
  };
  struct Ref {
    const FormGadget& g;
  };
  void put(QStringView s) { out_ += s; }
  void put(const QString& s) { out_ += s; }
  void put(QLatin1StringView s) { out_ += s; }
  void put(const char* s) { out_ += QLatin1StringView(s); }
  void put(char16_t c) { out_ += c; }
  void put(N n) {
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n.v);
    out_ += QLatin1StringView(buffer, int(end - buffer));
  }
  void put(Quoted q) {
    // Only text that needs splitting pays for a string from QuoteText; the rest goes straight into
    // the buffer. The test must name the same characters as the one in QuoteText.
    for (QChar c : q.text)
      if (c == '"' || c == '\r' || c == '\n') {
        out_ += QuoteText(q.text);
        return;
      }
    out_ += u'"';
    out_ += q.text;
    out_ += u'"';
  }
  void put(Ref r) {
    if (!r.g.qvany) out_ += u'#';
    out_ += r.g.name;
  }
  // Writes its pieces from left to right and then one line break, so mixed text, numbers and
  // references need no joined string.
  template <typename... Pieces>
  void ln(const Pieces&... pieces) {
    (put(pieces), ...);
    out_ += u'\n';
  }
  // Follows the same rules as TextValue but writes straight into the buffer; the two must stay in
  // step.
  void putText(const QString& text, bool variable) {
    if (!variable) put(Quoted{text});
    else if (text.isEmpty()) put(u"\"\"");
    else put(text);
  }
  void putRgb(int c) {
    char buffer[20];
    out_ += RgbText(c, buffer);
  }
  // ", " and the kind's flag names, nothing without flags.
  void putFlags(int kind, uint32_t bits) {
    if (!bits) return;
    // The comma depends on the first name found and not on bits being set, so bits without a name
    // leave no empty argument behind.
    bool first = true;
    if (const GadgetKind* k = FindKind(kind))
      for (const GadgetFlag& f : k->flags)
        if (bits & f.bit) {
          put(first ? ", " : " | ");
          put(f.name);
          first = false;
        }
  }
  // True exactly when putFlags would write something, which lets a caller add a filler argument
  // ahead of the flags.
  static bool hasFlagNames(int kind, uint32_t bits) {
    if (bits)
      if (const GadgetKind* k = FindKind(kind))
        for (const GadgetFlag& f : k->flags)
          if (bits & f.bit) return true;
    return false;
  }
  // Gives the same name as imageName without building a string. A difference between them would
  // leave references to an image that is never loaded.
  void putImageName(int slot) {
    put(table_[slot]->qvany ? "Img_" : "#Img_");
    put(W_);
    put(u'_');
    put(N{slot});
  }
  // Built in place: a joined line goes straight into the text, with no copy of its own.
  template <typename Text>
  void line(const Text& s) {
    out_ += s;
    out_ += '\n';
  }
  QString gr(const FormGadget& g) const { return g.qvany ? g.name : u"#" + g.name; }
  QString imageName(int slot) const {
    const FormImg& i = *table_[slot];
    return (i.qvany ? "Img_" : "#Img_") + W_ + u"_" + Num(slot);
  }
  // The slot of the first written image with the referenced image's path; -1 for none.
  int refSlot(int ref) const { return ref < 1 || ref > int(refSlot_.size()) ? -1 : refSlot_[ref - 1]; }
  // Its name; empty for none.
  QString imageRef(int ref) const {
    const int s = refSlot(ref);
    return s < 0 ? QString() : imageName(s);
  }
  // Divides by the scale and rounds halves up: at 1.5, 100 gives 66.67 and so 67. Widths are
  // passed as one 64-bit difference, so the subtraction can't overflow and only the result is
  // rounded.
  int ux(int64_t v) const { return o_.scaleX == 1.0 ? int(v) : int(std::floor(v / o_.scaleX + 0.5)); }
  int uy(int64_t v) const { return o_.scaleY == 1.0 ? int(v) : int(std::floor(v / o_.scaleY + 0.5)); }
  bool toolbarOffset() const { return o_.skin == SkinWindows && !f_.toolbar.empty(); }
  // A menu entry written as a MenuItem line (not a title, separator or submenu).
  bool menuItemAt(size_t i) const {
    const FormMenu& m = f_.menu[i];
    if (m.separator || m.level == 0) return false;
    // An entry followed by a deeper one opens a submenu, except when that next level is 5. An
    // entry at the end of the list is always an item here.
    return !(i + 1 < f_.menu.size() && f_.menu[i + 1].level > m.level && f_.menu[i + 1].level != 5);
  }
  // Comes down to lockright or lockbottom: with the opposite edge locked too the gadget stretches,
  // without it the gadget moves. Gadgets locked only at the left or top keep their place and need
  // no resize line.
  static bool resizes(const FormGadget& g) {
    return (g.lockleft && g.lockright) || (g.locktop && g.lockbottom) || (g.lockbottom && !g.locktop) ||
           (g.lockright && !g.lockleft);
  }

  void prepare() {
    // References count from 1, so entry 0 stays unused; the lambda ignores 0 and numbers past the
    // end.
    std::vector<char> used(f_.images.size() + 1, 0);
    auto use = [&](int r) {
      if (r >= 1 && r <= int(f_.images.size())) used[r] = 1;
    };
    // Only references that are written count: an image nothing written names would be lost
    // when the text is read back, and the next write would differ.
    for (const FormGadget& g : f_.gadgets)
      if (g.kind == 51 || g.kind == 64) use(g.img);
    for (size_t i = 0; i < f_.menu.size(); ++i)
      if (menuItemAt(i)) use(f_.menu[i].icon);
    for (const FormToolbar& t : f_.toolbar)
      if (!t.separator) use(t.img);
    // A field with text shows the text and never its image, so its image reference isn't written.
    for (const FormStatusbar& s : f_.statusbar)
      if (s.text.isEmpty()) use(s.img);
    // References name the first written image of their path: a second image of that path would
    // be written without anything naming it, and lost when the text is read back.
    for (int i = 1; i <= int(f_.images.size()); ++i)
      if (used[i] && std::none_of(table_.begin(), table_.end(),
                                  [&](const FormImg* t) { return t->img == f_.images[i - 1].img; }))
        table_.push_back(&f_.images[i - 1]);
    // Images that share a path share a slot. With a.png, b.png and a.png all in use, the table
    // holds two entries and the slots are 0, 1, 0. A path that isn't in the table keeps -1.
    refSlot_.assign(f_.images.size(), -1);
    for (size_t i = 0; i < f_.images.size(); ++i)
      for (int s = 0; s < int(table_.size()); ++s)
        if (table_[s]->img == f_.images[i].img) {
          refSlot_[i] = s;
          break;
        }
    for (const FormGadget& g : f_.gadgets) {
      // An empty face means no font of its own. Custom gadgets are left out because no
      // SetGadgetFont line is written for them.
      if (g.fontname.isEmpty() || g.kind == kCustomKind) continue;
      bool known = false;
      for (const Font& ft : fonts_) known |= ft.size == g.fontsize && ft.style == g.fontflags && ft.face == g.fontname;
      if (!known) fonts_.push_back({g.fontname, g.fontsize, g.fontflags});
      }
    QSet<QString> menuIds;
    for (const FormMenu& m : f_.menu)
      if (!m.id.isEmpty()) {
        QString ev = m.event;
        // A menu entry without a procedure takes that of the first toolbar button with the same id
        // that has one, since both raise the same menu event.
        if (ev.isEmpty())
          for (const FormToolbar& t : f_.toolbar)
            if (t.id == m.id && !t.event.isEmpty()) {
              ev = t.event;
              break;
            }
        events_.push_back({m.id, ev});
        menuIds.insert(m.id);
      }
    // Buttons whose id a menu entry already has are left out, or their id would be enumerated and
    // handled a second time.
    for (const FormToolbar& t : f_.toolbar)
      if (!t.id.isEmpty() && !t.separator && !menuIds.contains(t.id)) events_.push_back({t.id, t.event});
    objects_ = RefreshFormObjectList(f_);
    for (const FormGadget& g : f_.gadgets) hasResize_ |= g.kind != kCustomKind && resizes(g);
  }

  void header() {
    // CheckFormFileVersion recognises a form by this line: it must stay the first non-empty one,
    // contain "; Form Designer" and have its first "- " directly before the version.
    line(u"; Form Designer for Quorvel - " + FormFileVersionText());
    line("; Warning: this file uses a strict syntax, if you edit it, make sure to respect the Form Designer "
         "limitation or it won't be opened again.");
    line();
    line(";");
    line("; This code is automatically generated by the Form Designer.");
    line("; Manual modification is possible to adjust existing commands, but anything else will be dropped when "
         "the code is compiled.");
    line("; Event procedures need to be put in another source file.");
    line(";");
    line();
  }

  // Only objects with qvany need a variable, as their number is known at run time; the others get
  // constants in enumerations(). The window, gadgets and images each have their own line, and a
  // group without variables has none.
  void globals() {
    if (f_.qvany) {
      line(u"Global " + W_);
      line();
    }
    QStringList g, i;
    for (const FormGadget& x : f_.gadgets)
      if (x.qvany) g << x.name;
    for (int s = 0; s < int(table_.size()); ++s)
      if (table_[s]->qvany) i << imageName(s);
    if (!g.isEmpty()) {
      line(u"Global " + g.join(", "));
      line();
    }
    if (!i.isEmpty()) {
      line(u"Global " + i.join(", "));
      line();
    }
  }

  // An empty list writes nothing at all, not even the frame of the enumeration.
  void block(const char* name, const QStringList& entries) {
    if (entries.isEmpty()) return;
    line(QString("Enumeration ") + name);
    for (const QString& e : entries) line(e);
    line("EndEnumeration");
    line();
  }
  // A constant of 0 writes no value, which leaves the numbering to the enumeration.
  static QString constantSuffix(int c) { return c ? u"=" + Num(c) : QString(); }

  void enumerations() {
    QStringList w, m, im;
    if (!f_.qvany) w << u"  #" + W_ + constantSuffix(f_.constant);
    for (const MenuEvent& e : events_) m << u"  " + e.id;
    for (int s = 0; s < int(table_.size()); ++s)
      if (!table_[s]->qvany) im << u"  " + imageName(s);
    block("FormWindow", w);
    bool gadgets = false;
    for (const FormGadget& x : f_.gadgets)
      if (!x.qvany) {
        // Opened at the first gadget that has a constant, so a form with variables only gets no
        // empty enumeration.
        if (!gadgets) line("Enumeration FormGadget");
        gadgets = true;
        put(u"  #");
        put(x.name);
        if (x.constant) put(u'='), put(N{x.constant});
        line();
      }
    if (gadgets) {
      line("EndEnumeration");
      line();
    }
    block("FormMenu", m);
    block("FormImage", im);
  }

  void customInit() {
    bool any = false;
    for (int i = 0; i < int(f_.gadgets.size()); ++i) {
      const FormGadget& g = f_.gadgets[i];
      if (g.kind != kCustomKind || g.custominit.isEmpty()) continue;
      any = true;
      // The number is the gadget's place in the form's list, the same one the creation comment in
      // gadget() carries, so the two parts can be matched.
      line(u"; " + Num(i) + u" Custom gadget initialisation (do Not remove this line)");
      // A blank line would end the block when it is read back.
      for (const QString& l : g.custominit.split('\n'))
        if (!TrimBlanks(l).isEmpty()) line(l);
    }
    if (any) line();
  }

  void images() {
    if (table_.empty()) return;
    bool jpeg = false, png = false, tga = false, tiff = false;
    for (const FormImg* i : table_) {
      const QString p = i->img.toLower();
      // Looks anywhere in the lower-cased path, so the case of the extension doesn't matter. One
      // decoder line serves all images of a format.
      jpeg |= p.contains("jpg") || p.contains("jpeg");
      png |= p.contains("png");
      tga |= p.contains("tga");
      tiff |= p.contains("tiff");
    }
    if (jpeg) line("UseJPEGImageDecoder()");
    if (png) line("UsePNGImageDecoder()");
    if (tga) line("UseJTAImageDecoder()");
    if (tiff) line("UseTIFFImageDecoder()");
    if (jpeg || png || tga || tiff) line();
    for (int s = 0; s < int(table_.size()); ++s) {
      const FormImg& i = *table_[s];
      // The label is the image name without its #, and dataSection derives it in the same way.
      // CatchImage finds its data only while both agree.
      const QString name = imageName(s), label = name.mid(name.startsWith('#') ? 1 : 0);
      if (i.qvany && i.isInline) line(name + u" = CatchImage(#QV_Any,?" + label + u")");
      else if (i.qvany) line(name + u" = LoadImage(#QV_Any," + QuoteText(i.img) + u")");
      else if (i.isInline) line(u"CatchImage(" + name + u",?" + label + u")");
      else line(u"LoadImage(" + name + u"," + QuoteText(i.img) + u")");
    }
    line();
  }

  QString fontName(int n) const { return u"#Font_" + W_ + u"_" + Num(n); }
  // Compares the same three values as prepare does. A gadget without a face gives -1, as prepare
  // never stores an empty face.
  int fontOf(const FormGadget& g) const {
    for (int n = 0; n < int(fonts_.size()); ++n)
      if (fonts_[n].size == g.fontsize && fonts_[n].style == g.fontflags && fonts_[n].face == g.fontname) return n;
    return -1;
  }

  void fonts() {
    if (fonts_.empty()) return;
    line("Enumeration FormFont");
    for (int n = 0; n < int(fonts_.size()); ++n) line(u"  " + fontName(n));
    line("EndEnumeration");
    line();
    // The fixed order makes the same style produce the same text on every write.
    static const char* order[] = {"#QV_Font_Bold", "#QV_Font_Italic", "#QV_Font_StrikeOut", "#QV_Font_Underline"};
    for (int n = 0; n < int(fonts_.size()); ++n) {
      QStringList styles;
      for (const char* s : order)
        if (fonts_[n].style & FlagBit(s)) styles << s;
      line(u"LoadFont(" + fontName(n) + u"," + QuoteText(fonts_[n].face) + u", " + Num(fonts_[n].size) +
           (styles.isEmpty() ? QString() : u", " + styles.join(" | ")) + u")");
    }
    line();
  }

  void scintillaCallbacks() {
    QSet<QString> done;
    // The caption of kind 74 names a callback, and 0 stands for none. Gadgets may share a
    // callback, which gets one stub.
    for (const FormGadget& g : f_.gadgets)
      if (g.kind == 74 && !g.caption.isEmpty() && g.caption != QLatin1String("0") && !done.contains(g.caption)) {
        done.insert(g.caption);
        // Dropping the last character reopens the parenthesis: Notify() becomes Notify( and the
        // line reads Notify(Gadget, *scinotify.SCNotification).
        line(u"ProcedureDLL " + g.caption.chopped(1) + u"Gadget, *scinotify.SCNotification)");
        line("  ");
        line("EndProcedure");
        line();
      }
  }

  // Each name appears once, in the order of its first use, however many entries call it.
  QStringList menuEventProcs() const {
    QStringList out;
    for (const MenuEvent& e : events_)
      if (!e.event.isEmpty() && !out.contains(e.event)) out << e.event;
    return out;
  }
  QStringList gadgetEventProcs() const {
    QStringList out;
    for (const FormGadget& g : f_.gadgets)
      if (!g.event.isEmpty() && !out.contains(g.event)) out << g.event;
    return out;
  }

  // Written ahead of the code that calls these procedures, because their bodies follow later or
  // stand in another source file.
  void declares() {
    if (hasResize_) {
      line(u"Declare ResizeGadgets" + W_ + u"()");
      line();
    }
    for (const QString& p : menuEventProcs()) line(u"Declare " + p + u"(Event)");
    for (const QString& p : gadgetEventProcs()) line(u"Declare " + p + u"(EventType)");
    if (!f_.eventproc.isEmpty()) line(u"Declare " + f_.eventproc + u"(Event, Window)");
    line();
  }

  static QString coord(int v) { return v == kIgnore ? QStringLiteral("#QV_Ignore") : Num(v); }

  void windowLines() {
    // kIgnore is tested before scaling, since dividing it would turn it into an ordinary
    // coordinate.
    line(u"Procedure Open" + W_ + u"(x = " + (f_.x == kIgnore ? coord(f_.x) : Num(ux(f_.x))) +
         u", y = " + (f_.y == kIgnore ? coord(f_.y) : Num(uy(f_.y))) + u", width = " +
         Num(ux(f_.width)) + u", height = " + Num(uy(f_.height)) + u")");
    QString s = f_.qvany ? QString(u"  " + W_ + u" = OpenWindow(#QV_Any, x, y, width, height, ")
                         : QString(u"  OpenWindow(#" + W_ + u", x, y, width, height, ");
    s += TextValue(f_.caption, f_.captionvariable);
    QString flags = FlagNames(kWindowKind, f_.flags);
    for (const QString& e : f_.extraflags) flags += (flags.isEmpty() ? "" : " | ") + e;
    if (!flags.isEmpty()) s += u", " + flags;
    if (!f_.parent.isEmpty()) {
      // The parent is the argument after the flags, so without flags a 0 has to fill their place.
      s += flags.isEmpty() ? ", 0, " : ", ";
      // A leading = marks an expression that is written as it is: =handle gives handle, while Main
      // gives WindowID(Main). Several = signs are all dropped.
      if (f_.parent.startsWith('=')) {
        int n = 0;
        while (n < f_.parent.size() && f_.parent[n] == '=') ++n;
        s += f_.parent.mid(n);
      } else {
        s += u"WindowID(" + f_.parent + u")";
      }
    }
    line(s + u")");
    if (f_.hidden) line(u"  HideWindow(" + WR_ + u", 1)");
    if (f_.disabled) line(u"  DisableWindow(" + WR_ + u", 1)");
    // A negative value means that no colour is set; 0 is a real colour, black.
    if (f_.color >= 0) line(u"  SetWindowColor(" + WR_ + u", " + Rgb(f_.color) + u")");
  }

  static QString shortcutPart(const QString& field) {
    const QString t = field.trimmed(), l = t.toLower();
    if (l == QLatin1String("cmd")) return "Command";
    if (l == QLatin1String("ctrl") || l == QLatin1String("strg")) return "Control";
    return t;
  }

  void shortcuts() {
    bool any = false;
    for (const FormMenu& m : f_.menu) {
      if (m.shortcut.isEmpty()) continue;
      any = true;
      // Every modifier is kept: "Ctrl+Shift+S" needs its Shift.
      const QStringList parts = m.shortcut.split('+');
      QStringList names;
      // Ctrl+S gives #QV_Shortcut_Control | #QV_Shortcut_S. shortcutPart trims each part and
      // unifies the spellings of the modifiers.
      for (const QString& p : parts) names << u"#QV_Shortcut_" + shortcutPart(p);
      line(u"  AddKeyboardShortcut(" + WR_ + u", " + names.join(" | ") + u", " + m.id + u")");
    }
    if (any) line();
  }

  void toolbar() {
    if (f_.toolbar.empty()) return;
    line(u"  CreateToolbar(0, WindowID(" + WR_ + u"))");
    for (const FormToolbar& t : f_.toolbar) {
      if (t.separator) {
        line("  ToolBarSeparator()");
        continue;
      }
      // A button without an image gets 0: "ImageID()" would not compile.
      const QString img = imageRef(t.img);
      line(u"  ToolBarImageButton(" + t.id + u"," + (img.isEmpty() ? QString("0") : u"ImageID(" + img + u")") +
           (t.toggle ? ", #QV_ToolBar_Toggle" : "") + u")");
      if (!t.tooltip.isEmpty()) line(u"  ToolBarToolTip(0, " + t.id + u", " + QuoteText(t.tooltip) + u")");
    }
  }

  void statusbar() {
    if (f_.statusbar.empty()) return;
    line(u"  CreateStatusBar(0, WindowID(" + WR_ + u"))");
    static const char* order[] = {"#QV_StatusBar_BorderLess", "#QV_StatusBar_Center", "#QV_StatusBar_Raised",
                                  "#QV_StatusBar_Right"};
    for (int i = 0; i < int(f_.statusbar.size()); ++i) {
      const FormStatusbar& s = f_.statusbar[i];
      line(s.width == -1 ? QString("  AddStatusBarField(#QV_Ignore)")
                         : u"  AddStatusBarField(" + Num(s.width) + u")");
      QStringList fl;
      for (const char* n : order)
        if (s.flags & KindFlagBit(kStatusBarKind, n)) fl << n;
      const QString F = fl.isEmpty() ? QString() : u", " + fl.join(" | ");
      const QString idx = Num(i);
      const QString img = imageRef(s.img);
      // A field shows one thing: text comes before an image, and an image before a progress bar.
      // prepare relies on text coming first when it counts the images in use.
      if (!s.text.isEmpty()) line(u"  StatusBarText(0, " + idx + u", " + QuoteText(s.text) + F + u")");
      else if (!img.isEmpty()) line(u"  StatusBarImage(0, " + idx + u", ImageID(" + img + u")" + F + u")");
      else if (s.progressbar) line(u"  StatusBarProgress(0, " + idx + u", 0" + F + u")");
    }
  }

  void menu() {
    if (f_.menu.empty()) return;
    bool icons = false;
    // One entry whose icon has a slot is enough to need the image menu; a reference that leads to
    // no written image doesn't count.
    for (const FormMenu& m : f_.menu) icons |= refSlot(m.icon) >= 0;
    line(QString(icons ? "  CreateImageMenu(0" : "  CreateMenu(0") + u", WindowID(" + WR_ + u"))");
    // The level of the entry before, from which the number of open submenus follows. It starts at
    // 1, the level directly below a title, where nothing is open.
    int prev = 1;
    auto close = [&](int to) {
      for (int l = prev; l > to; --l) line("  CloseSubMenu()");
    };
    for (size_t i = 0; i < f_.menu.size(); ++i) {
      const FormMenu& m = f_.menu[i];
      if (m.separator) {
        // A separator on a lower level ends the deeper submenus first, or it would land inside
        // them. A deeper separator leaves prev alone because it opens nothing.
        if (m.level >= 1 && m.level < prev) {
          close(m.level);
          prev = m.level;
        }
        line("  MenuBar()");
        continue;
      }
      if (m.level == 0) {
        // Closes down to level 1 and not 0: a title has no CloseSubMenu of its own.
        close(1);
        line(u"  MenuTitle(" + QuoteText(m.item) + u")");
      } else {
        // One CloseSubMenu per level left, however many levels the menu drops.
        if (m.level < prev) close(m.level);
        // For the levels 0, 1, 2, 3, 1 the first 1 and the 2 open submenus and the 3 is an item;
        // the last 1 then finds prev at 3 and writes two CloseSubMenu lines.
        if (!menuItemAt(i)) {
          line(u"  OpenSubMenu(" + QuoteText(m.item) + u")");
        } else {
          put(u"  MenuItem("), put(m.id), put(u", "), put(Quoted{m.item});
          // The shortcut shown beside the item follows a tab, Chr(9); shortcuts() writes the line
          // that makes the key work.
          if (!m.shortcut.isEmpty()) put(u" + Chr(9) + "), put(Quoted{m.shortcut});
          if (const int slot = refSlot(m.icon); slot >= 0) put(u", ImageID("), putImageName(slot), put(u')');
          ln(u')');
        }
      }
      prev = m.level;
    }
    // Submenus still open after the last entry have to be closed as well.
    close(1);
  }

  // The area a gadget's distances are measured against, in unscaled design units. Without a parent
  // gadget g is null and the size is the window's.
  struct Parent {
    const FormGadget* g = nullptr;
    int64_t innerW = 0, innerH = 0;
  };
  Parent parentOf(const FormGadget& g) const {
    Parent p;
    p.g = f_.gadgetById(int(g.parent));
    if (p.g) {
      p.innerW = int64_t(p.g->x2) - p.g->x1;
      // Kind 80 gives up the height of its tabs, matching heightWord, which reads the item height
      // for this kind and not the gadget's full height.
      p.innerH = int64_t(p.g->y2) - p.g->y1 - (p.g->kind == 80 ? m_.PanelTabHeight : 0);
    } else {
      p.innerW = f_.width;
      p.innerH = f_.height;
    }
    return p;
  }

  void putKindArgs(const FormGadget& g, const GadgetKind& k) {
    const auto text = [&] {
      put(u", ");
      putText(g.caption, g.captionvariable);
    };
    switch (k.args) {
      case KindArgs::Text:
      case KindArgs::TextOnly: text(); break;
      case KindArgs::Image:
        // A reference without a written image becomes 0, so the argument count stays the same.
        if (const int n = refSlot(g.img); n >= 0) put(u", ImageID("), putImageName(n), put(u')');
        else put(u", 0");
        break;
      case KindArgs::MinMax: put(u", "), put(N{g.min}), put(u", "), put(N{g.max}); break;
      case KindArgs::ScrollBar: put(u", "), put(N{g.min}), put(u", "), put(N{g.max}), put(u", 0"); break;
      case KindArgs::ScrollArea: put(u", "), put(N{g.min}), put(u", "), put(N{g.max}), put(u", 1"); break;
      case KindArgs::Hyperlink: text(), put(u", 0"); break;
      case KindArgs::Date:
        text();
        // The date comes between the text and the flags, so its 0 is needed only when flag names
        // follow.
        if (hasFlagNames(g.kind, g.flags)) put(u", 0");
        break;
      case KindArgs::Calendar: put(u", 0"); break;
      case KindArgs::ListIcon:
        // The creating call itself takes the first column, and gadget() adds the others from
        // column 1 on. Without columns an untitled one of width 100 is written.
        if (g.columns.empty()) put(u", \"\", 100");
        else put(u", "), put(Quoted{g.columns[0].name}), put(u", "), put(N{g.columns[0].width});
        break;
      case KindArgs::Scintilla:
        if (g.caption.isEmpty() || g.caption == QLatin1String("0")) put(u", 0");
        else put(u", @"), put(g.caption);
        break;
      case KindArgs::Splitter: {
        // Looked up by id; a side without a gadget is written as 0.
        const FormGadget* a = f_.gadgetById(g.gadget1);
        const FormGadget* b = f_.gadgetById(g.gadget2);
        put(u", ");
        a ? put(Ref{*a}) : put(u'0');
        put(u", ");
        b ? put(Ref{*b}) : put(u'0');
        break;
      }
      default: break;
    }
  }

  QString yText(const FormGadget& g, int depth) const {
    // Depth 1 is a gadget directly in the window, where the toolbar takes space at the top; deeper
    // ones are placed within their parent. putY writes the same text into the buffer.
    return (depth == 1 && toolbarOffset() ? QString("ToolBarHeight(0) + ") : QString()) + Num(uy(g.y1));
  }
  void putY(const FormGadget& g, int depth) {
    if (depth == 1 && toolbarOffset()) put(u"ToolBarHeight(0) + ");
    put(N{uy(g.y1)});
  }

  void gadget(const FormGadget& g, int index, int depth) {
    if (g.kind == kCustomKind) {
      const QString x = Num(ux(g.x1)), y = yText(g, depth);
      const QString w = Num(ux(int64_t(g.x2) - g.x1)), h = Num(uy(int64_t(g.y2) - g.y1));
      // The comment keeps the template with its placeholders, and the line after it has them
      // filled in, so the template can still be read from the text.
      line(u"  ; " + Num(index) + u" Custom gadget creation (do not remove this line) " + g.customcreate);
      QString c = g.customcreate;
      c.replace("%id%", gr(g)).replace("%x%", x).replace("%y%", y).replace("%w%", w).replace("%h%", h);
      // The caption is filled in last, so a caption that contains something like %x% stays as
      // typed.
      c.replace("%hwnd%", gr(g)).replace("%txt%", TextValue(g.caption, g.captionvariable));
      line(u"  " + c);
      return;
    }
    const GadgetKind* k = FindKind(g.kind);
    // A kind that isn't found or has no creating call writes nothing, not even its properties.
    if (!k || !*k->call) return;
    put(u"  ");
    if (g.qvany) put(g.name), put(u" = ");
    put(k->call), put(u'(');
    g.qvany ? put(u"#QV_Any") : put(Ref{g});
    put(u", "), put(N{ux(g.x1)}), put(u", "), putY(g, depth), put(u", "), put(N{ux(int64_t(g.x2) - g.x1)});
    put(u", "), put(N{uy(int64_t(g.y2) - g.y1)});
    putKindArgs(g, *k);
    putFlags(g.kind, g.flags);
    ln(u')');
    const Ref R{g};
    if (g.hidden) ln(u"  HideGadget(", R, u", 1)");
    if (!g.tooltip.isEmpty()) {
      put(u"  GadgetToolTip("), put(R), put(u", ");
      putText(g.tooltip, g.tooltipvariable);
      ln(u')');
    }
    if (g.kind == 59)
      for (size_t c = 1; c < g.columns.size(); ++c)
        ln(u"  AddGadgetColumn(", R, u", ", N{int64_t(c)}, u", ", Quoted{g.columns[c].name}, u", ",
           N{g.columns[c].width}, u')');
    // Only these three kinds write a state. For 53 and 56 any value but 0 means on; 83 keeps its
    // number.
    if (g.state != 0) {
      if (g.kind == 53) ln(u"  SetGadgetState(", R, u", #QV_Checkbox_Checked)");
      else if (g.kind == 56) ln(u"  SetGadgetState(", R, u", 1)");
      else if (g.kind == 83) ln(u"  SetGadgetState(", R, u", ", N{g.state}, u')');
    }
    if (g.frontcolor >= 0) put(u"  SetGadgetColor("), put(R), put(u", #QV_Gadget_FrontColor,"), putRgb(g.frontcolor), ln(u')');
    if (g.backcolor >= 0) put(u"  SetGadgetColor("), put(R), put(u", #QV_Gadget_BackColor,"), putRgb(g.backcolor), ln(u')');
    if (const int n = fontOf(g); n >= 0) ln(u"  SetGadgetFont(", R, u", FontID(#Font_", W_, u'_', N{n}, u"))");
    if (g.disabled) ln(u"  DisableGadget(", R, u", 1)");
  }

  void item(const FormGadget& g, int index, const QString& text) {
    QString t = QuoteText(text);
    // Except in kind 80, | separates columns: a|b becomes "a" + Chr(10) + "b". This must follow
    // QuoteText, which would otherwise split the quotes added here again.
    if (g.kind != 80) t.replace("|", "\" + Chr(10) + \"");
    const int level = g.items[index].level;
    // The level is the argument after the image, so a 0 fills the image's place when a level is
    // written.
    line(u"  AddGadgetItem(" + gr(g) + u", -1, " + t + (level >= 1 ? u", 0, " + Num(level) : QString()) +
         u")");
  }

  void openProcedure() {
    std::vector<int> open;  // depths of the open containers
    for (const FormObjectEntry& e : objects_) {
      // An entry at the same depth as an open container or above it lies outside, so the
      // container's list is closed first. After a container at depth 1, an entry at depth 2 stays
      // inside, and the next at depth 1 writes one CloseGadgetList.
      while (!open.empty() && open.back() >= e.depth) {
        open.pop_back();
        line("  CloseGadgetList()");
      }
      if (e.gadget < 0) {
        windowLines();
        shortcuts();
        toolbar();
        statusbar();
        menu();
        continue;
      }
      const FormGadget& g = f_.gadgets[e.gadget];
      if (e.item >= 0) {
        item(g, e.item, e.text);
        continue;
      }
      gadget(g, e.gadget, e.depth);
      // Custom gadgets never count as open, so no CloseGadgetList is written for them.
      if (g.kind != kCustomKind && IsContainer(g)) open.push_back(e.depth);
    }
    for (size_t i = 0; i < open.size(); ++i) line("  CloseGadgetList()");
    line("EndProcedure");
    line();
  }

  // The bar heights as the running program measures them. resizeProcedure pairs them with
  // designDecorations, which gives the heights in the design as a number.
  QString decorations() const {
    QString d;
    if (!f_.menu.empty()) d += " - MenuHeight()";
    if (o_.skin == SkinWindows && !f_.toolbar.empty()) d += " - ToolBarHeight(0)";
    if (!f_.statusbar.empty()) d += " - StatusBarHeight(0)";
    return d;
  }
  int designDecorations() const {
    const int menu = f_.menu.empty() ? 0 : m_.MenuBarHeight;
    if (o_.skin == SkinWindows) return fv_.StatusHeight + fv_.ToolbarHeight + menu;
    if (o_.skin == SkinLinux) return fv_.StatusHeight + menu;
    return fv_.StatusHeight;
  }

  // Ends in a minus sign, so the caller must append the distance directly. heightWord works the
  // same way.
  QString widthWord(const Parent& p) const {
    if (!p.g) return "FormWindowWidth - ";
    if (p.g->kind == 80) return u"GetGadgetAttribute(" + gr(*p.g) + u",#QV_Panel_ItemWidth) - ";
    return u"GadgetWidth(" + gr(*p.g) + u") - ";
  }
  QString heightWord(const Parent& p) const {
    if (!p.g) return "FormWindowHeight - ";
    if (p.g->kind == 80) return u"GetGadgetAttribute(" + gr(*p.g) + u",#QV_Panel_ItemHeight) - ";
    return u"GadgetHeight(" + gr(*p.g) + u") - ";
  }

  void resizeProcedure() {
    line(u"Procedure ResizeGadgets" + W_ + u"()");
    line("  Protected FormWindowWidth, FormWindowHeight");
    line(u"  FormWindowWidth = WindowWidth(" + WR_ + u")");
    line(u"  FormWindowHeight = WindowHeight(" + WR_ + u")");
    for (const FormObjectEntry& e : objects_) {
      if (e.gadget < 0 || e.item >= 0) continue;
      const FormGadget& g = f_.gadgets[e.gadget];
      if (g.kind == kCustomKind || !resizes(g)) continue;
      const Parent p = parentOf(g);
      // Without a left lock the distance to the right edge is kept: in a window 400 wide, x1 = 300
      // gives FormWindowWidth - 100.
      const QString x = g.lockleft ? Num(ux(g.x1)) : widthWord(p) + Num(ux(p.innerW - g.x1));
      const QString y = g.locktop ? yText(g, e.depth) : heightWord(p) + Num(uy(p.innerH - g.y1));
      // Locked on both sides, the gadget keeps both margins: with width 400, x1 = 10 and x2 = 390
      // the text is FormWindowWidth - 20, which is 380 at the design size.
      const QString w = g.lockleft && g.lockright ? widthWord(p) + Num(ux(p.innerW + g.x1 - g.x2))
                                                  : Num(ux(int64_t(g.x2) - g.x1));
      QString h;
      if (g.locktop && g.lockbottom) {
        if (p.g) h = heightWord(p) + Num(uy(p.innerH + g.y1 - g.y2));
        else h = u"FormWindowHeight" + decorations() + u" - " + Num(uy(int64_t(f_.height) + g.y1 - g.y2 - designDecorations()));
      } else {
        h = Num(uy(int64_t(g.y2) - g.y1));
      }
      line(u"  ResizeGadget(" + gr(g) + u", " + x + u", " + y + u", " + w + u", " + h + u")");
    }
    line("EndProcedure");
    line();
  }

  void eventsProcedure() {
    line(u"Procedure " + W_ + u"_Events(event)");
    line("  Select event");
    if (hasResize_) {
      line("    Case #QV_Event_SizeWindow");
      line(u"      ResizeGadgets" + W_ + u"()");
    }
    line("    Case #QV_Event_CloseWindow");
    // #False ends the main loop, which repeats for as long as this procedure returns #True.
    line("      ProcedureReturn #False");
    line();
    line("    Case #QV_Event_Menu");
    line("      Select EventMenu()");
    for (const MenuEvent& e : events_) {
      // An id without a procedure still gets its Case, with nothing below it.
      ln(u"        Case ", e.id);
      if (!e.event.isEmpty()) ln(u"          ", e.event, u"(EventMenu())");
    }
    line("      EndSelect");
    line();
    line("    Case #QV_Event_Gadget");
    line("      Select EventGadget()");
    for (const FormGadget& g : f_.gadgets)
      if (!g.event.isEmpty()) {
        ln(u"        Case ", Ref{g});
        ln(u"          ", g.event, u"(EventType())          ");
      }
    line("      EndSelect");
    if (!f_.eventproc.isEmpty()) {
      line("    Default");
      line(u"      " + f_.eventproc + u"(event," + WR_ + u")");
    }
    line("  EndSelect");
    line("  ProcedureReturn #True");
    line("EndProcedure");
    line();
  }

  void mainLoop() {
    // One stub per procedure: a second one with the same name would not compile.
    QSet<QString> done;
    // The set is shared by all three groups, so a procedure used for both a menu entry and a
    // gadget gets its stub from the menu group, with the parameter Event.
    for (const QString& p : menuEventProcs())
      if (!done.contains(p)) {
        done.insert(p);
        line(u"Procedure " + p + u"(Event) : EndProcedure");
      }
    for (const QString& p : gadgetEventProcs())
      if (!done.contains(p)) {
        done.insert(p);
        line(u"Procedure " + p + u"(EventType) : EndProcedure");
      }
    if (!f_.eventproc.isEmpty() && !done.contains(f_.eventproc))
      line(u"Procedure " + f_.eventproc + u"(Event, Window) : EndProcedure");
    line(u"Open" + W_ + u"()");
    line();
    line("Repeat");
    line("  event = WaitWindowEvent()");
    line(u"Until " + W_ + u"_Events(event) = #False");
    line();
    // Has no line break after it, as the text may end here; dataSection begins with its own.
    out_ += "End";
  }

  void dataSection() {
    bool any = false;
    for (const FormImg* i : table_) any |= i->isInline;
    // Linked images are loaded by path at run time, so only inline ones need a data section.
    if (!any) return;
    out_ += "\n\n";
    line("DataSection");
    for (int s = 0; s < int(table_.size()); ++s)
      if (table_[s]->isInline) {
        const QString name = imageName(s), label = name.mid(name.startsWith('#') ? 1 : 0);
        line(u"  " + label + u": : IncludeBinary " + QuoteText(table_[s]->img));
      }
    out_ += "EndDataSection";
  }
};

}  // namespace

QString WriteFormCode(const FormRecord& form, const WriterOptions& options) { return Writer(form, options).run(); }

}  // namespace tw::form
