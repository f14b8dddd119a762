/*
 * Turns a drop's single local URL into a file system path, checking the count before first(),
 * which needs a non-empty list.
 */
#include "shell/theme_drop.h"

#include <QFile>
#include <QList>
#include <QMimeData>
#include <QUrl>

std::optional<std::string> DroppedThemePath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) return std::nullopt;
    const QString path = urls.first().toLocalFile();
    if (path.isEmpty()) return std::nullopt;
    return QFile::encodeName(path).toStdString();
}
