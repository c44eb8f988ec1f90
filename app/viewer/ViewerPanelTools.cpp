/*
 * Builds the display menus of a viewer or layer panel once, then keeps them in step with the
 * active view of the shown object. A choice in a menu or a strip button triggers the same action;
 * the menu's slot writes the value into the view's options, has the controller announce the
 * change, and calls UpdateParts to read the checks and labels back. The controller hides whether a
 * sequence or a composite shot is shown, and is replaced whenever that changes. The strip itself
 * is made on demand by Widget, so enabled state and visibility are remembered here and applied
 * again to a new strip.
 */
#include <viewer/ViewerPanelTools.h>

#include <common/document/OxelDocument.h>
#include <kit/Button.h>
#include <kit/Menu.h>
#include <kit/PanelToolsWidget.h>
#include <kit/Theme.h>
#include <model/AssetMetaTypes.h>
#include <model/SequenceMetaTypes.h>
#include <model/UserPrompts.h>

#include <project/CompositionAsset.h>
#include <project/EditorSequence.h>

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPixmap>

namespace oxel::ui::viewer {

using Panel = project::PanelRenderState;
using Notification = common::CommonModel::Notification;

namespace {

// Marks a row as a separator; the entry values used below start at 0, so -1 cannot collide with
// one.
constexpr int kSeparator = -1;

constexpr int kCameraLayer = 1502;
constexpr int kViewerRenderState = common::DataTypeViewerRenderState;

} // namespace

// --- tools controllers ---------------------------------------------------------------------------

AbstractToolsController::~AbstractToolsController() = default;

SequenceToolsController::SequenceToolsController(const sequence::SequenceModelPtr& model) : m_model(model) {}

// The result points into the sequence and does not keep it alive, so callers fetch it for each use
// instead of storing it. It is null without a model or without a sequence.
Panel* SequenceToolsController::RenderState() const {
    const project::EditorSequencePtr sequence = m_model ? m_model->GetEditorSequence() : nullptr;
    return sequence ? &sequence->ViewerPanelState() : nullptr;
}

project::ProjectPtr SequenceToolsController::Project() const {
    return m_model ? m_model->GetDocument()->GetProject() : nullptr;
}

// Does nothing once the sequence is gone; otherwise the change is reported for the sequence's own
// ID, with the field telling listeners which setting moved.
void SequenceToolsController::Notify(int field) {
    if (const project::EditorSequencePtr sequence = m_model ? m_model->GetEditorSequence() : nullptr)
        m_model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataField(field), 1,
                                   QVariant());
}

CompositionToolsController::CompositionToolsController(const composition::CompositionModelPtr& model,
                                                       ViewerPanelTools* owner, bool layer)
    : m_model(model), m_owner(owner), m_layer(layer) {
    common::CommonModel::TypeSet types{common::DataType(kViewerRenderState)};
    // Is3D is false in the layer panel whatever the shot holds, so camera layers are watched for
    // the viewer panel only.
    if (!layer)
        types.insert(common::DataType(kCameraLayer));
    SetModel(model, types);
}

// Detaches from the model while m_owner and m_layer still exist, since the notification handlers
// use both.
CompositionToolsController::~CompositionToolsController() {
    SetModel(nullptr);
}

Panel* CompositionToolsController::RenderState() const {
    const project::CompositionAssetPtr shot = m_model ? m_model->Composition() : nullptr;
    if (!shot)
        return nullptr;
    // A shot keeps separate states for its two panels, so a quality chosen in the layer panel
    // leaves the viewer panel's as it was.
    return m_layer ? &shot->LayerPanelState() : &shot->ViewerPanelState();
}

bool CompositionToolsController::Is3D() const {
    const project::CompositionAssetPtr shot = m_model ? m_model->Composition() : nullptr;
    return !m_layer && shot && shot->Is3D();
}

project::ProjectPtr CompositionToolsController::Project() const {
    return m_model ? m_model->Document()->GetProject() : nullptr;
}

// The change goes out under the composition asset's type, which OnDataChanged does not react to.
// The slots therefore call UpdateParts themselves after notifying.
void CompositionToolsController::Notify(int field) {
    if (const project::CompositionAssetPtr shot = m_model ? m_model->Composition() : nullptr)
        m_model->NotifyDataChanged(common::DataTypeCompositionAsset, shot->ID(), common::DataField(field), 1,
                                   QVariant());
}

// The viewer panel refreshes for camera layers only; the layer panel does not look at the type and
// refreshes for whatever insertion it is told of. OnRemoved mirrors this.
void CompositionToolsController::OnInserted(const Notification& n) {
    if (m_layer || int(n.type) == kCameraLayer)
        m_owner->Refresh();
}

void CompositionToolsController::OnRemoved(const Notification& n) {
    if (m_layer || int(n.type) == kCameraLayer)
        m_owner->Refresh();
}

void CompositionToolsController::OnDataChanged(const Notification& n) {
    if (int(n.type) == kViewerRenderState)
        m_owner->Refresh();
}

// --- the menus -----------------------------------------------------------------------------------

namespace {

// One menu row as the constructor lists it. For a separator only the value is read, so its text
// may be null.
struct EntryRow {
    int value; // or a separator mark
    const char* text;
    bool checkable;
    bool checked;
};

} // namespace

// The kind decides which menus exist: the viewer gets all five, the layer panel leaves Views and
// Align null and gets the tracking paths entry instead of Export Frame. Code that walks m_menus
// has to allow for the null slots.
ViewerPanelTools::ViewerPanelTools(int kind, QObject* parent) : QObject(parent), m_kind(kind) {
    const bool viewer = kind == ViewerTools;
    m_panelMenu = new QMenu;
    connect(m_panelMenu, &QMenu::aboutToShow, this, &ViewerPanelTools::SlotAboutToShow);
    // Each call makes a new exclusive group owned by this object, so that checking one entry of a
    // menu unchecks its siblings.
    const auto group = [this] { return new QActionGroup(this); };
    const auto fill = [this](int menu, std::initializer_list<EntryRow> rows, QActionGroup* exclusive) {
        for (const EntryRow& row : rows) {
            if (row.value == kSeparator) {
                m_menus[menu]->addSeparator();
                continue;
            }
            AddEntry(menu, row.value, tr(row.text), row.checkable, row.checked, exclusive);
        }
    };
    if (viewer) {
        m_menus[Views] = new QMenu(tr("Views"));
        // The values 1 to 4 are cast straight to the layout type later. Reset Layout shares the
        // group but is not checkable, so choosing it leaves the current layout's check alone.
        fill(Views,
             {{1, "1", true, true},
              {2, "2", true, false},
              {3, "3", true, false},
              {4, "4", true, false},
              {kSeparator, nullptr, false, false},
              {ResetLayout, "Reset Layout", false, false}},
             group());
        m_menus[Align] = new QMenu(tr("Align"));
        fill(Align, {{0, "Local", true, false}, {1, "World", true, false}, {2, "View", true, false}},
             group());
    }
    m_menus[Color] = new QMenu(tr("Color"));
    fill(Color,
         {{0, "RGB", true, false},
          {1, "RBG Straight", true, false},
          {2, "Alpha", true, false},
          {kSeparator, nullptr, false, false},
          {3, "Red", true, false},
          {4, "Green", true, false},
          {5, "Blue", true, false}},
         group());
    m_menus[Render] = new QMenu(tr("Render"));
    // Only the four qualities are exclusive. The switches are filled in separately without a
    // group, so that several can be on at once.
    QActionGroup* qualities = group();
    fill(Render,
         {{3, "Anti Aliased", true, false},
          {2, "Full", true, false},
          {1, "Half", true, false},
          {0, "Quarter", true, false}},
         qualities);
    fill(Render,
         {{kSeparator, nullptr, false, false},
          {Lights, "Lights", true, false},
          {Shadows, "Shadows", true, false},
          {MotionBlur, "Motion Blur", true, false},
          {DepthOfField, "Depth of Field", true, false}},
         nullptr);
    m_menus[Options] = new QMenu(tr("Options"));
    fill(Options,
         {{FloorPlane, "Floor Plane", true, false}, {BackgroundColor, "Background Color", false, false}},
         nullptr);
    if (!viewer)
        fill(Options, {{TrackingPaths, "Show Motion Tracking Paths", true, true}}, nullptr);
    if (viewer) {
        fill(Options, {{kSeparator, nullptr, false, false}}, nullptr);
        m_exportFrame = AddEntry(Options, ExportFrame, tr("Export Frame"), false, false, nullptr);
    }
    using Slot = void (ViewerPanelTools::*)(QAction*);
    // Indexed by MenuIndex, so the order must stay Views, Align, Color, Render, Options. The same
    // holds for the button names in Widget.
    const Slot handlers[5] = {&ViewerPanelTools::SlotViewsChanged, &ViewerPanelTools::SlotAlignmentChanged,
                              &ViewerPanelTools::SlotColorChanged, &ViewerPanelTools::SlotRenderChanged,
                              &ViewerPanelTools::SlotOptionsChanged};
    for (int menu = 0; menu < 5; ++menu)
        if (m_menus[menu] != nullptr) {
            connect(m_menus[menu], &QMenu::triggered, this, handlers[menu]);
            m_panelMenu->addMenu(m_menus[menu]);
        }
}

ViewerPanelTools::~ViewerPanelTools() {
    // The strip sits in a tab bar, which does not own it; the menus have no parent.
    delete m_widget.data();
    // QMenu::addMenu leaves a submenu with its creator, so deleting the panel menu does not delete
    // the submenus and each is deleted once by the loop.
    delete m_panelMenu;
    for (QMenu* menu : m_menus)
        delete menu;
}

// Registers the action in three places: its data carries the value to the slots, m_entries finds
// it by value, and the menu shows it. An action made with a group as parent joins that group.
QAction* ViewerPanelTools::AddEntry(int menu, int value, const QString& text, bool checkable, bool checked,
                                    QActionGroup* group) {
    auto* action = group != nullptr ? new QAction(text, group) : new QAction(text, this);
    action->setCheckable(checkable);
    action->setChecked(checked);
    action->setData(value);
    m_entries[menu].insert(value, action);
    m_menus[menu]->addAction(action);
    return action;
}

// m_widget is a QPointer and turns null when someone else deletes the strip, so the next call
// builds a new one. The actions belong to this object and its groups, not to the strip, and are
// reused with their checks.
QWidget* ViewerPanelTools::Widget() {
    if (!m_widget.isNull())
        return m_widget;
    m_widget = new common::PanelToolsWidget;
    static const char* const kNames[5] = {"ViewerViewsButton", "ViewerAlignButton", "ViewerColorButton",
                                          "ViewerRenderButton", "ViewerOptionsButton"};
    for (int menu = 0; menu < 5; ++menu) {
        if (m_menus[menu] == nullptr)
            continue;
        // Views and Options keep a fixed caption. The other three are relabelled by ShowChoice,
        // which also sets the menu title, so a strip made after a choice starts with the current
        // label, such as "Color: Alpha".
        const bool titled = menu == Views || menu == Options;
        const int flags = menu == Align ? 0x200 : 0x240;
        auto* button =
            new common::Button(titled ? m_menus[menu]->title() : QString(), QPixmap(), flags, m_widget);
        button->setObjectName(QString::fromLatin1(kNames[menu]));
        // The drop-down holds the submenu's own actions: a choice made in either reaches the slot.
        for (QAction* action : m_menus[menu]->actions()) {
            if (action->isSeparator())
                button->AddMenuSeparator();
            else
                button->AddMenuAction(action, action->data().toInt());
        }
        if (!titled) {
            // Align shows a choice made on the button itself as the label does; the others keep
            // the label they are given.
            if (menu == Align)
                button->SetTextPrefix(tr("Align: %1").arg(QString()));
            button->setText(m_menus[menu]->title());
        }
        m_buttons[menu] = button;
        m_widget->AddTool(button);
    }
    m_widget->SetOverflowMenu(m_panelMenu);
    // SetToolsEnabled may have run before the strip existed, so the remembered state is applied
    // here.
    m_widget->setEnabled(m_enabled);
    Refresh();
    SetButtonsVisible(m_buttonsVisible);
    return m_widget;
}

common::Button* ViewerPanelTools::MenuButton(int index) const {
    return index >= 0 && index < 5 ? m_buttons[index].data() : nullptr;
}

// Disables the actions as well as the strip, because the panel menu's entries and the Export Frame
// action can be reached without the buttons.
void ViewerPanelTools::SetToolsEnabled(bool enabled) {
    m_enabled = enabled;
    for (QMenu* menu : m_menus)
        if (menu != nullptr)
            for (QAction* action : menu->actions())
                action->setEnabled(enabled);
    if (!m_widget.isNull())
        m_widget->setEnabled(enabled);
}

// Views and Align stay hidden for flat content or without a controller even when visible is true.
// The request is remembered, so Refresh can show them once the content becomes 3D.
void ViewerPanelTools::SetButtonsVisible(bool visible) {
    m_buttonsVisible = visible;
    const bool flatOnly = !m_controller || !m_controller->Is3D();
    for (int menu = 0; menu < 5; ++menu)
        if (m_buttons[menu])
            m_buttons[menu]->setVisible(visible && !((menu == Views || menu == Align) && flatOnly));
}

void ViewerPanelTools::SetSequenceModel(const sequence::SequenceModelPtr& model) {
    m_controller = std::make_unique<SequenceToolsController>(model);
    Refresh();
}

void ViewerPanelTools::SetCompositionModel(const composition::CompositionModelPtr& model) {
    // Destroys the old controller first, so that it has left its model before the new one starts
    // observing.
    m_controller.reset();
    m_controller = std::make_unique<CompositionToolsController>(model, this, m_kind == LayerTools);
    Refresh();
}

// Goes from the current layout to its active position, and from there to the view state shown at
// that position. The result is null without a state or when the position has no view yet. It
// belongs to one view only, so fetch it again after a layout or focus change.
Panel::RenderOptions* ViewerPanelTools::ActiveOptions() const {
    Panel* state = m_controller ? m_controller->RenderState() : nullptr;
    if (state == nullptr)
        return nullptr;
    const Panel::LayoutType layout = state->Layout();
    const int position = state->ActivePositionInLayout(layout);
    if (!state->HasViewStateForPosition(layout, position))
        return nullptr;
    return &state->ViewState(state->ViewStateForPosition(layout, position)).options;
}

// Checks the entry for a value and, given a label, puts its text into the menu title and button:
// alignment 1 with "Align: %1" gives "Align: World". A value with no entry changes nothing, so the
// previous check and label remain.
void ViewerPanelTools::ShowChoice(int menu, int value, const char* label) {
    QAction* action = m_entries[menu].value(value);
    if (action == nullptr)
        return;
    action->setChecked(true);
    if (label == nullptr)
        return;
    const QString text = tr(label).arg(action->text());
    m_menus[menu]->setTitle(text);
    if (m_buttons[menu])
        m_buttons[menu]->setText(text);
}

// Copies the active view's options into the menus. setChecked does not emit triggered, so this
// never runs the slots again. Without an active view the menus keep what they showed last.
void ViewerPanelTools::UpdateParts() {
    Panel* state = m_controller ? m_controller->RenderState() : nullptr;
    Panel::RenderOptions* options = ActiveOptions();
    if (state == nullptr || options == nullptr)
        return;
    if (m_kind == ViewerTools) {
        ShowChoice(Views, int(state->Layout()), nullptr);
        ShowChoice(Align, options->alignment, "Align: %1");
    }
    ShowChoice(Color, options->channels, "Color: %1");
    ShowChoice(Render, options->quality, "Render: %1");
    // operator[] on a QMap inserts a null pointer for a missing key, so these lines rely on the
    // constructor having added the entries for both kinds. Tracking paths exist only in the layer
    // panel, hence the check before that one.
    m_entries[Render][Lights]->setChecked(options->lights);
    m_entries[Render][Shadows]->setChecked(options->shadows);
    m_entries[Render][MotionBlur]->setChecked(options->motionBlur);
    m_entries[Render][DepthOfField]->setChecked(options->depthOfField);
    m_entries[Options][FloorPlane]->setChecked(options->floorPlane);
    QPixmap swatch(16, 16);
    swatch.fill(common::ToQColor(options->backgroundColor));
    m_entries[Options][BackgroundColor]->setIcon(QIcon(swatch));
    if (m_kind == LayerTools)
        m_entries[Options][TrackingPaths]->setChecked(options->showTrackingPaths);
}

// Visibility is set before the values are read and also when there is no active view, so entries
// that do not apply disappear even if UpdateParts returns early. Motion blur depends on a
// composite shot in the viewer panel, not on 3D.
void ViewerPanelTools::Refresh() {
    const bool is3D = m_controller && m_controller->Is3D();
    SetButtonsVisible(m_buttonsVisible);
    for (const int value : {int(Lights), int(Shadows), int(DepthOfField)})
        m_entries[Render][value]->setVisible(is3D);
    m_entries[Options][FloorPlane]->setVisible(is3D);
    m_entries[Render][MotionBlur]->setVisible(m_kind == ViewerTools && m_controller &&
                                              m_controller->Kind() == ViewModelType::Composition);
    UpdateParts();
}

// Works on the panel's state rather than a view's options, since the layout is shared by the
// views. UpdateParts follows because another layout can have another active view, with its own
// alignment, channels and quality.
void ViewerPanelTools::SlotViewsChanged(QAction* action) {
    Panel* state = m_controller ? m_controller->RenderState() : nullptr;
    if (state == nullptr)
        return;
    const int value = action->data().toInt();
    if (value == ResetLayout)
        state->ResetLayout(state->Layout());
    else
        state->SetLayout(Panel::LayoutType(value));
    m_controller->Notify(common::DataFieldViewerLayout);
    UpdateParts();
}

void ViewerPanelTools::SlotAlignmentChanged(QAction* action) {
    Panel::RenderOptions* options = ActiveOptions();
    if (options == nullptr)
        return;
    // The entry's value is stored as it is: choosing "View" writes 2.
    options->alignment = action->data().toInt();
    m_controller->Notify(common::DataFieldViewerAlignment);
    UpdateParts();
}

void ViewerPanelTools::SlotColorChanged(QAction* action) {
    Panel::RenderOptions* options = ActiveOptions();
    if (options == nullptr)
        return;
    options->channels = action->data().toInt();
    m_controller->Notify(common::DataFieldViewerChannel);
    UpdateParts();
}

void ViewerPanelTools::SlotRenderChanged(QAction* action) {
    Panel::RenderOptions* options = ActiveOptions();
    if (options == nullptr)
        return;
    const int value = action->data().toInt();
    // The order must follow the consecutive enum values Lights to DepthOfField, as the value minus
    // Lights is the index: MotionBlur gives 1003 - 1001 = 2, which is options->motionBlur.
    bool* const switches[4] = {&options->lights, &options->shadows, &options->motionBlur,
                               &options->depthOfField};
    // Qualities 0 to 3 and the switches share this menu but not a value range, so the value alone
    // tells them apart. A checkable action has already toggled when triggered arrives, so
    // isChecked is the new state.
    if (value >= Lights && value <= DepthOfField) {
        *switches[value - Lights] = action->isChecked();
        m_controller->Notify(common::DataFieldViewerRenderSwitches);
    } else if (value >= 0 && value <= 3) {
        options->quality = value;
        m_controller->Notify(common::DataFieldViewerRenderQuality);
    } else {
        return;
    }
    UpdateParts();
}

void ViewerPanelTools::SlotOptionsChanged(QAction* action) {
    const int value = action->data().toInt();
    // Handled before the options are fetched, since a snapshot request changes no setting and
    // needs no active view here.
    if (value == ExportFrame) {
        emit SignalTakeSnapshot();
        return;
    }
    Panel::RenderOptions* options = ActiveOptions();
    if (options == nullptr)
        return;
    if (value == FloorPlane) {
        options->floorPlane = action->isChecked();
    } else if (value == BackgroundColor) {
        const QColor chosen = common::UserPrompts::Current().ChooseColor(
            qobject_cast<QWidget*>(parent()), common::ToQColor(options->backgroundColor),
            tr("Background Color"), QColorDialog::ColorDialogOptions());
        // An invalid colour means none was chosen: the old one stays and no change is announced.
        if (!chosen.isValid())
            return;
        options->backgroundColor = common::ToKtColor(chosen);
    } else if (value == TrackingPaths) {
        options->showTrackingPaths = action->isChecked();
    } else {
        return;
    }
    m_controller->Notify(common::DataFieldViewerOptions);
    UpdateParts();
}

// Rebuilt at each opening, because whether Views and Align belong in it depends on what is shown
// at that moment. clear() takes the submenus out without deleting them, as their menu actions
// belong to the submenus.
void ViewerPanelTools::SlotAboutToShow() {
    m_panelMenu->clear();
    if (m_controller && m_controller->Is3D() && m_controller->Kind() == ViewModelType::Composition &&
        m_kind == ViewerTools) {
        m_panelMenu->addMenu(m_menus[Views]);
        m_panelMenu->addMenu(m_menus[Align]);
    }
    for (const int menu : {int(Color), int(Render), int(Options)})
        m_panelMenu->addMenu(m_menus[menu]);
}

} // namespace oxel::ui::viewer
