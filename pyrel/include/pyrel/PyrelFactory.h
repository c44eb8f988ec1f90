#pragma once
// The entry through which the application obtains 3D particle effects: it reads an effect back from
// a project's "Effect" element (handed to the project reader as its effect factory), makes a new
// effect layer of a kind, and names the kinds. It holds no state.

#include <kcore/KtID.h>
#include <pyrel/PyrelApi.h>

#include <project/Abstract3DEffectFactory.h>

#include <memory>
#include <string>

namespace oxel::project {
class Effect3DLayer;
} // namespace oxel::project

namespace oxel::pyrel {

class PYREL_API PyrelFactory : public project::Abstract3DEffectFactory {
public:
    PyrelFactory() = default;
    PyrelFactory(const PyrelFactory&) = default;

    // element is the QDomElement* of an "Effect" element (tag compared exactly). Its first child
    // element is read by the reader of the kind its tag names exactly; empty for another outer tag,
    // no child element or a tag of no kind. The readers' exceptions pass through.
    project::Effect3DPtr CreateFromXml(void* element,
                                       project::ProjectTextureImageCache& cache) const override;

    // A new layer "New <display name> Effect" holding a new effect of the kind; empty, making
    // nothing, for an identifier of no kind.
    static std::shared_ptr<project::Effect3DLayer> Create(const kcore::KtID& kind,
                                                          project::ProjectTextureImageCache& cache);

    // The kind's display name; empty for an identifier of no kind.
    static std::wstring EffectName(const kcore::KtID& kind);
};

} // namespace oxel::pyrel
