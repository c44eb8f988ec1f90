#pragma once
// The host's GL context as the render engine sees it: something that can be made current.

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
