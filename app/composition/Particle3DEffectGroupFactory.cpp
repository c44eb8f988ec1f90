#include <composition/Particle3DEffectGroupFactory.h>

#include <composition/PropertyRowTable.h>

#include <project/PropertyKeys.h>

namespace oxel::ui::composition {
namespace {

using C = TreeItem::Control;
using common::DataType;

constexpr double kIntMaximum = 2147483647.0;
constexpr double kAngleMaximum = 10000000.0;

constexpr RowSpec Switch(const char* key, const char* label, std::uint32_t flags = kAnimatable) {
    return Property(key, label, C::ControlSwitch, flags);
}

constexpr RowSpec Float(const char* key, const char* label, double minimum, double maximum,
                        const char* suffix = "", std::uint32_t flags = kAnimatable) {
    return Ranged(key, label, C::ControlFloat, minimum, maximum, 1, suffix, flags);
}

constexpr RowSpec Seed(std::uint32_t flags) {
    return Ranged("seed", "Seed", C::ControlUnsigned, 1, 1000000, 1, "", flags);
}

constexpr RowSpec Rotation(const char* key, const char* label) {
    return Property(key, label, C::ControlAngle, kAnimatable);
}

constexpr RowSpec kEffectGeneral[] = {
    Switch("preview", "Preview", kBothTrees),
    Float("timeShift", "Time Shift", -60, 60, "s", kBothTrees),
    Float("timeScale", "Time Scale", 0, 1000, "%"),
};

constexpr RowSpec kActive[] = {Switch("active", "Active")};

// Shapes by EmitterShape::ShapeType; the layer link only for emitters of the effect itself.
constexpr RowSpec kShapeAttachment[] = {Property("layerID", "Attach to Layer", C::ControlLayer, kBothTrees)};
constexpr std::uint32_t kScaledShapes = Variants({1, 2, 3, 4});
constexpr RowSpec kShape[] = {
    Property(project::keys::kPosition, "Position", C::ControlPoint3D, kAnimatable),
    Property(project::keys::kOrientation, "Orientation", C::ControlOrientation, kAnimatable),
    Rotation(project::keys::kRotationX, "Rotation (X)"),
    Rotation(project::keys::kRotationY, "Rotation (Y)"),
    Rotation(project::keys::kRotationZ, "Rotation (Z)"),
    // Flat shapes scale in their plane only.
    Property(project::keys::kScale, "Scale", C::ControlScaleLinked, kAnimatable)
        .For(Variants({1, 2}))
        .Mode(1000),
    Property(project::keys::kScale, "Scale", C::ControlScaleLinked, kAnimatable).For(Variants({3, 4})),
    Float("radius", "Radius", 0, kIntMaximum, "px").For(Variants({1, 3})),
    Float("width", "Width", 0, kIntMaximum, "px").For(Variants({2, 4})),
    Float("height", "Height", 0, kIntMaximum, "px").For(Variants({2, 4})),
    Float("depth", "Depth", 0, kIntMaximum, "px").For(Variants({4})),
    Switch("boundary", "Boundary", kBothTrees).For(kScaledShapes),
};

// Trajectories by DirectionStrategy::StrategyType.
constexpr std::uint32_t kConeAndDisc = Variants({0, 3});
constexpr RowSpec kTrajectory[] = {
    Seed(kAnimatable).For(Variants({4})),
    Property(project::keys::kOrientation, "Orientation", C::ControlOrientation, kAnimatable)
        .For(kConeAndDisc),
    Rotation(project::keys::kRotationX, "Rotation (X)").For(kConeAndDisc),
    Rotation(project::keys::kRotationY, "Rotation (Y)").For(kConeAndDisc),
    Rotation(project::keys::kRotationZ, "Rotation (Z)").For(kConeAndDisc),
    Angle("radius", "Radius", 0, 180, kAnimatable).For(kConeAndDisc),
    Property(project::keys::kTarget, "Position", C::ControlPoint3D, kAnimatable).For(Variants({5})),
};

// Colliders by Collider::ShapeType; a global collider has no rows.
constexpr std::uint32_t kCuboid = Variants({1});
constexpr std::uint32_t kLayer = Variants({2});
constexpr RowSpec kCollider[] = {
    Switch("mask", "Mask").For(kCuboid),
    Property(project::keys::kPosition, "Position", C::ControlPoint3D, kAnimatable).For(kCuboid),
    Property(project::keys::kOrientation, "Orientation", C::ControlOrientation, kAnimatable).For(kCuboid),
    Rotation(project::keys::kRotationX, "Rotation (X)").For(kCuboid),
    Rotation(project::keys::kRotationY, "Rotation (Y)").For(kCuboid),
    Rotation(project::keys::kRotationZ, "Rotation (Z)").For(kCuboid),
    Property(project::keys::kScale, "Scale", C::ControlScaleLinked, kAnimatable).For(kCuboid),
    Float("width", "Width", 0, kIntMaximum, "px").For(kCuboid),
    Float("height", "Height", 0, kIntMaximum, "px").For(kCuboid),
    Float("depth", "Depth", 0, kIntMaximum, "px").For(kCuboid),
    Switch("mask", "Mask").For(kLayer),
    Property("layerID", "Source Layer", C::ControlLayer, kBothTrees).For(kLayer),
    Switch("infinite", "Infinite Plane").For(kLayer),
};

// Force strategies by ForceStrategy::StrategyType; any other type has no rows.
constexpr RowSpec kForceStrategy[] = {
    Property(project::keys::kOrientation, "Orientation", C::ControlOrientation, kAnimatable)
        .For(Variants({0})),
    Rotation(project::keys::kRotationX, "Rotation (X)").For(Variants({0})),
    Rotation(project::keys::kRotationY, "Rotation (Y)").For(Variants({0})),
    Rotation(project::keys::kRotationZ, "Rotation (Z)").For(Variants({0})),
    Float("strength", "Strength", 0, 100, "%").For(Variants({0})),
    Float("strength", "Strength", -100, 100, "%").For(Variants({1, 2})),
    Float("smooth", "Smooth", 1, 100, "%", kBothTrees).For(Variants({3})),
    Seed(kBothTrees).For(Variants({3})),
    Float("strength", "Strength", 0, 100, "%").For(Variants({3})),
};

// Particle systems: variant 0 an ordinary one, 1 one that carries a free emitter (mobile).
constexpr int kMobile = 1;

constexpr RowSpec kParticleGeneral[] = {
    Switch("active", "Active"),
    Switch("isDeflected", "Affected by Deflectors"),
    Switch("isForced", "Affected by Forces"),
    Seed(kAnimatable),
    Float("particlesPerSecond", "Particles Per Second", 0, 100000),
    Float("attachStrength", "Emitter Attachment", 0, 100, "%"),
    Float("velocityFromMotion", "Velocity From Emitter", 0, 100, "%"),
    Switch("alignToFreeEmitter", "Align Mobile Emitter to Motion").For(Variants({kMobile})),
};

constexpr RowChoice kBlend[] = {{"Normal", 0}, {"Add", 2}, {"Multiply", 9}};
constexpr RowChoice kColorSources[] = {{"Texture Color", 0}, {"Birth Color", 1}, {"Current Color", 2}};
constexpr RowChoice kAlphaSources[] = {{"Texture Alpha", 0}, {"Birth Alpha", 1}, {"Current Alpha", 2}};

constexpr RowSpec kParticleAppearance[] = {
    Field(common::DataFieldParticleTextureCount, "Textures", C::ControlNoControl, kLayerTreeOnly),
    Switch("splittable", "Intersect Layers", kBothTrees),
    Switch("billboard", "Billboard", kBothTrees),
    Switch("alignToMotion", "Align to Motion", kBothTrees),
    Rotation("angle", "Texture Angle"),
    Rotation("spin", "Texture Angle Per Second"),
    Choice("blend", "Blend", kBlend, kBothTrees),
    Choice("applyColor", "Color Source", kColorSources, kBothTrees),
    Choice("applyAlpha", "Alpha Source", kAlphaSources, kBothTrees),
    Float("alphaBoost", "Alpha Boost", 0, 100, "", kBothTrees),
    Property(project::keys::kColor, "Color", C::ControlColor, kAnimatable),
    Property("alpha", "Alpha", C::ControlColorChannel, kAnimatable),
};

constexpr RowSpec kParticleAppearanceVariation[] = {
    Angle("angleVariation", "Texture Angle", 0, kAngleMaximum, kAnimatable),
    Angle("spinVariation", "Texture Angle Per Second", 0, kAngleMaximum, kAnimatable),
    Float("colorVariation", "Color", 0, 100, "%"),
    Float("alphaVariation", "Alpha", 0, 100, "%"),
};

constexpr RowSpec kParticleMovement[] = {
    Float("life", "Life", 0, 30, "s"),
    Float(project::keys::kScale, "Scale", -1000, 1000, "%"),
    Property(project::keys::kSpeed, "Speed", C::ControlFloat, kAnimatable),
    Property("acceleration", "Acceleration", C::ControlVector3D, kAnimatable),
    Property("centerOfMass", "Center of Mass", C::ControlPoint3D, kAnimatable),
    Rotation("orientationX", "Rotation (X)"),
    Rotation("orientationY", "Rotation (Y)"),
    Rotation("orientationZ", "Rotation (Z)"),
    Rotation("orientationSpeedX", "Rotation Per Second (X)"),
    Rotation("orientationSpeedY", "Rotation Per Second (Y)"),
    Rotation("orientationSpeedZ", "Rotation Per Second (Z)"),
    Float("mass", "Mass", 1, 1000),
    Float("bounce", "Bounce", 0, 100, "%"),
    Float("friction", "Friction", 0, 100, "%"),
};

constexpr RowSpec kParticleMovementVariation[] = {
    Float("lifeVariation", "Life", 0, 30, "s"),
    Float("scaleVariation", "Scale", 0, 1000, "%"),
    Float("speedVariation", "Speed", 0, kIntMaximum),
    // 2^31, the float nearest the largest int.
    Ranged("accelerationVariation", "Acceleration", C::ControlVector3D, 0, 2147483648.0, 0, "", kAnimatable),
    Ranged("centerOfMassVariation", "Center of Mass", C::ControlPoint3D, 0, kIntMaximum, 0, "", kAnimatable),
    Angle("orientationVariationX", "Rotation (X)", 0, kAngleMaximum, kAnimatable),
    Angle("orientationVariationY", "Rotation (Y)", 0, kAngleMaximum, kAnimatable),
    Angle("orientationVariationZ", "Rotation (Z)", 0, kAngleMaximum, kAnimatable),
    Angle("orientationSpeedVariationX", "Rotation Per Second (X)", 0, kAngleMaximum, kAnimatable),
    Angle("orientationSpeedVariationY", "Rotation Per Second (Y)", 0, kAngleMaximum, kAnimatable),
    Angle("orientationSpeedVariationZ", "Rotation Per Second (Z)", 0, kAngleMaximum, kAnimatable),
    Float("massVariation", "Mass", 0, 1000),
    Float("bounceVariation", "Bounce", 0, 100, "%"),
    Float("frictionVariation", "Friction", 0, 100, "%"),
};

constexpr TranslateFunction kTr = &Particle3DEffectGroupFactory::tr;

QString Text(const std::wstring& name) {
    return QString::fromStdWString(name);
}

TreeItemPtr General(const kcore::KtID& owner, std::span<const RowSpec> rows, int variant = -1) {
    return MakeGroup(common::DataTypePropertyGroup, "General", owner, rows, kTr, variant);
}

} // namespace

TreeItemPtr Particle3DEffectGroupFactory::CreateGeneralGroup(const project::Effect3DPtr& effect) {
    return General(effect->ID(), kEffectGeneral);
}

TreeItemPtr Particle3DEffectGroupFactory::CreateEmitterSystemItem(const TreeItemPtr& parentRow,
                                                                  const pyrel::EmitterSystemPtr& system) {
    const bool root = system->IsRootEmitter();
    TreeItemPtr row = TreeItem::CreateObjectItem(common::DataTypeEmitterSystem,
                                                 root ? tr("Root Emitter") : tr("Free Emitter"), kBothTrees,
                                                 system->ID(), parentRow->ObjectID());
    if (root)
        row->AppendChild(General(system->ID(), kActive));
    row->AppendChild(MakeGroup(common::DataTypeParticleSystemsGroup, "Particle Systems", system->ID(), kTr));
    if (root)
        row->AppendChild(
            MakeGroup(common::DataTypeMobileEmittersGroup, "Mobile Emitters", system->ID(), kTr));
    return row;
}

TreeItemPtr Particle3DEffectGroupFactory::CreateEmitterShapeItem(const pyrel::EmitterSystemPtr& system,
                                                                 const pyrel::EmitterShapePtr& shape,
                                                                 bool freeEmitter) {
    TreeItemPtr row = TreeItem::CreateObjectItem(common::DataTypeEmitterShape, tr("Shape"), kBothTrees,
                                                 shape->ID(), system->ID());
    if (!freeEmitter)
        AppendRows(row, shape->ID(), kShapeAttachment, kTr);
    AppendRows(row, shape->ID(), kShape, kTr, static_cast<int>(shape->Type()));
    return row;
}

TreeItemPtr
Particle3DEffectGroupFactory::CreateDirectionStrategyItem(const pyrel::EmitterSystemPtr& system,
                                                          const pyrel::DirectionStrategyPtr& strategy) {
    TreeItemPtr row = TreeItem::CreateObjectItem(common::DataTypeDirectionStrategy, tr("Trajectory"),
                                                 kBothTrees, strategy->ID(), system->ID());
    AppendRows(row, strategy->ID(), kTrajectory, kTr, static_cast<int>(strategy->Type()));
    return row;
}

TreeItemPtr
Particle3DEffectGroupFactory::CreateParticleSystemItem(const pyrel::EmitterSystemPtr& system,
                                                       const pyrel::ParticleSystemPtr& particleSystem) {
    const bool mobile = particleSystem->FreeEmitterSystem() != nullptr;
    const kcore::KtID& id = particleSystem->ID();
    TreeItemPtr row = TreeItem::CreateObjectItem(mobile ? common::DataTypeFreeParticleSystem
                                                        : common::DataTypeParticleSystem,
                                                 Text(particleSystem->Name()), kBothTrees, id, system->ID());
    row->AppendChild(General(id, kParticleGeneral, mobile ? kMobile : 0));
    if (!mobile) {
        row->AppendChild(
            MakeGroup(common::DataTypePropertyGroup, "Appearance", id, kParticleAppearance, kTr));
        row->AppendChild(MakeGroup(common::DataTypePropertyGroup, "Appearance Variation", id,
                                   kParticleAppearanceVariation, kTr));
    }
    row->AppendChild(MakeGroup(common::DataTypePropertyGroup, "Movement", id, kParticleMovement, kTr));
    row->AppendChild(
        MakeGroup(common::DataTypePropertyGroup, "Movement Variation", id, kParticleMovementVariation, kTr));
    return row;
}

TreeItemPtr Particle3DEffectGroupFactory::CreateDeflectorItem(const project::Effect3DPtr& effect,
                                                              const pyrel::DeflectorPtr& deflector) {
    // Named objects show their own name, untranslated.
    TreeItemPtr row = TreeItem::CreateObjectItem(common::DataTypeDeflector, Text(deflector->Name()),
                                                 kBothTrees, deflector->ID(), effect->ID());
    row->AppendChild(General(deflector->ID(), kActive));
    return row;
}

TreeItemPtr Particle3DEffectGroupFactory::CreateForceItem(const project::Effect3DPtr& effect,
                                                          const pyrel::ForcePtr& force) {
    TreeItemPtr row = TreeItem::CreateObjectItem(common::DataTypeForce, Text(force->Name()), kBothTrees,
                                                 force->ID(), effect->ID());
    row->AppendChild(General(force->ID(), kActive));
    return row;
}

TreeItemPtr Particle3DEffectGroupFactory::CreateColliderItem(DataType type, const kcore::KtID& owner,
                                                             const pyrel::ColliderPtr& collider) {
    TreeItemPtr row = TreeItem::CreateObjectItem(type, tr("Shape"), kBothTrees, collider->ID(), owner);
    AppendRows(row, collider->ID(), kCollider, kTr, static_cast<int>(collider->Type()));
    return row;
}

TreeItemPtr Particle3DEffectGroupFactory::CreateForceStrategyItem(const pyrel::ForceStrategyPtr& strategy,
                                                                  const pyrel::ForcePtr& force) {
    TreeItemPtr row = TreeItem::CreateObjectItem(common::DataTypeForceStrategy, tr("Type"), kBothTrees,
                                                 strategy->ID(), force->ID());
    AppendRows(row, strategy->ID(), kForceStrategy, kTr, static_cast<int>(strategy->Type()));
    return row;
}

} // namespace oxel::ui::composition
