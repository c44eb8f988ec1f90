#pragma once
// Every drag and clipboard format of the program is "application/oxel-<kind>-" followed by one
// fixed suffix, so that payloads of this program are told apart from look-alikes of others. Build
// the types here, never as literals.

#include <QString>

namespace oxel::ui::common {

inline constexpr char kDragMimeSuffix[] = "lorvex";

// kind as the format names it, for instance "media-tree".
inline QString DragMimeType(const QString& kind) {
    return QStringLiteral("application/oxel-") + kind + QLatin1Char('-') + QLatin1String(kDragMimeSuffix);
}

// The formats of composition objects, shared by the property trees' drags and the clipboard.
inline QString CompositionLayerMimeType() {
    return DragMimeType(QStringLiteral("composition-layer"));
}
inline QString CompositionMaskMimeType() {
    return DragMimeType(QStringLiteral("composition-mask"));
}
inline QString CompositionVisualEffectInstanceMimeType() {
    return DragMimeType(QStringLiteral("composition-visual-effect-instance"));
}
inline QString CompositionAudioEffectInstanceMimeType() {
    return DragMimeType(QStringLiteral("composition-audio-effect-instance"));
}
inline QString CompositionForceMimeType() {
    return DragMimeType(QStringLiteral("composition-force"));
}
inline QString CompositionDeflectorMimeType() {
    return DragMimeType(QStringLiteral("composition-deflector"));
}
inline QString CompositionEmitterSystemMimeType() {
    return DragMimeType(QStringLiteral("composition-emitter-system"));
}
inline QString CompositionParticleSystemMimeType() {
    return DragMimeType(QStringLiteral("composition-particle-system"));
}

} // namespace oxel::ui::common
