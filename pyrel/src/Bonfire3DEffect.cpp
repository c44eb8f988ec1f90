/*
 * Builds a bonfire from one inner particle effect with three emitter systems, for fire, smoke and
 * embers, and steers them with a small set of user properties. The constructor declares those
 * properties and makes the texture lists, Initialize builds the inner elements with their fixed
 * values, and UpdateEffect() maps the user properties onto them. UpdateEffect(time) adds the one
 * value that has to be worked out per frame, the smoke's colour over life, right before the layers
 * are drawn. Drawing and data changes share the mutex drawing_, so neither sees the other half
 * done.
 */
#include <pyrel/Bonfire3DEffect.h>

#include <pyrel/DirectionStrategy.h>
#include <pyrel/EffectGUID.h>
#include <pyrel/EmitterShape.h>
#include <pyrel/EmitterSystem.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/lib/Numbers.h>
#include <pyrel/test/MapTexturePropertyTest.h>

#include "ElementSupport.h"
#include "PresetFrameTime.h"
#include "PresetMapping.h"
#include "PresetSupport.h"

#include <project/KeyFrame.h>

#include <boost/variant/get.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace oxel::pyrel {

using kcore::KtColorRGBA_32f;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint2_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using project::PropertyManager;
using project::PropertyValue;

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kDegreesPerRadian = 57.295776f;
// Positions in the inner effect's EmitterSystems(). Initialize must add the systems in this order,
// because the mapping finds them by index alone.
constexpr std::size_t kFire = 0, kSmoke = 1, kEmbers = 2;

// Files are numbered from 1 while the list counts from 0: "fireFerocity" with a count of 4 loads
// fireFerocity1.png to fireFerocity4.png, and number n lands at index n - 1. With elementsByNumber
// the element count equals the file number, so the fifth ember texture has 5 elements; otherwise
// each has 4.
TextureListPtr InstalledList(const wchar_t* stem, int count, bool elementsByNumber,
                             project::ProjectTextureImageCache& cache) {
    TextureListPtr list = TextureList::Create();
    for (int n = 1; n <= count; ++n) {
        const std::wstring file = stem + std::to_wstring(n) + L".png";
        list->AddTexture(PyrelTexture::Create(file, cache, elementsByNumber ? n : 4, true));
    }
    return list;
}

// a ≈ b relative to the smaller of the two magnitudes (+ 1), per component.
bool AlmostEqual(float a, float b) {
    // The added 1 keeps the tolerance from vanishing near zero: it is about 1e-5 around 0 and 2e-5
    // around 1.
    return std::fabs(a - b) <= 1e-5f * std::min(std::fabs(a) + 1.0f, std::fabs(b) + 1.0f);
}

// The settings that the three streams have in common, among them a constant acceleration of 75
// along Y. Initialize calls it once per stream and sets what differs itself.
void SetStream(ParticleSystem& system, std::initializer_list<std::pair<int, PropertyValue>> alphaOverlife,
               float lifeVariation, float speed, float angleVariation) {
    PropertyManager& p = system.Animation();
    preset::FadeOverlife(system, alphaOverlife);
    p.SetStaticValue("lifeVariation", lifeVariation);
    p.SetStaticValue("speed", speed);
    p.SetStaticValue("acceleration", KtVector3_32f(0.0f, 75.0f, 0.0f));
    p.SetStaticValue("angleVariation", angleVariation);
}

// Swings between 1 and −1 four times over the ember's life, on smooth curves.
void SetWobble(PropertyManager& p, const char* key) {
    // Old keys go first, so that just the nine set here remain: 1 at 0, 250, 500, 750 and 1000,
    // and -1 at 125, 375, 625 and 875.
    p.ClearKeyFrames(key);
    for (int t = 0; t <= 1000; t += 125) {
        project::KeyFrame frame(t, t % 250 == 0 ? 1.0f : -1.0f);
        frame.SetType(6);
        // The handles are level and reach half of the 125 between two keys, which flattens the
        // curve at each peak. The first key has nothing before it and the last nothing after it,
        // so they lack that handle.
        if (t != 0)
            frame.SetIncomingPoint(KtPoint2_32f(-62.5f, 0.0f));
        if (t != 1000)
            frame.SetOutgoingPoint(KtPoint2_32f(62.5f, 0.0f));
        p.AddKeyFrame(key, frame);
    }
}

} // namespace

Bonfire3DEffect::Bonfire3DEffect(project::ProjectTextureImageCache& cache)
    : PresetKind(EffectGUID::Bonfire3DEffect), fire_(InstalledList(L"fireFerocity", 4, false, cache)),
      smoke_(InstalledList(L"smokeThickness", 4, false, cache)),
      embers_(InstalledList(L"emberVariation", 5, true, cache)) {
    PropertyManager& p = Animation();
    // The texture choices have to stay static: UsingTextureArray reads a key's static value and
    // would not see key frames.
    const auto fixed = PropertyManager::StaticSwitch;
    const auto animatable = PropertyManager::Animatable;
    const KtColorRGBA_32f fireColor{1.0f, 0.51f, 0.2f, 1.0f};
    detail::DeclareProperty(p, "preview", false, fixed);
    detail::DeclareSpatialProperty(p, "target", KtPoint3_32f(0.0f, 75.0f, 0.0f), animatable);
    detail::DeclareProperty(p, "height", 60.0f, animatable);
    detail::DeclareProperty(p, "fireActive", true, animatable);
    detail::DeclareProperty(p, "fireSpread", 125.0f, animatable);
    detail::DeclareProperty(p, "fireFerocity", 1, fixed);
    detail::DeclareProperty(p, "fireIntensity", 100.0f, animatable);
    detail::DeclareProperty(p, "fireSize", 35.0f, animatable);
    detail::DeclareProperty(p, "fireColor", fireColor, animatable);
    detail::DeclareProperty(p, "smokeActive", true, animatable);
    detail::DeclareProperty(p, "smokeSpread", 125.0f, animatable);
    detail::DeclareProperty(p, "smokeThickness", 1, fixed);
    detail::DeclareProperty(p, "smokeDensity", 30.0f, animatable);
    detail::DeclareProperty(p, "smokeSize", 80.0f, animatable);
    detail::DeclareProperty(p, "smokeColorFromFire", 100.0f, animatable);
    detail::DeclareProperty(p, "smokeColor", KtColorRGBA_32f{1.0f, 1.0f, 1.0f, 1.0f}, animatable);
    detail::DeclareProperty(p, "emberActive", true, animatable);
    detail::DeclareProperty(p, "emberSpread", 100.0f, animatable);
    // Counted from 0, unlike fireFerocity and smokeThickness, which count from 1. The default 4
    // therefore means the fifth texture, emberVariation5.png.
    detail::DeclareProperty(p, "emberVariation", 4, fixed);
    detail::DeclareProperty(p, "emberAmount", 200.0f, animatable);
    detail::DeclareProperty(p, "emberSize", 40.0f, animatable);
    detail::DeclareProperty(p, "emberTurbulence", 50.0f, animatable);
    detail::DeclareProperty(p, "emberColor", fireColor, animatable);
}

// The texture lists are copied so that the two effects do not share them. The mutex cannot be
// copied; the new effect starts with its own.
Bonfire3DEffect::Bonfire3DEffect(const Bonfire3DEffect& other)
    : PresetKind(other), fire_(TextureList::Copy(other.fire_)), smoke_(TextureList::Copy(other.smoke_)),
      embers_(TextureList::Copy(other.embers_)) {}

// Must not be called with drawing_ held, because DataChanged at its end locks that mutex. SetInner
// comes first, since everything after it works through Inner().
void Bonfire3DEffect::Initialize() {
    SetInner(Particle3DEffect::Create(EmitterShape::Circle));
    Particle3DEffect& inner = Inner();
    // The inner effect already comes with one emitter system, which becomes the fire; these two
    // become smoke and embers.
    for (int i = 0; i < 2; ++i) {
        EmitterSystemPtr emitter = EmitterSystem::Create(EmitterShape::Circle);
        emitter->SetParentID(inner.ID());
        inner.AddEmitterSystem(emitter);
    }
    // Ten seconds of pre-roll, so the fire is already burning at layer time 0.
    inner.Animation().SetStaticValue("timeShift", -10.0f);
    EmitterSystem& fire = *inner.EmitterSystems()[kFire];
    EmitterSystem& smoke = *inner.EmitterSystems()[kSmoke];
    EmitterSystem& embers = *inner.EmitterSystems()[kEmbers];

    // Lays the circle flat. The same quarter turn is in EmitterShapeRotationMatrix, through which
    // the targets are mapped; change one and the other must follow, or the streams miss the
    // target. Smoke and embers are turned alike.
    fire.Shape()->Animation().SetStaticValue("rotationX", 90.0f);
    fire.SetDirectionStrategy(DirectionStrategy::Target);
    ParticleSystem& flames = *fire.ParticleSystems()[0];
    PropertyManager& f = flames.Animation();
    f.SetStaticValue("blend", 2);
    // Over-life keys run from 0 at birth to 1000 at death, whatever the lifetime. A flame that
    // lives 1.1 s is fully visible from 0.55 s to 0.88 s.
    SetStream(flames, {{0, 0.0f}, {500, 1.0f}, {800, 1.0f}, {1000, 0.0f}}, 0.5f, 50.0f, 360.0f);
    f.SetStaticValue("accelerationVariation", KtVector3_32f(0.0f, 50.0f, 0.0f));
    f.SetStaticValue("colorVariation", 10.0f);
    mapping::SetKeys(f, "scaleOverlife", {{0, 0.5f}, {1000, 1.5f}});

    smoke.Shape()->Animation().SetStaticValue("rotationX", 90.0f);
    smoke.SetDirectionStrategy(DirectionStrategy::Target);
    ParticleSystem& clouds = *smoke.ParticleSystems()[0];
    clouds.EditColor([](ColorSettings& colors) {
        colors.ColorType = 1;
        colors.ColorMix = 2;
    });
    SetStream(clouds, {{0, 0.0f}, {300, 1.0f}, {900, 1.0f}, {1000, 0.0f}}, 0.5f, 75.0f, 360.0f);
    clouds.Animation().SetStaticValue("accelerationVariation", KtVector3_32f(25.0f, 25.0f, 25.0f));

    embers.Shape()->Animation().SetStaticValue("rotationX", 90.0f);
    embers.SetDirectionStrategy(DirectionStrategy::Cone);
    embers.DirectionStrategy()->Animation().SetStaticValue("radius", 60.0f);
    ParticleSystem& sparks = *embers.ParticleSystems()[0];
    PropertyManager& e = sparks.Animation();
    e.SetStaticValue("alignToMotion", true);
    e.SetStaticValue("blend", 2);
    SetStream(sparks, {{700, 1.0f}, {1000, 0.0f}}, 0.1f, 150.0f, 360.0f);
    // The base size is zero on purpose: the embers get their size from "scaleVariation" alone,
    // into which UpdateEffect copies "emberSize".
    e.SetStaticValue("scale", 0.0f);
    e.SetStaticValue("colorVariation", 10.0f);
    // The wobble is applied to X and Z only, the same two axes on which UpdateEffect lets
    // "emberTurbulence" vary the acceleration.
    SetWobble(e, "accelerationOverlifeX");
    SetWobble(e, "accelerationOverlifeZ");
    // Comes last, when all three emitter systems and their particle systems are set up;
    // UpdateEffect indexes them without a check.
    DataChanged();
}

// Carries the user properties over to the inner elements. Where a value needs a factor and an
// offset, the scaling step writes the target afresh and the offset step then changes it in place.
// The order matters: it also keeps the offset from piling up when the mapping runs again.
void Bonfire3DEffect::UpdateEffect() {
    using namespace mapping;
    Particle3DEffect& inner = Inner();
    EmitterSystem& fire = *inner.EmitterSystems()[kFire];
    EmitterSystem& smoke = *inner.EmitterSystems()[kSmoke];
    EmitterSystem& embers = *inner.EmitterSystems()[kEmbers];
    ParticleSystem& flames = *fire.ParticleSystems()[0];
    ParticleSystem& clouds = *smoke.ParticleSystems()[0];
    ParticleSystem& sparks = *embers.ParticleSystems()[0];
    PropertyManager& f = flames.Animation();
    PropertyManager& s = clouds.Animation();
    PropertyManager& e = sparks.Animation();
    const PropertyManager& user = Animation();

    CopyProperty(user, "preview", inner.Animation(), "preview");

    MapFireTarget();
    // Taller fires need longer lives: the default height of 60 gives 60 * 0.01 + 0.5 = 1.1 s.
    ScaleProperty(0.01f, user, "height", f, "life");
    OffsetProperty(0.5f, f, "life");
    CopyProperty(user, "fireActive", fire.Animation(), "active");
    CopyProperty(user, "fireSpread", fire.Shape()->Animation(), "radius");
    // The target list is emptied before the chosen texture is added, so a number outside 1 to 4
    // leaves the flames without a texture.
    test::MapTexturePropertyTest::UsingTextureArray(user, "fireFerocity", false, fire_, flames.TextureList());
    CopyProperty(user, "fireIntensity", f, "particlesPerSecond");
    CopyProperty(user, "fireSize", f, "scale");
    CopyProperty(user, "fireColor", f, "color");

    MapSmokeTarget();
    // Smoke outlives the flames: a height of 60 gives 60 * 0.02 + 1.5 = 2.7 s.
    ScaleProperty(0.02f, user, "height", s, "life");
    OffsetProperty(1.5f, s, "life");
    CopyProperty(user, "smokeActive", smoke.Animation(), "active");
    CopyProperty(user, "smokeSpread", smoke.Shape()->Animation(), "radius");
    test::MapTexturePropertyTest::UsingTextureArray(user, "smokeThickness", false, smoke_,
                                                    clouds.TextureList());
    CopyProperty(user, "smokeDensity", s, "particlesPerSecond");
    CopyProperty(user, "smokeSize", s, "scale");
    // The smoke starts in the fire's colour; "smokeColor" comes in over its life, per frame.
    CopyProperty(user, "fireColor", s, "color");

    MapEmberTarget();
    ScaleProperty(0.01f, user, "height", e, "life");
    OffsetProperty(0.4f, e, "life");
    PropertyManager& emberShape = embers.Shape()->Animation();
    // Embers start part of the way up the fire: a height of 60 puts their emitter at Y = 60 * 0.5
    // + 20 = 50.
    ScaleToPointProperty(KtVector3_32f(0.0f, 0.5f, 0.0f), user, "height", emberShape, "position");
    OffsetPointProperty(KtVector3_32f(0.0f, 20.0f, 0.0f), emberShape, "position");
    CopyProperty(user, "emberActive", embers.Animation(), "active");
    CopyProperty(user, "emberSpread", emberShape, "radius");
    test::MapTexturePropertyTest::UsingTextureArray(user, "emberVariation", true, embers_,
                                                    sparks.TextureList());
    CopyProperty(user, "emberAmount", e, "particlesPerSecond");
    CopyProperty(user, "emberSize", e, "scaleVariation");
    // Turns a percentage into degrees: 100 gives 360, the default 50 gives 180.
    ScaleProperty(3.6f, user, "emberTurbulence", e, "spinVariation");
    // The zero factor leaves Y without variation; the default turbulence of 50 gives (2500, 0,
    // 2500).
    ScaleToVectorProperty(KtVector3_32f(50.0f, 0.0f, 50.0f), user, "emberTurbulence", e,
                          "accelerationVariation");
    CopyProperty(user, "emberColor", e, "color");
}

// Sets the smoke's colour over life for one frame. Both inputs can be animated in layer time while
// the curve runs over a particle's life, so no fixed mapping can express it and the curve is made
// anew for each frame. Callers hold drawing_.
void Bonfire3DEffect::UpdateEffect(std::int32_t time) {
    const PropertyManager& user = Animation();
    const float fromFire = detail::ValueAt<float>(user, "smokeColorFromFire", time);
    const KtColorRGBA_32f color = detail::ValueAt<KtColorRGBA_32f>(user, "smokeColor", time);
    const ParticleSystemPtr& clouds = Inner().EmitterSystems()[kSmoke]->ParticleSystems()[0];
    // The curve as the system would hold it with this one key; the system itself is left alone.
    project::PropertyManagerPtr overlife = PropertyManager::Create();
    // Starting from the system's own static value gives the temporary property the same kind of
    // value as the real one.
    overlife->CreateProperty("colorOverlife", std::as_const(*clouds).Animation().StaticValue("colorOverlife"),
                             PropertyManager::Animatable);
    // Percent of life becomes a key time out of 1000: 30 puts "smokeColor" at 300, 100 at the very
    // end of life, and 0 at birth.
    overlife->SetKeyFrame("colorOverlife", lib::TruncToInt32(fromFire * 10.0f), color);
    DrawInnerColorOverlifeFrom(clouds, std::move(overlife));
}

void Bonfire3DEffect::MapFireTarget() {
    MapTurnedTarget(Inner().EmitterSystems()[kFire]->DirectionStrategy()->Animation());
}

void Bonfire3DEffect::MapSmokeTarget() {
    MapTurnedTarget(Inner().EmitterSystems()[kSmoke]->DirectionStrategy()->Animation());
}

// The user gives the target in the effect's axes, but the emitter's direction is set relative to
// its turned shape, so each value of "target" is rotated on the way. The default (0, 75, 0) ends
// up on the Z axis, still 75 away. The property must hold a KtPoint3_32f, or boost::get throws.
void Bonfire3DEffect::MapTurnedTarget(PropertyManager& direction) const {
    const KtMatrix44_32f r = EmitterShapeRotationMatrix();
    mapping::MapProperty(Animation(), "target", direction, "target", [&r](const PropertyValue& v) {
        return PropertyValue(TransformedTarget(r, boost::get<KtPoint3_32f>(v)));
    });
}

// A cone is aimed by three angles instead of a point. Each angle is interpolated by itself, so
// between two keys the cone need not point exactly at the interpolated target.
void Bonfire3DEffect::MapEmberTarget() {
    const KtMatrix44_32f r = EmitterShapeRotationMatrix();
    PropertyManager& cone = Inner().EmitterSystems()[kEmbers]->DirectionStrategy()->Animation();
    const char* keys[] = {"rotationX", "rotationY", "rotationZ"};
    // Each rotation gets one derived key frame per key of the target, at the same time and type.
    for (std::size_t i = 0; i < 3; ++i)
        mapping::MapProperty(Animation(), "target", cone, keys[i], [&r, i](const PropertyValue& v) {
            return PropertyValue(CalculateConeRotation(r, boost::get<KtPoint3_32f>(v))[i]);
        });
}

// Has to equal the "rotationX" of 90 degrees that Initialize gives the emitter shapes.
KtMatrix44_32f Bonfire3DEffect::EmitterShapeRotationMatrix() {
    return KtMatrix44_32f().Rotate(1.0f, 0.0f, 0.0f, kHalfPi);
}

KtPoint3_32f Bonfire3DEffect::TransformedTarget(const KtMatrix44_32f& matrix, const KtPoint3_32f& target) {
    return kcore::matl::TransformPoint3(matrix, target);
}

// Returns the X, Y and Z rotation, in degrees, that aims the cone at the target. It takes the
// shortest turn between the target's direction and the X axis, writes it as a quaternion and
// splits that into three angles. The default target (0, 75, 0) is turned onto the Z axis, a
// quarter turn from X, and so ends in one of the two pole branches with 0, plus or minus 90, 0.
std::array<float, 3> Bonfire3DEffect::CalculateConeRotation(const KtMatrix44_32f& matrix,
                                                            const KtPoint3_32f& target) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    const auto degrees = [&] {
        return std::array<float, 3>{a * kDegreesPerRadian, b * kDegreesPerRadian, c * kDegreesPerRadian};
    };
    KtVector3_32f v(target.x, target.y, target.z);
    kcore::matl::RotateDirection(matrix, v);
    // A target at the origin gives no direction and could not be normalised; it gets a fixed 90
    // degrees about Y.
    if (v.IsTiny()) {
        b = kHalfPi;
        return degrees();
    }
    const KtVector3_32f n = v * (1.0f / v.Length());
    // Directly opposite to X the cross product below vanishes and gives no axis, although half a
    // turn is needed. The turn is made about Y: 180 degrees.
    if (AlmostEqual(n.x, -1.0f) && AlmostEqual(n.y, 0.0f) && AlmostEqual(n.z, 0.0f)) {
        b = 2.0f * kHalfPi;
        return degrees();
    }
    const KtVector3_32f x(1.0f, 0.0f, 0.0f);
    const float lengths = n.Length() * x.Length();
    // Rounding can push the cosine slightly past 1, for which acos returns NaN; hence the clamp.
    const float theta = lengths == 0.0f ? 0.0f : std::acos(std::clamp(n.Dot(x) / lengths, -1.0f, 1.0f));
    // Only a direction along +X gets here without an axis. It needs no turn, so all three angles
    // stay 0.
    KtVector3_32f axis = n.Cross(x);
    if (axis.IsTiny())
        return degrees();
    axis = axis * (1.0f / axis.Length());
    const float half = std::sin(theta * 0.5f);
    float qw = std::cos(theta * 0.5f), qx = axis.x * half, qy = axis.y * half, qz = axis.z * half;
    const float norm = std::sqrt(qw * qw + qx * qx + qy * qy + qz * qz);
    qw /= norm;
    qx /= norm;
    qy /= norm;
    qz /= norm;
    const float unit = qw * qw + qx * qx + qy * qy + qz * qz;
    // Half the sine of the middle angle. Near plus or minus 0.5, which is 90 degrees, the first
    // and third rotation act about the same axis and cannot be told apart, so the first takes the
    // whole turn and the third stays 0. The limit 0.49999 is reached at about 89.6 degrees.
    const float test = qx * qz + qw * qy;
    if (test > 0.49999f * unit) {
        a = -2.0f * std::atan2(qx, qw);
        b = kHalfPi;
    } else if (test < -0.49999f * unit) {
        a = 2.0f * std::atan2(qx, qw);
        b = -kHalfPi;
    } else {
        a = std::atan2(-2.0f * (qy * qz - qw * qx), qw * qw - qx * qx - qy * qy + qz * qz);
        b = std::asin(std::clamp(2.0f * test, -1.0f, 1.0f));
        c = std::atan2(-2.0f * (qx * qy - qw * qz), qw * qw + qx * qx - qy * qy - qz * qz);
    }
    return degrees();
}

void Bonfire3DEffect::GetParticleLayers(const std::shared_ptr<project::Project>& project,
                                        const std::shared_ptr<project::CompositionAsset>& composition,
                                        const std::shared_ptr<project::Effect3DLayer>& layer, int firstFrame,
                                        int lastFrame, int frame,
                                        std::vector<project::ParticleLayerPtr>& output) {
    // Held from setting the smoke's colour until the layers are made, so that a frame drawn on
    // another thread cannot swap the colour in between. The mutex is not recursive: nothing called
    // below may come back into this effect's GetParticleLayers or DataChanged.
    const std::lock_guard<std::mutex> lock(drawing_);
    std::int32_t time = 0;
    // Without a frame time the colour curve is left as it is and drawing still goes ahead.
    if (detail::PresetFrameTime(composition, frame, time))
        UpdateEffect(time);
    Preset3DEffect::GetParticleLayers(project, composition, layer, firstFrame, lastFrame, frame, output);
}

void Bonfire3DEffect::GetParticleLayers(const std::shared_ptr<project::Project>& project,
                                        const std::shared_ptr<project::CompositionAsset>& composition,
                                        const std::shared_ptr<project::Effect3DLayer>& layer, int frame,
                                        std::vector<project::ParticleLayerPtr>& output) {
    // The same lock and order as in the overload with a frame range.
    const std::lock_guard<std::mutex> lock(drawing_);
    std::int32_t time = 0;
    if (detail::PresetFrameTime(composition, frame, time))
        UpdateEffect(time);
    Preset3DEffect::GetParticleLayers(project, composition, layer, frame, output);
}

// Waits for a running draw to finish, so the inner effect does not change under it.
void Bonfire3DEffect::DataChanged() {
    const std::lock_guard<std::mutex> lock(drawing_);
    Preset3DEffect::DataChanged();
}

} // namespace oxel::pyrel
