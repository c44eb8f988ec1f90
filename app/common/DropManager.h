#pragma once
// The drag-and-drop engine of the editing views that take drops of objects (the property trees
// and the composite shot's layer timeline). So far it carries the record of a drag in progress,
// the three signals from which a view draws its drop indicator, and the reader of the object
// payloads that the property trees drag.

#include <kcore/KtID.h>

#include <QMetaType>
#include <QObject>
#include <QPoint>
#include <QStringList>

#include <utility>

namespace oxel::ui::common {

class DropManager : public QObject {
    Q_OBJECT

public:
    // The record of the drag in progress, handed to the view with every move.
    struct DropData {
        QStringList Formats;      // the drag's formats that the view accepts
        QPoint GlobalPosition;    // the pointer, in screen coordinates
        QPoint IndicatorPosition; // where the view draws its indicator
        int DropFrame = 0;
        int DropIndex = 0;
        kcore::KtID ObjectID;
    };

    explicit DropManager(QObject* parent = nullptr);
    ~DropManager() override;

    // The (object type, identifier) pairs of a payload of the "composition-" object formats: one
    // block per object type, a 32-bit count and then (type, identifier text) pairs, read until the
    // data end. The data may come from another process: a count beyond the bytes left, a short
    // read or an identifier that does not parse gives an empty list and ok false.
    static QList<std::pair<int, kcore::KtID>> ReadObjectPayload(const QByteArray& bytes, bool* ok);

signals:
    void SignalDragAccepted();
    void SignalDragMoved(const oxel::ui::common::DropManager::DropData& data);
    void SignalDragRejected();
};

} // namespace oxel::ui::common

Q_DECLARE_METATYPE(oxel::ui::common::DropManager::DropData)
