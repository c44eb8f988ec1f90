/*
 * Binds one row of a composite shot's property tree to the model, showing its value, commenting
 * its title's key-frame state and turning edits into undo commands. A full refresh goes to the
 * field path for group rows and to the timed path for the others, which reads the property manager
 * at a layer-relative time and hands changed values to the control. Edits come back two ways:
 * previews write straight into the property manager, while commits run guarded and end in a
 * command or a layer operation. The rows share nothing with each other here except the model, but
 * each keeps its manager, property ID, title and last key-frame state between refreshes, so a time
 * change costs little.
 */
#include <composition/CompositionPropertyTreeControlWidget.h>

#include <composition/GuardedStep.h>
#include <composition/KeyFrameCommands.h>
#include <composition/KeyFrameToggling.h>
#include <composition/LayerAttributeOperations.h>
#include <composition/PropertyDataCommands.h>

#include <common/timeline/TimelineConversions.h>
#include <kit/AbstractControl.h>
#include <kit/ToolButton.h>
#include <model/AssetMetaTypes.h>
#include <model/CodedObjects.h>
#include <model/CommandProcessor.h>
#include <model/ControlFactoryData.h>
#include <model/DataFields.h>
#include <model/FieldIdentifiers.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/PropertyValues.h>
#include <model/Scale3DLinked.h>
#include <propertytree/LayerControlWidget.h>
#include <propertytree/PropertyTreeTitleWidget.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/PropertyManager.h>

#include <QAbstractButton>
#include <QPointer>
#include <QTreeWidget>

#include <optional>

namespace oxel::ui::composition {

using common::TreeItem;

namespace {

// The property's static value, or its value at time when it is animated, in the control's form.
QVariant ValueAt(const CompositionModel& model, project::PropertyManager& manager, TreeItem::Control as,
                 const std::string& key, const project::PropertyManager::PropertyID& id, int time,
                 bool isStatic) {
    // Static values need neither a time nor an expression engine, so this path returns before the
    // project is asked for anything.
    if (isStatic) {
        // A linked scale is read by key rather than by ID, because its value joins two properties:
        // the scale and the flag that links its axes.
        if (as == TreeItem::ControlScaleLinked)
            return common::DataUtilities::GetPropertyStaticValue(manager, as, key);
        return common::DataUtilities::PropertyValueToVariant(as, manager.StaticValue(id));
    }
    const project::ProjectPtr project = model.Project();
    // Without a project the engine stays null, and the value is still asked for.
    std::shared_ptr<project::AbstractExpressionEngine> engine;
    if (project)
        engine = project->ExpressionEngine();
    const project::PropertyValue at = manager.ValueAtTime(id, time, engine, model.Composition());
    if (as == TreeItem::ControlScaleLinked) {
        // The flag is a property of its own, named after the scale: the key "Scale" leads to
        // "ScaleLinked". It is read as a static value even though the scale itself is animated
        // here, and a missing flag counts as not linked. boost::get throws when the stored type
        // differs, so the flag must hold a bool and the scale a Scale3D.
        const std::string link = key + "Linked";
        const bool linked =
            manager.HasProperty(link.c_str()) && boost::get<bool>(manager.StaticValue(link.c_str()));
        return QVariant::fromValue(common::Scale3DLinked{boost::get<project::Scale3D>(at), linked});
    }
    return common::DataUtilities::PropertyValueToVariant(as, at);
}

} // namespace

struct CompositionPropertyTreeControlWidget::Private {
    CompositionModelPtr model;
    common::DataType type;
    QVariant object;
    kcore::KtID id;
    // Counts the refresh calls and keeps the last time asked for. The counts go up on entry, so
    // calls that return early are included.
    Refreshes refreshes;
    // Looked up on first use: the object is the row's for its whole life, and so are its
    // properties and the title widget beside it.
    project::PropertyManager* manager = nullptr;
    // Guarded, because the title may be deleted before this row; it then reads as null and is
    // looked up again.
    QPointer<common::PropertyTreeTitleWidget> title;
    // The row's own property in its manager, found by name once for each generation of the
    // manager's identifiers (0: not found yet; generations start at 1).
    std::uint64_t propertyGeneration = 0;
    project::PropertyManager::PropertyID propertyId;
    // The key-frame state this row last gave its title, or -1 once anything else may have turned
    // the button (a click, a new title): every time change asks every row, and a row whose state
    // stays need not touch its title at all.
    int shownKeyFrameState = -1;
    // The row's name in the model's key-frame index, made once.
    QString keyFrameRowKey;
};

CompositionPropertyTreeControlWidget::CompositionPropertyTreeControlWidget(int type, const QVariant& object,
                                                                           const common::TreeItemPtr& item,
                                                                           const CompositionModelPtr& model,
                                                                           QTreeWidgetItem* treeItem,
                                                                           int treeMode, QWidget* parent)
    : PropertyTreeControlWidget(item, treeItem, treeMode, parent), m_d(std::make_unique<Private>()) {
    m_d->model = model;
    m_d->type = common::DataType(type);
    m_d->object = object;
    // The identifier is worked out once from the object and then used for commands, notifications
    // and the key-frame index.
    m_d->id = common::DataUtilities::GetObjectId(m_d->type, object);
}

CompositionPropertyTreeControlWidget::~CompositionPropertyTreeControlWidget() = default;

common::DataType CompositionPropertyTreeControlWidget::Type() const {
    return m_d->type;
}

const kcore::KtID& CompositionPropertyTreeControlWidget::ID() const {
    return m_d->id;
}

const QVariant& CompositionPropertyTreeControlWidget::Object() const {
    return m_d->object;
}

const CompositionModelPtr& CompositionPropertyTreeControlWidget::Model() const {
    return m_d->model;
}

const CompositionPropertyTreeControlWidget::Refreshes&
CompositionPropertyTreeControlWidget::ReceivedRefreshes() const {
    return m_d->refreshes;
}

// Refreshes the row whatever its kind. The layer list is refilled first, so that the value set
// afterwards meets the current layers. A property row needs both its owner layer and a project to
// turn the playhead into a layer-relative time; if either is missing, its control keeps what it
// shows.
void CompositionPropertyTreeControlWidget::RefreshAllValues() {
    ++m_d->refreshes.all;
    RefillLayerList();
    if (TreeItem()->ItemKind() == TreeItem::KindGroup) {
        RefreshFieldValue();
        return;
    }
    const project::LayerPtr layer = m_d->model->OwnerLayer(m_d->type, m_d->object);
    const project::ProjectPtr project = m_d->model->Project();
    if (layer && project)
        RefreshValueAt(layer->PlayheadRelativeTime(project->Assets()));
}

// Applies to group rows only, whose SubType names a data field of the object; for other rows just
// the counter moves. An invalid value means there is nothing to show and leaves the control as it
// is.
void CompositionPropertyTreeControlWidget::RefreshFieldValue() {
    ++m_d->refreshes.fields;
    if (TreeItem()->ItemKind() != TreeItem::KindGroup)
        return;
    const QVariant value = common::DataUtilities::GetFieldValue(m_d->type, m_d->object,
                                                                common::DataField(TreeItem()->SubType()));
    if (value.isValid())
        SetFieldValue(TreeItem()->SubType(), value);
}

// Shows the row at a time relative to its layer, the same scale that ValueAtTime and the key-frame
// index are asked with. Both the value and the title's key-frame state are brought up to date.
void CompositionPropertyTreeControlWidget::RefreshValueAt(int time) {
    ++m_d->refreshes.times;
    m_d->refreshes.lastTime = time;
    const common::TreeItemPtr& item = TreeItem();
    const TreeItem::Control control = item->ControlType();
    // The path row shows no value of its own, the texture row its texture list.
    if (item->Key().empty() || control == TreeItem::ControlHiddenSwitch ||
        control == TreeItem::ControlNoControl)
        return;
    project::PropertyManager& manager = *PropertyManager();
    // Whether the row's own property is animated, known from its value's read.
    std::optional<bool> animated;
    // Shows one property. An empty part stands for the row's own property, and only that one uses
    // the cached ID and reports whether it is animated. A non-empty part addresses one value
    // inside a composite control and is looked up by name on each call.
    const auto show = [&](TreeItem::Control as, const std::string& key, const std::string& part) {
        project::PropertyManager::PropertyID id;
        // The cached ID holds only while the manager's generation is unchanged. After a change of
        // generation the name is looked up again, so a stale ID is not used.
        if (part.empty() && m_d->propertyGeneration == manager.Generation()) {
            id = m_d->propertyId;
        } else {
            // A name the manager lacks is asked again next time: a property may be added later.
            if (!manager.HasProperty(key.c_str())) {
                // A missing property counts as not animated, which clears the title's state and
                // spares ShowAnimationState a second lookup.
                if (part.empty())
                    animated = false;
                return;
            }
            id = manager.GetPropertyID(key.c_str());
            if (part.empty()) {
                m_d->propertyId = id;
                m_d->propertyGeneration = manager.Generation();
            }
        }
        const bool isStatic = manager.IsStatic(id);
        if (part.empty())
            animated = !isStatic;
        const QVariant value = ValueAt(*m_d->model, manager, as, key, id, time, isStatic);
        // A value that did not change leaves the control, and its painting, alone.
        if (part.empty() && ValueReceived() && ValueControl() != nullptr &&
            common::DataUtilities::ValuesEqual(as, ValueControl()->Value(), value))
            return;
        // Parts arrive here on every refresh, since the comparison above covers only the row's own
        // value.
        SetPropertyValue(part, value);
    };
    if (control == TreeItem::ControlHistogramLevels) {
        for (const std::string& key : item->Data().value<common::HistogramFactoryData>().keys)
            show(TreeItem::ControlFloat, key, key);
    } else if (control == TreeItem::ControlColorCorrection) {
        const auto keys = item->Data().value<common::ColorCorrectionControlFactoryData>().keys;
        // The keys come in threes, an angle followed by two plain numbers: indices 0, 3 and 6 are
        // shown as angles, while 1, 2, 4 and 5 are shown as floats.
        for (std::size_t i = 0; i < keys.size(); ++i)
            show(i % 3 == 0 ? TreeItem::ControlAngle : TreeItem::ControlFloat, keys[i], keys[i]);
    } else {
        show(control, item->Key(), std::string());
    }
    // For the two composite controls animated is still empty here, so the callee asks the manager
    // about the row's key itself.
    ShowAnimationState(time, animated);
}

// Gives the title its key-frame button state. The caller passes animated when it already knows the
// answer; an empty optional makes this method look it up.
void CompositionPropertyTreeControlWidget::ShowAnimationState(int time, std::optional<bool> animated) {
    const std::string& key = TreeItem()->Key();
    if (key.empty())
        return;
    // A static property yields 0, an animated one Animated, and KeyFrameOnFrame is added only when
    // the index holds a key frame of this row at exactly this time. Since 0 differs from the
    // initial -1, a static row also reaches its title once.
    int flags = 0;
    if (animated.has_value() ? *animated : IsPropertyAnimated(*PropertyManager(), key)) {
        flags |= common::PropertyTreeTitleWidget::Animated;
        if (m_d->keyFrameRowKey.isEmpty())
            m_d->keyFrameRowKey = common::DataUtilities::FieldIdentifier(m_d->id, key);
        if (m_d->model->KeyFrameIndex().Contains(m_d->keyFrameRowKey, time))
            flags |= common::PropertyTreeTitleWidget::KeyFrameOnFrame;
    }
    if (flags == m_d->shownKeyFrameState)
        return;
    // The title is searched for in column 0 of the row, and the connections are made only when a
    // new one is found, so they do not pile up. If there is none yet, the method leaves without
    // recording the state, and the next refresh tries again.
    if (m_d->title.isNull()) {
        QTreeWidget* tree = TreeWidget();
        if (tree != nullptr && TreeWidgetItem() != nullptr)
            m_d->title =
                qobject_cast<common::PropertyTreeTitleWidget*>(tree->itemWidget(TreeWidgetItem(), 0));
        if (m_d->title.isNull())
            return;
        const auto forget = [this] { m_d->shownKeyFrameState = -1; };
        // Without this a replacement title would never be told its state: the early return above
        // would still see the flags given to the old one.
        connect(m_d->title.data(), &QObject::destroyed, this, forget);
        if (QAbstractButton* toggle = m_d->title->KeyFrameToggle())
            connect(toggle, &QAbstractButton::toggled, this, forget);
    }
    // Turning the button forgets the state through the connection above; it is known again after.
    m_d->title->SetKeyFrameState(flags);
    m_d->shownKeyFrameState = flags;
}

// Rebuilds the choices of a row that picks a layer and keeps its current choice. Other rows, and
// rows whose control, owner layer or shot is absent, are left alone.
void CompositionPropertyTreeControlWidget::RefillLayerList() {
    const TreeItem::Control control = TreeItem()->ControlType();
    if (control != TreeItem::ControlLayer && control != TreeItem::ControlPluginLayer)
        return;
    auto* list = dynamic_cast<common::LayerControlWidget*>(ValueControl());
    const project::LayerPtr owner = m_d->model->OwnerLayer(m_d->type, m_d->object);
    const project::CompositionAssetPtr shot = m_d->model->Composition();
    if (list == nullptr || !owner || !shot)
        return;
    QList<project::LayerPtr> layers;
    bool ownerSeen = false;
    for (const project::LayerPtr& layer : shot->Layers()) {
        if (layer == owner) {
            // The owner is never offered as its own source. Passing it also marks where the layers
            // over it end: with the layers grade A, owner, grade B, a ControlPluginLayer row
            // offers only B, while a ControlLayer row offers both.
            ownerSeen = true;
            continue;
        }
        if (control == TreeItem::ControlPluginLayer) {
            // An effect may not read a grade layer that lies over its own layer, nor an unrolled
            // nested shot.
            if (!ownerSeen && layer->Type() == project::LayerType::GradeLayer)
                continue;
            if (layer->Type() == project::LayerType::AssetLayer &&
                layer->Dimensions() == project::LayerDimensions::Unrolled3D)
                if (const project::ProjectPtr project = m_d->model->Project())
                    if (const project::AssetPtr asset =
                            std::static_pointer_cast<project::AssetLayer>(layer)->Asset(project->Assets());
                        asset && asset->Type() == project::AssetType::CompositionAsset)
                        continue;
        }
        layers.append(layer);
    }
    // The filter above depends on the owner's position, so an owner absent from its shot is an
    // error for effect rows. The throw comes before the control is touched.
    if (control == TreeItem::ControlPluginLayer && !ownerSeen)
        throw std::logic_error("Index invalid");
    // The choice is read before the list is replaced and set again after, so refilling does not by
    // itself change what the row shows.
    const QVariant shown = list->Value();
    list->SetLayers(layers);
    list->SetValue(shown);
}

// Looks the manager up once and keeps a plain pointer that this row does not own. It must
// therefore outlive the row, which relies on the row keeping the same object.
project::PropertyManager* CompositionPropertyTreeControlWidget::PropertyManager() {
    if (m_d->manager == nullptr)
        m_d->manager = &common::DataUtilities::GetPropertyManager(m_d->type, m_d->object);
    return m_d->manager;
}

// Reads the value from the model rather than from the control. Property rows are read at the
// current playhead, not at the time of the last refresh, and a property the manager lacks gives an
// invalid QVariant that callers must expect.
QVariant CompositionPropertyTreeControlWidget::Value() {
    const common::TreeItemPtr& item = TreeItem();
    if (item->ItemKind() == TreeItem::KindGroup)
        return common::DataUtilities::GetFieldValue(m_d->type, m_d->object,
                                                    common::DataField(item->SubType()));
    project::PropertyManager& manager = *PropertyManager();
    if (!manager.HasProperty(item->Key().c_str()))
        return QVariant();
    const project::PropertyManager::PropertyID id = manager.GetPropertyID(item->Key().c_str());
    return ValueAt(*m_d->model, manager, item->ControlType(), item->Key(), id, CurrentFrame(),
                   manager.IsStatic(id));
}

QVariant CompositionPropertyTreeControlWidget::DefaultValue() {
    return common::DataUtilities::GetPropertyDefaultValue(*PropertyManager(), TreeItem()->ControlType(),
                                                          TreeItem()->Key());
}

// The commands created by the commit methods here all pass through this one point. Changes of a
// layer's parent or dimensions and the animation toggle do not; they call their own operations.
void CompositionPropertyTreeControlWidget::Push(QUndoCommand* command) {
    common::CommandProcessor::Instance().Push(command);
}

// Commits an edited field of a group row. Parent and dimensions go through layer operations that
// can refuse the change; other fields become a plain command carrying the old and new values.
void CompositionPropertyTreeControlWidget::CommitFieldValue(QVariant newValue, QVariant oldValue) {
    const int field = TreeItem()->SubType();
    RunGuarded(QObject::tr("Set Value"), [&] {
        if (field == common::DataFieldLayerParent || field == common::DataFieldLayerDimensions) {
            // These two fields belong to layers, so the object is expected to hold a LayerPtr.
            const project::LayerPtr layer = m_d->object.value<project::LayerPtr>();
            // A refused change puts the control back; the commit is still editing, so the
            // control is set directly.
            common::AbstractControl* control = ValueControl();
            if (field == common::DataFieldLayerParent) {
                // After a refusal the control still shows what the user chose, so it is reset from
                // the layer, which holds the value in force.
                if (!SetLayersParent(m_d->model, {layer}, newValue.value<kcore::KtID>()) && control)
                    control->SetValue(QVariant::fromValue(layer->ParentLayerID()));
            } else if (!SetLayersDimension(m_d->model, {layer}, newValue.toInt()) && control) {
                control->SetValue(QVariant(int(layer->Dimensions())));
            }
            // Leaves only the lambda, and keeps a SetDataCmd from being pushed on top of the layer
            // operation.
            return;
        }
        Push(new SetDataCmd(m_d->model, m_d->type, m_d->id, field, newValue, oldValue, 0));
    });
}

// Writes the value during an edit without an undo command, so undo sees nothing until the commit.
void CompositionPropertyTreeControlWidget::PreviewStaticValue(TreeItem::Control controlType, std::string key,
                                                              QVariant value, int) {
    // The setter's revision tells the viewer, the lanes and playback; the release's command tells
    // the rows.
    common::DataUtilities::SetPropertyStaticValue(*PropertyManager(), controlType, key, value);
}

// The old value has to come from the caller: previews may already have written over it in the
// property manager.
void CompositionPropertyTreeControlWidget::CommitStaticValue(TreeItem::Control controlType, std::string key,
                                                             QVariant newValue, QVariant oldValue) {
    RunGuarded(QObject::tr("Set Value"), [&] {
        Push(new SetStaticPropertyDataCmd(m_d->model, m_d->type, m_d->object, controlType, key, newValue,
                                          oldValue));
    });
}

double CompositionPropertyTreeControlWidget::FrameRate() {
    const project::CompositionAssetPtr shot = m_d->model->Composition();
    // Without a shot the rate is 0.0, so callers that divide by it must check first.
    return shot ? shot->Settings().FrameRate() : 0.0;
}

// Gives the playhead as a time from the start of the row's layer, in milliseconds rather than
// frames. With the indicator at frame 50, a layer starting at 20 and 25 frames per second, the
// offset is 30 frames, or 1200. The result is 0 when the shot or layer is missing, which looks the
// same as a playhead on the layer's first frame.
int CompositionPropertyTreeControlWidget::CurrentFrame() {
    const project::CompositionAssetPtr shot = m_d->model->Composition();
    const project::LayerPtr layer = m_d->model->OwnerLayer(m_d->type, m_d->object);
    if (!shot || !layer)
        return 0;
    return common::FrameOffsetToMs(shot->CurrentTimeIndicator(), layer->StartFrame(), FrameRate());
}

// Changes an existing key frame while the user is still editing, again without an undo command.
// The key frame is found by its time but edited through its ID, and only its value is set.
void CompositionPropertyTreeControlWidget::PreviewKeyFrameValue(TreeItem::Control controlType,
                                                                std::string key, int time, QVariant value,
                                                                int) {
    project::PropertyManager* manager = PropertyManager();
    const kcore::KtID keyFrame = manager->KeyFrames(key.c_str()).At(time).ID();
    QString text;
    const project::PropertyValue converted =
        common::DataUtilities::VariantToPropertyValue(controlType, value, text);
    manager->EditKeyFrame(key.c_str(), keyFrame,
                          [&converted](project::KeyFrame& k) { k.SetValue(converted); });
}

// Makes the key-frame edit undoable. The key frame is named by property key and time, and the old
// value is passed in because a preview may have replaced it.
void CompositionPropertyTreeControlWidget::CommitKeyFrameValue(TreeItem::Control controlType, std::string key,
                                                               int time, QVariant newValue,
                                                               QVariant oldValue) {
    RunGuarded(QObject::tr("Set Value"), [&] {
        Push(new SetKeyFrameDataCmd(m_d->model, controlType, key, TreeItem()->Name(), time, m_d->type,
                                    m_d->object, common::DataFieldKeyFrameData, newValue, oldValue));
    });
}

void CompositionPropertyTreeControlWidget::CommitInsertKeyFrame(std::string key, project::KeyFrame keyFrame) {
    RunGuarded(QObject::tr("Insert Key Frame"),
               [&] { Push(new InsertKeyFrameCmd(m_d->model, m_d->type, m_d->object, key, keyFrame)); });
}

// Only announces an insertion to the model's observers; it adds no key frame and pushes no
// command. Observers are given the ID, not the key frame itself.
void CompositionPropertyTreeControlWidget::KeyFrameInserted(std::string key, project::KeyFrame keyFrame) {
    m_d->model->NotifyKeyFrameInserted(m_d->type, m_d->id, key, keyFrame.ID());
}

// The counterpart for removals: it notifies and changes nothing itself.
void CompositionPropertyTreeControlWidget::KeyFrameRemoved(std::string key, project::KeyFrame keyFrame) {
    m_d->model->NotifyKeyFrameRemoved(m_d->type, m_d->id, key, keyFrame.ID());
}

void CompositionPropertyTreeControlWidget::CommitRemoveKeyFrame(std::string key, project::KeyFrame keyFrame,
                                                                std::int32_t) {
    RunGuarded(QObject::tr("Remove Key Frame"),
               [&] { Push(new RemoveKeyFrameCmd(m_d->model, m_d->type, m_d->object, key, keyFrame)); });
}

// One command covers all key frames of the property, so a single undo step brings them back
// together.
void CompositionPropertyTreeControlWidget::CommitRemoveAllKeyFrames(std::string key) {
    RunGuarded(QObject::tr("Remove Key Frames"),
               [&] { Push(new RemoveAllKeyFramesCmd(m_d->model, m_d->type, m_d->object, key)); });
}

} // namespace oxel::ui::composition

namespace oxel::ui::composition {

// Passes only the model and the wanted state, not this row's key or object, so the choice of
// properties to toggle is not made here. The state is put into the step's name after translation:
// true gives "Toggle Property Animation On" where the text is untranslated.
void CompositionPropertyTreeControlWidget::SetPropertyAnimated(bool animated) {
    RunGuardedStep(QObject::tr("Toggle Property Animation %1")
                       .arg(animated ? QStringLiteral("On") : QStringLiteral("Off")),
                   [&] { TogglePropertyAnimation(m_d->model, animated); });
}

} // namespace oxel::ui::composition
