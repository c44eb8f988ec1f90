#include <core/RenderContext.h>
#include <core/RunForBlend.h>
#include <glaro/gl/GlApi.h>

#include <utility>

namespace oxel::glaro::lib {

using namespace kcore::gl;

namespace {

struct LeftRun {
    bool left = false;
    RunLeftForBlend run;
    std::function<void()> draw;
};

thread_local const void* t_owner = nullptr;
thread_local LeftRun t_left;

} // namespace

RunMayGoIntoBlend::RunMayGoIntoBlend(const void* owner) : outer_(t_owner) {
    // A run an outer scope left is the picture this one's layer may read or draw over.
    DrawRunLeftForBlend();
    t_owner = owner;
}

RunMayGoIntoBlend::~RunMayGoIntoBlend() {
    try {
        DrawRunLeftForBlend();
    } catch (...) {
        // Unwinding already, or the draw failed: the frame is failing either way, the scope still ends.
        t_left = LeftRun{};
    }
    t_owner = outer_;
}

bool LeaveRunForBlend(const void* owner, RunLeftForBlend left, std::function<void()> draw) {
    if (!owner || owner != t_owner || t_left.left || !left.picture || !left.input)
        return false;
    t_left.left = true;
    t_left.run = std::move(left);
    t_left.draw = std::move(draw);
    return true;
}

const RunLeftForBlend* RunLeftInto(const KtTexture& picture) {
    return t_left.left && t_left.run.picture == &picture ? &t_left.run : nullptr;
}

void DrawRunLeftForBlend() {
    if (!t_left.left)
        return;
    // Whatever the draw holds goes once it is drawn, also when it throws.
    DrawLeftRun(std::exchange(t_left, LeftRun{}).draw);
}

void DrawLeftRun(const std::function<void()>& draw) {
    if (!draw)
        return;
    const GlApi& gl = Gl();
    GLint active = GL_TEXTURE0, bound = 0;
    gl.GetIntegerv(GL_ACTIVE_TEXTURE, &active);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    draw();
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, GLuint(bound));
    gl.ActiveTexture(GLenum(active));
}

void TakeRunLeftForBlend(EffectCensus& census) {
    if (!t_left.left)
        return;
    CountEffectWork(census, &EffectCensus::runsInBlend);
    CountEffectWork(census, &EffectCensus::fusedStages, t_left.run.run.size());
    t_left = LeftRun{};
}

bool TakeRunLeftForBlend(RunLeftForBlend& run, std::function<void()>& draw) {
    if (!t_left.left)
        return false;
    LeftRun left = std::exchange(t_left, LeftRun{});
    run = std::move(left.run);
    draw = std::move(left.draw);
    return true;
}

} // namespace oxel::glaro::lib
