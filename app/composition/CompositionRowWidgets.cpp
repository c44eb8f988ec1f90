#include <composition/CompositionRowWidgets.h>

#include <composition/GuardedStep.h>
#include <composition/LayerAttributeOperations.h>
#include <composition/PropertyDataCommands.h>

#include <kit/Icon.h>
#include <kit/ScopeGuards.h>
#include <kit/Theme.h>
#include <kit/ToolButton.h>
#include <model/AssetMetaTypes.h>
#include <model/CommandProcessor.h>
#include <model/DataFields.h>
#include <model/KeyFrameMetaTypes.h>
#include <model/LayerMetaTypes.h>
#include <model/ObjectTypeCodes.h>
#include <propertytree/InLineEdit.h>
#include <propertytree/LayerControlWidget.h>
#include <propertytree/PropertyTree.h>
#include <propertytree/PropertyTreeLabel.h>

#include <project/AssetLayer.h>
#include <project/CompositionAsset.h>
#include <project/Effect3DLayer.h>
#include <project/ImageAsset.h>
#include <project/MediaAsset.h>
#include <project/Project.h>
#include <pyrel/PyrelFactory.h>

#include <QActionGroup>
#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QTreeWidget>

#include <stdexcept>

namespace oxel::ui::composition {

using common::DataField;
using common::DataType;
using kcore::KtID;
using project::LayerDimensions;
using project::LayerType;

void NamedRowWidget::SetName(const QString& name) {
    if (common::PropertyTreeInlineEdit* edit = NameWidget())
        edit->SetText(name);
    else if (common::PropertyTreeLabel* label = NameLabel())
        label->setText(name);
}

void NamedRowWidget::CommitName(const CompositionModelPtr& model, DataType type, const KtID& id,
                                const QVariant& object, DataField field) {
    common::PropertyTreeInlineEdit* edit = NameWidget();
    if (edit == nullptr || !model)
        return;
    const QString name = edit->CommittedText();
    RunGuarded(QObject::tr("Rename"), [&] {
        if (common::DataUtilities::GetFieldValue(type, object, field).toString() == name)
            return;
        common::CommandProcessor::Instance().Push(new SetDataCmd(model, type, id, field, name));
    });
}

// --- layer row ---------------------------------------------------------------------------------

namespace {

QIcon TwoStateIcon(const QString& on, const QString& off) {
    QIcon icon;
    icon.addFile(on, QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(off, QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

project::AssetPtr AssetOf(const CompositionModelPtr& model, const project::LayerPtr& layer) {
    const project::ProjectPtr project = model->Project();
    if (!project || layer->Type() != LayerType::AssetLayer)
        return nullptr;
    return std::static_pointer_cast<project::AssetLayer>(layer)->Asset(project->Assets());
}

// The media tag of a media or image asset; empty for other assets.
QString MediaTag(const project::AssetPtr& asset) {
    if (!asset)
        return QString();
    bool offline = false;
    if (const auto media = std::dynamic_pointer_cast<project::MediaAsset>(asset))
        offline = int(media->MediaFileStatus()) != 0;
    else if (const auto image = std::dynamic_pointer_cast<project::ImageAsset>(asset))
        offline = int(image->Status()) != 0;
    else if (asset->Type() == project::AssetType::MediaAsset ||
             asset->Type() == project::AssetType::ImageAsset)
        offline = asset->IsOffline();
    else
        return QString();
    return offline ? QObject::tr("[Media - Offline]") : QObject::tr("[Media]");
}

QString KindTag(const CompositionModelPtr& model, const project::LayerPtr& layer) {
    switch (layer->Type()) {
    case LayerType::AssetLayer: {
        const project::AssetPtr asset = AssetOf(model, layer);
        if (!asset)
            return QString();
        if (asset->Type() == project::AssetType::CompositionAsset)
            return LayerPropertyTreeLayerWidget::tr("[Composite]");
        if (asset->Type() == project::AssetType::SolidAsset)
            return LayerPropertyTreeLayerWidget::tr("[Plane]");
        return MediaTag(asset);
    }
    case LayerType::Effect3DLayer: {
        const project::Effect3DPtr effect = std::static_pointer_cast<project::Effect3DLayer>(layer)->Effect();
        return effect ? QStringLiteral("[%1]").arg(
                            QString::fromStdWString(pyrel::PyrelFactory::EffectName(effect->EffectID())))
                      : QString();
    }
    case LayerType::CameraLayer:
        return LayerPropertyTreeLayerWidget::tr("[Camera]");
    case LayerType::LightLayer:
        return LayerPropertyTreeLayerWidget::tr("[Light]");
    case LayerType::GradeLayer:
        return LayerPropertyTreeLayerWidget::tr("[Grade]");
    case LayerType::PointLayer:
        return LayerPropertyTreeLayerWidget::tr("[Point]");
    case LayerType::TextLayer:
        return LayerPropertyTreeLayerWidget::tr("[Text]");
    }
    return QString();
}

QSet<DataType> LayerKinds(std::initializer_list<int> types) {
    QSet<DataType> kinds;
    for (int type : types)
        kinds.insert(DataType(type));
    return kinds;
}

} // namespace

struct LayerPropertyTreeLayerWidget::Private {
    common::ToolButton* visibility = nullptr;
    common::ToolButton* dimension = nullptr;
    common::LayerControlWidget* parentList = nullptr;
    common::Icon* picture = nullptr;
    QList<QAction*> dimensionActions;
    bool highlighted = false;
};

LayerPropertyTreeLayerWidget::LayerPropertyTreeLayerWidget(const project::LayerPtr& layer,
                                                           const CompositionModelPtr& model,
                                                           const common::TreeItemPtr& item,
                                                           QTreeWidgetItem* treeItem, int treeMode,
                                                           QWidget* parent)
    : BoundRowWidget(layer, model, item, treeItem, treeMode, parent), m_d(std::make_unique<Private>()) {
    static const int registered = qRegisterMetaType<LayerDimensions>("oxel::project::LayerDimensions");
    (void)registered;
    m_d->visibility = new common::ToolButton(
        TwoStateIcon(QStringLiteral(":/Icons/16/eye_close.png"), QStringLiteral(":/Icons/16/eye.png")),
        common::ToolButton::Checkable, QSize(24, 20), 1 | 2 | 8, common::BorderGreyColor());
    m_d->visibility->setToolTip(tr("Layer Visibility"));
    if (common::PropertyTreeInlineEdit* edit = NameWidget())
        connect(edit, &QLineEdit::editingFinished, this, &LayerPropertyTreeLayerWidget::SlotNameChanged);
    RowLayout()->insertWidget(0, m_d->visibility, 0);
    connect(m_d->visibility, &QAbstractButton::clicked, this,
            &LayerPropertyTreeLayerWidget::SlotHiddenChanged);
    if (common::PropertyTreeInlineEdit* edit = NameWidget())
        edit->SetSuffix(KindTag(model, layer));

    const LayerType kind = layer->Type();
    const project::AssetPtr asset = AssetOf(model, layer);
    const bool menu = kind == LayerType::AssetLayer || kind == LayerType::GradeLayer ||
                      kind == LayerType::PointLayer || kind == LayerType::TextLayer;
    const bool fixed3D =
        kind == LayerType::Effect3DLayer || kind == LayerType::CameraLayer || kind == LayerType::LightLayer;
    if (menu) {
        m_d->dimension = new common::ToolButton(QIcon(QStringLiteral(":/Icons/16/invalid_state.png")),
                                                common::ToolButton::Checkable, QSize(23, 20), 1 | 8,
                                                common::BorderGreyColor());
        // Without its own tip the row's (the layer's name) would show over the switch a camera needs.
        m_d->dimension->setToolTip(tr("2D or 3D: a camera and lights act only on layers switched to 3D"));
        auto* group = new QActionGroup(m_d->dimension);
        group->setExclusive(true);
        const bool unrolled = asset && asset->Type() == project::AssetType::CompositionAsset;
        const struct {
            const char* text;
            const char* icon;
            LayerDimensions value;
        } entries[] = {
            {QT_TRANSLATE_NOOP("QObject", "2D"), ":/Icons/16/layer_2d.png", LayerDimensions::Dimensions2D},
            {QT_TRANSLATE_NOOP("QObject", "3D Plane"), ":/Icons/16/layer_3d.png", LayerDimensions::Plane3D},
            {QT_TRANSLATE_NOOP("QObject", "3D Unrolled"), ":/Icons/16/layer_3dunrolled.png",
             LayerDimensions::Unrolled3D}};
        for (const auto& entry : entries) {
            if (entry.value == LayerDimensions::Unrolled3D && !unrolled)
                break;
            auto* action =
                new QAction(QIcon(QString::fromLatin1(entry.icon)), QObject::tr(entry.text), group);
            action->setCheckable(true);
            action->setData(QVariant::fromValue(entry.value));
            m_d->dimension->AddMenuAction(action, int(entry.value));
            m_d->dimensionActions.append(action);
        }
        connect(group, &QActionGroup::triggered, this,
                &LayerPropertyTreeLayerWidget::SlotDimensionActionTriggered);
        RowLayout()->addWidget(m_d->dimension, 0);
    } else {
        m_d->picture = new common::Icon(
            fixed3D ? QPixmap(QStringLiteral(":/Icons/16/layer_3d.png")) : QPixmap(), QSize(23, 19), 0);
        if (fixed3D) {
            m_d->picture->SetFillColor(QColor(70, 70, 70));
            m_d->picture->SetPictureOffset(QPoint(1, 0));
            m_d->picture->setToolTip(
                tr("Always 3D: a camera and lights act only on the layers switched to 3D with their 2D or 3D "
                   "button"));
        }
        RowLayout()->addWidget(m_d->picture, 0);
    }
    m_d->parentList = new common::LayerControlWidget();
    m_d->parentList->setFixedSize(100, 20);
    // Of a fixed size, it need not measure every layer's name for its size hint at each layout.
    m_d->parentList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_d->parentList->SetBorderSides(common::ComboBox::LeftSide | common::ComboBox::BottomSide);
    m_d->parentList->setFocusPolicy(Qt::StrongFocus);
    RowLayout()->addWidget(m_d->parentList, 0);
    // Filled before it is connected: the list reports its first entry as a change.
    RefreshParentList();
    connect(m_d->parentList, &QComboBox::currentIndexChanged, this,
            &LayerPropertyTreeLayerWidget::SlotParentChanged);
    if (asset && asset->Type() == project::AssetType::MediaAsset &&
        !std::static_pointer_cast<project::AssetLayer>(layer)->AssetHadVideo()) {
        if (m_d->dimension)
            m_d->dimension->setEnabled(false);
        m_d->parentList->setEnabled(false);
    }
    m_d->parentList->installEventFilter(this);
}

LayerPropertyTreeLayerWidget::~LayerPropertyTreeLayerWidget() = default;

DataType LayerPropertyTreeLayerWidget::Type() const {
    return common::DataUtilities::LayerObjectType(std::uint32_t(Data()->Type()));
}

const KtID& LayerPropertyTreeLayerWidget::ID() const {
    return Data()->ID();
}

QAbstractButton* LayerPropertyTreeLayerWidget::VisibilityButton() const {
    return m_d->visibility;
}
QAbstractButton* LayerPropertyTreeLayerWidget::DimensionButton() const {
    return m_d->dimension;
}
QList<QAction*> LayerPropertyTreeLayerWidget::DimensionActions() const {
    return m_d->dimensionActions;
}
common::ComboBox* LayerPropertyTreeLayerWidget::ParentList() const {
    return m_d->parentList;
}
QWidget* LayerPropertyTreeLayerWidget::DimensionPicture() const {
    return m_d->picture;
}

void LayerPropertyTreeLayerWidget::ShowAll() {
    for (DataField field : {common::DataFieldLayerName, common::DataFieldLayerVisible,
                            common::DataFieldLayerDimensions, common::DataFieldLayerParent})
        RefreshField(field);
}

void LayerPropertyTreeLayerWidget::ShowField(DataField field) {
    const project::LayerPtr& layer = Data();
    switch (int(field)) {
    case common::DataFieldLayerName: {
        const project::CompositionAssetPtr shot = Model()->Composition();
        const auto& layers = shot->Layers();
        int position = -1;
        int i = 0;
        for (auto it = layers.begin(); it != layers.end(); ++it, ++i)
            if (*it == layer) {
                position = i;
                break;
            }
        if (position < 0)
            throw std::logic_error("Index invalid");
        if (common::PropertyTreeInlineEdit* edit = NameWidget()) {
            edit->SetPrefix(QStringLiteral("%1.").arg(position + 1));
            edit->SetText(QString::fromStdWString(layer->Name()));
        }
        break;
    }
    case common::DataFieldLayerVisible:
        m_d->visibility->setChecked(!layer->IsVisible());
        break;
    case common::DataFieldLayerParent:
        if (m_d->parentList) {
            common::SignalBlocker blocker(m_d->parentList);
            m_d->parentList->SetValue(QVariant::fromValue(layer->ParentLayerID()));
        }
        break;
    case common::DataFieldLayerDimensions:
        if (m_d->dimension) {
            bool found = false;
            for (QAction* action : m_d->dimensionActions)
                if (common::EnumFromVariant<LayerDimensions>(action->data()) == int(layer->Dimensions())) {
                    action->setChecked(true);
                    found = true;
                }
            if (!found)
                for (QAction* action : m_d->dimensionActions)
                    action->setChecked(false);
        }
        break;
    case common::DataFieldAsset:
        if (layer->Type() == LayerType::AssetLayer)
            RefreshMediaTag();
        break;
    default:
        break;
    }
}

void LayerPropertyTreeLayerWidget::RefreshParentList() {
    ++m_refreshes.parentLists;
    if (!m_d->parentList)
        return;
    QList<project::LayerPtr> others;
    for (const project::LayerPtr& layer : Model()->Composition()->Layers())
        if (layer != Data())
            others.append(layer);
    common::SignalBlocker blocker(m_d->parentList);
    m_d->parentList->SetLayers(others);
    m_d->parentList->SetValue(QVariant::fromValue(Data()->ParentLayerID()));
}

void LayerPropertyTreeLayerWidget::RefreshMediaTag() {
    const QString tag = MediaTag(AssetOf(Model(), Data()));
    if (!tag.isEmpty())
        if (common::PropertyTreeInlineEdit* edit = NameWidget())
            edit->SetSuffix(tag);
}

void LayerPropertyTreeLayerWidget::SetHighlighted(bool highlighted) {
    m_d->highlighted = highlighted;
    update();
}

bool LayerPropertyTreeLayerWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel)
        return true;
    return BoundRowWidget::eventFilter(watched, event);
}

namespace {

// Runs the edit on the row's layer, then, when that layer is selected, once on the other selected
// layers of kinds, all in one undo step. onRefused runs when the row's own layer refused; it
// answers whether the other layers still get the edit.
void ApplyToSelection(const CompositionModelPtr& model, const project::LayerPtr& layer, const QString& text,
                      const QSet<DataType>& kinds,
                      const std::function<bool(const QList<project::LayerPtr>&)>& operation,
                      const std::function<bool()>& onRefused) {
    RunGuardedStep(text, [&] {
        if (!operation({layer}) && !onRefused())
            return;
        QList<KtID> selected = model->SelectedIds(kinds);
        if (!selected.contains(layer->ID()))
            return;
        selected.removeAll(layer->ID());
        QList<project::LayerPtr> others;
        for (const KtID& id : selected)
            others.append(model->GetLayer(id));
        if (!others.isEmpty())
            operation(others);
    });
}

} // namespace

void LayerPropertyTreeLayerWidget::SlotHiddenChanged(bool hidden) {
    const CompositionModelPtr model = Model();
    ApplyToSelection(
        model, Data(), QObject::tr("Set Layer Visibility"),
        LayerKinds({1500, 1501, 1502, 1503, 1504, 1505, 1506}),
        [&](const QList<project::LayerPtr>& layers) {
            SetLayersVisibility(model, layers, !hidden);
            return true;
        },
        [] { return true; });
}

void LayerPropertyTreeLayerWidget::SlotExpansionChanged(bool expanded) {
    PropertyTreeWidget::SlotExpansionChanged(expanded);
}

void LayerPropertyTreeLayerWidget::SlotNameChanged() {
    CommitName(common::DataFieldLayerName);
}

void LayerPropertyTreeLayerWidget::SlotDimensionActionTriggered(QAction* action) {
    if (action == nullptr)
        return;
    const CompositionModelPtr model = Model();
    const int value = common::EnumFromVariant<LayerDimensions>(action->data());
    ApplyToSelection(
        model, Data(), QObject::tr("Set Layer Dimensions(s)"), LayerKinds({1500, 1504, 1505, 1506}),
        [&](const QList<project::LayerPtr>& layers) { return SetLayersDimension(model, layers, value); },
        [this] {
            RefreshField(common::DataFieldLayerDimensions);
            return false;
        });
}

void LayerPropertyTreeLayerWidget::SlotParentChanged() {
    const CompositionModelPtr model = Model();
    const KtID parent = m_d->parentList->Value().value<KtID>();
    ApplyToSelection(
        model, Data(), QObject::tr("Set Layer Parent(s)"),
        LayerKinds({1500, 1501, 1502, 1503, 1504, 1505, 1506}),
        [&](const QList<project::LayerPtr>& layers) { return SetLayersParent(model, layers, parent); },
        [this] {
            RefreshField(common::DataFieldLayerParent);
            return true;
        });
}

void LayerPropertyTreeLayerWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    auto* tree = qobject_cast<common::PropertyTree*>(TreeWidget());
    const bool active = tree != nullptr && tree->IsActive();
    QColor fill(70, 70, 70);
    if (TreeWidgetItem() != nullptr && TreeWidgetItem()->isSelected())
        fill = active ? common::HighlightBlueColor() : common::MidGreyColor();
    painter.fillRect(r, fill);
    painter.setPen(common::BorderGreyColor());
    painter.drawLine(0, r.bottom(), r.width(), r.bottom());
    painter.drawLine(0, r.top(), 0, r.bottom());
    if (m_d->highlighted && NameWidget() != nullptr) {
        painter.setPen(active ? common::HighlightBlueColor() : common::MidGreyColor());
        const int eye = m_d->visibility->width();
        painter.drawRect(eye, 0, eye + NameWidget()->width() - 5, NameWidget()->height() - 2);
    }
}

} // namespace oxel::ui::composition
