// The test steps' host over the window layer alone: what any program on it offers the steps
// (keys, text, clicks, dumps, grabs, answers to requesters, close). A program with more to
// show derives from it.
#pragma once
#include "teststeps.h"

#include <functional>

namespace tw::ide {

class WindowLayerStepHost : public TestStepHost {
 public:
  // flush: what the program runs before a picture is taken (pending paints), or nothing.
  explicit WindowLayerStepHost(std::function<void()> flush = {}) : flush_(std::move(flush)) {}
  void postCommand(int window, int command) override;
  void typeKey(int window, int key) override;
  void typeText(int window, const QString& text) override;
  void activateWindow(int window) override;
  bool windowOpen(int window) override;
  // The window's gadgets, then the items of its lists, trees, combo boxes and panels.
  QString windowDump(int window) override;
  bool writeFile(const QString& path, const QString& text) override;
  bool grab(int window, const QString& path) override;
  bool grabScreen(const QString& path) override;
  void close(int window) override;
  bool mouse(int gadget, const QList<QPoint>& points) override;
  bool mouseAction(int window, int gadget, int action, QPoint at, int modifiers, int wheel) override;
  bool click(int window, int gadget, int row, bool twice) override;
  void gadgetEvent(int window, int gadget, int type, int item) override;
  // "cancel" as the path cancels the requesters that follow.
  void answerMessages(int button, const QString& log) override;
  void answerFiles(const QString& path) override;
  void answerMenus(int item) override;
  void answerInputs(const QString& text) override;
  void answerColors(int color) override;
  bool focusGadget(int window, int gadget) override;
  std::int64_t nowMs() override;

 protected:
  // The gadget dump and whether the window shows; the items of its lists, trees, combo boxes
  // and panels.
  static QString gadgetsDump(int window);
  static QString itemsDump(int window);

 private:
  std::function<void()> flush_;
};

}  // namespace tw::ide
