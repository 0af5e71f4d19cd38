/*
 * Shows a file or folder in the desktop's file manager, first over the session bus and otherwise
 * by starting a program.
 */
#include "filemanager.h"

#include "filenames.h"
#include "os/process.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

namespace tw::ide {
namespace {

constexpr int kBusTimeoutMs = 3000;

}  // namespace

bool ShowFolder(const QString& path) {
  if (path.isEmpty()) return false;
  os::ProcessOptions options;
  options.program = "xdg-open";
  options.arguments = {path.toStdString()};
  return os::startDetached(options);
}

QString FileUri(const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

void ShowFileInExplorer(const QString& path) {
  if (path.isEmpty()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{FileUri(path)} << QString();
    // Blocks the caller for up to three seconds. An error reply or a timeout is not a
    // ReplyMessage, so both fall through to opening the folder.
    if (bus.call(call, QDBus::Block, kBusTimeoutMs).type() == QDBusMessage::ReplyMessage) return;
  }
  ShowFolder(FolderPart(path));
}

}  // namespace tw::ide
