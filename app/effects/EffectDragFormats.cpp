/*
 * Names the drag formats by looking each one up in the shared DragKind table, and packs texts into
 * byte arrays for them. Both writers fix the stream version before the first write, and a reader
 * has to set the same one.
 */
#include <effects/EffectDragFormats.h>

#include <model/DragMimeType.h>

#include <QDataStream>
#include <QIODevice>

namespace oxel::ui::effects {

namespace {

// The version every payload of the program is written and read with.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_4_6;

} // namespace

QString VisualEffectMimeType() {
    return common::DragMimeType(common::DragKind::VisualEffect);
}
QString VisualEffectCompOnlyMimeType() {
    return common::DragMimeType(common::DragKind::VisualEffectCompOnly);
}
QString AudioEffectMimeType() {
    return common::DragMimeType(common::DragKind::AudioEffect);
}
QString AudioEffectCompOnlyMimeType() {
    return common::DragMimeType(common::DragKind::AudioEffectCompOnly);
}
QString VisualPresetMimeType() {
    return common::DragMimeType(common::DragKind::VisualPreset);
}
QString VisualPresetCompOnlyMimeType() {
    return common::DragMimeType(common::DragKind::VisualPresetCompOnly);
}
QString AudioPresetMimeType() {
    return common::DragMimeType(common::DragKind::AudioPreset);
}
QString AudioPresetCompOnlyMimeType() {
    return common::DragMimeType(common::DragKind::AudioPresetCompOnly);
}
QString Effect3DMimeType() {
    return common::DragMimeType(common::DragKind::Effect3D);
}
QString Preset3DMimeType() {
    return common::DragMimeType(common::DragKind::Preset3D);
}
QString VisualTransitionMimeType() {
    return common::DragMimeType(common::DragKind::VisualTransition);
}
QString AudioTransitionMimeType() {
    return common::DragMimeType(common::DragKind::AudioTransition);
}

// The text "Ab" becomes 8 bytes: the length 4, then two code units of 2 bytes each.
QByteArray WriteSinglePayload(const QString& text) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << text;
    return bytes;
}

QByteArray WriteListPayload(const QStringList& texts) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    // The cast fixes the count at 4 bytes, whereas the list's own size type can be wider and would
    // shift everything after it. The texts "A" and "B" take 4 + 6 + 6 = 16 bytes; an empty list is
    // just a zero count.
    stream << static_cast<qint32>(texts.size());
    for (const QString& text : texts)
        stream << text;
    return bytes;
}

} // namespace oxel::ui::effects
