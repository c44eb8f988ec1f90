/*
 * Draws a muzzle flash as a list of particle layers computed afresh for each requested frame, with
 * no emitter or simulation behind it. Both GetParticleLayers overloads go through Generate, which
 * takes a lock and finds the time; Particles then decides whether the frame fires and has the core
 * and side flares built. FlareSettings gathers the properties of one flare kind, and SubParticle
 * turns them into single layers. The random streams are seeded from the "seed" property at every
 * generation, so the order of draws is part of the result.
 */
#include <pyrel/MuzzleFlash3DEffect.h>

#include <pyrel/EffectGUID.h>
#include <pyrel/PyrelTexture.h>
#include <pyrel/lib/PyrelRandom.h>

#include "ElementSupport.h"
#include "PresetFrameTime.h"

#include <project/Exceptions.h>
#include <project/TextureImage.h>

#include <QDomElement>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace oxel::pyrel {

using kcore::KtColorRGBA_32f;
using kcore::matl::KtMatrix44_32f;
using kcore::matl::KtPoint3_32f;
using kcore::matl::KtVector3_32f;
using project::ParticleLayer;
using project::PropertyManager;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kRadiansPerDegree = 0.017453292f;
// The size of a texture whose image did not load, and of every texture in preview.
constexpr float kStandInSize = 128.0f;

// Toward zero, to an unsigned 32-bit count; nothing for a negative, infinite or undefined product.
std::uint32_t TruncToUnsigned(float value) {
    // Written as a negated comparison so that an undefined value, which fails every comparison,
    // also ends here.
    if (!(value > 0.0f) || !std::isfinite(value))
        return 0;
    // This is 2^32, the first value an unsigned 32-bit number can't hold; casting it or anything
    // above would be undefined, so the result stays at the maximum.
    if (value >= 4294967296.0f)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

} // namespace

// What one flare kind ("core" or "side") reads at the time of a generation, and its generators.
struct MuzzleFlash3DEffect::FlareSettings {
    // The prefix joined to a suffix names the property, so "core" and "Height" read "coreHeight".
    // Properties without a prefix are shared by both flare kinds. Percentages are stored as
    // fractions.
    FlareSettings(const PropertyManager& p, const std::string& prefix, float textureSizeSum, bool motionBlur,
                  std::int32_t t) {
        const auto at = [&](const char* suffix) {
            return detail::ValueAt<float>(p, (prefix + suffix).c_str(), t);
        };
        Height = at("Height");
        // The height splits into a part present along the whole flare and a rest that follows the
        // taper. The core defaults, 252 and 38 percent, give 95.76 and 156.24.
        TaperHeight = at("HeightTaper") * 0.01f * Height;
        RestHeight = Height - TaperHeight;
        Length = at("Length");
        float q = at("LengthTaper") * 0.01f;
        if (q == 1.0f)
            q = 0.9999f; // the taper point must lie before the flare's end
        TaperPoint = Length * q;
        Jitter = at("Jitter") * 0.01f;
        Intensity = at("Intensity") * 0.01f;
        // Twice the height over the summed mean texture width and height. A height of 252 with 128
        // by 128 textures gives 504 / 256 = 1.96875.
        SizeFactor = 2.0f * Height / textureSizeSum;
        Scale = at("Scale") * 0.01f;
        Preview = detail::StaticValueOf<bool>(p, "preview");
        const std::uint32_t seed = detail::ValueAt<unsigned>(p, "seed", t);
        Blend = detail::StaticValueOf<std::int32_t>(p, "blend");
        Colorize = detail::StaticValueOf<bool>(p, "colorize");
        AlphaBoost = detail::StaticValueOf<float>(p, "alphaBoost");
        const KtColorRGBA_32f color = detail::ValueAt<KtColorRGBA_32f>(p, "color", t);
        Red = color.R;
        Green = color.G;
        Blue = color.B;
        ColorVariation = detail::ValueAt<float>(p, "colorVariation", t) * 0.01f;
        MotionBlur = motionBlur;
        BlurDistance = detail::ValueAt<float>(p, "blurStrength", t);
        // Jitter, colour and texture choice each have their own stream, so turning off colour
        // variation, for example, leaves the positions and the chosen textures as they were.
        JitterRandom.Seed(seed + 1u);
        ColorRandom.Seed(seed + 2u);
        TextureRandom.Seed(seed + 3u);
        // Added in 64 bits because the truncated count may already be the 32-bit maximum. A factor
        // of 1.96875 gives 23 + 12 = 35 plain and 63 + 32 = 95 jittered layers; a factor of zero
        // or below still leaves 12 and 32.
        PlainCount = std::uint64_t(TruncToUnsigned(12.0f * SizeFactor)) + 12u;
        JitteredCount = std::uint64_t(TruncToUnsigned(32.0f * SizeFactor)) + 32u;
    }

    // Cuts the plain and jittered layer counts of `flares` such flares alike so that together they stay
    // within one generation's budget, with one diagnostic line; the stored heights are left as they are.
    void KeepWithinLayerBudget(const char* kind, std::uint64_t flares) {
        // The number of flares must not be zero here; SideParticles checks it before calling.
        const std::uint64_t budget = MuzzleFlash3DEffect::kMaxLayersPerGeneration / flares;
        const std::uint64_t perFlare = PlainCount + JitteredCount;
        if (perFlare <= budget)
            return;
        qWarning("Muzzle flash: %llu %s layers a flare asked for; drawing %llu",
                 static_cast<unsigned long long>(perFlare), kind, static_cast<unsigned long long>(budget));
        // The plain share rounds down and the jittered layers take what is left, so the sum is
        // exactly the budget. With 35 and 95 layers and a budget of 65, 17 plain and 48 jittered
        // remain.
        PlainCount = PlainCount * budget / perFlare;
        JitteredCount = budget - PlainCount;
    }

    // TaperPoint is a distance along the flare, not a fraction of it. Jitter, Intensity and Scale
    // are fractions, where 1 stands for 100 percent.
    float Height, TaperHeight, RestHeight, Length, TaperPoint, Jitter, Intensity, SizeFactor, Scale;
    bool Preview;
    std::int32_t Blend;
    bool Colorize;
    float AlphaBoost;
    float Red, Green, Blue, ColorVariation;
    bool MotionBlur;
    float BlurDistance;
    // SubParticle advances these streams, which is why the settings are passed by non-const
    // reference and can't be shared between generations.
    lib::PyrelRandom JitterRandom, ColorRandom, TextureRandom;
    std::uint64_t PlainCount, JitteredCount;
};

MuzzleFlash3DEffect::MuzzleFlash3DEffect()
    : Preset3DEffect(EffectGUID::MuzzleFlash3DEffect), textures_(pyrel::TextureList::Create()) {
    textures_->SetParentID(ID());
    PropertyManager& p = Animation();
    const auto fixed = PropertyManager::StaticSwitch;
    const auto animatable = PropertyManager::Animatable;
    detail::DeclareProperty(p, "preview", false, fixed);
    detail::DeclareProperty(p, "blend", 2, fixed);
    detail::DeclareProperty(p, "colorize", true, fixed);
    detail::DeclareProperty(p, "alphaBoost", 0.0f, fixed);
    detail::DeclareProperty(p, "color", KtColorRGBA_32f{0.98f, 0.58f, 0.08f, 1.0f}, animatable);
    detail::DeclareProperty(p, "colorVariation", 30.0f, animatable);
    detail::DeclareProperty(p, "active", true, animatable);
    detail::DeclareProperty(p, "rateOfFire", 100u, animatable);
    detail::DeclareProperty(p, "seed", 1u, animatable);
    detail::DeclareProperty(p, "blurStrength", 25.0f, animatable);
    // FlareSettings builds the names from here on out of "core" or "side" and a suffix, so a
    // setting it reads through a prefix must be declared for both kinds.
    detail::DeclareProperty(p, "coreActive", true, animatable);
    detail::DeclareProperty(p, "coreScale", 100.0f, animatable);
    detail::DeclareProperty(p, "coreBarrelGap", 0.0f, animatable);
    detail::DeclareProperty(p, "coreLength", 262.0f, animatable);
    detail::DeclareProperty(p, "coreLengthTaper", 29.0f, animatable);
    detail::DeclareProperty(p, "coreHeight", 252.0f, animatable);
    detail::DeclareProperty(p, "coreHeightTaper", 38.0f, animatable);
    detail::DeclareProperty(p, "coreJitter", 24.0f, animatable);
    detail::DeclareProperty(p, "coreIntensity", 75.0f, animatable);
    detail::DeclareProperty(p, "sideActive", true, animatable);
    detail::DeclareProperty(p, "sideScale", 80.0f, animatable);
    detail::DeclareProperty(p, "sideNumberOfFlares", 5u, animatable);
    detail::DeclareProperty(p, "sideBarrelGap", 50.0f, animatable);
    detail::DeclareProperty(p, "sideBarrelAngle", 37.0f, animatable);
    detail::DeclareProperty(p, "sideBarrelRotation", 0.0f, animatable);
    detail::DeclareProperty(p, "sideLength", 100.0f, animatable);
    detail::DeclareProperty(p, "sideLengthTaper", 31.0f, animatable);
    detail::DeclareProperty(p, "sideHeight", 98.0f, animatable);
    detail::DeclareProperty(p, "sideHeightTaper", 35.0f, animatable);
    detail::DeclareProperty(p, "sideJitter", 46.0f, animatable);
    detail::DeclareProperty(p, "sideIntensity", 73.0f, animatable);
}

// The list is copied and then given this effect's ID as its parent, because the copied list would
// otherwise not be tied to the new effect here. The mutex isn't taken over: a copy has its own.
MuzzleFlash3DEffect::MuzzleFlash3DEffect(const MuzzleFlash3DEffect& other)
    : Preset3DEffect(other), textures_(pyrel::TextureList::Copy(other.textures_)), serial_(other.serial_) {
    textures_->SetParentID(ID());
}

unsigned MuzzleFlash3DEffect::Version() const {
    return 1;
}

void MuzzleFlash3DEffect::UpgradeProperties(unsigned version, PropertyManager& read) const {
    // Flashes saved before the boost existed drew without one.
    if (version < 1)
        read.CreateProperty("alphaBoost", 0.0f, PropertyManager::StaticSwitch);
}

// Nothing is prepared ahead of a frame, since Particles reads the properties at each generation;
// hence the three empty bodies.
void MuzzleFlash3DEffect::UpdateEffect() {}

void MuzzleFlash3DEffect::Initialize() {}

void MuzzleFlash3DEffect::DataChanged() {}

void MuzzleFlash3DEffect::WriteTextures(QDomDocument& doc, QDomElement& element,
                                        const project::ProjectTextureImageCache& cache) const {
    textures_->Serialize(&doc, &element, cache);
}

void MuzzleFlash3DEffect::ReadTextures(const QDomElement& element, project::ProjectTextureImageCache& cache) {
    const QDomElement list = element.firstChildElement(QStringLiteral("TextureList"));
    // Thrown before the member is assigned, so a missing element leaves the present list in place.
    if (list.isNull())
        throw project::ProjectException(10, "");
    textures_ = pyrel::TextureList::CreateFromXmlElement(&list, cache);
}

const TextureListPtr& MuzzleFlash3DEffect::TextureList() const {
    return textures_;
}

// Each image is reloaded before its path is reported. The paths are appended to whatever the
// caller's list already holds.
void MuzzleFlash3DEffect::ReloadTextureDimensions(kcore::KtList<std::wstring>& paths) {
    const PyrelTexturePtrList& textures = textures_->Textures();
    for (std::size_t i = 0; i < textures.Count(); ++i) {
        const std::shared_ptr<project::TextureImage>& image = textures[i]->Image();
        image->Reload();
        paths.Append(image->FilePath());
    }
}

bool MuzzleFlash3DEffect::IsTextureListReferenced(const kcore::KtID& textureList) const {
    return textures_->ID() == textureList;
}

void MuzzleFlash3DEffect::GetParticleLayers(const std::shared_ptr<project::Project>&,
                                            const std::shared_ptr<project::CompositionAsset>& composition,
                                            const std::shared_ptr<project::Effect3DLayer>&, int, int,
                                            int frame, std::vector<project::ParticleLayerPtr>& output) {
    // This overload, the one with two further integers, which it ignores, asks for motion blur;
    // the other one doesn't.
    Generate(composition, frame, true, output);
}

void MuzzleFlash3DEffect::GetParticleLayers(const std::shared_ptr<project::Project>&,
                                            const std::shared_ptr<project::CompositionAsset>& composition,
                                            const std::shared_ptr<project::Effect3DLayer>&, int frame,
                                            std::vector<project::ParticleLayerPtr>& output) {
    Generate(composition, frame, false, output);
}

void MuzzleFlash3DEffect::Generate(const std::shared_ptr<project::CompositionAsset>& composition, int frame,
                                   bool motionBlur, std::vector<project::ParticleLayerPtr>& output) {
    // Generation resets and advances serial_, so two threads asking the same effect for layers
    // must take turns.
    const std::lock_guard<std::mutex> lock(generating_);
    std::int32_t time = 0;
    if (!detail::PresetFrameTime(composition, frame, time)) {
        // Without a time for the frame the caller gets an empty list, not the layers of an earlier
        // call.
        output.clear();
        return;
    }
    Particles(motionBlur, time, output);
}

void MuzzleFlash3DEffect::Particles(bool motionBlur, std::int32_t t,
                                    std::vector<project::ParticleLayerPtr>& output) {
    output.clear();
    // Numbering restarts with each generation, so the same frame gives its layers the same serials
    // again.
    serial_ = 0;
    const PropertyManager& p = Animation();
    const bool active = detail::ValueAt<bool>(p, "active", t);
    const bool core = detail::ValueAt<bool>(p, "coreActive", t);
    const bool side = detail::ValueAt<bool>(p, "sideActive", t);
    if (!active || (!core && !side))
        return;

    // The shot: each frame fires with chance (rateOfFire + 1) / 101, the same frames for one seed.
    const std::uint32_t seed = detail::ValueAt<unsigned>(p, "seed", t);
    const std::uint32_t rateOfFire = detail::ValueAt<unsigned>(p, "rateOfFire", t);
    // The sum wraps modulo 2^32, which also gives a negative time a valid seed. Only this draw
    // depends directly on the time; the flare streams are seeded from "seed" alone, so constant
    // properties give each firing frame the same flash.
    lib::PyrelRandom shot(seed + static_cast<std::uint32_t>(t));
    const double d = lib::UnitDouble(shot()) * 101.0;
    // The draw is a whole number from 0 to 100, with the top held at 100. A unit value of 0.5
    // gives 50.5, so 50, which fires at a rate of 50 or more; a rate of 100 fires on every frame.
    const std::uint32_t draw = d >= 100.0 ? 100u : static_cast<std::uint32_t>(d);
    if (draw > rateOfFire)
        return;

    const float textureSizeSum = TextureSizeSum();
    if (core)
        CoreParticles(motionBlur, textureSizeSum, t, output);
    if (side)
        SideParticles(motionBlur, textureSizeSum, t, output);
}

// Returns the mean width plus the mean height, the divisor of SizeFactor. Textures of 64 by 128
// and 128 by 128 give 96 + 128 = 224. In preview, or with an empty list, no image is consulted.
float MuzzleFlash3DEffect::TextureSizeSum() const {
    const PyrelTexturePtrList& textures = textures_->Textures();
    if (detail::StaticValueOf<bool>(Animation(), "preview") || textures.Count() == 0)
        return kStandInSize + kStandInSize;
    std::uint64_t widths = 0, heights = 0;
    for (std::size_t i = 0; i < textures.Count(); ++i) {
        const project::TextureImage& image = *textures[i]->Image();
        const bool loaded = image.LoadSuccessful();
        // A negative dimension counts as 0, since converting it to unsigned would produce a huge
        // sum.
        widths += loaded ? std::uint64_t(std::max(image.Width(), 0)) : std::uint64_t(kStandInSize);
        heights += loaded ? std::uint64_t(std::max(image.Height(), 0)) : std::uint64_t(kStandInSize);
    }
    const float count = float(textures.Count());
    return float(widths) / count + float(heights) / count;
}

void MuzzleFlash3DEffect::CoreParticles(bool motionBlur, float textureSizeSum, std::int32_t t,
                                        std::vector<project::ParticleLayerPtr>& output) {
    FlareSettings settings(Animation(), "core", textureSizeSum, motionBlur, t);
    settings.KeepWithinLayerBudget("core", 1);
    output.reserve(output.size() + settings.PlainCount + settings.JitteredCount);
    BuildFlare(settings, CoreTransformationAtTime(t), output);
}

void MuzzleFlash3DEffect::SideParticles(bool motionBlur, float textureSizeSum, std::int32_t t,
                                        std::vector<project::ParticleLayerPtr>& output) {
    // One settings object serves all side flares, so the random streams run on from flare to flare
    // and the flares don't repeat each other's jitter and colours.
    FlareSettings settings(Animation(), "side", textureSizeSum, motionBlur, t);
    std::uint64_t flares = detail::ValueAt<unsigned>(Animation(), "sideNumberOfFlares", t);
    if (flares > kMaxSideFlares) {
        qWarning("Muzzle flash: %llu side flares asked for; drawing the first %llu",
                 static_cast<unsigned long long>(flares), static_cast<unsigned long long>(kMaxSideFlares));
        flares = kMaxSideFlares;
    }
    // Guards the division by the flare count; with no flares the reserve and the loop below do
    // nothing.
    if (flares > 0)
        settings.KeepWithinLayerBudget("side", flares);
    output.reserve(output.size() + (settings.PlainCount + settings.JitteredCount) * flares);
    for (std::uint64_t f = 0; f < flares; ++f)
        BuildFlare(settings, SideTransformationAtTime(static_cast<std::uint32_t>(f), t), output);
}

KtMatrix44_32f MuzzleFlash3DEffect::CoreTransformationAtTime(std::int32_t t) const {
    return KtMatrix44_32f::Translation(detail::ValueAt<float>(Animation(), "coreBarrelGap", t), 0.0f, 0.0f);
}

KtMatrix44_32f MuzzleFlash3DEffect::SideTransformationAtTime(std::uint32_t flare, std::int32_t t) const {
    const PropertyManager& p = Animation();
    // This is the count as asked for, not the capped one, so the flares that are drawn keep the
    // angles they would have in the full ring. It can't be zero, as the caller's loop runs only
    // when there are flares.
    const std::uint32_t n = detail::ValueAt<unsigned>(p, "sideNumberOfFlares", t);
    const float gap = detail::ValueAt<float>(p, "sideBarrelGap", t);
    const float angle = detail::ValueAt<float>(p, "sideBarrelAngle", t);
    const float rotation = detail::ValueAt<float>(p, "sideBarrelRotation", t);
    // Flares are spread evenly around the x axis: with 5 of them, flare 1 stands at 72 degrees
    // plus the rotation.
    const float theta = float(flare) * (kTwoPi / float(n)) + rotation * kRadiansPerDegree;
    KtMatrix44_32f m;
    // Rotations and translations don't commute, so exchanging these three calls would place the
    // flares elsewhere.
    m.Rotate(1.0f, 0.0f, 0.0f, theta);
    m.Rotate(0.0f, 1.0f, 0.0f, angle * kRadiansPerDegree);
    m.Translate(gap, 0.0f, 0.0f);
    return m;
}

// The plain and the jittered layers each cover the whole length on their own. Their order matters:
// both passes draw from the same colour and texture streams, and it also settles the serials and
// the place of each layer in the output.
void MuzzleFlash3DEffect::BuildFlare(FlareSettings& settings, const KtMatrix44_32f& placing,
                                     std::vector<project::ParticleLayerPtr>& output) {
    for (std::uint64_t i = 0; i < settings.PlainCount; ++i)
        SubParticle(settings, placing, i, settings.PlainCount, false, output);
    for (std::uint64_t i = 0; i < settings.JitteredCount; ++i)
        SubParticle(settings, placing, i, settings.JitteredCount, true, output);
}

// Makes layer i of m: size and opacity come from its place along the flare, then follow jitter,
// placement, blur, colour and texture. Each call advances serial_ and, depending on the settings,
// the random streams in s.
void MuzzleFlash3DEffect::SubParticle(FlareSettings& s, const KtMatrix44_32f& placing, std::uint64_t i,
                                      std::uint64_t m, bool jittered,
                                      std::vector<project::ParticleLayerPtr>& output) {
    auto layer = std::make_shared<ParticleLayer>();
    ParticleLayer& l = *layer;
    l.ID.RenderID = 1;
    l.ID.Serial = ++serial_;
    l.RenderedSystemCount = 1;

    // Along the flare, the taper rises from its start to the taper point and falls to its length.
    const float x = float(i) * (s.Length / float(m));
    float taper;
    // Tested first to keep both divisions below from dividing by zero: a taper point of 0 is met
    // by x = 0 here, and a flare of length 0 by the second condition. With a length of 262 and a
    // taper point of 75.98, the taper is 0.5 at x = 37.99 and again at 168.99.
    if (x == s.TaperPoint || s.TaperPoint == s.Length)
        taper = 1.0f;
    else if (x < s.TaperPoint)
        taper = x / s.TaperPoint;
    else
        taper = 1.0f - (x - s.TaperPoint) / (s.Length - s.TaperPoint);
    // A flare of no height has nothing to show, but keeps its layers and draws.
    const float size = s.Height == 0.0f ? 0.0f : (taper * s.RestHeight + s.TaperHeight) / s.Height;
    l.Scale = s.SizeFactor * size;
    l.Color.A = s.Intensity * size;
    l.Blend = s.Blend;
    l.AlphaBoost = s.AlphaBoost;
    KtPoint3_32f position(x, 0.0f, 0.0f);
    if (jittered) {
        // Width of the jitter square, greatest at the taper point. The core defaults give 252 * 2
        // * 0.24 = 120.96 there, so w is 120 and the offsets run from -60 to 59.
        const std::uint32_t w = TruncToUnsigned(s.Height * 2.0f * s.Jitter * taper);
        // A width of zero would make the remainders below undefined; such a layer stays on the
        // axis and draws nothing from the jitter stream.
        if (w > 0) {
            const std::uint32_t j1 = s.JitterRandom();
            const std::uint32_t j2 = s.JitterRandom();
            position.y = float(j1 % w) - float(w) * 0.5f;
            position.z = float(j2 % w) - float(w) * 0.5f;
        }
    }

    position = kcore::matl::TransformPoint3(placing, position);
    l.Scale = l.Scale * s.Scale;
    if (s.MotionBlur) {
        // The blur fields keep the place before the push, while the layer itself moves away from
        // the origin by BlurDistance. With a distance of 25, (30, 40, 0) at length 50 becomes (45,
        // 60, 0).
        l.MotionBlurPosition = position;
        l.MotionBlurScale = l.Scale;
        const KtVector3_32f v(position.x, position.y, position.z);
        // A point at or next to the origin has no usable direction, and dividing by its length
        // could fail, so it isn't moved.
        if (!v.IsTiny()) {
            const float length = v.Length();
            const float pushed = length + s.BlurDistance;
            position = KtPoint3_32f(position.x / length * pushed, position.y / length * pushed,
                                    position.z / length * pushed);
        }
    }
    l.Position = position;

    if (!s.Colorize) {
        l.ColorMode = 3;
        l.Color.R = l.Color.G = l.Color.B = 1.0f;
    } else {
        l.ColorMode = 2;
        float rgb[3] = {s.Red, s.Green, s.Blue};
        // Each channel gets its own shift, so the hue changes as well as the brightness. With a
        // variation of 30 percent, a blue of 0.08 can fall to -0.22, which the clamp below raises
        // to 0.
        if (s.ColorVariation != 0.0f)
            for (float& channel : rgb)
                channel += (lib::UnitFloat(s.ColorRandom()) * 2.0f - 1.0f) * s.ColorVariation;
        for (float& channel : rgb)
            channel = channel < 0.0f ? 0.0f : std::min(channel, 1.0f);
        l.Color.R = rgb[0];
        l.Color.G = rgb[1];
        l.Color.B = rgb[2];
    }

    l.Preview = s.Preview;
    const PyrelTexturePtrList& textures = textures_->Textures();
    // Otherwise the texture fields keep the values ParticleLayer was made with, and the texture
    // stream isn't advanced.
    if (!s.Preview && textures.Count() > 0) {
        const double n = double(textures.Count());
        const double h = n * lib::UnitDouble(s.TextureRandom());
        // Holds the index at the last texture even if the unit value rounds up to 1. With three
        // textures, 0.5 gives 1.5 and so texture 1.
        const std::size_t index = h >= n - 1.0 ? textures.Count() - 1 : static_cast<std::size_t>(h);
        const PyrelTexture& texture = *textures[index];
        const project::TextureImage& image = *texture.Image();
        l.TexturePath = image.FilePath();
        l.TextureElementWidth = float(image.Width());
        l.TextureElementHeight = float(image.Height());
        texture.TextureCoordinates(s.TextureRandom, l.TextureCoordinateMin, l.TextureCoordinateMax);
    }
    output.push_back(std::move(layer));
}

project::Effect3DPtr MuzzleFlash3DEffect::Create() {
    return Start(std::shared_ptr<MuzzleFlash3DEffect>(new MuzzleFlash3DEffect()));
}

project::Effect3DPtr MuzzleFlash3DEffect::CreateFromXml(const std::wstring& text,
                                                        project::ProjectTextureImageCache& cache) {
    // Reading starts from a newly made effect, whose constructor has already declared the
    // properties with their defaults.
    return Read(std::shared_ptr<MuzzleFlash3DEffect>(new MuzzleFlash3DEffect()), text, cache);
}

project::Effect3DPtr MuzzleFlash3DEffect::Clone() const {
    return project::Effect3DPtr(new MuzzleFlash3DEffect(*this));
}

} // namespace oxel::pyrel
