#pragma once
// The arguments of one sample draw of a layer (AbstractMaterial::DrawSample): the lists of the
// batch and the one being drawn, the camera, the renderer and quality, the value handed on to the
// motion-blur accumulation, the multisample buffer and the canvas the sample goes into.

#include <glaro/GlaroApi.h>
#include <glaro/gl/KtRenderBuffer.h>
#include <glaro/lib/AbstractMaterial.h>
#include <glaro/lib/Canvas.h>
#include <glaro/lib/TriangleList.h>

#include <cstddef>

namespace oxel::glaro::lib {

struct GLARO_API CompositeRecord {
    const TriangleListVector* lists = nullptr;
    std::size_t index = 0;
    GlaroCameraPtr camera;
    Renderer* renderer = nullptr;
    int downsample = 3;
    float value = 1.0f;
    kcore::gl::KtRenderBufferPtr multisample;
    // The sample canvas.
    CanvasPtr target;
};

} // namespace oxel::glaro::lib
