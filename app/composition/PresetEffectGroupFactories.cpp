#include <composition/PresetEffectGroupFactories.h>

#include <composition/PropertyRowTable.h>

#include <project/PropertyKeys.h>
#include <pyrel/EffectGUID.h>

namespace oxel::ui::composition {
namespace {

using C = TreeItem::Control;

constexpr RowSpec Preview() {
    return Property("preview", "Preview", C::ControlSwitch, kBothTrees);
}

// A float row with one decimal and no suffix, the commonest row of the presets.
constexpr RowSpec Float(const char* key, const char* label, double minimum, double maximum,
                        std::uint32_t flags, const char* suffix = "") {
    return Ranged(key, label, C::ControlFloat, minimum, maximum, 1, suffix, flags);
}

constexpr RowSpec Color(const char* key, const char* label) {
    return Property(key, label, C::ControlColor, kAnimatable);
}

TreeItemPtr Group(const project::Effect3DPtr& effect, const char* label, std::span<const RowSpec> rows,
                  TranslateFunction tr) {
    return MakeGroup(common::DataTypePropertyGroup, label, effect->ID(), rows, tr);
}

// --- muzzle flash ------------------------------------------------------------------------------

constexpr RowChoice kTextureBlend[] = {{"Normal", 0}, {"Add", 2}, {"Multiply", 9}};

constexpr RowSpec kMuzzleAppearance[] = {
    Preview(),
    // The effect's texture list, edited through its data field.
    Field(common::DataFieldParticleTextureCount, "Textures", C::ControlNoControl, kLayerTreeOnly),
    Choice("blend", "Blend", kTextureBlend, kBothTrees),
    Property("colorize", "Colorize", C::ControlSwitch, kBothTrees),
    Float("alphaBoost", "Alpha Boost", 0, 100, kBothTrees),
    Color(project::keys::kColor, "Color"),
    Float("colorVariation", "Color Variation", 0, 100, kAnimatable, "%"),
    Property("active", "Active", C::ControlSwitch, kAnimatable),
    Ranged("rateOfFire", "Rate of Fire", C::ControlUnsigned, 0, 100, 0, "%", kAnimatable),
    Ranged("seed", "Seed", C::ControlUnsigned, 1, 1000000, 1, "", kAnimatable),
    Float("blurStrength", "Blur Strength", 0, 100, kAnimatable, "%"),
};

constexpr RowSpec kMuzzleCoreFlare[] = {
    Property("coreActive", "Active", C::ControlSwitch, kAnimatable),
    Float("coreScale", "Scale", -1000, 1000, kAnimatable, "%"),
    Float("coreBarrelGap", "Barrel Gap", 0, 5000, kAnimatable, "px"),
    Float("coreLength", "Length", 1, 5000, kAnimatable),
    Float("coreLengthTaper", "Length Taper", 0, 100, kAnimatable, "%"),
    Float("coreHeight", "Radius", 1, 5000, kAnimatable),
    Float("coreHeightTaper", "Radius Taper", 0, 100, kAnimatable, "%"),
    Float("coreJitter", "Jitter", 0, 100, kAnimatable, "%"),
    Float("coreIntensity", "Intensity", 0, 100, kAnimatable, "%"),
};

constexpr RowSpec kMuzzleSideFlares[] = {
    Property("sideActive", "Active", C::ControlSwitch, kAnimatable),
    Float("sideScale", "Scale", -1000, 1000, kAnimatable, "%"),
    Ranged("sideNumberOfFlares", "Number of Flares", C::ControlUnsigned, 0, 20, 1, "", kAnimatable),
    Float("sideBarrelGap", "Barrel Gap", 0, 5000, kAnimatable, "px"),
    Angle("sideBarrelAngle", "Barrel Angle", 0, 180, kAnimatable),
    Property("sideBarrelRotation", "Barrel Rotation", C::ControlAngle, kAnimatable),
    Float("sideLength", "Length", 1, 5000, kAnimatable),
    Float("sideLengthTaper", "Length Taper", 0, 100, kAnimatable, "%"),
    Float("sideHeight", "Radius", 1, 5000, kAnimatable),
    Float("sideHeightTaper", "Radius Taper", 0, 100, kAnimatable, "%"),
    Float("sideJitter", "Jitter", 0, 100, kAnimatable, "%"),
    Float("sideIntensity", "Intensity", 0, 100, kAnimatable, "%"),
};

// --- smoke -------------------------------------------------------------------------------------

constexpr RowSpec kSmokeGeneral[] = {
    Preview(),
    Property("active", "Active", C::ControlSwitch, kAnimatable),
    Property(project::keys::kPosition, "Position", C::ControlPoint3D, kAnimatable),
};

constexpr RowSpec kSmokeSmoke[] = {
    Ranged("thickness", "Thickness", C::ControlInteger, 1, 4, 1, "", kBothTrees),
    Float("density", "Density", 0, 5000, kAnimatable),
    Float("gravityStrength", "Gravity Strength", -100, 100, kAnimatable),
    Float("linger", "Linger", 0, 100, kAnimatable),
    Float("lingerVariation", "Linger Variation", 0, 100, kAnimatable),
    Float("size", "Size", 0, 500, kAnimatable),
    Float(project::keys::kSpeed, "Speed", -10000, 10000, kAnimatable),
    Float("speedVariation", "Speed Variation", 0, 10000, kAnimatable),
    Float("turbulence", "Turbulence", 0, 100, kAnimatable),
    Color(project::keys::kColor, "Color"),
};

// --- bonfire -----------------------------------------------------------------------------------

constexpr RowSpec kBonfireGeneral[] = {
    Preview(),
    Property(project::keys::kTarget, "Target", C::ControlPoint3D, kAnimatable),
    Float("height", "Height", 0, 100, kAnimatable),
};

constexpr RowSpec kBonfireFire[] = {
    Property("fireActive", "Active", C::ControlSwitch, kAnimatable),
    Float("fireSpread", "Spread", 0, 1000, kAnimatable),
    Ranged("fireFerocity", "Ferocity", C::ControlInteger, 1, 4, 1, "", kBothTrees),
    Float("fireIntensity", "Intensity", 0, 1000, kAnimatable),
    Float("fireSize", "Size", 0, 500, kAnimatable),
    Color("fireColor", "Color"),
};

constexpr RowSpec kBonfireSmoke[] = {
    Property("smokeActive", "Active", C::ControlSwitch, kAnimatable),
    Float("smokeSpread", "Spread", 0, 1000, kAnimatable),
    Ranged("smokeThickness", "Thickness", C::ControlInteger, 1, 4, 1, "", kBothTrees),
    Float("smokeDensity", "Density", 0, 1000, kAnimatable),
    Float("smokeSize", "Size", 0, 500, kAnimatable),
    Float("smokeColorFromFire", "Color from Fire", 0, 100, kAnimatable, "%"),
    Color("smokeColor", "Color"),
};

constexpr RowSpec kBonfireEmbers[] = {
    Property("emberActive", "Active", C::ControlSwitch, kAnimatable),
    Float("emberSpread", "Spread", 0, 1000, kAnimatable),
    Ranged("emberVariation", "Variation", C::ControlInteger, 0, 4, 1, "", kBothTrees),
    Float("emberAmount", "Amount", 0, 1000, kAnimatable),
    Float("emberTurbulence", "Turbulence", 0, 100, kAnimatable),
    Float("emberSize", "Size", 0, 500, kAnimatable),
    Color("emberColor", "Color"),
};

// --- flame explosion ---------------------------------------------------------------------------

constexpr RowSpec kFlameGeneral[] = {
    Preview(),
    Float("duration", "Duration", 0, 60, kBothTrees, "s"),
};

// The seed is an unsigned property of the effect, edited with the unsigned control.
constexpr RowSpec kFlameExplosion[] = {
    Ranged("seed", "Seed", C::ControlUnsigned, 1, 1000000, 1, "", kAnimatable),
    Float("ferocity", "Ferocity", 0, 100, kAnimatable),
    Float("growth", "Growth", 0, 100, kAnimatable),
    Float("dirtyness", "Dirtyness", 0, 100, kAnimatable),
    Color(project::keys::kColor, "Color"),
};

// --- sci-fi shockwave --------------------------------------------------------------------------

constexpr RowChoice kShockwaveTypes[] = {{"Flame", 0}, {"Plasma", 1}, {"Ripple", 2}};

constexpr RowSpec kShockwaveGeneral[] = {
    Preview(),
    Float("duration", "Duration", 4, 60, kBothTrees, "s"),
    Choice("type", "Type", kShockwaveTypes, kBothTrees),
    Float("width", "Width", 0, 100, kBothTrees, "%"),
    Float("height", "Height", 0, 100, kBothTrees, "%"),
    Float(project::keys::kSpeed, "Speed", -10000, 10000, kAnimatable),
    Float("size", "Size", 0, 500, kAnimatable),
};

constexpr RowSpec kShockwaveBand[] = {
    Color("bandColor", "Color"),
    Float("bandColorVariation", "Color Variation", 0, 100, kAnimatable, "%"),
};

constexpr RowSpec kShockwaveTrail[] = {
    Float("trailAmount", "Amount", 0, 1000, kBothTrees),
    Color("trailColor", "Color"),
    Float("trailColorVariation", "Color Variation", 0, 100, kAnimatable, "%"),
};

// --- falling debris ----------------------------------------------------------------------------

constexpr RowChoice kFallingDebrisTypes[] = {{"Concrete", 0}, {"Brick", 1}, {"Rock", 2}};

constexpr RowSpec kFallingGeneral[] = {
    Preview(),
    Float("fallDuration", "Fall Duration", 0, 60, kBothTrees, "s"),
    // Its link state lives in "emitterScaleLinked", which has no row of its own.
    Property("emitterScale", "Scale Fall Area", C::ControlScaleLinked, kBothTrees),
    Property("floorPlaneID", "Floor Plane Layer", C::ControlLayer, kBothTrees),
    Property("infiniteFloorPlane", "Infinite Floor Plane", C::ControlSwitch, kAnimatable),
    Float("gravityStrength", "Gravity Strength", 0, 100, kAnimatable),
    Color(project::keys::kColor, "Color"),
};

constexpr RowSpec kFallingDebris[] = {
    Property("debrisActive", "Active", C::ControlSwitch, kBothTrees),
    Float("debrisLife", "Life Duration", 0, 10, kBothTrees, "s"),
    Choice("debrisType", "Type", kFallingDebrisTypes, kBothTrees),
    Float("debrisAmount", "Amount", 0, 1000, kBothTrees),
    Float("debrisMinSize", "Minimum Size", 0, 500, kBothTrees),
    Float("debrisMaxSize", "Maximum Size", 0, 500, kBothTrees),
};

constexpr RowSpec kFallingDust[] = {
    Property("dustActive", "Active", C::ControlSwitch, kBothTrees),
    Float("dustLife", "Life Duration", 0, 10, kBothTrees, "s"),
    Float("dustDensity", "Density", 0, 1000, kBothTrees),
};

// --- exploding debris --------------------------------------------------------------------------

constexpr RowChoice kExplodingDebrisTypes[] = {{"Sand", 0}, {"Mud", 1}, {"Rock", 2}, {"Masonry", 3}};

constexpr RowSpec kExplodingGeneral[] = {
    Preview(),
    Float("duration", "Duration", 2, 60, kBothTrees, "s"),
    Angle("spread", "Spread", 0, 90, kBothTrees),
    Color(project::keys::kColor, "Color"),
};

constexpr RowSpec kExplodingDebris[] = {
    Property("debrisActive", "Active", C::ControlSwitch, kBothTrees),
    Choice("debrisType", "Type", kExplodingDebrisTypes, kBothTrees),
    Float("debrisAmount", "Amount", 0, 1000, kBothTrees),
    Float("debrisMinSize", "Minimum Size", 0, 500, kBothTrees),
    Float("debrisMaxSize", "Maximum Size", 0, 500, kBothTrees),
    Float("debrisGravityStrength", "Gravity Strength", 0, 100, kBothTrees),
    Float("debrisSpeed", "Speed", -10000, 10000, kAnimatable),
    Property("debrisSpin", "Spin", C::ControlAngle, kAnimatable),
};

constexpr RowSpec kExplodingDust[] = {
    Property("dustActive", "Active", C::ControlSwitch, kBothTrees),
    Ranged("dustThickness", "Thickness", C::ControlInteger, 1, 4, 0, "", kBothTrees),
    Float("dustDensity", "Density", 0, 100, kBothTrees),
};

// --- sparks ------------------------------------------------------------------------------------

constexpr RowSpec kSparksGeneral[] = {
    Preview(),
    Float("duration", "Duration", 0, 10, kBothTrees, "s"),
};

constexpr RowSpec kSparks[] = {
    Float("spread", "Spread", 0, 360, kBothTrees, "°"),
    Float("amount", "Amount", 0, 1000, kBothTrees),
    Float("starRatio", "Star Ratio", 0, 100, kBothTrees, "%"),
    Color(project::keys::kColor, "Color"),
};

// --- clouds, rain, missile smoke ---------------------------------------------------------------

constexpr RowSpec kCloud[] = {
    Preview(),
    Float("density", "Density", 0, 100, kBothTrees),
    Color(project::keys::kColor, "Color"),
};

constexpr RowSpec kRain[] = {
    Preview(),
    Property("billboard", "Billboard", C::ControlSwitch, kBothTrees),
    Angle("direction", "Direction", -30, 30, kAnimatable),
    Angle("spread", "Spread", 0, 20, kAnimatable),
    Float("amount", "Amount", 0, 5000, kAnimatable),
    Color(project::keys::kColor, "Color"),
};

constexpr RowSpec kMissileGeneral[] = {
    Preview(),
    Property("active", "Active", C::ControlSwitch, kAnimatable),
    Property("layerID", "Attach to Layer", C::ControlLayer, kBothTrees),
    Property(project::keys::kPosition, "Position", C::ControlPoint3D, kAnimatable),
};

constexpr RowSpec kMissileSmoke[] = {
    Float("density", "Density", 0, 1000, kAnimatable),
    Float("linger", "Linger", 0, 100, kAnimatable),
    Float("lingerVariation", "Linger Variation", 0, 100, kAnimatable),
    Float("size", "Size", 0, 500, kAnimatable),
    Float("sizeVariation", "Size Variation", 0, 500, kAnimatable),
    Float(project::keys::kSpeed, "Speed", 0, 100, kAnimatable),
    Float("speedVariation", "Speed Variation", 0, 100, kAnimatable),
    Color(project::keys::kColor, "Color"),
};

} // namespace

#define OXEL_PRESET_GROUP(Factory, Builder, label, table)                                                    \
    TreeItemPtr Factory::Builder(const project::Effect3DPtr& effect) {                                       \
        return Group(effect, label, table, &tr);                                                             \
    }

OXEL_PRESET_GROUP(MuzzleFlash3DEffectGroupFactory, CreateAppearanceGroup, "Appearance", kMuzzleAppearance)
OXEL_PRESET_GROUP(MuzzleFlash3DEffectGroupFactory, CreateCoreFlareGroup, "Core Flare", kMuzzleCoreFlare)
OXEL_PRESET_GROUP(MuzzleFlash3DEffectGroupFactory, CreateSideFlaresGroup, "Side Flares", kMuzzleSideFlares)
OXEL_PRESET_GROUP(Smoke3DEffectGroupFactory, CreateGeneralGroup, "General", kSmokeGeneral)
OXEL_PRESET_GROUP(Smoke3DEffectGroupFactory, CreateSmokeGroup, "Smoke", kSmokeSmoke)
OXEL_PRESET_GROUP(Bonfire3DEffectGroupFactory, CreateGeneralGroup, "General", kBonfireGeneral)
OXEL_PRESET_GROUP(Bonfire3DEffectGroupFactory, CreateFireGroup, "Fire", kBonfireFire)
OXEL_PRESET_GROUP(Bonfire3DEffectGroupFactory, CreateSmokeGroup, "Smoke", kBonfireSmoke)
OXEL_PRESET_GROUP(Bonfire3DEffectGroupFactory, CreateEmbersGroup, "Embers", kBonfireEmbers)
OXEL_PRESET_GROUP(FlameExplosion3DEffectGroupFactory, CreateGeneralGroup, "General", kFlameGeneral)
OXEL_PRESET_GROUP(FlameExplosion3DEffectGroupFactory, CreateFlameExplosionGroup, "Flame Explosion",
                  kFlameExplosion)
OXEL_PRESET_GROUP(SciFiShockwave3DEffectGroupFactory, CreateGeneralGroup, "General", kShockwaveGeneral)
OXEL_PRESET_GROUP(SciFiShockwave3DEffectGroupFactory, CreateBandGroup, "Band", kShockwaveBand)
OXEL_PRESET_GROUP(SciFiShockwave3DEffectGroupFactory, CreateTrailGroup, "Trail", kShockwaveTrail)
OXEL_PRESET_GROUP(FallingDebris3DEffectGroupFactory, CreateGeneralGroup, "General", kFallingGeneral)
OXEL_PRESET_GROUP(FallingDebris3DEffectGroupFactory, CreateDebrisGroup, "Debris", kFallingDebris)
OXEL_PRESET_GROUP(FallingDebris3DEffectGroupFactory, CreateDustGroup, "Dust", kFallingDust)
OXEL_PRESET_GROUP(ExplodingDebris3DEffectGroupFactory, CreateGeneralGroup, "General", kExplodingGeneral)
OXEL_PRESET_GROUP(ExplodingDebris3DEffectGroupFactory, CreateDebrisGroup, "Debris", kExplodingDebris)
OXEL_PRESET_GROUP(ExplodingDebris3DEffectGroupFactory, CreateDustGroup, "Dust", kExplodingDust)
OXEL_PRESET_GROUP(Sparks3DEffectGroupFactory, CreateGeneralGroup, "General", kSparksGeneral)
OXEL_PRESET_GROUP(Sparks3DEffectGroupFactory, CreateSparksGroup, "Sparks", kSparks)
OXEL_PRESET_GROUP(FluffyCloud3DEffectGroupFactory, CreateCloudGroup, "Cloud", kCloud)
OXEL_PRESET_GROUP(StormCloud3DEffectGroupFactory, CreateCloudGroup, "Cloud", kCloud)
OXEL_PRESET_GROUP(Rain3DEffectGroupFactory, CreateRainGroup, "Rain", kRain)
OXEL_PRESET_GROUP(MissileSmoke3DEffectGroupFactory, CreateGeneralGroup, "General", kMissileGeneral)
OXEL_PRESET_GROUP(MissileSmoke3DEffectGroupFactory, CreateSmokeGroup, "Smoke", kMissileSmoke)

#undef OXEL_PRESET_GROUP

std::vector<Effect3DGroupBuilder> PresetGroupBuilders(const kcore::KtID& effectKind) {
    using pyrel::EffectGUID;
    struct Preset {
        const kcore::KtID& kind;
        std::vector<Effect3DGroupBuilder> builders;
    };
    static const Preset presets[] = {
        {EffectGUID::MuzzleFlash3DEffect,
         {&MuzzleFlash3DEffectGroupFactory::CreateAppearanceGroup,
          &MuzzleFlash3DEffectGroupFactory::CreateCoreFlareGroup,
          &MuzzleFlash3DEffectGroupFactory::CreateSideFlaresGroup}},
        {EffectGUID::Smoke3DEffect,
         {&Smoke3DEffectGroupFactory::CreateGeneralGroup, &Smoke3DEffectGroupFactory::CreateSmokeGroup}},
        {EffectGUID::Bonfire3DEffect,
         {&Bonfire3DEffectGroupFactory::CreateGeneralGroup, &Bonfire3DEffectGroupFactory::CreateFireGroup,
          &Bonfire3DEffectGroupFactory::CreateSmokeGroup, &Bonfire3DEffectGroupFactory::CreateEmbersGroup}},
        {EffectGUID::FlameExplosion3DEffect,
         {&FlameExplosion3DEffectGroupFactory::CreateGeneralGroup,
          &FlameExplosion3DEffectGroupFactory::CreateFlameExplosionGroup}},
        {EffectGUID::SciFiShockwave3DEffect,
         {&SciFiShockwave3DEffectGroupFactory::CreateGeneralGroup,
          &SciFiShockwave3DEffectGroupFactory::CreateBandGroup,
          &SciFiShockwave3DEffectGroupFactory::CreateTrailGroup}},
        {EffectGUID::FallingDebris3DEffect,
         {&FallingDebris3DEffectGroupFactory::CreateGeneralGroup,
          &FallingDebris3DEffectGroupFactory::CreateDebrisGroup,
          &FallingDebris3DEffectGroupFactory::CreateDustGroup}},
        {EffectGUID::ExplodingDebris3DEffect,
         {&ExplodingDebris3DEffectGroupFactory::CreateGeneralGroup,
          &ExplodingDebris3DEffectGroupFactory::CreateDebrisGroup,
          &ExplodingDebris3DEffectGroupFactory::CreateDustGroup}},
        {EffectGUID::Sparks3DEffect,
         {&Sparks3DEffectGroupFactory::CreateGeneralGroup, &Sparks3DEffectGroupFactory::CreateSparksGroup}},
        {EffectGUID::FluffyCloud3DEffect, {&FluffyCloud3DEffectGroupFactory::CreateCloudGroup}},
        {EffectGUID::StormCloud3DEffect, {&StormCloud3DEffectGroupFactory::CreateCloudGroup}},
        {EffectGUID::Rain3DEffect, {&Rain3DEffectGroupFactory::CreateRainGroup}},
        {EffectGUID::MissileSmoke3DEffect,
         {&MissileSmoke3DEffectGroupFactory::CreateGeneralGroup,
          &MissileSmoke3DEffectGroupFactory::CreateSmokeGroup}},
    };
    for (const Preset& preset : presets)
        if (preset.kind == effectKind)
            return preset.builders;
    return {};
}

} // namespace oxel::ui::composition
