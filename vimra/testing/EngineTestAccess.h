#pragma once
// The suite's way to make engines over the manual audio backend, and to the engine's private steps.

#include <vimra/PlaybackEngine.h>

#include <audioout/AudioOutput.h>

#include <cstdint>
#include <functional>
#include <utility>

namespace oxel::vimra {

struct PlaybackEngineTestAccess {
    static PlaybackEngine::Err Create(const std::shared_ptr<audioout::AudioSystem>& system,
                                      std::shared_ptr<PlaybackEngine>& result,
                                      const std::shared_ptr<audioout::AudioSystem>& fallback = nullptr) {
        return PlaybackEngine::Create(system, result, fallback);
    }
    static PlaybackEngine::Err CreateSdl(std::shared_ptr<PlaybackEngine>& result) {
        return PlaybackEngine::Create(nullptr, nullptr, result);
    }
    static void Uninitialize(PlaybackEngine& engine) { engine.Uninitialize(); }
    static void SetSoundingClock(PlaybackEngine& engine, std::function<std::int64_t()> clock) {
        engine.SetSoundingClock(std::move(clock));
    }
};

} // namespace oxel::vimra
