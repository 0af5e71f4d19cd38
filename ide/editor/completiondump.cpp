/*
 * Runs one completion, member-list or quick-help query over a folder of .tw files and returns the
 * answer as text. Each file becomes a workspace entry, either with an in-memory document or
 * scanned straight from disk. The workspace is then installed globally, so lookups from the active
 * file can reach the others, and args[0] picks the query. The workspace is a local object, so it
 * must be uninstalled before the function returns.
 */
#include "completiondump.h"

#include "completion.h"
#include "editorsettings.h"
#include "keywords.h"
#include "memorydocument.h"
#include "quickhelp.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <vector>

namespace tw::ide {

namespace {

class FolderWorkspace : public ScanWorkspace {
 public:
  // Held through unique_ptr in files, so the addresses of data and doc stay the same when the
  // vector grows; the active pointer and the ScanSource entries rely on that.
  struct File {
    QString name;
    ParserData data;
    std::unique_ptr<MemoryDocument> doc;  // null: closed
  };
  std::vector<std::unique_ptr<File>> files;
  // Leaves out the current source by comparing addresses, so a null current lists every file.
  // Closed files are handed out with a null document, and the bool argument has no effect here.
  std::vector<ScanSource> OtherSources(const ParserData* current, bool) override {
    std::vector<ScanSource> out;
    for (auto& f : files)
      if (&f->data != current) out.push_back({&f->data, f->doc.get(), true});
    return out;
  }
};

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::unique_ptr<MemoryDocument> openDocument(QByteArray bytes, ParserData& data) {
  data.Encoding = 0;
  // The byte order mark must go before the scan: columns are byte indexes, and its three bytes
  // would shift the first line, turning column 4 into 7. Encoding keeps the fact that it was
  // there.
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    bytes.remove(0, 3);
    data.Encoding = 1;
  }
  auto doc = std::make_unique<MemoryDocument>(bytes);
  ScanWholeSource({data, *doc, true});
  BuildItemIndex(data, doc.get());
  return doc;
}

const char* modeName(CompletionResult::Mode m) {
  switch (m) {
    case CompletionResult::Plain: return "plain";
    case CompletionResult::ModulePrefix: return "module";
    case CompletionResult::Structure: return "structure";
    case CompletionResult::StructureDirect: return "direct";
  }
  return "";
}

}  // namespace

std::string DumpCompletion(const QString& folder, const QStringList& args) {
  // args holds the command, the active file and at least one operand; the check runs before any
  // shared state is touched.
  if (args.size() < 3) return "usage\n";
  InitKeywordTables();
  const QDir dir(folder);
  const EditorSettings saved = editorSettings();
  EditorSettings& s = editorSettings();
  // The active file is opened even without --open, because the quick-help branch dereferences its
  // document.
  QStringList open{args[1]};
  // Starts at 3, where complete has its column; a number matches neither option and is passed
  // over. A trailing --open without a name is ignored.
  for (int i = 3; i < args.size(); ++i) {
    if (args[i] == "--brackets") s.AddBrackets = 1;
    else if (args[i] == "--open" && i + 1 < args.size()) open << args[++i];
  }
  FolderWorkspace ws;
  FolderWorkspace::File* active = nullptr;
  for (const QString& name : dir.entryList({"*.tw"}, QDir::Files, QDir::Name)) {
    auto f = std::make_unique<FolderWorkspace::File>();
    f->name = name;
    if (open.contains(name)) f->doc = openDocument(readAll(dir.filePath(name)), f->data);
    else ScanFileForItems(dir.filePath(name), f->data);
    // The pointer is taken before the move, which leaves f null.
    if (name == args[1]) active = f.get();
    ws.files.push_back(std::move(f));
  }
  if (!active) return "no file\n";
  SetScanWorkspace(&ws);
  BuildConstantHints();
  std::string out;
  if (args[0] == "members") {
    std::vector<std::string> members;
    const std::string type = args[2].toStdString();
    // The interface lookup runs only when no structure of that name was found.
    const bool found = GetStructureFields(active->data, active->doc.get(), type, members) ||
                       GetInterfaceMethods(active->data, active->doc.get(), type, members);
    out = found ? "" : "not found\n";
    for (const std::string& m : members) out += m + "\n";
  } else if (args[0] == "quickhelp" && args.size() >= 4) {
    const QuickHelp q = ComputeQuickHelp(active->data, *active->doc, args[2].toInt() - 1, args[3].toInt() - 1,
                                         args.contains("--accessible"));
    out = "text " + q.text.toStdString() + "\n";
    // A negative markStart means no marked argument. The end is exclusive, so 4 and 9 give five
    // characters, cut from the QString before the conversion to UTF-8.
    if (q.markStart >= 0) out += "mark " + q.text.mid(q.markStart, q.markEnd - q.markStart).toStdString() + "\n";
  } else if (args[0] == "complete" && args.size() >= 4) {
    CompletionRequest r;
    r.data = &active->data;
    r.doc = active->doc.get();
    r.inProject = true;
    r.line = args[2].toInt() - 1;
    r.column = args[3].toInt() - 1;
    // Fills the shared candidate set that the WithPrefix call below reads, so it has to come
    // first. callName and argumentIndex keep their defaults, meaning no surrounding call.
    const CompletionResult c = CollectCompletion(r);
    out = std::string("mode ") + modeName(c.mode) + "\nword " + c.word + "\n";
    if (!c.prefixModule.empty()) out += "module " + c.prefixModule + "\n";
    if (!c.structureName.empty()) out += "structure " + c.structureName + "\n";
    for (const QString& w : completionCandidates().WithPrefix(QString::fromStdString(c.word))) out += w.toStdString() + "\n";
  } else {
    out = "usage\n";
  }
  // Without this the global would keep pointing at ws after it is destroyed.
  SetScanWorkspace(nullptr);
  s = saved;
  return out;
}

}  // namespace tw::ide
