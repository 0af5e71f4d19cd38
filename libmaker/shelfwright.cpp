/*
 * Turns command-line words into options and runs the library build they ask for. Run takes one
 * descriptor, or those of a folder, through the same path: read and parse the descriptor, find the
 * JavaScript beside it, build the image in memory and write it to the destination. File access
 * goes through ShelfwrightFiles and errors through ShelfwrightReport, so the same run serves the
 * command line, with SystemFiles and StreamReport, and callers that pass their own. A failed
 * descriptor makes the exit code 1 but doesn't stop the others.
 */
#include "libmaker/shelfwright.h"

#include "os/files.h"
#include "os/paths.h"
#include "os/text.h"

namespace tw::lib {

namespace {

// The size test keeps substr within the name. A file called just ".desc" passes and leaves an
// empty library name.
bool hasDescriptorExtension(const std::string& name) {
  return name.size() >= 5 && os::toLowerAscii(name.substr(name.size() - 5)) == ".desc";
}

// Holds references to the options, files and report, so the three must outlive the run.
class Run {
 public:
  Run(const ShelfwrightOptions& options, ShelfwrightFiles& files, ShelfwrightReport& report)
      : options_(options), files_(files), report_(report) {}

  int run() {
    std::string folder = os::pathPart(options_.descriptorPath);
    // A single descriptor leaves the old log in place and adds to it; the folder mode below
    // deletes it first.
    if (!options_.processAll) return processDescriptor(options_.descriptorPath, folder) ? 0 : 1;

    // "/ALL some/folder" names the folder itself, not a file in its parent.
    if (os::filePart(options_.descriptorPath).size() && files_.isFolder(options_.descriptorPath))
      folder = options_.descriptorPath + "/";
    files_.deleteFile(kShelfwrightLog);
    std::vector<ShelfwrightFiles::Entry> entries;
    std::string why;
    // An empty folder means the current one. It is listed as ".", but folder itself stays empty so
    // that folder + e.name is still a plain file name.
    if (!files_.listFolder(folder.empty() ? "." : folder, entries, &why)) {
      report_.runError("Can't read the folder " + (folder.empty() ? std::string(".") : folder) + ": " + why);
      return 1;
    }
    bool anyFailed = false;
    for (const auto& e : entries) {
      if (e.isFolder || !hasDescriptorExtension(e.name)) continue;
      if (!processDescriptor(folder + e.name, folder)) anyFailed = true;
    }
    return anyFailed ? 1 : 0;
  }

 private:
  void report(const std::string& path, const std::string& title, const DescriptorError& error) {
    report_.descriptorError(path, title, error);
  }

  // The file and the system's reason, from a write's error text (which names the file first).
  static std::string fileAndReason(const std::string& file, const std::string& error) {
    // For the file "out/Foo", the error "out/Foo: disk full" is cut to "disk full" and the name is
    // put in front once. An error without that prefix is kept whole, and an empty reason leaves
    // just the file name.
    const std::string reason = error.starts_with(file + ": ") ? error.substr(file.size() + 2) : error;
    return reason.empty() ? file : file + ": " + reason;
  }

  void appendLog(const std::string& line) {
    if (options_.noLog) return;
    std::string log;
    // The result is ignored so that a missing log simply starts a new one. The whole log is read
    // and written back for each line added.
    files_.readFile(kShelfwrightLog, log, nullptr);
    log += line;
    log += "\r\n";
    std::string why;
    // A log that can't be written is reported, but the descriptor goes on and the exit code
    // doesn't change.
    if (!files_.writeFileAtomic(kShelfwrightLog, log, &why))
      report_.runError("Can't write the log " + fileAndReason(kShelfwrightLog, why));
  }

  // The file as named, else one whose name differs only in letter case: descriptors were
  // written for a file system that ignores case, and the library name has its first letter
  // upper-cased.
  bool readBesideDescriptor(const std::string& folder, const std::string& name, std::string& contents) {
    // The exact name goes first, so it wins on a file system where "Foo.js" and "foo.js" can both
    // exist.
    if (files_.readFile(folder + name, contents, nullptr)) return true;
    std::vector<ShelfwrightFiles::Entry> entries;
    if (!files_.listFolder(folder.empty() ? "." : folder, entries, nullptr)) return false;
    for (const auto& e : entries) {
      if (e.isFolder || !foldedNamesEqual(e.name, name)) continue;
      // A match that can't be read doesn't end the search. The sorted listing makes the choice
      // repeatable when several names match.
      if (files_.readFile(folder + e.name, contents, nullptr)) return true;
    }
    return false;
  }

  // True on success.
  bool processDescriptor(const std::string& path, const std::string& folder) {
    // Called before the first possible error of this descriptor, so a report can tell which
    // messages belong together.
    report_.beforeDescriptor();
    const std::string file = os::filePart(path);
    if (!hasDescriptorExtension(file)) {
      report(path, file, {0, "The Library Descriptor filename must ending by '.Desc'"});
      return false;
    }
    // "myLib.desc" gives the library name "MyLib". The extension check above guarantees the five
    // characters that are cut off.
    std::string name = file.substr(0, file.size() - 5);
    if (!name.empty()) name[0] = os::toUpperAscii(name.substr(0, 1))[0];

    std::string bytes;
    if (!files_.readFile(path, bytes, nullptr)) {
      report(path, name + ".desc", {0, "Can't open the .Desc file !"});
      return false;
    }
    DescriptorResult parsed = parseDescriptor(os::lenientUtf8(bytes), name, options_.constants);
    // The heading is logged once the file has been read, even when parsing found errors; a
    // descriptor that can't be opened gets none.
    appendLog("---------------- " + name + " ------------------------");
    for (const auto& e : parsed.errors) report(path, name + ".desc", e);
    if (!parsed.errors.empty()) return false;
    return writeLibrary(path, folder, parsed);
  }

  bool writeLibrary(const std::string& descriptorPath, const std::string& folder, DescriptorResult& parsed) {
    LibraryDescription& lib = parsed.library;
    lib.libraryFlags = options_.compress ? kLibraryFlagCompressed : 0;
    // Plain joining works because the destination is either empty or ends with a separator, as
    // parseShelfwrightArguments arranges.
    const std::string libraryPath = options_.destination + lib.libraryName;
    // Errors from here on belong to no particular line, so they carry the number of lines the
    // parser read.
    const int line = parsed.linesRead;
    const std::string title = lib.libraryName + ".desc";

    std::string javaScript;
    if (!readBesideDescriptor(folder, lib.libraryName + ".js", javaScript)) {
      report(descriptorPath, title, {line, "Can't open the main .js: " + folder + lib.libraryName + ".js"});
      return false;
    }
    std::string debugJavaScript;
    // The debugger source is optional: without it no error is reported, and the null pointer
    // passed below leaves its chunk out.
    const bool hasDebug = readBesideDescriptor(folder, lib.libraryName + "_DEBUG.js", debugJavaScript);
    const std::string_view debugView = debugJavaScript;

    std::string image, why;
    if (!buildLibraryFile(lib, javaScript, hasDebug ? &debugView : nullptr, image, nullptr, &why)) {
      report(descriptorPath, title, {line, why});
      return false;
    }
    // Writing comes last, so a failure in an earlier step leaves an existing library file
    // untouched.
    if (!files_.writeFileAtomic(libraryPath, image, &why)) {
      report(descriptorPath, title, {line, "Can't create the library file:\n" + fileAndReason(libraryPath, why)});
      return false;
    }
    return true;
  }

  const ShelfwrightOptions& options_;
  ShelfwrightFiles& files_;
  ShelfwrightReport& report_;
};

// The title is ignored because the path printed in front already names the descriptor.
class StreamReport : public ShelfwrightReport {
 public:
  explicit StreamReport(std::ostream& err) : err_(err) {}
  void descriptorError(const std::string& path, const std::string&, const DescriptorError& error) override {
    err_ << path << ": " << descriptorErrorText(error) << '\n';
  }
  void runError(const std::string& text) override { err_ << text << '\n'; }

 private:
  std::ostream& err_;
};

}  // namespace

ShelfwrightOptions parseShelfwrightArguments(const std::vector<std::string>& args) {
  ShelfwrightOptions o;
  // Advances i past the value, so the word after an option isn't examined as an option itself:
  // "/TO /ALL" names a folder "/ALL". At the end of the list the value is empty.
  auto next = [&](std::size_t& i) { return i + 1 < args.size() ? args[++i] : std::string(); };
  // An empty argument ends the parsing, and the words after it are ignored.
  for (std::size_t i = 0; i < args.size() && !args[i].empty(); ++i) {
    const std::string word = os::toUpperAscii(args[i]);
    if (word == "/ALL") {
      o.processAll = true;
    } else if (word == "/TO") {
      // A folder: "out" means "out/", never a prefix glued to the library name.
      o.destination = os::withTrailingSeparator(next(i));
    } else if (word == "/COMPRESSED") {
      o.compress = true;
    } else if (word == "/CONSTANT") {
      const std::string name = next(i);
      // "/CONSTANT" as the last word has no name and adds nothing.
      if (!name.empty()) o.constants.add(name);
    } else if (word == "/NOLOG") {
      o.noLog = true;
    } else if (word == "/?") {
      o.showTitle = true;
      // Later words no longer matter, since the caller prints the title and exits.
      return o;
    } else {
      // Words that match no option are taken as the path, including ones that start with "/", as
      // absolute paths do. The last one wins: "a.desc b.desc" processes b.desc.
      o.descriptorPath = args[i];
    }
  }
  return o;
}

namespace {

class SystemFiles : public ShelfwrightFiles {
 public:
  bool readFile(const std::string& path, std::string& contents, std::string* error) override {
    // Only regular files: a folder named like a descriptor must fail cleanly.
    if (!os::isRegularFile(path)) {
      if (error) *error = path + ": not a file";
      return false;
    }
    return os::readFile(path, contents, error);
  }
  bool writeFileAtomic(const std::string& path, std::string_view contents, std::string* error) override {
    return os::writeFileAtomic(path, contents, error);
  }
  // Returns false when there is nothing to delete, without calling the OS layer's delete.
  bool deleteFile(const std::string& path) override { return os::pathExists(path) && os::deleteFile(path); }
  bool isFolder(const std::string& path) override { return os::isFolder(path); }
  bool listFolder(const std::string& path, std::vector<Entry>& entries, std::string* error) override {
    std::vector<os::FolderEntry> list;
    // On failure entries keeps what the caller had in it, because it is cleared only after the
    // listing succeeded.
    if (!os::listFolder(path, list, error)) return false;
    entries.clear();
    for (auto& e : list) entries.push_back({std::move(e.name), e.isFolder});
    return true;
  }
};

}  // namespace

ShelfwrightFiles& systemFiles() {
  // Created on the first call and kept until the program ends, so the returned reference can be
  // held.
  static SystemFiles files;
  return files;
}

int runShelfwright(const ShelfwrightOptions& options, ShelfwrightFiles& files, ShelfwrightReport& report) {
  return Run(options, files, report).run();
}

int runShelfwright(const ShelfwrightOptions& options, ShelfwrightFiles& files, std::ostream& err) {
  StreamReport report(err);
  // A StreamReport is a ShelfwrightReport and not a stream, so this picks the other overload and
  // doesn't call itself.
  return runShelfwright(options, files, report);
}

}  // namespace tw::lib
