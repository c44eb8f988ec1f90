/*
 * Shows one tracker in two steps, tracking its points and applying the result to a layer. Bind
 * takes the tracker from the selection and shows the controls only if exactly one is found. A
 * control's slot writes to the tracker through WriteSetting; change notices arrive in
 * OnDataChanged, which refills the controls with their signals blocked so that a refresh does not
 * write again. The track buttons go through validation to the manager owned by the panel, whose
 * started and ended signals drive the icons and the outcome line.
 */
#include <composition/FeatureTrackingPanelWidget.h>

#include <common/dialogs/FeatureTrackingSettingsDialog.h>
#include <common/document/OxelDocument.h>
#include <kit/BreadCrumbTrail.h>
#include <kit/Button.h>
#include <kit/CheckBox.h>
#include <kit/ComboBox.h>
#include <kit/InformationWidget.h>
#include <kit/Label.h>
#include <kit/Placard.h>
#include <kit/PropertyContainerWidget.h>
#include <kit/ScopeGuards.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <kit/ToolButtonGroup.h>
#include <kit/WidgetResetManager.h>
#include <model/CommandProcessor.h>
#include <model/DataFields.h>
#include <model/PanelType.h>
#include <model/SignalSlotController.h>
#include <model/UserPrompts.h>
#include <tracking/TrackingUtilities.h>

#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>
#include <project/Project.h>
#include <project/PropertyKeys.h>
#include <project/PropertyManager.h>
#include <project/TrackingPoint.h>

#include <kit/UiTheme.h>
#include <model/AssetMetaTypes.h>
#include <model/LayerMetaTypes.h>
#include <model/MaskMetaTypes.h>

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace oxel::ui::composition {

using project::Tracker;
using project::TrackingActiveObject;

namespace {
// The notice that the whole tracker changed.
constexpr int kTrackerAllFields = 7006;
} // namespace

// Only the primary point is asked, so a double point tracker counts as tracked as soon as that
// point has one key frame.
bool HasTrackingData(const project::TrackerPtr& tracker) {
    return tracker && tracker->PrimaryTrackingPoint() &&
           tracker->PrimaryTrackingPoint()->Animation().KeyFrames(project::keys::kFeaturePosition).Count() >
               0;
}

// Stabilize needs no destination, so tracking data and at least one transform option are enough.
// Transform also needs a destination that is still in the model's index, since the tracker can
// hold the identifier of a layer that has been deleted.
bool CanApplyTracking(const CompositionModelPtr& model, const project::TrackerPtr& tracker) {
    if (!model || !HasTrackingData(tracker) || tracker->TransformationOptions() == 0)
        return false;
    if (tracker->Purpose() != Tracker::Transform)
        return true;
    return !tracker->DestinationLayerID().IsNull() &&
           model->ObjectIndex().Contains(tracker->DestinationLayerID());
}

// Points, property rows and property groups are traced up to the tracker that contains them, and
// each tracker is listed once. Selecting a tracker together with both of its points therefore
// gives one entry, which is what lets Bind show it. Rows that lie under no tracker are skipped.
QList<project::TrackerPtr> SelectedTrackers(const CompositionModelPtr& model) {
    QList<project::TrackerPtr> trackers;
    if (!model)
        return trackers;
    for (const kcore::KtID& id :
         model->SelectedIds({common::DataTypeTracker, common::DataTypeTrackingPoint,
                             common::DataTypePropertyRow, common::DataTypePropertyGroup})) {
        const common::TreeItemPtr row =
            common::FindAncestorOfType(model->FindObjectInfo(id), common::DataTypeTracker);
        if (!row)
            continue;
        const project::TrackerPtr tracker = model->GetTracker(row->ObjectID());
        if (tracker && !trackers.contains(tracker))
            trackers.append(tracker);
    }
    return trackers;
}

// The texts are clauses that complete "Tracking could not be started because", hence the lower
// case. Started falls to the default and gives an empty text.
QString TrackingStartResultText(TrackingActiveObject::StartResult result) {
    switch (result) {
    case TrackingActiveObject::NoVideo:
        return FeatureTrackingPanelWidget::tr("there is no video to track.");
    case TrackingActiveObject::InvalidStartFrame:
        return FeatureTrackingPanelWidget::tr("the start frame is invalid.");
    case TrackingActiveObject::InvalidDirection:
        return FeatureTrackingPanelWidget::tr("the direction is invalid for the start frame.");
    default:
        return QString();
    }
}

QString TrackingFinishReasonText(TrackingActiveObject::FinishReason reason) {
    switch (reason) {
    case TrackingActiveObject::Aborted:
        return FeatureTrackingPanelWidget::tr("Tracking aborted.");
    case TrackingActiveObject::TrackedOneFrame:
        return FeatureTrackingPanelWidget::tr("Tracked by one frame.");
    case TrackingActiveObject::NoMoreFrames:
        return FeatureTrackingPanelWidget::tr("There are no more frames to track.");
    case TrackingActiveObject::PointsLost:
        return FeatureTrackingPanelWidget::tr("The tracking point(s) were lost.");
    case TrackingActiveObject::Error:
        return FeatureTrackingPanelWidget::tr("An error occured while tracking the point(s).");
    }
    // Reached for a number outside the listed reasons, which can happen because the manager casts
    // the reason back from an int; ShowOutcome then hides the line.
    return QString();
}

struct FeatureTrackingPanelWidget::FeatureTrackingPanelWidget_Impl {
    QActionGroup* actions = nullptr;
    QAction* backOne = nullptr;
    QAction* back = nullptr;
    QAction* forward = nullptr;
    QAction* forwardOne = nullptr;
    QIcon backIcon, forwardIcon, stopIcon;
    // Null unless exactly one tracker is selected; the slots that edit or track test it first.
    project::TrackerPtr tracker;
    // Held by value, so destroying the panel's data also runs the manager's destructor, which ends
    // a pass that is still running.
    FeatureTrackingManager manager;
    QStackedWidget* pages = nullptr;
    QWidget* trackingPage = nullptr;
    QWidget* emptyPage = nullptr;
    common::ComboBox* type = nullptr;
    common::ComboBox* method = nullptr;
    common::ComboBox* purpose = nullptr;
    common::ComboBox* destination = nullptr;
    common::CheckBox* x = nullptr;
    common::CheckBox* y = nullptr;
    common::CheckBox* rotation = nullptr;
    common::CheckBox* scale = nullptr;
    common::Button* apply = nullptr;
    common::Button* options = nullptr;
    common::BreadCrumbTrail* crumbs = nullptr;
    common::Label* outcome = nullptr;
    common::PropertyContainerWidget* step1 = nullptr;
    common::PropertyContainerWidget* step2 = nullptr;
    common::WidgetResetManager* reset1 = nullptr;
    common::WidgetResetManager* reset2 = nullptr;

    QList<QObject*> Controls() const { return {type, method, purpose, destination, x, y, rotation, scale}; }
};

FeatureTrackingPanelWidget::FeatureTrackingPanelWidget(QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<FeatureTrackingPanelWidget_Impl>()) {
    FeatureTrackingPanelWidget_Impl& d = *m_d;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(77, 77, 77));
    setPalette(palette);

    d.actions = new QActionGroup(this);
    // The actions are commands and not states, so none of them should stay chosen or exclude
    // another.
    d.actions->setExclusive(false);
    const auto action = [&](const QString& text, const char* icon) {
        auto* a = new QAction(QIcon(QString::fromLatin1(icon)), text, d.actions);
        a->setToolTip(text);
        return a;
    };
    d.backOne = action(tr("Track back by 1 frame"), ":/Icons/16/frame_previous.png");
    d.back = action(tr("Track back"), ":/Icons/16/control_180.png");
    d.forward = action(tr("Track forward"), ":/Icons/16/control.png");
    d.forwardOne = action(tr("Track forward by 1 frame"), ":/Icons/16/frame_next.png");
    // Kept because SlotTrackingStarted replaces the icon of the running direction with the stop
    // icon and SlotTrackingEnded has to put the right one back.
    d.backIcon = d.back->icon();
    d.forwardIcon = d.forward->icon();
    d.stopIcon = QIcon(QStringLiteral(":/Icons/16/cross.png"));

    d.pages = new QStackedWidget;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(d.pages);

    d.trackingPage = new QWidget;
    auto* page = new QVBoxLayout(d.trackingPage);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    d.crumbs = new common::BreadCrumbTrail;
    d.crumbs->setFixedHeight(22);
    d.step1 = new common::PropertyContainerWidget(tr("STEP 1: Track your points"), 4, 4);
    d.step2 = new common::PropertyContainerWidget(tr("STEP 2: Apply to layer"), 4, 4);
    for (common::PropertyContainerWidget* step : {d.step1, d.step2})
        step->ResetButton()->show();
    auto* bar = new common::Placard(0);
    bar->SetBorderColor(QColor(82, 82, 82));
    bar->SetInnerColor(QColor(82, 82, 82));
    bar->setFixedHeight(35);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(149, 0, 10, 0);
    barLayout->setAlignment(Qt::AlignLeft);
    const QFont heading = projectscreen::SectionHeadingFont();
    barLayout->addWidget(new common::Label(tr("Track Controls:"), heading));
    auto* buttons = new common::ToolButtonGroup(Qt::Horizontal, 15, false, 4);
    buttons->AddActions(d.actions);
    barLayout->addWidget(buttons);
    // Why the last pass ended: most ends are no fault and get no message box, but a pass that
    // stops before the layer's end must say so.
    d.outcome = new common::Label(QString(), heading);
    d.outcome->SetFlags(0, false);
    d.outcome->setWordWrap(true);
    d.outcome->setContentsMargins(149, 4, 10, 4);
    d.outcome->hide();
    page->addWidget(d.crumbs);
    page->addWidget(d.step1);
    page->addWidget(bar);
    page->addWidget(d.outcome);
    page->addWidget(d.step2);
    page->addStretch();

    const auto label = [&](const QString& text) {
        auto* l = new common::Label(text, heading);
        // At least the column's width, and the whole word where this machine's font is wider.
        l->setFixedWidth(std::max(50, l->fontMetrics().horizontalAdvance(text) + 4));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // The value passed with each item is its data, and Value() in the slots returns that and not
    // the row. The numbers must agree with the tracker enumerations they are written to and
    // compared with.
    const auto combo = [](int kind, std::initializer_list<std::pair<QString, int>> items) {
        auto* c = new common::ComboBox(kind, common::ComboBox::NotEditable);
        c->setFixedWidth(270);
        for (const auto& [text, value] : items)
            c->addItem(text, value);
        return c;
    };
    d.type = combo(common::ComboBox::IntegerData, {{tr("Single Point (Position Only)"), 0},
                                                   {tr("Double Points (Position/Scale/Rotation)"), 1}});
    d.method = combo(common::ComboBox::IntegerData, {{tr("Optical Flow"), 0}, {tr("Template Match"), 1}});
    d.purpose = combo(common::ComboBox::IntegerData, {{tr("Stabilize"), 0}, {tr("Transform"), 1}});
    // Holds layer identifiers as data, unlike the integer combos above. Its items depend on the
    // composition and are filled in by FillDestinationLayers.
    d.destination = new common::ComboBox(common::ComboBox::IdData, common::ComboBox::Editable);
    d.destination->setFixedWidth(270);
    // The box is editable, and without this policy a typed text would be added as an item that
    // stands for no layer.
    d.destination->setInsertPolicy(QComboBox::NoInsert);
    d.destination->setToolTip(tr("The layer to animate"));
    d.options = new common::Button(tr("Options..."), QPixmap(), 0);
    const auto check = [](const QString& text, const QString& tip) {
        auto* c = new common::CheckBox(text);
        c->setToolTip(tip);
        return c;
    };
    d.x = check(tr("X-position"), tr("Animate the x-position"));
    d.y = check(tr("Y-position"), tr("Animate the y-position"));
    d.rotation = check(tr("Rotation"), tr("Animate the z-rotation"));
    d.scale = check(tr("Scale"), tr("Animate the xy scale"));
    d.apply = new common::Button(tr("Apply"), QPixmap(), 0);
    d.apply->setToolTip(tr("Apply the tracking data to the destination layer"));
    d.apply->setEnabled(false);
    d.apply->setFocusPolicy(Qt::NoFocus);

    auto* grid1 = new QGridLayout(d.step1->ContentWidget());
    grid1->addWidget(label(tr("Type:")), 0, 0);
    grid1->addWidget(d.type, 0, 1, 1, 2);
    grid1->addWidget(label(tr("Method:")), 1, 0);
    grid1->addWidget(d.method, 1, 1);
    grid1->addWidget(d.options, 1, 2);
    auto* grid2 = new QGridLayout(d.step2->ContentWidget());
    grid2->addWidget(label(tr("Purpose:")), 0, 0);
    grid2->addWidget(d.purpose, 0, 1, 1, 3);
    grid2->addWidget(label(tr("Layer:")), 1, 0);
    grid2->addWidget(d.destination, 1, 1, 1, 3);
    grid2->addWidget(d.x, 2, 1);
    grid2->addWidget(d.y, 2, 2);
    grid2->addWidget(d.rotation, 3, 1);
    grid2->addWidget(d.scale, 4, 1);
    grid2->addWidget(d.apply, 5, 3);

    d.emptyPage = new QWidget;
    auto* empty = new QVBoxLayout(d.emptyPage);
    // The box takes the page's width, so that its line is not wrapped into a box sized for one line.
    empty->setContentsMargins(15, 10, 15, 10);
    empty->addStretch();
    empty->addWidget(new common::InformationWidget({tr("No tracker object selected")}));
    empty->addStretch();
    d.pages->addWidget(d.trackingPage);
    d.pages->addWidget(d.emptyPage);
    // Taken once the tracking page is complete, so that its hint covers all controls; the panel
    // then keeps the same minimum size while the empty page is showing.
    d.pages->setMinimumSize(d.trackingPage->minimumSizeHint());
    d.pages->setCurrentWidget(d.emptyPage);

    d.reset1 = new common::WidgetResetManager(this);
    d.reset2 = new common::WidgetResetManager(this);
    // The connections are made after the combos have been filled, because the first item added to
    // an empty combo changes its current index and would already call the slot.
    connect(d.actions, &QActionGroup::triggered, this, &FeatureTrackingPanelWidget::SlotBeginTracking);
    connect(d.step1->ResetButton(), &QPushButton::clicked, d.reset1,
            &common::WidgetResetManager::SlotResetAll);
    connect(d.step2->ResetButton(), &QPushButton::clicked, d.reset2,
            &common::WidgetResetManager::SlotResetAll);
    connect(d.reset1, &common::WidgetResetManager::SignalEnableReset, d.step1->ResetButton(),
            &QWidget::setEnabled);
    connect(d.reset2, &common::WidgetResetManager::SignalEnableReset, d.step2->ResetButton(),
            &QWidget::setEnabled);
    connect(d.type, &QComboBox::currentIndexChanged, this, &FeatureTrackingPanelWidget::SlotSetTrackerType);
    connect(d.method, &QComboBox::currentIndexChanged, this, &FeatureTrackingPanelWidget::SlotSetMethod);
    connect(d.purpose, &QComboBox::currentIndexChanged, this, &FeatureTrackingPanelWidget::SlotSetPurpose);
    connect(d.destination, &QComboBox::currentIndexChanged, this,
            &FeatureTrackingPanelWidget::SlotSetDestinationLayer);
    for (common::CheckBox* box : {d.x, d.y, d.rotation, d.scale})
        connect(box, &QAbstractButton::toggled, this, &FeatureTrackingPanelWidget::SlotSetTransformOptions);
    connect(d.apply, &QPushButton::clicked, this, &FeatureTrackingPanelWidget::SlotApplyTracking);
    connect(d.options, &QPushButton::clicked, this, &FeatureTrackingPanelWidget::SlotDisplayOptions);
    connect(&d.manager, &FeatureTrackingManager::SignalTrackingStarted, this,
            &FeatureTrackingPanelWidget::SlotTrackingStarted);
    connect(&d.manager, &FeatureTrackingManager::SignalTrackingEnded, this,
            &FeatureTrackingPanelWidget::SlotTrackingEnded);

    constexpr int kChoice = 1007, kLayerLink = 1021, kCheck = 1012;
    // Each entry gives a control, the kind of its value, its default and the slot that stores it.
    // The defaults are Single Point, Optical Flow, Transform, no destination, and x and y without
    // rotation and scale. The slots are given as strings that the compiler does not check, so
    // renaming a slot means changing its string here too.
    d.reset1->AddControl(d.type, kChoice, 0, this, "SlotSetTrackerType");
    d.reset1->AddControl(d.method, kChoice, 0, this, "SlotSetMethod");
    d.reset2->AddControl(d.purpose, kChoice, 1, this, "SlotSetPurpose");
    d.reset2->AddControl(d.destination, kLayerLink, QVariant::fromValue(kcore::KtID()), this,
                         "SlotSetDestinationLayer");
    d.reset2->AddControl(d.x, kCheck, true, this, "SlotSetTransformOptions");
    d.reset2->AddControl(d.y, kCheck, true, this, "SlotSetTransformOptions");
    d.reset2->AddControl(d.rotation, kCheck, false, this, "SlotSetTransformOptions");
    d.reset2->AddControl(d.scale, kCheck, false, this, "SlotSetTransformOptions");
}

// The model is detached in the destructor's body, while m_d still exists for handlers such as
// OnModelChanged that use it.
FeatureTrackingPanelWidget::~FeatureTrackingPanelWidget() {
    if (Model())
        SetModel(nullptr);
}

CompositionModelPtr FeatureTrackingPanelWidget::Shot() const {
    return std::static_pointer_cast<CompositionModel>(Model());
}

project::TrackerPtr FeatureTrackingPanelWidget::BoundTracker() const {
    return m_d->tracker;
}

FeatureTrackingManager& FeatureTrackingPanelWidget::Manager() {
    return m_d->manager;
}

// --- binding -------------------------------------------------------------------------------------

void FeatureTrackingPanelWidget::Bind() {
    FeatureTrackingPanelWidget_Impl& d = *m_d;
    // Remembered so that selecting another point of the same tracker keeps the message about its
    // last pass; only a change of tracker clears it.
    const project::TrackerPtr previous = d.tracker;
    // Cleared before the search, so that the early return below leaves no tracker bound behind the
    // empty page.
    d.tracker.reset();
    const QList<project::TrackerPtr> trackers = SelectedTrackers(Shot());
    if (trackers.size() != 1) {
        d.pages->setCurrentWidget(d.emptyPage);
        return;
    }
    d.tracker = trackers.front();
    if (d.tracker != previous)
        ShowOutcome(QString());
    d.pages->setCurrentWidget(d.trackingPage);
    // Has to follow the binding, because the list leaves out the layer of the bound tracker, and
    // has to precede RefreshAllFields, which selects the stored destination among the new items.
    FillDestinationLayers();
    RefreshAllFields();
    CheckResets();
}

void FeatureTrackingPanelWidget::FillDestinationLayers() {
    FeatureTrackingPanelWidget_Impl& d = *m_d;
    // Clearing and refilling changes the current index. Unblocked, that would call
    // SlotSetDestinationLayer and overwrite the tracker's destination with whatever item happened
    // to be current.
    const common::SignalBlocker block(d.destination);
    d.destination->clear();
    // The null identifier stands for "no destination"; CanApplyTracking and the manager test for
    // exactly this value.
    d.destination->addItem(tr("None"), QVariant::fromValue(kcore::KtID()));
    const CompositionModelPtr model = Shot();
    if (!model || !model->Composition())
        return;
    using T = project::LayerType;
    for (const project::LayerPtr& layer : model->Composition()->Layers()) {
        const T type = layer->Type();
        // Only these four layer types are offered as destinations.
        if (type != T::AssetLayer && type != T::GradeLayer && type != T::TextLayer && type != T::PointLayer)
            continue;
        // The tracked layer itself is not offered: animating that one is the purpose of Stabilize,
        // which does not use this list.
        if (d.tracker && layer->ID() == d.tracker->ParentLayerID())
            continue;
        d.destination->addItem(QString::fromStdWString(layer->Name()), QVariant::fromValue(layer->ID()));
    }
}

// Copies one field from the tracker into its control. Fields without a case change nothing, so
// callers can pass on the field of any notice.
void FeatureTrackingPanelWidget::RefreshField(int field) {
    FeatureTrackingPanelWidget_Impl& d = *m_d;
    const CompositionModelPtr model = Shot();
    if (!d.tracker || !model)
        return;
    // Setting the controls below would otherwise call their slots and write the same values back,
    // marking the document as modified by a mere refresh.
    const common::SignalBlocker block(
        {d.type, d.method, d.purpose, d.destination, d.x, d.y, d.rotation, d.scale});
    const Tracker& tracker = *d.tracker;
    // Stays null when the lookup fails. The tracker is then still shown, with an empty layer name
    // in the trail and no override text in the destination box.
    project::LayerPtr layer;
    try {
        layer = model->GetLayer(tracker.ParentLayerID());
    } catch (const std::exception&) {
    }
    switch (field) {
    case common::DataFieldCompositionName:
    case common::DataFieldLayerName:
    case common::DataFieldTrackerName:
    case kTrackerAllFields:
        d.crumbs->SetCrumbs({QString::fromStdWString(model->Composition()->Name()),
                             layer ? QString::fromStdWString(layer->Name()) : QString(),
                             QString::fromStdWString(tracker.Name())});
        break;
    case common::DataFieldTrackerType: {
        d.type->SetValue(int(tracker.Type()));
        const bool two = tracker.Type() == Tracker::DoublePoint;
        d.rotation->setEnabled(two);
        d.scale->setEnabled(two);
        // Rotation and scale need two points. The boxes are cleared for display only: with signals
        // blocked, the tracker's option bits stay as they are. SlotSetTrackerType is where a
        // user's change of type also clears the bits.
        if (!two) {
            d.rotation->setChecked(false);
            d.scale->setChecked(false);
        }
        break;
    }
    case common::DataFieldTrackerMethod:
        d.method->SetValue(int(tracker.Method()));
        break;
    case common::DataFieldTrackerPurpose: {
        d.purpose->SetValue(int(tracker.Purpose()));
        const bool transform = tracker.Purpose() == Tracker::Transform;
        d.destination->setEnabled(transform);
        // With Stabilize the box is disabled and shows the name of the tracked layer, because that
        // is the layer to be animated. The stored destination is kept and shows again when the
        // purpose returns to Transform.
        d.destination->SetOverrideText(transform || !layer ? QString()
                                                           : QString::fromStdWString(layer->Name()));
        d.destination->update();
        break;
    }
    case common::DataFieldTrackerDestination:
        d.destination->SetValue(QVariant::fromValue(tracker.DestinationLayerID()));
        break;
    case common::DataFieldTrackerTransformation: {
        // One bit per check box. With the bits for x and rotation set, a double point tracker
        // shows both boxes checked, while a single point tracker shows only x.
        const unsigned bits = tracker.TransformationOptions();
        d.x->setChecked(bits & Tracker::TransformPositionX);
        d.y->setChecked(bits & Tracker::TransformPositionY);
        d.rotation->setChecked(tracker.Type() == Tracker::DoublePoint &&
                               (bits & Tracker::TransformRotationZ));
        d.scale->setChecked(tracker.Type() == Tracker::DoublePoint && (bits & Tracker::TransformScaleXY));
        break;
    }
    default:
        break;
    }
}

void FeatureTrackingPanelWidget::RefreshAllFields() {
    RefreshField(kTrackerAllFields);
    // Counts through the field numbers, so a new tracker field is reached only if its number lies
    // between these two. The transformation comes last, after the type has enabled or cleared the
    // rotation and scale boxes.
    for (int field = common::DataFieldTrackerName; field <= common::DataFieldTrackerTransformation; ++field)
        RefreshField(field);
}

// Step 2 opens as soon as there is tracking data, so that purpose, layer and options can be set,
// while Apply also waits for those settings to be usable. With data present but all four boxes
// unchecked, step 2 is enabled and Apply is not.
void FeatureTrackingPanelWidget::RefreshEnabledState() {
    FeatureTrackingPanelWidget_Impl& d = *m_d;
    d.step2->setEnabled(HasTrackingData(d.tracker));
    d.apply->setEnabled(CanApplyTracking(Shot(), d.tracker));
}

// Lets both reset managers compare their controls with the defaults again. The refresh runs with
// signals blocked, so they are asked explicitly afterwards.
void FeatureTrackingPanelWidget::CheckResets() {
    m_d->reset1->SlotCheckValues();
    m_d->reset2->SlotCheckValues();
}

void FeatureTrackingPanelWidget::OnModelChanged(const CompositionModelPtr&,
                                                const CompositionModelPtr& newModel) {
    if (!newModel) {
        m_d->tracker.reset();
        m_d->pages->setCurrentWidget(m_d->emptyPage);
        return;
    }
    // A new model is handled like a new selection. The empty record will do because the handler
    // ignores its argument and queries the model itself.
    OnSelectionChanged(common::CommonModel::DataRecord());
}

void FeatureTrackingPanelWidget::OnSelectionChanged(const common::CommonModel::DataRecord&) {
    FillDestinationLayers();
    Bind();
    RefreshEnabledState();
}

// The object of the notice is not looked at: the field alone selects what is read again from the
// bound tracker, so a change to another tracker just shows the same values once more.
void FeatureTrackingPanelWidget::OnDataChanged(common::DataType, const kcore::KtID&,
                                               common::DataField field) {
    RefreshField(int(field));
    RefreshEnabledState();
    CheckResets();
}

// During a pass the manager announces each key frame it writes, so step 2 becomes available with
// the first tracked frame and not only at the end of the pass.
void FeatureTrackingPanelWidget::OnKeyFrameInserted(common::DataType type, const kcore::KtID&,
                                                    const std::string&, const kcore::KtID&) {
    if (type == common::DataTypeTrackingPoint)
        RefreshEnabledState();
}

// Removing the last tracked key frame, for instance by undo, closes step 2 again.
void FeatureTrackingPanelWidget::OnKeyFrameRemoved(common::DataType type, const kcore::KtID&,
                                                   const std::string&, const kcore::KtID&) {
    if (type == common::DataTypeTrackingPoint)
        RefreshEnabledState();
}

// --- settings ------------------------------------------------------------------------------------

// A setting is not an undoable edit, but it is an edit of the document.
void FeatureTrackingPanelWidget::WriteSetting(common::DataField field, const QVariant& value) {
    const CompositionModelPtr model = Shot();
    if (!m_d->tracker || !model)
        return;
    // The value is stored before the notice goes out, because receivers such as OnDataChanged read
    // it back from the tracker.
    common::DataUtilities::SetFieldValue(common::DataTypeTracker, QVariant::fromValue(m_d->tracker), field,
                                         value);
    model->NotifyDataChanged(common::DataTypeTracker, m_d->tracker->ID(), field, 1, QVariant());
    // No command is pushed for a setting, so the change has to be marked here for the document to
    // count as modified.
    common::CommandProcessor::Instance().MarkModified();
}

void FeatureTrackingPanelWidget::SlotSetTrackerType() {
    FeatureTrackingPanelWidget_Impl& d = *m_d;
    if (!d.tracker)
        return;
    const int type = d.type->Value().toInt();
    if (type == Tracker::SinglePoint) {
        // Signals are live here, so unchecking a checked box calls SlotSetTransformOptions and
        // removes its bit from the tracker. Going from x, y, rotation and scale to a single point
        // leaves x and y stored. A box that is already unchecked emits nothing.
        d.rotation->setChecked(false);
        d.scale->setChecked(false);
    }
    WriteSetting(common::DataFieldTrackerType, type);
}

void FeatureTrackingPanelWidget::SlotSetMethod() {
    WriteSetting(common::DataFieldTrackerMethod, m_d->method->Value().toInt());
}

void FeatureTrackingPanelWidget::SlotSetPurpose() {
    WriteSetting(common::DataFieldTrackerPurpose, m_d->purpose->Value().toInt());
}

void FeatureTrackingPanelWidget::SlotSetDestinationLayer() {
    WriteSetting(common::DataFieldTrackerDestination, m_d->destination->Value());
}

// Builds the whole mask again from the four boxes at each toggle, so one slot serves them all and
// no earlier bit survives by accident. With all boxes off the mask is 0, which disables Apply.
void FeatureTrackingPanelWidget::SlotSetTransformOptions() {
    FeatureTrackingPanelWidget_Impl& d = *m_d;
    unsigned bits = 0;
    bits |= d.x->isChecked() ? Tracker::TransformPositionX : 0u;
    bits |= d.y->isChecked() ? Tracker::TransformPositionY : 0u;
    bits |= d.rotation->isChecked() ? Tracker::TransformRotationZ : 0u;
    bits |= d.scale->isChecked() ? Tracker::TransformScaleXY : 0u;
    WriteSetting(common::DataFieldTrackerTransformation, QVariant::fromValue(bits));
}

// The dialog is shown without waiting for it, so this returns at once and the chosen options
// arrive later through SignalFinished.
void FeatureTrackingPanelWidget::SlotDisplayOptions() {
    auto* dialog = new common::FeatureTrackingSettingsDialog(common::LoadTrackingOptions(), this);
    connect(dialog, &common::FeatureTrackingSettingsDialog::SignalFinished, this,
            &FeatureTrackingPanelWidget::SlotSetTrackingOptions);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

// The options are saved as a common setting and not in the tracker. SlotBeginTracking loads them
// at each start, so they take effect with the next pass, whichever tracker it runs on.
void FeatureTrackingPanelWidget::SlotSetTrackingOptions(project::TrackingOptions trackingOptions) {
    common::SaveTrackingOptions(trackingOptions);
}

// --- tracking ------------------------------------------------------------------------------------

void FeatureTrackingPanelWidget::SlotBeginTracking(QAction* action) {
    FeatureTrackingPanelWidget_Impl& d = *m_d;
    const CompositionModelPtr model = Shot();
    if (!d.tracker || !model || d.manager.IsTracking())
        return;
    const project::LayerPtr layer = model->GetLayer(d.tracker->ParentLayerID());
    // Validation is done for the layer's own time at the playhead, the place where the pass will
    // begin.
    const int time = layer->PlayheadRelativeTime(model->Project()->Assets());
    const int problems =
        common::TrackingUtilities::ValidateTracker(time, d.tracker, layer, model->Document());
    // The problems are bits that can be set together, and the order of the rows decides which one
    // is reported: an area that is flagged both as having negative dimensions and as too small
    // gets the first text. Only one message appears per attempt.
    const struct {
        int flag;
        // Marked here for translation and translated by tr() when shown. The row without a reason
        // has a complete sentence of its own below.
        const char* reason;
    } reasons[] = {
        {common::AssetOffline, QT_TR_NOOP("the media file is offline.")},
        {common::LayerTooSmall, nullptr},
        {common::NegativeDimensions, QT_TR_NOOP("the feature or search area is too small.")},
        {common::FeatureTooSmall, QT_TR_NOOP("the feature area is too small.")},
        {common::FeatureOutsideLayer, QT_TR_NOOP("the feature area is outside of the layer.")},
        {common::SearchNotLarger,
         QT_TR_NOOP("the search area is too small.\n\nThe search area must be larger than "
                    "the feature area and must also contain the feature area.")},
        {common::FeatureOutsideSearch, QT_TR_NOOP("the feature area is not inside the search area.")},
    };
    for (const auto& r : reasons) {
        if (!(problems & r.flag))
            continue;
        // A layer under 3 x 3 pixels has no room for a feature area at all.
        common::ShowWarning(this, r.reason
                                      ? tr("Tracking could not start because %1").arg(tr(r.reason))
                                      : tr("Tracking could not be started because the layer is too small."));
        return;
    }
    // These defaults already describe "forward by 1 frame", so the chain below changes only what
    // differs, and its last branch turns away an action that is none of the four.
    TrackingActiveObject::Direction direction = TrackingActiveObject::Forward;
    TrackingActiveObject::Duration duration = TrackingActiveObject::OneFrame;
    if (action == d.backOne) {
        direction = TrackingActiveObject::Backward;
    } else if (action == d.back) {
        direction = TrackingActiveObject::Backward;
        duration = TrackingActiveObject::ToEnd;
    } else if (action == d.forward) {
        duration = TrackingActiveObject::ToEnd;
    } else if (action != d.forwardOne) {
        return;
    }
    // On success the manager emits SignalTrackingStarted before this returns, so the icons have
    // already changed by then. A refusal emits no signal and is reported only through the result.
    const TrackingActiveObject::StartResult result =
        d.manager.BeginTracking(model, d.tracker, common::LoadTrackingOptions(), direction, duration);
    if (result != TrackingActiveObject::Started)
        common::ShowWarning(
            this, tr("Tracking could not be started because %1").arg(TrackingStartResultText(result)));
}

// An empty text hides the line altogether, so that it takes no room in the page's layout.
void FeatureTrackingPanelWidget::ShowOutcome(const QString& text) {
    m_d->outcome->setText(text);
    m_d->outcome->setVisible(!text.isEmpty());
}

// Qt counts a widget as visible only if its parents are too, so this is also empty while the panel
// is hidden or the empty page is in front.
QString FeatureTrackingPanelWidget::Outcome() const {
    return m_d->outcome->isVisible() ? m_d->outcome->text() : QString();
}

void FeatureTrackingPanelWidget::SlotTrackingStarted(TrackingActiveObject::Direction direction,
                                                     TrackingActiveObject::Duration duration) {
    FeatureTrackingPanelWidget_Impl& d = *m_d;
    ShowOutcome(QString());
    // Only a pass to the end shows the stop icon; a single frame leaves the icons alone. A click
    // on that icon reaches the manager's event filter first, which stops the pass and swallows the
    // click, so the action is not triggered again.
    if (duration == TrackingActiveObject::ToEnd)
        (direction == TrackingActiveObject::Backward ? d.back : d.forward)->setIcon(d.stopIcon);
    const CompositionModelPtr model = Shot();
    if (model && model->Document())
        if (const auto hub = model->Document()->GetSignalSlotController())
            hub->EmitSetCurrentPanel(common::PanelTypeLayer);
}

void FeatureTrackingPanelWidget::SlotTrackingEnded(TrackingActiveObject::FinishReason reason) {
    FeatureTrackingPanelWidget_Impl& d = *m_d;
    // The reason does not tell the direction, so both icons are put back, including the one that
    // was never changed.
    d.back->setIcon(d.backIcon);
    d.forward->setIcon(d.forwardIcon);
    ShowOutcome(TrackingFinishReasonText(reason));
    if (reason == TrackingActiveObject::Error)
        common::ShowCritical(this, tr("There was a problem tracking the layer."));
    else
        RefreshEnabledState();
}

// Runs to completion on the GUI thread, hence the wait cursor. The manager makes the edits in one
// transaction, so a single undo takes the applied data back.
void FeatureTrackingPanelWidget::SlotApplyTracking() {
    const CompositionModelPtr model = Shot();
    if (!m_d->tracker || !model)
        return;
    common::SetOverrideCursorShape(Qt::WaitCursor);
    m_d->manager.ApplyTrackingData(model, m_d->tracker);
    common::RestoreOverrideCursor();
}

} // namespace oxel::ui::composition
