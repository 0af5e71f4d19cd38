/*
 * Answers the measuring questions of dialog layout from live gadgets and the screen, through the
 * qv calls. One shared pointer holds the measurements in use. A reference from dialogMetrics()
 * must not be kept across SetDialogMetrics(), which destroys the object behind it.
 */
#include "dialogmetrics.h"

#include "qv.h"

#include <QFontMetrics>
#include <QWidget>
#include <algorithm>

namespace tw::ide {
namespace {

class WindowLayerMetrics : public DialogMetrics {
 public:
  void NaturalSize(int gadget, int& width, int& height) override { qv::GetRequiredSize(gadget, width, height); }
  int ListItemHeight(int gadget) override { return qv::ListItemHeight(gadget); }
  int PanelTabRowHeight(int panel) override { return qv::PanelTabRowHeight(panel); }
  void PanelPageSize(int panel, int& width, int& height) override {
    width = qv::GetGadgetAttribute(panel, qv::AttributeItemWidth);
    height = qv::GetGadgetAttribute(panel, qv::AttributeItemHeight);
  }
  int CaptionTextHeight(int frame, const QString& text) override {
    const QWidget* w = qv::gadgetWidget(frame);
    // A frame without a widget or without a caption needs no caption height.
    if (!w || text.isEmpty()) return 0;
    return w->fontMetrics().boundingRect(text).height();
  }
  void TitledWindowFrame(int& width, int& height) override { qv::TitledWindowFrame(width, height); }
  void ScreenSize(int& width, int& height) override { qv::PrimaryScreenSize(width, height); }
};

std::unique_ptr<DialogMetrics>& current() {
  static std::unique_ptr<DialogMetrics> metrics;
  return metrics;
}

}  // namespace

DialogMetrics& dialogMetrics() {
  // Created on first use, and again after SetDialogMetrics() was given null, which is how the
  // default comes back.
  if (!current()) current() = std::make_unique<WindowLayerMetrics>();
  return *current();
}

void SetDialogMetrics(std::unique_ptr<DialogMetrics> metrics) { current() = std::move(metrics); }

}  // namespace tw::ide
