/*
 * Keeps the project's targets and the pointer to the default one consistent, and picks the theme
 * image that shows a target's state. A state is first turned into an image name and the name into
 * a number, so build states can use the same table.
 */
#include "projecttargets.h"

#include "catalog.h"
#include "compiletarget.h"
#include "optionsblock.h"

namespace tw::ide {

void EnsureDefaultTarget(const CompilerDefaults& defaults) {
  if (ProjectTargets.empty()) {
    auto target = std::make_unique<CompileTarget>();
    ApplyDefaultCompileOptions(*target, defaults);
    target->ID = NextUniqueId();
    target->IsProject = 1;
    target->Name = Language("Compiler", "DefaultTargetName");
    target->Enabled = 1;
    target->Default = 1;
    ProjectDefaultTarget = target.get();
    ProjectTargets.push_back(std::move(target));
    return;
  }
  // Starts from the first target, so a list without any mark still gets a default.
  CompileTarget* chosen = ProjectTargets.front().get();
  for (const auto& t : ProjectTargets) {
    if (t->Default) {
      chosen = t.get();
      break;
    }
  }
  // Clears surplus marks too: with targets 2 and 3 both marked, only 2 keeps its mark.
  for (const auto& t : ProjectTargets) t->Default = t.get() == chosen ? 1 : 0;
  ProjectDefaultTarget = chosen;
}

QString TargetStateImage(const CompileTarget& target) {
  // The default image wins over the others, even for a target that is not enabled.
  if (target.Default) return QStringLiteral("Compiler:DefaultTarget");
  if (target.Enabled) return QStringLiteral("Compiler:NormalTarget");
  return QStringLiteral("Compiler:DisabledTarget");
}

}  // namespace tw::ide

namespace tw::ide {

int CompilerTargetImage(const QString& name) {
  static const char* const names[] = {"Compiler:DefaultTarget", "Compiler:NormalTarget", "Compiler:DisabledTarget",
                                      "Compiler:TargetNotDone", "Compiler:TargetError",  "Compiler:TargetWarning",
                                      "Compiler:TargetOK"};
  for (int i = 0; i < 7; ++i)
    if (name == QLatin1String(names[i])) return kTargetImageBase + i;
  return 0;
}

}  // namespace tw::ide
