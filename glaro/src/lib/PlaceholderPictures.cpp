#include <glaro/lib/Renderer.h>

#include "MissingBody.h"

namespace oxel::glaro::lib {

// The placeholder scenes are rendered through the composition path, which this build does not
// contain: a renderer of this build only shows placeholders that were handed to it.
void Renderer::CreateOfflineTexture() {
    ThrowMissingBody("Renderer::CreateOfflineTexture");
}

void Renderer::CreateEmptyTexture() {
    ThrowMissingBody("Renderer::CreateEmptyTexture");
}

} // namespace oxel::glaro::lib
