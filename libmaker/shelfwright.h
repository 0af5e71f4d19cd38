// Shelfwright's command-line run: options, descriptors in, library files out.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "libmaker/descriptor.h"

namespace tw::lib {

inline constexpr const char* kShelfwrightTitle = "Tarnwick Libraries Maker v3.30";
inline constexpr const char* kShelfwrightLog = "QuorLibrariesMaker.log";

struct ShelfwrightOptions {
  std::string descriptorPath;  // empty: window mode
  std::string destination;     // with a final "/" unless empty (the current folder)
  bool processAll = false;
  bool compress = false;
  bool noLog = false;
  bool showTitle = false;  // "/?"
  DescriptorConstants constants;
};

ShelfwrightOptions parseShelfwrightArguments(const std::vector<std::string>& args);

// The files Shelfwright touches; the program passes the OS layer, tests pass a fake.
class ShelfwrightFiles {
 public:
  struct Entry {
    std::string name;
    bool isFolder = false;
  };
  virtual ~ShelfwrightFiles() = default;
  virtual bool readFile(const std::string& path, std::string& contents, std::string* error) = 0;
  virtual bool writeFileAtomic(const std::string& path, std::string_view contents, std::string* error) = 0;
  virtual bool deleteFile(const std::string& path) = 0;
  virtual bool isFolder(const std::string& path) = 0;
  // Sorted by case-folded name, then by bytes.
  virtual bool listFolder(const std::string& path, std::vector<Entry>& entries, std::string* error) = 0;
};

// The real folder tree, through the OS layer (writes are atomic).
ShelfwrightFiles& systemFiles();

// Where a run's errors go: standard error on the command line, a box each in the window.
class ShelfwrightReport {
 public:
  virtual ~ShelfwrightReport() = default;
  // title: the library name + ".desc", or the file's own name when it has no ".desc".
  virtual void descriptorError(const std::string& path, const std::string& title, const DescriptorError& error) = 0;
  // A failure of no one descriptor (the folder, the log).
  virtual void runError(const std::string& text) = 0;
  virtual void beforeDescriptor() {}
};

// Processes the descriptor (or, with processAll, every "*.desc" of its folder). Returns the
// exit code: 1 when any descriptor failed, else 0.
int runShelfwright(const ShelfwrightOptions& options, ShelfwrightFiles& files, ShelfwrightReport& report);
// The same with the errors on `err` as "<descriptor>: Error at line N: <message>".
int runShelfwright(const ShelfwrightOptions& options, ShelfwrightFiles& files, std::ostream& err);

}  // namespace tw::lib
