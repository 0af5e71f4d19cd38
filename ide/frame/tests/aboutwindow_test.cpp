// The About window offscreen: one window however often it is asked for, its text and logo,
// and Return closing it.
#include "aboutwindow.h"

#include "numbers.h"
#include "qv.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace tw::ide {
namespace {

// Exercises the About window through its text, its logo and its key handling. Each test starts
// with an invisible main window and ends with ResetAll, so no test relies on windows left by
// another.
class About : public testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    ASSERT_TRUE(qv::OpenWindow(WINDOW_Main, 0, 0, 600, 400, "main", qv::WindowInvisible));
  }
  void TearDown() override { qv::ResetAll(); }
};

TEST_F(About, OpenedTwiceItIsOneWindow) {
  OpenAboutWindow("Tarnwick 4.00 (Linux - x64)");
  OpenAboutWindow("Tarnwick 4.00 (Linux - x64)");
  // The anchor and the trailing space keep numbers such as 13 or 30 from matching.
  EXPECT_EQ(qv::WindowNumbers().filter(QRegularExpression("^3 ")).size(), 1);
  ASSERT_TRUE(qv::IsWindow(WINDOW_About));
  const QString text = qv::GetGadgetText(GADGET_About_Editor);
  EXPECT_TRUE(text.contains(QRegularExpression("^Tarnwick 4\\.00 \\(Linux - x64\\)\r?\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression("\nTeam Members :\r?\n")));
  EXPECT_TRUE(text.contains(QRegularExpression("\nIDE build on \\d\\d/\\d\\d/\\d{4} \\[\\d\\d:\\d\\d\\]")));
  EXPECT_TRUE(text.contains("Scintilla"));
  EXPECT_TRUE(text.contains("Breeze"));
  EXPECT_EQ(qv::GetGadgetAttribute(GADGET_About_Editor, qv::AttributeCentered), 1);
  EXPECT_EQ(qv::GetGadgetAttribute(GADGET_About_Editor, qv::AttributeReadOnly), 1);
}

TEST_F(About, TheTextsLinesEndWithCrLf) {
  const QString text = AboutText("Tarnwick 4.00 (Linux - x64)");
  EXPECT_TRUE(text.endsWith("\r\n"));
  // Equal counts mean no line feed lacks its carriage return; one bare line feed would make the
  // second count larger.
  EXPECT_EQ(text.count("\r\n"), text.count('\n'));
}

TEST_F(About, TheLogoIsHalfItsSizeTimesTheScale) {
  const int image = AboutLogoImage(1.0);
  ASSERT_NE(image, 0);
  EXPECT_EQ(qv::ImageWidth(image), 381);
  EXPECT_EQ(qv::ImageHeight(image), 68);
  // Twice the scale gives twice the width: 2 x 381 = 762.
  EXPECT_EQ(qv::ImageWidth(AboutLogoImage(2.0)), 762);
}

TEST_F(About, ReturnClosesIt) {
  OpenAboutWindow("Tarnwick");
  // Empties the queue so that the loop below does not pick up events from opening the window.
  while (qv::WindowEvent()) {
  }
  qv::SendKey(WINDOW_About, 13);
  int event = qv::NoEvent;
  // Gives up after 20 waits of 50 ms, about a second, rather than hanging when no menu event
  // comes.
  for (int i = 0; i < 20 && event != qv::MenuEvent; ++i) event = qv::WaitWindowEvent(50);
  ASSERT_EQ(event, qv::MenuEvent);
  EXPECT_EQ(qv::EventWindow(), WINDOW_About);
  AboutWindowEvents(event);
  EXPECT_FALSE(qv::IsWindow(WINDOW_About));
}

}  // namespace
}  // namespace tw::ide
