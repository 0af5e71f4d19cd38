#include "formdump.h"
#include "formfixtures.h"
#include "formreader.h"
#include "formwriter.h"

#include <QDir>
#include <gtest/gtest.h>

namespace tw::form::test {
namespace {

// The lines of two dumps that differ, so a failure shows only what was lost.
std::string Differences(const QString& got, const QString& want) {
  const QStringList a = got.split('\n'), b = want.split('\n');
  std::string out;
  for (int i = 0, shown = 0; i < std::max(a.size(), b.size()) && shown < 12; ++i)
    if (a.value(i) != b.value(i)) {
      out += "got  " + a.value(i).toStdString() + "\nwant " + b.value(i).toStdString() + "\n";
      ++shown;
    }
  return out;
}

// A file holds the gadgets in tree order, so that is the order they come back in.
void ToTreeOrder(FormRecord& f) {
  std::vector<FormGadget> ordered;
  for (const FormObjectEntry& e : RefreshFormObjectList(f))
    if (e.gadget >= 0 && e.item < 0) ordered.push_back(f.gadgets[e.gadget]);
  f.gadgets = std::move(ordered);
}

ReaderOptions ReaderFor(const WriterOptions& w) {
  ReaderOptions r;
  r.dpiX = int(96 * w.scaleX + 0.5);
  r.dpiY = int(96 * w.scaleY + 0.5);
  return r;
}

// Every golden reads into a form that writes the golden again, with nothing dropped.
TEST(RoundTrip, EveryGoldenComesBackWhole) {
  for (const GoldenCase& c : GoldenCases()) {
    const QString text = ReadGolden(c.file);
    ASSERT_FALSE(text.isEmpty()) << c.file;
    DesignerState s;
    const ReadResult r = ReadFormCode(text, s, ReaderFor(c.options));
    EXPECT_EQ(r.dropped, 0) << c.file;
    EXPECT_TRUE(ValidateForm(r.form).isEmpty()) << c.file << ": " << ValidateForm(r.form).join("; ").toStdString();
    EXPECT_EQ(WriteFormCode(r.form, c.options).toStdString(), text.toStdString()) << c.file;
  }
}

// The words the line rules look for anywhere in a line stay a text's own inside its quotes, in
// a caption, a tooltip and an item; the file writes again the same.
TEST(RoundTrip, WordsOfTheLineRulesInsideTextsStayTexts) {
  for (const char* word : {"DataSection", "EndDataSection", "Procedure Open", "XIncludeFile", "Select EventGadget()",
                           "Select EventMenu()", "Custom gadget creation", "Custom gadget initialisation"}) {
    DesignerState s;
    FormRecord f = NewForm();
    FormGadget& b = Add(f, s, 50, "Button_0", 10, 10, 80, 25);
    b.caption = word;
    b.tooltip = word;
    Add(f, s, 61, "ListView_0", 10, 40, 80, 80).items = {{word}};
    Add(f, s, 50, "Button_1", 10, 130, 80, 25);
    ASSERT_TRUE(ValidateForm(f).isEmpty()) << word;
    const QString once = WriteFormCode(f);
    const ReadResult r = ReadFormCode(once, s);
    EXPECT_EQ(r.dropped, 0) << word;
    std::copy(std::begin(r.form.counters), std::end(r.form.counters), std::begin(f.counters));
    EXPECT_EQ(Differences(DumpForm(r.form), DumpForm(f)), "") << word;
    EXPECT_EQ(WriteFormCode(r.form).toStdString(), once.toStdString()) << word;
  }
}

// References name the first written image of their path: a second image of that path is not
// written, so no image is written that nothing names and the next write is the same.
TEST(RoundTrip, ImagesOfOnePathAreWrittenOnce) {
  for (bool firstInline : {false, true}) {
    DesignerState s;
    FormRecord f = NewForm();
    AddImage(f, "../img/b.png", firstInline);
    const int second = AddImage(f, "../img/b.png", false, true);
    Add(f, s, 51, "ButtonImage_0", 10, 10, 50, 50).img = second;
    const QString once = WriteFormCode(f);
    EXPECT_EQ(once.count("b.png"), 1) << once.toStdString();
    const ReadResult r = ReadFormCode(once, s);
    EXPECT_EQ(WriteFormCode(r.form).toStdString(), once.toStdString());
  }
}

TEST(RoundTrip, ASavedFileGivesItsBytesBack) {
  const QString text = ReadGolden("all-kinds.twf");
  for (bool mark : {false, true})
    for (bool crlf : {false, true}) {
      const QByteArray bytes = FormFileBytes(text, mark, crlf);
      DesignerState s;
      const ReadResult r = ReadFormBytes(bytes, s);
      EXPECT_EQ(r.byteOrderMark, mark);
      EXPECT_EQ(r.crlf, crlf);
      EXPECT_EQ(FormFileBytes(WriteFormCode(r.form), r.byteOrderMark, r.crlf), bytes) << mark << crlf;
    }
}

// Seeded random forms: reading what was written gives every field a file keeps.
TEST(RoundTrip, SeededFormsKeepTheirPersistentFields) {
  for (unsigned seed = 1; seed <= 1000; ++seed) {
    std::mt19937 rng(seed);
    DesignerState s;
    FormRecord f = RandomForm(rng, s);
    ASSERT_TRUE(ValidateForm(f).isEmpty()) << seed << ": " << ValidateForm(f).join("; ").toStdString();
    WriterOptions o;
    o.standalone = seed % 3 == 0;
    const QString text = WriteFormCode(f, o);
    ReadResult r = ReadFormCode(text, s);
    ASSERT_EQ(r.dropped, 0) << seed << "\n" << text.toStdString();
    RemoveUnusedFormImages(f);
    f.generateevents |= o.standalone;
    ToTreeOrder(f);  // standalone output always has the events procedure
    std::copy(std::begin(r.form.counters), std::end(r.form.counters), std::begin(f.counters));
    const std::string diff = Differences(DumpForm(r.form), DumpForm(f));
    ASSERT_EQ(diff, "") << seed << "\n" << text.toStdString();
  }
}

TEST(RoundTrip, ScaledWritingAndDpiReadingMeetWithinOnePixel) {
  WriterOptions w;
  w.scaleX = w.scaleY = 1.25;
  ReaderOptions r;
  r.dpiX = r.dpiY = 120;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    DesignerState s;
    FormRecord f = RandomForm(rng, s);
    ToTreeOrder(f);
    const QString first = WriteFormCode(f, w);
    const FormRecord back = ReadFormCode(first, s, r).form;
    ASSERT_EQ(back.gadgets.size(), f.gadgets.size());
    for (size_t i = 0; i < f.gadgets.size(); ++i) {
      const FormGadget &a = f.gadgets[i], &b = back.gadgets[i];
      if (a.splitter) continue;  // placed by its splitter, whose bar is not scaled
      EXPECT_NEAR(b.x1, a.x1, 1) << seed;
      EXPECT_NEAR(b.y1, a.y1, 1) << seed;
      EXPECT_NEAR(b.x2 - b.x1, a.x2 - a.x1, 1) << seed;
      EXPECT_NEAR(b.y2 - b.y1, a.y2 - a.y1, 1) << seed;
    }
    const QString second = WriteFormCode(back, w);
    EXPECT_EQ(WriteFormCode(ReadFormCode(second, s, r).form, w).toStdString(), second.toStdString()) << seed;
  }
}

}  // namespace
}  // namespace tw::form::test
