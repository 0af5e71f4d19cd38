// The measurements that dialog sizing rests on, behind one small interface: the window layer's
// in the program, fixed numbers in tests.
#pragma once
#include <QString>
#include <memory>

namespace tw::ide {

class DialogMetrics {
 public:
  virtual ~DialogMetrics() = default;
  // The gadget's natural size for its current contents.
  virtual void NaturalSize(int gadget, int& width, int& height) = 0;
  virtual int ListItemHeight(int gadget) = 0;
  virtual int PanelTabRowHeight(int panel) = 0;
  // The inner page of a panel as it is after the panel was placed.
  virtual void PanelPageSize(int panel, int& width, int& height) = 0;
  // The height of a frame's caption text in the frame's font.
  virtual int CaptionTextHeight(int frame, const QString& text) = 0;
  // What the frame of a titled window adds to its inner size.
  virtual void TitledWindowFrame(int& width, int& height) = 0;
  virtual void ScreenSize(int& width, int& height) = 0;
  virtual int EdgeHeight() { return 2; }   // the system edge height
  virtual int BorderWidth() { return 1; }  // the system border width
};

DialogMetrics& dialogMetrics();
// Replaces the measurements (tests); null goes back to the window layer's.
void SetDialogMetrics(std::unique_ptr<DialogMetrics> metrics);

}  // namespace tw::ide
