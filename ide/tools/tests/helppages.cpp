// Writes the installation's help folder: the reference start page and one page per row of
// the keyword table, each naming its keywords (the reference text itself is not ours to write).
#include "helptool.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

bool write(const QString& path, const QString& title, const QString& body) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body>\n<h1>" +
           title + "</h1>\n" + body + "</body></html>\n")
              .toUtf8());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: helppages FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]) + "/";
  QString index = "<ul>\n";
  for (const tw::ide::KeywordHelpRow& row : tw::ide::KeywordHelpTable()) {
    const QString name = row.page.mid(row.page.indexOf('/') + 1);
    const QString words = row.words.join(", ");
    index += "<li><a href=\"" + name + ".html\">" + words + "</a></li>\n";
    if (!write(folder + row.page + ".html", words,
               "<p>Keywords: " + words + ".</p>\n<p><a href=\"reference.html\">Reference</a></p>\n"))
      return 1;
  }
  index += "</ul>\n";
  return write(folder + "Reference/reference.html", "Reference", index) ? 0 : 1;
}
