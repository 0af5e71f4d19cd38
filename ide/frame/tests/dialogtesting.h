// Dialogs for tests: descriptions compiled from XML in the test, and fixed measurements, so that
// sizes do not depend on fonts or styles.
#pragma once
#include "catalog.h"
#include "dialoggen.h"
#include "dialogmetrics.h"
#include "dialogwindow.h"
#include "qv.h"

#include <gtest/gtest.h>

namespace tw::ide::testing {

// Natural sizes: 8 pixels a character and 16 high for a text, 0 x 0 without one; a combo box
// is 120 x 24. Lists have 16-pixel lines, panels a 20-pixel tab row; the panel's page is the
// panel less 4 across and the tab row and 2 down.
class FixedDialogMetrics : public DialogMetrics {
 public:
  void NaturalSize(int gadget, int& width, int& height) override {
    if (qv::GadgetKind(gadget) == qv::Kind::ComboBox) {
      width = 120;
      height = 24;
      return;
    }
    const QString text = qv::GetGadgetText(gadget);
    width = 8 * int(text.size());
    height = text.isEmpty() ? 0 : 16;
  }
  int ListItemHeight(int) override { return 16; }
  int PanelTabRowHeight(int) override { return 20; }
  void PanelPageSize(int panel, int& width, int& height) override {
    width = qv::GadgetWidth(panel) - 4;
    height = qv::GadgetHeight(panel) - 22;
  }
  int CaptionTextHeight(int, const QString& text) override { return text.isEmpty() ? 0 : 14; }
  void TitledWindowFrame(int& width, int& height) override { width = height = 0; }
  void ScreenSize(int& width, int& height) override {
    width = 1000;
    height = 800;
  }
};

inline std::vector<std::uint8_t> CompileDialog(const std::string& xml) {
  tw::dialoggen::Description d;
  std::string error;
  EXPECT_TRUE(tw::dialoggen::Compile(xml, "test.xml", {}, d, error)) << error;
  return tw::dialoggen::Encode(d);
}

// A window of number 7 with no margin around the body.
inline std::string InWindow(const std::string& body, const std::string& windowAttributes = "") {
  return "<dialog number='99'><window id='#WINDOW_Find' MARGIN='0' " + windowAttributes + ">" + body + "</window></dialog>";
}

class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::InitApplication();
    SetDialogMetrics(std::make_unique<FixedDialogMetrics>());
  }
  void TearDown() override {
    if (dialog) CloseDialog(dialog, nullptr);
    SetDialogMetrics(nullptr);
    qv::ResetAll();
  }
  DialogWindow& open(const std::string& xml, WindowGeometry* geometry = nullptr) {
    bytes = CompileDialog(xml);
    dialog = OpenDialogWindow(bytes, 0, geometry);
    EXPECT_TRUE(dialog);
    return *dialog;
  }
  // The request of the whole tree, then the tree laid out in a rectangle of that size.
  void layout(int width, int height) {
    int w = 0, h = 0;
    dialog->Root()->RequestSize(w, h);
    dialog->Root()->Resize(0, 0, width, height);
  }
  QRect at(int gadget) const {
    return QRect(qv::GadgetX(gadget), qv::GadgetY(gadget), qv::GadgetWidth(gadget), qv::GadgetHeight(gadget));
  }
  std::vector<std::uint8_t> bytes;
  std::unique_ptr<DialogWindow> dialog;
};

}  // namespace tw::ide::testing
