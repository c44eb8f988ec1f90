#pragma once
// Chroma UV Blur: blurs only the chroma of the layer (YUV, box blur, luma and alpha written back),
// softening the blocky colour edges of compressed footage before keying.

#include <framework/PluginEntry.h>

namespace oxel::modules::chroma_blur {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::chroma_blur
