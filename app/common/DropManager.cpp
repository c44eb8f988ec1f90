/*
 * Registers the drag record with Qt's meta-type system and decodes object payloads, all or
 * nothing.
 */
#include <common/DropManager.h>

#include <QDataStream>
#include <QIODevice>

#include <exception>

namespace oxel::ui::common {

DropManager::DropManager(QObject* parent) : QObject(parent) {
    // The name matches the signal's fully qualified parameter type, by which queued connections
    // look it up. The static runs the registration once.
    static const int id = qRegisterMetaType<DropData>("oxel::ui::common::DropManager::DropData");
    (void)id;
}

DropManager::~DropManager() = default;

QList<std::pair<int, kcore::KtID>> DropManager::ReadObjectPayload(const QByteArray& bytes, bool* ok) {
    // The least one pair takes: the type and the length of an empty string.
    constexpr qint64 kLeastPairSize = 8;
    QList<std::pair<int, kcore::KtID>> objects;
    const auto fail = [&] {
        if (ok != nullptr)
            *ok = false;
        return QList<std::pair<int, kcore::KtID>>();
    };
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_4_6);
    // Each round reads one block. Empty data skips the loop and gives an empty list with ok true.
    while (!stream.atEnd()) {
        quint32 count = 0;
        stream >> count;
        if (stream.status() != QDataStream::Ok)
            return fail();
        const qint64 left = bytes.size() - stream.device()->pos();
        // Bounds the count before the loop: with 20 bytes left, 20 / 8 allows at most 2 pairs, so
        // a count of 3 fails at once.
        if (qint64(count) > left / kLeastPairSize)
            return fail();
        for (quint32 i = 0; i < count; ++i) {
            qint32 type = 0;
            QString text;
            stream >> type >> text;
            if (stream.status() != QDataStream::Ok || text.size() != 36)
                return fail();
            try {
                objects.append({type, kcore::KtID(text.toStdString())});
            } catch (const std::exception&) {
                return fail();
            }
        }
    }
    if (ok != nullptr)
        *ok = true;
    return objects;
}

} // namespace oxel::ui::common
