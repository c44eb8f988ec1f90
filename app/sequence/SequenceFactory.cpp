/*
 * Builds the rows of clips, transitions and effects as small detached trees and keeps no state
 * between calls. Clips get a fixed set of rows, put together by the helpers Group, Property and
 * ObjectRow, while transitions and effects take theirs from the user interface of their plug-in.
 * Group and property rows of a clip carry the clip's id as their owner. SequenceModel hangs the
 * finished row into its tree and later finds it again by the object's own id.
 */
#include <sequence/SequenceFactory.h>

#include <model/ControlFactoryData.h>
#include <model/DataType.h>
#include <propertytree/PluginParameterRows.h>

#include <project/AbstractPlugin.h>
#include <project/PropertyKeys.h>

namespace oxel::ui::sequence {

namespace {

using common::TreeItem;

// Shown in both trees, never key-framed: the rows of the sequence are static values.
constexpr std::uint32_t kRowOptions = TreeItem::ShownInListTree | TreeItem::ShownInControlsTree;

// The group gets an id of its own; the clip it belongs to is named only by the owner. The label is
// translated here at run time, so callers pass the raw text marked with QT_TR_NOOP.
TreeItemPtr Group(common::DataType type, const char* label, const kcore::KtID& owner) {
    return TreeItem::CreateObjectItem(type, SequenceFactory::tr(label), kRowOptions, kcore::KtID::Generate(),
                                      owner);
}

// Owner and key together tell which value of which object the row edits. Controls that need no
// range leave the data at its default, an invalid QVariant.
TreeItemPtr Property(const kcore::KtID& owner, const char* label, const char* key, TreeItem::Control control,
                     const QVariant& data = QVariant()) {
    return TreeItem::CreatePropertyItem(owner, SequenceFactory::tr(label), key, control, kRowOptions, data,
                                        kcore::KtID::Generate());
}

// The suffix is read as Latin-1, so a character outside that set would show up wrong.
QVariant Scrubber(double minimum, double maximum, int decimals, const char* suffix) {
    // The unit suffixes are the same in every language.
    return QVariant::fromValue(common::LabelScrubberFactoryData(minimum, maximum, decimals, QString(),
                                                                QString::fromLatin1(suffix), {0.0, 0.5, 1.0},
                                                                QColor(), QColor()));
}

// A clip's row uses the clip's id both as its own id and as its owner, which lets SequenceModel
// find the row from the clip alone.
TreeItemPtr ObjectRow(common::DataType type, const project::AbstractSequenceObject& object) {
    return TreeItem::CreateObjectItem(type, QString::fromStdWString(object.Name()), kRowOptions, object.ID(),
                                      object.ID());
}

} // namespace

TreeItemPtr SequenceFactory::BuildObjectItem(const project::SequenceObjectPtr& object) {
    if (!object)
        return nullptr;
    // The casts below are unchecked and rely on Type() agreeing with the real class of the clip.
    switch (object->Type()) {
    case project::ObjectType_Visual:
        return BuildVisualObjectItem(std::static_pointer_cast<project::VisualObject>(object));
    case project::ObjectType_Audio:
        return BuildAudioObjectItem(std::static_pointer_cast<project::AudioObject>(object));
    default:
        return nullptr;
    }
}

TreeItemPtr SequenceFactory::BuildVisualObjectItem(const project::VisualObjectPtr& object) {
    const kcore::KtID id = object->ID();
    TreeItemPtr row = ObjectRow(common::DataTypeVisualObject, *object);
    TreeItemPtr transform = Group(common::DataTypePropertyGroup, QT_TR_NOOP("Transform"), id);
    transform->AppendChild(
        Property(id, QT_TR_NOOP("Anchor Point"), project::keys::kAnchorPoint, TreeItem::ControlPoint2D));
    transform->AppendChild(
        Property(id, QT_TR_NOOP("Position"), project::keys::kPosition, TreeItem::ControlPoint2D));
    TreeItemPtr scale =
        Property(id, QT_TR_NOOP("Scale"), project::keys::kScale, TreeItem::ControlScaleLinked);
    // Two components: the clip scales in the frame's plane only.
    scale->SetControlMode(1000);
    transform->AppendChild(scale);
    transform->AppendChild(
        Property(id, QT_TR_NOOP("Rotation (Z)"), project::keys::kRotationZ, TreeItem::ControlAngle));
    transform->AppendChild(Property(id, QT_TR_NOOP("Opacity"), project::keys::kOpacity,
                                    TreeItem::ControlFloat, Scrubber(0.0, 100.0, 0, "%")));
    row->AppendChild(transform);
    // Starts empty. SequenceModel looks this group up by its type and inserts the effect rows
    // there; without it, announcing an effect throws.
    row->AppendChild(Group(common::DataTypeEffectsGroup, QT_TR_NOOP("Effects"), id));
    return row;
}

TreeItemPtr SequenceFactory::BuildAudioObjectItem(const project::AudioObjectPtr& object) {
    const kcore::KtID id = object->ID();
    TreeItemPtr row = ObjectRow(common::DataTypeAudioObject, *object);
    TreeItemPtr properties = Group(common::DataTypePropertyGroup, QT_TR_NOOP("Properties"), id);
    properties->AppendChild(Property(id, QT_TR_NOOP("Level"), project::keys::kAudioLevel,
                                     TreeItem::ControlFloat, Scrubber(-60.0, 12.0, 1, "dB")));
    row->AppendChild(properties);
    row->AppendChild(Group(common::DataTypeEffectsGroup, QT_TR_NOOP("Effects"), id));
    return row;
}

TreeItemPtr SequenceFactory::BuildTransitionItem(const project::TransitionPtr& transition) {
    // Without a plug-in the row has an empty name and no parameter rows, but still carries the
    // transition's id.
    const project::AbstractPluginPtr plugin = transition->Plugin();
    TreeItemPtr row = TreeItem::CreateObjectItem(common::DataTypeTransition,
                                                 plugin ? QString::fromStdWString(plugin->Name()) : QString(),
                                                 kRowOptions, transition->ID(), transition->ID());
    if (plugin)
        common::BuildPluginParameterRows(row, transition->ID(), plugin->UI(), false);
    return row;
}

TreeItemPtr SequenceFactory::BuildEffectItem(const project::EffectInstancePtr& effect) {
    const project::AbstractPluginPtr plugin = effect->Plugin();
    // The null test guards the call to Type(): an effect without a plug-in is filed as a visual
    // effect.
    const common::DataType type = plugin && plugin->Type() == project::AbstractPlugin::TypeAudioEffect
                                      ? common::DataTypeAudioEffect
                                      : common::DataTypeVisualEffect;
    // The owner is the effect's parent clip, whereas clips and transitions own their rows
    // themselves.
    TreeItemPtr row = TreeItem::CreateObjectItem(type, QString::fromStdWString(effect->Name()), kRowOptions,
                                                 effect->ID(), effect->ParentID());
    if (plugin)
        common::BuildPluginParameterRows(row, effect->ID(), plugin->UI(), false);
    return row;
}

} // namespace oxel::ui::sequence
