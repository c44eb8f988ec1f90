#pragma once
// The object rows and list rows of the composite shot's property trees. An object row is bound to
// one object through its kind's flyweight, which keeps the object alive and through which the
// tree refreshes the row; a refresh sets the row's controls without their user signals, so it
// never makes an undo command. Every edit compares with the object and, when it differs, pushes
// one undo command; an edit that spreads to the other selected layers is one undo step. No
// exception leaves a slot: a failed edit is taken back, logged and reported once.
//
// A row is never deleted while one of its slots runs: an edit that replaces the row's object has
// the tree remove the row, and the tree deletes removed rows later.

#include <composition/CompositionFlyweights.h>
#include <composition/CompositionModel.h>
#include <settings/LorvexAppApi.h>

#include <model/KtIDMetaType.h>
#include <propertytree/PropertyTreeWidget.h>

#include <pyrel/Particle3DEffect.h>

#include <QVariant>

#include <memory>
#include <string>

class QAbstractButton;
class QAction;
class QMenu;

namespace oxel::ui::common {
class ComboBox;
} // namespace oxel::ui::common

namespace oxel::ui::composition {

// How often a bound row was asked to refresh, and the last field, key and time it was given.
struct RowRefreshes {
    int all = 0;
    int fields = 0;
    int lastField = 0;
    int properties = 0;
    std::string lastKey;
    int lastTime = 0;
    int parentLists = 0;
};

// A row that shows its name in its name field, or in its label where it has no field.
class NamedRowWidget : public common::PropertyTreeWidget {
public:
    using PropertyTreeWidget::PropertyTreeWidget;
    void SetName(const QString& name) override;

protected:
    // Pushes one SetDataCmd of field when the name field's committed text differs from the name
    // the object has now. The field has already refused a blank text.
    void CommitName(const CompositionModelPtr& model, common::DataType type, const kcore::KtID& id,
                    const QVariant& object, common::DataField field);
};

template <typename Flyweight> class BoundRowWidget : public NamedRowWidget, public Flyweight {
public:
    using ObjectPtr = typename Flyweight::ObjectPointer;

    BoundRowWidget(const ObjectPtr& object, const CompositionModelPtr& model, const common::TreeItemPtr& item,
                   QTreeWidgetItem* treeItem, int treeMode, QWidget* parent)
        : NamedRowWidget(item, treeItem, treeMode, parent), Flyweight(object, model) {}

    common::DataType Type() const override { return TreeItem()->ObjectType(); }
    const kcore::KtID& ID() const override { return TreeItem()->ObjectID(); }
    void RefreshAll() override {
        ++m_refreshes.all;
        ShowAll();
    }
    void RefreshField(common::DataField field) override {
        ++m_refreshes.fields;
        m_refreshes.lastField = field;
        ShowField(field);
    }
    void RefreshProperty(const std::string& key, int time) override {
        ++m_refreshes.properties;
        m_refreshes.lastKey = key;
        m_refreshes.lastTime = time;
        ShowProperty(key, time);
    }
    const RowRefreshes& ReceivedRefreshes() const { return m_refreshes; }
    QVariant Object() const { return QVariant::fromValue(this->Data()); }

protected:
    // What each row shows: every field in its fixed order, one field, one property.
    virtual void ShowAll() {}
    virtual void ShowField(common::DataField) {}
    virtual void ShowProperty(const std::string&, int) {}
    void CommitName(common::DataField field) {
        NamedRowWidget::CommitName(this->Model(), Type(), ID(), Object(), field);
    }

    RowRefreshes m_refreshes;
};

// --- layer row ---------------------------------------------------------------------------------

// The row of one layer in the tree beside the layer timeline: visibility, number, name and kind,
// dimensions and parent. Its visibility, dimension and parent edits also reach the other selected
// layers when its own layer is selected.
class LORVEX_APP_API LayerPropertyTreeLayerWidget : public BoundRowWidget<LayerFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::LayerFlyweight)

public:
    LayerPropertyTreeLayerWidget(const project::LayerPtr& layer, const CompositionModelPtr& model,
                                 const common::TreeItemPtr& item, QTreeWidgetItem* treeItem, int treeMode,
                                 QWidget* parent = nullptr);
    ~LayerPropertyTreeLayerWidget() override;

    common::DataType Type() const override;
    const kcore::KtID& ID() const override;
    // Refills the parent chooser from the shot's other layers and shows the layer's parent.
    void RefreshParentList();
    void RefreshMediaTag();
    void SetHighlighted(bool highlighted) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The row's controls, absent where the layer's kind has none.
    QAbstractButton* VisibilityButton() const;
    QAbstractButton* DimensionButton() const;
    QList<QAction*> DimensionActions() const;
    common::ComboBox* ParentList() const;
    QWidget* DimensionPicture() const;

public slots:
    void SlotHiddenChanged(bool hidden);
    void SlotExpansionChanged(bool expanded);
    void SlotNameChanged();
    void SlotDimensionActionTriggered(QAction* action);
    void SlotParentChanged();

protected:
    void ShowAll() override;
    void ShowField(common::DataField field) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// --- mask, tracker and effect rows -------------------------------------------------------------

// A mask: visible box and name; beside the layer timeline also inverted switch and blend list.
class LORVEX_APP_API LayerPropertyTreeMaskWidget : public BoundRowWidget<MaskFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::MaskFlyweight)

public:
    LayerPropertyTreeMaskWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    ~LayerPropertyTreeMaskWidget() override;

    QAbstractButton* VisibleBox() const;
    QAbstractButton* InvertedButton() const;
    common::ComboBox* BlendList() const;

public slots:
    void SlotNameChanged();
    void SlotVisibleChanged(bool visible);
    void SlotInvertedChanged(bool inverted);
    void SlotBlendModeChanged();

protected:
    void ShowAll() override;
    void ShowField(common::DataField field) override;
    void ShowProperty(const std::string& key, int time) override;

private:
    void CommitProperty(const std::string& key, const QVariant& value);

    struct Private;
    std::unique_ptr<Private> m_d;
};

class LORVEX_APP_API TrackerWidget : public BoundRowWidget<TrackerFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::TrackerFlyweight)

public:
    TrackerWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                  QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    // Its tracking points may still be folded away unbuilt.
    bool HasChildren() const override { return true; }

public slots:
    void SlotNameChanged();

protected:
    void ShowAll() override;
    void ShowField(common::DataField field) override;
};

class LORVEX_APP_API LayerPropertyTreeEffect2DWidget : public BoundRowWidget<EffectFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::EffectFlyweight)

public:
    LayerPropertyTreeEffect2DWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                    QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    ~LayerPropertyTreeEffect2DWidget() override;

    // From the kind of the effect's plug-in; the row's own kind when the plug-in is missing.
    common::DataType Type() const override;
    QAbstractButton* EnabledBox() const;

public slots:
    void SlotEnabledChanged(bool enabled);
    void SlotNameChanged();

protected:
    void ShowAll() override;
    void ShowField(common::DataField field) override;

private:
    struct Private;
    std::unique_ptr<Private> m_d;
};

// --- particle rows -----------------------------------------------------------------------------

class LayerPropertyTreeEmitterSystemWidget : public BoundRowWidget<EmitterSystemFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::EmitterSystemFlyweight)

public:
    LayerPropertyTreeEmitterSystemWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                         QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);

public slots:
    void SlotNameChanged();

protected:
    void ShowAll() override { ShowField(common::DataFieldEmitterSystemName); }
    void ShowField(common::DataField field) override;
};

// The rows of ordinary and free particle systems alike.
class LayerPropertyTreeParticleSystemWidget : public BoundRowWidget<ParticleSystemFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::ParticleSystemFlyweight)

public:
    LayerPropertyTreeParticleSystemWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                          QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    common::DataType Type() const override { return common::DataTypeParticleSystem; }

public slots:
    void SlotNameChanged();

protected:
    void ShowAll() override { ShowField(common::DataFieldParticleSystemName); }
    void ShowField(common::DataField field) override;
};

// Shows its label only; bound to the particle system whose life time it stands for.
class LayerPropertyTreeParticleSystemLifeTimeWidget : public BoundRowWidget<ParticleSystemFlyweight> {
public:
    LayerPropertyTreeParticleSystemLifeTimeWidget(const CompositionModelPtr& model,
                                                  const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
                                                  int treeMode, QWidget* parent = nullptr);
    common::DataType Type() const override { return common::DataTypeParticleSystemLifeTime; }
    const kcore::KtID& ID() const override { return Data()->ID(); }
};

class LayerPropertyTreeDeflectorWidget : public BoundRowWidget<DeflectorFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::DeflectorFlyweight)

public:
    LayerPropertyTreeDeflectorWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                     QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);

public slots:
    void SlotNameChanged();

protected:
    void ShowAll() override { ShowField(common::DataFieldDeflectorName); }
    void ShowField(common::DataField field) override;
};

class LayerPropertyTreeForceWidget : public BoundRowWidget<ForceFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::ForceFlyweight)

public:
    LayerPropertyTreeForceWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                 QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);

public slots:
    void SlotNameChanged();

protected:
    void ShowAll() override { ShowField(common::DataFieldForceName); }
    void ShowField(common::DataField field) override;
};

// A row whose list chooses the kind of its particle part; choosing another kind replaces the
// part with a new one of that kind (one undo step), and the tree then builds a new row for it.
template <typename Flyweight> class TypeListRowWidget : public BoundRowWidget<Flyweight> {
public:
    using Base = BoundRowWidget<Flyweight>;
    using typename Base::ObjectPtr;

    common::ComboBox* TypeList() const { return m_list; }

protected:
    struct Entry {
        const char* text;
        int value;
    };
    TypeListRowWidget(const ObjectPtr& object, const CompositionModelPtr& model,
                      const common::TreeItemPtr& item, QTreeWidgetItem* treeItem, int treeMode,
                      QWidget* parent, common::DataField field, std::initializer_list<Entry> entries);
    void ShowAll() override { ShowField(m_field); }
    void ShowField(common::DataField field) override;
    // The value of the list when the user chose another kind than the part's; -1 otherwise.
    int ChosenType() const;

private:
    common::ComboBox* m_list = nullptr;
    common::DataField m_field;
};

class LayerPropertyTreeEmitterShapeWidget : public TypeListRowWidget<EmitterShapeFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::EmitterShapeFlyweight)

public:
    LayerPropertyTreeEmitterShapeWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                        QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);

public slots:
    void SlotTypeChanged();
};

// Explode and implode need a surface: over a point shape they leave the list's pop-up, though a
// strategy that already is one stays shown.
class LayerPropertyTreeDirectionStrategyWidget : public TypeListRowWidget<DirectionStrategyFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::DirectionStrategyFlyweight)

public:
    LayerPropertyTreeDirectionStrategyWidget(const CompositionModelPtr& model,
                                             const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
                                             int treeMode, QWidget* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void SlotTypeChanged();

private:
    pyrel::EmitterSystemPtr m_system;
};

class LayerPropertyTreeForceStrategyWidget : public TypeListRowWidget<ForceStrategyFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::ForceStrategyFlyweight)

public:
    LayerPropertyTreeForceStrategyWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                         QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);

public slots:
    void SlotTypeChanged();
};

class LayerPropertyTreeForceColliderWidget : public TypeListRowWidget<ColliderFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::ColliderFlyweight)

public:
    LayerPropertyTreeForceColliderWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                         QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    common::DataType Type() const override { return common::DataTypeForceCollider; }

public slots:
    void SlotTypeChanged();
};

class LayerPropertyTreeDeflectorColliderWidget : public TypeListRowWidget<ColliderFlyweight> {
    Q_OBJECT
    Q_INTERFACES(oxel::ui::composition::ColliderFlyweight)

public:
    LayerPropertyTreeDeflectorColliderWidget(const CompositionModelPtr& model,
                                             const common::TreeItemPtr& item, QTreeWidgetItem* treeItem,
                                             int treeMode, QWidget* parent = nullptr);
    common::DataType Type() const override { return common::DataTypeDeflectorCollider; }

public slots:
    void SlotTypeChanged();
};

// --- group rows --------------------------------------------------------------------------------

// A list row: its arrow is enabled while the list has members, and its button (the masks have
// none) appends a new member with default settings as one undo command.
class GroupRowWidget : public NamedRowWidget {
public:
    GroupRowWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                   QTreeWidgetItem* treeItem, int treeMode, QWidget* parent);
    QAbstractButton* InsertButton() const { return m_button; }

protected:
    // Appends an insert button of the icon's three pictures.
    QAbstractButton* AddInsertButton(const QString& icon, const QString& toolTip);
    // The layer whose row holds this group.
    project::LayerPtr Layer() const;
    // The particle effect of the 3D-effect layer whose row holds this group.
    std::shared_ptr<pyrel::Particle3DEffect> ParticleEffect() const;

    CompositionModelPtr m_model;

private:
    QAbstractButton* m_button = nullptr;
};

class LayerPropertyTreeMaskGroupWidget : public GroupRowWidget {
    Q_OBJECT

public:
    LayerPropertyTreeMaskGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                     QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    bool HasChildren() const override;

public slots:
    void SlotInsertMask();
};

class LORVEX_APP_API LayerPropertyTreeEffect2DGroupWidget : public GroupRowWidget {
    Q_OBJECT

public:
    LayerPropertyTreeEffect2DGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                         QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    ~LayerPropertyTreeEffect2DGroupWidget() override;
    bool HasChildren() const override;
    QMenu* EffectMenu() const;

public slots:
    void SlotEffectMenuShown();
    void SlotInsertEffect(QAction* action);

private:
    std::unique_ptr<QMenu> m_menu;
};

class EmitterSystemGroupWidget : public GroupRowWidget {
    Q_OBJECT

public:
    EmitterSystemGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                             QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    bool HasChildren() const override;

public slots:
    void SlotInsertEmitterSystem();
};

class DeflectorGroupWidget : public GroupRowWidget {
    Q_OBJECT

public:
    DeflectorGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                         QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    bool HasChildren() const override;

public slots:
    void SlotInsertDeflector();
};

class ForceGroupWidget : public GroupRowWidget {
    Q_OBJECT

public:
    ForceGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                     QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    bool HasChildren() const override;

public slots:
    void SlotInsertForce();
};

// The particle systems (2108) or the mobile emitters (2109) of an emitter system.
class LayerPropertyTreeParticleGroupWidget : public GroupRowWidget {
    Q_OBJECT

public:
    LayerPropertyTreeParticleGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                                         QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    bool HasChildren() const override;

public slots:
    void SlotInsertParticleSystem();
};

class TrackerGroupWidget : public GroupRowWidget {
    Q_OBJECT

public:
    TrackerGroupWidget(const CompositionModelPtr& model, const common::TreeItemPtr& item,
                       QTreeWidgetItem* treeItem, int treeMode, QWidget* parent = nullptr);
    bool HasChildren() const override;

public slots:
    void SlotInsertTrack();
};

} // namespace oxel::ui::composition

Q_DECLARE_METATYPE(oxel::project::LayerDimensions)
