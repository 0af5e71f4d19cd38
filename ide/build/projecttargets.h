// The open project's targets: exactly one of them is the default, and each shows its state
// by an image in the target lists.
#pragma once
#include <QString>

namespace tw::ide {

struct CompileTarget;
struct CompilerDefaults;

// Makes ProjectTargets hold exactly one default target: the first one marked, else the
// first one; with no target at all, a new "Default Target" with the preference defaults.
void EnsureDefaultTarget(const CompilerDefaults& defaults);

// The theme image in front of a target's name: "Compiler:DefaultTarget",
// "Compiler:NormalTarget" or "Compiler:DisabledTarget".
QString TargetStateImage(const CompileTarget& target);

// The images of the theme's "Compiler:..." target names, in this order from kTargetImageBase:
// default, normal, disabled, then the build states not built, error, warnings, built.
constexpr int kTargetImageBase = 172;
// The image of such a name, 0 for another name.
int CompilerTargetImage(const QString& name);
// The compiler options window's target buttons 700 to 705 ("Compiler:AddTarget" ...).
constexpr int kTargetButtonImageBase = 182;

}  // namespace tw::ide
