// The image manager over a form read from a file, offscreen, driven by clicks and keys on its
// grid: the rows, typed paths, the check boxes, Select and Relative Path, its clipboard keys,
// closing with an edit open, and a form that goes away under it.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QWidget>
#include <map>

#include "formreader.h"
#include "formwriter.h"
#include "gridview.h"
#include "gridfixture.h"
#include "imagemanager.h"
#include "qv.h"

namespace tw::form {
namespace {

// The callbacks in host_ read and write the fixture's members, so a test steers the image manager
// by setting current_, codeView_ or answer_ and sees its effects in forms_, code_, regenerated_
// and messages_.
class ImageManager : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    QFile file(QStringLiteral(TW_FORMS_DIR) + "/images.twf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Stored under key 0, the starting value of current_, so the form counts as the open one
    // unless a test changes current_.
    forms_[0] = ReadFormBytes(file.readAll(), state_, {}).form;
    ASSERT_EQ(forms_[0].images.size(), 2u);
    // A made-up place that relative paths are worked out from: seen from /t/forms/, the image
    // /t/img/a.png is ../img/a.png.
    forms_[0].filename = "/t/forms/images.twf";
    host_.currentForm = [this] { return current_; };
    // A key that forms_ lacks gives null; clearing the map is how a test makes the form go away.
    host_.form = [this](int key) -> FormRecord* { auto it = forms_.find(key); return it == forms_.end() ? nullptr : &it->second; };
    host_.showsCode = [this](int) { return codeView_; };
    host_.regenerate = [this](int key) { code_ = WriteFormCode(forms_.at(key)); ++regenerated_; };
    host_.setModified = [this](int key) { forms_.at(key).modified = true; };
    host_.showMessage = [this](const QString&, const QString& t, int) { messages_ << t; return 1; };
    // Answers the file requester in place of a person. An empty answer_ returns no files, which is
    // what cancelling looks like; the title is kept for the tests to compare.
    qv::SetResponder([this](const qv::RequesterCall& call) {
      qv::RequesterAnswer a;
      if (call.kind == qv::Requester::OpenFile && !answer_.isEmpty()) a.files << answer_;
      requesterTitle_ = call.title;
      return a;
    });
    main_ = qv::OpenWindow(2, 0, 0, 900, 700, "main");
  }
  // The manager is closed first, while the members its callbacks capture still exist and before
  // the windows are reset.
  void TearDown() override {
    CloseImageManager();
    qv::SetResponder({});
    qv::ResetAll();
  }
  void open() {
    OpenImageManager(host_);
    pump();
  }
  // The queue is drained three times over, so events that turn up after WindowEvent has returned 0
  // are still handled. Events of other windows are taken out and dropped.
  static void pump() {
    for (int i = 0; i < 3; ++i)
      while (int e = qv::WindowEvent())
        if (qv::EventWindow() == kImageManagerWindow) ImageManagerWindowEvents(e);
  }
  GridControl& g() { return GridModel(ImageManagerGrid()); }
  // A point inside the cell: the middle of the column, 10 pixels below the row's top. It comes
  // from the grid's current layout, so a test needs no pixel positions of its own.
  QPoint cell(int column, int row) {
    const GridPositions p = PlaceGrid(g());
    return {p.columns[size_t(column)].start + p.columns[size_t(column)].size / 2, p.rows[size_t(row)].start + 10};
  }
  void click(int column, int row) {
    qv::SendMouse(GridCanvas(ImageManagerGrid()), {cell(column, row)});
    pump();
  }
  QString dump() { return DumpGrid(g()); }

  DesignerState state_;
  std::map<int, FormRecord> forms_;
  int current_ = 0, regenerated_ = 0, main_ = 0;
  bool codeView_ = false;
  QString code_, answer_, requesterTitle_;
  QStringList messages_;
  ImageManagerHost host_;
};

TEST_F(ImageManager, ShowsTheFormsImagesInFiveColumns) {
  open();
  ASSERT_TRUE(qv::IsWindow(kImageManagerWindow));
  EXPECT_EQ(qv::GetWindowTitle(kImageManagerWindow), "Image Manager");
  EXPECT_EQ(qv::WindowWidth(kImageManagerWindow), 770);
  EXPECT_EQ(qv::WindowHeight(kImageManagerWindow), 550);
  const QString d = dump();
  EXPECT_TRUE(d.startsWith("grid 5x2 ")) << d;
  EXPECT_TRUE(d.contains("column 0 \"Image URL\" 250\ncolumn 1 \"CatchImage?\" 100\ncolumn 2 \"QVAny?\" 100\n"
                         "column 3 \"" + GridColumnTitle(g(), 3) + "\" 110\ncolumn 4 \"Relative Path\" 150\n")) << d;
  // Column 1 shows isInline: set for the first image of the file, clear for the second.
  EXPECT_TRUE(d.contains("cell 0,0 kind 0 \"" + forms_[0].images[0].img + "\"\ncell 1,0 kind 1 state 1\n")) << d;
  EXPECT_TRUE(d.contains("cell 0,1 kind 0 \"../img/b.png\"\ncell 1,1 kind 1 state 0\n")) << d;
  EXPECT_TRUE(d.contains("cell 3,1 kind 4\ncell 4,1 kind 4\n")) << d;
  EXPECT_FALSE(g().hBar.exists);
  EXPECT_TRUE(g().noClearing);
  // The Select button is drawn: its outline's grey on the canvas.
  const QImage image = qv::gadgetWidget(GridCanvas(ImageManagerGrid()))->grab().toImage();
  const GridPositions p = PlaceGrid(g());
  // On the row's top edge the pixel must be darker than 210, the outline; 15 pixels lower it must
  // be the button's plain face. The mask drops the alpha byte, so just the colour is compared.
  EXPECT_LT(qGray(image.pixel(p.columns[3].start + 20, p.rows[0].start)), 210);
  EXPECT_EQ(image.pixel(p.columns[3].start + 20, p.rows[0].start + 15) & 0xFFFFFF, 0xECECECu);
  qv::GrabWindow(kImageManagerWindow, QStringLiteral(TW_BINARY_DIR) + "/ide/formdesigner/image-manager.png");
}

TEST_F(ImageManager, NoOpenFormLeavesTheGridEmpty) {
  // No form is stored under -1, so asking the host for it gives null.
  current_ = -1;
  open();
  EXPECT_EQ(g().rowCount, 0);
  qv::SendMouse(GridCanvas(ImageManagerGrid()), {QPoint(100, 40)});  // below the rows: nothing changes
  pump();
  EXPECT_EQ(forms_[0].images[1].img, "../img/b.png");
}

TEST_F(ImageManager, TypedPathReachesTheModelAndTheCodeView) {
  // With the code view showing, a changed path must also rewrite the code, exactly once for the
  // one edit.
  codeView_ = true;
  open();
  click(0, 1);
  qv::SendText(kImageManagerWindow, "pics/c.png");
  pump();
  EXPECT_EQ(forms_[0].images[1].img, "../img/b.png") << "not before the edit ends";
  // Return ends the edit, and only then does the path reach the form.
  qv::SendKey(kImageManagerWindow, 13);
  pump();
  EXPECT_EQ(forms_[0].images[1].img, "pics/c.png");
  EXPECT_TRUE(forms_[0].modified);
  EXPECT_EQ(regenerated_, 1);
  EXPECT_TRUE(code_.contains("LoadImage(#QV_Any,\"pics/c.png\")")) << code_;
}

TEST_F(ImageManager, CheckBoxesChangeTheFlagsInBothViews) {
  open();
  click(1, 1);
  EXPECT_TRUE(forms_[0].images[1].isInline);
  EXPECT_TRUE(forms_[0].modified) << "the design view marks it too";
  // In the design view the form is marked as modified but its code is not written again; that
  // happens once codeView_ is set.
  EXPECT_EQ(regenerated_, 0);
  codeView_ = true;
  // The flag's starting value comes from the form file, so the test checks that it flips and not
  // for a fixed state.
  const bool qvany = forms_[0].images[0].qvany;
  click(2, 0);
  EXPECT_EQ(forms_[0].images[0].qvany, !qvany);
  EXPECT_EQ(regenerated_, 1);
}

TEST_F(ImageManager, SelectThenRelativePathMakesThePathRelative) {
  open();
  answer_ = "/t/img/a.png";
  click(3, 1);
  EXPECT_EQ(requesterTitle_, GridColumnTitle(g(), 3)) << "the requester is titled as the column";
  EXPECT_EQ(forms_[0].images[1].img, "/t/img/a.png");
  EXPECT_EQ(GetGridCellText(g(), 0, 1), "/t/img/a.png");
  // From /t/forms/ the way to /t/img/a.png goes up one folder, hence the leading "../"; an image
  // in the form's own folder, as beside.png below, keeps its bare name.
  click(4, 1);
  EXPECT_EQ(forms_[0].images[1].img, "../img/a.png");
  EXPECT_EQ(GetGridCellText(g(), 0, 1), "../img/a.png");
  click(4, 1);  // already relative: left as it is
  EXPECT_EQ(forms_[0].images[1].img, "../img/a.png");
  answer_ = "/t/forms/beside.png";
  click(3, 0);
  click(4, 0);
  EXPECT_EQ(forms_[0].images[0].img, "beside.png");
  answer_.clear();  // cancelled
  click(3, 0);
  EXPECT_EQ(forms_[0].images[0].img, "beside.png");
  EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(ImageManager, RelativePathOnAnUnsavedFormAsksToSaveFirst) {
  // Without a file name there is no folder to be relative to, so the click must give the message
  // and leave both path and modified flag alone.
  forms_[0].filename.clear();
  open();
  click(4, 1);
  EXPECT_EQ(messages_, QStringList{"You need to save your project first."});
  EXPECT_EQ(forms_[0].images[1].img, "../img/b.png");
  EXPECT_FALSE(forms_[0].modified);
}

TEST_F(ImageManager, ControlXCutsTheCellTextOnly) {
  open();
  // The form's gadgets are counted because Ctrl+X must act on the text in the cell and not cut a
  // gadget from the form.
  const size_t gadgets = forms_[0].gadgets.size();
  click(0, 1);
  qv::SendText(kImageManagerWindow, "abc");
  qv::SendKey(kImageManagerWindow, 0x24 | qv::ShortcutShift);  // Shift+Home
  pump();
  // A known text goes in first, so finding "abc" afterwards proves that the cut filled the
  // clipboard.
  qv::SetClipboardText("before");
  qv::SendKey(kImageManagerWindow, 'X' | qv::ShortcutControl);
  pump();
  EXPECT_EQ(qv::GetClipboardText(), "abc");
  EXPECT_EQ(GetGridCellText(g(), 0, 1), "");
  EXPECT_EQ(forms_[0].gadgets.size(), gadgets);
  // Each paste goes in at the caret, which the first one leaves behind its text, so two of them
  // give "abcabc".
  qv::SendKey(kImageManagerWindow, 'V' | qv::ShortcutControl);
  qv::SendKey(kImageManagerWindow, 'V' | qv::ShortcutControl);
  pump();
  EXPECT_EQ(GetGridCellText(g(), 0, 1), "abcabc");
}

TEST_F(ImageManager, ClosingWithAnEditOpenKeepsTheTypedPath) {
  open();
  click(0, 0);
  qv::SendText(kImageManagerWindow, "kept.png");
  pump();
  // The edit gets no Return; closing the window has to end it and store the path before the grid
  // is freed.
  qv::PostEvent(qv::CloseWindowEvent, kImageManagerWindow, 0);
  pump();
  EXPECT_FALSE(qv::IsWindow(kImageManagerWindow));
  EXPECT_FALSE(IsImageManagerOpen());
  EXPECT_EQ(forms_[0].images[0].img, "kept.png");
  EXPECT_TRUE(Grids().empty());
}

TEST_F(ImageManager, ItsFormClosingClosesItAndAMissingRowDoesNothing) {
  open();
  // The grid still has two rows while the form has one image, so the click on row 1 names an index
  // past the end of the list.
  forms_[0].images.pop_back();  // the designer dropped an image the grid still shows
  click(1, 1);
  EXPECT_EQ(forms_[0].images.size(), 1u);
  EXPECT_FALSE(forms_[0].modified);
  forms_.clear();
  // With no form left, the grid's timer event is enough for the manager to notice and close its
  // window.
  qv::PostEvent(qv::TimerEvent, kImageManagerWindow, kGridTimerFast);
  pump();
  EXPECT_FALSE(qv::IsWindow(kImageManagerWindow));
}

TEST_F(ImageManager, TheGridFollowsTheWindowsSize) {
  open();
  qv::ResizeWindow(kImageManagerWindow, qv::Ignore, qv::Ignore, 500, 300);
  // The size event is posted by hand, as the grid is laid out again in answer to it.
  qv::PostEvent(qv::SizeWindowEvent, kImageManagerWindow, 0);
  pump();
  EXPECT_EQ(qv::GadgetWidth(GridCanvas(ImageManagerGrid())), qv::WindowWidth(kImageManagerWindow));
  EXPECT_EQ(qv::GadgetHeight(GridCanvas(ImageManagerGrid())), qv::WindowHeight(kImageManagerWindow));
  EXPECT_EQ(g().width, qv::WindowWidth(kImageManagerWindow));
  // The columns add up to 250 + 100 + 100 + 110 + 150 = 710 pixels, more than the 500 of the
  // window, and still no scroll bar may appear.
  EXPECT_FALSE(g().hBar.exists) << "hidden: the columns are wider than the window now";
}

TEST_F(ImageManager, OpeningTwiceKeepsOneGrid) {
  open();
  // Starts an edit, so the second call arrives while a cell is being typed in.
  click(0, 1);
  OpenImageManager(host_);
  pump();
  EXPECT_EQ(Grids().size(), 1u);
  EXPECT_TRUE(qv::IsWindow(kImageManagerWindow));
  EXPECT_EQ(g().rowCount, 2);
}

}  // namespace
}  // namespace tw::form
