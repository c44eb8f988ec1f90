#pragma once
// The GLSL of a run of modules' pixel stages drawn in one program (project/PixelStage.h): each
// stage's text with its global names moved under a prefix of its own, and one function that applies
// them in turn. Between two stages the colour is rounded to the code values of the 8-bit target the
// stage before would have drawn into, and clamped as that target clamps, so that the run gives the
// picture the separate passes give.

#include <glaro/gl/KtShaderProgram.h>

#include <project/PixelStage.h>

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::glaro::lib {

// One stage of a run: the module's stage and its values for the render.
struct StageOfRun {
    const project::PixelStage* stage = nullptr;
    project::StageValues values;
};

using StageRun = std::vector<StageOfRun>;

// The stage's text with every name beginning with STAGE_ (where a name begins) given `prefix`
// instead.
std::string WithStagePrefix(const std::string& text, const std::string& prefix);

// The run's texts, each stage under the prefix `<name>_s<index>_`, and
// `vec4 <name>(vec4 colour, vec2 position)` applying them in order, rounded between them when
// `rounded` by `vec4 <name>_Rounded(vec4 colour)` (clamped to 0..1 and rounded to 8-bit code values,
// as an 8-bit target holds a colour). The effect stages take the colour (and the position); a mix
// stage is not part of a run.
std::string StageRunSource(const StageRun& run, const std::string& name, bool rounded);

// What the program of StageRunSource depends on, for caching it: the variants' texts in order and
// the rounding.
std::string StageRunKey(const StageRun& run, bool rounded);

// Whether a stage of the run reads the pixel's position.
bool RunReadsPosition(const StageRun& run);

// Uploads one stage's uniforms into `program`, which is in use, under the names its text was given
// with `prefix` in place of STAGE_.
void SetStageUniforms(const kcore::gl::KtShaderProgram& program, const StageOfRun& stage,
                      const std::string& prefix);

// Uploads each stage's uniforms into `program`, which is in use, under the names StageRunSource
// gave them.
void SetStageRunUniforms(const kcore::gl::KtShaderProgram& program, const StageRun& run,
                         const std::string& name);

} // namespace oxel::glaro::lib
