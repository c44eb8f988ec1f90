#pragma once
// The arguments of one sample draw of a layer (AbstractMaterial::DrawSample): the material's own
// size, the canvas composited over, the lists and range drawn, the view, and the canvas that
// receives the drawn run.

#include <glaro/GlaroApi.h>
#include <glaro/gl/KtRenderBuffer.h>
#include <glaro/lib/AbstractMaterial.h>
#include <glaro/lib/Canvas.h>
#include <glaro/lib/TriangleList.h>

#include <cstdint>

namespace oxel::glaro::lib {

struct GLARO_API CompositeRecord {
    std::int32_t width = 0;
    std::int32_t height = 0;
    CanvasPtr target;
    TriangleListVector lists;
    ListRange range;
    GlaroCameraPtr camera;
    Renderer* renderer = nullptr;
    int downsample = 3;
    float scale = 1.0f;
    const LightList* lights = nullptr;
    AlphaShadowMapCache* shadowMaps = nullptr;
    kcore::gl::KtRenderBufferPtr multisample;
    // The renderer's auxiliary canvas when the draw is multisampled; may be empty.
    CanvasPtr auxiliary;
    CanvasPtr result;
};

} // namespace oxel::glaro::lib
