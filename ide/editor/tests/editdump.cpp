// Test-only dumps of the scanner, the colouring and the block structure: editdump
// scan|index|fields|resolve FILE [...], editdump highlight FILE [--correct] [--caret N]
// [--lists DIR], editdump fold|indent FILE, editdump blocks|braces FILE LINE COL,
// editdump members FILE TYPE
#include "blockdump.h"
#include "filelists.h"
#include "highlight.h"
#include "members.h"
#include "memorydocument.h"
#include "scanner.h"

#include <QFile>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

using namespace tw::ide;

// Exits with 2 for a wrong call, 1 when the file can't be read or the wanted item isn't found, and
// 0 after a dump. The block commands, highlight and fields work on the raw bytes and return early.
// The other commands share one whole scan through a MemoryDocument, so an unknown command is
// refused only after the file has been read and scanned.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: editdump scan|rescan|index|fold|indent FILE | fields FILE TYPE | resolve|blocks|braces FILE LINE COL |"
                 " highlight FILE [--correct] [--caret N] [--lists DIR] | members FILE TYPE\n";
    return 2;
  }
  const std::string what = argv[1];
  QFile f(QString::fromLocal8Bit(argv[2]));
  if (!f.open(QIODevice::ReadOnly)) {
    std::cerr << "cannot read " << argv[2] << "\n";
    return 1;
  }
  QByteArray bytes = f.readAll();
  if (what == "fold" || what == "indent" || what == "blocks" || what == "braces") {
    const bool placed = what == "blocks" || what == "braces";
    if (placed && argc < 5) return 2;
    std::cout << DumpBlockStructure(what, bytes, placed ? std::atoi(argv[3]) : 1, placed ? std::atoi(argv[4]) : 1);
    return 0;
  }
  ParserData data;
  if (what == "highlight") {
    InitKeywordTables();
    bool correct = false;
    int caret = -1;
    std::unique_ptr<FileLists> lists;
    for (int i = 3; i < argc; ++i) {
      const std::string a = argv[i];
      // An option whose value is missing at the end of the line fails its i + 1 < argc test and
      // falls through to exit code 2.
      if (a == "--correct") correct = true;
      else if (a == "--caret" && i + 1 < argc) caret = std::atoi(argv[++i]);
      else if (a == "--lists" && i + 1 < argc) lists = std::make_unique<FileLists>(QString::fromLocal8Bit(argv[++i]));
      else return 2;
    }
    if (lists) SetCompilerLists(lists.get());
    std::cout << DumpHighlightRuns(bytes, caret);
    if (correct) std::cout << "== corrected\n" << bytes.toStdString();
    // The tables hold a plain pointer to the lists, so it is taken back before the unique_ptr
    // destroys them.
    SetCompilerLists(nullptr);
    return 0;
  }
  if (what == "fields") {
    if (argc < 4) return 2;
    ScanBytesForItems(bytes.toStdString(), data);
    const std::string type = argv[3];
    // Splits at the first "::", so "A::B" looks for B in module A, and plain "B" for B in the
    // empty module.
    const std::size_t sep = type.find("::");
    const std::string module = sep == std::string::npos ? "" : type.substr(0, sep);
    const std::string name = sep == std::string::npos ? type : type.substr(sep + 2);
    // A structure wins over an interface of the same name, and within one kind the module itself
    // is tried before its "IMPL::" form.
    for (int kind : {int(ItemStructure), int(ItemInterface)}) {
      SourceItem* it = FindModuleItem(data, name, kind, module);
      if (!it) it = FindModuleItem(data, name, kind, "IMPL::" + module);
      if (it) {
        std::cout << it->StringData.str() << "\n";
        return 0;
      }
    }
    return 1;
  }
  // The mark has to go before the document is built, or the first line would begin with three
  // bytes that are not source text. Encoding keeps the fact that it was there.
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    bytes.remove(0, 3);
    data.Encoding = 1;
  }
  MemoryDocument doc(bytes);
  ScanWholeSource({data, doc, true});
  if (what == "scan") {
    std::cout << DumpScan(data);
  } else if (what == "rescan") {  // every line rescanned alone after the whole scan
    // Printed through the same DumpScan as the scan command, so the two outputs can be compared
    // directly.
    for (int l = 0; l < data.SourceItemCount; ++l) RescanLine({data, doc, true}, l);
    std::cout << DumpScan(data);
  } else if (what == "index") {
    BuildItemIndex(data, &doc);
    std::cout << DumpIndex(data);
  } else if (what == "resolve") {
    if (argc < 5) return 2;
    BuildItemIndex(data, &doc);
    const int line = std::atoi(argv[3]) - 1, col = std::atoi(argv[4]) - 1;
    SourceItem* it = FindItemAtColumn(data, line, col);
    if (!it) return 1;
    int kind = 0;
    std::cout << ResolveItemType(data, &doc, it, line, kind) << "\n";
  } else if (what == "members") {  // the member lines of a structure, else of an interface
    if (argc < 4) return 2;
    std::vector<std::string> lines;
    if (!GetStructureMembers(data, &doc, argv[3], ItemStructure, lines) &&
        !GetStructureMembers(data, &doc, argv[3], ItemInterface, lines))
      return 1;
    for (const std::string& l : lines) std::cout << l << "\n";
  } else {
    return 2;
  }
  return 0;
}
