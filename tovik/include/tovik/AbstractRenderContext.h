#pragma once
// The host's shared GL context as the plug-in host sees it: something that can be made current, so
// that modules build and free their GL objects in it while they load and unload. It is the render
// engine's context interface, so that one object of the application serves both.

#include <glaro/AbstractGlaroContext.h>

namespace oxel::tovik {

using AbstractRenderContext = glaro::AbstractGlaroContext;

} // namespace oxel::tovik
