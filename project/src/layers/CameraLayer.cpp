/*
 * Keeps a camera's settings in two places: the animatable ones, such as position, target and zoom,
 * are properties in Animation(), while dimensions, depth of field, auto-orientation and clip
 * distances sit in a private struct. A camera is built from lens values or from XML; both XML
 * constructors go through Read, which has to understand the element names that Serialize writes.
 * Keep and Clone share the copy constructor and differ in their last step. The transformation
 * methods pass the stored auto-orientation to shared helpers, and the setters raise the revision
 * after they store a value.
 */
#include <project/CameraLayer.h>

#include "layers/LayerKinds.h"

#include <project/LayerHelper.h>
#include <project/PropertyKeys.h>
#include <project/XmlHelpers.h>

#include <QDomDocument>

#include <cmath>
#include <stdexcept>

namespace oxel::project {

using kcore::KtID;

// These defaults are a new camera's settings and also what Read starts from and falls back to, so
// changing one here changes how some saved cameras load.
struct CameraLayer::CameraLayer_Impl {
    LayerDimensions dimensions = LayerDimensions::Plane3D;
    bool depthOfField = false;
    AutoOrient autoOrientation = AutoOrient::None;
    float nearClip = 0.1f;
    float farClip = 100000.0f;
};

namespace {
// The clip distances the camera settings take.
constexpr float kMinClip = 0.1f;
constexpr float kMaxClip = 100000.0f;
// The same ten keys that the lens constructor creates; Read requires them after loading. A
// property added there has to be added here too if loaded cameras must have it.
const char* const kCameraProperties[] = {
    keys::kPosition,  keys::kTarget,   keys::kOrientation, keys::kRotationX,     keys::kRotationY,
    keys::kRotationZ, keys::kAperture, keys::kZoom,        keys::kFocusDistance, keys::kBlurDoF};
} // namespace

CameraLayer::CameraLayer(const std::wstring& name, float aperture, float zoom, float focusDistance,
                         float blurDoF)
    : AbstractLayer(name), impl_(std::make_unique<CameraLayer_Impl>()) {
    using PM = PropertyManager;
    // The camera starts on the z axis at a distance equal to the zoom and looks at the origin.
    // With a zoom from CalculateLensZoom, the plane z = 0 then fills the picture's width exactly
    // at that field of view.
    CreateProperties(Animation(), {
                                      {keys::kPosition, KtPoint3_32f(0, 0, zoom), PM::Animatable, true},
                                      {keys::kTarget, KtPoint3_32f(0, 0, 0), PM::Animatable, true},
                                      {keys::kOrientation, Orientation3D{0, 0, 0}, PM::Animatable, false},
                                      {keys::kRotationX, 0.0f, PM::Animatable, false},
                                      {keys::kRotationY, 0.0f, PM::Animatable, false},
                                      {keys::kRotationZ, 0.0f, PM::Animatable, false},
                                      {keys::kAperture, aperture, PM::Animatable, false},
                                      {keys::kZoom, zoom, PM::Animatable, false},
                                      {keys::kFocusDistance, focusDistance, PM::Animatable, false},
                                      {keys::kBlurDoF, blurDoF, PM::Animatable, false},
                                  });
}

CameraLayer::CameraLayer(const std::wstring& text) : impl_(std::make_unique<CameraLayer_Impl>()) {
    QDomDocument doc;
    xml::ParseDocument(doc, xml::ToQString(text));
    Read(doc.documentElement());
}

// Creates no properties itself: they have to come out of the element, which Read checks.
CameraLayer::CameraLayer(const QDomElement& element) : impl_(std::make_unique<CameraLayer_Impl>()) {
    Read(element);
}

// Copies the settings into a struct of its own, so a later setter call on the copy leaves the
// other camera unchanged.
CameraLayer::CameraLayer(const CameraLayer& other)
    : AbstractLayer(other), impl_(std::make_unique<CameraLayer_Impl>(*other.impl_)) {}

// Defaulted here, where CameraLayer_Impl is a complete type, as destroying impl_ requires.
CameraLayer::~CameraLayer() = default;

CameraLayerPtr CameraLayer::Create(const std::wstring& name, float aperture, float zoom, float focusDistance,
                                   float blurDoF) {
    return CameraLayerPtr(new CameraLayer(name, aperture, zoom, focusDistance, blurDoF));
}

CameraLayerPtr CameraLayer::CreateFromXml(const std::wstring& text) {
    return CameraLayerPtr(new CameraLayer(text));
}

// Angles in degrees, ready for CalculateLensZoom. They are those of a picture 36 mm wide: for 50
// mm, 2 * atan(18 / 50) = 39.5978.
double CameraLayer::HorizontalFieldOfView(Lens lens) {
    switch (lens) {
    case Lens24mm:
        return 73.7398;
    case Lens28mm:
        return 65.4705;
    case Lens35mm:
        return 54.4322;
    case Lens50mm:
        return 39.5978;
    case Lens80mm:
        return 25.3608;
    }
    // Reached for a value outside the listed lenses; CalculateLensZoom throws when given this 0.
    return 0.0;
}

float CameraLayer::CalculateLensZoom(double fieldOfView, int width, double pixelAspect) {
    // Written as a negated range test so that NaN is rejected along with 0, 180 and everything
    // beyond.
    if (!(fieldOfView > 0.0 && fieldOfView < 180.0))
        throw std::invalid_argument("The field of view must lie between 0 and 180 degrees");
    const double half = fieldOfView * 0.017453292519943295 * 0.5;
    // The distance at which the picture's width spans the angle: 1920 square pixels at 90 degrees
    // give 1920 / (2 * tan 45) = 960. A narrower angle gives a longer zoom.
    return float(double(width) * pixelAspect / (2.0 * std::tan(half)));
}

// Collects the settings in a local struct and stores them last, so an exception on the way leaves
// impl_ as it was.
void CameraLayer::Read(const QDomElement& element) {
    xml::CheckTagName(element, QStringLiteral("CameraLayer"));
    xml::ReadVersion(element, 0);
    CameraLayer_Impl read;
    xml::ReadEnumElement(element, QStringLiteral("Dimensions"), read.dimensions,
                         LayerDimensions::Dimensions2D, LayerDimensions::Unrolled3D, read.dimensions);
    xml::ReadBoolElement(element, QStringLiteral("HasDoF"), read.depthOfField);
    xml::ReadEnumElement(element, QStringLiteral("AutoOrient"), read.autoOrientation, AutoOrient::None,
                         AutoOrient::TowardsTarget, read.autoOrientation);
    // The distances the camera settings take, near before far; others read as a new camera's.
    const CameraLayer_Impl fresh;
    xml::ReadFloatElement(element, QStringLiteral("NearClip"), read.nearClip, kMinClip, kMaxClip,
                          fresh.nearClip);
    xml::ReadFloatElement(element, QStringLiteral("FarClip"), read.farClip, kMinClip, kMaxClip,
                          fresh.farClip);
    // Both distances are reset together, since resetting one might not restore the order: near
    // 100000 with far 50 would become two equal distances if far alone went back to 100000. Equal
    // distances are refused too.
    if (!(read.nearClip < read.farClip)) {
        read.nearClip = fresh.nearClip;
        read.farClip = fresh.farClip;
    }
    DeserializeLayerBase(element);
    RequireProperties(Animation(), kCameraProperties);
    *impl_ = read;
}

// The two pointers must really be a QDomDocument and a QDomNode, as the casts check nothing. The
// element can be attached before it is filled because QDom objects are handles to shared nodes.
// The base class writes its part into the same element, where Read's DeserializeLayerBase looks
// for it.
void CameraLayer::Serialize(void* docPointer, void* parentPointer,
                            const ProjectTextureImageCache& cache) const {
    QDomDocument& doc = *static_cast<QDomDocument*>(docPointer);
    QDomElement element = doc.createElement(QStringLiteral("CameraLayer"));
    static_cast<QDomNode*>(parentPointer)->appendChild(element);
    xml::WriteVersion(element, 0);
    xml::AppendEnumElement(doc, element, QStringLiteral("Dimensions"), impl_->dimensions);
    xml::AppendBoolElement(doc, element, QStringLiteral("HasDoF"), impl_->depthOfField);
    xml::AppendEnumElement(doc, element, QStringLiteral("AutoOrient"), impl_->autoOrientation);
    xml::WriteFloatElement(doc, element, QStringLiteral("NearClip"), impl_->nearClip);
    xml::WriteFloatElement(doc, element, QStringLiteral("FarClip"), impl_->farClip);
    AbstractLayer::Serialize(&doc, &element, cache);
}

std::wstring CameraLayer::Serialize(const ProjectTextureImageCache& textureCache) const {
    return StandaloneText(textureCache);
}

LayerPtr CameraLayer::Keep(EffectCopy) const {
    std::shared_ptr<CameraLayer> copy(new CameraLayer(*this));
    copy->BecomeKeptCopy();
    return copy;
}

// The identifier is not used here; CompositionLayers::CloneLayers sets the parent composition on
// the copy afterwards.
LayerPtr CameraLayer::Clone(const KtID&) const {
    std::shared_ptr<CameraLayer> copy(new CameraLayer(*this));
    copy->BecomeIndependentCopy();
    return copy;
}

LayerDimensions CameraLayer::Dimensions() const {
    return impl_->dimensions;
}

KtMatrix CameraLayer::TransformationAtTime(int time, const ProjectPtr& project, bool) const {
    return AimedTransformation(time, project, impl_->autoOrientation);
}

KtMatrix CameraLayer::AlignToMotion(const KtMatrix& world, int time, const ProjectPtr& project,
                                    bool invertible) const {
    return AlongMotion(impl_->autoOrientation, world, time, project, invertible, KtPoint3_32f(0, 0, 0));
}

AutoOrient CameraLayer::AutoOrientation() const {
    return impl_->autoOrientation;
}

// The two camera-facing modes are ignored without an error: the old mode stays and the revision is
// not raised. Other modes raise it even when the value is the same.
void CameraLayer::SetAutoOrientation(AutoOrient orientation) {
    if (orientation == AutoOrient::TowardsActiveCamera || orientation == AutoOrient::TowardsActiveCameraToo)
        return;
    impl_->autoOrientation = orientation;
    RaiseRevision();
}

KtMatrix CameraLayer::AutoOrientAtTime(int time) const {
    return AutoOrientationMatrix(int(impl_->autoOrientation), Animation(), time);
}

bool CameraLayer::HasDepthOfField() const {
    return impl_->depthOfField;
}
void CameraLayer::SetDepthOfField(bool enabled) {
    impl_->depthOfField = enabled;
    RaiseRevision();
}
float CameraLayer::NearClip() const {
    return impl_->nearClip;
}
void CameraLayer::SetNearClip(float distance) {
    impl_->nearClip = distance;
    RaiseRevision();
}
float CameraLayer::FarClip() const {
    return impl_->farClip;
}
void CameraLayer::SetFarClip(float distance) {
    impl_->farClip = distance;
    RaiseRevision();
}

} // namespace oxel::project
