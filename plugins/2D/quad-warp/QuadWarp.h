#pragma once
// Quad Warp: maps the layer onto a four-cornered shape through the inverse bilinear mapping, with
// an optional perspective bend; the output grows to the corners' bounding box.

#include <framework/PluginEntry.h>

#include <array>

namespace oxel::modules::quad_warp {

const framework::ModuleDefinition& Definition();

// The uniforms of the warp for corners in pixels from the frame centre (x already divided by the
// aspect where needed), in the order top left, top right, bottom left, bottom right.
struct WarpSetup {
    float a = 0, b0 = 0, c0 = 0;
    std::array<float, 4> mrVecs{};
    std::array<float, 4> qp{};
    std::array<float, 2> perspectiveDepth{1, 1};
};
WarpSetup ComputeWarp(const std::array<std::array<float, 2>, 4>& corners, bool perspective);

} // namespace oxel::modules::quad_warp
