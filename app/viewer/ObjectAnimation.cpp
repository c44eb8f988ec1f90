/*
 * Gives layers, sequence clips, emitter shapes and colliders one common way to report their time,
 * activity, size and matrices to the viewer. The base class evaluates properties at whatever
 * Time() the concrete class supplies, so that method decides which moment is shown. Layers take
 * their time from their own playhead, clips derive it from the sequence's time indicator, and
 * shapes and colliders borrow both time and activity from a LayerAnimation of the layer that owns
 * them. Nothing is cached here: each call asks the project objects again.
 */
#include <viewer/ObjectAnimation.h>

#include <model/LayerQueries.h>

#include <project/AbstractAsset.h>
#include <project/AssetLayer.h>
#include <project/AudioVideoSettings.h>
#include <project/EditorSequence.h>
#include <project/Effect3DLayer.h>
#include <project/VisualObject.h>
#include <pyrel/Collider.h>
#include <pyrel/EmitterShape.h>

#include <boost/variant/get.hpp>

#include <cmath>

namespace oxel::ui::viewer {

using kcore::matl::KtMatrix44_32f;

AbstractObjectAnimation::AbstractObjectAnimation(const TimelineObjectPtr& object,
                                                 const project::ProjectPtr& project)
    : m_object(object), m_project(project) {}

AbstractObjectAnimation::~AbstractObjectAnimation() = default;

project::PropertyValue
AbstractObjectAnimation::ValueAtTime(const char* name,
                                     const std::shared_ptr<project::AbstractExpressionEngine>& engine,
                                     const std::shared_ptr<project::CompositionAsset>& composition) const {
    // The parameter is const, so a local copy of the shared pointer is passed; if the call
    // replaces the pointer, the caller's stays as it was.
    std::shared_ptr<project::AbstractExpressionEngine> evaluator = engine;
    return Properties().ValueAtTime(name, Time(), evaluator, composition);
}

project::Scale3D
AbstractObjectAnimation::ScaleAtTime(const char* name,
                                     const std::shared_ptr<project::AbstractExpressionEngine>& engine,
                                     const std::shared_ptr<project::CompositionAsset>& composition) const {
    // Throws boost::bad_get when the named property holds something other than a Scale3D, so the
    // caller has to know the property's type. Point2DAtTime has the same rule for 2D points.
    return boost::get<project::Scale3D>(ValueAtTime(name, engine, composition));
}

kcore::matl::KtPoint2_32f
AbstractObjectAnimation::Point2DAtTime(const char* name,
                                       const std::shared_ptr<project::AbstractExpressionEngine>& engine,
                                       const std::shared_ptr<project::CompositionAsset>& composition) const {
    return boost::get<kcore::matl::KtPoint2_32f>(ValueAtTime(name, engine, composition));
}

PropertyModifierPtr
AbstractObjectAnimation::MakePropertyModifier(const char* name,
                                              const PropertyModifier::DelegatePtr& delegate) const {
    return PropertyModifier::Create(name, m_object->ToVariant(), m_object->DataType(), delegate);
}

// --- layers --------------------------------------------------------------------------------------

LayerAnimation::LayerAnimation(const project::LayerPtr& layer, const project::ProjectPtr& project)
    : AbstractObjectAnimation(TimelineObject::Create(layer), project), m_layer(layer) {}

bool LayerAnimation::IsActive() const {
    // Time() is relative to the layer, whereas StartFrame and EndFrame are compared with a global
    // frame, hence the conversion.
    const int frame = m_layer->RelativeTimeToGlobalFrame(Time(), GetProject()->Assets());
    // The range is half open: with start 10 and end 20, frame 19 is active and frame 20 is not, so
    // of two layers that meet at 20 only the later one is active there. A hidden layer is inactive
    // at any frame.
    return m_layer->StartFrame() <= frame && frame < m_layer->EndFrame() && m_layer->IsVisible();
}

int LayerAnimation::Dimensions() const {
    switch (m_layer->Dimensions()) {
    case project::LayerDimensions::Dimensions2D:
        return 0;
    case project::LayerDimensions::Plane3D:
        return 1;
    // Everything that is neither 2D nor a 3D plane ends up as 2, including any enum value added
    // later.
    default:
        return 2;
    }
}

int LayerAnimation::Width() const {
    const project::LayerType type = m_layer->Type();
    // Only asset and grade layers report a size. Other types give 0 without a query, so callers
    // that divide by the width must expect zero; Height follows the same rule.
    if (type != project::LayerType::AssetLayer && type != project::LayerType::GradeLayer)
        return 0;
    return common::LayerWidth(m_layer, GetProject()->Assets());
}

int LayerAnimation::Height() const {
    const project::LayerType type = m_layer->Type();
    if (type != project::LayerType::AssetLayer && type != project::LayerType::GradeLayer)
        return 0;
    return common::LayerHeight(m_layer, GetProject()->Assets());
}

KtMatrix44_32f LayerAnimation::ParentTransformation() const {
    return m_layer->ParentTransformationAtTime(Time(), GetProject(), true);
}

KtMatrix44_32f LayerAnimation::Transformation() const {
    return m_layer->TransformationAtTime(Time(), GetProject(), false);
}

KtMatrix44_32f LayerAnimation::WorldTransformation() const {
    return m_layer->WorldTransformationAtTime(Time(), GetProject(), true);
}

// The matrices above and the base class's property values all use this one time, which keeps them
// in step with each other.
int LayerAnimation::Time() const {
    return m_layer->PlayheadRelativeTime(GetProject()->Assets());
}

// Uses no key frames and no Time(): the matrix comes from the pixel aspect ratio and the asset's
// size alone. Layers without video, or whose asset is not found, get a default-constructed matrix.
KtMatrix44_32f LayerNoAnimation::WorldTransformation() const {
    const auto assetLayer = std::dynamic_pointer_cast<project::AssetLayer>(Layer());
    if (!assetLayer || !assetLayer->HasVideo())
        return {};
    const project::AssetPtr asset = assetLayer->Asset(GetProject()->Assets());
    if (!asset)
        return {};
    KtMatrix44_32f m;
    // The aspect ratio scales x only. Sizes become float before halving, so an odd width keeps its
    // half pixel: 1921 by 1080 gives an offset of -960.5 and -540.
    m.Scale(float(common::LayerPixelAspectRatio(Layer(), GetProject()->Assets())), 1.0f, 1.0f)
        .Translate(-float(asset->Width()) / 2.0f, -float(asset->Height()) / 2.0f, 0.0f);
    return m;
}

// --- sequence clips ------------------------------------------------------------------------------

VisualObjectAnimation::VisualObjectAnimation(const project::VisualObjectPtr& object,
                                             const project::ProjectPtr& project)
    : AbstractObjectAnimation(TimelineObject::Create(object), project), m_object(object) {}

bool VisualObjectAnimation::IsActive() const {
    const project::EditorSequencePtr sequence = GetProject()->Sequence();
    if (!sequence)
        return false;
    const int frame = sequence->CurrentTimeIndicator();
    // Frames are compared directly, as the indicator and the clip's bounds share the sequence's
    // count. The end frame is excluded, as for layers, but visibility plays no part.
    return m_object->StartFrame() <= frame && frame < m_object->EndFrame();
}

int VisualObjectAnimation::Width() const {
    const project::AssetPtr asset = m_object->Asset(GetProject()->Assets());
    // An asset that cannot be found gives 0 rather than an error; Height does the same.
    return asset ? asset->Width() : 0;
}

int VisualObjectAnimation::Height() const {
    const project::AssetPtr asset = m_object->Asset(GetProject()->Assets());
    return asset ? asset->Height() : 0;
}

KtMatrix44_32f VisualObjectAnimation::Transformation() const {
    // No time is passed, unlike in the layer methods, so Time() has no say in a clip's matrices
    // here.
    return m_object->Transformation(GetProject());
}

KtMatrix44_32f VisualObjectAnimation::WorldTransformation() const {
    return m_object->WorldTransformation(GetProject());
}

int VisualObjectAnimation::Time() const {
    const project::EditorSequencePtr sequence = GetProject()->Sequence();
    if (!sequence)
        return 0;
    const double msPerFrame = project::AudioVideoSettings::MsPerFrame(sequence->Settings().FrameRate());
    // Frames since the clip's start, in milliseconds: indicator 40, start 10 and 40 ms per frame
    // give 1200. Before the start the result is negative, and floor rounds it down where the int
    // cast alone would round towards zero: -41.7 becomes -42, not -41.
    return int(std::floor(double(sequence->CurrentTimeIndicator() - m_object->StartFrame()) * msPerFrame));
}

// --- particle shapes -----------------------------------------------------------------------------

EmitterShapeAnimation::EmitterShapeAnimation(const project::LayerPtr& owner,
                                             const pyrel::EmitterShapePtr& shape,
                                             const project::ProjectPtr& project)
    : AbstractObjectAnimation(TimelineObject::Create(shape), project), m_owner(owner, project),
      m_effectLayer(std::dynamic_pointer_cast<project::Effect3DLayer>(owner)), m_shape(shape) {}

bool EmitterShapeAnimation::IsActive() const {
    return m_owner.IsActive();
}

KtMatrix44_32f EmitterShapeAnimation::ParentTransformation() const {
    // The parent is the owning layer's full world matrix, so the product in WorldTransformation
    // already contains whatever that matrix takes in.
    return m_owner.WorldTransformation();
}

KtMatrix44_32f EmitterShapeAnimation::Transformation() const {
    return m_shape->TransformationAtTime(GetProject(), m_effectLayer, double(Time()), true);
}

KtMatrix44_32f EmitterShapeAnimation::WorldTransformation() const {
    // Matrix products do not commute: the parent has to stay on the left, as in the collider's
    // version.
    return ParentTransformation() * Transformation();
}

int EmitterShapeAnimation::Time() const {
    return m_owner.Time();
}

// --- cuboid colliders ----------------------------------------------------------------------------

ColliderAnimation::ColliderAnimation(const project::LayerPtr& owner, const pyrel::ColliderPtr& collider,
                                     int ownerKind, const project::ProjectPtr& project)
    : AbstractObjectAnimation(TimelineObject::Create(collider, ownerKind), project), m_owner(owner, project),
      m_effectLayer(std::dynamic_pointer_cast<project::Effect3DLayer>(owner)), m_collider(collider) {}

bool ColliderAnimation::IsActive() const {
    return m_owner.IsActive();
}

KtMatrix44_32f ColliderAnimation::ParentTransformation() const {
    // Goes through the effect layer's TransformationAtTime, not the owner's WorldTransformation as
    // emitter shapes do, so the owner must be an Effect3DLayer.
    return m_effectLayer->TransformationAtTime(Time(), GetProject(), true);
}

KtMatrix44_32f ColliderAnimation::Transformation() const {
    return m_collider->TransformationAtTime(GetProject(), m_effectLayer, double(Time()));
}

KtMatrix44_32f ColliderAnimation::WorldTransformation() const {
    return ParentTransformation() * Transformation();
}

int ColliderAnimation::Time() const {
    // The collider has no clock of its own; sharing the owner's keeps both factors of its world
    // matrix at the same moment.
    return m_owner.Time();
}

} // namespace oxel::ui::viewer
