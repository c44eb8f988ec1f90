/*
 * Keeps the fog and motion blur settings of a composition in a private record and moves them to
 * and from an XML element. A new object starts from the defaults in Impl, and the element
 * constructor then reads saved values over them. Setters and assignment change the record first
 * and then call Raised(), which tells the revision owner if there is one. The owner is not one of
 * the values, so copying, assigning and saving leave it out.
 */
#include <project/CompositionRenderSettings.h>

#include <project/XmlHelpers.h>

namespace oxel::project {

struct CompositionRenderSettings::Impl {
    bool fogEnabled = false;
    float fogNearDistance = 900.0f;
    float fogFarDistance = 2000.0f;
    float fogDensity = 1.0f;
    kcore::KtColorRGBA_32f fogColor{0.0f, 0.0f, 0.0f, 1.0f};
    FalloffType fogFalloff = Linear;
    bool motionBlurEnabled = true;
    float shutterAngle = 180.0f;
    // Minus half the default angle, -180 / 2 = -90, which by the usual shutter convention centres
    // the exposure on the frame's time. The two are stored apart, so changing the angle does not
    // move the phase.
    float shutterPhase = -90.0f;
};

namespace {
const QString kTag = QStringLiteral("RenderSettings");
const QString kFogEnabled = QStringLiteral("FogEnabled");
const QString kFogNearDistance = QStringLiteral("FogNearDistance");
const QString kFogFarDistance = QStringLiteral("FogFarDistance");
const QString kFogDensity = QStringLiteral("FogDensity");
const QString kFogColor = QStringLiteral("FogColor");
const QString kFogFalloff = QStringLiteral("FogFalloff");
const QString kMotionBlurEnabled = QStringLiteral("MotionBlurEnabled");
const QString kShutterAngle = QStringLiteral("ShutterAngle");
const QString kShutterPhase = QStringLiteral("ShutterPhase");
constexpr unsigned kHighestVersion = 0;
} // namespace

CompositionRenderSettings::CompositionRenderSettings() : impl_(std::make_unique<Impl>()) {}

CompositionRenderSettings::CompositionRenderSettings(const CompositionRenderSettings& other)
    : impl_(std::make_unique<Impl>(*other.impl_)) {}

// Taken by value, so the copy is complete before anything here changes and assigning an object to
// itself works. The old record dies with the argument.
CompositionRenderSettings& CompositionRenderSettings::operator=(CompositionRenderSettings other) {
    // The owner stays: these are still the settings of the same composition.
    impl_.swap(other.impl_);
    Raised();
    return *this;
}

// Null is allowed and turns Raised() into a no-op. Setting the owner raises no revision by itself.
void CompositionRenderSettings::SetRevisionOwner(RevisionNode* owner) {
    owner_ = owner;
}
void CompositionRenderSettings::Raised() const {
    if (owner_)
        owner_->Raise();
}

CompositionRenderSettings::~CompositionRenderSettings() = default;

// The pointer must really be to a QDomElement, as the cast cannot check it.
CompositionRenderSettings::CompositionRenderSettings(void* element) : impl_(std::make_unique<Impl>()) {
    const QDomElement& e = *static_cast<const QDomElement*>(element);
    xml::CheckTagName(e, kTag);
    xml::ReadVersion(e, kHighestVersion);
    // The record already holds the defaults, so a field that a read leaves alone keeps its
    // default.
    Impl& r = *impl_;
    xml::ReadBoolElement(e, kFogEnabled, r.fogEnabled);
    xml::ReadFloatElement(e, kFogNearDistance, r.fogNearDistance);
    xml::ReadFloatElement(e, kFogFarDistance, r.fogFarDistance);
    xml::ReadFloatElement(e, kFogDensity, r.fogDensity);
    xml::ReadColorElement(e, kFogColor, r.fogColor);
    xml::ReadEnumElement(e, kFogFalloff, r.fogFalloff, Linear, ExponentialSquared, Linear);
    xml::ReadBoolElement(e, kMotionBlurEnabled, r.motionBlurEnabled);
    xml::ReadFloatElement(e, kShutterAngle, r.shutterAngle);
    xml::ReadFloatElement(e, kShutterPhase, r.shutterPhase);
}

void CompositionRenderSettings::Serialize(void* doc, void* parent) const {
    QDomDocument& document = *static_cast<QDomDocument*>(doc);
    QDomElement element = document.createElement(kTag);
    // A QDomElement is a handle to a shared node, so children added after this append still land
    // in the document.
    static_cast<QDomNode*>(parent)->appendChild(element);
    xml::WriteVersion(element, kHighestVersion);
    const Impl& r = *impl_;
    xml::AppendBoolElement(document, element, kFogEnabled, r.fogEnabled);
    xml::WriteFloatElement(document, element, kFogNearDistance, r.fogNearDistance);
    xml::WriteFloatElement(document, element, kFogFarDistance, r.fogFarDistance);
    xml::WriteFloatElement(document, element, kFogDensity, r.fogDensity);
    xml::AppendColorElement(document, element, kFogColor, r.fogColor);
    xml::AppendEnumElement(document, element, kFogFalloff, r.fogFalloff);
    xml::AppendBoolElement(document, element, kMotionBlurEnabled, r.motionBlurEnabled);
    xml::WriteFloatElement(document, element, kShutterAngle, r.shutterAngle);
    xml::WriteFloatElement(document, element, kShutterPhase, r.shutterPhase);
}

bool CompositionRenderSettings::FogEnabled() const {
    return impl_->fogEnabled;
}
// Like the other setters, stores the value as given and raises a revision even if it equals the
// old one.
void CompositionRenderSettings::SetFogEnabled(bool enabled) {
    impl_->fogEnabled = enabled;
    Raised();
}
float CompositionRenderSettings::FogNearDistance() const {
    return impl_->fogNearDistance;
}
// Near and far are set one at a time: moving the default 900 to 2000 span to 3000 to 5000, near
// first, passes through 3000 to 2000 and raises two revisions.
void CompositionRenderSettings::SetFogNearDistance(float distance) {
    impl_->fogNearDistance = distance;
    Raised();
}
float CompositionRenderSettings::FogFarDistance() const {
    return impl_->fogFarDistance;
}
void CompositionRenderSettings::SetFogFarDistance(float distance) {
    impl_->fogFarDistance = distance;
    Raised();
}
float CompositionRenderSettings::FogDensity() const {
    return impl_->fogDensity;
}
void CompositionRenderSettings::SetFogDensity(float density) {
    impl_->fogDensity = density;
    Raised();
}
// The reference points into the current record. Assigning to these settings swaps that record out
// and destroys it, so do not keep the reference across an assignment.
const kcore::KtColorRGBA_32f& CompositionRenderSettings::FogColor() const {
    return impl_->fogColor;
}
void CompositionRenderSettings::SetFogColor(const kcore::KtColorRGBA_32f& color) {
    impl_->fogColor = color;
    Raised();
}
CompositionRenderSettings::FalloffType CompositionRenderSettings::FogFalloff() const {
    return impl_->fogFalloff;
}
void CompositionRenderSettings::SetFogFalloff(FalloffType falloff) {
    impl_->fogFalloff = falloff;
    Raised();
}
bool CompositionRenderSettings::MotionBlurEnabled() const {
    return impl_->motionBlurEnabled;
}
void CompositionRenderSettings::SetMotionBlurEnabled(bool enabled) {
    impl_->motionBlurEnabled = enabled;
    Raised();
}
float CompositionRenderSettings::ShutterAngle() const {
    return impl_->shutterAngle;
}
void CompositionRenderSettings::SetShutterAngle(float angle) {
    impl_->shutterAngle = angle;
    Raised();
}
float CompositionRenderSettings::ShutterPhase() const {
    return impl_->shutterPhase;
}
void CompositionRenderSettings::SetShutterPhase(float phase) {
    impl_->shutterPhase = phase;
    Raised();
}

} // namespace oxel::project
