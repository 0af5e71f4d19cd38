#include "asciitable.h"

#include "os/text.h"
#include "preferencefile.h"

#include <algorithm>

namespace tw::ide {

namespace {

constexpr const char* kControlNames[33] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "TAB", "LF",  "VT", "FF", "CR", "SO", "SI",   "DLE",
    "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US", "Space"};

// The HTML 4 entities of Latin-1 160..255.
constexpr const char* kLatin1Entities[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

QString htmlForm(int code) {
  if (code < 32) return QString();
  if (code >= 160) return QStringLiteral("&") + QLatin1String(kLatin1Entities[code - 160]) + ";";
  switch (code) {
    case 34: return "&quot;";
    case 38: return "&amp;";
    case 60: return "&lt;";
    case 62: return "&gt;";
    default: return "&#" + QString::number(code) + ";";
  }
}

}  // namespace

AsciiRow AsciiTableRow(int code) {
  code = std::clamp(code, 0, 255);
  AsciiRow r;
  if (code <= 32) {
    r.columns[0] = QLatin1String(kControlNames[code]);
  } else {
    const char32_t c = code < 128 ? char32_t(code) : os::windows1252ToUnicode(static_cast<unsigned char>(code));
    r.columns[0] = QString::fromUcs4(&c, 1);
  }
  r.columns[1] = QString::number(code);
  r.columns[2] = "$" + QString::number(code, 16).toUpper();
  r.columns[3] = htmlForm(code);
  return r;
}

AsciiTableSettings& asciiTableSettings() {
  static AsciiTableSettings s;
  return s;
}

void LoadAsciiTablePreferences(const PreferenceFile& file) {
  asciiTableSettings().Mode = std::clamp(file.intValue("AsciiTable", "Mode", AsciiInsertChar), 0, 3);
}

void SaveAsciiTablePreferences(PreferenceFile& file) {
  file.addGroup("AsciiTable");
  file.writeInt("Mode", asciiTableSettings().Mode);
}

}  // namespace tw::ide
