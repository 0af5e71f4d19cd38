#include "colorpalettes.h"

#include <expat.h>

#include <QFile>
#include <algorithm>
#include <memory>

#include "colormodel.h"
#include "qv.h"

namespace tw::ide {

ColorPaletteList& colorPalettes() {
  static ColorPaletteList list;
  return list;
}

QString PaletteLanguageCode(const QString& languageName) {
  const QString name = languageName.toUpper();
  if (name == u"DEUTSCH") return QStringLiteral("de");
  if (name == u"FRANCAIS") return QStringLiteral("fr");
  return QStringLiteral("en");
}

namespace {

struct Reader {
  QString language;
  std::vector<ColorPalette> palettes;
  int depth = 0;
  bool rootIsTable = false;
  bool inPalette = false;  // at depth 2, a "palette" child of the root

  QString Attribute(const XML_Char** attributes, const char* name) const {
    for (int i = 0; attributes[i]; i += 2)
      if (std::strcmp(attributes[i], name) == 0) return QString::fromUtf8(attributes[i + 1]);
    return {};
  }
  QString LocalName(const XML_Char** attributes) const {
    const QString name = Attribute(attributes, language.toLatin1().constData());
    return name.isEmpty() ? Attribute(attributes, "en") : name;
  }
  // Components outside 0-255 are clamped: 300 red would spill into green.
  int Component(const XML_Char** attributes, const char* name) const {
    int value = 0;
    if (!ParseColorNumber(Attribute(attributes, name).trimmed(), value)) return 0;
    return std::clamp(value, 0, 255);
  }

  void Start(const char* name, const XML_Char** attributes) {
    ++depth;
    if (depth == 1) {
      rootIsTable = std::strcmp(name, "table") == 0;
    } else if (depth == 2 && rootIsTable && std::strcmp(name, "palette") == 0) {
      inPalette = true;
      palettes.push_back({Attribute(attributes, "id"), LocalName(attributes), {}});
    } else if (depth == 3 && inPalette && std::strcmp(name, "color") == 0) {
      const int color = static_cast<int>(
          qv::RGB(Component(attributes, "r"), Component(attributes, "g"), Component(attributes, "b")));
      palettes.back().Colors.emplace_back(LocalName(attributes), color);
    }
  }
  void End() {
    if (depth == 2) inPalette = false;
    --depth;
  }
};

}  // namespace

std::vector<ColorPalette> ReadColorPalettes(const QByteArray& xml, const QString& languageCode) {
  Reader r;
  r.language = languageCode;
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                                   XML_ParserFree);
  if (!parser) return {};
  XML_SetUserData(parser.get(), &r);
  XML_SetElementHandler(
      parser.get(),
      [](void* data, const XML_Char* name, const XML_Char** attributes) {
        static_cast<Reader*>(data)->Start(name, attributes);
      },
      [](void* data, const XML_Char*) { static_cast<Reader*>(data)->End(); });
  if (XML_Parse(parser.get(), xml.constData(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK) return {};
  if (!r.rootIsTable) return {};
  return std::move(r.palettes);
}

int LoadColorPalettes(ColorPaletteList& list, const QString& installationFolder, const QString& languageName,
                      const QString& paletteName) {
  if (list.palettes.empty()) {
    QFile file(installationFolder + QStringLiteral("catalogs/ColorTable.xml"));
    if (file.open(QIODevice::ReadOnly)) list.palettes = ReadColorPalettes(file.readAll(), PaletteLanguageCode(languageName));
    if (list.palettes.empty()) list.palettes.push_back({});
  }
  list.current = 0;
  for (size_t i = 0; i < list.palettes.size(); ++i)
    if (list.palettes[i].Id == paletteName) {
      list.current = static_cast<int>(i);
      break;
    }
  return list.current;
}

}  // namespace tw::ide
