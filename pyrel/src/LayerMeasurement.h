#pragma once
// The size and corner of a layer's content, as the objects bound to a composition layer (emitter
// shapes and layer colliders) measure it: an asset layer by its asset, a grade layer by its own size,
// a text layer by its text box.

#include <kcore/matl/KtPoint.h>
#include <project/AbstractLayer.h>
#include <project/Project.h>

#include <cstdint>

namespace oxel::pyrel::detail {

// Width and height of the content: an asset layer's asset (0 when the project does not hold it), a
// grade layer's size, a text layer's box truncated toward zero. Other kinds leave both unchanged.
void LayerContentSize(const project::ProjectPtr& project, const project::LayerPtr& layer, std::int32_t& width,
                      std::int32_t& height);
// The content's top-left corner in layer coordinates: a text layer's box corner, else (0, 0).
kcore::matl::KtPoint2_32f LayerContentMinimum(const project::LayerPtr& layer);
// An asset layer's effects at a time may grow or move its content: width and height become the size
// after them and offset the shift of the corner. Other kinds leave all three unchanged.
void LayerPostFilterDimensions(const project::ProjectPtr& project, const project::LayerPtr& layer,
                               double time, kcore::matl::KtPoint2_32f& offset, int& width, int& height);

} // namespace oxel::pyrel::detail
