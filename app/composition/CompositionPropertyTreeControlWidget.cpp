#include <composition/CompositionPropertyTreeControlWidget.h>

#include <composition/PropertyDataCommands.h>

#include <common/CommandProcessor.h>
#include <common/ControlFactoryData.h>
#include <common/DataUtilities.h>
#include <common/Scale3DLinked.h>

#include <project/PropertyManager.h>

namespace oxel::ui::composition {

namespace du = common::DataUtilities;
using common::TreeItem;

struct CompositionPropertyTreeControlWidget::Private {
    CompositionModelPtr model;
    common::DataType type;
    QVariant object;
    kcore::KtID id;
    Refreshes refreshes;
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
    m_d->id = du::GetObjectId(m_d->type, object);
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

void CompositionPropertyTreeControlWidget::RefreshAllValues() {
    ++m_d->refreshes.all;
    if (TreeItem()->ItemKind() == TreeItem::KindGroup) {
        RefreshFieldValue();
        return;
    }
    const project::LayerPtr layer = m_d->model->OwnerLayer(m_d->type, m_d->object);
    const project::ProjectPtr project = m_d->model->Project();
    if (layer && project)
        RefreshValueAt(layer->PlayheadRelativeTime(project->Assets()));
}

void CompositionPropertyTreeControlWidget::RefreshFieldValue() {
    ++m_d->refreshes.fields;
    if (TreeItem()->ItemKind() != TreeItem::KindGroup)
        return;
    const QVariant value =
        du::GetFieldValue(m_d->type, m_d->object, common::DataField(TreeItem()->SubType()));
    if (value.isValid())
        SetFieldValue(TreeItem()->SubType(), value);
}

void CompositionPropertyTreeControlWidget::RefreshValueAt(int time) {
    m_d->refreshes.times.append(time);
    const common::TreeItemPtr& item = TreeItem();
    const TreeItem::Control control = item->ControlType();
    // The path row shows no value of its own, the texture row its texture list.
    if (item->Key().empty() || control == TreeItem::ControlHiddenSwitch ||
        control == TreeItem::ControlNoControl)
        return;
    project::PropertyManager& manager = *PropertyManager();
    const project::ProjectPtr project = m_d->model->Project();
    const auto show = [&](TreeItem::Control as, const std::string& key, const std::string& part) {
        if (!manager.HasProperty(key.c_str()))
            return;
        QVariant value;
        if (manager.IsStatic(key.c_str())) {
            value = du::GetPropertyStaticValue(manager, as, key);
        } else {
            std::shared_ptr<project::AbstractExpressionEngine> engine;
            if (project)
                engine = project->ExpressionEngine();
            const project::PropertyValue at =
                manager.ValueAtTime(key.c_str(), time, engine, m_d->model->Composition());
            if (as == TreeItem::ControlScaleLinked) {
                const std::string link = key + "Linked";
                const bool linked =
                    manager.HasProperty(link.c_str()) && boost::get<bool>(manager.StaticValue(link.c_str()));
                value = QVariant::fromValue(common::Scale3DLinked{boost::get<project::Scale3D>(at), linked});
            } else {
                value = du::PropertyValueToVariant(as, at);
            }
        }
        SetPropertyValue(part, value);
    };
    if (control == TreeItem::ControlHistogramLevels) {
        for (const std::string& key : item->Data().value<common::HistogramFactoryData>().keys)
            show(TreeItem::ControlFloat, key, key);
    } else if (control == TreeItem::ControlColorCorrection) {
        const auto keys = item->Data().value<common::ColorCorrectionControlFactoryData>().keys;
        for (std::size_t i = 0; i < keys.size(); ++i)
            show(i % 3 == 0 ? TreeItem::ControlAngle : TreeItem::ControlFloat, keys[i], keys[i]);
    } else {
        show(control, item->Key(), std::string());
    }
}

project::PropertyManager* CompositionPropertyTreeControlWidget::PropertyManager() {
    return &du::GetPropertyManager(m_d->type, m_d->object);
}

QVariant CompositionPropertyTreeControlWidget::Value() {
    const common::TreeItemPtr& item = TreeItem();
    if (item->ItemKind() == TreeItem::KindGroup)
        return du::GetFieldValue(m_d->type, m_d->object, common::DataField(item->SubType()));
    return du::GetPropertyStaticValue(*PropertyManager(), item->ControlType(), item->Key());
}

void CompositionPropertyTreeControlWidget::PreviewStaticValue(TreeItem::Control controlType, std::string key,
                                                              QVariant value, int notifyChangedType) {
    du::SetPropertyStaticValue(*PropertyManager(), controlType, key, value);
    m_d->model->NotifyPropertyChanged(m_d->type, m_d->id, key, kcore::KtID(), common::DataFieldNone,
                                      notifyChangedType);
}

void CompositionPropertyTreeControlWidget::CommitStaticValue(TreeItem::Control controlType, std::string key,
                                                             QVariant newValue, QVariant oldValue) {
    common::CommandProcessor::Instance().Push(new SetStaticPropertyDataCmd(
        m_d->model, m_d->type, m_d->object, controlType, key, newValue, oldValue));
}

} // namespace oxel::ui::composition
