/*
 * Encodes docking drags as QDataStream payloads under one MIME type for tabs and one for
 * containers, and decodes them on the receiving side. The readers return nullopt for a missing
 * format, a short payload or a bad identifier, so drop code needs a single test.
 * AcceptTabDragEnter combines the tab reader with the panel-type mask. The remaining helpers
 * decide when a press becomes a drag, identify and picture the dragged tab, and announce the end
 * of a drag through the model.
 */
#include <docking/DockingDrag.h>

#include <model/DragMimeType.h>

#include <QApplication>
#include <QDataStream>
#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <exception>

namespace oxel::ui {

namespace {

// The program writes and reads every drag payload with one stream version.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_4_6;

struct SourceStandIn {
    QPointer<QObject> source;
    bool active = false;
};

SourceStandIn& StandIn() {
    static SourceStandIn standIn;
    return standIn;
}

// Turns both a wrong length and an exception from the KtID constructor into nullopt, so malformed
// drag data does not throw into an event handler.
std::optional<kcore::KtID> ParseId(const QString& text) {
    if (text.size() != 36)
        return std::nullopt;
    try {
        return kcore::KtID(text.toStdString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

QString TabMimeType() {
    return common::DragMimeType(QStringLiteral("tab"));
}

QString ContainerMimeType() {
    return common::DragMimeType(QStringLiteral("container"));
}

QByteArray WriteTabDragData(const kcore::KtID& sourceContainerId, qint32 width, qint32 panelType) {
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // Has to match the version set by the reader, and to be set before the first value is written.
    stream.setVersion(kStreamVersion);
    // ReadTabDragData reads these in the same order and with the same types. A 36-character
    // identifier takes 4 + 72 bytes and the integers 4 each, 84 in all.
    stream << QString::fromStdString(sourceContainerId.ToStdString()) << width << panelType;
    return data;
}

std::optional<TabDragData> ReadTabDragData(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasFormat(TabMimeType()))
        return std::nullopt;
    const QByteArray data = mime->data(TabMimeType());
    QDataStream stream(data);
    stream.setVersion(kStreamVersion);
    QString text;
    TabDragData result;
    stream >> text >> result.width >> result.panelType;
    // A payload that ends early sets the stream status, so half-read values are not returned.
    // Extra bytes after the last field go unnoticed.
    if (stream.status() != QDataStream::Ok)
        return std::nullopt;
    const std::optional<kcore::KtID> id = ParseId(text);
    if (!id)
        return std::nullopt;
    result.sourceContainerId = *id;
    return result;
}

QByteArray WriteContainerDragData(const kcore::KtID& containerId) {
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << QString::fromStdString(containerId.ToStdString());
    return data;
}

std::optional<kcore::KtID> ReadContainerDragData(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasFormat(ContainerMimeType()))
        return std::nullopt;
    const QByteArray data = mime->data(ContainerMimeType());
    QDataStream stream(data);
    stream.setVersion(kStreamVersion);
    QString text;
    stream >> text;
    if (stream.status() != QDataStream::Ok)
        return std::nullopt;
    // The identifier is the whole payload, so its check also decides the result.
    return ParseId(text);
}

QObject* DragSource(const QDropEvent* event) {
    if (StandIn().active)
        return StandIn().source;
    return event ? event->source() : nullptr;
}

void SetDragSourceForTesting(QObject* source, bool active) {
    StandIn().source = source;
    StandIn().active = active;
}

bool AcceptsPanelType(int mask, int panelType) {
    // Zero would pass the bit test below against any mask, so it is handled apart and matches just
    // a mask of 0. Otherwise all bits of the type must be in the mask: with mask 6, type 2 passes,
    // but type 3 leaves 2 and fails.
    if (panelType == 0)
        return mask == 0;
    return (panelType & mask) == panelType;
}

bool AcceptTabDragEnter(QDragEnterEvent* drag, int mask) {
    const auto data = ReadTabDragData(drag->mimeData());
    if (data && AcceptsPanelType(mask, data->panelType)) {
        drag->acceptProposedAction();
        return true;
    }
    // Unreadable data and a refused panel type end the same way, with the event ignored.
    drag->ignore();
    return false;
}

bool DragPress::StartsDragAt(const QPoint& at) const {
    // The position (-1, -1) means no press is recorded. The distance must be exceeded, not just
    // reached: with a threshold of 10, a move of (6, 4) does not start a drag and (6, 5) does.
    return position != QPoint(-1, -1) &&
           (at - position).manhattanLength() > QApplication::startDragDistance();
}

bool IsTab(const QObject* object) {
    // Compares the class name as text, so no definition of the class is needed here, but the
    // string must follow any change of its name or namespace. Subclasses with their own Q_OBJECT
    // do not match.
    return object && qstrcmp(object->metaObject()->className(), "oxel::ui::Tab") == 0;
}

bool IsTabSpacer(const QObject* object) {
    return object && qstrcmp(object->metaObject()->className(), "oxel::ui::TabSpacer") == 0;
}

QPixmap DragCursorPixmap(QWidget* source) {
    if (!IsTab(source))
        return QPixmap();
    QPixmap pixmap;
    // Called by name through the meta-object, so WidgetPixmap must stay invokable with this return
    // type. The direct connection makes the result available at once; if the call fails, the
    // pixmap stays null.
    QMetaObject::invokeMethod(source, "WidgetPixmap", Qt::DirectConnection, Q_RETURN_ARG(QPixmap, pixmap));
    return pixmap;
}

} // namespace oxel::ui

#include <common/application/OxelApplication.h>
#include <common/document/OxelDocument.h>
#include <model/SignalSlotController.h>

#include <docking/WindowSystemModel.h>

namespace oxel::ui {

// Returns null when there is no application or no open document, so callers have to test the
// result.
std::shared_ptr<common::SignalSlotController> DockingHub() {
    common::OxelApplication* app = common::OxelApplication::Instance();
    if (app == nullptr)
        return nullptr;
    const auto document = app->GetDocument();
    return document ? document->GetSignalSlotController() : nullptr;
}

void PostDockingDragEnd(const std::shared_ptr<WindowSystemModel>& model) {
    // Each call sends a newly generated identifier, so receivers can recognise the event by its
    // data type and field, not by the identifier.
    if (model)
        model->NotifyDataChanged(static_cast<common::DataType>(DataTypePanel), kcore::KtID::Generate(),
                                 static_cast<common::DataField>(FieldDockingDragEnd), 1, QVariant());
}

} // namespace oxel::ui
