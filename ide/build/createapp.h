// The create-app window's rules without the window: package ids, the start-up colour, the
// Android checks and the post-processing command as an argument vector.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace tw::ide {

struct CompileTarget;

bool IsValidPackageId(const QString& text);

struct Rgb {
  int red = 255, green = 255, blue = 255;
};
// The colour of "#" and six hexadecimal digits; none for any other text.
std::optional<Rgb> StartupColorOf(const QString& text);
// "#" and the three values as two upper-case hexadecimal digits each.
QString StartupColorText(int red, int green, int blue);

// The first Android check that fails, as its catalog group and key; none when all pass.
struct CatalogKey {
  const char* group;
  const char* key;
};
std::optional<CatalogKey> AndroidExportRefusal(const CompileTarget& target, const QString& jdk);

// Words split at blanks outside double quotes, the quotes removed.
QStringList SplitCommandWords(const QString& line);

// The post-processing command as it would start: the program found (a bare name on PATH only,
// a relative path from `folder`) and its arguments. An empty program when none is found.
struct PostCommand {
  QString program;    // as the user wrote it
  QString found;      // the full path, empty when not found
  QStringList arguments;
};
PostCommand PostProcessingCommand(const QString& commandLine, const QString& arguments, const QString& folder,
                                  const QString& searchPath = {});

}  // namespace tw::ide
