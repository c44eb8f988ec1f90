#pragma once
// A frame read back as the encoder's planes whose last draw is one picture through a known function
// (two layers' pictures mixed, or a layer's picture through a run of pixel stages) need not draw that
// last draw at all: while a FrameForPlanes lives on the frame render's thread, the draw that ends its
// root's picture may be left undrawn, with the mix the planes pass makes of it instead; any other use
// of the picture draws it first (Draw, DrawLeftFrameDraw). Only the draw that writes the frame's
// picture whole, with nothing drawn over it after, may be left.

#include <core/Canvas.h>
#include <core/YuvPlanesPass.h>
#include <glaro/gl/KtTexture.h>

#include <functional>
#include <memory>

namespace oxel::glaro::lib {

class FrameForPlanes {
public:
    // `root` null: nothing may be left.
    explicit FrameForPlanes(const void* root);
    ~FrameForPlanes();
    FrameForPlanes(const FrameForPlanes&) = delete;
    FrameForPlanes& operator=(const FrameForPlanes&) = delete;

    // The mix of the draw left undrawn into the frame's texture, or null when none is.
    const YuvPairMix* MixInto(const Canvas& frame) const;
    // Draws the draw left undrawn, if one is, as it would have been drawn.
    void Draw();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// Whether the draw that ends `root`'s picture may be left: a FrameForPlanes of this thread waits for
// that root, nothing is left yet, and the draw lies `depth` trees deep (the root composition's own
// tree is one, a sequence's records none).
bool FrameDrawMayBeLeft(const void* root, int depth);
// Leaves the draw into `target`: the planes pass makes `mix` instead, and `draw` draws it, into
// `target`, when anything else needs the picture. False, with nothing kept, when no FrameForPlanes
// of this thread waits or one draw is left already.
bool LeaveFrameDraw(const kcore::gl::KtTexturePtr& target, YuvPairMix mix, std::function<void()> draw);
// Draws the draw left on this thread, if one is: whatever draws after it, or reads what it drew, calls
// this first.
void DrawLeftFrameDraw();

// Counts the trees drawn one inside another on this thread, while it lives. A draw an earlier tree
// left undrawn is drawn first: it is the picture the new tree may read or draw over.
class TreeOnThread {
public:
    TreeOnThread();
    ~TreeOnThread();
    TreeOnThread(const TreeOnThread&) = delete;
    TreeOnThread& operator=(const TreeOnThread&) = delete;
};

// While it lives, the draw of `owner` that ends the frame's picture may be left undrawn for the
// planes pass: the last run of pixel stages of a clip's material, whose picture becomes the frame,
// or the mix of a transition record drawn into the frame; null: nothing may.
class LastDrawMayBeLeft {
public:
    explicit LastDrawMayBeLeft(const void* owner);
    ~LastDrawMayBeLeft();
    LastDrawMayBeLeft(const LastDrawMayBeLeft&) = delete;
    LastDrawMayBeLeft& operator=(const LastDrawMayBeLeft&) = delete;

private:
    const void* outer_;
};

bool MayLeaveLastDraw(const void* owner);

} // namespace oxel::glaro::lib
