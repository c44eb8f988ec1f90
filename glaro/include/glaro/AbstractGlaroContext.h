#pragma once
// The host's GL context as the render engine and the plug-in host see it: something that can be
// made current. The plug-in host knows it as tovik::AbstractRenderContext.

#include <glaro/GlaroApi.h>

namespace oxel::glaro {

class GLARO_API AbstractGlaroContext {
public:
    AbstractGlaroContext() = default;
    AbstractGlaroContext(const AbstractGlaroContext&) = default;
    AbstractGlaroContext& operator=(const AbstractGlaroContext&) = default;
    virtual ~AbstractGlaroContext();
    // Makes the host's context current on the calling thread.
    virtual void MakeCurrent() = 0;
};

} // namespace oxel::glaro
