#pragma once
// The two placeholder pictures of layers and clips without a usable material: the offline card (white
// "Offline Material." on an opaque red square) and a fully transparent square, each
// ImageAsset::OfflineWidth x OfflineHeight. The renderer builds each on first use and keeps it.

#include <glaro/gl/KtTexture.h>

namespace oxel::glaro::lib {

struct RenderContext;

// Renders the card (or the transparent square) from a throw-away composition through the ordinary
// composition path and copies it into a new texture. Leaves framebuffer 0 bound and the ping-pong
// framebuffer without a colour attachment, as the invalid-layer material expects around the build.
// A failure throws and leaves nothing behind.
kcore::gl::KtTexturePtr BuildPlaceholderPicture(RenderContext& context, bool card);

} // namespace oxel::glaro::lib
