#include "editorsettings.h"
#include "projecthost.h"
#include "scanner.h"
#include "scintilla.h"

#include <map>
#include <memory>

namespace tw::ide {
namespace {

// The lookups' other sources: the project's files (closed ones by their kept scan) and the
// open sources, in the order of the search switches. Each editor's document keeps one
// address, as lookups hold these pointers across nested calls.
class ProjectWorkspace : public ScanWorkspace {
 public:
  std::vector<ScanSource> OtherSources(const ParserData* current, bool everyOpenSource) override {
    const EditorSettings& s = editorSettings();
    std::vector<ScanSource> out;
    for (const LookupSource& l : ProjectLookupOrder(current, everyOpenSource, s.ProjectItems != 0, s.AllFileItems != 0)) {
      if (!l.source) {
        out.push_back({l.data, nullptr, true});
        continue;
      }
      std::unique_ptr<ScintillaEditor>& doc = documents_[l.source->EditorGadget];
      if (!doc) doc = std::make_unique<ScintillaEditor>(l.source->EditorGadget);
      out.push_back({l.data, doc.get(), l.source->IsCode != 0});
    }
    return out;
  }

 private:
  std::map<int, std::unique_ptr<ScintillaEditor>> documents_;
};

}  // namespace

void UseProjectWorkspaceForLookups() {
  static ProjectWorkspace workspace;
  SetScanWorkspace(&workspace);
}

}  // namespace tw::ide
