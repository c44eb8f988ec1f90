#pragma once
// A module's pixel stage as the plug-in host read it when the module was loaded, and the values a
// module gives its stage for one render (OxelPluginAPI.h says what a stage is). The render engine
// draws runs of stages in passes of its own; the document model only carries them between the two.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace oxel::project {

struct PixelStage {
    std::int32_t kind = 0; // OxelStageColour, OxelStageColourAtPosition or OxelStageMix
    // The GLSL of each variant, every global name beginning with StagePrefix.
    std::vector<std::string> variants;
};

// What every global name of a stage's text begins with.
inline constexpr const char* StagePrefix = "STAGE_";

struct StageUniform {
    std::string name;      // as the stage's text spells it
    std::int32_t type = 0; // OxelUniformFloat ... OxelUniformMatrix4
    std::array<float, 16> floats{};
    std::int32_t integer = 0; // OxelUniformInt
};

struct StageValues {
    std::int32_t variant = 0;
    std::vector<StageUniform> uniforms;
    // The module said this render gives back every colour inside the cube as it is
    // (OxelStageKeepsCube); a module that says nothing is taken to move any colour.
    bool keepsCube = false;
};

} // namespace oxel::project
