/*
 * Turns tables of labels, icons, shortcut numbers and values into the actions, groups and submenus
 * behind the composite shot panel. Each set's constructor makes its actions through the context it
 * is handed, stores the value an entry stands for in the action's data, and connects the action or
 * its whole group to the actions object. The slots there read that data back, so the tables here
 * and the slots must agree on types and numbers. The menus are filled while the sets are built,
 * except the parent menu, which is refilled from the shot's layers on request.
 */
#include <composition/CompositionActionSets.h>

#include <composition/CompositionActions.h>
#include <composition/CompositionModel.h>

#include <common/document/OxelDocument.h>
#include <kit/Action.h>
#include <kit/ShortcutsController.h>
#include <model/AssetMetaTypes.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <propertytree/MenuUtilities.h>

#include <project/CompositionAsset.h>
#include <project/KeyFrame.h>

namespace oxel::ui::composition {

namespace {

// The sets are plain structs without a tr of their own, so their labels are looked up in the
// translation context of CompositionActions.
QString Tr(const char* text) {
    return CompositionActions::tr(text);
}

// Both files are added for the same mode and state, so QIcon chooses between them by the size it
// has to draw. The empty QSize leaves each pixmap's size to the file itself.
QIcon TwoSizeIcon(const char* large, const char* small) {
    QIcon icon;
    icon.addFile(QString::fromLatin1(large), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QString::fromLatin1(small), QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

// An exclusive, checkable group's hidden "<None>" entry: checking it clears every visible mark.
QAction* NoneEntry(QActionGroup* group, QMenu& menu) {
    auto* none = new QAction(Tr("<None>"), group);
    none->setCheckable(true);
    // setChecked also works on a disabled, hidden action, so code can select this entry while the
    // user cannot reach it.
    none->setEnabled(false);
    none->setVisible(false);
    menu.addAction(none);
    return none;
}

} // namespace

// Shortcut number 0 means no shortcut. Each step is skipped when its target is null, so a set can
// also be built without a shortcuts controller or without a panel.
void ActionSetContext::Register(QAction* action, int shortcutId, bool toPanel) const {
    if (shortcutId != 0 && shortcuts != nullptr)
        shortcuts->RegisterAction(shortcutId, action, scope);
    if (toPanel && panel != nullptr)
        panel->addAction(action);
}

// The parent may be an action group: QAction's constructor then also adds the action to that
// group, which is how the calls that pass a group fill it.
QAction* ActionSetContext::Make(const QString& text, const QIcon& icon, QObject* parent, int shortcutId,
                                bool toPanel) const {
    auto* action = new QAction(icon, text, parent);
    Register(action, shortcutId, toPanel);
    return action;
}

// The three tools share one exclusive group, so checking one of them unchecks the one before it.
ToolActions::ToolActions(const ActionSetContext& c) : group(new QActionGroup(c.owner)) {
    group->setExclusive(true);
    const auto tool = [&](const char* text, const char* icon, int shortcut,
                          common::CompositionToolMode mode) {
        QAction* action = c.Make(Tr(text), QIcon(QString::fromLatin1(icon)), group, shortcut, true);
        action->setCheckable(true);
        // SlotSetToolMode turns this value back into the enum, so a new tool needs no slot of its
        // own.
        action->setData(QVariant::fromValue(mode));
        return action;
    };
    selection = tool(QT_TR_NOOP("Selection Tool"), ":/Icons/16/selection_tool.png", 3000,
                     common::CompositionToolSelection);
    hand = tool(QT_TR_NOOP("Hand Tool"), ":/Icons/16/hand.png", 3001, common::CompositionToolHand);
    slice = tool(QT_TR_NOOP("Slice Tool"), ":/Icons/16/edit_slice.png", 3002, common::CompositionToolSlice);
    // One connection on the group serves the three tools. The group reports triggered, not
    // toggled, so a tool checked by SyncToolMode does not come back here as a command.
    QObject::connect(group, &QActionGroup::triggered, c.owner, &CompositionActions::SlotSetToolMode);
    // Snapping is a child of the actions object and not of the tool group: inside the exclusive
    // group, switching it on would uncheck the current tool.
    snap = c.Make(Tr("Toggle Object Snapping"), QIcon(QStringLiteral(":/Icons/16/magnet.png")), c.owner, 3003,
                  true);
    snap->setCheckable(true);
    QObject::connect(snap, &QAction::triggered, c.owner, &CompositionActions::SlotSetSnapMode);
}

// The menus are parentless members and die with this set. The groups, and the actions made under
// them, are children of the actions object and die with it.
LayerActions::LayerActions(const ActionSetContext& c)
    : newLayerGroup(new QActionGroup(c.owner)), newLayerMenu(Tr("New Layer")), dimensionMenu(Tr("Dimension")),
      transformMenu(Tr("Transform")), optionsMenu(Tr("Options")), blendMenu(Tr("Blend")),
      parentMenu(Tr("Parent")), parentGroup(new QActionGroup(c.owner)) {
    CompositionActions* owner = c.owner;
    openNewLayerMenu = c.Make(QString(), QIcon(), owner, 3004, true);
    QObject::connect(openNewLayerMenu, &QAction::triggered, owner,
                     &CompositionActions::SignalOpenNewLayerMenu);
    alignToPlayhead = c.Make(Tr("Align to Playhead"), QIcon(), owner, 3014, true);
    QObject::connect(alignToPlayhead, &QAction::triggered, owner, &CompositionActions::SlotAlignToPlayhead);

    // The group serves only as one common source of triggered: its entries are commands without a
    // checked state.
    newLayerGroup->setExclusive(false);
    using T = project::LayerType;
    // The order of the rows is the order in the menu. The shortcut numbers do not follow it: 3005
    // to 3010 are used here, 3011 to 3014 by other actions of these sets, so a new row needs a
    // number outside that range and a type that SlotInsertLayer handles.
    const struct {
        const char* text;
        const char* large;
        const char* small;
        int shortcut;
        T type;
    } layers[] = {
        {QT_TR_NOOP("Plane"), ":/Icons/Special/plane.png", ":/Icons/16/layer.png", 3005, T::AssetLayer},
        {QT_TR_NOOP("Text"), ":/Icons/Special/text.png", ":/Icons/16/edit.png", 3009, T::TextLayer},
        {QT_TR_NOOP("Grade"), ":/Icons/Special/interface.png", ":/Icons/16/equalizer.png", 3008,
         T::GradeLayer},
        {QT_TR_NOOP("Camera"), ":/Icons/Special/camera.png", ":/Icons/16/camera_lens.png", 3006,
         T::CameraLayer},
        {QT_TR_NOOP("Light"), ":/Icons/Special/light.png", ":/Icons/16/light_bulb.png", 3007, T::LightLayer},
        {QT_TR_NOOP("Point"), ":/Icons/Special/point_large.png", ":/Icons/16/point.png", 3010, T::PointLayer},
    };
    for (const auto& layer : layers) {
        QAction* action = c.Make(Tr(layer.text), TwoSizeIcon(layer.large, layer.small), newLayerGroup,
                                 layer.shortcut, true);
        action->setData(QVariant::fromValue(layer.type));
        newLayerMenu.addAction(action);
    }
    QObject::connect(newLayerGroup, &QActionGroup::triggered, owner, &CompositionActions::SlotInsertLayer);
    properties = c.Make(Tr("Properties"), QIcon(), owner, 0, true);
    QObject::connect(properties, &QAction::triggered, owner, &CompositionActions::SlotSetProperties);
    makeCompositeShot = c.Make(Tr("Make Composite Shot"), QIcon(), owner, 0, true);
    QObject::connect(makeCompositeShot, &QAction::triggered, owner,
                     &CompositionActions::SlotConvertToComposition);

    // No member keeps this group. PrepareLayerMenu reaches it through noBlend->actionGroup().
    auto* blendGroup = new QActionGroup(owner);
    blendGroup->setExclusive(true);
    noBlend = NoneEntry(blendGroup, blendMenu);
    // After Normal the rows are sorted by label, so the number and not the position identifies a
    // mode: Color Burn is the fourth row and carries 12. PrepareLayerMenu compares these numbers
    // with the layer's blend mode cast to int, and the values 0 to 19 each occur once.
    const std::pair<const char*, int> blends[] = {
        {QT_TR_NOOP("Normal"), 0},      {QT_TR_NOOP("Add"), 2},         {QT_TR_NOOP("Color"), 18},
        {QT_TR_NOOP("Color Burn"), 12}, {QT_TR_NOOP("Color Dodge"), 5}, {QT_TR_NOOP("Darken"), 11},
        {QT_TR_NOOP("Difference"), 14}, {QT_TR_NOOP("Dissolve"), 1},    {QT_TR_NOOP("Divide"), 10},
        {QT_TR_NOOP("Exclusion"), 15},  {QT_TR_NOOP("Hard Light"), 8},  {QT_TR_NOOP("Hue"), 16},
        {QT_TR_NOOP("Lighten"), 3},     {QT_TR_NOOP("Luminosity"), 19}, {QT_TR_NOOP("Multiply"), 9},
        {QT_TR_NOOP("Overlay"), 6},     {QT_TR_NOOP("Saturation"), 17}, {QT_TR_NOOP("Screen"), 4},
        {QT_TR_NOOP("Soft Light"), 7},  {QT_TR_NOOP("Subtract"), 13},
    };
    for (const auto& [text, value] : blends) {
        auto* entry = new QAction(Tr(text), blendGroup);
        entry->setCheckable(true);
        entry->setData(value);
        blendMenu.addAction(entry);
    }
    QObject::connect(blendGroup, &QActionGroup::triggered, owner, &CompositionActions::SlotSetLayerBlendMode);

    auto* dimensionGroup = new QActionGroup(owner);
    dimensionGroup->setExclusive(true);
    noDimension = NoneEntry(dimensionGroup, dimensionMenu);
    // The row index becomes the value (0 for 2D, 1 for 3D Plane, 2 for 3D Unrolled), so the order
    // must match the numbers of the layer's dimensions. 3D Unrolled must also stay last, because
    // PrepareLayerMenu shows or hides the group's last entry.
    const struct {
        const char* text;
        const char* icon;
    } dimensions[] = {{QT_TR_NOOP("2D"), ":/Icons/16/layer_2d.png"},
                      {QT_TR_NOOP("3D Plane"), ":/Icons/16/layer_3d.png"},
                      {QT_TR_NOOP("3D Unrolled"), ":/Icons/16/layer_3dunrolled.png"}};
    for (int i = 0; i < 3; ++i) {
        auto* entry = new QAction(QIcon(QString::fromLatin1(dimensions[i].icon)), Tr(dimensions[i].text),
                                  dimensionGroup);
        entry->setCheckable(true);
        entry->setData(i);
        dimensionMenu.addAction(entry);
    }
    QObject::connect(dimensionGroup, &QActionGroup::triggered, owner,
                     &CompositionActions::SlotSetLayerDimension);

    auto* transformGroup = new QActionGroup(owner);
    transformGroup->setExclusive(false);
    const char* const fits[] = {QT_TR_NOOP("Fit To Frame"), QT_TR_NOOP("Fit To Frame Width"),
                                QT_TR_NOOP("Fit To Frame Height")};
    for (int i = 0; i < 3; ++i) {
        auto* entry = new QAction(Tr(fits[i]), transformGroup);
        entry->setData(i);
        transformMenu.addAction(entry);
        // Connected entry by entry, because SlotSetLayerFitToFrame finds its mode through
        // sender(). With a connection on the group, the sender would be the group, the cast to
        // QAction would give null and nothing would be fitted.
        QObject::connect(entry, &QAction::triggered, owner, &CompositionActions::SlotSetLayerFitToFrame);
    }
    auto* separator = new QAction(transformGroup);
    separator->setSeparator(true);
    transformMenu.addAction(separator);
    auto* center = new QAction(Tr("Center In Frame"), transformGroup);
    transformMenu.addAction(center);
    QObject::connect(center, &QAction::triggered, owner, &CompositionActions::SlotSetLayerCenterInFrame);

    visible = new QAction(Tr("Visible"), &optionsMenu);
    visible->setCheckable(true);
    optionsMenu.addAction(visible);
    // triggered carries the checked state after the click, and the slot takes it as the new
    // visibility of the selected layers. The motion blur entry below works the same way.
    QObject::connect(visible, &QAction::triggered, owner, &CompositionActions::SlotSetLayerVisibility);
    motionBlur = new QAction(Tr("Motion Blur"), &optionsMenu);
    motionBlur->setCheckable(true);
    optionsMenu.addAction(motionBlur);
    QObject::connect(motionBlur, &QAction::triggered, owner, &CompositionActions::SlotSetLayerMotionBlur);

    parentGroup->setExclusive(true);
    // The connection belongs to the group, so it outlives the entries that RebuildParentMenu
    // throws away and makes anew.
    QObject::connect(parentGroup, &QActionGroup::triggered, owner, &CompositionActions::SlotSetLayerParent);

    // Without a model or document the effects menu is still made, with a null plugin manager, so
    // code that uses effectsMenu need not test for it.
    const common::OxelDocumentPtr document = c.model ? c.model->Document() : nullptr;
    effectsMenu.reset(common::MenuUtilities::CreateNewEffectMenu(
        document ? document->GetPluginManager() : nullptr,
        common::MenuUtilities::VideoEffects | common::MenuUtilities::AudioEffects));
    // QMenu reports triggered on the top menu for the actions of its submenus too, so this one
    // connection covers effects in nested menus.
    QObject::connect(effectsMenu.get(), &QMenu::triggered, owner, &CompositionActions::SlotInsertEffect);
}

LayerActions::~LayerActions() = default;

QList<QAction*> LayerActions::SuspendedWhileTyping() const {
    return newLayerGroup->actions() << alignToPlayhead;
}

void LayerActions::RebuildParentMenu(const std::shared_ptr<CompositionModel>& model,
                                     const QList<kcore::KtID>& selected) {
    // clear deletes only actions the menu itself owns. These belong to parentGroup, so the loop
    // below has to take them out and delete them, or old layers would be offered again.
    parentMenu.clear();
    for (QAction* entry : parentGroup->actions()) {
        parentGroup->removeAction(entry);
        // Deletion waits for the event loop, so an entry whose signal is still being delivered is
        // not destroyed under it.
        entry->deleteLater();
    }
    auto* none = new QAction(Tr("None"), parentGroup);
    none->setData(QVariant::fromValue(kcore::KtID()));
    const project::CompositionAssetPtr shot = model->Composition();
    for (const project::LayerPtr& layer : shot->Layers()) {
        if (selected.size() == 1 && layer->ID() == selected.first())
            continue;
        auto* entry = new QAction(QString::fromStdWString(layer->Name()), parentGroup);
        entry->setData(QVariant::fromValue(layer->ID()));
    }
    // Runs once the group is complete. The group returns its entries in the order they were added,
    // so "None" comes first and the layers follow in the shot's order.
    for (QAction* entry : parentGroup->actions()) {
        entry->setCheckable(true);
        parentMenu.addAction(entry);
    }
}

KeyFrameActions::KeyFrameActions(const ActionSetContext& c)
    : interpolationGroup(new QActionGroup(c.owner)), interpolationMenu(Tr("Interpolation")) {
    CompositionActions* owner = c.owner;
    // This action and the next two are connected to signals: the actions object passes the request
    // on and does no key frame work for them here.
    previous = c.Make(QString(), QIcon(), owner, 3011, true);
    QObject::connect(previous, &QAction::triggered, owner, &CompositionActions::SignalPrevKeyFrame);
    next = c.Make(QString(), QIcon(), owner, 3012, true);
    QObject::connect(next, &QAction::triggered, owner, &CompositionActions::SignalNextKeyFrame);
    toggle = c.Make(QString(), QIcon(), owner, 3013, true);
    QObject::connect(toggle, &QAction::triggered, owner, &CompositionActions::SignalToggleKeyFrame);

    using K = project::KeyFrame;
    // The number is the key frame type sent with the signal, not the row: Constant is last in the
    // menu but has type 2.
    const struct {
        const char* text;
        const char* icon;
        K::KeyFrameType type;
    } entries[] = {
        {QT_TR_NOOP("Linear"), ":/Icons/Special/keyframe_selected.png", K::KeyFrameType(1)},
        {QT_TR_NOOP("Smooth"), ":/Icons/Special/keyframe_smooth_in_out_selected.png", K::KeyFrameType(3)},
        {QT_TR_NOOP("Smooth In"), ":/Icons/Special/keyframe_smooth_in_selected.png", K::KeyFrameType(4)},
        {QT_TR_NOOP("Smooth Out"), ":/Icons/Special/keyframe_smooth_out_selected.png", K::KeyFrameType(5)},
        {QT_TR_NOOP("Constant"), ":/Icons/Special/keyframe_constant_selected.png", K::KeyFrameType(2)},
    };
    interpolationGroup->setExclusive(false);
    for (const auto& entry : entries) {
        auto* action =
            new QAction(QIcon(QString::fromLatin1(entry.icon)), Tr(entry.text), interpolationGroup);
        action->setData(QVariant::fromValue(entry.type));
        interpolationMenu.addAction(action);
    }
    QObject::connect(interpolationGroup, &QActionGroup::triggered, owner,
                     &CompositionActions::SignalSetKeyFrameInterpolation);
}

QList<QAction*> KeyFrameActions::Actions() const {
    return QList<QAction*>{previous, next, toggle} + interpolationGroup->actions();
}

OperationActions::OperationActions(const ActionSetContext& c) : moveGroup(new QActionGroup(c.owner)) {
    CompositionActions* owner = c.owner;
    // The slots take no argument, so the checked flag that triggered carries is dropped.
    const auto make = [&](const char* text, int shortcut, void (CompositionActions::*slot)()) {
        QAction* action = c.Make(Tr(text), QIcon(), owner, shortcut, true);
        QObject::connect(action, &QAction::triggered, owner, slot);
        return action;
    };
    cut = make(QT_TR_NOOP("Cut"), 11, &CompositionActions::SlotCutSelection);
    copy = make(QT_TR_NOOP("Copy"), 12, &CompositionActions::SlotCopySelection);
    paste = make(QT_TR_NOOP("Paste"), 13, &CompositionActions::SlotPaste);
    duplicate = make(QT_TR_NOOP("Duplicate"), 14, &CompositionActions::SlotDuplicateSelection);
    rename = make(QT_TR_NOOP("Rename"), 10, &CompositionActions::SignalRename);
    reset = make(QT_TR_NOOP("Reset"), 16, &CompositionActions::SlotResetSelection);
    remove = make(QT_TR_NOOP("Remove"), 9, &CompositionActions::SlotRemoveSelection);
    selectAll = make(QT_TR_NOOP("Select All"), 15, &CompositionActions::SlotSelectAll);

    moveGroup->setExclusive(false);
    // The first number is the shortcut, the second the direction that SlotMoveObject passes to the
    // mover: shortcut 1115 leads to Move(2000).
    const std::pair<int, int> moves[] = {{1111, 1000}, {1112, 1001}, {1113, 1002}, {1114, 1003},
                                         {1115, 2000}, {1116, 2001}, {1117, 2002}, {1118, 2003}};
    for (const auto& [shortcut, direction] : moves) {
        // A plain QAction does not report when its key is released. common::Action does, which
        // lets a trigger move the layers and the release commit the move.
        auto* action = new common::Action(moveGroup);
        action->setData(direction);
        c.Register(action, shortcut, true);
        QObject::connect(action, &common::Action::SignalKeyReleased, owner,
                         &CompositionActions::SlotMoveObjectCommit);
    }
    QObject::connect(moveGroup, &QActionGroup::triggered, owner, &CompositionActions::SlotMoveObject);
}

QList<QAction*> OperationActions::Actions() const {
    return QList<QAction*>{cut, copy, paste, duplicate, reset, rename, remove, selectAll} +
           moveGroup->actions();
}

PresetActions::PresetActions(const ActionSetContext& c) {
    createPreset = c.Make(Tr("Create Preset"), QIcon(), c.owner, 0, true);
    QObject::connect(createPreset, &QAction::triggered, c.owner, &CompositionActions::SlotCreate2DPreset);
    create3DPreset = c.Make(Tr("Create 3D Preset"), QIcon(), c.owner, 0, true);
    QObject::connect(create3DPreset, &QAction::triggered, c.owner, &CompositionActions::SlotCreate3DPreset);
}

} // namespace oxel::ui::composition
