/*
 * Builds the property groups shown for a layer out of constant row tables. Each table entry pairs
 * a property key or data field with its text, control, limits and trees, and may be restricted to
 * some layer variants. The factory methods hand a table to MakeGroup or AppendRows with the
 * layer's ID and, where rows differ by kind, a variant number that picks the rows. The tables are
 * constexpr and the methods here keep no state of their own, so they may be called in any order.
 * The layer pointer must not be null, since every method dereferences it at once.
 */
#include <composition/LayerGroupFactories.h>

#include <composition/PropertyRowTable.h>

#include <project/PropertyKeys.h>

namespace oxel::ui::composition {
namespace {

using common::DataType;
using C = TreeItem::Control;

// "Layer Properties" varies with the layer kind (0 to 6) and, for asset layers, with whether the
// asset is a composite shot, which counts as the variant of its own.
constexpr int kCompositeAssetLayer = 7;

// The numbers are the dimension values themselves. "3D Unrolled" (2) is offered for layers of
// composite shots only, so other layers choose between 0 and 1.
constexpr RowChoice kTwoDimensions[] = {{"2D", 0}, {"3D", 1}};
constexpr RowChoice kThreeDimensions[] = {{"2D", 0}, {"3D", 1}, {"3D Unrolled", 2}};
constexpr RowChoice kAssetAlignment[] = {{"None", 0}, {"Along Motion Path", 1}, {"Towards Active Camera", 2}};
// The value is not the position in the list: the third choice stands for 4, not 2. Code that turns
// a selection into a value must go through the pair.
constexpr RowChoice kTargetAlignment[] = {
    {"None", 0}, {"Along Motion Path", 1}, {"Towards Target Position", 4}};
// "Normal" first, the others by their texts; the values are the layer's blend modes.
constexpr RowChoice kBlendModes[] = {
    {"Normal", 0},     {"Add", 2},         {"Color", 18},   {"Color Burn", 12}, {"Color Dodge", 5},
    {"Darken", 11},    {"Difference", 14}, {"Dissolve", 1}, {"Divide", 10},     {"Exclusion", 15},
    {"Hard Light", 8}, {"Hue", 16},        {"Lighten", 3},  {"Luminosity", 19}, {"Multiply", 9},
    {"Overlay", 6},    {"Saturation", 17}, {"Screen", 4},   {"Soft Light", 7},  {"Subtract", 13}};

// Rows appear in table order. Several rows share a text, and two even share the dimensions field,
// so their variant sets must stay disjoint or a layer would show the row twice. A row without
// For() applies to each variant. Example: variant 7 gets Visible, Mute, the three-way Dimension,
// Alignment, Blend, Motion Blur and Parent, while variant 2 gets only Visible, Alignment and
// Parent.
constexpr RowSpec kLayerProperties[] = {
    Field(common::DataFieldLayerVisible, "Visible", C::ControlSwitch, kLayerTreeOnly),
    Field(common::DataFieldLayerMuted, "Mute", C::ControlSwitch, kLayerTreeOnly)
        .For(Variants({0, kCompositeAssetLayer})),
    ChoiceField(common::DataFieldLayerDimensions, "Dimension", kThreeDimensions, kLayerTreeOnly)
        .For(Variants({kCompositeAssetLayer})),
    ChoiceField(common::DataFieldLayerDimensions, "Dimension", kTwoDimensions, kLayerTreeOnly)
        .For(Variants({0, 4, 5, 6})),
    ChoiceField(common::DataFieldAssetLayerAlignment, "Alignment", kAssetAlignment, kLayerTreeOnly)
        .For(Variants({0, kCompositeAssetLayer})),
    ChoiceField(common::DataFieldCameraAlignment, "Alignment", kTargetAlignment, kLayerTreeOnly)
        .For(Variants({2})),
    ChoiceField(common::DataFieldLightAlignment, "Alignment", kTargetAlignment, kLayerTreeOnly)
        .For(Variants({3})),
    ChoiceField(common::DataFieldLayerBlendMode, "Blend", kBlendModes, kLayerTreeOnly)
        .For(Variants({0, kCompositeAssetLayer, 4, 6})),
    Field(common::DataFieldLayerMotionBlur, "Motion Blur", C::ControlSwitch, kLayerTreeOnly)
        .For(Variants({0, kCompositeAssetLayer, 1, 4, 6})),
    Field(common::DataFieldLayerParent, "Parent", C::ControlLayer, kLayerTreeOnly),
};

// These sets hold plain layer kinds. The composite-shot variant 7 is absent because the Transform
// group is built with the layer's type, where such a layer is still an asset layer.
constexpr std::uint32_t kWithOpacity = Variants({0, 1, 4, 6});
constexpr std::uint32_t kWithAnchorAndScale = Variants({0, 1, 4, 5, 6});
constexpr std::uint32_t kWithTarget = Variants({2, 3});

// Position, Orientation and the three rotations go to every kind; the other rows depend on it.
// Kind 2, for example, has Target but no Opacity, Anchor Point or Scale, and kind 5 has Anchor
// Point and Scale but no Opacity.
constexpr RowSpec kTransform[] = {
    Ranged(project::keys::kOpacity, "Opacity", C::ControlFloat, 0, 100, 0, "%", kAnimatable)
        .For(kWithOpacity),
    Property(project::keys::kAnchorPoint, "Anchor Point", C::ControlPoint3D, kAnimatable)
        .For(kWithAnchorAndScale),
    Property(project::keys::kPosition, "Position", C::ControlPoint3D, kAnimatable),
    Property(project::keys::kScale, "Scale", C::ControlScaleLinked, kAnimatable).For(kWithAnchorAndScale),
    Property(project::keys::kTarget, "Target", C::ControlPoint3D, kAnimatable).For(kWithTarget),
    Property(project::keys::kOrientation, "Orientation", C::ControlOrientation, kAnimatable),
    Property(project::keys::kRotationX, "Rotation (X)", C::ControlAngle, kAnimatable),
    Property(project::keys::kRotationY, "Rotation (Y)", C::ControlAngle, kAnimatable),
    Property(project::keys::kRotationZ, "Rotation (Z)", C::ControlAngle, kAnimatable),
};

// No row is restricted by For(), so the group is built without a variant number. A row that needs
// a restriction would also need CreateMaterialGroup to pass one.
constexpr RowSpec kMaterial[] = {
    Property(project::keys::kIlluminated, "Illuminated", C::ControlSwitch, kBothTrees),
    Property(project::keys::kReceiveShadows, "Receives Shadows", C::ControlSwitch, kBothTrees),
    Property(project::keys::kCastShadows, "Casts Shadows", C::ControlSwitch, kBothTrees),
    Property(project::keys::kCastShadowsIfLayerDisabled, "Casts Shadows If Layer Disabled", C::ControlSwitch,
             kBothTrees),
    Property(project::keys::kBillboardedLights, "Billboarded Lights", C::ControlSwitch, kBothTrees),
    Property(project::keys::kBillboardedShadows, "Billboarded Shadows", C::ControlSwitch, kBothTrees),
    Ranged(project::keys::kMatAmbient, "Ambient", C::ControlFloat, 0, 100, 1, "%", kAnimatable),
    Ranged(project::keys::kMatDiffuse, "Diffuse", C::ControlFloat, 0, 100, 1, "%", kAnimatable),
    Ranged(project::keys::kMatSpecular, "Specular", C::ControlFloat, 0, 100, 1, "%", kAnimatable),
    Ranged(project::keys::kMatShininess, "Shininess", C::ControlFloat, 0, 100, 1, "%", kAnimatable),
    Property(project::keys::kMatEmissiveColor, "Emissive", C::ControlColor, kAnimatable),
};

constexpr RowSpec kAudio[] = {
    Ranged(project::keys::kAudioLevel, "Level", C::ControlFloat, -60, 12, 1, "dB", kAnimatable),
};

// The three upper limits beyond the int range are 2^32 - 1, held as doubles.
constexpr double kUnsignedMaximum = 4294967295.0;

// Zoom starts at 1, the other three at 0.
constexpr RowSpec kLens[] = {
    Ranged(project::keys::kAperture, "Aperture", C::ControlFloat, 0, 1000, 1, "", kAnimatable),
    Ranged(project::keys::kZoom, "Zoom", C::ControlFloat, 1, kUnsignedMaximum, 1, "", kAnimatable),
    Ranged(project::keys::kFocusDistance, "Focus Distance", C::ControlFloat, 0, kUnsignedMaximum, 1, "",
           kAnimatable),
    Ranged(project::keys::kBlurDoF, "Blur", C::ControlFloat, 0, kUnsignedMaximum, 1, "%", kAnimatable),
};

// The values are those of the light's "falloff" property and start at 1.
constexpr RowChoice kFalloff[] = {{"None", 1}, {"Linear", 2}, {"Curve", 3}};

// "Cast Shadows" uses the same key as the "Casts Shadows" row of the material table; the two
// tables feed different groups.
constexpr RowSpec kLight[] = {
    Property(project::keys::kColor, "Color", C::ControlColor, kAnimatable),
    Ranged("intensity", "Intensity", C::ControlFloat, 0, 100, 1, "", kAnimatable),
    Property(project::keys::kCastShadows, "Cast Shadows", C::ControlSwitch, kBothTrees),
    Choice(project::keys::kFalloff, "Falloff", kFalloff, kBothTrees),
    Ranged(project::keys::kReach, "Reach", C::ControlFloat, 0, 100000, 1, "px", kAnimatable),
    Angle(project::keys::kSpotlightAngle, "Cone Angle", 0, 180, kAnimatable),
    Ranged(project::keys::kSpotlightFeather, "Feather", C::ControlFloat, 0, 100, 1, "%", kAnimatable),
    Ranged(project::keys::kShadowOpacity, "Shadow Opacity", C::ControlFloat, 0, 100, 1, "%", kAnimatable),
    Ranged(project::keys::kShadowDiffusion, "Shadow Diffusion", C::ControlFloat, 0, 100, 1, "%", kAnimatable),
};

// Ties the row sets to the numeric values of LayerType: renumbering that enumeration would
// silently move rows to other kinds.
int LayerPropertiesVariant(const project::AbstractLayer& layer) {
    // The type test must come first, as it is what makes the static_cast to AssetLayer valid.
    if (layer.Type() == project::LayerType::AssetLayer &&
        static_cast<const project::AssetLayer&>(layer).AssetType() == project::AssetType::CompositionAsset)
        return kCompositeAssetLayer;
    // An asset layer whose asset is not a composite shot ends here too and keeps its plain kind.
    return static_cast<int>(layer.Type());
}

} // namespace

TreeItemPtr AssetLayerGroupFactory::CreateLayerPropertiesGroup(const project::LayerPtr& layer) {
    // The group is limited to the layer tree, just like each of its rows.
    TreeItemPtr group =
        MakeGroup(common::DataTypeLayerPropertiesGroup, "Layer Properties", layer->ID(), &tr, kLayerTreeOnly);
    // Rows are added in a second step, with the refined variant instead of the bare layer type.
    AppendRows(group, layer->ID(), kLayerProperties, &tr, LayerPropertiesVariant(*layer));
    return group;
}

// Passes no row table, as do the Masks and Effects groups: only the group item is requested here.
TreeItemPtr AssetLayerGroupFactory::CreateTracksGroup(const project::LayerPtr& layer) {
    return MakeGroup(common::DataTypeTracksGroup, "Tracks", layer->ID(), &tr);
}

TreeItemPtr AssetLayerGroupFactory::CreateMasksGroup(const project::LayerPtr& layer) {
    return MakeGroup(common::DataTypeMasksGroup, "Masks", layer->ID(), &tr);
}

TreeItemPtr AssetLayerGroupFactory::CreateEffectsGroup(const project::LayerPtr& layer) {
    return MakeGroup(common::DataTypeEffectsGroup, "Effects", layer->ID(), &tr);
}

// Passes the bare type, not LayerPropertiesVariant(). With 7 a composite-shot layer would match
// none of the restricted sets and lose Opacity, Anchor Point and Scale.
TreeItemPtr AssetLayerGroupFactory::CreateTransformGroup(const project::LayerPtr& layer) {
    return MakeGroup(common::DataTypePropertyGroup, "Transform", layer->ID(), kTransform, &tr,
                     static_cast<int>(layer->Type()));
}

TreeItemPtr AssetLayerGroupFactory::CreateMaterialGroup(const project::LayerPtr& layer) {
    return MakeGroup(common::DataTypePropertyGroup, "Material", layer->ID(), kMaterial, &tr);
}

// The parameter type admits asset layers only, unlike the other methods, which accept any layer
// pointer.
TreeItemPtr AssetLayerGroupFactory::CreateAudioGroup(const std::shared_ptr<project::AssetLayer>& layer) {
    return MakeGroup(common::DataTypePropertyGroup, "Audio", layer->ID(), kAudio, &tr);
}

// The layer's kind is not tested, so the caller decides which layers get this group; the same
// holds for the Light group.
TreeItemPtr CameraLayerGroupFactory::CreateLensGroup(const project::LayerPtr& layer) {
    return MakeGroup(common::DataTypePropertyGroup, "Lens", layer->ID(), kLens, &tr);
}

TreeItemPtr LightLayerGroupFactory::CreateLightGroup(const project::LayerPtr& layer) {
    return MakeGroup(common::DataTypePropertyGroup, "Light", layer->ID(), kLight, &tr);
}

} // namespace oxel::ui::composition
