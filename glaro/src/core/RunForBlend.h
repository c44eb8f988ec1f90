#pragma once
// A layer whose effects end in a run of pixel stages, composited right after its effects, need not
// draw that run's pass at all: while a RunMayGoIntoBlend lives on the render thread for the layer's
// material, the material may leave its last run undrawn, its picture's texture unwritten, and the
// composite puts the run's input through the stages in its own program instead, where it reads the
// picture texel for texel. Any other use of the picture draws the run first (DrawRunLeftForBlend),
// as its own pass would have drawn it.

#include <core/PixelStages.h>
#include <core/PlanePictures.h>
#include <glaro/gl/KtTexture.h>

#include <functional>

namespace oxel::glaro::lib {

struct EffectCensus;

// The run left undrawn: the texture its pass would have drawn (the layer's picture), the run's input
// (a texture of the same size, read at the same texels), the stages with their values, and the
// position a stage is handed for the picture's texel (x, y), counted from its lower-left texel:
// (x + 0.5, y + 0.5) times positionScale, as the run's own pass hands it.
struct RunLeftForBlend {
    const kcore::gl::KtTexture* picture = nullptr;
    kcore::gl::KtTexturePtr input;
    StageRun run;
    float positionScale[2] = {1.0f, 1.0f};
    // The input's own draw from decoded planes, where that too was left undrawn: whoever reads the
    // input draws it first (the run's draw does), a planes pass may read the planes instead.
    PlanePictureLeftPtr planes;
};

// While it lives, the last run of `owner`'s effects may be left for the composite. Whatever is still
// left when it ends is drawn then: the picture is whole again for whoever reads it after.
class RunMayGoIntoBlend {
public:
    explicit RunMayGoIntoBlend(const void* owner);
    ~RunMayGoIntoBlend();
    RunMayGoIntoBlend(const RunMayGoIntoBlend&) = delete;
    RunMayGoIntoBlend& operator=(const RunMayGoIntoBlend&) = delete;

private:
    const void* outer_;
};

// Leaves `owner`'s run undrawn: `draw` draws it into the picture when anything needs the picture
// itself. False, with nothing kept, when no RunMayGoIntoBlend of this thread waits for that owner or a
// run is left already.
bool LeaveRunForBlend(const void* owner, RunLeftForBlend left, std::function<void()> draw);
// The run left undrawn into `picture`, or null.
const RunLeftForBlend* RunLeftInto(const kcore::gl::KtTexture& picture);
// Draws the run left on this thread, if one is, leaving the active unit and unit 0's texture as it
// found them.
void DrawRunLeftForBlend();
// Draws a run left undrawn, leaving the active unit and unit 0's texture as it found them.
void DrawLeftRun(const std::function<void()>& draw);
// The composite drew the run from its input: it is forgotten undrawn, counted in the census.
void TakeRunLeftForBlend(EffectCensus& census);
// Hands the run left on this thread, with the draw that makes its picture, to the caller, which
// either makes the picture from the run's input itself or calls the draw before anything reads the
// picture; nothing is left afterwards. False when no run is left.
bool TakeRunLeftForBlend(RunLeftForBlend& run, std::function<void()>& draw);

} // namespace oxel::glaro::lib
