// Test-only: prints a project file as the reader sees it, or saves it as the IDE would.
//   projectdump dump FILE
//   projectdump save FILE OUT --clock S --user U --host H
#include <cstdio>
#include <cstring>
#include <string>

#include "compiletarget.h"
#include "os/files.h"
#include "projectio.h"
#include "projecttargets.h"
#include "utilities.h"

using namespace tw::ide;

namespace {

// Backslashes are doubled first; done last, that step would also double the ones added for CR and
// LF. A real line feed prints as \n and a typed backslash followed by n as \\n, so the two stay
// distinct and each value keeps to one output line.
QString shown(QString s) {
  s.replace('\\', QLatin1String("\\\\"));
  s.replace('\r', QLatin1String("\\r"));
  s.replace('\n', QLatin1String("\\n"));
  return s;
}

void line(const QString& name, const QString& value) {
  std::printf("%s = %s\n", name.toUtf8().constData(), shown(value).toUtf8().constData());
}
void line(const QString& name, qint64 value) { line(name, QString::number(value)); }

// Prints what UnknownContent picks out of e for the given place. A null element, or one with no
// such attributes or children, prints nothing, not even the label.
void kept(const QString& label, const XmlElement* e, const QString& place) {
  if (!e) return;
  const XmlElement unknown = UnknownContent(*e, place);
  if (unknown.attributes.empty() && unknown.children.empty()) return;
  XmlWriter w;
  w.element(unknown);
  std::string xml = w.finish();
  // Drops the first line of the writer's output. Without a line feed, find gives npos, npos + 1
  // wraps to 0 and nothing is erased.
  xml.erase(0, xml.find('\n') + 1);
  std::printf("kept %s:\n%s", label.toUtf8().constData(), xml.c_str());
}

// Stands in for the IDE's message boxes so that the tool runs unattended: each question is
// answered yes, and the texts go to standard output in the same "name = value" form as the dump.
class ConsoleMessages : public ProjectMessages {
 public:
  bool AskYesNo(const QString&, const QString& text) override {
    std::printf("question = %s\n", shown(text).toUtf8().constData());
    return true;
  }
  void ShowError(const QString&, const QString& text) override {
    std::printf("error = %s\n", shown(text).toUtf8().constData());
  }
  void PrintConsole(const QString& text) override { std::printf("console = %s\n", shown(text).toUtf8().constData()); }
};

// An unreadable file and an unparsable one end alike: root is null, the message goes to stderr,
// and state is left untouched. The targets go to the global ProjectTargets, not into state.
bool load(const QString& file, ProjectState& state) {
  std::string bytes;
  const auto root = ReadProjectBytes(file, bytes) ? ParseProjectDocument(bytes) : nullptr;
  if (!root) {
    std::fprintf(stderr, "projectdump: %s is no project file\n", file.toUtf8().constData());
    return false;
  }
  ConsoleMessages messages;
  // Has to pass before ReadProject, so a refused version leaves state unfilled.
  if (!CheckProjectVersion(file, *root, messages, false)) return false;
  ReadProject(*root, file, {}, state, ProjectTargets);
  // Gets neither the state nor the target list as an argument, so it has to follow the read that
  // fills them.
  EnsureDefaultTarget(CompilerDefaults{});
  return true;
}

// Prints p and the global ProjectTargets, so both must come from the same load. File names, the
// explorer path and the executable are shown relative to the project folder.
void dump(const ProjectState& p) {
  const QString folder = p.ProjectFolder();
  line("ProjectName", p.ProjectName);
  line("ProjectCreator", p.ProjectCreator);
  line("ProjectComment", p.ProjectComment);
  line("CloseFiles", p.CloseFiles);
  line("OpenMode", p.OpenMode);
  line("ShowLog", p.ShowLog);
  line("BuildWindowAutoClose", p.BuildWindowAutoClose);
  line("LastOpenDate", p.LastOpenDate);
  line("LastOpenUser", p.LastOpenUser);
  line("LastOpenHost", p.LastOpenHost);
  line("ExplorerPath", CreateRelativePath(folder, p.ExplorerPath));
  line("ExplorerPattern", p.ExplorerPattern);
  for (size_t i = 0; i < p.ProjectFiles.size(); ++i) {
    const ProjectFile& f = *p.ProjectFiles[i];
    const QString n = QStringLiteral("file[%1].").arg(i);
    line(n + "FileName", CreateRelativePath(folder, f.FileName));
    line(n + "AutoLoad", f.AutoLoad);
    line(n + "AutoScan", f.AutoScan);
    line(n + "ShowPanel", f.ShowPanel);
    line(n + "ShowWarning", f.ShowWarning);
    line(n + "LastOpen", f.LastOpen);
    line(n + "SortIndex", f.SortIndex);
    line(n + "PanelState", f.PanelState);
    line(n + "Md5", f.Md5);
    // chopped(1) takes off the trailing dot: "file[0]." becomes the label "file[0]".
    kept(n.chopped(1), f.Kept.get(), QStringLiteral("file"));
  }
  for (size_t i = 0; i < ProjectTargets.size(); ++i) {
    const CompileTarget& t = *ProjectTargets[i];
    const QString n = QStringLiteral("target[%1].").arg(i);
    // The table's member pointers choose the fields. Keys with an empty projectKey are skipped,
    // and so are empty texts and zero numbers: a missing target line means an unset value, whereas
    // the file fields above are printed even when zero.
    for (const TargetKey& k : CompileTargetKeys()) {
      if (!*k.projectKey) continue;
      if (k.text && !(t.*k.text).isEmpty()) line(n + k.field, k.text == &CompileTarget::Executable ? CreateRelativePath(folder, t.*k.text) : t.*k.text);
      if (k.number && t.*k.number) line(n + k.field, t.*k.number);
    }
    line(n + "FileName", CreateRelativePath(folder, t.FileName));
    for (int r = 0; r < t.ResourceCount; ++r) line(n + QStringLiteral("Resource[%1]").arg(r), t.Resources[r]);
    for (int c = 0; c < t.ConstantCount; ++c)
      line(n + QStringLiteral("Constant[%1]").arg(c), t.Constants[c] + (t.ConstantEnabled[c] ? "" : " (off)"));
    // Empty fields are skipped but the index is kept, so the printed numbers can have gaps.
    for (int v = 0; v < kVersionFields; ++v)
      if (!t.VersionField[v].isEmpty()) line(n + QStringLiteral("VersionField[%1]").arg(v), t.VersionField[v]);
    // Looked up by the target's ID, not by its position i.
    kept(n.chopped(1), p.keptTarget(t.ID), QStringLiteral("target"));
  }
  kept("project", p.KeptRoot.get(), QStringLiteral("project"));
  kept("config", p.KeptConfig.get(), QStringLiteral("config"));
  kept("data", p.KeptData.get(), QStringLiteral("data"));
  kept("files", p.KeptFiles.get(), QStringLiteral("files"));
  kept("targets", p.KeptTargets.get(), QStringLiteral("targets"));
  // These sections are printed whole, without the UnknownContent filter that kept applies.
  for (const auto& s : p.KeptSections) {
    XmlWriter w;
    w.element(*s);
    std::string xml = w.finish();
    xml.erase(0, xml.find('\n') + 1);
    std::printf("kept section:\n%s", xml.c_str());
  }
}

}  // namespace

// Exit codes: 0 for success, 1 when loading or writing fails, 64 for wrong usage.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
    if (!load(QString::fromLocal8Bit(argv[2]), Project)) return 1;
    dump(Project);
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "save") == 0) {
    ProjectWriteContext context;
    qint64 clock = 0;
    // Options come in name and value pairs after OUT: with argc 8, i takes 4 and 6. An unknown
    // name returns 64 before any file is read.
    for (int i = 4; i + 1 < argc; i += 2) {
      const std::string option = argv[i];
      if (option == "--clock") clock = std::strtoll(argv[i + 1], nullptr, 10);
      else if (option == "--user") context.user = QString::fromLocal8Bit(argv[i + 1]);
      else if (option == "--host") context.host = QString::fromLocal8Bit(argv[i + 1]);
      else if (option == "--creator") context.creator = QString::fromLocal8Bit(argv[i + 1]);
      else return 64;
    }
    // Captures the number by value, so every call during the write gives the same time, 0 without
    // --clock.
    context.clock = [clock] { return clock; };
    if (context.creator.isEmpty()) context.creator = QStringLiteral("Tarnwick 4.00 (Linux - x64)");
    if (!load(QString::fromLocal8Bit(argv[2]), Project)) return 1;
    // Written to OUT as if it were the project file, so that relative paths stay relative.
    const QString out = QString::fromLocal8Bit(argv[3]);
    std::string error;
    if (!tw::os::writeFileAtomic(out.toStdString(), BuildProjectDocument(Project, ProjectTargets, context), &error)) {
      std::fprintf(stderr, "projectdump: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: projectdump dump FILE | save FILE OUT --clock S --user U --host H\n");
  return 64;
}
