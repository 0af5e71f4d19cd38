// The file viewer's list of open files (one page each) and the toolbar states it implies.
#pragma once
#include <QByteArray>
#include <QString>
#include <string_view>
#include <vector>

namespace tw::ide {

struct ViewerFile {
  QString fileName;
  int gadget = 0;  // the page's gadget, 0 while it has none
  int image = 0;   // the loaded image of an image page
};

struct FileViewerFiles {
  std::vector<ViewerFile> files;
  int current = -1;  // index of the page shown, -1 with none
};

struct ViewerToolbarState {
  bool open = true, close = false, previous = false, next = false;  // enabled
};
ViewerToolbarState FileViewerToolbarState(int count, int current);

// How the viewer shows a file, by its lower-cased extension.
enum class ViewerKind { Image, Html, Other };
ViewerKind ViewerKindOf(const QString& fileName);

// The size rule: above 10 MiB refused, above 4 MiB asked.
enum class ViewerSize { Show, Ask, Refuse };
ViewerSize ViewerSizeRule(long long bytes);

// Binary content gets the dump: what IsBinaryContent says, or any zero byte (text would be
// cut there and shown as if whole).
bool ViewerShowsDump(std::string_view bytes);

// The dump as UTF-8 text: per 16 bytes the offset (8 hex digits), two spaces, "XX " per byte,
// padding to 58 columns, the bytes as characters (from 32; bytes from 128 as Windows-1252,
// others ".", also 0x7F and the five bytes Windows-1252 leaves unassigned), CR LF.
QByteArray HexDump(std::string_view bytes);

}  // namespace tw::ide
