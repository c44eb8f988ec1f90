#pragma once
// The drag and clipboard formats of the sequence editor: clips (the records of SequenceTools) and
// the effect lists of one clip's video or audio effects.

#include <model/DragMimeType.h>

#include <QString>

namespace oxel::ui::sequence {

inline QString SequenceObjectMimeType() {
    return common::DragMimeType(common::DragKind::SequenceObject);
}

inline QString VisualEffectInstanceMimeType() {
    return common::DragMimeType(common::DragKind::SequenceVisualEffect);
}

inline QString AudioEffectInstanceMimeType() {
    return common::DragMimeType(common::DragKind::SequenceAudioEffect);
}

} // namespace oxel::ui::sequence
