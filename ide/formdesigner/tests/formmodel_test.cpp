/*
 * Tests the form model: the table of gadget kinds and flags, the object list, splitter layout,
 * image clean-up, relative paths, form validation and the frame sizes of the skins. Most tests
 * build a small form with the fixture builders, call one model function and compare the result
 * with fixed values. Where several gadgets are linked, the tests keep ids and not references,
 * since adding a gadget may move the others. The last test reads two source files and checks that
 * they define the names the kinds table uses.
 */
#include "formfixtures.h"
#include "formmodel.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace tw::form::test {
namespace {

TEST(FormModel, FlagBitSearchesTheKindsInTableOrderThenTheFontStyles) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"#QV_Explorer_AutoSort", 2}, {"#QV_Font_Bold", 1},        {"#QV_Font_StrikeOut", 8},
      {"#QV_Button_Toggle", 16},    {"#QV_Frame_Container", 8}, {"#QV_Nothing", 0},
      {"#QV_Window_NoActivate", 8192}, {"#QV_StatusBar_Right", 8}};
  // A name that no kind and no font style has, such as #QV_Nothing, gives 0 and no error.
  for (auto [name, bit] : cases) EXPECT_EQ(FlagBit(name), bit) << name;
  // KindFlagBit looks only at the kind it is given, so a flag of the text kind gives 0 when asked
  // of the button.
  EXPECT_EQ(KindFlagBit(50, "#QV_Text_Center"), 0u);
  EXPECT_EQ(KindFlagBit(54, "#QV_Text_Center"), 1u);
}

TEST(FormModel, TheKindsTableGivesCallsPrefixesAndCounters) {
  int calls = 0;
  // Counts the entries with a non-empty call name. The pointer is read without a test, so an entry
  // without a call must hold an empty string and not null.
  for (const GadgetKind& k : GadgetKinds()) calls += *k.call != 0;
  EXPECT_EQ(calls, 33);  // the older frame spelling is read only, as the 34th
  EXPECT_EQ(FindKindByCall("Frame3DGadget")->id, 75);
  EXPECT_EQ(FindKindByCall("WebGadget")->id, 77);
  EXPECT_EQ(FindKindByCall("OpenWindow"), nullptr);
  const QStringList counters = CounterNames();
  // Must stop the test on failure because the lines below index into the list. Kinds 77 and 78
  // share one counter, so there are fewer counters than calls.
  ASSERT_EQ(counters.size(), 32);
  EXPECT_EQ(counters.first(), "Canvas");
  EXPECT_EQ(counters[1], "Button");
  EXPECT_EQ(counters[24], "Scrollbar");
  EXPECT_EQ(counters.last(), "WebView");
  EXPECT_EQ(FindKind(77)->counter, FindKind(78)->counter);
  for (const GadgetKind& k : GadgetKinds()) {
    // The set starts anew for each kind: two flags of one kind must not share a bit, or stored
    // flags could not be told apart, while different kinds may reuse the same bit.
    QSet<uint32_t> bits;
    for (const GadgetFlag& f : k.flags) {
      EXPECT_FALSE(bits.contains(f.bit)) << k.name << " " << f.name;
      bits.insert(f.bit);
    }
  }
}

// Pins the defaults that other tests and goldens build on, such as the 600 by 400 size. An empty
// form must also pass ValidateForm.
TEST(FormModel, ANewFormHoldsNothingButItsWindow) {
  const FormRecord f = NewForm();
  EXPECT_EQ(f.flags, 1u);
  EXPECT_EQ(f.color, -1);
  EXPECT_EQ(f.undoindex, 0);
  EXPECT_EQ(f.width, 600);
  EXPECT_EQ(f.height, 400);
  EXPECT_TRUE(f.gadgets.empty() && f.menu.empty() && f.toolbar.empty() && f.statusbar.empty() && f.images.empty());
  EXPECT_TRUE(ValidateForm(f).isEmpty());
}

TEST(FormModel, ObjectListPutsChildrenUnderTheirPageAndContainer) {
  DesignerState s;
  FormRecord f = NewForm();
  FormGadget& p = Add(f, s, 80, "Panel_0", 0, 0, 300, 300);
  p.items = {{"One"}, {"Two"}};
  // Copied before the next Add, which may move the gadgets and leave p dangling. The container's
  // id is kept for the same reason.
  const int panel = p.id;
  FormGadget& c = Add(f, s, 79, "Container_0", 0, 0, 100, 100);
  c.parent = panel;
  c.parentitem = 1;
  const int container = c.id;
  Add(f, s, 50, "Button_0", 0, 0, 10, 10).parent = container;
  FormGadget& first = Add(f, s, 54, "Text_0", 0, 0, 10, 10);
  first.parent = panel;
  first.parentitem = 0;
  Add(f, s, 83, "Splitter_0", 0, 0, 10, 10);
  QStringList got;
  for (const FormObjectEntry& e : RefreshFormObjectList(f)) got << QString("%1 %2").arg(e.depth).arg(e.text);
  // Pages get lines of their own, so a child on a page sits two levels below its panel. Text_0 was
  // added after Container_0 but comes first because its page, One, precedes Two. Button_0 has no
  // page and goes directly under its container.
  EXPECT_EQ(got.join(", ").toStdString(),
            "0 Window_0, 1 Panel_0, 2 One, 3 Text_0, 2 Two, 3 Container_0, 4 Button_0, 1 Splitter_0");
}

TEST(FormModel, NestedSplittersSettleInOneCall) {
  DesignerState s;
  FormRecord f = NewForm();
  // The inner splitter comes first in the list, so one pass would place it from its old rectangle.
  const int a = Add(f, s, 50, "Button_0", 0, 0, 1, 1).id;
  const int b = Add(f, s, 50, "Button_1", 0, 0, 1, 1).id;
  FormGadget& inner = Add(f, s, 83, "Splitter_0", 0, 0, 1, 1);
  inner.gadget1 = a;
  inner.gadget2 = b;
  inner.state = 20;
  const int innerId = inner.id;
  const int c = Add(f, s, 50, "Button_2", 0, 0, 1, 1).id;
  FormGadget& outer = Add(f, s, 83, "Splitter_1", 10, 10, 210, 110);
  outer.flags = 1;
  outer.state = 100;
  outer.gadget1 = innerId;
  outer.gadget2 = c;
  LayoutSplitterChildren(f, SkinWindows);
  // Looks gadgets up by id, because the references taken while building may no longer be valid.
  auto rect = [&](int id) {
    const FormGadget* g = f.gadgetById(id);
    return QString("%1 %2 %3 %4").arg(g->x1).arg(g->y1).arg(g->x2).arg(g->y2).toStdString();
  };
  // The outer splitter has flag 1 and divides left from right. It spans x 10 to 220, so state 100
  // ends the first child at 110, and the second begins 9 pixels later at 119.
  EXPECT_EQ(rect(innerId), "10 10 110 120");
  EXPECT_EQ(rect(c), "119 10 220 120");
  // The inner splitter has no flag and divides top from bottom inside its new rectangle: state 20
  // ends the first child at y 30, and the second runs from 39 to 120. These values come out only
  // if the outer splitter has settled first.
  EXPECT_EQ(rect(a), "10 10 110 30");
  EXPECT_EQ(rect(b), "10 39 110 120");
}

TEST(FormModel, UnusedImagesGoPerForm) {
  DesignerState s;
  s.Forms.push_back(NewForm("A"));
  s.Forms.push_back(NewForm("B"));
  // Both forms list the same two paths but each uses a different one, so a clean-up that looked
  // across forms would keep too much.
  for (FormRecord& f : s.Forms) {
    AddImage(f, "shared.png");
    AddImage(f, "own.png");
  }
  FormToolbar t;
  t.id = "#Toolbar_0";
  t.img = 1;
  s.Forms[0].toolbar.push_back(t);
  Add(s.Forms[1], s, 64, "Image_0", 0, 0, 1, 1).img = 2;
  RemoveUnusedFormImages(s);
  ASSERT_EQ(s.Forms[0].images.size(), 1u);
  EXPECT_EQ(s.Forms[0].images[0].img, "shared.png");
  ASSERT_EQ(s.Forms[1].images.size(), 1u);
  EXPECT_EQ(s.Forms[1].images[0].img, "own.png");
  // The gadget used image 2. With image 1 gone the remaining one moves up, so the stored number
  // must change to 1 along with it.
  EXPECT_EQ(s.Forms[1].gadgets[0].img, 1);
}

TEST(FormModel, RelativePathsAndModules) {
  const struct {
    const char* base;
    const char* path;
    const char* expected;
  } cases[] = {
      {"/p/forms/", "/p/img/a.png", "../img/a.png"},
      {"/p/forms/", "/p/forms/a.png", "a.png"},
      {"/p/forms/deep/", "/p/a.png", "../../a.png"},
      {"/p/forms/", "img/a.png", "img/a.png"},
      {"forms/", "/p/a.png", "/p/a.png"},
      {"/P/Forms/", "/p/forms/a.png", "a.png"},
      {"/p/forms/", "\\p\\img\\a.png", "\\p\\img\\a.png"},
  };
  // Each folder of the base below the common part becomes one step up: from /p/forms/deep/ to
  // /p/a.png that is two. The folders match without regard to case. A relative path, a relative
  // base or a path with other slashes leaves the path as it was.
  for (const auto& c : cases) EXPECT_EQ(MakeRelativePath(c.base, c.path).toStdString(), c.expected) << c.path;
  EXPECT_EQ(CommonDirectoryLength("c:\\a\\b", "C:\\A\\C"), 5);
  EXPECT_EQ(QualifyWithModule("x", ""), "x");
  EXPECT_EQ(QualifyWithModule("x", "M"), "M::x");
}

TEST(FormModel, GadgetIdsStayUniqueAcrossForms) {
  DesignerState s;
  FormRecord a = NewForm("A"), b = NewForm("B");
  Add(a, s, 50, "Button_0", 0, 0, 1, 1);
  Add(b, s, 50, "Button_0", 0, 0, 1, 1);
  EXPECT_NE(a.gadgets[0].id, b.gadgets[0].id);
  const FormRecord both[] = {a, b};
  // The form under test is itself in the list of all forms, so this also checks that a form isn't
  // reported as clashing with itself.
  EXPECT_TRUE(ValidateForm(both[1], both).isEmpty());
  b.gadgets[0].id = a.gadgets[0].id;
  // The first array holds copies made before the id was changed, so a new one is needed for the
  // clash to show.
  const FormRecord clash[] = {a, b};
  EXPECT_FALSE(ValidateForm(clash[1], clash).isEmpty());
}

TEST(FormModel, ValidateFormNamesEachBrokenInvariant) {
  // The cases capture this state by reference and share it, so each new gadget gets a fresh id and
  // no case breaks the rule on unique ids by accident.
  DesignerState s;
  // Each entry changes a valid form with one button, at index 0, in the way its name describes. A
  // new rule in ValidateForm can be covered by adding one entry here.
  const struct {
    const char* name;
    std::function<void(FormRecord&)> breakIt;
  } cases[] = {
      {"duplicate name", [&](FormRecord& f) { Add(f, s, 50, "Button_0", 0, 0, 1, 1); }},
      {"parent not a container", [&](FormRecord& f) { Add(f, s, 50, "Button_9", 0, 0, 1, 1).parent = f.gadgets[0].id; }},
      {"page without panel", [&](FormRecord& f) { f.gadgets[0].parentitem = 0; }},
      {"splitter without children", [&](FormRecord& f) { Add(f, s, 83, "Splitter_0", 0, 0, 1, 1); }},
      {"child before parent", [&](FormRecord& f) {
         // The copy is taken before the button gets its parent, so the container itself has none.
         // It is pushed after the button, which makes the order the thing that is wrong.
         FormGadget c = f.gadgets[0];
         c.id = s.takeGadgetId();
         c.name = "Container_0";
         c.kind = 79;
         f.gadgets[0].parent = c.id;
         f.gadgets.push_back(c);
       }},
      {"image missing", [&](FormRecord& f) { f.gadgets[0].img = 3; }},
      {"menu skips a level", [&](FormRecord& f) { f.menu = {MenuEntry(0, "T"), MenuEntry(2, "I", "#MenuItem_0")}; }},
      {"item before a title", [&](FormRecord& f) { f.menu = {MenuEntry(1, "I", "#MenuItem_0")}; }},
      {"events without the events procedure", [&](FormRecord& f) {
         f.generateevents = false;
         f.eventproc = "All";
       }},
      {"custom template with a fixed argument first", [&](FormRecord& f) {
         FormGadget& g = Add(f, s, kCustomKind, "Mine", 0, 0, 1, 1);
         g.customcreate = "Make(#QV_Any, %id%, %x%)";
       }},
      {"custom template with text around a placeholder", [&](FormRecord& f) {
         FormGadget& g = Add(f, s, kCustomKind, "Mine", 0, 0, 1, 1);
         g.customcreate = "Make(%id%, %x% + 1)";
       }},
      // Only spaces, tabs and CRs are cut when the line is read back; a no-break space stays.
      {"custom template with other white space beside a placeholder", [&](FormRecord& f) {
         FormGadget& g = Add(f, s, kCustomKind, "Mine", 0, 0, 1, 1);
         g.customcreate = QString("Make(%id%, \u00A0%x%)");
       }},
      {"custom template with other white space before its assignment", [&](FormRecord& f) {
         FormGadget& g = Add(f, s, kCustomKind, "Mine", 0, 0, 1, 1);
         g.customcreate = QString("%id%\u2003= Make(%x%)");
       }},
      {"custom template holding a word the reader looks for", [&](FormRecord& f) {
         FormGadget& g = Add(f, s, kCustomKind, "Mine", 0, 0, 1, 1);
         g.customcreate = "Make(%id%, %x%, Select EventGadget()";
       }},
      {"title with an id", [&](FormRecord& f) { f.menu = {MenuEntry(0, "T", "#MenuItem_0")}; }},
      {"submenu with an id", [&](FormRecord& f) {
         // The entry at level 1 is a submenu only because a level 2 entry follows it; without that
         // one its id would be allowed.
         f.menu = {MenuEntry(0, "T"), MenuEntry(1, "S", "#MenuItem_0"), MenuEntry(2, "I", "#MenuItem_1")};
       }},
      {"name no identifier", [&](FormRecord& f) { f.gadgets[0].name = "a b"; }},
      {"variable caption of two arguments", [&](FormRecord& f) {
         // A variable caption is an expression, so the comma would split it into two arguments of
         // the call it is written into.
         f.gadgets[0].caption = "a, b";
         f.gadgets[0].captionvariable = true;
       }},
      {"window flag with an open bracket", [&](FormRecord& f) { f.extraflags = {"Make(#Window_0"}; }},
      {"window flag of two names", [&](FormRecord& f) { f.extraflags = {"#A | #B"}; }},
      {"window flag that is a known one", [&](FormRecord& f) { f.extraflags = {"#QV_Window_SystemMenu"}; }},
      {"window flag twice", [&](FormRecord& f) { f.extraflags = {"#A", "#A"}; }},
      {"window parent with two marks", [&](FormRecord& f) { f.parent = "==height"; }},
      {"window parent with brackets", [&](FormRecord& f) { f.parent = "Find(#Main)"; }},
      {"window parent expression unclosed", [&](FormRecord& f) { f.parent = "=Find(#Main"; }},
      {"variable caption with an open bracket", [&](FormRecord& f) {
         f.gadgets[0].caption = "GadgetHeight(#Container_0";
         f.gadgets[0].captionvariable = true;
       }},
      {"window event procedure named like a creation call", [&](FormRecord& f) { f.eventproc = "SpinGadget"; }},
      {"window event procedure named like a gadget call", [&](FormRecord& f) { f.eventproc = "SetGadgetState"; }},
      {"window event procedure named like the window call", [&](FormRecord& f) { f.eventproc = "OpenWindow"; }},
      {"window event procedure no identifier", [&](FormRecord& f) { f.eventproc = "On Event"; }},
      {"scintilla callback with a closing bracket too many", [&](FormRecord& f) {
         Add(f, s, 74, "Scintilla_0", 0, 0, 1, 1).caption = "@Callback())";
       }},
      {"scintilla callback with an open quote", [&](FormRecord& f) {
         Add(f, s, 74, "Scintilla_0", 0, 0, 1, 1).caption = "Callback(\"";
       }},
      {"variable tooltip with an open quote", [&](FormRecord& f) {
         f.gadgets[0].tooltip = "x + \"y";
         f.gadgets[0].tooltipvariable = true;
       }},
  };
  for (const auto& c : cases) {
    FormRecord f = NewForm();
    Add(f, s, 50, "Button_0", 0, 0, 1, 1);
    // Shows that the form is valid before the change, so the failure expected below can come only
    // from breakIt.
    ASSERT_TRUE(ValidateForm(f).isEmpty());
    c.breakIt(f);
    EXPECT_FALSE(ValidateForm(f).isEmpty()) << c.name;
  }
}

// The checks build on one another: flags, bars and menu are changed on the same form, so moving a
// line changes what the later ones see.
TEST(FormModel, FrameValuesFollowTheBarsAndTheSkin) {
  FormRecord f = NewForm();
  EXPECT_EQ(FrameValuesFor(f, SkinWindows).TitleHeight, 29);
  f.flags = 0;
  EXPECT_EQ(FrameValuesFor(f, SkinWindows).TitleHeight, 8);
  EXPECT_EQ(FrameValuesFor(f, SkinLinux).TitleHeight, 0);
  f.flags = 32;  // a title bar without the system menu
  EXPECT_EQ(FrameValuesFor(f, SkinMac).TitleHeight, 22);
  f.hasstatusbar = true;
  // One toolbar entry is enough to give the toolbar its height, while the status bar and the menu
  // are switched on here through their own flags.
  f.toolbar.emplace_back().id = "#Toolbar_0";
  const FrameValues linux = FrameValuesFor(f, SkinLinux);
  EXPECT_EQ(linux.StatusHeight, 26);
  EXPECT_EQ(linux.ToolbarHeight, 38);
  EXPECT_EQ(linux.MenuHeight, 0);
  f.hasmenu = true;
  EXPECT_EQ(FrameValuesFor(f, SkinMac).MenuHeight, 23);
  EXPECT_EQ(FrameValuesFor(f, SkinWindows).ClientLeft, 8);
}

}  // namespace
}  // namespace tw::form::test

namespace tw::form::test {
namespace {

// A file that can't be opened gives an empty string. The test below asserts on that first, so a
// wrong path shows up as one clear failure and not as one for every name.
QString SourceFile(const char* path) {
  QFile f(QString(TW_SOURCE_DIR) + "/" + path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The GUI stand-in must know every name the writer can emit, or generated forms stop compiling.
TEST(FormModel, TheGuiStandInDefinesEveryNameOfTheKindsTable) {
  const QString resident = SourceFile("runtime/residents/gui.tw");
  const QString library = SourceFile("runtime/libraries/Gui.desc");
  ASSERT_FALSE(resident.isEmpty());
  ASSERT_FALSE(library.isEmpty());
  for (const GadgetKind& k : GadgetKinds()) {
    // The line break before the name and the equals sign after it make the match exact, so a
    // longer name that contains this one doesn't count. A definition on the very first line of the
    // file would not be found.
    for (const GadgetFlag& f : k.flags) EXPECT_TRUE(resident.contains(QString("\n%1 = ").arg(f.name))) << f.name;
    // Entries without a creation call have nothing to look up in the library.
    if (*k.call) {
      EXPECT_TRUE(library.contains(QString("\n%1, ").arg(k.call))) << k.call;
    }
  }
  for (const GadgetFlag& f : FontStyles()) EXPECT_TRUE(resident.contains(QString("\n%1 = ").arg(f.name))) << f.name;
}

}  // namespace
}  // namespace tw::form::test
