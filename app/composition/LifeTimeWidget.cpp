/*
 * Builds the lifetime panel and keeps its parts on one particle system. The model's selection is
 * reduced to a single system, which goes to the graph and the colour editor, or else a prompt may
 * take the editor's place. The property list then decides which of the two editors is in front,
 * and its signals reach the panel and both editors. Scrubbers and graph talk both ways through the
 * panel, which converts between percent and the graph's units. The model has to be set before a
 * system, since a system is refused without one.
 */
#include <composition/LifeTimeWidget.h>

#include <composition/LifeTimeColor.h>
#include <composition/LifeTimeGraph.h>
#include <composition/OverlifeListWidget.h>

#include <kit/BreadCrumbTrail.h>
#include <kit/InformationWidget.h>
#include <kit/Label.h>
#include <kit/LabelScrubber.h>
#include <kit/Placard.h>
#include <kit/UiTheme.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/LayerMetaTypes.h>
#include <model/ParticleMetaTypes.h>
#include <propertytree/TreeItemCache.h>

#include <project/AbstractLayer.h>
#include <project/CompositionAsset.h>
#include <pyrel/EmitterSystem.h>

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace oxel::ui::composition {

namespace {
const QColor kLabelColor(153, 153, 153, 255);
// One unit of the graph's time is a tenth of a percent, so 333 is 33.3 and needs a fraction even
// though the field shows no decimals.
constexpr int kLocationMode = common::LabelScrubber::DoubleType;
constexpr int kValueMode = common::LabelScrubber::IntType;
} // namespace

// The widgets are plain pointers because their Qt parents delete them. The selected key and the
// checked keys mirror the list, so that its state can be stored when the system changes.
struct LifeTimeWidget::Private {
    kcore::KtID panelId;
    pyrel::ParticleSystemPtr system;
    std::string selectedKey;
    QList<std::string> checkedKeys;
    QStringList crumbs;
    QStackedWidget* pages = nullptr;
    QWidget* promptPage = nullptr;
    QWidget* editorPage = nullptr;
    common::BreadCrumbTrail* trail = nullptr;
    OverlifeListWidget* list = nullptr;
    LifeTimeGraph* graph = nullptr;
    LifeTimeColor* colour = nullptr;
    QStackedWidget* curves = nullptr;
    std::array<CurveButton*, 4> presets{};
    common::LabelScrubber* location = nullptr;
    common::LabelScrubber* value = nullptr;
    common::Label* valueLabel = nullptr;
};

LifeTimeWidget::LifeTimeWidget(const kcore::KtID& panelId, QWidget* parent)
    : QWidget(parent), m_d(std::make_unique<Private>()) {
    Private& d = *m_d;
    d.panelId = panelId;
    setMaximumWidth(1000);
    const QFont font = HeadingFont(11);
    const auto label = [&](const QString& text, QWidget* owner) {
        auto* l = new common::Label(text, font, owner);
        l->SetColor(kLabelColor, false);
        return l;
    };

    d.pages = new QStackedWidget(this);
    d.editorPage = new QWidget(d.pages);
    d.promptPage = new QWidget(d.pages);
    auto* promptLayout = new QVBoxLayout(d.promptPage);
    auto* prompt =
        new common::InformationWidget({tr("Select a Particle System or Mobile Emitter")}, d.promptPage);
    promptLayout->addWidget(prompt, 0, Qt::AlignTop | Qt::AlignHCenter);
    d.pages->addWidget(d.editorPage);
    d.pages->addWidget(d.promptPage);
    // Nothing is selected yet, so the panel opens on the prompt.
    d.pages->setCurrentWidget(d.promptPage);

    d.trail = new common::BreadCrumbTrail(d.editorPage);
    d.trail->setFixedHeight(22);
    d.list = new OverlifeListWidget(d.editorPage);
    d.curves = new QStackedWidget(d.editorPage);
    // Both editors are made without a parent; adding them to the layout and to the stack further
    // down gives them one. They need the list at construction, so it is made first.
    d.graph = new LifeTimeGraph(panelId, d.list);
    d.colour = new LifeTimeColor(panelId, d.list);

    auto* graphPage = new common::Placard(0, d.curves);
    graphPage->SetGradientColors(Qt::transparent, Qt::transparent);
    auto* presetLabel = label(tr("Preset: "), graphPage);
    const std::array<CurvePreset, 4> presets{PresetConstant, PresetFalling, PresetRiseAndFall, PresetRising};
    const std::array<int, 4> widths{41, 40, 40, 40};
    const std::array<int, 4> sides{13, 13, 13, 15};
    for (size_t i = 0; i < presets.size(); ++i) {
        d.presets[i] = new CurveButton(presets[i], graphPage);
        d.presets[i]->SetBorderSides(sides[i]);
        d.presets[i]->setFixedWidth(widths[i]);
    }
    auto* birth = label(tr("Birth"), graphPage);
    auto* death = label(tr("Death"), graphPage);
    death->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* life = label(tr("Life:"), graphPage);
    // 0 to 100 percent spans the graph's times 0 to 1000.
    d.location = new common::LabelScrubber(kLocationMode, 0, 100, 0, graphPage);
    d.location->SetDecimals(0);
    d.location->SetLabel(QStringLiteral("%"));
    d.location->SetLabelFont(font);
    d.location->setFixedSize(42, 19);
    d.valueLabel = label(QStringLiteral("%1:").arg(QString()), graphPage);
    d.valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // -1000 to 1000 percent spans the graph's values -10 to 10.
    d.value = new common::LabelScrubber(kValueMode, -1000, 1000, 0, graphPage);
    d.value->SetDecimals(0);
    d.value->SetLabel(QStringLiteral("%"));
    d.value->SetLabelFont(font);
    // The width is fixed for the widest number in the range, at least 32 pixels, plus the percent
    // sign and 4 pixels of room, so the row does not move while the value is scrubbed.
    const QFontMetrics metrics(font);
    const int numberWidth = std::max({metrics.horizontalAdvance(QString::number(-1000.0, 'g', 6)),
                                      metrics.horizontalAdvance(QString::number(1000.0, 'g', 6)), 32});
    d.value->setFixedHeight(19);
    d.value->setFixedWidth(numberWidth + metrics.horizontalAdvance(QStringLiteral("%")) + 4);
    // No key frame is selected at the start, so there is nothing for the fields to show.
    d.location->ShowUnavailable();
    d.value->ShowUnavailable();

    auto* graphLayout = new QVBoxLayout(graphPage);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->setSpacing(0);
    // Qt's default margins and spacing would push the rows apart and out of line with the graph,
    // so each row starts with none.
    const auto row = [] {
        auto* box = new QHBoxLayout();
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        return box;
    };
    auto* presetRow = row();
    presetRow->addStretch();
    presetRow->addWidget(presetLabel);
    for (CurveButton* button : d.presets)
        presetRow->addWidget(button);
    presetRow->addStretch();
    auto* birthRow = row();
    birthRow->addWidget(birth);
    birthRow->addStretch();
    birthRow->addWidget(death);
    auto* lifeRow = row();
    lifeRow->addWidget(life);
    lifeRow->addWidget(d.location);
    lifeRow->addStretch(1);
    lifeRow->addWidget(d.valueLabel);
    lifeRow->addWidget(d.value);
    graphLayout->addLayout(presetRow);
    graphLayout->addSpacing(8);
    graphLayout->addWidget(d.graph);
    graphLayout->addLayout(birthRow);
    graphLayout->addLayout(lifeRow);
    // The order of these two calls sets the page numbers: 0 is the graph page and 1 the colour
    // page, which SlotListSelectionChanged relies on.
    d.curves->addWidget(graphPage);
    d.curves->addWidget(d.colour);
    d.curves->setCurrentIndex(0);

    auto* editorLayout = new QVBoxLayout(d.editorPage);
    editorLayout->setContentsMargins(10, 0, 10, 10);
    editorLayout->setSpacing(0);
    editorLayout->addWidget(d.trail);
    auto* listPlate = new common::Placard(15, d.editorPage);
    listPlate->SetGradientColors(QColor(77, 77, 77), QColor(77, 77, 77));
    auto* listBox = new QHBoxLayout(listPlate);
    listBox->setContentsMargins(1, 1, 1, 1);
    listBox->setSpacing(0);
    listBox->addWidget(d.list);
    editorLayout->addWidget(listPlate);
    editorLayout->addSpacing(10);
    editorLayout->addWidget(d.curves);
    // The stretch takes up the spare height, which keeps the list and the editors at the top.
    editorLayout->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(d.pages);

    // The panel sees the graph's events first, so that a click can end a text edit in a scrubber
    // before it touches the curve.
    d.graph->installEventFilter(this);
    // Direct connections run in the order they are made. On a new list selection the panel
    // therefore switches pages and clears its fields before the graph and the colour editor react.
    connect(d.list, &OverlifeListWidget::SignalSelectionChanged, this,
            &LifeTimeWidget::SlotListSelectionChanged);
    connect(d.list, &OverlifeListWidget::SignalCheckChanged, this, &LifeTimeWidget::SlotListCheckChanged);
    connect(d.graph, &LifeTimeGraph::SignalSelectedKeyFrameChanged, this,
            &LifeTimeWidget::SlotSelectedKeyFrameChanged);
    connect(d.list, &OverlifeListWidget::SignalSelectionChanged, d.graph,
            &LifeTimeGraph::SlotListSelectionChanged);
    connect(d.list, &OverlifeListWidget::SignalCheckChanged, d.graph, &LifeTimeGraph::SlotListCheckChanged);
    connect(d.list, &OverlifeListWidget::SignalSelectionChanged, d.colour,
            &LifeTimeColor::SlotListSelectionChanged);
    // Both fields share the same two slots, which tell them apart by the sender.
    for (common::LabelScrubber* field : {d.location, d.value}) {
        connect(field, &common::LabelScrubber::SignalEditingFinished, this,
                &LifeTimeWidget::SlotLabelScrubberEditingFinished);
        connect(field, &common::LabelScrubber::SignalValueChanged, this,
                &LifeTimeWidget::SlotLabelScrubberValueChanged);
    }
    for (CurveButton* button : d.presets)
        connect(button, &CurveButton::SignalPresetCurveSelected, this,
                &LifeTimeWidget::SlotPresetCurveSelected);
}

// The model is let go in the body, while the private state still exists, as OnModelChanged works
// on that state.
LifeTimeWidget::~LifeTimeWidget() {
    // The children observe the model too; they leave it with their own destructors.
    SetModel(nullptr);
}

const kcore::KtID& LifeTimeWidget::PanelId() const {
    return m_d->panelId;
}

// The graph's actions live on the graph widget, so the panel's own list would miss them.
QList<QAction*> LifeTimeWidget::Actions() const {
    return actions() + m_d->graph->actions();
}

// Turns the page only. The system stays set, so selecting it again brings the editor back with its
// list and curve as they were.
void LifeTimeWidget::ShowPrompt() {
    m_d->pages->setCurrentWidget(m_d->promptPage);
}

const pyrel::ParticleSystemPtr& LifeTimeWidget::ParticleSystem() const {
    return m_d->system;
}
bool LifeTimeWidget::IsPromptShown() const {
    return m_d->pages->currentWidget() == m_d->promptPage;
}
QStringList LifeTimeWidget::Crumbs() const {
    return m_d->crumbs;
}
OverlifeListWidget* LifeTimeWidget::List() const {
    return m_d->list;
}
LifeTimeGraph* LifeTimeWidget::Graph() const {
    return m_d->graph;
}
LifeTimeColor* LifeTimeWidget::ColorEditor() const {
    return m_d->colour;
}
QStackedWidget* LifeTimeWidget::CurveStack() const {
    return m_d->curves;
}
common::LabelScrubber* LifeTimeWidget::LocationField() const {
    return m_d->location;
}
common::LabelScrubber* LifeTimeWidget::ValueField() const {
    return m_d->value;
}
common::Label* LifeTimeWidget::ValueLabel() const {
    return m_d->valueLabel;
}
std::array<CurveButton*, 4> LifeTimeWidget::PresetButtons() const {
    return m_d->presets;
}

// Property rows and groups stand for the system above them, so selecting a system together with
// two of its rows still gives one entry. Ids without an item, and rows that belong under another
// kind of object, are passed over. The result is empty without a model.
QList<pyrel::ParticleSystemPtr> LifeTimeWidget::SelectedParticleSystems(const CompositionModelPtr& model,
                                                                        int kind) const {
    QList<pyrel::ParticleSystemPtr> systems;
    if (!model)
        return systems;
    const QList<kcore::KtID> ids = model->SelectedIds(
        {common::DataType(kind), common::DataTypePropertyRow, common::DataTypePropertyGroup});
    for (const kcore::KtID& id : ids) {
        const common::TreeItemPtr item = model->ObjectIndex().Item(id);
        if (!item)
            continue;
        const common::TreeItemPtr owner = common::FindAncestorOfType(item, common::DataType(kind));
        if (!owner)
            continue;
        const pyrel::ParticleSystemPtr system = model->GetParticleSystem(owner->ObjectID());
        if (system && !systems.contains(system))
            systems.append(system);
    }
    return systems;
}

// Chooses the system to show. Nothing of either kind selected leaves the page as it is if a system
// is already set, so a click elsewhere does not empty the panel. Two or more of the first kind, or
// of the second kind with none of the first, cannot share one editor and bring up the prompt.
void LifeTimeWidget::UpdateFromSelection(const CompositionModelPtr& model) {
    const QList<pyrel::ParticleSystemPtr> a = SelectedParticleSystems(model, common::DataTypeParticleSystem);
    const QList<pyrel::ParticleSystemPtr> b =
        SelectedParticleSystems(model, common::DataTypeFreeParticleSystem);
    pyrel::ParticleSystemPtr shown;
    bool prompt = false;
    if (a.isEmpty() && b.isEmpty()) {
        prompt = !m_d->system;
    } else if (a.size() == 1 && b.size() == 1) {
        // With one of each kind selected, the first is shown only if it is a child of the other's
        // free emitter system. Two unrelated systems lead to the prompt.
        const pyrel::EmitterSystemPtr& free = b.front()->FreeEmitterSystem();
        if (free && a.front()->ParentID() == free->ID())
            shown = a.front();
        else
            prompt = true;
    } else if (a.size() == 1) {
        shown = a.front();
    } else if (a.isEmpty() && b.size() == 1) {
        shown = b.front();
    } else {
        prompt = true;
    }
    // The system is set before the bread crumbs, which are built from it. Both other steps stay
    // outside SetParticleSystem because that returns early for the system already shown, while the
    // page may still be on the prompt.
    if (shown) {
        SetParticleSystem(shown);
        m_d->pages->setCurrentWidget(m_d->editorPage);
        UpdateBreadCrumbs();
    } else if (prompt) {
        ShowPrompt();
    }
}

// Moves the list, the graph and the colour editor to another system. The system already shown is
// left alone, so a repeated selection does not disturb the list or the selected key frame.
void LifeTimeWidget::SetParticleSystem(const pyrel::ParticleSystemPtr& system) {
    Private& d = *m_d;
    if (!Shot())
        return;
    if (d.system && d.system == system)
        return;
    // The old state is stored under the old system's ID, so this has to come before the system is
    // replaced. Restoring the list can also overwrite the two keys through its signals.
    if (d.system)
        d.list->RememberState(OverlifeListState{d.system->ID(), d.selectedKey, d.checkedKeys});
    // Both editors get the new system before the list is restored, so a selection that the list
    // then announces meets the new system and not the old one.
    d.system = system;
    d.graph->SetParticleSystem(system);
    d.colour->SetParticleSystem(system);
    d.list->SetFreeEmitterMode(system && system->FreeEmitterSystem() ? 1 : 0);
    d.list->RestoreState(d.list->RecallState(system ? system->ID() : kcore::KtID()));
    // A key frame selected in the old system means nothing in the new one, so the fields are
    // cleared.
    SlotSelectedKeyFrameChanged(-1, 0.0f);
}

// The trail runs from composition to layer to system. A missing composition or layer is left out,
// so the trail may be the system's name alone.
void LifeTimeWidget::UpdateBreadCrumbs() {
    Private& d = *m_d;
    const CompositionModelPtr model = Shot();
    if (!d.system || !model)
        return;
    QStringList crumbs;
    if (const project::CompositionAssetPtr shot = model->Composition())
        crumbs << QString::fromStdWString(shot->Name());
    if (const project::LayerPtr layer =
            model->OwnerLayer(common::DataTypeParticleSystem, QVariant::fromValue(d.system)))
        crumbs << QString::fromStdWString(layer->Name());
    crumbs << QString::fromStdWString(d.system->Name());
    d.crumbs = crumbs;
    d.trail->SetCrumbs(crumbs);
}

// The editors get the model first, then lose the old model's system, and only then is the
// selection read. The system is dropped directly, as SetParticleSystem does nothing without a
// model. With it gone, an empty selection in the new model leads to the prompt.
void LifeTimeWidget::OnModelChanged(const CompositionModelPtr& oldModel,
                                    const CompositionModelPtr& newModel) {
    Private& d = *m_d;
    const CompositionModelPtr model = Shot();
    d.graph->SetModel(model, {common::DataTypeParticleSystemLifeTime}, CommonModel::kDeferredObserver);
    d.colour->SetModel(model, {common::DataTypeParticleSystemLifeTime, common::DataTypeParticleSystem},
                       CommonModel::kDeferredObserver);
    if (newModel != oldModel) {
        d.system.reset();
        d.graph->SetParticleSystem(nullptr);
        d.colour->SetParticleSystem(nullptr);
    }
    UpdateFromSelection(model);
}

// Lets go of the shown system at once instead of waiting for the selection to change. Other
// removed objects are ignored.
void LifeTimeWidget::OnRemoved(common::DataType, const kcore::KtID& id) {
    if (m_d->system && m_d->system->ID() == id) {
        m_d->system.reset();
        m_d->graph->SetParticleSystem(nullptr);
        m_d->colour->SetParticleSystem(nullptr);
        ShowPrompt();
    }
}

// These three names make up the trail. Whose name changed is not checked; a rename elsewhere just
// builds the same trail again.
void LifeTimeWidget::OnDataChanged(common::DataType, const kcore::KtID&, common::DataField field) {
    if (m_d->system && (field == common::DataFieldCompositionName || field == common::DataFieldLayerName ||
                        field == common::DataFieldParticleSystemName))
        UpdateBreadCrumbs();
}

void LifeTimeWidget::OnSelectionChanged(const common::CommonModel::DataRecord&) {
    UpdateFromSelection(Shot());
}

// Colour properties have a page of their own without scrubbers, so the label and the fields are
// left alone for them. For a curve the fields stay unavailable until the graph reports a selected
// key frame.
void LifeTimeWidget::SlotListSelectionChanged(std::string propertyKey) {
    Private& d = *m_d;
    d.selectedKey = propertyKey;
    if (d.list->ColourPageKeys().contains(propertyKey)) {
        d.curves->setCurrentIndex(1);
        return;
    }
    d.curves->setCurrentIndex(0);
    d.valueLabel->setText(QStringLiteral("%1:").arg(d.list->LabelOf(propertyKey)));
    SlotSelectedKeyFrameChanged(-1, 0.0f);
}

// Kept for storing the list's state; the graph receives the keys and colours by its own
// connection.
void LifeTimeWidget::SlotListCheckChanged(QList<std::string> propertyKeys, QList<QColor>) {
    m_d->checkedKeys = propertyKeys;
}

// Converts the graph's units to percent: location 250 shows as 25 and value 1.5 as 150. A location
// of -1 means that no key frame is selected.
void LifeTimeWidget::SlotSelectedKeyFrameChanged(int32_t location, float value) {
    Private& d = *m_d;
    if (location == -1) {
        d.location->ShowUnavailable();
        d.value->ShowUnavailable();
        return;
    }
    // ScrubberChanged ignores a disabled field, so both have to be enabled before the user can
    // edit through them.
    d.location->setEnabled(true);
    d.value->setEnabled(true);
    d.location->SetValue(QVariant(location / 10.0));
    d.value->SetValue(QVariant(value * 100.0f));
}

// The reverse of SlotSelectedKeyFrameChanged: 25 percent of life becomes time 250, and a value of
// 150 percent becomes 1.5. The time is cut to a whole unit.
void LifeTimeWidget::ScrubberChanged(QObject* sender, bool final) {
    Private& d = *m_d;
    if (sender == d.location && d.location->isEnabled())
        d.graph->SetSelectedKeyFrameTime(int(d.location->Value().toDouble() * 10.0), final);
    else if (sender == d.value && d.value->isEnabled())
        d.graph->SetSelectedKeyFrameValue(float(d.value->Value().toDouble() * 0.01), final);
}

// Ends the edit that the value changes began; the graph records it on this call.
void LifeTimeWidget::SlotLabelScrubberEditingFinished() {
    ScrubberChanged(sender(), true);
}

// Each change is a live step, so the curve follows the scrubber without recording anything yet.
void LifeTimeWidget::SlotLabelScrubberValueChanged(int32_t) {
    ScrubberChanged(sender(), false);
}

// Replaces the selected property's curve through a command, and needs a property, a system and a
// model to do so.
void LifeTimeWidget::SlotPresetCurveSelected(CurvePreset curveType) {
    Private& d = *m_d;
    if (d.selectedKey.empty() || !d.system || !Shot())
        return;
    // A key frame the graph holds out of its list goes back before the curve is replaced.
    d.graph->SlotListSelectionChanged(d.selectedKey);
    // The preset is built over -10 to 10, the same value range that the graph shows.
    common::CommandProcessor::Instance().Push(new SetPresetCmd(
        Shot(), common::DataTypeParticleSystemLifeTime, QVariant::fromValue(d.system), d.selectedKey,
        PresetCurveKeyFrames(curveType, -10.0f, 10.0f), project::KeyFrameList()));
}

// A press, double click or focus change on the graph while a field is being typed in only finishes
// that typing. Returning true keeps the event from the graph, so the first click cannot also
// select or add a key frame; the next one arrives as usual.
bool LifeTimeWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_d->graph)
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::FocusIn) {
        for (common::LabelScrubber* field : {m_d->location, m_d->value})
            if (field->IsEditing()) {
                field->FinishInlineEdit();
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace oxel::ui::composition
