#include "libmaker/shelfwright.h"

namespace tw::lib {

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string fileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string folderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

class Run {
 public:
  Run(const ShelfwrightOptions& options, ShelfwrightFiles& files, std::ostream& err)
      : options_(options), files_(files), err_(err) {}

  int run() {
    std::string folder = folderOf(options_.descriptorPath);
    if (!options_.processAll) return processDescriptor(options_.descriptorPath, folder) ? 0 : 1;

    // "/ALL some/folder" names the folder itself, not a file in its parent.
    if (fileNameOf(options_.descriptorPath).size() && files_.isFolder(options_.descriptorPath))
      folder = options_.descriptorPath + "/";
    files_.deleteFile(kShelfwrightLog);
    std::vector<ShelfwrightFiles::Entry> entries;
    std::string why;
    if (!files_.listFolder(folder.empty() ? "." : folder, entries, &why)) {
      err_ << "Can't read the folder " << (folder.empty() ? "." : folder) << ": " << why << '\n';
      return 1;
    }
    bool anyFailed = false;
    for (const auto& e : entries) {
      if (e.isFolder || e.name.size() < 5 || lower(e.name.substr(e.name.size() - 5)) != ".desc") continue;
      if (!processDescriptor(folder + e.name, folder)) anyFailed = true;
    }
    return anyFailed ? 1 : 0;
  }

 private:
  void report(const std::string& path, const DescriptorError& error) {
    err_ << path << ": " << descriptorErrorText(error) << '\n';
  }

  void appendLog(const std::string& line) {
    if (options_.noLog) return;
    std::string log;
    files_.readFile(kShelfwrightLog, log, nullptr);
    log += line;
    log += "\r\n";
    std::string why;
    if (!files_.writeFileAtomic(kShelfwrightLog, log, &why))
      err_ << "Can't write the log " << kShelfwrightLog << ": " << why << '\n';
  }

  // The file as named, else one whose name differs only in letter case: descriptors were
  // written for a file system that ignores case, and the library name has its first letter
  // upper-cased.
  bool readBesideDescriptor(const std::string& folder, const std::string& name, std::string& contents,
                            std::string& usedPath) {
    usedPath = folder + name;
    if (files_.readFile(usedPath, contents, nullptr)) return true;
    std::vector<ShelfwrightFiles::Entry> entries;
    if (!files_.listFolder(folder.empty() ? "." : folder, entries, nullptr)) return false;
    for (const auto& e : entries) {
      if (e.isFolder || !foldedNamesEqual(e.name, name)) continue;
      if (files_.readFile(folder + e.name, contents, nullptr)) {
        usedPath = folder + e.name;
        return true;
      }
    }
    return false;
  }

  // True on success.
  bool processDescriptor(const std::string& path, const std::string& folder) {
    const std::string file = fileNameOf(path);
    if (file.size() < 5 || lower(file.substr(file.size() - 5)) != ".desc") {
      report(path, {0, "The Library Descriptor filename must ending by '.Desc'"});
      return false;
    }
    std::string name = file.substr(0, file.size() - 5);
    if (!name.empty()) name[0] = upper(name.substr(0, 1))[0];

    std::string bytes;
    if (!files_.readFile(path, bytes, nullptr)) {
      report(path, {0, "Can't open the .Desc file !"});
      return false;
    }
    DescriptorResult parsed = parseDescriptor(files_.lenientUtf8(bytes), name, options_.constants);
    appendLog("---------------- " + name + " ------------------------");
    for (const auto& e : parsed.errors) report(path, e);
    if (!parsed.errors.empty()) return false;
    return writeLibrary(path, folder, parsed);
  }

  bool writeLibrary(const std::string& descriptorPath, const std::string& folder, DescriptorResult& parsed) {
    LibraryDescription& lib = parsed.library;
    lib.libraryFlags = options_.compress ? kLibraryFlagCompressed : 0;
    const std::string libraryPath = options_.destination + lib.libraryName;
    const int line = parsed.linesRead;

    std::string javaScript, jsPath;
    if (!readBesideDescriptor(folder, lib.libraryName + ".js", javaScript, jsPath)) {
      report(descriptorPath, {line, "Can't open the main .js: " + folder + lib.libraryName + ".js"});
      return false;
    }
    std::string debugJavaScript, debugPath;
    const bool hasDebug = readBesideDescriptor(folder, lib.libraryName + "_DEBUG.js", debugJavaScript, debugPath);
    const std::string_view debugView = debugJavaScript;

    std::string image, why;
    if (!buildLibraryFile(lib, javaScript, hasDebug ? &debugView : nullptr, image, nullptr, &why)) {
      report(descriptorPath, {line, why});
      return false;
    }
    if (!files_.writeFileAtomic(libraryPath, image, &why)) {
      report(descriptorPath, {line, "Can't create the library file:\n" + libraryPath});
      err_ << why << '\n';
      return false;
    }
    return true;
  }

  const ShelfwrightOptions& options_;
  ShelfwrightFiles& files_;
  std::ostream& err_;
};

}  // namespace

ShelfwrightOptions parseShelfwrightArguments(const std::vector<std::string>& args) {
  ShelfwrightOptions o;
  auto next = [&](std::size_t& i) { return i + 1 < args.size() ? args[++i] : std::string(); };
  for (std::size_t i = 0; i < args.size() && !args[i].empty(); ++i) {
    const std::string word = upper(args[i]);
    if (word == "/ALL") {
      o.processAll = true;
    } else if (word == "/TO") {
      o.destination = next(i);
      // A folder: "out" means "out/", never a prefix glued to the library name.
      if (!o.destination.empty() && o.destination.back() != '/') o.destination += '/';
    } else if (word == "/COMPRESSED") {
      o.compress = true;
    } else if (word == "/CONSTANT") {
      const std::string name = next(i);
      if (!name.empty()) o.constants.add(name);
    } else if (word == "/NOLOG") {
      o.noLog = true;
    } else if (word == "/?") {
      o.showTitle = true;
      return o;
    } else {
      o.descriptorPath = args[i];
    }
  }
  return o;
}

int runShelfwright(const ShelfwrightOptions& options, ShelfwrightFiles& files, std::ostream& err) {
  return Run(options, files, err).run();
}

}  // namespace tw::lib
