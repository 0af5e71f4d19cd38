// The named colours of the installation's catalogs/ColorTable.xml, in the catalog language.
#pragma once
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace tw::ide {

struct ColorPalette {
  QString Id;
  QString Name;
  std::vector<std::pair<QString, int>> Colors;  // name, colour value
  int Count() const { return static_cast<int>(Colors.size()); }
};

struct ColorPaletteList {
  std::vector<ColorPalette> palettes;
  int current = -1;  // an index into palettes while they are loaded
  const ColorPalette* CurrentPalette() const {
    return current >= 0 && current < static_cast<int>(palettes.size()) ? &palettes[static_cast<size_t>(current)] : nullptr;
  }
};
// The list of the run: emptied by the colour picker's Destroy, read again by the next load.
ColorPaletteList& colorPalettes();

// "de" for a language named Deutsch, "fr" for Francais (any case), else "en".
QString PaletteLanguageCode(const QString& languageName);
// The palettes of a file's bytes; none when it does not parse or its root is not "table".
std::vector<ColorPalette> ReadColorPalettes(const QByteArray& xml, const QString& languageCode);
// Loads the list when it is empty (one empty, unnamed palette when nothing could be read) and
// makes the palette whose Id is paletteName current, else the first. Returns the current index.
int LoadColorPalettes(ColorPaletteList& list, const QString& installationFolder, const QString& languageName,
                      const QString& paletteName);

}  // namespace tw::ide
