#pragma once
// The engine's own pass for a run of video effects that offer pixel stages: the input read once at
// each fragment, as a module's own per-pixel pass reads it (texel for texel where the frame lies on
// it so, else through its own filter), every stage of the run applied in turn, the result written
// over the frame. One pass and one target where the effects would have drawn one each.

#include <core/PixelStages.h>
#include <core/ShaderManager.h>

#include <pluginapi/OxelTexture.h>

#include <cstdint>

namespace oxel::glaro::lib {

// The frame of the pass: what it reads, the frame's size in the render record's units (what the
// quad spans and the stages' positions run over) and the target's pixels it covers.
struct StagePassFrame {
    tagOxelTexture source{};
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t viewportWidth = 0;
    std::int32_t viewportHeight = 0;
};

// A run's pass over its frame with the program chosen (built now when it was not yet), to be drawn
// now or later: the colour rounded to 8-bit code values between the stages when `rounded`. None
// when the run's program does not build (a stage's text that does not compile): each effect then
// draws its own pass.
class StageRunPass {
public:
    StageRunPass() = default;
    StageRunPass(ShaderManager& shaders, StageRun run, const StagePassFrame& frame, bool rounded);

    explicit operator bool() const { return program_ != nullptr; }
    // Draws the run into the bound framebuffer's colour attachment 0 over (0, 0, viewportWidth,
    // viewportHeight), without blending, its stages' uniforms set in its program. Leaves no program
    // in use, unit 0 active with the source bound on it, the viewport set.
    void Draw() const;

private:
    ShaderManager* shaders_ = nullptr;
    kcore::gl::KtShaderProgramPtr program_;
    StageRun run_;
    StagePassFrame frame_;
};

// The run's pass drawn at once (StageRunPass::Draw); false, with nothing drawn, when its program
// does not build.
bool DrawStageRunPass(ShaderManager& shaders, const StageRun& run, const StagePassFrame& frame, bool rounded);

// The frame of a transition's stage drawn by the engine: both clips read at the fragment through
// their own filters, as the transition's own pass reads them.
struct StageMixFrame {
    tagOxelTexture outgoing{};
    tagOxelTexture incoming{};
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t viewportWidth = 0;
    std::int32_t viewportHeight = 0;
};

// Draws the transition's mix stage into the bound framebuffer's colour attachment 0 over the
// viewport, as DrawStageRunPass draws a run: false when its program does not build. Leaves no
// program in use, unit 0 active, both clips unbound.
bool DrawStageMixPass(ShaderManager& shaders, const StageOfRun& mix, const StageMixFrame& frame);

// Whether the mix's pass builds (building it now when it was not yet): a draw left to be drawn
// later, if at all, leans on it.
bool StageMixBuilds(ShaderManager& shaders, const StageOfRun& mix);

// Whether a full-frame quad over the viewport reads the source texel for texel: its texture
// rectangle lies on whole texels and spans as many texels as the viewport has pixels (mirrored or
// not).
bool ReadsSourceTexelForTexel(const tagOxelTexture& source, std::int32_t viewportWidth,
                              std::int32_t viewportHeight);

} // namespace oxel::glaro::lib
