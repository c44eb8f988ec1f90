#pragma once
// The row widgets of the clip property tree. SequencePropertyTreeControlWidget edits one field or
// property of a sequence object: previews go straight into the object and are announced without a
// command, and a finished edit pushes one undo command whose old value is the value from before
// the preview. EffectGroupWidget is a clip's "Effects" row with the "Insert 2D Effect" button and
// its menu of the effects that suit the clip. SequenceObjectPropertyTreeEffectWidget is the row of
// one effect, with its name and enabled box, kept up to date field by field by the model.

#include <sequence/SequenceFlyweight.h>
#include <sequence/SequenceModel.h>
#include <settings/LorvexAppApi.h>

#include <model/AbstractDataFlyweight.h>
#include <model/KtIDMetaType.h>
#include <model/LayerMetaTypes.h>
#include <model/SequenceMetaTypes.h>
#include <propertytree/PropertyTreeControlWidget.h>
#include <propertytree/PropertyTreeWidget.h>

#include <kcore/KtID.h>
#include <project/AudioObject.h>
#include <project/EffectInstance.h>
#include <project/Transition.h>
#include <project/VisualObject.h>

#include <QVariant>

#include <memory>
#include <string>

class QAction;
class QMenu;

namespace oxel::ui::common {
class CheckBox;
class ToolButton;
} // namespace oxel::ui::common

namespace oxel::ui::sequence {

class LORVEX_APP_API SequencePropertyTreeControlWidget : public common::PropertyTreeControlWidget {
    Q_OBJECT

public:
    SequencePropertyTreeControlWidget(common::DataType dataType, const QVariant& object,
                                      const TreeItemPtr& item, const SequenceModelPtr& model,
                                      QTreeWidgetItem* treeItem, QWidget* parent = nullptr);
    ~SequencePropertyTreeControlWidget() override;

    common::DataType ObjectTypeCode() const;
    const kcore::KtID& ObjectId() const;

    project::PropertyManager* PropertyManager() override;
    QVariant Value() override;
    QVariant DefaultValue();
    // A data-field row's change, posted as final.
    void NotifyFieldChanged();
    void CommitFieldValue(QVariant newValue, QVariant oldValue) override;
    void PreviewStaticValue(common::TreeItem::Control controlType, std::string key, QVariant value,
                            int notifyChangedType) override;
    void CommitStaticValue(common::TreeItem::Control controlType, std::string key, QVariant newValue,
                           QVariant oldValue) override;

    // By the row's kind: a field row refreshes its field, a property row its properties.
    void RefreshAll();
    void RefreshField();
    // A colour-wheels row refreshes its nine properties, a histogram row its 25, any other row its
    // own key.
    void RefreshProperty(int mode);

private:
    void RefreshKey(common::TreeItem::Control control, const std::string& key);

    struct Private;
    std::unique_ptr<Private> m_d;
};

// A control row bound to its owner object: the control widget plus the flyweight part through
// which the tree refreshes it. The object travels to the widget as the QVariant of its pointer.
template <typename Object>
class SequencePropertyTreeControlWidgetT : public SequencePropertyTreeControlWidget,
                                           public SequenceFlyweight<Object> {
public:
    SequencePropertyTreeControlWidgetT(common::DataType ownerType, const std::shared_ptr<Object>& object,
                                       const TreeItemPtr& item, const SequenceModelPtr& model,
                                       QTreeWidgetItem* treeItem, QWidget* parent = nullptr)
        : SequencePropertyTreeControlWidget(ownerType, QVariant::fromValue(object), item, model, treeItem,
                                            parent),
          SequenceFlyweight<Object>(object, model) {}

    common::DataType Type() const override { return ObjectTypeCode(); }
    const kcore::KtID& ID() const override { return ObjectId(); }
    void RefreshAll() override { SequencePropertyTreeControlWidget::RefreshAll(); }
    // Each row shows the one field or key its item names, whatever the notice says.
    void RefreshField(common::DataField) override { SequencePropertyTreeControlWidget::RefreshField(); }
    void RefreshProperty(const std::string&, int mode) override {
        SequencePropertyTreeControlWidget::RefreshProperty(mode);
    }
};

using VisualObjectControlRow = SequencePropertyTreeControlWidgetT<project::VisualObject>;
using AudioObjectControlRow = SequencePropertyTreeControlWidgetT<project::AudioObject>;
using TransitionControlRow = SequencePropertyTreeControlWidgetT<project::Transition>;
using EffectControlRow = SequencePropertyTreeControlWidgetT<project::EffectInstance>;

class EffectGroupWidget : public common::PropertyTreeWidget {
    Q_OBJECT

public:
    LORVEX_APP_API EffectGroupWidget(const SequenceModelPtr& model, const TreeItemPtr& item,
                                     QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    ~EffectGroupWidget() override;

    // Whether the clip has effects (its rows may not be built yet).
    bool HasChildren() const override;
    LORVEX_APP_API common::ToolButton* AddButton() const;
    LORVEX_APP_API QMenu* EffectMenu() const;

public slots:
    // Enables the effects of the clip's kind only.
    void SlotEffectMenuShown();
    // A new effect of the chosen plug-in, last in the clip's list.
    void SlotInsertEffect(QAction* action);

private:
    project::SequenceObjectPtr Clip() const;

    struct Private;
    std::unique_ptr<Private> m_d;
};

// The binding of an effect's row to the effect and the sequence model.
using EffectFlyweight = SequenceFlyweight<project::EffectInstance>;

class SequenceObjectPropertyTreeEffectWidget : public common::PropertyTreeWidget, public EffectFlyweight {
    Q_OBJECT

public:
    // std::domain_error "Unknown Effect id" for an effect that the model does not hold.
    LORVEX_APP_API SequenceObjectPropertyTreeEffectWidget(const SequenceModelPtr& model,
                                                          const TreeItemPtr& item, QTreeWidgetItem* treeItem,
                                                          int treeMode, QWidget* parent = nullptr);
    LORVEX_APP_API ~SequenceObjectPropertyTreeEffectWidget() override;

    common::DataType Type() const override;
    const kcore::KtID& ID() const override;
    void RefreshAll() override;
    // 3800 the name, 3801 the enabled box; other fields are not shown here.
    void RefreshField(common::DataField field) override;

    LORVEX_APP_API common::CheckBox* EnabledBox() const;

public slots:
    void SlotNameChanged();
    void SlotEnabledChanged(bool enabled);

private:
    common::CheckBox* m_enabledBox;
};

} // namespace oxel::ui::sequence
