/*
 * Models a light in a composition: the general layer data lives in AbstractLayer, the light type
 * and auto-orient mode in a small private struct, and the animated settings in the layer's
 * property manager. A light starts either from a name and type, which creates the default
 * properties, or from XML, where Read takes the properties from the element. The transformation
 * methods pass the auto-orient mode to helpers of the base class. Changes to the private struct
 * raise the revision by hand, since they bypass the property manager.
 */
#include <project/LightLayer.h>

#include "layers/LayerKinds.h"

#include <project/LayerHelper.h>
#include <project/PropertyKeys.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>

namespace oxel::project {

using kcore::KtID;

// Plain values with a memberwise copy, which the copy constructor and Read rely on. A pointer
// added here would be shared between a layer and its copies.
struct LightLayer::LightLayer_Impl {
    LightType lightType = Point;
    AutoOrient autoOrientation = AutoOrient::None;
};

namespace {
// The same fifteen keys that the constructor below creates; Read checks a loaded layer against
// them. Keep the two lists in step: a key listed here but not created there would be missing from
// a new light that is saved and read back.
const char* const kLightProperties[] = {
    keys::kPosition,         keys::kTarget,        keys::kOrientation,    keys::kRotationX,
    keys::kRotationY,        keys::kRotationZ,     keys::kColor,          "intensity",
    keys::kCastShadows,      keys::kFalloff,       keys::kReach,          keys::kSpotlightAngle,
    keys::kSpotlightFeather, keys::kShadowOpacity, keys::kShadowDiffusion};
} // namespace

LightLayer::LightLayer(const std::wstring& name, LightType type)
    : AbstractLayer(name), impl_(std::make_unique<LightLayer_Impl>()) {
    using PM = PropertyManager;
    impl_->lightType = type;
    // A spot light starts turned 90 degrees about X, while the other types start with no turn.
    const Orientation3D orientation = type == Spot ? Orientation3D{90, 0, 0} : Orientation3D{0, 0, 0};
    // No scale property is created for a light, so the scale part of ParentHelper::UpdatePosition
    // passes it over.
    CreateProperties(Animation(), {
                                      {keys::kPosition, KtPoint3_32f(0, 400, 0), PM::Animatable, true},
                                      {keys::kTarget, KtPoint3_32f(0, 0, 0), PM::Animatable, true},
                                      {keys::kOrientation, orientation, PM::Animatable, false},
                                      {keys::kRotationX, 0.0f, PM::Animatable, false},
                                      {keys::kRotationY, 0.0f, PM::Animatable, false},
                                      {keys::kRotationZ, 0.0f, PM::Animatable, false},
                                      {keys::kColor, KtColorRGBA_32f{1, 1, 1, 1}, PM::Animatable, false},
                                      {"intensity", 100.0f, PM::Animatable, false},
                                      {keys::kCastShadows, false, PM::StaticSwitch, false},
                                      {keys::kFalloff, 1, PM::StaticSwitch, false},
                                      {keys::kReach, 1000.0f, PM::Animatable, false},
                                      {keys::kSpotlightAngle, 15.0f, PM::Animatable, false},
                                      {keys::kSpotlightFeather, 50.0f, PM::Animatable, false},
                                      {keys::kShadowOpacity, 50.0f, PM::Animatable, false},
                                      {keys::kShadowDiffusion, 0.0f, PM::Animatable, false},
                                  });
}

// The single string is the XML text of a layer, not its name. CreateProperties is not called here,
// so the properties have to come from the element.
LightLayer::LightLayer(const std::wstring& text) : impl_(std::make_unique<LightLayer_Impl>()) {
    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    Read(doc.documentElement());
}

LightLayer::LightLayer(const QDomElement& element) : impl_(std::make_unique<LightLayer_Impl>()) {
    Read(element);
}

// The struct is duplicated rather than shared, so a later change of type or mode in one layer does
// not show in the other. Keep and Clone both start from this constructor.
LightLayer::LightLayer(const LightLayer& other)
    : AbstractLayer(other), impl_(std::make_unique<LightLayer_Impl>(*other.impl_)) {}

LightLayer::~LightLayer() = default;

LightLayerPtr LightLayer::Create(const std::wstring& name, LightType type) {
    return LightLayerPtr(new LightLayer(name, type));
}

LightLayerPtr LightLayer::CreateFromXml(const std::wstring& text) {
    return LightLayerPtr(new LightLayer(text));
}

// The light's own values are read into a local struct and assigned last, so an exception on the
// way leaves impl_ as it was. The base part is filled earlier, by DeserializeLayerBase.
void LightLayer::Read(const QDomElement& element) {
    xml::CheckTagName(element, QStringLiteral("LightLayer"));
    xml::ReadVersion(element, 0);
    LightLayer_Impl read;
    // Ambient and Directional are the ends of the accepted range, so a light type added outside
    // them needs a new bound here. The last argument is the struct's own default, Point.
    xml::ReadEnumElement(element, QStringLiteral("LightType"), read.lightType, Ambient, Directional,
                         read.lightType);
    xml::ReadEnumElement(element, QStringLiteral("AutoOrient"), read.autoOrientation, AutoOrient::None,
                         AutoOrient::TowardsTarget, read.autoOrientation);
    DeserializeLayerBase(element);
    // Has to follow DeserializeLayerBase, which fills the property manager that is checked here.
    RequireProperties(Animation(), kLightProperties);
    *impl_ = read;
}

// The untyped pointers must lead to a QDomDocument and to a QDomNode that belongs to it.
void LightLayer::Serialize(void* docPointer, void* parentPointer,
                           const ProjectTextureImageCache& cache) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement element = doc.createElement(QStringLiteral("LightLayer"));
    // QDomElement is a handle to a shared node, so what is added to element after this call still
    // ends up in the tree.
    static_cast<QDomNode*>(parentPointer)->appendChild(element);
    xml::WriteVersion(element, 0);
    xml::AppendEnumElement(doc, element, QStringLiteral("LightType"), impl_->lightType);
    xml::AppendEnumElement(doc, element, QStringLiteral("AutoOrient"), impl_->autoOrientation);
    AbstractLayer::Serialize(&doc, &element, cache);
}

std::wstring LightLayer::Serialize(const ProjectTextureImageCache& textureCache) const {
    return StandaloneText(textureCache);
}

// Differs from Clone in the last step alone: BecomeKeptCopy here, BecomeIndependentCopy there. The
// EffectCopy argument has no influence on a light.
LayerPtr LightLayer::Keep(EffectCopy) const {
    std::shared_ptr<LightLayer> copy(new LightLayer(*this));
    copy->BecomeKeptCopy();
    return copy;
}

LayerPtr LightLayer::Clone(const KtID&) const {
    std::shared_ptr<LightLayer> copy(new LightLayer(*this));
    copy->BecomeIndependentCopy();
    return copy;
}

// The unnamed flag is the one that elsewhere asks for an invertible matrix by replacing zero
// scales. It is not used here.
KtMatrix LightLayer::TransformationAtTime(int time, const ProjectPtr& project, bool) const {
    return AimedTransformation(time, project, impl_->autoOrientation);
}

KtMatrix LightLayer::AlignToMotion(const KtMatrix& world, int time, const ProjectPtr& project,
                                   bool invertible) const {
    return AlongMotion(impl_->autoOrientation, world, time, project, invertible, KtPoint3_32f(0, 0, 0));
}

LightLayer::LightType LightLayer::LightSourceType() const {
    return impl_->lightType;
}
void LightLayer::SetLightSourceType(LightType type) {
    impl_->lightType = type;
    RaiseRevision();
}
AutoOrient LightLayer::AutoOrientation() const {
    return impl_->autoOrientation;
}

// The two camera modes are ignored: the old mode stays and the revision is not raised.
void LightLayer::SetAutoOrientation(AutoOrient orientation) {
    if (orientation == AutoOrient::TowardsActiveCamera || orientation == AutoOrient::TowardsActiveCameraToo)
        return;
    impl_->autoOrientation = orientation;
    RaiseRevision();
}

KtMatrix LightLayer::AutoOrientAtTime(int time) const {
    return AutoOrientationMatrix(int(impl_->autoOrientation), Animation(), time);
}

} // namespace oxel::project
