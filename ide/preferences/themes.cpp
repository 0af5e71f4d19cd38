#include "themes.h"

#include "os/files.h"
#include "qv.h"
#include "startuptables.h"
#include "themearchive.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace tw::ide {
namespace {

constexpr int kActionImageBase = 200;  // action row r shows image 200 + r
constexpr int kPreviewWidth = 326, kPreviewHeight = 22, kPreviewIcons = 17;

// The built-in images' numbers for the names a theme can give them.
constexpr ThemeImageEntry kTable[] = {
    {"misc:filepanelnew", 79, false},
    {"misc:filepanelproject", 90, true},
    {"fileviewer:open", 5, false},
    {"fileviewer:close", 6, false},
    {"fileviewer:left", 7, false},
    {"fileviewer:right", 8, false},
    {"compiler:edittarget", 62, false},
    {"compiler:defaulttarget", 172, false},
    {"compiler:normaltarget", 173, false},
    {"compiler:disabledtarget", 174, false},
    {"compiler:targetnotdone", 175, false},
    {"compiler:targeterror", 176, false},
    {"compiler:targetwarning", 177, false},
    {"compiler:targetok", 178, false},
    {"compiler:addtarget", 182, false},
    {"compiler:copytarget", 184, false},
    {"compiler:removetarget", 185, false},
    {"compiler:targetup", 186, false},
    {"compiler:targetdown", 187, false},
    {"diff:difftool", 160, false},
    {"diff:open1", 161, false},
    {"diff:open2", 162, false},
    {"diff:colors", 163, false},
    {"diff:vertical", 164, false},
    {"diff:hidefiles", 165, false},
    {"diff:swap", 166, false},
    {"diff:refresh", 167, false},
    {"diff:up", 168, false},
    {"diff:down", 169, false},
    {"diff:fileadd", 170, false},
    {"diff:filedelete", 171, false},
    {"projectpanel:internalfiles", 70, false},
    {"projectpanel:externalfiles", 71, false},
    {"projectpanel:directory", 72, false},
    {"projectpanel:file", 73, false},
    {"projectpanel:filescanned", 74, false},
    {"projectpanel:open", 75, false},
    {"projectpanel:addfile", 76, false},
    {"projectpanel:removefile", 77, false},
    {"projectpanel:rescanfile", 78, false},
    {"history:file", 80, true},
    {"history:eventcreate", 81, true},
    {"history:eventopen", 82, true},
    {"history:eventclose", 83, true},
    {"history:eventsave", 84, true},
    {"history:eventsaveas", 85, true},
    {"history:eventreload", 86, true},
    {"history:eventedit", 87, true},
};

double dpiScale() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? std::max(1.0, screen->logicalDotsPerInch() / 96.0) : 1.0;
}

QString actionName(const ActionRow& row) { return QString::fromLatin1(row.name).mid(5).toLower(); }

// Decoded into the image, scaled by the screen's factor; false leaves the image unset.
bool catchScaled(int image, const QByteArray& bytes, double scale) {
  if (!qv::CatchImage(image, bytes.constData(), std::size_t(bytes.size()))) return false;
  if (scale != 1.0)
    qv::ResizeImage(image, int(qv::ImageWidth(image) * scale + 0.5), int(qv::ImageHeight(image) * scale + 0.5));
  return true;
}

// The first icons of the action table a theme has: from the archive, or the built-in theme's.
std::vector<QImage> previewIcons(const ThemeData* theme, int size, const std::function<QString(int)>& builtInIconName) {
  std::vector<QImage> icons;
  for (const ActionRow& row : ActionTable()) {
    if (int(icons.size()) >= kPreviewIcons) break;
    QImage icon;
    if (theme) {
      if (const auto bytes = ThemeImageBytes(*theme, "menu:" + actionName(row))) icon = QImage::fromData(*bytes);
    } else {
      const int image = kActionImageBase + int(&row - ActionTable().data()) + 1;
      const QString name = builtInIconName ? builtInIconName(image) : QString();
      if (!name.isEmpty() && QIcon::hasThemeIcon(name)) icon = QIcon::fromTheme(name).pixmap(size, size).toImage();
    }
    if (!icon.isNull()) icons.push_back(icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  return icons;
}

}  // namespace

std::span<const ThemeImageEntry> ThemeImageTable() { return kTable; }

int ThemeImageNumber(const QString& name) {
  const QString lower = name.toLower();
  if (lower.startsWith("menu:"))
    for (int r = 0; r < int(ActionTable().size()); ++r)
      if (actionName(ActionTable()[std::size_t(r)]) == lower.mid(5)) return kActionImageBase + r + 1;
  for (const ThemeImageEntry& e : kTable)
    if (lower == QLatin1String(e.name)) return e.image;
  return 0;
}

void LoadCurrentTheme(QString& currentTheme, const QString& installationFolder) {
  if (currentTheme.isEmpty()) return;
  ThemeData theme;
  const QString path = ThemeArchivePath(installationFolder, currentTheme);
  const std::optional<QByteArray> bytes = path.isEmpty() ? std::nullopt : ReadThemeArchiveFile(path);
  if (!bytes || LoadThemeArchive(theme, *bytes) == 0) {
    // Replaced by the built-in theme, which the next save records.
    currentTheme.clear();
    return;
  }
  const double scale = dpiScale();
  for (int r = 0; r < int(ActionTable().size()); ++r) {
    const int image = kActionImageBase + r + 1;
    qv::FreeImage(image);
    if (const auto data = ThemeImageBytes(theme, "menu:" + actionName(ActionTable()[std::size_t(r)])))
      catchScaled(image, *data, scale);
  }
  for (const ThemeImageEntry& e : kTable) {
    if (e.released) qv::FreeImage(e.image);
    if (const auto data = ThemeImageBytes(theme, QString::fromLatin1(e.name))) catchScaled(e.image, *data, scale);
  }
  FreeThemeData(theme);
}

bool ThemeList::AddThemeEntry(const QString& path, const std::function<QString(int)>& builtInIconName) {
  ThemeData theme;
  if (!path.isEmpty()) {
    const std::optional<QByteArray> bytes = ReadThemeArchiveFile(path);
    if (!bytes || LoadThemeArchive(theme, *bytes) == 0) return false;
  }
  ThemeEntry e;
  e.FileName = path.section('/', -1);
  const double scale = dpiScale();
  const int w = int(kPreviewWidth * scale + 0.5), h = int(kPreviewHeight * scale + 0.5);
  e.PreviewImage = qv::CreateImage(qv::Any, w, h, 32);
  if (QImage* preview = e.PreviewImage ? qv::imageObject(e.PreviewImage) : nullptr) {
    const int inset = int(scale + 0.5), size = int(16 * scale + 0.5);
    QPainter p(preview);
    p.fillRect(0, 0, w, h, Qt::black);
    p.fillRect(inset, inset, w - 2 * inset, h - 2 * inset, Qt::white);
    const std::vector<QImage> icons = previewIcons(path.isEmpty() ? nullptr : &theme, size, builtInIconName);
    for (int i = 0; i < int(icons.size()); ++i) p.drawImage(int((3 + 19 * i) * scale + 0.5), int(3 * scale + 0.5), icons[std::size_t(i)]);
  }
  if (path.isEmpty()) {
    e.info = "Tarnwick\nThe icons of breeze-icon-theme\nLicence: LGPL-3.0";
  } else {
    e.info = theme.info[0];
    if (!theme.info[1].isEmpty() || !theme.info[2].isEmpty()) e.info += "\n" + theme.info[1];
    if (!theme.info[2].isEmpty()) e.info += "\n" + theme.info[2];
  }
  FreeThemeData(theme);
  entries_.push_back(e);
  return true;
}

void ThemeList::FillThemeList(const QString& installationFolder, const QString& currentTheme,
                              const std::function<QString(int image)>& builtInIconName) {
  FreeThemeList();
  AddThemeEntry({}, builtInIconName);
  QString folder = installationFolder;
  if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
  folder += "themes/";
  std::vector<os::FolderEntry> files;
  if (!installationFolder.isEmpty() && os::listFolder(folder.toStdString(), files))
    for (const os::FolderEntry& f : files)
      if (!f.isFolder && !f.isLink) AddThemeEntry(folder + QString::fromStdString(f.name), {});
  constexpr int area = 459;  // GADGET_Preferences_Themes
  if (!qv::IsGadget(area)) return;
  qv::OpenGadgetList(area);
  int rowHeight = 22, width = kPreviewWidth, y = 15;
  for (ThemeEntry& e : entries_) {
    e.OptionGadget = qv::OptionGadget(qv::Any, 10, y, rowHeight, rowHeight, "");
    int ow = 0, oh = 0;
    qv::GetRequiredSize(e.OptionGadget, ow, oh);
    rowHeight = std::max({rowHeight, ow, oh});
  }
  for (ThemeEntry& e : entries_) {
    qv::ResizeGadget(e.OptionGadget, 10, y, rowHeight, rowHeight);
    e.ImageGadget = qv::ImageGadget(qv::Any, rowHeight + 10, y, kPreviewWidth, kPreviewHeight, e.PreviewImage);
    e.InfoGadget = qv::TextGadget(qv::Any, rowHeight + 10, y + 27, 10, 10, e.info);
    int iw = 0, ih = 0;
    qv::GetRequiredSize(e.InfoGadget, iw, ih);
    qv::ResizeGadget(e.InfoGadget, rowHeight + 10, y + 27, iw, ih);
    if (e.FileName == currentTheme) qv::SetGadgetState(e.OptionGadget, 1);
    width = std::max(width, iw);
    y += ih + 42;
  }
  qv::CloseGadgetList();
  qv::SetGadgetAttribute(area, qv::AttributeInnerWidth, width + rowHeight + 20);
  qv::SetGadgetAttribute(area, qv::AttributeInnerHeight, y);
}

QString ThemeList::SelectedTheme(const QString& currentTheme) const {
  for (const ThemeEntry& e : entries_)
    if (e.OptionGadget && qv::GetGadgetState(e.OptionGadget)) return e.FileName;
  return currentTheme;
}

bool ThemeList::ThemeSelectionChanged(const QString& currentTheme) const {
  return SelectedTheme(currentTheme) != currentTheme;
}

bool ThemeList::IsOption(int gadget) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const ThemeEntry& e) { return e.OptionGadget == gadget; });
}

void ThemeList::FreeThemeList() {
  for (const ThemeEntry& e : entries_) {
    for (int g : {e.OptionGadget, e.ImageGadget, e.InfoGadget})
      if (g && qv::IsGadget(g)) qv::FreeGadget(g);
    if (e.PreviewImage && qv::IsImage(e.PreviewImage)) qv::FreeImage(e.PreviewImage);
  }
  entries_.clear();
}

}  // namespace tw::ide
