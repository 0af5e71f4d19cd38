// A private installation whose library folders the tests fill with library files made by
// the libraries maker's writer.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver.h"
#include "libmaker/library_file.h"
#include "libraries.h"
#include "messages.h"
#include "os/files.h"
#include "output.h"
#include "program_fixture.h"
#include "state.h"

namespace tw::compiler::test {

struct TestCommand {
  std::string name = {};
  std::vector<std::uint8_t> params = {};  // file type bytes
  std::uint32_t flags = 0;
};

struct TestLibrary {
  std::string name = {};
  std::vector<TestCommand> commands = {};
  std::vector<std::string> needed = {};
  std::string javaScript = {};
  std::vector<std::string> cordovaLines = {};
  // Null means no debug script is handed to the writer, while an empty string still hands over one
  // of length zero.
  const char* debugJavaScript = nullptr;
};

// The bytes of a library file; the commands are sorted as the writer stores them.
inline std::string LibraryBytes(const TestLibrary& t) {
  tw::lib::LibraryDescription d;
  d.libraryName = t.name;
  d.libraryType = 1;
  d.objectType = 1;
  d.helpName = t.name + "Help";
  d.cordovaLines = t.cordovaLines;
  d.neededLibraries = t.needed;
  for (const TestCommand& c : t.commands) {
    tw::lib::DescriptorFunction f;
    f.name = c.name;
    f.paramBytes = c.params;
    f.nbParamBytes = static_cast<std::int16_t>(c.params.size());
    f.flags = c.flags;
    f.help = "(" + c.name + ") - test";
    d.functions.push_back(f);
  }
  // Names that compare equal when folded keep the order in which the test listed them.
  std::stable_sort(d.functions.begin(), d.functions.end(), [](const auto& a, const auto& b) {
    return tw::lib::compareFoldedNames(a.name, b.name) < 0;
  });
  std::string out, error;
  // The writer takes a pointer to this view, so it has to be a variable that lives until the call
  // returns.
  std::string_view debug = t.debugJavaScript ? t.debugJavaScript : "";
  // EXPECT, since ASSERT cannot leave a function that returns a value: after a failed build the
  // caller still gets whatever out holds.
  EXPECT_TRUE(tw::lib::buildLibraryFile(d, t.javaScript, t.debugJavaScript ? &debug : nullptr, out, nullptr, &error))
      << error;
  return out;
}

class LibraryHome : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(os::makeTempFolder("tw-libraries-", root_));
    // Paths are made by plain joining, so root_ must end in a slash before its first use.
    root_ += "/";
    for (const char* f : {"libraries/userlibraries", "libraries/javascript", "residents"})
      ASSERT_TRUE(os::createFolderChain(root_ + f));
    programs::StartCompilerState();
    gState.subsystemNames.clear();
    gState.paths.home = root_;
    programs::CaptureConsole(out_, 0);
  }
  // The compiler's global state outlives a test, so settings and subsystem names are emptied here.
  // The folder goes last, after the compilation is reset and the console released.
  void TearDown() override {
    ResetCompilation();
    gState.settings = CompilerSettings{};
    gState.subsystemNames.clear();
    programs::ReleaseConsole(out_);
    os::deleteFolder(root_);
  }
  void Write(const std::string& folder, const std::string& file, const std::string& bytes) {
    // folder must end in a slash: "libraries/" and "Math" give "libraries/Math" below root_. A
    // failed ASSERT leaves only this helper, and the test goes on.
    ASSERT_TRUE(os::createFolderChain(root_ + folder));
    ASSERT_TRUE(os::writeFileAtomic(root_ + folder + file, bytes));
  }
  void Put(const TestLibrary& library, const std::string& folder = "libraries/") {
    Write(folder, library.name, LibraryBytes(library));
  }
  // Reads the built-in folder first, then the user folder. Call it after the Put calls, since
  // files written later are missed.
  void LoadInstallation() {
    LoadLibraryDirectory("libraries/", LoadKind::Library, MsgBuiltinLibrariesMissing);
    LoadLibraryDirectory("libraries/userlibraries/", LoadKind::Library, MsgBuiltinLibrariesMissing);
  }
  // What the compiler wrote on standard output (warnings, errors).
  std::string Written() {
    return programs::ReadConsole(out_);
  }
  // Command names in list order.
  static std::vector<std::string> CommandOrder() {
    std::vector<std::string> names;
    // The cast relies on the list holding nothing but LibraryCommand elements.
    for (ListElement* e = LibraryCommandList()->first; e; e = e->next)
      names.push_back(static_cast<LibraryCommand*>(e)->name);
    return names;
  }

  std::string root_;
  std::FILE* out_ = nullptr;
};

}  // namespace tw::compiler::test
