/*
 * Turns one object of the shot into a tree row that is not yet attached to any tree.
 * BuildPropertyGroups picks the builder for a layer by its type; each layer builder starts from
 * LayerRow, adds the "Layer Properties" group and then appends the groups that apply to that kind.
 * Masks and tracking points take their property rows from the constant tables below, which
 * AppendRows expands under the object's ID. The builders keep no state between calls, and the
 * order of the appends is the order of the rows, so moving a line here moves a group in the tree.
 */
#include <composition/CompositionFactory.h>

#include <composition/LayerGroupFactories.h>
#include <composition/Particle3DEffectGroupFactory.h>
#include <composition/PresetEffectGroupFactories.h>
#include <composition/PropertyRowTable.h>

#include <model/ObjectTypeCodes.h>
#include <propertytree/PluginParameterRows.h>

#include <project/AbstractPlugin.h>
#include <project/PropertyKeys.h>
#include <pyrel/EffectGUID.h>

#include <stdexcept>

namespace oxel::ui::composition {
namespace {

using C = TreeItem::Control;
using common::DataType;

// The constant tables hold untranslated literals; this function goes along with them so that their
// texts are looked up in the "CompositionFactory" context.
constexpr TranslateFunction kTr = &CompositionFactory::tr;

QString Text(const std::wstring& name) {
    return QString::fromStdWString(name);
}

TreeItemPtr LayerRow(const project::AbstractLayer& layer) {
    // The row's type is computed, not looked up: a layer type with the value 2 gets
    // DataTypeAssetLayer + 2. The layer codes in DataType must therefore stay consecutive and in
    // the order of project::LayerType. A layer is its own owner, so its ID is passed twice, while
    // effect, mask and tracker rows pass their parent's ID second.
    return TreeItem::CreateObjectItem(DataType(common::DataTypeAssetLayer + static_cast<int>(layer.Type())),
                                      Text(layer.Name()), kBothTrees, layer.ID(), layer.ID());
}

// The layer builders' own last rows of "Layer Properties".
constexpr RowSpec kPromoteLights[] = {
    Field(common::DataFieldAssetLayerPromoteLights, "Promote Lights", C::ControlSwitch, kLayerTreeOnly)};
constexpr RowSpec kDepthOfField[] = {
    Field(common::DataFieldCameraDepthOfField, "Depth of Field", C::ControlSwitch, kLayerTreeOnly)};
// The numbers start at 1, so an entry's position in this list is not its value: "Ambient" is at
// index 0 but stands for 1.
constexpr RowChoice kLightTypes[] = {{"Ambient", 1}, {"Point", 2}, {"Spot", 3}, {"Directional", 4}};
constexpr RowSpec kLightType[] = {
    ChoiceField(common::DataFieldLightType, "Type", kLightTypes, kLayerTreeOnly)};

// "Layer Properties" with one more row of the layer builder's own.
TreeItemPtr LayerProperties(const project::LayerPtr& layer, std::span<const RowSpec> ownRows) {
    // The common group is built first and the extra rows are appended after it, so they end up
    // last. An empty span leaves the common group as it is.
    TreeItemPtr group = AssetLayerGroupFactory::CreateLayerPropertiesGroup(layer);
    AppendRows(group, layer->ID(), ownRows, kTr);
    return group;
}

// After "None" the entries are sorted by their English label, not by number: "Replace" comes sixth
// but carries 1. Reordering the list is harmless to the values as long as each label keeps its
// number.
constexpr RowChoice kMaskBlendModes[] = {{"None", 0},    {"Add", 2},     {"Darken", 6},  {"Intersect", 4},
                                         {"Lighten", 5}, {"Replace", 1}, {"Subtract", 3}};
// Listed from the highest number down, so index 0 is "Both" with the value 2.
constexpr RowChoice kFeatherModes[] = {{"Both", 2}, {"Out", 1}, {"In", 0}};

// The rows below a mask, from top to bottom. Expansion has a range on both sides of zero, -200 to
// 200, while feather strength and roundness start at 0. The two choices and the inverted switch
// are not marked animatable.
constexpr RowSpec kMask[] = {
    Property(project::keys::kInverted, "Inverted", C::ControlSwitch, kLayerTreeOnly),
    Choice(project::keys::kBlendMode, "Blend", kMaskBlendModes, kLayerTreeOnly),
    // No visible control: the row offers the key-frame toggle of the path's shape.
    Property(project::keys::kMotionPath, "Path", C::ControlHiddenSwitch, kAnimatable),
    Ranged(project::keys::kOpacity, "Opacity", C::ControlFloat, 0, 100, 0, "%", kAnimatable),
    Ranged(project::keys::kExpansion, "Expansion", C::ControlFloat, -200, 200, 1, "px", kAnimatable),
    Choice(project::keys::kFeatherMode, "Feather", kFeatherModes, kBothTrees),
    Ranged(project::keys::kFeather, "Feather Strength", C::ControlFloat, 0, 200, 1, "px", kAnimatable),
    Ranged("roundness", "Roundness", C::ControlFloat, 0, 200, 1, "px", kAnimatable),
};

// Only the two dimension rows carry a range, from 1 up to the largest signed 32-bit integer;
// offsets and positions are given none.
constexpr RowSpec kTrackingPoint[] = {
    Property(project::keys::kFeatureOffset, "Feature Offset", C::ControlPoint2D, kAnimatable),
    Property(project::keys::kFeaturePosition, "Feature Position", C::ControlPoint2D, kAnimatable),
    Ranged(project::keys::kFeatureDimensions, "Feature Dimensions", C::ControlPoint2D, 1, 2147483647.0, 0, "",
           kBothTrees),
    Property(project::keys::kSearchPosition, "Search Position", C::ControlPoint2D, kBothTrees),
    Ranged(project::keys::kSearchDimensions, "Search Dimensions", C::ControlPoint2D, 1, 2147483647.0, 0, "",
           kBothTrees),
};

} // namespace

// The static casts trust Type() to name the object's real class; a layer that reported another
// kind's type would be used as the wrong class without any check. The layer must not be null.
TreeItemPtr BuildPropertyGroups(const project::LayerPtr& layer) {
    switch (layer->Type()) {
    case project::LayerType::AssetLayer:
        return CompositionFactory::CreateAssetLayerItem(std::static_pointer_cast<project::AssetLayer>(layer));
    case project::LayerType::Effect3DLayer:
        return CompositionFactory::CreateEffect3DLayerItem(
            std::static_pointer_cast<project::Effect3DLayer>(layer));
    case project::LayerType::CameraLayer:
        return CompositionFactory::CreateCameraLayerItem(
            std::static_pointer_cast<project::CameraLayer>(layer));
    case project::LayerType::LightLayer:
        return CompositionFactory::CreateLightLayerItem(std::static_pointer_cast<project::LightLayer>(layer));
    case project::LayerType::GradeLayer:
        return CompositionFactory::CreateGradeLayerItem(std::static_pointer_cast<project::GradeLayer>(layer));
    case project::LayerType::PointLayer:
        return CompositionFactory::CreatePointLayerItem(std::static_pointer_cast<project::PointLayer>(layer));
    case project::LayerType::TextLayer:
        return CompositionFactory::CreateTextLayerItem(std::static_pointer_cast<project::TextLayer>(layer));
    }
    // Reached only by a type that no case above handles. A new layer kind needs a case here as
    // well as a matching DataType code for LayerRow.
    throw std::domain_error("Unknown layer type");
}

// The groups depend on what the asset had. An audio-only media asset gets Layer Properties,
// Effects and Audio; a composition asset with picture and sound gets Layer Properties, Masks,
// Effects, Transform, Material and Audio, but no Tracks. With neither picture nor sound, Layer
// Properties is the only group.
TreeItemPtr CompositionFactory::CreateAssetLayerItem(const std::shared_ptr<project::AssetLayer>& layer) {
    TreeItemPtr row = LayerRow(*layer);
    const bool video = layer->AssetHadVideo();
    const bool audio = layer->AssetHadAudio();
    const project::AssetType assetType = layer->AssetType();
    // The choice is between two whole calls because an empty brace list cannot be an operand of
    // the conditional operator.
    row->AppendChild(assetType == project::AssetType::CompositionAsset
                         ? LayerProperties(layer, kPromoteLights)
                         : LayerProperties(layer, {}));
    if (video && assetType == project::AssetType::MediaAsset)
        row->AppendChild(AssetLayerGroupFactory::CreateTracksGroup(layer));
    if (video)
        row->AppendChild(AssetLayerGroupFactory::CreateMasksGroup(layer));
    // Picture and sound share one Effects group, so an asset with both still gets it once.
    if (video || audio)
        row->AppendChild(AssetLayerGroupFactory::CreateEffectsGroup(layer));
    if (video) {
        row->AppendChild(AssetLayerGroupFactory::CreateTransformGroup(layer));
        row->AppendChild(AssetLayerGroupFactory::CreateMaterialGroup(layer));
    }
    if (audio)
        row->AppendChild(AssetLayerGroupFactory::CreateAudioGroup(layer));
    return row;
}

TreeItemPtr
CompositionFactory::CreateEffect3DLayerItem(const std::shared_ptr<project::Effect3DLayer>& layer) {
    TreeItemPtr row = LayerRow(*layer);
    row->AppendChild(LayerProperties(layer, {}));
    row->AppendChild(AssetLayerGroupFactory::CreateTransformGroup(layer));
    row->AppendChild(AssetLayerGroupFactory::CreateMaterialGroup(layer));
    return row;
}

TreeItemPtr CompositionFactory::CreateCameraLayerItem(const std::shared_ptr<project::CameraLayer>& layer) {
    TreeItemPtr row = LayerRow(*layer);
    row->AppendChild(LayerProperties(layer, kDepthOfField));
    row->AppendChild(CameraLayerGroupFactory::CreateLensGroup(layer));
    row->AppendChild(AssetLayerGroupFactory::CreateTransformGroup(layer));
    return row;
}

TreeItemPtr CompositionFactory::CreateLightLayerItem(const std::shared_ptr<project::LightLayer>& layer) {
    TreeItemPtr row = LayerRow(*layer);
    row->AppendChild(LayerProperties(layer, kLightType));
    row->AppendChild(LightLayerGroupFactory::CreateLightGroup(layer));
    row->AppendChild(AssetLayerGroupFactory::CreateTransformGroup(layer));
    return row;
}

// Transform comes before Masks and Effects here, whereas an asset layer shows it after them.
TreeItemPtr CompositionFactory::CreateGradeLayerItem(const std::shared_ptr<project::GradeLayer>& layer) {
    TreeItemPtr row = LayerRow(*layer);
    row->AppendChild(LayerProperties(layer, {}));
    row->AppendChild(AssetLayerGroupFactory::CreateTransformGroup(layer));
    row->AppendChild(AssetLayerGroupFactory::CreateMasksGroup(layer));
    row->AppendChild(AssetLayerGroupFactory::CreateEffectsGroup(layer));
    return row;
}

TreeItemPtr CompositionFactory::CreatePointLayerItem(const std::shared_ptr<project::PointLayer>& layer) {
    TreeItemPtr row = LayerRow(*layer);
    row->AppendChild(LayerProperties(layer, {}));
    row->AppendChild(AssetLayerGroupFactory::CreateTransformGroup(layer));
    return row;
}

TreeItemPtr CompositionFactory::CreateTextLayerItem(const std::shared_ptr<project::TextLayer>& layer) {
    TreeItemPtr row = LayerRow(*layer);
    row->AppendChild(LayerProperties(layer, {}));
    row->AppendChild(AssetLayerGroupFactory::CreateTransformGroup(layer));
    row->AppendChild(AssetLayerGroupFactory::CreateMaterialGroup(layer));
    row->AppendChild(AssetLayerGroupFactory::CreateMasksGroup(layer));
    row->AppendChild(AssetLayerGroupFactory::CreateEffectsGroup(layer));
    return row;
}

// The row belongs to the parent layer, but the groups below it are made for the effect.
TreeItemPtr CompositionFactory::CreateEffect3DItem(const project::Effect3DPtr& effect) {
    // The row's label is fixed, not translated.
    TreeItemPtr row = TreeItem::CreateObjectItem(common::DataTypeEffect3D, QStringLiteral("Effect3D"),
                                                 kBothTrees, effect->ID(), effect->ParentLayerID());
    // The emitter, deflector and force groups are created empty; the objects in them get no rows
    // here. The early return keeps the preset builders from adding groups to a particle effect.
    if (effect->EffectID() == pyrel::EffectGUID::Particle3DEffect) {
        row->AppendChild(Particle3DEffectGroupFactory::CreateGeneralGroup(effect));
        row->AppendChild(MakeGroup(common::DataTypeEmittersGroup, "Emitters", effect->ID(), kTr));
        row->AppendChild(MakeGroup(common::DataTypeDeflectorsGroup, "Deflectors", effect->ID(), kTr));
        row->AppendChild(MakeGroup(common::DataTypeForcesGroup, "Forces", effect->ID(), kTr));
        return row;
    }
    // Each builder yields one group, so the sequence of the builders is the sequence of the
    // groups.
    for (Effect3DGroupBuilder build : PresetGroupBuilders(effect->EffectID()))
        row->AppendChild(build(effect));
    return row;
}

// The label comes from the instance, the parameter rows from its plug-in's UI description.
// Plugin() is dereferenced unchecked, so the effect must have its plug-in.
TreeItemPtr CompositionFactory::CreateEffectInstanceItem(const project::EffectInstancePtr& effect) {
    const project::AbstractPluginPtr plugin = effect->Plugin();
    // VisitFlyweight finds an effect's row widget only under the visual and audio effect types;
    // any type it does not list is treated as a layer.
    const DataType type = common::DataUtilities::SequenceEffectObjectType(std::uint32_t(plugin->Type()));
    TreeItemPtr row =
        TreeItem::CreateObjectItem(type, Text(effect->Name()), kBothTrees, effect->ID(), effect->ParentID());
    common::BuildPluginParameterRows(row, effect->ID(), plugin->UI(), true);
    return row;
}

// A row without children: tracking points are built separately by TrackingPointFactory, with the
// tracker's ID as their owner.
TreeItemPtr CompositionFactory::CreateTrackerItem(const project::TrackerPtr& tracker) {
    return TreeItem::CreateObjectItem(common::DataTypeTracker, Text(tracker->Name()), kBothTrees,
                                      tracker->ID(), tracker->ParentLayerID());
}

TreeItemPtr CompositionFactory::CreateMaskItem(const project::MaskPtr& mask) {
    TreeItemPtr row = TreeItem::CreateObjectItem(common::DataTypeMask, Text(mask->Name()), kBothTrees,
                                                 mask->ID(), mask->ParentLayerID());
    AppendRows(row, mask->ID(), kMask, kTr);
    return row;
}

// The owner is the tracker, not the layer, and the caller has to supply its ID. Every point gets
// the same label, as no name is read from it.
TreeItemPtr TrackingPointFactory::CreateTrackingPointItem(const project::TrackingPointPtr& point,
                                                          const kcore::KtID& tracker) {
    TreeItemPtr row = TreeItem::CreateObjectItem(common::DataTypeTrackingPoint, tr("Tracking Point"),
                                                 kBothTrees, point->ID(), tracker);
    // The table's texts use this class's own translation context, as the label above does, and not
    // the one behind kTr.
    AppendRows(row, point->ID(), kTrackingPoint, &TrackingPointFactory::tr);
    return row;
}

} // namespace oxel::ui::composition
