// A window with a menu, a toolbar, a status bar, a splitter and a canvas, saved as a PNG.
//   qv_demo <out.png> [--stay]     (run under xvfb-run on a machine without a display)
// Without --stay it grabs the window after three timer ticks, checks the picture and ends.
#include "qv.h"

#include <QImage>
#include <QWidget>

#include <cstdio>
#include <cstring>

using namespace qv;

namespace {

// Builds one window with a menu, toolbar, status bar and a splitter holding a list and a canvas,
// then runs its event loop. Menu items, toolbar buttons and shortcuts share the same item numbers,
// so one number stands for one command however it is given. Size, canvas resize and timer events
// repaint the canvas. An unattended run ends itself by saving and checking a picture, while a
// staying one loops until Quit or the close box and saves its picture afterwards.
enum { Main = 2, Menu = 0, Bar = 0, Status = 0 };
enum { ListGadget = 1, CanvasGadget_ = 2, SplitterGadget_ = 3 };
enum { ItemNew = 1, ItemOpen, ItemQuit, ItemAbout };

// Returns the number of a new image with a transparent background, so the corners outside the
// rounded square let the menu or toolbar show through.
int icon(std::uint32_t colour) {
  int image = CreateImage(Any, 16, 16, 32, int(RGBA(0, 0, 0, 0)));
  StartDrawing(ImageOutput(image));
  DrawingMode(DrawAlphaBlend);
  // Alpha blend mode takes the alpha from the colour itself, so the top byte is set to 255 to make
  // the square solid.
  RoundBox(1, 1, 14, 14, 4, 4, colour | 0xFF000000u);
  StopDrawing();
  return image;
}

void paintCanvas() {
  // A canvas that has never had a size has no pixels to draw on; the next resize or timer event
  // paints it instead.
  if (!StartDrawing(CanvasOutput(CanvasGadget_))) return;
  int w = OutputWidth(), h = OutputHeight();
  DrawingMode(DrawGradient);
  // The gradient runs from corner to corner, so the pixels at the top left are close to the first
  // colour. The picture check in main relies on this.
  LinearGradient(0, 0, w, h);
  GradientColor(0.0, RGB(30, 60, 140));
  GradientColor(1.0, RGB(200, 220, 255));
  Box(0, 0, w, h);
  DrawingMode(DrawAlphaBlend);
  RoundBox(20, 20, w - 40, 60, 12, 12, RGBA(255, 255, 255, 180));
  Box(40, 100, 120, 80, RGBA(255, 80, 0, 160));
  Box(100, 140, 120, 80, RGBA(0, 160, 80, 160));
  // Transparent mode leaves out the box behind the text, so the 0 passed as its background colour
  // is not painted.
  DrawingMode(DrawTransparent);
  DrawText(34, 38, "Tarnwick window layer", RGB(20, 20, 60), 0);
  DrawRotatedText(w - 30, h - 20, "rotated", 45, RGB(255, 255, 255));
  for (int x = 0; x < w; x += 20) LineXY(x, h - 1, x + 10, h - 11, RGB(255, 255, 0));
  // Ending the session is also what asks the canvas widget to show the new buffer.
  StopDrawing();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_demo <out.png> [--stay]\n");
    return 1;
  }
  InitApplication(argc, argv);
  OpenWindow(Main, 50, 50, 640, 420, "Tarnwick demo", WindowSystemMenu | WindowTitleBar | WindowSizeGadget | WindowMinimizeGadget | WindowMaximizeGadget);
  CreateMenu(Menu, Main);
  MenuTitle("&File");
  MenuItem(ItemNew, "&New\tCtrl+N", icon(RGB(40, 160, 40)));
  MenuItem(ItemOpen, "&Open...\tCtrl+O", icon(RGB(200, 160, 40)));
  MenuBar();
  MenuItem(ItemQuit, "&Quit");
  MenuTitle("&Help");
  MenuItem(ItemAbout, "&About");
  CreateToolBar(Bar, Main);
  ToolBarImageButton(ItemNew, icon(RGB(40, 160, 40)));
  ToolBarImageButton(ItemOpen, icon(RGB(200, 160, 40)));
  ToolBarSeparator();
  ToolBarImageButton(ItemAbout, icon(RGB(60, 90, 200)), true);
  CreateStatusBar(Status, Main);
  AddStatusBarField(160);
  AddStatusBarField(Ignore);
  StatusBarText(Status, 0, "Line: 1   Column: 1");
  StatusBarText(Status, 1, "Ready");
  AddKeyboardShortcut(Main, ShortcutControl | 'N', ItemNew);
  AddKeyboardShortcut(Main, ShortcutControl | 'O', ItemOpen);

  // The splitter gets the height left between the toolbar and the status bar. The resize case
  // repeats this sum, so a change to the layout belongs in both places.
  int top = ToolBarHeight(Bar);
  int height = WindowHeight(Main) - top - StatusBarHeight(Status);
  ListIconGadget(ListGadget, 0, 0, 10, 10, "Procedure", 140);
  AddGadgetColumn(ListGadget, 1, "Line", 50);
  for (const char* p : {"Main\n1", "Draw\n24", "Resize\n57", "Events\n80"}) AddGadgetItem(ListGadget, -1, p);
  CanvasGadget(CanvasGadget_, 0, 0, 10, 10);
  SplitterGadget(SplitterGadget_, 0, top, WindowWidth(Main), height, ListGadget, CanvasGadget_, SplitterVertical | SplitterFirstFixed);
  SetGadgetState(SplitterGadget_, 200);
  AddWindowTimer(Main, 1, 100);

  bool stay = argc > 2 && std::strcmp(argv[2], "--stay") == 0;
  int ticks = 0;
  for (bool quit = false; !quit;) {
    switch (WaitWindowEvent(2000)) {
      case SizeWindowEvent:
        top = ToolBarHeight(Bar);
        ResizeGadget(SplitterGadget_, 0, top, WindowWidth(Main), WindowHeight(Main) - top - StatusBarHeight(Status));
        paintCanvas();
        break;
      case GadgetEvent:
        // The canvas can change size while the window does not, as when the splitter bar is
        // dragged, so its own resize event repaints it too.
        if (EventGadget() == CanvasGadget_ && EventType() == EventTypeResize) paintCanvas();
        if (EventGadget() == CanvasGadget_ && EventType() == EventTypeLeftButtonDown)
          StatusBarText(Status, 1, QString("Clicked at %1, %2").arg(GetGadgetAttribute(CanvasGadget_, AttributeMouseX)).arg(GetGadgetAttribute(CanvasGadget_, AttributeMouseY)));
        break;
      case MenuEvent:
        if (EventMenu() == ItemQuit) quit = true;
        else StatusBarText(Status, 1, QString("Menu item %1").arg(EventMenu()));
        break;
      case CloseWindowEvent:
        quit = true;
        break;
      case TimerEvent:
        paintCanvas();
        // Ticks are counted only without --stay, so a staying window keeps repainting and never
        // reaches the grab here.
        if (!stay && ++ticks == 3) {
          if (!GrabWindow(Main, QString::fromLocal8Bit(argv[1]))) {
            std::fprintf(stderr, "qv_demo: cannot write %s\n", argv[1]);
            return 1;
          }
          // The canvas's top left corner holds the gradient's first colour.
          QImage shot(QString::fromLocal8Bit(argv[1]));
          QWidget* canvas = gadgetWidget(CanvasGadget_);
          // The check looks one pixel inside the canvas, translated to window coordinates because
          // the picture shows the whole window.
          QPoint corner = canvas->mapTo(windowWidget(Main), QPoint(1, 1));
          QColor c = shot.pixelColor(corner);
          // The first gradient colour has red 30 and blue 140, which passes. An unpainted white
          // canvas has red 255 and fails.
          if (shot.size() != windowWidget(Main)->size() || c.blue() < 120 || c.red() > 80) {
            std::fprintf(stderr, "qv_demo: unexpected picture (%d,%d,%d at %d,%d)\n", c.red(), c.green(), c.blue(), corner.x(), corner.y());
            return 1;
          }
          quit = true;
        }
        break;
      default:
        break;
    }
  }
  // The grab comes before CloseWindow because it needs the window to exist.
  if (stay) GrabWindow(Main, QString::fromLocal8Bit(argv[1]));
  CloseWindow(Main);
  return 0;
}
