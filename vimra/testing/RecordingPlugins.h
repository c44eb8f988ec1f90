/*
 * Gives tests a record of what their audio plug-ins were asked to do. Each Render appends its
 * arguments to a public list in call order and then hands the call to the fake base class, whose
 * result it returns. The lists have no lock, so a test should read them when no other thread is
 * rendering.
 */
#pragma once
// Audio plug-ins that record every call with its arguments, on top of the shared fakes. The effect
// may also change the block (to show which effect sees which samples); its type can be set to
// anything, as a module could misreport it.

#include <project/testing/FakePlugin.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace vimratest {

// The instance is kept as a bare address, for comparing identity.
struct EffectCall {
    const void* instance;
    int channels, rate, bits;
    std::int16_t firstSample;
    int bufferFrames, frames, timelineMs, startMs, endMs;
    std::int64_t position;
};

class RecordingAudioEffect : public oxel::project::testsupport::FakeAudioPlugin {
public:
    oxel::project::AbstractPlugin::PluginType reportedType = TypeAudioEffect;
    std::int16_t add = 0; // added to every sample of the block
    std::vector<EffectCall> renders;

    PluginType Type() const override { return reportedType; }
    int Render(oxel::project::EffectInstance* instance, int channels, int rate, int bits,
               unsigned char* block, int bufferFrames, int frames, int timelineMs, int startMs, int endMs,
               std::int64_t position) override {
        // Read before the block is changed, so the record holds what this effect received. It
        // stays 0 without a block or frames.
        std::int16_t first = 0;
        if (block && frames > 0)
            std::memcpy(&first, block, 2);
        renders.push_back({instance, channels, rate, bits, first, bufferFrames, frames, timelineMs, startMs,
                           endMs, position});
        // Treats the block as interleaved 16-bit samples whatever bits says. The sum wraps instead
        // of saturating: 32767 with an add of 1 becomes -32768.
        for (int i = 0; block && i < frames * channels; ++i) {
            std::int16_t s;
            std::memcpy(&s, block + 2 * i, 2);
            s = static_cast<std::int16_t>(s + add);
            std::memcpy(block + 2 * i, &s, 2);
        }
        // The base class gets the block after the change.
        return FakeAudioPlugin::Render(instance, channels, rate, bits, block, bufferFrames, frames,
                                       timelineMs, startMs, endMs, position);
    }
};

// For the three buffers it notes just whether a pointer was given, so nothing here refers to
// memory that may be gone when the test looks.
struct TransitionCall {
    int side, channels, rate, bits;
    bool from, to, target;
    int fromFrames, toFrames, targetFrames, positionMs, lengthMs, lengthFrames;
};

class RecordingAudioTransition : public oxel::project::testsupport::FakeAudioTransitionPlugin {
public:
    std::vector<TransitionCall> renders;
    int Render(oxel::project::Transition* transition, int side, int channels, int rate, int bits,
               unsigned char* from, int fromFrames, unsigned char* to, int toFrames, unsigned char* target,
               int targetFrames, int positionMs, int lengthMs, int lengthFrames) override {
        renders.push_back({side, channels, rate, bits, from != nullptr, to != nullptr, target != nullptr,
                           fromFrames, toFrames, targetFrames, positionMs, lengthMs, lengthFrames});
        return FakeAudioTransitionPlugin::Render(transition, side, channels, rate, bits, from, fromFrames, to,
                                                 toFrames, target, targetFrames, positionMs, lengthMs,
                                                 lengthFrames);
    }
};

} // namespace vimratest
