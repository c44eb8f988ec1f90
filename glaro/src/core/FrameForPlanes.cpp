/*
 * Keeps a per-thread chain of waiting frames, linked through `outer`, whose innermost entry can
 * hold one postponed draw. LeaveFrameDraw fills that slot, MixInto reads it, and DrawLeft empties
 * it by running the stored function. The tree count and last-draw owner are separate thread state
 * for the two query functions.
 */
#include <core/FrameForPlanes.h>

#include <utility>

namespace oxel::glaro::lib {

struct FrameForPlanes::State {
    const void* root = nullptr;
    State* outer = nullptr; // the one waiting before, which waits again after
    bool left = false;
    kcore::gl::KtTexturePtr target;
    YuvPairMix mix;
    std::function<void()> draw;
};

namespace {

thread_local FrameForPlanes::State* t_waiting = nullptr;
thread_local int t_trees = 0;
thread_local const void* t_lastDrawOwner = nullptr;

void DrawLeft(FrameForPlanes::State& state) {
    if (!state.left)
        return;
    // Reset before the draw runs, so a nested DrawLeftFrameDraw returns at once instead of drawing
    // twice.
    state.left = false;
    // Whatever the draw holds goes once it is drawn, also when it throws.
    const std::function<void()> draw = std::exchange(state.draw, nullptr);
    state.mix = YuvPairMix{};
    state.target.reset();
    if (draw)
        draw();
}

} // namespace

FrameForPlanes::FrameForPlanes(const void* root) : state_(std::make_unique<State>()) {
    state_->root = root;
    state_->outer = t_waiting;
    t_waiting = state_.get();
}

FrameForPlanes::~FrameForPlanes() {
    // Scopes must end in reverse order on their own thread; a draw still left is dropped undrawn.
    t_waiting = state_->outer;
}

const YuvPairMix* FrameForPlanes::MixInto(const Canvas& frame) const {
    return state_->left && frame.Texture() == state_->target ? &state_->mix : nullptr;
}

void FrameForPlanes::Draw() {
    DrawLeft(*state_);
}

bool FrameDrawMayBeLeft(const void* root, int depth) {
    return root && t_waiting && t_waiting->root == root && !t_waiting->left && t_trees == depth;
}

bool LeaveFrameDraw(const kcore::gl::KtTexturePtr& target, YuvPairMix mix, std::function<void()> draw) {
    FrameForPlanes::State* state = t_waiting;
    // Root and depth are not checked here, only by FrameDrawMayBeLeft.
    if (!state || state->left || !target)
        return false;
    state->left = true;
    state->target = target;
    state->mix = std::move(mix);
    state->draw = std::move(draw);
    return true;
}

void DrawLeftFrameDraw() {
    if (t_waiting)
        DrawLeft(*t_waiting);
}

TreeOnThread::TreeOnThread() {
    // Runs before the count rises, so the postponed draw sees the outer depth.
    DrawLeftFrameDraw();
    ++t_trees;
}

TreeOnThread::~TreeOnThread() {
    --t_trees;
}

LastDrawMayBeLeft::LastDrawMayBeLeft(const void* owner) : outer_(t_lastDrawOwner) {
    // A nested null owner hides the outer one until it ends.
    t_lastDrawOwner = owner;
}

LastDrawMayBeLeft::~LastDrawMayBeLeft() {
    t_lastDrawOwner = outer_;
}

bool MayLeaveLastDraw(const void* owner) {
    return owner && t_lastDrawOwner == owner;
}

} // namespace oxel::glaro::lib
