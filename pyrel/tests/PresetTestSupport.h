#pragma once
// The friend through which the preset suites inspect a preset's inner effect.

#include <pyrel/Particle3DEffect.h>
#include <pyrel/Preset3DEffect.h>

#include <memory>

namespace oxel::pyrel {

struct PresetTestAccess {
    static Particle3DEffect& Inner(const project::Effect3DPtr& preset) {
        return std::static_pointer_cast<Preset3DEffect>(preset)->Inner();
    }
    static const project::Effect3DPtr& InnerEffect(const project::Effect3DPtr& preset) {
        return std::static_pointer_cast<Preset3DEffect>(preset)->inner_;
    }
};

} // namespace oxel::pyrel
