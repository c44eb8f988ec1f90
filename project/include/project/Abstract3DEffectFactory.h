#pragma once
// Turns a saved "Effect" element back into a 3D particle effect. The application supplies the
// factory; the document only hands it on to the readers of the layers that hold such effects.

#include <memory>
#include <project/ProjectApi.h>

namespace oxel::project {

class Abstract3DEffect;
using Effect3DPtr = std::shared_ptr<Abstract3DEffect>;
class ProjectTextureImageCache;

class PROJECT_API Abstract3DEffectFactory {
public:
    Abstract3DEffectFactory() = default;
    Abstract3DEffectFactory(const Abstract3DEffectFactory&) = default;
    Abstract3DEffectFactory& operator=(const Abstract3DEffectFactory&) = default;
    virtual ~Abstract3DEffectFactory() {}

    // element is a QDomElement*. Empty when the element names no effect this factory knows.
    virtual Effect3DPtr CreateFromXml(void* element, ProjectTextureImageCache& cache) const = 0;
};

} // namespace oxel::project
