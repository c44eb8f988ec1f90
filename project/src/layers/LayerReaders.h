#pragma once
// The layer kinds by the tag of their element. The composition's reader and
// AbstractLayer::CreateFromXml both dispatch through this one table, comparing tags exactly; other
// readers can be added with Register.

#include <project/AbstractLayer.h>

#include <QDomElement>
#include <QString>

#include <functional>
#include <memory>

namespace oxel::project {

class AbstractPluginManager;
class Abstract3DEffectFactory;
class ProjectTextureImageCache;

// What the readers of the kinds may need besides their element.
struct LayerReadContext {
    const std::shared_ptr<AbstractPluginManager>& pluginManager;
    const Abstract3DEffectFactory& effectFactory;
    ProjectTextureImageCache& textureCache;
};

class LayerReaders {
public:
    using Reader = std::function<LayerPtr(const QDomElement&, const LayerReadContext&)>;

    // The reader of the kind whose element has exactly this tag; empty for any other tag.
    static Reader Find(const QString& tag);
    // Adds or replaces the reader of a tag.
    static void Register(const QString& tag, Reader reader);

private:
    class BuiltIn;
};

} // namespace oxel::project
