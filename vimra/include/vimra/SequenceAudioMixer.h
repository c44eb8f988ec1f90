#pragma once
// The sound of the editor sequence, one block at a time: on every audible track, the clip under the
// block's first video frame, with its effects, its transition and its level. The same time line
// rules and flags as CompositionAudioMixer.

#include <project/EditorSequence.h>
#include <project/Project.h>
#include <vimra/VimraApi.h>

#include <cstdint>

namespace oxel::vimra {

class VIMRA_API SequenceAudioMixer {
public:
    static int GetSamples(const project::ProjectPtr& project, const project::EditorSequencePtr& sequence,
                          std::int64_t start, int frames, unsigned char* buffer, int size, int flags,
                          int rate);
    static unsigned int FrameAudioBufferSize(const project::EditorSequencePtr& sequence, int rate);
    static std::int64_t TotalSampleFrames(const project::EditorSequencePtr& sequence, int flags, int rate);
    static std::int64_t FirstSampleFrame(const project::EditorSequencePtr& sequence, int flags, int rate,
                                         int frame);

    SequenceAudioMixer& operator=(const SequenceAudioMixer&) { return *this; }
};

} // namespace oxel::vimra
