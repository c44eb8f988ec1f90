/*
 * Puts a button with two sub-menus at the end of the zoom control and keeps their check marks in
 * step with the editor sequence. A picked action carries its enum value in its data; the slot
 * reads it back, stores it on the sequence and then sends a notice with mode 1, without an undo
 * command. OnDataChanged is the way back: it takes the field from the notice but the value from
 * the sequence, and checks the matching action. The sequence is therefore the one holder of the
 * choice, and must be written before the notice goes out.
 */
#include <sequence/SequenceScaleControlWidget.h>

#include <kit/Button.h>
#include <model/SequenceMetaTypes.h>

#include <project/EditorSequence.h>

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QMetaType>

namespace oxel::ui::sequence {

namespace {

// The lambda is the initialiser of a function-local static, so registration runs on the first call
// alone, however many widgets are built. The cast to void keeps the otherwise unread flag from
// raising a warning.
void RegisterPreviewMetaTypes() {
    static const bool registered = [] {
        qRegisterMetaType<project::SequencePreviewSize>("oxel::project::SequencePreviewSize");
        qRegisterMetaType<project::SequencePreviewMode>("oxel::project::SequencePreviewMode");
        return true;
    }();
    (void)registered;
}

// The template keeps the enum's own type inside the QVariant. The slots compare that meta type
// exactly, so a plain int passed here would fail their test and be read as 0. The action must be
// checkable, or setChecked in OnDataChanged would have no effect.
template <typename Value> QAction* Choice(QActionGroup* group, const QString& text, Value value) {
    QAction* action = group->addAction(text);
    action->setData(QVariant::fromValue(value));
    action->setCheckable(true);
    return action;
}

} // namespace

// Plain pointers, because Qt parents own the objects: the button belongs to the widget, the action
// groups to the button, and the actions to their groups.
struct SequenceScaleControlWidget::Private {
    common::Button* button = nullptr;
    QAction* mediumAction = nullptr;
    QAction* largeAction = nullptr;
    QAction* noneAction = nullptr;
    QAction* startEndAction = nullptr;
    QAction* fullAction = nullptr;
};

SequenceScaleControlWidget::SequenceScaleControlWidget(QWidget* parent)
    : ScaleControlWidget(parent), m_d(std::make_unique<Private>()) {
    RegisterPreviewMetaTypes();
    m_d->button = new common::Button(QString(), QPixmap(), 0, this);
    m_d->button->setFixedWidth(50);
    m_d->button->setFocusPolicy(Qt::NoFocus);

    // A QActionGroup is exclusive by default, so checking Large unchecks Medium with no further
    // code.
    auto* sizes = new QActionGroup(m_d->button);
    m_d->mediumAction = Choice(sizes, tr("Medium"), project::SequencePreviewSize_Medium);
    m_d->largeAction = Choice(sizes, tr("Large"), project::SequencePreviewSize_Large);
    // The group emits triggered when the user picks an action, not when setChecked is called, so
    // the check marks set in OnDataChanged do not run the slots again.
    connect(sizes, &QActionGroup::triggered, this,
            &SequenceScaleControlWidget::SlotPreviewSizeActionTriggered);
    auto* sizeMenu = new QMenu(tr("Preview Size"), this);
    sizeMenu->addActions(sizes->actions());

    auto* modes = new QActionGroup(m_d->button);
    m_d->noneAction = Choice(modes, tr("None"), project::SequencePreviewMode_None);
    m_d->startEndAction = Choice(modes, tr("Start/End"), project::SequencePreviewMode_StartAndEnd);
    m_d->fullAction = Choice(modes, tr("Full"), project::SequencePreviewMode_Continuous);
    connect(modes, &QActionGroup::triggered, this,
            &SequenceScaleControlWidget::SlotPreviewModeActionTriggered);
    auto* modeMenu = new QMenu(tr("Preview Mode"), this);
    modeMenu->addActions(modes->actions());

    // Adding a sub-menu does not transfer its ownership, which is why all three menus are given
    // this widget as parent.
    auto* menu = new QMenu(this);
    menu->addMenu(sizeMenu);
    menu->addMenu(modeMenu);
    m_d->button->setMenu(menu);
    ControlsLayout()->addWidget(m_d->button, 0);
}

SequenceScaleControlWidget::~SequenceScaleControlWidget() = default;

common::Button* SequenceScaleControlWidget::PreviewButton() const {
    return m_d->button;
}

QList<QAction*> SequenceScaleControlWidget::SizeActions() const {
    return {m_d->mediumAction, m_d->largeAction};
}

QList<QAction*> SequenceScaleControlWidget::ModeActions() const {
    return {m_d->noneAction, m_d->startEndAction, m_d->fullAction};
}

void SequenceScaleControlWidget::SlotPreviewSizeActionTriggered(QAction* action) {
    const SequenceModelPtr model = std::static_pointer_cast<SequenceModel>(Model());
    if (!model || !model->GetEditorSequence() || !action)
        return;
    const common::ObserverBlocker blocker(*this);
    const QVariant data = action->data();
    // Data of another type falls back to the enum value 0 instead of going through a QVariant
    // conversion.
    const auto size = data.metaType() == QMetaType::fromType<project::SequencePreviewSize>()
                          ? data.value<project::SequencePreviewSize>()
                          : project::SequencePreviewSize(0);
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    sequence->SetSequenceTrackPreviewSize(size);
    // Sent after the setter, with an empty value: a receiver such as OnDataChanged reads the size
    // from the sequence.
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequencePreviewSize,
                             1, QVariant());
}

void SequenceScaleControlWidget::SlotPreviewModeActionTriggered(QAction* action) {
    const SequenceModelPtr model = std::static_pointer_cast<SequenceModel>(Model());
    if (!model || !model->GetEditorSequence() || !action)
        return;
    const common::ObserverBlocker blocker(*this);
    const QVariant data = action->data();
    const auto mode = data.metaType() == QMetaType::fromType<project::SequencePreviewMode>()
                          ? data.value<project::SequencePreviewMode>()
                          : project::SequencePreviewMode(0);
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    sequence->SetSequenceTrackPreviewMode(mode);
    model->NotifyDataChanged(common::DataTypeSequence, sequence->ID(), common::DataFieldSequencePreviewMode,
                             1, QVariant());
}

void SequenceScaleControlWidget::OnDataChanged(const common::CommonModel::Notification& n) {
    const SequenceModelPtr model = std::static_pointer_cast<SequenceModel>(Model());
    if (!model || n.type != common::DataTypeSequence)
        return;
    const common::ObserverBlocker blocker(*this);
    const project::EditorSequencePtr sequence = model->GetEditorSequence();
    // A stored value outside the listed cases leaves the check marks as they were.
    if (n.field == common::DataFieldSequencePreviewSize) {
        switch (sequence->SequenceTrackPreviewSize()) {
        case project::SequencePreviewSize_Medium:
            m_d->mediumAction->setChecked(true);
            break;
        case project::SequencePreviewSize_Large:
            m_d->largeAction->setChecked(true);
            break;
        default:
            break;
        }
    } else if (n.field == common::DataFieldSequencePreviewMode) {
        switch (sequence->SequenceTrackPreviewMode()) {
        case project::SequencePreviewMode_None:
            m_d->noneAction->setChecked(true);
            break;
        case project::SequencePreviewMode_StartAndEnd:
            m_d->startEndAction->setChecked(true);
            break;
        case project::SequencePreviewMode_Continuous:
            m_d->fullAction->setChecked(true);
            break;
        default:
            break;
        }
    }
}

} // namespace oxel::ui::sequence
