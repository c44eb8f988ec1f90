/*
 * Reads a file as UTF-8 text on the first request for its path and answers later requests from a
 * cache that drops nothing.
 */
#include <kit/StyleSheets.h>

#include <QFile>
#include <QHash>

namespace oxel::ui::common {

QString LoadStyleSheet(const QString& path) {
    static QHash<QString, QString> cache;
    const auto it = cache.constFind(path);
    if (it != cache.constEnd())
        return *it;
    QString text;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        text = QString::fromUtf8(file.readAll());
    cache.insert(path, text);
    return text;
}

} // namespace oxel::ui::common
