/*
 * Builds forms in code, fixed ones to compare with stored text files and random ones from a seeded
 * generator. Small builders append gadgets, images and menu entries to a FormRecord, and a
 * DesignerState passed alongside hands out the gadget ids. MakeCases pairs a file name, a builder
 * function and writer options for each golden, and the list is built once on first use. RandomForm
 * draws everything from one std::mt19937 and steers its draws so that the result obeys the form
 * rules. Gadgets and pictures refer to each other by number, so entries must exist before
 * something names them, and splitter children get their rectangles last.
 */
#include "formfixtures.h"

#include <QFile>

namespace tw::form::test {

FormRecord NewForm(const QString& name) {
  FormRecord f;
  f.name = name;
  return f;
}

// Returns a reference into form.gadgets, which the next Add may leave dangling when the vector
// grows. Set the fields through it first, and copy the id to a local if a later gadget needs it as
// parent.
FormGadget& Add(FormRecord& form, DesignerState& state, int kind, const QString& name, int x, int y, int w, int h) {
  FormGadget g;
  g.id = state.takeGadgetId();
  g.kind = kind;
  g.name = name;
  g.x1 = x;
  g.y1 = y;
  // Callers pass a size but the form stores edges: x 10 with width 200 gives x1 10 and x2 210.
  g.x2 = x + w;
  g.y2 = y + h;
  g.lockleft = g.locktop = true;
  form.gadgets.push_back(g);
  return form.gadgets.back();
}

// The result is the position counted from one, which is what the img and icon fields hold. The
// first image returns 1, leaving 0 free to mean no image.
int AddImage(FormRecord& form, const QString& path, bool isInline, bool qvany) {
  form.images.push_back({QString(), path, isInline, qvany});
  return int(form.images.size());
}

FormMenu MenuEntry(int level, const QString& item, const QString& id) {
  FormMenu m;
  m.level = level;
  m.item = item;
  m.id = id;
  return m;
}

namespace {

// Turns a list of levels into a menu, so a case can be stated as numbers alone. The counter n runs
// over titles, submenus and items alike, which keeps their texts apart.
FormRecord Menus(std::initializer_list<int> levels) {
  FormRecord f = NewForm();
  int n = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    const int level = levels.begin()[i];
    // An entry is a submenu when the next one lies deeper. In 0, 1, 2, 2, 1 the first level 1
    // opens a submenu, while the last one has nothing after it and is an item. Submenus get no id
    // because ValidateForm rejects one.
    const bool opens = i + 1 < levels.size() && levels.begin()[i + 1] > level;
    if (level == 0) f.menu.push_back(MenuEntry(0, QString("Title%1").arg(n++)));
    else if (opens) f.menu.push_back(MenuEntry(level, QString("Sub%1").arg(n++)));
    else f.menu.push_back(MenuEntry(level, QString("Item%1").arg(n), QString("#MenuItem_%1").arg(n++)));
  }
  return f;
}

// Every gadget kind once, with the bars, a menu, images, fonts and events.
FormRecord AllKinds(DesignerState& s) {
  // The order of the calls below fixes both the ids and the places of the gadgets, so inserting or
  // moving one shifts what follows it and changes both all-kinds goldens.
  FormRecord f = NewForm("Demo");
  f.caption = "All kinds";
  f.flags = 1 | 2 | 4 | 8;
  f.color = 0x102030;
  const int png = AddImage(f, "img/open.png");
  const int jpg = AddImage(f, "img/photo.jpg");
  f.menu.push_back(MenuEntry(0, "File"));
  FormMenu open = MenuEntry(1, "Open", "#MenuItem_Open");
  open.shortcut = "Ctrl+O";
  open.icon = png;
  open.event = "OnOpen";
  f.menu.push_back(open);
  FormMenu bar;
  bar.separator = true;
  bar.level = 1;
  f.menu.push_back(bar);
  FormMenu quit = MenuEntry(1, "Quit", "#MenuItem_Quit");
  quit.event = "OnQuit";
  f.menu.push_back(quit);
  FormToolbar tb;
  // The button carries the id of the Open menu entry and sets no event of its own, unlike the
  // toggle button further down.
  tb.id = "#MenuItem_Open";
  tb.img = png;
  tb.tooltip = "Open a file";
  f.toolbar.push_back(tb);
  FormToolbar sep;
  sep.separator = true;
  f.toolbar.push_back(sep);
  FormToolbar tg;
  tg.id = "#Toolbar_1";
  tg.img = jpg;
  tg.toggle = true;
  tg.event = "OnToggle";
  f.toolbar.push_back(tg);
  FormStatusbar s1;
  s1.width = 120;
  s1.text = "Ready";
  f.statusbar.push_back(s1);
  FormStatusbar s2;
  s2.progressbar = true;
  s2.flags = 4;
  f.statusbar.push_back(s2);
  int x = 10, y = 10;
  // Stacks gadgets in columns 200 wide and returns the new one for its special fields. The
  // reference follows the same rule as the one from Add: finish with it before the next call.
  auto next = [&](int kind, const QString& name, int h = 25) -> FormGadget& {
    // Starts a new column when the gadget would pass y 520. ExplorerList_0 is the first to do so:
    // y is 465 by then, 465 + 60 = 525, so it goes to x 220, y 10.
    if (y + h > 520) {
      x += 210;
      y = 10;
    }
    FormGadget& g = Add(f, s, kind, name, x, y, 200, h);
    y += h + 5;
    return g;
  };
  FormGadget& b = next(50, "Button_0");
  b.caption = "Press";
  b.flags = 4;
  b.event = "OnButton";
  b.tooltip = "Press me";
  next(51, "ButtonImage_0").img = png;
  next(73, "Calendar_0", 150);
  next(81, "Canvas_0", 50).flags = 1;
  FormGadget& cb = next(53, "Checkbox_0");
  cb.caption = "Check";
  cb.state = 1;
  next(60, "Combo_0").flags = 1;
  FormGadget& date = next(72, "Date_0");
  date.caption = "%yyyy-%mm-%dd";
  date.flags = 1;
  FormGadget& ed = next(68, "Editor_0", 60);
  // Add has already locked left and top, so with these two the editor is locked on all four sides.
  ed.lockright = true;
  ed.lockbottom = true;
  next(71, "ExplorerCombo_0").caption = "/";
  next(70, "ExplorerList_0", 60).caption = "/";
  next(69, "ExplorerTree_0", 60).caption = "/";
  FormGadget& fr = next(75, "Frame_0", 40);
  fr.caption = "Group";
  FormGadget& hl = next(67, "Hyperlink_0");
  hl.caption = "https://example.org";
  hl.flags = 1;
  next(64, "Image_0", 40).img = jpg;
  next(65, "IP_0");
  FormGadget& li = next(59, "ListIcon_0", 60);
  li.columns = {{"Name", 100}, {"Size", 60}};
  li.items = {{"a|1"}, {"b|2"}};
  next(58, "ListView_0", 40).items = {{"one"}, {"two"}};
  next(55, "OpenGL_0", 40);
  FormGadget& op = next(56, "Option_0");
  op.caption = "Choose";
  op.state = 1;
  FormGadget& pb = next(63, "ProgressBar_0");
  pb.max = 100;
  next(74, "Scintilla_0", 60).caption = "ScintillaCallback()";
  FormGadget& sb = next(66, "Scrollbar_0");
  sb.max = 50;
  FormGadget& sp = next(61, "Spin_0");
  sp.max = 10;
  sp.flags = 2;
  FormGadget& st = next(52, "String_0");
  st.caption = "text";
  st.frontcolor = 0x0000FF;
  st.backcolor = 0xFFFFFF;
  st.fontname = "DejaVu Sans";
  st.fontsize = 10;
  st.fontflags = 1;
  FormGadget& tx = next(54, "Text_0");
  tx.caption = "Label";
  tx.flags = 1;
  tx.fontname = "DejaVu Sans";
  tx.fontsize = 10;
  tx.fontflags = 1;
  FormGadget& tr = next(62, "TrackBar_0");
  tr.max = 20;
  FormGadget& tree = next(57, "Tree_0", 60);
  tree.items = {{"root", 0}, {"leaf", 1}};
  next(77, "WebView_0", 40).caption = "about:blank";
  next(78, "WebView_1", 40);
  FormGadget& ct = next(79, "Container_0", 60);
  // The id is copied because the Add for the inner button may move the gadgets and leave ct
  // dangling. The panel below does the same.
  const int ctId = ct.id;
  FormGadget& inner = Add(f, s, 50, "Button_1", 5, 5, 80, 25);
  inner.parent = ctId;
  inner.caption = "Inside";
  FormGadget& pn = next(80, "Panel_0", 90);
  pn.items = {{"First"}, {"Second"}};
  const int pnId = pn.id;
  FormGadget& onTab = Add(f, s, 54, "Text_1", 5, 5, 80, 20);
  onTab.parent = pnId;
  // Pages count from zero, so 1 puts the text on the page named Second.
  onTab.parentitem = 1;
  onTab.caption = "Tab two";
  FormGadget& sa = next(76, "ScrollArea_0", 60);
  sa.min = 400;
  sa.max = 300;
  FormGadget& a = next(54, "Text_2", 60);
  a.caption = "Left";
  FormGadget& c = next(54, "Text_3", 60);
  c.caption = "Right";
  FormGadget& spl = next(83, "Splitter_0", 60);
  spl.flags = 1;
  spl.state = 80;
  // Nothing was added since the splitter, so it is the last gadget, and the two before it are
  // Text_2 and Text_3. They are reached by index because the references a and c may have dangled
  // when the splitter was added.
  spl.gadget1 = f.gadgets[f.gadgets.size() - 3].id;
  spl.gadget2 = f.gadgets[f.gadgets.size() - 2].id;
  // The link is kept on both sides: the splitter names its two children and each child names its
  // splitter.
  f.gadgets[f.gadgets.size() - 3].splitter = spl.id;
  f.gadgets[f.gadgets.size() - 2].splitter = spl.id;
  // x is the left edge of the last column; 200 for the gadgets and 10 for the margin give the
  // width. The columns end at x 640, so the form is 850 wide.
  f.width = x + 210;
  f.height = 520 + 10 + 69;  // the gadgets and the menu, toolbar and status bar
  // Has to run after the splitter's state, flags and links are set. It replaces the places that
  // the two texts got from their column with the two halves of the splitter.
  LayoutSplitterChildren(f, SkinWindows);
  return f;
}

// Each case holds a function and not a finished form, so the caller supplies the DesignerState and
// decides where the ids come from. Empty braces at the end mean default writer options. Changing a
// builder here changes what its golden file must contain.
std::vector<GoldenCase> MakeCases() {
  std::vector<GoldenCase> c;
  c.push_back({"empty.twf", [](DesignerState&) { return NewForm(); }, {}});
  c.push_back({"ignore.twf", [](DesignerState&) {
                 FormRecord f = NewForm();
                 f.x = f.y = kIgnore;
                 return f;
               }, {}});
  c.push_back({"anywindow.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 f.qvany = true;
                 f.caption = "Any";
                 Add(f, s, 50, "Button_0", 10, 10, 100, 25).qvany = true;
                 return f;
               }, {}});
  // Here the window and the button have a constant while qvany stays unset. RandomForm keeps to
  // the same split and draws a constant only when qvany is off.
  c.push_back({"constant.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 f.constant = 3;
                 Add(f, s, 50, "Button_0", 10, 10, 100, 25).constant = 5;
                 return f;
               }, {}});
  c.push_back({"checkbox.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 Add(f, s, 53, "Checkbox_0", 10, 10, 100, 25).state = 1;
                 Add(f, s, 53, "Checkbox_1", 10, 40, 100, 25).state = 0;
                 return f;
               }, {}});
  // One list leaves its columns at the default and the other names three, so both paths show up in
  // one file.
  c.push_back({"listicon.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 Add(f, s, 59, "ListIcon_0", 10, 10, 200, 100);
                 Add(f, s, 59, "ListIcon_1", 10, 120, 200, 100).columns = {{"A", 50}, {"B", 60}, {"C", 70}};
                 return f;
               }, {}});
  c.push_back({"date.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 Add(f, s, 72, "Date_0", 10, 10, 100, 25);
                 FormGadget& d = Add(f, s, 72, "Date_1", 10, 40, 100, 25);
                 d.caption = "%dd.%mm";
                 d.flags = 2;
                 return f;
               }, {}});
  // The same text with a bar is used as a list row and as a panel page, so the golden shows the
  // treatment of each side by side.
  c.push_back({"items.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 Add(f, s, 59, "ListIcon_0", 10, 10, 200, 100).items = {{"a|b"}};
                 Add(f, s, 80, "Panel_0", 10, 120, 200, 100).items = {{"a|b"}};
                 return f;
               }, {}});
  c.push_back({"decoders.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 // AddImage appends to images and leaves gadgets alone, so the reference from Add
                 // stays valid in this one statement. The two images get numbers 1 and 2, and
                 // their extensions differ in case and spelling.
                 Add(f, s, 64, "Image_0", 10, 10, 50, 50).img = AddImage(f, "pics/A.PNG");
                 Add(f, s, 64, "Image_1", 70, 10, 50, 50).img = AddImage(f, "pics/b.jpeg");
                 return f;
               }, {}});
  c.push_back({"fonts.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 for (int i = 0; i < 3; ++i) {
                   // Text_0 and Text_1 ask for the same font, Arial 10, while Text_2 asks for size
                   // 12. Text_3 below goes back to Arial 10 but adds style bits 1 + 2 + 8 = 11, so
                   // equal name and size alone don't make two fonts the same.
                   FormGadget& g = Add(f, s, 54, QString("Text_%1").arg(i), 10, 10 + 30 * i, 100, 25);
                   g.fontname = "Arial";
                   g.fontsize = i == 2 ? 12 : 10;
                 }
                 FormGadget& b = Add(f, s, 54, "Text_3", 10, 100, 100, 25);
                 b.fontname = "Arial";
                 b.fontsize = 10;
                 b.fontflags = 1 | 2 | 8;
                 return f;
               }, {}});
  c.push_back({"locks.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 // This gadget is locked left, top and right. The button below gives up the left
                 // and top locks that Add set and keeps only right and bottom.
                 Add(f, s, 52, "String_0", 10, 10, 500, 25).lockright = true;
                 FormGadget& r = Add(f, s, 50, "Button_0", 500, 360, 80, 25);
                 r.lockleft = r.locktop = false;
                 r.lockright = r.lockbottom = true;
                 return f;
               }, {}});
  c.push_back({"images.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 Add(f, s, 64, "Image_0", 10, 10, 50, 50).img = AddImage(f, "logo.png", true);
                 Add(f, s, 51, "ButtonImage_0", 70, 10, 50, 50).img = AddImage(f, "../img/b.png", false, true);
                 // No gadget, menu entry or toolbar button takes the number of this third image,
                 // so the case also covers a listed image without a user.
                 AddImage(f, "unused.png");
                 return f;
               }, {}});
  // Two buttons name the same event procedure. The builder is a local so that two cases can write
  // the same form, one with default options and one standalone, and their goldens differ by that
  // option alone.
  auto shared = [](DesignerState& s) {
    FormRecord f = NewForm();
    Add(f, s, 50, "Button_0", 10, 10, 80, 25).event = "OnPress";
    Add(f, s, 50, "Button_1", 10, 40, 80, 25).event = "OnPress";
    return f;
  };
  c.push_back({"sharedevent.twf", shared, {}});
  WriterOptions standalone;
  standalone.standalone = true;
  c.push_back({"sharedevent-standalone.twf", shared, standalone});
  c.push_back({"panel.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 FormGadget& p = Add(f, s, 80, "Panel_0", 10, 10, 300, 200);
                 p.items = {{"One"}, {"Two"}};
                 const int id = p.id;
                 // Both buttons sit at 5, 5 and are told apart by parentitem, page 0 against page
                 // 1. Button_2 sets no parent and stays on the window, below the panel that ends
                 // at y 210.
                 FormGadget& a = Add(f, s, 50, "Button_0", 5, 5, 80, 25);
                 a.parent = id;
                 a.parentitem = 0;
                 FormGadget& b = Add(f, s, 50, "Button_1", 5, 5, 80, 25);
                 b.parent = id;
                 b.parentitem = 1;
                 b.lockright = b.lockbottom = true;
                 Add(f, s, 50, "Button_2", 10, 220, 80, 25);
                 return f;
               }, {}});
  c.push_back({"depth2.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 FormToolbar t;
                 t.id = "#Toolbar_0";
                 f.toolbar.push_back(t);
                 // Only the id is taken from the reference, so the next Add can't invalidate
                 // anything that is still in use.
                 const int id = Add(f, s, 79, "Container_0", 10, 10, 300, 200).id;
                 FormGadget& a = Add(f, s, 50, "Button_0", 5, 5, 80, 25);
                 a.parent = id;
                 a.lockbottom = true;
                 return f;
               }, {}});
  // The three level lists differ in how submenus close: a steps back from 2 to 1, b goes from 2
  // straight to a new title, and c drops from 3 to 1, leaving two submenus at once.
  c.push_back({"menu-a.twf", [](DesignerState&) { return Menus({0, 1, 2, 2, 1}); }, {}});
  c.push_back({"menu-b.twf", [](DesignerState&) { return Menus({0, 1, 2, 0}); }, {}});
  c.push_back({"menu-c.twf", [](DesignerState&) { return Menus({0, 1, 2, 3, 1}); }, {}});
  WriterOptions scaled;
  scaled.scaleX = scaled.scaleY = 1.25;
  c.push_back({"scaled.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 // Stored at x 125 with 50 pixels left below it in a window 475 high.
                 Add(f, s, 50, "Button_0", 125, 0, 100, 425).lockbottom = true;
                 f.height = 475;
                 return f;
               }, scaled});
  c.push_back({"quotes.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 f.caption = "Say \"hi\"";
                 FormGadget& g = Add(f, s, 54, "Text_0", 10, 10, 200, 50);
                 g.caption = "two\nlines";
                 g.tooltip = "a \"tip\"";
                 Add(f, s, 64, "Image_0", 10, 70, 50, 50).img = AddImage(f, "odd\"name.png");
                 FormGadget& v = Add(f, s, 50, "Button_0", 10, 130, 80, 25);
                 v.caption = "Caption$";
                 // Marks the caption as an expression and not as literal text, in contrast to the
                 // quoted and two-line strings above.
                 v.captionvariable = true;
                 return f;
               }, {}});
  c.push_back({"custom.twf", [](DesignerState& s) {
                 FormRecord f = NewForm();
                 FormGadget& g = Add(f, s, kCustomKind, "Custom_0", 10, 20, 150, 30);
                 g.caption = "Hello";
                 // The setup code spans two lines. In the creation template below, each
                 // placeholder is a whole argument, since ValidateForm rejects extra text around
                 // one.
                 g.custominit = "XIncludeFile \"mygadget.tw\"\nMyGadgetInit()";
                 g.customcreate = "MyGadget(%id%, %x%, %y%, %w%, %h%, %txt%)";
                 return f;
               }, {}});
  c.push_back({"all-kinds.twf", AllKinds, {}});
  c.push_back({"all-kinds-standalone.twf", AllKinds, standalone});
  return c;
}

}  // namespace

const std::vector<GoldenCase>& GoldenCases() {
  // Built on the first call and then kept for the whole run, so the returned reference stays valid
  // and later calls don't build the list again.
  static const std::vector<GoldenCase> cases = MakeCases();
  return cases;
}

QString GoldenPath(const QString& file) { return QString(TW_FORMS_DIR) + "/" + file; }

// Returns an empty string when the file can't be opened, which a caller can't tell from an empty
// golden. The file is opened without text mode, so its line ends arrive as stored.
QString ReadGolden(const QString& file) {
  QFile f(GoldenPath(file));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

}  // namespace tw::form::test

namespace tw::form::test {

namespace {

// Gives up to 8 characters, possibly none. Of the 31 values of r, four stand for a quote, a line
// feed, a carriage return and a tab; the rest pick from plain. Without lineBreaks, 1 and 2 also
// fall through to plain, so the text stays on one line.
QString RandomText(std::mt19937& rng, bool lineBreaks = true) {
  static const QString plain = QString::fromUtf8("abcXYZ 019_|=,();$é€");
  const int n = std::uniform_int_distribution<int>(0, 8)(rng);
  QString s;
  for (int i = 0; i < n; ++i) {
    const int r = std::uniform_int_distribution<int>(0, 30)(rng);
    if (r == 0) s += '"';
    else if (r == 1 && lineBreaks) s += '\n';
    else if (r == 2 && lineBreaks) s += '\r';
    else if (r == 3) s += '\t';
    else s += plain[std::uniform_int_distribution<int>(0, int(plain.size()) - 1)(rng)];
  }
  return s;
}

}  // namespace

// All choices come from rng, so adding, removing or reordering a draw changes every form that a
// given seed produces from that point on.
FormRecord RandomForm(std::mt19937& rng, DesignerState& state) {
  // Draws 0 to 99, so chance(30) is true for 0 to 29.
  auto chance = [&](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
  auto between = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  // Takes each flag that the kinds table lists for this kind with a chance of one in four. A kind
  // without an entry gets no bits.
  auto bitsOf = [&](int kind) {
    uint32_t bits = 0;
    if (const GadgetKind* k = FindKind(kind))
      for (const GadgetFlag& f : k->flags)
        if (chance(25)) bits |= f.bit;
    return bits;
  };
  FormRecord f = NewForm(QString("Win%1").arg(between(0, 99)));
  f.x = chance(10) ? kIgnore : between(0, 500);
  f.y = chance(10) ? kIgnore : between(0, 500);
  f.width = between(100, 900);
  f.height = between(100, 700);
  f.qvany = chance(20);
  if (!f.qvany && chance(20)) f.constant = between(1, 50);
  f.captionvariable = chance(15);
  // A variable caption must be a single well-formed expression, and random text could hold a comma
  // or an open quote that ValidateForm rejects. Hence the fixed name; the tooltips and gadget
  // captions below do the same.
  f.caption = f.captionvariable ? QString("Title$") : RandomText(rng);
  f.flags = bitsOf(kWindowKind);
  if (chance(15)) f.extraflags << "#MyWindowFlag";
  // A parent is either a plain name or, after an equals sign, an expression. Brackets are accepted
  // only in the second form.
  if (chance(15)) f.parent = chance(50) ? QString("#Main") : QString("=ParentWindow()");
  if (chance(30)) f.color = between(0, 0xFFFFFF);
  f.generateevents = chance(80);
  f.disabled = chance(10);
  f.hidden = chance(10);
  // With events off, event() returns empty strings and eventproc stays unset, because ValidateForm
  // rejects a window event procedure on a form that generates no events.
  const bool events = f.generateevents;
  auto event = [&]() { return events && chance(40) ? QString("Ev%1").arg(between(0, 3)) : QString(); };
  if (events && chance(20)) f.eventproc = "WindowEvents";

  const int images = between(0, 4);
  for (int i = 0; i < images; ++i)
    AddImage(f, QString("img/p%1%2.%3").arg(i).arg(chance(10) ? "\"q" : "").arg(chance(50) ? "png" : "jpg"),
             chance(20), chance(20));
  // Image numbers run from 1 to images, and 0 means none. Testing images first also keeps
  // between(1, 0) from being called, since the distribution needs its lower bound not to exceed
  // the upper.
  auto image = [&]() { return images && chance(60) ? between(1, images) : 0; };

  // The menu as the reader's levels allow: a title first, then at most one level deeper.
  int current = 0, menuIds = 0;
  // current is the deepest level the next entry may take. It is 0 only before the first entry,
  // which therefore becomes a title.
  const int entries = between(0, 12);
  for (int i = 0; i < entries; ++i) {
    FormMenu m;
    const int r = between(0, 9);
    if (current == 0 || r == 0) {
      m.level = 0;
      m.item = RandomText(rng);
      current = 1;
    } else if (r == 1) {
      m.separator = true;
      m.level = between(1, current);
      current = m.level;
    } else if (r == 2 && current < 4 && i + 1 < entries) {
      m.level = between(1, current);
      m.item = RandomText(rng);
      f.menu.push_back(m);
      FormMenu child;
      child.level = m.level + 1;
      child.id = QString("#MenuItem_%1").arg(menuIds++);
      child.item = RandomText(rng);
      child.event = event();
      current = child.level;
      f.menu.push_back(child);
      // The child counts as an entry too, and continue skips the push at the end of the loop
      // because both are already in the menu.
      ++i;
      continue;
    } else {
      m.level = between(1, current);
      m.id = QString("#MenuItem_%1").arg(menuIds++);
      m.item = RandomText(rng);
      if (chance(30)) m.shortcut = chance(50) ? QString("Ctrl+S") : QString("F%1").arg(between(1, 12));
      m.icon = image();
      m.event = event();
      // The next entry can't be deeper than this one. Otherwise this item, which has an id, would
      // turn into a submenu, and ValidateForm allows no id there.
      current = m.level;
    }
    f.menu.push_back(m);
  }
  const int buttons = between(0, 4);
  for (int i = 0; i < buttons; ++i) {
    FormToolbar t;
    if (chance(25)) {
      t.separator = true;
    } else {
      t.id = QString("#Toolbar_%1").arg(i);
      t.img = image();
      if (chance(50)) t.tooltip = RandomText(rng);
      t.toggle = chance(30);
      t.event = event();
    }
    f.toolbar.push_back(t);
  }
  const int fields = between(0, 3);
  for (int i = 0; i < fields; ++i) {
    FormStatusbar s;
    s.width = chance(30) ? -1 : between(20, 200);
    const int what = between(0, 3);
    // The leading t keeps the text from being empty, so a text field always has content.
    if (what == 0) s.text = "t" + RandomText(rng);
    if (what == 1 && images) s.img = between(1, images);
    if (what == 2) s.progressbar = true;
    // Flags are drawn only for a field that holds something. An image field in a form without
    // images stays bare and gets none.
    if (what <= 2 && (what != 1 || images)) s.flags = bitsOf(kStatusBarKind);
    f.statusbar.push_back(s);
  }

  static const int kinds[] = {50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67,
                              68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 83, kCustomKind};
  const int count = between(0, 25);
  int n = 0;
  std::vector<std::pair<int, int>> containers;  // id, page count (-1 without pages)
  // Leaves 40 percent of the gadgets on the window and puts the others into a container that is
  // already in the form, so a parent comes before its child. A container with 3 pages gives
  // parentitem 0 to 2, one without pages gives -1.
  auto place = [&](FormGadget& g) {
    if (containers.empty() || chance(40)) return;
    const auto [id, pages] = containers[between(0, int(containers.size()) - 1)];
    g.parent = id;
    g.parentitem = pages > 0 ? between(0, pages - 1) : -1;
  };
  auto fill = [&](FormGadget& g) {
    const GadgetKind* k = FindKind(g.kind);
    g.lockleft = g.locktop = true;
    // A custom gadget gets only its templates, qvany, caption and the default left and top locks.
    // The other fields are left alone, as the result should hold only what a form file keeps.
    if (g.kind != kCustomKind) {
      // For each direction 0 locks the near side, 1 the far side and 2 both, so at least one side
      // is locked. With h at 1, lockleft is false and lockright true.
      const int h = between(0, 2), v = between(0, 2);
      g.lockleft = h != 1;
      g.lockright = h != 0;
      g.locktop = v != 1;
      g.lockbottom = v != 0;
      g.qvany = chance(20);
      if (!g.qvany && chance(10)) g.constant = between(1, 99);
      g.flags = bitsOf(g.kind);
      g.hidden = chance(10);
      g.disabled = chance(10);
      g.tooltipvariable = chance(10);
      g.tooltip = g.tooltipvariable ? QString("Tip$") : chance(30) ? RandomText(rng) : QString();
      if (chance(20)) g.frontcolor = between(0, 0xFFFFFF);
      if (chance(20)) g.backcolor = between(0, 0xFFFFFF);
      if (chance(20)) {
        g.fontname = chance(50) ? QString("Sans") : QString("Mono \"X\"");
        g.fontsize = between(8, 14);
        g.fontflags = between(0, 15);
      }
      g.event = event();
    } else {
      g.qvany = chance(20);
      g.customcreate = g.qvany ? "%id% = MakeMine(%x%, %y%, %w%, %h%, %txt%)"
                               : "MakeMine(%id%, %x%, %y%, %w%, %h%, %txt%)";
      if (chance(50)) g.custominit = chance(50) ? QString("InitMine()") : QString("InitMine()\n  Global mine = 1");
    }
    // A kind missing from the table is handled as text, so it still gets a caption.
    switch (k ? k->args : KindArgs::Text) {
      case KindArgs::Text:
      case KindArgs::TextOnly:
      case KindArgs::Hyperlink:
      case KindArgs::Date:
        g.captionvariable = chance(15);
        g.caption = g.captionvariable ? QString("Caption$") : RandomText(rng);
        break;
      case KindArgs::Image: g.img = image(); break;
      case KindArgs::MinMax:
      case KindArgs::ScrollBar:
      case KindArgs::ScrollArea:
        g.min = between(-10, 10);
        g.max = between(0, 1000);
        break;
      case KindArgs::Scintilla:
        if (chance(50)) g.caption = QString("Callback%1()").arg(between(0, 2));
        break;
      case KindArgs::ListIcon:
        // The count is drawn once, when the loop starts, so there are one to three columns.
        for (int c = between(1, 3); c > 0; --c) g.columns.push_back({RandomText(rng, false), between(10, 200)});
        break;
      default: break;
    }
    if (g.kind == 53 || g.kind == 56) g.state = between(0, 1);
    // The second value of an item is drawn only for kind 57, the tree, where it is 0 to 2; the
    // other lists keep 0.
    if (g.kind == 57 || g.kind == 58 || g.kind == 59 || g.kind == 60)
      for (int c = between(0, 3); c > 0; --c) g.items.push_back({RandomText(rng, false), g.kind == 57 ? between(0, 2) : 0});
    if (g.kind == 80)
      for (int c = between(0, 3); c > 0; --c) g.items.push_back({RandomText(rng), 0});
  };
  for (int i = 0; i < count; ++i) {
    const int kind = kinds[between(0, int(std::size(kinds)) - 1)];
    const int x = between(0, 400), y = between(0, 400), w = between(1, 200), h = between(1, 200);
    if (kind == 83) {
      FormGadget a;
      a.kind = 54;
      a.id = state.takeGadgetId();
      a.name = QString("Left_%1").arg(n++);
      fill(a);
      place(a);
      // The copy carries over the fields and the parent and page of the first child. Only id and
      // name must be new, and the splitter takes the same parent and page further down.
      FormGadget b = a;
      b.id = state.takeGadgetId();
      b.name = QString("Right_%1").arg(n++);
      FormGadget s;
      s.kind = 83;
      s.id = state.takeGadgetId();
      s.name = QString("Splitter_%1").arg(n++);
      fill(s);
      s.parent = a.parent;
      s.parentitem = a.parentitem;
      s.x1 = x, s.y1 = y, s.x2 = x + w, s.y2 = y + h;
      s.state = between(0, 50);
      s.gadget1 = a.id;
      s.gadget2 = b.id;
      // Set before the pushes, because push_back stores copies and a later change to the locals
      // would not reach the form.
      a.splitter = b.splitter = s.id;
      f.gadgets.push_back(a);
      f.gadgets.push_back(b);
      f.gadgets.push_back(s);
      continue;
    }
    FormGadget g;
    g.kind = kind;
    g.id = state.takeGadgetId();
    // n is shared by all gadgets and never repeats, so names can't clash: a splitter may use
    // Left_0, Right_1 and Splitter_2, and the next gadget then ends in 3. FindKind is used
    // unchecked, so each number in kinds except kCustomKind must have a table entry.
    g.name = QString("%1_%2").arg(kind == kCustomKind ? "Mine" : FindKind(kind)->prefix).arg(n++);
    g.x1 = x, g.y1 = y, g.x2 = x + w, g.y2 = y + h;
    fill(g);
    place(g);
    f.gadgets.push_back(g);
    // The gadget is offered as a parent only after it was placed and stored, so it can't become
    // its own parent. A panel without pages is left out because a child would have no page to go
    // to.
    if (IsContainer(f.gadgets.back()) && (kind != 80 || !g.items.empty()))
      containers.push_back({g.id, kind == 80 ? int(g.items.size()) : -1});
  }
  // The splitter children were stored without rectangles of their own and get them here, once all
  // gadgets are in the list.
  LayoutSplitterChildren(f, SkinWindows);
  return f;
}

}  // namespace tw::form::test
