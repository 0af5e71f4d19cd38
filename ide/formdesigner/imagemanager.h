// The image manager (window 115): the current form's images in a grid, with their path, the
// CatchImage? and QVAny? flags, and a Select and a Relative Path button per row.
#pragma once
#include <QString>
#include <functional>

#include "formmodel.h"

namespace tw::form {

struct GridView;

constexpr int kImageManagerWindow = 115;
// The grid's canvas: a fixed number, so that steps and dumps can name it.
constexpr int kImageManagerCanvas = 1150;

// What the manager needs of the designer. A form is known by a key that stays with it while
// it is open; `form` gives null once it closed.
struct ImageManagerHost {
  std::function<int()> currentForm;  // -1 without an open form
  std::function<FormRecord*(int key)> form;
  std::function<bool(int key)> showsCode;  // the active source is that form, in its code view
  std::function<void(int key)> regenerate; // its code view's text made again, the view kept
  std::function<void(int key)> setModified;
  std::function<int(const QString& title, const QString& text, int flags)> showMessage;
  std::function<void()> redrawCanvas;  // after the window closed
  int mainWindow = 2;
};

// A second call while the window is open brings it to the front.
void OpenImageManager(const ImageManagerHost& host);
// The IDE gives its host once; the menu command opens the window over it.
void SetImageManagerHost(ImageManagerHost host);
void OpenImageManager();
void FillImageManager();
void ResizeImageManager();
// An edit still open in the grid ends first, so that its text reaches the form.
void CloseImageManager();
// The handler of window 115; it takes the grid's events after each of the window's events.
void ImageManagerWindowEvents(int event);
bool IsImageManagerOpen();
GridView* ImageManagerGrid();

}  // namespace tw::form
