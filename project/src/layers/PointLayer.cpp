/*
 * Implements a layer that consists of a transformation and a choice of 2D or 3D, with no picture
 * settings of its own. The properties come from the shared TransformProperties table, which is
 * used both to create them and to check them after loading. Position, rotation and scale form the
 * transformation, while the anchor is reported separately as the origin. Loading goes through
 * Read, and copies start from the copy constructor.
 */
#include <project/PointLayer.h>

#include "layers/LayerKinds.h"

#include <project/XmlHelpers.h>

#include <QDomDocument>

namespace oxel::project {

using kcore::KtID;

struct PointLayer::PointLayer_Impl {
    LayerDimensions dimensions = LayerDimensions::Dimensions2D;
};

PointLayer::PointLayer(const std::wstring& name)
    : AbstractLayer(name), impl_(std::make_unique<PointLayer_Impl>()) {
    CreateProperties(Animation(), TransformProperties());
}

// The Deserializer tag tells this constructor from the one that takes a name, as both receive a
// wide string.
PointLayer::PointLayer(const std::wstring& text, Deserializer) : impl_(std::make_unique<PointLayer_Impl>()) {
    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    Read(doc.documentElement());
}

PointLayer::PointLayer(const QDomElement& element, Deserializer)
    : impl_(std::make_unique<PointLayer_Impl>()) {
    Read(element);
}

PointLayer::PointLayer(const PointLayer& other)
    : AbstractLayer(other), impl_(std::make_unique<PointLayer_Impl>(*other.impl_)) {}

PointLayer::~PointLayer() = default;

PointLayerPtr PointLayer::Create(const std::wstring& name) {
    return PointLayerPtr(new PointLayer(name));
}

PointLayerPtr PointLayer::CreateFromXml(const std::wstring& text) {
    return PointLayerPtr(new PointLayer(text, Deserializer()));
}

// The dimensions are assigned at the very end, so an exception in an earlier step leaves them
// unchanged.
void PointLayer::Read(const QDomElement& element) {
    xml::CheckTagName(element, QStringLiteral("PointLayer"));
    xml::ReadVersion(element, 0);
    PointLayer_Impl read;
    xml::ReadEnumElement(element, QStringLiteral("Dimensions"), read.dimensions,
                         LayerDimensions::Dimensions2D, LayerDimensions::Unrolled3D, read.dimensions);
    DeserializeLayerBase(element);
    // Taking the keys from the table that the naming constructor uses keeps created and required
    // properties in step.
    RequireProperties(Animation(), KeysOf(TransformProperties()));
    *impl_ = read;
}

// The pointers must lead to a QDomDocument and one of its nodes. The base part is written into
// this layer's own element, where DeserializeLayerBase looks for it.
void PointLayer::Serialize(void* docPointer, void* parentPointer,
                           const ProjectTextureImageCache& cache) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement element = doc.createElement(QStringLiteral("PointLayer"));
    static_cast<QDomNode*>(parentPointer)->appendChild(element);
    xml::WriteVersion(element, 0);
    xml::AppendEnumElement(doc, element, QStringLiteral("Dimensions"), impl_->dimensions);
    AbstractLayer::Serialize(&doc, &element, cache);
}

std::wstring PointLayer::Serialize(const ProjectTextureImageCache& textureCache) const {
    return StandaloneText(textureCache);
}

LayerPtr PointLayer::Keep(EffectCopy) const {
    std::shared_ptr<PointLayer> copy(new PointLayer(*this));
    copy->BecomeKeptCopy();
    return copy;
}

// The ID argument is not used; BecomeIndependentCopy is what sets this copy apart from the one
// made by Keep.
LayerPtr PointLayer::Clone(const KtID&) const {
    std::shared_ptr<PointLayer> copy(new PointLayer(*this));
    copy->BecomeIndependentCopy();
    return copy;
}

// TransformationHelper::Rotation reads this to decide whether orientation and the X and Y
// rotations count, and ParentHelper to choose which property it corrects.
LayerDimensions PointLayer::Dimensions() const {
    return impl_->dimensions;
}

// A request for Unrolled3D leaves the current dimensions as they are.
void PointLayer::SetDimensions(LayerDimensions dimensions) {
    if (dimensions != LayerDimensions::Unrolled3D)
        impl_->dimensions = dimensions;
    RaiseRevision();
}

KtMatrix PointLayer::TransformationAtTime(int time, const ProjectPtr& project, bool invertible) const {
    return PositionRotationScale(time, project, invertible);
}

// ParentHelper multiplies the world matrix by the inverse of this one, so that it corrects the
// position and not the anchor.
KtMatrix PointLayer::OriginAtTime(int time, const ProjectPtr& project) const {
    return AnchorTranslation(time, project);
}

} // namespace oxel::project
