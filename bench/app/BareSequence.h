#pragma once
// The floor of the ten-clip job: the clips' pictures decoded by FFmpeg's libraries as they are (4:2:0
// planes), each frame uploaded as one texture of the encoder's planes, drawn by one pass (a copy,
// or in a dissolve a mix of the two clips' frames, each read once a pixel; with colour effects, the
// effects and the mix in one pass writing the planes, BareColourPass.h) and read back as the
// encoder's input, pushed as planes with the frame's sound on a writer thread. The sound is decoded
// before the job, as ours reads it from its conform cache. Apart from the benchmark's source: this
// side includes GLEW, which Qt's GL headers do not mix with.

#include <memory>
#include <string>
#include <vector>

namespace kstw::media {
class KtAbstractVideoEncoder;
class KtAbstractAudioEncoder;
} // namespace kstw::media

namespace benchapp {

// The uniforms of a clip's two colour effects, as the modules compute them from their sliders; off:
// effects at rest, which change no pixel.
struct BareColour {
    bool on = false;
    float contrast = 1.0f, value = 0.0f; // Brightness & Contrast: rgb * contrast + value
    float saturation = 1.0f;             // HSL's master saturation factor (the other groups at rest)
};

struct BareSequenceJob {
    std::string clip;         // the file every clip reads from its first frame
    std::vector<int> lengths; // each clip's frames
    int dissolve = 0;         // the frames each clip after the first shares with the one before
    int width = 0, height = 0, rate = 0, sampleRate = 0;
};

class BareSequence {
public:
    explicit BareSequence(BareSequenceJob job);
    ~BareSequence();
    BareSequence(const BareSequence&) = delete;
    BareSequence& operator=(const BareSequence&) = delete;

    // Decodes the sound; false (with the reason on stderr) when the clip cannot be read so.
    bool Prepare();
    // One export into the initialised encoders, with a GL context current on the calling thread;
    // false (with the reason on stderr) when a picture could not be read or an encoder refused a
    // frame. The encoders are left to be stopped by the caller. With `colour` on, each clip's
    // picture takes the effects in the frame's one pass (BareColourPass.h).
    bool Export(kstw::media::KtAbstractVideoEncoder& video, kstw::media::KtAbstractAudioEncoder& audio,
                const BareColour& colour = {});
    // Pictures decoded by the last export.
    int Decoded() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace benchapp
