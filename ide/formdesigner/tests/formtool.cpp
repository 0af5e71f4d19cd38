// formtool: the form file codec from the command line, for tests and for looking at files.
//   formtool dump FILE                      the read form as `name = value` lines
//   formtool write [--standalone] [--skin N] [--scale F] [--dpi N] FILE
//                                           the file read (at N DPI) and written again
//   formtool roundtrip FILE...              each file read and written gives its bytes back;
//                                           the first difference is shown and ends the run with 1
//   formtool version --warnings N FILE      the question the version check asks, or "none"
//   formtool render FILE --skin S --look L --out PNG [--rects]
//                                           the canvas picture; --rects prints its rectangles
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QFile>
#include <cstdio>
#include <memory>

#include "formdump.h"
#include "formrenderer.h"
#include "formreader.h"
#include "formversion.h"
#include "formwriter.h"

using namespace tw::form;

namespace {

int usage() {
  std::fputs("usage: formtool dump FILE | write [--standalone] [--skin N] [--scale F] [--dpi N] FILE |\n"
             "       roundtrip FILE... | version --warnings N FILE |\n"
             "       render FILE --skin S --look L --out PNG [--rects]\n",
             stderr);
  return 2;
}

bool readFile(const QString& path, QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "formtool: cannot read %s\n", qPrintable(path));
    return false;
  }
  bytes = f.readAll();
  return true;
}

void print(const QString& text) { std::fputs(text.toUtf8().constData(), stdout); }

// Standalone output is recognised by its main loop.
bool looksStandalone(const QString& text) { return text.contains("\nRepeat\n  event = WaitWindowEvent()\n"); }

int roundtrip(const QStringList& files) {
  for (const QString& file : files) {
    QByteArray bytes;
    if (!readFile(file, bytes)) return 1;
    DesignerState state;
    const ReadResult r = ReadFormBytes(bytes, state);
    WriterOptions o;
    o.standalone = looksStandalone(DecodeFormBytes(bytes));
    const QByteArray again = FormFileBytes(WriteFormCode(r.form, o), r.byteOrderMark, r.crlf);
    if (again == bytes) continue;
    const QList<QByteArray> a = bytes.split('\n'), b = again.split('\n');
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
      if (a.value(i) != b.value(i)) {
        std::printf("%s:%d\n- %s\n+ %s\n", qPrintable(file), i + 1, a.value(i).constData(), b.value(i).constData());
        break;
      }
    return 1;
  }
  return 0;
}

int render(QStringList args) {
  RenderSettings settings;
  QString file, out;
  bool rects = false;
  while (!args.isEmpty()) {
    const QString a = args.takeFirst();
    if (a == "--skin" && !args.isEmpty()) settings.skin = args.takeFirst().toInt();
    else if (a == "--look" && !args.isEmpty()) settings.look = args.takeFirst().toInt();
    else if (a == "--out" && !args.isEmpty()) out = args.takeFirst();
    else if (a == "--rects") rects = true;
    else if (!a.startsWith("--") && file.isEmpty()) file = a;
    else return usage();
  }
  QByteArray bytes;
  if (file.isEmpty() || !readFile(file, bytes)) return file.isEmpty() ? usage() : 1;
  DesignerState state;
  ReaderOptions r;
  r.skin = settings.skin;
  FormRecord form = ReadFormBytes(bytes, state, r).form;
  QImage image(form.width + 80, form.height + 140, QImage::Format_RGB32);
  FormRenderer renderer;
  renderer.formFolder = QFileInfo(file).path();
  renderer.Render(form, image, settings);
  if (!out.isEmpty() && !image.save(out, "PNG")) {
    std::fprintf(stderr, "formtool: cannot write %s\n", qPrintable(out));
    return 1;
  }
  if (rects) print(RenderedRects(form, settings.skin));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Only a render needs fonts, and so a platform; offscreen unless one is asked for.
  const bool rendering = argc > 1 && QByteArray(argv[1]) == "render";
  if (rendering && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QCoreApplication> app =
      rendering ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  QStringList args = app->arguments().mid(1);
  if (args.isEmpty()) return usage();
  const QString command = args.takeFirst();
  if (command == "roundtrip") return args.isEmpty() ? usage() : roundtrip(args);
  if (command == "render") return render(args);
  WriterOptions w;
  ReaderOptions r;
  int warnings = 7;
  while (args.size() > 1 && args.first().startsWith("--")) {
    const QString option = args.takeFirst();
    if (option == "--standalone") w.standalone = true;
    else if (option == "--skin" && args.size() > 1) w.skin = r.skin = args.takeFirst().toInt();
    else if (option == "--scale" && args.size() > 1) w.scaleX = w.scaleY = args.takeFirst().toDouble();
    else if (option == "--dpi" && args.size() > 1) r.dpiX = r.dpiY = args.takeFirst().toInt();
    else if (option == "--warnings" && args.size() > 1) warnings = args.takeFirst().toInt();
    else return usage();
  }
  if (args.size() != 1) return usage();
  QByteArray bytes;
  if (!readFile(args.first(), bytes)) return 1;
  DesignerState state;
  if (command == "dump") {
    const ReadResult result = ReadFormBytes(bytes, state, r);
    print(DumpForm(result.form));
    std::printf("dropped = %d\n", result.dropped);
  } else if (command == "write") {
    print(WriteFormCode(ReadFormBytes(bytes, state, r).form, w));
  } else if (command == "version") {
    const auto q = CheckFormFileVersion(bytes, warnings);
    print(q ? q->key + "\n" + q->text + "\n" : QString("none\n"));
  } else {
    return usage();
  }
  return 0;
}
