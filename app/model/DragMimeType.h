#pragma once
// Every drag and clipboard format of the program is "application/oxel-<kind>-" followed by one
// fixed suffix, so that payloads of this program are told apart from look-alikes of others. Build
// the types here, never as literals.

#include <QAnyStringView>
#include <QString>

namespace oxel::ui::common {

inline constexpr char kDragMimeSuffix[] = "lorvex";

// The kinds of object that the program's views drag or put on the clipboard.
namespace DragKind {
inline constexpr char MediaTree[] = "media-tree";
inline constexpr char MediaTrimmer[] = "media-trimmer";
// "CompOnly" kinds carry effects and presets that apply only to composite shots.
inline constexpr char VisualEffect[] = "effects-resource-visualeffect";
inline constexpr char VisualEffectCompOnly[] = "effects-resource-visualeffect-componly";
inline constexpr char AudioEffect[] = "effects-resource-audioeffect";
inline constexpr char AudioEffectCompOnly[] = "effects-resource-audioeffect-componly";
inline constexpr char VisualPreset[] = "effects-resource-visualpreset";
inline constexpr char VisualPresetCompOnly[] = "effects-resource-visualpreset-componly";
inline constexpr char AudioPreset[] = "effects-resource-audiopreset";
inline constexpr char AudioPresetCompOnly[] = "effects-resource-audiopreset-componly";
inline constexpr char Effect3D[] = "effects-resource-effect3d";
inline constexpr char Preset3D[] = "effects-resource-preset3d";
inline constexpr char VisualTransition[] = "effects-resource-visualtransition";
inline constexpr char AudioTransition[] = "effects-resource-audiotransition";
inline constexpr char CompositionLayer[] = "composition-layer";
inline constexpr char CompositionVisualEffect[] = "composition-visual-effect-instance";
inline constexpr char CompositionAudioEffect[] = "composition-audio-effect-instance";
inline constexpr char CompositionMask[] = "composition-mask";
inline constexpr char CompositionForce[] = "composition-force";
inline constexpr char CompositionDeflector[] = "composition-deflector";
inline constexpr char CompositionEmitterSystem[] = "composition-emitter-system";
inline constexpr char CompositionParticleSystem[] = "composition-particle-system";
inline constexpr char CompositionFreeParticleSystem[] = "composition-free-particle-system";
inline constexpr char CompositionProperty[] = "composition-property";
inline constexpr char SequenceObject[] = "sequence-object";
inline constexpr char SequenceVisualEffect[] = "sequence-visual-effect-instance";
inline constexpr char SequenceAudioEffect[] = "sequence-audio-effect-instance";
inline constexpr char VisualTransitionObject[] = "visual-transition-object";
inline constexpr char AudioTransitionObject[] = "audio-transition-object";
inline constexpr char SequenceVideoTrack[] = "sequence-video-track";
inline constexpr char SequenceAudioTrack[] = "sequence-audio-track";
inline constexpr char TextTokens[] = "text-tokens";
inline constexpr char Tab[] = "tab";
inline constexpr char Container[] = "container";
} // namespace DragKind

// kind as the format names it: one of DragKind.
inline QString DragMimeType(QAnyStringView kind) {
    return QStringLiteral("application/oxel-") + kind.toString() + QLatin1Char('-') +
           QLatin1String(kDragMimeSuffix);
}

} // namespace oxel::ui::common
