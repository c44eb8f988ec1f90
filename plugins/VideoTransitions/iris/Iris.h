#pragma once
// Iris: a regular polygon opening (or closing) over the frame, one clip outside, the other inside.
// Its edges can bulge or pinch, the bulge move along each edge, and the whole shape turn; its
// border is soft. The geometry is built on the processor every frame: one triangle fan per side.

#include <framework/PluginEntry.h>
#include <framework/Quads.h>

#include <vector>

namespace oxel::modules::iris {

const framework::ModuleDefinition& Definition();

struct IrisShape {
    int sides = 8;
    float curvature = 0.0f;
    float pinch = 1.0f;
    float shift = 0.5f;
    float rotation = 0.0f; // radians
};

// Segments per side: 256 / sides, at least 12.
int IrisSegments(int sides);

// The fans of an iris of radius R about (cx, cy), one after another: per side a centre vertex and
// segments + 1 rim vertices. A vertex is (x, y, s, t, distance, reference): the texture coordinates
// follow the frame (w x h) over the range (s0, t0)-(s1, t1); distance is the rim vertex's distance
// from the centre (0 for the centre) and reference the distance the border is measured against.
std::vector<framework::TwoCoordVertex> BuildIrisFans(const IrisShape& shape, float radius, float cx, float cy,
                                                     float width, float height, float s0, float t0, float s1,
                                                     float t1);

} // namespace oxel::modules::iris
