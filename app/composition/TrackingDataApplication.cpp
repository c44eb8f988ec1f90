/*
 * Computes transform key frames from tracked points and pushes them as undoable commands.
 * StabilizeLayer and TransformLayer read the primary point's key frame times and write a position
 * alone or, with a visible secondary point, whatever the tracker's options select at the times
 * both points share. Each ApplyTracked function works out one property's value at one time and
 * hands it to ReplaceKeyFrame, where the commands are made. Rotation and scale are measured
 * against the line between the points at the first shared time, so that time itself gets rotation
 * 0 and scale 100.
 */
#include <composition/TrackingDataApplication.h>

#include <composition/KeyFrameCommands.h>

#include <composition/ProjectToViewport.h>

#include <model/CommandProcessor.h>
#include <model/ObjectTypeCodes.h>

#include <glaro/GlaroCamera.h>
#include <project/CameraLayer.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/TrackingPoint.h>

#include <boost/variant/get.hpp>

#include <cmath>

namespace oxel::ui::composition {

using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector2_32f;

namespace {

// Evaluates the key with an empty expression engine. The result is a variant that the callers
// unpack with boost::get, which throws when the stored type is not the one asked for.
project::PropertyValue CurrentValue(const project::PropertyManager& manager, const char* key, int time) {
    std::shared_ptr<project::AbstractExpressionEngine> noEngine;
    return manager.ValueAtTime(key, time, noEngine, nullptr);
}

// Writes value at time into the layer's key frames of key, taking out a key frame that stands there.
void ReplaceKeyFrame(const CompositionModelPtr& model, const project::LayerPtr& layer, const char* key,
                     int time, const project::PropertyValue& value) {
    const int type = int(common::DataUtilities::LayerObjectType(std::uint32_t(layer->Type())));
    const QVariant object = QVariant::fromValue(layer);
    const project::KeyFrameList& list = layer->Animation().KeyFrames(key);
    common::CommandProcessor& processor = common::CommandProcessor::Instance();
    // The removal is pushed before the insertion, so the time is vacant when the new key frame
    // goes in; a time without a key frame gets the insertion alone.
    if (list.Exists(time))
        processor.Push(new RemoveKeyFrameCmd(model, type, object, key, list.At(time)));
    processor.Push(new InsertKeyFrameCmd(model, type, object, key, project::KeyFrame(time, value)));
}

// The tracked position of a point at a location: its key frame there plus its offset.
KtPoint2_32f FeatureAt(const project::TrackingPointPtr& point, int time) {
    // The time must be one of the point's feature position key frames, because At is called
    // without a test here; callers take it from Locations or check it with Exists. The offset is
    // evaluated instead, so it needs no key frame of its own there. A key frame at (100, 50) with
    // an offset of (5, -2) gives (105, 48).
    const project::PropertyManager& animation = point->Animation();
    const KtPoint2_32f position =
        boost::get<KtPoint2_32f>(animation.KeyFrames(project::keys::kFeaturePosition).At(time).Value());
    const KtPoint2_32f offset =
        boost::get<KtPoint2_32f>(CurrentValue(animation, project::keys::kFeatureOffset, time));
    return KtPoint2_32f(position.x + offset.x, position.y + offset.y);
}

// A secondary point that exists but is hidden counts as missing and sends the tracker down the
// one-point path.
bool TwoPoints(const project::TrackerPtr& tracker) {
    return tracker->SecondaryTrackingPoint() && tracker->SecondaryTrackingPoint()->IsVisible();
}

// Direction of the line from a to b in radians. The order of the points matters: the reference in
// ForEachTrackedPair also runs from primary to secondary, and swapping them on one side would add
// half a turn.
float Angle(const KtPoint2_32f& a, const KtPoint2_32f& b) {
    return std::atan2(b.y - a.y, b.x - a.x);
}

float Distance(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Halves go up for negative values too, so 2.5 becomes 3 and -2.5 becomes -2, where std::round
// would give -3.
int RoundHalfUp(float value) {
    return int(std::floor(value + 0.5f));
}

// A test against this mask passes when either axis is selected; the functions that write the value
// then look at each axis on its own.
constexpr unsigned kPositionBits =
    project::Tracker::TransformPositionX | project::Tracker::TransformPositionY;

// Walks the locations both points were tracked at, from the first they share, whose line between
// the points is the reference. map takes a location and a point to the plane in which angles and
// lengths are measured.
template <class Map, class Each>
void ForEachTrackedPair(const project::TrackerPtr& tracker, const std::vector<int>& locations, Map map,
                        Each each) {
    // The locations passed in must be the primary point's feature position times, since j is an
    // index into that list and is used on locations below.
    const project::TrackingPointPtr& primary = tracker->PrimaryTrackingPoint();
    const project::TrackingPointPtr& secondary = tracker->SecondaryTrackingPoint();
    const project::KeyFrameList& second = secondary->Animation().KeyFrames(project::keys::kFeaturePosition);
    unsigned j = 0;
    // Without a shared time there is no reference line, so nothing is written.
    if (!FirstCommonKeyFrameIndex(primary->Animation().KeyFrames(project::keys::kFeaturePosition), second, j))
        return;
    const int t0 = locations[j];
    // Only the reference goes through map. The callback receives the points as tracked and has to
    // map them the same way before comparing them with the reference.
    const KtPoint2_32f a0 = map(t0, FeatureAt(primary, t0));
    const KtPoint2_32f b0 = map(t0, FeatureAt(secondary, t0));
    const KtVector2_32f reference(b0.x - a0.x, b0.y - a0.y);
    const float referenceAngle = std::atan2(reference.y, reference.x);
    // Starts at j itself, so the reference time is written as well. Later times that the secondary
    // point lacks are passed over.
    for (std::size_t i = j; i < locations.size(); ++i) {
        const int t = locations[i];
        if (second.Exists(t))
            each(t, FeatureAt(primary, t), FeatureAt(secondary, t), reference, referenceAngle);
    }
}

} // namespace

// Scans first in the order Locations gives and stops at the first hit: with first at 0, 5, 10 and
// second at 5, 10, index becomes 1. When the result is false, index keeps its old value, so test
// the result before using it.
bool FirstCommonKeyFrameIndex(const project::KeyFrameList& first, const project::KeyFrameList& second,
                              unsigned& index) {
    const std::vector<int> locations = first.Locations();
    for (std::size_t i = 0; i < locations.size(); ++i)
        if (second.Exists(locations[i])) {
            index = unsigned(i);
            return true;
        }
    return false;
}

KtPoint3_32f LayerPointToWorld(const CompositionModelPtr& model, const project::AssetLayerPtr& layer,
                               int time, const KtPoint3_32f& point) {
    const project::ProjectPtr project = model->Project();
    const project::AssetPtr asset = layer->Asset(project->Assets());
    // A layer whose asset is gone gets a size of zero; the shift below then vanishes and the point
    // is transformed as given.
    const float w = asset ? float(asset->Width()) : 0.0f;
    const float h = asset ? float(asset->Height()) : 0.0f;
    // Moves the origin by half the picture size before the layer's transformation is applied: on a
    // 1920 by 1080 asset the centre (0, 0) becomes (960, 540).
    const KtPoint3_32f centred(point.x + w * 0.5f, point.y + h * 0.5f, point.z);
    return kcore::matl::TransformPoint3(layer->WorldTransformationAtTime(time, project, false), centred);
}

KtPoint3_32f WorldPointToCompositionScreen(const CompositionModelPtr& model, float globalFrame,
                                           const KtPoint3_32f& point) {
    const project::CompositionAssetPtr shot = model->Composition();
    const int frame = RoundHalfUp(globalFrame);
    const auto camera = std::dynamic_pointer_cast<project::CameraLayer>(shot->ActiveCameraLayer(frame));
    // The cast yields null both when no layer is active and when the active one is not a
    // CameraLayer.
    if (!camera)
        return point;
    const project::AudioVideoSettings& settings = shot->Settings();
    const glaro::GlaroCameraPtr view = glaro::GlaroCamera::Create(
        std::uint32_t(shot->Width()), std::uint32_t(shot->Height()), float(settings.PixelAspectRatioValue()),
        camera, model->Project(), frame, project::AudioVideoSettings::MsPerFrame(settings.FrameRate()));
    const KtPoint3_32f s =
        ProjectToViewport(view->ImagePlaneWidth(), view->ImagePlaneHeight(), view->ClipEyeMatrix(), point);
    // Moves the origin to the middle of the frame: at a width of 1920 an x of 960 becomes 0. The
    // projected z is passed on unchanged.
    return KtPoint3_32f(s.x - float(settings.Width()) * 0.5f, s.y - float(settings.Height()) * 0.5f, s.z);
}

void ApplyTrackedAnchorPoint(const CompositionModelPtr& model, unsigned options, const KtPoint2_32f& feature,
                             const project::LayerPtr& layer, float pixelAspectRatio, int time) {
    const KtPoint3_32f current =
        boost::get<KtPoint3_32f>(CurrentValue(layer->Animation(), project::keys::kAnchorPoint, time));
    // An axis that is not selected keeps the value it has at this time, as z does. With only X
    // selected, a feature of (10, 20), an aspect of 1.5 and a current anchor of (3, 4, 5), the
    // result is (15, 4, 5).
    const KtPoint3_32f value(
        options & project::Tracker::TransformPositionX ? feature.x * pixelAspectRatio : current.x,
        options & project::Tracker::TransformPositionY ? feature.y : current.y, current.z);
    ReplaceKeyFrame(model, layer, project::keys::kAnchorPoint, time, value);
}

void ApplyTrackedPosition(const CompositionModelPtr& model, unsigned options, const KtPoint2_32f& feature,
                          const project::AssetLayerPtr& tracked, const project::LayerPtr& destination,
                          float globalFrame, int trackedTime, int destinationTime) {
    const KtPoint3_32f current = boost::get<KtPoint3_32f>(
        CurrentValue(destination->Animation(), project::keys::kPosition, destinationTime));
    const KtPoint3_32f local(options & project::Tracker::TransformPositionX ? feature.x : current.x,
                             options & project::Tracker::TransformPositionY ? feature.y : current.y, 0.0f);
    // The tracked layer's transformation is taken at its own time, while the key frame below is
    // written at the destination's time; the two differ when the layers do not share a time base.
    KtPoint3_32f value = LayerPointToWorld(model, tracked, trackedTime, local);
    // Only a 2D destination following a 3D layer needs the camera's view of the point; in the
    // other pairings the world position is written directly.
    if (tracked->Dimensions() == project::LayerDimensions::Plane3D &&
        destination->Dimensions() == project::LayerDimensions::Dimensions2D)
        value = WorldPointToCompositionScreen(model, globalFrame, value);
    ReplaceKeyFrame(model, destination, project::keys::kPosition, destinationTime, value);
}

void ApplyTrackedRotation(const CompositionModelPtr& model, const project::TrackerPtr& tracker,
                          float referenceAngle, const KtPoint2_32f& a, const KtPoint2_32f& b,
                          const project::LayerPtr& layer, int time) {
    const float angle = Angle(a, b);
    // The sign depends on the purpose. With a reference angle of 0 and a line now at 0.1 radian, a
    // transform writes about -5.73 and stabilising about 5.73, which turns the layer the opposite
    // way.
    const float change =
        tracker->Purpose() == project::Tracker::Transform ? referenceAngle - angle : angle - referenceAngle;
    ReplaceKeyFrame(model, layer, project::keys::kRotationZ, time, float(double(change) * 57.29577951308232));
}

void ApplyTrackedScale(const CompositionModelPtr& model, const project::TrackerPtr& tracker,
                       const KtVector2_32f& reference, const KtPoint2_32f& a, const KtPoint2_32f& b,
                       const project::LayerPtr& layer, int time) {
    // Read for its Z alone; X and Y are replaced, not multiplied into the existing scale.
    const project::Scale3D current =
        boost::get<project::Scale3D>(CurrentValue(layer->Animation(), project::keys::kScale, time));
    const float now = Distance(b.x - a.x, b.y - a.y);
    const float then = Distance(reference.x, reference.y);
    float ratio = 1.0f;
    // A transform follows the change in distance and stabilising cancels it: with a reference
    // length of 100 and a length of 200 now, the first writes 200 and the second 50. Points that
    // coincide would mean a division by zero, so the ratio then stays 1.
    if (tracker->Purpose() == project::Tracker::Transform)
        ratio = then > 0.0f ? now / then : 1.0f;
    else
        ratio = now > 0.0f ? then / now : 1.0f;
    project::Scale3D value;
    value.X = double(ratio) * 100.0;
    value.Y = double(ratio) * 100.0;
    value.Z = current.Z;
    ReplaceKeyFrame(model, layer, project::keys::kScale, time, value);
}

bool StabilizeLayer(const CompositionModelPtr& model, const project::TrackerPtr& tracker) {
    const project::LayerPtr layer = model->GetLayer(tracker->ParentLayerID());
    const unsigned options = tracker->TransformationOptions();
    // Layers without an asset of their own keep an aspect of 1, which leaves the feature's x as it
    // is.
    float aspect = 1.0f;
    if (layer->Type() == project::LayerType::AssetLayer) {
        const project::AssetPtr asset =
            std::static_pointer_cast<project::AssetLayer>(layer)->Asset(model->Project()->Assets());
        if (!asset)
            return false;
        aspect = float(project::AbstractAsset::AspectRatio(asset));
    }
    const project::TrackingPointPtr& primary = tracker->PrimaryTrackingPoint();
    const project::KeyFrameList& first = primary->Animation().KeyFrames(project::keys::kFeaturePosition);
    const std::vector<int> locations = first.Locations();
    // A tracker with no tracked key frames counts as success, with nothing written.
    if (locations.empty())
        return true;
    if (!TwoPoints(tracker)) {
        if (options & kPositionBits)
            for (int t : locations)
                ApplyTrackedAnchorPoint(model, options, FeatureAt(primary, t), layer, aspect, t);
        return true;
    }
    // The layer is both measured and written in its own plane, so the points need no mapping.
    const auto same = [](int, const KtPoint2_32f& p) { return p; };
    ForEachTrackedPair(tracker, locations, same,
                       [&](int t, const KtPoint2_32f& a, const KtPoint2_32f& b,
                           const KtVector2_32f& reference, float referenceAngle) {
                           if (options & kPositionBits)
                               ApplyTrackedAnchorPoint(model, options, a, layer, aspect, t);
                           if (options & project::Tracker::TransformRotationZ)
                               ApplyTrackedRotation(model, tracker, referenceAngle, a, b, layer, t);
                           if (options & project::Tracker::TransformScaleXY)
                               ApplyTrackedScale(model, tracker, reference, a, b, layer, t);
                       });
    return true;
}

bool TransformLayer(const CompositionModelPtr& model, const project::TrackerPtr& tracker) {
    const project::LayerPtr destination = model->GetLayer(tracker->DestinationLayerID());
    // The cast also gives null when the layer is not an AssetLayer, and the test below then
    // returns false before anything is pushed.
    const auto tracked =
        std::dynamic_pointer_cast<project::AssetLayer>(model->GetLayer(tracker->ParentLayerID()));
    const project::AssetList& assets = model->Project()->Assets();
    if (!tracked || !tracked->Asset(assets))
        return false;
    const unsigned options = tracker->TransformationOptions();
    const project::TrackingPointPtr& primary = tracker->PrimaryTrackingPoint();
    const project::KeyFrameList& first = primary->Animation().KeyFrames(project::keys::kFeaturePosition);
    const std::vector<int> locations = first.Locations();
    if (locations.empty())
        return true;
    // The two layers may start at different places in the shot, so a tracked time goes to a shot
    // frame first and from there to the destination's time. The frame is rounded here, which makes
    // the int cast in destinationTime exact.
    const auto globalFrame = [&](int t) {
        return float(RoundHalfUp(tracked->RelativeTimeToGlobalFrameF(t, assets)));
    };
    const auto destinationTime = [&](float g) {
        return destination->GlobalFrameToRelativeTime(int(g), assets);
    };
    const bool toScreen = tracked->Dimensions() == project::LayerDimensions::Plane3D &&
                          destination->Dimensions() == project::LayerDimensions::Dimensions2D;
    // Gives world x and y, with z dropped, when a 2D layer follows a 3D one; otherwise the point
    // comes back untouched. It serves both as the map for the reference and on each pair below, so
    // that the two stay comparable.
    const auto world = [&](int t, const KtPoint2_32f& p) {
        if (!toScreen)
            return p;
        const KtPoint3_32f w = LayerPointToWorld(model, tracked, t, KtPoint3_32f(p.x, p.y, 0.0f));
        return KtPoint2_32f(w.x, w.y);
    };
    if (!TwoPoints(tracker)) {
        if (options & kPositionBits)
            for (int t : locations) {
                const float g = globalFrame(t);
                ApplyTrackedPosition(model, options, FeatureAt(primary, t), tracked, destination, g, t,
                                     destinationTime(g));
            }
        return true;
    }
    ForEachTrackedPair(tracker, locations, world,
                       [&](int t, const KtPoint2_32f& a, const KtPoint2_32f& b,
                           const KtVector2_32f& reference, float referenceAngle) {
                           const float g = globalFrame(t);
                           const int dt = destinationTime(g);
                           // The position maps the tracked point itself; angles and lengths are
                           // measured where the destination lives.
                           if (options & kPositionBits)
                               ApplyTrackedPosition(model, options, a, tracked, destination, g, t, dt);
                           if (options & project::Tracker::TransformRotationZ)
                               ApplyTrackedRotation(model, tracker, referenceAngle, world(t, a), world(t, b),
                                                    destination, dt);
                           if (options & project::Tracker::TransformScaleXY)
                               ApplyTrackedScale(model, tracker, reference, world(t, a), world(t, b),
                                                 destination, dt);
                       });
    return true;
}

} // namespace oxel::ui::composition
