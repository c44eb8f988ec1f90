/*
 * Holds the placement values of a visual clip and turns them into the matrices that put its
 * picture on the canvas. The values sit in the clip's property manager as static values under
 * fixed keys; a getter reads its key afresh and a setter writes it and then raises the revision,
 * which snapshots compare to tell whether the clip has to be copied again. WorldTransformation
 * joins two parts: Transformation, from position, rotation and scale, and OriginTransformation,
 * from the anchor and the frame of the asset. New clips come from Create or from XML, while Copy
 * and Keep start from the copy constructor and then adapt the result.
 */
#include <project/VisualObject.h>

#include <project/ImageAsset.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>

#include "layers/AssetPlacement.h"
#include "sequence/ClipKinds.h"
#include "sequence/SequenceObjectData.h"

#include <boost/variant/get.hpp>

#include <algorithm>

namespace oxel::project {

using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;

namespace {
// The single-precision value of 180 / pi.
constexpr float kDegreesPerRadian = 57.2957763671875f;
// The inverse of the constant above, pi / 180: 90 degrees times this is about 1.5708 radians.
constexpr float kRadiansPerDegree = 0.017453292f;

// The reference form of boost::get throws bad_get when the stored variant holds another type, and
// it converts nothing: a value stored as float cannot be read as double. T must therefore match
// what the setter of the same key stores.
template <typename T> const T& Get(const PropertyManager& properties, const char* key) {
    return boost::get<T>(properties.StaticValue(key));
}
} // namespace

VisualObject::VisualObject(const std::shared_ptr<AbstractAsset>& asset, const EditorSequencePtr& sequence)
    : BasicSequenceObject(asset, sequence) {
    // The getters below read their keys without a fallback, so a new clip needs its set of
    // properties before one of them is called.
    CreateProperties(*data_->properties, ClipProperties(ObjectType_Visual));
}

VisualObject::VisualObject(const std::wstring& xml, const std::shared_ptr<AbstractPluginManager>& plugins) {
    ReadFragment(xml, plugins);
}

VisualObject::VisualObject(const void* element, const std::shared_ptr<AbstractPluginManager>& plugins,
                           SequenceObjectList* list) {
    ReadElement(element, plugins, list);
}

// Taking the source by value means the copy is finished before this clip is touched: a copy that
// throws leaves the clip as it was, and assigning a clip to itself works from a separate object.
VisualObject& VisualObject::operator=(VisualObject other) {
    AssignKeepingID(other);
    return *this;
}

VisualObjectPtr VisualObject::Create(const std::shared_ptr<AbstractAsset>& asset,
                                     const EditorSequencePtr& sequence) {
    return VisualObjectPtr(new VisualObject(asset, sequence));
}

// A null source gives null. Detach runs on the new clip after the copy constructor, so the source
// is not altered; withTransitions is handed on to it.
VisualObjectPtr VisualObject::Copy(const VisualObjectPtr& source, bool withTransitions) {
    if (!source)
        return nullptr;
    VisualObjectPtr copy(new VisualObject(*source));
    copy->Detach(withTransitions);
    return copy;
}

// The way ProjectSnapshot::CopyClip copies a visual clip. Unlike Copy it ends in BecomeKept and
// not in Detach, and effects says whether the copy is to be data alone or set up.
VisualObjectPtr VisualObject::Keep(const VisualObject& source, EffectCopy effects) {
    VisualObjectPtr copy(new VisualObject(source));
    copy->BecomeKept(effects);
    return copy;
}

VisualObjectPtr VisualObject::CreateFromXml(const std::wstring& xml,
                                            const std::shared_ptr<AbstractPluginManager>& plugins) {
    return VisualObjectPtr(new VisualObject(xml, plugins));
}

std::wstring VisualObject::Serialize() const {
    return FragmentText();
}

void VisualObject::Serialize(void* doc, void* parent) const {
    WriteElement(doc, parent, true);
}

// --- placement properties -----------------------------------------------------------------------

float VisualObject::Opacity() const {
    return Get<float>(*data_->properties, keys::kOpacity);
}
// Held to 0 to 100 before it is stored: 150 becomes 100 and -5 becomes 0.
void VisualObject::SetOpacity(float opacity) {
    // In this order a value that is not a number ends at 0.
    data_->properties->SetStaticValue(keys::kOpacity, std::min(100.0f, std::max(0.0f, opacity)));
    RaiseRevision();
}
KtPoint2_32f VisualObject::AnchorPoint() const {
    return Get<KtPoint2_32f>(*data_->properties, keys::kAnchorPoint);
}
void VisualObject::SetAnchorPoint(const KtPoint2_32f& point) {
    data_->properties->SetStaticValue(keys::kAnchorPoint, point);
    RaiseRevision();
}
KtPoint2_32f VisualObject::Position() const {
    return Get<KtPoint2_32f>(*data_->properties, keys::kPosition);
}
void VisualObject::SetPosition(const KtPoint2_32f& point) {
    data_->properties->SetStaticValue(keys::kPosition, point);
    RaiseRevision();
}
bool VisualObject::IsScaleLinked() const {
    return Get<bool>(*data_->properties, keys::kScaleLinked);
}
void VisualObject::SetScaleLinked(bool linked) {
    data_->properties->SetStaticValue(keys::kScaleLinked, linked);
    RaiseRevision();
}
double VisualObject::ScaleX() const {
    return Get<Scale3D>(*data_->properties, keys::kScale).X;
}
// Both axes share one stored Scale3D, so it is read, changed in X and written back whole; writing
// a new value would lose Y. The scale is in percent, and the link flag is not looked at here: Y
// stays as it is.
void VisualObject::SetScaleX(double scale) {
    Scale3D value = Get<Scale3D>(*data_->properties, keys::kScale);
    value.X = scale;
    data_->properties->SetStaticValue(keys::kScale, value);
    RaiseRevision();
}
double VisualObject::ScaleY() const {
    return Get<Scale3D>(*data_->properties, keys::kScale).Y;
}
void VisualObject::SetScaleY(double scale) {
    Scale3D value = Get<Scale3D>(*data_->properties, keys::kScale);
    value.Y = scale;
    data_->properties->SetStaticValue(keys::kScale, value);
    RaiseRevision();
}
// In degrees, as stored, although the one-argument setter takes radians: after
// SetRotation(1.5708f) this gives about 90.
float VisualObject::Rotation() const {
    return Get<float>(*data_->properties, keys::kRotationZ);
}
void VisualObject::SetRotation(float radians) {
    data_->properties->SetStaticValue(keys::kRotationZ, radians * kDegreesPerRadian);
    RaiseRevision();
}
// Whole turns are kept and not folded into 0 to 360: 2 turns and 30 degrees are stored as 750. The
// sum is made in double and narrowed once at the end.
void VisualObject::SetRotation(unsigned int turns, float degrees) {
    data_->properties->SetStaticValue(keys::kRotationZ, float(double(turns) * 360.0 + degrees));
    RaiseRevision();
}

// --- matrices -----------------------------------------------------------------------------------

KtMatrix44_32f VisualObject::Transformation(const ProjectPtr&) const {
    const PropertyManager& properties = *data_->properties;
    const KtPoint2_32f position = Get<KtPoint2_32f>(properties, keys::kPosition);
    const float rotation = Get<float>(properties, keys::kRotationZ);
    const Scale3D& scale = Get<Scale3D>(properties, keys::kScale);
    KtMatrix44_32f m;
    m.Translate(position.x, position.y, 0);
    // The stored angle is in degrees and is turned the other way round here: 30 becomes about
    // -0.5236 radians. Subtracting from 0.0f gives plain zero for a rotation of zero, where a
    // minus sign would give negative zero.
    m.Rotate(0, 0, 1, (0.0f - rotation) * kRadiansPerDegree);
    // Percent to factor: 100 gives 1 and 50 gives 0.5. Depth keeps its size.
    m.Scale(float(scale.X / 100.0), float(scale.Y / 100.0), 1);
    return m;
}

// Unlike Transformation this uses the project, to find the asset, so the project must not be null.
KtMatrix44_32f VisualObject::OriginTransformation(const ProjectPtr& project) const {
    const KtPoint2_32f anchor = Get<KtPoint2_32f>(*data_->properties, keys::kAnchorPoint);
    AssetFrame frame;
    if (const AssetPtr asset = Asset(project->Assets())) {
        frame = FrameOf(asset);
    } else {
        // The renderer shows the offline card for a clip whose asset is gone: place that.
        frame.width = ImageAsset::OfflineWidth();
        frame.height = ImageAsset::OfflineHeight();
        frame.offline = true;
    }
    // An offline card is placed like any picture: about the anchor, centred on the card.
    KtMatrix44_32f m;
    // Matrix steps do not commute, so these three keep their order. The pixel aspect widens the
    // picture alone, and the last step shifts by half the frame: a 1920 by 1080 picture moves by
    // -960 and -540.
    m.Translate(-anchor.x, -anchor.y, 0);
    m.Scale(frame.pixelAspect, 1, 1);
    m.Translate(float(-frame.width) * 0.5f, float(-frame.height) * 0.5f, 0);
    return m;
}

KtMatrix44_32f VisualObject::WorldTransformation(const ProjectPtr& project) const {
    // The placement comes first and the origin is multiplied into it; the other way round would
    // give a different matrix.
    KtMatrix44_32f m = Transformation(project);
    m *= OriginTransformation(project);
    return m;
}

} // namespace oxel::project
