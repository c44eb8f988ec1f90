// The reader of the "Particle3DEffect" element: everything is read into local parts first, and the
// effect is made from them only when the whole element was read.

#include <pyrel/Particle3DEffect.h>

#include "ElementReading.h"

namespace oxel::pyrel {

project::Effect3DPtr Particle3DEffect::CreateFromXml(const std::wstring& text,
                                                     project::ProjectTextureImageCache& cache) {
    const QDomDocument doc = detail::ParseElementText(text);
    const QDomElement e = doc.documentElement();
    const unsigned version = detail::CheckElement(e, "Particle3DEffect", SERIALIZE_VERSION);
    const kcore::KtID id = detail::ReadID(e, "ID");
    const kcore::KtID parentLayerID = detail::ReadID(e, "ParentLayerID");

    const project::LayerValidSet noLayerCheck;
    EmitterSystemPtrList emitterSystems;
    detail::ReadList(e, "EmitterSystems", "EmitterSystem", emitterSystems, [&](const std::wstring& item) {
        return EmitterSystem::CreateFromXml(item, cache, noLayerCheck);
    });
    ForcePtrList forces;
    detail::ReadList(e, "Forces", "Force", forces,
                     [](const std::wstring& item) { return Force::CreateFromXml(item); });
    DeflectorPtrList deflectors;
    detail::ReadList(e, "Deflectors", "Deflector", deflectors,
                     [&](const std::wstring& item) { return Deflector::CreateFromXml(item, noLayerCheck); });

    project::PropertyManagerPtr animation = detail::ReadProperties(e);
    // Effects before version 1 ran at a fixed speed; an existing property is kept as it is.
    if (version < 1)
        animation->CreateProperty("timeScale", 100.0f, project::PropertyManager::Animatable);
    detail::RequireProperty(*animation, "preview", project::KindBool);
    detail::RequireProperty(*animation, "timeShift", project::KindFloat);
    detail::RequireProperty(*animation, "timeScale", project::KindFloat);

    return project::Effect3DPtr(new Particle3DEffect(id, parentLayerID, std::move(emitterSystems),
                                                     std::move(forces), std::move(deflectors),
                                                     std::move(animation)));
}

} // namespace oxel::pyrel
