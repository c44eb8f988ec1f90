#pragma once
// The host's shared GL context as the plug-in host sees it: something that can be made current,
// so that modules build and free their GL objects in it while they load and unload.

#include <tovik/TovikApi.h>

namespace oxel::tovik {

class TOVIK_API AbstractRenderContext {
public:
    AbstractRenderContext() = default;
    AbstractRenderContext(const AbstractRenderContext&) = default;
    AbstractRenderContext& operator=(const AbstractRenderContext&) = default;
    virtual ~AbstractRenderContext();
    // Makes the host's context current on the calling thread.
    virtual void MakeCurrent() = 0;
};

} // namespace oxel::tovik
